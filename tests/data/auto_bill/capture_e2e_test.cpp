// A phone's two reports of one bank text reach the service over the
// automation channel: the channel-backed bridge takes them from a host
// stand-in on the messenger and the service ingests them into a fresh
// profile's database. With ZM_CAPTURE_E2E_OUT set the file is left there
// for tests/host/capture_e2e.sh, which reads it with sqlite3, sha256sum and
// python3.
#include "data/auto_bill/auto_bill_service.h"

#include "support/local_time.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::auto_bill;
using embedding::ChannelSide;
using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodReply;
using embedding::MethodResult;

namespace {

EncodableValue capturedEvent(const char* captureId, qint64 at)
{
    EncodableMap m;
    m.emplace_back(EncodableValue("packageName"), EncodableValue("com.android.mms"));
    m.emplace_back(EncodableValue("rawText"),
                   EncodableValue("【招商银行】您账户1234于12月25日10:30在星巴克消费人民币35.00元，余额1,000.00元。"));
    m.emplace_back(EncodableValue("capturedAtMs"), EncodableValue(at));
    m.emplace_back(EncodableValue("channel"), EncodableValue("notification"));
    m.emplace_back(EncodableValue("captureId"), EncodableValue(captureId));
    return EncodableValue(std::move(m));
}

} // namespace

TEST(CaptureEndToEndTest, APhonesTwoReportsOfOneBankTextMakeOneDraft)
{
    ScopedTimeZone zone("Asia/Shanghai");
    ASSERT_EQ(localMs(2026, 12, 25, 10, 31, 1), 1798165861000);

    // The host stand-in hands its queue over once.
    embedding::Messenger messenger;
    MethodChannel host(&messenger, embedding::automationChannelName(), ChannelSide::host);
    int consumed = 0;
    host.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        if (call.method != QLatin1String("consumeCapturedEvents")) {
            reply(MethodResult::notImplemented());
            return;
        }
        EncodableList events;
        if (consumed++ == 0)
            events = {capturedEvent("c1", 1798165861000), capturedEvent("c2", 1798165866000)};
        reply(MethodResult::success(EncodableValue(std::move(events))));
    });

    std::shared_ptr<db::AppDatabase> database = await(db::openAppDatabase());
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("data/zorvelmoor.sqlite"));
    auto bridge =
        std::make_shared<MethodChannelAutoBillBridge>(MethodChannel(&messenger, embedding::automationChannelName()));
    {
        AutoBillService service(database, std::make_shared<ledger::LedgerService>(database), bridge, nullptr, {},
                                std::make_shared<platform::InMemoryCredentialStore>());
        const QList<AutoBillIngestOutcome> outcomes = await(service.ingest().ingestCapturedEventsWithOutcomes());
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes[0].kind, AutoBillIngestKind::draftQueued);
        EXPECT_EQ(outcomes[1].kind, AutoBillIngestKind::duplicate);
        EXPECT_EQ(outcomes[1].draftId, outcomes[0].draftId);
        EXPECT_TRUE(await(service.ingest().ingestCapturedEventsWithOutcomes()).isEmpty());
    }
    await(bridge->dispose());
    ASSERT_TRUE(QFile::exists(path));
    await(database->close());
    database.reset();

    const QByteArray out = qgetenv("ZM_CAPTURE_E2E_OUT");
    if (!out.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(out));
        ASSERT_TRUE(QFile::copy(path, QString::fromLocal8Bit(out)));
    }
}

} // namespace zm::test
