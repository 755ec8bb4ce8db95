// Capture hosting of the auto-bill page over a real ledger file, a host
// stand-in on the "/automation" channel (its calls counted) and the app
// lock probe: a managed page asks only the three statuses; the refresh pull
// locked and unlocked; a self-hosting page holds back at most 64 events
// while locked and replays them in order past a failing one, hands what it
// held back to the shell's queue when it goes, and its live handler refuses
// late, backgrounded and interrupted deliveries; no draft opens while
// locked.
#include "features/capture/auto_bill_page_notifier.h"

#include "platform/credential_store.h"
#include "embedding/channels.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace zm::test {
using namespace zm::capture;
using auto_bill::CapturedPaymentEvent;

namespace {

// Each test runs a real page notifier in a container whose database, messenger, credentials and
// lock source are set first. The page's calls cross the in-memory messenger to the fixture's host
// handler, which records the method name and answers from the fixture's fields. Events travel the
// other way, through the bridge's stream or its live handler, and end as draft rows that the tests
// count by SQL. Work is asynchronous, so a test changes a field or delivers an event, settles, and
// then looks. The recorded calls are cleared just before the step whose calls matter.
const QSet<QString> kStatusCalls{QStringLiteral("getOverlayPermissionStatus"),
                                 QStringLiteral("getNotificationListenerStatus"),
                                 QStringLiteral("getAccessibilityStatus")};

// A bank text of `minor` at `minute` past 10:00 from `merchant`.
CapturedPaymentEvent bankEvent(const QString& merchant, int minor, int minute, const char* captureId = nullptr)
{
    CapturedPaymentEvent e;
    e.packageName = QStringLiteral("com.android.mms");
    e.rawText = QStringLiteral("【招商银行】您账户1234于12月25日10:%1在%2消费人民币%3元，余额1,000.00元。")
                    .arg(minute, 2, 10, QLatin1Char('0'))
                    .arg(merchant)
                    .arg(QString::number(minor / 100) + QLatin1Char('.')
                         + QStringLiteral("%1").arg(minor % 100, 2, 10, QLatin1Char('0')));
    e.capturedAtMs = QDateTime(QDate(2026, 12, 25), QTime(10, minute)).toMSecsSinceEpoch();
    if (captureId)
        e.captureId = QString::fromUtf8(captureId);
    return e;
}

// Tests steer the host and the lock through plain fields which the callbacks read at call time, so
// changing a field takes effect on the next call without installing anything again.
class AutoBillCaptureHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
            // Recorded before the failure branch, so a call that is answered with an error still
            // counts as asked.
            calls << call.method;
            if (hostFails) {
                reply(embedding::MethodResult::error(QStringLiteral("E"), QStringLiteral("host went away")));
                return;
            }
            if (call.method == QLatin1String("consumeCapturedEvents")) {
                embedding::EncodableList list;
                // The exchange empties the queue as it is read: a second pull gets an empty list,
                // and an event is handed out once.
                for (const CapturedPaymentEvent& e : std::exchange(hostEvents, {}))
                    list.push_back(e.toMap());
                reply(embedding::MethodResult::success(embedding::EncodableValue(std::move(list))));
                return;
            }
            if (call.method == QLatin1String("consumePendingPromptActions")) {
                reply(embedding::MethodResult::success(embedding::EncodableValue(embedding::EncodableList{})));
                return;
            }
            if (call.method == QLatin1String("syncAndroidAutoBillConfig")) {
                reply(embedding::MethodResult::success(true));
                return;
            }
            // The three status calls end here. The tests look at whether they were asked, not at a
            // status value.
            reply(embedding::MethodResult::notImplemented());
        });
        buildLedger(database, [](LedgerBuilder& b) { b.account(QStringLiteral("招商银行"), 100000); });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        c = scope->container();
        // The database and the overrides go in before the notifier gets the container, so its
        // first reads already find them.
        fw::ScreenInputs::injectDatabase(c, database);
        c->setState(capture::hostMessengerProvider, capture::HostMessenger{&messenger});
        c->setState(backupCredentialStoreProvider,
                    std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        fw::AppLockProbe::Source source;
        source.isLocked = [this] { return locked; };
        source.evaluateEffectiveLocked = [this] { return locked; };
        source.evaluateEffectiveLockedOrAsync = [this]() -> QCoro::Task<bool> {
            // The lock is read before any wait, so a slow lockAnswer is given the state as it was
            // when the question came. An empty lockAnswer means an immediate answer.
            const bool answer = locked;
            if (lockAnswer)
                co_return co_await lockAnswer(answer);
            co_return answer;
        };
        fw::appLockProbe(c)->setSource(std::move(source));
        // The three statuses are watched, as the smart-entry cards watch them.
        for (const auto& def :
             {capture::overlayPermissionStatusProvider.def, capture::notificationListenerStatusProvider.def,
              capture::accessibilityStatusProvider.def})
            listeners << c->listen(def, [] {});
        vm = std::make_unique<AutoBillPageNotifier>();
        // Set before the container arrives, so the page begins in the foreground.
        vm->setLifecycleStateForTests(fw::LifecycleState::resumed);
        vm->setContainer(c);
        settle();
        // Drops what the setup itself caused; a test sees the calls made from its own first step
        // on.
        calls.clear();
    }
    void TearDown() override
    {
        // The page goes first, while the container and database it uses still exist; then the
        // watches, the scope and the file. Resetting is harmless for a test that already destroyed
        // the page.
        vm.reset();
        for (quint64 l : listeners)
            c->unlisten(l);
        settle();
        scope.reset();
        await(database->close());
    }
    // Waits until the deliveries and the work they start are done. A replay
    // of 64 held-back events writes 64 drafts, which took over 10 s on a
    // loaded machine under the sanitizers: the bound is generous, and the
    // wait ends as soon as everything is idle.
    void settle()
    {
        // Two rounds, because work that ends in the first may have written again, and those
        // changes need delivering too.
        for (int round = 0; round < 2; ++round) {
            await(database->waitUntilDelivered());
            waitUntil([this] { return scope->settledness()->pending() == 0 && c->isIdle(); }, 30000);
        }
    }
    void setLocked(bool on)
    {
        // The flag changes before the probe is told, since the source's callbacks read it when
        // asked again.
        locked = on;
        fw::appLockProbe(c)->sourceChanged();
        settle();
    }
    qint64 drafts()
    {
        return await(database->read([](db::Connection& conn) {
            qint64 out = 0;
            conn.forEachRow(QStringLiteral("SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'"), {},
                            [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    auto_bill::AutoBillBridge& bridge() { return *await(c->read(capture::autoBillBridgeProvider)); }
    bool deliverLive(CapturedPaymentEvent e)
    {
        // A missing handler fails the test here. The false returned then can't pass for a refusal,
        // although callers expecting false would accept it.
        const auto_bill::LiveCapturedEventHandler handler = bridge().liveCapturedEventHandler();
        EXPECT_TRUE(bool(handler));
        return handler ? await(handler(std::move(e))) : false;
    }
    // The stream path, which returns no verdict; deliverLive asks the handler and reports whether
    // it took the event.
    void deliverOnStream(CapturedPaymentEvent e) { await(bridge().onCapturedEvent().dispatchAndAwait(std::move(e))); }
    QSet<QString> calledSet() const { return QSet<QString>(calls.begin(), calls.end()); }

    // Declared before the channel and the scope, which are given its address, so it is destroyed
    // after them.
    embedding::Messenger messenger;
    embedding::MethodChannel host{&messenger, embedding::automationChannelName(), embedding::ChannelSide::host};
    QStringList calls;
    bool hostFails = false;
    QList<CapturedPaymentEvent> hostEvents;
    bool locked = false;
    std::function<QCoro::Task<bool>(bool)> lockAnswer;
    // Must stay above the database, whose initializer asks it for the file path.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    fw::ProviderContainer* c = nullptr;
    QList<quint64> listeners;
    std::unique_ptr<AutoBillPageNotifier> vm;
};

} // namespace

TEST_F(AutoBillCaptureHostTest, AManagedPageAsksOnlyTheThreeStatusesAtItsFirstFrameAndEachResume)
{
    vm->startHosting(true);
    settle();
    // Compared as a set: asking one status twice passes, but any other method fails.
    EXPECT_EQ(calledSet(), kStatusCalls);
    calls.clear();
    vm->lifecycleChanged(fw::LifecycleState::paused);
    vm->lifecycleChanged(fw::LifecycleState::resumed);
    settle();
    EXPECT_EQ(calledSet(), kStatusCalls);
    EXPECT_FALSE(bridge().liveCapturedEventHandler()) << "a managed page leaves live events to the shell";
}

TEST_F(AutoBillCaptureHostTest, TheRefreshButtonPullsOnlyWhenUnlockedAndAHostErrorShowsNothing)
{
    vm->startHosting(true);
    settle();
    setLocked(true);
    calls.clear();
    vm->refreshStatus();
    settle();
    EXPECT_EQ(calledSet(), kStatusCalls);

    setLocked(false);
    vm->setCaptureIdArg(QStringLiteral(" cap-page "));
    // No event carries "cap-pending", so the request stays open through the refresh. The seq is
    // read after the request, so a later rise comes from the refresh.
    capture::pendingAutoBillDraftOpen(c)->requestOpen(QStringLiteral("cap-pending"), std::nullopt);
    const qint64 seq = capture::pendingAutoBillDraftOpen(c)->state().seq;
    hostEvents = {bankEvent(QStringLiteral("星巴克"), 3500, 30, "cap-page")};
    calls.clear();
    vm->refreshStatus();
    settle();
    for (const char* method : {"consumePendingPromptActions", "consumeCapturedEvents", "syncAndroidAutoBillConfig"})
        EXPECT_TRUE(calls.contains(QString::fromUtf8(method))) << method;
    EXPECT_EQ(drafts(), 1);
    EXPECT_GT(capture::pendingAutoBillDraftOpen(c)->state().seq, seq) << "bumpIfPending";

    // Attached after the successful refresh, so only messages from the failing one are counted.
    QSignalSpy messages(vm.get(), &AutoBillPageNotifier::message);
    hostFails = true;
    vm->refreshStatus();
    settle();
    EXPECT_EQ(messages.size(), 0);
}

TEST_F(AutoBillCaptureHostTest, HeldBackEventsAreKeptToSixtyFourAndReplayedInOrderThenAPull)
{
    vm->startHosting(false);
    settle();
    setLocked(true);
    for (int i = 0; i < 70; ++i)
        deliverOnStream(bankEvent(QStringLiteral("店%1").arg(i), 100 + i, i % 60));
    settle();
    EXPECT_EQ(vm->captureHost()->deferredCount(), 64);
    EXPECT_EQ(drafts(), 0);
    calls.clear();
    setLocked(false);
    settle();
    EXPECT_EQ(vm->captureHost()->deferredCount(), 0);
    EXPECT_EQ(vm->captureHost()->sequence(), 64);
    EXPECT_EQ(drafts(), 64);
    EXPECT_TRUE(calls.contains(QStringLiteral("consumeCapturedEvents"))) << "a pull follows the replay";
    const qint64 lowest = await(database->read([](db::Connection& conn) {
        qint64 out = 0;
        // Of the names 店0 to 店69 only 店0 matches this pattern. Finding it at the lowest id also
        // shows that the overflow beyond 64 did not push out the oldest event.
        conn.forEachRow(QStringLiteral("SELECT min(id) FROM auto_map WHERE key = 'KEY_DRAFT' AND draft LIKE '%店0%'"),
                        {}, [&](const db::RowCursor& row) { out = row.integer(0); });
        return out;
    }));
    const qint64 first = await(database->read([](db::Connection& conn) {
        qint64 out = 0;
        conn.forEachRow(QStringLiteral("SELECT min(id) FROM auto_map WHERE key = 'KEY_DRAFT'"), {},
                        [&](const db::RowCursor& row) { out = row.integer(0); });
        return out;
    }));
    EXPECT_EQ(lowest, first) << "replayed in arrival order";
}

TEST_F(AutoBillCaptureHostTest, AFailingReplayedEventDoesNotCostTheOnesAfterIt)
{
    // The store refuses the second event's draft.
    await(database->write([](db::Connection& conn) {
        // ABORT makes the insert fail with an error for this shop alone; other drafts are stored
        // as usual.
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON auto_map WHEN NEW.draft LIKE "
                                    "'%拒收店%' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    vm->startHosting(false);
    settle();
    setLocked(true);
    deliverOnStream(bankEvent(QStringLiteral("星巴克"), 3500, 10));
    deliverOnStream(bankEvent(QStringLiteral("拒收店"), 3600, 20));
    deliverOnStream(bankEvent(QStringLiteral("瑞幸"), 3700, 30));
    setLocked(false);
    settle();
    EXPECT_EQ(drafts(), 2);
    // The refused event uses up a sequence number as well: three replayed, two stored.
    EXPECT_EQ(vm->captureHost()->sequence(), 3);
}

TEST_F(AutoBillCaptureHostTest, APageGoneWhileLockedHandsItsHeldBackEventsToTheShell)
{
    vm->startHosting(false);
    settle();
    setLocked(true);
    deliverOnStream(bankEvent(QStringLiteral("星巴克"), 3500, 10));
    deliverOnStream(bankEvent(QStringLiteral("瑞幸"), 3700, 30));
    settle();
    // Destroyed while still locked, so no replay can have emptied the held-back list.
    vm.reset();
    EXPECT_FALSE(bridge().liveCapturedEventHandler()) << "the page's handler leaves with it";
    const QList<CapturedPaymentEvent> waiting = capture::pendingCapturedEvents(c)->take();
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_TRUE(waiting[0].rawText.contains(QStringLiteral("星巴克")));
    EXPECT_TRUE(waiting[1].rawText.contains(QStringLiteral("瑞幸")));
}

TEST_F(AutoBillCaptureHostTest, TheLiveHandlerRefusesLateBackgroundedAndInterruptedDeliveries)
{
    vm->startHosting(false);
    settle();

    vm->setLifecycleStateForTests(fw::LifecycleState::inactive);
    // The lock is open here; the lifecycle state alone causes the refusal.
    EXPECT_FALSE(deliverLive(bankEvent(QStringLiteral("甲"), 100, 1)));
    vm->setLifecycleStateForTests(fw::LifecycleState::resumed);

    lockAnswer = [](bool answer) -> QCoro::Task<bool> {
        // The answer is still "unlocked", but it comes after 1100 ms, and the handler refuses the
        // delivery.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1100));
        co_return answer;
    };
    EXPECT_FALSE(deliverLive(bankEvent(QStringLiteral("乙"), 200, 2)));

    // A trip to the background and back while the lock is asked (once).
    bool tripped = false;
    lockAnswer = [this, &tripped](bool answer) -> QCoro::Task<bool> {
        // The guard keeps a lock question raised by the resume from starting another trip. The
        // page is resumed again when the answer arrives, so the refusal must come from the
        // interruption, not from the current state.
        if (!tripped) {
            tripped = true;
            vm->lifecycleChanged(fw::LifecycleState::paused);
            vm->lifecycleChanged(fw::LifecycleState::resumed);
        }
        co_return answer;
    };
    EXPECT_FALSE(deliverLive(bankEvent(QStringLiteral("丙"), 300, 3)));

    // Cleared because the callback refers to the local `tripped`, which is gone by the time
    // TearDown settles.
    lockAnswer = {};
    setLocked(true);
    EXPECT_FALSE(deliverLive(bankEvent(QStringLiteral("丁"), 400, 4)));
    setLocked(false);
    settle();
    // Counted after the unlock: refused live deliveries are not held back and replayed, unlike
    // those from the stream.
    EXPECT_EQ(drafts(), 0);

    // The same handler accepts once nothing stands in the way, so the refusals above were due to
    // their conditions.
    EXPECT_TRUE(deliverLive(bankEvent(QStringLiteral("戊"), 500, 5)));
    settle();
    EXPECT_EQ(drafts(), 1);
}

TEST_F(AutoBillCaptureHostTest, NoDraftOpensWhileLocked)
{
    const capture::AutoBillServicePtr service = await(c->read(capture::autoBillServiceProvider));
    auto_bill::AutoBillDraft d;
    d.money = Money::minor(1200);
    d.date = database->clock();
    const qint64 id = await(service->drafts().saveDraft(QStringLiteral("d1"), d));
    settle();
    QSignalSpy opened(vm.get(), &AutoBillPageNotifier::openDraftRequested);
    setLocked(true);
    // The request arrives while locked and is kept: no signal now, exactly one after the unlock,
    // with the same id.
    vm->setDraftIdArg(QString::number(id));
    settle();
    EXPECT_EQ(opened.size(), 0);
    setLocked(false);
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toLongLong(), id);
}

} // namespace zm::test
