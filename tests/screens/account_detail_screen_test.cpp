// The account detail on screen: a credit card, a fund account and a loan
// seeded through the service bodies. The card's balance is adjusted from
// the menu (one balance-adjustment record, then nothing for the unchanged
// text); the fund account's year switcher folds a past year, the
// reconciliation switch shows the balance after each record, and the menu
// hides it; an empty account is deleted and the page closes; the loan's
// menu has no adjustment and settles through the loan commands.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "screens/made_items.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/debt/debt_service.h"
#include "domain/installment/credit_cycle.h"
#include "features/account/account_detail_notifier.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"
#include "ui/kit/display_format.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;

namespace {

struct AccountSeedIds {
    qint64 cash = 0;
    qint64 empty = 0;
    qint64 card = 0;
    qint64 loan = 0;
    qint64 cardWithoutBillDay = 0;
};

class AccountDetailScreenTest : public screens::ScreenTest {
    Q_OBJECT

public:
    AccountDetailScreenTest() { m_scrollBeforeClick = true; }

private:
    AccountSeedIds m_ids;

    qint64 balanceOf(qint64 id)
    {
        return scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(id));
    }
    qint64 statusOf(qint64 id) { return scalar(QStringLiteral("SELECT status FROM asset WHERE id = %1").arg(id)); }
    void menu(const char* entry)
    {
        click("asset-menu");
        QTRY_VERIFY_WITH_TIMEOUT(item(entry), 5000);
        click(entry);
    }
    void openAccount(qint64 id)
    {
        m_parts.scope->router()->push(QStringLiteral("/assets/%1").arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-header"), 10000);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            m_ids.cash = b.account(QStringLiteral("现金"), 50000);
            m_ids.empty = b.account(QStringLiteral("旧钱包"), 0);
            m_ids.card = b.creditCard(QStringLiteral("招行信用卡"),
                                      {.billDay = 5, .repaymentDay = 25, .limitMinor = 2000000}, -111450);
            b.expense(m_ids.cash, 3580, now - 3600000, {.remark = QStringLiteral("午餐")});
            b.income(m_ids.cash, 100000, now - 7200000);
            // 120.00 spent: the card owes 1234.50.
            b.expense(m_ids.card, 12000, now - 86400000, {.remark = QStringLiteral("超市")});
            m_ids.cardWithoutBillDay =
                b.creditCard(QStringLiteral("未设账单日卡"), {.billDay = -1, .repaymentDay = -1}, 0);
            b.expense(m_ids.cardWithoutBillDay, 4500, now - 3600000, {.remark = QStringLiteral("加油")});
            debt::DebtDraft d;
            d.subType = ledger::kLoanSubTypeLent;
            d.name = QStringLiteral("借给小王");
            d.principal = Money::minor(80000);
            d.startDateMs = now - 86400000;
            d.fundingAccountId = m_ids.cash;
            m_ids.loan = b.debt(d);
        });
        QVERIFY(start(1280, 800));
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void cardAdjustmentBooksTheDifferenceOnce()
    {
        // The catch-ups of the start-up pass write first, so the typing
        // below meets a settled screen.
        waitForStartupPass();
        openAccount(m_ids.card);
        QCOMPARE(balanceOf(m_ids.card), -123450);
        QTRY_COMPARE(textOf("credit-current-debt"), QStringLiteral("1234.50"));
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-year-switcher"), 5000);
        saveShot(QStringLiteral("account-detail-card-1280x800"));

        menu("menu-adjust");
        QTRY_VERIFY_WITH_TIMEOUT(item("adjust-amount"), 5000);
        // Once the dialog has opened the amount field keeps the focus, so
        // keys typed right away reach it.
        QTRY_COMPARE_WITH_TIMEOUT(item("asset_adjust_dialog")->parentItem()->opacity(), 1.0, 5000);
        QVERIFY(waitSettled());
        QTRY_VERIFY_WITH_TIMEOUT(item("adjust-amount")->hasActiveFocus(), 2000);
        checkAdjustPadding();
        saveShot(QStringLiteral("account-adjust-1280x800"));
        QCOMPARE(textOf("adjust-amount"), QStringLiteral("1234.50"));
        replaceText("adjust-amount", QStringLiteral("1000"));
        QTRY_COMPARE(textOf("adjust-amount"), QStringLiteral("1000"));
        click("adjust-save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("adjust-amount"), 5000);
        QTRY_VERIFY2(balanceOf(m_ids.card) == -100000, qPrintable(textOf("asset_detail_snack_text")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 4")), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE type = 4")), 23450);
        QTRY_COMPARE(textOf("credit-current-debt"), QStringLiteral("1000.00"));

        // The unchanged text again writes nothing.
        menu("menu-adjust");
        QTRY_VERIFY_WITH_TIMEOUT(item("adjust-amount"), 5000);
        QCOMPARE(textOf("adjust-amount"), QStringLiteral("1000.00"));
        click("adjust-save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("adjust-amount"), 5000);
        QVERIFY(waitSettled());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 4")), 1);
        QCOMPARE(balanceOf(m_ids.card), -100000);
    }

    void fundYearReconciliationHideAndDelete()
    {
        openAccount(m_ids.cash);
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-detail-balance"), 5000);
        saveShot(QStringLiteral("account-detail-fund-1280x800"));
        // The title collapses into name and balance pill past 116, with the
        // compact "记一笔" in the bar on a desktop window.
        QQuickItem* scroll = item("asset-detail-scroll");
        QVERIFY(scroll);
        for (const auto& [offset, collapsed] : {std::pair{116.0, false}, {116.5, true}, {116.0, false}}) {
            scroll->setProperty("contentY", offset);
            QTRY_COMPARE(shown("asset-collapsed-pill"), collapsed);
            QCOMPARE(shown("asset-collapsed-new-record"), collapsed);
        }
        scroll->setProperty("contentY", 200.0);
        QTRY_VERIFY(textOf("asset-collapsed-pill-text").startsWith(QStringLiteral("余额 ")));
        scroll->setProperty("contentY", 0.0);
        // The present month is open: its records show, without balances.
        const QString lunch = run(database()->read([](db::Connection& c) {
            QString id;
            c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE remark = '午餐'"), {},
                         [&](const db::RowCursor& row) { id = row.text(0); });
            return id;
        }));
        const QByteArray balanceKey = (QStringLiteral("flow-record-balance-") + lunch).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_window, QString::fromUtf8(balanceKey), false), 5000);
        QVERIFY(!findItem(m_window, QString::fromUtf8(balanceKey), false)->isVisible());
        click("reconciliation-switch");
        QTRY_VERIFY_WITH_TIMEOUT(textOf(balanceKey.constData()).startsWith(QStringLiteral("余额：")), 5000);

        // A past year folds all twelve months.
        click("statement-year-prev");
        click("statement-year-prev");
        QTRY_VERIFY_WITH_TIMEOUT(item("fund-toggle-empty-months"), 5000);
        QCOMPARE(textOf("fund-toggle-empty-months"), QStringLiteral("展开全年 12 个月（已收起 12 个空白月）"));
        click("fund-toggle-empty-months");
        const int year = QDate::currentDate().year() - 2;
        QTRY_VERIFY(item(QStringLiteral("fund-statement-card-%1-1").arg(year).toUtf8().constData()));
        click("statement-year-reset");

        menu("menu-hide");
        QTRY_COMPARE(statusOf(m_ids.cash), 1);
        QTRY_COMPARE(textOf("asset-detail-balance"), QStringLiteral("***"));

        // An account without records can be deleted; the page closes.
        m_parts.scope->router()->pop();
        openAccount(m_ids.empty);
        menu("menu-delete");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-ok"), 5000);
        click("zorvel-confirm-ok");
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE id = %1").arg(m_ids.empty)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!item("asset-header"), 5000);
    }

    void loanSettlesThroughTheLoanCommands()
    {
        openAccount(m_ids.loan);
        QTRY_VERIFY_WITH_TIMEOUT(textOf("asset-record-count").startsWith(QStringLiteral("明细 · ")), 5000);
        saveShot(QStringLiteral("account-detail-loan-1280x800"));
        click("asset-menu");
        QTRY_VERIFY_WITH_TIMEOUT(item("menu-settle"), 5000);
        QVERIFY(!shown("menu-adjust"));
        click("menu-settle");
        QTRY_COMPARE(statusOf(m_ids.loan), 2);

        // "借贷详情" replaces the account's page by the loan's: going back
        // from the loan leaves both.
        fw::Router* router = m_parts.scope->router();
        click("asset-detail-debt");
        QTRY_VERIFY_WITH_TIMEOUT(item("debt_detail_page"), 5000);
        QTRY_VERIFY(!item("asset_detail_page"));
        QCOMPARE(router->location(), QStringLiteral("/debts/%1").arg(m_ids.loan));
        router->pop();
        QTRY_VERIFY(!item("debt_detail_page"));
        QVERIFY(!item("asset_detail_page"));
    }

    void fundHeaderOpensTheDepositsOfTheAccount()
    {
        openAccount(m_ids.cash);
        click("asset-detail-deposits");
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_deposit_hub_page"), 5000);
        QCOMPARE(m_parts.scope->router()->location(), QStringLiteral("/deposits?assetId=%1").arg(m_ids.cash));
        QCOMPARE(item("savings_deposit_hub_page")->property("currentTab").toInt(), 1);
        QCOMPARE(item("savings_deposit_hub_page")->property("accountId").toInt(), int(m_ids.cash));
    }

    // The card was made today: its statements open on the year of the cycle
    // that holds today (next year when that cycle closes in January), that
    // cycle's card shows with today's spending, and no empty "已出账" bill
    // of a period before the card is listed; at both window sizes.
    void newCardOpensOnTodaysCycleWithoutEarlierBills_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void newCardOpensOnTodaysCycleWithoutEarlierBills()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        if (width != 1280) {
            close();
            QVERIFY(start(width, height));
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const ledger::CreditInfo info =
            ledger::CreditInfo::parse(QStringLiteral(R"({"bill_day":5,"repayment_day":25})"));
        const installment::CreditStatementPeriod today = installment::currentCreditPeriodForToday(info, now);
        const int year = today.statementDate.year();
        openAccount(m_ids.card);
        auto* vm = item("asset_detail_page")->findChild<account::AccountDetailNotifier*>();
        QVERIFY(vm);
        QTRY_COMPARE_WITH_TIMEOUT(vm->selectedYear(), year, 10000);
        const QByteArray current =
            QStringLiteral("credit-statement-card-%1-%2").arg(today.year).arg(today.month).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(current.constData()), 10000);
        // The header draws the account's own avatar, as the list does.
        QTRY_VERIFY(item("asset-header-avatar"));
        QCOMPARE(item("asset-header-avatar")->property("iconKey").toString(),
                 text(QStringLiteral("SELECT IFNULL(icon, '') FROM asset WHERE id = %1").arg(m_ids.card)));
        QCOMPARE(item("asset-header-avatar")->property("accountType").toInt(), 6);
        saveShot(QStringLiteral("account-detail-new-card-%1x%2").arg(width).arg(height));
        const QDate created = QDateTime::fromMSecsSinceEpoch(
                                  scalar(QStringLiteral("SELECT create_date FROM asset WHERE id = %1").arg(m_ids.card)))
                                  .date();
        for (int shown : {year - 1, year}) {
            vm->setSelectedYear(shown);
            QTRY_COMPARE(vm->selectedYear(), shown);
            QTRY_VERIFY(!vm->section().loading);
            for (const account::AccountStatementCard& card : vm->section().cards) {
                const installment::CreditStatementPeriod p =
                    installment::computePeriod(5, true, card.month, false, 25, -1, card.year);
                QVERIFY2(
                    !(p.end.date() < created && card.amountMuted),
                    qPrintable(QStringLiteral("an empty bill before the card: %1-%2").arg(card.year).arg(card.month)));
            }
        }
    }

    // The card's "还款" opens the repayment editor: its bottom bar fits the
    // dialog ("再记" and "保存" side by side, neither cut off nor
    // overlapping) and the chosen type chip is shown whole; at both sizes.
    void repaymentEditorBarFitsAndShowsTheChosenType_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void repaymentEditorBarFitsAndShowsTheChosenType()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        if (width != 1280) {
            close();
            QVERIFY(start(width, height));
        }
        openAccount(m_ids.card);
        QTRY_VERIFY_WITH_TIMEOUT(item("credit-repay"), 10000);
        click("credit-repay");
        QTRY_VERIFY_WITH_TIMEOUT(item("desktop-save-button") && item("record-editor-page"), 10000);
        QQuickItem* editor = item("record-editor-page");
        QVERIFY(waitSettled()); // the chip row's reveal animation has ended
        saveShot(QStringLiteral("repayment-editor-%1x%2").arg(width).arg(height));
        QQuickItem* save = item("desktop-save-button");
        QQuickItem* again = item("desktop-save-and-again");
        QVERIFY(save && again);
        const QRectF editorRect = editor->mapRectToScene(QRectF(0, 0, editor->width(), editor->height()));
        const QRectF saveRect = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
        const QRectF againRect = again->mapRectToScene(QRectF(0, 0, again->width(), again->height()));
        QVERIFY2(editorRect.contains(saveRect), "保存 sticks out of the editor");
        QVERIFY2(editorRect.contains(againRect), "再记 sticks out of the editor");
        QVERIFY2(!saveRect.intersects(againRect), "保存 covers 再记");
        for (QQuickItem* button : {save, again})
            QVERIFY(button->width() + 0.5 >= button->implicitWidth());
        // The chosen chip (a transfer) lies whole inside the chip row, which
        // scrolls sideways, and inside the editor.
        QQuickItem* chip = item("type-2");
        QVERIFY(chip);
        QTRY_VERIFY(inView(chip));
        QTRY_VERIFY2(wholeInRow(chip), "the chosen type chip is cut off");
        const QRectF chipRect = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        QVERIFY(editorRect.contains(chipRect));
        QTest::keyClick(m_window, Qt::Key_Escape);
        if (item("zorvel-confirm-ok"))
            click("zorvel-confirm-ok");
        QTRY_VERIFY(!item("desktop-save-button"));
    }

    // A card without a bill day: the credit section holds the hint with
    // "去配置" and, inside it, the fund section of the card's records by
    // natural month (the present month open); "去配置" opens the card's
    // editor.
    void cardWithoutBillDayShowsItsMonthsInsideTheCreditSection()
    {
        openAccount(m_ids.cardWithoutBillDay);
        QQuickItem* credit = nullptr;
        QQuickItem* months = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((credit = item("asset-credit-section")) != nullptr, 10000);
        QTRY_VERIFY((months = item("asset-fund-monthly-section")) != nullptr);
        QVERIFY(credit->isAncestorOf(months));
        QVERIFY(!item("asset-flow-section"));
        QVERIFY(!item("credit-toggle-future-periods"));
        const QDate today = QDate::currentDate();
        const QByteArray present =
            QStringLiteral("fund-statement-card-%1-%2").arg(today.year()).arg(today.month()).toUtf8();
        QTRY_VERIFY(item(present.constData()));
        QVERIFY(months->isAncestorOf(item(present.constData())));
        QVERIFY(item("credit-configure-btn"));
        saveShot(QStringLiteral("account-detail-card-without-bill-day-1280x800"));
        click("credit-configure-btn");
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-save"), 10000);
    }

    void unknownAccountAndNarrowWindow()
    {
        m_parts.scope->router()->push(QStringLiteral("/assets/99999"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("asset-detail-missing"), 10000);
        QCOMPARE(textOf("asset-detail-missing"), QStringLiteral("账户不存在或已删除"));
        QVERIFY(!shown("asset-menu"));
        m_parts.scope->router()->pop();
        close();
        QVERIFY(start(600, 900));
        openAccount(m_ids.card);
        // The body is the section of the account's kind.
        QTRY_VERIFY(item("asset-credit-section"));
        QVERIFY(!item("asset-fund-monthly-section") && !item("asset-flow-section"));
        saveShot(QStringLiteral("account-detail-card-600x900"));
        menu("menu-adjust");
        QTRY_VERIFY_WITH_TIMEOUT(item("adjust-amount"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(item("asset_adjust_dialog")->parentItem()->opacity(), 1.0, 5000);
        checkAdjustPadding();
        saveShot(QStringLiteral("account-adjust-600x900"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item("adjust-amount"), 5000);
        m_parts.scope->router()->pop();
        openAccount(m_ids.cash);
        QTRY_VERIFY(item("asset-fund-monthly-section"));
        QVERIFY(!item("asset-credit-section") && !item("asset-flow-section"));
        saveShot(QStringLiteral("account-detail-fund-600x900"));
        m_parts.scope->router()->pop();
        openAccount(m_ids.loan);
        QTRY_VERIFY_WITH_TIMEOUT(textOf("asset-record-count").startsWith(QStringLiteral("明细 · ")), 5000);
        QTRY_VERIFY(item("asset-flow-section"));
        QVERIFY(!item("asset-credit-section") && !item("asset-fund-monthly-section"));
        saveShot(QStringLiteral("account-detail-loan-600x900"));
    }

    void crowdedMonthMakesOnlyTheRecordsInSight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }

    // An account with 1,500 records today: the present month's open card
    // lists them in the detail's one list, which makes the records in sight
    // (and its cache) alone, at the top and after a jump to the end, where
    // the oldest record is made; the card's count and outflow are those of
    // the stored records, not of the rows made.
    void crowdedMonthMakesOnlyTheRecordsInSight()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        constexpr int kRecords = 1500;
        close();
        screens::clearApplicationData();
        qint64 account = 0;
        QString oldest;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            account = b.account(QStringLiteral("现金"), 50000);
            const qint64 from = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
            for (int i = 0; i < kRecords; ++i) {
                const QString id = b.expense(account, 100 + i, from + qint64(i) * 50000);
                if (i == 0)
                    oldest = id;
            }
        });
        QVERIFY(start(width, height));
        openAccount(account);
        QVERIFY(waitSettled(60000));
        const QDate today = QDate::currentDate();
        const QString cardName = QStringLiteral("fund-statement-card-%1-%2").arg(today.year()).arg(today.month());
        QTRY_VERIFY(item(qPrintable(cardName)));
        const auto card = item(qPrintable(cardName))->property("info").value<account::AccountStatementCard>();
        const auto stored = [&](const char* what) {
            return scalar(QStringLiteral("SELECT %1 FROM record WHERE asset_id = ").arg(QLatin1String(what))
                          + QString::number(account));
        };
        QCOMPARE(card.count, QStringLiteral("%1 笔").arg(stored("COUNT(*)")));
        QCOMPARE(int(card.metrics.size()), 3);
        QCOMPARE(card.metrics[1].label, QStringLiteral("本月流出"));
        QCOMPARE(card.metrics[1].value, ui::formatMinor(BigInt(stored("SUM(money_minor)"))));
        const auto recordTiles = [this] {
            return screens::madeItems(m_window, [](const QString& name) {
                return name.startsWith(QLatin1String("flow-record-"))
                    && !name.startsWith(QLatin1String("flow-record-amount-"))
                    && !name.startsWith(QLatin1String("flow-record-balance-"));
            });
        };
        const int atTop = recordTiles();
        saveShot(QStringLiteral("account-detail-crowded-month-%1x%2").arg(width).arg(height));
        QVERIFY2(atTop > 0 && atTop <= 300, qPrintable(QString::number(atTop)));
        QQuickItem* list = item("asset-detail-scroll");
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QVERIFY(waitSettled());
        QTRY_VERIFY(item(qPrintable(QStringLiteral("flow-record-") + oldest)));
        const int atEnd = recordTiles();
        saveShot(QStringLiteral("account-detail-crowded-month-end-%1x%2").arg(width).arg(height));
        QVERIFY2(atEnd > 0 && atEnd <= 300, qPrintable(QString::number(atEnd)));
    }

private:
    // The adjustment dialog pads its content: the field keeps at least 16
    // from the dialog's sides.
    void checkAdjustPadding()
    {
        QQuickItem* dialog = item("asset_adjust_dialog");
        QQuickItem* field = item("adjust-amount");
        QVERIFY(dialog && field);
        const QRectF d = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
        const QRectF f = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        QVERIFY2(f.left() - d.left() >= 16 && d.right() - f.right() >= 16,
                 qPrintable(QStringLiteral("field %1..%2 in dialog %3..%4")
                                .arg(f.left())
                                .arg(f.right())
                                .arg(d.left())
                                .arg(d.right())));
    }

    // Whether `chip` lies whole, left to right, inside the viewport of the
    // sideways-scrolling row around it.
    static bool wholeInRow(QQuickItem* chip)
    {
        for (QQuickItem* p = chip->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            const QRectF inRow = chip->mapRectToItem(p, QRectF(0, 0, chip->width(), chip->height()));
            return inRow.left() >= -0.5 && inRow.right() <= p->width() + 0.5;
        }
        return false;
    }

    bool shown(const char* name)
    {
        QQuickItem* it = item(name);
        return it && screens::shownOnScreen(it);
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(AccountDetailScreenTest)
#include "account_detail_screen_test.moc"
