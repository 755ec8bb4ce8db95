/*
 * Compares two in-memory sets of tables, a local one and an optional remote one, and checks the
 * counts and sample bills that a conflict summary shows. The row builders produce JSON records and
 * accounts, tablesOf wraps them as one side, and headOf supplies the cloud metadata used when
 * remote tables are absent. The results are checked on the returned SyncConflictComparison, whose
 * samples run from newest to oldest, so index-based checks rely on the record times chosen in each
 * test. The last test covers the stored JSON form and needs no tables.
 */
#include "domain/sync/conflict_comparison.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// Json() is JSON null, so by default a record has no source account, no extra info and no relation
// to another bill. A test that needs only a later argument must still spell out the nulls before
// it.
Json recordRow(const char* id, qint64 time, qint64 type, Json assetId, Json fromAssetId = Json(), Json extra = Json(),
               Json rel = Json(), qint64 money = 100)
{
    Json row = Json::object();
    row["record_id"] = id;
    row["record_time"] = time;
    row["type"] = type;
    row["money_minor"] = money;
    row["remark"] = "r";
    row["asset_id"] = assetId;
    row["from_asset_id"] = fromAssetId;
    row["to_asset_id"] = Json();
    row["extra_info"] = extra;
    row["rel_info"] = rel;
    return row;
}

// Status 1 marks the account as hidden in these tests and 0 as visible; touchesHiddenAsset is
// checked against both.
Json comparedAssetRow(qint64 id, qint64 status, const char* currency)
{
    Json row = Json::object();
    row["id"] = id;
    row["status"] = status;
    row["currency"] = currency;
    return row;
}

Json tablesOf(Json records, Json assets = Json::array(), Json notes = Json::array())
{
    Json t = Json::object();
    t["record"] = std::move(records);
    t["asset"] = std::move(assets);
    t["note"] = std::move(notes);
    return t;
}

// The device name goes in unchanged, so padded or blank names reach the comparison and show how it
// cleans them up. Revision 3 is read back through remoteRevision below.
CloudSyncHead headOf(const QString& deviceName, qint64 recordCount)
{
    CloudSyncHeadFields fields;
    fields.databasePath = QStringLiteral("sync/revisions/db_r3_0123456789abcdef.zorvel");
    fields.dataSha256 = QString(64, QLatin1Char('a'));
    fields.deviceName = deviceName;
    fields.recordCount = recordCount;
    fields.revision = 3;
    fields.updatedAtMs = 1700000000000;
    return CloudSyncHead(fields);
}

TEST(ConflictComparisonTest, IdenticalSidesHaveNoDifferencesAndNoSamples)
{
    const Json tables = tablesOf(Json::array({recordRow("a", 1, 0, 1), recordRow("b", 2, 0, 1)}),
                                 Json::array({comparedAssetRow(1, 0, "CNY")}));
    // The same tables stand on both sides, so no record can differ. The head's name is padded with
    // blanks and must come back trimmed.
    const SyncConflictComparison c =
        computeSyncConflictComparison(QStringLiteral("我的电脑"), tables, headOf(QStringLiteral(" 手机 "), 2), tables);
    EXPECT_EQ(c.localOnlyRecordCount + c.remoteOnlyRecordCount + c.modifiedRecordCount, 0);
    EXPECT_TRUE(c.localSampleBills.empty());
    EXPECT_TRUE(c.remoteSampleBills.empty());
    EXPECT_EQ(c.remoteDeviceName, QStringLiteral("手机"));
    EXPECT_EQ(c.localRecordCount, 2);
    EXPECT_EQ(c.remoteAssetCount, 1);
}

// Without remote tables there is nothing to compare record by record, so the local samples are
// simply the latest bills.
TEST(ConflictComparisonTest, WithoutRemoteTablesTheFiveNewestLocalRecordsAreSamples)
{
    Json records = Json::array();
    // Times run from 10 to 70. Keeping five, newest first, gives 70, 60, 50, 40, 30, hence the
    // front and back values checked below.
    for (int i = 1; i <= 7; ++i)
        records.push_back(recordRow(std::to_string(i).c_str(), i * 10, 0, Json()));
    const SyncConflictComparison c = computeSyncConflictComparison(QStringLiteral("本机"), tablesOf(records),
                                                                   headOf(QStringLiteral("  "), 42), std::nullopt);
    ASSERT_EQ(c.localSampleBills.size(), 5u);
    EXPECT_EQ(c.localSampleBills.front().recordTime, 70);
    EXPECT_EQ(c.localSampleBills.back().recordTime, 30);
    // The count can come only from the head here, as no remote rows were passed. The head's blank
    // device name gives way to the default label.
    EXPECT_EQ(c.remoteRecordCount, 42);
    EXPECT_EQ(c.remoteDeviceName, QStringLiteral("云端设备"));
    EXPECT_EQ(c.remoteRevision, 3);
    // With neither head nor tables, the remote count falls to zero and the update time stays unset
    // instead of becoming 0.
    const SyncConflictComparison headless =
        computeSyncConflictComparison(QStringLiteral("本机"), tablesOf(records), std::nullopt, std::nullopt);
    EXPECT_EQ(headless.remoteRecordCount, 0);
    EXPECT_FALSE(headless.remoteUpdatedAtMs);
}

// Records are matched by record_id. No common base is passed in, so a bill deleted remotely looks
// the same as one added locally, and both count as local-only.
TEST(ConflictComparisonTest, EditedOnBothSidesIsModifiedAndDeletedRemotelyIsLocalOnly)
{
    // Same id and time as the local row "e"; the remark alone makes it modified.
    Json edited = recordRow("e", 5, 0, 1);
    edited["remark"] = "remote edit";
    const Json local = tablesOf(Json::array({recordRow("e", 5, 0, 1), recordRow("gone", 6, 0, 1)}));
    const Json remote = tablesOf(Json::array({edited, recordRow("new", 7, 0, 1)}));
    const SyncConflictComparison c = computeSyncConflictComparison(QStringLiteral("本机"), local, std::nullopt, remote);
    EXPECT_EQ(c.modifiedRecordCount, 1);
    EXPECT_EQ(c.localOnlyRecordCount, 1);
    EXPECT_EQ(c.remoteOnlyRecordCount, 1);
    // Each side samples its own version of the modified bill plus the bill that exists only there,
    // giving two apiece.
    ASSERT_EQ(c.localSampleBills.size(), 2u);
    ASSERT_EQ(c.remoteSampleBills.size(), 2u);
    // Newest first puts "new" (time 7) at index 0 and the edited bill (time 5) at index 1.
    EXPECT_EQ(c.remoteSampleBills[1].remark, QStringLiteral("remote edit"));
}

TEST(ConflictComparisonTest, SampleAccountsAndCurrenciesFollowParentsAndAccounts)
{
    const Json assets = Json::array({comparedAssetRow(1, 1, "USD"), comparedAssetRow(2, 0, "HKD")});
    // Sorted by time the samples become refund (9), transfer (8), plain (7), parent (1), which
    // fixes the indexes used below. The refund has no account of its own, only a link to "parent"
    // in rel_info.
    const Json records = Json::array({
        recordRow("parent", 1, 0, 1),
        recordRow("refund", 9, 1, Json(), Json(), Json(), Json(R"({"lrefundi":{"rfobid":"parent"}})")),
        recordRow("transfer", 8, 2, Json(), 2),
        recordRow("plain", 7, 0, Json()),
    });
    const SyncConflictComparison c =
        computeSyncConflictComparison(QStringLiteral("本机"), tablesOf(records, assets), std::nullopt, std::nullopt);
    ASSERT_EQ(c.localSampleBills.size(), 4u);
    const SyncConflictSampleBill& refund = c.localSampleBills[0];
    EXPECT_EQ(refund.recordId, QStringLiteral("refund"));
    // The account is reached through the parent: refund to "parent" to asset 1, which is hidden
    // and in USD. All three expectations on this bill depend on that lookup.
    EXPECT_EQ(refund.assetId, 1);
    EXPECT_TRUE(refund.touchesHiddenAsset);
    EXPECT_EQ(refund.currencyCode, QStringLiteral("USD"));
    // The transfer has a null asset_id, so its currency comes from from_asset_id 2, a visible HKD
    // account.
    EXPECT_EQ(c.localSampleBills[1].currencyCode, QStringLiteral("HKD"));
    EXPECT_FALSE(c.localSampleBills[1].touchesHiddenAsset);
    // With no account and no parent the bill falls back to CNY, and its account id is -1.
    EXPECT_EQ(c.localSampleBills[2].currencyCode, QStringLiteral("CNY"));
    EXPECT_EQ(c.localSampleBills[2].assetId, -1);
}

TEST(ConflictComparisonTest, TheStoredFormReadsLenientlyAndWritesMoneyAsText)
{
    // A null or missing name takes the default label, the stray 3 in the sample list is dropped,
    // and an object where a list belongs reads as an empty list.
    const SyncConflictComparison read = SyncConflictComparison::fromJson(Json::parse(
        R"({"remoteDeviceName":null,"localSampleBills":[{"recordId":"x","moneyMinor":"12.5"},3],"remoteSampleBills":{}})"));
    EXPECT_EQ(read.localDeviceName, QStringLiteral("本机"));
    EXPECT_EQ(read.remoteDeviceName, QStringLiteral("云端设备"));
    ASSERT_EQ(read.localSampleBills.size(), 1u);
    // "12.5" is not a whole number of minor units, so it reads as 0 instead of being rounded.
    EXPECT_EQ(read.localSampleBills[0].moneyMinor, 0);
    EXPECT_FALSE(read.localSampleBills[0].hasAssetMeta);
    EXPECT_EQ(read.localSampleBills[0].assetId, -1);
    EXPECT_EQ(read.localSampleBills[0].currencyCode, QStringLiteral("CNY"));
    EXPECT_TRUE(read.remoteSampleBills.empty());
    // The presence of assetId in the stored bill is what sets hasAssetMeta; the bill above lacks
    // the key and reads as false with -1.
    EXPECT_TRUE(SyncConflictSampleBill::fromJson(Json::parse(R"({"assetId":4})")).hasAssetMeta);
    // Leniency has a limit: a revision stored as text is refused with an exception.
    EXPECT_THROW(SyncConflictComparison::fromJson(Json::parse(R"({"remoteRevision":"3"})")), std::invalid_argument);

    SyncConflictSampleBill bill;
    bill.moneyMinor = 12345;
    EXPECT_EQ(bill.toJson()["moneyMinor"], "12345");
    SyncConflictComparison c;
    c.remoteUpdatedAtMs = 5;
    c.localSampleBills = {bill};
    // Equality covers the optional time and the nested bill, so a field lost by either toJson or
    // fromJson would show here if it was set.
    EXPECT_EQ(SyncConflictComparison::fromJson(c.toJson()), c);
    EXPECT_EQ(c.toJson().begin().key(), "localDeviceName");
}

} // namespace
} // namespace zm::sync
