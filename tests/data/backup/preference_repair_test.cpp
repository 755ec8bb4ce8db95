/*
 * Stores preference texts in a fresh database, runs the repairs that follow a restore against
 * made-up restored rows, and reads the result back. Where a repair must change something, the text
 * is decoded and single values are checked. Where it must not, the stored text is compared
 * character by character, which also catches a rewrite that keeps the meaning. Each table case
 * opens its own database, so no stored value carries over to the next.
 */
#include "data/archive/preference_repair.h"

#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "domain/account/account_overview.h"
#include "domain/catalog/online_rate_rules.h"
#include "domain/entry/entry_preferences.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

struct RepairFixture {
    RepairFixture() { database = db::openDatabaseFile(dir.file(QStringLiteral("repair.sqlite"))); }
    // The close is awaited here, before any member is destroyed. The directory is declared ahead
    // of the database and so is removed after it, when the file is no longer in use.
    ~RepairFixture() { test::await(database->close()); }

    void put(const db::PreferenceKey& key, const QString& value)
    {
        // Key and value are captured as copies, so the body handed to the database holds no
        // references into the caller.
        auto body = [key, value](db::Connection& c) { db::writePreference(c, key, value); };
        test::await(database->write(std::move(body)));
    }
    // No value means the preference was never stored, which the tests keep apart from a stored
    // empty text.
    std::optional<QString> get(const db::PreferenceKey& key)
    {
        auto body = [key](db::Connection& c) { return db::readPreference(c, key); };
        return test::await(database->read(std::move(body)));
    }
    // Runs the repair in a write unit; the number of business-free writes
    // is not observable, so "no write" is checked by the stored text.
    void run(std::function<void(db::Connection&)> repair) { test::await(database->write(std::move(repair))); }

    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
};

// The arguments are id, status and type in that order; all other fields keep their zero or empty
// defaults.
db::Asset assetOf(qint64 id, qint64 status, qint64 type)
{
    db::Asset a{};
    a.id = id;
    a.status = status;
    a.type = type;
    return a;
}

db::Currency currencyOf(const QString& code, qint64 refresh)
{
    db::Currency c{};
    c.code = code;
    c.rateRefreshTime = refresh;
    return c;
}

QString toolbarWith(bool autoSelect, qint64 accountId)
{
    return entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(autoSelect, accountId).encode();
}

TEST(PreferenceRepairTest, TheToolbarDefaultAccountMustBeAnActiveNonLoanRestoredAccount)
{
    struct Case {
        const char* what;
        bool autoSelect;
        qint64 accountId;
        std::vector<db::Asset> assets;
        bool cleared;
    };
    // In the rows status 0 is active and 1 hidden, type 4 is a loan, and account id -1 means none
    // is chosen. The vanished account is cleared even with automatic selection off, and automatic
    // selection is switched off even when there is no account to clear.
    const std::vector<Case> cases = {
        {"active ordinary account stays", true, 7, {assetOf(7, 0, 1)}, false},
        {"hidden account is cleared", true, 7, {assetOf(7, 1, 1)}, true},
        {"loan account is cleared", true, 7, {assetOf(7, 0, 4)}, true},
        {"vanished account is cleared", false, 7, {assetOf(8, 0, 1)}, true},
        {"automatic selection without account is switched off", true, -1, {assetOf(7, 0, 1)}, true},
        {"nothing chosen stays", false, -1, {}, false},
    };
    for (const Case& c : cases) {
        RepairFixture f;
        const QString stored = toolbarWith(c.autoSelect, c.accountId);
        f.put(db::prefs::entryPreferences, stored);
        const std::vector<db::Asset> assets = c.assets;
        f.run([assets](db::Connection& conn) { archive::sanitizeDiyDefaultAccountInTransaction(conn, assets); });
        const entry::DiyToolbarConfig after = entry::DiyToolbarConfig::decode(f.get(db::prefs::entryPreferences));
        // Clearing resets both halves together: the account goes back to -1 and automatic
        // selection is turned off.
        if (c.cleared) {
            EXPECT_EQ(after.defaultAccountId(), -1) << c.what;
            EXPECT_FALSE(after.autoSelectDefaultAccount()) << c.what;
        } else {
            EXPECT_EQ(f.get(db::prefs::entryPreferences), stored) << c.what;
        }
    }
}

TEST(PreferenceRepairTest, MissingOrEmptyPreferencesAreNeverCreatedOrRewritten)
{
    RepairFixture f;
    f.put(db::prefs::assetListDisplay, QString());
    // All three repairs run in one write. The USD rate time of 4000 would raise a stored cooldown,
    // so the last one has a reason to write and must still not create the missing preference.
    f.run([](db::Connection& c) {
        archive::sanitizeDiyDefaultAccountInTransaction(c, {});
        archive::sanitizeAssetDisplayPrefsInTransaction(c, {});
        archive::alignOnlineRateCooldownInTransaction(c, {currencyOf(QStringLiteral("USD"), 4000)});
    });
    EXPECT_FALSE(f.get(db::prefs::entryPreferences));
    // An optional without a value does not equal an empty string, so this also shows that the
    // entry still exists.
    EXPECT_EQ(f.get(db::prefs::assetListDisplay), QString());
    EXPECT_FALSE(f.get(db::prefs::onlineRateSettings));
}

TEST(PreferenceRepairTest, HiddenAmountIdsOfVanishedAccountsAreDropped)
{
    RepairFixture f;
    const account::AssetListDisplayPrefs prefs(std::nullopt, {}, {3, 9}, true, false);
    f.put(db::prefs::assetListDisplay, prefs.encode());
    // Only account 9 was restored, so id 3 is dropped from {3, 9}. Its status 2 and type 4 play no
    // part: for this list it is enough that the account exists.
    f.run([](db::Connection& c) { archive::sanitizeAssetDisplayPrefsInTransaction(c, {assetOf(9, 2, 4)}); });
    const account::AssetListDisplayPrefs after =
        account::AssetListDisplayPrefs::parse(f.get(db::prefs::assetListDisplay));
    EXPECT_EQ(after.hiddenAmountAssetIds(), QList<qint64>({9}));
    EXPECT_TRUE(after.hideOverviewHeader());

    // All present: the stored text is not touched (not even normalised).
    const QString loose = QStringLiteral(R"({"hiddenAmountAssetIds":[9,3]})");
    f.put(db::prefs::assetListDisplay, loose);
    f.run([](db::Connection& c) {
        archive::sanitizeAssetDisplayPrefsInTransaction(c, {assetOf(3, 0, 1), assetOf(9, 0, 1)});
    });
    EXPECT_EQ(f.get(db::prefs::assetListDisplay), loose);
}

TEST(PreferenceRepairTest, TheRateCooldownRisesToTheNewestForeignRate)
{
    struct Case {
        const char* what;
        qint64 lastSynced;
        std::vector<db::Currency> currencies;
        qint64 expected;
    };
    // The result is the larger of the last sync and the newest foreign rate time. In the first row
    // CNY's 5000 is ignored as the anchor's, and USD's 4000 beats 3000. In the second, 4500 is
    // already later than 4000 and stays.
    const std::vector<Case> cases = {
        {"raised to the foreign rate",
         3000,
         {currencyOf(QStringLiteral("CNY"), 5000), currencyOf(QStringLiteral("USD"), 4000)},
         4000},
        {"a later sync stays",
         4500,
         {currencyOf(QStringLiteral("CNY"), 5000), currencyOf(QStringLiteral("USD"), 4000)},
         4500},
        {"cny in any case and blanks is the anchor", 3000, {currencyOf(QStringLiteral(" cny "), 9000)}, 3000},
        {"negative times count as 0", 3000, {currencyOf(QStringLiteral("EUR"), -5)}, 3000},
    };
    for (const Case& c : cases) {
        RepairFixture f;
        const QString stored =
            catalog::OnlineRateSettings().copyWith(std::nullopt, std::nullopt, std::nullopt, c.lastSynced).encode();
        f.put(db::prefs::onlineRateSettings, stored);
        const std::vector<db::Currency> currencies = c.currencies;
        f.run([currencies](db::Connection& conn) { archive::alignOnlineRateCooldownInTransaction(conn, currencies); });
        EXPECT_EQ(catalog::OnlineRateSettings::parse(f.get(db::prefs::onlineRateSettings)).lastSyncedAtMs(), c.expected)
            << c.what;
        // Where the time does not rise, the stored text must stay as it was too.
        if (c.expected == c.lastSynced) {
            EXPECT_EQ(f.get(db::prefs::onlineRateSettings), stored) << c.what;
        }
    }
}

TEST(PreferenceRepairTest, AMalformedRateDocumentStaysAndTheTransactionCommits)
{
    RepairFixture f;
    const QString broken = QStringLiteral("{not json");
    f.put(db::prefs::onlineRateSettings, broken);
    archive::SnapshotRows restored;
    restored.currencies = {currencyOf(QStringLiteral("USD"), 4000)};
    db::AccountBook book{};
    book.id = 5;
    book.sort = 1;
    restored.accountBooks = {book};
    // Runs the complete repair, in which the rate document cannot be parsed. That failure must
    // stay inside its own step: the current book, set to the only restored one, is still written
    // and committed.
    f.run([restored](db::Connection& c) { archive::repairPreferencesAfterReplaceInTransaction(c, restored); });
    EXPECT_EQ(f.get(db::prefs::onlineRateSettings), broken);
    EXPECT_EQ(f.get(db::prefs::currentBookId), QStringLiteral("5"));
}

} // namespace
} // namespace zm::backup
