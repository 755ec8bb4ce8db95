// The periodic rule editor's state: the form (record type, amounts,
// category or accounts, fee, schedule, end condition, fixed time, remark,
// flags, tags), its loading from a stored rule, the option lists of its
// pickers, the form's own checks, and the save: a PeriodicDraft under a
// command id made from the draft's payload (a retry of unchanged content is
// the same command), then a forced catch-up. `saved(id)` closes the screen.
#pragma once

#include "domain/periodic/periodic_records.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"
#include "features/periodic/periodic_editor_state.h"
#include "features/periodic/periodic_form.h"
#include "features/periodic/periodic_providers.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

class PeriodicEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Progress (progressChanged): the rule, loading, saving and the error.
    Q_PROPERTY(int ruleId READ ruleId WRITE setRuleId NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)
    Q_PROPERTY(zm::periodic::PeriodicFormState form READ form NOTIFY formChanged)
    // What the fields offer (optionsChanged): categories, tags, accounts and
    // the amount's currency prefix.
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> tagOptions READ tagOptions NOTIFY optionsChanged)
    Q_PROPERTY(int pickerAccountCount READ pickerAccountCount NOTIFY optionsChanged)
    Q_PROPERTY(QString currencyPrefix READ currencyPrefix NOTIFY optionsChanged)

public:
    explicit PeriodicEditorNotifier(QObject* parent = nullptr);
    ~PeriodicEditorNotifier() override;

    int ruleId() const { return int(m_ruleId); }
    void setRuleId(int id);
    bool editing() const { return m_ruleId >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    // The form as the page shows it.
    PeriodicFormState form() const;
    QList<ui::OptionValue> categoryOptions() const;
    QList<ui::OptionValue> tagOptions() const;
    int pickerAccountCount() const;
    QString currencyPrefix() const;

    // The form's fields, each as the user changed it (ignored while saving).
    // A new record type clears the category; ids take null or -1 for none;
    // dates are "YYYY-MM-DD" ("" for none), and a start after the end pulls
    // the end along.
    Q_INVOKABLE void setRecordType(int type);
    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setFeeText(const QString& text);
    Q_INVOKABLE void setCategoryId(const QVariant& id);
    Q_INVOKABLE void setAccountId(const QVariant& id);
    Q_INVOKABLE void setSourceId(const QVariant& id);
    Q_INVOKABLE void setTargetId(const QVariant& id);
    Q_INVOKABLE void setFeeFromTarget(bool on);
    Q_INVOKABLE void setPeriodType(int type);
    Q_INVOKABLE void setIntervalText(const QString& text);
    Q_INVOKABLE void setEndMode(int mode);
    Q_INVOKABLE void setCountText(const QString& text);
    Q_INVOKABLE void setFixedTime(bool on);
    Q_INVOKABLE void setTime(int hour, int minute);
    Q_INVOKABLE void setExcludeBudget(bool on);
    Q_INVOKABLE void setExcludeExIn(bool on);
    Q_INVOKABLE void setRemark(const QString& text);
    Q_INVOKABLE void setTags(const QStringList& tagIds);
    Q_INVOKABLE void setStartDate(const QString& iso);
    Q_INVOKABLE void setEndDate(const QString& iso);
    // The account options of a field: the active accounts, the selected one
    // marked " (已停用)" or "账户#<id> (已删除)", and a none entry when allowed.
    Q_INVOKABLE QList<zm::ui::OptionValue> accountOptions(int selectedId, bool allowNone) const;
    // True when `selectedId` names an account that no longer exists (the
    // field then falls back to a plain select with a "账户#N (已删除)" entry).
    Q_INVOKABLE bool accountDeleted(int selectedId) const;
    // The active accounts in the account picker's shape, plus the selected
    // one marked " (已停用)" when it is archived.
    Q_INVOKABLE QList<zm::ui::AccountPickerEntry> pickerAssets(int selectedId) const;
    // The last weekly day, month day or yearly date cannot be removed.
    Q_INVOKABLE void toggleWeekly(const QString& token);
    Q_INVOKABLE void toggleMonthly(const QString& token);
    Q_INVOKABLE void addYearly(int month, int day);
    Q_INVOKABLE void removeYearly(const QString& token);
    // The largest day of a month in the yearly dialog (a leap year).
    Q_INVOKABLE int yearlyMaxDay(int month) const { return daysInMonth(2024, month); }
    Q_INVOKABLE void save();

    QCoro::Task<> loadAsync();
    QCoro::Task<> saveAsync();
    // The draft of the form (the form's checks fail as the messages say).
    PeriodicDraft buildDraft(qint64 bookId) const;

signals:
    // Each group's signal comes only when a value of the group changed.
    void progressChanged();
    void formChanged();
    void optionsChanged();
    void saved(int id);

private:
    void followInputs() override;
    void inputsChanged() override;
    // The progress and option groups as shown.
    struct Progress {
        qint64 ruleId = -1;
        bool loading = true;
        bool saving = false;
        QString error;
        bool operator==(const Progress&) const = default;
    };
    struct Options {
        QList<ui::OptionValue> categories;
        QList<ui::OptionValue> tags;
        int accountCount = 0;
        // Every account as the pickers show it (the account fields read
        // them through invokables).
        QList<ui::AccountPickerEntry> accounts;
        QString currencyPrefix;
        bool operator==(const Options&) const = default;
    };
    // Tells QML which groups changed since they were last shown.
    void announce();
    template <typename F>
    void edit(F apply);
    std::vector<db::Asset> allAccounts() const;
    std::vector<db::RecordCategory> bookCategories() const;
    qint64 categoryBookId() const;

    qint64 m_ruleId = -1;
    bool m_loadStarted = false;
    bool m_loading = true;
    bool m_saving = false;
    QString m_error;

    std::optional<qint64> m_bookId;
    PeriodicForm m_form;
    PeriodicFormState m_shownForm;
    std::optional<Progress> m_shownProgress;
    std::optional<Options> m_shownOptions;
    CalendarDate m_today = CalendarDate::fromEpochMs(QDateTime::currentMSecsSinceEpoch());

    std::vector<db::Asset> m_loadedAccounts;
    std::vector<db::RecordCategory> m_loadedCategories;
    std::vector<db::Tag> m_loadedTags;

    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { announce(); }};
};

} // namespace zm::periodic
