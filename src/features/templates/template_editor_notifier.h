// The template editor's state ("/templates/new?bookId=&type=",
// "/templates/:id/edit"; QML `TemplateEditorNotifier`): the template to edit
// (read once; a missing one leaves the defaults and "账单模板不存在或已删除"),
// the preset book and type of a new one (the current book without a preset),
// the form (TemplateForm), and what follows from it at each change of the
// live books, categories, accounts, tags, currencies and remarks: the book
// shown, the category and account choices, the amount's currency and the
// frequent-remark chips of the chosen category. A type or book change clears
// the category. A save builds the draft with draftOf and sends it under an id
// of the editor's own CommandIds, so an unchanged retry replays; a second
// press while saving does nothing; success emits `saved(id)`.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/templates/template_form.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::templates {

// One chip under the remark field.
class TemplateRemarkChip {
    Q_GADGET
    QML_VALUE_TYPE(templateRemarkChip)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    // The trimmed text equals the trimmed remark field.
    Q_PROPERTY(bool checked MEMBER checked CONSTANT)

public:
    qint64 id = 0;
    QString text;
    bool checked = false;

    friend bool operator==(const TemplateRemarkChip&, const TemplateRemarkChip&) = default;
};

struct TemplateRemarkChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::templates::TemplateRemarkChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::templates::TemplateRemarkChip)
};

class TemplateEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // progress: the arguments (set before the object completes; -1 for
    // none), loading, saving, the title and the error line.
    Q_PROPERTY(int templateId READ templateId WRITE setTemplateId NOTIFY progressChanged)
    Q_PROPERTY(int presetBookId READ presetBookId WRITE setPresetBookId NOTIFY progressChanged)
    Q_PROPERTY(int presetType READ presetType WRITE setPresetType NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(QString title READ title NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)
    // form
    Q_PROPERTY(int type READ type NOTIFY formChanged)
    Q_PROPERTY(bool transfer READ transfer NOTIFY formChanged)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY formChanged)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY formChanged)
    Q_PROPERTY(QString feeText READ feeText WRITE setFeeText NOTIFY formChanged)
    Q_PROPERTY(QString remarkText READ remarkText WRITE setRemarkText NOTIFY formChanged)
    Q_PROPERTY(bool feeFromTarget READ feeFromTarget WRITE setFeeFromTarget NOTIFY formChanged)
    Q_PROPERTY(bool excludeBudget READ excludeBudget WRITE setExcludeBudget NOTIFY formChanged)
    Q_PROPERTY(bool excludeExIn READ excludeExIn WRITE setExcludeExIn NOTIFY formChanged)
    Q_PROPERTY(bool autoSave READ autoSave WRITE setAutoSave NOTIFY formChanged)
    Q_PROPERTY(QStringList tagIds READ tagIds NOTIFY formChanged)
    // options: what the fields offer and show.
    Q_PROPERTY(QList<zm::ui::OptionValue> bookOptions READ bookOptions NOTIFY optionsChanged)
    // The book the select shows; -1 without one (the select is hidden).
    Q_PROPERTY(int shownBookId READ shownBookId NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY optionsChanged)
    // The chosen category when an option has it, else -1 ("不指定分类").
    Q_PROPERTY(int shownCategoryId READ shownCategoryId NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accountEntries READ accountEntries NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> fromAccountEntries READ fromAccountEntries NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> toAccountEntries READ toAccountEntries NOTIFY optionsChanged)
    // The selected ids, each -1 unless its list holds it.
    Q_PROPERTY(int shownAssetId READ shownAssetId NOTIFY optionsChanged)
    Q_PROPERTY(int shownFromAssetId READ shownFromAssetId NOTIFY optionsChanged)
    Q_PROPERTY(int shownToAssetId READ shownToAssetId NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> currencyOptions READ currencyOptions NOTIFY optionsChanged)
    Q_PROPERTY(bool showCurrencySelect READ showCurrencySelect NOTIFY optionsChanged)
    // The amount's prefix code and the code the select shows.
    Q_PROPERTY(QString shownCurrency READ shownCurrency NOTIFY optionsChanged)
    Q_PROPERTY(QString currencySelectValue READ currencySelectValue NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> tagOptions READ tagOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::templates::TemplateRemarkChip> remarkChips READ remarkChips NOTIFY optionsChanged)

public:
    explicit TemplateEditorNotifier(QObject* parent = nullptr);
    ~TemplateEditorNotifier() override;

    int templateId() const { return int(m_templateId); }
    void setTemplateId(int id) { m_templateId = id; }
    int presetBookId() const { return int(m_presetBookId); }
    void setPresetBookId(int id) { m_presetBookId = id; }
    int presetType() const { return m_presetType; }
    void setPresetType(int type) { m_presetType = type; }
    bool editing() const { return m_templateId >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    QString title() const { return editing() ? QStringLiteral("编辑模板") : QStringLiteral("新建模板"); }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }

    int type() const { return m_form.type; }
    bool transfer() const;
    QString nameText() const { return m_form.name; }
    void setNameText(const QString& t) { setText(m_form.name, t); }
    QString amountText() const { return m_form.amount; }
    void setAmountText(const QString& t) { setText(m_form.amount, t); }
    QString feeText() const { return m_form.fee; }
    void setFeeText(const QString& t) { setText(m_form.fee, t); }
    QString remarkText() const { return m_form.remark; }
    void setRemarkText(const QString& t) { setText(m_form.remark, t); }
    bool feeFromTarget() const { return m_form.feeFromTarget; }
    void setFeeFromTarget(bool on) { setFlag(m_form.feeFromTarget, on); }
    bool excludeBudget() const { return m_form.excludeBudget; }
    void setExcludeBudget(bool on) { setFlag(m_form.excludeBudget, on); }
    bool excludeExIn() const { return m_form.excludeExIn; }
    void setExcludeExIn(bool on) { setFlag(m_form.excludeExIn, on); }
    bool autoSave() const { return m_form.autoSave; }
    void setAutoSave(bool on) { setFlag(m_form.autoSave, on); }
    QStringList tagIds() const { return m_form.tagIds; }

    QList<ui::OptionValue> bookOptions() const;
    int shownBookId() const;
    QList<ui::OptionValue> categoryOptions() const;
    int shownCategoryId() const;
    QList<ui::AccountPickerEntry> accountEntries() const { return entriesOf(m_form.assetId); }
    QList<ui::AccountPickerEntry> fromAccountEntries() const { return entriesOf(m_form.fromAssetId); }
    QList<ui::AccountPickerEntry> toAccountEntries() const { return entriesOf(m_form.toAssetId); }
    int shownAssetId() const { return shownAccount(m_form.assetId); }
    int shownFromAssetId() const { return shownAccount(m_form.fromAssetId); }
    int shownToAssetId() const { return shownAccount(m_form.toAssetId); }
    QList<ui::OptionValue> currencyOptions() const;
    bool showCurrencySelect() const;
    QString shownCurrency() const;
    QString currencySelectValue() const;
    QList<ui::OptionValue> tagOptions() const;
    QList<TemplateRemarkChip> remarkChips() const;

    // The type grid: sets the type and clears the category.
    Q_INVOKABLE void chooseType(int type);
    // The book select: sets the book and clears the category.
    Q_INVOKABLE void chooseBook(int bookId);
    // -1 clears the category.
    Q_INVOKABLE void chooseCategory(int categoryId);
    Q_INVOKABLE void chooseAccount(int assetId);
    Q_INVOKABLE void chooseFromAccount(int assetId);
    Q_INVOKABLE void chooseToAccount(int assetId);
    Q_INVOKABLE void chooseCurrency(const QString& code);
    Q_INVOKABLE void chooseTags(const QStringList& ids);
    // A chip: its stored text replaces the remark.
    Q_INVOKABLE void chooseRemark(const QString& text) { setRemarkText(text); }

    // Saves; `saved(id)` on success, else `error` is set and the form stays.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();

    const TemplateForm& form() const { return m_form; }
    QString lastCommandId() const { return m_lastCommandId; }

signals:
    void progressChanged();
    void formChanged();
    void optionsChanged();
    void saved(int id);

private:
    void followInputs() override;
    void inputsChanged() override;
    void followKeyedInputs();
    QCoro::Task<> load();
    void setText(QString& field, const QString& value);
    void setFlag(bool& field, bool value);
    std::vector<db::Asset> offeredAccounts() const;
    QList<ui::AccountPickerEntry> entriesOf(qint64 chosenId) const;
    int shownAccount(qint64 chosenId) const;
    std::optional<qint64> currentBookId() const;
    struct Shown {
        QStringList progress;
        TemplateForm form;
        QList<ui::OptionValue> books, categories, currencies, tags;
        QList<ui::AccountPickerEntry> accounts, fromAccounts, toAccounts;
        QList<TemplateRemarkChip> chips;
        QList<int> ids;
        QStringList codes;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;
    void announce();

    qint64 m_templateId = -1;
    qint64 m_presetBookId = -1;
    int m_presetType = -1;
    bool m_loading = true;
    bool m_loadStarted = false;
    QString m_loadError;
    TemplateForm m_form;
    std::vector<db::AccountBook> m_books;
    std::optional<qint64> m_currentBookId;
    std::optional<qint64> m_categoriesBookId;
    std::vector<db::RecordCategory> m_categories;
    std::vector<db::Asset> m_accounts;
    std::vector<db::Tag> m_tags;
    std::vector<db::Currency> m_currencies;
    std::vector<db::Remark> m_remarks;
    QString m_lastCommandId;
    qint64 m_savedId = -1;
    fw::CommandIds m_commandIds;
    std::optional<Shown> m_shown;
    fw::AsyncAction m_action{[this] { announce(); }};
};

} // namespace zm::templates
