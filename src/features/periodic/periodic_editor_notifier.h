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
#include "features/periodic/periodic_providers.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::periodic {

// The amount of a form text: trimmed; empty gives zero with `allowZero`,
// else "请输入金额"; a trailing "." is dropped and a leading one gets a "0";
// not a decimal: "请输入十进制金额"; above 88888888888.00
// "金额不能超过 88888888888.00"; without `allowZero` 0 or less
// "金额须大于 0" (all validation).
Money parsePeriodicMoney(const QString& text, bool allowZero = false);

// The end value of the form: -1 (never), the count (1..366, else
// "重复次数须在 1–366 之间"), or the local midnight of the end date ("请选择截止日期"
// without one, "截止日期不能早于开始日期" before the start).
qint64 resolvePeriodicEndValue(PeriodEndMode mode, const QString& countText, const std::optional<CalendarDate>& end,
                               const CalendarDate& start);

// The yearly token list with `token` added: distinct, ascending.
QStringList addYearlyToken(const QStringList& tokens, const QString& token);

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
    int m_recordType = 0;
    QString m_amountText, m_feeText;
    std::optional<qint64> m_categoryId;
    qint64 m_accountId = -1, m_sourceId = -1, m_targetId = -1;
    bool m_feeFromTarget = false;
    int m_periodType = 2;
    QString m_intervalText = QStringLiteral("1");
    QStringList m_weekly{QStringLiteral("1")}, m_monthly{QStringLiteral("1")}, m_yearly{QStringLiteral("01-01")};
    CalendarDate m_today = CalendarDate::fromEpochMs(QDateTime::currentMSecsSinceEpoch());
    std::optional<CalendarDate> m_start, m_end;
    PeriodEndMode m_endMode = PeriodEndMode::never;
    QString m_countText = QStringLiteral("12");
    bool m_fixedTime = false;
    int m_hour = 9, m_minute = 0;
    bool m_excludeBudget = false, m_excludeExIn = false;
    QString m_remark;
    QStringList m_tags;

    std::vector<db::Asset> m_loadedAccounts;
    std::vector<db::RecordCategory> m_loadedCategories;
    std::vector<db::Tag> m_loadedTags;

    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::periodic
