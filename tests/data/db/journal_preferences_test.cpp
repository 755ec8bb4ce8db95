// The write-command journal and the preferences table.
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/command/command_journal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::db {
namespace {

// Runs the write-command and preference functions against a real database file, fresh for each
// test. The fixture's connection callback applies checkSchema with seedDefaults, so the tables and
// the seeded row exist before a test body starts. Tests then write through the helper functions,
// or through raw SQL to get round their checks, and read the rows back. `dir` must stay declared
// before `conn`, which takes its path from it and is destroyed first. The decimal parsing test
// needs no database.
class JournalTest : public ::testing::Test {
protected:
    test::TempDir dir;
    Connection conn{dir.file(QStringLiteral("j.sqlite")), nullptr, [](Connection& c) {
                        checkSchema(
                            c, [] { return qint64(1); }, seedDefaults);
                    }};
};

// An unknown id gives an empty optional, not an error. Inserting is not an upsert: a second "c1"
// throws even though its other values differ.
TEST_F(JournalTest, LookupAndDuplicateIds)
{
    EXPECT_FALSE(findWriteCommand(conn, QStringLiteral("c1")).has_value());
    insertWriteCommand(conn, QStringLiteral("c1"), QStringLiteral("h"), QStringLiteral("r1"), 5);
    const auto row = findWriteCommand(conn, QStringLiteral("c1"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(*row, (WriteCommand{QStringLiteral("c1"), QStringLiteral("h"), QStringLiteral("r1"), 5}));
    EXPECT_THROW(insertWriteCommand(conn, QStringLiteral("c1"), QStringLiteral("h2"), QStringLiteral("r"), 6),
                 SqliteError);
}

// The age limit is exclusive. With this `now` the cutoff is 1797408000000: "edge" lies exactly on
// it and stays, while "old" is 1 below it and is the one row pruned.
TEST_F(JournalTest, PruneBoundary)
{
    const qint64 now = 1800000000000;
    insertWriteCommand(conn, QStringLiteral("old"), QStringLiteral("h"), QStringLiteral("r"), now - 2592000001);
    insertWriteCommand(conn, QStringLiteral("edge"), QStringLiteral("h"), QStringLiteral("r"), now - 2592000000);
    insertWriteCommand(conn, QStringLiteral("new"), QStringLiteral("h"), QStringLiteral("r"), now);
    EXPECT_EQ(pruneWriteCommands(conn, now), 1);
    EXPECT_FALSE(findWriteCommand(conn, QStringLiteral("old")).has_value());
    EXPECT_TRUE(findWriteCommand(conn, QStringLiteral("edge")).has_value());
    EXPECT_TRUE(findWriteCommand(conn, QStringLiteral("new")).has_value());
}

TEST_F(JournalTest, SecretsAreRedactedWhenRecordedAndScrubbedAsABackstop)
{
    struct Case {
        const char* result;
        bool secret;
    };
    // Key names decide, at any depth shown here, inside objects or arrays, and even in text that
    // is not JSON. "token-less" is a value, not a key, so that result is kept.
    const Case cases[] = {
        {"7f1c2e", false},
        {"42", false},
        {R"({"ids":[1,2],"count":2})", false},
        {R"({"apiKey":"sk-123"})", true},
        {R"({"engine":{"customHeaders":{"X":"y"}}})", true},
        {R"({"webdav":{"password":"p"}})", true},
        {R"({"mcp_token":"t"})", true},
        {R"([{"secret_access_key":"k"}])", true},
        {R"({"note":"token-less"})", false},
        {R"(not json "apiKey" inside)", true},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Ids must differ, since the journal refuses duplicates.
        const QString id = QStringLiteral("c%1").arg(i++);
        insertWriteCommand(conn, id, QStringLiteral("h"), QString::fromUtf8(c.result), 1);
        const QString stored = findWriteCommand(conn, id)->resultId;
        // A secret replaces the whole result, not just the secret value; other results must come
        // back unchanged.
        EXPECT_EQ(stored == QStringLiteral("redacted"), c.secret) << c.result;
        if (!c.secret) {
            EXPECT_EQ(stored, QString::fromUtf8(c.result));
        }
    }
    // Rows written before the redaction existed are caught by the scrub.
    conn.execute(QStringLiteral("INSERT INTO zm_write_command VALUES ('legacy', 'h', '{\"apiKey\":\"x\"}', 1), "
                                "('legacy2', 'h', '{\"customHeaders\":{}}', 1), ('plain', 'h', 'abc', 1)"));
    // The count covers changed rows: the two legacy ones, but not the six results that were
    // already redacted on insert.
    EXPECT_EQ(scrubSecretWriteCommandResults(conn), 2);
    EXPECT_EQ(findWriteCommand(conn, QStringLiteral("legacy"))->resultId, QStringLiteral("redacted"));
    EXPECT_EQ(findWriteCommand(conn, QStringLiteral("legacy2"))->resultId, QStringLiteral("redacted"));
    EXPECT_EQ(findWriteCommand(conn, QStringLiteral("plain"))->resultId, QStringLiteral("abc"));
}

TEST_F(JournalTest, PreferencesUpsertIgnoreAndDelete)
{
    // A new database holds exactly the seeded current book.
    const auto rows = conn.selectRows(PreferencesTable());
    // Stops the test before rows[0] is read from an empty result.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Preference{QStringLiteral("current_book_id"), QStringLiteral("1")}));

    writePreference(conn, prefs::appSettings, QStringLiteral("{\"a\":1}"));
    writePreference(conn, prefs::appSettings, QStringLiteral("{\"a\":2}"));
    EXPECT_EQ(readPreference(conn, prefs::appSettings), QStringLiteral("{\"a\":2}"));
    // Counting the rows shows that the second write replaced the first instead of adding a row
    // that reading by key might hide.
    EXPECT_EQ(conn.selectRows(PreferencesTable(), QStringLiteral("WHERE key = 'app_settings'")).size(), 1u);

    // False means the key already existed, and its stored value is left alone.
    EXPECT_FALSE(insertPreferenceIfAbsent(conn, prefs::appSettings, QStringLiteral("{}")));
    EXPECT_EQ(readPreference(conn, prefs::appSettings), QStringLiteral("{\"a\":2}"));
    EXPECT_TRUE(insertPreferenceIfAbsent(conn, PreferenceKey::unregistered(QStringLiteral("cloud_sync_settings")),
                                         QStringLiteral("{}")));

    EXPECT_TRUE(deletePreference(conn, prefs::appSettings));
    // The return value tells whether a row was removed, so repeating the deletion is harmless and
    // gives false.
    EXPECT_FALSE(deletePreference(conn, prefs::appSettings));
    EXPECT_FALSE(readPreference(conn, prefs::appSettings).has_value());
}

TEST(DecimalPreferenceValue, ReadsOnlyA64BitDecimalInteger)
{
    // Missing and empty texts both give no value. Spaces, a plus sign, fractions and trailing
    // letters are refused rather than trimmed or cut, and 99999999999999999999 exceeds the 64-bit
    // maximum 9223372036854775807.
    const struct {
        std::optional<QString> text;
        std::optional<qint64> value;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("1797718797000"), qint64(1797718797000)},
        {QStringLiteral("-3"), qint64(-3)},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral(" 12"), std::nullopt},
        {QStringLiteral("12a"), std::nullopt},
        {QStringLiteral("+12"), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalPreferenceValue(c.text), c.value)
            << c.text.value_or(QStringLiteral("(missing)")).toStdString();
}

TEST_F(JournalTest, FamilyDeletionMatchesTheExactPrefixOnly)
{
    // "_" would match any character in a bare LIKE, and LIKE ignores case.
    writePreference(conn, prefs::budgetMode.of(1), QStringLiteral("1"));
    writePreference(conn, prefs::budgetMode.of(22), QStringLiteral("0"));
    // Each name misses the prefix "budget_mode_" in one way: no final underscore, other characters
    // where the underscores belong, capital letters, and a prefix that does not start the key.
    const QStringList others{QStringLiteral("budget_modes"), QStringLiteral("budgetXmodeX3"),
                             QStringLiteral("BUDGET_MODE_4"), QStringLiteral("xbudget_mode_5")};
    for (const QString& name : others)
        writePreference(conn, PreferenceKey::unregistered(name), QStringLiteral("kept"));

    // Returns the number of deleted rows, here budget_mode_1 and budget_mode_22; the repeat below
    // finds none and gives 0.
    EXPECT_EQ(deletePreferenceFamily(conn, prefs::budgetMode), 2);
    EXPECT_FALSE(readPreference(conn, prefs::budgetMode.of(1)));
    EXPECT_FALSE(readPreference(conn, prefs::budgetMode.of(22)));
    for (const QString& name : others)
        EXPECT_EQ(readPreference(conn, PreferenceKey::unregistered(name)), QStringLiteral("kept"))
            << name.toStdString();
    EXPECT_EQ(deletePreferenceFamily(conn, prefs::budgetMode), 0);
}

} // namespace
} // namespace zm::db
