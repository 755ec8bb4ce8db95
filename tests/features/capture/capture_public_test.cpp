// The automation graph as the screens read it, over a real file: the drafts
// count through reloads and failures, the custom rules and the capture log
// signature of their preference rows, the widget summary's triggers, speech
// availability by mode against a host stand-in, and the two hand-over
// queues.
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/quick_entry/pending_shared_payloads.h"
#include "features/framework/screen_inputs.h"
#include "data/db/preferences.h"
#include "data/settings/settings_service.h"
#include "embedding/channels.h"
#include "platform/credential_store.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zm;

namespace {

using auto_bill::AutoBillDraft;
using auto_bill::AutoBillSharedPayload;
using auto_bill::AutoBillSharedPayloadKind;

// Each test gets its own temporary directory, database file and scope. Members are destroyed in
// reverse order, so the scope goes before the database it reads and the directory goes last.
class AutomationProvidersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The account is booked before the container receives the database, so no provider starts
        // from an empty ledger.
        test::buildLedger(database, [](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // Both inputs have to be in place before a test first reads a provider, since the services
        // are built from what the container holds.
        fw::ScreenInputs::injectDatabase(container(), database);
        // The pointer is converted to the interface type by hand, so the value handed over is
        // typed as the credential store interface and not as the in-memory class.
        container()->setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(credentials));
    }
    void TearDown() override
    {
        // The order matters: running work ends first, then the scope with its providers goes, and
        // the database closes last. The result of the wait is dropped, so a container that is
        // still busy at the limit does not fail the test here.
        test::waitUntil([this] { return container()->isIdle(); }, 2000);
        scope.reset();
        test::await(database->close());
    }
    fw::ProviderContainer* container() { return scope->container(); }
    capture::AutoBillServicePtr service() { return test::await(container()->read(capture::autoBillServiceProvider)); }
    // Stores a draft that differs from the others only in its amount. The counter gives the calls
    // the ids draft-1, draft-2 and so on, so two saves in one test do not share an id.
    qint64 saveDraft(qint64 minor)
    {
        AutoBillDraft d;
        d.money = Money::minor(minor);
        d.date = database->clock();
        d.remark = QStringList{QStringLiteral("午餐")};
        return test::await(service()->drafts().saveDraft(QStringLiteral("draft-%1").arg(++m_saves), d));
    }
    // Writes the raw text of a preference row without going through a service, which lets a test
    // store documents a service would refuse to save. The closure holds copies of key and text, so
    // it does not depend on the caller's variables.
    void writePreference(const db::PreferenceKey& key, const QString& text)
    {
        test::await(database->write([key, text](db::Connection& c) { db::writePreference(c, key, text); }));
    }
    // Waits until the writes so far reached every watch and the container
    // is idle again.
    void settle()
    {
        // Delivery comes first because a delivered write can start a recomputation. Checked the
        // other way round, the container could look idle before the write had reached it.
        test::await(database->waitUntilDelivered());
        test::waitUntil([&] { return container()->isIdle(); }, 2000);
    }
    template <typename T>
    T settledValue(const fw::Provider<T>& p)
    {
        // Settling before the read keeps the test from being handed a value that predates its own
        // last write.
        settle();
        return test::await(container()->read(p));
    }

    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<fw::AppScope> scope;
    int m_saves = 0;
};

} // namespace

TEST_F(AutomationProvidersTest, TheDraftCountKeepsTheLastListThroughAFailingReload)
{
    // The callback has nothing to do. The subscription itself spans the saves and the failing
    // reload, so the count is watched the whole time.
    const quint64 handle = container()->listen(capture::autoBillDraftCountProvider.def, [] {});
    // The snapshot is taken without settling: the count has to offer 0 at once, even before the
    // list of drafts has been loaded.
    const fw::ProviderSnapshot first = container()->snapshot(capture::autoBillDraftCountProvider);
    ASSERT_TRUE(first.hasValue);
    EXPECT_EQ(first.value.toInt(), 0);
    for (int i = 1; i <= 3; ++i)
        saveDraft(1000 * i);
    // The whole settled read is repeated, so a count of 1 or 2 on the way is tolerated and the
    // check fails only if 3 is not reached in time.
    EXPECT_TRUE(test::waitUntil([&] { return settledValue(capture::autoBillDraftCountProvider) == 3; }));

    // The drafts' database goes away: the list fails, the count stays.
    auto closed = db::openDatabaseFile(dir.file(QStringLiteral("other.sqlite")));
    // Closing the second database before it is injected makes the next load of the drafts fail,
    // while the fixture's own database stays open with its three drafts.
    test::await(closed->close());
    fw::ScreenInputs::injectDatabase(container(), closed);
    // The error of the list is awaited first. Without this step the 3 checked below could simply
    // be the count from before the reload began, and would prove nothing about the failure.
    EXPECT_TRUE(test::waitUntil([&] {
        return container()->snapshot(capture::autoBillDraftsProvider, false).status == fw::ProviderStatus::error;
    }));
    EXPECT_EQ(settledValue(capture::autoBillDraftCountProvider), 3);
    container()->unlisten(handle);
    // The open database goes back in before TearDown waits for the container to come to rest.
    fw::ScreenInputs::injectDatabase(container(), database);
}

TEST_F(AutomationProvidersTest, CustomRulesAndTheCaptureSignatureFollowTheirRows)
{
    // Both providers are subscribed before any row exists, so the values below come from following
    // the writes and not from a first read after them.
    const quint64 rules = container()->listen(capture::customRegexRulesProvider.def, [] {});
    const quint64 sig = container()->listen(capture::autoBillRecentCapturesSigProvider.def, [] {});
    // A missing row is a valid state for both: no rules, and a signature of 0.
    EXPECT_TRUE(settledValue(capture::customRegexRulesProvider).isEmpty());
    EXPECT_EQ(settledValue(capture::autoBillRecentCapturesSigProvider), 0);

    // The first text is not valid JSON, the second is valid but has no customRegexRules key. Both
    // must give an empty list and not an error; the streamed text tells which of them failed.
    for (const char* text : {"{", R"({"enabled":true})"}) {
        writePreference(db::prefs::autoBillSettings, QString::fromUtf8(text));
        EXPECT_TRUE(settledValue(capture::customRegexRulesProvider).isEmpty()) << text;
    }
    // Inside the raw string the doubled backslash is JSON's own escape, so the stored pattern is
    // 工资(\d+)元 with a single backslash.
    writePreference(db::prefs::autoBillSettings,
                    QStringLiteral(R"({"customRegexRules":[{"id":"r1","name":"工资","enabled":true,)"
                                   R"("pattern":"工资(\\d+)元","type":1}]})"));
    EXPECT_EQ(settledValue(capture::customRegexRulesProvider).size(), 1);

    // An empty log is not the same as no log: the row now exists, so its signature must differ
    // from the 0 seen above.
    writePreference(db::prefs::autoBillRecentCaptures, QStringLiteral("[]"));
    const qint64 a = settledValue(capture::autoBillRecentCapturesSigProvider);
    writePreference(db::prefs::autoBillRecentCaptures, QStringLiteral(R"([{"id":"c1"}])"));
    const qint64 b = settledValue(capture::autoBillRecentCapturesSigProvider);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    // One more capture in the log has to move the signature, because a reader that compares
    // signatures would otherwise miss it.
    EXPECT_NE(a, b);
    container()->unlisten(rules);
    container()->unlisten(sig);
}

TEST_F(AutomationProvidersTest, TheWidgetSummaryRecomputesOnItsInputsOnly)
{
    // Counts notifications, not values, so a recomputation shows up here only if the provider
    // reports a change to its listeners.
    int changes = 0;
    const quint64 handle = container()->listen(capture::widgetSnapshotProvider.def, [&] { ++changes; });
    settledValue(capture::widgetSnapshotProvider);
    // Tells whether one write made the summary notify. The first settled read absorbs what earlier
    // steps left behind, so their notifications are not charged to this write. Only a difference
    // is reported: one notification and five give the same answer.
    const auto changedBy = [&](const std::function<void()>& write) {
        settledValue(capture::widgetSnapshotProvider);
        const int before = changes;
        write();
        settledValue(capture::widgetSnapshotProvider);
        return changes != before;
    };
    settings::SettingsService settingsService(database);
    // The badge dots are part of the same settings as the hide switch below, but the summary does
    // not depend on them. A provider that watched the settings as a whole would fail here.
    EXPECT_FALSE(changedBy([&] {
        // The change is expressed as a pair, the settings as read and a copy with only the named
        // fields replaced, so the other fields stay as they were.
        settings::AppSettings s = test::await(settingsService.getSettings());
        settings::AppSettingsChanges c;
        c.showBadgeDots = false;
        test::await(settingsService.changeSettings(QStringLiteral("dots-off"), s, s.copyWith(c)));
    }));
    EXPECT_TRUE(changedBy([&] {
        // A new account and an expense on it are booked directly into the database, so the summary
        // has to learn of them through its watch and not through a service call.
        test::buildLedger(
            database, [](test::LedgerBuilder& b) { b.expense(b.account(QStringLiteral("银行卡")), 2500, b.now()); });
    }));
    EXPECT_TRUE(changedBy([&] { saveDraft(1850); }));
    EXPECT_TRUE(changedBy([&] {
        // The settings are read again because the first change has already been stored. A copy
        // kept from before it would still carry the old value of showBadgeDots.
        settings::AppSettings s = test::await(settingsService.getSettings());
        settings::AppSettingsChanges c;
        c.hideAssetMoney = true;
        test::await(settingsService.changeSettings(QStringLiteral("hide-on"), s, s.copyWith(c)));
    }));
    EXPECT_EQ(settledValue(capture::widgetSnapshotProvider).bookName.isEmpty(), false);
    container()->unlisten(handle);
}

TEST_F(AutomationProvidersTest, SpeechInputFollowsTheModeAndAsksTheRightCapability)
{
    // Both ends of the channel share this messenger: the test plays the host, and the container
    // gets the other end through the provider set below.
    embedding::Messenger messenger;
    embedding::MethodChannel host{&messenger, embedding::speechChannelName(), embedding::ChannelSide::host};
    QStringList asked;
    // Each call is recorded and answered as not implemented. The configured custom engine must
    // still count as available after that answer, while the native one must not.
    host.setMethodCallHandler([&](const embedding::MethodCall& call, embedding::MethodReply reply) {
        asked << call.method;
        reply(embedding::MethodResult::notImplemented());
    });
    container()->setState(capture::hostMessengerProvider, capture::HostMessenger{&messenger});
    const capture::OcrServicePtr ocr = test::await(container()->read(capture::ocrServiceProvider));

    // The field asks is compared as a whole list, so an extra, missing or repeated question to the
    // host fails the case as well as a wrong one.
    struct Case {
        const char* name;
        recognition::SpeechEngineMode mode;
        QString model;
        bool available;
        QStringList asks;
    };
    // The first case expects no question at all: without a model the answer is already no,
    // whatever the host can do.
    const QList<Case> cases{
        {"custom without a model", recognition::SpeechEngineMode::customHttp, QString(), false, {}},
        {"custom configured",
         recognition::SpeechEngineMode::customHttp,
         QStringLiteral("whisper-1"),
         true,
         {QStringLiteral("getWavCaptureCapability")}},
        {"native", recognition::SpeechEngineMode::nativeOffline, QString(), false, {QStringLiteral("getCapability")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        recognition::SpeechEngineConfig config;
        config.mode = c.mode;
        config.endpointUrl = QStringLiteral("https://speech.example.com/v1");
        config.model = c.model;
        // The native engine needs no endpoint, so its configuration is saved without one.
        if (c.mode == recognition::SpeechEngineMode::nativeOffline)
            config.endpointUrl.clear();
        if (c.model.isEmpty() && c.mode == recognition::SpeechEngineMode::customHttp) {
            // An incomplete custom configuration cannot be saved; it is
            // stored as the document a damaged save would leave.
            writePreference(
                db::prefs::speechEngineConfig,
                QStringLiteral(R"({"v":1,"mode":"custom_http","endpointUrl":"https://speech.example.com/v1"})"));
        } else {
            // The counter moves only for configurations that go through the service: the
            // configured custom case is saved as speech-1 and the native one as speech-2.
            test::await(ocr->saveSpeechConfig(QStringLiteral("speech-%1").arg(++n), config));
        }
        // Settling lets the questions caused by the new configuration arrive before the record is
        // cleared. Invalidating then makes the read below compute again, so the list holds the
        // questions of one computation and not of the change before it.
        settle();
        container()->invalidate(capture::speechInputAvailableProvider);
        asked.clear();
        EXPECT_EQ(settledValue(capture::speechInputAvailableProvider), c.available) << c.name;
        EXPECT_EQ(asked, c.asks) << c.name;
    }
}

// The queue needs no database, so a bare container is enough. The sequence number is what tells
// two equal requests apart, and most checks below follow it.
TEST(PendingDraftOpenQueue, PublishesConsumesAndCountsOnAcrossRebuilds)
{
    fw::ProviderContainer container;
    capture::PendingAutoBillDraftOpenNotifier* q = capture::pendingAutoBillDraftOpen(&container);
    using R = capture::AutoBillDraftOpenRequest;

    // A capture id of blanks and a draft id of 0 name nothing to open. The request is dropped
    // without using up a number, as the next one still gets 1.
    q->requestOpen(QStringLiteral("   "), 0);
    EXPECT_EQ(q->state(), R());
    // The id is trimmed before it is published.
    q->requestOpen(QStringLiteral("  c1 "), std::nullopt);
    EXPECT_EQ(q->state(), (R{QStringLiteral("c1"), std::nullopt, 1}));

    q->requestOpen(std::nullopt, 7);
    // The number is read and not assumed, so the checks below are relative: first, then first + 1
    // for the same request made again.
    const qint64 first = q->state().seq;
    q->requestOpen(std::nullopt, 7);
    EXPECT_EQ(q->state(), (R{std::nullopt, 7, first + 1}));
    // A consumer that finishes late with the older number must not clear the newer request,
    // although both ask for draft 7.
    q->consume(first);
    EXPECT_TRUE(q->state().isPending());
    // The matching number clears the request but stays in the state.
    q->consume(first + 1);
    EXPECT_EQ(q->state(), (R{std::nullopt, std::nullopt, first + 1}));

    // Idle: neither a bump nor a consume with the matching seq change it.
    q->bumpIfPending();
    q->consume(first + 1);
    EXPECT_EQ(q->state(), (R{std::nullopt, std::nullopt, first + 1}));
    // This request takes first + 2 and the bump first + 3. Had the bump or the consume in the idle
    // state used a number, the result would be higher.
    q->requestOpen(QStringLiteral("c2"), 12);
    q->bumpIfPending();
    EXPECT_EQ(q->state(), (R{QStringLiteral("c2"), 12, first + 3}));

    // A rebuild resets the visible state but not the counter behind it: the next request gets
    // first + 4, so a number held from before the rebuild cannot match it.
    q->rebuild();
    EXPECT_EQ(q->state(), R());
    q->requestOpen(std::nullopt, 5);
    EXPECT_EQ(q->state().seq, first + 4);
    // The accessor still returns the same notifier after the rebuild, and the provider exposes
    // that notifier's state.
    EXPECT_EQ(capture::pendingAutoBillDraftOpen(&container), q);
    EXPECT_EQ(test::await(container.read(capture::pendingAutoBillDraftOpenProvider)), q->state());
}

TEST(PendingSharedPayloadQueue, MergesTextsAndImagesAndKeepsOthersApart)
{
    // Passing null for the source leaves the field unset, which differs from an empty source.
    const auto text = [](const char* t, const char* source, qint64 at) {
        AutoBillSharedPayload p;
        p.kind = AutoBillSharedPayloadKind::text;
        p.text = QString::fromUtf8(t);
        if (source)
            p.source = QString::fromUtf8(source);
        p.receivedAtMs = at;
        return p;
    };
    const auto image = [](QStringList paths) {
        AutoBillSharedPayload p;
        p.kind = AutoBillSharedPayloadKind::image;
        p.imagePaths = std::move(paths);
        return p;
    };
    fw::ProviderContainer container;
    quick_entry::PendingSharedPayloadNotifier* q = quick_entry::pendingSharedPayloads(&container);

    // Consuming from an empty queue gives no value, and the provider shows the same.
    EXPECT_EQ(q->consume(), std::nullopt);
    EXPECT_EQ(test::await(container.read(quick_entry::pendingSharedPayloadProvider)), std::nullopt);

    q->push(text("", "wx", 1));
    EXPECT_TRUE(q->queue().isEmpty());
    // Neighbouring texts join into one entry with a line break, each trimmed first. Source and
    // time are those of the later text, so sms and 2 replace wx and 1.
    q->push(text(" A ", "wx", 1));
    q->push(text("B", "sms", 2));
    ASSERT_EQ(q->queue().size(), 1);
    EXPECT_EQ(q->queue()[0].text, QStringLiteral("A\nB"));
    EXPECT_EQ(q->queue()[0].source, QStringLiteral("sms"));
    EXPECT_EQ(q->queue()[0].receivedAtMs, 2);
    EXPECT_EQ(test::await(container.read(quick_entry::pendingSharedPayloadProvider)), q->queue()[0]);
    // The rebuild empties the queue, so the next group starts from nothing.
    q->rebuild();

    // Merging looks only at the last entry: B does not join A across the image, which keeps the
    // order of arrival and gives three entries.
    q->push(text("A", nullptr, 1));
    q->push(image({QStringLiteral("p1")}));
    q->push(text("B", nullptr, 2));
    EXPECT_EQ(q->queue().size(), 3);
    q->rebuild();

    q->push(image({QStringLiteral("p1")}));
    // Paths are appended as they come, without removing duplicates, so p1 appears twice.
    q->push(image({QStringLiteral("p2"), QStringLiteral("p1")}));
    ASSERT_EQ(q->queue().size(), 1);
    EXPECT_EQ(q->queue()[0].imagePaths,
              (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p1")}));
    // The merged images leave the queue together, so a second consume finds nothing.
    EXPECT_TRUE(q->consume().has_value());
    EXPECT_EQ(q->consume(), std::nullopt);
}
