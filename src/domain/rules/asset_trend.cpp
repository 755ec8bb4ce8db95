/*
 * Computes a balance series by booking signed movements into billing months and then walking those
 * months from newest to oldest, starting from the present value. computeAssetTrend drives it: it
 * resolves the scope, display currency and start day, books the records with amounts from
 * selectTrendAmount, and then adds deposits and loan settlements. The settlement step reads the
 * running totals and latest times left by the record pass, so that order must hold. Each month's
 * value is stored before its own movements are undone, and gaps are filled afterwards. The filter
 * type decides which accounts take part, here and in computeTrendAnchor.
 */
#include "domain/rules/asset_trend.h"

#include "core/failure.h"

#include "domain/rules/billing_period.h"
#include "domain/rules/currency_catalog.h"
#include "domain/rules/fixed_deposit.h"
#include "domain/rules/loan_rules.h"

#include <QDateTime>
#include <QHashFunctions>


#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace zm {

namespace {

// The hand settlement time of a loan; none when the document has none or
// cannot be read.
std::optional<qint64> loanSettledAtMs(const std::optional<QString>& text)
{
    // A parse failure must not end the whole trend; with none, the settlement step falls back to
    // the account's latest record time.
    try {
        return LoanInfo::parse(text).settledAtMs;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// ---- local months ----------------------------------------------------------

// Month index year × 12 + (month − 1) of a billing month.
using MonthIndex = qint64;

QString monthKeyText(MonthIndex index)
{
    // Division rounded down, since the built-in one rounds toward zero and would give a wrong
    // month below year 0. Index 24290 gives year 2024 and month 3; index -1 gives year -1 and
    // month 12.
    const qint64 y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int m = static_cast<int>(index - y * 12) + 1;
    return QString::number(y).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(m).rightJustified(2, QLatin1Char('0'));
}

// Days before the start day belong to the previous month. With start day 15, 14 March counts as
// February and 15 March as March; 14 January steps back into December of the year before, because
// the index is one running number.
MonthIndex periodMonth(QDate date, int startDay)
{
    const int d = startDay < 1 || startDay > 28 ? 1 : startDay;
    qint64 index = static_cast<qint64>(date.year()) * 12 + (date.month() - 1);
    if (date.day() < d)
        --index;
    return index;
}

// Billing months of instants, remembering the last local day seen: the
// records usually arrive in time order, so most lookups hit the same day and
// need no time-zone conversion.
class LocalMonthCache {
public:
    explicit LocalMonthCache(int startDay)
        : m_startDay(startDay)
    {
    }

    MonthIndex monthOf(qint64 ms)
    {
        // m_valid starts false, so the first call has to convert.
        if (m_valid && ms >= m_lo && ms <= m_hi)
            return m_month;
        const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
        m_month = periodMonth(date, m_startDay);
        // Both bounds come from real local day starts, not from adding 24 hours, so days made
        // shorter or longer by a clock change are covered in full.
        m_lo = localStartOfDay(date).toMSecsSinceEpoch();
        m_hi = localStartOfDay(date.addDays(1)).toMSecsSinceEpoch() - 1;
        // If the computed bounds do not hold the instant itself, the day is not reused and the
        // next call converts again.
        m_valid = ms >= m_lo && ms <= m_hi;
        return m_month;
    }

private:
    int m_startDay;
    bool m_valid = false;
    qint64 m_lo = 0;
    qint64 m_hi = -1;
    MonthIndex m_month = 0;
};

// Both sums come in as positive sizes, so liabilities are subtracted for the net worth and
// returned unsigned by the default case.
BigInt perspectiveValue(AssetTrendPerspective perspective, const BigInt& assets, const BigInt& liabilities)
{
    switch (perspective) {
    case AssetTrendPerspective::netWorth:
        return assets - liabilities;
    case AssetTrendPerspective::totalAsset:
        return assets;
    default:
        return liabilities;
    }
}

// What one billing month gathered, in the display currency. A single account is rebuilt from the
// three sums, a wider scope from the deltas, since only per-account balances can be split into
// assets and liabilities. Settlement is kept apart so that it moves the balance without showing as
// a flow.
struct MonthData {
    BigInt inflow;
    BigInt outflow;
    BigInt settlement;
    bool hasData = false;
    std::vector<std::pair<qint64, BigInt>> deltas; // per account, in booking order
};

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

// ---- values ----------------------------------------------------------------

bool TrendAccount::isCounted() const
{
    if (status != 0)
        return false;
    return type == 4 ? isEffectiveAsset == 0 : isEffectiveAsset == 1;
}

AssetTrendFilter AssetTrendFilter::category(int category)
{
    AssetTrendFilter f(Kind::category);
    f.m_category = category;
    return f;
}

AssetTrendFilter AssetTrendFilter::customGroup(std::optional<QString> groupName)
{
    AssetTrendFilter f(Kind::customGroup);
    f.m_groupName = std::move(groupName);
    return f;
}

AssetTrendFilter AssetTrendFilter::singleAsset(qint64 assetId)
{
    AssetTrendFilter f(Kind::singleAsset);
    f.m_assetId = assetId;
    return f;
}

// Category and group need status 0 but ignore the effective flag, so they can include accounts
// that allEffective leaves out. A single account is matched by id alone, which keeps hidden and
// settled ones viewable.
bool AssetTrendFilter::matches(const TrendAccount& account) const
{
    switch (m_kind) {
    case Kind::allEffective:
        return account.isCounted();
    case Kind::category:
        if (account.status != 0)
            return false;
        // 99 and 100 are loan sub-types, not account types, and must be compared with the
        // sub-type.
        if (m_category == 99 || m_category == 100)
            return account.type == 4 && account.subType == m_category;
        return account.type == m_category;
    case Kind::customGroup:
        // A filter without a group name matches the accounts that have none.
        return account.status == 0 && account.groupName == m_groupName;
    case Kind::singleAsset:
        return account.id == m_assetId;
    }
    return false;
}

// Compares only the field that the kind uses.
bool AssetTrendFilter::operator==(const AssetTrendFilter& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::allEffective:
        return true;
    case Kind::category:
        return m_category == other.m_category;
    case Kind::customGroup:
        return m_groupName == other.m_groupName;
    case Kind::singleAsset:
        return m_assetId == other.m_assetId;
    }
    return false;
}

// Hashes the same field that operator== compares, so equal filters hash alike. The kind is not
// mixed in; filters of different kinds may share a hash and are told apart by the comparison.
size_t qHash(const AssetTrendFilter& filter, size_t seed) noexcept
{
    switch (filter.kind()) {
    case AssetTrendFilter::Kind::allEffective:
        return ::qHash(0x5a17, seed);
    case AssetTrendFilter::Kind::category:
        return ::qHash(filter.categoryValue(), seed);
    case AssetTrendFilter::Kind::customGroup:
        return filter.groupName() ? ::qHash(*filter.groupName(), seed) : ::qHash(-1, seed);
    case AssetTrendFilter::Kind::singleAsset:
        return ::qHash(filter.assetId(), seed);
    }
    return seed;
}

QString assetTrendPerspectiveText(AssetTrendPerspective perspective)
{
    switch (perspective) {
    case AssetTrendPerspective::netWorth:
        return QStringLiteral("AssetTrendPerspective.netWorth");
    case AssetTrendPerspective::totalAsset:
        return QStringLiteral("AssetTrendPerspective.totalAsset");
    case AssetTrendPerspective::totalLiability:
        return QStringLiteral("AssetTrendPerspective.totalLiability");
    }
    return QStringLiteral("AssetTrendPerspective.totalLiability");
}

QString currencySymbolOf(const QString& code)
{
    const std::optional<QString> c = normalizeCurrency(code);
    if (!c || *c == QLatin1String("CNY") || *c == QLatin1String("JPY"))
        return QStringLiteral("¥");
    if (*c == QLatin1String("USD"))
        return QStringLiteral("$");
    if (*c == QLatin1String("EUR"))
        return QStringLiteral("€");
    if (*c == QLatin1String("GBP"))
        return QStringLiteral("£");
    if (*c == QLatin1String("HKD"))
        return QStringLiteral("HK$");
    // Any other code: the catalogue's symbol, so an AUD account does not
    // read as yuan; an unknown code shows itself followed by a blank.
    if (const auto row = findWorldCurrency(*c)) {
        const QString symbol = row->symbol.trimmed();
        // A blank catalogue symbol falls through to the code itself.
        if (!symbol.isEmpty())
            return symbol;
    }
    return *c + QLatin1Char(' ');
}

int normalizeTrendStartDay(std::optional<int> day)
{
    if (!day || *day < 1 || *day > 28)
        return 1;
    return *day;
}

QString getPeriodKey(qint64 timeMs, int startDay)
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::LocalTime).date();
    return monthKeyText(periodMonth(date, startDay));
}

BigInt computeTrendAnchor(const std::vector<TrendAccount>& accounts, const AssetTrendFilter& filter,
    AssetTrendPerspective perspective, const RateTable& rateTable, bool useOriginalCurrency)
{
    std::vector<const TrendAccount*> scope;
    for (const TrendAccount& a : accounts) {
        if (filter.matches(a))
            scope.push_back(&a);
    }
    // No account in scope gives 0, and the single-account branch below may then take the front
    // element.
    if (scope.empty())
        return 0;
    const QString base = rateTable.anchor();
    // A single account gives its balance with its stored sign, whatever the perspective.
    if (filter.kind() == AssetTrendFilter::Kind::singleAsset) {
        const TrendAccount& a = *scope.front();
        return useOriginalCurrency ? a.balanceMinor : rateTable.convert(a.balanceMinor, a.currency, base);
    }
    BigInt assets = 0;
    BigInt liabilities = 0;
    for (const TrendAccount* a : scope) {
        const BigInt v = rateTable.convert(a->balanceMinor, a->currency, base);
        // A positive borrowed loan is a debt, while elsewhere a negative balance is. Funds of
        // 80000, a card at -2000 and a borrowed loan of 50000 give assets 80000, liabilities 52000
        // and a net worth of 28000. A borrowed loan below zero counts as an asset.
        const bool borrowed = a->isBorrowedLoan();
        if (v > 0)
            (borrowed ? liabilities : assets) += v;
        else if (v < 0)
            (borrowed ? assets : liabilities) += -v;
    }
    return perspectiveValue(perspective, assets, liabilities);
}

// Picks the stored amount that best fits the side and the target currency. Amounts already
// recorded in the target come before conversions through the rate table in most branches, so the
// order of the tests decides the result.
BigInt selectTrendAmount(const std::optional<QString>& accountCurrency, const RateTable& rateTable,
    const TrendRecord& record, const QString& displayCurrency, bool isDebtPrincipalSide, bool isFromSide)
{
    // A display code that normalises to nothing falls back to the table's anchor currency.
    const QString target = normalizeCurrency(displayCurrency).value_or(rateTable.anchor());
    const BigInt discount = record.discountMinor && *record.discountMinor > 0 ? *record.discountMinor : BigInt(0);
    const auto matches = [&](const std::optional<QString>& code) {
        const auto n = normalizeCurrency(code);
        return n && *n == target;
    };
    const auto conv = [&](const BigInt& amount, const std::optional<QString>& code) {
        return rateTable.convert(amount, code.value_or(QString()), target);
    };

    // Without a usable snapshot the plain amount counts. Only the receiving side of a transfer
    // adds the discount: 10000 with a discount of 500 leaves as 10000 and arrives as 10500. With a
    // blank account currency the amount is returned unconverted.
    if (!record.curr || record.curr->sc.trimmed().isEmpty()) {
        BigInt amount = record.moneyMinor;
        if (record.type == 2 && !isFromSide)
            amount += discount;
        if (isBlank(accountCurrency))
            return amount;
        const auto code = normalizeCurrency(accountCurrency);
        if (*code == target)
            return amount;
        return rateTable.convert(amount, *code, target);
    }
    const CurrencySnapshot& s = *record.curr;
    const std::optional<QString> sc = s.sc;
    // The loan's side of a debt record uses sm alone; am and bm are not looked at. This test has
    // to come before the others.
    if (isDebtPrincipalSide)
        return matches(sc) ? s.sm : conv(s.sm, sc);
    // The paying side ignores the discount. With sm 100 in USD and bm 720 in CNY, a CNY display
    // takes 720 as recorded, while a EUR display without a EUR amount converts the 720.
    if (record.type == 2 && isFromSide) {
        if (matches(sc))
            return s.sm;
        if (matches(s.bc) && s.bm)
            return *s.bm;
        if (matches(s.ac) && s.am)
            return *s.am;
        if (s.bm && s.bc)
            return conv(*s.bm, s.bc);
        return conv(s.sm, sc);
    }
    if (record.type == 2) {
        // Expressed in the target currency, so it may be added to bm only where bc is the target.
        const BigInt extra = s.dbm ? *s.dbm : (discount > 0 ? conv(discount, sc) : BigInt(0));
        const auto nsc = normalizeCurrency(sc);
        const auto nac = normalizeCurrency(s.ac);
        if (matches(s.ac) && s.am)
            return *s.am;
        // With the same currency on both sides, bm plus the discount goes before a converted am.
        // When the two currencies differ, am, which holds the arriving side, is converted first.
        if (nsc && nac && *nsc == *nac && matches(s.bc) && s.bm)
            return *s.bm + extra;
        if (s.am && s.ac)
            return conv(*s.am, s.ac);
        if (matches(sc))
            return s.sm + discount;
        if (matches(s.bc) && s.bm)
            return *s.bm + extra;
        // Here bm is not in the target currency, so dbm is added before converting instead of the
        // already converted extra.
        if (s.bm && s.bc)
            return conv(*s.bm + s.dbm.value_or(BigInt(0)), s.bc);
        return conv(s.sm + discount, sc);
    }
    if (matches(s.ac) && s.am)
        return *s.am;
    if (matches(s.bc) && s.bm)
        return *s.bm;
    // Types 5 to 8 convert am before bm and take no discount off.
    if (record.type >= 5 && record.type <= 8) {
        if (s.am && s.ac)
            return conv(*s.am, s.ac);
        if (s.bm && s.bc)
            return conv(*s.bm, s.bc);
        return conv(s.sm, sc);
    }
    // For the remaining types the discount lowers the source amount: 10000 with a discount of 500
    // gives 9500. When bm is present and has to be converted, it is used as recorded, without the
    // discount.
    if (matches(sc))
        return s.sm - discount;
    if (!s.bm || !s.bc)
        return conv(s.sm - discount, sc);
    return conv(*s.bm, s.bc);
}

AssetTrendResult computeAssetTrend(const std::vector<TrendAccount>& accounts, std::optional<qint64> currentBookId,
    const std::map<qint64, int>& bookStartDays, const AssetTrendFilter& filter, AssetTrendPerspective perspective,
    const RateTable& rateTable, const std::vector<TrendRecord>& records, std::optional<int> selectedYear,
    bool useOriginalCurrency, std::optional<qint64> nowMs)
{
    // 1. scope and display currency
    std::vector<const TrendAccount*> scope;
    std::unordered_set<qint64> scopeIds;
    std::unordered_map<qint64, const TrendAccount*> byId;
    for (const TrendAccount& a : accounts) {
        byId.emplace(a.id, &a);
        if (filter.matches(a)) {
            scope.push_back(&a);
            scopeIds.insert(a.id);
        }
    }
    const bool singleFilter = filter.kind() == AssetTrendFilter::Kind::singleAsset;
    // Null when the id matches no account. No record can then be in scope, and the result is the
    // flat series at 0.
    const TrendAccount* single = singleFilter && !scope.empty() ? scope.front() : nullptr;
    QString display = rateTable.anchor();
    if (useOriginalCurrency && single) {
        if (const auto c = normalizeCurrency(single->currency))
            display = *c;
    }
    AssetTrendResult result;
    result.isCreditView = (single && single->isCredit())
        || (filter.kind() == AssetTrendFilter::Kind::category && filter.categoryValue() == 6);
    result.currencySymbol = currencySymbolOf(display);
    // The bookings below must be in the same currency as this value, because the reconstruction
    // subtracts one from the other.
    const BigInt anchor = computeTrendAnchor(accounts, filter, perspective, rateTable, useOriginalCurrency);
    const int currentYear
        = QDateTime::fromMSecsSinceEpoch(nowMs.value_or(QDateTime::currentMSecsSinceEpoch()), Qt::LocalTime).date().year();

    // 3. relevant records and the start day
    const auto inScope = [&](qint64 id) { return id != -1 && scopeIds.count(id) != 0; };
    std::vector<const TrendRecord*> relevant;
    relevant.reserve(records.size());
    std::set<int> recordStartDays;
    for (const TrendRecord& r : records) {
        // Skipped before the start days are collected, so these records influence neither the
        // months nor the choice of start day.
        if (r.recordTime < 1 || r.type == 9 || r.type == 13 || r.type == 16)
            continue;
        if (!inScope(r.assetId) && !inScope(r.fromAssetId) && !inScope(r.toAssetId))
            continue;
        relevant.push_back(&r);
        const auto it = bookStartDays.find(r.accountBookId);
        // A book missing from the map counts as starting on day 1.
        recordStartDays.insert(normalizeTrendStartDay(it == bookStartDays.end() ? std::nullopt : std::optional(it->second)));
    }
    // One start day shared by all relevant records wins. Otherwise the current book decides, and
    // if it is absent or unknown, the day that all books share, else 1. Records from books
    // starting on 1 and 15 give 15 when the current book starts on 15, but 1 when there is no
    // current book.
    int startDay = 1;
    if (recordStartDays.size() == 1) {
        startDay = *recordStartDays.begin();
    } else if (!currentBookId || bookStartDays.find(*currentBookId) == bookStartDays.end()) {
        std::set<int> all;
        for (const auto& [book, day] : bookStartDays)
            all.insert(normalizeTrendStartDay(day));
        startDay = all.size() == 1 ? *all.begin() : 1;
    } else {
        startDay = normalizeTrendStartDay(bookStartDays.at(*currentBookId));
    }

    // 5. booking
    std::map<MonthIndex, MonthData> months;
    std::set<int> dataYears;
    std::unordered_map<qint64, BigInt> runningTotal;
    std::unordered_map<qint64, qint64> latestTime;
    LocalMonthCache monthCache(startDay);
    MonthIndex lastIndex = 0;
    MonthData* lastMonth = nullptr;
    const auto monthAt = [&](qint64 timeMs) -> MonthData& {
        const MonthIndex index = monthCache.monthOf(timeMs);
        if (lastMonth && index == lastIndex)
            return *lastMonth;
        dataYears.insert(static_cast<int>(index >= 0 ? index / 12 : -((-index + 11) / 12)));
        MonthData& m = months[index];
        // Set on lookup, so a month has data even when its record books nothing.
        m.hasData = true;
        lastIndex = index;
        lastMonth = &m;
        return m;
    };
    // Positive deltas raise the account, with debts counted as negative. Account-pass bookings
    // hand in time 0, so they move the running total without becoming the latest record time.
    const auto book = [&](MonthData& month, qint64 accountId, const BigInt& delta, qint64 recordTime) {
        if (delta == 0 || !inScope(accountId))
            return;
        month.deltas.emplace_back(accountId, delta);
        runningTotal[accountId] += delta;
        if (recordTime > 0) {
            qint64& latest = latestTime[accountId];
            if (recordTime > latest)
                latest = recordTime;
        }
    };
    // Account currencies, normalised once.
    std::unordered_map<qint64, std::optional<QString>> currencies;
    for (const TrendAccount& a : accounts)
        currencies.emplace(a.id, normalizeCurrency(a.currency));
    const auto currencyOf = [&](qint64 accountId) -> const std::optional<QString>& {
        // Static because a reference is returned; a local empty value would be gone by then.
        static const std::optional<QString> none;
        const auto it = currencies.find(accountId);
        return it == currencies.end() ? none : it->second;
    };
    // A negative amount goes to the opposite column as a positive number: an expense of -300 adds
    // 300 to the inflow, and booking -m gives the account +300. Inflow minus outflow so stays
    // equal to the sum of the deltas.
    const auto bySign = [](MonthData& month, const BigInt& m, bool toOutflow) {
        BigInt& named = toOutflow ? month.outflow : month.inflow;
        BigInt& other = toOutflow ? month.inflow : month.outflow;
        if (m >= 0)
            named += m;
        else
            other += -m;
    };

    // 7. the record pass
    for (const TrendRecord* rp : relevant) {
        const TrendRecord& r = *rp;
        MonthData& month = monthAt(r.recordTime);
        const qint64 t = r.recordTime;
        switch (r.type) {
        case 0:
        case 12:
        case 14:
            if (inScope(r.assetId)) {
                const BigInt m = selectTrendAmount(currencyOf(r.assetId), rateTable, r, display);
                bySign(month, m, true);
                book(month, r.assetId, -m, t);
            }
            break;
        case 1:
        case 15:
        case 17:
            if (inScope(r.assetId)) {
                const BigInt m = selectTrendAmount(currencyOf(r.assetId), rateTable, r, display);
                bySign(month, m, false);
                book(month, r.assetId, m, t);
            }
            break;
        case 2:
            // A transfer within one account moves nothing, though its month is already marked as
            // having data.
            if (r.fromAssetId == r.toAssetId)
                break;
            if (inScope(r.fromAssetId)) {
                // Each side is valued and booked separately. With both accounts in scope the
                // transfer shows in both columns, and a discount or rate difference remains as a
                // net change.
                const BigInt m = selectTrendAmount(currencyOf(r.fromAssetId), rateTable, r, display, false, true);
                month.outflow += m;
                book(month, r.fromAssetId, -m, t);
            }
            if (inScope(r.toAssetId)) {
                const BigInt m = selectTrendAmount(currencyOf(r.toAssetId), rateTable, r, display);
                month.inflow += m;
                book(month, r.toAssetId, m, t);
            }
            break;
        case 3:
        case 4: {
            // The from account takes precedence; the asset id is used only when that is absent.
            // Type 3 lowers the account and type 4 raises it.
            const qint64 account = r.fromAssetId != -1 ? r.fromAssetId : r.assetId;
            if (inScope(account)) {
                const BigInt m = selectTrendAmount(currencyOf(account), rateTable, r, display);
                bySign(month, m, r.type == 3);
                book(month, account, r.type == 3 ? BigInt(-m) : m, t);
            }
            break;
        }
        case 5:
        case 8: {
            // The to account is the fund side and the from account the loan side. If one has no
            // currency, the other's is used. The loan side asks for the principal, so the two
            // amounts of one record can differ.
            const std::optional<QString> fundCurrency
                = currencyOf(r.toAssetId) ? currencyOf(r.toAssetId) : currencyOf(r.fromAssetId);
            if (inScope(r.toAssetId)) {
                const BigInt m = selectTrendAmount(fundCurrency, rateTable, r, display);
                month.inflow += m;
                book(month, r.toAssetId, m, t);
            }
            if (inScope(r.fromAssetId)) {
                const std::optional<QString> loanCurrency = currencyOf(r.fromAssetId) ? currencyOf(r.fromAssetId) : fundCurrency;
                const BigInt m = selectTrendAmount(loanCurrency, rateTable, r, display, true);
                month.outflow += m;
                book(month, r.fromAssetId, -m, t);
            }
            break;
        }
        case 6:
        case 7: {
            // The mirror of types 5 and 8: the fund account pays and the loan account receives the
            // principal.
            const std::optional<QString> fundCurrency
                = currencyOf(r.fromAssetId) ? currencyOf(r.fromAssetId) : currencyOf(r.toAssetId);
            if (inScope(r.fromAssetId)) {
                const BigInt m = selectTrendAmount(fundCurrency, rateTable, r, display);
                month.outflow += m;
                book(month, r.fromAssetId, -m, t);
            }
            if (inScope(r.toAssetId)) {
                const std::optional<QString> loanCurrency = currencyOf(r.toAssetId) ? currencyOf(r.toAssetId) : fundCurrency;
                const BigInt m = selectTrendAmount(loanCurrency, rateTable, r, display, true);
                month.inflow += m;
                book(month, r.toAssetId, m, t);
            }
            break;
        }
        case 10:
            // Sub-type 0 takes from the from account and 1 adds to the to account; other sub-types
            // just mark the month.
            if (r.subType == 0 && inScope(r.fromAssetId)) {
                const BigInt m = selectTrendAmount(currencyOf(r.fromAssetId), rateTable, r, display);
                month.outflow += m;
                book(month, r.fromAssetId, -m, t);
            } else if (r.subType == 1 && inScope(r.toAssetId)) {
                const BigInt m = selectTrendAmount(currencyOf(r.toAssetId), rateTable, r, display);
                month.inflow += m;
                book(month, r.toAssetId, m, t);
            }
            break;
        case 11:
            if ((r.subType == 0 || r.subType == 1) && inScope(r.assetId)) {
                const BigInt m = selectTrendAmount(currencyOf(r.assetId), rateTable, r, display);
                if (r.subType == 0) {
                    month.outflow += m;
                    book(month, r.assetId, -m, t);
                } else {
                    month.inflow += m;
                    book(month, r.assetId, m, t);
                }
            }
            break;
        default:
            break;
        }
    }

    // 8. the account pass
    for (const TrendAccount* a : scope) {
        const QString code = normalizeCurrency(a->currency).value_or(rateTable.anchor());
        for (const RecordlessAnchor& deposit : recordlessFixedDepositAnchors(a->fixedDepositInfo)) {
            const BigInt amount = code == display ? deposit.amountMinor : rateTable.convert(deposit.amountMinor, code, display);
            // Tested before the month is looked up, so a deposit without a positive amount does
            // not create a month with data.
            if (amount <= 0)
                continue;
            MonthData& month = monthAt(deposit.timeMs);
            month.inflow += amount;
            book(month, a->id, amount, 0);
        }
        if (a->type == 4 && a->status == 2 && a->balanceMinor == 0) {
            const auto totalIt = runningTotal.find(a->id);
            const BigInt n = totalIt == runningTotal.end() ? BigInt(0) : totalIt->second;
            // A settled loan now stands at 0 although its bookings leave a remainder; the
            // settlement cancels it. A borrowed loan booked at -50000 gets +50000. Walking back
            // from 0, undoing that shows a debt of 50000, and undoing the loan record returns to
            // 0. Remainders of the opposite sign are left alone.
            const bool closes = (a->subType == 100 && n < 0) || (a->subType == 99 && n > 0);
            if (closes) {
                qint64 time = loanSettledAtMs(a->loanInfo).value_or(0);
                // Without a usable settlement time the loan's last record dates the closing; if
                // there is none either, nothing is booked.
                if (time < 1) {
                    const auto latest = latestTime.find(a->id);
                    time = latest == latestTime.end() ? 0 : latest->second;
                }
                if (time >= 1) {
                    MonthData& month = monthAt(time);
                    month.settlement += -n;
                    book(month, a->id, -n, 0);
                }
            }
        }
    }

    // 10. a flat series without data
    if (dataYears.empty()) {
        const int year = selectedYear.value_or(currentYear);
        const int count = selectedYear ? 12 : 3;
        for (int m = 1; m <= count; ++m) {
            TrendPoint p;
            p.year = year;
            p.month = m;
            p.key = monthKeyText(static_cast<qint64>(year) * 12 + m - 1);
            p.balanceMinor = anchor;
            result.points.push_back(std::move(p));
        }
        return result;
    }

    // 9. backward reconstruction of the months with data
    std::map<MonthIndex, BigInt> values;
    if (!single) {
        std::unordered_map<qint64, BigInt> current;
        for (const TrendAccount* a : scope) {
            BigInt v = rateTable.convert(a->balanceMinor, a->currency, display);
            // Borrowed loans are negated so that a debt is negative for every account, the sign
            // convention of the booked deltas.
            current[a->id] = a->isBorrowedLoan() ? BigInt(-v) : v;
        }
        for (auto it = months.rbegin(); it != months.rend(); ++it) {
            if (!it->second.hasData)
                continue;
            BigInt assets = 0;
            BigInt liabilities = 0;
            for (const TrendAccount* a : scope) {
                const BigInt& v = current[a->id];
                if (v > 0)
                    assets += v;
                else if (v < 0)
                    liabilities += -v;
            }
            // Stored before the deltas are undone, because it is the value at the month's end.
            // With 1000 today, +300 in March and -200 in January, March shows 1000 and January
            // 700, and the balance before January is 900.
            values[it->first] = perspectiveValue(perspective, assets, liabilities);
            for (const auto& [account, delta] : it->second.deltas)
                current[account] -= delta;
        }
    } else {
        BigInt running = anchor;
        // The anchor keeps the loan's stored sign, where a debt is positive, so the flow is undone
        // the other way round: after an inflow of 200 into a borrowed loan, the debt before it was
        // 200 higher.
        const bool borrowed = single->isBorrowedLoan();
        for (auto it = months.rbegin(); it != months.rend(); ++it) {
            if (!it->second.hasData)
                continue;
            values[it->first] = running;
            const BigInt k = it->second.inflow - it->second.outflow + it->second.settlement;
            running = borrowed ? BigInt(running + k) : BigInt(running - k);
        }
    }

    // 11, 12. the month range and the points
    int firstYear = *dataYears.begin();
    // Reaches at least the current year, and below also the selected one, so that a selected year
    // without data still has its twelve months.
    int lastYear = std::max(*dataYears.rbegin(), currentYear);
    if (selectedYear) {
        firstYear = std::min(firstYear, *selectedYear);
        lastYear = std::max(lastYear, *selectedYear);
    }
    std::vector<TrendPoint> points;
    points.reserve(static_cast<size_t>(lastYear - firstYear + 1) * 12);
    bool seen = false;
    BigInt carried = 0;
    for (qint64 index = static_cast<qint64>(firstYear) * 12; index < static_cast<qint64>(lastYear + 1) * 12; ++index) {
        TrendPoint p;
        p.key = monthKeyText(index);
        p.year = static_cast<int>(index / 12);
        p.month = static_cast<int>(index % 12) + 1;
        const auto it = months.find(index);
        // Months before the first data keep balance 0 and no flag. Later gaps repeat the last
        // known month-end value with zero flows and are marked as carried forward.
        if (it != months.end() && it->second.hasData) {
            p.balanceMinor = values[index];
            p.inflowMinor = it->second.inflow;
            p.outflowMinor = it->second.outflow;
            p.hasData = true;
            carried = p.balanceMinor;
            seen = true;
        } else if (seen) {
            p.balanceMinor = carried;
            p.isCarriedForward = true;
        }
        points.push_back(std::move(p));
    }

    // 13. the returned series
    if (!selectedYear) {
        // Trims the empty months at both ends, including those up to the current year. Gaps
        // between two months with data stay in.
        size_t first = 0;
        size_t last = points.size();
        while (first < points.size() && !points[first].hasData)
            ++first;
        while (last > first && !points[last - 1].hasData)
            --last;
        std::vector<TrendPoint> series(points.begin() + static_cast<std::ptrdiff_t>(first),
            points.begin() + static_cast<std::ptrdiff_t>(last));
        // Taken before the padding is added, so padded months do not appear among the rows.
        result.flowRows.assign(series.rbegin(), series.rend());
        while (!series.empty() && series.size() < 3) {
            const TrendPoint& prev = series.back();
            // The month is 1-based, so this index is already the next month: year 2024 and month
            // 12 give 24300, which is January 2025.
            const qint64 index = static_cast<qint64>(prev.year) * 12 + prev.month;
            TrendPoint pad;
            pad.key = monthKeyText(index);
            pad.year = static_cast<int>(index / 12);
            pad.month = static_cast<int>(index % 12) + 1;
            pad.balanceMinor = prev.balanceMinor;
            pad.isCarriedForward = true;
            pad.isPadding = true;
            // Comes last, because growing the vector can invalidate prev.
            series.push_back(std::move(pad));
        }
        result.points = std::move(series);
    } else {
        // The dash ends the year, so a longer year number that begins with the same digits does
        // not match.
        const QString prefix = QString::number(*selectedYear).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-');
        for (const TrendPoint& p : points) {
            if (p.key.startsWith(prefix))
                result.points.push_back(p);
        }
        // Unlike the trimmed series, these rows keep all twelve months, with or without data.
        result.flowRows.assign(result.points.rbegin(), result.points.rend());
    }
    return result;
}

} // namespace zm
