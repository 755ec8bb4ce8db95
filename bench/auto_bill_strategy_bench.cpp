// The capture strategy sheet in the running application at 1280 x 800 on the
// generated ledger, one pair in one run:
//
// - category: from a category switch of the monitored-apps page (the view
//   model's change, as the switch calls it) until the root row shows the
//   stored count again ("已启用 n 款" on the UI loop), against
//   AutoBillService::saveSettings of the same settings until the settings
//   stream has delivered them, plus the sheet's rows worked out again over
//   the delivered settings (target 1.3x). The switch goes on and off in
//   turn, so every pass stores a new document.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "platform/credential_store.h"
#include "domain/auto_bill/monitored_app_table.h"
#include "features/capture/auto_bill_strategy_notifier.h"
#include "features/capture/auto_bill_strategy_rules.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"

#include <QElapsedTimer>

namespace {

using namespace zm;

bench::BenchApp* g_app = nullptr;
int g_strategySerial = 0;

bool strategyIdle()
{
    return bench::waitUntil([] { return g_app->container().isIdle(); });
}

QString rowValue(const char* name)
{
    QQuickItem* it = g_app->item(QString::fromUtf8(name));
    return it ? it->property("valueText").toString() : QString();
}

// The stored settings as the stream has them (the defaults before any).
auto_bill::AutoBillSettings streamSettings()
{
    const fw::ProviderSnapshot s = g_app->container().snapshot(capture::autoBillSettingsProvider, false);
    return s.value.isValid() ? s.value.value<auto_bill::AutoBillSettings>() : auto_bill::AutoBillSettings();
}

// The shopping category on or off, as the sheet stores it.
auto_bill::AutoBillSettings withShopping(const auto_bill::AutoBillSettings& s, bool on)
{
    auto_bill::AutoBillSettingsChanges c;
    c.monitoredPackages = auto_bill::withAppCategory(s.effectiveMonitoredPackages(), QStringLiteral("ecommerce"), on);
    return s.copyWith(c);
}

capture::AutoBillStrategyNotifier* openSheet()
{
    if (!g_app->item(QStringLiteral("auto_bill_page"))
        && !g_app->push(QStringLiteral("/automation/auto-bill?tab=drafts"), QStringLiteral("auto_bill_page")))
        return nullptr;
    if (!strategyIdle())
        return nullptr;
    if (!g_app->item(QStringLiteral("auto_bill_strategy_sheet_body")))
        QMetaObject::invokeMethod(g_app->item(QStringLiteral("auto_bill_page")), "openStrategySettingsSheet");
    if (!bench::waitUntil([] { return g_app->item(QStringLiteral("auto_bill_strategy_sheet_body")) != nullptr; })
        || !strategyIdle())
        return nullptr;
    return g_app->item(QStringLiteral("auto_bill_strategy_sheet_body"))
        ->findChild<capture::AutoBillStrategyNotifier*>();
}

void closeSheetAndPage()
{
    if (g_app->item(QStringLiteral("auto_bill_page")))
        g_app->pop(QStringLiteral("auto_bill_page"));
    strategyIdle();
}

// The notification listener's status as the sheet reads it (unsupported
// before the host reported one).
auto_bill::AutoBillPermissionStatus listenerStatus()
{
    const fw::ProviderSnapshot s = g_app->container().snapshot(capture::notificationListenerStatusProvider, false);
    return s.value.isValid() ? s.value.value<auto_bill::AutoBillPermissionStatus>()
                             : auto_bill::AutoBillPermissionStatus::unsupported();
}

// The sheet's toggle of the shopping category until the stored settings
// came back through the stream and the root row shows what they give. (On
// a desktop without a notification listener the row shows the listener's
// state rather than the count.)
void categoryOurs(benchmark::State& state)
{
    capture::AutoBillStrategyNotifier* vm = openSheet();
    if (!vm) {
        state.SkipWithError("the strategy sheet did not open");
        return;
    }
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const auto_bill::AutoBillSettings before = streamSettings();
            const bool on = !before.effectiveMonitoredPackages().contains(QStringLiteral("com.taobao.taobao"));
            const auto_bill::AutoBillSettings next = withShopping(before, on);
            const QString expected = capture::monitoredAppsRowValue(
                auto_bill::countEnabledApps(next.effectiveMonitoredPackages()), listenerStatus());
            QElapsedTimer t;
            t.start();
            vm->toggleCategory(QStringLiteral("ecommerce"), on);
            if (!bench::waitUntil([&next, &expected] {
                    return streamSettings() == next && rowValue("auto_bill_monitored_apps_section") == expected;
                })) {
                state.SkipWithError("the row never showed the stored settings");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            strategyIdle();
        }
        state.SetIterationTime(best);
    }
    closeSheetAndPage();
}

// The root page's row values and the monitored-apps page's categories over
// `s`, as the sheet works them out from the stored settings.
QStringList sheetRowsOf(const auto_bill::AutoBillSettings& s)
{
    const QStringList effective = s.effectiveMonitoredPackages();
    const QSet<QString> monitored(effective.begin(), effective.end());
    QStringList rows{capture::promptModeLabel(s.promptMode()), auto_bill::label(s.captureStrictness()),
                     capture::voiceRowValue(s),
                     capture::monitoredAppsRowValue(auto_bill::countEnabledApps(effective),
                                                    auto_bill::AutoBillPermissionStatus::unsupported()),
                     capture::excludedKeywordsRowValue(s.excludedKeywords())};
    for (const auto_bill::AutoBillAppCategory& c : auto_bill::autoBillAppCategories()) {
        rows.append(QStringLiteral("%1/%2").arg(c.enabledOptionCount(monitored)).arg(c.options.size()));
        for (const auto_bill::AutoBillAppOption& o : c.options)
            rows.append(auto_bill::isAppOptionEnabled(o, monitored) ? o.label : QString());
    }
    return rows;
}

void categoryBaseline(benchmark::State& state)
{
    closeSheetAndPage();
    const capture::AutoBillServicePtr service = bench::block(g_app->container().read(capture::autoBillServiceProvider));
    // The stream is followed, as the sheet follows it.
    const quint64 listener = g_app->container().listen(capture::autoBillSettingsProvider.def, [] {});
    strategyIdle();
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const auto_bill::AutoBillSettings before = streamSettings();
            const bool on = !before.effectiveMonitoredPackages().contains(QStringLiteral("com.taobao.taobao"));
            const auto_bill::AutoBillSettings next = withShopping(before, on);
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(bench::block(service->configuration().saveSettings(
                QStringLiteral("bench-settings-%1").arg(++g_strategySerial), next)));
            if (!bench::waitUntil([&next] { return streamSettings() == next; })) {
                state.SkipWithError("the settings stream never delivered the save");
                return;
            }
            benchmark::DoNotOptimize(sheetRowsOf(streamSettings()));
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            strategyIdle();
        }
        state.SetIterationTime(best);
    }
    g_app->container().unlisten(listener);
}

} // namespace

BENCHMARK(categoryOurs)->Name("category/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(categoryBaseline)->Name("category/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        g_app->container().setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        return std::nullopt;
    });
}
