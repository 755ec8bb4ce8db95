// The integration hub in the running application at 1280 x 800 on the
// generated ledger, each pair in one run:
//
// - enable: from the MCP tab's "启用本机 MCP 服务" (the view model's change,
//   as the switch calls it) until the status card's badge reads "运行中" on
//   the UI loop, against McpServerService::setEnabled until the status
//   stream has emitted the running status, with the hub closed (target
//   1.3x). The server is switched off again, untimed, after each pass.
//
// - tester: from the link tab's "立即执行" on the addbill link it starts with
//   until its banner reads "已成功记入账单", against executeUri of the same
//   link under a fresh command id (target 1.3x). Every pass books a record.
//
// The agent server's token goes to a credential store in memory (no keyring
// in a benchmark). Each iteration reports the best of three passes (the
// machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/mcp/mcp_server_service.h"
#include "platform/credential_store.h"
#include "features/integrations/mcp_settings_notifier.h"
#include "features/integrations/url_scheme_docs.h"
#include "features/integrations/url_scheme_notifier.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/integrations/integrations_public.h"

#include <QElapsedTimer>
#include <QTcpServer>

namespace {

using namespace zm;

bench::BenchApp* g_app = nullptr;
int g_serial = 0;

bool idle()
{
    return bench::waitUntil([] { return g_app->container().isIdle(); });
}
McpServerServicePtr server() { return bench::block(g_app->container().read(mcpServerServiceProvider)); }

// The view model of the tab body named `body`.
template <typename T>
T* viewModelOf(const char* body)
{
    QQuickItem* page = g_app->item(QString::fromUtf8(body));
    return page ? page->findChild<T*>() : nullptr;
}

QString textOf(const char* name)
{
    QQuickItem* it = g_app->item(QString::fromUtf8(name));
    return it ? it->property("text").toString() : QString();
}

// Switches the server off, untimed, and waits until the status says so.
bool switchOff()
{
    McpServerServicePtr s = server();
    if (s->status().isRunning)
        bench::block(s->setEnabled(false, QStringLiteral("bench-off-%1").arg(++g_serial)));
    return bench::waitUntil([s] { return !s->status().isRunning; }) && idle();
}

bool openHubOn(const QString& location, const QString& body)
{
    if (g_app->item(QStringLiteral("external_integration_hub_page")))
        g_app->pop(QStringLiteral("external_integration_hub_page"));
    return g_app->push(location, QStringLiteral("external_integration_hub_page"))
        && bench::waitUntil([body] { return g_app->item(body) != nullptr; }) && idle();
}

void closeHub()
{
    if (g_app->item(QStringLiteral("external_integration_hub_page")))
        g_app->pop(QStringLiteral("external_integration_hub_page"));
    idle();
}

// ---- switching the server on ----

void enableOurs(benchmark::State& state)
{
    if (!switchOff() || !openHubOn(QStringLiteral("/automation/mcp"), QStringLiteral("mcp_settings_page"))) {
        state.SkipWithError("the MCP tab did not open");
        return;
    }
    auto* vm = viewModelOf<integrations::McpSettingsNotifier>("mcp_settings_page");
    if (!vm || !bench::waitUntil([vm] { return vm->loaded(); })) {
        std::fprintf(stderr, "view model %p: %s\n", static_cast<void*>(vm), vm ? qPrintable(vm->loadError()) : "");
        state.SkipWithError("the MCP tab has no configuration");
        return;
    }
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            QElapsedTimer t;
            t.start();
            vm->setServerEnabled(true);
            if (!bench::waitUntil([] { return textOf("mcp_status_badge") == QStringLiteral("运行中"); })) {
                state.SkipWithError("the badge never read 运行中");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
            if (!switchOff()
                || !bench::waitUntil([] { return textOf("mcp_status_badge") == QStringLiteral("已停止"); })) {
                state.SkipWithError("the server did not stop");
                return;
            }
        }
        state.SetIterationTime(best);
    }
    closeHub();
}

void enableBaseline(benchmark::State& state)
{
    closeHub();
    if (!switchOff()) {
        state.SkipWithError("the server did not stop");
        return;
    }
    McpServerServicePtr s = server();
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            bool emitted = false;
            const QMetaObject::Connection seen = QObject::connect(
                s.get(), &mcp::McpServerService::runtimeStatusChanged, s.get(),
                [&emitted](const mcp::McpRuntimeStatus& status) { emitted = emitted || status.isRunning; });
            QElapsedTimer t;
            t.start();
            bench::block(s->setEnabled(true, QStringLiteral("bench-on-%1").arg(++g_serial)));
            const bool ok = bench::waitUntil([&emitted] { return emitted; });
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            QObject::disconnect(seen);
            if (!ok) {
                state.SkipWithError("the status stream never emitted the running status");
                return;
            }
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
            if (!switchOff()) {
                state.SkipWithError("the server did not stop");
                return;
            }
        }
        state.SetIterationTime(best);
    }
}

// ---- one tester run ----

void testerOurs(benchmark::State& state)
{
    if (!openHubOn(QStringLiteral("/automation/url-scheme"), QStringLiteral("url_scheme_page"))) {
        state.SkipWithError("the link tab did not open");
        return;
    }
    auto* vm = viewModelOf<integrations::UrlSchemeNotifier>("url_scheme_page");
    if (!vm) {
        state.SkipWithError("the link tab has no view model");
        return;
    }
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            vm->fillTemplate(4);
            idle();
            QElapsedTimer t;
            t.start();
            vm->execute();
            if (!bench::waitUntil(
                    [] { return textOf("url_scheme_result_headline") == QStringLiteral("已成功记入账单"); })) {
                state.SkipWithError("the banner never showed the booking");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
        }
        state.SetIterationTime(best);
    }
    closeHub();
}

void testerBaseline(benchmark::State& state)
{
    closeHub();
    const capture::UrlSchemeServicePtr links = bench::block(g_app->container().read(capture::urlSchemeServiceProvider));
    const QString link = integrations::defaultTestUri();
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(
                bench::block(links->executeUri(link, QStringLiteral("bench-run-%1").arg(++g_serial))));
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
        }
        state.SetIterationTime(best);
    }
}

} // namespace

BENCHMARK(enableOurs)->Name("enable/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(testerOurs)->Name("tester/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(enableBaseline)->Name("enable/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(testerBaseline)->Name("tester/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        g_app->container().setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        // A free loopback port for the server.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        try {
            bench::block(server()->setPort(port, QStringLiteral("bench-port")));
        } catch (...) {
            return "the agent server did not take a free port";
        }
        return std::nullopt;
    });
}
