/*
 * Turns the changes a user makes to loans into commands: a JSON payload that describes the input,
 * and an action that runs on a connection and returns a result text. An action checks its input,
 * reads the currency rows once, resolves the amounts, picks type and accounts by loan direction,
 * writes the records through the ledger and then recomputes the loan from its stored records.
 * Interest records skip the recompute, and settling writes the balance directly. The awaited forms
 * at the end wrap the commands one to one. Failures leave the actions as exceptions.
 */
#include "data/debt/debt_service.h"

#include "data/debt/debt_record_owner.h"
#include "domain/debt/debt_text_limits.h"
#include "domain/ledger/amount_limit.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "core/text_limit.h"
#include "data/catalog/catalog_service.h"
#include "data/command/tool_commands.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/currency_table.h"
#include "data/debt/loan_balance.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_edit.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/record_text_limits.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/record_extra.h"

#include <map>

namespace zm::debt {

namespace {

using db::Connection;
using ledger::factsOf;
using ledger::factsOfCompanion;
using ledger::touchAssets;

const QString kMaxAmountMessage = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);
constexpr qint64 kMaxAmountMinor = ledger::kMaxStrictBillAmountMinor;
const QString kTypeInvalid = QStringLiteral("借贷类型无效");
const QString kOperateDateLabel = QStringLiteral("操作日期");

// ---- checks ------------------------------------------------------------------

// The amount's minor units; not above 0 fails with `message`, above the
// maximum with "金额不能超过 88888888888.00".
BigInt positiveMinor(const Money& money, const QString& message)
{
    // Zero is refused here while nonNegativeMinor lets it through; the maximum itself passes in
    // both.
    if (money.units() <= 0)
        throwValidation(message);
    if (money.units() > kMaxAmountMinor)
        throwValidation(kMaxAmountMessage);
    return money.units();
}

// The amount's minor units; below 0 fails with `message`, above the maximum
// as positiveMinor.
BigInt nonNegativeMinor(const Money& money, const QString& message)
{
    if (money.units() < 0)
        throwValidation(message);
    if (money.units() > kMaxAmountMinor)
        throwValidation(kMaxAmountMessage);
    return money.units();
}

// The trimmed remark; more than kRecordRemarkLimit UTF-16 units fail with
// "备注过长", half a character with "备注包含无效字符".
QString debtRemark(const QString& text)
{
    // Trimming comes before the count, so blanks around the text do not use up the limit, and the
    // trimmed text is what gets stored.
    const QString trimmed = text.trimmed();
    if (trimmed.size() > ledger::kRecordRemarkLimit)
        throwValidation(ledger::kRemarkTooLongMessage);
    ledger::requireStorableRemark(trimmed);
    return trimmed;
}

// The trimmed name of 1 to 50 UTF-16 units, else "借贷对象名称须为 1–50 字";
// half a character fails with "借贷对象名称包含无效字符".
QString debtName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kDebtNameLimit)
        throwValidation(kDebtNameLengthMessage);
    // The length test counts UTF-16 units and cannot see a surrogate without its partner, so that
    // is checked separately.
    requireWholeCharacters(trimmed, QStringLiteral("借贷对象名称"));
    return trimmed;
}

void requireDebtBook(Connection& c, qint64 bookId)
{
    if (c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId}).empty())
        throwValidation(QStringLiteral("账本不存在"));
}

// The ids in their order without repeats; an empty list gives the fallback.
QList<qint64> resolveDebtBookIds(qint64 fallback, const QList<qint64>& ids)
{
    // The list 3, 1, 3 becomes 3, 1. The first id matters: createDebtAction puts the principal
    // record in that book. The result is never empty, so callers may use front() freely.
    QList<qint64> out;
    for (qint64 id : ids) {
        if (!out.contains(id))
            out.push_back(id);
    }
    if (out.isEmpty())
        out.push_back(fallback);
    return out;
}

// The loan's dates: each on a day the pickers offer (2000-01-01 to
// 2100-12-31; -1 for no end), the end not before the start.
void checkDebtDates(qint64 startMs, qint64 endMs)
{
    requirePickerDay(startMs, QStringLiteral("借款日期"));
    // The end date -1 stands for no end and skips both tests; as a plain number it would lie
    // before every start date.
    if (endMs != -1)
        requirePickerDay(endMs, QStringLiteral("到期日期"));
    if (endMs != -1 && endMs < startMs)
        throwValidation(QStringLiteral("到期日期不能早于借款日期"));
}

// The loan account; a missing id or another account type fails with
// "借贷项目不存在".
db::Asset requireDebt(Connection& c, qint64 debtId)
{
    auto asset = ledger::findAsset(c, debtId);
    if (!asset || asset->type != ledger::kLoanAccountType)
        throwValidation(QStringLiteral("借贷项目不存在"));
    // Control gets here only with a loan in hand, as throwValidation leaves by exception. The row
    // is moved out because the optional is a local about to end.
    return std::move(*asset);
}

QString loanCurrencyOf(const db::Asset& loan)
{
    // A currency that does not normalize to a code counts as CNY, so callers always get a usable
    // code.
    return ledger::normalizeCurrency(loan.currency).value_or(ledger::kAnchorCurrency);
}

bool isDebtRecordType(qint64 type)
{
    // Wider than the debt owner's own test, which leaves interest out: interest can be edited and
    // deleted here although it never triggers a recompute.
    const ledger::RecordType t = ledger::recordTypeOf(type);
    return ledger::isDebtMovement(t) || t == ledger::RecordType::loanInterest;
}

// The record; missing: conflict "借贷流水不存在或已删除"; a type other than
// 5, 6, 7, 8 or 10: "该记录不是借贷流水".
db::LedgerRecord requireDebtRecord(Connection& c, const QString& recordId)
{
    auto record = ledger::findRecord(c, recordId);
    if (!record)
        throw Failure(FailureCode::conflict, QStringLiteral("借贷流水不存在或已删除"));
    if (!isDebtRecordType(record->type))
        throwValidation(QStringLiteral("该记录不是借贷流水"));
    return std::move(*record);
}

// The first of the record's source and target that is a loan account.
std::optional<db::Asset> associatedDebtOf(Connection& c, const db::LedgerRecord& record)
{
    for (qint64 id : {record.fromAssetId, record.toAssetId}) {
        // An empty side is skipped before the lookup. The caller gets none when neither side leads
        // to a stored loan, and has to decide whether that is an error.
        if (id == ledger::kNoAccount)
            continue;
        if (auto asset = ledger::findAsset(c, id); asset && asset->type == ledger::kLoanAccountType)
            return asset;
    }
    return std::nullopt;
}

// The currency rows as a command reads them once: each code's stored rate
// text (codes trimmed and upper-cased) and the rate table of every row.
struct DebtRateRows {
    // Serves checkedDebtRates, which needs the raw text to tell a missing rate from an invalid
    // one.
    std::map<QString, QString> byCode;
    // Serves the conversions in resolveDebtAmounts.
    ledger::RateTable table;
};

DebtRateRows readDebtRateRows(Connection& c)
{
    const auto rows = c.selectRows(db::CurrenciesTable());
    std::map<QString, QString> byCode;
    std::vector<ledger::RateRow> rateRows;
    for (const db::Currency& row : rows) {
        const QString code = row.code.trimmed().toUpper();
        // A row with a blank code stays out of the map but still goes into the list for the rate
        // table. Where two codes become equal after trimming and upper-casing, such as "usd" and
        // "USD", the later row wins in the map.
        if (!code.isEmpty())
            byCode[code] = row.rateToAnchor;
        rateRows.push_back(ledger::RateRow{row.code, row.rateToAnchor});
    }
    return DebtRateRows{std::move(byCode), ledger::RateTable::usable(rateRows)};
}

// The rate table of every currency row, after checking that each of `codes`
// (blank: CNY; CNY itself skipped) has a row ("缺少币种汇率：" + code) with a
// rate above 0 ("币种汇率无效：" + code; a rate that is not a plain decimal
// fails with "请输入十进制金额").
const ledger::RateTable& checkedDebtRates(const DebtRateRows& rates, const QStringList& codes)
{
    for (const QString& requested : codes) {
        QString code = requested.trimmed().toUpper();
        if (code.isEmpty())
            code = ledger::kAnchorCurrency;
        if (code == ledger::kAnchorCurrency)
            continue;
        // The map's keys were trimmed and upper-cased when it was filled, so the requested code
        // had to be brought to the same form above.
        const auto it = rates.byCode.find(code);
        if (it == rates.byCode.end())
            throwValidation(QStringLiteral("缺少币种汇率：") + code);
        if (DecimalValue::parse(it->second).sign() <= 0)
            throwValidation(QStringLiteral("币种汇率无效：") + code);
    }
    // The reference points into `rates`, so the caller's DebtRateRows has to outlive it; the
    // actions hold it as a local for their whole run.
    return rates.table;
}

// The funding account after its checks: missing "资金账户不存在", a loan
// account "不能选择借贷账户作为资金账户", with `requireActive` settled or
// hidden, with a book one not visible in it.
db::Asset requireDebtFundingAccount(Connection& c, qint64 id, std::optional<qint64> bookId, bool requireActive)
{
    // The order of the tests decides which message the user sees: a settled loan account is
    // refused as a loan, not as settled.
    auto asset = ledger::findAsset(c, id);
    if (!asset)
        throwValidation(QStringLiteral("资金账户不存在"));
    if (asset->type == ledger::kLoanAccountType)
        throwValidation(QStringLiteral("不能选择借贷账户作为资金账户"));
    if (requireActive && asset->status == ledger::kAccountSettled)
        throwValidation(QStringLiteral("该资金账户已结清，请更换账户"));
    if (requireActive && asset->status == ledger::kAccountHidden)
        throwValidation(QStringLiteral("该资金账户已隐藏，请更换账户"));
    // Without a book id this test is left out; updateDebtRecordAction does so when the record
    // keeps its account.
    if (bookId && !ledger::isAssetVisibleInBook(c, id, *bookId))
        throwValidation(QStringLiteral("所选资金账户未绑定到当前账本"));
    return std::move(*asset);
}

// ---- amounts -----------------------------------------------------------------

// What a loan record stores of its amounts.
struct DebtAmounts {
    // None when the loan and the account are both in CNY and there is no discount.
    std::optional<ledger::CurrencySnapshot> snapshot;
    // In the funding account's currency; none rather than 0 when there is no discount.
    std::optional<BigInt> discountMinor;
    // The encoded form of the snapshot, as the record stores it.
    std::optional<QString> extraInfo;
    // What the record moves: the funding account's amount less the discount, or the loan amount
    // when no funding account is given.
    BigInt recordMoneyMinor;
};

// The snapshot of a loan record: the amount entered in the loan currency,
// the account's amount and the base (CNY) amount, and the discounts.
ledger::CurrencySnapshot debtSnapshot(const QString& loanCurrency, const BigInt& amount, const QString& accountCurrency,
                                      const BigInt& accountAmount, const BigInt& baseAmount)
{
    // The discount fields stay unset here; resolveDebtAmounts fills them for the one case that has
    // a discount.
    ledger::CurrencySnapshot s;
    s.sourceCurrency = loanCurrency;
    s.sourceMinor = amount;
    s.accountCurrency = accountCurrency;
    s.accountMinor = accountAmount;
    s.baseCurrency = ledger::kAnchorCurrency;
    s.baseMinor = baseAmount;
    return s;
}

DebtAmounts withSnapshot(ledger::CurrencySnapshot snapshot, const BigInt& recordMoney,
                         std::optional<BigInt> discount = {})
{
    // The extra text takes the snapshot before it is moved into the result; the other way round it
    // would encode a moved-from value.
    ledger::RecordExtra extra;
    extra.setCurrency(snapshot);
    return DebtAmounts{std::move(snapshot), std::move(discount), extra.encode(), recordMoney};
}

// The inputs of the amount resolution of one loan record.
struct DebtAmountInput {
    std::optional<qint64> bookId; // none: the book check is skipped
    QString loanCurrency;
    // In the funding account's currency. Creating a loan may pass one; the other actions leave it
    // empty and let the rates decide.
    std::optional<Money> fundingAmount;
    qint64 fundingAccountId = ledger::kNoAccount;
    // False lets a settled or hidden account through, for an edit that keeps the account the
    // record already has.
    bool requireActive = true;
    BigInt amountMinor; // in the loan currency
    std::optional<Money> discount;
    // True for repaying the principal of a borrowed loan; elsewhere a discount above 0 is refused.
    bool allowDiscount = false;
};

// The record amounts of a loan movement of `amountMinor` (loan currency)
// through the funding account: the funding account's amount (given, equal
// or converted strictly), the discount taken off it, and the snapshot
// whenever a currency other than CNY is involved. Fails with the discount
// refusals, the funding account's checks, the rate checks and the strict
// conversion's failures. `rateRows` are the currency rows the command read.
DebtAmounts resolveDebtAmounts(Connection& c, const DebtRateRows& rateRows, const DebtAmountInput& in)
{
    // This table is used without a check on the path that has no funding account. That works
    // because each calling action has already run checkedDebtRates for the loan currency.
    const ledger::RateTable& loanRates = rateRows.table;
    BigInt discount = 0;
    // A discount of 0 is taken as no discount from here on, so it passes the two refusals below
    // whatever the loan direction or account.
    if (in.discount)
        discount = nonNegativeMinor(*in.discount, QStringLiteral("优惠金额不能为负数"));
    if (discount > 0 && !in.allowDiscount)
        throwValidation(QStringLiteral("仅归还借入债务本金支持填写还款优惠"));
    if (discount > 0 && in.fundingAccountId == ledger::kNoAccount)
        throwValidation(QStringLiteral("填写还款优惠时须选择扣款资金账户"));
    const QString loan = ledger::normalizeCurrency(in.loanCurrency).value_or(ledger::kAnchorCurrency);
    const BigInt& amount = in.amountMinor;

    // No account moves, so the record holds the loan amount itself and the snapshot names the loan
    // currency on both sides. A loan of 100.00 USD worth 720.00 CNY stores 10000 as source,
    // account and record amount and 72000 as base. In CNY the plain amount says it all and no
    // snapshot is made.
    if (in.fundingAccountId == ledger::kNoAccount) {
        if (loan == ledger::kAnchorCurrency)
            return DebtAmounts{std::nullopt, std::nullopt, std::nullopt, amount};
        const BigInt base = loanRates.convertStrict(amount, loan, ledger::kAnchorCurrency);
        return withSnapshot(debtSnapshot(loan, amount, loan, amount, base), amount);
    }

    const db::Asset funding = requireDebtFundingAccount(c, in.fundingAccountId, in.bookId, in.requireActive);
    const QString account = ledger::normalizeCurrency(funding.currency).value_or(ledger::kAnchorCurrency);
    // The account's currency is known only once its row is read, so the rates are checked a second
    // time here, now for both currencies.
    const ledger::RateTable& rates = checkedDebtRates(rateRows, {loan, account});
    BigInt accountAmount;
    // An amount entered by the user is taken as it stands, without comparing it to the rate.
    // positiveMinor has already held it to the maximum, while a converted amount can outgrow a
    // valid loan amount and needs its own test below.
    if (in.fundingAmount) {
        accountAmount = positiveMinor(*in.fundingAmount, QStringLiteral("入账金额须大于 0"));
    } else {
        accountAmount = loan == account ? amount : rates.convertStrict(amount, loan, account);
        if (accountAmount > kMaxAmountMinor)
            throwValidation(kMaxAmountMessage);
    }
    // Compared in the account's currency, in which the discount is given. An equal discount passes
    // and leaves a net amount of 0.
    if (discount > accountAmount)
        throwValidation(QStringLiteral("优惠金额不能大于应付本金金额"));
    auto inAnchor = [&](const BigInt& value) {
        return account == ledger::kAnchorCurrency ? value
                                                  : rates.convertStrict(value, account, ledger::kAnchorCurrency, false);
    };
    // Repaying 1000.00 with a discount of 50.00 in one currency gives a net of 95000. The snapshot
    // keeps 100000 as source, 95000 as account amount and 5000 as discount, and the record moves
    // 95000. The source thus still shows the whole principal paid off, which is why a snapshot is
    // made here even when everything is in CNY.
    if (discount > 0) {
        const BigInt net = accountAmount - discount;
        ledger::CurrencySnapshot s = debtSnapshot(loan, amount, account, net, inAnchor(net));
        s.discountAccountMinor = discount;
        s.discountBaseMinor = inAnchor(discount);
        return withSnapshot(std::move(s), net, discount);
    }
    if (loan == ledger::kAnchorCurrency && account == ledger::kAnchorCurrency)
        return DebtAmounts{std::nullopt, std::nullopt, std::nullopt, accountAmount};
    // The base comes from the figure with the fewest conversions behind it. An account in CNY
    // gives it directly. With a converted account amount it is taken from the loan amount, so a
    // CNY loan paid through a USD account keeps its exact CNY amount instead of a round trip. With
    // an entered account amount that entry counts, and it is converted.
    BigInt base;
    if (account == ledger::kAnchorCurrency)
        base = accountAmount;
    else if (!in.fundingAmount)
        base = loan == ledger::kAnchorCurrency ? amount : rates.convertStrict(amount, loan, ledger::kAnchorCurrency);
    else
        base = rates.convertStrict(accountAmount, account, ledger::kAnchorCurrency, false);
    return withSnapshot(debtSnapshot(loan, amount, account, accountAmount, base), accountAmount);
}

// ---- records -----------------------------------------------------------------

enum class DebtRecordKind { principal, repayment, interest };

// Type, sub-type and the two account columns of a loan record by kind and
// loan direction.
struct DebtRecordRole {
    ledger::RecordType type = ledger::RecordType::borrowing;
    qint64 subType = ledger::RecordSubType::unset;
    qint64 fromAssetId = ledger::kNoAccount;
    qint64 toAssetId = ledger::kNoAccount;
};

// Money runs from source to target. For a borrowed loan 7 and account 3, the principal goes from 7
// to 3 and a repayment from 3 to 7; for a lent loan both are reversed. Without a funding account
// that side holds kNoAccount. The direction is checked first, because the code below treats
// whatever is not borrowed as lent.
DebtRecordRole roleOf(DebtRecordKind kind, qint64 loanSubType, qint64 loanId, qint64 fundingId)
{
    if (loanSubType != ledger::kLoanSubTypeBorrowed && loanSubType != ledger::kLoanSubTypeLent)
        throwValidation(kTypeInvalid);
    const bool borrowed = loanSubType == ledger::kLoanSubTypeBorrowed;
    switch (kind) {
    case DebtRecordKind::principal:
        return borrowed ? DebtRecordRole{ledger::RecordType::borrowing, ledger::RecordSubType::unset, loanId, fundingId}
                        : DebtRecordRole{ledger::RecordType::lending, ledger::RecordSubType::unset, fundingId, loanId};
    case DebtRecordKind::repayment:
        return borrowed
            ? DebtRecordRole{ledger::RecordType::repayment, ledger::RecordSubType::unset, fundingId, loanId}
            : DebtRecordRole{ledger::RecordType::collection, ledger::RecordSubType::unset, loanId, fundingId};
    case DebtRecordKind::interest:
        return borrowed
            ? DebtRecordRole{ledger::RecordType::loanInterest, ledger::RecordSubType::outgoing, fundingId, loanId}
            : DebtRecordRole{ledger::RecordType::loanInterest, ledger::RecordSubType::incoming, loanId, fundingId};
    }
    // The switch returns for every enumerator, so this is reached only by a value outside the
    // enum.
    throwValidation(kTypeInvalid);
}

// The funding account of a stored loan record: the target for types 5 and 8
// and for incoming interest, else the source; -1 when that is the loan.
qint64 fundingIdOfDebtRecord(const db::LedgerRecord& record, qint64 loanId)
{
    // The inverse of roleOf: a changed side there has to be changed here too, or edits would
    // mistake the loan for the funding account.
    const ledger::RecordType t = ledger::recordTypeOf(record.type);
    const bool toSide = t == ledger::RecordType::borrowing || t == ledger::RecordType::collection
        || (t == ledger::RecordType::loanInterest && record.subType == ledger::RecordSubType::incoming);
    const qint64 id = toSide ? record.toAssetId : record.fromAssetId;
    return id == loanId ? ledger::kNoAccount : id;
}

ledger::NewRecord newDebtRecordRow(const DebtRecordRole& role, const DebtAmounts& amounts, qint64 bookId,
                                   qint64 recordTime, const QString& remark, bool excludeBudget, qint64 nowMs)
{
    // Each call draws a new record id, so a repayment of principal and interest gives two
    // independent records that share book, remark and creation time.
    ledger::NewRecord record;
    record.recordId = ledger::newRecordId();
    record.type = role.type;
    record.subType = role.subType;
    record.moneyMinor = amounts.recordMoneyMinor;
    record.remark = remark;
    record.recordTime = recordTime;
    record.fromAssetId = role.fromAssetId;
    record.toAssetId = role.toAssetId;
    record.bookId = bookId;
    record.excludeBudget = excludeBudget;
    record.discountMinor = amounts.discountMinor;
    record.extraInfo = amounts.extraInfo;
    record.createDate = nowMs;
    return record;
}

// Recomputes the loan from its records and stores the result. A command
// that has just read the loan and the rates passes them to
// debt::saveLoanRecompute itself: writing its records changes neither the
// loan's side data, status and currency nor a rate.
void recomputeAndSaveDebt(Connection& c, qint64 debtId, qint64 nowMs, bool allowReopen = false)
{
    // Reads the loan row and the rates afresh, for callers that have just changed the row or hold
    // no rate table. With allowReopen left at false a plain recalculation does not ask for a
    // settled loan to be opened; the reopen command is the one caller that passes true.
    const db::Asset loan = requireDebt(c, debtId);
    debt::saveLoanRecompute(c, loan, ledger::loadRates(c), nowMs, allowReopen);
}

// ---- payload values ------------------------------------------------------------

Json moneyJson(const Money& m) { return m.toJson(); }
// An absent amount becomes a JSON null, so the elements after it keep their places in the payload.
Json optionalMoneyJson(const std::optional<Money>& m) { return m ? m->toJson() : Json(); }
Json textJson(const QString& text) { return Json(jsontext::toStd(text)); }

// ---- actions -------------------------------------------------------------------

qint64 createDebtAction(Connection& c, qint64 nowMs, const DebtDraft& d)
{
    // Tested before anything is stored, although roleOf tests it again, since the direction is
    // written to the account row first.
    if (d.subType != ledger::kLoanSubTypeLent && d.subType != ledger::kLoanSubTypeBorrowed)
        throwValidation(kTypeInvalid);
    const QString name = debtName(d.name);
    const BigInt principal = positiveMinor(d.principal, QStringLiteral("本金金额须大于 0"));
    checkDebtDates(d.startDateMs, d.endDateMs);
    const QString remark = debtRemark(d.remark);
    const QList<qint64> books = resolveDebtBookIds(d.bookId, d.bookIds);
    // All books are checked before the account is inserted and bound to them.
    for (qint64 book : books)
        requireDebtBook(c, book);
    // Two values are kept on purpose: `code` goes into the account row and may be none, while
    // `loan` is CNY in that case and serves the calculations.
    const std::optional<QString> code = ledger::normalizeCurrency(d.currency);
    const QString loan = code.value_or(ledger::kAnchorCurrency);
    const DebtRateRows rateRows = readDebtRateRows(c);
    checkedDebtRates(rateRows, {loan});
    // The principal record will lie in the first book, so that is the book in which the funding
    // account has to be visible.
    const DebtAmounts amounts = resolveDebtAmounts(
        c, rateRows,
        DebtAmountInput{books.front(), loan, d.fundingAmount, d.fundingAccountId, true, principal, {}, false});

    LoanInfo info;
    info.schemaVersion = 2;
    info.startDate = d.startDateMs;
    info.endDate = d.endDateMs;
    info.totalDebtMoneyMinor = principal;
    info.positionsUpdatedAtMs = nowMs;
    // A single position in the loan currency, with both of its amounts starting at the full
    // principal.
    info.currencyPositions = {LoanCurrencyPosition{loan, principal, principal}};
    // The row starts with balance and initial money equal to the principal. The effective-asset
    // flag is stored as 0 for a counted loan and 1 for one left out, the reverse of the draft's
    // flag. The returned id is needed for the bindings and the record that follow.
    const qint64 id = catalog::CatalogService::insertAccountIn(
        c,
        db::AssetsCompanion{.name = name,
                            .balanceMinor = principal,
                            .type = ledger::kLoanAccountType,
                            .subType = d.subType,
                            .createDate = nowMs,
                            .remark = remark.isEmpty() ? std::nullopt : std::optional(remark),
                            .initMoneyMinor = principal,
                            .isEffectiveAsset = qint64(d.counted ? 0 : 1),
                            .status = ledger::kAccountActive,
                            .loanInfo = std::optional<QString>(info.encode()),
                            .currency = code},
        catalog::AccountPlace::first);
    for (qint64 book : books)
        c.upsert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = id, .bookId = book});
    const DebtRecordRole role = roleOf(DebtRecordKind::principal, d.subType, id, d.fundingAccountId);
    // The record lies one millisecond after the start date. It is built only now because its role
    // names the new account id.
    const ledger::NewRecord principalRecord =
        newDebtRecordRow(role, amounts, books.front(), d.startDateMs + 1, remark, false, nowMs);
    ledger::postRecords(c, std::span(&principalRecord, 1));
    // The recompute comes after posting, so that the principal record is among those it reads;
    // before it, the loan would have none.
    recomputeAndSaveDebt(c, id, nowMs);
    return id;
}

void updateDebtAction(Connection& c, const DebtEdit& e)
{
    const db::Asset loan = requireDebt(c, e.debtId);
    const QString name = debtName(e.name);
    const QString remark = debtRemark(e.remark);
    // The stored document is read so that the two dates can be set in it while the rest is carried
    // along; building a new one would lose the currency positions.
    const LoanInfo info = LoanInfo::parse(loan.loanInfo);
    checkDebtDates(e.startDateMs, e.endDateMs);
    // Principal, direction, currency and status are not part of this edit, so no recompute
    // follows. A blank remark is stored as none.
    c.update(db::AssetsTable(),
             db::AssetsCompanion{
                 .name = name,
                 .remark = remark.isEmpty() ? std::nullopt : std::optional(remark),
                 .isEffectiveAsset = qint64(e.counted ? 0 : 1),
                 .loanInfo = std::optional<QString>(
                     info.copyWith(LoanInfoChanges{.startDate = e.startDateMs, .endDate = e.endDateMs}).encode())},
             QStringLiteral("id = ?"), {e.debtId});
    // An edit without books binds the loan to the default book, so an edited loan always has at
    // least one binding.
    const QList<qint64> books =
        resolveDebtBookIds(e.bookIds.isEmpty() ? ledger::kDefaultBookId : e.bookIds.front(), e.bookIds);
    for (qint64 book : books)
        requireDebtBook(c, book);
    // The bindings are replaced as a set: with books 1 and 2 stored and 2 and 5 given, 1 goes and
    // 5 comes. The new books were checked above, before the old rows are deleted.
    c.execute(QStringLiteral("DELETE FROM asset_book WHERE asset_id = ?1"), {e.debtId});
    for (qint64 book : books)
        c.upsert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = e.debtId, .bookId = book});
}

QString recordRepaymentAction(Connection& c, qint64 nowMs, const DebtRepayment& r)
{
    const db::Asset loan = requireDebt(c, r.debtId);
    const BigInt principal = nonNegativeMinor(r.principal, QStringLiteral("本金金额不能为负数"));
    const BigInt interest = nonNegativeMinor(r.interest, QStringLiteral("利息金额不能为负数"));
    const bool borrowed = loan.subType == ledger::kLoanSubTypeBorrowed;
    // Checked here as well as in resolveDebtAmounts, because a payment of interest alone never
    // passes its discount on. Without this test the entered discount would vanish without a
    // message.
    if (r.discount) {
        const BigInt discount = nonNegativeMinor(*r.discount, QStringLiteral("优惠金额不能为负数"));
        if (discount != 0 && (!borrowed || principal == 0))
            throwValidation(QStringLiteral("仅归还借入债务本金支持填写还款优惠"));
        if (discount != 0 && r.fundingAccountId == ledger::kNoAccount)
            throwValidation(QStringLiteral("填写还款优惠时须选择扣款资金账户"));
    }
    // Also guarantees that `rows` below gets at least one record.
    if (principal == 0 && interest == 0)
        throwValidation(QStringLiteral("本金与利息不能同时为 0"));
    requirePickerDay(r.recordTimeMs, kOperateDateLabel);
    // A settled loan refuses principal but still accepts a payment of interest alone, which leaves
    // the balance as it is.
    if (principal != 0 && loan.status == ledger::kAccountSettled)
        throwValidation(QStringLiteral("该借贷已结清，请先重新开启后再记录本金收还"));
    requireDebtBook(c, r.bookId);
    const QString remark = debtRemark(r.remark);
    const QString currency = loanCurrencyOf(loan);
    const DebtRateRows rateRows = readDebtRateRows(c);
    // Checked even when both parts go without a funding account, since the conversion to CNY then
    // relies on this check.
    const ledger::RateTable& rates = checkedDebtRates(rateRows, {currency});

    std::vector<ledger::NewRecord> rows;
    // Principal and interest become separate records. For 500.00 and 20.00 at time t, the
    // principal lies at t + 1 and the interest at t + 2 milliseconds, so a list with the newest
    // first shows the interest above its principal.
    if (principal != 0) {
        const DebtAmounts amounts =
            resolveDebtAmounts(c, rateRows,
                               DebtAmountInput{r.bookId, currency, std::nullopt, r.fundingAccountId, true, principal,
                                               r.discount, borrowed});
        const DebtRecordRole role = roleOf(DebtRecordKind::repayment, loan.subType, loan.id, r.fundingAccountId);
        rows.push_back(newDebtRecordRow(role, amounts, r.bookId, r.recordTimeMs + 1, remark, false, nowMs));
    }
    // Interest never carries a discount. Its budget flag is kept for a borrowed loan, where
    // interest is money spent; for a lent loan it is stored as false whatever was entered.
    if (interest != 0) {
        const DebtAmounts amounts = resolveDebtAmounts(
            c, rateRows,
            DebtAmountInput{r.bookId, currency, std::nullopt, r.fundingAccountId, true, interest, {}, false});
        const DebtRecordRole role = roleOf(DebtRecordKind::interest, loan.subType, loan.id, r.fundingAccountId);
        rows.push_back(newDebtRecordRow(role, amounts, r.bookId, r.recordTimeMs + 2, remark,
                                        borrowed && r.excludeInterestFromBudget, nowMs));
    }
    ledger::postRecords(c, rows);
    // The loan and rates read at the start are still valid here, as posting changes neither the
    // loan's side data nor a rate; only its records have to be read again.
    if (principal != 0)
        debt::saveLoanRecompute(c, loan, rates, nowMs, false);
    // The id of the principal record when there is one, otherwise that of the interest record.
    return rows.front().recordId;
}

QString addPrincipalAction(Connection& c, qint64 nowMs, const DebtPrincipalAddition& a)
{
    const db::Asset loan = requireDebt(c, a.debtId);
    // A settled loan has to be reopened first; unlike a repayment, an addition has no part that
    // could still be accepted.
    if (loan.status == ledger::kAccountSettled)
        throwValidation(QStringLiteral("该借贷已结清，请先重新开启后再追加本金"));
    const BigInt amount = positiveMinor(a.amount, QStringLiteral("追加本金须大于 0"));
    requirePickerDay(a.recordTimeMs, kOperateDateLabel);
    requireDebtBook(c, a.bookId);
    const QString remark = debtRemark(a.remark);
    const QString currency = loanCurrencyOf(loan);
    const DebtRateRows rateRows = readDebtRateRows(c);
    const ledger::RateTable& rates = checkedDebtRates(rateRows, {currency});
    const DebtAmounts amounts = resolveDebtAmounts(
        c, rateRows, DebtAmountInput{a.bookId, currency, std::nullopt, a.fundingAccountId, true, amount, {}, false});
    // The same role as the first principal: added money is a further borrowing or lending record,
    // so the recompute needs no special case for it.
    const DebtRecordRole role = roleOf(DebtRecordKind::principal, loan.subType, loan.id, a.fundingAccountId);
    const ledger::NewRecord row = newDebtRecordRow(role, amounts, a.bookId, a.recordTimeMs + 1, remark, false, nowMs);
    ledger::postRecords(c, std::span(&row, 1));
    // Follows the posting, so that the added amount is counted.
    debt::saveLoanRecompute(c, loan, rates, nowMs, false);
    return row.recordId;
}

QString updateDebtRecordAction(Connection& c, qint64 nowMs, const DebtRecordEdit& e)
{
    const BigInt amount = positiveMinor(e.amount, QStringLiteral("流水金额须大于 0"));
    const db::LedgerRecord record = requireDebtRecord(c, e.recordId);
    const auto found = associatedDebtOf(c, record);
    // A record whose loan is gone cannot be edited, because the loan gives currency and direction;
    // deleting such a record is still possible.
    if (!found)
        throwValidation(QStringLiteral("未找到关联的借贷项目"));
    const db::Asset& loan = *found;
    requireDebtBook(c, record.accountBookId);
    // Keeping the account must stay possible after it was hidden, settled or unbound from the
    // book; otherwise not even the remark could be changed. A newly chosen account gets the full
    // checks. Both sides are kNoAccount when the record had no account and gets none.
    const bool unchangedFunding = fundingIdOfDebtRecord(record, loan.id) == e.fundingAccountId;
    const QString currency = loanCurrencyOf(loan);
    const DebtRateRows rateRows = readDebtRateRows(c);
    checkedDebtRates(rateRows, {currency});
    const ledger::RecordType type = ledger::recordTypeOf(record.type);
    const bool borrowed = loan.subType == ledger::kLoanSubTypeBorrowed;
    // No funding amount is passed, so the account's amount is derived again from the new loan
    // amount at the rates stored now, also when the account stays the same.
    const DebtAmounts amounts = resolveDebtAmounts(
        c, rateRows,
        DebtAmountInput{unchangedFunding ? std::nullopt : std::optional<qint64>(record.accountBookId), currency,
                        std::nullopt, e.fundingAccountId, !unchangedFunding, amount, e.discount,
                        borrowed && type == ledger::RecordType::repayment});

    DebtRecordRole role;
    bool excludeBudget = record.excludeBudget;
    // Of the role only the two accounts are used below; the record keeps its stored type and
    // sub-type. The branches translate that type back into the kind from which roleOf works out
    // the sides.
    if (type == ledger::RecordType::loanInterest) {
        role = roleOf(DebtRecordKind::interest, loan.subType, loan.id, e.fundingAccountId);
        excludeBudget = borrowed && record.excludeBudget;
    } else if (type == ledger::RecordType::repayment || type == ledger::RecordType::collection) {
        role = roleOf(DebtRecordKind::repayment, loan.subType, loan.id, e.fundingAccountId);
    } else {
        role = roleOf(DebtRecordKind::principal, loan.subType, loan.id, e.fundingAccountId);
    }
    const QString remark = debtRemark(e.remark);
    // Starts from the stored extra and sets its currency part alone, so that other content of the
    // extra is not rebuilt from nothing.
    ledger::RecordExtra extra = ledger::RecordExtra::parse(record.extraInfo);
    extra.setCurrency(amounts.snapshot);

    ledger::RecordEdit change;
    change.fromAssetId = role.fromAssetId;
    change.toAssetId = role.toAssetId;
    change.moneyMinor = amounts.recordMoneyMinor;
    change.discountMinor = amounts.discountMinor;
    change.remark = remark;
    change.excludeBudget = excludeBudget;
    change.extraInfo = std::optional<QString>(extra.encode());
    // The creation time survives the edit; a record that has none gets the time of the command.
    change.createDate = record.createDate.value_or(nowMs);
    // The loan edits its own record: its recompute follows below, so the
    // debt owner is not told.
    const ledger::EditedRecord edit{record, std::move(change), std::nullopt};
    ledger::editRecords(c, std::span(&edit, 1),
                        ledger::RecordEditOptions{ledger::RecordWriter{kDebtRecordOwner, nowMs}});
    // Interest does not enter the principal, so editing it leaves the loan as it was.
    if (type != ledger::RecordType::loanInterest)
        recomputeAndSaveDebt(c, loan.id, nowMs);
    return record.recordId;
}

QString deleteDebtRecordAction(Connection& c, qint64 nowMs, const QString& recordId)
{
    const db::LedgerRecord record = requireDebtRecord(c, recordId);
    // The loan is looked up before the removal, while the record at hand still names it. None is
    // accepted here: the record is then removed without a recompute.
    const auto loan = associatedDebtOf(c, record);
    // Carries the debt owner's name like the edit above, so the recompute below is the one that
    // counts.
    ledger::removeRecords(c, std::span(&record, 1), ledger::MissingAccount::refuse,
                          ledger::RecordWriter{kDebtRecordOwner, nowMs});
    if (loan && ledger::recordTypeOf(record.type) != ledger::RecordType::loanInterest)
        recomputeAndSaveDebt(c, loan->id, nowMs);
    return record.recordId;
}

void settleDebtAction(Connection& c, qint64 nowMs, qint64 debtId)
{
    const db::Asset loan = requireDebt(c, debtId);
    const LoanInfo info = LoanInfo::parse(loan.loanInfo);
    // Remembers the open balance before it is set to 0: a loan with 30000 open stores 30000.
    // Settling it again finds a balance of 0 and keeps the earlier 30000 instead of overwriting
    // it; without an earlier value the snapshot is 0.
    const BigInt snapshot = loan.balanceMinor > 0 ? BigInt(loan.balanceMinor) : info.settledSnapshotMinor.value_or(0);
    const LoanInfo settled = info.copyWith(LoanInfoChanges{.manualSettled = true,
                                                           .settledAtMs = nowMs,
                                                           .settledCurrencyCode = loanCurrencyOf(loan),
                                                           .settledSnapshotMinor = snapshot});
    // Written directly, with no recompute, since one would derive the balance from the records
    // again. Balance, status and document change in one update, so they cannot disagree.
    c.update(db::AssetsTable(),
             db::AssetsCompanion{.balanceMinor = BigInt(0),
                                 .status = ledger::kAccountSettled,
                                 .loanInfo = std::optional<QString>(settled.encode())},
             QStringLiteral("id = ?"), {debtId});
}

void deleteDebtAction(Connection& c, qint64 debtId)
{
    // Called for its check alone: an id of another account type stops here, before anything is
    // deleted.
    requireDebt(c, debtId);
    // asset_id is searched besides source and target, so a record that names the loan in just that
    // column goes too.
    const auto records = c.selectRows(
        db::RecordsTable(), QStringLiteral("WHERE asset_id = ?1 OR from_asset_id = ?1 OR to_asset_id = ?1"), {debtId});
    // The loan's own balance is not touched: removal passes loan accounts over.
    ledger::removeRecords(c, records, ledger::MissingAccount::refuse, ledger::RecordWriter{kDebtRecordOwner});
    // Bindings and account go after the records, because the removal is told to refuse missing
    // accounts and the loan should still be there while it runs.
    c.execute(QStringLiteral("DELETE FROM asset_book WHERE asset_id = ?1"), {debtId});
    c.execute(QStringLiteral("DELETE FROM asset WHERE id = ?1"), {debtId});
    // The display preferences may still list the id, so it is taken out of them last.
    ledger::removeDeletedAssetFromDisplayPrefs(c, debtId);
}

Json idListJson(const QList<qint64>& ids)
{
    // Keeps order and repeats as entered, so the same books in another order make a different
    // payload.
    Json out = Json::array();
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

// A command over one loan id whose action returns nothing of its own.
Command debtIdCommand(const char* name, qint64 debtId, std::function<void(Connection&, qint64)> action)
{
    // The payload needs nothing but the name and the id, so the name is what tells settling a loan
    // from reopening it. The result is the id as text.
    Command command;
    command.payload = Json::array({name, debtId});
    command.action = [debtId, action = std::move(action)](Connection& c, qint64 nowMs) {
        action(c, nowMs);
        return QString::number(debtId);
    };
    return command;
}

} // namespace

// ---- commands ------------------------------------------------------------------

Command DebtService::createDebtCommand(const DebtDraft& draft)
{
    Command command;
    // The elements are identified by position alone. Adding, dropping or moving one changes the
    // payload that the same input produces, so the order has to stay as it is under this name.
    command.payload = Json::array({"debt-create-v1", draft.subType, textJson(draft.name), moneyJson(draft.principal),
                                   draft.bookId, idListJson(draft.bookIds), draft.startDateMs, draft.endDateMs,
                                   draft.fundingAccountId, optionalMoneyJson(draft.fundingAmount), draft.counted,
                                   draft.currency ? textJson(*draft.currency) : Json(), textJson(draft.remark)});
    // The draft is captured by value, as the action runs after this function has returned and the
    // caller's draft may be gone.
    command.action = [draft](Connection& c, qint64 nowMs) {
        return QString::number(createDebtAction(c, nowMs, draft));
    };
    return command;
}

Command DebtService::updateDebtCommand(const DebtEdit& edit)
{
    Command command;
    // The null holds a place in the array and carries no input.
    command.payload = Json::array({"debt-update-v1", edit.debtId, textJson(edit.name), edit.startDateMs, edit.endDateMs,
                                   edit.counted, textJson(edit.remark), nullptr, idListJson(edit.bookIds)});
    command.action = [edit](Connection& c, qint64) {
        updateDebtAction(c, edit);
        return QString::number(edit.debtId);
    };
    return command;
}

Command DebtService::recordRepaymentCommand(const DebtRepayment& r)
{
    Command command;
    command.payload =
        Json::array({"debt-repay-v1", r.debtId, moneyJson(r.principal), moneyJson(r.interest), r.recordTimeMs, r.bookId,
                     r.fundingAccountId, nullptr, nullptr, r.excludeInterestFromBudget, textJson(r.remark)});
    // The discount is appended only when given, so a payment without one keeps its 11 elements and
    // one with a discount has 12. An entered discount of 0 is still appended and so differs from
    // none.
    if (r.discount)
        command.payload.push_back(moneyJson(*r.discount));
    command.action = [r](Connection& c, qint64 nowMs) { return recordRepaymentAction(c, nowMs, r); };
    return command;
}

Command DebtService::addPrincipalCommand(const DebtPrincipalAddition& a)
{
    Command command;
    command.payload = Json::array({"debt-add-principal-v1", a.debtId, moneyJson(a.amount), a.recordTimeMs, a.bookId,
                                   a.fundingAccountId, nullptr, textJson(a.remark)});
    command.action = [a](Connection& c, qint64 nowMs) { return addPrincipalAction(c, nowMs, a); };
    return command;
}

Command DebtService::updateDebtRecordCommand(const DebtRecordEdit& e)
{
    Command command;
    // The nulls hold their places. The discount follows as a tenth element when given, on the same
    // principle as for a repayment.
    command.payload = Json::array({"debt-update-record-v1", textJson(e.recordId), moneyJson(e.amount), nullptr,
                                   e.fundingAccountId, nullptr, nullptr, nullptr, textJson(e.remark)});
    if (e.discount)
        command.payload.push_back(moneyJson(*e.discount));
    command.action = [e](Connection& c, qint64 nowMs) { return updateDebtRecordAction(c, nowMs, e); };
    return command;
}

Command DebtService::deleteDebtRecordCommand(const QString& recordId)
{
    Command command;
    command.payload = Json::array({"debt-delete-record-v1", textJson(recordId)});
    // The action looks the record up itself, so a record that vanished in the meantime is reported
    // when the command runs, not here.
    command.action = [recordId](Connection& c, qint64 nowMs) { return deleteDebtRecordAction(c, nowMs, recordId); };
    return command;
}

Command DebtService::recalibrateDebtCommand(qint64 debtId)
{
    // Leaves allowReopen at false, which is all that separates it from reopenDebtCommand apart
    // from the name.
    return debtIdCommand("debt-recalibrate-v1", debtId,
                         [debtId](Connection& c, qint64 nowMs) { recomputeAndSaveDebt(c, debtId, nowMs); });
}

Command DebtService::settleDebtCommand(qint64 debtId)
{
    return debtIdCommand("debt-manual-settle-v1", debtId,
                         [debtId](Connection& c, qint64 nowMs) { settleDebtAction(c, nowMs, debtId); });
}

Command DebtService::reopenDebtCommand(qint64 debtId)
{
    // The balance is not restored from the settled snapshot but recomputed from the records, so
    // changes made to them since then are included.
    return debtIdCommand("debt-reopen-v1", debtId,
                         [debtId](Connection& c, qint64 nowMs) { recomputeAndSaveDebt(c, debtId, nowMs, true); });
}

Command DebtService::deleteDebtCommand(qint64 debtId)
{
    // The command's time goes unused: nothing is recomputed, as the loan itself disappears.
    return debtIdCommand("debt-delete-project-v1", debtId,
                         [debtId](Connection& c, qint64) { deleteDebtAction(c, debtId); });
}

// ---- awaited forms ---------------------------------------------------------------

QCoro::Task<qint64> DebtService::createDebt(QString commandId, DebtDraft draft)
{
    // The parameters are taken by value because a coroutine can outlive the caller's temporaries.
    // The command returns its id as text, which is turned back into a number here.
    const QString result = co_await awaitCommand(m_db, std::move(commandId), createDebtCommand(draft));
    co_return resultAsId(result);
}

QCoro::Task<> DebtService::updateDebt(QString commandId, DebtEdit edit)
{
    co_await awaitCommand(m_db, std::move(commandId), updateDebtCommand(edit));
}

QCoro::Task<QString> DebtService::recordRepayment(QString commandId, DebtRepayment repayment)
{
    // The text is the id of the first record written, passed on unchanged.
    const QString result = co_await awaitCommand(m_db, std::move(commandId), recordRepaymentCommand(repayment));
    co_return result;
}

QCoro::Task<QString> DebtService::addPrincipal(QString commandId, DebtPrincipalAddition addition)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), addPrincipalCommand(addition));
    co_return result;
}

QCoro::Task<> DebtService::updateDebtRecord(QString commandId, DebtRecordEdit edit)
{
    // The command's result is the record id the caller already has, so it is dropped.
    co_await awaitCommand(m_db, std::move(commandId), updateDebtRecordCommand(edit));
}

QCoro::Task<> DebtService::deleteDebtRecord(QString commandId, QString recordId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteDebtRecordCommand(recordId));
}

QCoro::Task<> DebtService::recalibrateDebt(QString commandId, qint64 debtId)
{
    co_await awaitCommand(m_db, std::move(commandId), recalibrateDebtCommand(debtId));
}

QCoro::Task<> DebtService::settleDebt(QString commandId, qint64 debtId)
{
    co_await awaitCommand(m_db, std::move(commandId), settleDebtCommand(debtId));
}

QCoro::Task<> DebtService::reopenDebt(QString commandId, qint64 debtId)
{
    co_await awaitCommand(m_db, std::move(commandId), reopenDebtCommand(debtId));
}

QCoro::Task<> DebtService::deleteDebt(QString commandId, qint64 debtId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteDebtCommand(debtId));
}

} // namespace zm::debt
