// The whole application in the benchmark's own process, over a copy of a given ledger file, for the benchmarks whose
// cost ends at a drawn frame: starting and closing it, finding items, pushing routes, waiting for the next swapped
// frame, and one frame of the scene as it stands (the baseline a frame benchmark adds to its computation).
//
// How to time with it: bench::block (bench_async.h) waits on the application thread only; a timed wait on the database
// threads goes through bench::waitUntil, which sleeps between events (processEvents with a time limit never sleeps,
// and on two cores the polling thread takes half of the writer's core). A frame is timed to the swap of the first
// frame synchronised with the awaited state: armFrameProbe before the action, waitForArmedFrame after it, in a loop
// that sleeps. A frame that paints the whole scene is uncoveredFrameNs (an opaque cover hidden), since oneFrameNs
// nudges only the clear colour, which the software renderer barely paints under opaque items.
#pragma once

#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "app/app_root.h"
#include "app/app_setup.h"
#include "data/db/database.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace zm::bench {

// The first item named `name` under `root`: the object children, then the
// visual children that are not also object children (a visual child that is
// an object child was searched already; searching it twice doubles the walk
// at every level of the tree). Null when there is none.
inline QQuickItem* findItem(QObject* root, const QString& name)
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
            if (child->parent() != root)
                if (QQuickItem* found = findItem(child, name))
                    return found;
    return nullptr;
}

// Processes events until `done` holds or `ms` pass; returns `done()`.
// Objects released with deleteLater go too, as in the application's event
// loop: the benchmarks run outside any loop, where processEvents alone
// never deletes them, so a closed page and its view model would live on and
// keep following the providers it watched.
inline bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// Processes events for `ms`.
inline void settle(int ms)
{
    spinUntil([] { return false; }, ms);
}

// The book, category and account of the ledger's newest expense, which a
// benchmark copies into expenses of its own; all -1 when there is none.
struct ExpenseSource {
    qint64 categoryId = -1, assetId = -1, bookId = -1;
};
inline ExpenseSource newestExpenseSource(const std::shared_ptr<db::AppDatabase>& database)
{
    return block(database->read([](db::Connection& c) {
        ExpenseSource out;
        c.forEachRow(QStringLiteral("SELECT record_cat_id, asset_id, account_book_id FROM record "
                                    "WHERE type = 0 AND asset_id >= 0 ORDER BY record_time DESC LIMIT 1"),
                     {}, [&](const db::RowCursor& row) {
                         out.categoryId = row.integer(0);
                         out.assetId = row.integer(1);
                         out.bookId = row.integer(2);
                     });
        return out;
    }));
}

// The application's database file in the (test mode) data location.
inline QString appDatabaseFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("data/zorvelmoor.sqlite"));
}

class BenchApp {
public:
    // Starts the application at `width` × `height` over a copy of
    // `ledgerFile`, with the host's `messenger` when given; returns none, or
    // what failed.
    std::optional<const char*> start(const QString& ledgerFile, int width = 1280, int height = 800,
                                     embedding::Messenger* messenger = nullptr)
    {
        m_sinceStart.start();
        m_firstFrameNs = 0;
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QDir().mkpath(QFileInfo(appDatabaseFile()).absolutePath());
        if (!QFile::copy(ledgerFile, appDatabaseFile()))
            return "the ledger could not be copied into the data location";
        m_engine = new QQmlApplicationEngine;
        prepareEngine(*m_engine);
        m_parts = assembleApplication(m_engine, m_engine, messenger);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zorvelmoor/Main.qml")));
        if (m_engine->rootObjects().isEmpty())
            return "the main window did not load";
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        attachMainWindow(m_parts, m_window);
        m_window->resize(width, height);
        m_window->show();
        m_clock.start();
        QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [this] {
            ++m_frames;
            m_lastFrameNs = m_clock.nsecsElapsed();
            if (m_firstFrameNs == 0)
                m_firstFrameNs = m_sinceStart.nsecsElapsed();
            if (m_readyProbe)
                m_readyProbe();
        });
        if (!spinUntil([this] { return item(QStringLiteral("desktop-sidebar")) != nullptr; }))
            return "the desktop shell did not show";
        settle(500);
        return std::nullopt;
    }

    // Leaves the application as it leaves on a closed window, then deletes
    // the engine and the data location: the lifecycle's exit (open routes
    // closed, the exit steps, the database closed) runs to its end or to
    // its bound, where the database is closed at once. Only then does the
    // engine go: deleting it under a step still waiting (a bound of our own
    // shorter than the exit's, on a loaded machine) left that step to
    // resume over the deleted root and its database at process exit.
    void stop()
    {
        if (!m_engine)
            return;
        fw::AppLifecycle* lifecycle = m_parts.scope->lifecycle();
        bool finished = false;
        QObject::connect(lifecycle, &fw::AppLifecycle::exitFinished, m_engine, [&finished] { finished = true; });
        lifecycle->requestExit();
        spinUntil([&] { return finished; }, kExitWaitMs);
        if (!finished)
            std::fprintf(stderr, "the application's exit did not finish\n");
        delete m_engine;
        m_engine = nullptr;
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    // Called after every swapped frame from the next start() on, the first
    // frames included (a benchmark timing its first frame that shows a
    // state reads the state there).
    void setReadyProbe(std::function<void()> probe) { m_readyProbe = std::move(probe); }

    QQuickWindow* window() const { return m_window; }
    // Frames swapped so far.
    int frames() const { return m_frames; }
    // From the call of start() to the first swapped frame.
    qint64 firstFrameNs() const { return m_firstFrameNs; }
    fw::ProviderContainer& container() const { return *m_parts.scope->container(); }
    fw::AppScope* scope() const { return m_parts.scope; }
    fw::Router& router() const { return *m_parts.scope->router(); }
    // The item named `name`; the last one found is kept while it lives and
    // keeps its name, so polling a condition costs no walk of the scene.
    QQuickItem* item(const QString& name) const
    {
        if (const QPointer<QQuickItem> known = m_found.value(name);
            known && known->objectName() == name && known->window() == m_window)
            return known;
        QQuickItem* found = findItem(m_window, name);
        m_found.insert(name, found);
        return found;
    }

    // The route's page opened; false when `page` did not show.
    bool push(const QString& location, const QString& page)
    {
        router().push(location);
        return spinUntil([&] { return item(page) != nullptr; });
    }
    // The top page closed; false when `page` is still there.
    bool pop(const QString& page)
    {
        router().pop(QVariant());
        return spinUntil([&] { return item(page) == nullptr; });
    }

    // Processes events until the frame swapped after `ready()` first held;
    // false when that did not happen within the time limits (a scene that
    // did not change draws no frame).
    bool waitForFrameAfter(const std::function<bool()>& ready, int frameMs = 2000)
    {
        const int start = m_frames;
        if (!spinUntil(ready))
            return false;
        const int before = m_frames;
        m_window->requestUpdate();
        // A frame drawn in the same event pass that made `ready` hold has
        // already been counted: then no other one follows.
        return spinUntil([&] { return m_frames > before; }, before > start ? 100 : frameMs) || before > start;
    }

    // The swap time (nowNs()) of the first frame synchronised while
    // `ready()` held, counting from the call to `arm`: the frame that drew
    // the state, not a later one. Arm before the action, so that a frame the
    // action draws itself (inside a key click's event processing) counts.
    // `waitForArmedFrame` returns -1 when no such frame came within `ms`.
    void armFrameProbe(std::function<bool()> ready)
    {
        disarmFrameProbe();
        m_probeReady = std::move(ready);
        m_probeSynced = false;
        m_probeSwapNs = -1;
        m_probeSync = QObject::connect(
            m_window, &QQuickWindow::beforeSynchronizing, m_window,
            [this] {
                if (!m_probeSynced && m_probeReady())
                    m_probeSynced = true;
            },
            Qt::DirectConnection);
        m_probeSwap = QObject::connect(
            m_window, &QQuickWindow::frameSwapped, m_window,
            [this] {
                if (m_probeSynced && m_probeSwapNs < 0)
                    m_probeSwapNs = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
    }
    // Waits in an event loop that sleeps between events, so that the wait
    // itself takes no core from the threads it waits for.
    qint64 waitForArmedFrame(int ms = 5000)
    {
        if (m_probeSwapNs < 0) {
            QEventLoop loop;
            const QMetaObject::Connection quit = QObject::connect(
                m_window, &QQuickWindow::frameSwapped, &loop,
                [this, &loop] {
                    if (m_probeSwapNs >= 0)
                        loop.quit();
                },
                Qt::QueuedConnection);
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
            QObject::disconnect(quit);
        }
        const qint64 swapped = m_probeSwapNs;
        disarmFrameProbe();
        return swapped;
    }

    // Nanoseconds from hiding a plain opaque cover over the whole window to
    // the frame that shows the scene under it: one frame that paints all of
    // the scene as it stands (unlike oneFrameNs, whose clear colour lies
    // under opaque items, so that a renderer skipping covered areas paints
    // next to nothing). Returns -1 when the cover cannot be made or no frame
    // came.
    qint64 uncoveredFrameNs()
    {
        if (!m_cover) {
            QQmlComponent component(m_engine);
            component.setData("import QtQuick\nRectangle { color: \"#808080\"; z: 10000000; visible: false }", QUrl());
            m_cover = qobject_cast<QQuickItem*>(component.create());
            if (!m_cover)
                return -1;
            m_cover->setParent(m_engine);
            m_cover->setParentItem(m_window->contentItem());
        }
        m_cover->setSize(m_window->size());
        QQuickItem* cover = m_cover;
        armFrameProbe([cover] { return cover->isVisible(); });
        m_cover->setVisible(true);
        if (waitForArmedFrame(2000) < 0)
            return -1;
        settle(20);
        armFrameProbe([cover] { return !cover->isVisible(); });
        const qint64 start = m_clock.nsecsElapsed();
        m_cover->setVisible(false);
        const qint64 swapped = waitForArmedFrame(2000);
        return swapped < 0 ? -1 : swapped - start;
    }

    // The clock of the frame times: nanoseconds since the application started.
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    // When the last frame was swapped (nowNs()).
    qint64 lastFrameNs() const { return m_lastFrameNs; }

    // Nanoseconds of one frame of the scene as it stands (the window's clear
    // colour nudged back and forth, as a frame with no change is not drawn).
    qint64 oneFrameNs()
    {
        const QColor original = m_window->color();
        m_nudged = !m_nudged;
        QElapsedTimer t;
        t.start();
        const int before = m_frames;
        m_window->setColor(m_nudged ? original.lighter(101) : original.darker(101));
        m_window->requestUpdate();
        spinUntil([&] { return m_frames > before; }, 2000);
        const qint64 ns = t.nsecsElapsed();
        m_window->setColor(original);
        m_window->requestUpdate();
        const int after = m_frames;
        spinUntil([&] { return m_frames > after; }, 2000);
        return ns;
    }

private:
    std::function<void()> m_readyProbe;
    // Longer than the lifecycle's own bound on the exit, which always ends it.
    static constexpr int kExitWaitMs = 30000;

    QQmlApplicationEngine* m_engine = nullptr;
    AppParts m_parts;
    QQuickWindow* m_window = nullptr;
    int m_frames = 0;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceStart;
    qint64 m_firstFrameNs = 0;
    qint64 m_lastFrameNs = 0;
    bool m_nudged = false;
    mutable QHash<QString, QPointer<QQuickItem>> m_found;
    std::function<bool()> m_probeReady;
    bool m_probeSynced = false;
    qint64 m_probeSwapNs = -1;
    QMetaObject::Connection m_probeSync;
    QMetaObject::Connection m_probeSwap;
    QPointer<QQuickItem> m_cover;

    void disarmFrameProbe()
    {
        QObject::disconnect(m_probeSync);
        QObject::disconnect(m_probeSwap);
    }
};

// The longest gap between ticks of a 1 ms timer on the UI loop while it
// runs: the longest the loop kept events waiting.
class LoopProbe {
public:
    LoopProbe()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.nsecsElapsed() - m_last);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The main of a benchmark in the running application: the application over
// a copy of the generated ledger at 1280 × 800 (offscreen unless another
// platform is set), `prepare` (none, or what failed: then the run ends with
// status 1), the benchmarks with the ratio reporter, then the exit steps.
// `app` points at the application while the benchmarks run.
inline int runInApplication(int argc, char** argv, BenchApp*& app,
                            const std::function<std::optional<const char*>()>& prepare)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The ledger is generated before the application takes the test paths.
    const QString ledger = generatedLedgerFile();
    BenchApp screen;
    if (const auto failed = screen.start(ledger)) {
        std::fprintf(stderr, "the application did not start: %s\n", *failed);
        return 1;
    }
    app = &screen;
    if (const auto failed = prepare()) {
        std::fprintf(stderr, "%s\n", *failed);
        app = nullptr;
        screen.stop();
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    runClosingSteps();
    app = nullptr;
    screen.stop();
    return 0;
}

} // namespace zm::bench
