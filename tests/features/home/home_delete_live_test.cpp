// The home list's delete over a real database file: busy while it runs,
// told through deleted() or failed() (never the list's own error), and a
// home destroyed while its delete is pending touches nothing afterwards.
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/home/home_notifier.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::home;
namespace {

// Each test saves one expense through LedgerService into a temporary database, waits until a
// HomeNotifier lists it, and then deletes it through that notifier. The fixture's clock, the
// record's time and the container's local date all come from the same day, so the record falls
// into the period the home opens on. Results are read from two sides: the notifier's signals and
// state, and a row count taken directly from the database.
constexpr qint64 kHomeNow = 1709600000000; // 2024-03-05 in Shanghai

class HomeDeleteLiveTest : public ::testing::Test {
protected:
    HomeDeleteLiveTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // The date is set to the day of kHomeNow, so what the home shows does not depend on the
        // day the test runs.
        container.setState(localDateProvider, QDate(2024, 3, 5));
    }
    ~HomeDeleteLiveTest() override
    {
        // A destructor body runs before the members are destroyed, so container and database still
        // exist here. Provider work that may still read the database is given time to end before
        // it is closed.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    QString saveExpense(qint64 minor, const QString& commandId)
    {
        ledger::RecordDraft d;
        d.type = ledger::RecordType::expense;
        d.money = Money::minor(minor);
        d.bookId = 1;
        d.recordTime = kHomeNow;
        d.categoryId = 1;
        d.assetId = cash;
        return await(service.createRecord(commandId, d));
    }

    qint64 recordRows()
    {
        // A bare count(*) yields one row even for an empty table, so front() has a row to read.
        // The fallback of -1 keeps an unreadable value apart from a real count of 0, which the
        // tests wait for.
        return await(database->read([](db::Connection& c) {
            return c.select(QStringLiteral("SELECT count(*) AS n FROM record"), {}).front().intValue(u"n").value_or(-1);
        }));
    }

    // Members are built in this order and destroyed in reverse: the database needs the directory,
    // the service and the account insert need the database, and the directory goes last.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(dir.file(QStringLiteral("home.sqlite")), db::DatabaseOptions{[] { return kHomeNow; }, {}});
    ledger::LedgerService service{database};
    fw::ProviderContainer container;
    // Runs before the constructor body, so the account exists before the container is given the
    // database. The id is read on the same connection directly after the insert.
    qint64 cash = await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) "
                                 "VALUES ('现金', 0, 0, 0, 0)"));
        return c.lastInsertRowId();
    }));
};

TEST_F(HomeDeleteLiveTest, ADeleteIsBusyWhileItRunsAndToldThroughItsSignals)
{
    const QString id = saveExpense(1000, QStringLiteral("s1"));
    HomeNotifier home;
    home.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return home.recordCount() == 1; }));
    QStringList events;
    QObject::connect(&home, &HomeNotifier::deleted, [&](const QString& r) {
        // Both flags print as 1 or 0, so "deleted:1:1" means that the id matched and that busy()
        // was still true when the signal arrived.
        events.append(QStringLiteral("deleted:%1:%2").arg(r == id).arg(home.busy()));
    });
    QObject::connect(&home, &HomeNotifier::failed,
                     [&](const QString&) { events.append(QStringLiteral("failed:%1").arg(home.busy())); });

    // Selected first, so that the empty selection checked below is an effect of the delete.
    home.setSelectedRecordId(id);
    home.deleteRecord(id);
    EXPECT_TRUE(home.busy());
    home.deleteRecord(id); // refused while the first runs
    ASSERT_TRUE(waitUntil([&] { return !home.busy(); }));
    // One entry for two calls: the refused second call emits neither deleted() nor failed().
    EXPECT_EQ(events, QStringList{QStringLiteral("deleted:1:1")});
    EXPECT_EQ(home.selectedRecordId(), QString());
    EXPECT_EQ(recordRows(), 0);

    // A record that is gone fails; the list keeps showing no error.
    events.clear();
    home.deleteRecord(id);
    ASSERT_TRUE(waitUntil([&] { return !home.busy(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("failed:1")});
    EXPECT_EQ(home.errorMessage(), QString());
}

TEST_F(HomeDeleteLiveTest, AHomeDestroyedWhileItsDeleteIsPendingTouchesNothingAfterwards)
{
    const QString id = saveExpense(1000, QStringLiteral("s1"));
    auto home = std::make_unique<HomeNotifier>();
    home->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return home->recordCount() == 1; }));
    int told = 0;
    QObject::connect(home.get(), &HomeNotifier::deleted, [&] { ++told; });
    QObject::connect(home.get(), &HomeNotifier::failed, [&] { ++told; });

    home->deleteRecord(id);
    // Proves that the delete is still pending when the home is destroyed; otherwise the count of 0
    // at the end would say nothing.
    ASSERT_TRUE(home->busy());
    home.reset();
    // The write itself still ends; nothing of the home runs after it.
    ASSERT_TRUE(waitUntil([&] { return recordRows() == 0; }));
    // Late continuations get their chance to run before the counter is read.
    waitUntil([&] { return container.isIdle(); });
    EXPECT_EQ(told, 0);
}

} // namespace
} // namespace zm::test
