/*
 * Runs the three-way ledger merge on small in-memory ledgers and checks what it keeps, what it
 * refuses and which deltas it reports. A test takes one base, copies it for the local and remote
 * side, edits the copies and passes all three to mergeOf, so a difference from the base stands for
 * what that side did. A result either is merged, with tables, deltas and attachments to read, or
 * carries a refusal reason that is compared with the exact Chinese text or its prefix. The cases
 * go from single rows through balances, links and attachments to the checks made on the finished
 * ledger.
 */
#include "domain/sync/merge/three_way_merge.h"

#include "merge_test_ledger.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::sync {
namespace {

using namespace mergetest;

using Change = std::function<void(Json&)>;

// Base with one expense e1 of 5.00 on account 1.
Json ledgerWithExpense()
{
    // The expense takes its amount off the account, so account 1 stands at 10000 - 500 = 9500 in
    // this base. The balances expected further down start from that figure.
    Json base = baseLedger();
    addExpense(base, "e1", 500, 1);
    return base;
}

// Removes a record the way a ledger would, giving its amount back to the account it was booked on.
// Without the refund the balance would no longer agree with the remaining records, and the merge
// would see an account that drifted rather than a plain deletion. The record must exist, since the
// lookup is dereferenced unchecked.
void deleteExpense(Json& tables, const char* id)
{
    // Copied by value before the removal, because the account id and the amount are still needed
    // once the row has left the table.
    const Json row = *rowOf(tables, "record", QString::fromLatin1(id));
    removeRow(tables, "record", QString::fromLatin1(id));
    // For e1 of the base ledger this turns 9500 back into 10000.
    Json& asset = mutableRow(tables, "asset", row["asset_id"].get<qint64>());
    asset["balance_minor"] = asset["balance_minor"].get<qint64>() + row["money_minor"].get<qint64>();
}

// Builds an edit to be applied later to whichever side a case names. The lambda captures the two
// pointers and not the text behind them, so both arguments must outlive the returned Change;
// string literals do.
Change setRemark(const char* id, const char* remark)
{
    return [=](Json& t) { mutableRow(t, "record", QString::fromLatin1(id))["remark"] = remark; };
}

// Stands for a side that did nothing. The loop can then call both edits of a case without testing
// for an empty function, which would throw when called.
const Change unchanged = [](Json&) {};

TEST(ThreeWayMergeTest, RowRuleDecidesEachKeyByWhatEachSideDid)
{
    // A case expects either a refusal or a merged ledger. With no refusal set, an empty keptRemark
    // means that e1 must be gone; with a refusal set, keptRemark is not looked at.
    struct Case {
        const char* name;
        Change local;
        Change remote;
        std::optional<QString> refusal;
        std::optional<QString> keptRemark; // none: e1 absent
    };
    const auto del = [](Json& t) { deleteExpense(t, "e1"); };
    // The refusal texts name the local side first, so swapping the two edits of a
    // delete-against-change case also swaps the wording. Equal edits on both sides are no
    // conflict: two times 午饭 merges, 午饭 against 晚饭 does not.
    const std::vector<Case> cases{
        {"deleted on both sides", del, del, std::nullopt, std::nullopt},
        {"deleted locally, unchanged remotely", del, unchanged, std::nullopt, std::nullopt},
        {"unchanged locally, deleted remotely", unchanged, del, std::nullopt, std::nullopt},
        {"deleted locally, changed remotely", del, setRemark("e1", "午饭"),
         QStringLiteral("表 record 同一记录在一端被删除、另一端被修改"), std::nullopt},
        {"changed locally, deleted remotely", setRemark("e1", "午饭"), del,
         QStringLiteral("表 record 同一记录在一端被修改、另一端被删除"), std::nullopt},
        {"same change on both sides", setRemark("e1", "午饭"), setRemark("e1", "午饭"), std::nullopt,
         QStringLiteral("午饭")},
        {"changed locally only", setRemark("e1", "晚饭"), unchanged, std::nullopt, QStringLiteral("晚饭")},
        {"changed remotely only", unchanged, setRemark("e1", "晚饭"), std::nullopt, QStringLiteral("晚饭")},
        {"changed differently", setRemark("e1", "午饭"), setRemark("e1", "晚饭"),
         QStringLiteral("表 record 同一记录在双端被修改为不同值"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, and copied for both sides, so that an edit made by one case
        // cannot leak into the next.
        const Json base = ledgerWithExpense();
        Json local = base;
        Json remote = base;
        c.local(local);
        c.remote(remote);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        if (c.refusal) {
            EXPECT_FALSE(result.merged());
            EXPECT_EQ(result.reason(), c.refusal);
            // A refused merge hands out no tables at all, so a caller cannot pick up a half-merged
            // ledger by accident.
            EXPECT_FALSE(result.mergedTables());
            continue;
        }
        // The assertion has to stop the test here, because the rows read below exist only in a
        // merged result. The reason is dereferenced only when the assertion fails, which is when
        // there is one.
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        const Json* e1 = mergedRow(result, "record", QStringLiteral("e1"));
        if (!c.keptRemark) {
            EXPECT_EQ(e1, nullptr);
            // Account 1 is back at 100.00 whichever side deleted.
            EXPECT_EQ((*mergedRow(result, "asset", qint64(1)))["balance_minor"], 10000);
        } else {
            ASSERT_NE(e1, nullptr);
            EXPECT_EQ((*e1)["remark"], c.keptRemark->toStdString());
        }
    }
}

// One table's rows through the merge: each side adds a row of its own
// (both kept), one side changes a base row (its change kept), and both sides
// change the same base row differently (the table's refusal text).
TEST(ThreeWayMergeTest, SideTablesMergeTheirRowsAndRefuseTheirConflicts)
{
    // Describes a table by its name, its key and value columns, a builder for row n and its own
    // refusal text. The texts differ between tables, so they are spelled out per case and not put
    // together from the table name.
    struct Case {
        const char* table;
        const char* keyColumn;
        const char* valueColumn;
        std::function<Json(int n, const char* value)> row;
        QString conflict;
    };
    // Row n is fully determined by n and the value, so rows built for two sides differ only where
    // the test wants them to. Wishes have text keys, w1 for n = 1, while the other three tables
    // count with integers.
    const auto wish = [](int n, const char* value) {
        return Json{{"id", "w" + std::to_string(n)},
                    {"content", value},
                    {"value_minor", 100 * n},
                    {"create_date", kNoon},
                    {"is_realized", false},
                    {"realized_date", 0},
                    {"sort", n},
                    {"icon", nullptr},
                    {"target_date", 0}};
    };
    const auto platform = [](int n, const char* value) {
        return Json{{"id", n},
                    {"platform", value},
                    {"import_record_count", 3},
                    {"import_category_count", 1},
                    {"import_time", kNoon},
                    {"hidden", false}};
    };
    const auto reminder = [](int n, const char* value) {
        return Json{{"id", n}, {"reminder_time", kNoon + n}, {"reminder_tip", value}};
    };
    const auto remark = [](int n, const char* value) {
        return Json{{"id", n}, {"content", value}, {"record_cat_id", 41}, {"used_times", 1}};
    };
    const std::vector<Case> cases{
        {"wish", "id", "content", wish, QStringLiteral("表 wish 同一记录在双端被修改为不同值")},
        {"import_platform", "id", "platform", platform,
         QStringLiteral("表 import_platform 同一记录在双端被修改为不同值")},
        {"reminder_event", "id", "reminder_tip", reminder,
         QStringLiteral("表 reminder_event 同记录在双端存在冲突修改")},
        {"remark", "id", "content", remark, QStringLiteral("常用备注同主键记录在双端被同时修改为不同内容")},
    };
    // Picks the key type from the JSON value: text becomes a QString key, a number a qint64 key.
    // The distinction matters, as a row with a numeric id has to be looked up with a numeric key.
    const auto keyOf = [](const Json& row, const char* column) {
        return row[column].is_string() ? SyncRowKey(QString::fromStdString(row[column].get<std::string>()))
                                       : SyncRowKey(row[column].get<qint64>());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Json base = baseLedger();
        // Row 1 is the only one both sides inherit, which makes it the row that can be changed,
        // whereas rows 2 and 3 can only count as additions.
        putRow(base, c.table, c.row(1, "基础"));

        // Adds on both sides and a one-sided change.
        Json local = base;
        Json remote = base;
        putRow(local, c.table, c.row(2, "本机新增"));
        putRow(remote, c.table, c.row(3, "云端新增"));
        // The row built with an empty value serves only to derive the key of row 1; its content
        // never reaches the ledger.
        mutableRow(remote, c.table, keyOf(c.row(1, ""), c.keyColumn))[c.valueColumn] = "云端修改";
        const SyncThreeWayMergeResult merged = mergeOf(base, local, remote);
        ASSERT_TRUE(merged.merged()) << merged.reason()->toStdString();
        const Json& rows = mergedRows(merged, c.table);
        EXPECT_EQ(rows.size(), 3u) << rows.dump();
        // Row 1 must carry the remote edit although the local side still holds the base text,
        // because an untouched local row does not compete with a change.
        for (int n = 1; n <= 3; ++n) {
            const Json* row = mergedRow(merged, c.table, keyOf(c.row(n, ""), c.keyColumn));
            ASSERT_NE(row, nullptr) << n;
            EXPECT_EQ((*row)[c.valueColumn], n == 1 ? "云端修改" : n == 2 ? "本机新增" : "云端新增");
        }

        // The same row changed differently on both sides.
        Json localConflict = base;
        Json remoteConflict = base;
        mutableRow(localConflict, c.table, keyOf(c.row(1, ""), c.keyColumn))[c.valueColumn] = "本机修改";
        mutableRow(remoteConflict, c.table, keyOf(c.row(1, ""), c.keyColumn))[c.valueColumn] = "云端修改";
        const SyncThreeWayMergeResult refused = mergeOf(base, localConflict, remoteConflict);
        EXPECT_FALSE(refused.merged());
        EXPECT_EQ(refused.reason(), c.conflict);
    }
}

// Deltas are measured against the local ledger, not against the base. The local side has already
// dropped e1, so nothing remains to be done there even though the merged ledger differs from the
// base.
TEST(ThreeWayMergeTest, RowDeletedOnBothSidesHasNoDelta)
{
    const Json base = ledgerWithExpense();
    Json local = base;
    deleteExpense(local, "e1");
    Json remote = local;
    const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
    ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
    EXPECT_EQ(result.deltaOf(QStringLiteral("record")), nullptr);
    // Covers the asset table as well: both sides moved account 1 from 9500 to 10000. Adding up the
    // two refunds would give 10500 and show up here as an asset delta.
    EXPECT_TRUE(result.tableDeltas()->empty()) << deltaText(result);
}

// Both sides book and delete at once, so the delta has to hold just what the local ledger lacks.
// Before the merge the local accounts stand at 9200 and 10000, the remote ones at 10000 and 9800.
TEST(ThreeWayMergeTest, DeltasTurnTheLocalTablesIntoTheMergedOnes)
{
    const Json base = ledgerWithExpense();
    Json local = base;
    addExpense(local, "e2", 300, 1);
    Json remote = base;
    deleteExpense(remote, "e1");
    addExpense(remote, "e3", 200, 2);
    const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
    ASSERT_TRUE(result.merged()) << result.reason()->toStdString();

    const SyncTableDelta* records = result.deltaOf(QStringLiteral("record"));
    ASSERT_NE(records, nullptr);
    // Only e3 is new to the local side. The locally added e2 is part of the merged table but needs
    // no upsert, while e1 is still present locally and therefore has to be deleted.
    ASSERT_EQ(records->upserts.size(), 1u);
    EXPECT_EQ(records->upserts[0]["record_id"], "e3");
    EXPECT_EQ(records->deleteKeys, std::vector<SyncRowKey>{QStringLiteral("e1")});
    // Balances: 100.00 - 3.00 on account 1 (e1 gone), 100.00 - 2.00 on 2.
    EXPECT_EQ((*mergedRow(result, "asset", qint64(1)))["balance_minor"], 9700);
    EXPECT_EQ((*mergedRow(result, "asset", qint64(2)))["balance_minor"], 9800);
    const SyncTableDelta* assets = result.deltaOf(QStringLiteral("asset"));
    ASSERT_NE(assets, nullptr);
    // Account 1 goes from the local 9200 to 9700 and account 2 from 10000 to 9800. Both rows
    // differ from what the local side holds, so both are upserted.
    EXPECT_EQ(assets->upserts.size(), 2u);
    // Rows of every table come sorted by key.
    const Json& rows = mergedRows(result, "record");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["record_id"], "e2");
    EXPECT_EQ(rows[1]["record_id"], "e3");
    // The merged result lists the tables nobody touched too, unlike the deltas, so it can be read
    // as a complete ledger.
    EXPECT_EQ(result.mergedTables()->size(), 22u);
}

// The remote side passes the base itself, meaning it did nothing. The merged ledger is then the
// local one, and local changes alone, an added row and an edited one, must not come back as work
// to apply locally.
TEST(ThreeWayMergeTest, MergeEqualToTheLocalLedgerHasNoDelta)
{
    const Json base = ledgerWithExpense();
    Json local = base;
    addExpense(local, "e2", 300, 1);
    setRemark("e1", "午饭")(local);
    const SyncThreeWayMergeResult result = mergeOf(base, local, base);
    ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
    EXPECT_TRUE(result.tableDeltas()->empty()) << deltaText(result);
}

// An account row is not merged as a whole. Settings such as the name and the balance are settled
// separately, so these two edits of one row do not collide as they would in the record table.
TEST(ThreeWayMergeTest, AssetRenamedLocallyWhileItsBalanceMovedRemotely)
{
    const Json base = ledgerWithExpense();
    Json local = base;
    mutableRow(local, "asset", qint64(1))["name"] = "零钱";
    Json remote = base;
    addExpense(remote, "e2", 700, 1);
    const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
    ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
    const Json& asset = *mergedRow(result, "asset", qint64(1));
    EXPECT_EQ(asset["name"], "零钱");
    // The remote expense counts although the renamed local row still shows 9500: the 500 of e1 and
    // the 700 of e2 leave 8800.
    EXPECT_EQ(asset["balance_minor"], 10000 - 500 - 700);
}

// The counterpart of the test above: two different names for one account have no mergeable answer,
// and the refusal has its own wording, not that of the general row rule.
TEST(ThreeWayMergeTest, AssetSettingsChangedOnBothSidesRefuse)
{
    const Json base = baseLedger();
    Json local = base;
    mutableRow(local, "asset", qint64(1))["name"] = "零钱";
    Json remote = base;
    mutableRow(remote, "asset", qint64(1))["name"] = "钱包";
    const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
    EXPECT_EQ(result.reason(), QStringLiteral("表 asset 同一主数据配置在双端同时修改"));
}

// A currency absent from the base but present on both sides with different rates is settled by
// refresh time and not refused. The two rows agree in the other columns, so only the rate can show
// which side won.
TEST(ThreeWayMergeTest, CurrencyAddedOnBothSidesKeepsTheNewerRate)
{
    struct Case {
        qint64 localTime;
        qint64 remoteTime;
        const char* rate;
    };
    // The local rate wins only when it is strictly newer: 5000 against 4000 gives 7.1. On a tie at
    // 4000 the remote 7.2 is taken, as it is when the local time is 3000.
    for (const Case& c : {Case{5000, 4000, "7.1"}, Case{4000, 4000, "7.2"}, Case{3000, 4000, "7.2"}}) {
        SCOPED_TRACE(c.localTime);
        const Json base = baseLedger();
        const Json usd{{"code", "USD"},        {"name", "美元"}, {"symbol", "$"}, {"type", 0},
                       {"anchor_code", "CNY"}, {"icon", ""},     {"enable", true}};
        Json local = base;
        Json localUsd = usd;
        localUsd["rate_to_anchor"] = "7.1";
        localUsd["rate_refresh_time"] = c.localTime;
        putRow(local, "currency", localUsd);
        Json remote = base;
        Json remoteUsd = usd;
        remoteUsd["rate_to_anchor"] = "7.2";
        remoteUsd["rate_refresh_time"] = c.remoteTime;
        putRow(remote, "currency", remoteUsd);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        EXPECT_EQ((*mergedRow(result, "currency", QStringLiteral("USD")))["rate_to_anchor"], c.rate);
    }
}

// The same dangling link is judged by its age. A link added since the base would lose new work if
// it were dropped, so the merge refuses; a link already in the base goes quietly together with its
// record.
TEST(ThreeWayMergeTest, TagLinkToARecordTheOtherSideDeleted)
{
    const Json base = ledgerWithExpense();
    const Json link{{"tag_id", "t1"}, {"record_id", "e1"}};
    {
        Json local = base;
        putRow(local, "tag_record", link);
        Json remote = base;
        deleteExpense(remote, "e1");
        EXPECT_EQ(mergeOf(base, local, remote).reason(), QStringLiteral("新增账单引用了另一端已删除的标签或关联账单"));
    }
    {
        Json linkedBase = base;
        putRow(linkedBase, "tag_record", link);
        Json local = linkedBase;
        Json remote = linkedBase;
        deleteExpense(remote, "e1"); // the link row stays behind on that side
        const SyncThreeWayMergeResult result = mergeOf(linkedBase, local, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        // Both sides still hold the link row, so the row rule alone would keep it. It disappears
        // because e1 does, and the local ledger needs a delete key for it.
        EXPECT_TRUE(mergedRows(result, "tag_record").empty());
        const SyncTableDelta* links = result.deltaOf(QStringLiteral("tag_record"));
        ASSERT_NE(links, nullptr);
        EXPECT_EQ(links->deleteKeys.size(), 1u);
    }
}

// Works on digests only. The three ledgers passed to a merge are identical, so the outcome depends
// on the attachment maps and on whether a record uses the picture.
TEST(ThreeWayMergeTest, AttachmentsMergeByTheirDigests)
{
    const QString path = QStringLiteral("attachments/a.jpg");
    using Map = QMap<QString, QString>;
    // An empty digest means the file is absent from that map. As with the rows, kept matters only
    // without a refusal, and an empty kept means that the path must be gone.
    struct Case {
        const char* name;
        std::optional<QString> base, local, remote;
        bool referenced;
        std::optional<QString> kept;
        std::optional<QString> refusal;
    };
    // Three distinct digests of 64 lower-case hexadecimal digits: the base content, a local
    // replacement and a remote one.
    const QString b = QString(64, u'b');
    const QString l = QString(64, u'c');
    const QString r = QString(64, u'd');
    // A deletion against an unchanged file yields when a record still uses the picture, whichever
    // side deleted it; unused, the file goes. A deletion against a replacement refuses, and newly
    // added files are kept even though no record refers to them.
    const std::vector<Case> cases{
        {"deleted on both", b, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt},
        {"deleted locally, unchanged remotely, unused", b, std::nullopt, b, false, std::nullopt, std::nullopt},
        {"deleted locally, unchanged remotely, used", b, std::nullopt, b, true, b, std::nullopt},
        {"unchanged locally, deleted remotely, used", b, b, std::nullopt, true, b, std::nullopt},
        {"deleted locally, replaced remotely", b, std::nullopt, r, true, std::nullopt,
         QStringLiteral("附件在一端被删除、另一端被替换：") + path},
        {"replaced locally, deleted remotely", b, l, std::nullopt, true, std::nullopt,
         QStringLiteral("附件在一端被替换、另一端被删除：") + path},
        {"replaced differently", b, l, r, true, std::nullopt,
         QStringLiteral("同一附件在双端被修改为不同内容：") + path},
        {"replaced locally", b, l, b, true, l, std::nullopt},
        {"replaced remotely", b, b, r, true, r, std::nullopt},
        {"added locally", std::nullopt, l, std::nullopt, false, l, std::nullopt},
        {"added remotely", std::nullopt, std::nullopt, r, false, r, std::nullopt},
        {"added on both, equal", std::nullopt, r, r, false, r, std::nullopt},
        {"added on both, different", std::nullopt, l, r, false, std::nullopt,
         QStringLiteral("同名附件图片内容冲突：") + path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json base = baseLedger();
        if (c.referenced) {
            addExpense(base, "e1", 100, 1);
            // The column holds a JSON array as text with bare file names, whereas the attachment
            // maps use the path under attachments/. The merge has to bring the two together to see
            // that the picture is in use.
            mutableRow(base, "record", QStringLiteral("e1"))["images"] = "[\"a.jpg\"]";
        }
        Map baseMap, localMap, remoteMap;
        if (c.base)
            baseMap.insert(path, *c.base);
        if (c.local)
            localMap.insert(path, *c.local);
        // The remote map may hold bare names and upper-case digests.
        if (c.remote)
            remoteMap.insert(QStringLiteral("a.jpg"), c.remote->toUpper());
        // In the case of equal additions the local map holds d digits under the full path and the
        // remote one D digits under a.jpg. They count as the same file only after both name and
        // digest are normalised.
        const SyncThreeWayMergeResult result = mergeOf(base, base, base, baseMap, localMap, remoteMap);
        if (c.refusal) {
            EXPECT_EQ(result.reason(), c.refusal);
            continue;
        }
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        if (c.kept) {
            // The merged map uses the full path as its key and lower-case digests, whatever
            // spelling the remote side had.
            EXPECT_EQ(result.mergedAttachments()->value(path).sha256, *c.kept);
        } else {
            EXPECT_FALSE(result.mergedAttachments()->contains(path));
        }
    }
}

// Data the merge cannot read must end as an ordinary refusal and not as an exception leaving
// mergeOf. The three ledgers are equal here, so the refusal comes from the broken text in exi and
// not from a conflict.
TEST(ThreeWayMergeTest, MalformedSideDataMetOnTheWayRefusesThroughTheGuard)
{
    Json base = baseLedger();
    putRow(base, "installment",
           {{"id", 3},
            {"name", "手机"},
            {"asset_id", 1},
            {"book_id", 1},
            {"periods", 6},
            {"principal_minor", 600},
            {"charge_minor", 0},
            {"start_date", kNoon},
            {"exi", "{broken"},
            {"credited", "[]"}});
    const SyncThreeWayMergeResult result = mergeOf(base, base, base);
    ASSERT_FALSE(result.merged());
    EXPECT_TRUE(result.reason()->startsWith(QStringLiteral("合并校验异常："))) << result.reason()->toStdString();
    // The exact text also fixes what follows the prefix, namely the failure code, so a different
    // kind of failure would be noticed.
    EXPECT_EQ(*result.reason(), QStringLiteral("合并校验异常：ZORVELMOOR_FAILURE:corruptData"));

    // A remote path that is no archive path.
    const SyncThreeWayMergeResult path =
        mergeOf(baseLedger(), baseLedger(), baseLedger(), {}, {}, {{QStringLiteral("../x.jpg"), QString(64, u'a')}});
    EXPECT_EQ(path.reason(), QStringLiteral("合并校验异常：ZORVELMOOR_FAILURE:corruptData"));
}

// Each row decision in these cases is acceptable by itself, and only the assembled ledger breaks a
// rule. That is why such checks have to run after the tables are merged.
TEST(ThreeWayMergeTest, FinalChecksRefuseALedgerNeitherSideCouldHold)
{
    {
        const Json base = baseLedger();
        Json local = base;
        Json remote = base;
        // Deleting the same row on both sides is no conflict for the row rule, yet here it removes
        // the last book.
        removeRow(local, "account_book", qint64(1));
        removeRow(remote, "account_book", qint64(1));
        EXPECT_EQ(mergeOf(base, local, remote).reason(),
                  QStringLiteral("合并后账本列表为空（双端同时删除了各自保留的账本）"));
    }
    {
        const Json base = baseLedger();
        Json local = base;
        // A deletion on one side normally goes through when the other side left the row alone. The
        // home currency is the exception.
        removeRow(local, "currency", QStringLiteral("CNY"));
        EXPECT_EQ(mergeOf(base, local, base).reason(), QStringLiteral("合并后缺少本位币 CNY 记录"));
    }
    {
        // One side deletes category 41, the other adds a budget for it.
        const Json base = baseLedger();
        Json local = base;
        removeRow(local, "record_category", qint64(41));
        Json remote = base;
        putRow(remote, "budget",
               {{"id", 1},
                {"book_id", 1},
                {"section", "2025-3"},
                {"budget_type", 1},
                {"record_cat_id", 41},
                {"amount_minor", 10000},
                {"extra_info", nullptr}});
        // The last part names the table, the reference, the row id and the category it looks for:
        // budget 1 pointing at category 41.
        EXPECT_EQ(mergeOf(base, local, remote).reason(), QStringLiteral("合并后存在跨表外键冲突：budget|cat|1|41"));
        // The same dangling budget already on one side does not refuse.
        Json dangling = remote;
        removeRow(dangling, "record_category", qint64(41));
        EXPECT_TRUE(mergeOf(base, dangling, dangling).merged());
    }
    {
        // An asset_book row whose asset is gone refuses even when both had it.
        Json base = baseLedger();
        putRow(base, "asset_book", {{"asset_id", 9}, {"book_id", 1}});
        // There is no reference name in this text; 9 and 1 are the asset and the book of the link
        // row. In contrast to the budget above, its presence on both sides is no excuse.
        EXPECT_EQ(mergeOf(base, base, base).reason(), QStringLiteral("合并后存在跨表外键冲突：asset_book|9|1"));
    }
}

// Separates findings a side already had from those the merge created. Only the latter refuse,
// unless the finding is an error, which refuses wherever it came from.
TEST(ThreeWayMergeTest, HealthWarningsOnlyTheMergeMadeRefuse)
{
    const Json base = baseLedger();
    {
        // Account 3, created remotely, holds 5.00 its records do not explain:
        // the merged account keeps that part, and the warning existed remotely.
        Json remote = base;
        Json drifted = account(3, "钱包", 10500);
        // With 10000 to start from and no records, a balance of 10500 leaves 500 unexplained.
        // Recomputing the account from its records would lose that amount, so the test expects
        // 10500 back.
        drifted["init_money_minor"] = 10000;
        putRow(remote, "asset", drifted);
        const SyncThreeWayMergeResult result = mergeOf(base, base, remote);
        ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
        EXPECT_EQ((*mergedRow(result, "asset", qint64(3)))["balance_minor"], 10500);
    }
    {
        // One side deletes category 41 while the other books an expense on it:
        // only the merged ledger has a record without its category.
        Json local = base;
        removeRow(local, "record_category", qint64(41));
        Json remote = base;
        addExpense(remote, "e9", 100, 1);
        const SyncThreeWayMergeResult result = mergeOf(base, local, remote);
        ASSERT_FALSE(result.merged());
        // Only the prefix is compared, as the rest of the text depends on the findings of the
        // health check.
        EXPECT_TRUE(result.reason()->startsWith(QStringLiteral("合并后数据体检拦截：")))
            << result.reason()->toStdString();
    }
    {
        // A malformed book extra on both sides still refuses (an error).
        Json broken = base;
        mutableRow(broken, "account_book", qint64(1))["extra_info"] = "[]";
        const SyncThreeWayMergeResult result = mergeOf(broken, broken, broken);
        ASSERT_FALSE(result.merged());
        EXPECT_TRUE(result.reason()->startsWith(QStringLiteral("合并后数据体检拦截：")))
            << result.reason()->toStdString();
    }
}

} // namespace
} // namespace zm::sync
