/*
 * Carries out the instalment actions: create, edit, post a period, settle early, delete, and catch
 * up on periods that have fallen due. Three stored things have to move together: the plan row with
 * its cursor and credited periods, the ledger records, and the plan's entry on its credit account.
 * User actions are built as commands, a payload plus a function run on a connection, and the
 * awaited methods run them under one lock per database, which catch-up takes too. Catch-up, manual
 * posting and early settlement all create their records through insertPeriodRecordsIn and
 * afterwards write the plan row where it changed and sync the credit entry.
 */
#include "data/installment/installment_service.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "data/installment/installment_record_owner.h"
#include "domain/installment/installment_text_limits.h"
#include "domain/ledger/amount_limit.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "core/text_limit.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/tag_table.h"
#include "data/installment/installment_credit_sync.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/record_text_limits.h"
#include "domain/ledger/record_extra.h"

#include <algorithm>

namespace zm::installment {

namespace {

using db::Connection;

const QString kPlanMissingMessage = QStringLiteral("分期计划不存在或已删除");
const QString kMaxAmountMessage = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);
const QString kAllPostedMessage = QStringLiteral("该分期已全部入账");
// Added to the plan name in the remarks of a settlement. settleEarlyAction and manualPosting both
// use it, so a settlement posted again reads like the first one.
const QString kSettledRemark = QStringLiteral("（提前结清）");
constexpr qint64 kMaxKeypadAmountMinor = ledger::kMaxStrictBillAmountMinor;
constexpr qint64 kExpenseCategoryType = 0; // record_category.type of expense categories

// ---- plan columns ----------------------------------------------------------------

InstallmentRounding calWayOf(const db::Installment& p) { return static_cast<InstallmentRounding>(p.calWay); }
FeeCharging chargeWayOf(const db::Installment& p) { return static_cast<FeeCharging>(p.chargeWay); }
RemainderPeriod remainderOf(const db::Installment& p) { return static_cast<RemainderPeriod>(p.remainderIn); }

QList<InstallmentPeriodItem> scheduleOf(const db::Installment& p, const QList<qint64>& credited)
{
    return buildInstallmentSchedule(calWayOf(p), p.chargeMinor, chargeWayOf(p), p.periods, p.principalMinor,
                                    remainderOf(p), p.startDate, credited);
}

// `schedule` with the periods in `credited` marked as posted: the schedule
// of the same plan with those credited periods, without building it again.
QList<InstallmentPeriodItem> withCredited(QList<InstallmentPeriodItem> schedule, const QSet<qint64>& credited)
{
    // Sets the flag both ways instead of only clearing it, so the result depends on the given set
    // alone and not on the flags the schedule came with.
    for (InstallmentPeriodItem& item : schedule)
        item.pending = !credited.contains(item.period);
    return schedule;
}

// A QSet iterates in no fixed order; sorting gives the same list for the same periods each time.
QList<qint64> sortedList(const QSet<qint64>& set)
{
    QList<qint64> out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<db::Installment> findPlan(Connection& c, qint64 id)
{
    auto rows = c.selectRows(db::InstallmentsTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The plan; missing fails with conflict "分期计划不存在或已删除".
db::Installment requirePlan(Connection& c, qint64 id)
{
    auto plan = findPlan(c, id);
    if (!plan)
        throw Failure(FailureCode::conflict, kPlanMissingMessage);
    return std::move(*plan);
}

// ---- checks ----------------------------------------------------------------------

bool planBookExists(Connection& c, qint64 bookId)
{
    return !c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId}).empty();
}

// -1, or an expense category (type 0) of the book.
bool categoryFitsBook(Connection& c, qint64 catId, qint64 bookId)
{
    // The "no category" value passes without a lookup, as there is no row behind it. A plan with
    // it posts its principal under a record type of its own, see insertPeriodRecordsIn.
    if (catId == ledger::kNoCategory)
        return true;
    const auto rows = c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {catId});
    // A missing category, one of another type and one of another book all give false; the caller
    // decides whether that is an error or a reason to skip.
    return !rows.empty() && rows.front().type == kExpenseCategoryType && rows.front().accountBookId == bookId;
}

// The throwing form for commands. Catch-up calls the two tests directly, since there an unfit plan
// is skipped instead of failing.
void validateBookAndCategory(Connection& c, qint64 bookId, qint64 catId)
{
    if (!planBookExists(c, bookId))
        throwValidation(QStringLiteral("账本不存在"));
    if (!categoryFitsBook(c, catId, bookId))
        throwValidation(QStringLiteral("请选择当前账本的支出分类"));
}

void validatePlanTags(Connection& c, const QStringList& tags)
{
    // Encoding and parsing again brings the ids into the form the plan stores, so the checks run
    // on the very ids that linkableTags reads back later.
    const QStringList ids = parseInstallmentTags(encodeInstallmentTags(tags));
    for (const QString& id : ids) {
        const auto rows = c.selectRows(db::TagsTable(), QStringLiteral("WHERE tag_id = ?1"), {id});
        if (rows.empty())
            throwValidation(QStringLiteral("所选标签不存在或已删除"));
        // A row with parent equal to 1 is a tag group and cannot be bound; linkableTags selects by
        // the same column.
        if (rows.front().parent == 1)
            throwValidation(QStringLiteral("不能直接绑定标签组，请选择具体标签"));
    }
}

// The account a new plan pays from.
db::Asset requireUsableAccount(Connection& c, qint64 assetId, qint64 bookId)
{
    // The existence check has to come first because the later checks read the account. The others
    // run from the account itself to its link with the book, and the first one that fails gives
    // the message.
    auto account = ledger::findAsset(c, assetId);
    if (!account)
        throwValidation(QStringLiteral("扣款账户不存在"));
    if (account->type == ledger::kLoanAccountType)
        throwValidation(QStringLiteral("借贷账户不支持创建分期"));
    if (account->status != ledger::kAccountActive)
        throwValidation(QStringLiteral("所选扣款账户已隐藏或已结清"));
    if (!ledger::isAssetVisibleInBook(c, assetId, bookId))
        throwValidation(QStringLiteral("所选扣款账户未绑定到当前账本"));
    return std::move(*account);
}

// The account a period is posted on.
db::Asset requireActiveAccountForPosting(Connection& c, qint64 assetId, qint64 bookId)
{
    auto account = ledger::findAsset(c, assetId);
    // Unlike for a new plan, a missing and an inactive account share one message here: the plan
    // already names the account, and in both cases it cannot be posted on.
    if (!account || account->status != ledger::kAccountActive)
        throwValidation(QStringLiteral("关联账户不存在或不可用"));
    if (account->type == ledger::kLoanAccountType)
        throwValidation(QStringLiteral("借贷账户不支持分期入账"));
    if (!ledger::isAssetVisibleInBook(c, assetId, bookId))
        throwValidation(QStringLiteral("关联账户未绑定到当前账本"));
    return std::move(*account);
}

QString accountCurrency(const db::Asset& account)
{
    // An account without a usable currency code counts as one in the anchor currency, so it needs
    // no rate.
    return ledger::normalizeCurrency(account.currency).value_or(ledger::kAnchorCurrency);
}

// The checks a posting by command shares: book, category, account, rates.
struct PostingContext {
    db::Asset account;
    ledger::RateTable rates;
};

PostingContext requirePostingContext(Connection& c, const db::Installment& plan)
{
    // The rates come last because the currency to look up is that of the account found just
    // before. Nothing is written in here, so a failure leaves the plan as it was.
    validateBookAndCategory(c, plan.bookId, plan.catId);
    db::Asset account = requireActiveAccountForPosting(c, plan.assetId, plan.bookId);
    auto rates = InstallmentService::rateTableForAccount(c, account);
    if (!rates)
        throwValidation(QStringLiteral("请先设置 ") + accountCurrency(account) + QStringLiteral(" 的有效汇率"));
    return PostingContext{std::move(account), std::move(*rates)};
}

void checkKeypadMaximum(const BigInt& minor)
{
    // The limit itself is allowed and only a larger amount fails. There is no lower bound here, so
    // settleEarlyAction tests for a negative fee on its own.
    if (minor > BigInt(kMaxKeypadAmountMinor))
        throwValidation(kMaxAmountMessage);
}

// ---- records -------------------------------------------------------------------

// The plan's tags that exist and are plain tags, in the plan's order.
QStringList linkableTags(Connection& c, const db::Installment& plan)
{
    const QStringList ids = parseInstallmentTags(plan.tags);
    QStringList out;
    for (const QString& id : ids) {
        // A tag that has gone or has become a group is dropped without an error, unlike in
        // validatePlanTags. A tag deleted after the plan was saved therefore does not block a
        // later posting.
        const auto rows = c.selectRows(db::TagsTable(), QStringLiteral("WHERE tag_id = ?1 AND parent = 0"), {id});
        if (!rows.empty())
            out.push_back(id);
    }
    return out;
}

// The record's extra_info: only the currency snapshot, none for CNY.
std::optional<QString> snapshotExtra(const QString& currency, const BigInt& amount, const ledger::RateTable& rates)
{
    // The same currency and amount are passed twice because the record is booked in the account's
    // own currency, with no second currency involved.
    const auto snapshot = ledger::billSnapshot(currency, amount, rates, currency, amount, std::nullopt, true);
    if (!snapshot)
        return std::nullopt;
    ledger::RecordExtra extra;
    extra.setCurrency(snapshot);
    return extra.encode();
}

// A command returns its result as one text, so the new record ids are packed into a JSON array
// here; idListOf unpacks them for the awaiting caller.
QString idListText(const QStringList& ids)
{
    Json array = Json::array();
    for (const QString& id : ids)
        array.push_back(jsontext::toStd(id));
    return commandPayloadText(array);
}

QStringList idListOf(const QString& text)
{
    // Text that does not parse, or is not an array, fails with corruptData. Entries of the array
    // that are not strings are passed over.
    auto parsed = jsontext::tryParse(text);
    if (!parsed || !parsed->is_array())
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    QStringList ids;
    for (const Json& v : *parsed) {
        if (v.is_string())
            ids.push_back(jsontext::stringOf(v));
    }
    return ids;
}

} // namespace

// ---- shared posting steps -----------------------------------------------------------

QString InstallmentService::periodRemark(const db::Installment& plan, qint64 period)
{
    // A plan named Laptop with 12 periods gives "Laptop (3/12期)" for period 3. The name is the
    // plan's current one, so renaming a plan affects the remarks of later postings and not those
    // already stored.
    return QStringLiteral("%1 (%2/%3期)").arg(plan.name).arg(period).arg(plan.periods);
}

QString InstallmentService::periodFeeRemark(const db::Installment& plan, qint64 period)
{
    return QStringLiteral("%1 (%2/%3期手续费)").arg(plan.name).arg(period).arg(plan.periods);
}

std::optional<ledger::RateTable> InstallmentService::rateTableForAccount(Connection& c, const db::Asset& account)
{
    ledger::RateTable rates = ledger::loadRates(c);
    const QString currency = accountCurrency(account);
    // The anchor currency passes without a rate; any other needs a valid positive one. An empty
    // result makes a command fail with a message, while catch-up skips the plan.
    if (currency != ledger::kAnchorCurrency && !rates.hasValidPositiveRate(currency))
        return std::nullopt;
    return rates;
}

// Posts one period as one or two records and returns their ids. It neither checks whether the
// period was posted before nor touches the plan row, so callers test for duplicates first and
// update the credited list and the cursor afterwards, in the same transaction.
QStringList InstallmentService::insertPeriodRecordsIn(Connection& c, const db::Asset& account,
                                                      const db::Installment& plan, const InstallmentPosting& posting,
                                                      const ledger::RateTable& rates, qint64 nowMs)
{
    // The principal and the fee record carry the same key. That key is how the plan's records are
    // later found, grouped by period and deleted.
    const QString key = formatInstallmentRecordKey(plan.id, posting.period);
    const QString currency = accountCurrency(account);
    const QStringList tags = linkableTags(c, plan);

    // Builds what both records share; type, subtype, amount, remark and category are what differ.
    // The currency snapshot is made inside because it depends on the amount of the single record.
    const auto periodRecord = [&](ledger::RecordType type, qint64 subType, const BigInt& money, const QString& remark,
                                  qint64 categoryId) {
        ledger::NewRecord r;
        r.recordId = ledger::newRecordId();
        r.type = type;
        r.subType = subType;
        r.moneyMinor = money;
        r.remark = remark;
        r.recordTime = posting.recordTimeMs;
        r.categoryId = categoryId;
        r.assetId = plan.assetId;
        r.bookId = plan.bookId;
        r.excludeBudget = plan.excludeBudget;
        r.excludeExIn = plan.excludeExIn;
        r.installment = key;
        r.extraInfo = snapshotExtra(currency, money, rates);
        r.tagIds = tags;
        r.createDate = nowMs;
        return r;
    };
    std::vector<ledger::NewRecord> records;
    // Without a category the principal is booked as installmentPrincipal, otherwise as an ordinary
    // expense in that category. The fee record below has no category in either case.
    records.push_back(periodRecord(plan.catId == ledger::kNoCategory ? ledger::RecordType::installmentPrincipal
                                                                     : ledger::RecordType::expense,
                                   -1, posting.principalMinor, posting.remark, plan.catId));
    // The images go on the principal record alone. This must stay ahead of the fee's push_back,
    // after which back() would be the fee.
    records.back().images = plan.images;
    // A period without a fee leaves one record, not a second one over zero.
    if (posting.feeMinor != 0)
        records.push_back(
            periodRecord(ledger::RecordType::fee, 0, posting.feeMinor, posting.feeRemark, ledger::kNoCategory));
    return ledger::postRecords(c, records);
}

// ---- catch-up ---------------------------------------------------------------------

namespace {

// The columns of a plan that say whether a catch-up has anything to do.
struct PlanCursorColumns {
    qint64 periods = 0;
    qint64 nextPeriod = 0;
    qint64 nextPeriodDate = 0;
    qint64 startDate = 0;
    std::optional<QString> credited;
};

// Whether plan `planId` exists, is unfinished and has a period due by
// `nowMs` or a stored cursor (next period and its date) that differs from
// the one its credited periods give. Fails with corruptData for an
// unreadable credited list.
bool catchUpNeedsWork(Connection& c, qint64 planId, qint64 nowMs)
{
    // Stays empty when the query finds no row, which is how a deleted plan is told from one with
    // nothing due.
    std::optional<PlanCursorColumns> plan;
    c.forEachRow(QStringLiteral("SELECT periods, next_period, next_period_date, start_date, credited "
                                "FROM installment WHERE id = ?1"),
                 {planId}, [&plan](const db::RowCursor& row) {
                     plan = PlanCursorColumns{row.integer(0), row.integer(1), row.integer(2), row.integer(3),
                                              row.isNull(4) ? std::nullopt : std::optional<QString>(row.text(4))};
                 });
    // A finished plan returns before its credited list is parsed, so a damaged list in it raises
    // no error here.
    if (!plan || plan->nextPeriod > plan->periods)
        return false;
    const InstallmentNextPeriod cursor = advanceNextPeriod(parseCreditedPeriods(plan->credited, plan->periods),
                                                           plan->nextPeriod, plan->periods, plan->startDate);
    const bool due = !cursor.finished && isPeriodDueOnOrBefore(nowMs, cursor.nextPeriodDateMs);
    // A differing cursor counts as work even with nothing due: if the row says period 3 and the
    // credited periods lead to 4, catchUpPlanIn runs and stores the repaired cursor.
    return due || cursor.nextPeriod != plan->nextPeriod || cursor.nextPeriodDateMs != plan->nextPeriodDate;
}

// The account and rates when the plan can be posted now; none to skip it.
std::optional<PostingContext> catchUpContext(Connection& c, const db::Installment& plan)
{
    // Makes the same tests as requirePostingContext but answers none where that one throws. A
    // condition added to one belongs in the other too, or catch-up would post what a command
    // refuses.
    if (!planBookExists(c, plan.bookId) || !categoryFitsBook(c, plan.catId, plan.bookId))
        return std::nullopt;
    auto account = ledger::findAsset(c, plan.assetId);
    if (!account || account->status != ledger::kAccountActive || account->type == ledger::kLoanAccountType)
        return std::nullopt;
    if (!ledger::isAssetVisibleInBook(c, plan.assetId, plan.bookId))
        return std::nullopt;
    auto rates = InstallmentService::rateTableForAccount(c, *account);
    if (!rates)
        return std::nullopt;
    return PostingContext{std::move(*account), std::move(*rates)};
}

} // namespace

// Posts every due period of one plan and then stores the cursor once. It opens no transaction
// itself: catchUpAllIn wraps each call in one, and createAction calls it as part of its own
// command.
InstallmentPlanCatchUp InstallmentService::catchUpPlanIn(Connection& c, qint64 planId, qint64 nowMs)
{
    InstallmentPlanCatchUp outcome;
    // Most runs find nothing due: the plan's cursor columns decide that, and
    // the whole row, the book, category, account and rates are read only
    // when a period is due or the cursor needs repair.
    if (!catchUpNeedsWork(c, planId, nowMs))
        return outcome;
    const auto plan = findPlan(c, planId);
    if (!plan || plan->nextPeriod > plan->periods)
        return outcome;
    QList<qint64> creditedList = parseCreditedPeriods(plan->credited, plan->periods);
    // Computed from the credited periods instead of taken from the row, so a stale stored cursor
    // cannot cause a credited period to be posted again.
    InstallmentNextPeriod cursor = advanceNextPeriod(creditedList, plan->nextPeriod, plan->periods, plan->startDate);
    const auto context = catchUpContext(c, *plan);
    // A skipped plan is left untouched, without even the cursor repair, and is tried again on the
    // next run once its book, category, account or rate is in order.
    if (!context) {
        outcome.skipped = true;
        return outcome;
    }
    QSet<qint64> credited(creditedList.begin(), creditedList.end());
    // Built once for the whole loop, which reads only amounts from it. The pending flags go out of
    // date as periods are posted and are set anew by withCredited before the progress is computed.
    const QList<InstallmentPeriodItem> schedule = scheduleOf(*plan, creditedList);
    // Example: the cursor is at 3, periods 3 to 5 are not credited and their dates have passed.
    // Three rounds post 3, 4 and 5, and the loop stops at 6 because its date lies ahead. Testing
    // finished first keeps the lookup below within the schedule.
    while (!cursor.finished && isPeriodDueOnOrBefore(nowMs, cursor.nextPeriodDateMs)) {
        const qint64 n = cursor.nextPeriod;
        // Periods count from 1 and the list from 0, so period 3 is at index 2.
        const InstallmentPeriodItem& item = schedule.at(n - 1);
        const InstallmentPosting posting{n,
                                         item.principalMinor,
                                         item.feeMinor,
                                         periodRemark(*plan, n),
                                         periodFeeRemark(*plan, n),
                                         dueRecordTimestampMs(nowMs, cursor.nextPeriodDateMs)};
        outcome.recordIds += insertPeriodRecordsIn(c, context->account, *plan, posting, context->rates, nowMs);
        // Must come before the cursor moves on: advanceNextPeriod works from the credited periods,
        // and without n among them the loop could meet the same period again.
        credited.insert(n);
        cursor = advanceNextPeriod(sortedList(credited), n, plan->periods, plan->startDate);
        ++outcome.postedCount;
    }
    // True after any posting, and also when the cursor alone was wrong, so a repair is stored even
    // if no period was due.
    if (outcome.postedCount > 0 || cursor.nextPeriod != plan->nextPeriod
        || cursor.nextPeriodDateMs != plan->nextPeriodDate) {
        const QList<qint64> sorted = sortedList(credited);
        // Takes the new cursor and the schedule with its fresh flags. The period and date stored
        // below are those of this progress, which keeps the row in line with what the summaries
        // compute.
        const InstallmentProgress progress =
            computeInstallmentProgress(plan->chargeMinor, cursor.nextPeriod, plan->principalMinor,
                                       withCredited(schedule, credited), plan->startDate);
        c.update(
            db::InstallmentsTable(),
            db::InstallmentsCompanion{.nextPeriod = progress.nextPeriod,
                                      .nextPeriodDate = progress.nextPeriodDateMs,
                                      .credited = std::optional<QString>(encodeCreditedPeriods(sorted, plan->periods))},
            QStringLiteral("id = ?"), {planId});
        // Runs after the records are inserted, as it goes by the records that exist. The plan
        // passed in is the row as read before the update, hence the new credited list as an
        // argument of its own.
        installment::syncCreditEntryByLiveRecords(c, *plan, sorted);
    }
    return outcome;
}

InstallmentCatchUpResult InstallmentService::catchUpAllIn(Connection& c, qint64 nowMs)
{
    // The ids are collected before any work starts, because the loop writes to the table this
    // query walks. Finished plans are left out by the cursor condition.
    std::vector<qint64> ids;
    c.forEachRow(QStringLiteral("SELECT id FROM installment WHERE next_period <= periods ORDER BY id"), {},
                 [&ids](const db::RowCursor& row) { ids.push_back(row.integer(0)); });
    InstallmentCatchUpResult result;
    std::exception_ptr firstError;
    for (qint64 id : ids) {
        // A plan that fails is rolled back alone; the others still post.
        const std::exception_ptr error = errorThrownBy(
            [&] { result.postedCount += c.transaction([&] { return catchUpPlanIn(c, id, nowMs); }).postedCount; });
        if (error && !firstError)
            firstError = error;
    }
    // Thrown after the loop, so plans behind a failing one still get their turn. The first error
    // is the one reported, and the caller receives it in place of the count.
    if (firstError)
        std::rethrow_exception(firstError);
    return result;
}

// ---- commands ---------------------------------------------------------------------

namespace {

const QString kNameLabel = QStringLiteral("分期名称");

// Creates the plan row, adds its entry on a credit account and, if asked, posts what is already
// due. The checks all come before the insert, so a refused draft has written nothing. Returns the
// id of the new plan.
qint64 createAction(Connection& c, qint64 nowMs, const InstallmentDraft& d)
{
    validateInstallmentInput(d.name, d.principal, d.periods, d.charge, d.chargeWay, d.calWay, d.remainderIn, d.assetId);
    // The name goes into every period's remark; the first date decides how
    // many periods fall due at once.
    requireWholeCharacters(d.name, kNameLabel);
    requirePickerDay(d.startDate, QStringLiteral("首期入账日期"));
    checkKeypadMaximum(d.principal.units());
    checkKeypadMaximum(d.charge.units());
    validateBookAndCategory(c, d.bookId, d.catId);
    validatePlanTags(c, d.tags);
    const db::Asset account = requireUsableAccount(c, d.assetId, d.bookId);
    // The date of period 1 serves both as the plan's start date and as its first cursor date,
    // which is why next_period starts at 1 and the credited list is empty.
    const qint64 start = installmentPeriodDateMs(d.startDate, 1);
    const InstallmentExtra extra = InstallmentExtra::forNewPlan(d.principalCounted, d.interestCounted);
    const qint64 id = c.insert(db::InstallmentsTable(),
                               db::InstallmentsCompanion{
                                   .name = d.name.trimmed(),
                                   .catId = d.catId,
                                   .principalMinor = d.principal.units(),
                                   .periods = d.periods,
                                   .chargeMinor = d.charge.units(),
                                   .chargeWay = qint64(d.chargeWay),
                                   .remainderIn = qint64(d.remainderIn),
                                   .calWay = qint64(d.calWay),
                                   .startDate = start,
                                   .assetId = d.assetId,
                                   .nextPeriod = qint64(1),
                                   .nextPeriodDate = start,
                                   .credited = std::optional<QString>(QStringLiteral("[]")),
                                   .bookId = d.bookId,
                                   .excludeBudget = d.excludeBudget,
                                   .excludeExIn = d.excludeExIn,
                                   .createDate = nowMs,
                                   .tags = encodeInstallmentTags(d.tags),
                                   .images = std::optional<QString>(),
                                   .exi = extra.encode(),
                               });
    // Other kinds of account get no entry. The credit info is the one read with the account above,
    // and the new plan's full principal and fee go in as nothing has been posted yet.
    if (account.type == ledger::kCreditAccountType) {
        const auto creditInfo = syncCreditInfoInstallment(account.creditInfo, id, d.interestCounted, false,
                                                          d.principalCounted, d.charge.units(), d.principal.units());
        c.update(db::AssetsTable(), db::AssetsCompanion{.creditInfo = creditInfo}, QStringLiteral("id = ?"),
                 {account.id});
    }
    // Comes last because catchUpPlanIn reads the plan back by its id and syncs the credit entry.
    // Its outcome is not looked at: if the account's currency has no rate, for instance, the plan
    // is still created, with no period posted.
    if (d.catchUpNow)
        InstallmentService::catchUpPlanIn(c, id, nowMs);
    return id;
}

// Changes the name, category, book, tags and counting flags. Amounts, number of periods, dates and
// account are not part of an update, so the schedule and the records already posted stay valid.
void updateAction(Connection& c, const InstallmentUpdate& u)
{
    const db::Installment plan = requirePlan(c, u.id);
    const QString name = u.name.trimmed();
    // Measured after trimming, so a name of blanks counts as empty. The length is in UTF-16 units,
    // in which an emoji usually takes two or more.
    if (name.isEmpty() || name.size() > kInstallmentNameLimit)
        throwValidation(kInstallmentNameLengthMessage);
    requireWholeCharacters(name, kNameLabel);
    validateBookAndCategory(c, u.bookId, u.catId);
    validatePlanTags(c, u.tags);
    // The account itself cannot be edited, so its link is tested only when the plan moves to
    // another book. An edit within the same book goes through even if that link has since been
    // removed.
    if (u.bookId != plan.bookId && !ledger::isAssetVisibleInBook(c, plan.assetId, u.bookId))
        throwValidation(QStringLiteral("扣款账户未绑定到目标账本"));
    // Starts from the stored data and changes two flags, so that settlement details kept in the
    // same column survive the edit.
    InstallmentExtra extra = InstallmentExtra::parse(plan.exi);
    extra.setPrincipalCounted(u.principalCounted);
    extra.setInterestCounted(u.interestCounted);
    const std::optional<QString> exi = extra.encode();
    c.update(db::InstallmentsTable(),
             db::InstallmentsCompanion{.name = name,
                                       .catId = u.catId,
                                       .bookId = u.bookId,
                                       .excludeBudget = u.excludeBudget,
                                       .excludeExIn = u.excludeExIn,
                                       .tags = encodeInstallmentTags(u.tags),
                                       .exi = exi},
             QStringLiteral("id = ?"), {u.id});
    // The plan passed here still holds the old exi, so the new one is handed over separately. The
    // outer optional says that a value is given; the inner one may itself be empty when there is
    // nothing to store.
    installment::syncCreditEntryByLiveRecords(c, plan, parseCreditedPeriods(plan.credited, plan.periods),
                                              std::optional<std::optional<QString>>(exi));
}

// The amounts, remarks and time of posting period n by hand.
InstallmentPosting manualPosting(const db::Installment& plan, const InstallmentExtra& extra, qint64 n, bool wasCredited,
                                 const QList<InstallmentPeriodItem>& schedule, qint64 nowMs)
{
    // Relies on the caller having checked that n lies between 1 and the number of periods.
    const InstallmentPeriodItem& item = schedule.at(n - 1);
    const qint64 periodDate = installmentPeriodDateMs(plan.startDate, n);
    // The period that carries an early settlement is posted with the settlement's amounts, remark
    // and time, not with its share of the schedule. This restores a settlement whose record has
    // been deleted.
    if (extra.settledEarly() && extra.settledPeriod() == n) {
        BigInt principal = 0;
        if (const auto settled = extra.settledPrincipalMinor()) {
            principal = *settled;
        } else {
            // Used when no settled principal is stored: the scheduled principal from the settled
            // period to the last is added up. With 12 periods settled at 10, that is periods 10,
            // 11 and 12.
            for (qint64 p = n; p <= plan.periods; ++p)
                principal += schedule.at(p - 1).principalMinor;
        }
        return InstallmentPosting{n,
                                  principal,
                                  extra.settledFeeMinor().value_or(BigInt(0)),
                                  plan.name + kSettledRemark,
                                  plan.name + kSettledRemark + QStringLiteral("手续费"),
                                  extra.settledAt().value_or(periodDate)};
    }
    // A period that was credited before but has lost its record goes back to its scheduled date.
    // One posted for the first time gets the current time, which may lie before or after that
    // date.
    return InstallmentPosting{n,
                              item.principalMinor,
                              item.feeMinor,
                              InstallmentService::periodRemark(plan, n),
                              InstallmentService::periodFeeRemark(plan, n),
                              wasCredited ? periodDate : nowMs};
}

void refuseMergedPeriod(const InstallmentExtra& extra, qint64 n)
{
    const auto settledPeriod = extra.settledPeriod();
    if (!extra.settledEarly() || !settledPeriod)
        return;
    const auto merged = extra.settledMergedPeriods();
    // With a stored list, its members other than the settled period are refused: settled at 5 with
    // the list 5, 7, 8, periods 7 and 8 fail while 5 and 6 pass. Without a list, every period
    // after the settled one is refused.
    const bool refused = merged ? (n != *settledPeriod && merged->contains(n)) : n > *settledPeriod;
    if (refused)
        throwValidation(QStringLiteral("该期已随第 %1 期合并提前结清，无需单独入账").arg(*settledPeriod));
}

// Posts one period chosen by the user, which need not be the next one or be due. A credited period
// can be posted again if its records are gone; the plan row then stays as it is and just the
// credit entry is synced. Returns the new record ids.
QStringList postPeriodAction(Connection& c, qint64 nowMs, qint64 id, qint64 n)
{
    const db::Installment plan = requirePlan(c, id);
    const InstallmentExtra extra = InstallmentExtra::parse(plan.exi);
    const QList<qint64> credited = parseCreditedPeriods(plan.credited, plan.periods);
    // Has to come before manualPosting, which uses n as an index into the schedule.
    if (n < 1 || n > plan.periods)
        throwValidation(kAllPostedMessage);
    refuseMergedPeriod(extra, n);
    const bool wasCredited = credited.contains(n);
    // Being credited is not enough to refuse: the period must also still have a record. The lookup
    // of live periods is made only for a credited period.
    if (wasCredited && installment::livePeriodsOfPlan(c, id).contains(n))
        throw Failure(FailureCode::conflict, QStringLiteral("该期已入账，请勿重复入账"));
    const PostingContext context = requirePostingContext(c, plan);
    const QList<InstallmentPeriodItem> schedule = scheduleOf(plan, credited);
    const InstallmentPosting posting = manualPosting(plan, extra, n, wasCredited, schedule, nowMs);
    const QStringList ids =
        InstallmentService::insertPeriodRecordsIn(c, context.account, plan, posting, context.rates, nowMs);
    QList<qint64> after = credited;
    // A period that was credited already changes neither the list nor the cursor, so the row is
    // written for a newly credited one alone.
    if (!wasCredited) {
        after.push_back(n);
        std::sort(after.begin(), after.end());
        // Built from a schedule that already marks n as posted; the old one would give a progress
        // that still counts the period as open.
        const InstallmentProgress progress = computeInstallmentProgress(
            plan.chargeMinor, plan.nextPeriod, plan.principalMinor, scheduleOf(plan, after), plan.startDate);
        c.update(
            db::InstallmentsTable(),
            db::InstallmentsCompanion{.nextPeriod = progress.nextPeriod,
                                      .nextPeriodDate = progress.nextPeriodDateMs,
                                      .credited = std::optional<QString>(encodeCreditedPeriods(after, plan.periods))},
            QStringLiteral("id = ?"), {id});
    }
    // Needed in both cases: even when the plan row did not change, the plan now has records for a
    // period that had none.
    installment::syncCreditEntryByLiveRecords(c, plan, after);
    return ids;
}

// Posts everything still owed as one settlement with a fee chosen by the user, then marks the plan
// finished. The settlement's details go into exi, where manualPosting and refuseMergedPeriod read
// them later.
QStringList settleEarlyAction(Connection& c, qint64 nowMs, qint64 id, const Money& fee)
{
    const db::Installment plan = requirePlan(c, id);
    InstallmentExtra extra = InstallmentExtra::parse(plan.exi);
    const QList<qint64> credited = parseCreditedPeriods(plan.credited, plan.periods);
    const QSet<qint64> live = installment::livePeriodsOfPlan(c, id);
    // Weighs the credited periods against the live records, as the two can differ once records
    // have been deleted. The remaining principal and fee it yields are the basis of the amounts
    // below.
    const EffectiveInstallmentLiability liability = computeEffectiveLiveInstallmentLiability(
        calWayOf(plan), plan.chargeMinor, chargeWayOf(plan), credited, extra, live, plan.periods, plan.principalMinor,
        remainderOf(plan), plan.startDate);
    if (extra.settledEarly() || liability.isFinished || plan.periods - liability.effectiveCredited.size() < 1)
        throwValidation(QStringLiteral("该分期已完结，无需提前结清"));
    // Tested ahead of the maximum, which has no lower bound. A fee of zero is allowed and produces
    // no fee record.
    if (fee.units() < 0)
        throwValidation(QStringLiteral("结清手续费不能为负数"));
    checkKeypadMaximum(fee.units());
    const PostingContext context = requirePostingContext(c, plan);

    // The periods this settlement covers are those without a live record, including credited ones
    // whose records were deleted. With 6 periods and records for 1, 2 and 4, the list is 3, 5, 6
    // and the settlement is filed under period 3.
    QList<qint64> merged;
    for (qint64 p = 1; p <= plan.periods; ++p) {
        if (!live.contains(p))
            merged.push_back(p);
    }
    // If every period has a record, the cursor's period is used instead. The clamp brings it into
    // range: a cursor of 13 in a plan of 12 periods becomes 12.
    const qint64 settledPeriod =
        merged.isEmpty() ? std::clamp<qint64>(plan.nextPeriod, 1, plan.periods) : merged.front();
    const InstallmentPosting posting{settledPeriod,
                                     liability.remainingPrincipalMinor,
                                     fee.units(),
                                     plan.name + kSettledRemark,
                                     plan.name + kSettledRemark + QStringLiteral("手续费"),
                                     nowMs};
    const QStringList ids =
        InstallmentService::insertPeriodRecordsIn(c, context.account, plan, posting, context.rates, nowMs);
    // The part of the remaining fee that is not charged: 500 left and 200 paid waives 300. Paying
    // 700 would give a negative number, which is stored as 0.
    BigInt waived = liability.remainingFeeMinor - fee.units();
    if (waived < 0)
        waived = 0;
    // The settled principal and fee are stored as posted, so the same record can be made again
    // later without working them out from a changed state.
    extra.setSettledEarly(true);
    extra.setSettledAt(nowMs);
    extra.setSettledPeriod(settledPeriod);
    extra.setSettledPrincipalMinor(liability.remainingPrincipalMinor);
    extra.setSettledFeeMinor(fee.units());
    extra.setWaivedFeeMinor(waived);
    extra.setSettledMergedPeriods(merged);
    // All periods are credited, also those without a record of their own, and the cursor goes one
    // past the last. Catch-up then no longer selects the plan, and its summary counts as finished.
    QList<qint64> all;
    for (qint64 p = 1; p <= plan.periods; ++p)
        all.push_back(p);
    const std::optional<QString> exi = extra.encode();
    c.update(db::InstallmentsTable(),
             db::InstallmentsCompanion{.nextPeriod = plan.periods + 1,
                                       .nextPeriodDate = installmentPeriodDateMs(plan.startDate, plan.periods + 1),
                                       .credited = std::optional<QString>(encodeCreditedPeriods(all, plan.periods)),
                                       .exi = exi},
             QStringLiteral("id = ?"), {id});
    // Takes the newly encoded exi, since the plan read at the start still holds the text from
    // before the settlement.
    installment::syncCreditEntry(c, plan.assetId, exi, id, true, 0, 0, true);
    return ids;
}

// The plan's records with their refund and reimbursement children.
std::vector<db::LedgerRecord> recordsToDelete(Connection& c, qint64 id)
{
    std::vector<db::LedgerRecord> out;
    // A record can turn up twice, once by its key and once as a child of another. It must be
    // removed a single time, so its id is remembered.
    QSet<QString> seen;
    auto take = [&](db::LedgerRecord r) {
        if (!seen.contains(r.recordId)) {
            seen.insert(r.recordId);
            out.push_back(std::move(r));
        }
    };
    auto rows = c.selectRows(db::RecordsTable(), QStringLiteral("WHERE ") + installment::kPlanRecordKeyRange,
                             installment::planRecordKeyRangeArgs(id));
    // The key range is wider than the plan, so rows whose key does not parse or names another plan
    // are dropped before anything is deleted.
    std::erase_if(rows, [id](const db::LedgerRecord& r) {
        const auto key = parseInstallmentRecordKey(r.installment);
        return !key || key->installmentId != id;
    });
    for (const db::LedgerRecord& r : rows) {
        // The record is copied because its relations are read on the next line. Children are
        // followed one level down, and an id with no stored record behind it is passed over.
        take(r);
        for (const QString& childId : ledger::childIds(ledger::RecordRelations::parse(r.relInfo))) {
            if (auto child = ledger::findRecord(c, childId))
                take(std::move(*child));
        }
    }
    return out;
}

void deleteAction(Connection& c, bool deleteRecords, qint64 id)
{
    const db::Installment plan = requirePlan(c, id);
    // Without this flag the records stay in the ledger, still carrying the key of the plan that is
    // gone.
    if (deleteRecords) {
        const std::vector<db::LedgerRecord> doomed = recordsToDelete(c, id);
        if (!doomed.empty()) {
            // Removal goes through the ledger, with the instalments named as the writer, and not
            // by a plain delete on the table.
            ledger::removeRecords(c, doomed, ledger::MissingAccount::passOver,
                                  ledger::RecordWriter{kInstallmentRecordOwner});
        }
    }
    // Uses the plan read at the start, so account and exi are still at hand. The plan row is
    // deleted last, after its records and its credit entry have been dealt with.
    installment::syncCreditEntry(c, plan.assetId, plan.exi, id, true, 0, 0, true);
    c.execute(QStringLiteral("DELETE FROM installment WHERE id = ?1"), {id});
}

Json tagsJson(const QStringList& tags)
{
    Json array = Json::array();
    for (const QString& t : tags)
        array.push_back(jsontext::toStd(t));
    return array;
}

} // namespace

Command InstallmentService::createInstallmentCommand(const InstallmentDraft& draft)
{
    // The first element tells the kind of command apart. The draft's own values are appended one
    // by one, so the payload stays a flat array whose meaning lies in the positions.
    Json payload = Json::array({"installment-create-v1"});
    for (const Json& v : draft.payload())
        payload.push_back(v);
    // The draft is captured by copy because the function runs after this call has returned. The id
    // is returned as text, which createInstallment turns back into a number.
    return Command{std::move(payload),
                   [draft](Connection& c, qint64 nowMs) { return QString::number(createAction(c, nowMs, draft)); }};
}

Command InstallmentService::updateInstallmentCommand(const InstallmentUpdate& u)
{
    // Holds each value updateAction reads, so two different edits give two different payloads. A
    // field added to the update has to be added here as well.
    Json payload =
        Json::array({"installment-update-v1", u.id, jsontext::toStd(u.name), u.catId, u.bookId, u.excludeBudget,
                     u.excludeExIn, tagsJson(u.tags), nullptr, u.principalCounted, u.interestCounted});
    return Command{std::move(payload), [u](Connection& c, qint64) {
                       updateAction(c, u);
                       return QString::number(u.id);
                   }};
}

Command InstallmentService::postPeriodCommand(qint64 planId, qint64 period)
{
    return Command{Json::array({"installment-post-period-v1", planId, period, nullptr}),
                   [planId, period](Connection& c, qint64 nowMs) {
                       return idListText(postPeriodAction(c, nowMs, planId, period));
                   }};
}

Command InstallmentService::settleEarlyCommand(qint64 planId, const Money& fee)
{
    // The fee is part of the payload, so settling the same plan with another fee is a different
    // command.
    return Command{
        Json::array({"installment-settle-early-v1", planId, fee.toJson(), nullptr, nullptr}),
        [planId, fee](Connection& c, qint64 nowMs) { return idListText(settleEarlyAction(c, nowMs, planId, fee)); }};
}

Command InstallmentService::deleteInstallmentCommand(bool deleteRecords, qint64 planId)
{
    return Command{Json::array({"installment-delete-v1", planId, deleteRecords}),
                   [deleteRecords, planId](Connection& c, qint64) {
                       deleteAction(c, deleteRecords, planId);
                       return QString::number(planId);
                   }};
}

// ---- awaited ----------------------------------------------------------------------

namespace {

// Holds the instalment lock as a child of its database object, so the lock
// lives exactly as long as the database.
class InstallmentLockHolder : public QObject {
public:
    // The holder and the lock inside it are both given the database as parent. The class declares
    // no Q_OBJECT, so qobject_cast cannot pick it out; it is found by its object name.
    explicit InstallmentLockHolder(QObject* parent) : QObject(parent), lock(parent)
    {
        setObjectName(QStringLiteral("zm_installment_command_lock"));
    }
    db::ExclusiveLock lock;
};

} // namespace

// Returns the same lock for each call on one database and creates it on the first. A new child
// must be made in the thread its parent lives in, so this has to be called on the database's
// thread.
db::ExclusiveLock& installmentCommandLock(db::AppDatabase& database)
{
    const QString name = QStringLiteral("zm_installment_command_lock");
    for (QObject* child : database.children()) {
        // The static_cast rests on the name alone: no other child of the database may use it, and
        // it must stay equal to the one set in the holder's constructor.
        if (child->objectName() == name)
            return static_cast<InstallmentLockHolder*>(child)->lock;
    }
    // Not a leak: the holder becomes a child of the database, which deletes it.
    return (new InstallmentLockHolder(&database))->lock;
}

// The one way for all commands to reach the database. It takes the same lock as runCatchUp, so a
// command and a catch-up cannot both post the same period.
QCoro::Task<QString> InstallmentService::run(QString commandId, Command command)
{
    auto task = awaitCommandUnderLock(installmentCommandLock(*m_db), m_db, std::move(commandId), std::move(command));
    const QString result = co_await std::move(task);
    co_return result;
}

QCoro::Task<InstallmentCatchUpResult> InstallmentService::runCatchUp()
{
    // A local copy that the function below captures, so the database stays alive for the run
    // without relying on the service object.
    std::shared_ptr<db::AppDatabase> database = m_db;
    auto task = holdingLock<InstallmentCatchUpResult>(installmentCommandLock(*database), [database] {
        // Read once inside the function handed to the lock, not when the catch-up was requested.
        // All plans of the run are measured against this one instant.
        const qint64 nowMs = database->clock();
        return awaitWriteUnit<InstallmentCatchUpResult>(database,
                                                        [nowMs](Connection& c) { return catchUpAllIn(c, nowMs); });
    });
    const InstallmentCatchUpResult result = co_await std::move(task);
    co_return result;
}

QCoro::Task<qint64> InstallmentService::createInstallment(QString commandId, InstallmentDraft draft)
{
    const QString result = co_await run(std::move(commandId), createInstallmentCommand(draft));
    co_return result.toLongLong();
}

QCoro::Task<> InstallmentService::updateInstallment(QString commandId, InstallmentUpdate update)
{
    co_await run(std::move(commandId), updateInstallmentCommand(update));
}

QCoro::Task<QStringList> InstallmentService::postPeriod(QString commandId, qint64 planId, qint64 period)
{
    const QString result = co_await run(std::move(commandId), postPeriodCommand(planId, period));
    // The text is the one postPeriodCommand packed; one id comes back for a period without a fee
    // and two for a period with one.
    co_return idListOf(result);
}

QCoro::Task<QStringList> InstallmentService::settleEarly(QString commandId, qint64 planId, Money fee)
{
    const QString result = co_await run(std::move(commandId), settleEarlyCommand(planId, fee));
    co_return idListOf(result);
}

QCoro::Task<> InstallmentService::deleteInstallment(QString commandId, bool deleteRecords, qint64 planId)
{
    // The result is just the plan id the caller passed in, so it is dropped; a failure still
    // reaches the caller through the await.
    co_await run(std::move(commandId), deleteInstallmentCommand(deleteRecords, planId));
}

} // namespace zm::installment
