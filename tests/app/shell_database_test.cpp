// The shell's work over a real database file: leaving screens whose entity
// vanished after a database replacement, the quiet-period reminder resync,
// and saving the sidebar pins (never over an unreadable settings document).
#include "app/database_replace.h"
#include "features/framework/app_providers.h"
#include "app/route_table.h"
#include "app/sidebar_pins.h"
#include "data/db/preferences.h"
#include "features/framework/app_scope.h"
#include "features/backup/backup_public.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace zm;

namespace {

// Exercises the shell's database work on the file the application's own provider opens, inside
// Qt's test-mode data directory. One part asks which route a vanished entity falls back to and
// lets the watcher apply that to the router; another counts reminder resyncs after changes; the
// rest saves sidebar pins and reads the stored document back. The watcher learns the current
// location and whether a sync runs through callbacks, so tests steer it by navigating and by
// flipping a member. A test that needs it calls makeWatcher() before it causes changes.
class ShellDatabaseTest : public ::testing::Test {
protected:
    // Test mode has to be on before the path is asked for: the directory is deleted right after,
    // and otherwise that would be the user's real data. Deleting it first also clears what an
    // aborted run left behind.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(m_base).removeRecursively();
        scope = std::make_unique<fw::AppScope>(appRouteTable(), notFoundPageUrl());
        database = test::await(scope->container()->read(databaseProvider));
    }
    // Taken down from the user to the used: the watcher holds the scope and the database, and the
    // scope's reads have to end before it goes. The directory is deleted last, when the database
    // file is closed.
    void TearDown() override
    {
        watcher.reset();
        test::await(database->close());
        database.reset();
        test::waitUntil([&] { return scope->container()->isIdle(); }, 2000);
        scope.reset();
        QDir(m_base).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    // The statement and its arguments are copied into the closure, which does not depend on this
    // call's references. Returns when the statement has run.
    void exec(const QString& sql, db::SqlArgs args = {})
    {
        test::await(database->run([sql, args](db::Connection& c) { c.execute(sql, args); }));
    }
    // Splits the path as the check expects it: "/record/r1/edit" becomes three segments and "/"
    // becomes none. An empty result means that the screen may stay.
    std::optional<QString> fallback(const QString& path, bool full)
    {
        const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
        return test::await(
            database->read([segments, full](db::Connection& c) { return checkDanglingFallback(c, segments, full); }));
    }
    // Both callbacks look up their value when asked, so a later navigation or a change of
    // syncRunning is seen without a new watcher.
    void makeWatcher()
    {
        watcher = std::make_unique<DatabaseReplaceWatcher>(
            scope.get(), [this] { return scope->router()->location(); }, [this] { return syncRunning; });
        watcher->attach(database);
    }
    // The raw text of the settings document, so that a test can also tell that it was left
    // untouched.
    std::optional<QString> storedSettings()
    {
        return test::await(
            database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::appSettings); }));
    }

    QString m_base;
    std::unique_ptr<fw::AppScope> scope;
    DatabasePtr database;
    std::unique_ptr<DatabaseReplaceWatcher> watcher;
    bool syncRunning = false;
};

} // namespace

TEST_F(ShellDatabaseTest, DanglingRoutesFallBackToTheirListsAndEditRoutesAfterAFullReplace)
{
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id) "
                        "VALUES ('r1', 0, 100, 0, 1)"));
    // Two assets that differ in type: 10 is an ordinary one, 11 has type 4 and counts as a debt.
    exec(QStringLiteral("INSERT INTO asset (id, name, balance_minor, type, create_date, init_money_minor) VALUES "
                        "(10, 'a', 0, 0, 0, 0), (11, 'loan', 0, 4, 0, 0)"));
    struct Case {
        const char* path;
        bool full;
        const char* expected; // nullptr: nothing dangles
    };
    // The flag tells a full replacement, after which an edit route goes although its entity
    // exists: "/record/r1/edit" stays without it and falls back to "/" with it, while the plain
    // detail stays in both cases. "/debts/10" falls back even though asset 10 exists, because it
    // is no debt. Words in the place of an id ("/record/new", "/notes/trash", "/assets/x") are not
    // looked up as entities.
    const Case cases[] = {
        {"/record/r1", false, nullptr},
        {"/record/r1/edit", false, nullptr},
        {"/record/r1/edit", true, "/"},
        {"/record/r1", true, nullptr},
        {"/record/gone", false, "/"},
        {"/record/new", false, nullptr},
        {"/assets/10", false, nullptr},
        {"/assets/99", false, "/assets"},
        {"/assets/x", false, nullptr},
        {"/debts/11", false, nullptr},
        {"/debts/10", false, "/debts"},
        {"/deposits/10/0/edit", false, nullptr},
        {"/deposits/10/0/edit", true, "/deposits"},
        {"/stats/category/12345", false, "/stats/category"},
        {"/stats/tag/nope", false, "/stats/tags"},
        {"/import/batches/4", false, "/import/batches"},
        {"/notes/trash", false, nullptr},
        {"/notes/5", false, "/notes"},
        {"/notes/5/edit", false, "/notes"},
        {"/wishes/w1/edit", false, "/wishes"},
        {"/templates/new", false, nullptr},
        {"/bank-cards/8/edit", false, "/bank-cards"},
        {"/wishes/w1", false, "/wishes"},
        {"/calendar", false, nullptr},
        {"/", false, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> got = fallback(QString::fromUtf8(c.path), c.full);
        if (c.expected)
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.expected))) << c.path << " full=" << c.full;
        else
            EXPECT_FALSE(got.has_value())
                << c.path << " full=" << c.full << " gave " << got.value_or(QString()).toStdString();
    }
}

TEST_F(ShellDatabaseTest, EvictionPopsStackedDanglingScreensUntilOneStands)
{
    makeWatcher();
    fw::Router* router = scope->router();
    // Only this record exists; a, b and c, pushed above it, do not.
    test::buildLedger(database, [](test::LedgerBuilder& b) {
        b.expense(ledger::kNoAccount, 100, b.now(), {.id = QStringLiteral("kept")});
    });
    router->push(QStringLiteral("/record/kept"));
    router->push(QStringLiteral("/record/a"));
    router->push(QStringLiteral("/record/b"));
    router->push(QStringLiteral("/record/c"));
    // Pops from the top: c, b and a go in turn, and the eviction stops at the first screen whose
    // entity exists.
    test::await(watcher->evictDanglingRoutes(database, false));
    EXPECT_EQ(router->location(), QStringLiteral("/record/kept"));
    EXPECT_EQ(router->rootStack()->rowCount(), 1);

    // After a full replacement the open editor goes, although its record exists.
    router->push(QStringLiteral("/record/kept/edit"));
    // Only the editor goes; the detail of the same record below it stands even after a full
    // replacement.
    test::await(watcher->evictDanglingRoutes(database, true));
    EXPECT_EQ(router->location(), QStringLiteral("/record/kept"));
}

// Screens opened as dialogs over others are locations too: the eviction
// closes a vanished record opened from a category's drill-down dialog and
// keeps the drill-down.
TEST_F(ShellDatabaseTest, EvictionClosesAVanishedRecordOpenedAsADialogFromADrilldown)
{
    makeWatcher();
    fw::Router* router = scope->router();
    qint64 food = 0;
    // The category has to exist, or the drill-down would dangle as well and be closed with the
    // record.
    test::buildLedger(database, [&](test::LedgerBuilder& b) { food = b.category(1, QStringLiteral("聚餐")); });
    router->push(QStringLiteral("/stats/category"));
    const QString drilldown = QStringLiteral("/stats/category/%1").arg(food);
    router->openDialog(drilldown);
    router->openDialog(QStringLiteral("/record/vanished"));
    ASSERT_EQ(router->location(), QStringLiteral("/record/vanished"));
    test::await(watcher->evictDanglingRoutes(database, false));
    EXPECT_EQ(router->location(), drilldown);
    // The category statistics and the drill-down dialog above them.
    EXPECT_EQ(router->rootStack()->rowCount(), 2);
}

TEST_F(ShellDatabaseTest, ADanglingWorkspaceTargetFallsBackInsideTheWorkspace)
{
    makeWatcher();
    fw::Router* router = scope->router();
    router->go(QStringLiteral("/workspace?target=%2Fassets%2F77"));
    // Replaces the first watcher by one whose location is the module inside the workspace: for
    // this router location it answers "/assets/77".
    watcher = std::make_unique<DatabaseReplaceWatcher>(
        scope.get(),
        [router] {
            return fw::RouteLocation::parse(router->location()).query.value(QStringLiteral("target")).toString();
        },
        [] { return false; });
    // Asset 77 does not exist, so the target becomes its list. The workspace itself stays on
    // screen, with the new target encoded again.
    test::await(watcher->evictDanglingRoutes(database, false));
    EXPECT_EQ(router->location(), QStringLiteral("/workspace?target=%2Fassets"));
}

TEST_F(ShellDatabaseTest, AReplacementEventLeavesAVanishedDetail)
{
    makeWatcher();
    scope->router()->push(QStringLiteral("/record/vanished"));
    // The event is handled asynchronously, so the location is waited for and not read at once.
    database->notifyDatabaseReplaced(false);
    EXPECT_TRUE(test::waitUntil([&] { return scope->router()->location() == QStringLiteral("/"); }, 3000));
}

TEST_F(ShellDatabaseTest, ABurstOfChangesGivesOneReminderResyncAfterTheQuietPeriod)
{
    makeWatcher();
    int resyncs = 0;
    watcher->setReminderResync([&]() -> QCoro::Task<> {
        ++resyncs;
        co_return;
    });
    test::waitUntil([] { return false; }, 100); // the watch's first run
    // Each insert is awaited and is thus a change of its own, ten in quick succession, and none of
    // them may bring a resync of its own.
    for (int i = 0; i < 10; ++i)
        exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id) "
                            "VALUES (?1, 0, 1, 0, 1)"),
             {QStringLiteral("burst") + QString::number(i)});
    EXPECT_TRUE(watcher->reminderResyncPending());
    EXPECT_TRUE(test::waitUntil([&] { return resyncs > 0; }, 3000));
    // Waits a further quiet period and a margin after the first resync, time enough for a wrongly
    // armed second one to show.
    test::waitUntil([] { return false; }, DatabaseReplaceWatcher::kReminderQuietMs + 200);
    EXPECT_EQ(resyncs, 1);

    // Changes while a lifecycle sync runs do not start the timer.
    syncRunning = true;
    exec(QStringLiteral("UPDATE record SET money_minor = 2 WHERE record_id = 'burst0'"));
    // Gives the change time to reach the watcher; without it the check could pass merely because
    // nothing had arrived yet.
    test::waitUntil([] { return false; }, 150);
    EXPECT_FALSE(watcher->reminderResyncPending());
}

TEST_F(ShellDatabaseTest, PinsAreSavedKeepingOtherSettingsAndResetRemovesTheField)
{
    // A field unrelated to the pins, there to show that each of the saves below keeps it.
    exec(QStringLiteral("INSERT OR REPLACE INTO zm_preference (key, value) VALUES ('app_settings', ?1)"),
         {QStringLiteral(R"({"launchToQuickRecord":true})")});
    // Of the three only "/savings" is stored: "deposits" lacks its leading slash and "/nowhere" is
    // no module. Such entries are dropped without failing the save.
    test::await(settings::SettingsService(database).saveSidebarPins(
        QStringLiteral("pins-1"),
        QStringList{QStringLiteral("deposits"), QStringLiteral("/savings"), QStringLiteral("/nowhere")}));
    settings::AppSettings stored = settings::AppSettings::parse(storedSettings());
    EXPECT_TRUE(stored.launchToQuickRecord());
    EXPECT_EQ(stored.sidebarPinnedRoutes(), std::optional<QStringList>(QStringList{QStringLiteral("/savings")}));

    // An empty list is a choice of its own, no pins at all, and does not bring the defaults back.
    test::await(settings::SettingsService(database).saveSidebarPins(QStringLiteral("pins-2"), QStringList{}));
    EXPECT_EQ(settings::AppSettings::parse(storedSettings()).effectiveSidebarPinnedRoutes(false), QStringList{});

    // No value, unlike an empty list, takes the field out of the document.
    test::await(settings::SettingsService(database).saveSidebarPins(QStringLiteral("pins-3"), std::nullopt));
    stored = settings::AppSettings::parse(storedSettings());
    EXPECT_FALSE(stored.sidebarPinnedRoutes().has_value());
    EXPECT_TRUE(stored.launchToQuickRecord());
}

TEST_F(ShellDatabaseTest, PinsAreNotSavedOverAnUnreadableSettingsDocument)
{
    // Valid JSON, but the pins are a string where a list belongs, which makes the document
    // unreadable as settings.
    const QString broken = QStringLiteral(R"({"sidebarPinnedRoutes":"not a list","launchToQuickRecord":true})");
    exec(QStringLiteral("INSERT OR REPLACE INTO zm_preference (key, value) VALUES ('app_settings', ?1)"), {broken});
    const Failure f = test::failureOf([&] {
        test::await(settings::SettingsService(database).saveSidebarPins(QStringLiteral("pins-x"),
                                                                        QStringList{QStringLiteral("/budget")}));
    });
    EXPECT_EQ(f.code(), FailureCode::corruptData);
    EXPECT_EQ(f.message(), settings::kPinsSettingsUnreadableMessage);
    // The text is still the same, so the refused save has not cost the user the other settings in
    // it.
    EXPECT_EQ(storedSettings(), std::optional<QString>(broken));
}

TEST_F(ShellDatabaseTest, ThePinsEditorSavesEveryChangeInOrder)
{
    SidebarPinsNotifier editor;
    editor.attach(scope.get());
    // The positions used below count on the default list, hence the ASSERT.
    ASSERT_EQ(editor.pinned(), settings::defaultSidebarPinnedRoutes(false));
    editor.toggleRoute(QStringLiteral("/notes"), true);
    // Pinning a pinned module again must not list it twice.
    editor.toggleRoute(QStringLiteral("/notes"), true);
    // Takes "/notes", appended after the five defaults at position 5, to the front.
    editor.reorderPinned(5, 0);
    // A move to its own place leaves the list as it is.
    editor.reorderPinned(2, 2);
    editor.toggleRoute(QStringLiteral("/debts"), false);
    // The edits are made without waiting for their saves, so several can be outstanding here.
    EXPECT_TRUE(test::waitUntil([&] { return editor.pendingSaves() == 0; }, 5000));
    const QStringList expected{QStringLiteral("/notes"), QStringLiteral("/budget"), QStringLiteral("/reimburse"),
                               QStringLiteral("/periodic"), QStringLiteral("/installments")};
    EXPECT_EQ(editor.pinned(), expected);
    // The stored list equals the last state; a save overtaken by an earlier one would have left an
    // older list in the file.
    EXPECT_EQ(settings::AppSettings::parse(storedSettings()).sidebarPinnedRoutes(),
              std::optional<QStringList>(expected));
}

TEST_F(ShellDatabaseTest, ClosingThePinsSheetMovesTheLocationForTheModuleOnScreen)
{
    fw::Router* router = scope->router();
    const QStringList withoutReimburse{QStringLiteral("/budget"), QStringLiteral("/periodic")};

    router->go(QStringLiteral("/workspace?target=%2Freimburse"));
    // The module on screen has lost its pin and the last flag is on: it opens in the hub instead.
    syncActiveRouteForPinnedChange(router, withoutReimburse, true, true);
    EXPECT_EQ(router->location(), QStringLiteral("/me?section=%2Freimburse"));

    // Each call may have moved the location, so the starting point is set anew before the next.
    router->go(QStringLiteral("/workspace?target=%2Freimburse"));
    // The same with the last flag off: the first remaining pin takes its place, here "/budget".
    syncActiveRouteForPinnedChange(router, withoutReimburse, true, false);
    EXPECT_EQ(router->location(), QStringLiteral("/workspace?target=%2Fbudget"));

    router->go(QStringLiteral("/workspace?target=%2Freimburse"));
    // No pin is left to go to, so the hub opens without a section.
    syncActiveRouteForPinnedChange(router, {}, true, false);
    EXPECT_EQ(router->location(), QStringLiteral("/me"));

    router->go(QStringLiteral("/me?section=%2Fbudget"));
    // The other direction: the module shown in the hub is pinned now and moves to the workspace.
    syncActiveRouteForPinnedChange(router, withoutReimburse, true, true);
    EXPECT_EQ(router->location(), QStringLiteral("/workspace?target=%2Fbudget"));

    router->go(QStringLiteral("/me?section=%2Fbudget"));
    // With both flags off the same pins leave the location as it was.
    syncActiveRouteForPinnedChange(router, withoutReimburse, false, false);
    EXPECT_EQ(router->location(), QStringLiteral("/me?section=%2Fbudget"));
}

TEST_F(ShellDatabaseTest, ChangesWhileTheBackupServiceReplacesTheDataArmNoReminderResync)
{
    makeWatcher();
    const BackupServicePtr service = test::await(scope->container()->read(zorvelBackupServiceProvider));
    ASSERT_NE(service, nullptr);
    // The predicate holds the service by its shared pointer and asks for the depth each time, so
    // raising and lowering it below takes effect without telling the watcher. Any depth from 1 up
    // counts as a replacement.
    watcher->setReplacementActive([service] { return service->replaceInProgressDepth() >= 1; });
    test::waitUntil([] { return false; }, 100); // the watch's first run
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id) "
                        "VALUES ('before', 0, 1, 0, 1)"));
    // A resync has to be pending before the replacement starts, or its cancellation could not be
    // seen.
    ASSERT_TRUE(test::waitUntil([&] { return watcher->reminderResyncPending(); }, 1000));

    // A restore replaces the tables: the pending resync is cancelled, none armed.
    service->raiseReplaceInProgressDepth();
    exec(QStringLiteral("UPDATE record SET money_minor = 3 WHERE record_id = 'before'"));
    test::waitUntil([] { return false; }, 150);
    EXPECT_FALSE(watcher->reminderResyncPending());
    service->lowerReplaceInProgressDepth();

    // After it a change arms one again.
    exec(QStringLiteral("UPDATE record SET money_minor = 4 WHERE record_id = 'before'"));
    // Lowering the depth must leave the watcher ready: the next ordinary change arms the resync as
    // before.
    EXPECT_TRUE(test::waitUntil([&] { return watcher->reminderResyncPending(); }, 1000));
}
