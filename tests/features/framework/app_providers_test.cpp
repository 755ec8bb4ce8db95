// The shell's app-wide providers over a real database file: the current
// book and its billing period, which rolls over at local midnight and on
// resume, the calendar month, the settings document, reopening the database
// after invalidation, and files that cannot be used at start-up.
#include "features/framework/app_providers.h"
#include "data/db/preferences.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace zm;

namespace {

// Gives each test an empty data folder and a container of its own. The tests write through the
// database and then wait for the providers to follow, since a change reaches them on later turns
// of the event loop.
class ProvidersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode has to be on before the path is asked for. The folder found here is removed
        // with all its contents, and without test mode it would be the user's real data folder.
        QStandardPaths::setTestModeEnabled(true);
        m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(m_base).removeRecursively();
        container = std::make_unique<fw::ProviderContainer>();
    }
    void TearDown() override
    {
        // Reading the provider would open a database just to close it again, so a test that never
        // used one skips this. The close comes before the folder is removed, because some
        // platforms do not delete open files.
        if (container->exists(databaseProvider.id())) {
            DatabasePtr database = test::await(container->read(databaseProvider));
            test::await(database->close());
        }
        // Lets work that is still under way finish before the container goes. The result is not
        // checked: after 2 seconds the teardown goes on regardless.
        test::waitUntil([&] { return container->isIdle(); }, 2000);
        container.reset();
        QDir(m_base).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    // Invalidates no provider itself: the tests count on the values following a write on their
    // own.
    void write(const QString& sql, db::SqlArgs args = {})
    {
        DatabasePtr database = test::await(container->read(databaseProvider));
        test::await(database->run([sql, args](db::Connection& c) { c.execute(sql, args); }));
    }
    // Waits until the provider's value satisfies `check`.
    template <typename T>
    bool settlesTo(const fw::Provider<T>& p, const std::function<bool(const T&)>& check)
    {
        // The status is checked first, so that the value is converted to T only when the provider
        // holds data, not while it loads or after it failed.
        return test::waitUntil([&] {
            const fw::ProviderSnapshot s = container->snapshot(p);
            return s.status == fw::ProviderStatus::data && check(fw::detail::fromVariant<T>(s.value));
        });
    }

    QString m_base;
    std::unique_ptr<fw::ProviderContainer> container;
};

// Noon by default, well away from either end of the day; tests about midnight pass their own hour.
QDateTime localAt(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

} // namespace

TEST_F(ProvidersTest, TheCurrentBookIsBookOneUntilThePreferenceSaysOtherwise)
{
    EXPECT_EQ(test::await(container->read(currentBookIdProvider)), 1);
    const auto book = test::await(container->read(currentBookProvider));
    ASSERT_TRUE(book.has_value());
    EXPECT_EQ(book->name, QStringLiteral("日常账本"));

    // Text that is not a number counts as book 1.
    write(QStringLiteral("UPDATE zm_preference SET value = 'x' WHERE key = 'current_book_id'"));
    EXPECT_TRUE(settlesTo<qint64>(currentBookIdProvider, [](const qint64& id) { return id == 1; }));
    // 7 is a number, but no book has that id. The current book is then empty; it does not fall
    // back to book 1.
    write(QStringLiteral("UPDATE zm_preference SET value = '7' WHERE key = 'current_book_id'"));
    EXPECT_TRUE(
        settlesTo<std::optional<db::AccountBook>>(currentBookProvider, [](const auto& b) { return !b.has_value(); }));
}

TEST_F(ProvidersTest, TheBillingPeriodFollowsStartDayOffsetAndTheDateRollingOver)
{
    // The ticker reads the clock through a reference to this variable, so a test moves time by
    // assigning to it and then calling refresh().
    QDateTime now = localAt(2025, 3, 5);
    LocalDateTicker ticker(container.get(), [&] { return now; });
    ticker.refresh();
    write(QStringLiteral("UPDATE account_book SET start_day = 10 WHERE id = 1"));

    // Both dates are inclusive: a period ends on the day before the next one starts.
    auto periodIs = [&](QDate start, QDate end) {
        return settlesTo<ledger::BillingPeriod>(currentPeriodProvider, [=](const ledger::BillingPeriod& p) {
            return p.startDate() == start && p.endDate() == end;
        });
    };
    // 5 March lies before start day 10, so the period that contains it began in the month before.
    EXPECT_TRUE(periodIs(QDate(2025, 2, 10), QDate(2025, 3, 9)));

    // Midnight or a resume moves the date: the period moves with it.
    now = localAt(2025, 3, 10, 0);
    // At 00:00 on 10 March the date equals the start day, and that day already belongs to the new
    // period.
    ticker.refresh();
    EXPECT_TRUE(periodIs(QDate(2025, 3, 10), QDate(2025, 4, 9)));

    now = localAt(2025, 1, 5);
    ticker.refresh();
    // Offset 0 on 5 January 2025 is the period from 10 December 2024 to 9 January 2025. Two
    // periods back from there starts on 10 October 2024, so the offset carries over the year's
    // end.
    container->setState(periodOffsetProvider, qint64(-2));
    EXPECT_TRUE(periodIs(QDate(2024, 10, 10), QDate(2024, 11, 9)));
    // next() answers the offset after the step, here -2 + 1 = -1; reset() then returns to the
    // period that contains today.
    EXPECT_EQ(MonthOffset::next(*container, periodOffsetProvider), -1);
    MonthOffset::reset(*container, periodOffsetProvider);
    EXPECT_TRUE(periodIs(QDate(2024, 12, 10), QDate(2025, 1, 9)));
}

TEST_F(ProvidersTest, CalendarMonthsCarryIntoNeighbouringYearsAndRollOver)
{
    struct Case {
        int year, month, eYear, eMonth;
    };
    // Months outside 1 to 12 carry into other years. Month 0 is the December before, 13 the
    // January after; -11 is twelve months before January 2025, so January 2024, and -12 is one
    // month earlier still.
    for (const Case c : {Case{2025, 0, 2024, 12}, Case{2025, 13, 2026, 1}, Case{2025, -11, 2024, 1},
                         Case{2025, -12, 2023, 12}, Case{2024, 2, 2024, 2}}) {
        const stats::CalendarMonth m = stats::CalendarMonth::of(c.year, c.month);
        EXPECT_EQ(m.year, c.eYear);
        EXPECT_EQ(m.month, c.eMonth);
    }
    const stats::CalendarMonth feb = stats::CalendarMonth::of(2024, 2);
    // endMs is the last millisecond inside the month, not the first of the next one. February 2024
    // also checks the leap day.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(feb.endMs).date(), QDate(2024, 2, 29));
    EXPECT_EQ(feb.endMs + 1, QDate(2024, 3, 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch());

    QDateTime now = localAt(2025, 12, 31, 23);
    LocalDateTicker ticker(container.get(), [&] { return now; });
    ticker.refresh();
    // The offset counts from the month of today's date: December 2025 plus 1 is January 2026. It
    // stays 1 when the date rolls over, so the shown month moves on to February.
    container->setState(calendarMonthOffsetProvider, qint64(1));
    EXPECT_TRUE(settlesTo<stats::CalendarMonth>(
        calendarCurrentMonthProvider, [](const stats::CalendarMonth& m) { return m.year == 2026 && m.month == 1; }));
    now = localAt(2026, 1, 1, 0);
    ticker.refresh();
    EXPECT_TRUE(settlesTo<stats::CalendarMonth>(
        calendarCurrentMonthProvider, [](const stats::CalendarMonth& m) { return m.year == 2026 && m.month == 2; }));
}

TEST_F(ProvidersTest, AnUnreadableSettingsDocumentReadsAsDefaults)
{
    // No settings row has been written yet, and that reads as the defaults too.
    EXPECT_EQ(test::await(container->read(appSettingsProvider)), settings::AppSettings::defaults());
    write(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES ('app_settings', ?1)"),
          db::SqlArgs{QStringLiteral("{\"hideAssetMoney\":true}")});
    EXPECT_TRUE(settlesTo<settings::AppSettings>(appSettingsProvider,
                                                 [](const settings::AppSettings& s) { return s.hideAssetMoney(); }));
    // The value was true just before, so reading false shows that a broken document gives the
    // defaults and not the last good settings.
    write(QStringLiteral("UPDATE zm_preference SET value = '{broken' WHERE key = 'app_settings'"));
    EXPECT_TRUE(settlesTo<settings::AppSettings>(appSettingsProvider,
                                                 [](const settings::AppSettings& s) { return !s.hideAssetMoney(); }));
}

TEST_F(ProvidersTest, InvalidatingTheDatabaseClosesItAndOpensANewObject)
{
    // Keeping this pointer lets the test watch the old object close after the provider has let go
    // of it. It also keeps the address from being used again, so that comparing the two pointers
    // means something.
    DatabasePtr first = test::await(container->read(databaseProvider));
    EXPECT_EQ(test::await(container->read(currentBookIdProvider)), 1);
    container->invalidate(databaseProvider);
    EXPECT_TRUE(test::waitUntil([&] { return first->isClosed(); }));
    DatabasePtr second = test::await(container->read(databaseProvider));
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(test::await(container->read(currentBookIdProvider)), 1);
}

TEST_F(ProvidersTest, AFileThatCannotBeUsedFailsTheDatabaseAndItsValuesUntilARetryAfterTheCauseIsGone)
{
    // A good ledger, cut short below.
    const QString file = m_base + QStringLiteral("/data/zorvelmoor.sqlite");
    {
        DatabasePtr database = test::await(container->read(databaseProvider));
        // The ledger is closed before its bytes are copied, so that the copy is of a file nobody
        // is writing. The invalidation then keeps the container from handing out the closed
        // object.
        test::await(database->close());
        container->invalidate(databaseProvider);
        test::waitUntil([&] { return container->isIdle(); }, 2000);
    }
    QByteArray ledger;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ledger = f.readAll();
    }
    // More than 8192 bytes means that the half kept by the truncated case still has at least 4096:
    // a ledger cut short, not a nearly empty file.
    ASSERT_GT(ledger.size(), 8192);

    struct Case {
        const char* what;
        std::function<void()> make;
        QString message;
    };
    auto writeFile = [file](const QByteArray& bytes) {
        QFile::remove(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const Case cases[] = {
        {"not a database", [&] { writeFile(QByteArray(8192, 'x')); }, QStringLiteral("数据库损坏，已保留原文件")},
        {"truncated", [&] { writeFile(ledger.left(ledger.size() / 2)); }, QStringLiteral("数据库损坏，已保留原文件")},
        {"a folder of that name",
         [&] {
             // A folder cannot be made while a file holds the name. Here opening fails instead of
             // the content being bad, hence the message about access and not about damage.
             QFile::remove(file);
             QDir().mkpath(file);
         },
         QStringLiteral("无法访问数据库，操作未提交")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Without this the provider would answer with what it already holds, such as the closed
        // database left by the case before, and would never look at the bad file.
        container->invalidate(databaseProvider);
        try {
            test::await(container->read(databaseProvider));
            ADD_FAILURE() << "the database opened";
        } catch (const Failure& f) {
            EXPECT_EQ(f.message(), c.message);
        }
        // The values over it fail with the same message; nothing waits for good.
        EXPECT_THROW(test::await(container->read(currentBookProvider)), Failure);
        EXPECT_EQ(container->snapshot(currentBookProvider).errorMessage, c.message);
        EXPECT_THROW(test::await(container->read(currentPeriodProvider)), Failure);

        // The cause is gone: a retry opens the ledger, and the values follow.
        QDir(file).removeRecursively();
        QFile::remove(file);
        writeFile(ledger);
        container->invalidate(databaseProvider);
        EXPECT_FALSE(test::await(container->read(databaseProvider))->isClosed());
        // Only the database provider was invalidated: the book and the period must recover from
        // their failures because they depend on it.
        EXPECT_TRUE(test::waitUntil([&] {
            return container->snapshot(currentBookProvider).status == fw::ProviderStatus::data
                && container->snapshot(currentPeriodProvider).status == fw::ProviderStatus::data;
        }));
        const auto book = test::await(container->read(currentBookProvider));
        ASSERT_TRUE(book.has_value());
        EXPECT_EQ(book->name, QStringLiteral("日常账本"));
        // Closed here because the next case replaces the file under it.
        test::await(test::await(container->read(databaseProvider))->close());
    }
}
