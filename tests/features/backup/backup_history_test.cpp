// The backup history dialog's rules and its view model over the one backup
// service on a real file with real local archives: the filter and the
// selection that spans filters, batch and single deletion with the outcome
// of any closing, export through the file access (a cancelled save dialog
// is silent), and restore with the forced retry after the protection
// archive failed. (The cloud side runs against the WebDAV peer in
// tests/screens/backup_screen_test.cpp.)
#include "features/backup/backup_history_notifier.h"

#include "data/db/connection.h"
#include "platform/credential_store.h"
#include "features/backup/backup_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
namespace {

// Fields other than the name keep their defaults, so a check that needs a size or a time sets it
// afterwards.
BackupFileMetadata named(const QString& name)
{
    BackupFileMetadata f;
    f.fileName = name;
    return f;
}

// The order of `names` is kept, because the expected results further down depend on the order of
// the listing.
QList<BackupFileMetadata> listingOf(const QStringList& names)
{
    QList<BackupFileMetadata> out;
    for (const QString& n : names)
        out << named(n);
    return out;
}

// A leading blank and capitals do not hide the prefix, while the same word later in the name, as
// in "backup_conflict_…", does not count.
TEST(BackupHistoryRules, TheFilterKnowsConflictArchivesByTheirTrimmedLowerCasedPrefix)
{
    struct Case {
        QString name;
        bool conflict;
    } cases[] = {
        {QStringLiteral("conflict_20250101_000000.zorvel"), true},
        {QStringLiteral(" Conflict_20250101_000000.zorvel"), true},
        {QStringLiteral("CONFLICT_x.zorvel"), true},
        {QStringLiteral("backup_conflict_20250101.zorvel"), false},
        {QStringLiteral("backup_20250101_000000.zorvel"), false},
    };
    // Each name goes through all three filters. `conflict` and `routine` must give opposite
    // answers, so a name is shown under exactly one of them, and `all` keeps both kinds.
    for (const Case& c : cases) {
        EXPECT_TRUE(historyFilterKeeps(BackupHistoryFilter::all, c.name)) << c.name.toStdString();
        EXPECT_EQ(historyFilterKeeps(BackupHistoryFilter::conflict, c.name), c.conflict) << c.name.toStdString();
        EXPECT_EQ(historyFilterKeeps(BackupHistoryFilter::routine, c.name), !c.conflict) << c.name.toStdString();
    }
}

TEST(BackupHistoryRules, TheSelectionSpansFiltersAndCountsOnlyListedNames)
{
    // The two kinds are mixed and the numbers run backwards, so a result in alphabetical order or
    // in order of selection would differ from one in listing order.
    const QList<BackupFileMetadata> listing =
        listingOf({QStringLiteral("b3.zorvel"), QStringLiteral("conflict_2.zorvel"), QStringLiteral("b1.zorvel"),
                   QStringLiteral("conflict_1.zorvel")});
    BackupHistorySelection s;
    s.filter = BackupHistoryFilter::routine;
    toggleHistoryItem(s, QStringLiteral("b1.zorvel"));
    // Under `routine`, selecting the conflicts switches to `conflict` and
    // keeps the routine name.
    selectAllConflicts(s, listing);
    EXPECT_EQ(s.filter, BackupHistoryFilter::conflict);
    // The selection is a set without an order. The names come back in listing order, which puts
    // b1, selected first, between the two conflict archives.
    EXPECT_EQ(selectedListedNames(listing, s.selected),
              QStringList({QStringLiteral("conflict_2.zorvel"), QStringLiteral("b1.zorvel"),
                           QStringLiteral("conflict_1.zorvel")}));
    // Under `all` the filter stays.
    BackupHistorySelection all;
    // A default selection starts under `all` with nothing selected, so the size of 2 is just the
    // two conflict archives.
    selectAllConflicts(all, listing);
    EXPECT_EQ(all.filter, BackupHistoryFilter::all);
    EXPECT_EQ(all.selected.size(), 2);
    // No conflict archive: nothing happens.
    BackupHistorySelection none{BackupHistoryFilter::routine, {}};
    selectAllConflicts(none, listingOf({QStringLiteral("b1.zorvel")}));
    EXPECT_EQ(none, (BackupHistorySelection{BackupHistoryFilter::routine, {}}));

    // Select-all works on the filtered list and toggles back.
    BackupHistorySelection r{BackupHistoryFilter::routine, {QStringLiteral("gone.zorvel")}};
    // The filtered list here is b3 and b1. The selected name is not in it, so the filter does not
    // count as fully selected although the selection is not empty.
    EXPECT_FALSE(allFilteredSelected(r, listing));
    toggleSelectAllFiltered(r, listing);
    EXPECT_TRUE(allFilteredSelected(r, listing));
    // The unlisted name plus b3 and b1 makes 3. Select-all adds to the selection and does not
    // replace it.
    EXPECT_EQ(r.selected.size(), 3);
    toggleSelectAllFiltered(r, listing);
    // The second toggle takes out just the two filtered names. A name outside the filtered list
    // survives both directions.
    EXPECT_EQ(r.selected, QSet<QString>({QStringLiteral("gone.zorvel")}));
    // A name no longer listed is neither counted nor deleted but stays.
    EXPECT_TRUE(selectedListedNames(listing, r.selected).isEmpty());
    BackupHistorySelection empty;
    // With an empty listing there is nothing to add or to take out, so the toggle must leave the
    // selection empty.
    toggleSelectAllFiltered(empty, {});
    EXPECT_TRUE(empty.selected.isEmpty());
}

// The texts are compared whole. The flag after the source picks the S3 wording when true and the
// WebDAV wording when false, and the warning about conflict archives replaces the plain last
// sentence of a batch question.
TEST(BackupHistoryRules, TheQuestionsNameTheSourceTheStoreAndTheConflictArchives)
{
    // The second name has a capital letter, so the count of 2 in the message shows that the
    // question recognises conflict archives by the same case-blind rule as the filter.
    const QStringList two = {QStringLiteral("conflict_a.zorvel"), QStringLiteral("Conflict_b.zorvel")};
    struct Case {
        BackupHistoryQuestion got, want;
    } cases[] = {
        {batchDeleteQuestion(BackupHistorySource::local, false, {QStringLiteral("a.zorvel")}),
         {QStringLiteral("批量删除本地备份？"),
          QStringLiteral("确认永久删除已选的 1 份本地备份文件？\n删除后无法恢复。"), QStringLiteral("确认删除")}},
        {batchDeleteQuestion(BackupHistorySource::local, false, two),
         {QStringLiteral("批量删除本地备份？"),
          QStringLiteral("确认永久删除已选的 2 份本地备份文件？\n其中包含 2 份冲突保护包，删除后不可恢复。"),
          QStringLiteral("确认删除")}},
        {batchDeleteQuestion(BackupHistorySource::cloud, true, two),
         {QStringLiteral("批量删除远端备份？"),
          QStringLiteral("确认从S3 对象存储永久删除已选的 2 份备份文件？\n其中包含 2 份冲突保护包，删除后不可恢复。"),
          QStringLiteral("确认删除")}},
        {batchDeleteQuestion(BackupHistorySource::cloud, false, {QStringLiteral("a.zorvel")}),
         {QStringLiteral("批量删除远端备份？"),
          QStringLiteral("确认从WebDAV 服务器永久删除已选的 1 份备份文件？\n删除后无法恢复。"),
          QStringLiteral("确认删除")}},
        {singleDeleteQuestion(BackupHistorySource::local, false, QStringLiteral("a.zorvel")),
         {QStringLiteral("删除本地备份？"), QStringLiteral("确认删除本地备份文件「a.zorvel」？"),
          QStringLiteral("删除")}},
        {singleDeleteQuestion(BackupHistorySource::cloud, true, QStringLiteral("a.zorvel")),
         {QStringLiteral("删除远端备份？"), QStringLiteral("确认从S3 对象存储删除「a.zorvel」？"),
          QStringLiteral("删除")}},
        {restoreQuestion(BackupHistorySource::local, false, QStringLiteral("a.zorvel")),
         {QStringLiteral("确认恢复此本地备份？"),
          QStringLiteral("将校验「a.zorvel」完整性并覆盖当前全部账务、便签与配置数据。"), QStringLiteral("确认恢复")}},
        {restoreQuestion(BackupHistorySource::cloud, false, QStringLiteral("a.zorvel")),
         {QStringLiteral("确认从 WebDAV 恢复？"),
          QStringLiteral("将下载「a.zorvel」至隔离暂存区完成哈希校验，再原子替换当前数据。"),
          QStringLiteral("确认恢复")}},
        {restoreQuestion(BackupHistorySource::cloud, true, QStringLiteral("a.zorvel")),
         {QStringLiteral("确认从 S3 恢复？"),
          QStringLiteral("将下载「a.zorvel」至隔离暂存区完成哈希校验，再原子替换当前数据。"),
          QStringLiteral("确认恢复")}},
        {forcedRestoreQuestion(QStringLiteral("磁盘已满")),
         {QStringLiteral("保护包保存失败，仍要强制恢复？"),
          QStringLiteral("磁盘已满\n\n如选择“强制覆盖”，当前本机未备份的增量数据将无法找回。"),
          QStringLiteral("强制覆盖")}},
    };
    // The parts are compared one by one, so a failure shows which of title, message and label
    // differs.
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.title, c.want.title);
        EXPECT_EQ(c.got.message, c.want.message);
        EXPECT_EQ(c.got.confirmLabel, c.want.confirmLabel);
    }
    // A given text wins over the flag. Without one, the flag decides between the sync text and the
    // general one.
    EXPECT_EQ(historyBusyText(QStringLiteral("正在删除本地备份…"), true), QStringLiteral("正在删除本地备份…"));
    EXPECT_EQ(historyBusyText(std::nullopt, true), QStringLiteral("正在执行多端云同步…"));
    EXPECT_EQ(historyBusyText(std::nullopt, false), QStringLiteral("正在处理…"));
    EXPECT_EQ(historyFooterText(0), QStringLiteral("勾选文件可批量清理"));
    EXPECT_EQ(historyFooterText(3), QStringLiteral("已选 3 份备份"));
    // True stands for a listing with no archives at all, false for a filter that hides the ones
    // there are.
    EXPECT_EQ(historyEmptyText(true), QStringLiteral("暂无历史备份文件"));
    EXPECT_EQ(historyEmptyText(false), QStringLiteral("当前筛选下暂无匹配的备份文件"));
    BackupFileMetadata f = named(QStringLiteral("a.zorvel"));
    // 1536 / 1024 = 1.5, hence "1.5 KB".
    f.sizeBytes = 1536;
    f.modifiedAtMs = localMs(2025, 3, 5, 12, 30);
    EXPECT_EQ(historyRowMetaLine(f), QStringLiteral("2025-03-05 12:30 · 1.5 KB"));
    // One byte below 1 MiB: 1048575 / 1024 = 1023.999. The expected 1023.9 shows that the digit is
    // cut off, since rounding would give 1024.0 KB.
    f.sizeBytes = 1048575;
    EXPECT_EQ(historyRowMetaLine(f), QStringLiteral("2025-03-05 12:30 · 1023.9 KB"));
    f.syncArchive = true;
    EXPECT_EQ(historyRowMetaLine(f), QStringLiteral("2025-03-05 12:30 · 1023.9 KB · 同步自动归档"));
}

// Answers the save dialog with `savePath` (none: dismissed) and the folder
// dialog with `directory`.
class ScriptedChooser : public files::FileChooser {
public:
    std::optional<QString> savePath;
    // When left unset this answers with an empty path and not with a dismissal, so a test that
    // binds a folder must set it first.
    QString directory;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        std::optional<QString> out = savePath;
        co_return out;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override
    {
        std::optional<QString> out = directory;
        co_return out;
    }
    // An open dialog counts as dismissed whatever a test has set.
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
};

// A folder whose writes of conflict archives fail while `refuseConflicts`.
class RefusingFileAccess : public files::FileAccess {
public:
    using files::FileAccess::FileAccess;
    // Read at each write, so a test can first make its ordinary archives and switch the refusal on
    // afterwards.
    bool refuseConflicts = false;
    QCoro::Task<> writeExternalDirectoryFile(files::ExternalBackupDirBinding binding, QString fileName,
                                             QByteArray bytes) override
    {
        // The failure is thrown before the base class is reached, so a refused archive leaves no
        // file. Other names are written as usual, even while the refusal is on.
        if (refuseConflicts && isConflictBackupFileName(fileName))
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("写入外部备份文件失败"));
        co_await files::FileAccess::writeExternalDirectoryFile(binding, fileName, bytes);
    }
};

// Gives each test its own temporary folder, database, container and service. The view model is
// left to `open`, so a test can arrange files and bindings before the first listing is read.
class BackupHistoryTest : public ::testing::Test {
protected:
    BackupHistoryTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // The lambdas capture copies of the paths, because they are called after the constructor's
        // locals are gone.
        const QString sandbox = backups;
        container.setState(backupLocalDirectoryOverrideProvider,
                           BackupDirectoryOverride([sandbox]() -> QCoro::Task<QString> { co_return sandbox; }));
        const QString attachments = dir.file(QStringLiteral("attachments"));
        container.setState(backupAttachmentsDirectoryOverrideProvider,
                           BackupDirectoryOverride([attachments]() -> QCoro::Task<QString> { co_return attachments; }));
        container.setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        container.setState(backupFileAccessProvider, std::shared_ptr<files::FileAccess>(access));
        // Read after all overrides are set, so the service is built over the test's folders,
        // credential store and file access.
        service = await(container.read(zorvelBackupServiceProvider));
        // The account's id is kept because every later expense is booked on it.
        account = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 10000); });
    }
    // The order matters. The view model holds a pointer to the container and goes first, then the
    // test's hold on the service. The database is closed once the container has no work left that
    // could still use it.
    ~BackupHistoryTest() override
    {
        vm.reset();
        service.reset();
        waitUntil([&] { return container.isIdle(); });
        // The condition is never true, so this always runs to its limit of 30 and leaves time for
        // work that is still queued.
        waitUntil([] { return false; }, 30);
        await(database->close());
    }

    // Each call adds exactly one row to `record`, so the row count tells which state of the data a
    // restore has left.
    void addRecord(qint64 minor)
    {
        const qint64 id = account;
        buildLedger(database, [id, minor](LedgerBuilder& b) { return b.expense(id, minor, localMs(2025, 3, 5, 12)); });
    }
    qint64 recordCount()
    {
        // COUNT(*) yields a single row, so the callback runs once and replaces the initial 0.
        return await(database->write([](db::Connection& c) {
            qint64 n = 0;
            c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record"), {},
                         [&](const db::RowCursor& row) { n = row.integer(0); });
            return n;
        }));
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        // A file that cannot be opened and a short write both give false. The file is closed when
        // `f` goes out of scope.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A real archive of the current data, then copies of it under `names`
    // in the same folder.
    QString makeArchives(const QStringList& names)
    {
        // The copies have the same bytes as the real archive, so they can be read like it although
        // their names carry other dates. They go into the bound folder if the test has set one,
        // otherwise into the sandbox. The return value is the name the service chose.
        const BackupFileMetadata made = await(service->archives().createLocalBackup());
        const QString folder = boundFolder.isEmpty() ? backups : boundFolder;
        for (const QString& n : names)
            EXPECT_TRUE(QFile::copy(folder + QLatin1Char('/') + made.fileName, folder + QLatin1Char('/') + n));
        // The copies were made without the service, so the cached listings must be dropped before
        // the new files can show up.
        invalidateBackupHistoryProviders(container);
        return made.fileName;
    }
    // The source is set before the container, so the view model already knows which listing to
    // read when it gets access to the providers. A second call destroys the previous view model,
    // which leaves earlier references dangling.
    BackupHistoryNotifier& open(BackupHistorySource source = BackupHistorySource::local)
    {
        vm = std::make_unique<BackupHistoryNotifier>();
        vm->setSource(source);
        vm->setContainer(&container);
        EXPECT_TRUE(waitUntil([&] { return !vm->view().loading; }, 10000));
        return *vm;
    }
    QStringList shownNames() const
    {
        QStringList out;
        for (const BackupHistoryRow& r : vm->rows()->rows())
            out << r.fileName;
        return out;
    }
    // Meant to be called right after an action. It relies on the action having set the busy state
    // before it returned, otherwise the wait would end at once.
    bool settled()
    {
        return waitUntil([&] { return !vm->busyState().busy; }, 15000);
    }
    // Sorted, so comparisons do not depend on the order in which the file system lists the folder.
    // A folder that does not exist gives an empty list.
    QStringList filesIn(const QString& folder) const
    {
        QStringList out = QDir(folder).entryList({QStringLiteral("*.zorvel")}, QDir::Files);
        out.sort();
        return out;
    }

    // Declared first because the paths and the database below are initialised from it, and so
    // destroyed last, after everything that uses files in it.
    TempDir dir;
    QString backups = dir.file(QStringLiteral("backups"));
    // Empty unless a test binds a folder. It only tells `makeArchives` where to look; the binding
    // itself is made through the service.
    QString boundFolder;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    // Takes the chooser, which therefore has to be declared before it.
    std::shared_ptr<RefusingFileAccess> access = std::make_shared<RefusingFileAccess>(chooser);
    fw::ProviderContainer container;
    BackupServicePtr service;
    qint64 account = 0;
    std::unique_ptr<BackupHistoryNotifier> vm;
};

// Follows one selected routine archive across a change of filter, through the batch deletion and
// on to the state after the reload.
TEST_F(BackupHistoryTest, ARoutineArchiveSelectedBeforeSwitchingToConflictsIsDeletedWithThem)
{
    addRecord(100);
    // One real archive and two conflict copies, which gives the chips 3, 1 and 2.
    const QString routine = makeArchives(
        {QStringLiteral("conflict_20250101_000000.zorvel"), QStringLiteral("conflict_20250102_000000.zorvel")});
    BackupHistoryNotifier& m = open();
    EXPECT_EQ(m.view().allChip, QStringLiteral("全部 3"));
    EXPECT_EQ(m.view().routineChip, QStringLiteral("常规备份 1"));
    EXPECT_EQ(m.view().conflictChip, QStringLiteral("冲突保护包 2"));
    ASSERT_EQ(m.rows()->rowCount(), 3);
    EXPECT_FALSE(m.rows()->rows().value(0).summary.isEmpty());

    m.setFilter(BackupHistoryFilter::routine);
    EXPECT_EQ(shownNames(), QStringList{routine});
    m.toggle(routine);
    EXPECT_EQ(m.view().footerText, QStringLiteral("已选 1 份备份"));
    m.setFilter(BackupHistoryFilter::conflict);
    // `setFilter` changes what is shown and selects nothing, so the count stays at 1 although the
    // selected row is no longer visible.
    EXPECT_EQ(m.view().batchDeleteLabel, QStringLiteral("删除已选 (1)"));
    EXPECT_EQ(m.rows()->rowCount(), 2);

    // Connected before the action, so signals sent while the call is still running are caught as
    // well.
    QSignalSpy messages(&m, &BackupHistoryNotifier::message);
    QSignalSpy reported(&m, &BackupHistoryNotifier::deletionReported);
    // Deletes by selection and not by what the filter shows: the hidden routine archive goes, and
    // the two visible conflict archives, never selected, stay on disk.
    m.deleteSelected();
    ASSERT_TRUE(settled());
    EXPECT_EQ(filesIn(backups),
              QStringList({QStringLiteral("conflict_20250101_000000.zorvel"),
                           QStringLiteral("conflict_20250102_000000.zorvel")}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("已批量删除 1 份本地备份"));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.at(0).at(0).toStringList(), QStringList{routine});
    // The listing is read again on its own time and may arrive after the busy state has ended, so
    // the new total is waited for.
    ASSERT_TRUE(waitUntil([&] { return m.view().totalCount == 2; }));
    EXPECT_EQ(m.view().selectedCount, 0);
    EXPECT_EQ(m.view().footerText, QStringLiteral("勾选文件可批量清理"));

    // Under `routine` now empty of archives: its own empty text.
    m.setFilter(BackupHistoryFilter::routine);
    EXPECT_EQ(m.view().filteredCount, 0);
    EXPECT_EQ(m.view().emptyText, QStringLiteral("当前筛选下暂无匹配的备份文件"));
    // Called under `routine`, where no conflict archive is visible. It works on the full listing,
    // switches the filter and selects both.
    m.selectAllConflicts();
    EXPECT_EQ(m.view().filter, BackupHistoryFilter::conflict);
    EXPECT_EQ(m.view().selectedCount, 2);
    EXPECT_TRUE(m.view().allFilteredSelected);
    EXPECT_EQ(m.batchDeletePrompt().message,
              QStringLiteral("确认永久删除已选的 2 份本地备份文件？\n其中包含 2 份冲突保护包，删除后不可恢复。"));
}

TEST_F(BackupHistoryTest, ASelectedNameGoneAfterAReloadIsNeitherCountedNorDeleted)
{
    addRecord(100);
    const QString kept = makeArchives({QStringLiteral("backup_20240101_000000.zorvel")});
    BackupHistoryNotifier& m = open();
    m.toggle(QStringLiteral("backup_20240101_000000.zorvel"));
    EXPECT_EQ(m.view().selectedCount, 1);
    // The file is removed behind the view model's back, and the invalidation makes it notice.
    ASSERT_TRUE(QFile::remove(backups + QStringLiteral("/backup_20240101_000000.zorvel")));
    invalidateBackupHistoryProviders(container);
    ASSERT_TRUE(waitUntil([&] { return m.view().totalCount == 1; }));
    // The count looks at selected names that are still listed. The raw selection keeps the
    // vanished name, as the next check shows.
    EXPECT_EQ(m.view().selectedCount, 0);
    EXPECT_TRUE(m.selection().selected.contains(QStringLiteral("backup_20240101_000000.zorvel")));
    // With no listed name selected the call must return without becoming busy, so the state is
    // checked at once and nothing is waited for.
    m.deleteSelected();
    EXPECT_FALSE(m.busyState().busy);
    EXPECT_EQ(filesIn(backups), QStringList{kept});
    // Nothing deleted: the close button still gives an outcome, a dismissal
    // none.
    EXPECT_FALSE(m.hasDismissalOutcome());
    const BackupHistoryDialogOutcome closing = m.closingOutcome();
    EXPECT_FALSE(closing.didRestore);
    EXPECT_TRUE(closing.deletedFileNames.isEmpty());
}

TEST_F(BackupHistoryTest, TwoLocalDeletionsGiveTheDismissalAnOutcomeWithBothNames)
{
    addRecord(100);
    makeArchives({QStringLiteral("backup_20240101_000000.zorvel"), QStringLiteral("backup_20240102_000000.zorvel")});
    BackupHistoryNotifier& m = open();
    QSignalSpy messages(&m, &BackupHistoryNotifier::message);
    m.deleteOne(QStringLiteral("backup_20240101_000000.zorvel"));
    ASSERT_TRUE(settled());
    // Selected first, so the later check shows that a single deletion also takes the name out of
    // the selection.
    m.toggle(QStringLiteral("backup_20240102_000000.zorvel"));
    m.deleteOne(QStringLiteral("backup_20240102_000000.zorvel"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1).at(0).toString(), QStringLiteral("已删除备份：backup_20240102_000000.zorvel"));
    EXPECT_FALSE(m.selection().selected.contains(QStringLiteral("backup_20240102_000000.zorvel")));
    EXPECT_TRUE(m.hasDismissalOutcome());
    const BackupHistoryDialogOutcome outcome = m.closingOutcome();
    EXPECT_FALSE(outcome.didRestore);
    EXPECT_EQ(outcome.restoredRows, 0);
    // The names add up over separate deletions, in the order in which they were made, and not just
    // from the last one.
    EXPECT_EQ(outcome.deletedFileNames,
              QStringList(
                  {QStringLiteral("backup_20240101_000000.zorvel"), QStringLiteral("backup_20240102_000000.zorvel")}));
    ASSERT_TRUE(waitUntil([&] { return m.view().totalCount == 1; }));
}

TEST_F(BackupHistoryTest, ExportSavesTheArchiveAndACancelledSaveDialogIsSilent)
{
    addRecord(100);
    const QString name = makeArchives({});
    BackupHistoryNotifier& m = open();
    QSignalSpy messages(&m, &BackupHistoryNotifier::message);

    // A dismissed dialog must still end the busy state, or the wait below would fail, but it sends
    // no message.
    chooser->savePath = std::nullopt;
    m.exportOne(name);
    ASSERT_TRUE(settled());
    EXPECT_EQ(messages.size(), 0);

    const QString target = dir.file(QStringLiteral("exported.zorvel"));
    chooser->savePath = target;
    m.exportOne(name);
    ASSERT_TRUE(settled());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).at(0).toString().startsWith(QStringLiteral("已导出备份文件：")));
    QFile saved(target), original(backups + QLatin1Char('/') + name);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // The export must be a byte-for-byte copy, not an archive packed anew.
    EXPECT_EQ(saved.readAll(), original.readAll());
}

TEST_F(BackupHistoryTest, ARestoreReplacesTheDataAndClosesWithItsRowCount)
{
    addRecord(100);
    const QString name = makeArchives({});
    // The expected number is taken from the archive's own manifest before the restore, so it need
    // not be kept in step with the tables by hand.
    const qint64 totalRows = await(container.read(localBackupsProvider)).value(0).manifest->totalRows();
    // An earlier backup covers the data: no protection archive is needed.
    BackupHistoryNotifier& m = open();
    // No file has this name. What matters here is that the busy state ends, so that the restore
    // below can start.
    m.deleteOne(QStringLiteral("missing.zorvel"));
    ASSERT_TRUE(settled());
    QSignalSpy closing(&m, &BackupHistoryNotifier::closeRequested);
    m.restore(name);
    // A finished restore shows itself by asking the dialog to close, with the outcome as the
    // signal's argument.
    ASSERT_TRUE(waitUntil([&] { return closing.size() == 1; }, 20000));
    const auto outcome = closing.at(0).at(0).value<BackupHistoryDialogOutcome>();
    EXPECT_TRUE(outcome.didRestore);
    EXPECT_EQ(outcome.restoredRows, totalRows);
    EXPECT_EQ(outcome.missingAttachmentsCount, 0);
    EXPECT_EQ(recordCount(), 1);
}

TEST_F(BackupHistoryTest, AFailedProtectionArchiveAsksAndOnlyTheForcedRetryReplacesTheData)
{
    // The archives live in a bound folder that refuses conflict archives;
    // the sandbox, the fallback, is a plain file.
    boundFolder = dir.file(QStringLiteral("bound"));
    ASSERT_TRUE(QDir().mkpath(boundFolder));
    // With a plain file at this path no folder can be created there, so the fallback cannot take
    // the protection archive either.
    ASSERT_TRUE(writeFile(backups, "not a folder"));
    chooser->directory = boundFolder;
    // The binding asks the chooser for the folder, so `directory` must have been set before this
    // call.
    await(service->targets().bindExternalBackupDirectory(access));
    addRecord(100);
    const QString name = makeArchives({});
    addRecord(200); // not in any backup
    // Switched on after the ordinary archive was made. From here on, the record of 200 needs a
    // protection archive that cannot be stored.
    access->refuseConflicts = true;

    BackupHistoryNotifier& m = open();
    ASSERT_EQ(m.view().totalCount, 1);
    QSignalSpy asked(&m, &BackupHistoryNotifier::forcedRestoreAsked);
    QSignalSpy messages(&m, &BackupHistoryNotifier::message);
    QSignalSpy closing(&m, &BackupHistoryNotifier::closeRequested);

    m.restore(name);
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }, 20000));
    const auto prompt = asked.at(0).at(0).value<BackupHistoryPrompt>();
    EXPECT_EQ(prompt.title, QStringLiteral("保护包保存失败，仍要强制恢复？"));
    EXPECT_TRUE(prompt.message.startsWith(QStringLiteral("恢复前生成本机未备份增量保护包失败")));
    EXPECT_TRUE(prompt.message.endsWith(QStringLiteral("当前本机未备份的增量数据将无法找回。")));
    EXPECT_TRUE(m.busyState().busy); // across the question
    // Declining must end the busy state at once, say nothing and leave both records in place.
    m.declineForcedRestore();
    EXPECT_FALSE(m.busyState().busy);
    EXPECT_EQ(messages.size(), 0);
    EXPECT_EQ(recordCount(), 2);

    m.restore(name);
    // The question comes again, so the earlier refusal is not remembered as an answer.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }, 20000));
    // Takes no name: it continues the restore that the question interrupted.
    m.forceRestore();
    ASSERT_TRUE(waitUntil([&] { return closing.size() == 1; }, 20000));
    EXPECT_TRUE(closing.at(0).at(0).value<BackupHistoryDialogOutcome>().didRestore);
    // Back from 2 records to 1. The one of 200 was in no archive and is lost, which is what the
    // question warned about.
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(messages.size(), 0);
}

} // namespace
} // namespace zm::test
