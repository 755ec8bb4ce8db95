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
#include "platform/credential_store.h"
#include "data/sync/webdav/webdav_backup_target.h"
#include "features/backup/backup_history_notifier.h"
#include "features/backup/backup_page_notifier.h"
#include "features/backup/backup_providers.h"
#include "features/backup/conflict_dialog_notifier.h"
#include "features/framework/app_scope.h"
#include "features/backup/backup_public.h"
#include "features/framework/router.h"
#include "support/steady_click.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace zm;

namespace {

// The WebDAV peer with digest ETags, from $ZM_PEERS_DIR/peers.env.
struct DigestPeer {
    // Zero stands for no peer. It stays zero when peers.env does not open, has no digest line or
    // gives a value that toInt cannot read, and initTestCase then stops the run.
    int port = 0;
    // Kept as plain text because the cases use them in two ways: they sign in to the peer with
    // them, and they search what the application stored for the password's exact characters.
    QString user, password;

    // Builds the peer from name=value lines. Names other than the three below are passed over, a
    // repeated name takes its last value, and a file that does not open leaves a peer with port 0
    // and no account.
    static DigestPeer read()
    {
        DigestPeer p;
        // With ZM_PEERS_DIR unset the path becomes "/peers.env" at the root of the file system. A
        // failed open is not an error here; it shows up as port 0.
        QFile file(qEnvironmentVariable("ZM_PEERS_DIR") + QStringLiteral("/peers.env"));
        if (!file.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The line is cut at its first equals sign, so a value may hold more of them:
            // "password=a=b" gives the key "password" and the value "a=b". Lines without one, such
            // as the empty piece after the last newline, are skipped.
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
    // The address has no slash at its end, because the directories joined to it begin with one:
    // the address plus "/zm-screen-form-17" plus "/" is the form the curl calls use.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

// Another device syncing to the same WebDAV directory: its own database
// file, backups, attachments and credentials in a temporary directory.
struct OtherDevice {
    // Declared first so that it is destroyed last: members go in reverse order, so the service and
    // the database are released before the directory and the files in it are removed.
    QTemporaryDir dir;
    // Shared with the service and its reminder service. The conflict cases close it themselves at
    // their end, while the temporary directory still exists.
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backup::ZorvelBackupService> service;

    // Seeds a ledger file, opens it as a database and builds a backup service on it. Nothing is
    // sent to the peer yet: meetConflictAt gives the service its connection and makes the first
    // push.
    OtherDevice()
    {
        // The inner block ends the seeding connection before openDatabaseFile opens the same path,
        // so the rows are written by one connection that is gone when the second one starts.
        const QString path = dir.filePath(QStringLiteral("other.sqlite"));
        {
            std::unique_ptr<db::Connection> conn = test::openLedgerFile(path);
            test::LedgerBuilder b(*conn);
            // One expense of 3300 minor units dated an hour ago (3600 * 1000 ms), on an account
            // with a name of its own. This device is seeded with other rows, which is what makes
            // the two sides differ when they meet.
            b.expense(b.account(QStringLiteral("另一台的现金"), 50000), 3300,
                      QDateTime::currentMSecsSinceEpoch() - 3600 * 1000);
        }
        database = db::openDatabaseFile(path);
        const QString backups = dir.filePath(QStringLiteral("backups"));
        const QString attachments = dir.filePath(QStringLiteral("attachments"));
        // The scheduler and the credential store live in memory, so this device sets no reminders
        // on the desktop and its password stays out of the session keyring the application uses.
        // The two directory lambdas capture their paths by value because they are called after the
        // constructor's locals are gone.
        service = std::make_shared<backup::ZorvelBackupService>(
            database,
            std::make_shared<reminder::ReminderService>(database,
                                                        std::make_shared<reminder::InMemoryReminderScheduler>()),
            std::make_shared<files::FileAccess>(), backup::ZorvelBackupService::HttpClientFactory{},
            backup::ZorvelBackupService::DirectoryProvider([backups]() -> QCoro::Task<QString> { co_return backups; }),
            backup::ZorvelBackupService::DirectoryProvider(
                [attachments]() -> QCoro::Task<QString> { co_return attachments; }),
            std::make_shared<platform::InMemoryCredentialStore>());
        // As the application's service: the WebDAV store is reached through
        // its factories (without them every cloud call is unsupported).
        service->cloudSettings().setCloudStoreFactories(sync::webDavStoreFactories());
    }
};

// The system dialogs as a user answers them: every open question picks
// `file`; folders and save locations are dismissed.
class PickingChooser : public files::FileChooser {
public:
    // Takes the path that is given as the answer to each open question. The file need not exist
    // yet when the chooser is made, only when the caller reads it.
    explicit PickingChooser(QString file) : m_file(std::move(file)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        // Answered on a later turn of the loop, as the shell's dialog is.
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        // Counted after the wait, so a rise of the counter tells the test that the question was
        // answered and not merely asked.
        ++opened;
        const QString file = m_file; // co_return would move a member out
        co_return file;
    }
    // Open questions answered so far. It is never reset, so a test that imports twice with one
    // chooser waits for 1 and then for 2.
    int opened = 0;

private:
    QString m_file;
};

// QtTest runs the private slots as test functions in their order here, with init() before and
// cleanup() after each data row, and takes a slot ending in _data as the table of its namesake.
// Helpers must therefore stay in the plain private sections: a helper moved under private slots
// without arguments would be run as a test.
class BackupScreenTest : public screens::ScreenTest {
    Q_OBJECT

    DigestPeer m_peer;

    // Fetched through m_parts at each call and not kept, because restartAt and meetConflictAt
    // close the application and start another one in the middle of a test. A pointer held across
    // such a restart would belong to the closed application.
    fw::ProviderContainer* container() { return m_parts.scope->container(); }
    // Runs the event loop until the provider's task has finished and returns the service of the
    // running application. Call it again after a restart for the same reason as container().
    BackupServicePtr service() { return run(container()->read(zorvelBackupServiceProvider)); }
    // A remote directory of its own for each test.
    QString uniqueDirectory(const QString& stem)
    {
        // The stem tells the cases apart and the milliseconds tell the runs apart, since init()
        // clears this device's data but not the peer. The stem "form" gives a path like
        // "/zm-screen-form-1741177800000".
        return QStringLiteral("/zm-screen-%1-%2").arg(stem).arg(QDateTime::currentMSecsSinceEpoch());
    }

private slots:
    void initTestCase()
    {
        // Read once for the whole class. When the check below fails, QtTest runs none of the test
        // functions, so no case has to test for a missing peer itself.
        m_peer = DigestPeer::read();
        QVERIFY2(m_peer.port != 0, "the WebDAV peers are not running (ZM_PEERS_DIR)");
    }
    // The order matters: data of the case before is cleared while no application runs, and only
    // then is a new one started, which therefore finds no configuration, no records and no sync
    // cursor.
    void init()
    {
        screens::clearApplicationData();
        // The backups folder a case gives the service starts empty (or
        // absent) in every case.
        QDir(backupsFolder()).removeRecursively();
        // removeRecursively() does nothing to a plain file, and the forced restore case leaves one
        // at this very path to block the folder. Without this line it would still be in the way of
        // the next case.
        QFile::remove(backupsFolder());
        QVERIFY(start(1280, 800));
    }
    // QtTest calls this after a failed case too, so a test that stops halfway does not leave its
    // application running under the next one.
    void cleanup() { close(); }

    // The first half of this file: the backup state, the refresh after a
    // replacement, the connection forms and the conflict dialog.

    void aSavedPasswordLivesInTheKeyringAndNotInTheDatabase()
    {
        // Builds the configuration in code and saves it through the service, so this case covers
        // the storage alone; the way through the form's fields has a case of its own below.
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("keyring"));
        runVoid(service()->cloudSettings().saveWebDavConfig(config));
        // Reads the raw preference from the database, not through the service, because the service
        // would put the password back in. The row must name a reference and must not hold the
        // password's text.
        const QString stored =
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'backup_webdav_config'"));
        QVERIFY2(stored.contains(QStringLiteral("password_ref")), qPrintable(stored));
        QVERIFY(!stored.contains(m_peer.password));
        // Waits until the configuration provider has a value before the listing is read below, so
        // that the listing is made for the saved connection.
        QTRY_VERIFY_WITH_TIMEOUT(container()->snapshot(backup::webDavConfigProvider).status == fw::ProviderStatus::data,
                                 10000);
        // The counterpart of the check on the raw row: read through the service, the reference is
        // resolved and the full password comes back.
        QCOMPARE(run(service()->cloudSettings().getWebDavConfig()).password, m_peer.password);
        // The listing of the stored configuration reaches the peer.
        QCOMPARE(run(container()->read(backup::webDavBackupsProvider)).size(), 0);
    }

    void theWebDavPageTestsSavesAndNeverShowsTheStoredPassword_data()
    {
        // The same steps run at a wide and at a narrow window, because the screens choose their
        // layout by width. Each row gets a freshly started application through init().
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theWebDavPageTestsSavesAndNeverShowsTheStoredPassword()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        // The resize reaches the adaptive layout on a later turn of the event loop. Going on at
        // once could open the page in the layout of the old width.
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        const QString directory = uniqueDirectory(QStringLiteral("form"));
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        // Nothing is configured yet, so there is nothing to clear. The same button is expected
        // further down, once the page is opened on a stored connection.
        QVERIFY(!item("webdav_clear_config_button"));
        typeInto("webdav_url_input", m_peer.url());
        typeInto("webdav_username_input", m_peer.user);
        typeInto("webdav_password_input", m_peer.password);
        // Replaced as a whole, so that the exact directory of this test is tested and saved
        // whatever text the field held before.
        replaceText("webdav_remote_dir_input", directory);
        saveShot(QStringLiteral("webdav-config-typed-%1x%2").arg(size.width()).arg(size.height()));

        // The eye offers what it would do: "显示" while the password is
        // dots, "隐藏" while it shows, and back.
        const auto displayed = [&] { return item("webdav_password_input")->property("displayText").toString(); };
        // Both lambdas look the item up again at each call, so the retrying comparisons below read
        // the present state and hold no pointer to an item that may have been rebuilt.
        const auto tip = [&] { return item("webdav_password_input_eye")->property("tip").toString(); };
        // One dot for each UTF-16 unit of the password: "abcd" is shown as four dots. displayText
        // is compared because the field's text property gives the real characters whether they are
        // masked or not.
        const QString dots(m_peer.password.size(), QChar(u'•'));
        QCOMPARE(displayed(), dots);
        QCOMPARE(tip(), QStringLiteral("显示"));
        click("webdav_password_input_eye");
        // The click is handled by the event loop, so the first comparison after it retries. The
        // tip is compared once after that, as it must have changed together with the shown text.
        QTRY_COMPARE(displayed(), m_peer.password);
        QCOMPARE(tip(), QStringLiteral("隐藏"));
        click("webdav_password_input_eye");
        QTRY_COMPARE(displayed(), dots);
        QCOMPARE(tip(), QStringLiteral("显示"));

        click("webdav_test_connection_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_test_result_banner_text"),
                                  QStringLiteral("连接成功，远端目录读写权限验证通过"), 20000);
        // The probe is gone again.
        QProcess curl;
        // Asks the server with a program of its own instead of the application. PROPFIND with
        // depth 1 lists the directory and its direct children, which is where the probe file would
        // be found.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                    QStringLiteral("Depth: 1"), QStringLiteral("-u"), m_peer.user + QLatin1Char(':') + m_peer.password,
                    m_peer.url() + directory + QLatin1Char('/')});
        QVERIFY(curl.waitForFinished(15000));
        QVERIFY(!curl.readAllStandardOutput().contains(".zorvelmoor_write_probe.tmp"));
        saveShot(QStringLiteral("webdav-config-tested-%1x%2").arg(size.width()).arg(size.height()));

        // The page was pushed, so a save closes it.
        click("webdav_save_config_button");
        // The page goes away only after a successful save, so its disappearance is also the signal
        // that the stored row below can be read.
        QTRY_VERIFY_WITH_TIMEOUT(!item("webdav_url_input"), 15000);
        const QString stored =
            text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'backup_webdav_config'"));
        QVERIFY(stored.contains(QStringLiteral("password_ref")));
        QVERIFY(!stored.contains(m_peer.password));
        // The directory comes back exactly as typed, which shows that the form's own fields
        // reached the store and not the values it opened with.
        QCOMPARE(run(service()->cloudSettings().getWebDavConfig()).remoteDirectory, directory);

        // Opened again: everything but the password, which keeps a hint.
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        // The form is filled after it is shown, so the address is awaited. The password is
        // compared only after that, when an empty field means that it was left out and not that
        // loading is still going on.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_url_input"), m_peer.url(), 10000);
        QCOMPARE(textOf("webdav_password_input"), QString());
        QCOMPARE(item("webdav_password_input")->property("placeholderText").toString(),
                 QStringLiteral("已保存，留空则不修改"));
        click("webdav_password_input_eye");
        // Pressing the eye on the reopened form must reveal nothing: the stored password was never
        // put in the field, so there is no text behind the placeholder.
        QCOMPARE(textOf("webdav_password_input"), QString());
        QTRY_VERIFY(item("webdav_clear_config_button"));
        saveShot(QStringLiteral("webdav-config-saved-%1x%2").arg(size.width()).arg(size.height()));

        // Clearing asks first.
        click("webdav_clear_config_button");
        confirmAsk();
        // The page was pushed here too, so clearing closes it in the same way as saving did. The
        // service is asked afterwards, when the removal has been carried out.
        QTRY_VERIFY_WITH_TIMEOUT(!item("webdav_url_input"), 15000);
        QVERIFY(!run(service()->cloudSettings().getWebDavConfig()).isConfigured());
    }

    // Without a running Secret Service nothing can be saved: the refusal
    // replaces the tested banner and says what to start, the page stays,
    // nothing is stored, and the next field typed into clears it.
    void withoutASecretStoreTheFormSaysWhyUntilTheUserTypes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void withoutASecretStoreTheFormSaysWhyUntilTheUserTypes()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), size.width());
        // A credential store that exists but reports itself as not available stands in for a
        // session without a Secret Service. It has to be in place before the page is pushed, so
        // that the form works with it from the start.
        auto keyring = std::make_shared<platform::InMemoryCredentialStore>();
        keyring->available = false;
        container()->setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(keyring));
        // Lets everything that depends on the replaced store be rebuilt before the form opens.
        QVERIFY(waitSettled());
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        typeInto("webdav_url_input", m_peer.url());
        typeInto("webdav_username_input", m_peer.user);
        typeInto("webdav_password_input", m_peer.password);
        replaceText("webdav_remote_dir_input", uniqueDirectory(QStringLiteral("nokeyring")));
        click("webdav_test_connection_button");
        // The connection test passes without a keyring, because it works with the password still
        // in the field. This gives the save a success banner to replace, so the refusal cannot be
        // mistaken for the first text shown.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_test_result_banner_text"),
                                  QStringLiteral("连接成功，远端目录读写权限验证通过"), 20000);

        click("webdav_save_config_button");
        // Only the beginning is compared, with the constant the platform code uses. The advice
        // that follows is checked by one word, so the rest of its wording may change without
        // breaking the test.
        QTRY_VERIFY_WITH_TIMEOUT(
            textOf("webdav_test_result_banner_text").startsWith(platform::kCredentialStoreUnavailable), 10000);
        QVERIFY(textOf("webdav_test_result_banner_text").contains(QStringLiteral("GNOME Keyring")));
        QVERIFY(waitSettled());
        // Asked after the application has settled: a page that was going to close because of the
        // save would be gone by now.
        QVERIFY(item("webdav_url_input"));
        saveShot(QStringLiteral("webdav-config-no-keyring-%1x%2").arg(size.width()).arg(size.height()));
        QVERIFY(!run(service()->cloudSettings().getWebDavConfig()).isConfigured());

        typeInto("webdav_username_input", QStringLiteral("2"));
        // Either way of clearing counts, a banner with its text emptied or one that is hidden,
        // because the user sees no difference.
        QTRY_VERIFY(textOf("webdav_test_result_banner_text").isEmpty() || !visible("webdav_test_result_banner_text"));
    }

    void anHttpAddressToAnotherMachineAsksBeforeSaving()
    {
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        // Plain http to an address reserved for documentation, so it is certainly not this
        // machine. The cases that save the loopback peer, also over http, get no such question.
        // The save is cancelled before anything would have to connect.
        typeInto("webdav_url_input", QStringLiteral("http://192.0.2.10/dav"));
        typeInto("webdav_username_input", QStringLiteral("alice"));
        typeInto("webdav_password_input", QStringLiteral("pw"));
        click("webdav_save_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        saveShot(QStringLiteral("webdav-config-insecure-1280x800"));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QVERIFY(item("webdav_url_input"));
        // Cancelling leaves the form open with its input and stores nothing, so the user can
        // correct the address.
        QVERIFY(!run(service()->cloudSettings().getWebDavConfig()).isConfigured());
    }

    // A test of the empty form is refused in the banner, and the refusal
    // goes once the user fills the fields. The password's eye says what a
    // press does: "显示" while the password is dots, "隐藏" while it shows.
    void theEmptyFormsRefusalGoesOnceFilledAndTheEyeSaysWhatItDoes()
    {
        m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
        QTRY_VERIFY_WITH_TIMEOUT(item("webdav_url_input"), 10000);
        click("webdav_test_connection_button");
        // The refusal needs no server: the empty fields are rejected in the form, with a text that
        // names what is missing.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("webdav_test_result_banner_text"),
                                  QStringLiteral("请完整填写有效的服务器地址、用户名与密码"), 10000);
        typeInto("webdav_url_input", QStringLiteral("https://dav.example.com/dav/"));
        typeInto("webdav_username_input", QStringLiteral("alice"));
        typeInto("webdav_password_input", QStringLiteral("pw"));
        QVERIFY(waitSettled());
        // The banner item itself is checked here, not its text, after the typing has settled. The
        // same check at the end shows that the eye does not bring the old refusal back.
        QVERIFY(!visible("webdav_test_result_banner"));

        const auto eyeTip = [this] { return item("webdav_password_input_eye")->property("tip").toString(); };
        // The field's echo mode by its QML name ("Password", "Normal").
        const auto echo = [this] {
            // The echo mode is an enum that the property gives as a number. Looking up its key
            // through the meta-object lets the test compare readable names and needs no private Qt
            // Quick header.
            QQuickItem* field = item("webdav_password_input");
            const QMetaProperty mode = field->metaObject()->property(field->metaObject()->indexOfProperty("echoMode"));
            return QString::fromLatin1(mode.enumerator().valueToKey(mode.read(field).toInt()));
        };
        QVERIFY(item("webdav_password_input_eye"));
        QCOMPARE(eyeTip(), QStringLiteral("显示"));
        QCOMPARE(echo(), QStringLiteral("Password"));
        click("webdav_password_input_eye");
        QTRY_COMPARE(echo(), QStringLiteral("Normal"));
        QCOMPARE(eyeTip(), QStringLiteral("隐藏"));
        // The text stays "pw" while the mode changes: the eye alters how the field shows its
        // content and not the content.
        QCOMPARE(textOf("webdav_password_input"), QStringLiteral("pw"));
        click("webdav_password_input_eye");
        QTRY_COMPARE(echo(), QStringLiteral("Password"));
        QCOMPARE(eyeTip(), QStringLiteral("显示"));
        QVERIFY(!visible("webdav_test_result_banner"));
    }

    void theS3PageRefusesABucketWithABlank()
    {
        m_window->resize(600, 900);
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
        m_parts.scope->router()->push(QStringLiteral("/backup/s3"));
        QTRY_VERIFY_WITH_TIMEOUT(item("s3_endpoint_input"), 10000);
        QCOMPARE(textOf("s3_region_input"), QStringLiteral("auto"));
        QCOMPARE(textOf("s3_prefix_input"), QStringLiteral("Zorvelmoor"));
        // All the fields are filled and the blank inside the bucket's name is the one thing wrong,
        // so the refusal below can only come from it.
        typeInto("s3_endpoint_input", QStringLiteral("https://s3.example.com"));
        typeInto("s3_bucket_input", QStringLiteral("a b"));
        typeInto("s3_access_key_input", QStringLiteral("key"));
        typeInto("s3_secret_key_input", QStringLiteral("secret"));
        // At 600 x 900 the save button can lie below the visible part of the form. A click needs
        // the item on screen, so it is scrolled into view first.
        m_scrollBeforeClick = true;
        click("s3_save_config_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"),
                                  QStringLiteral("请填写有效的 Endpoint、Bucket、Access Key ID 与 Secret Key"), 5000);
        saveShot(QStringLiteral("s3-config-600x900"));
        // The refusal comes before anything is written, so the service still reports no S3
        // connection.
        QVERIFY(!run(service()->cloudSettings().getS3Config()).isConfigured());
    }

    void theConflictDialogShowsBothSidesAndReturnsTheChoice()
    {
        // The dialog is made from a line of QML in the application's own engine, apart from the
        // backup page. This allows it to be fed invented figures and its signals to be counted
        // without a real conflict.
        QQmlComponent component(m_engine);
        component.setData(
            "import QtQuick\nimport Zorvelmoor.Features\nCloudSyncConflictDialog { anchors.fill: parent }", QUrl());
        // create() hands the object to the test, which deletes it at its end. It is null when the
        // QML has an error, and the failure message then carries the engine's text.
        QObject* made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* dialog = qobject_cast<QQuickItem*>(made);
        // Without a visual parent the dialog would not be drawn, would have nothing to fill with
        // its anchors and would not be found among the window's items.
        dialog->setParentItem(m_window->contentItem());
        // The signal is named by a string because it is declared in QML and has no C++ member to
        // point to.
        QSignalSpy useLocal(dialog, SIGNAL(useLocalChosen()));
        QSignalSpy later(dialog, SIGNAL(postponed()));

        sync::SyncConflictComparison cmp;
        // Different figures on the two sides, so that a swapped pair would show in the texts: 12
        // and 3 belong to this device, 10 and 2 to the cloud. The note counts are not set and are
        // expected as 0.
        cmp.localRecordCount = 12;
        cmp.localAssetCount = 3;
        cmp.remoteRecordCount = 10;
        cmp.remoteAssetCount = 2;
        cmp.localOnlyRecordCount = 1;
        cmp.remoteOnlyRecordCount = 2;
        cmp.modifiedRecordCount = 1;
        sync::SyncConflictSampleBill bill;
        // Built in local time, as the dialog shows it, so "2025-03-05 12:30" is expected whatever
        // the machine's time zone. The amount 1234 in minor units is shown as 12.34.
        bill.recordTime = QDateTime(QDate(2025, 3, 5), QTime(12, 30)).toMSecsSinceEpoch();
        bill.moneyMinor = 1234;
        bill.remark = QStringLiteral("午餐");
        // Five equal bills, so the sample line compared below reads the same whichever of them it
        // belongs to.
        cmp.localSampleBills = {bill, bill, bill, bill, bill};
        sync::LocalSyncCursor cursor;
        cursor.lastConflictFileName = QStringLiteral("conflict_20250305_123000.zorvel");
        // The comparison travels as JSON in the sync cursor. The dialog is later opened with an
        // empty input, so the figures it shows must have been read back from here.
        cursor.lastConflictSummaryJson = jsontext::dump(cmp.toJson());
        runVoid(service()->syncEngine().saveSyncCursor(cursor));
        // Each try reads the provider again until it has noticed the saved cursor. Opening the
        // dialog earlier would show it without a comparison.
        QTRY_VERIFY_WITH_TIMEOUT(run(container()->read(backup::cloudSyncCursorProvider)).lastConflictSummaryJson, 5000);

        // One dialog object is opened twice: the first round puts the decision off, the second
        // overwrites. This also shows that it opens with full figures again after it was
        // dismissed.
        for (int round = 0; round < 2; ++round) {
            // Called by name with the argument wrapped in a QVariant, because that is how C++
            // reaches a function written in QML.
            QMetaObject::invokeMethod(dialog, "showCloudSyncConflictResolutionDialog",
                                      Q_ARG(QVariant, QVariant::fromValue(backup::ConflictDialogInput{})));
            QTRY_VERIFY_WITH_TIMEOUT(item("conflict_comparison_summary_card"), 5000);
            // The samples stay masked until the amount mask and the accounts
            // have loaded: read them once the application has settled.
            QVERIFY(waitSettled());
            // Traced from the comparison above: 12 records, 3 accounts, no notes and 1 record
            // found only here. The cloud line adds the modified record to its 10, 2 and 2.
            QTRY_COMPARE(textOf("conflict_local_counts"),
                         QStringLiteral("账单 12 笔 · 账户 3 个 · 便签 0 条 · 本机独有 +1 笔"));
            QCOMPARE(textOf("conflict_remote_counts"),
                     QStringLiteral("账单 10 笔 · 账户 2 个 · 便签 0 条 · 云端独有 +2 笔 · 同笔改动 1 笔"));
            QVERIFY(textOf("conflict_archive_line").contains(QStringLiteral("conflict_20250305_123000.zorvel")));
            QCOMPARE(textOf("conflict_local_sample"), QStringLiteral("  · 2025-03-05 12:30 · CNY 12.34 · 午餐"));
            if (round == 0) {
                saveShot(QStringLiteral("conflict-dialog-1280x800"));
                click("conflict_resolve_later_button");
                QTRY_COMPARE(later.size(), 1);
            } else {
                // The overwrite first names what the cloud loses; "返回"
                // goes back to the three choices.
                click("conflict_use_local_button");
                QTRY_VERIFY(visible("conflict_overwrite_question"));
                // The question is filled from the comparison: 2 is the number of records found
                // only in the cloud, which would be removed, and 1 the number changed on both
                // sides.
                QCOMPARE(textOf("conflict_overwrite_question"),
                         QStringLiteral("覆盖后云端数据将改为本机版本，其他设备下次同步时也会改为本机版本；只在云端的 "
                                        "2 笔账单将被移除；双方都改过的 1 笔账单以本机为准。确定以本机覆盖云端吗？"));
                QVERIFY(!visible("conflict_use_local_button"));
                saveShot(QStringLiteral("conflict-overwrite-question-1280x800"));
                click("conflict_overwrite_back_button");
                QTRY_VERIFY(visible("conflict_use_local_button"));
                QVERIFY(!visible("conflict_overwrite_question"));
                // Neither the first press nor the way back may send the choice. The signal is
                // counted only after the confirmation, so a single press cannot overwrite the
                // cloud.
                QCOMPARE(useLocal.size(), 0);
                click("conflict_use_local_button");
                QTRY_VERIFY(visible("conflict_overwrite_confirm_button"));
                click("conflict_overwrite_confirm_button");
                QTRY_COMPARE(useLocal.size(), 1);
            }
            // Both rounds must end with the dialog closed, otherwise the second one would begin on
            // a dialog that is still open.
            QTRY_VERIFY(!item("conflict_comparison_summary_card"));
        }
        // Removed while the window and the engine still exist; cleanup() closes them after the
        // test.
        delete dialog;
    }

    // The history dialog: the local history at both sizes (filters, the
    // selection across filters, the batch deletion and its question, the
    // outcome of a dismissal after deletions) and the cloud history on the
    // WebDAV peer (a single deletion, a dismissal without an outcome, a
    // restore that closes with one).
private:
    // Helpers of the page cases.
    // Whether the vertical scroll bar of the Flickable around the visible
    // item `content` lies wholly right of it, so that shown it never covers
    // the content's right edge; says where both are when it does not.
    bool scrollBarBeside(const char* content)
    {
        // Climbs from the item to the nearest Flickable around it, then looks for a scroll bar
        // among that Flickable's direct children. Types are compared by class name, since these Qt
        // Quick classes have no public header.
        QQuickItem* c = item(content);
        QQuickItem* flick = c ? c->parentItem() : nullptr;
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        QQuickItem* bar = nullptr;
        // Without a Flickable the loop runs over an empty list, so a wrong item name and a view
        // without a bar end in the same warning below and not in a crash.
        for (QQuickItem* child : flick ? flick->childItems() : QList<QQuickItem*>{}) {
            if (child->inherits("QQuickScrollBar"))
                bar = child;
        }
        if (!bar) {
            qWarning() << "no scroll bar beside" << content;
            return false;
        }
        // The bar and the content have different parents, so both rectangles are mapped to the
        // scene before their edges can be compared.
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QRectF contentRect = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
        // A bar of no width is not accepted, since it would lie beside anything. Half a pixel is
        // allowed for rounding: content ending at 590.4 and a bar starting at 590 pass, a bar
        // starting at 589 does not.
        if (barRect.width() > 0 && barRect.left() >= contentRect.right() - 0.5)
            return true;
        qWarning() << "the scroll bar" << barRect << "covers" << content << contentRect;
        return false;
    }

    // A failed wait in here returns from this helper and not from the test, so the caller goes on
    // and fails at its next check.
    void openBackupPage()
    {
        m_parts.scope->router()->push(QStringLiteral("/backup"));
        QTRY_VERIFY_WITH_TIMEOUT(visible("backup_page"), 10000);
    }
    // The view model is found among the page's QObject children and is null when no backup page is
    // shown. It belongs to the page, so the pointer must not be used after the page is gone.
    backup::BackupPageNotifier* pageModel()
    {
        QQuickItem* page = item("backup_page");
        return page ? page->findChild<backup::BackupPageNotifier*>() : nullptr;
    }
    QString message() { return textOf("shell-message-text"); }
    // False for an item that is not there as well as for one that is hidden. isVisible() also
    // takes the parents into account, so an item inside a hidden card counts as not visible.
    bool visible(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    // Like visible(), null gives false. isEnabled() is false as well when a parent is disabled, so
    // a row in a disabled group counts as disabled.
    bool enabled(const char* name)
    {
        QQuickItem* it = item(name);
        return it && it->isEnabled();
    }
    // Rows are named by a prefix and their file name, so "local_restore_" with "a.zorvel" gives
    // "local_restore_a.zorvel". The result is a temporary: passing its constData() straight to a
    // call is fine, but keeping that pointer beyond the statement is not.
    QByteArray key(const char* prefix, const QString& fileName)
    {
        return (QString::fromUtf8(prefix) + fileName).toUtf8();
    }
    // Used for this device and for the other one with the same directory, which is what brings
    // both to one store on the peer.
    sync::WebDavConfig peerConfig(const QString& directory)
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = directory;
        return config;
    }
    // Starts the application again on the data it left behind: nothing is cleared, so saved
    // settings and the sync cursor survive. Replaced providers and the backups folder given to the
    // service do not, and must be set again by the caller.
    void restartAt(int width, int height)
    {
        close();
        QVERIFY(start(width, height));
    }

    // Turns null by itself when the window takes the dialog with it, so a case that failed halfway
    // does not leave a dangling pointer to the next one.
    QPointer<QObject> m_history;

    // The dialog as the backup page holds it, opened on `source`.
    QQuickItem* openHistory(backup::BackupHistorySource source)
    {
        // One dialog is kept and shown again on later calls. A signal spy placed on it therefore
        // goes on counting: the second dismissal is its entry 1.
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
        // The source is passed as a number inside a QVariant, the form in which a QML function
        // takes an enum value from C++.
        QMetaObject::invokeMethod(m_history, "showBackupHistoryManagementDialog", Q_ARG(QVariant, int(source)));
        return qobject_cast<QQuickItem*>(m_history);
    }
    // Deletes the dialog while the window is still open, so that the next openHistory() builds a
    // new one.
    void closeHistoryHost()
    {
        delete m_history;
        m_history = nullptr;
    }
    // A real archive of the current data and copies of it under `names`, in
    // the application's own backups folder.
    QString seedLocalArchives(const QStringList& names)
    {
        // One backup is really made, so the copies are readable archives. They hold the same bytes
        // and differ in name alone, so what the history calls a conflict archive is told by the
        // name.
        const backup::BackupFileMetadata made = run(service()->archives().createLocalBackup());
        const QString folder = run(service()->backupsDirectory());
        for (const QString& n : names)
            QFile::copy(folder + QLatin1Char('/') + made.fileName, folder + QLatin1Char('/') + n);
        // The copies were put in the folder behind the service's back. Without this the history
        // could go on showing a list that was read before they existed.
        backup::invalidateBackupHistoryProviders(*container());
        return made.fileName;
    }
    // Reads the folder itself, so a deletion is checked on the disk and not in the list the dialog
    // shows. It is sorted to be compared with a fixed list.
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
        // Two names with the conflict prefix, plus the backup that the helper makes and whose name
        // it returns: three rows in all, one of them routine.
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
        // The close button belongs to the centered form of the dialog. Comparing its presence with
        // the layout's own answer keeps the check right at both sizes.
        QCOMPARE(bool(item("backup_history_close_button")), m_parts.adaptive->useCenteredModalDialog());
        saveShot(QStringLiteral("backup-history-local-%1x%2").arg(size.width()).arg(size.height()));

        click("backup_filter_routine");
        QTRY_VERIFY(!item(key("backup_history_row_", QStringLiteral("conflict_20250101_080000.zorvel"))));
        // Ticked under the routine filter, which the next step leaves. Its row is then out of
        // sight but must stay part of the selection.
        click(key("backup_history_checkbox_", routine));
        QTRY_COMPARE(textOf("backup_history_footer"), QStringLiteral("已选 1 份备份"));
        QVERIFY(item("backup_history_clear_selection_button"));
        // Selecting the conflicts switches the filter and keeps the routine one.
        click("backup_history_select_conflicts_button");
        // One routine backup ticked before and two conflicts added now make three, although the
        // list shows only the two.
        QTRY_COMPARE(textOf("backup_history_footer"), QStringLiteral("已选 3 份备份"));
        QVERIFY(!item(key("backup_history_row_", routine)));
        QCOMPARE(item("backup_filter_conflict")->property("checked").toBool(), true);
        // Tapping a row unticks it.
        click(key("backup_history_row_", QStringLiteral("conflict_20250102_080000.zorvel")));
        // Three less the row just tapped leaves two: the hidden routine backup and the conflict of
        // January 1.
        QTRY_COMPARE(textOf("backup_history_batch_delete_button"), QStringLiteral("删除已选 (2)"));
        saveShot(QStringLiteral("backup-history-selected-%1x%2").arg(size.width()).arg(size.height()));

        click("backup_history_batch_delete_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("backup_history_confirm_batch_delete_button"), 5000);
        // The question counts both selected files and names the one protection archive among them
        // separately, because the routine file is not in view to tell them apart.
        QCOMPARE(textOf("backup_history_batch_delete_message"),
                 QStringLiteral("确认永久删除已选的 2 份本地备份文件？\n其中包含 1 份冲突保护包，删除后不可恢复。"));
        saveShot(QStringLiteral("backup-history-batch-question-%1x%2").arg(size.width()).arg(size.height()));
        click("backup_history_confirm_batch_delete_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("backup_history_message_text"), QStringLiteral("已批量删除 2 份本地备份"),
                                  10000);
        // The message takes a line of its own: it covers no part of the list.
        {
            QQuickItem* note = item("backup_history_message");
            QQuickItem* rows = item("backup_history_list");
            QVERIFY(note && rows && note->isVisible());
            const QRectF noteRect = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
            const QRectF listRect = rows->mapRectToScene(QRectF(0, 0, rows->width(), rows->height()));
            QVERIFY2(!noteRect.intersects(listRect), "the message lies over the list");
        }
        // The unticked file is the one left on the disk, so the deletion followed the selection
        // and not the rows that the filter showed.
        QCOMPARE(localArchiveFiles(), QStringList{QStringLiteral("conflict_20250102_080000.zorvel")});
        QTRY_COMPARE(textOf("backup_filter_all"), QStringLiteral("全部 1"));
        QCOMPARE(textOf("backup_history_footer"), QStringLiteral("勾选文件可批量清理"));

        // Dismissed after local deletions: an outcome with both names.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        // The first argument of the first emission. It arrives as a QVariant because the signal is
        // declared in QML.
        const auto outcome = closed.at(0).at(0).value<backup::BackupHistoryDialogOutcome>();
        QVERIFY(!outcome.didRestore);
        // The expected names are sorted after the list is built, because the name of the routine
        // backup is known only at run time. The outcome has to give both, the one deleted out of
        // sight included.
        QStringList both = {QStringLiteral("conflict_20250101_080000.zorvel"), routine};
        both.sort();
        QCOMPARE(outcome.deletedFileNames, both);
        QTRY_VERIFY(!item("backup_history_list"));
        closeHistoryHost();
    }

    void theBackupPageOpensTheLocalHistoryAndAppliesItsDeletions()
    {
        // Three copies and the backup made by the helper give the four that the page's button
        // counts.
        seedLocalArchives({QStringLiteral("backup_20240101_080000.zorvel"),
                           QStringLiteral("backup_20240102_080000.zorvel"),
                           QStringLiteral("conflict_20240103_080000.zorvel")});
        m_parts.scope->router()->push(QStringLiteral("/backup"));
        QTRY_VERIFY_WITH_TIMEOUT(item("open_all_local_backups_button"), 15000);
        QCOMPARE(textOf("open_all_local_backups_button"), QStringLiteral("查看全部（共 4 份）/ 批量管理"));
        // The button stands below the list of local backups and may be outside the visible part of
        // the page.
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
        // The page counts three without being opened again, so the deletion made in the dialog has
        // reached the page behind it.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("open_all_local_backups_button"),
                                  QStringLiteral("查看全部（共 3 份）/ 批量管理"), 10000);
    }

    void theCloudHistoryDeletesAndRestoresOnTheWebDavPeer()
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("history"));
        runVoid(service()->cloudSettings().saveWebDavConfig(config));
        // Saving a connection does not choose it. The backend has to be selected as well, because
        // the upload below goes to whichever one is active.
        runVoid(service()->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
        const QString first = run(service()->archives().uploadToActiveCloudBackup()).fileName;
        QTest::qWait(1100); // another second, another name: backup names carry the clock's second
        const QString second = run(service()->archives().uploadToActiveCloudBackup()).fileName;
        // Equal names would mean that the second upload took the place of the first, and the list
        // could not show the two rows that are expected.
        QVERIFY(first != second);
        backup::invalidateBackupHistoryProviders(*container());

        QQuickItem* host = openHistory(backup::BackupHistorySource::cloud);
        QVERIFY(host);
        QSignalSpy closed(host, SIGNAL(closed(QVariant)));
        // The second upload is awaited because its row shows that the listing from the server is
        // complete enough to count.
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
        // The signal is sent at each dismissal; what tells the page that there is nothing to apply
        // is an argument that is not an outcome.
        QVERIFY(!closed.at(0).at(0).canConvert<backup::BackupHistoryDialogOutcome>());

        // The restore of the remaining one closes with its outcome.
        openHistory(backup::BackupHistorySource::cloud);
        QTRY_VERIFY_WITH_TIMEOUT(item(key("backup_history_restore_", second)), 20000);
        click(key("backup_history_restore_", second));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-title"), QStringLiteral("确认从 WebDAV 恢复？"), 5000);
        confirmAsk();
        // The same dialog and the same spy as before, so this is the second emission. It comes
        // without a key press: a finished restore closes the dialog by itself.
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 2, 30000);
        const auto outcome = closed.at(1).at(0).value<backup::BackupHistoryDialogOutcome>();
        QVERIFY(outcome.didRestore);
        QVERIFY(outcome.restoredRows > 0);
        // The cloud deletion made before the dialog was reopened must not be carried into this
        // outcome.
        QVERIFY(outcome.deletedFileNames.isEmpty());
        closeHistoryHost();
    }

private:
    // The backup page, its actions and the strategy sheet.

    QTemporaryDir m_folders;

    // The service's own backups folder for this case, under m_folders.
    QString backupsFolder() { return m_folders.filePath(QStringLiteral("backups")); }
    // The system dialogs of the shell are QObjects and not items on the scene, so they are
    // searched by name among the window's children. Null when there is none.
    QObject* shellDialog(const char* name) { return m_window->findChild<QObject*>(QString::fromUtf8(name)); }
    bool dialogShown(const char* name)
    {
        // A dialog that was never made and one that is closed both count as not shown.
        QObject* dialog = shellDialog(name);
        return dialog && dialog->property("visible").toBool();
    }
    // The .zorvel files in the service's backups folder.
    QStringList archivesIn(const QString& folder)
    {
        // Gives an empty list for a folder that does not exist. Other files, such as databases or
        // temporary ones, are left out by the name filter.
        return QDir(folder).entryList({QStringLiteral("*.zorvel")}, QDir::Files);
    }
    // This device, restarted at 1280 x 800 with a record of its own and the
    // WebDAV store at `directory`, where `other` pushed first; a manual sync
    // from the page meets the other data and opens the conflict dialog.
    // Returns the page's view model; the banner labels seen go to `labels`.
    backup::BackupPageNotifier* meetConflictAt(const QString& directory, OtherDevice& other)
    {
        // The steps stand in a lambda called at once, because the QtTest macros leave with a bare
        // return, which a function that returns a pointer cannot contain.
        [&] {
            runVoid(other.service->cloudSettings().saveWebDavConfig(peerConfig(directory)));
            runVoid(other.service->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
            // The directory is new, so the other device finds nothing there and must push. If it
            // did anything else, there would be no foreign data for this device to meet.
            QCOMPARE(int(run(other.service->syncEngine().syncNow()).status), int(sync::CloudSyncStatus::pushed));
            close();
            // The application is closed before its files are removed and replaced, and the records
            // are seeded before it starts again, so it opens on them as its own data.
            screens::clearApplicationData();
            screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
                b.expense(b.account(QStringLiteral("现金"), 10000), 1200, QDateTime::currentMSecsSinceEpoch() - 60000);
            });
            QVERIFY(start(1280, 800));
            // Set after the start, since the restart made a new service. The protection archive of
            // the conflict is written to this folder, where the cases look for it.
            useBackupsFolder(backupsFolder());
            runVoid(service()->cloudSettings().saveWebDavConfig(peerConfig(directory)));
            runVoid(service()->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
            openBackupPage();
            // Ends with the sync button ready and not pressed. The callers press it themselves, so
            // they can attach their own observers first.
            QTRY_VERIFY_WITH_TIMEOUT(visible("cloud_sync_now_button") && enabled("cloud_sync_now_button"), 10000);
        }();
        // A failed macro has left only the lambda. This passes the failure on as null, and the
        // callers check for it before they use the model.
        if (QTest::currentTestFailed())
            return nullptr;
        return pageModel();
    }
    // Follows the busy banner's labels, each once, in order, while it lives.
    struct BannerLabels {
        // Labels in the order of their first appearance. A test may clear the list between two
        // actions to see the labels of the second one alone.
        QStringList seen;
        QMetaObject::Connection connection;
        BannerLabels(backup::BackupPageNotifier* model)
        {
            // The model is also the context of the connection, so the connection ends with the
            // model. Progress may change many times under one label, hence the test against what
            // has been seen.
            connection = QObject::connect(model, &backup::BackupPageNotifier::progressChanged, model, [this, model] {
                if (model->progress().busy && !seen.contains(model->progress().text))
                    seen << model->progress().text;
            });
        }
        // The lambda holds this object's address, so the connection must be cut before the object
        // goes. When the model went first, there is nothing left to cut and the call does no harm.
        ~BannerLabels() { QObject::disconnect(connection); }
        // A copy would share the connection but not be its target: labels would still go to the
        // first object, and destroying the copy would cut it off.
        BannerLabels(const BannerLabels&) = delete;
        BannerLabels& operator=(const BannerLabels&) = delete;
    };

private slots:
    void thePageWithoutACloudStoreBacksUpLocallyAndRestores_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void thePageWithoutACloudStoreBacksUpLocallyAndRestores()
    {
        QFETCH(QSize, size);
        // The application is started at the size and not resized to it, so the first layout is
        // already that of the row.
        restartAt(size.width(), size.height());
        useBackupsFolder(backupsFolder());
        openBackupPage();
        QTRY_COMPARE_WITH_TIMEOUT(textOf("cloud_sync_status_summary"), QStringLiteral("未启用"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(visible("local_backups_empty"), 10000);
        QCOMPARE(textOf("backup_status_strip_channel"), QStringLiteral("云同步：未启用"));
        // Without a backend the page shows a way to configure one in place of the cloud card and
        // the sync button.
        QVERIFY(!visible("cloud_backup_card"));
        QCOMPARE(textOf("cloud_sync_go_configure_button"), QStringLiteral("开启并配置云同步"));
        QVERIFY(!visible("cloud_sync_now_button"));
        QVERIFY(visible("bind_external_backup_dir_button"));
        // Linux has no share sheet: the desktop hides "系统分享".
        QVERIFY(!visible("local_backup_share_button"));
        saveShot(QStringLiteral("backup-page-unconfigured-%1x%2").arg(size.width()).arg(size.height()));

        // The service has a backups folder of its own here, so the first
        // backup asks for none.
        click("local_backup_create_button");
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(QStringLiteral("已生成本地备份：")), 20000);
        QVERIFY(!dialogShown("shell-folder-dialog"));
        // The name carries the clock's time and cannot be known in advance, so it is cut from the
        // message. The following check on the folder shows that the message names the one file
        // that was really written.
        const QString name = message().mid(QStringLiteral("已生成本地备份：").size());
        QCOMPARE(archivesIn(backupsFolder()), QStringList{name});
        QTRY_VERIFY_WITH_TIMEOUT(visible(key("local_backup_item_", name).constData()), 10000);
        QCOMPARE(textOf("open_all_local_backups_button"), QStringLiteral("查看全部（共 1 份）/ 批量管理"));
        // The strip follows the backup's time, which arrives on its own.
        QTRY_VERIFY_WITH_TIMEOUT(textOf("backup_status_strip_last_backup").startsWith(QStringLiteral("上次备份：")),
                                 10000);

        // Declining the question restores nothing.
        click(key("local_restore_", name).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        QCOMPARE(textOf("zorvel-confirm-title"), QStringLiteral("确认恢复此本地备份？"));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-cancel"));
        // The progress banner would be the first sign of a restore that began in spite of the
        // refusal.
        QVERIFY(!visible("webdav_transfer_progress"));

        click(key("local_restore_", name).constData());
        confirmAsk();
        // Only the beginning is compared, because the number of imported rows depends on what a
        // new database holds.
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(QStringLiteral("恢复完成：共导入 ")), 30000);
        QTRY_VERIFY(!visible("webdav_transfer_progress"));

        click(key("local_delete_", name).constData());
        QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-message"),
                                  QStringLiteral("确认删除本地备份文件「%1」？").arg(name), 5000);
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已删除本地备份：") + name, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(visible("local_backups_empty"), 10000);
        // The empty list on the page could come from the page's own state; the folder shows that
        // the file is gone.
        QCOMPARE(archivesIn(backupsFolder()), QStringList());
    }

    void aFirstLocalBackupWithoutAFolderAsksForOneAndCancellingMakesNone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void aFirstLocalBackupWithoutAFolderAsksForOneAndCancellingMakesNone()
    {
        QFETCH(QSize, size);
        restartAt(size.width(), size.height());
        // No backups folder is given to the service here, unlike in the other page cases. This is
        // what makes the first backup ask for one.
        openBackupPage();
        QTRY_VERIFY_WITH_TIMEOUT(enabled("local_backup_create_button"), 10000);
        click("local_backup_create_button");
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown("shell-folder-dialog"), 20000);
        // The button stays disabled as long as the question is open, so a second press cannot
        // start another backup behind it.
        QVERIFY(!enabled("local_backup_create_button"));
        saveShot(QStringLiteral("file-dialog-folder-%1x%2").arg(size.width()).arg(size.height()));
        // Does what the dialog's cancel button does, without the need to find that button inside
        // it.
        QMetaObject::invokeMethod(shellDialog("shell-folder-dialog"), "reject");
        QTRY_VERIFY_WITH_TIMEOUT(enabled("local_backup_create_button"), 10000);
        QVERIFY(!visible("webdav_transfer_progress"));
        QVERIFY(waitSettled());
        // Checked after settling, since a message might otherwise still be on its way. Cancelling
        // is the user's own decision and is not reported as an error.
        QVERIFY(!item("shell-message-text"));
        QVERIFY(visible("local_backups_empty"));
        // The refused question leaves nothing behind: no folder is remembered and no archive is
        // written to the default place.
        QVERIFY(!run(service()->targets().getExternalBackupDirBinding()));
        QCOMPARE(archivesIn(run(service()->backupsDirectory())), QStringList());
    }

    void aDeclinedForcedRestoreEndsQuietlyAndASecondImportAsksAgain_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void aDeclinedForcedRestoreEndsQuietlyAndASecondImportAsksAgain()
    {
        QFETCH(QSize, size);
        restartAt(size.width(), size.height());
        useBackupsFolder(backupsFolder());
        // An archive of the data as it is, then a record no backup holds.
        QTemporaryDir picked;
        // A name outside ASCII, which has to come back unchanged in the question that names the
        // file.
        const QString file = picked.filePath(QStringLiteral("导入.zorvel"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The archive is taken before the expense is added, so it holds no records. This gives
            // the two outcomes different counts: 1 record when the restore is declined, 0 when it
            // is carried out.
            out.write(run(service()->archives().createBackupBytes(false)).bytes);
        }
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c, QDateTime::currentMSecsSinceEpoch());
            return b.expense(b.account(QStringLiteral("现金"), 1000), 800, QDateTime::currentMSecsSinceEpoch() - 60000);
        }));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 1);
        // The protection archive cannot be written: a file stands where the
        // backups folder would be.
        {
            // init() has cleared this path, so a plain file can be put where the folder should be.
            // No archive can then be created below it, and the file is removed again by the init()
            // of the next case.
            QFile blocker(backupsFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        }
        // The file is picked by a chooser in place of the shell's open dialog
        // (its stock file icons outlive the window and fail the leak check).
        auto chooser = std::make_shared<PickingChooser>(file);
        // Replaced before the page opens, so the import button works with this chooser. The
        // pointer is kept to read how often it was asked.
        container()->setState(backupFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
        openBackupPage();
        QTRY_VERIFY_WITH_TIMEOUT(enabled("local_backup_import_button"), 10000);

        // First declined, then forced, on the same page: the second pass shows that the refusal
        // left nothing locked and that nothing was remembered as an answer.
        for (const bool force : {false, true}) {
            click("local_backup_import_button");
            // The counter runs on across the passes, so 1 and then 2 are expected. Waiting for it
            // makes sure that the question below belongs to this import.
            QTRY_COMPARE_WITH_TIMEOUT(chooser->opened, force ? 2 : 1, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-title"), QStringLiteral("确认从文件恢复？"), 10000);
            QCOMPARE(textOf("zorvel-confirm-message"),
                     QStringLiteral("将先校验「导入.zorvel」完整性，校验通过后覆盖当前全部账务与配置数据。"));
            confirmAsk();
            // The first confirmation leads to a second question, because the data not yet backed
            // up could not be put aside. The restore waits for this answer before it changes
            // anything.
            QTRY_COMPARE_WITH_TIMEOUT(textOf("zorvel-confirm-title"), QStringLiteral("保护包保存失败，仍要强制恢复？"),
                                      30000);
            QVERIFY(textOf("zorvel-confirm-message").startsWith(QStringLiteral("恢复前生成本机未备份增量保护包失败")));
            QVERIFY(textOf("zorvel-confirm-message")
                        .endsWith(QStringLiteral("\n\n如选择“强制覆盖”，当前本机未备份的增量数据将无法找回。")));
            QCOMPARE(textOf("zorvel-confirm-ok"), QStringLiteral("强制覆盖"));
            if (!force) {
                saveShot(QStringLiteral("backup-page-forced-restore-%1x%2").arg(size.width()).arg(size.height()));
                click("zorvel-confirm-cancel");
                QTRY_VERIFY(!item("zorvel-confirm-cancel"));
                QTRY_VERIFY_WITH_TIMEOUT(!visible("webdav_transfer_progress"), 10000);
                QVERIFY(waitSettled());
                QVERIFY(!item("shell-message-text"));
                // The record that is in no backup is still there after the refusal.
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 1);
            } else {
                confirmAsk();
                QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(QStringLiteral("恢复完成：共导入 ")), 30000);
                QTRY_VERIFY(!visible("webdav_transfer_progress"));
                // The archive's state has replaced the data, so the added record is gone, which is
                // just what the question warned of.
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
            }
        }
    }

    void theStrategySheetChoosesWebDavAndConnectsInItsSubPage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theStrategySheetChoosesWebDavAndConnectsInItsSubPage()
    {
        QFETCH(QSize, size);
        restartAt(size.width(), size.height());
        useBackupsFolder(backupsFolder());
        const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString directory = uniqueDirectory(QStringLiteral("sheet"));
        openBackupPage();
        click("backup_open_strategy_sheet_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("backup_strategy_sheet"), 10000);
        QTRY_COMPARE(item("cloud_backend_selector")->property("valueText").toString(), QStringLiteral("不使用云同步"));
        // Without a cloud store the cloud rows are off and disabled; the
        // local ones work.
        QVERIFY(!enabled("cloud_sync_trigger_startup"));
        QVERIFY(!enabled("auto_backup_switch"));
        QVERIFY(!enabled("cloud_backup_keep_count_selector"));
        QVERIFY(enabled("local_backup_trigger_startup"));
        QVERIFY(enabled("local_backup_keep_count_selector"));
        saveShot(QStringLiteral("backup-strategy-sheet-%1").arg(suffix));

        // Stays on for the steps inside the sheet, whose rows may lie below its visible part, and
        // is switched off when the sheet is closed.
        m_scrollBeforeClick = true;
        click("local_backup_keep_count_selector");
        QTRY_VERIFY_WITH_TIMEOUT(visible("local_backup_keep_option_20"), 5000);
        click("local_backup_keep_option_20");
        // The expression is evaluated anew at each try, so it waits until the choice has reached
        // the stored policy. The row's own text is compared separately after it.
        QTRY_COMPARE_WITH_TIMEOUT(run(service()->cloudSettings().getLocalAutoBackupPolicy()).keepCount(), 20, 10000);
        QTRY_COMPARE(item("local_backup_keep_count_selector")->property("valueText").toString(),
                     QStringLiteral("20 份"));

        click("cloud_backend_selector");
        QTRY_VERIFY_WITH_TIMEOUT(visible("cloud_backend_option_webdav"), 5000);
        click("cloud_backend_option_webdav");
        QTRY_VERIFY_WITH_TIMEOUT(visible("open_webdav_config_button"), 10000);
        // A chosen backend without a connection is a state of its own: the row asks for the
        // configuration in the warning tone, and the sync triggers stay disabled.
        QCOMPARE(item("open_webdav_config_button")->property("valueText").toString(), QStringLiteral("待配置"));
        QCOMPARE(item("open_webdav_config_button")->property("tone").toString(), QStringLiteral("warning"));
        QVERIFY(!enabled("cloud_sync_trigger_startup"));
        // The choice is stored as soon as it is made, before there is a connection. The enum
        // values are compared as numbers, so that a failure can print them.
        QTRY_COMPARE(int(run(service()->cloudSettings().getCloudSyncSettings()).backend()),
                     int(sync::CloudBackendType::webdav));

        // The connection form in the sheet: a save goes back to the main page.
        click("open_webdav_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("webdav_url_input"), 5000);
        QVERIFY(!visible("webdav_clear_config_button"));
        typeInto("webdav_url_input", m_peer.url());
        typeInto("webdav_username_input", m_peer.user);
        typeInto("webdav_password_input", m_peer.password);
        replaceText("webdav_remote_dir_input", directory);
        saveShot(QStringLiteral("backup-strategy-webdav-%1").arg(suffix));
        click("webdav_save_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(!visible("webdav_url_input"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(item("open_webdav_config_button")->property("valueText").toString(),
                                  QStringLiteral("已配置"), 10000);
        // The triggers become usable through the saved connection alone; the backend had been
        // chosen before it.
        QTRY_VERIFY(enabled("cloud_sync_trigger_startup"));
        QCOMPARE(run(service()->cloudSettings().getWebDavConfig()).remoteDirectory, directory);
        // Opened again, "清除配置" is in its title bar and the password stays
        // out of its field.
        click("open_webdav_config_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("webdav_clear_config_button"), 5000);
        QCOMPARE(textOf("webdav_password_input"), QString());
        // Back and not save: the form is left without a change and the sheet returns to its main
        // page.
        click("zorvel_inline_back_button");
        QTRY_VERIFY(visible("open_webdav_config_button"));

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!visible("backup_strategy_sheet"), 5000);
        m_scrollBeforeClick = false;
        // Ready but never synced is told apart from synced. The first push below changes this
        // line.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("cloud_sync_status_summary"), QStringLiteral("WebDAV 就绪 · 待首次同步"),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(visible("webdav_backups_empty"), 15000);
        QCOMPARE(textOf("webdav_status_badge"), QStringLiteral("已配置"));

        m_scrollBeforeClick = true;
        click("cloud_sync_now_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已推送最新数据至云端"), 30000);
        QTRY_VERIFY(textOf("cloud_sync_status_summary").startsWith(QStringLiteral("已同步 · ")));
        click("webdav_backup_now_button");
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(QStringLiteral("已上传云端备份：")), 30000);
        // Taken from the message, as the upload names the file itself. The row with this name
        // shows that the list of the page was read again after the upload.
        const QString name = message().mid(QStringLiteral("已上传云端备份：").size());
        QTRY_VERIFY_WITH_TIMEOUT(visible(key("webdav_backup_item_", name).constData()), 15000);
        QTRY_VERIFY(!visible("webdav_transfer_progress"));
        m_scrollBeforeClick = false;
        saveShot(QStringLiteral("backup-page-configured-%1").arg(suffix));
    }

    // The connection forms inside the strategy sheet keep their two buttons
    // in sight below the form, whatever the window's height.
    void theSheetsConnectionFormsKeepTheirButtonsInSight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void theSheetsConnectionFormsKeepTheirButtonsInSight()
    {
        QFETCH(QSize, size);
        restartAt(size.width(), size.height());
        openBackupPage();
        QVERIFY(waitSettled());
        // The page behind the sheet is measured first, with the sheet still closed.
        QVERIFY(scrollBarBeside("backup_status_strip"));
        click("backup_open_strategy_sheet_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("backup_strategy_sheet"), 10000);
        m_scrollBeforeClick = true;
        // Both forms are visited in one sheet, so the second pass also changes from one unfinished
        // backend to the other.
        for (const char* backend : {"s3", "webdav"}) {
            click("cloud_backend_selector");
            // The composed names are kept in variables because the retrying checks use their bytes
            // again and again, after the expression that built them has ended.
            const QByteArray option = QByteArray("cloud_backend_option_") + backend;
            QTRY_VERIFY_WITH_TIMEOUT(visible(option.constData()), 5000);
            click(option.constData());
            const QByteArray opener = QByteArray("open_") + backend + "_config_button";
            QTRY_VERIFY_WITH_TIMEOUT(visible(opener.constData()), 10000);
            click(opener.constData());
            const QByteArray save = QByteArray(backend) + "_save_config_button";
            const QByteArray test = QByteArray(backend) + "_test_connection_button";
            QTRY_VERIFY_WITH_TIMEOUT(visible(save.constData()), 5000);
            QVERIFY(waitSettled());
            // Checked before anything is clicked, as a click would scroll the button into view
            // first and hide that it was out of sight. Settling comes before it, so that the final
            // positions are measured.
            QVERIFY2(inView(item(save.constData())), save.constData());
            QVERIFY2(inView(item(test.constData())), test.constData());
            const QByteArray body = QByteArray(backend) + "_config_page";
            QVERIFY(scrollBarBeside(body.constData()));
            saveShot(QStringLiteral("backup-strategy-%1-form-%2x%3")
                         .arg(QLatin1String(backend))
                         .arg(size.width())
                         .arg(size.height()));
            click("zorvel_inline_back_button");
            QTRY_VERIFY(visible(opener.constData()));
        }
        m_scrollBeforeClick = false;
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!visible("backup_strategy_sheet"), 5000);
    }

    void aManualSyncMeetingAnotherDevicesDataOpensTheConflictDialog()
    {
        const QString directory = uniqueDirectory(QStringLiteral("conflict"));
        OtherDevice other;
        backup::BackupPageNotifier* model = meetConflictAt(directory, other);
        QVERIFY(model);
        // Attached before the click, because the busy label may come and go before the dialog is
        // found.
        BannerLabels labels(model);

        click("cloud_sync_now_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("conflict_use_local_button"), 30000);
        // The run has ended by the time the dialog is open: the page is not busy, shows no
        // progress and no message, and the conflict waits in the action state.
        QVERIFY(!model->busy());
        QVERIFY(!visible("webdav_transfer_progress"));
        QVERIFY(!item("shell-message-text"));
        QVERIFY(model->actionState().pendingConflictOutcome);
        // The conflict is tied to the connection it was found on by that connection's fingerprint.
        // The comparison with the active one decides further down whether the banner is shown.
        QCOMPARE(model->actionState().pendingConflictFingerprint.value_or(QString()),
                 run(service()->cloudSettings().getWebDavConfig()).targetFingerprint());
        QCOMPARE(labels.seen, QStringList{QStringLiteral("正在执行多端云同步…")});
        saveShot(QStringLiteral("backup-page-conflict-dialog-1280x800"));

        // Later: the banner stays and "处理冲突" opens the dialog again.
        click("conflict_resolve_later_button");
        QTRY_VERIFY(!visible("conflict_use_local_button"));
        QTRY_VERIFY(visible("cloud_sync_conflict_banner"));
        QVERIFY(textOf("cloud_sync_conflict_text")
                    .startsWith(QStringLiteral("检测到同步冲突，本机快照已保护存为 conflict_")));
        saveShot(QStringLiteral("backup-page-conflict-1280x800"));

        // A change of the connection on its own route only hides the
        // conflict while another target is active; the same target again
        // shows it.
        for (const QString& to : {directory + QStringLiteral("-elsewhere"), directory}) {
            // First to another directory and then back. Each pass goes through the real form, so
            // the change arrives at the open backup page from outside.
            m_parts.scope->router()->push(QStringLiteral("/backup/webdav"));
            QTRY_VERIFY_WITH_TIMEOUT(visible("webdav_remote_dir_input"), 10000);
            // The form fills its fields after it is shown. Text put in earlier could be
            // overwritten by the stored directory.
            QTRY_VERIFY_WITH_TIMEOUT(textOf("webdav_remote_dir_input") != QString(), 10000);
            replaceText("webdav_remote_dir_input", to);
            click("webdav_save_config_button");
            QTRY_VERIFY_WITH_TIMEOUT(!visible("webdav_remote_dir_input"), 15000);
            QCOMPARE(run(service()->cloudSettings().getWebDavConfig()).remoteDirectory, to);
            // The expected value is the comparison itself: hidden for the directory ending in
            // "-elsewhere", shown again for the first one. The pending conflict is kept in both
            // passes.
            QTRY_COMPARE_WITH_TIMEOUT(visible("cloud_sync_conflict_banner"), to == directory, 10000);
            QVERIFY(model->actionState().pendingConflictOutcome);
        }

        click("reopen_conflict_dialog_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("conflict_use_local_button"), 10000);
        QCOMPARE(textOf("conflict_use_local_button"), QStringLiteral("以本机覆盖云端"));
        // Emptied so that the list afterwards holds the label of the overwriting push alone and
        // not that of the sync before it.
        labels.seen.clear();
        click("conflict_use_local_button");
        QTRY_VERIFY(visible("conflict_overwrite_confirm_button"));
        click("conflict_overwrite_confirm_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已推送最新数据至云端"), 30000);
        QCOMPARE(labels.seen, QStringList{QStringLiteral("正在以本机版本覆盖推送…")});
        QVERIFY(!model->actionState().pendingConflictOutcome);
        QTRY_VERIFY(!visible("cloud_sync_conflict_banner"));
        // The other device's files are removed together with its temporary directory at the end of
        // the test, so its database is closed first.
        runVoid(other.database->close());
    }

    void choosingABackendInTheSheetClearsThePendingConflict()
    {
        const QString directory = uniqueDirectory(QStringLiteral("choose"));
        OtherDevice other;
        backup::BackupPageNotifier* model = meetConflictAt(directory, other);
        QVERIFY(model);
        click("cloud_sync_now_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("conflict_resolve_later_button"), 30000);
        click("conflict_resolve_later_button");
        QTRY_VERIFY(!visible("conflict_resolve_later_button"));
        QTRY_VERIFY(visible("cloud_sync_conflict_banner"));
        QVERIFY(model->actionState().pendingConflictOutcome);

        // The same backend again, chosen in the sheet: the conflict is
        // cleared, not hidden.
        click("backup_open_strategy_sheet_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("cloud_backend_selector"), 10000);
        click("cloud_backend_selector");
        QTRY_VERIFY_WITH_TIMEOUT(visible("cloud_backend_option_webdav"), 5000);
        click("cloud_backend_option_webdav");
        // The fingerprint goes with the outcome. Saving the connection in its own form keeps both,
        // while choosing a backend drops both, even when the choice is the one already active.
        QTRY_VERIFY_WITH_TIMEOUT(!model->actionState().pendingConflictOutcome, 10000);
        QVERIFY(!model->actionState().pendingConflictFingerprint);
        runVoid(other.database->close());
    }

    // The desktop sidebar's sync line and the card's header follow the sync
    // state: a pending conflict beside the banner, then the synced time.
    void theSidebarsSyncLineFollowsAConflictAndItsResolution()
    {
        const QString directory = uniqueDirectory(QStringLiteral("sidebar"));
        OtherDevice other;
        QVERIFY(meetConflictAt(directory, other));
        click("cloud_sync_now_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("conflict_resolve_later_button"), 30000);
        click("conflict_resolve_later_button");
        QTRY_VERIFY(!visible("conflict_resolve_later_button"));
        QTRY_VERIFY(visible("cloud_sync_conflict_banner"));
        // The card and the sidebar must use the same words, so the text is compared here and again
        // on the home page.
        QTRY_COMPARE(textOf("cloud_sync_status_summary"), QStringLiteral("检测到同步冲突 · 待处理"));

        m_parts.scope->router()->go(QStringLiteral("/"));
        // Waits until the sidebar is really on the screen, since an item can exist before the
        // route's change is complete.
        QTRY_VERIFY(screens::shownOnScreen(item("desktop-sidebar")));
        QTRY_COMPARE(textOf("desktop-nav-sync-label"), QStringLiteral("检测到同步冲突 · 待处理"));
        saveShot(QStringLiteral("sidebar-sync-conflict-1280x800"));

        // The line opens the backup page, where the conflict is resolved.
        click("desktop-nav-sync-status");
        QTRY_VERIFY_WITH_TIMEOUT(visible("reopen_conflict_dialog_button"), 10000);
        click("reopen_conflict_dialog_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("conflict_use_local_button"), 10000);
        click("conflict_use_local_button");
        QTRY_VERIFY(visible("conflict_overwrite_confirm_button"));
        click("conflict_overwrite_confirm_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已推送最新数据至云端"), 30000);
        QTRY_VERIFY(textOf("cloud_sync_status_summary").startsWith(QStringLiteral("已同步 · ")));

        m_parts.scope->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(screens::shownOnScreen(item("desktop-sidebar")));
        // The time is that of the push just made, so the pattern checks its form alone, as in
        // "WebDAV · 03-05 12:30", with a month, a day and a time.
        QTRY_VERIFY2(QRegularExpression(QStringLiteral("^WebDAV · \\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                         .match(textOf("desktop-nav-sync-label"))
                         .hasMatch(),
                     qPrintable(textOf("desktop-nav-sync-label")));
        runVoid(other.database->close());
    }

    // A sync that meets an unreachable peer (a port nothing listens on)
    // reads as failed on the card's header and in the sidebar, beside the
    // back-off banner, never as synced; the last success is named as such.
    void aFailedSyncReadsAsFailedOnTheCardAndInTheSidebar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void aFailedSyncReadsAsFailedOnTheCardAndInTheSidebar()
    {
        QFETCH(QSize, size);
        // init() has already started the application at 1280 x 800, so only the other size needs a
        // restart here.
        if (size != QSize(1280, 800))
            restartAt(size.width(), size.height());
        // The system picks a free port, and the server is closed again at once. A connection to it
        // is then refused straight away, so the failure comes quickly and not after a network
        // timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        sync::WebDavConfig config =
            sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(port),
                                                         .username = m_peer.user,
                                                         .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("failing"));
        runVoid(service()->cloudSettings().saveWebDavConfig(config));
        runVoid(service()->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
        // This target was synced an hour ago.
        sync::LocalSyncCursor cursor;
        cursor.lastSyncedRevision = 4;
        // Only the form of a digest, 64 hexadecimal digits as SHA-256 has. The sync fails before
        // it could be compared with anything.
        cursor.lastSyncedDataSha256 = QString(64, QLatin1Char('a'));
        cursor.lastSyncedAtMs = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
        // Ties the cursor to the connection saved above. Without the same fingerprint it would
        // describe another target, and its last success would not count for this one.
        cursor.targetFingerprint = config.targetFingerprint();
        runVoid(service()->syncEngine().saveSyncCursor(cursor));
        run(service()->cloudSettings().updateCloudSyncTriggers({.syncOnStartup = true}));
        // The next start of the application syncs at its start-up.
        restartAt(size.width(), size.height());
        openBackupPage();
        // The state before the failure: the sync of an hour ago is shown as such, so the change to
        // the failed text below is a real change.
        QTRY_VERIFY_WITH_TIMEOUT(textOf("cloud_sync_status_summary").startsWith(QStringLiteral("已同步 · ")), 10000);

        // The start-up sync fails against the closed port.
        waitForStartupPass();
        // The failure message carries the summary and the number of failures in a row, which tells
        // a sync that never ran from one whose banner is missing.
        QTRY_VERIFY2_WITH_TIMEOUT(
            visible("cloud_sync_backoff_banner"),
            qPrintable(textOf("cloud_sync_status_summary") + QStringLiteral(" / failures ")
                       + QString::number(fw::detail::fromVariant<SyncBackoffState>(
                                             container()->snapshot(syncBackoffStateProvider).value)
                                             .consecutiveFailures)),
            30000);
        const QString summary = textOf("cloud_sync_status_summary");
        QVERIFY2(summary.startsWith(QStringLiteral("同步失败 · 等待自动重试（上次成功 ")), qPrintable(summary));
        // Checked on the whole line: the last success may be named in brackets, but not in the
        // words used for a synced state.
        QVERIFY2(!summary.contains(QStringLiteral("已同步")), qPrintable(summary));
        saveShot(QStringLiteral("backup-page-sync-failed-%1x%2").arg(size.width()).arg(size.height()));
        // The sidebar belongs to the desktop layout, so the narrow row ends here.
        if (size.width() < 1000)
            return;
        m_parts.scope->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(screens::shownOnScreen(item("desktop-sidebar")));
        QTRY_COMPARE(textOf("desktop-nav-sync-label"), QStringLiteral("WebDAV · 同步失败"));
        saveShot(QStringLiteral("sidebar-sync-failed-1280x800"));
    }

    // A manual 立即同步 against the same unreachable peer: beside its toast
    // the card's header and the sidebar read as failed, never as synced,
    // until a run ends with an outcome.
    void aFailedManualSyncReadsAsFailedOnTheCardAndInTheSidebar()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        sync::WebDavConfig config =
            sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(port),
                                                         .username = m_peer.user,
                                                         .password = m_peer.password});
        config.remoteDirectory = uniqueDirectory(QStringLiteral("manual-failing"));
        runVoid(service()->cloudSettings().saveWebDavConfig(config));
        runVoid(service()->cloudSettings().setCloudBackend(sync::CloudBackendType::webdav));
        // A cursor of an hour ago, as in the start-up case, but without a trigger and a restart:
        // the failing run is started by the button alone.
        sync::LocalSyncCursor cursor;
        cursor.lastSyncedRevision = 4;
        cursor.lastSyncedDataSha256 = QString(64, QLatin1Char('a'));
        cursor.lastSyncedAtMs = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
        cursor.targetFingerprint = config.targetFingerprint();
        runVoid(service()->syncEngine().saveSyncCursor(cursor));
        openBackupPage();
        QTRY_VERIFY_WITH_TIMEOUT(textOf("cloud_sync_status_summary").startsWith(QStringLiteral("已同步 · ")), 10000);

        click("cloud_sync_now_button");
        // The text differs from that of the start-up failure: it points to the button and promises
        // no retry, which agrees with the missing back-off banner below.
        QTRY_VERIFY2_WITH_TIMEOUT(textOf("cloud_sync_status_summary")
                                      .startsWith(QStringLiteral("同步失败 · 可点击「立即同步」重试（上次成功 ")),
                                  qPrintable(textOf("cloud_sync_status_summary")), 30000);
        QVERIFY(!visible("cloud_sync_backoff_banner"));
        saveShot(QStringLiteral("backup-page-manual-sync-failed-1280x800"));
        m_parts.scope->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(screens::shownOnScreen(item("desktop-sidebar")));
        QTRY_COMPARE(textOf("desktop-nav-sync-label"), QStringLiteral("WebDAV · 同步失败"));
    }

    void deletingTheConflictArchiveFromItsRowRemovesTheBanner()
    {
        const QString directory = uniqueDirectory(QStringLiteral("delete"));
        OtherDevice other;
        backup::BackupPageNotifier* model = meetConflictAt(directory, other);
        QVERIFY(model);
        click("cloud_sync_now_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("conflict_resolve_later_button"), 30000);
        click("conflict_resolve_later_button");
        QTRY_VERIFY(!visible("conflict_resolve_later_button"));
        QTRY_VERIFY(visible("cloud_sync_conflict_banner"));
        // Copied out of the state before the deletion, because the pending outcome is gone
        // afterwards and the name is still needed for the last checks.
        const std::optional<QString> archive = model->actionState().pendingConflictOutcome->conflictFileName;
        QVERIFY(archive && archive->startsWith(QStringLiteral("conflict_")));
        QTRY_VERIFY_WITH_TIMEOUT(item(key("local_delete_", *archive).constData()), 10000);
        // The row of the protection archive is marked as such, so the user can see what the file
        // is before deleting it.
        QVERIFY(item(key("local_backup_item_", *archive).constData())->property("conflictBadge").toBool());

        m_scrollBeforeClick = true;
        click(key("local_delete_", *archive).constData());
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已删除本地备份：") + *archive, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!visible("cloud_sync_conflict_banner"), 10000);
        // Without its archive the conflict is no longer pending: the state is emptied too, and the
        // banner is not merely hidden.
        QVERIFY(!model->actionState().pendingConflictOutcome);
        QVERIFY(!archivesIn(backupsFolder()).contains(*archive));
        m_scrollBeforeClick = false;
        runVoid(other.database->close());
    }

    void aBlankDeviceNameStaysOnTheRenamePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void aBlankDeviceNameStaysOnTheRenamePage()
    {
        QFETCH(QSize, size);
        restartAt(size.width(), size.height());
        openBackupPage();
        click("backup_open_strategy_sheet_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("edit_sync_device_name_button"), 10000);
        // The name in use before the test, which the refused save has to leave as it is.
        const QString before = run(service()->cloudSettings().getCloudSyncSettings()).deviceName();
        click("edit_sync_device_name_button");
        QTRY_VERIFY_WITH_TIMEOUT(visible("sync_device_name_input"), 5000);
        // The field takes the focus by itself when its page opens, so that typing can begin at
        // once. Waiting for it also keeps the text below from being typed too early.
        QTRY_VERIFY_WITH_TIMEOUT(item("sync_device_name_input")->hasActiveFocus(), 5000);
        replaceText("sync_device_name_input", QStringLiteral("   "));
        click("save_sync_device_name_button");
        QTRY_COMPARE(message(), QStringLiteral("设备名称不能为空"));
        QVERIFY(visible("sync_device_name_input"));
        // The three blanks stay as they were typed, so the page neither trims the field nor puts
        // the old name back while it refuses.
        QCOMPARE(textOf("sync_device_name_input"), QStringLiteral("   "));
        QCOMPARE(run(service()->cloudSettings().getCloudSyncSettings()).deviceName(), before);
        saveShot(QStringLiteral("backup-strategy-rename-%1x%2").arg(size.width()).arg(size.height()));
        replaceText("sync_device_name_input", QStringLiteral("书房电脑"));
        click("save_sync_device_name_button");
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("已更新本机标识：书房电脑"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!visible("sync_device_name_input"), 5000);
        // The stored name and the row of the sheet are both checked, since the message alone would
        // not show that either has changed.
        QCOMPARE(run(service()->cloudSettings().getCloudSyncSettings()).deviceName(), QStringLiteral("书房电脑"));
        QTRY_COMPARE(item("edit_sync_device_name_button")->property("valueText").toString(),
                     QStringLiteral("书房电脑"));
    }

private:
    // The quick sheet and the 我的 card, outside the desktop layout (the
    // override off), with the quick entries switched on.

    // Lays the screens out as outside the desktop and turns both quick
    // entries on, with `backend` selected.
    void narrowWithQuickEntries(sync::CloudBackendType backend)
    {
        // With the override off, even the window of 1280 px is laid out as outside the desktop,
        // which lets the wide row show the quick entries as well.
        m_parts.adaptive->setDesktopOverride(false);
        // Read first and written back as a changed copy, so the settings not named in the change
        // keep their stored values.
        sync::CloudSyncSettings settings = run(service()->cloudSettings().getCloudSyncSettings());
        sync::CloudSyncSettingsChange change;
        change.backend = backend;
        change.explicitBackend = true;
        change.showHomeQuickEntry = true;
        change.showMeQuickEntry = true;
        runVoid(service()->cloudSettings().saveCloudSyncSettings(settings.copyWith(change)));
    }
    // Saves the connection and leaves the choice of the backend to narrowWithQuickEntries(). A
    // case that skips this call gets a backend that is chosen but incomplete.
    void saveWebDavTo(const QString& directory)
    {
        sync::WebDavConfig config = sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = m_peer.url(), .username = m_peer.user, .password = m_peer.password});
        config.remoteDirectory = directory;
        runVoid(service()->cloudSettings().saveWebDavConfig(config));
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
        // Standard output alone, which is the server's answer. It is empty when curl could not get
        // one.
        return p.readAllStandardOutput();
    }
    // A drag down from the sheet's handle in `steps` moves of `dy` px,
    // `pauseMs` apart.
    void dragSheet(int steps, int dy, int pauseMs)
    {
        QQuickItem* sheet = item("quick_sheet_swipe_area");
        QVERIFY(sheet);
        // The drag starts in the middle of the sheet, 8 px below its upper edge, where the handle
        // is.
        QPoint at = sheet->mapToScene(QPointF(sheet->width() / 2, 8)).toPoint();
        // The whole way has to stay inside the window. The drags here cover 10 * 3 = 30 px and 6 *
        // 25 = 150 px.
        QVERIFY(at.y() + steps * dy < m_window->height());
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        // Each move carries a time pauseMs after the one before, whatever the
        // machine's load: the sheet reads the speed from the events' times.
        for (int i = 0; i < steps; ++i) {
            at.ry() += dy;
            // The third argument is the time since the last event. With it, 3 px in 40 ms make 75
            // px a second for the slow drag, and 25 px in 10 ms make 2500 px a second for the
            // fling.
            QTest::mouseMove(m_window, at, pauseMs);
        }
        // Released 1 ms after the last move, so the pointer does not seem to have rested and the
        // speed of the moves still counts.
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at, 1);
    }
    // Null until the shell has made the dialog, so callers test the pointer before they read a
    // property.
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
        // WebDAV is chosen but no connection is saved, so the sheet has to offer the configuration
        // and the local backup in place of a sync.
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
        QVERIFY(waitSettled());
        QVERIFY(item("quick_sheet_status_text"));

        // A cancelled save panel leaves it open and silent.
        click("quick_sheet_export_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(saveDialog() && saveDialog()->property("visible").toBool(), 20000);
        QMetaObject::invokeMethod(saveDialog(), "reject");
        // The button is disabled while the export waits for the panel. Its return shows that the
        // cancelled export has ended, so the missing message is a result and not just early.
        QTRY_VERIFY_WITH_TIMEOUT(
            item("quick_sheet_export_save_button") && item("quick_sheet_export_save_button")->isEnabled(), 10000);
        QVERIFY(waitSettled());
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
        // The connection is saved before the quick entries are shown, so the sheet opens in its
        // configured form with the sync button.
        saveWebDavTo(uniqueDirectory(QStringLiteral("quick")));
        narrowWithQuickEntries(sync::CloudBackendType::webdav);
        QTRY_VERIFY_WITH_TIMEOUT(item("home-quick-sync-button"), 10000);
        click("home-quick-sync-button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("quick_sheet_status_text"), QStringLiteral("WebDAV 已就绪 · 换设备前请先同步"),
                                  10000);

        // Raises the engine's count of running syncs without a real one, which keeps the busy
        // state for as long as the checks need. It has to be lowered once for each raise, or the
        // sheet would stay locked.
        service()->syncEngine().raiseActiveSyncCount();
        QTRY_VERIFY_WITH_TIMEOUT(item("quick_sheet_busy_indicator"), 5000);
        QCOMPARE(textOf("quick_sheet_busy_text"), QStringLiteral("正在执行多端云同步…"));
        // All four are checked by name, since a way left open would let the user leave or start a
        // second action while the data is being synced.
        for (const char* name : {"quick_sheet_open_backup_page", "quick_sheet_sync_now_button",
                                 "quick_sheet_local_backup_button", "quick_sheet_export_save_button"})
            QVERIFY2(!item(name)->isEnabled(), name);
        saveShot(QStringLiteral("quick-sheet-busy-1280x800"));
        // Neither Escape, a tap outside nor a fling dismisses it.
        QTest::keyClick(m_window, Qt::Key_Escape);
        // A point near the upper left corner, away from the sheet at the bottom.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 20));
        dragSheet(6, 25, 10);
        QVERIFY(waitSettled());
        // The same fling closes the sheet when nothing is running, so here it is the busy state
        // that holds it.
        QVERIFY(item("quick_sheet_status_text"));
        service()->syncEngine().lowerActiveSyncCount();
        QTRY_VERIFY_WITH_TIMEOUT(item("quick_sheet_sync_now_button")->isEnabled(), 5000);

        click("quick_sheet_sync_now_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"), QStringLiteral("已推送最新数据至云端"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("quick_sheet_status_text"), 5000);
        // At least one, since the push has given the server a revision and the cursor has recorded
        // it.
        QVERIFY(run(service()->syncEngine().getSyncCursor()).lastSyncedRevision >= 1);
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
        // Taken before the account is added, so the file on the server is behind this device and
        // the two differ when they meet.
        const QByteArray archive = run(service()->archives().createBackupBytes(false)).bytes;
        // This device then moves on alone.
        run(database()->write([](db::Connection& c) {
            test::LedgerBuilder b(c, QDateTime::currentMSecsSinceEpoch());
            return b.account(QStringLiteral("现金"), 1000);
        }));
        // Two calls from the outside in, because MKCOL creates one level and is refused when the
        // parent is missing.
        curl({QStringLiteral("-X"), QStringLiteral("MKCOL"), m_peer.url() + directory + QLatin1Char('/')});
        curl({QStringLiteral("-X"), QStringLiteral("MKCOL"), m_peer.url() + directory + QStringLiteral("/sync/")});
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(archive);
        // curl reads the file by its name while it is still open here. Without the flush the end
        // of the archive could still be in the buffer and be left out of the upload.
        file.flush();
        curl({QStringLiteral("-T"), file.fileName(),
              m_peer.url() + directory + QStringLiteral("/sync/latest_db.zorvel")});
        // Saved after the file is in place, so no sync of the application can find the directory
        // empty first.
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
        // Asks that red outweighs the other two parts and not for one exact value, so the check
        // holds for different shades of the theme.
        QVERIFY2(red.red() > red.green() && red.red() > red.blue(), qPrintable(red.name()));
        saveShot(QStringLiteral("me-quick-card-conflict-%1x%2").arg(size.width()).arg(size.height()));

        // The sync with the local data reports the push, not "冲突已处理".
        click("conflict_use_local_button");
        QTRY_VERIFY(visible("conflict_overwrite_confirm_button"));
        click("conflict_overwrite_confirm_button");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("shell-message-text"), QStringLiteral("已推送最新数据至云端"), 30000);
        // The upload by hand placed only the archive there. The head file is made by the push, so
        // its presence on the server confirms what the message says.
        QVERIFY(curl({m_peer.url() + directory + QStringLiteral("/sync/head.json")}).contains("revision"));
        QTRY_VERIFY_WITH_TIMEOUT(textOf("me-mobile-sync-quick-status").startsWith(QStringLiteral("WebDAV · 已同步 · ")),
                                 10000);
        // The conflict was met and resolved from the card, and the user is still on the page where
        // it began.
        QCOMPARE(m_parts.scope->router()->topPath(), QStringLiteral("/me"));
    }
};

} // namespace

// The test class is declared in this source file, so the meta-object code for its Q_OBJECT has to
// be included here as well. Without that last line the class would not link.
ZM_SCREEN_TEST_MAIN(BackupScreenTest)
#include "backup_screen_test.moc"
