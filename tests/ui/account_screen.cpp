// Screen tests of the account picker and the account select field.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// Each test runs against a fresh QML scene whose handlers append what they receive to one `log`.
// Comparing the whole log, rather than searching it, also proves that nothing else was reported
// and that the entries came in the expected order.
class AccountScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    QVariant ev(const QString& js) { return ui->eval(js); }
    // Entries are joined with commas and never cleared within a test, so later comparisons repeat
    // the earlier entries, as in "changed:1,changed:null".
    QString log() { return ev(QStringLiteral("log.join(',')")).toString(); }
    QString text(const QString& name) { return ui->find(name)->property("text").toString(); }

    // Drags vertically by `dy` scene pixels, negative for upwards, and settles the interface
    // before returning.
    void drag(QQuickItem* handle, qreal dy)
    {
        // Taken once, before the press: the pointer path must not follow the handle, which can
        // move with its row during the drag.
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(ui->window(), Qt::LeftButton, {}, start);
        // Six intermediate moves make it a gradual drag rather than a jump: `dy` = 130 gives
        // offsets 21, 43, 65, 86, 108 and 130, so the release happens where the last move ended.
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(ui->window(), start + QPoint(0, int(dy * i / 6)));
        QTest::mouseRelease(ui->window(), Qt::LeftButton, {}, start + QPoint(0, int(dy)));
        ui->settle();
    }

private slots:
    // Qt Test calls this before every test function, so changes such as `failReorder` or a null
    // `reorderHandler` do not leak into the next test.
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // `note` assigns a new array because pushing into a `var` property would not signal a
        // change. The third balance is a string: its 20 digits exceed both 64 bits and what a
        // JavaScript number holds exactly. With `failReorder` set, the handler returns a bare
        // object whose `then` calls the failure callback at once, standing in for a rejected
        // promise.
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            function note(x) { log = log.concat([x]) }
            property var accounts: [
                { id: 1, name: "招商银行", balanceMinor: 150000, type: 1, currency: "CNY", status: 0 },
                { id: 2, name: "花呗", balanceMinor: -1234, type: 6, currency: "CNY", status: 0 },
                { id: 3, name: "房贷", balanceMinor: "-99999999999999999999", type: 4, currency: "", status: 0 }
            ]
            property bool failReorder: false
            property var pendingReject: null
            property alias picker: picker
            property alias field: field
            ZorvelAccountPicker {
                id: picker
                reorderHandler: ids => {
                    window.note("store:" + ids.join("|"))
                    if (window.failReorder)
                        return { then: (ok, fail) => fail({ isFailure: true, message: "账户不存在" }) }
                    return true
                }
                onFinished: r => window.note("result:" + r.didReorder + "/" + r.openedManager + "/" + r.selectedId)
            }
            ZorvelAccountSelectField {
                id: field
                x: 20; y: 20; width: 320
                boxObjectName: "account-field"
                valueObjectName: "account-field-value"
                label: "转出账户"
                assets: window.accounts
                assetId: 2
                noneLabel: "不指定账户"
                onChanged: id => window.note("changed:" + id)
                onManageRequested: window.note("manage")
            }
        )")));
    }

    void cleanup() { ui.reset(); }

    void listShowsLinesBadgesAndTheNoneRow()
    {
        // With `allowNone`, a `selectedId` of -1 matches no account and is expected to mark the
        // none row as selected.
        ev(QStringLiteral(
            "picker.choose({ accounts: accounts, selectedId: -1, allowNone: true, defaultAccountId: 1 })"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-2"))));
        QVERIFY(ui->find(QStringLiteral("desktop-account-picker-dialog")));
        QVERIFY(ui->find(QStringLiteral("picker-account-row-none"))->property("selected").toBool());
        // Balances are in hundredths, so -1234 reads -12.34; the type 6 account also gets the
        // credit prefix.
        QCOMPARE(ui->find(QStringLiteral("picker-account-row-2"))->property("subtitle").toString(),
                 QStringLiteral("信用账户 · CNY · -12.34"));
        // The empty currency falls back to CNY, and every digit must survive: a conversion through
        // a double would round the amount to 1000000000000000000.00.
        QCOMPARE(ui->find(QStringLiteral("picker-account-row-3"))->property("subtitle").toString(),
                 QStringLiteral("CNY · -999999999999999999.99"));
        QVERIFY(isShown(ui->find(QStringLiteral("account-default-badge-1"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("account-default-badge-2"))));
        QVERIFY(ui->click(QStringLiteral("picker-account-row-2")));
        // The fields are `didReorder`, `openedManager` and `selectedId`: a plain choice leaves the
        // first two false.
        QTRY_COMPARE(log(), QStringLiteral("result:false/false/2"));
    }

    void maskedAmountsAndDebtAccountsWithoutBadge()
    {
        // Masks the amount of account 2 alone; account 1 still shows its 150000 as 1500.00.
        ev(QStringLiteral("picker.hiddenAmountAssetIds = [2]"));
        ev(QStringLiteral("picker.choose({ accounts: accounts, selectedId: 3, defaultAccountId: 3 })"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-2"))));
        QCOMPARE(ui->find(QStringLiteral("picker-account-row-2"))->property("subtitle").toString(),
                 QStringLiteral("信用账户 · CNY · ***"));
        QCOMPARE(ui->find(QStringLiteral("picker-account-row-1"))->property("subtitle").toString(),
                 QStringLiteral("CNY · 1500.00"));
        // Account 3 is passed as the default, yet as a debt account (type 4) it must show no
        // badge.
        QVERIFY(!isShown(ui->find(QStringLiteral("account-default-badge-3"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("picker-account-row-none"))));
        // Set while the picker is open: the visible rows have to update without being reopened.
        ev(QStringLiteral("picker.hideAllAmounts = true"));
        QCOMPARE(ui->find(QStringLiteral("picker-account-row-1"))->property("subtitle").toString(),
                 QStringLiteral("CNY · ***"));
        ui->key(Qt::Key_Escape);
        // Dismissal reports an undefined id, not the preselected 3, so a caller can tell it from a
        // choice.
        QTRY_COMPARE(log(), QStringLiteral("result:false/false/undefined"));
    }

    void reorderStoresTheNewOrderAndAFailureRestoresIt()
    {
        ev(QStringLiteral("picker.choose({ accounts: accounts, selectedId: 1 })"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("toggle-account-picker-reorder-btn"))));
        QVERIFY(ui->click(QStringLiteral("toggle-account-picker-reorder-btn")));
        QQuickItem* handle = nullptr;
        // The handle appears after the toggle takes effect, so the lookup is repeated inside the
        // retried condition and keeps the pointer for the drag.
        QTRY_VERIFY((handle = ui->find(QStringLiteral("account-picker-drag-1"))) && isShown(handle));
        QVERIFY(isShown(ui->find(QStringLiteral("account-picker-reorder-list"))));
        // 130 pixels down carries the first row past both others: 1|2|3 becomes 2|3|1.
        drag(handle, 130);
        QTRY_COMPARE(log(), QStringLiteral("store:2|3|1"));
        QCOMPARE(ev(QStringLiteral("picker.contentObject.items.map(a => a.id).join('|')")).toString(),
                 QStringLiteral("2|3|1"));

        // From here the store refuses. The upward drag proposes 1|2|3, which the log records, and
        // the list must then return to 2|3|1, the last order that was accepted.
        ev(QStringLiteral("failReorder = true"));
        drag(ui->find(QStringLiteral("account-picker-drag-1")), -130);
        QTRY_COMPARE(log(), QStringLiteral("store:2|3|1,store:1|2|3"));
        QTRY_COMPARE(ev(QStringLiteral("picker.contentObject.items.map(a => a.id).join('|')")).toString(),
                     QStringLiteral("2|3|1"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("account-picker-snack"))));
        // A failed store must not leave the toggle disabled.
        QVERIFY(ui->find(QStringLiteral("toggle-account-picker-reorder-btn"))->isEnabled());
        QVERIFY(ui->click(QStringLiteral("toggle-account-picker-reorder-btn")));
        ui->key(Qt::Key_Escape);
        // `didReorder` stays true because the first drag was stored, although the second failed
        // and the picker was dismissed.
        QTRY_COMPARE(log(), QStringLiteral("store:2|3|1,store:1|2|3,result:true/false/undefined"));
    }

    void oneAccountOrNoHandlerHidesTheReorderToggle()
    {
        ev(QStringLiteral("picker.choose({ accounts: [accounts[0]], selectedId: 1 })"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-1"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("toggle-account-picker-reorder-btn"))));
        ui->key(Qt::Key_Escape);
        // The first picker has to be closed before `choose` is called again.
        QTRY_VERIFY(!ev(QStringLiteral("picker.isOpen")).toBool());
        // Now three accounts are offered, so the missing handler alone accounts for the hidden
        // toggle.
        ev(QStringLiteral("picker.reorderHandler = null"));
        ev(QStringLiteral("picker.choose({ accounts: accounts, selectedId: 1 })"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-1"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("toggle-account-picker-reorder-btn"))));
    }

    void fieldOpensThePickerAndReportsTheChoice()
    {
        QCOMPARE(text(QStringLiteral("account-field-value")), QStringLiteral("花呗"));
        QVERIFY(ui->click(QStringLiteral("account-field")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-1"))));
        QVERIFY(ui->find(QStringLiteral("picker-account-row-2"))->property("selected").toBool());
        QVERIFY(ui->click(QStringLiteral("picker-account-row-1")));
        QTRY_COMPARE(log(), QStringLiteral("changed:1"));

        // Not in the list: placeholder, picker opens with nothing selected.
        ev(QStringLiteral("field.assetId = 42"));
        QCOMPARE(text(QStringLiteral("account-field-value")), QStringLiteral("请选择账户"));
        // Once none is allowed, an id that is not in the list reads as the none label instead of
        // the placeholder.
        ev(QStringLiteral("field.allowNone = true"));
        QCOMPARE(text(QStringLiteral("account-field-value")), QStringLiteral("不指定账户"));
        QVERIFY(ui->click(QStringLiteral("account-field")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-none"))));
        QVERIFY(ui->find(QStringLiteral("picker-account-row-none"))->property("selected").toBool());
        QVERIFY(ui->click(QStringLiteral("picker-account-row-none")));
        // Choosing the none row reports null, unlike the undefined id of a dismissed picker.
        QTRY_COMPARE(log(), QStringLiteral("changed:1,changed:null"));
    }

    void manageClosesThePickerFirstAndChangesNothing()
    {
        QVERIFY(ui->click(QStringLiteral("account-field")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("manage-assets-sheet-btn"))));
        QVERIFY(ui->click(QStringLiteral("manage-assets-sheet-btn")));
        // The log holds nothing but "manage", so no `changed` was reported along the way.
        QTRY_COMPARE(log(), QStringLiteral("manage"));
        // Checked without retrying: the popup must already be gone once the request has been seen.
        QVERIFY(!ui->scope().popupTracker()->hasActivePopup());
        ev(QStringLiteral("field.enabled = false"));
        QVERIFY(ui->click(QStringLiteral("account-field")));
        // An absence cannot be polled for, so a wrongly opened picker gets 50 ms to show itself.
        QTest::qWait(50);
        QVERIFY(!ev(QStringLiteral("field.picker.isOpen")).toBool());
    }

    void narrowWindowShowsTheSheetWithoutCloseButton()
    {
        // Desktop mode is overridden as well as the width, and the field's picker must then open
        // as something other than a dialog while reporting a choice in the same way.
        ui->adaptive().setDesktopOverride(false);
        ui->resize(400, 800);
        QVERIFY(ui->click(QStringLiteral("account-field")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("picker-account-row-1"))));
        QVERIFY(!ev(QStringLiteral("field.picker.isDialog")).toBool());
        QVERIFY(ui->click(QStringLiteral("picker-account-row-3")));
        QTRY_COMPARE(log(), QStringLiteral("changed:3"));
    }
};

ZM_UI_TEST(AccountScreen);

#include "account_screen.moc"
