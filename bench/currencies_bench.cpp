// Currencies on a copy of the generated 100,000-record ledger with every
// catalogue currency added (through the service's bodies), against a rate
// source on 127.0.0.1 that answers every code and moves every rate between
// passes:
//
// - syncNow: from the page's "立即同步汇率" until its list shows the new
//   rates on the UI loop, against the same fetch through the HTTP source,
//   the bare UPDATEs of the changed rates and the settings in one
//   transaction, and the bare read of the currency list.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_support.h"
#include "generated_ledger.h"

#include "../tests/support/loopback_rate_source.h"
#include "bench_async.h"
#include "data/catalog/currency_service.h"
#include "data/catalog/http_exchange_rate_provider.h"
#include "domain/catalog/currency_catalog.h"
#include "features/currencies/currencies_notifier.h"
#include "features/currencies/online_rate_providers.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <functional>

namespace {

using namespace zm;

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The rate of the catalogue's i-th code in pass `pass` (never the stored one),
// ending in 1 so that it is stored as sent (trailing zeros are dropped).
QString rateFor(int i, int pass) { return QStringLiteral("%1.%2").arg(1 + i).arg(100001 + 10 * pass); }

QMap<QString, QString> ratesFor(int pass)
{
    QMap<QString, QString> rates;
    int i = 0;
    for (const catalog::WorldCurrencySpec& spec : catalog::worldCurrencyCatalog())
        rates.insert(spec.code, rateFor(i++, pass));
    return rates;
}

test::LoopbackRateSource& rateSource()
{
    static test::LoopbackRateSource source(ratesFor(0));
    return source;
}

// The ledger with every catalogue currency and online rates pointed at the source.
const QString& ledgerCopy()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("currencies.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), p);
        auto database = db::openDatabaseFile(p);
        const QString url = rateSource().url();
        const QString failure = bench::block(database->write([url](db::Connection& c) {
            try {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                for (const catalog::WorldCurrencySpec& spec : catalog::worldCurrencyCatalog())
                    runCommandIn(c, now, freshId(),
                                 catalog::CurrencyService::saveCurrencyCommand(
                                     spec.code,
                                     catalog::CurrencyDraft{.name = spec.name,
                                                            .symbol = spec.symbol,
                                                            .rateToAnchor = QStringLiteral("0.5")}));
                runCommandIn(c, now, freshId(),
                             catalog::CurrencyService::saveOnlineRateSettingsCommand(
                                 catalog::OnlineRateSettings().copyWith(true, false, url)));
                return QString();
            } catch (const Failure& f) {
                return f.message();
            }
        }));
        if (!failure.isEmpty())
            qFatal("currency fixture: %s", qPrintable(failure));
        bench::blockVoid(database->close());
        return p;
    }();
    return path;
}

std::shared_ptr<db::AppDatabase> openLedger()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static int copies = 0;
    const QString path = dir.filePath(QStringLiteral("copy%1.sqlite").arg(++copies));
    QFile::copy(ledgerCopy(), path);
    auto database = db::openDatabaseFile(path);
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

const size_t kCodes = catalog::worldCurrencyCatalog().size();

// Runs the event loop, sleeping between events, until `done` holds, 30 s at
// most; answers `done()`.
bool waitAtMost(const std::function<bool()>& done) { return bench::waitUntil(done, 30000); }

void syncNowOurs(benchmark::State& state)
{
    auto database = openLedger();
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    container.setState(currencies::onlineRateHttpClientFactoryProvider, test::loopbackOnlyClients());
    currencies::CurrenciesNotifier vm;
    QString lastMessage;
    QObject::connect(&vm, &currencies::CurrenciesNotifier::message, &vm,
                     [&lastMessage](const QString& text) { lastMessage = text; });
    vm.setContainer(&container);
    if (!waitAtMost([&] { return vm.rows()->rows().size() >= kCodes + 1 && vm.card().enabled; })) {
        std::fprintf(stderr, "rows %zu, online %d\n", vm.rows()->rows().size(), int(vm.card().enabled));
        state.SkipWithError("the page did not show every currency with online rates on");
        return;
    }
    // The last row in page order is the largest code.
    int lastIndex = 0;
    for (int i = 0; i < int(kCodes); ++i)
        if (catalog::worldCurrencyCatalog()[size_t(i)].code > catalog::worldCurrencyCatalog()[size_t(lastIndex)].code)
            lastIndex = i;
    const QString lastCode = catalog::worldCurrencyCatalog()[size_t(lastIndex)].code;
    int pass = 0;
    bench::timeBestOf(
        state,
        [&] {
            rateSource().setRates(ratesFor(++pass));
            const QString expected = rateFor(lastIndex, pass);
            vm.syncNow();
            auto shows = [&] {
                const currencies::CurrencyRow& last = vm.rows()->rows().back();
                return !vm.card().syncing && last.code == lastCode && last.rateToAnchor == expected;
            };
            if (!waitAtMost(shows)) {
                const currencies::CurrencyRow& last = vm.rows()->rows().back();
                std::fprintf(stderr, "no new rates shown (%s %s, expected %s %s); last message: %s\n",
                             qPrintable(last.code), qPrintable(last.rateToAnchor), qPrintable(lastCode),
                             qPrintable(expected), qPrintable(lastMessage));
                return size_t(0);
            }
            return kCodes;
        },
        kCodes);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void syncNowBaseline(benchmark::State& state)
{
    auto database = openLedger();
    const catalog::OnlineRateSettings settings =
        catalog::OnlineRateSettings().copyWith(true, false, rateSource().url());
    int pass = 0;
    bench::timeBestOf(
        state,
        [&] {
            rateSource().setRates(ratesFor(++pass));
            auto source = std::make_shared<catalog::HttpExchangeRateProvider>(settings, *test::loopbackOnlyClients());
            const catalog::FetchedExchangeRates rates =
                bench::block(source->fetchRatesRelativeToBase(QStringLiteral("CNY")));
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            bench::block(database->write([rates, now](db::Connection& c) {
                for (auto it = rates.rates.cbegin(); it != rates.rates.cend(); ++it)
                    c.execute(QStringLiteral("UPDATE currency SET rate_to_anchor = ?1, rate_refresh_time = ?2 "
                                             "WHERE code = ?3"),
                              {it.value(), now, it.key()});
                c.execute(QStringLiteral("UPDATE zm_preference SET value = ?1 WHERE key = 'online_rate_settings'"),
                          {QStringLiteral("{}")});
                return 0;
            }));
            const size_t n = bench::block(
                database->read([](db::Connection& c) { return c.selectRows(db::CurrenciesTable()).size(); }));
            return n - 1;
        },
        kCodes);
    bench::blockVoid(database->close());
}

} // namespace

BENCHMARK(syncNowOurs)->Name("syncNow/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(syncNowBaseline)->Name("syncNow/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

ZM_BENCH_MAIN()
