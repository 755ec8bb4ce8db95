// The application shell on screen: the desktop sidebar at 1280 x 800, the
// rail at 900, the narrow shell with its bottom bar at 600 x 900; branch
// switches keep each branch's stack; a desktop dialog route opens centred and
// closes with Escape; unknown locations show the not-found page; the pins
// sheet pins and unpins modules and the sidebar follows, and refuses to save
// over an unreadable settings document; closing the window runs the exit and
// quits within its bound, and leaves every saved record in the database file
// itself (a copy without its write-ahead log holds them), also when the bound
// ran out. A start on a file that is not a database shows the failure and
// "重试" on the home and in the book card, writes the cause to the log once,
// and the retry opens the ledger once a good file is back. Every route of the route table loads at 1280 x 800
// and at 600 x 900 without a QML warning; a page that fails to load can still
// be left; screens not built yet show one placeholder with their title; the
// hub's "管理常用功能" and "外观与主题" open their sheets.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "app/app_root.h"
#include "app/app_setup.h"
#include "features/framework/app_providers.h"
#include "app/route_table.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/shell_messages.h"
#include "app/sidebar_pins.h"
#include "data/db/preferences.h"
#include "ui/kit/adaptive.h"
#include "features/framework/app_scope.h"
#include "main.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <QCoro/QCoroTimer>

#include <sqlite3.h>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

// A location of `route` with valid parameters: `recordId` for a record, 1 for
// any other parameter (0 for an index).
QString sampleLocation(const fw::RouteDef& route, const QString& recordId)
{
    QStringList parts = route.pattern.split(QLatin1Char('/'));
    for (QString& part : parts) {
        if (!part.startsWith(QLatin1Char(':')))
            continue;
        if (route.pattern.startsWith(QStringLiteral("/record/")))
            part = recordId;
        else if (part == QStringLiteral(":index"))
            part = QStringLiteral("0");
        else
            part = QStringLiteral("1");
    }
    return parts.join(QLatin1Char('/'));
}

// An exit step that answers only after `delayMs` and then sets `*ended`. Its
// state is in its own frame (parameters by value), not in a closure that the
// list of exit steps may destroy while it waits.
QCoro::Task<> endLongAfter(int delayMs, std::shared_ptr<bool> ended)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    *ended = true;
}

} // namespace

class ShellScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        screens::clearApplicationData();
        m_shots = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    }

    void init()
    {
        m_quits = 0;
        m_window = screens::startApplication(m_owner, m_engine, m_parts, [this] { ++m_quits; });
        QVERIFY(m_window);
    }

    void cleanup() { screens::closeApplication(m_parts, m_engine, m_owner); }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void desktopShellSwitchesBranchesAndKeepsTheirStacks()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        QVERIFY(!item("shell-bottom-bar"));
        fw::Router* router = m_parts.scope->router();
        QCOMPARE(router->currentBranch(), zm::fw::ShellBranch::home);
        QTRY_COMPARE(titleText("desktop-book-title"), QStringLiteral("日常账本"));

        // Something pushed inside the statistics branch stays there while the
        // other branches are visited.
        click("nav-slot-stats");
        QTRY_COMPARE(router->currentBranch(), zm::fw::ShellBranch::stats);
        router->pushInBranch(QStringLiteral("/stats/category"));
        QTRY_VERIFY(shownOnScreen(item("route-layer-/stats/category")));
        QQuickItem* categoryLayer = item("route-layer-/stats/category");
        saveShot(QStringLiteral("desktop-stats-branch"));

        for (const char* slot : {"nav-slot-assets", "nav-slot-more", "nav-slot-home"}) {
            click(slot);
            QTRY_VERIFY(!shownOnScreen(categoryLayer));
        }
        QCOMPARE(router->currentBranch(), zm::fw::ShellBranch::home);
        click("nav-pinned-/budget");
        QTRY_COMPARE(router->currentBranch(), zm::fw::ShellBranch::workspace);
        QCOMPARE(router->location(), QStringLiteral("/workspace?target=%2Fbudget"));

        click("nav-slot-stats");
        QTRY_COMPARE(router->currentBranch(), zm::fw::ShellBranch::stats);
        QTRY_VERIFY(shownOnScreen(categoryLayer));
        QCOMPARE(item("route-layer-/stats/category"), categoryLayer);
        QCOMPARE(router->location(), QStringLiteral("/stats/category"));

        // Re-selecting the current branch returns it to its root.
        click("nav-slot-stats");
        QTRY_COMPARE(router->location(), QStringLiteral("/stats"));
        click("nav-slot-home");
        QTRY_COMPARE(router->currentBranch(), zm::fw::ShellBranch::home);
        saveShot(QStringLiteral("desktop-shell"));
    }

    void desktopDialogRouteOpensCentredAndClosesWithEscape()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/assets/new?type=3"));
        QTRY_VERIFY(shownOnScreen(item("desktop-modal-dialog-surface")));
        QQuickItem* frame = item("desktop-modal-dialog-surface");
        QCOMPARE(frame->width(), 560.0);
        QCOMPARE(frame->height(), 700.0);
        // The shell stays visible under the barrier.
        QVERIFY(shownOnScreen(item("desktop-sidebar")));
        QVERIFY(m_parts.scope->popups()->hasActivePopup());
        saveShot(QStringLiteral("desktop-dialog"));

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
        QVERIFY(!item("desktop-modal-dialog-surface"));
        QVERIFY(!m_parts.scope->popups()->hasActivePopup());

        // Ctrl+N opens the record editor route as a dialog; Escape closes it.
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(router->location(), QStringLiteral("/record/new"));
        QTRY_VERIFY(shownOnScreen(item("desktop-modal-dialog-surface")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);

        // A plain route hides the shell; its back button returns to it.
        router->push(QStringLiteral("/search"));
        QTRY_VERIFY(!shownOnScreen(item("desktop-sidebar")));
        click("page-back-button");
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
    }

    void railBetween720And1080()
    {
        resize(900, 700);
        QTRY_VERIFY(shownOnScreen(item("desktop-nav-rail")));
        QVERIFY(!item("desktop-sidebar"));
        click("nav-slot-assets");
        QTRY_COMPARE(m_parts.scope->router()->currentBranch(), zm::fw::ShellBranch::assets);
        saveShot(QStringLiteral("desktop-rail"));
    }

    void narrowShellShowsTheBottomBar()
    {
        resize(600, 900);
        QTRY_VERIFY(shownOnScreen(item("shell-bottom-bar")));
        QVERIFY(!item("desktop-sidebar"));
        QVERIFY(!item("desktop-nav-rail"));
        click("nav-slot-assets");
        QTRY_COMPARE(m_parts.scope->router()->currentBranch(), zm::fw::ShellBranch::assets);
        click("nav-slot-home");
        QTRY_COMPARE(m_parts.scope->router()->currentBranch(), zm::fw::ShellBranch::home);
        saveShot(QStringLiteral("narrow-shell"));
    }

    void wideWindowWithoutTheAdaptiveWorkspaceIsFramed()
    {
        // A wide but short window that is neither a desktop nor a tablet.
        m_parts.adaptive->setDesktopOverride(false);
        resize(1200, 560);
        QTRY_VERIFY(shownOnScreen(item("desktop_widescreen_frame")));
        QVERIFY(shownOnScreen(item("desktop_widescreen_shell")));
        QCOMPARE(item("desktop_widescreen_frame")->width(), 960.0);
        QTRY_VERIFY(shownOnScreen(item("shell-bottom-bar")));
        QVERIFY(item("shell-bottom-bar")->width() <= 960.0);
        saveShot(QStringLiteral("widescreen-frame"));

        // A desktop window uses its whole width.
        m_parts.adaptive->setDesktopOverride(QVariant());
        QTRY_VERIFY(!item("desktop_widescreen_frame"));
    }

    void shellMessageShowsItsActionAndCloses()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        ShellMessages* messages = m_parts.root->messages();
        QVERIFY(messages);
        int acted = 0;
        messages->showPersistent(QStringLiteral("background_sync_conflict_snackbar"),
                                 QStringLiteral("检测到多端云同步冲突，本机快照已保护存为 conflict_*.zorvel"),
                                 QStringLiteral("去处理"), [&acted] { ++acted; });
        QTRY_VERIFY(shownOnScreen(item("background_sync_conflict_snackbar")));
        saveShot(QStringLiteral("desktop-shell-message"));
        click("shell-message-action");
        QCOMPARE(acted, 1);
        QTRY_VERIFY(!shownOnScreen(item("background_sync_conflict_snackbar")));

        messages->showPersistent(QStringLiteral("k"), QStringLiteral("持久消息"));
        QTRY_VERIFY(shownOnScreen(item("shell-message-close")));
        click("shell-message-close");
        QTRY_VERIFY(!messages->shown());
    }

    // A message sent while a sheet is open lies above the sheet and its
    // scrim: drawn in its own colour, not dimmed.
    void aMessageLiesAboveAnOpenSheetAndItsScrim()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        click("desktop-customize-pinned-nav");
        QTRY_VERIFY(shownOnScreen(item("customize_sidebar_pins_sheet")));
        QVERIFY(waitSettled());
        ShellMessages* messages = m_parts.root->messages();
        messages->showPersistent(QStringLiteral("above-sheet-message"), QStringLiteral("已更新本机标识"));
        QTRY_VERIFY(shownOnScreen(item("above-sheet-message")));
        QVERIFY(waitSettled());
        QQuickItem* bar = item("above-sheet-message");
        const QPoint inside = bar->mapToScene(QPointF(6, bar->height() / 2)).toPoint();
        const QColor seen = m_window->grabWindow().pixelColor(inside);
        const QColor own = bar->property("color").value<QColor>();
        QVERIFY2(qAbs(seen.red() - own.red()) <= 2 && qAbs(seen.green() - own.green()) <= 2
                     && qAbs(seen.blue() - own.blue()) <= 2,
                 qPrintable(QStringLiteral("drawn as %1, its colour is %2").arg(seen.name(), own.name())));
        saveShot(QStringLiteral("desktop-message-over-sheet"));
        messages->clearAll();
        QTRY_VERIFY(!messages->shown());
        QVERIFY(shownOnScreen(item("customize_sidebar_pins_sheet")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("customize_sidebar_pins_sheet")));
    }

    void navigationIconsAreShippedGlyphs()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        int icons = 0;
        QList<QQuickItem*> all;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            all << item;
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(m_window->contentItem());
        for (QQuickItem* i : all) {
            if (i->inherits("zm::icons::ZorvelIcon") && i->isVisible() && !i->property("name").toString().isEmpty()) {
                ++icons;
                QVERIFY2(i->property("valid").toBool(), qPrintable(i->property("name").toString()));
            }
        }
        QVERIFY(icons >= 10);
    }

    void unknownLocationsShowTheNotFoundPage()
    {
        resize(1280, 800);
        m_parts.scope->router()->go(QStringLiteral("/debts/x"));
        QTRY_VERIFY(shownOnScreen(item("not-found-page")));
        QCOMPARE(titleText("not-found-location"), QStringLiteral("/debts/x"));
        click("not-found-home");
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    void pinsSheetPinsAndUnpinsAndTheSidebarFollows()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        QTRY_VERIFY(shownOnScreen(item("nav-pinned-/budget")));
        QVERIFY(!item("nav-pinned-/books"));

        click("desktop-customize-pinned-nav");
        QTRY_VERIFY(shownOnScreen(item("customize_sidebar_pins_sheet")));
        QTRY_VERIFY(shownOnScreen(item("pin-toggle-/books")));
        saveShot(QStringLiteral("desktop-pins-sheet"));

        // Pinning a module adds it to the sheet's order and to the sidebar.
        click("pin-toggle-/books");
        QTRY_VERIFY(item("pinned-row-/books"));
        QTRY_VERIFY(item("nav-pinned-/books"));
        // Unpinning from the order removes it from the sidebar.
        click("pin-remove-/budget");
        QTRY_VERIFY(!item("pinned-row-/budget"));
        QTRY_VERIFY(!item("nav-pinned-/budget"));
        QVERIFY(!shownOnScreen(item("pins-save-error")));

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("customize_sidebar_pins_sheet")));
        const std::optional<QString> stored = readSettingsDocument();
        QVERIFY(stored.has_value());
        const QStringList pins = settings::AppSettings::parse(stored).sidebarPinnedRoutes().value_or(QStringList{});
        QVERIFY(pins.contains(QStringLiteral("/books")));
        QVERIFY(!pins.contains(QStringLiteral("/budget")));
        removeSettingsDocument();
    }

    void pinsSheetRefusesToSaveOverAnUnreadableSettingsDocument()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        const QString broken = QStringLiteral(R"({"sidebarPinnedRoutes":"not a list","hideAssetMoney":true})");
        writeSettingsDocument(broken);

        click("desktop-customize-pinned-nav");
        QTRY_VERIFY(shownOnScreen(item("pin-toggle-/books")));
        click("pin-toggle-/books");
        QTRY_VERIFY(shownOnScreen(item("pins-save-error")));
        QVERIFY(findText(item("pins-save-error"), settings::kPinsSettingsUnreadableMessage));
        saveShot(QStringLiteral("desktop-pins-refused"));
        QCOMPARE(readSettingsDocument(), std::optional<QString>(broken));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("customize_sidebar_pins_sheet")));
        QCOMPARE(readSettingsDocument(), std::optional<QString>(broken));
        removeSettingsDocument();
    }

    void everyRouteLoadsWithoutQmlWarnings_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }

    void everyRouteLoadsWithoutQmlWarnings()
    {
        QFETCH(QSize, size);
        const QString recordId = seedRecord();
        screens::QmlProblemLog log;
        resize(size.width(), size.height());
        fw::Router* router = m_parts.scope->router();
        QStringList problems;
        for (const fw::RouteDef& route : appRouteTable()) {
            const QString location = sampleLocation(route, recordId);
            router->go(location);
            QQuickItem* layer = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((layer = topLayer(location)), qPrintable(location), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(layer->property("page").value<QQuickItem*>()
                                          || layer->property("pageFailed").toBool(),
                                      qPrintable(location), 10000);
            if (layer->property("pageFailed").toBool())
                problems << location + QStringLiteral(": the page did not load");
            // Let the page's reads arrive and its layouts settle. Bounded: a
            // page with a running animation (a busy bar) never stops
            // polishing, and its warnings are read either way.
            waitSettled(5000);
            for (const QString& line : log.take())
                problems << location + QStringLiteral(": ") + line;
        }
        router->go(QStringLiteral("/"));
        QVERIFY(waitSettled());
        for (const QString& line : log.take())
            problems << QStringLiteral("/ (again): ") + line;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void aPageThatFailsToLoadCanStillBeLeft_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("page") << false;
        QTest::newRow("dialog") << true;
    }

    void aPageThatFailsToLoadCanStillBeLeft()
    {
        QFETCH(bool, modal);
        resize(1280, 800);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile broken(dir.filePath(QStringLiteral("BrokenPage.qml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("import QtQuick\nItem { NoSuchType {} }\n");
        broken.close();

        // A route on the root stack, shown by a layer whose page fails.
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/budget"));
        QTRY_COMPARE(router->rootStack()->rowCount(), 1);
        const int key = router->rootStack()->rows().front().key;
        QQmlComponent component(m_engine);
        component.setData("import Zorvelmoor\nRouteLayer {}", QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("routeKey"), key},
                                                   {QStringLiteral("location"), QStringLiteral("/broken")},
                                                   {QStringLiteral("title"), QStringLiteral("损坏的页面")},
                                                   {QStringLiteral("pageUrl"), QUrl::fromLocalFile(broken.fileName())},
                                                   {QStringLiteral("modal"), modal},
                                                   {QStringLiteral("isTop"), true}}));
        auto* layer = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(layer);
        layer->setParentItem(m_window->contentItem());
        layer->setSize(m_window->contentItem()->size());
        QTRY_VERIFY(layer->property("pageFailed").toBool());

        // The route's title and the way back stay on screen.
        QTRY_VERIFY(shownOnScreen(findItem(layer, QStringLiteral("route-load-failure"))));
        QCOMPARE(findItem(layer, QStringLiteral("page-title"))->property("text").toString(),
                 QStringLiteral("损坏的页面"));
        QVERIFY(shownOnScreen(
            findItem(layer, modal ? QStringLiteral("page-close-button") : QStringLiteral("page-back-button"))));
        QVERIFY(!findItem(layer, modal ? QStringLiteral("page-back-button") : QStringLiteral("page-close-button")));
        saveShot(QStringLiteral("page-load-failure"));

        // Escape leaves it.
        layer->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(router->rootStack()->rowCount(), 0);
    }

    void hubButtonsOpenTheirSheets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("900x700") << QSize(900, 700);
    }

    void hubButtonsOpenTheirSheets()
    {
        QFETCH(QSize, size);
        resize(size.width(), size.height());
        m_parts.scope->router()->goBranch(zm::fw::ShellBranch::more);
        QTRY_VERIFY(shownOnScreen(item("me-page")));

        // "管理常用功能" opens the sidebar pin editor (below the cards of a
        // medium window).
        if (QQuickItem* cards = findItem(m_window, QStringLiteral("me-desktop-card-grid"), true)) {
            cards->setProperty("contentY", std::max(0.0, cards->property("contentHeight").toReal() - cards->height()));
        }
        click("me-customize-sidebar-pins");
        QTRY_VERIFY(shownOnScreen(item("customize_sidebar_pins_sheet")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("customize_sidebar_pins_sheet")));

        // "外观与主题" opens the appearance sheet.
        click("me-appearance");
        QTRY_VERIFY(shownOnScreen(item("appearance_settings_sheet")));
        QCOMPARE(findItem(item("appearance_settings_sheet"), QStringLiteral("zorvel-inline-title"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("外观与主题"));
        saveShot(QStringLiteral("me-appearance-") + QString::number(size.width()));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("appearance_settings_sheet")));
    }

    void everyRouteShowsItsOwnPageNotThePlaceholder()
    {
        // The last route that showed the placeholder ("/automation/smart-bill")
        // now opens its page; no route of the table is left on the placeholder.
        for (const fw::RouteDef& def : appRouteTable())
            QVERIFY2(!def.page.endsWith(QStringLiteral("/PlaceholderPage.qml")), qPrintable(def.pattern));
        resize(1280, 800);
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/automation/smart-bill"));
        QTRY_VERIFY(shownOnScreen(item("smart_quick_bill_page")));
        QVERIFY(!item("placeholder-page") || !shownOnScreen(item("placeholder-page")));
    }

    void closingTheWindowQuitsWithinTheBoundWhenAStepNeverAnswers()
    {
        resize(1280, 800);
        const QString saved = saveExpense(QStringLiteral("bounded-exit"), 321);
        // A step that does not answer within the bound; it ends long after.
        const auto stepEnded = std::make_shared<bool>(false);
        m_parts.root->addExitStep([stepEnded] { return endLongAfter(1500, stepEnded); });
        m_parts.scope->lifecycle()->setExitBoundMs(300);
        QElapsedTimer clock;
        clock.start();
        m_window->close();
        QVERIFY(m_window->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 3000);
        QVERIFY(clock.elapsed() < 2000);
        // The database was closed at the bound: its file alone holds the record.
        QCOMPARE(QFileInfo(databaseFile() + QStringLiteral("-wal")).size(), qint64(0));
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
        QVERIFY(QFile::copy(databaseFile(), copy));
        QVERIFY(recordInFile(copy, saved));
        m_window->close();
        QVERIFY(waitSettled());
        QCOMPARE(m_quits, 1);
        QTRY_VERIFY_WITH_TIMEOUT(*stepEnded, 3000);
    }

    void closingTheWindowLeavesEverySavedRecordInTheMainFile()
    {
        resize(1280, 800);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
        QStringList ids;
        for (int i = 0; i < 20; ++i)
            ids << saveExpense(QStringLiteral("exit-%1").arg(i), 100 + i);
        // The window closes as a person closes it: the exit closes the database.
        m_window->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 10000);

        // The main file copied alone (without its log) holds every record.
        const QString file = databaseFile();
        QCOMPARE(QFileInfo(file + QStringLiteral("-wal")).size(), qint64(0));
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
        QVERIFY(QFile::copy(file, copy));
        for (const QString& id : std::as_const(ids))
            QVERIFY2(recordInFile(copy, id), qPrintable(id));
    }

    void startOnAFileThatIsNoDatabaseShowsTheErrorAndRetryReopens()
    {
        // A good ledger to come back to: one record, kept aside.
        resize(1280, 800);
        const QString id = saveExpense(QStringLiteral("kept"), 4200);
        screens::closeApplication(m_parts, m_engine, m_owner);
        const QString file = databaseFile();
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.sqlite"));
        QVERIFY(QFile::copy(file, good));

        // The application starts on a file that is not a database.
        for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
            QFile::remove(f);
        {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(8192, 'x'));
        }
        WarningLog log;
        m_window = screens::startApplication(m_owner, m_engine, m_parts, [this] { ++m_quits; });
        QVERIFY(m_window);
        resize(1280, 800);

        // The home shows the message and "重试" in place of its list, the
        // sidebar's book card the same.
        const QString message = QStringLiteral("数据库损坏，已保留原文件");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("zorvel-error-retry")), 10000);
        QCOMPARE(titleText("zorvel-error-message"), message);
        QTRY_VERIFY(shownOnScreen(item("desktop-book-error")));
        QCOMPARE(titleText("desktop-book-error"), message);
        QVERIFY(shownOnScreen(item("desktop-book-retry")));
        saveShot(QStringLiteral("desktop-start-failure"));
        // The cause is written to the log once.
        QVERIFY(waitSettled());
        QCOMPARE(log.linesWith(file), 1);

        // Retry while the cause is still there: the same message.
        click("zorvel-error-retry");
        QVERIFY(waitSettled());
        QTRY_VERIFY(shownOnScreen(item("zorvel-error-retry")));
        QCOMPARE(titleText("zorvel-error-message"), message);

        // The file is replaced by a good one: retry shows the ledger.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(good, file));
        click("zorvel-error-retry");
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item(("record-" + id).toUtf8().constData())), 10000);
        QVERIFY(!shownOnScreen(item("zorvel-error-retry")));
        QTRY_COMPARE(titleText("desktop-book-title"), QStringLiteral("日常账本"));
        QVERIFY(!shownOnScreen(item("desktop-book-error")));
    }

private:
    // Collects the warnings written while it lives.
    class WarningLog {
    public:
        WarningLog()
        {
            s_current = this;
            m_previous = qInstallMessageHandler(&WarningLog::handle);
        }
        ~WarningLog()
        {
            qInstallMessageHandler(m_previous);
            s_current = nullptr;
        }
        int linesWith(const QString& text) const
        {
            int n = 0;
            for (const QString& line : m_lines)
                n += line.contains(text) ? 1 : 0;
            return n;
        }

    private:
        static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
        {
            if (s_current) {
                if (type == QtWarningMsg)
                    s_current->m_lines << text;
                if (s_current->m_previous)
                    s_current->m_previous(type, context, text);
            }
        }
        static inline WarningLog* s_current = nullptr;
        QtMessageHandler m_previous = nullptr;
        QStringList m_lines;
    };

    static QString databaseFile()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("data/zorvelmoor.sqlite"));
    }

    // Whether the database file at `path`, opened alone, holds the record.
    static bool recordInFile(const QString& path, const QString& recordId)
    {
        sqlite3* handle = nullptr;
        bool found = false;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            const QByteArray id = recordId.toUtf8();
            if (sqlite3_prepare_v2(handle, "SELECT 1 FROM record WHERE record_id = ?1", -1, &statement, nullptr)
                    == SQLITE_OK
                && sqlite3_bind_text(statement, 1, id.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK)
                found = sqlite3_step(statement) == SQLITE_ROW;
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(handle);
        return found;
    }

    // Saves an expense of today through the ledger service; returns its id.
    QString saveExpense(const QString& commandId, qint64 minor)
    {
        DatabasePtr database = screens::awaitTask(m_parts.scope->container()->read(databaseProvider));
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::expense;
        draft.money = Money::minor(minor);
        draft.bookId = 1;
        draft.recordTime = QDateTime::currentMSecsSinceEpoch();
        draft.categoryId = 1;
        ledger::LedgerService service(database);
        return screens::awaitTask(service.createRecord(commandId, draft));
    }

    QQuickItem* item(const char* name) { return findItem(m_window, QString::fromUtf8(name)); }
    QString titleText(const char* name)
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }

    // Runs `work` on the application's database and waits for it. The work
    // is handed to the database outside any coroutine: GCC 12 destroys a
    // capturing lambda created inside a co_await expression twice.
    void onDatabase(std::function<void(db::Connection&)> work)
    {
        DatabasePtr database;
        bool opened = false;
        auto open = [](fw::ProviderContainer* c, DatabasePtr* out, bool* finished) -> QCoro::Task<> {
            *out = co_await c->read(databaseProvider);
            *finished = true;
        };
        QCoro::Task<> opening = open(m_parts.scope->container(), &database, &opened);
        QTRY_VERIFY_WITH_TIMEOUT(opened, 5000);
        bool done = false;
        auto wait = [](QCoro::Task<> task, bool* finished) -> QCoro::Task<> {
            co_await std::move(task);
            *finished = true;
        };
        QCoro::Task<> running = wait(database->run([work](db::Connection& conn) { work(conn); }), &done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    }
    std::optional<QString> readSettingsDocument()
    {
        std::optional<QString> out;
        onDatabase([&out](db::Connection& c) { out = db::readPreference(c, db::prefs::appSettings); });
        return out;
    }
    void writeSettingsDocument(const QString& text)
    {
        onDatabase([text](db::Connection& c) {
            c.execute(QStringLiteral("INSERT OR REPLACE INTO zm_preference (key, value) VALUES ('app_settings', ?1)"),
                      {text});
        });
    }
    void removeSettingsDocument()
    {
        onDatabase([](db::Connection& c) {
            c.execute(QStringLiteral("DELETE FROM zm_preference WHERE key = 'app_settings'"));
        });
    }
    // Whether a text item under `root` shows exactly `text`.
    static bool findText(QQuickItem* root, const QString& text)
    {
        if (!root)
            return false;
        if (root->property("text").toString() == text)
            return true;
        for (QQuickItem* child : root->childItems()) {
            if (findText(child, text))
                return true;
        }
        return false;
    }

    // The top layer of the root stack showing `location`, or of the current
    // branch when the root stack is empty; null while there is none.
    QQuickItem* topLayer(const QString& location)
    {
        QQuickItem* layer = findItem(m_window, QStringLiteral("route-layer-") + location);
        return layer && layer->property("isTop").toBool() && layer->isVisible() ? layer : nullptr;
    }
    // Saves a record into the application's database; returns its id.
    QString seedRecord()
    {
        DatabasePtr database = screens::awaitTask(m_parts.scope->container()->read(databaseProvider));
        ledger::LedgerService service(database);
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::expense;
        draft.money = Money::minor(3580);
        draft.bookId = 1;
        draft.recordTime = QDateTime::currentMSecsSinceEpoch();
        draft.categoryId = 1;
        draft.remark = QStringLiteral("午餐");
        return screens::awaitTask(service.createRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), draft));
    }
    // Whether a text item under `root` shows a text containing `part`.
    static bool findTextContaining(QQuickItem* root, const QString& part)
    {
        if (!root)
            return false;
        if (root->property("text").toString().contains(part))
            return true;
        for (QQuickItem* child : root->childItems()) {
            if (findTextContaining(child, part))
                return true;
        }
        return false;
    }

    void resize(int w, int h)
    {
        m_window->resize(w, h);
        QVERIFY(screens::showExposed(m_window));
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), w);
        QTRY_COMPARE(m_window->contentItem()->width(), qreal(w));
        QVERIFY(screens::waitForAppLockDecided(m_window));
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->contentItem()->update();
        swapped.wait(500);
    }

    void click(const char* name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(shownOnScreen(target), name);
        clickItem(target);
    }

    void saveShot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        QVERIFY(waitSettled());
        QDir().mkpath(m_shots);
        QVERIFY(m_window->grabWindow().save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    QObject* m_owner = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    // Waits until the application says it is settled (screens::waitSettled).
    bool waitSettled(int timeoutMs = 30000)
    {
        return screens::waitSettled(m_window, m_parts.scope->settledness(), timeoutMs);
    }
    // Clicks `target` once at its centre when the application is settled.
    void clickItem(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(target);
        test::clickWhenSteady(m_window, target, button, [this] { return waitSettled(); });
    }

    AppParts m_parts;
    int m_quits = 0;
    QString m_shots;
};

ZM_SCREEN_TEST_MAIN(ShellScreenTest)
#include "shell_screen_test.moc"
