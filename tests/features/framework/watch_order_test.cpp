// Which stream providers count as watched, and the order their live queries
// re-run in after a write: the ones a listener looks at (directly or through
// a dependent) go before the ones that only keep their last value.
#include "data/db/connection.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/provider_streams.h"
#include "features/framework/screen_inputs.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// Each stream provider below counts the accounts and notes its name in
// g_deliveries whenever its query delivers.
std::vector<QString> g_deliveries;

QCoro::Task<> watchAccountCount(fw::Ref ref, QString name)
{
    const DatabasePtr db = co_await ref.watch(databaseProvider);
    auto count = [](db::Connection& c) {
        return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM asset")).front().intValue(u"n").value_or(0);
    };
    auto deliver = [ref, name](qint64 n) {
        g_deliveries.push_back(name);
        ref.emitValue(n);
    };
    fw::holdUntilDisposed(ref, db->watch(count, deliver, fw::failTo(ref)));
}

QCoro::Task<> watchKept(fw::Ref ref) { return watchAccountCount(std::move(ref), QStringLiteral("kept")); }
QCoro::Task<> watchShown(fw::Ref ref) { return watchAccountCount(std::move(ref), QStringLiteral("shown")); }

const fw::Provider<qint64> keptCount = fw::streamProvider<qint64>(QStringLiteral("t.keptCount"), &watchKept);
const fw::Provider<qint64> shownCount = fw::streamProvider<qint64>(QStringLiteral("t.shownCount"), &watchShown);

QCoro::Task<QString> computeLabel(fw::Ref ref)
{
    const qint64 n = co_await ref.watch(shownCount);
    co_return QString::number(n);
}
const fw::Provider<QString> shownLabel = fw::futureProvider<QString>(QStringLiteral("t.shownLabel"), &computeLabel);

class WatchOrderTest : public ::testing::Test {
protected:
    WatchOrderTest()
    {
        g_deliveries.clear();
        fw::ScreenInputs::injectDatabase(&container, database);
    }
    ~WatchOrderTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    void addAccount()
    {
        await(database->write([](db::Connection& c) {
            return c.execute(QStringLiteral(
                "INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) VALUES ('现金', 0, 0, 0, 0)"));
        }));
        await(database->read([](db::Connection&) { return 0; })); // the re-runs are back
        waitUntil([&] { return container.isIdle(); });
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("order.sqlite")),
                                                                     db::DatabaseOptions{[] { return qint64(0); }, {}});
    fw::ProviderContainer container;
};

TEST_F(WatchOrderTest, AProviderIsWatchedWhileAListenerHoldsItOrADependent)
{
    EXPECT_FALSE(container.isWatched(shownCount.id())); // never created
    await(container.read(shownLabel));
    // Read once and kept: nobody looks at it now.
    EXPECT_FALSE(container.isWatched(shownLabel.id()));
    EXPECT_FALSE(container.isWatched(shownCount.id()));

    const quint64 handle = container.listen(shownLabel.def, [] {});
    EXPECT_TRUE(container.isWatched(shownLabel.id()));
    EXPECT_TRUE(container.isWatched(shownCount.id())); // through its dependent

    container.unlisten(handle);
    EXPECT_FALSE(container.isWatched(shownLabel.id()));
    EXPECT_FALSE(container.isWatched(shownCount.id()));
    EXPECT_EQ(await(container.read(shownLabel)), QStringLiteral("0")); // its value is still kept
}

TEST_F(WatchOrderTest, AfterAWriteTheWatchedQueryReRunsBeforeTheKeptOne)
{
    // The kept provider subscribed first, so without the order it would
    // re-run first.
    EXPECT_EQ(await(container.read(keptCount)), 0);
    const quint64 handle = container.listen(shownLabel.def, [] {});
    EXPECT_EQ(await(container.read(shownLabel)), QStringLiteral("0"));

    g_deliveries.clear();
    addAccount();
    EXPECT_EQ(g_deliveries, (std::vector<QString>{QStringLiteral("shown"), QStringLiteral("kept")}));
    // Both still follow the write.
    EXPECT_EQ(await(container.read(keptCount)), 1);
    EXPECT_EQ(await(container.read(shownLabel)), QStringLiteral("1"));

    // Once nobody looks at either, they re-run in the order they subscribed.
    container.unlisten(handle);
    g_deliveries.clear();
    addAccount();
    EXPECT_EQ(g_deliveries, (std::vector<QString>{QStringLiteral("kept"), QStringLiteral("shown")}));
}

} // namespace
} // namespace zm::test
