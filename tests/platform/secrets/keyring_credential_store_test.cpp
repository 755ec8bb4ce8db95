// The keyring credential store against a real Secret Service: a private
// session bus with gnome-keyring (run_with_keyring.sh starts both, once with
// the keyring and once without it), a temporary HOME.
#include "platform/secrets/keyring_credential_store.h"

#include "data/backup/backup_service.h"
#include "data/db/database.h"
#include "data/db/preferences.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace zm::platform {
namespace {

const QString kPassword = QStringLiteral("Keyring-Pa55 word");

// Skips the test unless the wrapper said which Secret Service is on the bus.
bool inSession(const char* expected) { return qEnvironmentVariable("ZM_SECRET_SERVICE") == QLatin1String(expected); }

// A service name of its own, so runs never see each other's entries.
QString uniqueService() { return QStringLiteral("Zorvelmoor-test-") + QUuid::createUuid().toString(QUuid::Id128); }

sync::WebDavConfig configured()
{
    return sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("https://dav.example.com/dav"),
                                                        .username = QStringLiteral("alice"),
                                                        .password = kPassword});
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the directory that holds the bytes.
QStringList filesHolding(const QString& directory, const QByteArray& bytes)
{
    QStringList out;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (readFile(file).contains(bytes))
            out << file;
    }
    return out;
}

struct ServiceFixture {
    explicit ServiceFixture(std::shared_ptr<sync::CredentialStore> store)
    {
        database = db::openDatabaseFile(path);
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, nullptr, backup::ZorvelBackupService::HttpClientFactory(),
            backup::ZorvelBackupService::DirectoryProvider(), backup::ZorvelBackupService::DirectoryProvider(),
            std::move(store));
    }
    ~ServiceFixture()
    {
        service.reset();
        if (database)
            test::await(database->close());
    }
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
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), QString());
    test::await(store.storeSecret(QStringLiteral("ref-a"), kPassword));
    test::await(store.storeSecret(QStringLiteral("ref-b"), QStringLiteral("other")));
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), kPassword);
    test::await(store.storeSecret(QStringLiteral("ref-a"), QStringLiteral("replaced")));
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), QStringLiteral("replaced"));
    test::await(store.deleteSecret(QStringLiteral("ref-a")));
    test::await(store.deleteSecret(QStringLiteral("ref-a"))); // a missing entry is no error
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-a"))), QString());
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("ref-b"))), QStringLiteral("other"));
    test::await(store.deleteSecret(QStringLiteral("ref-b")));
}

TEST(KeyringCredentialStoreTest, TheServiceKeepsThePasswordInTheKeyringOnly)
{
    if (!inSession("present"))
        GTEST_SKIP() << "runs on the keyring's bus (tests/platform/secrets/run_with_keyring.sh)";
    auto store = std::make_shared<KeyringCredentialStore>(uniqueService());
    ServiceFixture f(store);
    test::await(f.service->saveWebDavConfig(configured()));
    const QString doc = f.row().value_or(QString());
    EXPECT_TRUE(doc.contains(QStringLiteral("\"password_ref\":\"zorvelmoor-webdav-"))) << doc.toStdString();
    EXPECT_FALSE(doc.contains(kPassword));
    EXPECT_EQ(test::await(f.service->getWebDavConfig()).password, kPassword);

    // A legacy document: the password moves into the keyring on first read.
    test::await(f.database->write([](db::Connection& c) {
        db::writePreference(
            c, db::prefs::backupWebDavConfig,
            QStringLiteral("{\"server_url\":\"https://h\",\"username\":\"u\",\"password\":\"%1\"}").arg(kPassword));
    }));
    EXPECT_EQ(test::await(f.service->getWebDavConfig()).password, kPassword);
    EXPECT_FALSE(f.row().value_or(QString()).contains(kPassword));

    test::await(f.database->close());
    f.database.reset();
    // Neither the database files nor the keyring's own files (encrypted)
    // hold the password in clear.
    EXPECT_EQ(filesHolding(f.dir.path(), kPassword.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(QDir::homePath(), kPassword.toUtf8()), QStringList());
}

TEST(NoSecretServiceTest, SaveFailsAndWritesNothing)
{
    if (!inSession("absent"))
        GTEST_SKIP() << "runs on a bus without a Secret Service (tests/platform/secrets/run_with_keyring.sh)";
    auto store = std::make_shared<KeyringCredentialStore>(uniqueService());
    EXPECT_FAILURE(test::await(store->storeSecret(QStringLiteral("ref"), kPassword)), storageUnavailable,
                   "系统凭据存储不可用，无法安全保存密码");
    EXPECT_EQ(test::await(store->readSecret(QStringLiteral("ref"))), QString());

    ServiceFixture f(store);
    EXPECT_FAILURE(test::await(f.service->saveWebDavConfig(configured())), storageUnavailable,
                   "系统凭据存储不可用，无法安全保存密码");
    EXPECT_EQ(f.row(), std::nullopt);
    // With no secret to keep, an unconfigured save still works.
    test::await(f.service->saveWebDavConfig(sync::WebDavConfig::unconfigured()));
    EXPECT_FALSE(test::await(f.service->getWebDavConfig()).isConfigured());
    test::await(f.database->close());
    f.database.reset();
    EXPECT_EQ(filesHolding(f.dir.path(), kPassword.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(QDir::homePath(), kPassword.toUtf8()), QStringList());
}

} // namespace
} // namespace zm::platform
