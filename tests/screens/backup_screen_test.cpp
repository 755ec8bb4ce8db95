// The backup and sync screens in the running application at 1280 x 800 and
// 600 x 900, on a private session bus with its own keyring and against the
// WebDAV peer with digest ETags on 127.0.0.1 (ZM_PEERS_DIR names it): what
// the screens store is read back from the database file and the server.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "data/db/database.h"
#include "data/reminder/reminder_scheduler.h"
#include "data/reminder/reminder_service.h"
#include "data/sync/credential_store.h"
#include "features/backup/backup_history_notifier.h"
#include "features/backup/backup_page_notifier.h"
#include "features/backup/backup_providers.h"
#include "features/backup/conflict_dialog_notifier.h"
#include "features/framework/app_scope.h"
#include "features/framework/backup_sync.h"
#include "features/framework/router.h"
#include "support/steady_click.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace zm;

namespace {

// The WebDAV peer with digest ETags, from $ZM_PEERS_DIR/peers.env.
struct DigestPeer {
    int port = 0;
    QString user, password;

    static DigestPeer read()
    {
        DigestPeer p;
        QFile file(qEnvironmentVariable("ZM_PEERS_DIR") + QStringLiteral("/peers.env"));
        if (!file.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = line.left(eq);
            const QString value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "digest")
                p.port = value.toInt();
            else if (key == "user")
                p.user = value;
            else if (key == "password")
                p.password = value;
        }
        return p;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

// Another device syncing to the same WebDAV directory: its own database
// file, backups, attachments and credentials in a temporary directory.
struct OtherDevice {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backup::ZorvelBackupService> service;

    OtherDevice()
    {
        const QString path = dir.filePath(QStringLiteral("other.sqlite"));
        {
            std::unique_ptr<db::Connection> conn = test::openLedgerFile(path);
            test::LedgerBuilder b(*conn);
            b.expense(b.account(QStringLiteral("另一台的现金"), 50000), 3300,
                      QDateTime::currentMSecsSinceEpoch() - 3600 * 1000);
        }
        database = db::openDatabaseFile(path);
        const QString backups = dir.filePath(QStringLiteral("backups"));
        const QString attachments = dir.filePath(QStringLiteral("attachments"));
        service = std::make_shared<backup::ZorvelBackupService>(
            database,
            std::make_shared<reminder::ReminderService>(database,
                                                        std::make_shared<reminder::InMemoryReminderScheduler>()),
            std::make_shared<backup::FileAccess>(), backup::ZorvelBackupService::HttpClientFactory{},
            backup::ZorvelBackupService::DirectoryProvider([backups]() -> QCoro::Task<QString> { co_return backups; }),
            backup::ZorvelBackupService::DirectoryProvider(
                [attachments]() -> QCoro::Task<QString> { co_return attachments; }),
            std::make_shared<sync::InMemoryCredentialStore>());
    }
};

class BackupScreenTest : public screens::ScreenTest {
    Q_OBJECT

    DigestPeer m_peer;

    fw::ProviderContainer* container() { return m_parts.scope->container(); }
    BackupServicePtr service() { return run(container()->read(zorvelBackupServiceProvider)); }
    // A remote directory of its own for each test.
    QString uniqueDirectory(const QString& stem)
    {
        return QStringLiteral("/zm-screen-%1-%2").arg(stem).arg(QDateTime::currentMSecsSinceEpoch());
    }

private slots:
    void initTestCase()
    {
        m_peer = DigestPeer::read();
        QVERIFY2(m_peer.port != 0, "the WebDAV peers are not running (ZM_PEERS_DIR)");
    }
    void init()
    {
        screens::clearApplicationData();
        QVERIFY(start(1280, 800));
    }
    void cleanup() { close(); }

    // The first half of this file: the backup state, the refresh after a
    // replacement, the connection forms and the conflict dialog.

    void aSavedPasswordLivesInTheKeyringAndNotInTheDatabase()
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("keyring"));
        runVoid(service()->saveWebDavConfig(config));
        const QString stored =
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'backup_webdav_config'"));
        QVERIFY2(stored.contains(QStringLiteral("password_ref")), qPrintable(stored));
        QVERIFY(!stored.contains(m_peer.password));
        QTRY_VERIFY_WITH_TIMEOUT(container()->snapshot(backup::webDavConfigProvider).status == fw::ProviderStatus::data,
                                 10000);
        QCOMPARE(run(service()->getWebDavConfig()).password, m_peer.password);
        // The listing of the stored configuration reaches the peer.
        QCOMPARE(run(container()->read(backup::webDavBackupsProvider)).size(), 0);
    }

    void theWebDavPageTestsSavesAndNeverShowsTheStoredPassword_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theWebDavPageTestsSavesAndNeverShowsTheStoredPassword()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        const QString directory = uniqueDirectory(QStringLiteral("form"));
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        QVERIFY(!item("webdav_clear_config_button"));
        typeInto("webdav_url_input", m_peer.url());
        typeInto("webdav_username_input", m_peer.user);
        typeInto("webdav_password_input", m_peer.password);
        replaceText("webdav_remote_dir_input", directory);
        saveShot(QStringLiteral("webdav-config-typed-%1x%2").arg(size.width()).arg(size.height()));

        click("webdav_test_connection_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_test_result_banner_text"),
                                  QStringLiteral("连接成功，远端目录读写权限验证通过"), 20000);
        // The probe is gone again.
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                    QStringLiteral("Depth: 1"), QStringLiteral("-u"), m_peer.user + QLatin1Char(':') + m_peer.password,
                    m_peer.url() + directory + QLatin1Char('/')});
        QVERIFY(curl.waitForFinished(15000));
        QVERIFY(!curl.readAllStandardOutput().contains(".zorvelmoor_write_probe.tmp"));
        saveShot(QStringLiteral("webdav-config-tested-%1x%2").arg(size.width()).arg(size.height()));

        // The page was pushed, so a save closes it.
        click("webdav_save_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("webdav_url_input"), 15000);
        const QString stored =
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'backup_webdav_config'"));
        QVERIFY(stored.contains(QStringLiteral("password_ref")));
        QVERIFY(!stored.contains(m_peer.password));
        QCOMPARE(run(service()->getWebDavConfig()).remoteDirectory, directory);

        // Opened again: everything but the password, which keeps a hint.
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_url_input"), m_peer.url(), 10000);
        QCOMPARE(textOf("webdav_password_input"), QString());
        QCOMPARE(item("webdav_password_input")->property("placeholderText").toString(),
                 QStringLiteral("已保存，留空则不修改"));
        click("webdav_password_input_eye");
        QCOMPARE(textOf("webdav_password_input"), QString());
        QTRY_VERIFY(item("webdav_clear_config_button"));
        saveShot(QStringLiteral("webdav-config-saved-%1x%2").arg(size.width()).arg(size.height()));

        // Clearing asks first.
        click("webdav_clear_config_button");
        confirmAsk();
        QTRY_VERIFY_WITH_TIMEOUT(!item("webdav_url_input"), 15000);
        QVERIFY(!run(service()->getWebDavConfig()).isConfigured());
    }

    void anHttpAddressToAnotherMachineAsksBeforeSaving()
    {
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        typeInto("webdav_url_input", QStringLiteral("http://192.0.2.10/dav"));
        typeInto("webdav_username_input", QStringLiteral("alice"));
        typeInto("webdav_password_input", QStringLiteral("pw"));
        click("webdav_save_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        saveShot(QStringLiteral("webdav-config-insecure-1280x800"));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QVERIFY(item("webdav_url_input"));
        QVERIFY(!run(service()->getWebDavConfig()).isConfigured());
    }

    void theS3PageRefusesABucketWithABlank()
    {
        m_window->resize(600, 900);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
        m_parts.scope->router()->push(QStringLiteral("/backup/s3"));
        QTRY_VERIFY_WITH_TIMEOUT(item("s3_endpoint_input"), 10000);
        QCOMPARE(textOf("s3_region_input"), QStringLiteral("auto"));
        QCOMPARE(textOf("s3_prefix_input"), QStringLiteral("Zorvelmoor"));
        typeInto("s3_endpoint_input", QStringLiteral("https://s3.example.com"));
        typeInto("s3_bucket_input", QStringLiteral("a b"));
        typeInto("s3_access_key_input", QStringLiteral("key"));
        typeInto("s3_secret_key_input", QStringLiteral("secret"));
        m_scrollBeforeClick = true;
        click("s3_save_config_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"),
                                  QStringLiteral("请填写有效的 Endpoint、Bucket、Access Key ID 与 Secret Key"), 5000);
        saveShot(QStringLiteral("s3-config-600x900"));
        QVERIFY(!run(service()->getS3Config()).isConfigured());
    }

    void theConflictDialogShowsBothSidesAndReturnsTheChoice()
    {
        QQmlComponent component(m_engine);
        component.setData(
            "import QtQuick\nimport Zorvelmoor.Features\nCloudSyncConflictDialog { anchors.fill: parent }", QUrl());
        QObject* made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* dialog = qobject_cast<QQuickItem*>(made);
        dialog->setParentItem(m_window->contentItem());
        QSignalSpy useLocal(dialog, SIGNAL(useLocalChosen()));
        QSignalSpy later(dialog, SIGNAL(postponed()));

        sync::SyncConflictComparison cmp;
        cmp.localRecordCount = 12;
        cmp.localAssetCount = 3;
        cmp.remoteRecordCount = 10;
        cmp.remoteAssetCount = 2;
        cmp.localOnlyRecordCount = 1;
        sync::SyncConflictSampleBill bill;
        bill.recordTime = QDateTime(QDate(2025, 3, 5), QTime(12, 30)).toMSecsSinceEpoch();
        bill.moneyMinor = 1234;
        bill.remark = QStringLiteral("午餐");
        cmp.localSampleBills = {bill, bill, bill, bill, bill};
        sync::LocalSyncCursor cursor;
        cursor.lastConflictFileName = QStringLiteral("conflict_20250305_123000.zorvel");
        cursor.lastConflictSummaryJson = jsontext::dump(cmp.toJson());
        runVoid(service()->saveSyncCursor(cursor));
        QTRY_VERIFY_WITH_TIMEOUT(run(container()->read(backup::cloudSyncCursorProvider)).lastConflictSummaryJson, 5000);

        for (int round = 0; round < 2; ++round) {
            QMetaObject::invokeMethod(dialog, "showCloudSyncConflictResolutionDialog",
                                      Q_ARG(QVariant, QVariant::fromValue(backup::ConflictDialogInput{})));
            QTRY_VERIFY_WITH_TIMEOUT(item("conflict_comparison_summary_card"), 5000);
            QTRY_COMPARE(textOf("conflict_local_counts"),
                         QStringLiteral("账单 12 笔 · 账户 3 个 · 便签 0 条 · 本机独有 +1 笔"));
            QCOMPARE(textOf("conflict_remote_counts"), QStringLiteral("账单 10 笔 · 账户 2 个 · 便签 0 条"));
            QVERIFY(textOf("conflict_archive_line").contains(QStringLiteral("conflict_20250305_123000.zorvel")));
            QCOMPARE(textOf("conflict_local_sample"), QStringLiteral("  · 2025-03-05 12:30 · CNY 12.34 · 午餐"));
            if (round == 0) {
                saveShot(QStringLiteral("conflict-dialog-1280x800"));
                click("conflict_resolve_later_button");
                QTRY_COMPARE(later.size(), 1);
            } else {
                click("conflict_use_local_button");
                QTRY_COMPARE(useLocal.size(), 1);
            }
            QTRY_VERIFY(!item("conflict_comparison_summary_card"));
        }
        delete dialog;
    }

    // The history dialog: the local history at both sizes (filters, the
    // selection across filters, the batch deletion and its question, the
    // outcome of a dismissal after deletions) and the cloud history on the
    // WebDAV peer (a single deletion, a dismissal without an outcome, a
    // restore that closes with one).
private:
    // Helpers of the page cases.
    void openBackupPage()
    {
        m_parts.scope->router()->push(QStringLiteral("/backup"));
        QTRY_VERIFY_WITH_TIMEOUT(visible("backup_page"), 10000);
    }
    backup::BackupPageNotifier* pageModel()
    {
        QQuickItem* page = item("backup_page");
        return page ? page->findChild<backup::BackupPageNotifier*>() : nullptr;
    }
    QString message() { return textOf("shell-message-text"); }
    bool visible(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    bool enabled(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->isEnabled();
    }
    QByteArray key(const char* prefix, const QString& fileName)
    {
        return (QString::fromUtf8(prefix) + fileName).toUtf8();
    }
    sync::WebDavConfig peerConfig(const QString& directory)
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = directory;
        return config;
    }
    void restartAt(int width, int height)
    {
        close();
        QVERIFY(start(width, height));
    }

    QPointer<QObject> m_history;

    // The dialog as the backup page holds it, opened on `source`.
    QQuickItem* openHistory(backup::BackupHistorySource source)
    {
        if (!m_history) {
            QQmlComponent component(m_engine);
            component.setData(
                "import QtQuick\nimport Zorvelmoor.Features\nBackupHistoryDialog { anchors.fill: parent }", QUrl());
            m_history = component.create();
            if (!m_history) {
                qWarning() << component.errorString();
                return nullptr;
            }
            m_history->setParent(m_window); // goes with the window when a test fails
            qobject_cast<QQuickItem*>(m_history)->setParentItem(m_window->contentItem());
        }
        QMetaObject::invokeMethod(m_history, "showBackupHistoryManagementDialog", Q_ARG(QVariant, int(source)));
        return qobject_cast<QQuickItem*>(m_history);
    }
    void closeHistoryHost()
    {
        delete m_history;
        m_history = nullptr;
    }
    // A real archive of the current data and copies of it under `names`, in
    // the application's own backups folder.
    QString seedLocalArchives(const QStringList& names)
    {
        const backup::BackupFileMetadata made = run(service()->createLocalBackup());
        const QString folder = run(service()->backupsDirectory());
        for (const QString& n : names)
            QFile::copy(folder + QLatin1Char('/') + made.fileName, folder + QLatin1Char('/') + n);
        backup::invalidateBackupHistoryProviders(*container());
        return made.fileName;
    }
    QStringList localArchiveFiles()
    {
        QStringList out = QDir(run(service()->backupsDirectory())).entryList({QStringLiteral("*.zorvel")}, QDir::Files);
        out.sort();
        return out;
    }

private slots:
    void theLocalHistoryDeletesASelectionThatSpansFilters_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theLocalHistoryDeletesASelectionThatSpansFilters()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        const QString routine = seedLocalArchives(
            {QStringLiteral("conflict_20250101_080000.zorvel"), QStringLiteral("conflict_20250102_080000.zorvel")});
        QQuickItem* host = openHistory(backup::BackupHistorySource::local);
        QVERIFY(host);
        QSignalSpy closed(host, SIGNAL(closed(QVariant)));
        QTRY_VERIFY_WITH_TIMEOUT(item("backup_history_list"), 10000);
        QCOMPARE(textOf("backup_history_title"), QStringLiteral("本地备份历史管理"));
        QCOMPARE(textOf("backup_filter_all"), QStringLiteral("全部 3"));
        QCOMPARE(textOf("backup_history_footer"), QStringLiteral("勾选文件可批量清理"));
        QVERIFY(!item("backup_history_clear_selection_button"));
        QCOMPARE(bool(item("backup_history_close_button")), m_parts.adaptive->useCenteredModalDialog());
        saveShot(QStringLiteral("backup-history-local-%1x%2").arg(size.width()).arg(size.height()));

        click("backup_filter_routine");
        QTRY_VERIFY(!item(key("backup_history_row_", QStringLiteral("conflict_20250101_080000.zorvel"))));
        click(key("backup_history_checkbox_", routine));
        QTRY_COMPARE(textOf("backup_history_footer"), QStringLiteral("已选 1 份备份"));
        QVERIFY(item("backup_history_clear_selection_button"));
        // Selecting the conflicts switches the filter and keeps the routine one.
        click("backup_history_select_conflicts_button");
        QTRY_COMPARE(textOf("backup_history_footer"), QStringLiteral("已选 3 份备份"));
        QVERIFY(!item(key("backup_history_row_", routine)));
        QCOMPARE(item("backup_filter_conflict")->property("checked").toBool(), true);
        // Tapping a row unticks it.
        click(key("backup_history_row_", QStringLiteral("conflict_20250102_080000.zorvel")));
        QTRY_COMPARE(textOf("backup_history_batch_delete_button"), QStringLiteral("删除已选 (2)"));
        saveShot(QStringLiteral("backup-history-selected-%1x%2").arg(size.width()).arg(size.height()));

        click("backup_history_batch_delete_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("backup_history_confirm_batch_delete_button"), 5000);
        QCOMPARE(textOf("backup_history_batch_delete_message"),
                 QStringLiteral("确认永久删除已选的 2 份本地备份文件？\n其中包含 1 份冲突保护包，删除后不可恢复。"));
        saveShot(QStringLiteral("backup-history-batch-question-%1x%2").arg(size.width()).arg(size.height()));
        click("backup_history_confirm_batch_delete_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("backup_history_message_text"), QStringLiteral("已批量删除 2 份本地备份"),
                                  10000);
        QCOMPARE(localArchiveFiles(), QStringList{QStringLiteral("conflict_20250102_080000.zorvel")});
        QTRY_COMPARE(textOf("backup_filter_all"), QStringLiteral("全部 1"));
        QCOMPARE(textOf("backup_history_footer"), QStringLiteral("勾选文件可批量清理"));

        // Dismissed after local deletions: an outcome with both names.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        const auto outcome = closed.at(0).at(0).value<backup::BackupHistoryDialogOutcome>();
        QVERIFY(!outcome.didRestore);
        QStringList both = {QStringLiteral("conflict_20250101_080000.zorvel"), routine};
        both.sort();
        QCOMPARE(outcome.deletedFileNames, both);
        QTRY_VERIFY(!item("backup_history_list"));
        closeHistoryHost();
    }

    void theBackupPageOpensTheLocalHistoryAndAppliesItsDeletions()
    {
        seedLocalArchives({QStringLiteral("backup_20240101_080000.zorvel"),
                           QStringLiteral("backup_20240102_080000.zorvel"),
                           QStringLiteral("conflict_20240103_080000.zorvel")});
        m_parts.scope->router()->push(QStringLiteral("/backup"));
        QTRY_VERIFY_WITH_TIMEOUT(item("open_all_local_backups_button"), 15000);
        QCOMPARE(textOf("open_all_local_backups_button"), QStringLiteral("查看全部（共 4 份）/ 批量管理"));
        m_scrollBeforeClick = true;
        click("open_all_local_backups_button");
        m_scrollBeforeClick = false;
        QTRY_VERIFY_WITH_TIMEOUT(item("backup_history_list"), 10000);
        click(key("backup_history_delete_", QStringLiteral("backup_20240101_080000.zorvel")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-message"),
                                  QStringLiteral("确认删除本地备份文件「backup_20240101_080000.zorvel」？"), 5000);
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(textOf("backup_filter_all"), QStringLiteral("全部 3"), 10000);
        click("backup_history_close_button");
        QTRY_VERIFY(!item("backup_history_list"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("open_all_local_backups_button"),
                                  QStringLiteral("查看全部（共 3 份）/ 批量管理"), 10000);
    }

    void theCloudHistoryDeletesAndRestoresOnTheWebDavPeer()
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("history"));
        runVoid(service()->saveWebDavConfig(config));
        runVoid(service()->setCloudBackend(sync::CloudBackendType::webdav));
        const QString first = run(service()->uploadToActiveCloudBackup()).fileName;
        QTest::qWait(1100); // another second, another name
        const QString second = run(service()->uploadToActiveCloudBackup()).fileName;
        QVERIFY(first != second);
        backup::invalidateBackupHistoryProviders(*container());

        QQuickItem* host = openHistory(backup::BackupHistorySource::cloud);
        QVERIFY(host);
        QSignalSpy closed(host, SIGNAL(closed(QVariant)));
        QTRY_VERIFY_WITH_TIMEOUT(item(key("backup_history_row_", second)), 20000);
        QCOMPARE(textOf("backup_history_title"), QStringLiteral("云端备份历史管理"));
        QCOMPARE(textOf("backup_filter_all"), QStringLiteral("全部 2"));
        saveShot(QStringLiteral("backup-history-cloud-1280x800"));

        click(key("backup_history_delete_", first));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-message"),
                                  QStringLiteral("确认从WebDAV 服务器删除「%1」？").arg(first), 5000);
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(textOf("backup_history_message_text"), QStringLiteral("已删除备份：") + first, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!item(key("backup_history_row_", first)), 20000);
        // Cloud deletions are not recorded: the dismissal gives none.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!closed.at(0).at(0).canConvert<backup::BackupHistoryDialogOutcome>());

        // The restore of the remaining one closes with its outcome.
        openHistory(backup::BackupHistorySource::cloud);
        QTRY_VERIFY_WITH_TIMEOUT(item(key("backup_history_restore_", second)), 20000);
        click(key("backup_history_restore_", second));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-title"), QStringLiteral("确认从 WebDAV 恢复？"), 5000);
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 2, 30000);
        const auto outcome = closed.at(1).at(0).value<backup::BackupHistoryDialogOutcome>();
        QVERIFY(outcome.didRestore);
        QVERIFY(outcome.restoredRows > 0);
        QVERIFY(outcome.deletedFileNames.isEmpty());
        closeHistoryHost();
    }

private:
    // The quick sheet and the 我的 card, outside the desktop layout (the
    // override off), with the quick entries switched on.

    // Lays the screens out as outside the desktop and turns both quick
    // entries on, with `backend` selected.
    void narrowWithQuickEntries(sync::CloudBackendType backend)
    {
        m_parts.adaptive->setDesktopOverride(false);
        sync::CloudSyncSettings settings = run(service()->getCloudSyncSettings());
        sync::CloudSyncSettingsChange change;
        change.backend = backend;
        change.explicitBackend = true;
        change.showHomeQuickEntry = true;
        change.showMeQuickEntry = true;
        runVoid(service()->saveCloudSyncSettings(settings.copyWith(change)));
    }
    void saveWebDavTo(const QString& directory)
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = directory;
        runVoid(service()->saveWebDavConfig(config));
    }
    // Runs curl against the peer; its output.
    QByteArray curl(const QStringList& args)
    {
        QProcess p;
        p.start(
            QStringLiteral("curl"),
            QStringList{QStringLiteral("-s"), QStringLiteral("-u"), m_peer.user + QLatin1Char(':') + m_peer.password}
                + args);
        p.waitForFinished(15000);
        return p.readAllStandardOutput();
    }
    // A drag down from the sheet's handle in `steps` moves of `dy` px,
    // `pauseMs` apart.
    void dragSheet(int steps, int dy, int pauseMs)
    {
        QQuickItem* sheet = item("quick_sheet_swipe_area");
        QVERIFY(sheet);
        QPoint at = sheet->mapToScene(QPointF(sheet->width() / 2, 8)).toPoint();
        QVERIFY(at.y() + steps * dy < m_window->height());
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        for (int i = 0; i < steps; ++i) {
            QTest::qWait(pauseMs);
            at.ry() += dy;
            QTest::mouseMove(m_window, at);
        }
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
    }
    QObject* saveDialog() { return m_window->findChild<QObject*>(QStringLiteral("shell-save-dialog")); }

private slots:
    void theQuickSheetOffersTheLocalActionsWhileWebDavIsIncomplete_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theQuickSheetOffersTheLocalActionsWhileWebDavIsIncomplete()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        narrowWithQuickEntries(sync::CloudBackendType::webdav);
        QTRY_VERIFY_WITH_TIMEOUT(item("home-quick-sync-button"), 10000);
        click("home-quick-sync-button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("quick_sheet_status_text"),
                                  QStringLiteral("单设备快照接力 · 点击配置云同步或一键备份"), 10000);
        QCOMPARE(textOf("quick_sheet_local_backup_button"), QStringLiteral("立即生成本地备份"));
        QVERIFY(item("quick_sheet_configure_sync_button"));
        QVERIFY(!item("quick_sheet_sync_now_button"));
        saveShot(QStringLiteral("quick-sheet-local-%1x%2").arg(size.width()).arg(size.height()));

        // A slow drag does not close it.
        dragSheet(10, 3, 40);
        QTest::qWait(300);
        QVERIFY(item("quick_sheet_status_text"));

        // A cancelled save panel leaves it open and silent.
        click("quick_sheet_export_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(saveDialog() && saveDialog()->property("visible").toBool(), 20000);
        QMetaObject::invokeMethod(saveDialog(), "reject");
        QTRY_VERIFY_WITH_TIMEOUT(
            item("quick_sheet_export_save_button") && item("quick_sheet_export_save_button")->isEnabled(), 10000);
        QTest::qWait(300);
        QVERIFY(!item("shell-message-text"));
        QVERIFY(item("quick_sheet_status_text"));

        // A fling closes it.
        dragSheet(6, 25, 10);
        QTRY_VERIFY_WITH_TIMEOUT(!item("quick_sheet_status_text"), 5000);

        // "配置云同步" closes it and opens the backup page.
        click("home-quick-sync-button");
        QTRY_VERIFY_WITH_TIMEOUT(item("quick_sheet_configure_sync_button"), 10000);
        click("quick_sheet_configure_sync_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("quick_sheet_status_text"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->topPath(), QStringLiteral("/backup"), 5000);
    }

    void aSyncElsewhereHoldsTheSheetThenItsSyncPushesAndCloses()
    {
        saveWebDavTo(uniqueDirectory(QStringLiteral("quick")));
        narrowWithQuickEntries(sync::CloudBackendType::webdav);
        QTRY_VERIFY_WITH_TIMEOUT(item("home-quick-sync-button"), 10000);
        click("home-quick-sync-button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("quick_sheet_status_text"), QStringLiteral("WebDAV 已就绪 · 换设备前请先同步"),
                                  10000);

        service()->raiseActiveSyncCount();
        QTRY_VERIFY_WITH_TIMEOUT(item("quick_sheet_busy_indicator"), 5000);
        QCOMPARE(textOf("quick_sheet_busy_text"), QStringLiteral("正在执行多端云同步…"));
        for (const char* name : {"quick_sheet_open_backup_page", "quick_sheet_sync_now_button",
                                 "quick_sheet_local_backup_button", "quick_sheet_export_save_button"})
            QVERIFY2(!item(name)->isEnabled(), name);
        saveShot(QStringLiteral("quick-sheet-busy-1280x800"));
        // Neither Escape, a tap outside nor a fling dismisses it.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 20));
        dragSheet(6, 25, 10);
        QTest::qWait(300);
        QVERIFY(item("quick_sheet_status_text"));
        service()->lowerActiveSyncCount();
        QTRY_VERIFY_WITH_TIMEOUT(item("quick_sheet_sync_now_button")->isEnabled(), 5000);

        click("quick_sheet_sync_now_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"), QStringLiteral("已推送最新数据至云端"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("quick_sheet_status_text"), 5000);
        QVERIFY(run(service()->getSyncCursor()).lastSyncedRevision >= 1);
    }

    void theCardShowsAConflictInRedAndReportsWhatTheResolutionDid_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theCardShowsAConflictInRedAndReportsWhatTheResolutionDid()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        // A database file left by an older version at the remote directory:
        // the first sync meets it as a conflict.
        const QString directory = uniqueDirectory(QStringLiteral("card"));
        const QByteArray archive = run(service()->createBackupBytes(false)).bytes;
        // This device then moves on alone.
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c, QDateTime::currentMSecsSinceEpoch());
            return b.account(QStringLiteral("现金"), 1000);
        }));
        curl({QStringLiteral("-X"), QStringLiteral("MKCOL"), m_peer.url() + directory + QLatin1Char('/')});
        curl({QStringLiteral("-X"), QStringLiteral("MKCOL"), m_peer.url() + directory + QStringLiteral("/sync/")});
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(archive);
        file.flush();
        curl({QStringLiteral("-T"), file.fileName(),
              m_peer.url() + directory + QStringLiteral("/sync/latest_db.zorvel")});
        saveWebDavTo(directory);
        narrowWithQuickEntries(sync::CloudBackendType::webdav);

        m_parts.scope->router()->go(QStringLiteral("/me"));
        QTRY_VERIFY_WITH_TIMEOUT(item("me-mobile-sync-quick-card"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("me-mobile-sync-quick-status"),
                                  QStringLiteral("WebDAV 已就绪 · 换设备前请先同步"), 10000);
        QCOMPARE(textOf("me-mobile-sync-quick-action"), QStringLiteral("立即同步"));
        saveShot(QStringLiteral("me-quick-card-%1x%2").arg(size.width()).arg(size.height()));

        click("me-mobile-sync-quick-action");
        QTRY_VERIFY_WITH_TIMEOUT(item("conflict_use_local_button"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("me-mobile-sync-quick-status"), QStringLiteral("检测到同步冲突 · 待处理"),
                                  10000);
        const QColor red = item("me-mobile-sync-quick-status")->property("color").value<QColor>();
        QVERIFY2(red.red() > red.green() && red.red() > red.blue(), qPrintable(red.name()));
        saveShot(QStringLiteral("me-quick-card-conflict-%1x%2").arg(size.width()).arg(size.height()));

        // The sync with the local data reports the push, not "冲突已处理".
        click("conflict_use_local_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"), QStringLiteral("已推送最新数据至云端"), 30000);
        QVERIFY(curl({m_peer.url() + directory + QStringLiteral("/sync/head.json")}).contains("revision"));
        QTRY_VERIFY_WITH_TIMEOUT(textOf("me-mobile-sync-quick-status").startsWith(QStringLiteral("WebDAV · 已同步 · ")),
                                 10000);
        QCOMPARE(m_parts.scope->router()->topPath(), QStringLiteral("/me"));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(BackupScreenTest)
#include "backup_screen_test.moc"
