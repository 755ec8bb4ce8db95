// The backup page's view model over a real database file and the service the
// providers build (backups and attachments in a temporary directory, the
// in-memory credential store): a local backup, its row and restore with the
// refresh it awaits, the folder question before a first backup, a blank
// device name, the backend choice and the conflict banner of a cursor that
// names a deleted archive.
#include "data/backup/backup_service.h"
#include "data/files/file_access.h"
#include "platform/credential_store.h"
#include "features/backup/backup_formats.h"
#include "features/backup/backup_page_notifier.h"
#include "features/backup/backup_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
namespace {

// A chooser whose every dialog is dismissed; counts the folder questions.
class DismissingChooser : public files::FileChooser {
public:
    // Lets a test tell a question that was asked and cancelled from one that was never asked.
    int directoryQuestions = 0;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override
    {
        ++directoryQuestions;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        // An empty path means the dialog was dismissed, so a test that imports must set `openFile`
        // before it picks a file.
        if (openFile.isEmpty())
            co_return std::nullopt;
        co_return openFile;
    }
    // The file an open question answers with (none when empty).
    QString openFile;
};

// Unlike the selected folders and stores, the view model is not built here but on the first call
// of `page`, so derived fixtures and tests can still change the data or the overrides first.
class BackupPageNotifierTest : public ::testing::Test {
protected:
    // With false, the local backup folder is left without an override, so the service has no
    // folder until the chooser gives one.
    explicit BackupPageNotifierTest(bool backupsOverride = true)
    {
        {
            // The ledger is filled through a connection of its own. The inner block closes it
            // before the same file is opened as the application database. The two expenses make
            // two rows in `record`.
            auto conn = openLedgerFile(path);
            LedgerBuilder b(*conn);
            const qint64 cash = b.account(QStringLiteral("现金"), 10000);
            b.expense(cash, 1200, localMs(2026, 3, 1, 12));
            b.expense(cash, 800, localMs(2026, 3, 2, 12));
        }
        database = db::openDatabaseFile(path);
        fw::ScreenInputs::injectDatabase(&container, database);
        const QString backups = dir.file(QStringLiteral("backups"));
        const QString attachments = dir.file(QStringLiteral("attachments"));
        // The attachments folder is overridden either way; the flag concerns the backups alone.
        if (backupsOverride)
            container.setState(backupLocalDirectoryOverrideProvider,
                               BackupDirectoryOverride([backups]() -> QCoro::Task<QString> { co_return backups; }));
        container.setState(backupAttachmentsDirectoryOverrideProvider,
                           BackupDirectoryOverride([attachments]() -> QCoro::Task<QString> { co_return attachments; }));
        container.setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(credentials));
        container.setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
        // The hook is static and so shared by all view models of the process. Here it stands in
        // for the real refresh and counts its calls, which lets the tests check that a restore
        // refreshes once and a refused one not at all.
        BackupPageNotifier::setRefreshAfterRestore([this](fw::ProviderContainer*) -> QCoro::Task<> {
            ++refreshes;
            co_return;
        });
    }
    // The hook is cleared first because it holds this fixture's address and would otherwise
    // outlive it. The view model goes before the wait, and the database is closed once the
    // container has come to rest.
    ~BackupPageNotifierTest() override
    {
        BackupPageNotifier::setRefreshAfterRestore({});
        vm.reset();
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    BackupPageNotifier& page()
    {
        // Created once and then reused, so signal spies and calls made in the same test meet the
        // same object.
        if (!vm) {
            vm = std::make_unique<BackupPageNotifier>();
            vm->setContainer(&container);
        }
        return *vm;
    }
    // Read from the provider each time and not stored, so a call made after an override has
    // changed gets the service that belongs to it.
    BackupServicePtr service() { return await(container.read(zorvelBackupServiceProvider)); }
    // Both parts are needed: the view model may be done while providers are still reloading, and
    // the container may be at rest while a question keeps the view model busy. Calling this also
    // creates the view model if there is none yet.
    bool idle() { return !page().busy() && container.isIdle(); }
    // A complete WebDAV configuration of a closed port on 127.0.0.1, chosen
    // as the backend (listings fail; the settings need no request).
    sync::WebDavConfig chooseCompleteWebDav()
    {
        const sync::WebDavConfig config =
            sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:9/dav"),
                                                         .username = QStringLiteral("alice"),
                                                         .password = QStringLiteral("pw")});
        // The configuration is stored before the backend is chosen, so the choice already finds
        // complete settings.
        await(service()->cloudSettings().saveWebDavConfig(config));
        await(service()->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
        // Returns what the service reads back and not the value built above, so a fingerprint
        // taken from it belongs to the stored configuration.
        return await(service()->cloudSettings().getWebDavConfig());
    }
    void addRecord(qint64 amountMinor)
    {
        // The account and its expense are written in one call, which adds one row to `record`.
        await(database->write([amountMinor](db::Connection& c) {
            LedgerBuilder b(c);
            b.expense(b.account(QStringLiteral("银行卡"), 0), amountMinor, localMs(2026, 3, 3, 12));
        }));
    }

    // The path and the database file depend on this folder, so it is declared first and removed
    // last.
    TempDir dir;
    QString path = dir.file(QStringLiteral("ledger.sqlite"));
    std::shared_ptr<db::AppDatabase> database;
    fw::ProviderContainer container;
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::shared_ptr<DismissingChooser> chooser = std::make_shared<DismissingChooser>();
    int refreshes = 0;
    // Stays null until `page` is first called.
    std::unique_ptr<BackupPageNotifier> vm;
};

// Follows the page from an empty list through a first backup to its restore, checking the texts at
// each stage.
TEST_F(BackupPageNotifierTest, ALocalBackupShowsItsRowAndRestoringItAwaitsTheRefresh)
{
    // The call to `page` creates the view model here, so the spy is connected before any action
    // can send a message.
    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    // The list and the last backup's time come from two watches; the
    // container's idleness does not wait for a watch's first value.
    ASSERT_TRUE(waitUntil([&] {
        return page().localCard().list.state == BackupListState::empty
            && page().strip().lastBackup != QStringLiteral("正在读取备份状态…");
    }));
    EXPECT_EQ(page().localCard().list.message, QStringLiteral("暂无应用内本地备份"));
    EXPECT_EQ(page().strip().lastBackup, QStringLiteral("尚未执行过备份"));

    page().createLocalBackup();
    // The message alone is not enough: the providers may still be reloading when it arrives, and
    // the restore below should start from a quiet state.
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1 && idle(); }));
    const QString text = messages.at(0).at(0).toString();
    ASSERT_TRUE(text.startsWith(QStringLiteral("已生成本地备份："))) << text.toStdString();
    // The file name is cut out of the message and then compared with the row, so the two must
    // agree without the test knowing the name in advance.
    const QString name = text.mid(QStringLiteral("已生成本地备份：").size());
    ASSERT_TRUE(waitUntil([&] { return page().localRows()->rows().size() == 1; }));
    EXPECT_EQ(page().localRows()->rows()[0].fileName, name);
    EXPECT_TRUE(page().localRows()->rows()[0].manifestLine.startsWith(QStringLiteral("共 ")));
    // The strip follows the last backup's time, which arrives on its own.
    EXPECT_TRUE(waitUntil([&] { return page().strip().lastBackup.startsWith(QStringLiteral("上次备份：")); }))
        << page().strip().lastBackup.toStdString();

    page().restoreLocal(name);
    // Checked without waiting: the busy state and its text must be set before the call returns.
    EXPECT_TRUE(page().busy());
    EXPECT_EQ(page().progress().text, QStringLiteral("正在恢复本地备份…"));
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2 && idle(); }, 20000));
    EXPECT_TRUE(messages.at(1).at(0).toString().startsWith(QStringLiteral("恢复完成：共导入 ")))
        << messages.at(1).at(0).toString().toStdString();
    EXPECT_FALSE(messages.at(1).at(0).toString().contains(QStringLiteral("（有")));
    // Exactly one refresh for the whole test, so making the backup caused none.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(BackupPageNotifierTest, ABlankDeviceNameIsRefusedWithoutTheService)
{
    // Read before the attempt, so the check afterwards shows that the stored name was not touched.
    const QString before = await(service()->cloudSettings().getCloudSyncSettings()).deviceName();
    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    QSignalSpy saved(&page(), &BackupPageNotifier::deviceNameSaved);
    // Three blanks are trimmed to nothing. The refusal is given inside the call, so the signals
    // can be counted at once.
    page().saveDeviceName(QStringLiteral("   "));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("设备名称不能为空"));
    EXPECT_EQ(await(service()->cloudSettings().getCloudSyncSettings()).deviceName(), before);

    // While the name is stored the view model says so, and a second save
    // (a double click, Enter after the click) is not started.
    EXPECT_FALSE(page().savingDeviceName());
    // The name is trimmed before it is stored: the blanks around 书房电脑 are in neither the message
    // nor the settings.
    page().saveDeviceName(QStringLiteral("  书房电脑 "));
    EXPECT_TRUE(page().savingDeviceName());
    // Comes while the first save is running and is dropped, not queued. The stored name must stay
    // the first one.
    page().saveDeviceName(QStringLiteral("别的名字"));
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 2; }));
    EXPECT_FALSE(page().savingDeviceName());
    EXPECT_TRUE(saved.at(1).at(0).toBool());
    // Index 1, because the first message was the refusal of the blank name.
    EXPECT_EQ(messages.at(1).at(0).toString(), QStringLiteral("已更新本机标识：书房电脑"));
    EXPECT_EQ(await(service()->cloudSettings().getCloudSyncSettings()).deviceName(), QStringLiteral("书房电脑"));
    // A second save that had been started or queued would report within this pause. The count
    // stays at 2: one refusal and one success.
    await(QCoro::sleepFor(std::chrono::milliseconds(50)));
    EXPECT_EQ(saved.size(), 2);
}

// A backup cut short (a download that stopped half way) or damaged is
// refused with the ZIP refusal, the codec's finding in brackets; nothing
// changes.
TEST_F(BackupPageNotifierTest, ADamagedArchiveIsRefusedWithTheZipRefusalAndItsDetail)
{
    // A real archive made by the service, damaged below in two ways.
    const BackupFileMetadata made = await(service()->archives().createLocalBackup());
    QFile file(dir.file(QStringLiteral("backups/") + made.fileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // The digest stands for the data as a whole. If it is the same after the attempt, the refused
    // restore has changed nothing it covers.
    const QString digest = await(service()->syncEngine().computeCanonicalStateDigest());
    // The two kinds of damage are found at different steps. Half a file has lost the directory
    // record that ZIP keeps at its end. Overwriting the first four bytes leaves that record intact
    // and spoils the signature of the first local header. `replace` works in place, hence the copy
    // of `whole`.
    const struct {
        QByteArray bytes;
        const char* want;
    } cases[] = {
        {whole.left(whole.size() / 2), "备份文件不是有效的 ZIP 压缩包（未找到有效的 ZIP 结尾目录记录（EOCD））"},
        {QByteArray(whole).replace(0, 4, "XXXX"), "备份文件不是有效的 ZIP 压缩包（ZIP 本地文件头签名损坏"},
    };
    // The spies are created anew in each pass, so their counts start from zero. The damaged file
    // is cut to nothing and written again under the same name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        const QString damaged = dir.file(QStringLiteral("damaged.zorvel"));
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        chooser->openFile = damaged;
        QSignalSpy imports(&page(), &BackupPageNotifier::importConfirmAsked);
        QSignalSpy messages(&page(), &BackupPageNotifier::message);
        // The import has two steps: picking the file leads to a confirmation question, and
        // `restorePickedFile` plays the user's yes.
        page().pickImportFile();
        ASSERT_TRUE(waitUntil([&] { return imports.size() == 1; }));
        page().restorePickedFile();
        ASSERT_TRUE(waitUntil([&] { return messages.size() == 1 && idle(); }, 20000));
        // Compared as a beginning, because the second expected text stops before the end of the
        // codec's detail and has no closing bracket.
        EXPECT_TRUE(messages.at(0).at(0).toString().startsWith(QString::fromUtf8(c.want)))
            << messages.at(0).at(0).toString().toStdString();
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(await(service()->syncEngine().computeCanonicalStateDigest()), digest);
    }
    // A refusal that is not about the ZIP container passes through unchanged, without the ZIP
    // sentence around it.
    EXPECT_EQ(restoreRefusalMessage(QStringLiteral("备份清单缺少有效的 format_version")),
              QStringLiteral("备份清单缺少有效的 format_version"));
}

TEST_F(BackupPageNotifierTest, ChoosingABackendShowsItsCardAndHint)
{
    // Waits for the stored settings to arrive, so that the hidden card below is a result of having
    // no backend and not of still loading.
    ASSERT_TRUE(waitUntil([&] { return page().strip().channel == QStringLiteral("云同步：未启用"); }));
    EXPECT_FALSE(page().cloudCard().visible);
    page().selectWebDavBackend();
    ASSERT_TRUE(waitUntil([&] { return page().cloudCard().visible; }));
    // A backend that is chosen but not configured already shows its card, with the way to its
    // settings in place of a sync state.
    EXPECT_EQ(page().syncCard().summary, QStringLiteral("WebDAV 待配置"));
    EXPECT_EQ(page().syncCard().configureLabel, QStringLiteral("前往配置 WebDAV"));
    EXPECT_EQ(page().cloudCard().pill, QStringLiteral("未配置"));
    EXPECT_FALSE(page().cloudCard().hint.isEmpty());
    // Taking the choice back hides the card again.
    page().selectNoCloudBackend();
    ASSERT_TRUE(waitUntil([&] { return !page().cloudCard().visible; }));
}

// A backup, then data it does not hold and no place for the protection
// archive (a folder under a plain file, which not even root can make): the
// import of that backup asks for the forced restore.
class BackupPageProtectionTest : public BackupPageNotifierTest {
protected:
    BackupPageProtectionTest()
    {
        // The base constructor has already set up a working folder, so this backup succeeds. It
        // has to come before the override below, which no archive could be written to.
        made = await(service()->archives().createLocalBackup());
        chooser->openFile = dir.file(QStringLiteral("backups/") + made.fileName);
        // Makes the data differ from the backup, which is why the restore wants a protection
        // archive at all.
        addRecord(4200);
        QFile blocker(dir.file(QStringLiteral("blocker")));
        // Opening for writing creates the file, and it stays empty. A path below a plain file can
        // never become a folder.
        blocker.open(QIODevice::WriteOnly);
        blocker.close();
        const QString unwritable = dir.file(QStringLiteral("blocker/backups"));
        // Replaces the base fixture's override. The archive made above stays where it was and is
        // imported by its full path, so it can still be read.
        container.setState(backupLocalDirectoryOverrideProvider,
                           BackupDirectoryOverride([unwritable]() -> QCoro::Task<QString> { co_return unwritable; }));
    }
    qint64 records()
    {
        // One row with one column. `at` and `std::get` would throw on any other shape, so a wrong
        // result cannot pass as a number.
        return await(database->read([](db::Connection& c) {
            return std::get<qint64>(c.select(QStringLiteral("SELECT COUNT(*) FROM record")).at(0).at(0));
        }));
    }
    // Picks the backup, confirms it and waits for the forced question.
    void importUntilTheForcedQuestion()
    {
        // A failed ASSERT leaves just this helper, so the tests call it inside
        // ASSERT_NO_FATAL_FAILURE to stop as well. The question is still unanswered on return.
        QSignalSpy imports(&page(), &BackupPageNotifier::importConfirmAsked);
        QSignalSpy forced(&page(), &BackupPageNotifier::forcedRestoreAsked);
        page().pickImportFile();
        ASSERT_TRUE(waitUntil([&] { return imports.size() == 1; }));
        EXPECT_EQ(imports.at(0).at(0).toString(), made.fileName);
        page().restorePickedFile();
        // Read directly after the call, so the text must be set before any checking of the file
        // has finished.
        EXPECT_EQ(page().progress().text, QStringLiteral("正在校验并恢复备份…"));
        ASSERT_TRUE(waitUntil([&] { return forced.size() == 1; }, 20000));
        EXPECT_EQ(forced.at(0).at(0).toString(), QStringLiteral("保护包保存失败，仍要强制恢复？"));
        const QString question = forced.at(0).at(1).toString();
        EXPECT_TRUE(question.startsWith(QStringLiteral("恢复前生成本机未备份增量保护包失败")))
            << question.toStdString();
        EXPECT_TRUE(question.endsWith(QStringLiteral("\n\n如选择“强制覆盖”，当前本机未备份的增量数据将无法找回。")));
        // The restore is not over while the question is open, and the busy state keeps other
        // actions away until it is answered.
        EXPECT_TRUE(page().busy());
    }

    BackupFileMetadata made;
};

TEST_F(BackupPageProtectionTest, ADeclinedForcedRestoreEndsBusyWithoutAMessage)
{
    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    // Three records at this point: two from the base fixture and the one added after the backup.
    const qint64 before = records();
    ASSERT_NO_FATAL_FAILURE(importUntilTheForcedQuestion());
    // Declining is the user's own choice, so it ends quietly: no message, no refresh and the same
    // number of records.
    page().answerForcedRestore(false);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(records(), before);
}

TEST_F(BackupPageProtectionTest, AConfirmedForcedRestoreRestoresAndAwaitsTheRefresh)
{
    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    const qint64 before = records();
    ASSERT_NO_FATAL_FAILURE(importUntilTheForcedQuestion());
    page().answerForcedRestore(true);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1 && idle(); }, 20000));
    EXPECT_TRUE(messages.at(0).at(0).toString().startsWith(QStringLiteral("恢复完成：共导入 ")))
        << messages.at(0).at(0).toString().toStdString();
    EXPECT_EQ(refreshes, 1);
    // 3 becomes 2. The record added after the backup is gone, as the question warned, and the two
    // from the archive are back.
    EXPECT_EQ(records(), before - 1);
}

// Deleting an archive from the local list must also clear a sync conflict that points to it.
TEST_F(BackupPageNotifierTest, DeletingTheConflictArchiveFromItsRowRemovesTheBanner)
{
    const sync::WebDavConfig config = chooseCompleteWebDav();
    const BackupFileMetadata made = await(service()->archives().createLocalBackup());
    // The conflict is made by hand, without a sync. The fingerprint ties the cursor to the
    // configured target, and an ordinary backup serves as the conflict archive, since the banner
    // goes by the name in the cursor.
    sync::LocalSyncCursor cursor;
    cursor.targetFingerprint = config.targetFingerprint();
    cursor.lastConflictFileName = made.fileName;
    await(service()->syncEngine().saveSyncCursor(cursor));
    // The cursor was stored past the provider, which has to be told to read it again.
    container.invalidate(cloudSyncCursorProvider);
    ASSERT_TRUE(waitUntil([&] { return page().syncCard().conflictPending; }));
    EXPECT_EQ(page().syncCard().conflictText, QStringLiteral("检测到同步冲突，本机快照已保护存为 ") + made.fileName);

    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    page().deleteLocal(made.fileName);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1 && idle(); }));
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("已删除本地备份：") + made.fileName);
    ASSERT_TRUE(waitUntil([&] { return !page().syncCard().conflictPending; }));
    // The name is gone from the stored cursor too, not just from the card, so the banner does not
    // come back with the next read.
    EXPECT_FALSE(await(service()->syncEngine().getSyncCursor()).lastConflictFileName);
}

TEST_F(BackupPageNotifierTest, TurningAnIdleTriggerOffKeepsItsMinutesAndTheOtherTriggers)
{
    // The cloud triggers need a configured backend. Without one the service refuses them, as
    // ARefusedTriggerShowsTheServicesMessage shows.
    chooseCompleteWebDav();
    // Choosing a number of minutes switches the trigger on and stores the number in one step. The
    // values 10 and 15 differ so that the two forms cannot be confused.
    page().cloudPolicy()->chooseIdleMinutes(10);
    page().cloudPolicy()->setOnStartup(true);
    page().localPolicy()->chooseIdleMinutes(15);
    page().localPolicy()->setOnExit(true);
    // The forms save without a message, so the stored settings are polled until all changes have
    // arrived. Going on earlier could mix the saves above with the ones below.
    ASSERT_TRUE(waitUntil([&] {
        const sync::CloudSyncSettings s = await(service()->cloudSettings().getCloudSyncSettings());
        const sync::LocalAutoBackupPolicy p = await(service()->cloudSettings().getLocalAutoBackupPolicy());
        return s.syncOnIdle() && s.idleMinutes() == 10 && s.syncOnStartup() && p.backupOnIdle() && p.idleMinutes() == 15
            && p.backupOnExit();
    }));
    // -1 is the choice for off. It clears the flag and must not be stored as a number of minutes.
    page().cloudPolicy()->chooseIdleMinutes(-1);
    page().localPolicy()->chooseIdleMinutes(-1);
    ASSERT_TRUE(waitUntil([&] {
        return !await(service()->cloudSettings().getCloudSyncSettings()).syncOnIdle()
            && !await(service()->cloudSettings().getLocalAutoBackupPolicy()).backupOnIdle() && container.isIdle();
    }));
    // 10 and 15 are still there, so switching the trigger on again can offer the former value.
    const sync::CloudSyncSettings settings = await(service()->cloudSettings().getCloudSyncSettings());
    EXPECT_EQ(settings.idleMinutes(), 10);
    EXPECT_TRUE(settings.syncOnStartup());
    const sync::LocalAutoBackupPolicy policy = await(service()->cloudSettings().getLocalAutoBackupPolicy());
    EXPECT_EQ(policy.idleMinutes(), 15);
    EXPECT_TRUE(policy.backupOnExit());
}

// Each form gets its own numbers and its own trigger, so a value stored under the wrong target
// would show up.
TEST_F(BackupPageNotifierTest, EachPolicyFormStoresTheFieldsOfItsOwnTarget)
{
    chooseCompleteWebDav();
    page().cloudPolicy()->chooseScheduleMinutes(120);
    page().cloudPolicy()->setKeepCount(7);
    page().cloudPolicy()->setOnExit(true);
    page().localPolicy()->chooseScheduleMinutes(360);
    page().localPolicy()->setKeepCount(4);
    page().localPolicy()->setOnStartup(true);
    // The number of backups to keep is stored in different places: for the cloud in the WebDAV
    // configuration, for local backups in the policy itself.
    ASSERT_TRUE(waitUntil([&] {
        const sync::CloudSyncSettings s = await(service()->cloudSettings().getCloudSyncSettings());
        const sync::LocalAutoBackupPolicy p = await(service()->cloudSettings().getLocalAutoBackupPolicy());
        return s.syncOnSchedule() && s.scheduleIntervalMinutes() == 120 && s.syncOnExit() && p.backupOnSchedule()
            && p.scheduleIntervalMinutes() == 360 && p.keepCount() == 4 && p.backupOnStartup()
            && await(service()->cloudSettings().getWebDavConfig()).keepCount == 7 && container.isIdle();
    }));
    const sync::CloudSyncSettings settings = await(service()->cloudSettings().getCloudSyncSettings());
    // Startup was set for local backups and exit for the cloud. This check and the one on the
    // policy make sure that neither leaked to the other side.
    EXPECT_FALSE(settings.syncOnStartup());
    const sync::LocalAutoBackupPolicy policy = await(service()->cloudSettings().getLocalAutoBackupPolicy());
    EXPECT_FALSE(policy.backupOnExit());

    // The schedule follows the same rule as the idle trigger: -1 switches it off and the intervals
    // of 120 and 360 minutes stay stored.
    page().cloudPolicy()->chooseScheduleMinutes(-1);
    page().localPolicy()->chooseScheduleMinutes(-1);
    ASSERT_TRUE(waitUntil([&] {
        return !await(service()->cloudSettings().getCloudSyncSettings()).syncOnSchedule()
            && !await(service()->cloudSettings().getLocalAutoBackupPolicy()).backupOnSchedule() && container.isIdle();
    }));
    EXPECT_EQ(await(service()->cloudSettings().getCloudSyncSettings()).scheduleIntervalMinutes(), 120);
    EXPECT_EQ(await(service()->cloudSettings().getLocalAutoBackupPolicy()).scheduleIntervalMinutes(), 360);
}

TEST_F(BackupPageNotifierTest, ARefusedTriggerShowsTheServicesMessage)
{
    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    // No backend has been chosen in this test, so the service refuses the trigger. Its own text
    // reaches the user, and the setting stays off.
    page().cloudPolicy()->setOnStartup(true);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("请先选择并配置 WebDAV 或 S3 云存储通道"));
    EXPECT_FALSE(await(service()->cloudSettings().getCloudSyncSettings()).syncOnStartup());
}

// The same fixture without a backup folder, for the case where the first backup has to ask for
// one.
class BackupPageWithoutDirectoryTest : public BackupPageNotifierTest {
protected:
    BackupPageWithoutDirectoryTest() : BackupPageNotifierTest(false) {}
};

TEST_F(BackupPageWithoutDirectoryTest, CancellingTheFolderBeforeAFirstBackupMakesNoneAndSaysNothing)
{
    QSignalSpy messages(&page(), &BackupPageNotifier::message);
    // Waits for the empty list, so the backup starts from a page that has finished loading.
    ASSERT_TRUE(waitUntil([&] { return page().localCard().list.state == BackupListState::empty; }));
    page().createLocalBackup();
    // The folder is asked for exactly once. The wait covers the end of the work too, so the checks
    // below cannot run before a late message.
    ASSERT_TRUE(waitUntil([&] { return chooser->directoryQuestions == 1 && idle(); }));
    EXPECT_TRUE(messages.isEmpty());
    // Asked of the service and not of the page, so a backup that was made but not shown would be
    // noticed.
    EXPECT_TRUE(await(service()->targets().listLocalBackups()).empty());
    EXPECT_FALSE(page().busy());
}

} // namespace
} // namespace zm::test
