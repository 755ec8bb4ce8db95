// The reimbursement screen on screen: the dashboard of three pending bills, a
// single reimbursement typed in its sheet with the preview line, a merged
// reimbursement of the rest through batch mode, the tabs leaving batch mode,
// the scope pill and the empty states, and the floating button of narrow
// windows; each write read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "data/catalog/catalog_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"
#include "ui/kit/adaptive.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;

namespace {

// Drives the reimbursement and calendar pages in a real window and checks three things: the
// labels, the month offset held in the app's container, and rows read back from the database. A
// test seeds the database first, then calls start(), then pushes its route, so the page opens on
// data that is already there. The reimbursement tests share one seed of three bills, whose account
// and record ids are kept in members for building item names and queries. The calendar tests move
// between months by button, wheel, drag, picker or stored offset, and compare the result with
// dates worked out from today. Writes made behind the page's back, such as hiding an account or
// switching the book, test how an open page reacts.
class ReimburseCalendarScreenTest : public screens::ScreenTest {
    Q_OBJECT

private:
    // Set by seedThreeBills(). Qt Test runs all slots on one object, so the value outlives a test
    // and is valid just for a test that has seeded again.
    qint64 m_cash = 0;
    // Filled by openPage() and not by the seeding, since the ids are looked up in the database. A
    // test that skips openPage() must not use them.
    QString m_taxi, m_dinner, m_parcel;

    // Finds a seeded bill by its remark. The remark goes into the SQL text as it is, so it must
    // hold no single quote, and the seed must give each bill a remark of its own.
    QString idOf(const QString& remark)
    {
        return text(QStringLiteral("SELECT record_id FROM record WHERE type = 3 AND remark = '%1'").arg(remark));
    }
    void seedThreeBills()
    {
        // The bills come to 10000 + 20000 + 3050 = 33050 minor units, shown as ¥330.50. They are
        // taken from the account at once: its balance falls from 100000 to 66950, the base for the
        // balances checked later.
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_cash = b.account(QStringLiteral("现金"), 100000);
            // One clock reading serves all three bills, so their times are exactly a second apart
            // and their order is fixed.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            b.reimbursable(m_cash, 10000, now - 3000, {.remark = QStringLiteral("出差打车")});
            b.reimbursable(m_cash, 20000, now - 2000, {.remark = QStringLiteral("客户晚餐")});
            b.reimbursable(m_cash, 3050, now - 1000, {.remark = QStringLiteral("快递费")});
        });
    }
    void openPage()
    {
        m_parts.scope->router()->push(QStringLiteral("/reimburse"));
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-dashboard"), 10000);
        QVERIFY(waitSettled());
        // The row buttons carry the record id in their names, so the ids are needed before a test
        // can click a bill.
        m_taxi = idOf(QStringLiteral("出差打车"));
        m_dinner = idOf(QStringLiteral("客户晚餐"));
        m_parcel = idOf(QStringLiteral("快递费"));
    }
    // Returns the bytes by value. Callers take constData() inside the same call expression, which
    // keeps the temporary alive until the call returns; a pointer stored for later would dangle.
    QByteArray key(const char* prefix, const QString& id) { return (QString::fromUtf8(prefix) + id).toUtf8(); }

    // The month is written without a leading zero: March 2025 gives "2025年3月".
    static QString monthTitle(const QDate& d) { return QStringLiteral("%1年%2月").arg(d.year()).arg(d.month()); }
    // Months from the current one: 0 is this month, -1 the last, 1 the next. It is read from the
    // app's state, so a test can tell a wrong month from a label that is merely late.
    qint64 monthOffset()
    {
        return m_parts.scope->container()->snapshot(calendarMonthOffsetProvider).value.toLongLong();
    }
    // Sends a wheel event to the middle of the month pages.
    void wheelOverPages(QPoint pixelDelta, QPoint angleDelta, Qt::ScrollPhase phase = Qt::NoScrollPhase,
                        bool inverted = false)
    {
        QQuickItem* pages = item("calendar-month-pageview");
        QVERIFY(pages);
        // The window's own coordinates are the scene's, so this point serves as the event's local
        // position; the event also needs the global one, mapped from it.
        const QPointF at = pages->mapToScene(QPointF(pages->width() / 2, pages->height() / 2));
        QWheelEvent event(at, m_window->mapToGlobal(at.toPoint()), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                          phase, inverted);
        // sendEvent delivers before it returns, so a caller can read monthOffset() straight after.
        // The paging test relies on this when it sends and checks in one expression.
        QGuiApplication::sendEvent(m_window, &event);
    }
    // Drags the month pages by `dx` with the left button, in steps.
    void dragPages(int dx)
    {
        QQuickItem* pages = item("calendar-month-pageview");
        QVERIFY(pages);
        const QPoint from = pages->mapToScene(QPointF(pages->width() / 2, pages->height() / 2)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from);
        // Ten equal moves make this a drag rather than a click: -300 goes by in steps of 30.
        // Multiplying before dividing keeps the whole-number steps exact, and the tenth lands on
        // the point of release.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(m_window, from + QPoint(dx * i / 10, 0));
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    // The window is not started here because each test seeds its own data, and the seeding comes
    // before start().
    void init() { screens::clearApplicationData(); }
    // Runs after a failed test as well, so the window is closed before the next init() clears the
    // data.
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // Follows the same three bills from pending to settled. The figures build on one another, so a
    // changed amount in the seed or in the first sheet shifts the later sums.
    void singleThenMergedReimbursement()
    {
        seedThreeBills();
        QVERIFY(start(1280, 800));
        openPage();
        QCOMPARE(textOf("reimburse-pending-total"), QStringLiteral("¥330.50"));
        QCOMPARE(textOf("reimburse-pending-count"), QStringLiteral("3 笔"));
        // On desktop the app bar's button, never the floating one.
        QCOMPARE(textOf("reimburse-add-btn"), QStringLiteral("记一笔报销"));
        saveShot(QStringLiteral("reimburse-pending-1280x800"));

        // One bill: the sheet opens with its whole pending amount.
        click(key("reimburse-action-", m_taxi).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-dialog-amount"), 5000);
        QCOMPARE(textOf("reimburse-dialog-amount"), QStringLiteral("100.00"));
        QTRY_COMPARE(textOf("reimburse-dialog-preview"), QStringLiteral("全额结清"));
        replaceText("reimburse-dialog-amount", QStringLiteral("40"));
        // 100.00 pending less the 40 typed leaves 60.00.
        QTRY_COMPARE(textOf("reimburse-dialog-preview"), QStringLiteral("报销后剩余待报 ¥60.00"));
        // The date button shows the picker in place of the form, and back.
        click("reimburse-dialog-date");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        click("dt-confirm-btn");
        QTRY_VERIFY(item("reimburse-dialog-amount"));
        // The amount typed earlier must survive the form's being replaced by the picker, and not
        // fall back to the 100.00 it opened with.
        QCOMPARE(textOf("reimburse-dialog-amount"), QStringLiteral("40"));
        saveShot(QStringLiteral("reimburse-single-sheet-1280x800"));
        click("reimburse-dialog-confirm");
        // The sheet closing shows that the submission was accepted; the database is read after
        // that, once the screen has settled.
        QTRY_VERIFY_WITH_TIMEOUT(!item("reimburse-dialog-amount"), 10000);
        QVERIFY(waitSettled());
        // No other record of type 15 exists yet, so the query needs no further condition. The 40
        // typed is stored as 4000 minor units.
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE type = 15")), 4000);
        QCOMPARE(scalar(QStringLiteral("SELECT asset_id FROM record WHERE type = 15")), m_cash);
        // 100000 less the 33050 of the bills plus the 4000 paid back gives 70950.
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_cash)), 70950);
        QTRY_COMPARE(textOf("reimburse-pending-total"), QStringLiteral("¥290.50"));

        // The rest in one merged reimbursement.
        click("reimburse-batch-toggle");
        click("reimburse-batch-select-all");
        // The partly reimbursed bill is still pending and counts with what is left of it: 60.00 +
        // 200.00 + 30.50 = 290.50.
        QTRY_COMPARE(textOf("reimburse-batch-text"), QStringLiteral("已选 3 笔 · 合计 ¥290.50"));
        QCOMPARE(textOf("reimburse-batch-select-all"), QStringLiteral("取消全选"));
        saveShot(QStringLiteral("reimburse-batch-1280x800"));
        click("reimburse-batch-submit");
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-batch-confirm"), 5000);
        QCOMPARE(textOf("reimburse-batch-summary"), QStringLiteral("按各笔剩余待报金额全额结清，合计入账 ¥290.50"));
        saveShot(QStringLiteral("reimburse-batch-sheet-1280x800"));
        click("reimburse-batch-confirm");
        QTRY_VERIFY_WITH_TIMEOUT(!item("reimburse-batch-confirm"), 10000);
        QVERIFY(waitSettled());
        // One record from the single sheet and one for each of the three merged bills: merging
        // does not fold them into a single record.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE type = 15")), 4);
        // 4000 + 6000 + 20000 + 3050 = 33050, the full sum of the bills, so the taxi bill was not
        // paid its first 40.00 twice. The account is therefore back at 100000.
        QCOMPARE(scalar(QStringLiteral("SELECT sum(money_minor) FROM record WHERE type = 15")), 33050);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_cash)), 100000);
        // Exactly one stored command has a result_id that begins with "[", although the merged
        // submission wrote three records. In SQLite's LIKE the bracket is an ordinary character
        // and "%" the wildcard.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM zm_write_command WHERE result_id LIKE '[%'")), 1);
        // A successful merged submission also ends batch mode, with no click on the toggle.
        QVERIFY(!item("reimburse-batch-bar"));
        QTRY_VERIFY(item("reimburse-empty-pending"));
        QCOMPARE(textOf("reimburse-pending-total"), QStringLiteral("¥0.00"));
        QCOMPARE(textOf("reimburse-settled-total"), QStringLiteral("¥330.50"));
        click("reimburse-tab-settled");
        // A settled row is named after the bill's id, not after the id of a reimbursement record.
        QTRY_VERIFY(item(key("reimburse-settled-", m_taxi).constData()));
        saveShot(QStringLiteral("reimburse-settled-1280x800"));
    }

    void tabsAndSelectionKeepBatchModeHonest()
    {
        seedThreeBills();
        QVERIFY(start(1280, 800));
        openPage();
        click("reimburse-batch-toggle");
        click(key("reimburse-select-", m_dinner).constData());
        QTRY_COMPARE(textOf("reimburse-batch-text"), QStringLiteral("已选 1 笔 · 合计 ¥200.00"));
        QCOMPARE(textOf("reimburse-batch-select-all"), QStringLiteral("全选"));
        // With some selected, "全选" selects every pending bill; again, none.
        click("reimburse-batch-select-all");
        QTRY_COMPARE(textOf("reimburse-batch-text"), QStringLiteral("已选 3 笔 · 合计 ¥330.50"));
        click("reimburse-batch-select-all");
        QTRY_COMPARE(textOf("reimburse-batch-text"), QStringLiteral("已选 0 笔 · 合计 ¥0.00"));
        // An empty selection disables the submit button, so a merged sheet for ¥0.00 cannot be
        // opened from here.
        QVERIFY(!item("reimburse-batch-submit")->isEnabled());

        // A selected bill settled elsewhere leaves the selection.
        click(key("reimburse-select-", m_parcel).constData());
        click(key("reimburse-select-", m_taxi).constData());
        QTRY_COMPARE(textOf("reimburse-batch-text"), QStringLiteral("已选 2 笔 · 合计 ¥130.50"));
        // The write works on its own copies of the id and the account and touches no member of the
        // test while it runs.
        const QString parcel = m_parcel;
        const qint64 cash = m_cash;
        run(database()->write([parcel, cash](db::Connection& c) {
            test::LedgerBuilder b(c, QDateTime::currentMSecsSinceEpoch());
            // Pays the parcel bill's whole 3050, so it is no longer pending.
            return b.reimbursement(parcel, cash, 3050, QDateTime::currentMSecsSinceEpoch());
        }));
        // Nothing on the page is clicked or reloaded: it has to notice the write by itself and
        // drop the bill from its selection, 130.50 - 30.50 = 100.00. Hence the longer wait.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("reimburse-batch-text"), QStringLiteral("已选 1 笔 · 合计 ¥100.00"), 10000);

        // The settled tab leaves batch mode; back on the pending tab nothing is selected.
        click("reimburse-tab-settled");
        QVERIFY(waitSettled());
        click("reimburse-tab-pending");
        QVERIFY(waitSettled());
        QVERIFY(!item("reimburse-batch-bar"));
        // The row has its own action button again, which shows that the list is back in its
        // ordinary mode and not just without the bar.
        QVERIFY(item(key("reimburse-action-", m_taxi).constData()));
        QCOMPARE(textOf("reimburse-batch-toggle"), QStringLiteral("批量选择"));
    }

    // A refusal of the ledger stays on the form with all that was typed:
    // under the amount in the single form, above the buttons in the merged
    // one; nothing is written.
    void refusalsKeepTheFormsAsTyped()
    {
        seedThreeBills();
        QVERIFY(start(1280, 800));
        openPage();
        click(key("reimburse-action-", m_taxi).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-dialog-amount"), 5000);
        QVERIFY(waitSettled());
        replaceText("reimburse-dialog-amount", QStringLiteral("40"));
        typeInto("reimburse-dialog-remark", QStringLiteral("回款"));
        // The date shown depends on when the test runs, so the text is kept for comparison instead
        // of being written out.
        const QString date = textOf("reimburse-dialog-date");
        // The account is hidden while the form is open (an open form keeps
        // the accounts it offered).
        const auto setCashStatus = [this](qint64 status) {
            const qint64 cash = m_cash;
            run(database()->write([cash, status](db::Connection& c) {
                test::LedgerBuilder b(c, QDateTime::currentMSecsSinceEpoch());
                b.accountStatus(cash, status);
                return 0;
            }));
        };
        // Must come after the form has opened: hidden earlier, the account would not be there to
        // be chosen, and the refusal on submitting would not be reached.
        setCashStatus(1);
        click("reimburse-dialog-confirm");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("reimburse-dialog-error"), QStringLiteral("该账户已隐藏，请更换账户"), 10000);
        QCOMPARE(textOf("reimburse-dialog-amount"), QStringLiteral("40"));
        QCOMPARE(textOf("reimburse-dialog-remark"), QStringLiteral("回款"));
        QCOMPARE(textOf("reimburse-dialog-date"), date);
        QCOMPARE(item("reimburse-dialog-account")->property("assetId").toLongLong(), m_cash);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("reimburse-dialog-amount"));
        // Shown again before the merged form opens, so that this form too can start with the
        // account chosen; it is hidden a second time once that has been checked.
        setCashStatus(0);

        click("reimburse-batch-toggle");
        click("reimburse-batch-select-all");
        click("reimburse-batch-submit");
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-batch-confirm"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(item("reimburse-batch-account")->property("assetId").toLongLong(), m_cash);
        typeInto("reimburse-batch-remark", QStringLiteral("合并"));
        setCashStatus(1);
        click("reimburse-batch-confirm");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("reimburse-batch-error"), QStringLiteral("该账户已隐藏，请更换账户"), 10000);
        QCOMPARE(textOf("reimburse-batch-remark"), QStringLiteral("合并"));
        QCOMPARE(item("reimburse-batch-account")->property("assetId").toLongLong(), m_cash);
        QQuickItem* error = item("reimburse-batch-error");
        QQuickItem* confirm = item("reimburse-batch-confirm");
        // Scene y grows downwards, so the lower edge of the message must lie at or above the upper
        // edge of the button.
        QVERIFY(error->mapToScene(QPointF(0, error->height())).y() <= confirm->mapToScene(QPointF(0, 0)).y());
        // Checked once at the end, for both refusals together: neither form left a record behind.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE type = 15")), 0);
    }

    void emptyStatesFollowTheScope()
    {
        // An account but no bills, so both tabs are empty in the current book and across all
        // books; the text is what tells the two scopes apart.
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 0); });
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/reimburse"));
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-empty-pending"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(item("reimburse-empty-pending")->property("description").toString(),
                 QStringLiteral("记账时选择「报销」类型，待报销支出会自动汇总到这里"));
        saveShot(QStringLiteral("reimburse-empty-1280x800"));
        click("reimburse-scope-toggle");
        QTRY_COMPARE(item("reimburse-empty-pending")->property("description").toString(),
                     QStringLiteral("所有账本下均无待报销支出，垫付费用后可在此统一跟进回款"));
        QCOMPARE(item("reimburse-scope-toggle")->property("label").toString(), QStringLiteral("全部账本"));
        click("reimburse-tab-settled");
        QTRY_VERIFY(item("reimburse-empty-settled"));
        click("reimburse-scope-toggle");
        QVERIFY(waitSettled());
    }

    void narrowWindowsFloatTheAddButtonOutsideBatchMode()
    {
        seedThreeBills();
        QVERIFY(start(600, 900));
        // The override forces the narrow layout whatever the width, and is set before openPage()
        // so that the page opens in it.
        m_parts.adaptive->setDesktopOverride(false);
        openPage();
        QQuickItem* add = item("reimburse-add-btn");
        QVERIFY(add);
        QCOMPARE(add->property("text").toString(), QStringLiteral("+ 记一笔报销"));
        saveShot(QStringLiteral("reimburse-pending-600x900"));
        click(key("reimburse-action-", m_dinner).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-dialog-amount"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("reimburse-single-sheet-600x900"));
        // Zero is a value the field accepts but the form refuses. The sheet stays open with the
        // "0" in it, and no record is written.
        replaceText("reimburse-dialog-amount", QStringLiteral("0"));
        click("reimburse-dialog-confirm");
        QTRY_COMPARE(textOf("reimburse-dialog-error"), QStringLiteral("报销金额须大于 0"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM record WHERE type = 15")), 0);
        QCOMPARE(textOf("reimburse-dialog-amount"), QStringLiteral("0"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("reimburse-dialog-amount"));
        click("reimburse-batch-toggle");
        click("reimburse-batch-select-all");
        QTRY_VERIFY(item("reimburse-batch-bar"));
        // Batch mode takes the floating button away altogether; its bar has the foot of the page
        // instead.
        QVERIFY(!item("reimburse-add-btn"));
        click("reimburse-batch-submit");
        QTRY_VERIFY_WITH_TIMEOUT(item("reimburse-batch-confirm"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("reimburse-batch-sheet-600x900"));
    }

    void calendarPagesAndLayouts()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            // The repayment day puts a mark on the 10th, looked up below as calendar-repay-10.
            b.creditCard(QStringLiteral("招行信用卡"), {.billDay = 25, .repaymentDay = 10});
            // The expense is dated the 2nd of the current month, a day each month has. It may lie
            // ahead of today, and the calendar has to show it even so.
            const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
            b.expense(cash, 12000, QDateTime(first.addDays(1), QTime(9, 0)).toMSecsSinceEpoch());
        });
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/calendar"));
        QTRY_VERIFY_WITH_TIMEOUT(item("calendar-desktop-split"), 10000);
        QVERIFY(waitSettled());
        QTRY_VERIFY(item("calendar-grid"));
        QCOMPARE(textOf("calendar-line-2"), QStringLiteral("-120.00"));
        QVERIFY(item("calendar-repay-10"));
        // The 2nd: its expense in the day header and its record in the list.
        click("calendar-cell-2");
        QVERIFY(waitSettled());
        QVERIFY(item("calendar-day-records-2"));
        QVERIFY(item(
            key("calendar-record-", text(QStringLiteral("SELECT record_id FROM record WHERE type = 0"))).constData()));
        // The title goes on after a space; only the date in front of it is compared.
        QCOMPARE(textOf("calendar-day-title").section(QLatin1Char(' '), 0, 0),
                 QStringLiteral("%1年%2月2日").arg(QDate::currentDate().year()).arg(QDate::currentDate().month()));
        QCOMPARE(textOf("calendar-month-expense"), QStringLiteral("¥120.00"));
        saveShot(QStringLiteral("calendar-split-1280x800"));
        const QDate today = QDate::currentDate();
        const QString thisTitle = QStringLiteral("%1年%2月").arg(today.year()).arg(today.month());
        QCOMPARE(textOf("calendar-period-picker-trigger"), thisTitle);
        click("calendar-next-month");
        QVERIFY(waitSettled());
        // addMonths() falls back to the last day of a shorter month, so 31 January gives a day in
        // February and the title never skips a month.
        const QDate next = today.addMonths(1);
        QTRY_COMPARE(textOf("calendar-period-picker-trigger"),
                     QStringLiteral("%1年%2月").arg(next.year()).arg(next.month()));
        QVERIFY(item("calendar-grid"));
        click("calendar-today-button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("calendar-period-picker-trigger"), thisTitle);

        // One column below 1080: the same month.
        click("calendar-prev-month");
        QVERIFY(waitSettled());
        const QDate prev = today.addMonths(-1);
        const QString prevTitle = QStringLiteral("%1年%2月").arg(prev.year()).arg(prev.month());
        QTRY_COMPARE(textOf("calendar-period-picker-trigger"), prevTitle);
        m_window->resize(900, 800);
        QTRY_VERIFY_WITH_TIMEOUT(!item("calendar-desktop-split"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("calendar-period-picker-trigger"), prevTitle);
        QVERIFY(item("calendar-grid"));
        saveShot(QStringLiteral("calendar-column-900x800"));
        m_window->resize(1280, 800);
        QTRY_VERIFY_WITH_TIMEOUT(item("calendar-desktop-split"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(textOf("calendar-period-picker-trigger"), prevTitle);

        // The day button opens the editor at 12:00 of the selected day.
        click("calendar-today-button");
        QVERIFY(waitSettled());
        click("calendar-cell-3");
        QVERIFY(waitSettled());
        click("calendar-add-for-day");
        // Waits for the route to change first, so that the exact comparison below reports a wrong
        // time and not a slow page.
        QTRY_VERIFY_WITH_TIMEOUT(m_parts.scope->router()->location().startsWith(QStringLiteral("/record/new?time=")),
                                 5000);
        const qint64 noon = QDateTime(QDate(today.year(), today.month(), 3), QTime(12, 0)).toMSecsSinceEpoch();
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/new?time=%1").arg(noon));
        QVERIFY(waitSettled());
    }

    // Wheel, trackpad, drag and picker paging on the split layout.
    void calendarPaging()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 0); });
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/calendar"));
        QTRY_VERIFY_WITH_TIMEOUT(item("calendar-grid"), 10000);
        QVERIFY(waitSettled());
        const QDate today = QDate::currentDate();

        // A trackpad gesture of 20 then 29 to the right (natural scrolling):
        // one month back, the rest of the gesture cools down.
        wheelOverPages(QPoint(20, 0), QPoint(20, 0), Qt::ScrollBegin, true);
        QVERIFY(waitSettled());
        // A movement of 20 alone turns no page; it is added to the 29 that follows, and the 49
        // together turn one.
        QCOMPARE(monthOffset(), 0);
        wheelOverPages(QPoint(29, 0), QPoint(29, 0), Qt::ScrollUpdate, true);
        wheelOverPages(QPoint(200, 0), QPoint(200, 0), Qt::ScrollUpdate, true);
        wheelOverPages(QPoint(), QPoint(), Qt::ScrollEnd, true);
        QVERIFY(waitSettled());
        // The further 200 in the same gesture would be enough for more pages, yet the offset stops
        // at -1.
        QCOMPARE(monthOffset(), -1);
        QCOMPARE(textOf("calendar-period-picker-trigger"), monthTitle(today.addMonths(-1)));
        QVERIFY(item("calendar-grid"));

        // A mouse wheel: once the cooldown is over, 18 across with 13 down
        // pages forwards, and a second one at once does nothing.
        QTRY_VERIFY_WITH_TIMEOUT((wheelOverPages(QPoint(-18, -13), QPoint(-18, -13)), monthOffset() == 0), 5000);
        wheelOverPages(QPoint(-18, -13), QPoint(-18, -13));
        QVERIFY(waitSettled());
        // A second page turn would have made this 1.
        QCOMPARE(monthOffset(), 0);
        QCOMPARE(textOf("calendar-period-picker-trigger"), monthTitle(today));

        // Dragging the pages to the left shows the next month.
        dragPages(-300);
        QVERIFY(waitSettled());
        QTRY_COMPARE(monthOffset(), 1);
        QCOMPARE(textOf("calendar-period-picker-trigger"), monthTitle(today.addMonths(1)));

        // The picker: March 2025, a 31-day month starting on a Saturday,
        // has six rows and its last row holds only the 30th and 31st.
        click("calendar-period-picker-trigger");
        // The picker must be in sight before the clicks below, which go to positions on the
        // screen.
        QTRY_VERIFY(screens::shownOnScreen(item("ym-picker-month-3")));
        // The picker opens on the year of the month shown, which after the drag is next month. In
        // December that is already the coming year, which takes one more click.
        for (int year = today.addMonths(1).year(); year > 2025; --year)
            click("ym-picker-prev-year");
        click("ym-picker-month-3");
        QVERIFY(waitSettled());
        // A month counts as year * 12 + month, so the difference is right across years: seen from
        // February 2026, 24303 - 24314 = -11.
        QCOMPARE(monthOffset(), (2025 * 12 + 3) - (today.year() * 12 + today.month()));
        QCOMPARE(textOf("calendar-period-picker-trigger"), QStringLiteral("2025年3月"));
        QQuickItem* first = item("calendar-cell-1");
        QQuickItem* last = item("calendar-cell-31");
        QVERIFY(first && last);
        // Weeks start on Monday, so a Saturday stands in the sixth column, with five cell widths
        // to its left.
        QCOMPARE(first->x(), 5 * first->width());
        // With five empty cells in front, the 31st has index 5 + 30 = 35, and 35 / 7 = 5 is the
        // sixth row counted from 0.
        QCOMPARE(last->y(), 5 * first->height());
        QCOMPARE(item("calendar-grid")->childrenRect().height(), 6 * first->height());

        // "今天" comes back to this month and selects today.
        click("calendar-today-button");
        QVERIFY(waitSettled());
        QCOMPARE(monthOffset(), 0);
        QCOMPARE(textOf("calendar-day-title").left(textOf("calendar-day-title").indexOf(QLatin1Char(' '))),
                 QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
    }

    // Another book made current while the calendar shows last month: the
    // month stays, its figures and repayment marks become the new book's.
    void switchingTheBookKeepsTheMonth()
    {
        const QDate today = QDate::currentDate();
        // Starts from the first of the month, so adding days to it below gives day numbers
        // directly: at(2) is one day later, the 2nd.
        const QDate prev = QDate(today.year(), today.month(), 1).addMonths(-1);
        qint64 trip = -1;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            trip = b.book(QStringLiteral("旅行账本"));
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            const auto at = [&prev](int day) {
                return QDateTime(prev.addDays(day - 1), QTime(9, 0)).toMSecsSinceEpoch();
            };
            b.expense(cash, 12000, at(2));
            // The two books have entries on different days, so the 2nd and the 3rd show at a
            // glance whose figures the calendar holds.
            b.income(cash, 5000, at(3), {.bookId = trip});
        });
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/calendar"));
        QTRY_VERIFY_WITH_TIMEOUT(item("calendar-grid"), 10000);
        QVERIFY(waitSettled());
        click("calendar-prev-month");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("calendar-line-2"), QStringLiteral("-120.00"));
        // A day without entries has an empty line, not a zero amount.
        QCOMPARE(textOf("calendar-line-3"), QString());

        // Service and book are parameters, not captures: a coroutine keeps its own copies of
        // by-value parameters, while captures would live in the temporary lambda.
        runVoid([](std::shared_ptr<catalog::CatalogService> s, qint64 book) -> QCoro::Task<> {
            co_await s->setCurrentBook(QStringLiteral("test-calendar-switch-book"), book);
        }(run(m_parts.scope->container()->read(catalogServiceProvider)), trip));
        // The new book's income is awaited first. Once it shows, the figures have been reloaded,
        // and the empty 2nd checked below is not just a stale reading.
        QTRY_COMPARE_WITH_TIMEOUT(textOf("calendar-line-3"), QStringLiteral("+50.00"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(monthOffset(), -1);
        QCOMPARE(textOf("calendar-period-picker-trigger"), monthTitle(prev));
        QCOMPARE(textOf("calendar-line-2"), QString());
    }

    // Opened on a month other than this one, in a window 480 high with the
    // narrow layout: the pages start at that month, six rows of 42-high
    // cells (the lower bound wins where the upper one would fall under it).
    void calendarLowNarrowWindow()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 0); });
        QVERIFY(start(1280, 480));
        m_parts.adaptive->setDesktopOverride(false);
        const QDate today = QDate::currentDate();
        // Set before the route is pushed, so the page is built at March 2025 and does not travel
        // there from the current month.
        m_parts.scope->container()->setState(calendarMonthOffsetProvider,
                                             qint64((2025 * 12 + 3) - (today.year() * 12 + today.month())));
        m_parts.scope->router()->push(QStringLiteral("/calendar"));
        QVERIFY(waitSettled());
        QTRY_VERIFY_WITH_TIMEOUT(item("calendar-grid"), 10000);
        QVERIFY(!item("calendar-desktop-split"));
        QCOMPARE(textOf("calendar-period-picker-trigger"), QStringLiteral("2025年3月"));
        QCOMPARE(item("calendar-cell-1")->height(), 42.0);
        // March 2025 needs six rows, so the pages are 6 * 42 = 252 high, more than half of this
        // window; the cells do not shrink to make room.
        QCOMPARE(item("calendar-month-pageview")->height(), 6 * 42.0);
    }

    void calendarNarrow()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 0); });
        QVERIFY(start(600, 900));
        m_parts.adaptive->setDesktopOverride(false);
        m_parts.scope->router()->push(QStringLiteral("/calendar"));
        QTRY_VERIFY_WITH_TIMEOUT(item("calendar-grid"), 10000);
        QVERIFY(waitSettled());
        QVERIFY(!item("calendar-desktop-split"));
        QVERIFY(item("calendar-compact-day-title"));
        // On a day without records the compact layout shows the day's title and the empty note,
        // but no compact add button.
        QVERIFY(!item("calendar-compact-add-for-day"));
        QVERIFY(item("calendar-day-empty"));
        saveShot(QStringLiteral("calendar-600x900"));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(ReimburseCalendarScreenTest)
#include "reimburse_calendar_screen_test.moc"
