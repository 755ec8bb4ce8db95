// The catch-up run of PeriodicService: every due date of every active rule
// becomes its records, in one transaction, with one balance write per
// account. The books, categories, accounts, links, tags and rates are read
// once per run.
#include "data/periodic/periodic_service.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "core/calendar.h"
#include "core/decimal.h"
#include "core/failure.h"
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/record_text_limits.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/record_types.h"
#include "domain/periodic/periodic_records.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>

namespace zm::periodic {

namespace {

using db::Connection;

constexpr qint64 kCatchUpMaxAmountMinor = ledger::kMaxStrictBillAmountMinor;
constexpr qint64 kRuleActiveState = 0;

// What one run reads once.
struct CatchUpCatalog {
    QSet<qint64> books;
    std::unordered_map<qint64, db::RecordCategory> categories;
    std::unordered_map<qint64, db::Asset> accounts;
    std::unordered_map<qint64, QSet<qint64>> accountBooks;
    QHash<QString, QString> tagIdsById; // non-group tags
    QHash<QString, QString> tagIdsByName; // a later name wins
    QSet<QString> usableCurrencies;
    ledger::RateTable rates = ledger::RateTable::usable({});
};

CatchUpCatalog loadCatalog(Connection& c)
{
    CatchUpCatalog k;
    for (const db::AccountBook& book : c.selectRows(db::AccountBooksTable()))
        k.books.insert(book.id);
    for (db::RecordCategory& cat : c.selectRows(db::RecordCategoriesTable()))
        k.categories.emplace(cat.id, std::move(cat));
    for (db::Asset& asset : c.selectRows(db::AssetsTable()))
        k.accounts.emplace(asset.id, std::move(asset));
    for (const db::AssetBook& link : c.selectRows(db::AssetBooksTable()))
        k.accountBooks[link.assetId].insert(link.bookId);
    for (const db::Tag& tag : c.selectRows(db::TagsTable())) {
        if (tag.parent == 1)
            continue;
        k.tagIdsById.insert(tag.tagId, tag.tagId);
        k.tagIdsByName.insert(tag.name, tag.tagId);
    }
    k.usableCurrencies.insert(ledger::kAnchorCurrency);
    std::vector<ledger::RateRow> rows;
    for (const db::Currency& row : c.selectRows(db::CurrenciesTable())) {
        rows.push_back(ledger::RateRow{row.code, row.rateToAnchor});
        const QString code = row.code.trimmed().toUpper();
        if (code.isEmpty())
            continue;
        try {
            if (DecimalValue::parse(row.rateToAnchor.trimmed()).sign() > 0)
                k.usableCurrencies.insert(code);
        } catch (const Failure&) {
            // An unreadable rate leaves its code unusable.
            countDropped(DropReason::damagedData);
        }
    }
    k.rates = ledger::RateTable::usable(rows);
    return k;
}

// An account's currency for the target checks ("CNY" when it has none).
QString checkCurrencyOf(const db::Asset& asset)
{
    return ledger::normalizeCurrency(asset.currency).value_or(ledger::kAnchorCurrency);
}

// An account's currency for the records: trimmed, upper-cased, "CNY" when blank.
QString recordCurrencyOf(const CatchUpCatalog& k, qint64 assetId)
{
    const auto it = k.accounts.find(assetId);
    if (it == k.accounts.end() || !it->second.currency)
        return ledger::kAnchorCurrency;
    const QString code = it->second.currency->trimmed().toUpper();
    return code.isEmpty() ? ledger::kAnchorCurrency : code;
}

// The reason one account cannot feed the rule (`prefix` names its role, the
// texts differ slightly for bills), or none.
std::optional<QString> accountProblem(const CatchUpCatalog& k, qint64 assetId, qint64 bookId, const QString& prefix)
{
    const auto it = k.accounts.find(assetId);
    if (it == k.accounts.end())
        return prefix + QStringLiteral("已删除");
    const db::Asset& asset = it->second;
    if (asset.type == ledger::kLoanAccountType)
        return prefix + QStringLiteral("为借贷账户，不支持周期记账");
    if (asset.status != ledger::kAccountActive)
        return prefix + QStringLiteral("已隐藏或归档");
    const auto links = k.accountBooks.find(assetId);
    if (links != k.accountBooks.end() && !links->second.isEmpty() && !links->second.contains(bookId))
        return prefix + QStringLiteral("未绑定到关联账本");
    return std::nullopt;
}

const QString kRateMissingReason = QStringLiteral("外币汇率未配置或无效");

std::optional<QString> transferProblem(const CatchUpCatalog& k, const db::RecordPeriod& rule)
{
    if (rule.assetId == ledger::kNoAccount)
        return QStringLiteral("转出账户缺失");
    if (rule.assetId2 == ledger::kNoAccount)
        return QStringLiteral("转入账户缺失");
    if (rule.assetId == rule.assetId2)
        return QStringLiteral("转出与转入账户相同");
    if (auto p = accountProblem(k, rule.assetId, rule.bookId, QStringLiteral("转出账户")))
        return p;
    if (auto p = accountProblem(k, rule.assetId2, rule.bookId, QStringLiteral("转入账户")))
        return p;
    const QString from = checkCurrencyOf(k.accounts.at(rule.assetId));
    const QString to = checkCurrencyOf(k.accounts.at(rule.assetId2));
    if (!k.usableCurrencies.contains(from) || !k.usableCurrencies.contains(to))
        return kRateMissingReason;
    if (from != to && k.rates.convert(rule.moneyMinor, from, to) <= 0)
        return QStringLiteral("跨币种折算后入账金额过小");
    return std::nullopt;
}

// The skip reason of a rule with due dates, or none when it can run.
std::optional<QString> checkRuleTargetValidity(const CatchUpCatalog& k, const db::RecordPeriod& rule)
{
    if (!k.books.contains(rule.bookId))
        return QStringLiteral("关联账本不存在");
    if (rule.moneyMinor <= 0 || rule.moneyMinor > kCatchUpMaxAmountMinor || rule.feeMinor < 0
        || rule.feeMinor > kCatchUpMaxAmountMinor)
        return QStringLiteral("规则金额配置异常");
    if (rule.recordType == qint64(PeriodRecordType::transfer))
        return transferProblem(k, rule);
    if (rule.recordType != qint64(PeriodRecordType::expense) && rule.recordType != qint64(PeriodRecordType::income))
        return QStringLiteral("不支持的周期账单类型");
    const auto cat = k.categories.find(rule.catId);
    if (cat == k.categories.end() || cat->second.accountBookId != rule.bookId || cat->second.type != rule.recordType)
        return QStringLiteral("关联分类不存在或已变更");
    if (rule.assetId == ledger::kNoAccount)
        return std::nullopt;
    if (auto p = accountProblem(k, rule.assetId, rule.bookId, QStringLiteral("关联账户")))
        return p;
    if (!k.usableCurrencies.contains(checkCurrencyOf(k.accounts.at(rule.assetId))))
        return kRateMissingReason;
    return std::nullopt;
}

// The rule's tag tokens as existing non-group tag ids, each once, in order.
QStringList resolveTagIds(const CatchUpCatalog& k, const db::RecordPeriod& rule)
{
    QStringList ids;
    for (const QString& token : parsePeriodTagTokens(rule.tags)) {
        QString id = k.tagIdsById.value(token);
        if (id.isEmpty())
            id = k.tagIdsByName.value(token);
        if (!id.isEmpty() && !ids.contains(id))
            ids.push_back(id);
    }
    return ids;
}

// The state of one run: the ledger's poster, which sums what the generated
// records do to the accounts as they are written and writes each account
// once at the end (no record is kept in memory).
struct CatchUpWrites {
    explicit CatchUpWrites(Connection& c) : poster(c) {}
    ledger::RecordPoster poster;
    bool wroteRecords = false;
    CatchUpResult result;
};

std::optional<QString> extraWithSnapshot(const std::optional<ledger::CurrencySnapshot>& snapshot)
{
    if (!snapshot)
        return std::nullopt;
    ledger::RecordExtra extra;
    extra.setCurrency(snapshot);
    return extra.encode();
}

ledger::NewRecord baseRecord(const db::RecordPeriod& rule, qint64 nowMs)
{
    ledger::NewRecord r;
    r.recordId = ledger::newRecordId();
    r.remark = rule.remark;
    r.bookId = rule.bookId;
    r.excludeBudget = rule.excludeBudget;
    r.excludeExIn = rule.excludeExIn;
    r.periodId = rule.id;
    r.createDate = nowMs;
    return r;
}

// Posts one generated record with its tags; its balance effects and uses
// are kept by the poster until the run ends.
void postGenerated(ledger::NewRecord record, const QStringList& tagIds, CatchUpWrites& w)
{
    record.tagIds = tagIds;
    w.poster.post(record);
    w.wroteRecords = true;
}

// An expense or income on date `t`; returns its record id.
QString generateBill(const CatchUpCatalog& k, const db::RecordPeriod& rule, qint64 t, const QStringList& tagIds,
                     qint64 nowMs, CatchUpWrites& w)
{
    const QString currency =
        rule.assetId == ledger::kNoAccount ? ledger::kAnchorCurrency : recordCurrencyOf(k, rule.assetId);
    ledger::NewRecord row = baseRecord(rule, nowMs);
    row.type = ledger::recordTypeOf(rule.recordType);
    row.moneyMinor = rule.moneyMinor;
    row.recordTime = t;
    row.categoryId = rule.catId;
    row.assetId = rule.assetId;
    row.images = rule.images;
    if (currency != ledger::kAnchorCurrency)
        row.extraInfo =
            extraWithSnapshot(ledger::billSnapshot(currency, rule.moneyMinor, k.rates, currency, rule.moneyMinor));
    const QString id = row.recordId;
    postGenerated(std::move(row), tagIds, w);
    return id;
}

// A transfer on date `t` with its fee record when the rule has a fee;
// returns the transfer's record id.
QString generateTransfer(const CatchUpCatalog& k, const db::RecordPeriod& rule, const PeriodExtra& extra, qint64 t,
                         const QStringList& tagIds, qint64 nowMs, CatchUpWrites& w)
{
    const QString from = recordCurrencyOf(k, rule.assetId);
    const QString to = recordCurrencyOf(k, rule.assetId2);
    std::optional<ledger::CurrencySnapshot> snapshot;
    if (from != ledger::kAnchorCurrency || to != ledger::kAnchorCurrency) {
        const BigInt converted = from == to ? rule.moneyMinor : k.rates.convert(rule.moneyMinor, from, to);
        snapshot = ledger::transferSnapshot(rule.moneyMinor, k.rates, from, to, converted);
    }
    const bool hasFee = rule.feeMinor > 0;
    const bool feeFromTarget = extra.feeFromTarget();
    const auto target = k.accounts.find(rule.assetId2);
    const bool repay = target != k.accounts.end() && target->second.type == ledger::kCreditAccountType;

    ledger::NewRecord transfer = baseRecord(rule, nowMs);
    const QString transferId = transfer.recordId;
    transfer.type = ledger::RecordType::transfer;
    transfer.moneyMinor = rule.moneyMinor;
    transfer.recordTime = t;
    transfer.fromAssetId = rule.assetId;
    transfer.toAssetId = rule.assetId2;
    transfer.images = rule.images;
    transfer.extraInfo = extraWithSnapshot(snapshot);
    ledger::RecordRelations relations;
    if (!hasFee) {
        transfer.relInfo = relations.encode();
        postGenerated(std::move(transfer), tagIds, w);
        return transferId;
    }

    const qint64 feeAccount = feeFromTarget ? rule.assetId2 : rule.assetId;
    const QString feeCurrency = recordCurrencyOf(k, feeAccount);
    std::optional<QString> feeExtra;
    if (feeCurrency != ledger::kAnchorCurrency)
        feeExtra =
            extraWithSnapshot(ledger::billSnapshot(feeCurrency, rule.feeMinor, k.rates, feeCurrency, rule.feeMinor));
    ledger::NewRecord fee = ledger::pairTransferWithFee(transfer, relations,
                                                        ledger::TransferFee{.recordId = ledger::newRecordId(),
                                                                            .moneyMinor = rule.feeMinor,
                                                                            .fromTarget = feeFromTarget,
                                                                            .repays = repay,
                                                                            .extraInfo = feeExtra});
    fee.periodId = rule.id;
    postGenerated(std::move(transfer), tagIds, w);
    postGenerated(std::move(fee), tagIds, w);
    return transferId;
}

// Generates the rule's due dates and advances it; a skipped rule is listed
// and left as it is. The catalog is read on the first rule with a due date,
// so a run with nothing due reads only the rules.
void catchUpRule(Connection& c, std::optional<CatchUpCatalog>& catalog, const db::RecordPeriod& rule,
                 const CalendarDate& today, qint64 nowMs, CatchUpWrites& w)
{
    // A stored start no form can give (an import, a sync) is left alone
    // rather than generating every occurrence since that day.
    if (!isWithinLocalYears(rule.periodStartDate)) {
        w.result.skipped.push_back(SkippedPeriodRule{rule.id, QStringLiteral("开始日期") + kPickerDaysText});
        return;
    }
    const RuleCatchUpPlan plan = computeCatchUpPlan(scheduleSpecOf(rule), today);
    if (plan.dueDates.empty()) {
        if (plan.state != rule.state)
            c.execute(QStringLiteral("UPDATE record_period SET state = ?1 WHERE id = ?2"),
                      {qint64(plan.state), rule.id});
        return;
    }
    if (!catalog)
        catalog.emplace(loadCatalog(c));
    const CatchUpCatalog& k = *catalog;
    if (auto reason = checkRuleTargetValidity(k, rule)) {
        w.result.skipped.push_back(SkippedPeriodRule{rule.id, *reason});
        return;
    }
    PeriodExtra extra;
    try {
        extra = PeriodExtra::parse(rule.exi);
    } catch (const Failure& failure) {
        w.result.skipped.push_back(SkippedPeriodRule{rule.id, failure.message()});
        return;
    }
    const QStringList tagIds = resolveTagIds(k, rule);
    const bool transfer = rule.recordType == qint64(PeriodRecordType::transfer);
    for (const CalendarDate& date : plan.dueDates) {
        const qint64 t = computePeriodicRecordTime(date, extra, rule.time, nowMs);
        w.result.generatedIds.push_back(transfer ? generateTransfer(k, rule, extra, t, tagIds, nowMs, w)
                                                 : generateBill(k, rule, t, tagIds, nowMs, w));
    }
    c.execute(QStringLiteral("UPDATE record_period SET state = ?1, last_add_date = ?2, period_add_times = ?3 "
                             "WHERE id = ?4"),
              {qint64(plan.state), plan.lastAddDateMs, qint64(plan.periodAddTimes), rule.id});
}

// True when the unforced run must not run yet; otherwise stamps now.
bool throttled(Connection& c, qint64 nowMs)
{
    if (const auto stored = db::readPreference(c, db::prefs::periodicLastCheck)) {
        bool ok = false;
        const qint64 last = stored->trimmed().toLongLong(&ok);
        if (ok && std::abs(nowMs - last) < PeriodicService::kThrottleMs)
            return true;
    }
    db::writePreference(c, db::prefs::periodicLastCheck, QString::number(nowMs));
    return false;
}

} // namespace

CatchUpResult PeriodicService::catchUpIn(Connection& c, qint64 nowMs, bool force)
{
    return c.transaction([&]() {
        CatchUpResult none;
        if (!force && throttled(c, nowMs)) {
            none.throttled = true;
            return none;
        }
        const auto rules =
            c.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE state = ?1 ORDER BY id"), {kRuleActiveState});
        if (rules.empty())
            return none;
        std::optional<CatchUpCatalog> catalog;
        const CalendarDate today = CalendarDate::fromEpochMs(nowMs);
        CatchUpWrites writes(c);
        for (const db::RecordPeriod& rule : rules)
            catchUpRule(c, catalog, rule, today, nowMs, writes);
        if (writes.wroteRecords)
            writes.poster.flush();
        return std::move(writes.result);
    });
}

} // namespace zm::periodic

namespace zm::periodic {

namespace {

// Holds the catch-up lock as a child of its database object, so the lock
// lives exactly as long as the database.
class LockHolder : public QObject {
public:
    explicit LockHolder(QObject* parent) : QObject(parent), lock(parent)
    {
        setObjectName(QStringLiteral("zm_periodic_catch_up_lock"));
    }
    db::ExclusiveLock lock;
};

db::ExclusiveLock& catchUpLock(db::AppDatabase& database)
{
    const QString name = QStringLiteral("zm_periodic_catch_up_lock");
    for (QObject* child : database.children()) {
        if (child->objectName() == name)
            return static_cast<LockHolder*>(child)->lock;
    }
    return (new LockHolder(&database))->lock;
}

} // namespace

QCoro::Task<CatchUpResult> PeriodicService::runCatchUp(bool force)
{
    std::shared_ptr<db::AppDatabase> database = m_db;
    db::ExclusiveLock& lock = catchUpLock(*database);
    co_await lock.acquire(std::nullopt);
    std::optional<CatchUpResult> result;
    const qint64 nowMs = database->clock();
    auto body = [nowMs, force](db::Connection& c) { return catchUpIn(c, nowMs, force); };
    const std::exception_ptr error =
        co_await db::awaitedErrorOf(awaitWriteUnit<CatchUpResult>(database, std::move(body)), result);
    lock.release();
    if (error)
        std::rethrow_exception(error);
    CatchUpResult out = std::move(*result);
    co_return out;
}

} // namespace zm::periodic
