// The due reminders: one-shot notifications computed afresh on every
// reminder sync from the ledger (unpaid credit statements, fixed deposits,
// loans with an agreed end date, the next run of periodic rules), within 60
// days of today; the trimming of the whole list to the platform's number of
// pending notifications; and the counts shown on the reminder screen. Pure.
#pragma once

#include "core/decimal.h"
#include "domain/reminder/credit_statements.h"
#include "domain/reminder/reminder_rules.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace zm::reminder {

// One `asset` row.
struct DueReminderAssetInput {
    qint64 id = 0;
    QString name;
    qint64 type = 0;
    qint64 subType = 0;
    qint64 status = 0;
    BigInt balance = 0;
    std::optional<QString> currency;
    std::optional<QString> creditInfo;
    std::optional<QString> fixedDepositInfo;
    std::optional<QString> loanInfo;
};

// One active `record_period` row.
struct DueReminderPeriodicInput {
    qint64 id = 0;
    qint64 recordType = 0;
    BigInt amount = 0;
    QString remark;
    qint64 assetId = -1;
    qint64 assetId2 = -1;
    qint64 state = 0;
    std::optional<QString> time;
    int periodType = 0;
    QString periodTypeDate;
    qint64 periodStartDate = 0;
    qint64 periodEndDate = -1;
    int frequency = 1;
    qint64 lastAddDate = -1;
    int periodAddTimes = 0;
    std::optional<QString> exi;
};

struct DueReminderInputs {
    std::vector<DueReminderAssetInput> assets;
    std::vector<DueReminderPeriodicInput> periodicRules;
    std::vector<DueReminderRecordInput> records;
};

struct DueReminderCounts {
    int creditAccountCount = 0;
    int fixedDepositCount = 0;
    int debtCount = 0;
    int periodicRuleCount = 0;
    bool operator==(const DueReminderCounts&) const = default;
};

// The due reminders of `now` (local date-time), sorted by firing instant.
// With every switch off nothing is read and the list is empty. Damaged side
// data of one account, rule or record leaves that one out (or without its
// snapshot); fails with corruptData only for a record whose link lists
// cannot be read.
std::vector<ScheduledReminder> computeDueScheduledReminders(const DueReminderInputs& inputs,
                                                            const QSet<qint64>& hiddenAssetIds, bool hideAll,
                                                            const QDateTime& now, const DueReminderSettings& settings);

// The counts of the reminder screen; independent of the switches and the
// horizon. Fails like computeDueScheduledReminders.
DueReminderCounts computeDueReminderCounts(const DueReminderInputs& inputs, const QDateTime& now);

// 64 for "ios" and "macos", 30 for "ohos" (trimmed, any case), none otherwise.
std::optional<int> pendingQuotaForPlatformName(const QString& platformName);

// The list to schedule: daily reminders first (by minute of day, then id),
// then the one-shot ones by firing instant (then id) up to the quota. With
// no quota all are kept; a quota below 1 keeps nothing; daily reminders
// always win over due ones.
std::vector<ScheduledReminder> trimRemindersForPlatformQuota(const std::vector<ScheduledReminder>& list,
                                                             std::optional<int> quota, qint64 nowMs);

// The notification id of a due reminder key: 32-bit FNV-1a over its UTF-8
// bytes folded to 31 bits after every byte, then into 1,000,000..1,900,999,999.
qint64 deterministicDueReminderId(const QString& key);

// "HK$123.45": the currency's prefix and the plain decimal of |minor|, "-"
// in front for a negative amount.
QString dueReminderAmountText(const BigInt& minor, const std::optional<QString>& currency);

} // namespace zm::reminder
