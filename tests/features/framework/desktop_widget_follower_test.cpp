// The desktop widget's observer: a write to each table the snapshot reads
// asks for one push; many writes in one event-loop turn ask for one; a write
// to a table the snapshot does not read asks for none.
#include "features/framework/desktop_widget_follower.h"

#include "data/automation/widget_snapshot_service.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::fw;
namespace {

constexpr qint64 kFollowerNow = 1767225600000;

class DesktopWidgetFollowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = db::openDatabaseFile(dir.file(QStringLiteral("widget.sqlite")),
                                        db::DatabaseOptions{[] { return kFollowerNow; }, {}});
        cash = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金")); });
        follower.follow(database.get());
    }

    // The pushes asked for by `write`, once the turns after it have run.
    int pushesAfter(const std::function<void(LedgerBuilder&)>& write)
    {
        const int before = follower.pushCount();
        buildLedger(database, [&](LedgerBuilder& b) {
            write(b);
            return 0;
        });
        // The written tables reach the UI loop after the unit: wait for a
        // push, then a little longer for a second one that must not come.
        waitUntil([&] { return follower.pushCount() > before; }, 1000);
        waitUntil([] { return false; }, 100);
        return follower.pushCount() - before;
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    qint64 cash = 0;
    int pushes = 0;
    DesktopWidgetFollower follower{automation::WidgetSnapshotService::tablesRead(), [this] { ++pushes; }};
};

TEST_F(DesktopWidgetFollowerTest, EachTableTheSnapshotReadsPushesOnce)
{
    struct Case {
        const char* name;
        std::function<void(LedgerBuilder&)> write;
    };
    const std::vector<Case> cases = {
        {"record", [this](LedgerBuilder& b) { b.expense(cash, 1200, kFollowerNow); }},
        {"account", [](LedgerBuilder& b) { b.account(QStringLiteral("银行卡")); }},
        {"book and preference", [](LedgerBuilder& b) { b.makeCurrent(b.book(QStringLiteral("旅行"))); }},
        {"budget", [](LedgerBuilder& b) { b.totalBudget(1, QStringLiteral("2026-01"), 100000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pushesAfter(c.write), 1);
    }
    EXPECT_EQ(pushes, follower.pushCount());
}

TEST_F(DesktopWidgetFollowerTest, WritesOfOneTurnPushOnce)
{
    const int before = follower.pushCount();
    const QSet<QString> record{QStringLiteral("record")};
    const QSet<QString> asset{QStringLiteral("asset")};
    emit database->tablesUpdated(record);
    emit database->tablesUpdated(asset);
    emit database->tablesUpdated(record);
    EXPECT_EQ(follower.pushCount(), before); // not before the turn ends
    QCoreApplication::processEvents();
    EXPECT_EQ(follower.pushCount(), before + 1);
    emit database->tablesUpdated(record);
    QCoreApplication::processEvents();
    EXPECT_EQ(follower.pushCount(), before + 2);
}

TEST_F(DesktopWidgetFollowerTest, TablesTheSnapshotDoesNotReadPushNothing)
{
    EXPECT_EQ(pushesAfter([](LedgerBuilder& b) { b.tag(QStringLiteral("出差")); }), 0);
    follower.follow(nullptr);
    EXPECT_EQ(pushesAfter([this](LedgerBuilder& b) { b.expense(cash, 100, kFollowerNow); }), 0);
}

} // namespace
} // namespace zm::test
