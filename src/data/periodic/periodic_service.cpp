/*
 * Turns a rule draft or a rule id into a Command: a JSON payload plus an action that later runs
 * against a Connection and returns the rule's id as text. A save checks the whole draft, loads the
 * stored rule when an id is given, builds the columns common to insert and update, and last adds
 * the progress: fresh values for a new rule, kept ones for an edit. A failed check throws, so it
 * stops the save before its insert or update. Pause, resume and delete issue their statements
 * against record_period alone. The awaited forms build the same commands and pass them to
 * awaitCommand.
 */
#include "data/periodic/periodic_service.h"

#include "core/calendar.h"
#include "core/decimal.h"
#include "core/failure.h"
#include "core/text_limit.h"
#include "data/command/tool_commands.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/record_text_limits.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "domain/periodic/periodic_records.h"

#include <QHash>

namespace zm::periodic {

namespace {

using db::Connection;

constexpr qint64 kPeriodMaxAmountMinor = ledger::kMaxStrictBillAmountMinor;
// These numbers equal PeriodState in periodic_queries.h, which the state tabs select and count by,
// so the two sets have to change together.
constexpr qint64 kRuleActive = 0;
constexpr qint64 kRuleEnded = 1;
constexpr qint64 kRulePaused = 2;

// A new rule puts JSON null in the payload's id slot, so the slots after it keep their positions.
Json idOrNull(std::optional<qint64> id) { return id ? Json(*id) : Json(); }

// ---- validation steps --------------------------------------------------------

// The amount's stored minor units: not above 0 fails with "金额须大于 0",
// above the maximum with "金额不能超过 88888888888.00" (beyond 64 bits with
// "金额超出可存储范围").
BigInt periodAmountMinor(const Money& amount)
{
    // The sign is tested on the amount as given, the upper limit on the converted value. The limit
    // itself passes, because the comparison is strict.
    if (amount.units() <= 0)
        throwValidation(QStringLiteral("金额须大于 0"));
    BigInt minor = amount.storageMinor();
    if (minor > kPeriodMaxAmountMinor)
        throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    return minor;
}

// The fee's stored minor units (0 allowed); negative or above the maximum fails.
BigInt periodFeeMinor(const Money& fee)
{
    if (fee.units() < 0)
        throwValidation(QStringLiteral("手续费不能为负数"));
    BigInt minor = fee.storageMinor();
    if (minor > kPeriodMaxAmountMinor)
        throwValidation(QStringLiteral("手续费不能超过 " ZM_MAX_AMOUNT_TEXT));
    return minor;
}

// The tag ids the tokens name (by id, else by name), in token order, each
// once; unknown tokens are dropped; a tag group fails with
// "不能直接绑定标签组，请选择具体标签". No token reads no table.
QStringList sanitizeAndValidatePeriodicTags(Connection& c, const QStringList& tokens)
{
    // Trimming comes before the duplicate test, so " a", "a" and "" leave a single "a".
    QStringList cleaned;
    for (const QString& token : tokens) {
        const QString t = token.trimmed();
        if (!t.isEmpty() && !cleaned.contains(t))
            cleaned.push_back(t);
    }
    if (cleaned.isEmpty())
        return {};
    QHash<QString, db::Tag> byId;
    QHash<QString, db::Tag> byName;
    for (db::Tag& tag : c.selectRows(db::TagsTable())) {
        // The name index takes its copy before the next line gives the tag away. Of two tags with
        // the same name, the later row wins.
        byName.insert(tag.name, tag);
        byId.insert(tag.tagId, std::move(tag));
    }
    QStringList ids;
    for (const QString& token : cleaned) {
        const db::Tag* tag = nullptr;
        // An id match beats a name match: the token "5" picks the tag with id "5" even if another
        // tag is named "5". The pointer stays valid because neither hash changes after it is
        // filled.
        if (auto it = byId.constFind(token); it != byId.cend())
            tag = &*it;
        else if (auto named = byName.constFind(token); named != byName.cend())
            tag = &*named;
        if (!tag)
            continue;
        if (tag->parent == 1)
            throwValidation(QStringLiteral("不能直接绑定标签组，请选择具体标签"));
        // Distinct tokens can still meet in one tag, for example its id and its name, so the ids
        // need their own duplicate test.
        if (!ids.contains(tag->tagId))
            ids.push_back(tag->tagId);
    }
    return ids;
}

// The account behind `label` when it may feed a rule of book `bookId`.
db::Asset requireActiveAsset(Connection& c, qint64 assetId, const QString& label, qint64 bookId)
{
    // The checks run from missing, through loan type and status, to visibility in the book, and
    // the first that fails decides the message. The label opens each message, so the same checks
    // serve a transfer's source, its target and a bill's account.
    auto asset = ledger::findAsset(c, assetId);
    if (!asset)
        throwValidation(label + QStringLiteral("不存在"));
    if (asset->type == ledger::kLoanAccountType)
        throwValidation(label + QStringLiteral("不能为借贷账户"));
    if (asset->status != ledger::kAccountActive)
        throwValidation(label + QStringLiteral("已隐藏或归档，不可用于周期记账"));
    if (!ledger::isAssetVisibleInBook(c, assetId, bookId))
        throwValidation(label + QStringLiteral("未绑定到当前账本"));
    return std::move(*asset);
}

// The account's normalised currency, "CNY" when it has none.
QString periodCurrencyOf(const db::Asset& asset)
{
    return ledger::normalizeCurrency(asset.currency).value_or(ledger::kAnchorCurrency);
}

// A foreign account needs a currency row whose rate is above 0.
void validateAssetCurrency(Connection& c, const db::Asset& asset)
{
    // An account in the anchor currency, or with no currency, passes without a currency row.
    const QString code = periodCurrencyOf(asset);
    if (code == ledger::kAnchorCurrency)
        return;
    const auto rows = c.selectRows(db::CurrenciesTable(), QStringLiteral("WHERE code = ?1"), {code});
    if (rows.empty())
        throwValidation(QStringLiteral("请先配置币种 ") + code + QStringLiteral(" 的有效汇率"));
    if (DecimalValue::parse(rows.front().rateToAnchor.trimmed()).sign() <= 0)
        throwValidation(QStringLiteral("币种 ") + code + QStringLiteral(" 的汇率无效"));
}

void validateTransferTargets(Connection& c, const PeriodicDraft& d)
{
    // These three checks need the draft alone, so they come before any table is read.
    if (d.assetId == ledger::kNoAccount)
        throwValidation(QStringLiteral("请选择转出账户"));
    if (d.assetId2 == ledger::kNoAccount)
        throwValidation(QStringLiteral("请选择转入账户"));
    if (d.assetId == d.assetId2)
        throwValidation(QStringLiteral("转出和转入账户不能相同"));
    const db::Asset source = requireActiveAsset(c, d.assetId, QStringLiteral("转出账户"), d.bookId);
    const db::Asset target = requireActiveAsset(c, d.assetId2, QStringLiteral("转入账户"), d.bookId);
    validateAssetCurrency(c, source);
    validateAssetCurrency(c, target);
    const QString from = periodCurrencyOf(source);
    const QString to = periodCurrencyOf(target);
    // The converted amount is dropped; the call is there so that a failing conversion of this
    // amount stops the save. Accounts that share a currency skip it.
    if (from != to) {
        const BigInt minor = d.amount.storageMinor();
        ledger::loadRates(c).convertStrict(minor, from, to);
    }
}

void validateBillTargets(Connection& c, const PeriodicDraft& d)
{
    // The category has to fit both the record type and the book; a category of another type or
    // book gets the same message as a missing one.
    const auto cats = c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {d.catId});
    if (cats.empty() || cats.front().type != d.recordType || cats.front().accountBookId != d.bookId)
        throwValidation(QStringLiteral("请选择当前账本的对应分类"));
    // A bill may go without an account, unlike a transfer, which needs two.
    if (d.assetId != ledger::kNoAccount) {
        const db::Asset asset = requireActiveAsset(c, d.assetId, QStringLiteral("账户"), d.bookId);
        validateAssetCurrency(c, asset);
    }
}

// The end value's checks: -1 and 1..366 pass; a date must be one of the
// pickers' days and must not fall before the start's local date; anything
// else fails.
void validateEndValue(const PeriodicDraft& d)
{
    const qint64 end = d.periodEndDate;
    // One number carries both small values and dates: 12 returns here, 0 and -2 fall through to
    // the last failure, and anything from 367 up is read as epoch milliseconds.
    if (end == -1 || (end >= 1 && end <= 366))
        return;
    if (end >= 367) {
        requirePickerDay(end, QStringLiteral("截止日期"));
        // Both sides are compared as calendar dates, so an end on the start day passes even when
        // its milliseconds are the smaller ones.
        if (CalendarDate::fromEpochMs(end).isBefore(CalendarDate::fromEpochMs(d.periodStartDate)))
            throwValidation(QStringLiteral("截止日期不能早于开始日期"));
        return;
    }
    throwValidation(QStringLiteral("周期结束条件无效"));
}

// Checks the draft in its fixed order; returns the sanitised tag ids.
QStringList validatePeriodicDraft(Connection& c, const PeriodicDraft& d)
{
    // Past this range test the code knows two cases only: transfer, and everything else handled as
    // a bill.
    if (d.recordType < int(PeriodRecordType::expense) || d.recordType > int(PeriodRecordType::transfer))
        throwValidation(QStringLiteral("周期记账仅支持支出、收入和转账"));
    // The converted values are dropped here and computed again in ruleColumns. A fee is checked
    // whenever the draft has one, even for a bill, whose stored fee is 0.
    periodAmountMinor(d.amount);
    if (d.fee)
        periodFeeMinor(*d.fee);
    QStringList tagIds = sanitizeAndValidatePeriodicTags(c, d.tags);
    // The length is that of the untrimmed remark in UTF-16 units, so outer spaces count here
    // although ruleColumns trims them before storing.
    if (d.remark.size() > ledger::kRecordRemarkLimit)
        throwValidation(ledger::kRemarkTooLongMessage);
    ledger::requireStorableRemark(d.remark);
    if (c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {d.bookId}).empty())
        throwValidation(QStringLiteral("账本不存在"));
    if (d.recordType == int(PeriodRecordType::transfer))
        validateTransferTargets(c, d);
    else
        validateBillTargets(c, d);
    // Both results are dropped and computed again for the row; calling them here puts any failure
    // they raise ahead of the date checks.
    clampFrequency(d.periodType, d.frequency);
    encodePeriodTypeDateJson(d.periodType, d.periodTypeDates);
    // A start far in the past would make the next catch-up write every
    // occurrence since; one beyond the calendar has no date at all.
    requirePickerDay(d.periodStartDate, QStringLiteral("开始日期"));
    // Has to follow the start day's check, because an end date is compared with the start.
    validateEndValue(d);
    // With the switch off the time is not looked at, and ruleColumns stores none.
    if (d.recordTimeEnabled && !parseHourMinute(d.recordTime))
        throwValidation(QStringLiteral("请设置有效的记账时间 (HH:mm)"));
    return tagIds;
}

// The rule row; missing fails with conflict "周期记账规则不存在或已删除".
db::RecordPeriod requirePeriod(Connection& c, qint64 id)
{
    auto rows = c.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        throw Failure(FailureCode::conflict, kPeriodMissingMessage);
    return std::move(rows.front());
}

// ---- save ----------------------------------------------------------------------

// The columns every save writes (all but id, create_time and progress).
db::RecordPeriodsCompanion ruleColumns(const PeriodicDraft& d, const QStringList& tagIds,
                                       const std::optional<QString>& storedExi)
{
    const bool transfer = d.recordType == int(PeriodRecordType::transfer);
    // Dates are stored as the start of their day. An end value that is not a date must stay
    // untouched: 12 is kept as 12, where a conversion would turn it into a day in 1970.
    const qint64 start = CalendarDate::fromEpochMs(d.periodStartDate).startOfDayMs();
    const qint64 end = classifyPeriodEndDate(d.periodEndDate) == PeriodEndMode::date
        ? CalendarDate::fromEpochMs(d.periodEndDate).startOfDayMs()
        : d.periodEndDate;

    // An edit begins with the stored extra data and changes the entries set below; a new rule has
    // none to begin with.
    PeriodExtra extra = PeriodExtra::parse(storedExi);
    extra.setRecordTimeEnabled(d.recordTimeEnabled);
    extra.setRecordTime(d.recordTimeEnabled ? d.recordTime : std::nullopt);
    if (transfer) {
        extra.setFeeFromTarget(d.feeFromTarget);
    } else {
        // An edit can turn a transfer into a bill, so the entry is cleared and not just left
        // unset.
        extra.clearFeeFromTarget();
    }
    const BigInt fee = transfer && d.fee ? d.fee->storageMinor() : BigInt(0);

    db::RecordPeriodsCompanion row;
    row.recordType = qint64(d.recordType);
    row.moneyMinor = d.amount.storageMinor();
    row.feeMinor = fee;
    row.remark = d.remark.trimmed();
    // A draft may still carry values for the other kind of rule, so a transfer drops its category
    // here and a bill its second account.
    row.catId = transfer ? ledger::kNoCategory : d.catId;
    row.assetId = d.assetId;
    row.assetId2 = transfer ? d.assetId2 : ledger::kNoAccount;
    row.bookId = d.bookId;
    // Assigned an empty value instead of being left out, so each save writes null and an edit
    // clears what was stored.
    row.images = std::optional<QString>();
    // Read back from the extra data, so the column and the extra data hold the same time.
    row.time = d.recordTimeEnabled ? extra.recordTime() : std::optional<QString>();
    row.excludeBudget = d.excludeBudget;
    row.excludeExIn = d.excludeExIn;
    row.periodType = qint64(d.periodType);
    row.periodTypeDate = encodePeriodTypeDateJson(d.periodType, d.periodTypeDates);
    row.periodStartDate = start;
    row.periodEndDate = end;
    row.frequency = qint64(clampFrequency(d.periodType, d.frequency));
    row.tags = encodePeriodTagTokens(tagIds);
    row.exi = extra.encode();
    return row;
}

// The progress an edit keeps: the last add date (reset when the new start
// lies after it), the count, and the state (paused stays paused).
void keepProgressOnEdit(const db::RecordPeriod& stored, db::RecordPeriodsCompanion& row)
{
    qint64 lastAdd = stored.lastAddDate;
    // ruleColumns must have filled the row before this, since the new schedule is read from it.
    const qint64 start = row.periodStartDate.get();
    // The -1 test comes first because -1 means no date. With a last add on 10 March, a new start
    // on 15 March resets it to -1, while a start on 10 March keeps it.
    if (lastAdd != -1 && CalendarDate::fromEpochMs(start).isAfter(CalendarDate::fromEpochMs(lastAdd)))
        lastAdd = -1;
    row.lastAddDate = lastAdd;
    row.periodAddTimes = stored.periodAddTimes;
    // Returns before the end test, so a paused rule stays paused even if the edited schedule is
    // already over; resuming works out its state afresh.
    if (stored.state == kRulePaused) {
        row.state = kRulePaused;
        return;
    }
    // The new schedule is judged with the kept progress, so an edit can end a running rule, or
    // make an ended one active again when its end is moved out.
    PeriodScheduleSpec schedule;
    schedule.periodType = int(row.periodType.get());
    schedule.periodTypeDate = row.periodTypeDate.get();
    schedule.frequency = int(row.frequency.get());
    schedule.periodStartDate = start;
    schedule.periodEndDate = row.periodEndDate.get();
    schedule.lastAddDateMs = lastAdd;
    schedule.periodAddTimes = int(stored.periodAddTimes);
    row.state = shouldRuleEnd(schedule) ? kRuleEnded : kRuleActive;
}

// Inserts without an id, updates with one, and returns the id of the row written. The draft is
// checked before the rule is looked up, so a bad draft for a deleted rule reports the draft's
// error, not the conflict.
qint64 savePeriodIn(Connection& c, const PeriodicDraft& d, std::optional<qint64> id, qint64 nowMs)
{
    const QStringList tagIds = validatePeriodicDraft(c, d);
    std::optional<db::RecordPeriod> stored;
    if (id)
        stored = requirePeriod(c, *id);
    db::RecordPeriodsCompanion row = ruleColumns(d, tagIds, stored ? stored->exi : std::nullopt);
    if (!stored) {
        // State, progress and creation time start here. create_time is set in this branch only, so
        // an edit leaves it as it was.
        row.state = kRuleActive;
        row.lastAddDate = qint64(-1);
        row.periodAddTimes = qint64(0);
        row.createTime = nowMs;
        return c.insert(db::RecordPeriodsTable(), row);
    }
    keepProgressOnEdit(*stored, row);
    c.update(db::RecordPeriodsTable(), row, QStringLiteral("id = ?"), {stored->id});
    return stored->id;
}

} // namespace

// ---- commands -------------------------------------------------------------------

Command PeriodicService::saveCommand(const PeriodicDraft& draft, std::optional<qint64> id)
{
    Json payload = Json::array({"periodic-save-v1", idOrNull(id), false});
    // The draft's values go into the same flat array, not a nested one, so their order and number
    // are part of the payload's shape.
    for (auto& value : draft.payload())
        payload.push_back(value);
    Command command;
    command.payload = std::move(payload);
    // The draft is captured by value because the action runs after this method has returned; the
    // time comes from whoever runs it.
    command.action = [draft, id](Connection& c, qint64 nowMs) {
        return QString::number(savePeriodIn(c, draft, id, nowMs));
    };
    return command;
}

Command PeriodicService::pauseCommand(qint64 id)
{
    Command command;
    command.payload = Json::array({"periodic-pause-v1", id});
    command.action = [id](Connection& c, qint64) {
        // Called for its failure alone: an UPDATE that matches no row succeeds silently, so a
        // missing rule has to be caught first. The update leaves last_add_date as it is, and
        // resuming starts from that date.
        requirePeriod(c, id);
        c.execute(QStringLiteral("UPDATE record_period SET state = ?1 WHERE id = ?2"), {kRulePaused, id});
        return QString::number(id);
    };
    return command;
}

Command PeriodicService::resumeCommand(qint64 id)
{
    Command command;
    command.payload = Json::array({"periodic-resume-v1", id, nullptr});
    command.action = [id](Connection& c, qint64 nowMs) {
        const db::RecordPeriod rule = requirePeriod(c, id);
        // The stored schedule is carried forward to the current date, and the resulting state and
        // last add date are written in one statement. The state is taken from that result instead
        // of being set to active, so the two stay in step.
        const PeriodScheduleSpec after = fastForwardMissedDates(scheduleSpecOf(rule), CalendarDate::fromEpochMs(nowMs));
        c.execute(QStringLiteral("UPDATE record_period SET state = ?1, last_add_date = ?2 WHERE id = ?3"),
                  {qint64(after.state), after.lastAddDateMs, id});
        return QString::number(id);
    };
    return command;
}

Command PeriodicService::deleteCommand(qint64 id)
{
    Command command;
    command.payload = Json::array({"periodic-delete-v1", id});
    command.action = [id](Connection& c, qint64) {
        // No lookup comes first, unlike pause and resume, so deleting a rule that is already gone
        // succeeds and still returns the id.
        c.execute(QStringLiteral("DELETE FROM record_period WHERE id = ?1"), {id});
        return QString::number(id);
    };
    return command;
}

// ---- awaited forms ----------------------------------------------------------------

QCoro::Task<qint64> PeriodicService::savePeriod(QString commandId, PeriodicDraft draft, std::optional<qint64> id)
{
    // The coroutine's parameters are taken by value so that they live in its frame across the
    // co_await; references could dangle once the caller has moved on.
    Command command = saveCommand(draft, id);
    const QString result = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    // The command's result is the id as text, which for a new rule is the one the insert gave.
    co_return resultAsId(result);
}

QCoro::Task<> PeriodicService::pausePeriod(QString commandId, qint64 id)
{
    Command command = pauseCommand(id);
    // The returned id text is dropped, since the caller passed that id in; resume and delete do
    // the same.
    co_await awaitCommand(m_db, std::move(commandId), std::move(command));
}

QCoro::Task<> PeriodicService::resumePeriod(QString commandId, qint64 id)
{
    Command command = resumeCommand(id);
    co_await awaitCommand(m_db, std::move(commandId), std::move(command));
}

QCoro::Task<> PeriodicService::deletePeriod(QString commandId, qint64 id)
{
    Command command = deleteCommand(id);
    co_await awaitCommand(m_db, std::move(commandId), std::move(command));
}

} // namespace zm::periodic
