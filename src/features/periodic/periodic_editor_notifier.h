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
#include "features/periodic/periodic_form.h"
#include "features/periodic/periodic_providers.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

class PeriodicEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int ruleId READ ruleId WRITE setRuleId NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap form READ form NOTIFY changed)
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions NOTIFY changed)
    Q_PROPERTY(QVariantList tagOptions READ tagOptions NOTIFY changed)
    Q_PROPERTY(int pickerAccountCount READ pickerAccountCount NOTIFY changed)
    Q_PROPERTY(QString currencyPrefix READ currencyPrefix NOTIFY changed)

public:
    explicit PeriodicEditorNotifier(QObject* parent = nullptr);
    ~PeriodicEditorNotifier() override;

    int ruleId() const { return int(m_ruleId); }
    void setRuleId(int id);
    bool editing() const { return m_ruleId >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    // Every form value by name (see set()).
    QVariantMap form() const;
    QVariantList categoryOptions() const;
    QVariantList tagOptions() const;
    int pickerAccountCount() const;
    QString currencyPrefix() const;

    // One form value: recordType (clears the category), amountText, feeText,
    // categoryId, accountId, sourceId, targetId, feeFromTarget, periodType,
    // intervalText, endMode, countText, fixedTime, hour, minute,
    // excludeBudget, excludeExIn, remark, tags, startDate / endDate ("YYYY-MM-DD";
    // a start after the end pulls the end along).
    Q_INVOKABLE void set(const QString& key, const QVariant& value);
    // The account options of a field: the active accounts, the selected one
    // marked " (已停用)" or "账户#<id> (已删除)", and a none entry when allowed.
    Q_INVOKABLE QVariantList accountOptions(int selectedId, bool allowNone) const;
    // True when `selectedId` names an account that no longer exists (the
    // field then falls back to a plain select with a "账户#N (已删除)" entry).
    Q_INVOKABLE bool accountDeleted(int selectedId) const;
    // The active accounts in the account picker's shape, plus the selected
    // one marked " (已停用)" when it is archived.
    Q_INVOKABLE QVariantList pickerAssets(int selectedId) const;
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
    void changed();
    void saved(int id);

private:
    void followInputs() override;
    void inputsChanged() override;
    void fillFrom(const db::RecordPeriod& rule, const std::vector<db::Tag>& tags);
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
    CalendarDate m_today = CalendarDate::fromEpochMs(QDateTime::currentMSecsSinceEpoch());

    std::vector<db::Asset> m_loadedAccounts;
    std::vector<db::RecordCategory> m_loadedCategories;
    std::vector<db::Tag> m_loadedTags;

    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::periodic
