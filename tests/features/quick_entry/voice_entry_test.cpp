// Voice bookkeeping from the opener down, over a real ledger file, the
// app-wide container, a scripted speech bridge and a transcription peer on
// 127.0.0.1: the one-at-a-time marker, the inline overlay following its hold
// (too short, the permission prompt, the armed cancel, Escape, the lock, the
// booking with its undo, the hand-over to the sheet), the system
// recogniser's texts, and the sheet's own capture, preflight, cancels,
// restored drafts and prefill mode.
#include "features/quick_entry/voice_opener.h"

#include "data/db/tables/record_table.h"
#include "data/recognition/loopback_chat_server.h"
#include "platform/credential_store.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/shell_messages.h"
#include "support/ledger_builder.h"
#include "support/scripted_speech_bridge.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::quick_entry;

namespace {

// The body the transcription peer answers with. Building it through the JSON library takes care of
// quoting and escaping the text.
QByteArray transcription(const QString& text)
{
    const Json reply = {{"text", text.toStdString()}};
    return QByteArray::fromStdString(reply.dump());
}

// Tests act as the finger through the hold controller and as the host through the bridge, then
// read the outcome from the opener, the result and the stored records. By default the custom
// engine is saved and automatic confirmation is on, but no rule exists, so a test that wants a
// complete bill calls rule() first.
class VoiceEntryTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The builder returns the new ids as a tuple, and std::tie writes them to the two members
        // that rules and checks use later.
        std::tie(food, wechat) = buildLedger(database, [](LedgerBuilder& b) {
            const qint64 meals = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            return std::tuple{meals, b.account(QStringLiteral("微信"))};
        });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // The database, the credential store and the bridge go into the container before any
        // service is read from it, so the services below are built on these and not on real ones.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        scope->container()->setState(capture::speechBridgeProvider, capture::SpeechBridgePtr(bridge));
        messages = new ShellMessages(scope.get());
        // All three questions read the same flag, but changing the flag tells nobody. A test that
        // wants the lock to engage also calls sourceChanged(); one that sets just the flag checks
        // code that asks the lock by itself.
        fw::appLockProbe(scope->container())
            ->setSource({.isLocked = [this] { return locked; },
                         .evaluateEffectiveLocked = [this] { return locked; },
                         .evaluateEffectiveLockedOrAsync = [this]() -> QCoro::Task<bool> { co_return locked; }});
        service = await(scope->container()->read(capture::autoBillServiceProvider));
        ocr = await(scope->container()->read(capture::ocrServiceProvider));
        // The default transcript. With rule() in place its keyword and amount make a complete bill
        // of 35.00.
        server.plan.body = transcription(QStringLiteral("午饭35"));
        opener = VoiceEntryOpener::of(scope.get());
        customEngine();
        settings(true);
        // The saves above make providers recompute. Waiting for idle keeps that work from mixing
        // with the first steps of a test.
        ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }, 5000));
    }
    void TearDown() override
    {
        // Answers whatever the test left held, so that a start or a permission request still
        // waiting can finish before the container goes away.
        bridge->letGo();
        if (opener && opener->sheet())
            opener->sheet()->dismiss();
        // The wait is not asserted: a container that stays busy delays the teardown by three
        // seconds at most and does not fail the test here.
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
        QCoreApplication::processEvents();
        // The container goes first because it was given the database; the database is closed once
        // nothing in the scope can use it any more.
        scope.reset();
        await(database->close());
    }

    // Saves the settings and then waits until the provider shows them. The save alone does not
    // prove that listeners have seen the new value, and a hold started too early could still act
    // on the old one.
    void settings(bool autoConfirm)
    {
        // The running number gives each save an id of its own, so a second save in one test is not
        // taken for a repeat of the first.
        await(service->configuration().saveSettings(
            QStringLiteral("settings-%1").arg(++writes),
            auto_bill::AutoBillSettings().copyWith(
                {.voiceAutoConfirmWhenComplete = autoConfirm, .voiceLongPressQuickRecord = true})));
        waitUntil([this, autoConfirm] {
            // A provider may have no value while it loads, so hasValue is checked before the
            // settings are unpacked.
            const fw::ProviderSnapshot s = scope->container()->snapshot(capture::autoBillSettingsProvider);
            return s.hasValue
                && s.value.value<auto_bill::AutoBillSettings>().voiceAutoConfirmWhenComplete() == autoConfirm;
        });
    }
    // Maps the keyword 午饭 to the fixture's account and category. A transcript of 午饭35 then has
    // everything a booking needs, while 打车35 matches no rule and stays incomplete.
    void rule()
    {
        await(service->configuration().saveRule(
            QStringLiteral("rule-%1").arg(++writes), std::nullopt, QStringLiteral("午饭"),
            auto_bill::AutoMapInfo(wechat, food, 1, 0, std::nullopt, std::nullopt, true)));
    }
    // Points the speech engine at the loopback server, so a capture runs as a recording and its
    // audio is sent there. The key is the one the booking test expects in the authorization
    // header.
    void customEngine()
    {
        recognition::SpeechEngineConfig c;
        c.mode = recognition::SpeechEngineMode::customHttp;
        c.endpointUrl = server.baseUrl() + QStringLiteral("/v1");
        c.model = QStringLiteral("whisper-1");
        c.apiKey = QStringLiteral("sk-v");
        await(ocr->saveSpeechConfig(QStringLiteral("speech-%1").arg(++writes), c));
    }
    // With no custom configuration the system recogniser is used, and a capture starts with
    // startListening instead of startWav.
    void systemEngine() { await(ocr->clearSpeechConfig(QStringLiteral("speech-%1").arg(++writes))); }

    // Starts an opening with a live hold; its result lands in `result`.
    VoiceHoldSessionController* hold()
    {
        // The controller stands for the finger: the test moves it, ends it or cancels it after the
        // opening has begun.
        auto* c = new VoiceHoldSessionController(QRectF(20, 700, 46, 40), scope.get());
        VoiceEntryOpener::Request r;
        r.holdController = c;
        opening(r);
        return c;
    }
    // Starts the opening without waiting for it. It runs up to its first suspension before this
    // returns, so an opening that is refused at once has already set ended.
    void opening(VoiceEntryOpener::Request r)
    {
        // Clears what an earlier opening left, so a loop over several holds does not read the
        // previous answer.
        result.reset();
        ended = false;
        // The lambda captures nothing and takes everything as parameters. The closure is a
        // temporary that dies at the end of this statement, while parameters are copied into the
        // coroutine's frame and outlive every suspension.
        [](VoiceEntryTest* self, VoiceEntryOpener* o, VoiceEntryOpener::Request req) -> QCoro::Task<> {
            const std::optional<bool> got = co_await o->showVoiceRecordSheet(req);
            self->result = got;
            // Set after the result, so a test that waits for ended can read the result right away.
            self->ended = true;
        }(this, opener, std::move(r));
    }
    // False also when no overlay is shown, so it can be polled while the opening is still under
    // way.
    bool listening() const { return opener->overlay() && opener->overlay()->listening(); }
    VoiceRecordSheetNotifier* sheet() const { return opener->sheet(); }
    // Reads the rows from the database itself, so a check that nothing was booked does not depend
    // on any screen state.
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }

    // Declared before the database because the file's path comes from it; members are destroyed in
    // reverse, so the directory outlives the database object.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<ScriptedSpeechBridge> bridge = std::make_shared<ScriptedSpeechBridge>();
    std::unique_ptr<fw::AppScope> scope;
    ShellMessages* messages = nullptr;
    capture::AutoBillServicePtr service;
    capture::OcrServicePtr ocr;
    LoopbackChatServer server;
    VoiceEntryOpener* opener = nullptr;
    qint64 food = 0;
    qint64 wechat = 0;
    int writes = 0;
    bool locked = false;
    // An opening still running and one that ended without an answer both leave the result empty;
    // this flag tells them apart.
    bool ended = false;
    // True after a booking or a bill handed back, false after a cancel, and none when the sheet
    // was dismissed or the opening was refused.
    std::optional<bool> result;
};

} // namespace

TEST_F(VoiceEntryTest, OneOverlayOrSheetAtATime)
{
    opener->openIdleSheet();
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(opener->active());
    // Counts the openings that showed something; the two refused calls below must leave it at 1.
    EXPECT_EQ(opener->openings(), 1);

    // A second call while the sheet shows answers none and shows nothing.
    EXPECT_FALSE(await(opener->showVoiceRecordSheet({})).has_value());
    VoiceHoldSessionController* second = hold();
    // No wait is needed: a refused opening finishes before hold() returns.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(opener->overlay());
    EXPECT_EQ(opener->openings(), 1);
    EXPECT_EQ(bridge->count(QStringLiteral("startWav")), 0);
    second->deleteLater();

    sheet()->dismiss();
    // The marker is cleared by the dismissal itself, without a turn of the event loop, so the next
    // opening can follow at once.
    EXPECT_FALSE(opener->active());
    EXPECT_FALSE(sheet());
}

TEST_F(VoiceEntryTest, AHoldThatAlreadyEndedOrWasCancelledNeverShowsTheOverlay)
{
    // Ended before the opening: the sheet at once (idle, with a preflight).
    auto* done = new VoiceHoldSessionController(QRectF(), scope.get());
    // The hold ends before the opener has seen the controller, as with a quick tap, so there is no
    // finger left for an overlay to follow.
    done->endHold();
    VoiceEntryOpener::Request r;
    r.holdController = done;
    opening(r);
    EXPECT_FALSE(opener->overlay());
    ASSERT_TRUE(sheet());
    EXPECT_FALSE(sheet()->listening());
    sheet()->dismiss();
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    // Dismissing gives no answer, which differs from the false of a cancelled hold checked further
    // down.
    EXPECT_FALSE(result.has_value());

    // Cancelled before the opening: the sheet closes with false after its
    // first frame.
    auto* cancelled = new VoiceHoldSessionController(QRectF(), scope.get());
    cancelled->cancelHold();
    r.holdController = cancelled;
    opening(r);
    // The sheet has to be checked before the wait: it exists for just a moment and closes by
    // itself.
    ASSERT_TRUE(sheet());
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    EXPECT_EQ(result, false);
    EXPECT_FALSE(opener->active());
}

TEST_F(VoiceEntryTest, AReleaseBeforeTheStartRanCancelsBothCapturesAndSaysTooShort)
{
    // The start request stays unanswered until letGo(), which holds the overlay between asking the
    // host to record and knowing that it does.
    bridge->holdStart = true;
    VoiceHoldSessionController* c = hold();
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("startWav")) == 1; }));
    ASSERT_TRUE(opener->overlay());
    EXPECT_EQ(opener->overlay()->statusText(), QStringLiteral("正在聆听… 松开识别，上滑取消"));
    c->endHold();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    EXPECT_FALSE(opener->overlay());
    // A lower bound is enough at this point; the exact number is checked once the late start has
    // been answered.
    EXPECT_GE(bridge->count(QStringLiteral("cancelWav")), 1);
    // The system recogniser is cancelled too, although the custom engine is in use, so neither
    // kind of capture can survive the release.
    EXPECT_EQ(bridge->count(QStringLiteral("cancelListening")), 1);
    EXPECT_EQ(sheet()->infoText(), kVoiceTooShort);
    bridge->letGo();
    // The start that answers late is cancelled on the host, nothing records.
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("cancelWav")) == 2; }));
    // A recording would have to be stopped to yield its audio; it is cancelled instead, so nothing
    // is sent for recognition.
    EXPECT_EQ(bridge->count(QStringLiteral("stopWav")), 0);
    EXPECT_TRUE(records().empty());
}

TEST_F(VoiceEntryTest, ALetGoDuringThePermissionPromptRecordsNothingOnceGranted)
{
    // Without the permission the hold has to ask the host first, and the held request keeps that
    // prompt open while the finger is lifted.
    bridge->wav.permissionGranted = false;
    bridge->holdPermission = true;
    VoiceHoldSessionController* c = hold();
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("permission")) == 1; }));
    c->endHold();
    // The release alone decides nothing while the prompt is open: the overlay stays until the host
    // answers, and only then does the sheet take over.
    EXPECT_TRUE(opener->overlay());
    EXPECT_FALSE(sheet());
    bridge->letGo();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->infoText(), kVoicePermissionGranted);
    // The finger was gone by the time of the grant, so recording now would capture something the
    // user no longer meant to say.
    EXPECT_EQ(bridge->count(QStringLiteral("startWav")), 0);
}

TEST_F(VoiceEntryTest, TheArmedCancelFollowsTheFingerAndAnArmedReleaseClosesWithFalse)
{
    VoiceHoldSessionController* c = hold();
    ASSERT_TRUE(waitUntil([this] { return listening(); }));
    VoiceHoldOverlayNotifier* overlay = opener->overlay();
    // Negative offsets point upwards. At -37 the cancel is armed and at -20 it is not, so the
    // armed state follows the finger back down and does not latch; just the state at the release
    // counts.
    c->updateVerticalOffset(-37);
    EXPECT_TRUE(overlay->cancelArmed());
    EXPECT_EQ(overlay->statusText(), QStringLiteral("松开手指取消本次语音"));
    c->updateVerticalOffset(-20);
    EXPECT_FALSE(overlay->cancelArmed());
    EXPECT_EQ(overlay->statusText(), QStringLiteral("正在聆听… 松开识别，上滑取消"));
    c->updateVerticalOffset(-40);
    c->endHold();
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    // An armed release is a decision by the user, so it ends with false and no sheet, unlike a
    // release that was too short, which opens the sheet with a notice.
    EXPECT_EQ(result, false);
    EXPECT_FALSE(sheet());
    EXPECT_EQ(bridge->count(QStringLiteral("cancelWav")), 1);
    EXPECT_EQ(bridge->count(QStringLiteral("stopWav")), 0);
    EXPECT_TRUE(records().empty());
}

TEST_F(VoiceEntryTest, EscapeAndTheLockCancelTheHold)
{
    // The lambdas take the fixture as an argument because the table is built without captures.
    struct Case {
        const char* name;
        std::function<void(VoiceEntryTest&)> act;
    };
    const std::vector<Case> cases{
        {"Escape",
         [](VoiceEntryTest&) {
             // The key goes to the application object directly, so no window or focus is needed
             // for the overlay to notice it.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &escape);
         }},
        {"lock",
         [](VoiceEntryTest& t) {
             // The flag changes before the notification, since the probe reads it when it is told
             // that its source changed.
             t.locked = true;
             fw::appLockProbe(t.scope->container())->sourceChanged();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row begins unlocked. The notification matters as well, or the probe could keep an
        // earlier answer.
        locked = false;
        fw::appLockProbe(scope->container())->sourceChanged();
        VoiceHoldSessionController* c = hold();
        ASSERT_TRUE(waitUntil([this] { return listening(); }));
        k.act(*this);
        ASSERT_TRUE(waitUntil([this] { return ended; }));
        EXPECT_EQ(result, false);
        // The controller itself must know of the cancel, so that the finger's later release is not
        // taken for a normal end.
        EXPECT_TRUE(c->cancelled());
        EXPECT_FALSE(sheet());
        EXPECT_FALSE(opener->active());
    }
    EXPECT_TRUE(records().empty());
    // Under the lock a hold that got this far records nothing, and the add
    // button asks first.
    EXPECT_TRUE(opener->lockedNow());
    // The last row left the lock on. This hold neither starts a recording nor ends by itself,
    // which is why the test has to cancel it below.
    VoiceHoldSessionController* c = hold();
    // Waiting for idle and draining the events gives a wrongly started capture the time to show
    // up; without that the checks below could pass too early.
    ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
    QCoreApplication::processEvents();
    // The two starts belong to the two rows above; the hold under the lock added none.
    EXPECT_EQ(bridge->count(QStringLiteral("startWav")), 2);
    EXPECT_FALSE(listening());
    c->cancelHold();
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    EXPECT_EQ(result, false);
}

// A permission prompt makes the application inactive: the overlay's hold
// and its start survive that, and the capture runs once the prompt is
// answered; leaving the application while the prompt is up cancels the
// hold, and the late answer starts nothing.
TEST_F(VoiceEntryTest, TheOverlaysPermissionPromptSurvivesInactiveButNotLeavingTheApplication)
{
    fw::AppLifecycle* life = scope->lifecycle();
    bridge->wav.permissionGranted = false;
    struct Case {
        const char* name;
        fw::LifecycleState duringPrompt;
        bool keeps;
    };
    const std::vector<Case> cases{{"inactive", fw::LifecycleState::inactive, true},
                                  {"paused", fw::LifecycleState::paused, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The bridge counts across the whole test, so each row compares with the counts taken
        // before its own hold.
        const int prompts = bridge->count(QStringLiteral("permission"));
        const int starts = bridge->count(QStringLiteral("startWav"));
        bridge->holdPermission = true;
        VoiceHoldSessionController* c = hold();
        ASSERT_TRUE(waitUntil([&] { return bridge->count(QStringLiteral("permission")) == prompts + 1; }));
        // The state changes while the prompt is still unanswered, which is the moment the two rows
        // differ in.
        life->reportStateForTests(k.duringPrompt);
        // Checked without waiting: the state report itself cancels the hold, or leaves it alone.
        EXPECT_EQ(c->cancelled(), !k.keeps);
        // The application is back before the answer arrives, so in the paused row it is the
        // cancelled hold, and not the background, that keeps the late grant from recording.
        life->reportStateForTests(fw::LifecycleState::resumed);
        bridge->letGo();
        if (k.keeps) {
            ASSERT_TRUE(waitUntil([this] { return listening(); }));
            EXPECT_EQ(bridge->count(QStringLiteral("startWav")), starts + 1);
            // The surviving hold is now cancelled by hand, so both rows end with false and share
            // the checks that follow.
            c->cancelHold();
        }
        ASSERT_TRUE(waitUntil([this] { return ended; }));
        EXPECT_EQ(result, false);
        ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(listening());
        EXPECT_FALSE(sheet());
        // Nothing records: a start the late answer still makes is cancelled
        // on the host, and no recording is stopped for its audio.
        EXPECT_LT(bridge->calls.lastIndexOf(QStringLiteral("startWav")),
                  bridge->calls.lastIndexOf(QStringLiteral("cancelWav")));
        // Holds for both rows together, as no capture in this test is ever finished normally.
        EXPECT_EQ(bridge->count(QStringLiteral("stopWav")), 0);
        if (k.keeps)
            EXPECT_EQ(bridge->count(QStringLiteral("startWav")), starts + 1);
    }
    EXPECT_TRUE(records().empty());
}

// The sheet's own capture: a prompt's inactive state cancels nothing, the
// capture then runs; leaving the application or the lock engaging cancels a
// running capture with "已取消本次录音" and the sheet stays open; the lock over
// the review form keeps every value and books nothing.
TEST_F(VoiceEntryTest, TheSheetKeepsItsCaptureThroughAPromptAndCancelsItForTheBackgroundOrTheLock)
{
    fw::AppLifecycle* life = scope->lifecycle();
    // The sheet's first capture has to ask as well, and the answer is held so that the state can
    // change under the open prompt.
    bridge->wav.permissionGranted = false;
    bridge->holdPermission = true;
    opener->openIdleSheet();
    VoiceRecordSheetNotifier* s = sheet();
    // Lets the preflight of the idle sheet finish first, so its outcome cannot interfere with the
    // tap.
    ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
    s->tapMicrophone();
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("permission")) == 1; }));
    life->reportStateForTests(fw::LifecycleState::inactive);
    // The start is still pending and no cancel notice has appeared, so the prompt did not count as
    // leaving.
    EXPECT_TRUE(s->starting());
    EXPECT_EQ(s->infoText(), std::nullopt);
    life->reportStateForTests(fw::LifecycleState::resumed);
    bridge->letGo();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));

    // Every way of leaving is paired with its way back, because the sheet stays open and is used
    // again by the next row.
    struct Case {
        const char* name;
        std::function<void(VoiceEntryTest&)> leave;
        std::function<void(VoiceEntryTest&)> back;
    };
    const std::vector<Case> cases{
        {"background", [](VoiceEntryTest& t) { t.scope->lifecycle()->reportStateForTests(fw::LifecycleState::paused); },
         [](VoiceEntryTest& t) { t.scope->lifecycle()->reportStateForTests(fw::LifecycleState::resumed); }},
        {"lock",
         [](VoiceEntryTest& t) {
             t.locked = true;
             fw::appLockProbe(t.scope->container())->sourceChanged();
         },
         [](VoiceEntryTest& t) {
             t.locked = false;
             fw::appLockProbe(t.scope->container())->sourceChanged();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The first row uses the capture that came through the prompt; that one is cancelled
        // there, so the second row has to start its own.
        if (!s->listening()) {
            s->tapMicrophone();
            ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
        }
        const int cancels = bridge->count(QStringLiteral("cancelWav"));
        k.leave(*this);
        ASSERT_TRUE(waitUntil([s] { return !s->listening(); }));
        EXPECT_EQ(s->infoText(), QStringLiteral("已取消本次录音"));
        EXPECT_TRUE(s->transcript().isEmpty());
        EXPECT_TRUE(s->shown());
        // The same object as before: the sheet was kept, not closed and opened again.
        EXPECT_EQ(sheet(), s);
        // The sheet shows the cancel before the host has been told, so the count needs a wait of
        // its own.
        ASSERT_TRUE(waitUntil([&] { return bridge->count(QStringLiteral("cancelWav")) == cancels + 1; }));
        EXPECT_EQ(bridge->count(QStringLiteral("stopWav")), 0);
        // Ends the lock or the background before the next tap; under the lock a start would be
        // refused.
        k.back(*this);
    }

    // In review the lock changes nothing on screen and books nothing.
    s->tapMicrophone();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
    // No rule was saved in this test, so the bill lacks what a booking needs and goes to review
    // even though automatic confirmation is on.
    s->finishCapture();
    ASSERT_TRUE(waitUntil([s] { return s->reviewing(); }));
    // A value typed by hand, which could not be recovered from the transcript if the lock reset
    // the form.
    s->setRemarkText(QStringLiteral("工作午饭"));
    locked = true;
    fw::appLockProbe(scope->container())->sourceChanged();
    ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->reviewing());
    EXPECT_TRUE(s->shown());
    EXPECT_EQ(s->form().amountText, QStringLiteral("35.00"));
    EXPECT_EQ(s->form().remarkText, QStringLiteral("工作午饭"));
    EXPECT_TRUE(records().empty());
}

// The lock or the background while the overlay recognises: closed with
// false, no sheet, nothing booked, though automatic confirmation would book
// the bill.
TEST_F(VoiceEntryTest, TheLockOrTheBackgroundWhileTheOverlayRecognisesBooksNothing)
{
    // Makes the bill complete. Without the rule nothing would be booked in any case, and the empty
    // ledger at the end would prove nothing.
    rule();
    struct Case {
        const char* name;
        std::function<void(VoiceEntryTest&)> leave;
        std::function<void(VoiceEntryTest&)> back;
    };
    const std::vector<Case> cases{
        {"lock",
         [](VoiceEntryTest& t) {
             t.locked = true;
             fw::appLockProbe(t.scope->container())->sourceChanged();
         },
         [](VoiceEntryTest& t) {
             t.locked = false;
             fw::appLockProbe(t.scope->container())->sourceChanged();
         }},
        {"background", [](VoiceEntryTest& t) { t.scope->lifecycle()->reportStateForTests(fw::LifecycleState::paused); },
         [](VoiceEntryTest& t) { t.scope->lifecycle()->reportStateForTests(fw::LifecycleState::resumed); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VoiceHoldSessionController* c = hold();
        ASSERT_TRUE(waitUntil([this] { return listening(); }));
        VoiceHoldOverlayNotifier* overlay = opener->overlay();
        // Holding the reply keeps the overlay recognising for as long as the test needs to lock or
        // leave.
        server.holdReplies = true;
        c->endHold();
        ASSERT_TRUE(overlay->recognizing());
        k.leave(*this);
        ASSERT_TRUE(waitUntil([this] { return ended; }));
        EXPECT_EQ(result, false);
        // The reply is let out after the opening has ended. It arrives late with a bill that could
        // be booked, and it must change nothing.
        server.releaseHeld();
        // Reset for the next row, whose hold has to begin with a server in its normal state.
        server.holdReplies = false;
        // Gives the late reply the time to be handled before the checks that nothing opened and
        // nothing was stored.
        ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(sheet());
        EXPECT_FALSE(opener->active());
        EXPECT_TRUE(records().empty());
        k.back(*this);
    }
}

TEST_F(VoiceEntryTest, ACompleteBillBooksInTheOverlayAndItsUndoReopensTheSheetInReview)
{
    rule();
    VoiceHoldSessionController* c = hold();
    ASSERT_TRUE(waitUntil([this] { return listening(); }));
    VoiceHoldOverlayNotifier* overlay = opener->overlay();
    c->endHold();
    // Recognition shows at once on the release, before the server has answered.
    EXPECT_TRUE(overlay->recognizing());
    EXPECT_EQ(overlay->statusText(), QStringLiteral("正在识别语音…"));
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    EXPECT_EQ(result, true);
    EXPECT_FALSE(sheet());
    auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    // The 35 of the transcript in minor units; account and category come from the rule, not from
    // the spoken text.
    EXPECT_EQ(rows[0].moneyMinor, 3500);
    EXPECT_EQ(rows[0].assetId, wechat);
    EXPECT_EQ(rows[0].recordCatId, food);
    EXPECT_EQ(messages->text(), QStringLiteral("语音已入账 ¥35.00"));
    EXPECT_EQ(messages->actionLabel(), QStringLiteral("撤销"));
    // One request for one capture, carrying the key saved by customEngine().
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].headers.value("authorization"), QByteArrayLiteral("Bearer sk-v"));

    // Taken before the undo, so that a preflight run by the reopened sheet would show up as an
    // extra question to the bridge.
    const int capabilityQuestions = bridge->count(QStringLiteral("wavCapability"));
    messages->triggerAction();
    ASSERT_TRUE(waitUntil([this] { return sheet() && sheet()->reviewing(); }));
    // The undo has already taken the row out by the time the sheet is in review, so the later
    // confirmation cannot leave the bill in the ledger twice.
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(sheet()->infoText(), QStringLiteral("已撤销自动入账，可修改后重新确认"));
    EXPECT_EQ(sheet()->form().amountText, QStringLiteral("35.00"));
    EXPECT_EQ(sheet()->form().assetId, wechat);
    EXPECT_EQ(sheet()->form().categoryId, food);
    // A restored draft runs no preflight.
    EXPECT_EQ(bridge->count(QStringLiteral("wavCapability")), capabilityQuestions);

    // Its confirmation books once more, under the sheet's own command.
    sheet()->confirm();
    ASSERT_TRUE(waitUntil([this] { return !opener->active(); }));
    // One row, not two: the first booking was undone and the sheet's replaced it.
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(VoiceEntryTest, WhatTheOverlayHandsToTheSheet)
{
    // The transcript is what the server answers in that row, so the two rows can differ in the
    // bill as well as in the setting.
    struct Case {
        const char* name;
        bool autoConfirm;
        QString heard;
    };
    // An incomplete bill with automatic confirmation, and any bill without it.
    const std::vector<Case> cases{{"incomplete", true, QStringLiteral("打车35")},
                                  {"confirmation off", false, QStringLiteral("午饭35")}};
    // One rule serves both rows: it completes 午饭35 but does not match 打车35, which is what makes
    // the first row incomplete.
    rule();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Saved before each hold, and settings() waits until the provider shows the change, so the
        // overlay decides by this row's value.
        settings(k.autoConfirm);
        server.plan.body = transcription(k.heard);
        VoiceHoldSessionController* c = hold();
        ASSERT_TRUE(waitUntil([this] { return listening(); }));
        // The transcription waits until the sheet has been seen parsing.
        server.holdReplies = !k.autoConfirm;
        c->endHold();
        if (!k.autoConfirm) {
            // Promoted at once: the sheet waits for the outcome still on its way.
            EXPECT_FALSE(opener->overlay());
            // With confirmation off the overlay has nothing to wait for. Its reply is still held,
            // so the sheet can be observed parsing before there is a transcript.
            ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
            EXPECT_TRUE(sheet()->parsing());
            server.releaseHeld();
        }
        // Both rows meet here: whether the sheet came before or after the transcript, it ends in
        // review with the same amount.
        ASSERT_TRUE(waitUntil([this] { return sheet() && sheet()->reviewing(); }));
        EXPECT_EQ(sheet()->transcript(), k.heard);
        EXPECT_EQ(sheet()->form().amountText, QStringLiteral("35.00"));
        EXPECT_TRUE(records().empty());
        sheet()->dismiss();
        ASSERT_TRUE(waitUntil([this] { return ended; }));
    }
}

TEST_F(VoiceEntryTest, TheSystemRecognisersTextsReachTheSheet)
{
    systemEngine();
    // Scripts the host's recogniser as ready, so a hold can listen through it instead of through
    // the server.
    bridge->stt = {true, true, true, QStringLiteral("系统语音识别就绪")};
    settings(false);
    struct Case {
        const char* name;
        std::function<void(ScriptedSpeechBridge&, VoiceHoldSessionController&)> act;
    };
    // Three orders of signals that must all give the same transcript.
    const std::vector<Case> cases{
        {"a final while holding",
         [](ScriptedSpeechBridge& b, VoiceHoldSessionController& c) {
             // The final text replaces the shorter partial; keeping the partial would lose the
             // amount.
             emit b.speechPartial(QStringLiteral("午饭"));
             emit b.speechFinal(QStringLiteral("午饭35"));
             c.endHold();
         }},
        {"no final within the wait",
         [](ScriptedSpeechBridge& b, VoiceHoldSessionController& c) {
             // No final ever comes. The collection gives up waiting and uses the last partial it
             // heard.
             emit b.speechPartial(QStringLiteral("午饭35"));
             c.endHold();
         }},
        {"an error after a partial",
         [](ScriptedSpeechBridge& b, VoiceHoldSessionController& c) {
             // The error arrives after the release, when a usable partial exists; the text wins
             // and the error is not shown.
             emit b.speechPartial(QStringLiteral("午饭35"));
             c.endHold();
             emit b.speechError({QStringLiteral("NETWORK_ERROR"), QStringLiteral("网络不可用")});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VoiceHoldSessionController* c = hold();
        ASSERT_TRUE(waitUntil([this] { return listening(); }));
        k.act(*bridge, *c);
        // The longer timeout leaves room for the row in which the wait for a final has to run out
        // first.
        ASSERT_TRUE(waitUntil([this] { return sheet() && sheet()->reviewing(); }, 5000));
        EXPECT_EQ(sheet()->transcript(), QStringLiteral("午饭35"));
        EXPECT_EQ(sheet()->errorText(), std::nullopt);
        sheet()->dismiss();
        ASSERT_TRUE(waitUntil([this] { return ended; }));
    }
    // One start for each of the three rows, so no row restarted the recogniser after its error or
    // its missing final.
    EXPECT_EQ(bridge->count(QStringLiteral("startListening")), 3);
    EXPECT_TRUE(records().empty());
}

// After a stop the overlay's collection still takes the partial texts, while
// the sheet, which no longer listens, keeps what it showed at the stop.
TEST_F(VoiceEntryTest, PartialTextsAfterTheStopReachTheOverlaysCollectionButNotTheSheet)
{
    systemEngine();
    bridge->stt = {true, true, true, QStringLiteral("系统语音识别就绪")};
    settings(false);

    VoiceHoldSessionController* c = hold();
    ASSERT_TRUE(waitUntil([this] { return listening(); }));
    emit bridge->speechPartial(QStringLiteral("午饭"));
    c->endHold();
    // Waits until the stop has reached the host, so the next partial surely comes after it.
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("stopListening")) == 1; }));
    // Still taken: the earlier partial had no amount, and no final follows, so the transcript
    // below can come only from this signal.
    emit bridge->speechPartial(QStringLiteral("午饭35"));
    ASSERT_TRUE(waitUntil([this] { return sheet() && sheet()->reviewing(); }, 5000));
    EXPECT_EQ(sheet()->transcript(), QStringLiteral("午饭35"));
    sheet()->dismiss();
    ASSERT_TRUE(waitUntil([this] { return ended; }));

    // The second half repeats the order of signals on the sheet's own capture, where the late
    // partial must be ignored.
    opener->openIdleSheet();
    VoiceRecordSheetNotifier* s = sheet();
    ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
    s->tapMicrophone();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
    emit bridge->speechPartial(QStringLiteral("午饭35"));
    EXPECT_EQ(s->transcript(), QStringLiteral("午饭35"));
    s->finishCapture();
    // The second stop of the test; the first belonged to the overlay.
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("stopListening")) == 2; }));
    // Quite a different text, so that any leak into the transcript or the amount would be visible.
    emit bridge->speechPartial(QStringLiteral("晚饭88"));
    EXPECT_EQ(s->transcript(), QStringLiteral("午饭35"));
    ASSERT_TRUE(waitUntil([s] { return s->reviewing(); }, 5000));
    EXPECT_EQ(s->transcript(), QStringLiteral("午饭35"));
    EXPECT_EQ(s->form().amountText, QStringLiteral("35.00"));
    EXPECT_TRUE(records().empty());
}

TEST_F(VoiceEntryTest, ThePreflightExplainsTheDefaultEngineUntilACustomOneIsSaved)
{
    // Without a custom engine the idle sheet's preflight asks the scripted system recogniser,
    // which is not reported ready here.
    systemEngine();
    opener->openIdleSheet();
    ASSERT_TRUE(waitUntil([this] { return sheet()->errorText().has_value(); }));
    EXPECT_EQ(sheet()->errorText(), QStringLiteral("当前平台支持配置自定义语音接口"));
    // The button leads to the settings that can cure this error, and it is also what marks the
    // error as one that a settings change may clear.
    EXPECT_TRUE(sheet()->showEngineSettingsAction());
    EXPECT_EQ(sheet()->engineChipLabel(), QStringLiteral("系统端侧"));

    // Saved while the sheet is open: the sheet follows the change by itself, so neither a new tap
    // nor a new sheet is needed.
    customEngine();
    ASSERT_TRUE(waitUntil([this] { return !sheet()->errorText().has_value(); }));
    EXPECT_FALSE(sheet()->showEngineSettingsAction());
    EXPECT_EQ(sheet()->engineChipLabel(), QStringLiteral("自定义接口"));

    // An error without the button stays through a settings change.
    bridge->startAnswer = false;
    // The host now refuses to start recording, which gives an error that no engine setting can
    // cure.
    sheet()->tapMicrophone();
    ASSERT_TRUE(waitUntil([this] { return sheet()->errorText().has_value(); }));
    EXPECT_EQ(sheet()->errorText(), QStringLiteral("无法启动麦克风录音，请检查权限"));
    EXPECT_FALSE(sheet()->showEngineSettingsAction());
    // The same configuration is saved under a new id, so there is a settings change for the sheet
    // to react to.
    customEngine();
    // The wait is not asserted; it just gives a wrong clearing of the error the time to happen.
    waitUntil([this] { return scope->container()->isIdle(); }, 2000);
    EXPECT_EQ(sheet()->errorText(), QStringLiteral("无法启动麦克风录音，请检查权限"));
}

TEST_F(VoiceEntryTest, TheSheetsOwnCaptureCancelsAndStartsOnce)
{
    opener->openIdleSheet();
    VoiceRecordSheetNotifier* s = sheet();
    ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
    // Keeps the first start unanswered, so the second press falls while the first is still
    // running.
    bridge->holdStart = true;
    s->pressMicrophone();
    s->pressMicrophone(); // a second start while one runs does nothing
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("startWav")) == 1; }));
    bridge->letGo();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
    // Counted after the answer as well, so a second start that was merely queued would show.
    EXPECT_EQ(bridge->count(QStringLiteral("startWav")), 1);

    s->moveMicrophonePress(-40);
    EXPECT_TRUE(s->cancelArmed());
    EXPECT_EQ(s->statusLine(), QStringLiteral("松开手指取消本次语音"));
    // Released while armed, so the capture is cancelled with the text for an upward swipe; the
    // cancel button below has a text of its own.
    s->releaseMicrophone();
    ASSERT_TRUE(waitUntil([s] { return !s->listening() && s->infoText().has_value(); }));
    EXPECT_EQ(s->infoText(), QStringLiteral("已上滑取消本次语音"));

    s->tapMicrophone();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
    s->cancelCaptureByButton();
    ASSERT_TRUE(waitUntil([s] { return !s->listening(); }));
    EXPECT_EQ(s->infoText(), QStringLiteral("已取消本次录音"));
    // One host cancel for the swipe and one for the button.
    EXPECT_EQ(bridge->count(QStringLiteral("cancelWav")), 2);

    // Under the lock a start shows nothing.
    locked = true;
    // The flag was set without sourceChanged(), so nothing announced the lock: the start has to
    // ask for itself.
    s->tapMicrophone();
    waitUntil([this] { return scope->container()->isIdle(); }, 1000);
    EXPECT_FALSE(s->listening());
    EXPECT_FALSE(s->starting());
    // Both starts are from before the lock; the refused tap never reached the host.
    EXPECT_EQ(bridge->count(QStringLiteral("startWav")), 2);
    locked = false;

    // A release before the sheet's own capture ran is too short.
    bridge->holdStart = true;
    s->pressMicrophone();
    // The request is with the host but still unanswered, which is the moment a release counts as
    // too short.
    ASSERT_TRUE(waitUntil([this] { return bridge->count(QStringLiteral("startWav")) == 3; }));
    s->releaseMicrophone();
    ASSERT_TRUE(waitUntil([s] { return !s->starting(); }));
    EXPECT_EQ(s->infoText(), kVoiceTooShort);
    // Answers the held start at the end, so no request is left waiting when the fixture is torn
    // down.
    bridge->letGo();
}

TEST_F(VoiceEntryTest, PrefillModeNeverBooksAndHandsTheBillBack)
{
    rule();
    // Filled by the callback below and still empty until the user confirms.
    std::optional<entry::SmartQuickPrefillResult> handed;
    // The request has a callback but no hold, so the sheet opens directly, before opening()
    // returns, and it is in prefill mode.
    VoiceEntryOpener::Request r;
    r.onPrefill = [&handed](entry::SmartQuickPrefillResult p) { handed = p; };
    opening(r);
    VoiceRecordSheetNotifier* s = sheet();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->prefillMode());
    ASSERT_TRUE(waitUntil([this] { return scope->container()->isIdle(); }));
    s->tapMicrophone();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
    s->finishCapture();
    ASSERT_TRUE(waitUntil([s] { return s->reviewing(); }));
    EXPECT_TRUE(records().empty()); // complete, automatic confirmation on, still no booking
    // In this mode the confirmation calls the callback instead of writing a record, and still ends
    // the opening with true.
    s->confirm();
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    EXPECT_EQ(result, true);
    ASSERT_TRUE(handed);
    // The bill handed back is complete, with the category from the rule, so the receiver does not
    // have to parse the text again.
    EXPECT_EQ(handed->amount().decimal(), QStringLiteral("35.00"));
    EXPECT_EQ(handed->categoryId(), food);
    EXPECT_TRUE(records().empty());
}

TEST_F(VoiceEntryTest, AParseThatEndsUnderTheLockGoesToReview)
{
    // With the rule and automatic confirmation the bill would be booked as soon as it is parsed;
    // just the lock stands in the way.
    rule();
    opener->openIdleSheet();
    VoiceRecordSheetNotifier* s = sheet();
    s->tapMicrophone();
    ASSERT_TRUE(waitUntil([s] { return s->listening(); }));
    s->finishCapture();
    // Parsing is visible at once after the capture ends, which guarantees that the lock below
    // engages before the outcome.
    ASSERT_TRUE(s->parsing());
    locked = true; // the lock engages while the transcript is evaluated
    // Nobody announced the lock, so the evaluation must ask for it before it books. It then falls
    // back to review, where the bill is kept and waits for the user.
    ASSERT_TRUE(waitUntil([s] { return s->reviewing(); }));
    EXPECT_TRUE(s->shown());
    EXPECT_TRUE(records().empty());
}

} // namespace zm::test
