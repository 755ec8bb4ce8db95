// Seeds a profile for the end-to-end run of automatic backups and sync:
// saves the WebDAV configuration given on the command line through the
// backup service, so that its password lands in the desktop keyring of the
// session bus this runs on (the application then reads it from there).
//
//   seed_webdav_profile <server url> <remote directory> <user> <password> [--sync-at-start-and-exit]
//
// With the flag the WebDAV store is also made the one in use, synced at
// every start and exit.
// Uses the application's own data directory (HOME decides where); exits 0
// once the configuration is stored, 1 with the failure's message otherwise.
#include "data/backup/backup_service.h"
#include "data/db/database.h"
#include "data/reminder/reminder_scheduler.h"
#include "data/reminder/reminder_service.h"
#include "platform/secrets/keyring_credential_store.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> seed(QStringList args, int* status)
{
    try {
        std::shared_ptr<zm::db::AppDatabase> database = co_await zm::db::openAppDatabase();
        auto reminders = std::make_shared<zm::reminder::ReminderService>(
            database, std::make_shared<zm::reminder::InMemoryReminderScheduler>());
        zm::backup::ZorvelBackupService service(database, reminders, std::make_shared<zm::files::FileAccess>(), {}, {},
                                                {}, std::make_shared<zm::platform::KeyringCredentialStore>());
        const zm::sync::WebDavConfig config = zm::sync::WebDavConfig::unconfigured().copyWith(
            {.serverUrl = args.at(1), .username = args.at(3), .password = args.at(4), .remoteDirectory = args.at(2)});
        co_await service.cloudSettings().saveWebDavConfig(config);
        if (args.size() > 5 && args.at(5) == QStringLiteral("--sync-at-start-and-exit")) {
            const zm::sync::CloudSyncSettings settings = co_await service.cloudSettings().getCloudSyncSettings();
            const zm::sync::CloudSyncSettings chosen = settings.copyWith(
                {.backend = zm::sync::CloudBackendType::webdav, .syncOnExit = true, .syncOnStartup = true});
            co_await service.cloudSettings().saveCloudSyncSettings(chosen);
        }
        co_await database->close();
        *status = 0;
    } catch (const zm::Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.message().toUtf8().constData());
        *status = 1;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelmoor"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 && !(args.size() == 6 && args.at(5) == QStringLiteral("--sync-at-start-and-exit"))) {
        std::fprintf(stderr,
                     "usage: seed_webdav_profile <server url> <remote directory> <user> <password> "
                     "[--sync-at-start-and-exit]\n");
        return 2;
    }
    int status = 1;
    QTimer::singleShot(0, &app, [&] { seed(args, &status); });
    app.exec();
    return status;
}
