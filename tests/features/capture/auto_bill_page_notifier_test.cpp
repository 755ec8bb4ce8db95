// The auto-bill page's view model over a real file: the confirm dialog's
// bookkeeping by generation, the drafts tab label while loading and loaded,
// the host's pick lists pushed only on a change between two loaded lists,
// and the inbox's writes with their messages.
#include "features/capture/auto_bill_page_notifier.h"

#include "data/auto_bill/capture_log.h"
#include "data/automation/app_widget_bridge.h"
#include "data/catalog/catalog_service.h"
#include "data/db/preferences.h"
#include "platform/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/capture/pending_automation_inputs.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::capture;

namespace {

// A widget host that shows widgets but fails every push.
class FailingWidgetBridge : public automation::InMemoryAppWidgetBridge {
public:
    automation::WidgetCounts updateSnapshot(const automation::WidgetSnapshotPayload&) override
    {
        ++pushes;
        throw Failure(FailureCode::remoteUnavailable, QStringLiteral("the widget host went away"));
    }
    int pushes = 0;
};

class AutoBillPageNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        food = buildLedger(database, [](LedgerBuilder& b) {
            b.account(QStringLiteral("现金"), 10000);
            return b.firstCategory();
        });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
    }
    void TearDown() override
    {
        vm.setContainer(nullptr);
        settle();
        scope.reset();
        await(database->close());
    }
    // Waits until the page's write has ended, its changes reached every
    // watch and the container is idle again.
    void settle()
    {
        waitUntil([this] { return !vm.busy(); }, 3000);
        await(database->waitUntilDelivered());
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
    }
    qint64 addDraft(qint64 minor)
    {
        const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
        auto_bill::AutoBillDraft d;
        d.money = Money::minor(minor);
        d.date = database->clock();
        d.remark = QStringList{QStringLiteral("午饭")};
        const qint64 id = await(service->drafts().saveDraft(QStringLiteral("draft-%1").arg(minor), d));
        settle();
        return id;
    }
    qint64 count(const char* sql)
    {
        const QString s = QString::fromUtf8(sql);
        return await(database->read([s](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    qint64 food = 0;
    AutoBillPageNotifier vm;

    // A bank message captured under `captureId`, ingested by the capture
    // service; answers the draft it queued or joined.
    qint64 capture(const QString& captureId, const QString& amount)
    {
        const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
        auto_bill::CapturedPaymentEvent e;
        e.packageName = QStringLiteral("com.android.mms");
        e.rawText =
            QStringLiteral("【招商银行】您账户1234于12月25日10:30在星巴克消费人民币%1元，余额1,000.00元。").arg(amount);
        // One moment for every capture of a test, so that a repeat of the
        // same payment is one on every run (a minute may turn between two).
        if (capturedAt == 0)
            capturedAt = database->clock();
        e.capturedAtMs = capturedAt;
        e.channel = QStringLiteral("notification");
        e.captureId = captureId;
        const auto_bill::AutoBillIngestOutcome outcome = await(service->ingest().ingestCapturedEvent(e, ++events));
        settle();
        return outcome.draftId.value_or(0);
    }
    capture::PendingAutoBillDraftOpenNotifier* pending()
    {
        return capture::pendingAutoBillDraftOpen(scope->container());
    }

    int events = 0;
    qint64 capturedAt = 0;
};

} // namespace

TEST_F(AutoBillPageNotifierTest, AStaleDialogKeepsTheNewerOnesBookkeeping)
{
    const int first = vm.beginDialog(7);
    EXPECT_EQ(vm.openDraftId(), 7);
    vm.forgetDialog(); // everything above the page dismissed
    const int second = vm.beginDialog(8);
    vm.dialogClosed(first);
    EXPECT_EQ(vm.openDraftId(), 8);
    vm.dialogClosed(second);
    EXPECT_EQ(vm.openDraftId(), 0);
}

TEST_F(AutoBillPageNotifierTest, PickListsFollowChangesBetweenLoadedLists)
{
    vm.setContainer(scope->container());
    settle();
    EXPECT_EQ(vm.pickListSyncs(), 0);
    EXPECT_EQ(vm.draftsTabLabelText(), QStringLiteral("自动记账"));
    catalog::CatalogService catalog(database);
    await(catalog.updateCategory(QStringLiteral("rename"), food, QStringLiteral("美食"), QString(), std::nullopt));
    settle();
    EXPECT_EQ(vm.pickListSyncs(), 1);
}

// A draft's card names its category from the current book's categories
// ("美食 · 午饭"), and follows a rename of it.
TEST_F(AutoBillPageNotifierTest, ADraftCardNamesItsCategory)
{
    catalog::CatalogService catalog(database);
    await(catalog.updateCategory(QStringLiteral("rename-1"), food, QStringLiteral("美食"), QString(), std::nullopt));
    const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
    auto_bill::AutoBillDraft d;
    d.money = Money::minor(3500);
    d.date = database->clock();
    d.remark = QStringList{QStringLiteral("午饭")};
    d.categoryId = food;
    await(service->drafts().saveDraft(QStringLiteral("draft-with-category"), d));
    vm.setContainer(scope->container());
    settle();
    ASSERT_EQ(vm.drafts()->rows().size(), 1);
    EXPECT_EQ(vm.drafts()->rows()[0].title, QStringLiteral("美食 · 午饭"));
    await(catalog.updateCategory(QStringLiteral("rename-2"), food, QStringLiteral("正餐"), QString(), std::nullopt));
    settle();
    EXPECT_EQ(vm.drafts()->rows()[0].title, QStringLiteral("正餐 · 午饭"));
}

TEST_F(AutoBillPageNotifierTest, InboxWritesReportTheirResult)
{
    const qint64 a = addDraft(1000);
    const qint64 b = addDraft(2000);
    const qint64 c = addDraft(3000);
    vm.setContainer(scope->container());
    settle();
    EXPECT_EQ(vm.currentTab(), 1);
    EXPECT_EQ(vm.draftsTabLabelText(), QStringLiteral("自动记账 (3)"));
    EXPECT_EQ(vm.drafts()->count(), 3);
    QSignalSpy messages(&vm, &AutoBillPageNotifier::message);

    // "确认" twice: two ids, the second finds the draft gone.
    vm.quickConfirmDraft(a);
    settle();
    vm.quickConfirmDraft(a);
    settle();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("账单已确认入账"));
    EXPECT_EQ(messages[1][0].toString(), QStringLiteral("该待确认账单已处理或已删除"));
    EXPECT_EQ(count("SELECT count(*) FROM record"), 1);

    vm.deleteDraft(b);
    settle();
    EXPECT_EQ(vm.drafts()->count(), 1);
    vm.confirmAllDrafts();
    settle();
    EXPECT_EQ(messages.last()[0].toString(), QStringLiteral("已批量确认入账 1 笔账单"));
    EXPECT_EQ(count("SELECT count(*) FROM record"), 2);
    EXPECT_EQ(vm.drafts()->count(), 0);
    (void)c;
}

TEST_F(AutoBillPageNotifierTest, UndoPutsTheBillBackAndABatchWithABadDraftBooksNothing)
{
    // A capture its learned rule books at once.
    const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
    const qint64 cash = count("SELECT id FROM asset WHERE name = '现金'");
    await(service->configuration().saveRule(QStringLiteral("rule-1"), std::nullopt, QStringLiteral("星巴克"),
                                            auto_bill::AutoMapInfo(cash, food)));
    const auto_bill::AutoBillSettings on =
        await(service->configuration().getSettings()).copyWith({.autoConfirmMatchedRules = true});
    await(service->configuration().saveSettings(QStringLiteral("settings-1"), on));
    vm.setContainer(scope->container());
    settle();
    QSignalSpy messages(&vm, &AutoBillPageNotifier::message);
    capture(QStringLiteral("cap-booked"), QStringLiteral("35.00"));
    ASSERT_EQ(count("SELECT count(*) FROM record"), 1);
    ASSERT_EQ(vm.recent()->count(), 1);
    EXPECT_EQ(vm.drafts()->count(), 0);

    // "撤销" on the recent bill: the record goes, its draft comes back.
    const QString recordId = vm.recent()->data(vm.recent()->index(0), RecentAutoBillsModel::RecordIdRole).toString();
    vm.undoAutoConfirmedBill(recordId);
    settle();
    EXPECT_EQ(messages.last()[0].toString(), QStringLiteral("已撤销入账并移回待确认账单"));
    EXPECT_EQ(count("SELECT count(*) FROM record"), 0);
    EXPECT_EQ(vm.recent()->count(), 0);
    EXPECT_EQ(vm.drafts()->count(), 1);

    // Three drafts whose second is a transfer without accounts.
    auto_bill::AutoBillDraft transfer;
    transfer.billType = 2;
    transfer.money = Money::minor(700);
    transfer.date = database->clock();
    const qint64 bad = await(service->drafts().saveDraft(QStringLiteral("draft-transfer"), transfer));
    addDraft(3000);
    ASSERT_EQ(vm.drafts()->count(), 3);
    ASSERT_EQ(vm.drafts()->rows()[1].draftId, bad);
    vm.confirmAllDrafts();
    settle();
    EXPECT_EQ(messages.last()[0].toString(),
              QStringLiteral("第 2 条待确认账单无法入账：转账入账必须选择有效的转出账户与转入账户"));
    EXPECT_EQ(count("SELECT count(*) FROM record"), 0);
    EXPECT_EQ(vm.drafts()->count(), 3);
}

TEST_F(AutoBillPageNotifierTest, ADraftBookedByThePanelLeavesAtOnceAndStaysAwayUntilTheListDropsIt)
{
    const qint64 a = addDraft(1000);
    const qint64 b = addDraft(2000);
    vm.setContainer(scope->container());
    settle();
    ASSERT_EQ(vm.drafts()->count(), 2);

    // As the panel reports its booking: gone before any list says so.
    vm.noteDraftBooked(a);
    EXPECT_EQ(vm.drafts()->count(), 1);
    EXPECT_EQ(vm.drafts()->rows()[0].draftId, b);
    EXPECT_EQ(vm.draftsTabLabelText(), QStringLiteral("自动记账 (1)"));
    // A list that still holds it (read before the booking) keeps it away.
    const qint64 c = addDraft(3000);
    EXPECT_EQ(vm.drafts()->count(), 2);
    // Once a list without it arrived, it is forgotten.
    const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
    await(service->drafts().confirmDraft(QStringLiteral("book-a"), a));
    settle();
    EXPECT_EQ(vm.drafts()->count(), 2);
    vm.quickConfirmDraft(c);
    settle();
    ASSERT_EQ(vm.drafts()->count(), 1);
    EXPECT_EQ(vm.drafts()->rows()[0].draftId, b);
}

TEST_F(AutoBillPageNotifierTest, RequestsByCaptureIdOpenTheirDraftOnceItExists)
{
    const qint64 first = capture(QStringLiteral("cap-1"), QStringLiteral("35.00"));
    ASSERT_GT(first, 0);
    vm.setContainer(scope->container());
    settle();
    QSignalSpy opened(&vm, &AutoBillPageNotifier::openDraftRequested);

    // A capture id the draft carries opens it, and the request is consumed.
    pending()->requestOpen(QStringLiteral(" cap-1 "), std::nullopt);
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toLongLong(), first);
    EXPECT_FALSE(pending()->state().isPending());

    // The same payment reported again under another capture id joins the
    // draft; a request for that id opens the same draft.
    EXPECT_EQ(capture(QStringLiteral("cap-2"), QStringLiteral("35.00")), first);
    pending()->requestOpen(QStringLiteral("cap-2"), std::nullopt);
    settle();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1][0].toLongLong(), first);

    // A capture not made yet: nothing opens; its capture opens it then.
    pending()->requestOpen(QStringLiteral("cap-3"), std::nullopt);
    settle();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(pending()->state().isPending());
    const qint64 third = capture(QStringLiteral("cap-3"), QStringLiteral("88.00"));
    ASSERT_GT(third, 0);
    EXPECT_NE(third, first);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2][0].toLongLong(), third);
    EXPECT_EQ(vm.currentTab(), 1);

    // Once consumed, nothing opens again on later changes.
    addDraft(500);
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(AutoBillPageNotifierTest, ACaptureIdOnlyTheCaptureLogTracesOpensItsDraft)
{
    const qint64 a = addDraft(1000);
    addDraft(2000);
    // The log traces "cap-log" to the first draft; no draft carries it.
    await(database->write([a](db::Connection& c) {
        auto_bill::RecentCaptureLog log =
            auto_bill::RecentCaptureLog::parse(db::readPreference(c, db::prefs::autoBillRecentCaptures));
        log.bindCaptureIdToDraft(QStringLiteral("cap-log"), a);
        db::writePreference(c, db::prefs::autoBillRecentCaptures, log.encode());
    }));
    vm.setContainer(scope->container());
    settle();
    QSignalSpy opened(&vm, &AutoBillPageNotifier::openDraftRequested);

    pending()->requestOpen(QStringLiteral("cap-unknown"), std::nullopt);
    settle();
    EXPECT_EQ(opened.size(), 0) << "nothing names it";
    pending()->requestOpen(QStringLiteral("cap-log"), std::nullopt);
    settle();
    waitUntil([&] { return opened.size() > 0; }, 2000);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toLongLong(), a);
    EXPECT_FALSE(pending()->state().isPending());
}

TEST_F(AutoBillPageNotifierTest, TheRoutesDraftOpensOnceItArrivesAndAgainForNewArguments)
{
    const qint64 a = addDraft(1000);
    vm.setDraftIdArg(QString::number(a + 1)); // not made yet
    vm.setContainer(scope->container());
    settle();
    QSignalSpy opened(&vm, &AutoBillPageNotifier::openDraftRequested);
    EXPECT_EQ(vm.currentTab(), 1);
    EXPECT_EQ(opened.size(), 0);
    const qint64 b = addDraft(2000);
    ASSERT_EQ(b, a + 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toLongLong(), b);
    addDraft(3000);
    EXPECT_EQ(opened.size(), 1) << "the route's request was answered";

    // New arguments ask again, and move a page shown on another tab.
    vm.selectTab(0);
    vm.setDraftIdArg(QString::number(a));
    settle();
    EXPECT_EQ(vm.currentTab(), 1);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1][0].toLongLong(), a);
}

TEST_F(AutoBillPageNotifierTest, AFailingDraftsListShowsItsErrorAndRetryReadsItAgain)
{
    addDraft(1000);
    vm.setContainer(scope->container());
    settle();
    ASSERT_EQ(vm.drafts()->count(), 1);
    ASSERT_TRUE(vm.draftsError().isEmpty());

    // The drafts' table is away: a retry reads again and fails.
    await(database->write(
        [](db::Connection& c) { return c.execute(QStringLiteral("ALTER TABLE auto_map RENAME TO auto_map_away")); }));
    vm.retry();
    settle();
    EXPECT_FALSE(vm.draftsError().isEmpty());
    EXPECT_FALSE(vm.draftsLoading());

    // Back again: the retry shows the list.
    await(database->write(
        [](db::Connection& c) { return c.execute(QStringLiteral("ALTER TABLE auto_map_away RENAME TO auto_map")); }));
    vm.retry();
    settle();
    EXPECT_TRUE(vm.draftsError().isEmpty());
    EXPECT_EQ(vm.drafts()->count(), 1);
    EXPECT_EQ(vm.draftsTabLabelText(), QStringLiteral("自动记账 (1)"));
}

TEST_F(AutoBillPageNotifierTest, AFailingWidgetPushAfterAWriteReportsTheWriteAlone)
{
    const auto bridge = std::make_shared<FailingWidgetBridge>();
    scope->container()->setState(appWidgetBridgeProvider, std::shared_ptr<automation::AppWidgetBridge>(bridge));
    const qint64 a = addDraft(1000);
    addDraft(2000);
    addDraft(3000);
    vm.setContainer(scope->container());
    settle();
    QSignalSpy messages(&vm, &AutoBillPageNotifier::message);

    vm.quickConfirmDraft(a);
    settle();
    vm.confirmAllDrafts();
    settle();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("账单已确认入账"));
    EXPECT_EQ(messages[1][0].toString(), QStringLiteral("已批量确认入账 2 笔账单"));
    EXPECT_GE(bridge->pushes, 1) << "the batch's push was tried and failed";
    EXPECT_EQ(count("SELECT count(*) FROM record"), 3);
}

} // namespace zm::test
