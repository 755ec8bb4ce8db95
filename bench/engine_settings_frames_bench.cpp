// The recognition engine settings page in the running application at
// 1280 × 800 on the generated ledger, with AI parsing switched on and the
// DeepSeek preset filled in. A frame is timed to the swap of the first frame
// synchronised with the awaited state (BenchApp::armFrameProbe).
//
//   baseUrlKeystroke/ours        one key press in the "Base URL 地址" field
//                                (a character typed, then taken back) until
//                                the frame that shows the preset tile's
//                                label recomputed ("选择预设", "DeepSeek")
//   baseUrlKeystroke/baseline    one frame painting the whole page as it
//                                stands (an opaque cover over it hidden;
//                                budget 1.2x)
//   baseUrlKeystroke/clearColourFrame  one frame of the window's clear colour
//                                nudged, for comparison
//
// The page's keys would go to a credential store in memory (no keyring in a
// benchmark); nothing is saved here.
#include "bench_app.h"
#include "bench_async.h"

#include "platform/credential_store.h"
#include "features/integrations/ocr_ai_settings_notifier.h"
#include "features/backup/backup_public.h"

#include <QKeyEvent>

namespace {

using namespace zm;

constexpr int kIterations = 20;

bench::BenchApp* g_app = nullptr;
integrations::OcrAiSettingsNotifier* g_vm = nullptr;
QQuickItem* g_field = nullptr;
bool g_typed = false;

QString presetLabel()
{
    QQuickItem* label = g_app->item(QStringLiteral("ocr_ai_preset_picker_button_value"));
    return label ? label->property("text").toString() : QString();
}

// One key press and release on the window, delivered to the focused field.
void pressKey(Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(g_app->window(), &press);
    QCoreApplication::sendEvent(g_app->window(), &release);
}

void keystroke(benchmark::State& state)
{
    for (auto _ : state) {
        // Alternately a character that breaks the preset's match and the
        // backspace that restores it.
        const QString expected = g_typed ? QStringLiteral("DeepSeek") : QStringLiteral("选择预设");
        g_app->armFrameProbe([expected] { return presetLabel() == expected; });
        const qint64 start = g_app->nowNs();
        if (g_typed)
            pressKey(Qt::Key_Backspace, QString());
        else
            pressKey(Qt::Key_X, QStringLiteral("x"));
        const qint64 swapped = g_app->waitForArmedFrame();
        if (swapped < 0) {
            state.SkipWithError("the preset label did not follow the keystroke");
            return;
        }
        g_typed = !g_typed;
        state.SetIterationTime(double(swapped - start) / 1e9);
        bench::settle(20);
    }
}

void wholeFrame(benchmark::State& state, bool clearColour)
{
    for (auto _ : state) {
        const qint64 ns = clearColour ? g_app->oneFrameNs() : g_app->uncoveredFrameNs();
        if (ns < 0) {
            state.SkipWithError("no frame of the page");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        bench::settle(20);
    }
}
void wholePageFrame(benchmark::State& state) { wholeFrame(state, false); }
void clearColourFrame(benchmark::State& state) { wholeFrame(state, true); }

} // namespace

BENCHMARK(keystroke)
    ->Name("baseUrlKeystroke/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(wholePageFrame)
    ->Name("baseUrlKeystroke/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(clearColourFrame)
    ->Name("baseUrlKeystroke/clearColourFrame")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        g_app->container().setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        g_app->router().openDialog(QStringLiteral("/automation/ocr-settings"));
        if (!bench::spinUntil([] { return g_app->item(QStringLiteral("ocr_config_dialog")) != nullptr; }))
            return "the engine settings page did not open";
        g_vm = g_app->item(QStringLiteral("ocr_config_dialog"))->findChild<integrations::OcrAiSettingsNotifier*>();
        if (!g_vm || !bench::spinUntil([] { return g_vm->storedConfigsLoaded(); }))
            return "the engine settings page did not load";
        g_vm->setAiEnabled(true);
        g_vm->pickAiPreset(QStringLiteral("deepseek"));
        if (!bench::spinUntil([] { return presetLabel() == QStringLiteral("DeepSeek"); }))
            return "the DeepSeek preset did not show";
        g_field = g_app->item(QStringLiteral("ocr_ai_baseurl_input"));
        if (!g_field)
            return "the base address field is missing";
        // The field and the preset tile in sight, as a user types there.
        for (QQuickItem* p = g_field->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto* content = p->property("contentItem").value<QQuickItem*>();
            p->setProperty("contentY", g_field->mapToItem(content, QPointF(0, 0)).y() - 160);
            break;
        }
        g_field->forceActiveFocus();
        g_field->setProperty("cursorPosition", g_field->property("text").toString().size());
        bench::spinUntil([] { return g_app->container().isIdle(); });
        bench::settle(500);
        return std::nullopt;
    });
}
