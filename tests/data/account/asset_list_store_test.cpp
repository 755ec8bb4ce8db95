/*
 * Checks that saving the asset list's display preferences reaches a watcher of the same key
 * without adding a write command, and that the reference check tells a used account from an unused
 * or missing one.
 */
#include "data/account/asset_list_store.h"

#include "data/db/preferences.h"
#include "data/ledger/row_queries_fixture.h"
#include "support/failure_expect.h"

#include <QCoro/QCoroTask>

namespace zm::test {
using namespace zm::account;
namespace {

class AssetListStoreTest : public RowQueriesFixture {};

TEST_F(AssetListStoreTest, DisplayPrefsAreWrittenUnderTheirKeyWithoutACommandAndWatchersSeeThem)
{
    Collected<std::optional<QString>> seen;
    // Subscribed before the save, so the first delivery is the state without it and the second is
    // caused by it.
    auto sub = database->watch([](db::Connection& c) { return db::readPreference(c, db::prefs::assetListDisplay); },
                               seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    // Taken before the save and compared afterwards, as the save must leave the number of
    // journalled commands unchanged.
    const qint64 journal = scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command"));

    const AssetListDisplayPrefs prefs({QStringList{"debts", "normal", "credit"}}, {"credit"}, {9, 3}, true, true);
    await(saveAssetListDisplayPrefs(database, prefs));

    ASSERT_TRUE(seen.waitFor(2));
    ASSERT_TRUE(seen.last().has_value());
    EXPECT_EQ(*seen.last(), prefs.encode());
    EXPECT_EQ(AssetListDisplayPrefs::parse(seen.last()), prefs);
    const Json keys = Json::parse(seen.last()->toStdString());
    // The five constructor arguments are stored as five keys.
    EXPECT_EQ(keys.size(), 5u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), journal);

    // A second save replaces the row.
    await(saveAssetListDisplayPrefs(database, prefs.showAllAmounts()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_preference WHERE key = 'asset_list_display_prefs'")), 1);
}

TEST_F(AssetListStoreTest, ReferenceReasonNamesWhatUsesTheAccountAndRefusesAMissingOne)
{
    const qint64 used = addAsset(QStringLiteral("现金"));
    const qint64 free = addAsset(QStringLiteral("空卡"));
    addRecord({.id = "r1", .time = 100, .asset = used});
    EXPECT_TRUE(await(readAssetReferenceReason(database, used)).has_value());
    EXPECT_FALSE(await(readAssetReferenceReason(database, free)).has_value());
    // A missing account fails instead of giving an empty reason, which would look the same as an
    // existing account that nothing uses.
    expectFailure([&] { await(readAssetReferenceReason(database, 9999)); }, FailureCode::conflict,
                  QStringLiteral("账户不存在或已删除"));
}

} // namespace
} // namespace zm::test
