// The rule editor ("新增映射规则" / "编辑映射规则", QML `RuleEditorNotifier`):
// one keyword rule as a RuleEditorForm, its category choices, funding
// accounts and selections recomputed over the live lists at every change
// and again on save (rule_editor_form.h), and the save through
// AutoBillService::saveRule under a command id from the editor's own
// CommandIds (an unchanged payload replays), then syncNativeConfig started
// without waiting. A refusal keeps every field and shows its message;
// `finished(true)` closes the panel.
#pragma once

#include "features/capture/rule_editor_form.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace zm::capture {

// The opener's lists handed to the rule editor: the current book's
// categories and the accounts as the auto-bill page holds them. They stand
// in for the editor's own live lists while those load; opaque to QML,
// which only passes them from the page to the editor.
struct RuleEditorStandIns {
    Q_GADGET
    QML_VALUE_TYPE(ruleEditorStandIns)

public:
    std::vector<db::RecordCategory> categories;
    std::vector<db::Asset> accounts;

    bool operator==(const RuleEditorStandIns&) const = default;
};

class RuleEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The edited rule's row id; 0 (the default) for a new rule. Set before
    // the editor completes.
    Q_PROPERTY(qint64 ruleId READ ruleId WRITE setRuleId NOTIFY formChanged)
    // The opener's lists while the live ones load; set before the editor
    // completes.
    Q_PROPERTY(zm::capture::RuleEditorStandIns standIns READ standIns WRITE setStandIns NOTIFY formChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY formChanged)
    Q_PROPERTY(QString title READ title NOTIFY formChanged)
    Q_PROPERTY(QString keywordText READ keywordText NOTIFY formChanged)
    Q_PROPERTY(QString remarkText READ remarkText NOTIFY formChanged)
    Q_PROPERTY(int recordType READ recordType NOTIFY formChanged)
    Q_PROPERTY(bool transfer READ transfer NOTIFY formChanged)
    Q_PROPERTY(bool allowAutoConfirm READ allowAutoConfirm NOTIFY formChanged)
    // "不指定分类" (-1) first, then the visible categories of the type.
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY formChanged)
    Q_PROPERTY(qint64 shownCategoryId READ shownCategoryId NOTIFY formChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accountEntries READ accountEntries NOTIFY formChanged)
    Q_PROPERTY(qint64 shownAssetId READ shownAssetId NOTIFY formChanged)
    Q_PROPERTY(qint64 shownToAssetId READ shownToAssetId NOTIFY formChanged)
    Q_PROPERTY(qint64 defaultAccountId READ defaultAccountId NOTIFY formChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit RuleEditorNotifier(QObject* parent = nullptr);
    ~RuleEditorNotifier() override;

    qint64 ruleId() const { return m_ruleId; }
    void setRuleId(qint64 id);
    RuleEditorStandIns standIns() const { return m_standIns; }
    void setStandIns(const RuleEditorStandIns& lists);
    // A new rule at once; an edited one once the rules list holds it.
    bool loaded() const { return m_ruleId <= 0 || m_rule.has_value(); }
    QString title() const;
    QString keywordText() const { return m_form.keywordText; }
    QString remarkText() const { return m_form.remarkText; }
    int recordType() const { return m_form.recordType; }
    bool transfer() const { return ledger::recordTypeOf(m_form.recordType) == ledger::RecordType::transfer; }
    bool allowAutoConfirm() const { return m_form.allowAutoConfirm; }
    QList<ui::OptionValue> categoryOptions() const;
    qint64 shownCategoryId() const;
    QList<ui::AccountPickerEntry> accountEntries() const;
    qint64 shownAssetId() const;
    qint64 shownToAssetId() const;
    qint64 defaultAccountId() const;
    QString errorMessage() const { return m_error; }
    bool busy() const { return m_action.busy(); }

    Q_INVOKABLE void setKeywordText(const QString& text);
    Q_INVOKABLE void setRemarkText(const QString& text);
    Q_INVOKABLE void chooseType(int type);
    // -1: none.
    Q_INVOKABLE void chooseCategory(qint64 id);
    Q_INVOKABLE void chooseAccount(qint64 id);
    Q_INVOKABLE void chooseToAccount(qint64 id);
    Q_INVOKABLE void setAllowAutoConfirm(bool on);
    Q_INVOKABLE void save();

    // The lists as they are now and the form (tests).
    RuleEditorLists lists() const;
    const RuleEditorForm& form() const { return m_form; }
    const std::optional<auto_bill::AutoMapRule>& rule() const { return m_rule; }

signals:
    void formChanged();
    void busyChanged();
    // Saved: the panel closes with true.
    void finished(bool saved);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void followBookCategories();
    RuleEffective effective() const { return ruleEffective(m_form, m_rule, lists()); }
    QCoro::Task<> saveAsync();

    qint64 m_ruleId = 0;
    RuleEditorStandIns m_standIns;
    // The rule as it was when the editor opened.
    std::optional<auto_bill::AutoMapRule> m_rule;
    RuleEditorForm m_form;
    QString m_error;
    std::optional<qint64> m_followedBook;
    fw::CommandIds m_commandIds;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::capture
