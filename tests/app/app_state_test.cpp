// Starting the application state opens (and on first start creates and seeds)
// the database in the application-support directory and reads the current book.
#include "app/app_state.h"
#include "data/db/database.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace zm;

namespace {

// Each test starts and ends with the data directory removed, so no test sees a database left by
// another.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode has to be on before the path is asked for: otherwise m_base would be the
        // user's real data directory, and the next step would delete it.
        QStandardPaths::setTestModeEnabled(true);
        m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(m_base).removeRecursively();
    }
    void TearDown() override
    {
        QDir(m_base).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }
    QString dbFile() const { return m_base + QStringLiteral("/data/zorvelmoor.sqlite"); }

    QString m_base;
};

// Waits for either outcome, so a start that fails ends the wait as well; callers check for
// themselves which one they got.
void startAndWait(ApplicationState& state)
{
    state.start();
    ASSERT_TRUE(test::waitUntil([&] { return state.ready() || !state.errorMessage().isEmpty(); }));
}

} // namespace

TEST_F(AppStateTest, FirstStartCreatesTheSeededFileAndSecondStartReusesIt)
{
    ASSERT_FALSE(QFile::exists(dbFile()));
    {
        ApplicationState state;
        startAndWait(state);
        EXPECT_TRUE(state.ready());
        EXPECT_EQ(state.errorMessage(), QString());
        EXPECT_EQ(state.currentBookName(), QStringLiteral("日常账本"));
        ASSERT_TRUE(state.database());
        // Closed and awaited before the scope ends, so the second start opens a file this one has
        // finished with.
        test::await(state.database()->close());
    }
    ASSERT_TRUE(QFile::exists(dbFile()));
    {
        ApplicationState state;
        startAndWait(state);
        EXPECT_EQ(state.currentBookName(), QStringLiteral("日常账本"));
        test::await(state.database()->close());
    }
}

TEST_F(AppStateTest, AFileFromANewerVersionShowsTheFailureMessage)
{
    {
        ApplicationState state;
        startAndWait(state);
        test::await(state.database()->close());
    }
    {
        // Goes around ApplicationState to raise the version stored in the seeded file, which makes
        // the next start refuse it.
        auto db = db::openDatabaseFile(dbFile());
        test::await(db->run([](db::Connection& c) { c.execute(QStringLiteral("PRAGMA user_version = 2")); }));
        test::await(db->close());
    }
    const QByteArray before = test::fileSha256(dbFile());
    ApplicationState state;
    startAndWait(state);
    EXPECT_FALSE(state.ready());
    EXPECT_EQ(state.errorMessage(), QStringLiteral("数据库版本较新，请使用更新的应用"));
    // Closing comes before the second hash, so a write made during the refused start or on close
    // would show as a difference.
    test::await(state.database()->close());
    EXPECT_EQ(test::fileSha256(dbFile()), before);
}
