// The confirm panel's view model over a real file: a refusal keeps the form
// and books nothing, two quick presses book once, the same form pressed
// again replays its command (one record, one journal row), while it books no
// field changes, and a learned rule is handed to the host's capture.
#include "features/capture/confirm_draft_notifier.h"

#include "platform/credential_store.h"
#include "embedding/channels.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::capture;

namespace {

// Every test starts with the view model showing one saved draft of 1850 minor units. The messenger
// and the container that the view model works with are set up around it in SetUp and taken away in
// TearDown.
class ConfirmDraftNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler is in place before the container learns of the messenger, so no call can go
        // unrecorded. Only the hand-over of the capture configuration succeeds; other methods are
        // answered as not implemented.
        host.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
            asked << call.method;
            reply(call.method == QLatin1String("syncAndroidAutoBillConfig")
                      ? embedding::MethodResult::success(true)
                      : embedding::MethodResult::notImplemented());
        });
        cash = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 10000); });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(capture::hostMessengerProvider, capture::HostMessenger{&messenger});
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        // The draft is saved through the container's own service, so the database, the messenger
        // and the credential store have to be set before this read.
        const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
        auto_bill::AutoBillDraft d;
        d.money = Money::minor(1850);
        d.date = database->clock();
        d.remark = QStringList{QStringLiteral("瑞幸")};
        draft = await(service->drafts().saveDraft(QStringLiteral("draft-1"), d));
        // The view model knows its draft before it gets the container, and settling lets the load
        // finish, so the tests begin with a filled form.
        vm.setDraftId(draft);
        vm.setContainer(scope->container());
        settle();
    }
    void TearDown() override
    {
        // The view model is a member and outlives the scope's reset, so it is detached from the
        // container first. Settling still reaches into the scope and therefore has to come before
        // the reset.
        vm.setContainer(nullptr);
        settle();
        scope.reset();
        await(database->close());
    }
    void settle()
    {
        // The waits build on each other: a booking must end before all its writes can be awaited,
        // and the delivered writes may set the container to work again.
        waitUntil([this] { return !vm.busy(); }, 3000);
        await(database->waitUntilDelivered());
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
    }
    // Gives the first column of the last row, or -1 if the query has no rows, so an empty result
    // differs from a count of 0. It also serves to read a single field while the table holds one
    // record.
    qint64 count(const char* sql)
    {
        const QString s = QString::fromUtf8(sql);
        return await(database->read([s](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    qint64 records() { return count("SELECT count(*) FROM record"); }
    // Counts journal rows by the prefix of their command id. An id such as draft-1, used to save
    // the draft in SetUp, does not match.
    qint64 bookings() { return count("SELECT count(*) FROM zm_write_command WHERE command_id LIKE 'draft-rec:%'"); }

    embedding::Messenger messenger;
    embedding::MethodChannel host{&messenger, embedding::automationChannelName(), embedding::ChannelSide::host};
    QStringList asked;
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    qint64 cash = 0;
    qint64 draft = 0;
    ConfirmDraftNotifier vm;
};

} // namespace

TEST_F(ConfirmDraftNotifierTest, ARefusalKeepsTheFormAndTheFixedFormBooks)
{
    ASSERT_TRUE(vm.loaded());
    EXPECT_EQ(vm.amountText(), QStringLiteral("18.50"));
    QSignalSpy finished(&vm, &ConfirmDraftNotifier::finished);
    // With the account chosen, the amount is the only thing left to refuse.
    vm.chooseAccount(cash);
    vm.setAmountText(QStringLiteral("abc"));
    vm.confirm();
    settle();
    // The message quotes the text as typed, and the form keeps both that text and the account, so
    // the user can correct one field and press again.
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("入账金额格式无效：abc"));
    EXPECT_EQ(vm.amountText(), QStringLiteral("abc"));
    EXPECT_EQ(vm.shownAssetId(), cash);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(records(), 0);

    // The typed amount replaces the draft's: 20 is booked as 2000 minor units and not as 1850.
    vm.setAmountText(QStringLiteral("20"));
    vm.confirm();
    settle();
    ASSERT_EQ(finished.size(), 1);
    // The first argument of the signal reports success.
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(vm.errorMessage().isEmpty());
    EXPECT_EQ(count("SELECT money_minor FROM record"), 2000);
    EXPECT_EQ(count("SELECT asset_id FROM record"), cash);
    EXPECT_FALSE(asked.contains(QStringLiteral("syncAndroidAutoBillConfig"))) << "no rule learned";
}

TEST_F(ConfirmDraftNotifierTest, QuickPressesAndAPressedAgainFormBookOnce)
{
    QSignalSpy finished(&vm, &ConfirmDraftNotifier::finished);
    vm.chooseAccount(cash);
    vm.confirm();
    // This is checked before the event loop runs again, so the view model must turn busy inside
    // confirm itself. Otherwise the calls below would not meet a booking in progress.
    ASSERT_TRUE(vm.busy());
    // While it books nothing changes and a second press does nothing.
    vm.setAmountText(QStringLiteral("1"));
    vm.chooseType(1);
    vm.setLearn(true);
    vm.confirm();
    EXPECT_EQ(vm.amountText(), QStringLiteral("18.50"));
    EXPECT_EQ(vm.recordType(), 0);
    EXPECT_FALSE(vm.learnRule());
    // The two presses end in one signal, one record and one journal row: the second was ignored
    // and not queued for later.
    settle();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(bookings(), 1);

    // The same form once more: its command replays, reported as booked.
    vm.confirm();
    settle();
    EXPECT_EQ(finished.size(), 2);
    EXPECT_TRUE(vm.errorMessage().isEmpty());
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(bookings(), 1);
}

TEST_F(ConfirmDraftNotifierTest, ALearnedRuleIsBookedAndHandedToTheHost)
{
    QSignalSpy finished(&vm, &ConfirmDraftNotifier::finished);
    vm.chooseAccount(cash);
    vm.setLearn(true);
    // The title names the draft's remark, which is also the key the rule is stored under.
    EXPECT_EQ(vm.learnTitle(), QStringLiteral("记住「瑞幸」下次自动匹配"));
    vm.confirm();
    settle();
    ASSERT_EQ(finished.size(), 1);
    // The hand-over is awaited on its own, since the finished signal does not promise that the
    // host has been called yet.
    EXPECT_TRUE(waitUntil([this] { return asked.contains(QStringLiteral("syncAndroidAutoBillConfig")); }, 3000));
    // One learned rule causes one hand-over, not one per write or reload.
    EXPECT_EQ(asked.count(QStringLiteral("syncAndroidAutoBillConfig")), 1);
    EXPECT_EQ(count("SELECT count(*) FROM auto_map WHERE key = '瑞幸'"), 1);
}

} // namespace zm::test
