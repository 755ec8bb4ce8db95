// The exclusive lock: strict arrival order, wait limits, failing actions and
// the race between a wake-up and a time-out.
#include "core/failure.h"
#include "data/db/database.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <QCoro/QCoroTimer>

namespace zm::db {
namespace {

using namespace std::chrono_literals;

QCoro::Task<> sleepFor(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

class ExclusiveLockTest : public ::testing::Test {
protected:
    void TearDown() override { test::await(db->close()); }

    // Starts a caller; its action logs "<name>+" and "<name>-" around `holdMs`.
    QCoro::Task<> caller(QString name, int holdMs, std::optional<std::chrono::milliseconds> limit, bool throws = false)
    {
        try {
            co_await db->runBackupOrExternalWriteExclusive<void>(
                [this, name, holdMs, throws]() -> QCoro::Task<> {
                    log << name + QStringLiteral("+");
                    EXPECT_TRUE(db->exclusiveHeld());
                    co_await sleepFor(std::chrono::milliseconds(holdMs));
                    log << name + QStringLiteral("-");
                    if (throws)
                        throw std::runtime_error("action failed");
                },
                limit);
            log << name + QStringLiteral(" ok");
        } catch (const Failure& f) {
            EXPECT_EQ(f.code(), FailureCode::conflict);
            EXPECT_EQ(f.message(), QStringLiteral("当前正在执行云同步或备份恢复，请稍后重试"));
            log << name + QStringLiteral(" timeout");
        } catch (const std::runtime_error&) {
            log << name + QStringLiteral(" threw");
        }
    }

    test::TempDir dir;
    std::shared_ptr<AppDatabase> db = openDatabaseFile(dir.file(QStringLiteral("lock.sqlite")));
    QStringList log;
};

TEST_F(ExclusiveLockTest, FirstInFirstOutAlsoWhenTheHolderFails)
{
    auto a = caller(QStringLiteral("A"), 60, std::nullopt, true);
    auto b = caller(QStringLiteral("B"), 10, std::nullopt);
    auto c = caller(QStringLiteral("C"), 10, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return log.size() == 9; }));
    EXPECT_EQ(log, (QStringList{"A+", "A-", "A threw", "B+", "B-", "B ok", "C+", "C-", "C ok"}));
    EXPECT_FALSE(db->exclusiveHeld());
    // Free again: the next caller runs at once.
    log.clear();
    auto d = caller(QStringLiteral("D"), 0, std::nullopt);
    EXPECT_EQ(log.value(0), QStringLiteral("D+"));
    ASSERT_TRUE(test::waitUntil([&] { return log.size() == 3; }));
}

TEST_F(ExclusiveLockTest, TimedOutCallerLeavesTheQueueAndTheNextOneRuns)
{
    auto a = caller(QStringLiteral("A"), 300, std::nullopt);
    auto b = caller(QStringLiteral("B"), 10, 100ms);
    auto c = caller(QStringLiteral("C"), 10, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("B timeout")); }));
    EXPECT_FALSE(log.contains(QStringLiteral("A-"))); // A still holds the lock
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("C ok")); }));
    EXPECT_EQ(log, (QStringList{"A+", "B timeout", "A-", "A ok", "C+", "C-", "C ok"}));
    EXPECT_FALSE(db->exclusiveHeld());
}

TEST_F(ExclusiveLockTest, HandOverKeepsArrivalOrderForALateArrival)
{
    // A releases to B; C arrives after the hand-over but before B resumes, and
    // must queue behind B instead of taking the lock.
    auto a = caller(QStringLiteral("A"), 0, std::nullopt);
    auto b = caller(QStringLiteral("B"), 20, std::nullopt);
    std::optional<QCoro::Task<>> c;
    ASSERT_TRUE(test::waitUntil([&] {
        if (!c && log.contains(QStringLiteral("A-"))) {
            EXPECT_TRUE(db->exclusiveHeld());
            c.emplace(caller(QStringLiteral("C"), 0, std::nullopt));
        }
        return log.contains(QStringLiteral("C ok"));
    }));
    EXPECT_LT(log.indexOf(QStringLiteral("B-")), log.indexOf(QStringLiteral("C+")));
}

TEST_F(ExclusiveLockTest, WakeUpAndTimeOutRaceHasExactlyOneWinner)
{
    // The wake-up comes first: B holds the lock although its 0 ms limit
    // expires in the same turn of the loop.
    {
        ExclusiveLock lock(db.get());
        QStringList events;
        auto holder = [&]() -> QCoro::Task<> {
            co_await lock.acquire(std::nullopt);
            events << QStringLiteral("A");
        };
        auto waiter = [&]() -> QCoro::Task<> {
            try {
                co_await lock.acquire(0ms);
                events << QStringLiteral("B holds");
                lock.release();
            } catch (const Failure&) {
                events << QStringLiteral("B timeout");
            }
        };
        auto a = holder();
        auto b = waiter();
        lock.release(); // A hands over before the timer had a chance to fire
        ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
        EXPECT_EQ(events, (QStringList{"A", "B holds"}));
        // B's 0 ms limit would have fired before a later 1 ms timer.
        bool later = false;
        QTimer::singleShot(1ms, [&] { later = true; });
        ASSERT_TRUE(test::waitUntil([&] { return later; }));
        EXPECT_EQ(events.size(), 2);
        EXPECT_FALSE(lock.isHeld());
    }
    // The time-out comes first: B fails, never holds the lock, and A's
    // release passes it to C.
    {
        ExclusiveLock lock(db.get());
        QStringList events;
        auto holder = [&]() -> QCoro::Task<> {
            co_await lock.acquire(std::nullopt);
            events << QStringLiteral("A");
        };
        auto waiter = [&](QString name, std::optional<std::chrono::milliseconds> limit) -> QCoro::Task<> {
            try {
                co_await lock.acquire(limit);
                events << name + QStringLiteral(" holds");
                lock.release();
            } catch (const Failure&) {
                events << name + QStringLiteral(" timeout");
            }
        };
        auto a = holder();
        auto b = waiter(QStringLiteral("B"), 0ms);
        auto c = waiter(QStringLiteral("C"), std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return events.contains(QStringLiteral("B timeout")); }));
        EXPECT_EQ(lock.waiterCount(), 1);
        lock.release();
        ASSERT_TRUE(test::waitUntil([&] { return events.contains(QStringLiteral("C holds")); }));
        EXPECT_EQ(events, (QStringList{"A", "B timeout", "C holds"}));
        EXPECT_FALSE(lock.isHeld());
    }
}

TEST_F(ExclusiveLockTest, ReturnsTheActionsValue)
{
    const int v = test::await(db->runBackupOrExternalWriteExclusive<int>([]() -> QCoro::Task<int> { co_return 42; }));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(db->exclusiveHeld());
}

} // namespace
} // namespace zm::db
