// The sync conflict dialog: its texts as pure functions (the archive it
// names, the status line, the count lines whose zero parts drop out, the
// sample lines with their masking) and its view model over the backup
// service on a real file, which loads a live comparison only when the one
// kept in the cursor knows the cloud head alone.
#include "features/backup/conflict_dialog_notifier.h"

#include "features/backup/backup_providers.h"
#include "features/backup/conflict_comparison_text.h"
#include "features/framework/screen_inputs.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
namespace {

// An asset id of -1 stands for a bill whose accounts are unknown, and then hasAssetMeta stays
// false. With a real id, such as 7, the masking rule can compare accounts.
sync::SyncConflictSampleBill bill(qint64 minor, const char* remark, qint64 assetId = -1)
{
    sync::SyncConflictSampleBill b;
    // The expected sample lines below spell this same moment as 2025-03-05 12:30.
    b.recordTime = localMs(2025, 3, 5, 12, 30);
    b.moneyMinor = minor;
    b.remark = QString::fromUtf8(remark);
    b.assetId = assetId;
    b.hasAssetMeta = assetId != -1;
    return b;
}

// The name comes from the outcome first, then from the given file name, then from the cursor, and
// last from a fixed label. Each check takes away one more source.
TEST(ConflictDialogTexts, TheArchiveNameFallsBackInOrder)
{
    sync::CloudSyncOutcome outcome;
    outcome.status = sync::CloudSyncStatus::conflict;
    outcome.conflictFileName = QStringLiteral("conflict_a.zorvel");
    sync::LocalSyncCursor cursor;
    cursor.lastConflictFileName = QStringLiteral("conflict_c.zorvel");
    EXPECT_EQ(conflictArchiveName(outcome, QStringLiteral("b.zorvel"), cursor), QStringLiteral("conflict_a.zorvel"));
    EXPECT_EQ(conflictArchiveName(std::nullopt, QStringLiteral("b.zorvel"), cursor), QStringLiteral("b.zorvel"));
    // An empty file name counts as no name, so the search moves on to the cursor.
    EXPECT_EQ(conflictArchiveName(std::nullopt, QString(), cursor), QStringLiteral("conflict_c.zorvel"));
    // A cursor without a recorded name and no cursor at all end in the same label.
    EXPECT_EQ(conflictArchiveName(std::nullopt, QString(), sync::LocalSyncCursor{}), QStringLiteral("本机冲突快照"));
    EXPECT_EQ(conflictArchiveName(std::nullopt, QString(), std::nullopt), QStringLiteral("本机冲突快照"));
    EXPECT_EQ(conflictArchiveLine(QStringLiteral("本机冲突快照")),
              QStringLiteral(
                  "• 冲突自动留档：已自动将本机当前数据归档保存为「本机冲突快照」，同时留存于本机与云端备份列表。"));
}

TEST(ConflictDialogTexts, WithoutAHeadTheStatusLineNamesANewCloudVersion)
{
    EXPECT_EQ(conflictStatusLine(std::nullopt), QStringLiteral("• 云端状态：云端新版本"));
    // An outcome that carries no head gives the same text as no outcome.
    sync::CloudSyncOutcome outcome;
    EXPECT_EQ(conflictStatusLine(outcome), QStringLiteral("• 云端状态：云端新版本"));
}

TEST(ConflictDialogTexts, CountLinesLeaveOutTheirZeroParts)
{
    struct Case {
        qint64 remoteAssets, localOnly, remoteOnly, modified;
        const char* local;
        const char* remote;
    };
    // The second row has 2 cloud accounts and shows the cloud notes too. The other rows have 0
    // accounts, and there the notes part goes as well, although the note count is 4 in all rows.
    const Case cases[] = {
        {0, 0, 0, 0, "账单 12 笔 · 账户 3 个 · 便签 1 条", "账单 10 笔"},
        {2, 1, 0, 0, "账单 12 笔 · 账户 3 个 · 便签 1 条 · 本机独有 +1 笔", "账单 10 笔 · 账户 2 个 · 便签 4 条"},
        {0, 0, 2, 3, "账单 12 笔 · 账户 3 个 · 便签 1 条", "账单 10 笔 · 云端独有 +2 笔 · 同笔改动 3 笔"},
    };
    for (const Case& c : cases) {
        sync::SyncConflictComparison cmp;
        cmp.localRecordCount = 12;
        cmp.localAssetCount = 3;
        cmp.localNoteCount = 1;
        cmp.remoteRecordCount = 10;
        cmp.remoteAssetCount = c.remoteAssets;
        cmp.remoteNoteCount = 4;
        cmp.localOnlyRecordCount = c.localOnly;
        cmp.remoteOnlyRecordCount = c.remoteOnly;
        cmp.modifiedRecordCount = c.modified;
        EXPECT_EQ(localCountsLine(cmp), QString::fromUtf8(c.local));
        EXPECT_EQ(remoteCountsLine(cmp), QString::fromUtf8(c.remote));
    }
    // Without a push time the line is empty, not a date made from zero.
    sync::SyncConflictComparison timed;
    EXPECT_EQ(remoteUpdatedLine(timed), QString());
    timed.remoteUpdatedAtMs = localMs(2025, 3, 6, 8, 5);
    EXPECT_EQ(remoteUpdatedLine(timed), QStringLiteral("推送时间：2025-03-06 08:05"));
}

TEST(ConflictDialogTexts, SampleLinesAndTheirMasking)
{
    // Amounts are in hundredths: 1234 gives 12.34, and -5 gives -0.05 with the sign kept although
    // the whole part is 0. A remark of blanks reads as no remark.
    EXPECT_EQ(sampleBillLine(bill(1234, "午餐"), false), QStringLiteral("2025-03-05 12:30 · CNY 12.34 · 午餐"));
    EXPECT_EQ(sampleBillLine(bill(-5, "  "), false), QStringLiteral("2025-03-05 12:30 · CNY -0.05 · 无备注"));
    EXPECT_EQ(sampleBillLine(bill(1234, "午餐"), true), QStringLiteral("2025-03-05 12:30 · CNY *** · 午餐"));

    // Every amount hidden: time and remark stay.
    const std::vector<sync::SyncConflictSampleBill> five = {bill(1, "a"), bill(2, "b"), bill(3, "c"), bill(4, "d"),
                                                            bill(5, "e")};
    // Five bills give three lines, the most the dialog samples. The set of hidden accounts is
    // empty, so the flag alone does the masking.
    const QStringList masked = sampleBillLines(five, true, {});
    ASSERT_EQ(masked.size(), 3);
    for (const QString& line : masked)
        EXPECT_TRUE(line.startsWith(QStringLiteral("2025-03-05 12:30 · CNY *** · "))) << line.toStdString();
    // Index 2 holds the third bill, 3 hundredths, so the first three are taken in their order.
    EXPECT_EQ(sampleBillLines(five, false, {}).at(2), QStringLiteral("2025-03-05 12:30 · CNY 0.03 · c"));

    // Without asset ids: shown with no hidden account, masked with one.
    const sync::SyncConflictSampleBill noMeta = bill(100, "x");
    EXPECT_FALSE(shouldMaskSampleBill(noMeta, {}));
    // With unknown accounts the bill might belong to the hidden one, so its amount is masked as
    // soon as any account is hidden.
    EXPECT_TRUE(shouldMaskSampleBill(noMeta, {7}));
    EXPECT_TRUE(shouldMaskSampleBill(bill(100, "x", 7), {7}));
    EXPECT_FALSE(shouldMaskSampleBill(bill(100, "x", 8), {7}));
    // The source account 8 is visible and the target account 7 is hidden. Either side of a
    // transfer is enough to mask it.
    sync::SyncConflictSampleBill transfer = bill(100, "x", 8);
    transfer.toAssetId = 7;
    EXPECT_TRUE(shouldMaskSampleBill(transfer, {7}));
    sync::SyncConflictSampleBill onHidden = bill(100, "x", 8);
    // The flag masks the bill by itself: account 8 is not hidden here, and the set is empty.
    onHidden.touchesHiddenAsset = true;
    EXPECT_TRUE(shouldMaskSampleBill(onHidden, {}));
}

class ConflictDialogTest : public ::testing::Test {
protected:
    ConflictDialogTest()
    {
        // The database and the backup directory are put into the container before the service is
        // read from it, so the service works on the temporary files of this test.
        fw::ScreenInputs::injectDatabase(&container, database);
        const QString backups = dir.file(QStringLiteral("backups"));
        container.setState(backupLocalDirectoryOverrideProvider,
                           BackupDirectoryOverride([backups]() -> QCoro::Task<QString> { co_return backups; }));
        service = await(container.read(zorvelBackupServiceProvider));
    }
    // Teardown order matters: the service is released first, then the container comes to rest, and
    // the database closes last, when no provider work should still be using it.
    ~ConflictDialogTest() override
    {
        service.reset();
        waitUntil([&] { return container.isIdle(); });
        // The condition is never true, so this is a plain wait that lets late events run before
        // the close.
        waitUntil([] { return false; }, 30);
        await(database->close());
    }
    // Stores a cursor whose conflict record holds `comparison`.
    void storeComparison(const sync::SyncConflictComparison& comparison)
    {
        sync::LocalSyncCursor cursor;
        cursor.lastConflictFileName = QStringLiteral("conflict_20250305_123000.zorvel");
        // The comparison travels as JSON text inside the cursor, which is where the dialog looks
        // for it.
        cursor.lastConflictSummaryJson = jsontext::dump(comparison.toJson());
        await(service->syncEngine().saveSyncCursor(cursor));
    }
    // A dialog view model once it took the cursor.
    std::unique_ptr<CloudSyncConflictNotifier> open()
    {
        auto vm = std::make_unique<CloudSyncConflictNotifier>();
        // The container has to be set before componentComplete, which starts the view model's work
        // on it.
        vm->setContainer(&container);
        vm->componentComplete();
        // A filled archive line shows that the cursor was taken, and loadingLive being false that
        // no live load is still under way. This is an EXPECT because the function has to return a
        // value.
        EXPECT_TRUE(waitUntil([&] { return !vm->content().archiveLine.isEmpty() && !vm->loadingLive(); }));
        return vm;
    }

    // Members are built from top to bottom and destroyed in reverse. The directory comes first
    // because the database file lies in it, and so it outlives the database.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    fw::ProviderContainer container;
    BackupServicePtr service;
};

TEST_F(ConflictDialogTest, OnlyAHeadOnlyComparisonStartsALiveLoad)
{
    struct Case {
        qint64 remoteAssets, remoteBills;
        int loads;
    };
    // Bills without any cloud account mark a comparison that knows the head alone: 0 accounts and
    // 5 bills load once. With 0 bills there is nothing more to learn, and with 3 accounts the
    // stored comparison is already full.
    const Case cases[] = {{0, 5, 1}, {0, 0, 0}, {3, 5, 0}};
    for (const Case& c : cases) {
        sync::SyncConflictComparison cmp;
        cmp.remoteAssetCount = c.remoteAssets;
        cmp.remoteRecordCount = c.remoteBills;
        cmp.localRecordCount = 2;
        storeComparison(cmp);
        // The cursor provider follows the write before the dialog opens.
        ASSERT_TRUE(waitUntil([&] {
            // The cursor of the previous case is still there at first, so waiting for just any
            // summary would pass too early. The bill counts run 5, 0, 5, so neighbouring cases
            // differ and the count tells the new cursor from the old. The summary is checked for
            // presence before it is parsed.
            const fw::ProviderSnapshot s = container.snapshot(cloudSyncCursorProvider);
            return s.hasValue && s.value.value<sync::LocalSyncCursor>().lastConflictSummaryJson.has_value()
                && storedConflictComparison(s.value.value<sync::LocalSyncCursor>())->remoteRecordCount == c.remoteBills;
        }));
        // A new view model for each case, so its load count starts again from zero.
        std::unique_ptr<CloudSyncConflictNotifier> vm = open();
        EXPECT_EQ(vm->liveLoads(), c.loads) << c.remoteAssets << " " << c.remoteBills;
        // The comparison is shown in all three cases, whether or not a live load ran.
        EXPECT_TRUE(vm->content().hasComparison);
        EXPECT_TRUE(vm->content().archiveLine.contains(QStringLiteral("conflict_20250305_123000.zorvel")));
    }
}

TEST_F(ConflictDialogTest, WithoutAStoredComparisonTheLiveOneIsShown)
{
    // Nothing was stored, so the dialog opens on a cursor without a conflict record.
    std::unique_ptr<CloudSyncConflictNotifier> vm = open();
    EXPECT_EQ(vm->liveLoads(), 1);
    // The local side alone, read from this device's tables.
    EXPECT_TRUE(vm->content().hasComparison);
    // The database is new and holds no bills, hence the count of 0.
    EXPECT_TRUE(vm->content().localCounts.startsWith(QStringLiteral("账单 0 笔")));
    EXPECT_TRUE(vm->content().archiveLine.contains(QStringLiteral("本机冲突快照")));
}

} // namespace
} // namespace zm::test
