// The keyring credential store against a real Secret Service: a private
// session bus with gnome-keyring (run_with_keyring.sh starts both, once with
// the keyring and once without it), a temporary HOME.
#include "platform/secrets/keyring_credential_store.h"

#include "data/backup/backup_service.h"
#include "data/archive/zorvel_archive.h"
#include "data/sync/webdav/webdav_backup_target.h"
#include "data/db/database.h"
#include "data/db/preferences.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <gtest/gtest.h>

namespace zm::platform {
namespace {

// The value that the absence checks look for. It has no quote or backslash, so JSON holds it
// unescaped, and a leak into a document, a file or a log line would show exactly these characters.
const QString kPassword = QStringLiteral("Keyring-Pa55 word");

// Skips the test unless the wrapper said which Secret Service is on the bus.
bool inSession(const char* expected) { return qEnvironmentVariable("ZM_SECRET_SERVICE") == QLatin1String(expected); }

// A service name of its own, so runs never see each other's entries.
QString uniqueService() { return QStringLiteral("Zorvelmoor-test-") + QUuid::createUuid().toString(QUuid::Id128); }

// Only these three fields are set; the rest keep what unconfigured() gives them.
sync::WebDavConfig configured()
{
    return sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("https://dav.example.com/dav"),
                                                        .username = QStringLiteral("alice"),
                                                        .password = kPassword});
}

// A file that cannot be opened reads as empty, so webDavPeers() takes a missing peers.env for one
// without entries.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the directory that holds the bytes.
QStringList filesHolding(const QString& directory, const QByteArray& bytes)
{
    QStringList out;
    // Hidden matters here: without it the walk would pass over dot files and dot directories,
    // where programs usually keep their data in a home directory. Subdirectories makes the search
    // cover the whole tree.
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (readFile(file).contains(bytes))
            out << file;
    }
    return out;
}

// Everything Qt's message handler receives while it lives.
struct LogCapture {
    // The handler before this one is kept and put back on destruction. In between, messages go to
    // the list alone and are not passed on.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; }
    // One list for the whole process, since the handler must be a plain function without an
    // object. It is not emptied between captures, so a check also covers what earlier captures in
    // the same run received.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    QtMessageHandler previous = nullptr;
};

// A backup service over a new database file in a temporary directory. The members' order counts:
// path is built from dir, and dir is destroyed last, after the service and the database that use
// the file in it.
struct ServiceFixture {
    explicit ServiceFixture(std::shared_ptr<platform::CredentialStore> store)
    {
        database = db::openDatabaseFile(path);
        // Apart from the database, only the credential store is given; the other arguments are
        // null pointers or default-constructed factories and providers. A test that needs a cloud
        // target has to set the store factories itself.
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, nullptr, backup::ZorvelBackupService::HttpClientFactory(),
            backup::ZorvelBackupService::DirectoryProvider(), backup::ZorvelBackupService::DirectoryProvider(),
            std::move(store));
    }
    ~ServiceFixture()
    {
        // The service goes first, as it works on the database. The pointer is null when a test has
        // already closed and reset the database to search its files, and then there is nothing
        // left to close.
        service.reset();
        if (database)
            test::await(database->close());
    }
    // The WebDAV document as stored, read past the service, so a test sees whether it holds a
    // reference or the password. It is nullopt when nothing was ever saved.
    std::optional<QString> row()
    {
        return test::await(
            database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::backupWebDavConfig); }));
    }
    test::TempDir dir;
    QString path = dir.file(QStringLiteral("keyring.sqlite"));
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<backup::ZorvelBackupService> service;
};

TEST(KeyringCredentialStoreTest, StoresReadsReplacesAndDeletes)
{
    if (!inSession("present"))
        GTEST_SKIP() << "runs on the keyring's bus (tests/platform/secrets/run_with_keyring.sh)";
    KeyringCredentialStore store(uniqueService());
    // The service name is new, so nothing can be stored under it yet: a missing entry reads as an
    // empty string and is no failure.
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), QString());
    test::await(store.storeSecret(QStringLiteral("ref-a"), kPassword));
    // A second reference under the same service name. It is left alone while ref-a is replaced and
    // deleted, and has to keep its value through both.
    test::await(store.storeSecret(QStringLiteral("ref-b"), QStringLiteral("other")));
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), kPassword);
    test::await(store.storeSecret(QStringLiteral("ref-a"), QStringLiteral("replaced")));
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), QStringLiteral("replaced"));
    test::await(store.deleteSecret(QStringLiteral("ref-a")));
    test::await(store.deleteSecret(QStringLiteral("ref-a"))); // a missing entry is no error
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), QString());
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-b"))), QStringLiteral("other"));
    // The keyring outlives the store object, so the test removes its last entry itself.
    test::await(store.deleteSecret(QStringLiteral("ref-b")));
}

TEST(KeyringCredentialStoreTest, TheServiceKeepsThePasswordInTheKeyringOnly)
{
    if (!inSession("present"))
        GTEST_SKIP() << "runs on the keyring's bus (tests/platform/secrets/run_with_keyring.sh)";
    auto store = std::make_shared<KeyringCredentialStore>(uniqueService());
    ServiceFixture f(store);
    // Installed before the first save, so the log check further down covers the save, both reads
    // and the move of the legacy password.
    LogCapture log;
    test::await(f.service->cloudSettings().saveWebDavConfig(configured()));
    const QString doc = f.row().value_or(QString());
    EXPECT_TRUE(doc.contains(QStringLiteral("\"password_ref\":\"zorvelmoor-webdav-"))) << doc.toStdString();
    EXPECT_FALSE(doc.contains(kPassword));
    // The document has just been shown to lack the password, so this value can only come from
    // following the reference into the keyring.
    EXPECT_EQ(test::await(f.service->cloudSettings().getWebDavConfig()).password, kPassword);

    // A legacy document: the password moves into the keyring on first read.
    test::await(f.database->write([](db::Connection& c) {
        // Overwrites the row directly, as the service itself would not write the password in
        // clear. The value goes into the JSON text as it is, which works because it needs no
        // escaping.
        db::writePreference(
            c, db::prefs::backupWebDavConfig,
            QStringLiteral("{\"server_url\":\"https://h\",\"username\":\"u\",\"password\":\"%1\"}").arg(kPassword));
    }));
    EXPECT_EQ(test::await(f.service->cloudSettings().getWebDavConfig()).password, kPassword);
    // The returned config cannot prove the move, since the password would be the same if it were
    // still read from the document. Only the stored row tells, and only after the read above.
    EXPECT_FALSE(f.row().value_or(QString()).contains(kPassword));
    EXPECT_FALSE(LogCapture::lines().join(QLatin1Char('\n')).contains(kPassword));

    // Closed before the search, so the files are in their final state. The reset keeps the
    // fixture's destructor from closing the database a second time.
    test::await(f.database->close());
    f.database.reset();
    // Neither the database files nor the keyring's own files (encrypted)
    // hold the password in clear.
    EXPECT_EQ(filesHolding(f.dir.path(), kPassword.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(QDir::homePath(), kPassword.toUtf8()), QStringList());
}

// The S3 secret likewise: the document holds its reference only, the keyring
// the secret, and no file of the profile or the home holds it in clear.
TEST(KeyringCredentialStoreTest, TheServiceKeepsTheS3SecretInTheKeyringOnly)
{
    if (!inSession("present"))
        GTEST_SKIP() << "runs on the keyring's bus (tests/platform/secrets/run_with_keyring.sh)";
    const QString secret = QStringLiteral("wJalrXUtnFEMI-K7MDENG-bPxRfiCYEXAMPLEKEY");
    auto store = std::make_shared<KeyringCredentialStore>(uniqueService());
    ServiceFixture f(store);
    const sync::S3Config config =
        sync::S3Config::unconfigured().copyWith({.endpoint = QStringLiteral("http://127.0.0.1:9000"),
                                                 .bucket = QStringLiteral("zorvel-test"),
                                                 .accessKeyId = QStringLiteral("AKIDEXAMPLE"),
                                                 .secretAccessKey = secret});
    test::await(f.service->cloudSettings().saveS3Config(config));
    // Read directly, because the fixture's row() returns the WebDAV document and not this one.
    const QString doc = test::await(f.database->read([](db::Connection& c) {
                            return db::readPreference(c, db::prefs::backupS3Config);
                        })).value_or(QString());
    EXPECT_TRUE(doc.contains(QStringLiteral("\"secret_access_key_ref\""))) << doc.toStdString();
    EXPECT_FALSE(doc.contains(secret));
    // The reference in the document leads back to the full secret.
    EXPECT_EQ(test::await(f.service->cloudSettings().getS3Config()).secretAccessKey, secret);

    test::await(f.database->close());
    f.database.reset();
    EXPECT_EQ(filesHolding(f.dir.path(), secret.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(QDir::homePath(), secret.toUtf8()), QStringList());
}

// The WebDAV peers of the CTest fixture (tests/peers/webdav_peers.py), or
// none when they are not running.
QHash<QString, QString> webDavPeers()
{
    QHash<QString, QString> values;
    // With ZM_PEERS_DIR unset the path becomes /peers.env; a file that is not there gives empty
    // text, and so no peers.
    const QByteArray text = readFile(qEnvironmentVariable("ZM_PEERS_DIR") + QStringLiteral("/peers.env"));
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Splits at the first equals sign, so a value may contain more of them: "password=a=b"
        // gives the key "password" and the value "a=b". Lines without the sign, or with nothing
        // before it, are skipped.
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    // The test builds its server address from the "digest" entry, so a file without it counts as
    // no peers at all.
    return values.contains(QStringLiteral("digest")) ? values : QHash<QString, QString>();
}

// The whole path under the keyring, against Apache with digest ETags: save,
// connection test, an archive written through the cached target. With
// ZM_E2E_DIR set the database is left there for a look by hand.
TEST(KeyringCredentialStoreTest, EndToEndSaveTestAndUploadAnArchive)
{
    if (!inSession("present"))
        GTEST_SKIP() << "runs on the keyring's bus (tests/platform/secrets/run_with_keyring.sh)";
    const QHash<QString, QString> peers = webDavPeers();
    if (peers.isEmpty())
        GTEST_SKIP() << "needs the WebDAV peers (ZM_PEERS_DIR)";
    auto store = std::make_shared<KeyringCredentialStore>(uniqueService());
    ServiceFixture f(store);
    const QString keep = qEnvironmentVariable("ZM_E2E_DIR");
    if (!keep.isEmpty()) {
        // The fixture has already opened its temporary database. It is closed before database and
        // service are replaced by ones on the file to be kept.
        test::await(f.database->close());
        QDir().mkpath(keep);
        // Drops the file of an earlier run, so that the test begins with an empty database; if
        // there is none, remove() just returns false.
        QFile::remove(keep + QStringLiteral("/e2e.sqlite"));
        // The path must follow the switch, because the printed line and the final search both use
        // it.
        f.path = keep + QStringLiteral("/e2e.sqlite");
        f.database = db::openDatabaseFile(f.path);
        f.service = std::make_unique<backup::ZorvelBackupService>(
            f.database, nullptr, nullptr, backup::ZorvelBackupService::HttpClientFactory(),
            backup::ZorvelBackupService::DirectoryProvider(), backup::ZorvelBackupService::DirectoryProvider(), store);
    }
    // Set after the possible replacement of the service above; set earlier, the factories would be
    // lost with the old one.
    f.service->cloudSettings().setCloudStoreFactories(sync::webDavStoreFactories());
    sync::WebDavConfig config = sync::WebDavConfig::unconfigured();
    config.serverUrl = QStringLiteral("http://127.0.0.1:") + peers.value(QStringLiteral("digest"));
    config.username = peers.value(QStringLiteral("user"));
    config.password = peers.value(QStringLiteral("password"));
    // The first 8 of the id's 32 hex digits make a directory for this run, as in "/e2e-1a2b3c4d".
    // The listing below expects exactly one archive, which leftovers of other runs would upset.
    config.remoteDirectory = QStringLiteral("/e2e-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    LogCapture log;
    test::await(f.service->cloudSettings().saveWebDavConfig(config));
    // Tests the config as read back, not the local one, so the password used for the connection
    // has been through the keyring.
    test::await(
        f.service->cloudSettings().testWebDavConnection(test::await(f.service->cloudSettings().getWebDavConfig())));

    // An archive of more than 300 KiB: one incompressible bill image.
    QByteArray image(320 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run. Random bytes hardly compress, so the 327,680
    // bytes of the image keep the archive above the 307,200 asserted below; a plain image could
    // shrink far under it.
    QRandomGenerator generator(59);
    for (char& byte : image)
        byte = char(generator.generate() & 0xff);
    const archive::PackedZorvelBackup packed = archive::packZorvelArchive(
        1709622489500, true, archive::SnapshotRows{}, {{QStringLiteral("attachments/receipt.jpg"), image}});
    ASSERT_GE(packed.bytes.size(), 300 * 1024);
    std::shared_ptr<sync::CloudBackupStore> target = test::await(f.service->cloudSettings().getWebDavTarget());
    const QString name = QStringLiteral("backup_20240305_152809.zorvel");
    const backup::BackupFileMetadata written = test::await(target->writeBackup(name, packed.bytes));
    EXPECT_EQ(written.sizeBytes, packed.bytes.size());
    const std::vector<backup::BackupFileMetadata> listed = test::await(target->listBackups());
    // An assertion that ends the test, since front() on an empty list is undefined.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().fileName, name);
    EXPECT_EQ(listed.front().sizeBytes, packed.bytes.size());
    const QByteArray back = test::await(target->readBackup(name));
    // Unpacking verifies the downloaded bytes, and the equal manifest shows that they are the
    // archive that was sent.
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(back).manifest, packed.manifest);
    EXPECT_FALSE(LogCapture::lines().join(QLatin1Char('\n')).contains(config.password));
    if (!keep.isEmpty()) {
        std::printf("e2e: server %s directory %s archive %s (%lld bytes) database %s\n", qPrintable(config.serverUrl),
                    qPrintable(config.remoteDirectory), qPrintable(name), static_cast<long long>(packed.bytes.size()),
                    qPrintable(f.path));
    }
    test::await(f.database->close());
    f.database.reset();
    // The directory of the database in use: the temporary one, or ZM_E2E_DIR when that is set.
    EXPECT_EQ(filesHolding(QFileInfo(f.path).absolutePath(), config.password.toUtf8()), QStringList());
}

TEST(NoSecretServiceTest, SaveFailsAndWritesNothing)
{
    if (!inSession("absent"))
        GTEST_SKIP() << "runs on a bus without a Secret Service (tests/platform/secrets/run_with_keyring.sh)";
    auto store = std::make_shared<KeyringCredentialStore>(uniqueService());
    // Without a Secret Service, storing must fail with this code and message, and must not fall
    // back to another place.
    EXPECT_FAILURE(test::await(store->storeSecret(QStringLiteral("ref"), kPassword)), storageUnavailable,
                   "系统凭据存储不可用，无法安全保存密码");
    // Reading differs from storing here: it gives an empty string, as for a missing entry, and
    // does not fail.
    EXPECT_EQ(test::await(store->readSecret(QStringLiteral("ref"))), QString());

    ServiceFixture f(store);
    LogCapture log;
    EXPECT_FAILURE(test::await(f.service->cloudSettings().saveWebDavConfig(configured())), storageUnavailable,
                   "系统凭据存储不可用，无法安全保存密码");
    // The failed save leaves no row at all, neither one with the password in clear nor one with a
    // reference that leads nowhere.
    EXPECT_EQ(f.row(), std::nullopt);
    // With no secret to keep, an unconfigured save still works.
    test::await(f.service->cloudSettings().saveWebDavConfig(sync::WebDavConfig::unconfigured()));
    // Loading the settings works without a keyring as well.
    EXPECT_FALSE(test::await(f.service->cloudSettings().getWebDavConfig()).isConfigured());
    test::await(f.database->close());
    f.database.reset();
    // The failed attempts must not have left the password in a file or in the log either.
    EXPECT_EQ(filesHolding(f.dir.path(), kPassword.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(QDir::homePath(), kPassword.toUtf8()), QStringList());
    EXPECT_FALSE(LogCapture::lines().join(QLatin1Char('\n')).contains(kPassword));
}

} // namespace
} // namespace zm::platform
