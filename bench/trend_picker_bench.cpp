// The asset trend's scope picker over many accounts:
// - scopePicker: the picker's account rows (trendPickerAccountRows) for
//   2,000 accounts and their rows listed in another order (ours), against the
//   same rows built from accounts already paired with their rows (baseline:
//   the texts and rows alone, no pairing). Target ≤ 2×. A search of the
//   account list per account made this grow with the square of the count.
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"

#include "features/report/asset_trend_notifier.h"
#include "ui/kit/display_format.h"

#include <algorithm>
#include <random>

namespace {

using namespace zm;

constexpr int kAccounts = 2000;

struct PickerInputs {
    std::vector<report::TrendAccount> accounts;
    std::vector<db::Asset> rows; // the same accounts, shuffled, as the asset list holds them
    std::vector<const db::Asset*> paired; // rows[i] of accounts[i], for the baseline
};

const PickerInputs& inputs()
{
    static const PickerInputs in = [] {
        PickerInputs p;
        for (int i = 0; i < kAccounts; ++i) {
            report::TrendAccount a;
            a.id = 1000 + i;
            a.name = QStringLiteral("账户 %1").arg(i);
            a.type = i % 7 == 0 ? 6 : 0;
            a.balanceMinor = BigInt(123456 + i * 37);
            a.status = i % 50 == 0 ? 1 : 0;
            a.currency = i % 5 == 0 ? QStringLiteral("USD") : QStringLiteral("CNY");
            p.accounts.push_back(a);
            db::Asset r;
            r.id = a.id;
            r.name = a.name;
            r.icon = QStringLiteral("bank_%1").arg(i % 40);
            r.color = QStringLiteral("#3366%1").arg(i % 90 + 10);
            p.rows.push_back(r);
        }
        std::mt19937 rng(7);
        std::shuffle(p.rows.begin(), p.rows.end(), rng);
        for (const report::TrendAccount& a : p.accounts)
            p.paired.push_back(
                &*std::find_if(p.rows.begin(), p.rows.end(), [&](const db::Asset& r) { return r.id == a.id; }));
        return p;
    }();
    return in;
}

void scopePickerOurs(benchmark::State& state)
{
    const PickerInputs& in = inputs();
    const QSet<qint64> hidden{1005, 1010};
    bench::timeBestOf(
        state,
        [&] {
            const QList<report::TrendPickerAccount> rows =
                report::trendPickerAccountRows(in.accounts, in.rows, hidden, false);
            return size_t(rows.size());
        },
        size_t(kAccounts));
}
BENCHMARK(scopePickerOurs)->Name("scopePicker/ours")->Unit(benchmark::kMillisecond)->UseManualTime();

// The same rows, each account's row handed over with it.
void scopePickerBaseline(benchmark::State& state)
{
    const PickerInputs& in = inputs();
    const QSet<qint64> hidden{1005, 1010};
    bench::timeBestOf(
        state,
        [&] {
            QList<report::TrendPickerAccount> out;
            out.reserve(kAccounts);
            for (size_t i = 0; i < in.accounts.size(); ++i) {
                const report::TrendAccount& a = in.accounts[i];
                const db::Asset* row = in.paired[i];
                const QString symbol = a.currency == QStringLiteral("USD") ? QStringLiteral("$") : QStringLiteral("¥");
                const QString balance = hidden.contains(a.id) || a.status == 1
                    ? QStringLiteral("***")
                    : ui::formatCurrencyMinor(a.balanceMinor, symbol);
                report::TrendPickerAccount shown;
                shown.scopeKey = QStringLiteral("asset:") + QString::number(a.id);
                shown.id = a.id;
                shown.name = a.name;
                shown.hidden = a.status == 1;
                shown.subtitle = a.status == 1 ? QStringLiteral("已隐藏") : a.currency;
                shown.balanceText = balance;
                shown.iconKey = row->icon;
                shown.colorHex = row->color.value_or(QString());
                shown.type = int(a.type);
                shown.subType = int(a.subType);
                out.append(shown);
            }
            return size_t(out.size());
        },
        size_t(kAccounts));
}
BENCHMARK(scopePickerBaseline)->Name("scopePicker/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

ZM_BENCH_MAIN()
