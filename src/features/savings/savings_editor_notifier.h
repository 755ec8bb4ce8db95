// The savings plan editor's state: a new plan or one to edit, with its three
// types (incremental, fixed, free), the cycle and dates, the amounts, the
// accounts (the to-account limited to the locked currency of an existing
// plan), the book, auto-save and the remark; the two classic templates; the
// live preview of the period count and target. A save builds a
// SavingsPlanDraft and sends it under an id of its own CommandIds (the same
// form twice gives the same id), then runs the automatic saving when the
// plan saves automatically.
#pragma once

#include "domain/savings/savings_text_limits.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_codes_qml.h"
#include "features/savings/savings_form.h"
#include "features/savings/savings_providers.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::savings {

class SavingsEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The longest name the plan may have (the name field's input filter).
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    // Each group announces itself only when one of its values changed:
    // progress (plan, loading, saving, title, error), the form's fields,
    // the options with the selections as shown, and the preview.
    // The plan to edit, set before the object completes; -1 for a new plan.
    Q_PROPERTY(int planId READ planId WRITE setPlanId NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(QString title READ title NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)

    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY formChanged)
    Q_PROPERTY(QString remarkText READ remarkText WRITE setRemarkText NOTIFY formChanged)
    Q_PROPERTY(QString startAmountText READ startAmountText WRITE setStartAmountText NOTIFY formChanged)
    Q_PROPERTY(QString incrementText READ incrementText WRITE setIncrementText NOTIFY formChanged)
    Q_PROPERTY(QString targetText READ targetText WRITE setTargetText NOTIFY formChanged)
    Q_PROPERTY(zm::savings::savingscodes::SavingsPlanType planType READ planType WRITE setPlanType NOTIFY formChanged)
    Q_PROPERTY(zm::savings::savingscodes::SavingsCycle cycleType READ cycleType WRITE setCycleType NOTIFY formChanged)
    Q_PROPERTY(bool autoPlan READ autoPlan WRITE setAutoPlan NOTIFY formChanged)
    Q_PROPERTY(int fromId READ fromId WRITE setFromId NOTIFY formChanged)
    Q_PROPERTY(int toId READ toId WRITE setToId NOTIFY formChanged)
    Q_PROPERTY(int bookId READ bookId WRITE setBookId NOTIFY formChanged)
    // "YYYY-MM-DD", or empty when unset.
    Q_PROPERTY(QString startDateText READ startDateText NOTIFY formChanged)
    Q_PROPERTY(QString endDateText READ endDateText NOTIFY formChanged)
    Q_PROPERTY(QString lockedCurrency READ lockedCurrency NOTIFY formChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY formChanged)

    // The accounts as the kit's picker lists them, and the books as
    // {value, label} with "跟随当前账本" first; empty without books.
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> fromOptions READ fromOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> toOptions READ toOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> bookOptions READ bookOptions NOTIFY optionsChanged)
    // The selections as shown and sent (-1 when gone from the options).
    Q_PROPERTY(int effectiveFromId READ effectiveFromId NOTIFY optionsChanged)
    Q_PROPERTY(int effectiveToId READ effectiveToId NOTIFY optionsChanged)
    Q_PROPERTY(int effectiveBookId READ effectiveBookId NOTIFY optionsChanged)

    // The preview: whether both dates are set, "预计共 N 期" and "目标总额 ¥…" or "--".
    Q_PROPERTY(bool previewReady READ previewReady NOTIFY previewChanged)
    Q_PROPERTY(QString previewCountText READ previewCountText NOTIFY previewChanged)
    Q_PROPERTY(QString previewTargetText READ previewTargetText NOTIFY previewChanged)

public:
    int nameLimit() const { return kSavingsNameLimit; }
    explicit SavingsEditorNotifier(QObject* parent = nullptr);
    ~SavingsEditorNotifier() override;

    int planId() const { return int(m_planId); }
    void setPlanId(int id) { m_planId = id; }
    bool editing() const { return m_planId >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    QString title() const { return editing() ? QStringLiteral("编辑存钱计划") : QStringLiteral("新建存钱计划"); }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }

    QString nameText() const { return m_name; }
    void setNameText(const QString& t) { setField(m_name, t); }
    QString remarkText() const { return m_remark; }
    void setRemarkText(const QString& t) { setField(m_remark, t); }
    QString startAmountText() const { return m_startAmount; }
    void setStartAmountText(const QString& t) { setField(m_startAmount, t); }
    QString incrementText() const { return m_increment; }
    void setIncrementText(const QString& t) { setField(m_increment, t); }
    QString targetText() const { return m_target; }
    void setTargetText(const QString& t) { setField(m_target, t); }
    SavingsPlanType planType() const { return SavingsPlanType(m_planType); }
    void setPlanType(SavingsPlanType type);
    SavingsCycle cycleType() const { return SavingsCycle(m_cycleType); }
    void setCycleType(SavingsCycle cycle);
    bool autoPlan() const { return m_autoPlan; }
    void setAutoPlan(bool on);
    int fromId() const { return int(m_fromId); }
    void setFromId(int id);
    int toId() const { return int(m_toId); }
    void setToId(int id);
    int bookId() const { return int(m_bookId); }
    void setBookId(int id);
    QString startDateText() const { return m_start ? m_start->toString() : QString(); }
    QString endDateText() const { return m_end ? m_end->toString() : QString(); }
    QString lockedCurrency() const { return m_lockedCurrency.value_or(QString()); }
    QString symbol() const;

    QList<ui::AccountPickerEntry> fromOptions() const;
    QList<ui::AccountPickerEntry> toOptions() const;
    QList<ui::OptionValue> bookOptions() const;
    int effectiveFromId() const;
    int effectiveToId() const;
    int effectiveBookId() const;

    bool previewReady() const { return m_start.has_value() && m_end.has_value(); }
    QString previewCountText() const;
    QString previewTargetText() const;
    // (period count, target or none) of the form as it stands; never fails.
    std::pair<qsizetype, std::optional<BigInt>> previewScheduleTarget() const;

    // Picks (month 1..12); a start after the end moves the end to it.
    Q_INVOKABLE void pickStart(int year, int month, int day);
    Q_INVOKABLE void pickEnd(int year, int month, int day);
    Q_INVOKABLE void clearEnd();
    // The picker's initial day (epoch ms): the start when picking the start
    // or without an end, else the end; today when that is unset.
    Q_INVOKABLE double pickerInitial(bool start) const;
    // Fills the form from the 365-day or the 52-week template.
    Q_INVOKABLE void applyDays365Template();
    Q_INVOKABLE void applyWeeks52Template();
    // Saves; `saved(id)` on success, else `error` is set and the form stays.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();

    // The form as it stands, with the accounts, book and currency it resolves.
    SavingsForm form() const;
    // draftOf(form()): the draft; fails with the form's refusal.
    SavingsPlanDraft buildDraft() const;
    // The id of the last save sent (tests).
    QString lastCommandId() const { return m_lastCommandId; }

signals:
    void progressChanged();
    void formChanged();
    void optionsChanged();
    void previewChanged();
    void saved(int id);

private:
    void applyTemplate(const SavingsPlanTemplate& t);
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> load();
    void fillFrom(const db::MoneySavePlan& plan);
    void setField(QString& field, const QString& value);
    // The groups as QML last saw them; announce() emits the signal of each
    // group whose values differ.
    struct Shown {
        QStringList progress, form, preview;
        QList<ui::AccountPickerEntry> from, to;
        QList<ui::OptionValue> books;
        QList<int> selections;
    };
    Shown shownNow() const;
    void announce();
    const std::vector<db::Asset>& accounts() const;
    const std::vector<db::AccountBook>& books() const;
    const std::vector<db::Currency>& currencies() const;
    QString effectiveCurrency() const;
    QList<ui::AccountPickerEntry> pickerOptions(qint64 selected, bool lockCurrency) const;

    qint64 m_planId = -1;
    bool m_loading = true;
    bool m_loadStarted = false;
    QString m_loadError;
    QString m_name, m_remark, m_startAmount = QStringLiteral("10.00"), m_increment = QStringLiteral("10.00"), m_target;
    qint64 m_planType = 1;
    qint64 m_cycleType = 1;
    std::optional<LocalCalendarDate> m_start, m_end;
    bool m_autoPlan = false;
    qint64 m_fromId = -1, m_toId = -1, m_bookId = -1;
    std::optional<QString> m_lockedCurrency;
    LocalCalendarDate m_today{1970, 1, 1};
    std::vector<db::Asset> m_loadedAccounts, m_liveAccounts;
    std::vector<db::AccountBook> m_loadedBooks, m_liveBooks;
    std::vector<db::Currency> m_loadedCurrencies, m_liveCurrencies;
    bool m_hasLiveAccounts = false, m_hasLiveBooks = false, m_hasLiveCurrencies = false;
    QString m_lastCommandId;
    fw::CommandIds m_commandIds;
    std::optional<Shown> m_shown;
    fw::AsyncAction m_action{[this] { announce(); }};
};

} // namespace zm::savings
