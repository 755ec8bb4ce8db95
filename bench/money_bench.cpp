// Balance effects and currency conversion against plain 64-bit arithmetic
// of the same values (the floor that no exact code can beat).
//
//   balanceEffects/ours       balanceEffects + netEffects of an edit, per record
//   balanceEffects/baseline   the same table over int64 into a flat array
//   rateConvert/ours          RateTable::convert (lookup, fixed-width path)
//   rateConvert/baseline      int64 multiply, divide, half-up rounding
//   rateConvertBigInt/ours    the same conversion on the big-integer path only
//   rateConvertBigInt/baseline  as rateConvert/baseline
#include "bench_support.h"
#include "domain/ledger/record_types.h"
#include "domain/ledger/rate_table.h"

#include <random>

namespace {

using namespace zm;

// Bounds the fixture and both balance loops, and is also the modulus that pairs the last record
// with the first.
constexpr size_t kRecords = 100000;
constexpr size_t kAmounts = 1000000;

struct PlainFacts {
    int type;
    int subType;
    qint64 money;
    qint64 account; // the snapshot's account amount, or money
    qint64 asset;
    qint64 from;
    qint64 to;
};

// Parallel lists: facts[i] and plain[i] describe the same record. The two benchmarks compare like
// with like only while both lists are filled together and keep their order.
struct Records {
    std::vector<ledger::LedgerEntry> facts;
    std::vector<PlainFacts> plain;
};

// Builds the records on the first call and returns the same object afterwards. Callers fetch it
// before their timing loop, so generation is not measured.
const Records& records()
{
    static const Records r = [] {
        Records out;
        // The fixed seed repeats the same records on every run. Draws are consumed in order, so
        // adding or moving one changes the values after it.
        std::mt19937_64 rng(7);
        out.facts.reserve(kRecords);
        out.plain.reserve(kRecords);
        for (size_t i = 0; i < kRecords; ++i) {
            ledger::LedgerEntry f;
            f.type = ledger::recordTypeOf(static_cast<qint64>(rng() % 18));
            // Gives -1, 0 or 1. For types 10 and 11, -1 matches neither branch in plainEffects and
            // moves nothing.
            f.subType = static_cast<int>(rng() % 3) - 1;
            const qint64 money = static_cast<qint64>(rng() % 10000000) + 1;
            f.moneyMinor = money;
            f.assetId = static_cast<qint64>(rng() % 50) + 1;
            f.fromAssetId = static_cast<qint64>(rng() % 50) + 1;
            // Next id in a ring of 50: 7 gives 8, and 50 gives 1. It never equals fromAssetId, so
            // the two sides of a transfer cannot cancel out in one slot.
            f.toAssetId = f.fromAssetId % 50 + 1;
            qint64 account = money;
            if (rng() % 4 == 0) {
                ledger::CurrencySnapshot s;
                s.sourceCurrency = QStringLiteral("USD");
                s.sourceMinor = money;
                s.accountCurrency = QStringLiteral("CNY");
                account = money * 7;
                s.accountMinor = account;
                f.curr = s;
            }
            // The plain copy is taken first because the next line moves from f.
            out.plain.push_back({int(f.type), int(f.subType), money, account, f.assetId, f.fromAssetId, f.toAssetId});
            out.facts.push_back(std::move(f));
        }
        return out;
    }();
    return r;
}

// Adds the record's balance changes to `balances`, indexed by asset id; sign -1 takes them back.
// The array must be longer than the largest id. A negative id means no account and is skipped.
void plainEffects(const PlainFacts& f, qint64 sign, qint64* balances)
{
    auto put = [&](qint64 id, qint64 amount) {
        if (id >= 0 && amount != 0)
            balances[id] += sign * amount;
    };
    switch (f.type) {
    case 0:
    case 12:
    case 14: put(f.asset, -f.account); break;
    case 1:
    case 15:
    case 17: put(f.asset, f.account); break;
    // The source loses the money and the target gains the account amount: money 100 with a
    // snapshot of 700 gives -100 on from and +700 on to.
    case 2:
        put(f.from, -f.money);
        put(f.to, f.account);
        break;
    case 3: put(f.from == -1 ? f.asset : f.from, -f.account); break;
    case 4: put(f.from, f.money); break;
    case 5:
    case 8: put(f.to, f.money); break;
    case 6:
    case 7: put(f.from, -f.money); break;
    case 10:
        if (f.subType == 0)
            put(f.from, -f.money);
        else if (f.subType == 1)
            put(f.to, f.money);
        break;
    case 11:
        if (f.subType == 0)
            put(f.asset, -f.account);
        else if (f.subType == 1)
            put(f.asset, f.account);
        break;
    // Types 9, 13 and 16 have no case above and change no balance.
    default: break;
    }
}

void balanceEffectsOurs(benchmark::State& state)
{
    const Records& r = records();
    for (auto _ : state) {
        size_t touched = 0;
        for (size_t i = 0; i < kRecords; ++i) {
            const std::vector<ledger::AssetDelta> effects = ledger::balanceEffects(r.facts[i]);
            // Treats the next record as the edited form of this one; the modulo pairs record
            // 99,999 with record 0.
            const ledger::NetEffects net = ledger::netEffects({r.facts[i]}, {r.facts[(i + 1) % kRecords]});
            touched += effects.size() + net.size();
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}
BENCHMARK(balanceEffectsOurs)->Name("balanceEffects/ours")->Unit(benchmark::kMillisecond);

void balanceEffectsBaseline(benchmark::State& state)
{
    const Records& r = records();
    for (auto _ : state) {
        size_t touched = 0;
        for (size_t i = 0; i < kRecords; ++i) {
            // 64 slots cover the generated ids 1 to 50. Both arrays are cleared per record, so
            // clearing counts towards the floor.
            qint64 single[64] = {};
            plainEffects(r.plain[i], 1, single);
            qint64 net[64] = {};
            // Old record out, new record in: a type 0 record of 500 on asset 3 replaced by one of
            // 300 there leaves 500 - 300 = 200 in slot 3.
            plainEffects(r.plain[i], -1, net);
            plainEffects(r.plain[(i + 1) % kRecords], 1, net);
            for (int a = 0; a < 64; ++a)
                touched += (single[a] != 0) + (net[a] != 0);
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}
BENCHMARK(balanceEffectsBaseline)->Name("balanceEffects/baseline")->Unit(benchmark::kMillisecond);

struct Conversion {
    qint64 minor;
    int from; // index into kCodes
    int to;
};

// Conversion, kRateUnits and kRateScales all use positions in this array, so the three arrays must
// keep one order.
const QString kCodes[] = {QStringLiteral("CNY"), QStringLiteral("USD"), QStringLiteral("JPY"), QStringLiteral("EUR")};
// Units and scale of each code's rate, as in the table below.
const qint64 kRateUnits[] = {1, 14, 215, 71234};
// A rate is units / 10^scale: 14 at scale 2 is 0.14, and 71234 at scale 4 is 7.1234.
const int kRateScales[] = {0, 2, 1, 4};
const qint64 kPow10[] = {1, 10, 100, 1000, 10000};

const ledger::RateTable& rateTable()
{
    static const ledger::RateTable t({{QStringLiteral("USD"), QStringLiteral("0.14")},
                                      {QStringLiteral("JPY"), QStringLiteral("21.5")},
                                      {QStringLiteral("EUR"), QStringLiteral("7.1234")}},
                                     QStringLiteral("CNY"));
    return t;
}

const std::vector<Conversion>& conversions()
{
    static const std::vector<Conversion> list = [] {
        std::vector<Conversion> out;
        out.reserve(kAmounts);
        std::mt19937_64 rng(11);
        for (size_t i = 0; i < kAmounts; ++i) {
            const int from = static_cast<int>(rng() % 4);
            int to = static_cast<int>(rng() % 4);
            // An equal pair moves to the next code (3 becomes 0), so no item converts a currency
            // to itself.
            if (to == from)
                to = (to + 1) % 4;
            // The cast comes before the subtraction, as the generator's unsigned value would wrap
            // below zero. Amounts run from -50,000,000 to 49,999,999.
            out.push_back({static_cast<qint64>(rng() % 100000000) - 50000000, from, to});
        }
        return out;
    }();
    return list;
}

// Computes minor * rate(to) / rate(from) with a single division. 100 USD to CNY is 100 * 1 * 100 =
// 10,000 over 14: 714 remainder 4, and since 8 < 14 it stays 714.
qint64 plainConvert(qint64 minor, int from, int to)
{
    // The largest product here is about 3.6e14 (50,000,000 * 71,234 * 100), well within 64 bits.
    const qint64 num = minor * kRateUnits[to] * kPow10[kRateScales[from]];
    const qint64 den = kRateUnits[from] * kPow10[kRateScales[to]];
    // Working on the magnitude rounds halves away from zero: 25 CNY to USD is 350 / 100 and gives
    // 4, and -25 gives -4.
    const qint64 mag = num < 0 ? -num : num;
    qint64 q = mag / den;
    if (2 * (mag % den) >= den)
        ++q;
    return num < 0 ? -q : q;
}

void rateConvertOurs(benchmark::State& state)
{
    const ledger::RateTable& t = rateTable();
    const auto& list = conversions();
    for (auto _ : state) {
        BigInt sum = 0;
        for (const Conversion& c : list)
            sum += t.convert(BigInt(c.minor), kCodes[c.from], kCodes[c.to]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAmounts));
}
BENCHMARK(rateConvertOurs)->Name("rateConvert/ours")->Unit(benchmark::kMillisecond);

void rateConvertBaseline(benchmark::State& state)
{
    const auto& list = conversions();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const Conversion& c : list)
            sum += plainConvert(c.minor, c.from, c.to);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAmounts));
}
BENCHMARK(rateConvertBaseline)->Name("rateConvert/baseline")->Unit(benchmark::kMillisecond);
// Registers the same function under a second name, so the big-integer run has a baseline with its
// own prefix.
BENCHMARK(rateConvertBaseline)->Name("rateConvertBigInt/baseline")->Unit(benchmark::kMillisecond);

// Repeats the steps of plainConvert in BigInt without the table lookup. The units are converted
// before the loop, so that cost is not timed.
void rateConvertBigIntOurs(benchmark::State& state)
{
    const auto& list = conversions();
    std::vector<BigInt> units;
    for (qint64 u : kRateUnits)
        units.emplace_back(u);
    for (auto _ : state) {
        BigInt sum = 0;
        for (const Conversion& c : list) {
            // The general path: products in cpp_int, rounding on the magnitude.
            const BigInt num = BigInt(c.minor) * units[static_cast<size_t>(c.to)] * powerOfTen(kRateScales[c.from]);
            const BigInt den = units[static_cast<size_t>(c.from)] * powerOfTen(kRateScales[c.to]);
            BigInt mag = num < 0 ? BigInt(-num) : num;
            BigInt q;
            BigInt rem;
            boost::multiprecision::divide_qr(mag, den, q, rem);
            if (BigInt(rem * 2) >= den)
                q += 1;
            sum += num < 0 ? BigInt(-q) : q;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAmounts));
}
BENCHMARK(rateConvertBigIntOurs)->Name("rateConvertBigInt/ours")->Unit(benchmark::kMillisecond);

} // namespace

ZM_BENCH_MAIN()
