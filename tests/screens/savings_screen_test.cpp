// The savings plan list on screen, inside the savings and deposits hub: a
// scheduled plan with auto-save and a free plan seeded through the service's
// commands; the list's opening auto-save of the due slots, the cards with
// their kind, cycle, amounts and percentage, the total of the active plans,
// archiving (the card moves to "已归档"), a check-in and its cancellation
// reaching the card live, deletion; the narrow window. The detail screen
// and the editor: a plan saved through the editor with auto-save, checked in
// and cancelled on its detail, seen on the list and again after a restart
// on the same file; a free plan's check-ins (direct and by cumulative
// target), cancellation, archive, restore and delete with its transfers;
// the slot dialog's refusal; a plan deleted under an open detail.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/savings/savings_service.h"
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

// Each test starts from a new database holding two accounts and drives the real window, then
// checks both what the screen shows and what the tables hold. The helpers that share a name with
// one of ScreenTest hide it here. A failed check inside a helper returns only from that helper, so
// the calling test still runs its next lines.
class SavingsScreenTest : public screens::ScreenTest {
    Q_OBJECT

    qint64 m_cash = 0;
    // Both account ids are assigned anew by init(), because the database is rebuilt for each test.
    qint64 m_bank = 0;
    // Numbers the commands. QtTest runs the test functions on one object and init() does not reset
    // this, so no two commands of a run share an id.
    int m_seq = 0;

    // Gives -1 when the query returns no row, so a comparison with 0 cannot pass merely because
    // the row is gone.
    qint64 scalar(const QString& sql)
    {
        const QString s = sql;
        return run(database()->read([s](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    // An item that is not shown also gives an empty text. Comparing with an empty string therefore
    // accepts both a missing error label and an empty one.
    QString textOf(const QString& name)
    {
        QQuickItem* it = item(name.toUtf8().constData());
        return it ? it->property("text").toString() : QString();
    }
    // Scrolls first, because a form or list can be taller than the window. scrollTo() looks the
    // item up at once without waiting, so a control that appears later needs a QTRY_VERIFY before
    // this call. ScreenTest's own typing helpers call ScreenTest::click, which does not scroll
    // here.
    void click(const char* name)
    {
        scrollTo(name);
        ScreenTest::click(name);
    }
    // Runs one savings command on the application's database.
    QString command(const Command& cmd)
    {
        const QString id = QStringLiteral("screen-%1").arg(++m_seq);
        // The lambda holds copies of the command and its id. The returned text is the command's
        // result, which the seeding helpers read as the new plan's id.
        return run(database()->write(
            [cmd, id](db::Connection& c) { return runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), id, cmd); }));
    }
    // Seeds a plan the cards show as "定额计划 · 每日", with ¥10.00 a day. Both end dates count, so it
    // has daysAgo + 31 slots: with daysAgo = 2 that is 33 slots and a target of ¥330.00. Slots are
    // numbered from 0, which makes today's slot number daysAgo.
    qint64 seedDaily(const QString& name, int daysAgo, bool autoPlan)
    {
        const QDate today = QDate::currentDate();
        savings::SavingsPlanDraft d;
        d.name = name;
        d.planType = 2;
        d.cycleType = 1;
        // The days are added to the date and not to the milliseconds, so the result stays at local
        // midnight even when the clocks change in between.
        d.startDate = today.addDays(-daysAgo).startOfDay().toMSecsSinceEpoch();
        d.endDate = today.addDays(30).startOfDay().toMSecsSinceEpoch();
        d.startMoneyMinor = 1000;
        d.autoPlan = autoPlan;
        d.fromAssetId = m_cash;
        d.toAssetId = m_bank;
        return command(savings::SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }
    // Seeds a plan without dates or slots. `target` is in minor units: 50000 is shown as ¥500.00.
    qint64 seedFree(const QString& name, qint64 target)
    {
        savings::SavingsPlanDraft d;
        d.name = name;
        d.planType = 3;
        d.cycleType = -1;
        d.customPlanMoneyMinor = target;
        d.fromAssetId = m_cash;
        d.toAssetId = m_bank;
        return command(savings::SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }
    // Builds the objectName of a control that carries a row's id, for cards and for the deposit
    // rows of the detail. The caller must keep the array alive while it uses constData(), either
    // in a variable or within one expression.
    QByteArray cardName(const char* prefix, qint64 id) { return QByteArray(prefix) + QByteArray::number(id); }
    // Replaces the text of the field `name` with `text`.
    void replaceText(const char* name, const QString& text)
    {
        // Typing an empty text leaves only the click and the wait for the active focus. The keys
        // below go to whichever item has the focus, so they must not be sent earlier.
        typeInto(name, QString());
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        typeKeys(text);
    }
    // Picks `date` in the date picker opened by the field `field`, starting
    // from the month the picker shows (`shown`).
    void pickDate(const char* field, const QDate& date, const QDate& shown)
    {
        click(field);
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        // The number of month steps, negative for going back. From January 2025 to December 2024
        // it is (2024 - 2025) * 12 + 12 - 1 = -1, one click on the previous month. The picker's
        // own month is not read, so a wrong `shown` would pick the right day in a wrong month.
        int months = (date.year() - shown.year()) * 12 + date.month() - shown.month();
        for (; months < 0; ++months)
            click("dt-prev-month");
        for (; months > 0; --months)
            click("dt-next-month");
        // The day's name carries only the day of the month, so the month has to be reached first.
        click(QByteArray("dt-day-" + QByteArray::number(date.day())).constData());
        click("dt-confirm-btn");
        // Waits for the picker to go, so that the caller's next click lands on the form and not on
        // the closing picker.
        QTRY_VERIFY(!item("dt-confirm-btn"));
    }
    void pickAccount(const char* field, qint64 id)
    {
        click(field);
        // The row carries the account's id, so the choice does not depend on the order or the
        // names in the list. Its disappearance afterwards is taken as the picker having closed.
        const QByteArray row = "picker-account-row-" + QByteArray::number(id);
        QTRY_VERIFY_WITH_TIMEOUT(item(row.constData()), 5000);
        click(row.constData());
        QTRY_VERIFY(!item(row.constData()));
    }
    // Waits for the header only. Amounts and slots may arrive later, so callers poll for the first
    // value they check.
    void openDetail(qint64 id)
    {
        m_parts.scope->router()->push(QStringLiteral("/savings/%1").arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_detail_header"), 10000);
    }
    // Presses the button of an open dialog and waits until it is gone. It suits only an input that
    // is accepted: after a refusal the dialog stays open and the last wait would time out.
    void confirm(const char* button)
    {
        QTRY_VERIFY_WITH_TIMEOUT(item(button), 5000);
        click(button);
        QTRY_VERIFY(!item(button));
    }
    // `sql` is everything after FROM, so it can bring its own joins and conditions.
    qint64 count(const QString& sql) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sql); }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        // The file must be removed and seeded while no application is running, since start() opens
        // whatever the data directory holds.
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_cash = b.account(QStringLiteral("现金"), 100000);
            // The bank account begins at 0, so a balance of 0 after a deletion shows that the
            // deposits' transfers were taken back.
            m_bank = b.account(QStringLiteral("储蓄卡"), 0);
        });
    }
    // Also runs after a failed test, so the database is closed before the next init() removes its
    // file. It does nothing when the test has already closed the application.
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void listSavesDueSlotsAndFollowsEveryWrite()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        QVERIFY(waitSettled());
        QTRY_VERIFY_WITH_TIMEOUT(item("empty_active_savings_text"), 10000);
        // Waits for either the total or the error. A failing summary then ends the wait at once,
        // and the comparison below reports its text instead of a bare time-out.
        QTRY_VERIFY_WITH_TIMEOUT(!textOf(QStringLiteral("savings_total_saved_text")).isEmpty()
                                     || !textOf(QStringLiteral("savings_summary_error")).isEmpty(),
                                 10000);
        QCOMPARE(textOf(QStringLiteral("savings_summary_error")), QString());
        QCOMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("¥0.00"));
        saveShot(QStringLiteral("savings-empty-1280x800"));
        close();

        // Seeded after the start-up pass: the list's own opening auto-save
        // saves the three due days (two days ago up to today).
        QVERIFY(start(1280, 800));
        // The pass must be over before the plan is seeded, or it could save the due slots itself
        // and the count of 0 below would depend on timing.
        waitForStartupPass();
        const qint64 trip = seedDaily(QStringLiteral("旅行"), 2, true);
        const qint64 free = seedFree(QStringLiteral("应急金"), 50000);
        // Saving the plan by command creates no deposits, so the three found later come from
        // opening the list.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM money_save_plan_record")), 0);
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        // The list's opening auto-save and what follows it settle first.
        QVERIFY(waitSettled());
        const QByteArray tripCard = cardName("savings_plan_card_", trip);
        QTRY_VERIFY_WITH_TIMEOUT(item(tripCard.constData()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM money_save_plan_record")), 3, 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE remark = '存钱 - 旅行'")), 3);
        // With today's slot saved, the next one is due tomorrow at local midnight.
        QCOMPARE(scalar(QStringLiteral("SELECT next_save_date FROM money_save_plan WHERE id = %1").arg(trip)),
                 QDate::currentDate().addDays(1).startOfDay().toMSecsSinceEpoch());
        const QString tripAmounts = QStringLiteral("savings_plan_amounts_%1").arg(trip);
        // Three slots of ¥10.00 out of 33. The percentage below is 30 / 330 = 9.0909…, shown with
        // two decimals.
        QTRY_COMPARE(textOf(tripAmounts), QStringLiteral("已存 ¥30.00 / 目标 ¥330.00"));
        QCOMPARE(textOf(QStringLiteral("savings_plan_percent_%1").arg(trip)), QStringLiteral("9.09%"));
        QVERIFY(textOf(QStringLiteral("savings_plan_subtitle_%1").arg(trip))
                    .startsWith(QStringLiteral("定额计划 · 每日  已存钱3天")));
        QCOMPARE(textOf(QStringLiteral("savings_plan_subtitle_%1").arg(free)).left(4), QStringLiteral("自由计划"));
        // Only the daily plan has deposits so far, so the total equals its ¥30.00.
        QTRY_COMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("¥30.00"));
        saveShot(QStringLiteral("savings-list-1280x800"));

        // A check-in and its cancellation reach the free plan's card.
        const qint64 deposit =
            command(savings::SavingsService::checkInCommand(free, QDateTime::currentMSecsSinceEpoch(), QString(),
                                                            BigInt(12000), std::nullopt))
                .toLongLong();
        const QString freeAmounts = QStringLiteral("savings_plan_amounts_%1").arg(free);
        QTRY_COMPARE(textOf(freeAmounts), QStringLiteral("已存 ¥120.00 / 目标 ¥500.00"));
        // 12000 minor units are ¥120.00, and with the daily plan's ¥30.00 the total is ¥150.00. No
        // page is reopened in between: the card and the total must follow the write by themselves.
        QTRY_COMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("¥150.00"));
        command(savings::SavingsService::cancelDepositCommand(deposit));
        QTRY_COMPARE(textOf(freeAmounts), QStringLiteral("已存 ¥0.00 / 目标 ¥500.00"));

        // Archived: the card moves to the other tab.
        command(savings::SavingsService::setPlanArchivedCommand(true, trip));
        // item() finds visible items only, so this passes once the card has left the active tab.
        QTRY_VERIFY(!item(tripCard.constData()));
        click("savings_tab_archived");
        QTRY_VERIFY_WITH_TIMEOUT(item(tripCard.constData()), 5000);
        QVERIFY(!item("savings_active_summary_card") || !item("savings_active_summary_card")->isVisible());
        saveShot(QStringLiteral("savings-archived-1280x800"));

        // Deleted with its transfers.
        command(savings::SavingsService::deletePlanCommand(true, trip));
        QTRY_VERIFY(!item(tripCard.constData()));
        QTRY_VERIFY(item("empty_archived_savings_text"));
        // Counts the records of both plans, so it also shows that cancelling the free plan's
        // deposit left no transfer behind.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_bank)), 0);
        click("savings_tab_active");
        // Deleting one plan must leave the other on the active tab.
        QTRY_VERIFY(item(cardName("savings_plan_card_", free).constData()));
    }

    // A plan is masked when it points to a hidden account, and also when only one of its deposits
    // used that account. The two plans below cover one case each.
    void hiddenAccountsMaskTheCards()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        // Without auto-save the plan gets no deposit from opening the list, so the check-in below
        // is its only one.
        const qint64 trip = seedDaily(QStringLiteral("旅行"), 0, false);
        command(savings::SavingsService::checkInCommand(trip, QDateTime::currentMSecsSinceEpoch(), QString(),
                                                        BigInt(1000), std::nullopt));
        const qint64 other = seedFree(QStringLiteral("另一个"), 10000);
        // The plan's deposit used the bank account; the plan now points elsewhere.
        run(database()->write([trip](db::Connection& c) {
            // Clears both accounts directly in the table, which leaves the deposit's transfer as
            // the plan's only link to the bank account.
            return c.execute(
                QStringLiteral("UPDATE money_save_plan SET from_asset_id = -1, to_asset_id = -1 WHERE id = ?1"),
                {trip});
        }));
        run(database()->write([this](db::Connection& c) {
            // Status 1 hides the account. This is written before the list is opened, so the cards
            // are built with the account already hidden.
            return c.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id = ?1"), {m_bank});
        }));
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        const QString tripAmounts = QStringLiteral("savings_plan_amounts_%1").arg(trip);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(tripAmounts), QStringLiteral("已存 *** / 目标 ***"), 10000);
        QCOMPARE(textOf(QStringLiteral("savings_plan_percent_%1").arg(trip)), QStringLiteral("***"));
        // The free plan still uses the hidden bank account: masked too.
        QCOMPARE(textOf(QStringLiteral("savings_plan_amounts_%1").arg(other)), QStringLiteral("已存 *** / 目标 ***"));
        // The total would give the masked amounts away, so it has to be masked as well.
        QTRY_COMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("***"));
        run(database()->write([this](db::Connection& c) {
            return c.execute(QStringLiteral("UPDATE asset SET status = 0 WHERE id = ?1"), {m_bank});
        }));
    }

    void editorPlanChecksInAndKeepsItsStateAcrossARestart()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        QVERIFY(waitSettled());
        QTRY_VERIFY_WITH_TIMEOUT(item("empty_active_savings_text"), 10000);
        click("add_savings_plan_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_name_input"), 10000);
        // Without both dates there is no number of periods, so the form shows a hint in its place.
        QCOMPARE(textOf(QStringLiteral("savings_preview_count_text")), QStringLiteral("选择起止日期后自动计算"));
        saveShot(QStringLiteral("savings-editor-new-1280x800"));

        // A fixed daily plan of 10.00 from two days ago, with auto-save.
        const QDate today = QDate::currentDate();
        // addMonths() stops at the last day of a shorter month: 31 January gives 28 or 29
        // February. The expected count is therefore computed from the dates and not written as a
        // constant.
        const QDate end = today.addMonths(1);
        // Only the type is chosen here. The daily cycle and the ¥10.00 are not entered, so the
        // preview checked below also depends on the values a new form starts with.
        click("plan_type_2");
        typeInto("savings_name_input", QStringLiteral("旅行"));
        pickDate("pick_start_date_button", today.addDays(-2), today);
        // Once a start date is chosen, the end date's picker opens at the start's month, which can
        // be the month before today's.
        pickDate("pick_end_date_button", end, today.addDays(-2));
        // Both end dates count, hence the + 1. If today is 10 March, the plan runs from 8 March to
        // 10 April: 33 days apart, 34 periods, a target of ¥340.00.
        const qint64 periods = today.addDays(-2).daysTo(end) + 1;
        QTRY_COMPARE(textOf(QStringLiteral("savings_preview_count_text")), QStringLiteral("预计共 %1 期").arg(periods));
        QCOMPARE(textOf(QStringLiteral("savings_preview_target_text")),
                 QStringLiteral("目标总额 ¥%1.00").arg(periods * 10));
        pickAccount("savings_from_asset_dropdown", m_cash);
        pickAccount("savings_to_asset_dropdown", m_bank);
        click("savings_auto_plan_switch");
        saveShot(QStringLiteral("savings-editor-filled-1280x800"));
        click("save_savings_plan_button");
        // The name field disappears when the editor closes. If it stays, the failure message is
        // the editor's own error text.
        QTRY_VERIFY2_WITH_TIMEOUT(!item("savings_name_input"),
                                  qPrintable(textOf(QStringLiteral("savings_editor_error"))), 10000);

        // Right after the save: the three due days at local midnight, each with its transfer.
        QCOMPARE(count(QStringLiteral("money_save_plan_record")), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT MIN(record_date) FROM money_save_plan_record")),
                 today.addDays(-2).startOfDay().toMSecsSinceEpoch());
        QCOMPARE(scalar(QStringLiteral("SELECT MAX(record_date) FROM money_save_plan_record")),
                 today.startOfDay().toMSecsSinceEpoch());
        // The join drops a deposit whose transfer does not exist, so 3 here means that all three
        // have one.
        QCOMPARE(count(QStringLiteral("money_save_plan_record r JOIN record t ON t.record_id = r.record_id "
                                      "WHERE t.remark = '存钱 - 旅行'")),
                 3);
        QCOMPARE(scalar(QStringLiteral("SELECT next_save_date FROM money_save_plan")),
                 today.addDays(1).startOfDay().toMSecsSinceEpoch());
        // The editor hands the test no id. The query needs no condition, because this is the only
        // plan in the database.
        const qint64 plan = scalar(QStringLiteral("SELECT id FROM money_save_plan"));

        // The detail: cancel today's deposit, then check it in again with 12.50.
        openDetail(plan);
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥30.00"));
        QCOMPARE(textOf(QStringLiteral("savings_schedule_heading")),
                 QStringLiteral("存钱排期（共 %1 期）").arg(periods));
        // Slot 0 is two days ago, so slot 2 is today, already saved and offering its cancellation.
        // Slot 3 is tomorrow and can be checked in ahead of its day.
        QVERIFY(item("cancel_slot_deposit_2"));
        QVERIFY(item("checkin_slot_button_3"));
        QVERIFY(!item("out_of_schedule_section"));
        saveShot(QStringLiteral("savings-detail-1280x800"));
        click("cancel_slot_deposit_2");
        confirm("confirm_cancel_deposit_button");
        // One slot of ¥10.00 less: 30.00 - 10.00 = 20.00.
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥20.00"));
        QTRY_VERIFY(item("checkin_slot_button_2"));
        click("checkin_slot_button_2");
        QTRY_VERIFY_WITH_TIMEOUT(item("slot_checkin_amount_input"), 5000);
        // The dialog opens with the plan's amount filled in, so the text must be replaced and not
        // added to.
        QCOMPARE(textOf(QStringLiteral("slot_checkin_amount_input")), QStringLiteral("10.00"));
        replaceText("slot_checkin_amount_input", QStringLiteral("12.5"));
        saveShot(QStringLiteral("savings-checkin-slot-1280x800"));
        confirm("confirm_slot_checkin_button");
        // 20.00 + 12.50 = 32.50: a slot accepts an amount other than the plan's.
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥32.50"));
        QTRY_VERIFY(item("cancel_slot_deposit_2"));
        // Still three rows, here and in the transfers: the cancelled deposit and its transfer were
        // removed and not kept beside the new ones.
        QCOMPARE(count(QStringLiteral("money_save_plan_record")), 3);
        QCOMPARE(count(QStringLiteral("record WHERE remark = '存钱 - 旅行'")), 3);

        // The list shows it.
        m_parts.scope->router()->pop(QVariant());
        QTRY_VERIFY_WITH_TIMEOUT(item(cardName("savings_plan_card_", plan).constData()), 10000);
        const QString amounts = QStringLiteral("savings_plan_amounts_%1").arg(plan);
        // The target remains periods * 10 although today's slot holds ¥2.50 more than planned.
        QTRY_COMPARE(textOf(amounts), QStringLiteral("已存 ¥32.50 / 目标 ¥%1.00").arg(periods * 10));
        close();

        // Reopened on the same file: the start-up pass saves nothing new.
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        QCOMPARE(count(QStringLiteral("money_save_plan_record")), 3);
        QCOMPARE(count(QStringLiteral("record")), 3);
        openDetail(plan);
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥32.50"));
        m_parts.scope->router()->pop(QVariant());
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(amounts), QStringLiteral("已存 ¥32.50 / 目标 ¥%1.00").arg(periods * 10),
                                  10000);
        // Counted again after the list has been opened, since its opening auto-save must not add a
        // second deposit for a slot checked in by hand.
        QCOMPARE(count(QStringLiteral("money_save_plan_record")), 3);
    }

    void freePlanCheckInsCancelArchiveAndDelete()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        const qint64 free = seedFree(QStringLiteral("应急金"), 50000);
        openDetail(free);
        QTRY_VERIFY(item("empty_free_records_text"));
        QCOMPARE(textOf(QStringLiteral("savings_detail_accounts_text")), QStringLiteral("账户联动：现金 → 储蓄卡"));

        // Directly 0 is the service's refusal; then 5.00.
        click("free_plan_checkin_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("free_amount_input"), 5000);
        // The dialog opens in the direct mode, without the field for the cumulative target.
        QVERIFY(!item("free_cumulative_input"));
        typeInto("free_amount_input", QStringLiteral("0"));
        // A plain click and not confirm(), because the refused dialog stays open. The next lines
        // correct the amount in that same dialog.
        click("confirm_free_checkin_button");
        QTRY_COMPARE(textOf(QStringLiteral("free_checkin_error")), QStringLiteral("存入金额须大于 0"));
        replaceText("free_amount_input", QStringLiteral("5"));
        confirm("confirm_free_checkin_button");
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥5.00"));

        // By cumulative target: the preview, then 12.50 in all.
        click("free_plan_checkin_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("free_mode_cumulative"), 5000);
        click("free_mode_cumulative");
        QTRY_VERIFY(item("free_cumulative_input"));
        typeInto("free_cumulative_input", QStringLiteral("5"));
        // The plan already holds ¥5.00. A target of 5 is not above that, so there is nothing to
        // deposit and the preview asks for a larger one.
        QTRY_COMPARE(textOf(QStringLiteral("free_backcalc_preview")),
                     QStringLiteral("请输入大于当前已存的目标累计金额"));
        replaceText("free_cumulative_input", QStringLiteral("12.5"));
        // The deposit is the target less what is already saved: 12.50 - 5.00 = 7.50.
        QTRY_COMPARE(textOf(QStringLiteral("free_backcalc_preview")), QStringLiteral("本次反算存入：¥7.50"));
        saveShot(QStringLiteral("savings-checkin-free-1280x800"));
        confirm("confirm_free_checkin_button");
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥12.50"));
        // The deposit was made on screen, so its id is read back as the highest one.
        const qint64 newest = scalar(QStringLiteral("SELECT MAX(id) FROM money_save_plan_record"));
        QTRY_VERIFY(item(cardName("free_record_", newest).constData()));
        QCOMPARE(textOf(QStringLiteral("free_record_title_%1").arg(newest)), QStringLiteral("+¥7.50"));
        QVERIFY(textOf(QStringLiteral("free_record_subtitle_%1").arg(newest))
                    .contains(QStringLiteral("累计 ¥12.50 · 已生成转账")));
        saveShot(QStringLiteral("savings-detail-free-1280x800"));

        // Cancelling the newest deposit.
        click(cardName("cancel_free_record_", newest).constData());
        confirm("confirm_cancel_deposit_button");
        // The first deposit of ¥5.00 stays on purpose: the delete dialog below offers its check
        // box only for a plan with deposits.
        QTRY_COMPARE(textOf(QStringLiteral("savings_detail_saved_text")), QStringLiteral("¥5.00"));

        // Archive and restore.
        click("toggle_archive_plan_button");
        // confirm() returns after the dialog has closed, so the next press of the same toggle
        // reaches the page. Archiving stores status 1, checked below.
        confirm("zorvel-confirm-ok");
        QTRY_COMPARE(item("savings_detail_status_badge")->property("text").toString(), QStringLiteral("已归档"));
        QCOMPARE(scalar(QStringLiteral("SELECT status FROM money_save_plan WHERE id = %1").arg(free)), 1);
        click("toggle_archive_plan_button");
        confirm("zorvel-confirm-ok");
        QTRY_COMPARE(item("savings_detail_status_badge")->property("text").toString(), QStringLiteral("进行中"));

        // Delete with the linked transfers: the balances go back.
        click("delete_savings_plan_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("delete_linked_transfers_checkbox"), 5000);
        // Removing the transfers has to be chosen: the check box is clicked before the deletion is
        // confirmed.
        click("delete_linked_transfers_checkbox");
        confirm("confirm_delete_plan_button");
        // After the deletion the detail leaves by itself, as no pop is made here.
        QTRY_VERIFY_WITH_TIMEOUT(!item("savings_detail_page"), 10000);
        QCOMPARE(count(QStringLiteral("money_save_plan")), 0);
        QCOMPARE(count(QStringLiteral("record")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_bank)), 0);
    }

    void deleteWithoutDepositsHasNoCheckBoxAndADeletedPlanShowsSo()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        // The slots of yesterday and today are due, but without auto-save none is saved, so the
        // plan has no transfers to delete.
        const qint64 trip = seedDaily(QStringLiteral("旅行"), 1, false);
        openDetail(trip);
        click("delete_savings_plan_button");
        // The dialog must be on screen first. Otherwise the missing check box below would prove
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(item("confirm_delete_plan_button"), 5000);
        QVERIFY(!item("delete_linked_transfers_checkbox"));
        click("zorvel-modal-close");
        QTRY_VERIFY(!item("confirm_delete_plan_button"));
        // Deleted elsewhere while the screen is open.
        command(savings::SavingsService::deletePlanCommand(false, trip));
        // The detail stays open and replaces its content with a notice, unlike after a deletion
        // made from the page itself.
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_detail_missing"), 10000);
        QCOMPARE(textOf(QStringLiteral("savings_detail_missing")), QStringLiteral("存钱计划已删除"));
    }

    void narrowWindow()
    {
        QVERIFY(start(600, 900));
        waitForStartupPass();
        // Five days back makes today slot 5. Without auto-save, slots 0 to 4 remain open for a
        // check-in.
        const qint64 trip = seedDaily(QStringLiteral("旅行"), 5, false);
        seedFree(QStringLiteral("应急金"), 50000);
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        QVERIFY(waitSettled());
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_active_summary_card"), 10000);
        QTRY_VERIFY(item("add_savings_plan_fab"));
        saveShot(QStringLiteral("savings-list-600x900"));
        // The form opens as a centred dialog, the detail as a page.
        click("add_savings_plan_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_name_input"), 10000);
        saveShot(QStringLiteral("savings-editor-new-600x900"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        // The form must be gone before the detail is opened over the list.
        QTRY_VERIFY(!item("savings_name_input"));
        command(savings::SavingsService::checkInCommand(trip, QDateTime::currentMSecsSinceEpoch(), QString(),
                                                        BigInt(1000), std::nullopt));
        openDetail(trip);
        // Today's check-in landed in slot 5, so that slot now offers its cancellation.
        QTRY_VERIFY(item("cancel_slot_deposit_5"));
        saveShot(QStringLiteral("savings-detail-600x900"));
        // A slot of a past day can still be checked in, which opens the dialog for the last
        // picture.
        click("checkin_slot_button_0");
        QTRY_VERIFY_WITH_TIMEOUT(item("slot_checkin_amount_input"), 5000);
        saveShot(QStringLiteral("savings-checkin-slot-600x900"));
    }
};

} // namespace

// Registers the class under this file's name, which is the name given to `screen_tests` to run it.
// The class name becomes part of the generated function's name, so it must differ from those of
// the other tests compiled in the same unity batch.
ZM_SCREEN_TEST_MAIN(SavingsScreenTest)
#include "savings_screen_test.moc"
