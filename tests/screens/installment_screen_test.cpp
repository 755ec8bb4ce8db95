// The instalment screens on screen: a plan created in the editor with its
// live preview, its next period posted from the detail, posted again after
// its records were deleted by hand, settled early and deleted with its
// records, each write checked in the database; the list's opening catch-up
// and its button; the narrow window with the list, detail and editor.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/installment/installment_service.h"
#include "data/ledger/ledger_service.h"
#include "domain/ledger/asset_extra.h"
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

class InstallmentScreenTest : public screens::ScreenTest {
    Q_OBJECT

public:
    // The forms are taller than the window: every click scrolls first.
    InstallmentScreenTest() { m_scrollBeforeClick = true; }

private:
    qint64 m_card = 0;

    // A plan written through the service's create command.
    qint64 seedPlan(const QString& name, qint64 principal, qint64 periods, const QDate& first)
    {
        const qint64 card = m_card;
        return run(database()->write([=](db::Connection& c) {
            test::LedgerBuilder b(c);
            installment::InstallmentDraft d;
            d.name = name;
            d.principal = Money::minor(principal);
            d.periods = periods;
            d.chargeWay = installment::FeeCharging::spread;
            d.startDate = first.startOfDay().toMSecsSinceEpoch();
            d.assetId = card;
            d.bookId = ledger::kDefaultBookId;
            return b.installment(d);
        }));
    }
    // Waits until the start-up's lifecycle pass, its instalment catch-up
    // included, is over: plans seeded afterwards are left to the list's own
    // catch-up instead of racing the start-up's.
    void deleteRecordsOfPeriod(qint64 plan, qint64 period)
    {
        const QString key = QStringLiteral("%1-%2").arg(plan).arg(period);
        run(database()->write([key](db::Connection& c) {
            QStringList ids;
            c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE installment = ?1"), {key},
                         [&](const db::RowCursor& row) { ids << row.text(0); });
            for (const QString& id : ids)
                runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("del-") + id,
                             ledger::LedgerService::deleteRecordCommand(id));
            return ids.size();
        }));
    }

    // Whether the card's list of unposted instalments holds plan `plan`.
    bool cardListsPlan(qint64 plan)
    {
        const qint64 card = m_card;
        const QString creditInfo = run(database()->read([card](db::Connection& c) {
            QString text;
            c.forEachRow(QStringLiteral("SELECT credit_info FROM asset WHERE id = ?1"), {card},
                         [&](const db::RowCursor& row) { text = row.text(0); });
            return text;
        }));
        for (const auto& e : ledger::CreditInfo::parse(creditInfo)
                                 .installments()
                                 .value_or(std::vector<ledger::UncreditedInstallment>{})) {
            if (e.iid == QString::number(plan))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_card = b.creditCard(QStringLiteral("招行信用卡"));
            b.account(QStringLiteral("现金"), 100000);
        });
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // A 3-period plan on the card whose first date is two months and five
    // days back, written before the application starts: the start-up's
    // catch-up posts all three at 12:00 on their dates and takes the plan
    // off the card's list; a second start on the same file posts nothing.
    void startUpPostsDuePeriodsOnceAcrossARestart()
    {
        const QDate first = QDate::currentDate().addMonths(-2).addDays(-5);
        const qint64 card = m_card;
        qint64 plan = 0;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            installment::InstallmentDraft d;
            d.name = QStringLiteral("手机");
            d.principal = Money::minor(300000);
            d.periods = 3;
            d.charge = Money::minor(3000);
            d.chargeWay = installment::FeeCharging::spread;
            d.startDate = first.startOfDay().toMSecsSinceEpoch();
            d.assetId = card;
            d.bookId = ledger::kDefaultBookId;
            d.catchUpNow = false;
            plan = b.installment(d);
        });
        QVERIFY(plan > 0);

        QVERIFY(start(1280, 800));
        QVERIFY(cardListsPlan(plan));
        waitForStartupPass();
        const QString periodRecords = QStringLiteral("SELECT COUNT(*) FROM record WHERE installment = '%1-%2'");
        for (int n = 1; n <= 3; ++n) {
            const QDate date = installment::installmentPeriodLocalDate(first, n);
            const qint64 noon = QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch();
            QCOMPARE(scalar(periodRecords.arg(plan).arg(n)), 2); // principal and fee
            QCOMPARE(scalar(periodRecords.arg(plan).arg(n) + QStringLiteral(" AND record_time = %1").arg(noon)), 2);
        }
        QCOMPARE(scalar(QStringLiteral("SELECT next_period FROM installment WHERE id = %1").arg(plan)), 4);
        QVERIFY(!cardListsPlan(plan));
        const qint64 balance = scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(card));

        // The same file again, the list opened with its own catch-up too.
        close();
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/installments"));
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_empty_active"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_catchup_button")->isEnabled(), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE installment >= '%1-' AND installment < '%1.'")
                            .arg(plan)),
                 6);
        QCOMPARE(scalar(QStringLiteral("SELECT next_period FROM installment WHERE id = %1").arg(plan)), 4);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(card)), balance);
        QVERIFY(!cardListsPlan(plan));
    }

    void createPostRepostSettleAndDelete()
    {
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/installments"));
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_empty_active"), 10000);

        // Create 1200.00 over 6 periods from today on the card, with the preview.
        click("add_installment_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_name_input"), 10000);
        QCOMPARE(textOf("installment_periods_input"), QStringLiteral("6"));
        typeInto("installment_name_input", QStringLiteral("笔记本电脑"));
        typeInto("installment_principal_input", QStringLiteral("1200"));
        pickOption("installment_asset_dropdown", QStringLiteral("picker-account-row-%1").arg(m_card));
        QTRY_VERIFY(item("installment_credit_options_card"));
        QVERIFY(!item("installment_preview_card"));
        click("installment_start_date_tile");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        click("dt-confirm-btn");
        QTRY_VERIFY(item("installment_preview_card"));
        QVERIFY(item("installment_preview_row_2"));
        QVERIFY(item("installment_catchup_now_switch"));
        saveShot(QStringLiteral("installment-editor-1280x800"));
        click("save_installment_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("installment_name_input"), 10000);
        const qint64 plan = scalar(QStringLiteral("SELECT id FROM installment"));
        QVERIFY(plan > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT principal_minor FROM installment")), 120000);
        QCOMPARE(scalar(QStringLiteral("SELECT next_period FROM installment")), 1);
        const QByteArray card = QStringLiteral("installment_card_%1").arg(plan).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 5000);
        saveShot(QStringLiteral("installment-list-1280x800"));

        // Post the next period from the detail.
        click(card.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("post_next_period_button"), 10000);
        click("post_next_period_button");
        confirmAsk();
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE installment = '%1-1'").arg(plan)), 1);
        QTRY_COMPARE(scalar(QStringLiteral("SELECT next_period FROM installment")), 2);
        QTRY_COMPARE(textOf("period_status_1"), QStringLiteral("已入账"));
        saveShot(QStringLiteral("installment-detail-1280x800"));

        // Its records deleted by hand: the period offers a repost.
        deleteRecordsOfPeriod(plan, 1);
        QTRY_VERIFY_WITH_TIMEOUT(item("repost_period_1"), 5000);
        click("repost_period_1");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-title"), 5000);
        QCOMPARE(textOf("zorvel-confirm-title"), QStringLiteral("补记第 1 期账单？"));
        confirmAsk();
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE installment = '%1-1'").arg(plan)), 1);

        // Settle early without the remaining fee.
        click("early_settle_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("confirm_early_settle_button"), 5000);
        click("confirm_early_settle_button");
        QTRY_COMPARE(scalar(QStringLiteral("SELECT next_period FROM installment")), 7);
        QTRY_COMPARE(textOf("installment_detail_progress"), QStringLiteral("提前结清"));
        QCOMPARE(scalar(QStringLiteral("SELECT SUM(money_minor) FROM record WHERE installment LIKE '%1-%'").arg(plan)),
                 120000);

        // Delete with its records: the card's balance returns to 0.
        click("delete_installment_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("delete_records_checkbox"), 5000);
        click("delete_records_checkbox");
        click("confirm_delete_installment_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("installment_detail_page"), 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM installment")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_card)), 0);
        QTRY_VERIFY(!item(card.constData()));
    }

    void listPostsDuePeriodsWhenItOpens()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        const QDate today = QDate::currentDate();
        seedPlan(QStringLiteral("手机"), 30000, 3, today.addMonths(-1));
        seedPlan(QStringLiteral("耳机"), 6000, 3, today.addDays(-1));
        m_parts.scope->router()->push(QStringLiteral("/installments"));
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_snack"), 10000);
        QCOMPARE(textOf("installment_snack_text"), QStringLiteral("已自动入账 3 期到期分期"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!item("installment_snack"), 10000);
        click("installment_catchup_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_snack"), 10000);
        QCOMPARE(textOf("installment_snack_text"), QStringLiteral("暂无到期未入账分期"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 3);
    }

    // At 600 x 900: the list under the bottom bar, the detail as a page and
    // the editor as a centred dialog.
    void narrowWindowShowsTheListDetailAndEditor()
    {
        QVERIFY(start(600, 900));
        const QDate today = QDate::currentDate();
        const qint64 plan = seedPlan(QStringLiteral("冰箱"), 360000, 12, today.addMonths(-2));
        m_parts.scope->router()->push(QStringLiteral("/installments"));
        const QByteArray card = QStringLiteral("installment_card_%1").arg(plan).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 10000);
        QTRY_COMPARE(scalar(QStringLiteral("SELECT next_period FROM installment")), 4);
        saveShot(QStringLiteral("installment-list-600x900"));
        click(card.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_detail_summary_card"), 10000);
        saveShot(QStringLiteral("installment-detail-600x900"));
        click("edit_installment_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("installment_readonly_summary_card"), 10000);
        QCOMPARE(textOf("installment_name_input"), QStringLiteral("冰箱"));
        saveShot(QStringLiteral("installment-editor-600x900"));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(InstallmentScreenTest)
#include "installment_screen_test.moc"
