// One key press on the record editor's keypad, through the running screen to
// the frame that shows the new amount and the converted line, measured in
// the screen's own process (the whole application at 1280 × 800, the editor
// opened by Ctrl+N as a desktop dialog, its keypad panel open and the bill
// in a foreign currency so that the converted line is drawn too).
//
//   editor/keypad_press_to_frame/ours      press + release of "5" → next frame
//   editor/keypad_press_to_frame/baseline  the same scene drawn again (the
//                                          window's clear colour nudged, as a
//                                          frame with no change is not drawn)
//
// The budget is 16 ms per press (one frame at 60 Hz).
#include "app/app_root.h"
#include "app/app_setup.h"
#include "bench_async.h"
#include "bench_support.h"
#include "features/framework/app_scope.h"
#include "features/record_editor/editor_state.h"
#include "main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>

#include <QCoro/QCoroTask>

#include <optional>

using namespace zm;

namespace {

QQuickItem* findItem(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (auto* item = qobject_cast<QQuickItem*>(root); item && root->objectName() == name)
        return item;
    for (QObject* child : root->children())
        if (QQuickItem* found = findItem(child, name))
            return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findItem(child, name))
                return found;
    return nullptr;
}

// Processes events until `done` holds or `ms` pass; returns `done()`.
bool spinUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Editor {
    QQmlApplicationEngine* engine = nullptr;
    AppParts parts;
    QQuickWindow* window = nullptr;
    QQuickItem* key = nullptr;
    QQuickItem* amount = nullptr;
    QQuickItem* converted = nullptr;
    QObject* model = nullptr;
    int frames = 0;
};

Editor* g_editor = nullptr;

// Presses and releases the left button on the centre of `item`.
void click(QQuickWindow* w, QQuickItem* item)
{
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(w, Qt::LeftButton, {}, p.toPoint());
}

// Starts the application and opens the editor; returns none, or the step
// that failed.
std::optional<const char*> openEditor(Editor& e)
{
    e.engine = new QQmlApplicationEngine;
    prepareEngine(*e.engine);
    e.parts = assembleApplication(e.engine, e.engine);
    e.engine->load(QUrl(QStringLiteral("qrc:/Zorvelmoor/Main.qml")));
    if (e.engine->rootObjects().isEmpty())
        return "the main window did not load";
    e.window = qobject_cast<QQuickWindow*>(e.engine->rootObjects().constFirst());
    attachMainWindow(e.parts, e.window);
    e.window->resize(1280, 800);
    e.window->show();
    QObject::connect(e.window, &QQuickWindow::frameSwapped, e.window, [&e] { ++e.frames; });
    if (!spinUntil([&] { return findItem(e.window, QStringLiteral("desktop-sidebar")) != nullptr; }))
        return "the desktop shell did not show";
    // A second currency for the bill, written through the application's own
    // database before the editor opens, so the currency list it follows
    // hears of the row (a write to the file from outside would not reach it).
    try {
        const DatabasePtr database = bench::block(e.parts.scope->container()->read(databaseProvider));
        bench::block(database->write([](db::Connection& c) {
            return c.execute(
                QStringLiteral("INSERT OR IGNORE INTO currency (code, name, symbol, type, rate_to_anchor, anchor_code, "
                               "rate_refresh_time, enable) VALUES ('USD', '美元', '$', 0, '7.1', 'CNY', 0, 1)"));
        }));
    } catch (...) {
        return "the second currency could not be written";
    }
    QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("n"));
    QCoreApplication::sendEvent(e.window, &ctrlN);
    if (!spinUntil([&] { return findItem(e.window, QStringLiteral("editor-category-grid")) != nullptr; }))
        return "Ctrl+N opened no editor";
    QQuickItem* page = findItem(e.window, QStringLiteral("record-editor-page"));
    e.model = page->property("editorModel").value<QObject*>();
    if (!spinUntil([&] { return !e.model->property("progress").value<editor::EditorProgress>().loading; }))
        return "the editor did not finish loading";
    e.model->setProperty("desktopKeypadPanelOpen", true);
    // A bill in a foreign currency: the dock draws the converted line.
    for (const QVariant& v : e.model->property("currencies").toList()) {
        const QString code = v.toMap().value(QStringLiteral("code")).toString();
        if (code != u"CNY") {
            QMetaObject::invokeMethod(e.model, "selectSourceCurrency", Q_ARG(QString, code));
            break;
        }
    }
    if (!spinUntil([&] { return findItem(e.window, QStringLiteral("keypad-5")) != nullptr; }))
        return "the keypad did not open";
    e.key = findItem(e.window, QStringLiteral("keypad-5"));
    e.amount = findItem(e.window, QStringLiteral("amount"));
    e.converted = findItem(e.window, QStringLiteral("converted-line"));
    spinUntil([] { return false; }, 300);
    if (!e.key || !e.amount)
        return "the keypad or the amount is missing";
    if (!e.converted || !e.converted->isVisible())
        return "the converted line is not shown";
    return std::nullopt;
}

// Waits for the next swapped frame after `act`; returns the elapsed ns.
qint64 timeToFrame(Editor& e, const std::function<void()>& act)
{
    const int before = e.frames;
    QElapsedTimer t;
    t.start();
    act();
    e.window->requestUpdate();
    spinUntil([&] { return e.frames > before; }, 2000);
    return t.nsecsElapsed();
}

void keypadPressToFrame(benchmark::State& state)
{
    Editor& e = *g_editor;
    int presses = 0;
    for (auto _ : state) {
        if (++presses % 8 == 0) {
            state.PauseTiming();
            QMetaObject::invokeMethod(e.model, "pressKey", Q_ARG(QString, QStringLiteral("CLEAR")));
            spinUntil([] { return false; }, 20);
            state.ResumeTiming();
        }
        const QString before = e.amount->property("text").toString();
        const QString convertedBefore = e.converted->property("text").toString();
        const qint64 ns = timeToFrame(e, [&] { click(e.window, e.key); });
        if (e.amount->property("text").toString() == before) {
            state.SkipWithError("the key press did not change the amount");
            break;
        }
        if (e.converted->property("text").toString() == convertedBefore) {
            state.SkipWithError("the key press did not change the converted line");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.counters["budget_ms"] = 16;
}

void idleFrame(benchmark::State& state)
{
    Editor& e = *g_editor;
    const QColor original = e.window->color();
    bool nudged = false;
    for (auto _ : state) {
        nudged = !nudged;
        const QColor colour = nudged ? original.lighter(101) : original;
        state.SetIterationTime(double(timeToFrame(e, [&] { e.window->setColor(colour); })) / 1e9);
    }
    e.window->setColor(original);
}

} // namespace

BENCHMARK(keypadPressToFrame)
    ->Name("editor/keypad_press_to_frame/ours")
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(idleFrame)
    ->Name("editor/keypad_press_to_frame/baseline")
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    Editor editor;
    if (const auto failed = openEditor(editor)) {
        std::fprintf(stderr, "the record editor did not open: %s\n", *failed);
        return 1;
    }
    g_editor = &editor;
    ::benchmark::Initialize(&argc, argv);
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    g_editor = nullptr;
    bool closed = false;
    auto closing = [](AppRoot* root, bool* done) -> QCoro::Task<> {
        co_await root->runExit();
        *done = true;
    };
    QCoro::Task<> task = closing(editor.parts.root, &closed);
    spinUntil([&] { return closed; }, 5000);
    delete editor.engine;
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    return 0;
}
