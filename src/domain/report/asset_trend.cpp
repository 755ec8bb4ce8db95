#include "domain/report/asset_trend.h"

#include "core/failure.h"

#include "domain/account/account_overview.h"
#include "domain/ledger/billing_period.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/debt/loan_rules.h"

#include <QDateTime>
#include <QHashFunctions>

#include <algorithm>
#include <bitset>
#include <limits>
#include <set>
#include <utility>

namespace zm::report {

namespace {

// `v` within the stored 64-bit range.
qint64 clampedStorageMinor(const BigInt& v)
{
    if (v > storageMinorUpperBound())
        return std::numeric_limits<qint64>::max();
    if (v < storageMinorLowerBound())
        return std::numeric_limits<qint64>::min();
    return v.convert_to<qint64>();
}

// The hand settlement time of a loan; none when the document has none or
// cannot be read.
std::optional<qint64> loanSettledAtMs(const std::optional<QString>& text)
{
    try {
        return debt::LoanInfo::parse(text).settledAtMs;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// ---- local months ----------------------------------------------------------

// Month index year × 12 + (month − 1) of a billing month.
using MonthIndex = qint64;

// The last start day a trend month can have (every month has it).
constexpr int kLastTrendStartDay = 28;

QString monthKeyText(MonthIndex index)
{
    const qint64 y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int m = static_cast<int>(index - y * 12) + 1;
    return QString::number(y).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(m).rightJustified(2, QLatin1Char('0'));
}

MonthIndex periodMonth(QDate date, int startDay)
{
    const int d = startDay < 1 || startDay > kLastTrendStartDay ? 1 : startDay;
    qint64 index = static_cast<qint64>(date.year()) * 12 + (date.month() - 1);
    if (date.day() < d)
        --index;
    return index;
}

// The local date of year/month/day of a month index (day 1..28, so every
// month has it).
QDate dateInMonth(MonthIndex index, int day)
{
    const qint64 y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    return QDate(static_cast<int>(y), static_cast<int>(index - y * 12) + 1, day);
}

// Billing months of instants, cached per billing month: records arrive in
// time order, so nearly every lookup falls in the month of the one before
// and needs no time-zone conversion. A miss converts the instant once and
// keeps the month's span, from the local start of its start day to the last
// millisecond before the next month's (the local midnights LocalDayCache
// uses, so every day of the span reads as that month); a span that does not
// hold the instant is not kept. One cache per computation.
class LocalMonthCache {
public:
    // `startDay` in 1..28 (else 1).
    explicit LocalMonthCache(int startDay) : m_startDay(normalizeTrendStartDay(startDay)) {}

    // The billing month holding the instant.
    MonthIndex monthOf(qint64 ms)
    {
        if (m_valid && ms >= m_lo && ms <= m_hi)
            return m_month;
        const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
        m_month = periodMonth(date, m_startDay);
        m_lo = ledger::localStartOfDay(dateInMonth(m_month, m_startDay)).toMSecsSinceEpoch();
        m_hi = ledger::localStartOfDay(dateInMonth(m_month + 1, m_startDay)).toMSecsSinceEpoch() - 1;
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

BigInt perspectiveValue(AssetTrendPerspective perspective, const BigInt& assets, const BigInt& liabilities)
{
    switch (perspective) {
    case AssetTrendPerspective::netWorth: return assets - liabilities;
    case AssetTrendPerspective::totalAsset: return assets;
    default: return liabilities;
    }
}

// No slot: an id outside the list (or, for accounts, outside the scope).
constexpr int kNoSlot = -1;

// Which way an amount moves an account's balance.
enum class Movement { in, out };

struct MonthData {
    BigInt inflow;
    BigInt outflow;
    BigInt settlement;
    bool hasData = false;
    std::vector<BigInt> netDeltas; // what the month moved per account slot; empty when nothing
};

// Empty or white space only: what trims to nothing.
bool isBlankText(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// The amounts of records in one display currency (selectTrendAmount's
// rules), with the display code normalised once for all records.
class TrendAmountRule {
public:
    // `displayCurrency` normalised, the table's anchor when blank.
    TrendAmountRule(const ledger::RateTable& rateTable, const QString& displayCurrency)
        : m_rates(rateTable), m_target(ledger::normalizeCurrency(displayCurrency).value_or(rateTable.anchor()))
    {}

    const QString& target() const { return m_target; }

    // The amount of one side of `record` in the display currency; see
    // selectTrendAmount. `accountCurrency` is already normalised (none when
    // blank). Never fails.
    BigInt amountOf(const std::optional<QString>& accountCurrency, const TrendEntry& record, bool isDebtPrincipalSide,
                    bool isFromSide) const;

private:
    // The code normalises to the display currency.
    bool isDisplay(const QString& code) const
    {
        if (ledger::isNormalizedCurrency(code))
            return code == m_target;
        const std::optional<QString> n = ledger::normalizeCurrency(code);
        return n && *n == m_target;
    }
    bool isDisplay(const std::optional<QString>& code) const { return code && isDisplay(*code); }

    // The amount converted from `code` (blank: the anchor) to the display
    // currency, as RateTable::convert does it.
    BigInt toDisplay(const BigInt& amount, const QString& code) const
    {
        return m_rates.convert(amount, code, m_target);
    }
    BigInt toDisplay(const BigInt& amount, const std::optional<QString>& code) const
    {
        return code ? toDisplay(amount, *code) : toDisplay(amount, QString());
    }

    const ledger::RateTable& m_rates;
    QString m_target;
};

// Both codes present and equal once normalised.
bool sameCurrency(const std::optional<QString>& a, const std::optional<QString>& b)
{
    const std::optional<QString> na = ledger::normalizeCurrency(a);
    const std::optional<QString> nb = ledger::normalizeCurrency(b);
    return na && nb && *na == *nb;
}

BigInt TrendAmountRule::amountOf(const std::optional<QString>& accountCurrency, const TrendEntry& record,
                                 bool isDebtPrincipalSide, bool isFromSide) const
{
    const bool isTransfer = record.type == ledger::RecordType::transfer;
    const BigInt discount = record.discountMinor;

    if (!record.curr || isBlankText(record.curr->sourceCurrency)) {
        BigInt amount = record.moneyMinor;
        if (isTransfer && !isFromSide)
            amount += discount;
        if (!accountCurrency || *accountCurrency == m_target)
            return amount;
        return m_rates.convert(amount, *accountCurrency, m_target);
    }
    const ledger::CurrencySnapshot& s = *record.curr;
    if (isDebtPrincipalSide)
        return isDisplay(s.sourceCurrency) ? s.sourceMinor : toDisplay(s.sourceMinor, s.sourceCurrency);
    if (isTransfer && isFromSide) {
        if (isDisplay(s.sourceCurrency))
            return s.sourceMinor;
        if (isDisplay(s.baseCurrency) && s.baseMinor)
            return *s.baseMinor;
        if (isDisplay(s.accountCurrency) && s.accountMinor)
            return *s.accountMinor;
        if (s.baseMinor && s.baseCurrency)
            return toDisplay(*s.baseMinor, s.baseCurrency);
        return toDisplay(s.sourceMinor, s.sourceCurrency);
    }
    if (isTransfer) {
        // The discount in the base currency: the snapshot's, else the
        // record's converted from the source currency.
        const auto baseDiscount = [&] {
            return s.discountBaseMinor ? *s.discountBaseMinor
                                       : (discount > 0 ? toDisplay(discount, s.sourceCurrency) : BigInt(0));
        };
        if (isDisplay(s.accountCurrency) && s.accountMinor)
            return *s.accountMinor;
        if (isDisplay(s.baseCurrency) && s.baseMinor && sameCurrency(s.sourceCurrency, s.accountCurrency))
            return *s.baseMinor + baseDiscount();
        if (s.accountMinor && s.accountCurrency)
            return toDisplay(*s.accountMinor, s.accountCurrency);
        if (isDisplay(s.sourceCurrency))
            return s.sourceMinor + discount;
        if (isDisplay(s.baseCurrency) && s.baseMinor)
            return *s.baseMinor + baseDiscount();
        if (s.baseMinor && s.baseCurrency)
            return toDisplay(s.discountBaseMinor ? BigInt(*s.baseMinor + *s.discountBaseMinor) : *s.baseMinor,
                             s.baseCurrency);
        return toDisplay(s.sourceMinor + discount, s.sourceCurrency);
    }
    if (isDisplay(s.accountCurrency) && s.accountMinor)
        return *s.accountMinor;
    if (isDisplay(s.baseCurrency) && s.baseMinor)
        return *s.baseMinor;
    if (ledger::isDebtMovement(record.type)) {
        if (s.accountMinor && s.accountCurrency)
            return toDisplay(*s.accountMinor, s.accountCurrency);
        if (s.baseMinor && s.baseCurrency)
            return toDisplay(*s.baseMinor, s.baseCurrency);
        return toDisplay(s.sourceMinor, s.sourceCurrency);
    }
    if (isDisplay(s.sourceCurrency))
        return s.sourceMinor - discount;
    if (!s.baseMinor || !s.baseCurrency)
        return toDisplay(s.sourceMinor - discount, s.sourceCurrency);
    return toDisplay(*s.baseMinor, s.baseCurrency);
}

} // namespace

// ---- values ----------------------------------------------------------------

bool TrendAccount::isCounted() const
{
    if (status != ledger::kAccountActive)
        return false;
    return type == ledger::kLoanAccountType ? isEffectiveAsset == 0 : isEffectiveAsset == 1;
}

bool TrendAccount::isCredit() const { return type == ledger::kCreditAccountType; }

bool TrendAccount::isBorrowedLoan() const
{
    return type == ledger::kLoanAccountType && subType == ledger::kLoanSubTypeBorrowed;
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

bool AssetTrendFilter::matches(const TrendAccount& account) const
{
    switch (m_kind) {
    case Kind::allEffective: return account.isCounted();
    case Kind::category:
        if (account.status != ledger::kAccountActive)
            return false;
        if (m_category == ledger::kLoanSubTypeLent || m_category == ledger::kLoanSubTypeBorrowed)
            return account.type == ledger::kLoanAccountType && account.subType == m_category;
        return account.type == m_category;
    case Kind::customGroup: return account.status == ledger::kAccountActive && account.groupName == m_groupName;
    case Kind::singleAsset: return account.id == m_assetId;
    }
    return false;
}

bool AssetTrendFilter::operator==(const AssetTrendFilter& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::allEffective: return true;
    case Kind::category: return m_category == other.m_category;
    case Kind::customGroup: return m_groupName == other.m_groupName;
    case Kind::singleAsset: return m_assetId == other.m_assetId;
    }
    return false;
}

size_t qHash(const AssetTrendFilter& filter, size_t seed) noexcept
{
    switch (filter.kind()) {
    case AssetTrendFilter::Kind::allEffective: return ::qHash(0x5a17, seed);
    case AssetTrendFilter::Kind::category: return ::qHash(filter.categoryValue(), seed);
    case AssetTrendFilter::Kind::customGroup:
        return filter.groupName() ? ::qHash(*filter.groupName(), seed) : ::qHash(-1, seed);
    case AssetTrendFilter::Kind::singleAsset: return ::qHash(filter.assetId(), seed);
    }
    return seed;
}

QString assetTrendPerspectiveText(AssetTrendPerspective perspective)
{
    switch (perspective) {
    case AssetTrendPerspective::netWorth: return QStringLiteral("AssetTrendPerspective.netWorth");
    case AssetTrendPerspective::totalAsset: return QStringLiteral("AssetTrendPerspective.totalAsset");
    case AssetTrendPerspective::totalLiability: return QStringLiteral("AssetTrendPerspective.totalLiability");
    }
    return QStringLiteral("AssetTrendPerspective.totalLiability");
}

QString currencySymbolOf(const QString& code)
{
    const std::optional<QString> c = ledger::normalizeCurrency(code);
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
    if (const auto row = catalog::findWorldCurrency(*c)) {
        const QString symbol = row->symbol.trimmed();
        if (!symbol.isEmpty())
            return symbol;
    }
    return *c + QLatin1Char(' ');
}

int normalizeTrendStartDay(std::optional<int> day)
{
    if (!day || *day < 1 || *day > kLastTrendStartDay)
        return 1;
    return *day;
}

QString getPeriodKey(qint64 timeMs, int startDay)
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::LocalTime).date();
    return monthKeyText(periodMonth(date, startDay));
}

BigInt computeTrendAnchor(const std::vector<TrendAccount>& accounts, const AssetTrendFilter& filter,
                          AssetTrendPerspective perspective, const ledger::RateTable& rateTable,
                          bool useOriginalCurrency)
{
    std::vector<const TrendAccount*> scope;
    for (const TrendAccount& a : accounts) {
        if (filter.matches(a))
            scope.push_back(&a);
    }
    if (scope.empty())
        return 0;
    const QString base = rateTable.anchor();
    if (filter.kind() == AssetTrendFilter::Kind::singleAsset) {
        const TrendAccount& a = *scope.front();
        return useOriginalCurrency ? a.balanceMinor : rateTable.convert(a.balanceMinor, a.currency, base);
    }
    BigInt assets = 0;
    BigInt liabilities = 0;
    for (const TrendAccount* a : scope) {
        const BigInt v = rateTable.convert(a->balanceMinor, a->currency, base);
        const bool borrowed = a->isBorrowedLoan();
        if (v > 0)
            (borrowed ? liabilities : assets) += v;
        else if (v < 0)
            (borrowed ? assets : liabilities) += -v;
    }
    return perspectiveValue(perspective, assets, liabilities);
}

BigInt selectTrendAmount(const std::optional<QString>& accountCurrency, const ledger::RateTable& rateTable,
                         const ledger::LedgerEntry& record, const QString& displayCurrency, bool isDebtPrincipalSide,
                         bool isFromSide)
{
    return TrendAmountRule(rateTable, displayCurrency)
        .amountOf(ledger::normalizeCurrency(accountCurrency), trendEntryOf(record), isDebtPrincipalSide, isFromSide);
}

TrendEntry trendEntryOf(const ledger::LedgerEntry& entry)
{
    TrendEntry out;
    out.type = entry.type;
    out.subType = static_cast<qint32>(entry.subType);
    out.moneyMinor = clampedStorageMinor(entry.moneyMinor);
    if (entry.discountMinor && *entry.discountMinor > 0)
        out.discountMinor = clampedStorageMinor(*entry.discountMinor);
    out.recordTime = entry.recordTime;
    out.assetId = entry.assetId;
    out.fromAssetId = entry.fromAssetId;
    out.toAssetId = entry.toAssetId;
    out.accountBookId = entry.accountBookId;
    out.curr = entry.curr;
    return out;
}

namespace {

// Dense slot numbers 0..n-1 for distinct ids (accounts, books), in the
// order of their first appearance. Every record looks up a few ids, so they
// sit in an open-addressing table (a power of two at least twice their
// count, Fibonacci hashing, linear probing) rather than a node-based map.
class IdSlots {
public:
    explicit IdSlots(const std::vector<qint64>& ids)
    {
        int bits = 1;
        while ((size_t(1) << bits) < 2 * ids.size())
            ++bits;
        m_shift = std::numeric_limits<quint64>::digits - bits;
        m_mask = (size_t(1) << bits) - 1;
        m_table.resize(m_mask + 1);
        for (const qint64 id : ids) {
            Entry& e = entryOf(id);
            if (e.slot == kNoSlot) {
                e.id = id;
                e.slot = m_count++;
            }
        }
    }

    // The slot of `id`, kNoSlot for an id not in the list.
    int slotOf(qint64 id) const { return entryOf(id).slot; }
    int count() const { return m_count; }

private:
    // 2^64 divided by the golden ratio: spreads consecutive ids over the table.
    static constexpr quint64 kFibonacciMultiplier = 0x9E3779B97F4A7C15ull;

    struct Entry {
        qint64 id = 0;
        int slot = kNoSlot;
    };

    // The entry holding `id`, else the empty entry where it would go.
    const Entry& entryOf(qint64 id) const
    {
        size_t i = static_cast<size_t>((static_cast<quint64>(id) * kFibonacciMultiplier) >> m_shift);
        while (m_table[i].slot != kNoSlot && m_table[i].id != id)
            i = (i + 1) & m_mask;
        return m_table[i];
    }
    Entry& entryOf(qint64 id) { return const_cast<Entry&>(std::as_const(*this).entryOf(id)); }

    std::vector<Entry> m_table;
    size_t m_mask = 0;
    int m_shift = 0;
    int m_count = 0;
};

std::vector<qint64> accountIdsOf(const std::vector<TrendAccount>& accounts)
{
    std::vector<qint64> ids;
    ids.reserve(accounts.size());
    for (const TrendAccount& a : accounts)
        ids.push_back(a.id);
    return ids;
}

// What the trend knows of each account id, by slot: the account's
// normalised currency (of its first row; none when blank) and whether the
// scope holds it (never for kNoAccount).
struct KnownAccount {
    std::optional<QString> currency;
    bool inScope = false;
};

// The accounts of the filter's scope, the currency the series is shown in,
// and every account the records can name.
struct TrendScope {
    explicit TrendScope(const std::vector<TrendAccount>& all)
        : idSlots(accountIdsOf(all)), known(static_cast<size_t>(idSlots.count()))
    {}

    std::vector<const TrendAccount*> accounts;
    const TrendAccount* single = nullptr; // the one account of a single-account scope
    QString display;
    IdSlots idSlots;
    std::vector<KnownAccount> known; // by slot

    // The slot of an account of the scope, kNoSlot for any other id.
    int scopeSlotOf(qint64 id) const
    {
        const int slot = idSlots.slotOf(id);
        return slot != kNoSlot && known[static_cast<size_t>(slot)].inScope ? slot : kNoSlot;
    }
    bool contains(qint64 id) const { return scopeSlotOf(id) != kNoSlot; }

    // The account's normalised currency, none for an unknown account.
    const std::optional<QString>& currencyOf(qint64 id) const
    {
        static const std::optional<QString> none;
        const int slot = idSlots.slotOf(id);
        return slot == kNoSlot ? none : known[static_cast<size_t>(slot)].currency;
    }
};

TrendScope resolveTrendScope(const std::vector<TrendAccount>& accounts, const AssetTrendFilter& filter,
                             const ledger::RateTable& rateTable, bool useOriginalCurrency)
{
    TrendScope scope(accounts);
    std::vector<bool> named(scope.known.size(), false);
    for (const TrendAccount& a : accounts) {
        const auto slot = static_cast<size_t>(scope.idSlots.slotOf(a.id));
        if (!named[slot]) {
            named[slot] = true;
            scope.known[slot].currency = ledger::normalizeCurrency(a.currency);
        }
        if (filter.matches(a)) {
            scope.accounts.push_back(&a);
            if (a.id != ledger::kNoAccount)
                scope.known[slot].inScope = true;
        }
    }
    if (filter.kind() == AssetTrendFilter::Kind::singleAsset && !scope.accounts.empty())
        scope.single = scope.accounts.front();
    scope.display = rateTable.anchor();
    if (useOriginalCurrency && scope.single) {
        if (const auto c = ledger::normalizeCurrency(scope.single->currency))
            scope.display = *c;
    }
    return scope;
}

// Whether a record can move an account of the scope: it has a time, names
// an account of the scope, and is no announced advance or bill instalment
// (those move none).
bool isRelevantRecord(const TrendEntry& r, const TrendScope& scope)
{
    if (r.recordTime < 1 || r.type == ledger::RecordType::advanceIncome || r.type == ledger::RecordType::billInstallment
        || r.type == ledger::RecordType::advanceExpense)
        return false;
    return scope.contains(r.assetId) || scope.contains(r.fromAssetId) || scope.contains(r.toAssetId);
}

// The records that move an account of the scope, with the billing start
// days of their books.
struct RelevantRecords {
    std::vector<const TrendEntry*> records;
    std::set<int> startDays;
};

RelevantRecords selectRelevantRecords(std::span<const TrendEntry> records, const TrendScope& scope,
                                      const std::map<qint64, int>& bookStartDays)
{
    // Every book's start day normalised once, by book slot; a book without
    // a row starts on day 1.
    std::vector<qint64> books;
    std::vector<int> bookDays;
    for (const auto& [book, day] : bookStartDays) {
        books.push_back(book);
        bookDays.push_back(normalizeTrendStartDay(day));
    }
    const IdSlots bookSlots(books);
    const int noBookDay = normalizeTrendStartDay(std::nullopt);
    std::bitset<kLastTrendStartDay + 1> seenDays;

    RelevantRecords relevant;
    relevant.records.reserve(records.size());
    for (const TrendEntry& r : records) {
        if (!isRelevantRecord(r, scope))
            continue;
        relevant.records.push_back(&r);
        const int book = bookSlots.slotOf(r.accountBookId);
        seenDays.set(static_cast<size_t>(book == kNoSlot ? noBookDay : bookDays[static_cast<size_t>(book)]));
    }
    for (int day = 0; day <= kLastTrendStartDay; ++day) {
        if (seenDays.test(static_cast<size_t>(day)))
            relevant.startDays.insert(day);
    }
    return relevant;
}

// Every book starts its months on day 1 (or there is no book): then so does
// the trend, whatever books its records name (a book without a row counts
// as day 1 too), and the records need not be read to choose.
bool everyBookStartsOnDayOne(const std::map<qint64, int>& bookStartDays)
{
    return std::all_of(bookStartDays.begin(), bookStartDays.end(),
                       [](const auto& book) { return normalizeTrendStartDay(book.second) == 1; });
}

// The start day of the trend's months: the one start day of the records'
// books; else the current book's; else the one start day of all books; else 1.
int chooseTrendStartDay(const std::set<int>& recordStartDays, std::optional<qint64> currentBookId,
                        const std::map<qint64, int>& bookStartDays)
{
    if (recordStartDays.size() == 1)
        return *recordStartDays.begin();
    if (!currentBookId || bookStartDays.find(*currentBookId) == bookStartDays.end()) {
        std::set<int> all;
        for (const auto& [book, day] : bookStartDays)
            all.insert(normalizeTrendStartDay(day));
        return all.size() == 1 ? *all.begin() : 1;
    }
    return normalizeTrendStartDay(bookStartDays.at(*currentBookId));
}

int yearOfMonth(MonthIndex index) { return static_cast<int>(index >= 0 ? index / 12 : -((-index + 11) / 12)); }

// The movements of the scope booked into billing months.
class TrendLedger {
public:
    TrendLedger(const TrendScope& scope, int startDay, const ledger::RateTable& rateTable)
        : m_scope(scope), m_monthCache(startDay), m_amounts(rateTable, scope.display),
          m_latestTime(scope.known.size(), 0)
    {}

    const std::map<MonthIndex, MonthData>& months() const { return m_months; }
    const std::set<int>& dataYears() const { return m_dataYears; }

    // The month holding `timeMs`, marked as having data.
    MonthData& monthAt(qint64 timeMs)
    {
        const MonthIndex index = m_monthCache.monthOf(timeMs);
        if (m_lastMonth && index == m_lastIndex)
            return *m_lastMonth;
        m_dataYears.insert(yearOfMonth(index));
        MonthData& m = m_months[index];
        m.hasData = true;
        m_lastIndex = index;
        m_lastMonth = &m;
        return m;
    }

    // Books `amount` into (Movement::in) or out of (Movement::out) the
    // account of a scope slot (nothing for 0 or kNoSlot); a record time
    // above 0 becomes the account's latest movement.
    void book(MonthData& month, int scopeSlot, const BigInt& amount, Movement movement, qint64 recordTime)
    {
        if (scopeSlot == kNoSlot || amount.is_zero())
            return;
        const auto slot = static_cast<size_t>(scopeSlot);
        if (month.netDeltas.empty())
            month.netDeltas.resize(m_scope.known.size());
        if (movement == Movement::in)
            month.netDeltas[slot] += amount;
        else
            month.netDeltas[slot] -= amount;
        if (recordTime > m_latestTime[slot])
            m_latestTime[slot] = recordTime;
    }

    // The sum of what was booked on the account of a scope slot so far (0
    // for kNoSlot).
    BigInt runningTotal(int scopeSlot) const
    {
        BigInt total = 0;
        if (scopeSlot == kNoSlot)
            return total;
        for (const auto& [index, month] : m_months) {
            if (!month.netDeltas.empty())
                total += month.netDeltas[static_cast<size_t>(scopeSlot)];
        }
        return total;
    }

    // The latest record time booked on the account of a scope slot, 0 when
    // none (or kNoSlot).
    qint64 latestTime(int scopeSlot) const
    {
        return scopeSlot == kNoSlot ? 0 : m_latestTime[static_cast<size_t>(scopeSlot)];
    }

    // One record's movements of the scope's accounts, by its type.
    void bookRecord(const TrendEntry& r);

private:
    // Adds `m` to the month's outflow or inflow and books it on the slot.
    void addMovement(MonthData& month, int slot, const BigInt& m, Movement movement, qint64 recordTime);
    // A one-account record whose amount may be negative: a negative amount
    // counts on the other side of the month (addBySign).
    void bookSigned(MonthData& month, const TrendEntry& r, qint64 account, Movement movement);
    // A one-account record that moves its amount in one direction.
    void bookMovement(MonthData& month, const TrendEntry& r, qint64 account, Movement movement);
    // Out of the source account, into the target; nothing for a transfer to
    // the same account.
    void bookTransfer(MonthData& month, const TrendEntry& r);
    // A loan record: the fund account moves `fundMovement` in the fund's
    // currency (else the loan's), the loan account the other way in its
    // own currency (else the fund's), on the principal side.
    void bookLoanPair(MonthData& month, const TrendEntry& r, qint64 fundAccount, qint64 loanAccount,
                      Movement fundMovement);
    // The record's amount for the account of a scope slot, in that
    // account's currency rules.
    BigInt amountOf(int scopeSlot, const TrendEntry& r, bool fromSide = false) const
    {
        return m_amounts.amountOf(m_scope.known[static_cast<size_t>(scopeSlot)].currency, r, false, fromSide);
    }
    BigInt amountOf(const std::optional<QString>& currency, const TrendEntry& r, bool debtPrincipalSide = false) const
    {
        return m_amounts.amountOf(currency, r, debtPrincipalSide, false);
    }

    const TrendScope& m_scope;
    LocalMonthCache m_monthCache;
    TrendAmountRule m_amounts;
    std::map<MonthIndex, MonthData> m_months;
    std::set<int> m_dataYears;
    std::vector<qint64> m_latestTime; // by slot
    MonthIndex m_lastIndex = 0;
    MonthData* m_lastMonth = nullptr;
};

// Adds a signed amount to the named side of the month, or its magnitude to
// the other side when negative.
void addBySign(MonthData& month, const BigInt& m, bool toOutflow)
{
    BigInt& named = toOutflow ? month.outflow : month.inflow;
    BigInt& other = toOutflow ? month.inflow : month.outflow;
    if (m >= 0)
        named += m;
    else
        other += -m;
}

void TrendLedger::bookRecord(const TrendEntry& r)
{
    MonthData& month = monthAt(r.recordTime);
    switch (r.type) {
    case ledger::RecordType::expense:
    case ledger::RecordType::fee:
    case ledger::RecordType::installmentPrincipal: bookSigned(month, r, r.assetId, Movement::out); break;
    case ledger::RecordType::income:
    case ledger::RecordType::reimbursementReceipt:
    case ledger::RecordType::depositInterest: bookSigned(month, r, r.assetId, Movement::in); break;
    case ledger::RecordType::transfer: bookTransfer(month, r); break;
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::balanceAdjustment:
        bookSigned(month, r, r.fromAssetId != ledger::kNoAccount ? r.fromAssetId : r.assetId,
                   r.type == ledger::RecordType::reimbursableExpense ? Movement::out : Movement::in);
        break;
    case ledger::RecordType::borrowing:
    case ledger::RecordType::collection:
        // The money arrives on the fund account; the debt account gives it.
        bookLoanPair(month, r, r.toAssetId, r.fromAssetId, Movement::in);
        break;
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment: bookLoanPair(month, r, r.fromAssetId, r.toAssetId, Movement::out); break;
    case ledger::RecordType::loanInterest:
        if (r.subType == ledger::RecordSubType::outgoing)
            bookMovement(month, r, r.fromAssetId, Movement::out);
        else if (r.subType == ledger::RecordSubType::incoming)
            bookMovement(month, r, r.toAssetId, Movement::in);
        break;
    case ledger::RecordType::reimbursementDifference:
        if (r.subType == ledger::RecordSubType::outgoing)
            bookMovement(month, r, r.assetId, Movement::out);
        else if (r.subType == ledger::RecordSubType::incoming)
            bookMovement(month, r, r.assetId, Movement::in);
        break;
    default: break;
    }
}

void TrendLedger::addMovement(MonthData& month, int slot, const BigInt& m, Movement movement, qint64 recordTime)
{
    (movement == Movement::out ? month.outflow : month.inflow) += m;
    book(month, slot, m, movement, recordTime);
}

void TrendLedger::bookSigned(MonthData& month, const TrendEntry& r, qint64 account, Movement movement)
{
    const int slot = m_scope.scopeSlotOf(account);
    if (slot == kNoSlot)
        return;
    const BigInt m = amountOf(slot, r);
    addBySign(month, m, movement == Movement::out);
    book(month, slot, m, movement, r.recordTime);
}

void TrendLedger::bookMovement(MonthData& month, const TrendEntry& r, qint64 account, Movement movement)
{
    if (const int slot = m_scope.scopeSlotOf(account); slot != kNoSlot)
        addMovement(month, slot, amountOf(slot, r), movement, r.recordTime);
}

void TrendLedger::bookTransfer(MonthData& month, const TrendEntry& r)
{
    if (r.fromAssetId == r.toAssetId)
        return;
    if (const int slot = m_scope.scopeSlotOf(r.fromAssetId); slot != kNoSlot)
        addMovement(month, slot, amountOf(slot, r, true), Movement::out, r.recordTime);
    if (const int slot = m_scope.scopeSlotOf(r.toAssetId); slot != kNoSlot)
        addMovement(month, slot, amountOf(slot, r), Movement::in, r.recordTime);
}

void TrendLedger::bookLoanPair(MonthData& month, const TrendEntry& r, qint64 fundAccount, qint64 loanAccount,
                               Movement fundMovement)
{
    const std::optional<QString>& fundCurrency =
        m_scope.currencyOf(fundAccount) ? m_scope.currencyOf(fundAccount) : m_scope.currencyOf(loanAccount);
    if (const int slot = m_scope.scopeSlotOf(fundAccount); slot != kNoSlot)
        addMovement(month, slot, amountOf(fundCurrency, r), fundMovement, r.recordTime);
    if (const int slot = m_scope.scopeSlotOf(loanAccount); slot != kNoSlot) {
        const std::optional<QString>& loanCurrency =
            m_scope.currencyOf(loanAccount) ? m_scope.currencyOf(loanAccount) : fundCurrency;
        const Movement loanMovement = fundMovement == Movement::in ? Movement::out : Movement::in;
        addMovement(month, slot, amountOf(loanCurrency, r, true), loanMovement, r.recordTime);
    }
}

// The movements no record carries: recordless fixed deposits flow into their
// account, and a settled loan account with nothing left closes its running
// total at its settlement time (else at its latest movement).
void bookAccountMovements(TrendLedger& ledger, const TrendScope& scope, const ledger::RateTable& rateTable)
{
    for (const TrendAccount* a : scope.accounts) {
        const int slot = scope.scopeSlotOf(a->id);
        const QString code = ledger::normalizeCurrency(a->currency).value_or(rateTable.anchor());
        for (const deposit::RecordlessAnchor& deposit : deposit::recordlessFixedDepositAnchors(a->fixedDepositInfo)) {
            const BigInt amount = code == scope.display ? deposit.amountMinor
                                                        : rateTable.convert(deposit.amountMinor, code, scope.display);
            if (amount <= 0)
                continue;
            MonthData& month = ledger.monthAt(deposit.timeMs);
            month.inflow += amount;
            ledger.book(month, slot, amount, Movement::in, 0);
        }
        if (a->type == ledger::kLoanAccountType && a->status == ledger::kAccountSettled && a->balanceMinor == 0) {
            const BigInt n = ledger.runningTotal(slot);
            const bool closes = (a->subType == ledger::kLoanSubTypeBorrowed && n < 0)
                || (a->subType == ledger::kLoanSubTypeLent && n > 0);
            if (closes) {
                qint64 time = loanSettledAtMs(a->loanInfo).value_or(0);
                if (time < 1)
                    time = ledger.latestTime(slot);
                if (time >= 1) {
                    MonthData& month = ledger.monthAt(time);
                    month.settlement += -n;
                    ledger.book(month, slot, n, Movement::out, 0);
                }
            }
        }
    }
}

// The series of a scope without any movement: the anchor value over the
// selected year's twelve months, or over the first three months of the
// current year.
std::vector<TrendPoint> flatTrendSeries(const BigInt& anchor, std::optional<int> selectedYear, int currentYear)
{
    std::vector<TrendPoint> points;
    const int year = selectedYear.value_or(currentYear);
    const int count = selectedYear ? 12 : 3;
    for (int m = 1; m <= count; ++m) {
        TrendPoint p;
        p.year = year;
        p.month = m;
        p.key = monthKeyText(static_cast<qint64>(year) * 12 + m - 1);
        p.balanceMinor = anchor;
        points.push_back(std::move(p));
    }
    return points;
}

// The value of every month with data, rebuilt backwards from today: per
// account for a several-account scope (so the perspective splits assets and
// liabilities per month), from the anchor and the month flows for one account.
std::map<MonthIndex, BigInt> reconstructMonthValues(const std::map<MonthIndex, MonthData>& months,
                                                    const TrendScope& scope, AssetTrendPerspective perspective,
                                                    const ledger::RateTable& rateTable, const BigInt& anchor)
{
    std::map<MonthIndex, BigInt> values;
    if (!scope.single) {
        // Today's value of every account of the scope, by slot.
        std::vector<BigInt> current(scope.known.size());
        std::vector<size_t> scopeSlots;
        scopeSlots.reserve(scope.accounts.size());
        for (const TrendAccount* a : scope.accounts) {
            const auto slot = static_cast<size_t>(scope.idSlots.slotOf(a->id));
            scopeSlots.push_back(slot);
            BigInt v = rateTable.convert(a->balanceMinor, a->currency, scope.display);
            current[slot] = a->isBorrowedLoan() ? BigInt(-v) : v;
        }
        for (auto it = months.rbegin(); it != months.rend(); ++it) {
            if (!it->second.hasData)
                continue;
            BigInt assets = 0;
            BigInt liabilities = 0;
            for (const size_t slot : scopeSlots) {
                const BigInt& v = current[slot];
                if (v > 0)
                    assets += v;
                else if (v < 0)
                    liabilities -= v;
            }
            values[it->first] = perspectiveValue(perspective, assets, liabilities);
            const std::vector<BigInt>& deltas = it->second.netDeltas;
            for (size_t slot = 0; slot < deltas.size(); ++slot)
                current[slot] -= deltas[slot];
        }
        return values;
    }
    BigInt running = anchor;
    const bool borrowed = scope.single->isBorrowedLoan();
    for (auto it = months.rbegin(); it != months.rend(); ++it) {
        if (!it->second.hasData)
            continue;
        values[it->first] = running;
        const BigInt k = it->second.inflow - it->second.outflow + it->second.settlement;
        running = borrowed ? BigInt(running + k) : BigInt(running - k);
    }
    return values;
}

// One point per month from January of the first year to December of the
// last; months without data after the first with data carry its value.
std::vector<TrendPoint> monthlyTrendPoints(const std::map<MonthIndex, MonthData>& months,
                                           const std::map<MonthIndex, BigInt>& values, int firstYear, int lastYear)
{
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
        if (it != months.end() && it->second.hasData) {
            p.balanceMinor = values.at(index);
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
    return points;
}

// The returned series: for a selected year its twelve months; for all time
// the months from the first to the last with data, padded to three points
// with carried values. Flow rows are the unpadded points, newest first.
void selectTrendSeries(AssetTrendResult& result, const std::vector<TrendPoint>& points, std::optional<int> selectedYear)
{
    if (selectedYear) {
        const QString prefix = QString::number(*selectedYear).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-');
        for (const TrendPoint& p : points) {
            if (p.key.startsWith(prefix))
                result.points.push_back(p);
        }
        result.flowRows.assign(result.points.rbegin(), result.points.rend());
        return;
    }
    size_t first = 0;
    size_t last = points.size();
    while (first < points.size() && !points[first].hasData)
        ++first;
    while (last > first && !points[last - 1].hasData)
        --last;
    std::vector<TrendPoint> series(points.begin() + static_cast<std::ptrdiff_t>(first),
                                   points.begin() + static_cast<std::ptrdiff_t>(last));
    result.flowRows.assign(series.rbegin(), series.rend());
    while (!series.empty() && series.size() < 3) {
        const TrendPoint& prev = series.back();
        const qint64 index = static_cast<qint64>(prev.year) * 12 + prev.month;
        TrendPoint pad;
        pad.key = monthKeyText(index);
        pad.year = static_cast<int>(index / 12);
        pad.month = static_cast<int>(index % 12) + 1;
        pad.balanceMinor = prev.balanceMinor;
        pad.isCarriedForward = true;
        pad.isPadding = true;
        series.push_back(std::move(pad));
    }
    result.points = std::move(series);
}

} // namespace

AssetTrendResult computeAssetTrend(const std::vector<TrendAccount>& accounts, std::optional<qint64> currentBookId,
                                   const std::map<qint64, int>& bookStartDays, const AssetTrendFilter& filter,
                                   AssetTrendPerspective perspective, const ledger::RateTable& rateTable,
                                   std::span<const ledger::LedgerEntry> records, std::optional<int> selectedYear,
                                   bool useOriginalCurrency, std::optional<qint64> nowMs)
{
    std::vector<TrendEntry> entries;
    entries.reserve(records.size());
    for (const ledger::LedgerEntry& r : records)
        entries.push_back(trendEntryOf(r));
    return computeAssetTrend(accounts, currentBookId, bookStartDays, filter, perspective, rateTable, entries,
                             selectedYear, useOriginalCurrency, nowMs);
}

AssetTrendResult computeAssetTrend(const std::vector<TrendAccount>& accounts, std::optional<qint64> currentBookId,
                                   const std::map<qint64, int>& bookStartDays, const AssetTrendFilter& filter,
                                   AssetTrendPerspective perspective, const ledger::RateTable& rateTable,
                                   std::span<const TrendEntry> records, std::optional<int> selectedYear,
                                   bool useOriginalCurrency, std::optional<qint64> nowMs)
{
    const TrendScope scope = resolveTrendScope(accounts, filter, rateTable, useOriginalCurrency);
    AssetTrendResult result;
    result.isCreditView = (scope.single && scope.single->isCredit())
        || (filter.kind() == AssetTrendFilter::Kind::category && filter.categoryValue() == ledger::kCreditAccountType);
    result.currencySymbol = currencySymbolOf(scope.display);
    const BigInt anchor = computeTrendAnchor(accounts, filter, perspective, rateTable, useOriginalCurrency);
    const int currentYear =
        QDateTime::fromMSecsSinceEpoch(nowMs.value_or(QDateTime::currentMSecsSinceEpoch()), Qt::LocalTime)
            .date()
            .year();

    // When every book starts on day 1 the records cannot change the start
    // day: they are filtered and booked in one pass instead of two.
    const bool startsOnDayOne = everyBookStartsOnDayOne(bookStartDays);
    const RelevantRecords relevant =
        startsOnDayOne ? RelevantRecords() : selectRelevantRecords(records, scope, bookStartDays);
    TrendLedger ledger(
        scope, startsOnDayOne ? 1 : chooseTrendStartDay(relevant.startDays, currentBookId, bookStartDays), rateTable);
    if (startsOnDayOne) {
        for (const TrendEntry& r : records) {
            if (isRelevantRecord(r, scope))
                ledger.bookRecord(r);
        }
    } else {
        for (const TrendEntry* r : relevant.records)
            ledger.bookRecord(*r);
    }
    bookAccountMovements(ledger, scope, rateTable);

    if (ledger.dataYears().empty()) {
        result.points = flatTrendSeries(anchor, selectedYear, currentYear);
        return result;
    }
    const std::map<MonthIndex, BigInt> values =
        reconstructMonthValues(ledger.months(), scope, perspective, rateTable, anchor);
    int firstYear = *ledger.dataYears().begin();
    int lastYear = std::max(*ledger.dataYears().rbegin(), currentYear);
    if (selectedYear) {
        firstYear = std::min(firstYear, *selectedYear);
        lastYear = std::max(lastYear, *selectedYear);
    }
    selectTrendSeries(result, monthlyTrendPoints(ledger.months(), values, firstYear, lastYear), selectedYear);
    return result;
}

} // namespace zm::report
