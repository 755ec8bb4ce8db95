/*
 * Reads and writes a loan's JSON document and derives the loan's balance, status and screen
 * figures from its records. Records go through DebtPrincipalSums::add, which tallies them both in
 * the loan currency and per source currency; finish weighs the two tallies against each other and
 * returns a rewritten LoanInfo with the status. recomputeDebtPrincipal runs that path over a whole
 * list. Amounts are BigInt minor units throughout, so sums do not overflow, and rounding happens
 * only where a value is converted, divided or parsed from a decimal text.
 */
#include "domain/debt/loan_rules.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "core/json_text.h"
#include "domain/ledger/ledger_entry.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace zm::debt {

using Json = nlohmann::ordered_json;

namespace {

// Being noreturn, it can end a function that returns a value, as in parseIntField.
[[noreturn]] void corruptLoanInfo() { throw Failure(FailureCode::corruptData, kLoanInfoCorrupt); }

// `\z` matches only at the very end, whereas `$` would also accept a final newline. The static
// pattern is built once and shared by both field parsers.
const QRegularExpression& wholeNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+\\z"));
    return pattern;
}

// Accepts a JSON integer or a text of digits with an optional sign. Fractions, booleans, blank
// texts and values outside 64 bits are refused as corrupt; only an absent member gives none, which
// lets the caller choose the default.
std::optional<qint64> parseIntField(const Json& obj, const char* key)
{
    const Json* value = jsontext::presentMember(obj, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        // is_number_integer also holds for unsigned values, and one above the signed maximum would
        // turn negative in get<qint64>.
        if (value->is_number_unsigned()
            && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            corruptLoanInfo();
        return value->get<qint64>();
    }
    if (value->is_string()) {
        const QString text = jsontext::stringOf(*value).trimmed();
        if (wholeNumber().match(text).hasMatch()) {
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            // A digit text too large for qint64 leaves ok false and falls through to the refusal
            // below.
            if (ok)
                return v;
        }
    }
    corruptLoanInfo();
}

// Reads an amount in minor units. Unlike parseIntField it takes a blank text as absent and has no
// upper limit; a JSON number with a fraction is refused.
std::optional<BigInt> parseMinorField(const Json& obj, const char* key)
{
    const Json* value = jsontext::presentMember(obj, key);
    if (!value)
        return std::nullopt;
    // Tested before the signed case, which would also match and misread values above the signed
    // maximum.
    if (value->is_number_unsigned())
        return BigInt(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return BigInt(value->get<qint64>());
    if (!value->is_string())
        corruptLoanInfo();
    const QString text = jsontext::stringOf(*value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The decimal point decides the unit: "1234" is already 1234 minor units, while "12.34" is a
    // major amount and also gives 1234. "12.345" rounds half up to 1235.
    if (wholeNumber().match(text).hasMatch())
        return *parseBigInt(text);
    return DecimalValue::parse(text).unitsAt(2, RoundingMode::halfUp);
}

QString loanCurrency(const std::optional<QString>& currency)
{
    return ledger::normalizeCurrency(currency).value_or(ledger::kAnchorCurrency);
}

} // namespace

// ---- documents ----------------------------------------------------------

LoanCurrencyPosition LoanCurrencyPosition::fromJson(const Json& value)
{
    if (!value.is_object())
        corruptLoanInfo();
    const Json* cc = jsontext::presentMember(value, "cc");
    if (!cc || !cc->is_string())
        corruptLoanInfo();
    const auto code = ledger::normalizeCurrency(jsontext::stringOf(*cc));
    if (!code)
        corruptLoanInfo();
    LoanCurrencyPosition p;
    p.currencyCode = *code;
    p.principalBalanceMinor = parseMinorField(value, "pb").value_or(BigInt(0));
    p.totalPrincipalMinor = parseMinorField(value, "tp").value_or(BigInt(0));
    return p;
}

// Amounts go out as whole-number texts, which keeps big values exact and which parseMinorField
// reads back as minor units.
Json LoanCurrencyPosition::toJson() const
{
    Json obj = Json::object();
    obj["cc"] = currencyCode.toStdString();
    obj["pb"] = bigIntStdText(principalBalanceMinor);
    obj["tp"] = bigIntStdText(totalPrincipalMinor);
    return obj;
}

LoanInfo LoanInfo::parse(const std::optional<QString>& text)
{
    LoanInfo info;
    if (jsontext::isBlank(text))
        return info;
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        corruptLoanInfo();
    const Json& obj = *decoded;
    if (const Json* cp = jsontext::presentMember(obj, "cp")) {
        if (!cp->is_array())
            corruptLoanInfo();
        for (const auto& element : *cp)
            info.currencyPositions << LoanCurrencyPosition::fromJson(element);
    }
    if (const Json* scc = jsontext::presentMember(obj, "scc")) {
        if (!scc->is_string())
            corruptLoanInfo();
        // A code that does not normalise leaves the field unset instead of failing, unlike the
        // "cc" of a position.
        info.settledCurrencyCode = ledger::normalizeCurrency(jsontext::stringOf(*scc));
    }
    // A document without "sv" counts as version 1, which countsAsManuallySettled treats
    // differently from version 2.
    info.schemaVersion = parseIntField(obj, "sv").value_or(1);
    info.startDate = parseIntField(obj, "startDate").value_or(0);
    info.endDate = parseIntField(obj, "endDate").value_or(-1);
    info.settledAtMs = parseIntField(obj, "sa");
    info.positionsUpdatedAtMs = parseIntField(obj, "pua");
    info.totalDebtMoneyMinor = parseMinorField(obj, "totalDebtMoney").value_or(BigInt(0));
    info.settledSnapshotMinor = parseMinorField(obj, "sb");
    if (const Json* s = jsontext::presentMember(obj, "s")) {
        if (!s->is_boolean())
            corruptLoanInfo();
        info.manualSettled = s->get<bool>();
    }
    // Keeps the whole object, known keys included; toJson later writes the fields over it.
    info.preservedRaw = obj;
    return info;
}

Json LoanInfo::toJson() const
{
    // Starting from the stored object keeps unknown keys and the place of the known ones. The
    // fields win over whatever preservedRaw holds for the same key.
    Json obj = preservedRaw.is_object() ? preservedRaw : Json::object();
    obj["sv"] = schemaVersion;
    obj["startDate"] = startDate;
    obj["endDate"] = endDate;
    obj["totalDebtMoney"] = bigIntStdText(totalDebtMoneyMinor);
    obj["s"] = manualSettled;
    Json positions = Json::array();
    for (const auto& p : currencyPositions)
        positions.push_back(p.toJson());
    obj["cp"] = std::move(positions);
    // An unset optional must erase its key, or the old value in preservedRaw would come back on
    // the next parse.
    if (settledSnapshotMinor)
        obj["sb"] = bigIntStdText(*settledSnapshotMinor);
    else
        obj.erase("sb");
    if (settledCurrencyCode)
        obj["scc"] = settledCurrencyCode->toStdString();
    else
        obj.erase("scc");
    if (settledAtMs)
        obj["sa"] = *settledAtMs;
    else
        obj.erase("sa");
    if (positionsUpdatedAtMs)
        obj["pua"] = *positionsUpdatedAtMs;
    else
        obj.erase("pua");
    return obj;
}

QString LoanInfo::encode() const { return jsontext::dump(toJson()); }

// Since an unset change means "keep", this cannot clear an optional field. The version becomes 2
// even with no changes, so from then on manualSettled alone tells whether a settled status was set
// by hand.
LoanInfo LoanInfo::copyWith(const LoanInfoChanges& c) const
{
    LoanInfo info = *this;
    info.schemaVersion = 2;
    if (c.startDate)
        info.startDate = *c.startDate;
    if (c.endDate)
        info.endDate = *c.endDate;
    if (c.manualSettled)
        info.manualSettled = *c.manualSettled;
    if (c.settledAtMs)
        info.settledAtMs = c.settledAtMs;
    if (c.settledCurrencyCode)
        info.settledCurrencyCode = c.settledCurrencyCode;
    if (c.settledSnapshotMinor)
        info.settledSnapshotMinor = c.settledSnapshotMinor;
    return info;
}

bool LoanInfo::countsAsManuallySettled(int status) const
{
    // Below version 2 the status alone decides, so a settled account with a blank document counts
    // as settled by hand.
    return status == ledger::kAccountSettled && (manualSettled || schemaVersion < 2);
}

// ---- recompute ----------------------------------------------------------

namespace {

// debtEntryAmountInCurrency with the target currency already normalised.
BigInt amountInNormalisedCurrency(const ledger::LedgerEntry& entry, const QString& target,
                                  const ledger::RateTable& rates)
{
    // Without a source currency moneyMinor is returned unconverted, as an amount already in the
    // target currency.
    if (!entry.curr || entry.curr->sourceCurrency.trimmed().isEmpty())
        return entry.moneyMinor;
    const ledger::CurrencySnapshot& s = *entry.curr;
    // Amounts stored with the record are preferred to a conversion, so a later change of rates
    // does not revalue them. `target` must be normalised, as it is compared directly.
    if (ledger::normalizeCurrency(s.sourceCurrency) == target)
        return s.sourceMinor;
    if (ledger::normalizeCurrency(s.accountCurrency) == target && s.accountMinor) {
        BigInt amount = *s.accountMinor;
        // The account paid less than the debt it cleared: 70.00 paid with a discount of 30.00
        // takes 100.00 off the loan. The base amount below is treated alike.
        if (entry.type == ledger::RecordType::repayment && s.discountAccountMinor && s.discountAccountMinor->sign() > 0)
            amount += *s.discountAccountMinor;
        return amount;
    }
    if (ledger::normalizeCurrency(s.baseCurrency) == target && s.baseMinor) {
        BigInt amount = *s.baseMinor;
        if (entry.type == ledger::RecordType::repayment && s.discountBaseMinor && s.discountBaseMinor->sign() > 0)
            amount += *s.discountBaseMinor;
        return amount;
    }
    // Last resort: the result depends on the rates given and can change from one recompute to the
    // next.
    return rates.convert(s.sourceMinor, s.sourceCurrency, target);
}

} // namespace

BigInt debtEntryAmountInCurrency(const ledger::LedgerEntry& entry, const std::optional<QString>& currency,
                                 const ledger::RateTable& rates)
{
    return amountInNormalisedCurrency(entry, loanCurrency(currency), rates);
}

DebtPrincipalSums::DebtPrincipalSums(int subType, const std::optional<QString>& currency,
                                     const ledger::RateTable& rates)
    : m_subType(subType), m_loan(loanCurrency(currency)), m_rates(&rates)
{
    // Any sub-type other than 100 gets the lending pair here; add and finish check hasValidSubType
    // before the types matter.
    m_principalType = subType == 100 ? ledger::RecordType::borrowing : ledger::RecordType::lending;
    m_repaymentType = subType == 100 ? ledger::RecordType::repayment : ledger::RecordType::collection;
}

bool DebtPrincipalSums::hasValidSubType() const { return m_subType == 100 || m_subType == 99; }

// The reference points into m_sums and is invalid once another new code is appended, so use it
// before the next call.
DebtPrincipalSums::CurrencySums& DebtPrincipalSums::sumsOf(const QString& code)
{
    for (CurrencySums& s : m_sums) {
        if (s.code == code)
            return s;
    }
    return m_sums.emplace_back(CurrencySums{code});
}

void DebtPrincipalSums::add(const ledger::LedgerEntry& entry)
{
    if (!hasValidSubType() || (entry.type != m_principalType && entry.type != m_repaymentType))
        return;
    // The same test as in amountInNormalisedCurrency, so both tallies agree on whether the record
    // has a snapshot.
    const bool snapshot = entry.curr && !entry.curr->sourceCurrency.trimmed().isEmpty();
    CurrencySums& of = sumsOf(snapshot ? entry.curr->sourceCurrency.trimmed().toUpper() : m_loan);
    const BigInt& source = snapshot ? entry.curr->sourceMinor : entry.moneyMinor;
    // A principal of 100.00 USD booked as 700.00 CNY on a CNY loan adds 70000 to m_totalPrincipal
    // and convertedPrincipal, and 10000 to both USD sums.
    const BigInt value = amountInNormalisedCurrency(entry, m_loan, *m_rates);
    if (entry.type == m_principalType) {
        m_totalPrincipal += value;
        of.totalPrincipal += source;
        of.principalBalance += source;
        of.convertedPrincipal += value;
    } else {
        // Repayments leave totalPrincipal and convertedPrincipal alone; finish needs their ratio
        // as the rate the principal was booked at.
        m_totalRepaid += value;
        of.principalBalance -= source;
    }
}

DebtRecomputeResult recomputeDebtPrincipal(const QList<ledger::LedgerEntry>& records, const LoanInfo& stored,
                                           int status, const std::optional<QString>& currency, int subType,
                                           const ledger::RateTable& rates, bool allowReopen,
                                           std::optional<qint64> nowMs)
{
    DebtPrincipalSums sums(subType, currency, rates);
    // Checked before the loop, as add would silently skip every record.
    if (!sums.hasValidSubType())
        throw Failure(FailureCode::validation, QStringLiteral("借贷类型无效"));
    for (const auto& entry : records)
        sums.add(entry);
    return sums.finish(stored, status, allowReopen, nowMs);
}

// Decides from two views of the debt: `difference`, in the loan currency and exposed to rate
// changes, and the positions, exact in each source currency. The positions tell whether anything
// is still owed; the difference, where it is usable, tells how much.
DebtRecomputeResult DebtPrincipalSums::finish(const LoanInfo& stored, int status, bool allowReopen,
                                              std::optional<qint64> nowMs)
{
    if (!hasValidSubType())
        throw Failure(FailureCode::validation, QStringLiteral("借贷类型无效"));
    const QString& loan = m_loan;
    const BigInt& totalPrincipal = m_totalPrincipal;
    const BigInt& totalRepaid = m_totalRepaid;
    const std::vector<CurrencySums>& sums = m_sums;

    QList<LoanCurrencyPosition> positions;
    for (const CurrencySums& of : sums) {
        // A fully repaid currency keeps its position for its total principal; only one with no
        // balance and no positive principal is dropped.
        if (of.principalBalance.is_zero() && of.totalPrincipal.sign() <= 0)
            continue;
        positions << LoanCurrencyPosition{of.code, of.principalBalance, of.totalPrincipal};
    }
    const BigInt difference = totalPrincipal - totalRepaid;
    const bool outstanding = std::any_of(positions.begin(), positions.end(),
                                         [](const auto& p) { return p.principalBalanceMinor.sign() > 0; });
    const bool overRepaidPosition = std::any_of(positions.begin(), positions.end(),
                                                [](const auto& p) { return p.principalBalanceMinor.sign() < 0; });

    DebtRecomputeResult result;
    // A negative difference alone is not proof: if some currency is still owed and none is
    // overpaid, only the rates have moved.
    result.overRepaid = difference.sign() < 0 && (overRepaidPosition || !outstanding);

    BigInt remaining = 0;
    if (!outstanding) {
        // Every currency is repaid, so a positive difference is mere rate drift: 100.00 USD booked
        // at 700.00 and repaid at 690.00 leaves 0, not 10.00.
        remaining = 0;
    } else if (overRepaidPosition && difference.sign() <= 0) {
        // The overpayment in one currency covers what is still owed in another.
        remaining = 0;
    } else if (difference.sign() > 0) {
        remaining = difference;
    } else {
        // Exchange rates moved between principal and repayments: value what is
        // left of each currency at the rate its principal was booked at.
        BigInt sum = 0;
        // Example: 100.00 USD booked at 700.00 CNY, with 90.00 USD repaid at 720.00. The
        // difference is -20.00, yet 10.00 USD is left: 70000 × 1000 ÷ 10000 = 7000, so 70.00
        // remains. The codes come from m_sums, so sumsOf finds each one and appends nothing.
        for (const auto& p : positions) {
            if (p.principalBalanceMinor.sign() > 0 && p.totalPrincipalMinor.sign() > 0)
                sum += divideRounded(sumsOf(p.currencyCode).convertedPrincipal * p.principalBalanceMinor,
                                     p.totalPrincipalMinor, RoundingMode::halfUp);
        }
        remaining = sum.sign() > 0 ? sum : BigInt(0);
    }

    LoanInfo info;
    // Carries unknown keys over. Old settlement keys do no harm here, because toJson erases those
    // whose fields stay unset below.
    info.preservedRaw = stored.toJson();
    info.schemaVersion = 2;
    info.startDate = stored.startDate;
    info.endDate = stored.endDate;
    info.totalDebtMoneyMinor = totalPrincipal.sign() > 0 ? totalPrincipal : BigInt(0);
    // Without a time the stored stamp is kept, although the positions are rebuilt.
    info.positionsUpdatedAtMs = nowMs ? nowMs : stored.positionsUpdatedAtMs;
    info.currencyPositions = positions;

    // A loan settled by hand stays settled with 0 remaining, whatever the records say, unless
    // allowReopen is set.
    if (!allowReopen && stored.countsAsManuallySettled(status)) {
        result.status = 2;
        result.remainingMinor = 0;
        info.manualSettled = true;
        // What was left is recorded only if no snapshot exists, so later recomputes keep the first
        // settlement's amount, currency and time.
        info.settledSnapshotMinor = stored.settledSnapshotMinor ? stored.settledSnapshotMinor : remaining;
        info.settledCurrencyCode = stored.settledCurrencyCode ? stored.settledCurrencyCode : loan;
        info.settledAtMs = stored.settledAtMs ? stored.settledAtMs : nowMs;
    } else {
        if (remaining.sign() <= 0) {
            result.status = 2;
            result.remainingMinor = 0;
        } else {
            result.status = 0;
            result.remainingMinor = remaining;
        }
        // A status of 2 reached here comes from the records alone. With the flag false and version
        // 2, the next recompute can open the loan again if a repayment is removed.
        info.manualSettled = false;
    }
    result.loanInfo = info;
    return result;
}

bool isDebtVisibleInBook(const QSet<qint64>& linkedBookIds, std::optional<qint64> bookId)
{
    if (!bookId)
        return true;
    // A loan linked to no book belongs to the default one; without this case it would show in no
    // book at all.
    if (linkedBookIds.isEmpty())
        return *bookId == ledger::kDefaultBookId;
    return linkedBookIds.contains(*bookId);
}

// ---- screen figures -----------------------------------------------------

BigInt computeDebtTotalInterest(const QList<ledger::LedgerEntry>& records, const ledger::RateTable& rates,
                                const std::optional<QString>& currency)
{
    const QString loan = loanCurrency(currency);
    BigInt total = 0;
    for (const auto& entry : records) {
        // abs makes entries of opposite sign add up instead of cancelling out.
        if (entry.type == ledger::RecordType::loanInterest)
            total += abs(debtEntryAmountInCurrency(entry, loan, rates));
    }
    return total;
}

int computeDebtProgressPermille(const BigInt& repaidMinor, int status, const BigInt& totalMinor)
{
    if (status == ledger::kAccountSettled)
        return 1000;
    // Also keeps a zero total away from the division below.
    if (totalMinor.sign() <= 0 || repaidMinor.sign() <= 0)
        return 0;
    // 100.00 repaid of 300.00 gives 10000 × 1000 ÷ 30000 = 333.
    const BigInt permille = divideRounded(repaidMinor * 1000, totalMinor, RoundingMode::halfUp);
    if (permille.sign() <= 0)
        return 0;
    // Capped while still a BigInt, so the conversion to int cannot go out of range.
    if (permille >= 1000)
        return 1000;
    return permille.convert_to<int>();
}

QString formatDebtProgress(const BigInt& repaidMinor, int status, const BigInt& totalMinor)
{
    const int p = computeDebtProgressPermille(repaidMinor, status, totalMinor);
    // Integer arithmetic only: 333 gives "33.3%" and 1000 gives "100.0%".
    return QString::number(p / 10) + u'.' + QString::number(p % 10) + u'%';
}

// Takes the remaining amount from the account balance and the principal from the document; the
// records serve only the interest total.
DebtDetailMetrics computeDebtDetailMetrics(const BigInt& balanceMinor, const std::optional<QString>& currency,
                                           int isEffectiveAsset, const std::optional<QString>& loanInfoText,
                                           const ledger::RateTable& rates, const QList<ledger::LedgerEntry>& records,
                                           int status)
{
    DebtDetailMetrics m;
    m.loanInfo = LoanInfo::parse(loanInfoText);
    m.remainingMinor = (status == ledger::kAccountSettled || balanceMinor.sign() <= 0) ? BigInt(0) : balanceMinor;
    // Without a stored principal the remaining amount stands in for it, so repaid is 0 and an open
    // loan shows 0.0%.
    m.totalPrincipalMinor =
        m.loanInfo.totalDebtMoneyMinor.sign() > 0 ? m.loanInfo.totalDebtMoneyMinor : m.remainingMinor;
    const BigInt repaid = m.totalPrincipalMinor - m.remainingMinor;
    // A balance above the stored principal would make this negative, so it is held at 0.
    m.repaidMinor = repaid.sign() > 0 ? repaid : BigInt(0);
    m.progressPermille = computeDebtProgressPermille(m.repaidMinor, status, m.totalPrincipalMinor);
    m.progressText = formatDebtProgress(m.repaidMinor, status, m.totalPrincipalMinor);
    m.totalInterestMinor = computeDebtTotalInterest(records, rates, currency);
    m.counted = isEffectiveAsset == 0;
    return m;
}

DebtOverviewSummary computeDebtOverview(const QList<DebtSummaryInput>& loans, const ledger::RateTable& rates)
{
    DebtOverviewSummary summary;
    for (const auto& loan : loans) {
        if (loan.status != ledger::kAccountActive || loan.isEffectiveAsset != 0 || loan.balanceMinor.sign() <= 0)
            continue;
        // Each loan is converted and rounded by itself before it is added, and a missing currency
        // is passed on as an empty code.
        const BigInt converted = rates.convert(loan.balanceMinor, loan.currency.value_or(QString()), rates.anchor());
        if (converted.sign() <= 0)
            continue;
        // Loans of any other sub-type enter neither total.
        if (loan.subType == 99)
            summary.receivableMinor += converted;
        else if (loan.subType == 100)
            summary.payableMinor += converted;
    }
    return summary;
}

} // namespace zm::debt
