// The account screens on screen at 1280 x 800 (the list also at 600 x 900).
// The list: the guide without active accounts, a drag shown before the
// write confirms it and undone after a failed write, folded accounts keeping
// their slots, the hide-all mask, the manager mode, the row texts, the
// archived sheet (tab choice, restore, a settled loan reopened) and the
// display panel (search from 9 accounts, the count on "全部显示", a failed
// write shown in the panel). The account editor creates a
// credit card with the billing card left as it opens, stores amounts as
// typed ("12.", ".5"), refuses one hundredth above the limit and retries with
// the same command id, opens a loan kind route as a fund account, shows the
// default switch blocked for a hidden account and absent for a loan, and
// keeps "保存" disabled when a stored card's side data cannot be read.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/account/asset_list_store.h"
#include "data/debt/debt_service.h"
#include "features/account/archived_assets_notifier.h"
#include "features/account/asset_list_notifier.h"
#include "features/debt/debt_providers.h"
#include "data/ledger/ledger_service.h"
#include "domain/account/account_overview.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;

namespace {

// Ids of the accounts that init() seeds. init() assigns all eight again before a test runs, so a
// test reads them as they are and must not keep an id from an earlier test.
struct AccountSeed {
    qint64 cash = 0;
    qint64 hidden = 0;
    qint64 loan = 0;
    qint64 brokenCard = 0;
    qint64 salary = 0;
    qint64 spare = 0;
    qint64 zeroCard = 0;
    qint64 dollarLoan = 0;
};

// QtTest runs init() and cleanup() around every test function and every data row, so a test may
// hide accounts, resize the window or install blocking triggers without putting anything back. The
// helpers hold QtTest checks as well. A failed check there returns from the helper, not from the
// test that called it.
class AccountListScreenTest : public screens::ScreenTest {
    Q_OBJECT

    AccountSeed m_ids;

public:
    AccountListScreenTest() { m_scrollBeforeClick = true; }

private:
    // Key events go to whichever item has the focus, so the helper waits for the focus after the
    // click. Select-all and Backspace then empty the field before `value` is typed; without them
    // the new text would join the old.
    void replaceText(const char* name, const QString& value)
    {
        click(name);
        QTRY_VERIFY(item(name)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        typeKeys(value);
    }
    // ---- the list ----
    QObject* listVm()
    {
        // The page item owns its notifier as a QObject child, so the search walks children() and
        // matches the class name with its namespace. It gives null while the page is not open,
        // which lets openList() poll it.
        QQuickItem* page = item("assets_page");
        if (!page)
            return nullptr;
        for (QObject* child : page->children()) {
            if (child->inherits("zm::account::AssetListNotifier"))
                return child;
        }
        return nullptr;
    }
    void openList(const QString& location = QStringLiteral("/assets"))
    {
        if (location == QLatin1String("/assets"))
            m_parts.scope->router()->go(location);
        else
            m_parts.scope->router()->push(location);
        // The null test comes first because the page may not exist on the first tries. Both waits
        // allow 10 seconds in place of QtTest's shorter default.
        QTRY_VERIFY_WITH_TIMEOUT(listVm() && !listVm()->property("loading").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!textOf("net-asset").isEmpty(), 10000);
        // The list shows every write made before it opened (the seeded
        // hidden account, saved display preferences) once the application
        // has settled, not at its first figures.
        QVERIFY(waitSettled());
    }
    // Reads the property afresh and returns a copy, so a list kept by a test does not follow later
    // changes. The list page must be open, since listVm() is used without a null test.
    QList<account::AssetsSection> sections()
    {
        return listVm()->property("sections").value<QList<account::AssetsSection>>();
    }
    // An unknown key gives a default section. A check that something in the result is empty
    // therefore also passes when the section does not exist; make sure that the sections are there
    // first.
    account::AssetsSection sectionOf(const QString& key)
    {
        for (const account::AssetsSection& s : sections()) {
            if (s.key == key)
                return s;
        }
        return {};
    }
    // The order as the notifier holds it for display, without folded accounts. Compare it with
    // storedOrder(), which reads the database: between a drag and its write the two may differ.
    QList<qint64> shownIds(const QString& key)
    {
        QList<qint64> ids;
        for (const account::AssetsRow& row : sectionOf(key).rows)
            ids << row.id;
        return ids;
    }
    // The ids in stored account order, restricted to `ids`.
    QList<qint64> storedOrder(const QList<qint64>& ids)
    {
        // Callers pass temporary lists, so the lambda captures a copy of its own and does not
        // refer to the argument.
        const QList<qint64> wanted = ids;
        // Rows with an equal `sort` fall back to their id, which keeps the result stable. The
        // result tells relative order and no gaps: with a, x, b stored and a, b asked for, it is
        // a, b wherever x stands.
        return run(database()->read([wanted](db::Connection& c) {
            QList<qint64> out;
            c.forEachRow(QStringLiteral("SELECT id FROM asset ORDER BY sort, id"), {}, [&](const db::RowCursor& row) {
                if (wanted.contains(row.integer(0)))
                    out << row.integer(0);
            });
            return out;
        }));
    }
    // Drags the handle of account `id` by `rows` rows (negative: up).
    void dragRow(qint64 id, int rows)
    {
        // Sends raw mouse events, so it has to find the handle's place itself. The distance counts
        // 60 pixels for a row; if the row height changes, this number has to change with it or the
        // drop lands on another slot.
        const QByteArray name = "asset-drag-handle-" + QByteArray::number(id);
        // The press goes to a window position, so a handle outside the visible part of the list
        // would miss it.
        scrollTo(name.constData());
        QQuickItem* handle = item(name.constData());
        QVERIFY(handle);
        QTRY_VERIFY(handle->isVisible());
        // Taken once, before the press. The handle may move along with the drag, so the later
        // positions are counted from this fixed point and not from the handle.
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        // The way is split into small moves so that the list sees a drag and not one jump. For
        // rows = -1 the offsets are -10, -20 and so on to -60; for rows = -3 they go in steps of
        // 30 to -180.
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, start + QPoint(0, rows * 60 * i / steps));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(0, rows * 60));
    }
    // Makes every write of the account order fail from now on.
    void blockAccountOrderWrites()
    {
        // The trigger fires on updates that set `sort`, so other account columns can still be
        // written. ABORT undoes the failing statement, which leaves the stored order as it was.
        // The trigger stays in the database until the data is cleared for the next test.
        run(database()->write([](db::Connection& c) {
            c.execute(QStringLiteral("CREATE TRIGGER block_sort BEFORE UPDATE OF sort ON asset "
                                     "BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
            return 0;
        }));
    }
    void blockPreferenceWrites()
    {
        // Two triggers, because the preference may be written as a new row or over an existing
        // one. The WHEN clause limits both to the list's display preferences, so other keys, such
        // as "app_settings", can still be saved.
        run(database()->write([](db::Connection& c) {
            c.execute(
                QStringLiteral("CREATE TRIGGER block_prefs_insert BEFORE INSERT ON zm_preference "
                               "WHEN NEW.key = 'asset_list_display_prefs' BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
            c.execute(
                QStringLiteral("CREATE TRIGGER block_prefs_update BEFORE UPDATE ON zm_preference "
                               "WHEN NEW.key = 'asset_list_display_prefs' BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
            return 0;
        }));
    }
    // The service comes from the running application's own container, so a write made here also
    // reaches the screens that are open. The display panel test relies on this when the active
    // count changes under the open panel.
    std::shared_ptr<ledger::LedgerService> ledger()
    {
        return run(m_parts.scope->container()->read(ledgerServiceProvider));
    }
    QObject* panelVm()
    {
        // Gives null once the panel is gone, so a test can also wait on it to see the panel close.
        QQuickItem* panel = item("asset-display-settings-panel");
        if (!panel)
            return nullptr;
        for (QObject* child : panel->children()) {
            if (child->inherits("zm::account::AssetDisplaySettingsNotifier"))
                return child;
        }
        return nullptr;
    }
    QObject* archivedVm()
    {
        // Looks under the dialog's name alone. The narrow window test accepts a second name,
        // "archived-assets-sheet", and so does not go through this helper.
        QQuickItem* sheet = item("archived-assets-dialog");
        if (!sheet)
            return nullptr;
        for (QObject* child : sheet->children()) {
            if (child->inherits("zm::account::ArchivedAssetsNotifier"))
                return child;
        }
        return nullptr;
    }
    // Waits until the sheet's pages stopped sliding to the current tab.
    void waitForSheetPages()
    {
        // A restore button clicked while the pages slide would be hit at an old position. A slide
        // started by a tab change need not count as moving or flicking, so the offset is compared
        // too: at tab index 2 with pages 500 wide, contentX must reach 1000.
        QQuickItem* view = item("archived-assets-page-view");
        QVERIFY(view);
        QQuickItem* list = view->property("contentItem").value<QQuickItem*>();
        QVERIFY(list);
        QTRY_VERIFY(!list->property("moving").toBool() && !list->property("flicking").toBool());
        QTRY_COMPARE(list->property("contentX").toReal(),
                     view->property("currentIndex").toInt() * list->property("width").toReal());
    }
    QString storedPrefsText()
    {
        // The raw stored text, not the parsed value, so tests can check the exact encoding. The
        // failed write test takes an empty result to mean that nothing was stored.
        return text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'asset_list_display_prefs'"));
    }

    QObject* editorVm()
    {
        // Null while no editor is open. A pointer kept from here is good for as long as that
        // editor page stays open, so fetch it again after opening another one.
        QQuickItem* page = item("asset_editor_page");
        if (!page)
            return nullptr;
        for (QObject* child : page->children()) {
            if (child->inherits("zm::account::AssetEditorNotifier"))
                return child;
        }
        return nullptr;
    }
    void openEditor(const QString& location)
    {
        // The name field and the end of loading are waited for separately, so a test neither types
        // into a missing field nor reads properties before the stored account has arrived. Close
        // the editor before calling this again: the old field would satisfy the first wait.
        m_parts.scope->router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-name"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(editorVm() && !editorVm()->property("loading").toBool(), 10000);
    }
    // Saves and waits until the save has settled (its write included) and
    // the editor has closed.
    void saveAndWaitClosed()
    {
        // For saves that are expected to succeed. A refused save leaves the editor open, and the
        // last wait then fails after 10 seconds.
        click("asset-save");
        QVERIFY(waitSettled());
        QTRY_VERIFY_WITH_TIMEOUT(!item("asset-name"), 10000);
    }

public slots:
    // Notes the order the list shows now into `m_shownOrders`, when set.
    void noteShownOrder()
    {
        // A public slot on purpose: QtTest runs private slots as tests. It has to be a slot
        // because the dragging test connects it by its meta-object name, "noteShownOrder()", so a
        // rename must be made there as well.
        if (m_shownOrders)
            m_shownOrders->append(shownIds(QStringLiteral("normal")));
    }

private:
    // Points at a local list of the dragging test while that test records. Null makes
    // noteShownOrder() do nothing.
    QList<QList<qint64>>* m_shownOrders = nullptr;

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        // Clearing, seeding and starting must keep this order: the application has to open a
        // database that already holds the accounts and nothing left by the test before, blocking
        // triggers included.
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            // Amounts are in hundredths, so 5000 shows as 50.00 and -2000 as -20.00. The tests
            // depend on the mix: three ordinary accounts once the old wallet is hidden, two cards
            // and two loans, with a zero balance among both the ordinary accounts and the cards.
            m_ids.cash = b.account(QStringLiteral("现金"), 10000);
            m_ids.hidden = b.account(QStringLiteral("旧钱包"), 0);
            m_ids.loan = b.account(QStringLiteral("借给小王"), -2000,
                                   {.kind = ledger::kLoanAccountType, .countedInTotals = true});
            // A card whose stored settings no longer parse (the service
            // refuses such text, so it is written over the stored row).
            m_ids.brokenCard =
                b.account(QStringLiteral("坏卡"), -5000, {.kind = ledger::kCreditAccountType, .limitMinor = 900000});
            b.connection().execute(QStringLiteral("UPDATE asset SET credit_info = '{' WHERE id = ?1"),
                                   {m_ids.brokenCard});
            m_ids.salary = b.account(QStringLiteral("工资卡"), 5000, {.currency = QStringLiteral("CNY")});
            m_ids.spare = b.account(QStringLiteral("备用金"), 0);
            m_ids.zeroCard = b.account(QStringLiteral("零额卡"), 0,
                                       {.currency = QStringLiteral("CNY"), .kind = ledger::kCreditAccountType});
            // The currency is added before the loan that uses it.
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            m_ids.dollarLoan = b.account(QStringLiteral("美元借款"), -2000,
                                         {.currency = QStringLiteral("USD"), .kind = ledger::kLoanAccountType});
        });
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        std::shared_ptr<ledger::LedgerService> s = run(m_parts.scope->container()->read(ledgerServiceProvider));
        // Hidden through the service of the running application, under a command id of its own. Of
        // the eight seeded accounts seven stay active, and the counts in the tests below start
        // from there.
        runVoid(s->setAssetStatus(QStringLiteral("seed-hide"), m_ids.hidden, ledger::kAccountHidden));
        QVERIFY(waitSettled());
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // ---- the list ----

    void listWithoutActiveAccountsShowsTheGuideAndTheArchivedCount()
    {
        // The seven accounts still active are hidden here. Together with the old wallet from
        // init() that makes the 8 on the archived button. The account id is part of the command id
        // so that the seven commands stay distinct.
        for (qint64 id :
             {m_ids.cash, m_ids.loan, m_ids.brokenCard, m_ids.salary, m_ids.spare, m_ids.zeroCard, m_ids.dollarLoan})
            runVoid(ledger()->setAssetStatus(QStringLiteral("hide-%1").arg(id), id, ledger::kAccountHidden));
        openList();
        QTRY_VERIFY(item("assets-empty-guide-card"));
        QVERIFY(sections().isEmpty());
        QVERIFY(item("empty-add-normal-asset"));
        QVERIFY(item("empty-add-credit-asset"));
        QCOMPARE(textOf("assets-archived-btn"), QStringLiteral("已归档账户（8） ›"));
        // Without sections there is no group header to click, so the method is called directly.
        // The call must leave the mode off.
        QMetaObject::invokeMethod(listVm(), "enterGroupReorder");
        QVERIFY(!listVm()->property("groupReorderMode").toBool());
        click("empty-add-credit-asset");
        QTRY_VERIFY_WITH_TIMEOUT(editorVm(), 10000);
        QCOMPARE(editorVm()->property("title").toString(), QStringLiteral("新建信用账户"));
    }

    void draggingARowShowsTheOrderAtOnceAndAFailedWriteRestoresIt()
    {
        openList();
        // Cash, salary and spare. The cards and loans stand in other sections, and the zero
        // balance of the spare account is not folded under the default preferences.
        QTRY_COMPARE(shownIds(QStringLiteral("normal")).size(), 3);
        const QList<qint64> before = shownIds(QStringLiteral("normal"));
        saveShot(QStringLiteral("assets-two-pane-1280x800"));

        // The second row to the top: shown at once, then stored.
        dragRow(before.at(1), -1);
        // From a, b, c the drag makes b, a, c.
        const QList<qint64> moved{before.at(1), before.at(0), before.at(2)};
        // Compared without waiting, which is the point: the list must show the new order as soon
        // as the mouse is released. The stored order on the next line may arrive later and is
        // waited for.
        QCOMPARE(shownIds(QStringLiteral("normal")), moved);
        QTRY_COMPARE_WITH_TIMEOUT(storedOrder(before), moved, 10000);

        // A refused write brings the stored order back with the message.
        // The refusal can arrive while the release is still being handled,
        // so every order the list shows is noted as it changes.
        blockAccountOrderWrites();
        QList<QList<qint64>> shown;
        QObject* vm = listVm();
        // The notify signal of `sections` is looked up through the meta-object, and this form of
        // connect() takes a meta-method on both sides, which is why the receiver is a named slot
        // and not a lambda.
        const QMetaProperty sections = vm->metaObject()->property(vm->metaObject()->indexOfProperty("sections"));
        QMetaObject::Connection noting = connect(vm, sections.notifySignal(), this,
                                                 metaObject()->method(metaObject()->indexOfMethod("noteShownOrder()")));
        // Set before the drag, so the first change is recorded. From b, a, c the drag by -2 puts c
        // on top; the first noted order must start with c even if the refusal has already brought
        // the old order back.
        m_shownOrders = &shown;
        dragRow(moved.at(2), -2);
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().first(), moved.at(2));
        QTRY_VERIFY_WITH_TIMEOUT(item("assets_snack_text") && !textOf("assets_snack_text").isEmpty(), 10000);
        QTRY_COMPARE(shownIds(QStringLiteral("normal")), moved);
        // The database still holds the order of the first drag, so the list went back to what is
        // stored and not to some earlier display.
        QCOMPARE(storedOrder(before), moved);
        // `shown` is a local list, so the slot must stop writing to it before the function ends.
        disconnect(noting);
        m_shownOrders = nullptr;
    }

    void aFoldedAccountKeepsItsSlotWhenTheOthersMove()
    {
        // Only the changed field is set; copyWith() takes the rest from the defaults. The
        // preference is stored before the list opens, so the list loads with folding on.
        account::AssetListDisplayPrefs::Changes fold;
        fold.collapseZeroBalanceAssets = true;
        runVoid(
            account::saveAssetListDisplayPrefs(database(), account::AssetListDisplayPrefs::defaults().copyWith(fold)));
        openList();
        // One account, although two have a zero balance: the zero card belongs to the credit
        // section and is not counted here.
        QTRY_COMPARE(sectionOf(QStringLiteral("normal")).foldText, QStringLiteral("已折叠 1 个零额账户"));
        QTRY_COMPARE(shownIds(QStringLiteral("normal")).size(), 2);
        // Read before the drag, with the folded account included, as the base for the expected
        // order.
        const QList<qint64> group = storedOrder({m_ids.cash, m_ids.salary, m_ids.spare});
        const QList<qint64> shown = shownIds(QStringLiteral("normal"));
        // Checked again without waiting so that at(0) and at(1) below are within range.
        QCOMPARE(shown.size(), 2);
        QVERIFY(!shown.contains(m_ids.spare));
        dragRow(shown.at(1), -1);
        // The folded account keeps its place and the moved ones fill the other places in turn.
        // Stored cash, salary, spare with salary dragged up gives salary, cash, spare; stored
        // cash, spare, salary would give salary, spare, cash. `next` advances only for accounts
        // that are shown.
        QList<qint64> expected;
        qsizetype next = 0;
        const QList<qint64> movedShown{shown.at(1), shown.at(0)};
        for (qint64 id : group)
            expected << (id == m_ids.spare ? id : movedShown.at(next++));
        QTRY_COMPARE_WITH_TIMEOUT(storedOrder(group), expected, 10000);
    }

    void hideAllMasksHeaderSubtotalsAndRowsAndStopsFolding()
    {
        account::AssetListDisplayPrefs::Changes fold;
        fold.collapseZeroBalanceAssets = true;
        runVoid(
            account::saveAssetListDisplayPrefs(database(), account::AssetListDisplayPrefs::defaults().copyWith(fold)));
        openList();
        // The fold line must be there first, or its absence after the mask would prove nothing.
        QTRY_VERIFY(item("toggle-group-zero-normal"));
        click("toggle-hidden-assets");
        for (const char* name : {"net-asset", "total-asset", "total-liabilities", "asset-group-subtotal-normal",
                                 "asset-group-subtotal-credit"})
            QTRY_COMPARE(textOf(name), QStringLiteral("***"));
        QCOMPARE(textOf(QByteArray("asset-amount-" + QByteArray::number(m_ids.cash)).constData()),
                 QStringLiteral("***"));
        // A fold line would give away that a balance is zero even with the amounts masked, so the
        // spare account is back among the rows.
        QVERIFY(!item("toggle-group-zero-normal"));
        QVERIFY(shownIds(QStringLiteral("normal")).contains(m_ids.spare));
        // The mask is part of the general application settings, not of the list's display
        // preferences, and its write can finish after the screen has changed.
        QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'app_settings'"))
                                     .contains(QStringLiteral("\"hideAssetMoney\":true")),
                                 10000);
        saveShot(QStringLiteral("assets-hidden-1280x800"));
    }

    void managerModeListsOneSpendableSectionAndWritesEveryActiveNonLoanAccount()
    {
        openList(QStringLiteral("/assets/manage"));
        QObject* vm = listVm();
        QTRY_VERIFY(item("assets_page"));
        QCOMPARE(vm->property("managerMode").toBool(), true);
        QTRY_COMPARE(sections().size(), 2);
        const QList<account::AssetsSection> shown = sections();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).title, QStringLiteral("记账可用账户"));
        QVERIFY(!item("assets-display-settings-btn"));
        QVERIFY(!item("assets-master-pane") || !vm->property("twoPane").toBool());
        saveShot(QStringLiteral("assets-manager-1280x800"));

        // cash, broken card, salary, spare, zero card
        QTRY_COMPARE(shownIds(QStringLiteral("spendable")).size(), 5);
        const QList<qint64> spendable = shownIds(QStringLiteral("spendable"));
        // The accounts outside the spendable section: both loans and the hidden wallet. Their
        // order among themselves is noted now to show that the drag does not disturb it.
        const QList<qint64> loans{m_ids.loan, m_ids.dollarLoan, m_ids.hidden};
        const QList<qint64> loansBefore = storedOrder(loans);
        dragRow(spendable.at(3), -3);
        // move(3, 0) mirrors the drag by three rows: a, b, c, d, e becomes d, a, b, c, e.
        QList<qint64> expected = spendable;
        expected.move(3, 0);
        QCOMPARE(shownIds(QStringLiteral("spendable")), expected);
        QTRY_COMPARE_WITH_TIMEOUT(storedOrder(spendable), expected, 10000);
        QCOMPARE(storedOrder(loans), loansBefore);
    }

    void groupOrderModeIsLeftByEscapeAndByBackBeforeThePageCloses()
    {
        // The list pushed inside another branch, so its bar has a back button.
        m_parts.scope->router()->go(QStringLiteral("/"));
        m_parts.scope->router()->pushInBranch(QStringLiteral("/assets"));
        QTRY_VERIFY_WITH_TIMEOUT(listVm() && !listVm()->property("loading").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-group-header-normal"), 10000);
        // Used twice, since the mode is left once by Escape and once by the back button. The
        // header is looked up on every call, because the item may have been replaced when the mode
        // ended.
        const auto enterByRightClick = [this] {
            QQuickItem* header = item("asset-group-header-normal");
            QVERIFY(header);
            const QPoint centre = header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint();
            QTest::mouseClick(m_window, Qt::RightButton, {}, centre);
            QTRY_VERIFY(listVm()->property("groupReorderMode").toBool());
            QTRY_VERIFY(item("assets-group-reorder-banner"));
        };

        enterByRightClick();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(listVm() && !listVm()->property("groupReorderMode").toBool());
        QVERIFY(item("assets_page"));

        enterByRightClick();
        QTRY_VERIFY(item("zorvel-app-bar-back"));
        click("zorvel-app-bar-back");
        QTRY_VERIFY(listVm() && !listVm()->property("groupReorderMode").toBool());
        QVERIFY(item("assets_page"));
        // The first click on the back button ended the mode and kept the page; with the mode off,
        // the same button closes the page.
        click("zorvel-app-bar-back");
        QTRY_VERIFY_WITH_TIMEOUT(!item("assets_page"), 10000);
    }

    void rowsShowTheirSubtitleAndAmountTexts()
    {
        openList();
        struct Case {
            qint64 id;
            const char* subtitle; // nullptr: not checked
            const char* amount;
        };
        // The stored hundredths appear as text: 5000 as "50.00", -2000 as "-20.00". A card puts
        // "欠款" before its amount even at zero, and it shows no subtitle although its currency is
        // CNY like that of the salary account, which does show one.
        const Case cases[] = {
            {m_ids.salary, "CNY", "50.00"},
            {m_ids.zeroCard, "", "欠款 0.00"},
            {m_ids.dollarLoan, "借入 · USD", "0.00"},
            {m_ids.loan, "借入", "-20.00"},
        };
        for (const Case& c : cases) {
            const QByteArray id = QByteArray::number(c.id);
            QTRY_COMPARE(textOf(QByteArray("asset-amount-" + id).constData()), QString::fromUtf8(c.amount));
            QTRY_COMPARE(textOf(QByteArray("asset-subtitle-" + id).constData()), QString::fromUtf8(c.subtitle));
        }
    }

    // ---- archived accounts ----

    void archivedSheetOpensOnSettledAndClosesAfterTheLastRestore()
    {
        // Only a settled account: the sheet opens on "已结清".
        runVoid(ledger()->setAssetStatus(QStringLiteral("show-old"), m_ids.hidden, ledger::kAccountActive));
        // With the old wallet active again, this is the single archived account. Tab 2 is the
        // settled one and tab 1 the hidden one.
        runVoid(ledger()->setAssetStatus(QStringLiteral("settle-spare"), m_ids.spare, ledger::kAccountSettled));
        openList();
        QTRY_VERIFY(item("assets-archived-btn"));
        click("assets-archived-btn");
        QTRY_VERIFY_WITH_TIMEOUT(archivedVm(), 10000);
        QCOMPARE(archivedVm()->property("tab").toInt(), 2);
        // The hidden tab has no rows, which is why the sheet skips it when it opens.
        QCOMPARE(archivedVm()->property("hiddenRows").value<QList<account::ArchivedAssetRow>>().size(), 0);
        waitForSheetPages();
        saveShot(QStringLiteral("archived-assets-1280x800"));
        const QByteArray restore = "restore-archived-asset-" + QByteArray::number(m_ids.spare);
        click(restore.constData());
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(m_ids.spare)), 0,
                                  10000);
        // No click closes the dialog: restoring the last archived account does.
        QTRY_VERIFY_WITH_TIMEOUT(!item("archived-assets-dialog"), 10000);
    }

    void archivedSheetReopensASettledLoanThroughTheLoanService()
    {
        // The loan is made and settled through the loan service and not seeded as a plain account.
        // The principal is 1000.00 and the start lies one day (86400000 ms) back.
        debt::DebtDraft draft;
        draft.subType = ledger::kLoanSubTypeBorrowed;
        draft.name = QStringLiteral("房贷");
        draft.principal = Money::minor(100000);
        draft.startDateMs = QDateTime::currentMSecsSinceEpoch() - 86400000;
        std::shared_ptr<debt::DebtService> debts = run(m_parts.scope->container()->read(debt::debtServiceProvider));
        const qint64 debt = run(debts->createDebt(QStringLiteral("seed-debt"), draft));
        runVoid(debts->settleDebt(QStringLiteral("seed-settle"), debt));
        // createDebt() returns the id of the account row, so the same id serves the loan service,
        // this query and the name of the restore button.
        QCOMPARE(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(debt)), ledger::kAccountSettled);
        openList();
        click("assets-archived-btn");
        QTRY_VERIFY_WITH_TIMEOUT(archivedVm(), 10000);
        // "旧钱包" is hidden, so the sheet opens on "已隐藏".
        QCOMPARE(archivedVm()->property("tab").toInt(), 1);
        click("archived-tab-settled");
        QTRY_COMPARE(archivedVm()->property("tab").toInt(), 2);
        waitForSheetPages();
        const QByteArray restore = "restore-archived-asset-" + QByteArray::number(debt);
        click(restore.constData());
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(debt)), 0, 10000);
        // The loan service recomputes the loan as it reopens it.
        QVERIFY(text(QStringLiteral("SELECT IFNULL(loan_info, '<null>') FROM asset WHERE id = %1").arg(debt))
                != QStringLiteral("<null>"));
        QVERIFY(item("archived-assets-dialog")); // "旧钱包" is still archived
    }

    // ---- the display panel ----

    void displayPanelOffersSearchFromNineAccountsAndCountsHiddenItems()
    {
        openList();
        click("assets-display-settings-btn");
        QTRY_VERIFY_WITH_TIMEOUT(panelVm(), 10000);
        // Seven active accounts and then eight, both below the nine at which the search field
        // appears. The panel stays open while the count changes.
        QTRY_COMPARE(listVm()->property("activeCount").toInt(), 7);
        runVoid(ledger()->setAssetStatus(QStringLiteral("show-old"), m_ids.hidden, ledger::kAccountActive));
        QTRY_COMPARE(listVm()->property("activeCount").toInt(), 8);
        QVERIFY(!item("asset-hide-search-input"));
        QVERIFY(!item("reset-show-all-assets-btn"));
        saveShot(QStringLiteral("asset-display-settings-1280x800"));

        click("toggle-hide-asset-header");
        QTRY_COMPARE(textOf("reset-show-all-assets-btn"), QStringLiteral("已隐藏 1 项 · 全部显示"));
        QTRY_VERIFY_WITH_TIMEOUT(storedPrefsText().contains(QStringLiteral("\"hideOverviewHeader\":true")), 10000);
        // Parsing the stored text and encoding it again must give the same text, so the row holds
        // exactly what encode() writes.
        const account::AssetListDisplayPrefs stored = account::AssetListDisplayPrefs::parse(storedPrefsText());
        QVERIFY(stored.hideOverviewHeader());
        QCOMPARE(storedPrefsText(), stored.encode());
        // Hiding the header here masks its figures in the list behind the panel.
        QTRY_COMPARE(textOf("net-asset"), QStringLiteral("***"));

        // The ninth active account, created while the panel is open: the search field has to
        // appear without reopening it.
        ledger::NewAsset ninth;
        ninth.fields.name = QStringLiteral("第九个账户");
        run(ledger()->createAsset(QStringLiteral("ninth"), ninth));
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-hide-search-input"), 10000);
    }

    void aFailedPreferenceWriteShowsTheStoredValueAndTheMessageInThePanel()
    {
        openList();
        click("assets-display-settings-btn");
        QTRY_VERIFY_WITH_TIMEOUT(panelVm(), 10000);
        // Blocked after the panel has loaded, so the toggle below is the write that fails. No
        // preference row exists yet, so nothing can be left stored by it.
        blockPreferenceWrites();
        click("toggle-collapse-zero-assets");
        QTRY_VERIFY_WITH_TIMEOUT(!textOf("asset-display-error").isEmpty(), 10000);
        QCOMPARE(panelVm()->property("collapseZero").toBool(), false);
        QVERIFY(storedPrefsText().isEmpty());
        // sectionOf() gives a default section when there are none, so the check of the fold text
        // counts only once the list has its sections.
        QTRY_VERIFY(!sections().isEmpty());
        QVERIFY(sectionOf(QStringLiteral("normal")).foldText.isEmpty());
    }

    void listAtNarrowSizeShowsOnePane()
    {
        m_window->resize(600, 900);
        // The layout follows this width, so the list is opened after the new value has arrived.
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
        openList();
        QVERIFY(!listVm()->property("twoPane").toBool());
        QCOMPARE(listVm()->property("selectedId").toInt(), -1);
        saveShot(QStringLiteral("assets-600x900"));
        click("assets-display-settings-btn");
        QTRY_VERIFY_WITH_TIMEOUT(panelVm(), 10000);
        saveShot(QStringLiteral("asset-display-settings-600x900"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVm(), 10000);
        click("assets-archived-btn");
        // Either name is accepted for the archived accounts at this width; the same pair is used
        // below to wait for the closing.
        QTRY_VERIFY_WITH_TIMEOUT(item("archived-assets-dialog") || item("archived-assets-sheet"), 10000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("archived-assets-600x900"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item("archived-assets-dialog") && !item("archived-assets-sheet"), 10000);
        // With one pane there is no place beside the list, so the click has to bring up the detail
        // page.
        click(QByteArray("asset-item-" + QByteArray::number(m_ids.cash)).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("asset_detail_page"), 10000);
    }

    // A refusal of the long card form shows above 保存 the moment it
    // arrives, at both window sizes; nothing is written.
    void editorRefusalShowsAboveSave_data()
    {
        // QtTest runs the function of the same name without "_data" once for each row, with a
        // fresh application each time.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void editorRefusalShowsAboveSave()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // init() has already opened the window at 1280 x 800, so the first row needs no resize.
        if (width != 1280) {
            m_window->resize(width, height);
            QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), width);
        }
        const qint64 before = scalar(QStringLiteral("SELECT COUNT(*) FROM asset"));
        openEditor(QStringLiteral("/assets/new?type=6"));
        click("asset-save");
        QQuickItem* error = nullptr;
        // The lookup is repeated on every try and the item found last stays in `error`, which the
        // view check below then uses.
        QTRY_VERIFY((error = item("asset-error")) && !error->property("text").toString().isEmpty());
        QVERIFY(inView(error));
        QVERIFY(inView(item("asset-save")));
        saveShot(QStringLiteral("account-editor-refusal-%1x%2").arg(width).arg(height));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset")), before);
    }

    void editorCreatesACreditCardWithTheCardAsItOpens()
    {
        openEditor(QStringLiteral("/assets/new?type=6"));
        QCOMPARE(editorVm()->property("title").toString(), QStringLiteral("新建信用账户"));
        QVERIFY(item("bill-day"));
        QVERIFY(item("credit-limit"));
        // The name, the balance and the limit are the fields typed into; the billing values stay
        // as the form opened with them and are checked as stored below.
        typeInto("asset-name", QStringLiteral("招行信用卡"));
        typeInto("asset-balance-input", QStringLiteral("100"));
        typeInto("credit-limit", QStringLiteral("20000"));
        saveShot(QStringLiteral("account-editor-credit-1280x800"));
        saveAndWaitClosed();

        const QString where = QStringLiteral(" FROM asset WHERE name = '招行信用卡'");
        QCOMPARE(scalar(QStringLiteral("SELECT type") + where), ledger::kCreditAccountType);
        // The amount owed is typed as a positive number and stored negative: 100 becomes -10000
        // hundredths. The limit keeps its sign: 20000 becomes 2000000, in init_money_minor.
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor") + where), -10000);
        QCOMPARE(scalar(QStringLiteral("SELECT init_money_minor") + where), 2000000);
        QCOMPARE(text(QStringLiteral("SELECT credit_info") + where),
                 QStringLiteral(
                     R"({"bill_day":1,"bill_day_count":true,"repayment_day_after_bd":false,"repayment_day":20})"));
        // IFNULL turns a NULL into a visible marker, so the check tells a NULL column from an
        // empty text.
        QCOMPARE(text(QStringLiteral("SELECT IFNULL(extra_info, '<null>')") + where), QStringLiteral("<null>"));
    }

    void editorOpensALoanKindRouteAsAFundAccount()
    {
        // The route names a loan kind, yet the form has the plain title and no billing fields, and
        // the saved account is of type 0.
        openEditor(QStringLiteral("/assets/new?type=4"));
        QCOMPARE(editorVm()->property("title").toString(), QStringLiteral("新建账户"));
        QVERIFY(!item("bill-day"));
        typeInto("asset-name", QStringLiteral("零钱"));
        saveAndWaitClosed();
        QCOMPARE(scalar(QStringLiteral("SELECT type FROM asset WHERE name = '零钱'")), 0);
    }

    void editorReadsAmountsAsTypedAndRetriesWithTheSameId()
    {
        struct Case {
            const char* typed;
            qint64 stored; // -1: refused with the message
            const char* message;
        };
        // The first case is one hundredth above the limit and must store nothing. "12." is read as
        // 12.00 and stored as 1200, ".5" as 0.50 and stored as 50.
        const Case cases[] = {
            {"88888888888.01", -1, "金额不能超过 88888888888.00"},
            {"12.", 1200, ""},
            {".5", 50, ""},
        };
        int n = 0;
        for (const Case& c : cases) {
            // Every case has its own name, 账户1 to 账户3, so the queries find the row of this case
            // alone.
            const QString name = QStringLiteral("账户%1").arg(++n);
            openEditor(QStringLiteral("/assets/new"));
            typeInto("asset-name", name);
            typeInto("asset-balance-input", QString::fromUtf8(c.typed));
            if (c.stored < 0) {
                click("asset-save");
                QTRY_COMPARE(textOf("asset-error"), QString::fromUtf8(c.message));
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE name = '%1'").arg(name)), 0);
                // A refused editor stays open. It is closed here because openEditor() would
                // otherwise find the old name field and go on too early.
                m_parts.scope->router()->pop(QVariant());
                QTRY_VERIFY(!item("asset-name"));
                continue;
            }
            saveAndWaitClosed();
            QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE name = '%1'").arg(name)), c.stored);
        }
    }

    void editorSendsTheSameCommandIdAfterAFailedSave()
    {
        // The name field stops at the account name limit; a blank name is
        // refused by the service after the command id was made, and the
        // unchanged retry carries the same id.
        openEditor(QStringLiteral("/assets/new"));
        typeInto("asset-name", QString(51, QLatin1Char('x')));
        // 51 characters typed, 50 kept: the field itself cuts the input, so the service's length
        // limit cannot be reached by typing and a blank name is used for the refusal.
        QCOMPARE(item("asset-name")->property("text").toString(), QString(50, QLatin1Char('x')));
        replaceText("asset-name", QStringLiteral("   "));
        QCOMPARE(item("asset-name")->property("text").toString(), QStringLiteral("   "));
        click("asset-save");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("asset-error"), QStringLiteral("账户名称须为 1–50 字"), 10000);
        QObject* vm = editorVm();
        // Read before the second click. The editor stays open after a refusal, so `vm` is still
        // the same notifier for the comparison at the end.
        const QString first = vm->property("lastCommandId").toString();
        QVERIFY(!first.isEmpty());
        click("asset-save");
        QTRY_VERIFY_WITH_TIMEOUT(!vm->property("saving").toBool(), 10000);
        QCOMPARE(vm->property("lastCommandId").toString(), first);
    }

    void editorBlocksTheDefaultSwitchOfAHiddenAccountAndHidesItForALoan()
    {
        openEditor(QStringLiteral("/assets/%1/edit").arg(m_ids.hidden));
        QObject* vm = editorVm();
        QVERIFY(vm->property("defaultBlocked").toBool());
        QVERIFY(!vm->property("defaultOn").toBool());
        QCOMPARE(vm->property("defaultSubtitle").toString(),
                 QStringLiteral("该账户当前已隐藏，恢复为正常状态后才可设为默认账户"));
        // For a hidden account the switch is still shown, with the reason in its subtitle; for the
        // loan below it is not there at all.
        QVERIFY(item("asset-default-account-switch"));
        m_parts.scope->router()->pop(QVariant());
        QTRY_VERIFY(!item("asset-name"));

        openEditor(QStringLiteral("/assets/%1/edit").arg(m_ids.loan));
        QVERIFY(!item("asset-default-account-switch"));
        // Stored is_effective_asset of a loan is inverted: counted shows off
        // for a loan stored as counted (0 means counted).
        const qint64 stored =
            scalar(QStringLiteral("SELECT is_effective_asset FROM asset WHERE id = %1").arg(m_ids.loan));
        QCOMPARE(editorVm()->property("counted").toBool(), stored == 0);
    }

    void editorKeepsSaveDisabledWhenTheStoredCardCannotBeRead()
    {
        const QString before =
            text(QStringLiteral("SELECT credit_info FROM asset WHERE id = %1").arg(m_ids.brokenCard));
        // The damaged settings are reported as the editor opens, before any save is tried.
        openEditor(QStringLiteral("/assets/%1/edit").arg(m_ids.brokenCard));
        QTRY_COMPARE(textOf("asset-error"), QStringLiteral("账户附加信息格式损坏"));
        QVERIFY(!item("asset-save")->isEnabled());
        QVERIFY(!editorVm()->property("canSave").toBool());
        // The click on the disabled button must have no effect. Waiting until the application has
        // settled gives a wrongly started write the time to show up in the two checks below: the
        // damaged text unchanged and the limit still at the seeded 900000.
        click("asset-save");
        QVERIFY(waitSettled());
        QCOMPARE(text(QStringLiteral("SELECT credit_info FROM asset WHERE id = %1").arg(m_ids.brokenCard)), before);
        QCOMPARE(scalar(QStringLiteral("SELECT init_money_minor FROM asset WHERE id = %1").arg(m_ids.brokenCard)),
                 900000);
    }
};

} // namespace

// The class uses Q_OBJECT inside a .cpp file, so the .moc file named after this source has to be
// included below the class definition; keep that name in step when renaming the file.
ZM_SCREEN_TEST_MAIN(AccountListScreenTest)
#include "account_list_screen_test.moc"
