// The loan screens on screen at 1280 x 800: a borrowed loan created in the
// editor and funded from a cash account, repaid with a discount, given more
// principal, one record edited, settled, reopened and deleted from its
// detail, each write seen in the list and the detail without a refresh and
// checked in the database. The editor opens on the direction of its route,
// refuses a save without a start date, and books a typed funding amount
// only while its field is shown.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/debt/debt_service.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

// Row ids of the two seeded accounts. init() fills them anew for each test, so they are valid
// inside a test slot but still zero in initTestCase().
struct SeedIds {
    qint64 cash = 0;
    qint64 dollars = 0;
};

// Qt Test calls init() before and cleanup() after each test slot, and again for each row of a
// _data slot. Every run therefore starts on its own seeded database and window, and no test may
// rely on what another one wrote.
class DebtScreenTest : public screens::ScreenTest {
    Q_OBJECT

public:
    DebtScreenTest() { m_scrollBeforeClick = true; }

private:
    SeedIds m_ids;

    // Reads the stored balance in minor units, so 1000.00 comes back as 100000. Accounts and loans
    // share the asset table; for a loan the balance is the principal still owed.
    qint64 balanceOf(qint64 id)
    {
        return scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(id));
    }
    // Picks today in the open date picker.
    void confirmDatePicker()
    {
        // A QTRY or QVERIFY that fails in a helper returns from the helper only: the test is
        // marked failed, but the calling slot goes on with its next line.
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        click("dt-confirm-btn");
        // Waiting until the picker is gone keeps the caller's next click from landing on it.
        QTRY_VERIFY(!item("dt-confirm-btn"));
    }
    // Opens the detail's menu and picks one entry by its object name. The entry is waited for,
    // because it can be clicked only once the menu has opened.
    void menu(const char* entry)
    {
        click("debt_detail_menu");
        QTRY_VERIFY_WITH_TIMEOUT(item(entry), 5000);
        click(entry);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    // The order matters: old data is cleared first, the accounts are written next, and the
    // application starts last, so it opens on a database that already holds them.
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            // Both accounts start at zero, so any balance read later is exactly the sum of what
            // the test has booked.
            m_ids.cash = b.account(QStringLiteral("现金"), 0);
            // The currency comes before the account that refers to it by code.
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            m_ids.dollars = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
        });
        // If the start fails here, Qt Test skips the test slot instead of running it without a
        // window.
        QVERIFY(start(1280, 800));
    }
    // Runs after a failed test too, so the application is closed before the next init() clears its
    // data.
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // One long scenario in which each step needs the state left by the one before. The principal
    // owed runs 1000.00, 900.00, 950.00, 960.00, and the loan is then settled, reopened and
    // deleted. Inserting or changing a step shifts every later figure.
    void createRepayAddEditSettleReopenAndDelete()
    {
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/debts"));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_summary_card"), 10000);
        QCOMPARE(textOf("debt_total_payable"), QStringLiteral("0.00"));
        saveShot(QStringLiteral("debt-list-empty-1280x800"));

        // Create: a borrowed loan of 1000.00 funded from the cash account.
        click("add_debt_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_name_input"), 10000);
        // The direction decides the sign of the funding: borrowing raises the cash balance, while
        // a loan that is lent lowers it, as fundingAmountOfAHiddenFieldIsNotBooked() checks.
        click("debt_direction_100");
        typeInto("debt_name_input", QStringLiteral("王五"));
        typeInto("debt_principal_input", QStringLiteral("1000"));
        pickOption("debt_funding_selector", QStringLiteral("debt_funding_option_%1").arg(m_ids.cash));
        click("debt_start_date_tile");
        confirmDatePicker();
        saveShot(QStringLiteral("debt-editor-1280x800"));
        // Counted just before the save, so the later comparison measures this save alone, whatever
        // rows the table already held.
        const qint64 journal = scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command"));
        click("save_debt_button");
        // The editor closes once the save has gone through. Waiting for that lets the database
        // checks below read once, without retrying.
        QTRY_VERIFY_WITH_TIMEOUT(!item("debt_name_input"), 10000);

        // Finds the loan by type alone, which works because this test creates just one.
        const qint64 loan = scalar(QStringLiteral("SELECT id FROM asset WHERE type = 4"));
        QVERIFY(loan > 0);
        QCOMPARE(balanceOf(loan), 100000);
        QCOMPARE(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(loan)), 0);
        // The borrowed 1000.00 shows up twice: as principal owed on the loan and as money received
        // in the cash account.
        QCOMPARE(balanceOf(m_ids.cash), 100000);
        // A save adds exactly one command row, although it changes the loan, the account and the
        // records together.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), journal + 1);
        // The newest command row must name the new loan as its result.
        QCOMPARE(scalar(QStringLiteral(
                     "SELECT CAST(result_id AS INTEGER) FROM zm_write_command ORDER BY rowid DESC LIMIT 1")),
                 loan);
        const QDate today = QDate::currentDate();
        // The record of the opening principal is stamped one millisecond after local midnight of
        // the start date, not at midnight itself.
        QCOMPARE(scalar(QStringLiteral("SELECT record_time FROM record WHERE type = 5")),
                 today.startOfDay().toMSecsSinceEpoch() + 1);
        // Kept in a variable because constData() points into this array, and the name is needed
        // again after the delete.
        const QByteArray card = QStringLiteral("debt_item_%1").arg(loan).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 5000);
        QTRY_COMPARE(textOf("debt_total_payable"), QStringLiteral("1000.00"));
        saveShot(QStringLiteral("debt-list-1280x800"));

        // Repay 100.00 with a discount of 20.00 from the detail.
        click(card.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_action_repay"), 10000);
        click("debt_action_repay");
        QTRY_VERIFY_WITH_TIMEOUT(item("repay_principal_input"), 5000);
        // The dialog opens with the whole remaining principal filled in, which is why the amount
        // is replaced below and not just typed.
        QCOMPARE(textOf("repay_principal_input"), QStringLiteral("1000.00"));
        // The discount field is missing when the dialog opens and is expected once the amount and
        // the funding account are set, so those two steps must come before typing into it.
        QVERIFY(!item("debt-repay-discount"));
        replaceText("repay_principal_input", QStringLiteral("100"));
        pickOption("repay_funding_selector", QStringLiteral("debt_funding_option_%1").arg(m_ids.cash));
        typeInto("debt-repay-discount", QStringLiteral("20"));
        QTRY_COMPARE(textOf("debt-repay-discount-preview"), QStringLiteral("资金账户实扣 ¥80.00"));
        saveShot(QStringLiteral("debt-repay-dialog-1280x800"));
        click("confirm_repay_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("repay_principal_input"), 10000);
        // The record keeps the cash part and the discount apart: 8000 paid plus 2000 waived. The
        // loan falls by their sum, 100000 to 90000, but the account pays only the 8000, 100000 to
        // 92000.
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE type = 7")), 8000);
        QCOMPARE(scalar(QStringLiteral("SELECT discount_minor FROM record WHERE type = 7")), 2000);
        QCOMPARE(balanceOf(loan), 90000);
        QCOMPARE(balanceOf(m_ids.cash), 92000);
        QTRY_COMPARE(textOf("debt_remaining_principal"), QStringLiteral("900.00"));
        // The discount counts as repaid: 100.00 of 1000.00 gives 10.0%, where the cash part alone
        // would give 8.0%.
        QTRY_COMPARE(textOf("debt_progress_label"), QStringLiteral("10.0%"));

        // Add 50.00 of principal.
        click("debt_action_add_principal");
        QTRY_VERIFY_WITH_TIMEOUT(item("add_principal_input"), 5000);
        typeInto("add_principal_input", QStringLiteral("50"));
        click("confirm_add_principal_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("add_principal_input"), 10000);
        QCOMPARE(balanceOf(loan), 95000);
        QTRY_COMPARE(textOf("debt_remaining_principal"), QStringLiteral("950.00"));

        // Edit the added principal to 60.00.
        const QString added = run(database()->read([](db::Connection& c) {
            // The opening principal and the added one are both records of type 5, so the highest
            // rowid picks the later one. The id stays empty if no row is found, and the tile
            // lookup below then fails.
            QString id;
            c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE type = 5 ORDER BY rowid DESC LIMIT 1"), {},
                         [&](const db::RowCursor& row) { id = row.text(0); });
            return id;
        }));
        const QByteArray tile = (QStringLiteral("debt_record_") + added).toUtf8();
        QTRY_VERIFY(item(tile.constData()));
        click(tile.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("edit_debt_record_amount_input"), 5000);
        // The old amount proves that the tile opened the added principal and not the opening one
        // of 1000.00.
        QCOMPARE(textOf("edit_debt_record_amount_input"), QStringLiteral("50.00"));
        replaceText("edit_debt_record_amount_input", QStringLiteral("60"));
        click("confirm_edit_debt_record_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("edit_debt_record_amount_input"), 10000);
        // An edit replaces the old amount instead of adding to it: 95000 - 5000 + 6000 = 96000.
        QCOMPARE(balanceOf(loan), 96000);
        QTRY_COMPARE(textOf("debt_remaining_principal"), QStringLiteral("960.00"));
        saveShot(QStringLiteral("debt-detail-1280x800"));

        // Settle, then reopen.
        menu("debt_menu_settle");
        confirmAsk();
        // Status 2 is settled and 0 is open. The query is retried because the closing question
        // does not tell when the write is done.
        QTRY_COMPARE(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(loan)), 2);
        QTRY_COMPARE(textOf("debt_status_chip"), QStringLiteral("已结清"));
        QTRY_VERIFY(!item("debt_action_repay"));
        // A settled loan no longer offers a repayment of principal, but interest can still be
        // booked on it.
        QVERIFY(item("debt_action_interest_only"));
        menu("debt_menu_reopen");
        confirmAsk();
        QTRY_COMPARE(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(loan)), 0);
        // Reopening must bring back the 960.00 owed before the settlement, not zero and not the
        // original principal.
        QTRY_COMPARE(textOf("debt_remaining_principal"), QStringLiteral("960.00"));

        // Delete the loan: the detail closes, the list empties, the cash returns.
        menu("debt_menu_delete");
        confirmAsk();
        QTRY_VERIFY_WITH_TIMEOUT(!item("debt_action_repay"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE type = 4")), 0);
        // Deleting the loan undoes its bookings on the account too, so cash is back at its seeded
        // zero.
        QCOMPARE(balanceOf(m_ids.cash), 0);
        QTRY_VERIFY(!item(card.constData()));
        QTRY_COMPARE(textOf("debt_total_payable"), QStringLiteral("0.00"));
    }

    // At 600 x 900 the list is a page under the bottom bar with its floating
    // button, the detail a page and the editor a centred dialog.
    void narrowWindowShowsTheListDetailAndDialogs()
    {
        // The loan and its repayment are written directly, before the list is opened, since this
        // test is about layout and figures and not about the forms. The repayment needs the id
        // that creating the loan returns.
        const qint64 loan = run(database()->write([this](db::Connection& c) {
            test::LedgerBuilder b(c);
            debt::DebtDraft d;
            d.subType = ledger::kLoanSubTypeBorrowed;
            d.name = QStringLiteral("朋友周转");
            d.principal = Money::minor(500000);
            d.startDateMs = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
            d.fundingAccountId = m_ids.cash;
            const qint64 id = b.debt(d);
            debt::DebtRepayment r;
            r.debtId = id;
            r.principal = Money::minor(120000);
            r.interest = Money::minor(3000);
            r.fundingAccountId = m_ids.cash;
            r.recordTimeMs = d.startDateMs;
            b.debtCommand(debt::DebtService::recordRepaymentCommand(r));
            return id;
        }));
        m_window->resize(600, 900);
        // The resize reaches the layout with a delay; waiting for the new width makes the list
        // open in its narrow form.
        QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), 600);
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/debts"));
        const QByteArray card = QStringLiteral("debt_item_%1").arg(loan).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 10000);
        // Only principal reduces the debt: 5000.00 - 1200.00 = 3800.00. The 30.00 of interest is
        // left out.
        QTRY_COMPARE(textOf("debt_total_payable"), QStringLiteral("3800.00"));
        saveShot(QStringLiteral("debt-list-600x900"));
        click(card.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_action_repay"), 10000);
        // 1200.00 of 5000.00 is 24.0%; counting the interest would give 24.6%.
        QTRY_COMPARE(textOf("debt_progress_label"), QStringLiteral("24.0%"));
        saveShot(QStringLiteral("debt-detail-600x900"));
        click("debt_action_repay");
        QTRY_VERIFY_WITH_TIMEOUT(item("repay_principal_input"), 5000);
        saveShot(QStringLiteral("debt-repay-dialog-600x900"));
        click("zorvel-modal-close");
    }

    void editorRouteDirectionAndTodayAsStartDate()
    {
        fw::Router* router = m_parts.scope->router();
        struct Case {
            const char* query;
            const char* selected;
        };
        // A known direction is taken over. Text that is no number and a number that is no
        // direction both fall back to 99.
        const Case cases[] = {{"?subType=100", "debt_direction_100"},
                              {"?subType=abc", "debt_direction_99"},
                              {"?subType=5", "debt_direction_99"}};
        for (const Case& c : cases) {
            router->push(QStringLiteral("/debts/new") + QString::fromUtf8(c.query));
            QTRY_VERIFY_WITH_TIMEOUT(item(c.selected), 10000);
            // That the option exists does not show that it is chosen, so its selected property is
            // checked as well.
            QTRY_VERIFY(item(c.selected)->property("selected").toBool());
            router->pop();
            // The old editor must be gone before the next round, or its items could be found in
            // place of the new ones.
            QTRY_VERIFY(!item("debt_name_input"));
        }

        // A new loan starts today unless another day is picked.
        router->push(QStringLiteral("/debts/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_name_input"), 10000);
        typeInto("debt_name_input", QStringLiteral("赵六"));
        typeInto("debt_principal_input", QStringLiteral("10"));
        click("save_debt_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("debt_name_input"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE type = 4")), 1);
        // The loan keeps exact local midnight, without the extra millisecond its principal record
        // gets. Both sides are compared as text.
        QCOMPARE(text(QStringLiteral(
                     "SELECT CAST(json_extract(loan_info, '$.startDate') AS TEXT) FROM asset WHERE type = 4")),
                 QString::number(QDate::currentDate().startOfDay().toMSecsSinceEpoch()));
    }

    // The new-loan form opens on today's date; a refusal shows above 保存
    // the moment it arrives, without moving the fields, at both window
    // sizes; nothing is written.
    void loanFormStartsTodayAndShowsTheRefusalInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void loanFormStartsTodayAndShowsTheRefusalInView()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // init() already opened the window at 1280 x 800, so only the other size needs a resize.
        if (width != 1280) {
            m_window->resize(width, height);
            QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), width);
        }
        m_parts.scope->router()->push(QStringLiteral("/debts/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_name_input"), 10000);
        QCOMPARE(item("debt_start_date_tile")->property("value").toString(),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The principal and the date are set and the name is left empty, which is what the save
        // refuses.
        typeInto("debt_principal_input", QStringLiteral("10"));
        QQuickItem* principal = item("debt_principal_input");
        QVERIFY(inView(principal));
        // The position in the scene is taken before the save, so a scroll or a pushed-down layout
        // shows up as a difference afterwards.
        const QPointF principalAt = principal->mapToScene(QPointF(0, 0));
        click("save_debt_button");
        QQuickItem* error = nullptr;
        // The assignment sits inside the retried condition, so each try looks the item up again
        // and error ends on the one that passed. The text is tested too, as an empty message does
        // not count.
        QTRY_VERIFY((error = item("debt_editor_error")) && !error->property("text").toString().isEmpty());
        QVERIFY(inView(error));
        QVERIFY(inView(item("save_debt_button")));
        QCOMPARE(principal->mapToScene(QPointF(0, 0)), principalAt);
        saveShot(QStringLiteral("debt-editor-refusal-%1x%2").arg(width).arg(height));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE type = 4")), 0);
    }

    // A repayment below or at the remaining principal is booked at once; one
    // above it asks first, books nothing when declined and books the typed
    // amount once confirmed (the loan then settles), at both window sizes.
    void repaymentAboveWhatIsOwedIsAskedFirst_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asks");
        // The rows sit on both sides of the limit: 5872.69 is exactly what is owed and books at
        // once, while 5872.70, one minor unit more, must ask.
        QTest::newRow("below 1280x800") << 1280 << 800 << QStringLiteral("5000") << false;
        QTest::newRow("at 600x900") << 600 << 900 << QStringLiteral("5872.69") << false;
        QTest::newRow("above 1280x800") << 1280 << 800 << QStringLiteral("999999") << true;
        QTest::newRow("above 600x900") << 600 << 900 << QStringLiteral("5872.70") << true;
    }
    void repaymentAboveWhatIsOwedIsAskedFirst()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, typed);
        QFETCH(bool, asks);
        const qint64 loan = run(database()->write([this](db::Connection& c) {
            test::LedgerBuilder b(c);
            debt::DebtDraft d;
            d.subType = ledger::kLoanSubTypeBorrowed;
            d.name = QStringLiteral("房东");
            d.principal = Money::minor(587269);
            d.startDateMs = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
            d.fundingAccountId = m_ids.cash;
            return b.debt(d);
        }));
        if (width != 1280) {
            m_window->resize(width, height);
            QTRY_COMPARE(int(m_parts.adaptive->windowWidth()), width);
        }
        m_parts.scope->router()->push(QStringLiteral("/debts/%1").arg(loan));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_action_repay"), 10000);
        click("debt_action_repay");
        QTRY_VERIFY_WITH_TIMEOUT(item("repay_principal_input"), 5000);
        replaceText("repay_principal_input", typed);
        click("confirm_repay_button");
        // Parsed from the typed text, so 5872.70 becomes 587270 and the checks below need no
        // figures of their own per row.
        const qint64 expected = Money::parse(typed).storageMinor64();
        if (asks) {
            QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
            QVERIFY(textOf("zorvel-confirm-message").contains(QStringLiteral("超过剩余本金 ¥5872.69")));
            saveShot(QStringLiteral("debt-over-repayment-%1x%2").arg(width).arg(height));
            // Declined: nothing booked, the dialog keeps the typed amount.
            click("zorvel-confirm-cancel");
            QTRY_VERIFY(!item("zorvel-confirm-ok"));
            // Without this wait, a count of zero could pass merely because a write had not arrived
            // yet.
            QVERIFY(waitSettled());
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 7")), 0);
            QCOMPARE(textOf("repay_principal_input"), typed);
            // Declining is not remembered: the second attempt asks again and is confirmed this
            // time.
            click("confirm_repay_button");
            confirmAsk();
        }
        // This also covers the rows that must not ask, as an unexpected question would leave the
        // dialog open and time out here.
        QTRY_VERIFY_WITH_TIMEOUT(!item("repay_principal_input"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE type = 7")), expected);
        // The record keeps the full typed amount, but the loan stops at zero: 587269 - 587270
        // would be -1 and is stored as 0. Paying exactly what is owed settles the loan as well.
        QCOMPARE(balanceOf(loan), std::max<qint64>(0, 587269 - expected));
        QCOMPARE(scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(loan)),
                 expected >= 587269 ? 2 : 0);
    }

    // The loan form asks before a changed form is closed (the close
    // button), and closes an untouched one at once.
    void closingAChangedLoanFormAsksFirst()
    {
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/debts/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_name_input"), 10000);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("debt_name_input"));
        // The untouched form closed on Escape without a question.
        QVERIFY(!item("zorvel-confirm-ok"));

        router->push(QStringLiteral("/debts/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_name_input"), 10000);
        typeInto("debt_name_input", QStringLiteral("孙八"));
        click("zorvel-modal-app-bar-close");
        QTRY_VERIFY(item("zorvel-confirm-ok"));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        // Declining keeps the form open with its input intact.
        QCOMPARE(textOf("debt_name_input"), QStringLiteral("孙八"));
        // Escape on a changed form asks just as the close button does.
        QTest::keyClick(m_window, Qt::Key_Escape);
        confirmAsk();
        QTRY_VERIFY(!item("debt_name_input"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE type = 4")), 0);
    }

    void fundingAmountOfAHiddenFieldIsNotBooked()
    {
        m_parts.scope->router()->push(QStringLiteral("/debts/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_name_input"), 10000);
        typeInto("debt_name_input", QStringLiteral("钱七"));
        typeInto("debt_principal_input", QStringLiteral("100"));
        pickOption("debt_funding_selector", QStringLiteral("debt_funding_option_%1").arg(m_ids.dollars));
        // The funding amount field appears for the dollar account and goes away again for the cash
        // account.
        QTRY_VERIFY(item("debt_funding_amount_input"));
        // This amount is left behind when the field is hidden. If it were still booked, cash would
        // end at -70000 and not at -10000.
        typeInto("debt_funding_amount_input", QStringLiteral("700"));
        pickOption("debt_funding_selector", QStringLiteral("debt_funding_option_%1").arg(m_ids.cash));
        QTRY_VERIFY(!item("debt_funding_amount_input"));
        click("debt_start_date_tile");
        confirmDatePicker();
        click("save_debt_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("debt_name_input"), 10000);
        // Lent from the cash account: it pays the principal, not the hidden 700.00.
        QCOMPARE(balanceOf(m_ids.cash), -10000);
        // The account picked first and then dropped must stay untouched.
        QCOMPARE(balanceOf(m_ids.dollars), 0);
    }
};

} // namespace

// The test class is declared in a .cpp file, so the .moc include after this line is needed for its
// Q_OBJECT code to be compiled in.
ZM_SCREEN_TEST_MAIN(DebtScreenTest)
#include "debt_screen_test.moc"
