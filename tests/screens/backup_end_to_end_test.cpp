// The whole road of the backup screens in the running application at
// 1280 x 800, on a private session bus with its own keyring and against the
// WebDAV peer with digest ETags on 127.0.0.1 (ZM_PEERS_DIR names it): a
// profile of three records (one with a bill image) is connected to WebDAV
// through the strategy sheet, synced, backed up to the cloud, changed in the
// editor and restored from the cloud row. What each step leaves is read
// where it lands: the server through curl, the archive through unzip, the
// database file through the sqlite3 program.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "core/json_text.h"
#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_service.h"
#include "domain/backup/zorvel_manifest.h"
#include "data/db/database.h"
#include "domain/ledger/billing_period.h"
#include "features/backup/backup_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/router.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zm;

namespace {

// The digest-ETag peer of $ZM_PEERS_DIR/peers.env: its port and account.
struct EndToEndPeer {
    int port = 0;
    QString user, password;

    static EndToEndPeer fromEnvironment()
    {
        EndToEndPeer p;
        QFile file(qEnvironmentVariable("ZM_PEERS_DIR") + QStringLiteral("/peers.env"));
        if (!file.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray name = line.left(eq);
            const QString value = QString::fromUtf8(line.mid(eq + 1));
            if (name == "digest")
                p.port = value.toInt();
            else if (name == "user")
                p.user = value;
            else if (name == "password")
                p.password = value;
        }
        return p;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

// What a program run gave: its exit code and its standard output and error.
struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs `program` with `args` (30 s at most); exit code -1 when it did not
// start or end in time.
ProgramRun runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProgramRun out;
    if (!p.waitForFinished(30000))
        return out;
    out.output = p.readAll();
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return out;
}

// The ids of the seeded records; the second one carries the image.
const QStringList kSeededIds = {QStringLiteral("e2e-record-1"), QStringLiteral("e2e-record-2"),
                                QStringLiteral("e2e-record-3")};
const QString kImageName = QStringLiteral("e2e_receipt.jpg");

class BackupEndToEndTest : public screens::ScreenTest {
    Q_OBJECT

    EndToEndPeer m_peer;

    // curl against the peer with its account; `args` after the credentials.
    ProgramRun curl(const QStringList& args)
    {
        return runProgram(QStringLiteral("curl"),
                          QStringList{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-u"),
                                      m_peer.user + QLatin1Char(':') + m_peer.password}
                              + args);
    }
    // One value from the application's database file through the sqlite3
    // program (read-only, waiting out the application's locks).
    QString sqliteValue(const QString& sql)
    {
        const ProgramRun run = runProgram(QStringLiteral("sqlite3"),
                                          {QStringLiteral("-readonly"), QStringLiteral("-cmd"),
                                           QStringLiteral(".timeout 5000"), screens::applicationDatabasePath(), sql});
        return run.exitCode == 0 ? QString::fromUtf8(run.output).trimmed() : QStringLiteral("<sqlite3 failed>");
    }
    QString message() { return textOf("shell-message-text"); }
    // Closes the shown message, so that it covers nothing in a screenshot.
    void dismissMessage()
    {
        if (item("shell-message-close"))
            click("shell-message-close");
        QTRY_VERIFY_WITH_TIMEOUT(!item("shell-message-text"), 10000);
    }

    // The visible item whose objectName starts with `prefix` and whose
    // property `flag` is true (any when `flag` is empty), or null.
    QQuickItem* firstItemNamed(QQuickItem* root, const QString& prefix, const char* flag)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName().startsWith(prefix) && (!flag || root->property(flag).toBool()))
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = firstItemNamed(child, prefix, flag))
                return found;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_peer = EndToEndPeer::fromEnvironment();
        QVERIFY2(m_peer.port != 0, "the WebDAV peers are not running (ZM_PEERS_DIR)");
    }
    void init()
    {
        screens::clearApplicationData();
        // Three records of this month; the second one with a bill image in
        // the application's attachments directory.
        const QString attachments = attachment::BillAttachmentService::defaultAttachmentsDirectory();
        QVERIFY(QDir().mkpath(attachments));
        QFile image(QDir(attachments).filePath(kImageName));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("receipt").repeated(300));
        image.close();
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            const qint64 start = ledger::BillingPeriod::containing(b.now(), 1).startMs();
            for (int i = 0; i < 3; ++i) {
                ledger::RecordDraft d;
                d.type = ledger::RecordType::expense;
                d.money = Money::minor(1200 + 100 * i);
                d.bookId = ledger::kDefaultBookId;
                d.recordTime = start + qint64(i + 1) * 60 * 1000;
                d.categoryId = b.firstCategory();
                d.assetId = cash;
                d.remark = QStringLiteral("种子账单 %1").arg(i + 1);
                if (i == 1)
                    d.images = QStringList{kImageName};
                b.record(d, kSeededIds[i]);
            }
        });
        QVERIFY(start(1280, 800));
        waitForStartupPass();
    }
    void cleanup() { close(); }

    void aWebDavProfileSyncsBacksUpAndRestoresFromTheCloudRow()
    {
        const QString directory = QStringLiteral("/zm-e2e-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString remote = m_peer.url() + directory;

        // "/backup" from 我的.
        m_parts.scope->router()->go(QStringLiteral("/me"));
        QTRY_VERIFY_WITH_TIMEOUT(item("me-backup"), 10000);
        click("me-backup");
        // On the desktop it opens in the pane of 我的.
        QTRY_VERIFY_WITH_TIMEOUT(item("backup_page"), 10000);
        const QString backupPath = m_parts.scope->router()->topPath();

        // The strategy sheet: WebDAV, then its connection sub-page.
        click("backup_open_strategy_sheet_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("cloud_backend_selector"), 10000);
        click("cloud_backend_selector");
        QTRY_VERIFY_WITH_TIMEOUT(item("cloud_backend_option_webdav"), 5000);
        click("cloud_backend_option_webdav");
        QTRY_VERIFY_WITH_TIMEOUT(item("open_webdav_config_button"), 10000);
        click("open_webdav_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        typeInto("webdav_url_input", m_peer.url());
        typeInto("webdav_username_input", m_peer.user);
        typeInto("webdav_password_input", m_peer.password);
        replaceText("webdav_remote_dir_input", directory);
        QCOMPARE(textOf("webdav_url_input"), m_peer.url());
        QCOMPARE(textOf("webdav_remote_dir_input"), directory);

        click("webdav_test_connection_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_test_result_banner_text"),
                                  QStringLiteral("连接成功，远端目录读写权限验证通过"), 30000);
        // The write probe was removed again.
        const ProgramRun listing = curl({QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                                         QStringLiteral("Depth: 1"), remote + QLatin1Char('/')});
        QCOMPARE(listing.exitCode, 0);
        QVERIFY2(listing.output.contains("multistatus"), listing.output.constData());
        QVERIFY(!listing.output.contains(".zorvelmoor_write_probe.tmp"));
        saveShot(QStringLiteral("backup-strategy-webdav-tested-1280x800"));

        click("webdav_save_config_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("WebDAV 配置已更新"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("webdav_url_input"), 10000);
        click("zorvel-inline-close");
        QTRY_VERIFY_WITH_TIMEOUT(!item("backup_strategy_sheet"), 10000);

        // "立即同步": the first push, revision 1 at the server.
        QTRY_VERIFY_WITH_TIMEOUT(item("cloud_sync_now_button") && item("cloud_sync_now_button")->isEnabled(), 10000);
        click("cloud_sync_now_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已推送最新数据至云端"), 60000);
        const ProgramRun head = curl({remote + QStringLiteral("/sync/head.json")});
        QCOMPARE(head.exitCode, 0);
        const QJsonObject headJson = QJsonDocument::fromJson(head.output).object();
        QVERIFY2(headJson.contains(QStringLiteral("revision")), head.output.constData());
        QCOMPARE(headJson.value(QStringLiteral("revision")).toInteger(), 1);

        // "立即云备份": the archive at the server passes unzip's test and its
        // manifest counts the rows the restore will report.
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_backup_now_button") && item("webdav_backup_now_button")->isEnabled(),
                                 10000);
        click("webdav_backup_now_button");
        const QString uploaded = QStringLiteral("已上传云端备份：");
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(uploaded), 60000);
        const QString archiveName = message().mid(uploaded.size());
        QVERIFY2(archiveName.endsWith(QStringLiteral(".zorvel")), qPrintable(archiveName));
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString fetched = scratch.filePath(archiveName);
        QCOMPARE(curl({QStringLiteral("-f"), QStringLiteral("-o"), fetched, remote + QLatin1Char('/') + archiveName})
                     .exitCode,
                 0);
        const ProgramRun zipTest = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), fetched});
        QVERIFY2(zipTest.exitCode == 0 && zipTest.output.contains("No errors detected"), zipTest.output.constData());
        QVERIFY2(zipTest.output.contains(("attachments/" + kImageName).toUtf8()), zipTest.output.constData());
        const ProgramRun manifestText =
            runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), fetched, backup::kManifestFileName});
        QCOMPARE(manifestText.exitCode, 0);
        const std::optional<jsontext::Json> manifestJson = jsontext::tryParse(QString::fromUtf8(manifestText.output));
        QVERIFY2(manifestJson, manifestText.output.constData());
        const backup::ZorvelManifest manifest = backup::ZorvelManifest::fromJson(*manifestJson);
        QCOMPARE(manifest.recordCount(), qint64(3));
        QCOMPARE(manifest.attachmentCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(item(("webdav_backup_item_" + archiveName).toUtf8().constData()), 30000);
        saveShot(QStringLiteral("backup-page-synced-1280x800"));

        // A record added in the editor after the backup.
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->topPath(), QStringLiteral("/record/new"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(item("editor-category-grid"), 10000);
        QTRY_VERIFY(item("amount") && item("amount")->hasActiveFocus());
        typeKeys(QStringLiteral("8"));
        QTRY_COMPARE(textOf("amount"), QStringLiteral("8"));
        // The category of the seeded records.
        const QString category = sqliteValue(
            QStringLiteral("SELECT c.name FROM record_category c JOIN record r ON r.record_cat_id = c.id LIMIT 1"));
        click(("cat-" + category).toUtf8().constData());
        QTRY_VERIFY(textOf("editor-summary").contains(category));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_parts.scope->router()->topPath(), backupPath, 10000);
        const QString seeded = QStringLiteral("'e2e-record-1','e2e-record-2','e2e-record-3'");
        QTRY_COMPARE_WITH_TIMEOUT(
            sqliteValue(QStringLiteral("SELECT count(*) FROM record WHERE record_id NOT IN (%1)").arg(seeded)),
            QStringLiteral("1"), 10000);
        const QString added =
            sqliteValue(QStringLiteral("SELECT record_id FROM record WHERE record_id NOT IN (%1)").arg(seeded));
        QCOMPARE(sqliteValue(QStringLiteral("SELECT money_minor FROM record WHERE record_id = '%1'").arg(added)),
                 QStringLiteral("800"));

        // "恢复" on the cloud row, "确认恢复".
        m_scrollBeforeClick = true;
        click(("webdav_restore_" + archiveName).toUtf8().constData());
        m_scrollBeforeClick = false;
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-title"), QStringLiteral("确认从 WebDAV 恢复？"), 5000);
        QCOMPARE(textOf("zorvel-confirm-ok"), QStringLiteral("确认恢复"));
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("云端恢复完成：共导入 %1 条数据").arg(manifest.totalRows()),
                                  60000);

        // The added record is gone from the file, the seeded ones are back.
        QCOMPARE(sqliteValue(QStringLiteral("SELECT count(*) FROM record WHERE record_id = '%1'").arg(added)),
                 QStringLiteral("0"));
        QCOMPARE(sqliteValue(QStringLiteral("SELECT group_concat(record_id, ',') FROM "
                                            "(SELECT record_id FROM record ORDER BY record_id)")),
                 kSeededIds.join(QLatin1Char(',')));
        QCOMPARE(sqliteValue(QStringLiteral("SELECT images FROM record WHERE record_id = 'e2e-record-2'")), kImageName);

        // A conflict-protection archive in the local list holds it.
        QQuickItem* protection = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((protection = firstItemNamed(item("local_backup_card"),
                                                              QStringLiteral("local_backup_item_"), "conflictBadge")),
                                 15000);
        const QString protectionName = protection->property("fileName").toString();
        saveShot(QStringLiteral("backup-page-restored-1280x800"));
        const BackupServicePtr service = run(m_parts.scope->container()->read(zorvelBackupServiceProvider));
        const QString folder = run(service->backupsDirectory());
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(protectionName)), qPrintable(protectionName));
        const ProgramRun protectedRows =
            runProgram(QStringLiteral("unzip"),
                       {QStringLiteral("-p"), QDir(folder).filePath(protectionName), backup::kDatabaseFileName});
        QCOMPARE(protectedRows.exitCode, 0);
        QVERIFY2(protectedRows.output.contains(added.toUtf8()), qPrintable(protectionName));

        // The home shows the restored records and not the added one.
        m_parts.scope->router()->go(QStringLiteral("/"));
        for (const QString& id : kSeededIds)
            QTRY_VERIFY2_WITH_TIMEOUT(item(("record-" + id).toUtf8().constData()), qPrintable(id), 15000);
        QVERIFY(!item(("record-" + added).toUtf8().constData()));

        // The password is in the keyring: the file holds its reference only.
        const QString stored =
            sqliteValue(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'backup_webdav_config'"));
        QVERIFY2(stored.contains(QStringLiteral("password_ref")), qPrintable(stored));
        QVERIFY(!stored.contains(m_peer.password));
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(screens::applicationDatabasePath() + suffix);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(m_peer.password.toUtf8()), qPrintable(file.fileName()));
        }
    }

    // The page of a configured WebDAV store with two backups on each side,
    // at both sizes: its lists, the cloud history, the conflict a first sync
    // meets (a database file an older version left at the remote
    // directory), both connection forms and, outside the desktop layout,
    // the sync card of 我的.
    void theConfiguredPageShowsBothListsTheHistoryTheConflictAndTheForms_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theConfiguredPageShowsBothListsTheHistoryTheConflictAndTheForms()
    {
        QFETCH(QSize, size);
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        m_window->resize(size);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        const BackupServicePtr service = run(m_parts.scope->container()->read(zorvelBackupServiceProvider));
        QVERIFY(service);

        // The older database at the remote directory, then this device moves on.
        const QString directory = QStringLiteral("/zm-e2e-page-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString remote = m_peer.url() + directory;
        const QByteArray older = run(service->archives().createBackupBytes(false)).bytes;
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c, QDateTime::currentMSecsSinceEpoch());
            return b.account(QStringLiteral("银行卡"), 250000);
        }));
        QCOMPARE(curl({QStringLiteral("-f"), QStringLiteral("-X"), QStringLiteral("MKCOL"), remote + QLatin1Char('/')})
                     .exitCode,
                 0);
        QCOMPARE(curl({QStringLiteral("-f"), QStringLiteral("-X"), QStringLiteral("MKCOL"),
                       remote + QStringLiteral("/sync/")})
                     .exitCode,
                 0);
        QTemporaryDir scratch;
        QFile olderFile(scratch.filePath(QStringLiteral("latest_db.zorvel")));
        QVERIFY(olderFile.open(QIODevice::WriteOnly));
        olderFile.write(older);
        olderFile.close();
        QCOMPARE(curl({QStringLiteral("-f"), QStringLiteral("-T"), olderFile.fileName(),
                       remote + QStringLiteral("/sync/latest_db.zorvel")})
                     .exitCode,
                 0);

        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = directory;
        runVoid(service->cloudSettings().saveWebDavConfig(config));
        runVoid(service->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
        QStringList cloud, local;
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                QTest::qWait(1100); // another second, another name: backup names carry the clock's second
            cloud << run(service->archives().uploadToActiveCloudBackup()).fileName;
            local << run(service->archives().createLocalBackup()).fileName;
        }
        backup::invalidateBackupHistoryProviders(*m_parts.scope->container());

        m_parts.scope->router()->push(QStringLiteral("/backup"));
        QTRY_VERIFY_WITH_TIMEOUT(item(("webdav_backup_item_" + cloud[1]).toUtf8().constData()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(item(("local_backup_item_" + local[1]).toUtf8().constData()), 10000);
        QVERIFY(item(("webdav_backup_item_" + cloud[0]).toUtf8().constData()));
        QCOMPARE(textOf("webdav_status_badge"), QStringLiteral("已配置"));
        QVERIFY(item("cloud_sync_now_button")->isEnabled());
        QVERIFY(!item("webdav_unconfigured_hint"));
        QCOMPARE(textOf("open_all_cloud_backups_button"), QStringLiteral("查看全部（共 2 份）/ 批量管理"));
        QCOMPARE(textOf("open_all_local_backups_button"), QStringLiteral("查看全部（共 2 份）/ 批量管理"));
        saveShot(QStringLiteral("backup-page-configured") + suffix);

        // The cloud history.
        m_scrollBeforeClick = true;
        click("open_all_cloud_backups_button");
        m_scrollBeforeClick = false;
        QTRY_VERIFY_WITH_TIMEOUT(item(("backup_history_row_" + cloud[0]).toUtf8().constData()), 30000);
        QCOMPARE(textOf("backup_history_title"), QStringLiteral("云端备份历史管理"));
        QCOMPARE(textOf("backup_filter_all"), QStringLiteral("全部 2"));
        saveShot(QStringLiteral("backup-history-configured") + suffix);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item("backup_history_list"), 5000);

        // The first sync meets the older database: the dialog, then the
        // banner when it is put off, then the push with the local data.
        scrollTo("cloud_sync_now_button");
        click("cloud_sync_now_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("conflict_use_local_button"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(item("conflict_comparison_summary_card"), 30000);
        QVERIFY(textOf("conflict_local_counts").startsWith(QStringLiteral("账单 3 笔 · 账户 2 个")));
        saveShot(QStringLiteral("backup-conflict-dialog") + suffix);
        click("conflict_resolve_later_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("conflict_use_local_button"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(item("cloud_sync_conflict_banner"), 10000);
        saveShot(QStringLiteral("backup-page-conflict") + suffix);
        click("reopen_conflict_dialog_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("conflict_use_local_button"), 10000);
        click("conflict_use_local_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("conflict_overwrite_confirm_button"), 5000);
        click("conflict_overwrite_confirm_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已推送最新数据至云端"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("cloud_sync_conflict_banner"), 10000);
        dismissMessage();

        // The two connection forms: the stored WebDAV one without its
        // password, the S3 one with its defaults.
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_url_input"), m_peer.url(), 10000);
        QCOMPARE(textOf("webdav_remote_dir_input"), directory);
        QCOMPARE(textOf("webdav_password_input"), QString());
        QCOMPARE(item("webdav_password_input")->property("placeholderText").toString(),
                 QStringLiteral("已保存，留空则不修改"));
        saveShot(QStringLiteral("webdav-config-page") + suffix);
        m_parts.scope->router()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!item("webdav_url_input"), 5000);
        m_parts.scope->router()->push(QStringLiteral("/backup/s3"));
        QTRY_VERIFY_WITH_TIMEOUT(item("s3_endpoint_input"), 10000);
        QCOMPARE(textOf("s3_region_input"), QStringLiteral("auto"));
        QCOMPARE(textOf("s3_prefix_input"), QStringLiteral("Zorvelmoor"));
        QVERIFY(!item("s3_clear_config_button"));
        saveShot(QStringLiteral("s3-config-page") + suffix);
        m_parts.scope->router()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!item("s3_endpoint_input"), 5000);

        // The card of 我的 outside the desktop layout, after the sync.
        m_parts.adaptive->setDesktopOverride(false);
        sync::CloudSyncSettings settings = run(service->cloudSettings().getCloudSyncSettings());
        sync::CloudSyncSettingsChange change;
        change.showMeQuickEntry = true;
        runVoid(service->cloudSettings().saveCloudSyncSettings(settings.copyWith(change)));
        m_parts.scope->router()->go(QStringLiteral("/me"));
        QTRY_VERIFY_WITH_TIMEOUT(item("me-mobile-sync-quick-card"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(textOf("me-mobile-sync-quick-status").startsWith(QStringLiteral("WebDAV · 已同步 · ")),
                                 10000);
        QCOMPARE(textOf("me-mobile-sync-quick-action"), QStringLiteral("立即同步"));
        saveShot(QStringLiteral("me-sync-card") + suffix);
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(BackupEndToEndTest)
#include "backup_end_to_end_test.moc"
