// The auto-bill page's view model over a real file: the confirm dialog's
// bookkeeping by generation, the drafts tab label while loading and loaded,
// the host's pick lists pushed only on a change between two loaded lists,
// and the inbox's writes with their messages.
#include "features/automation/auto_bill_page_notifier.h"

#include "data/catalog/catalog_service.h"
#include "data/sync/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/framework/automation_providers.h"
#include "features/framework/backup_sync.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::automation;

namespace {

// Each test gets its own database file, a scope without routes and a credential store held in
// memory. The view model starts detached: a test calls setContainer itself, so it can put data
// into the database before the page's first load.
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
            std::shared_ptr<sync::CredentialStore>(std::make_shared<sync::InMemoryCredentialStore>()));
    }
    void TearDown() override
    {
        // The view model is a member and outlives this method, so it has to let go of the
        // container before scope.reset() destroys it. settle() reads both the scope and the
        // database, so it must run while the two still exist, and the database closes last.
        vm.setContainer(nullptr);
        settle();
        scope.reset();
        await(database->close());
    }
    // Waits until the page's write has ended, its changes reached every
    // watch and the container is idle again.
    void settle()
    {
        // The order matters: the write has to end before its changes can be delivered, and
        // delivery can wake providers, so the container's idle check comes last. Checked earlier,
        // it could pass before the change had arrived.
        waitUntil([this] { return !vm.busy(); }, 3000);
        await(database->waitUntilDelivered());
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
    }
    qint64 addDraft(qint64 minor)
    {
        // The draft goes in through the service and not the view model, so this also works while
        // the page is detached. The first argument is built from the amount, 1000 giving
        // "draft-1000", so calls within one test use different amounts to keep it distinct.
        const fw::AutoBillServicePtr service = await(scope->container()->read(fw::autoBillServiceProvider));
        auto_bill::AutoBillDraft d;
        d.money = Money::minor(minor);
        d.date = database->clock();
        d.remark = QStringList{QStringLiteral("午饭")};
        const qint64 id = await(service->saveDraft(QStringLiteral("draft-%1").arg(minor), d));
        settle();
        return id;
    }
    qint64 count(const char* sql)
    {
        const QString s = QString::fromUtf8(sql);
        return await(database->read([s](db::Connection& c) {
            // Stays -1 when the query yields no row, which can't be mistaken for a count of zero.
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }

    // Declared before the database because that member's initializer asks it for the file path; it
    // is also destroyed after the database.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    qint64 food = 0;
    AutoBillPageNotifier vm;
};

} // namespace

TEST_F(AutoBillPageNotifierTest, AStaleDialogKeepsTheNewerOnesBookkeeping)
{
    const int first = vm.beginDialog(7);
    EXPECT_EQ(vm.openDraftId(), 7);
    vm.forgetDialog(); // everything above the page dismissed
    const int second = vm.beginDialog(8);
    // The first dialog's close arrives late, when draft 8 is already open. Its generation no
    // longer matches, so the open draft must stay 8; only the close carrying the second generation
    // resets it to 0.
    vm.dialogClosed(first);
    EXPECT_EQ(vm.openDraftId(), 8);
    vm.dialogClosed(second);
    EXPECT_EQ(vm.openDraftId(), 0);
}

TEST_F(AutoBillPageNotifierTest, PickListsFollowChangesBetweenLoadedLists)
{
    vm.setContainer(scope->container());
    settle();
    // The first load is no change between two loaded lists, so nothing has been pushed yet.
    EXPECT_EQ(vm.pickListSyncs(), 0);
    EXPECT_EQ(vm.draftsTabLabelText(), QStringLiteral("自动记账"));
    catalog::CatalogService catalog(database);
    // The rename bypasses the view model, which can learn of it only by watching the database. One
    // rename must give exactly one push.
    await(catalog.updateCategory(QStringLiteral("rename"), food, QStringLiteral("美食"), QString(), std::nullopt));
    settle();
    EXPECT_EQ(vm.pickListSyncs(), 1);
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
    // The repeat must end in a message and add no second record, which the count of 1 below
    // checks.
    vm.quickConfirmDraft(a);
    settle();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("账单已确认入账"));
    EXPECT_EQ(messages[1][0].toString(), QStringLiteral("该待确认账单已处理或已删除"));
    EXPECT_EQ(count("SELECT count(*) FROM record"), 1);

    vm.deleteDraft(b);
    settle();
    // Of three drafts one was confirmed and one deleted, so one is left for the batch.
    EXPECT_EQ(vm.drafts()->count(), 1);
    vm.confirmAllDrafts();
    settle();
    EXPECT_EQ(messages.last()[0].toString(), QStringLiteral("已批量确认入账 1 笔账单"));
    // One record from the single confirm and one from the batch; the deleted draft leaves none.
    EXPECT_EQ(count("SELECT count(*) FROM record"), 2);
    EXPECT_EQ(vm.drafts()->count(), 0);
    (void)c;
}

} // namespace zm::test
