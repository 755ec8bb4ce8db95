// Seeds a profile for the voice bookkeeping end-to-end run, through the
// application's services over its own database and the desktop keyring of
// the session bus this runs on: the account 微信 and the category 餐饮, the
// learned rule 午饭 → 餐饮 and 微信, the custom speech engine on the given
// transcription endpoint with the key "sk-v", and the capture settings with
// the add button's long press on and automatic confirmation as asked.
//
//   seed_voice_profile <endpoint url> <on|off>
//
// Uses the application's own data directory (HOME decides where); exits 0
// once everything is stored, 1 with the failure's message otherwise, 2 on
// wrong arguments.
#include "data/auto_bill/auto_bill_service.h"
#include "data/db/database.h"
#include "data/recognition/ocr_service.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "platform/secrets/keyring_credential_store.h"
#include "support/ledger_builder.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> seedVoice(QStringList args, int* status)
{
    try {
        std::shared_ptr<zm::db::AppDatabase> database = co_await zm::db::openAppDatabase();
        const auto ids = co_await database->write([](zm::db::Connection& c) {
            zm::test::LedgerBuilder b(c);
            const qint64 meals = b.category(zm::ledger::kDefaultBookId, QStringLiteral("餐饮"));
            const qint64 wechat = b.account(QStringLiteral("微信"), 100000);
            return std::pair{meals, wechat};
        });
        zm::fw::AppScope scope(QList<zm::fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/none.qml")));
        zm::fw::ScreenInputs::injectDatabase(scope.container(), database);
        scope.container()->setState(
            zm::backupCredentialStoreProvider,
            std::shared_ptr<zm::platform::CredentialStore>(std::make_shared<zm::platform::KeyringCredentialStore>()));
        const zm::capture::AutoBillServicePtr service =
            co_await scope.container()->read(zm::capture::autoBillServiceProvider);
        const zm::capture::OcrServicePtr ocr = co_await scope.container()->read(zm::capture::ocrServiceProvider);

        co_await service->configuration().saveRule(
            QStringLiteral("seed-voice-rule"), std::nullopt, QStringLiteral("午饭"),
            zm::auto_bill::AutoMapInfo(ids.second, ids.first, 1, 0, std::nullopt, std::nullopt, true));
        zm::recognition::SpeechEngineConfig engine;
        engine.mode = zm::recognition::SpeechEngineMode::customHttp;
        engine.endpointUrl = args.at(1);
        engine.model = QStringLiteral("whisper-1");
        engine.apiKey = QStringLiteral("sk-v");
        co_await ocr->saveSpeechConfig(QStringLiteral("seed-voice-engine"), engine);
        zm::auto_bill::AutoBillSettingsChanges changes;
        changes.voiceLongPressQuickRecord = true;
        changes.voiceAutoConfirmWhenComplete = args.at(2) == QStringLiteral("on");
        co_await service->configuration().saveSettings(QStringLiteral("seed-voice-settings"),
                                                       zm::auto_bill::AutoBillSettings().copyWith(changes));
        co_await database->close();
        *status = 0;
    } catch (const zm::Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.message().toUtf8().constData());
        *status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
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
    if (args.size() != 3 || (args.at(2) != QStringLiteral("on") && args.at(2) != QStringLiteral("off"))) {
        std::fprintf(stderr, "usage: seed_voice_profile <endpoint url> <on|off>\n");
        return 2;
    }
    int status = 1;
    QTimer::singleShot(0, &app, [&] { seedVoice(args, &status); });
    app.exec();
    return status;
}
