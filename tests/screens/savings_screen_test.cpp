// The savings plan list on screen, inside the savings and deposits hub: a
// scheduled plan with auto-save and a free plan seeded through the service's
// commands; the list's opening auto-save of the due slots, the cards with
// their kind, cycle, amounts and percentage, the total of the active plans,
// archiving (the card moves to "已归档"), a check-in and its cancellation
// reaching the card live, deletion; the narrow window.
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

class SavingsScreenTest : public screens::ScreenTest {
    Q_OBJECT

    qint64 m_cash = 0;
    qint64 m_bank = 0;
    int m_seq = 0;

    qint64 scalar(const QString& sql)
    {
        const QString s = sql;
        return run(database()->read([s](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    QString textOf(const QString& name)
    {
        QQuickItem* it = item(name.toUtf8().constData());
        return it ? it->property("text").toString() : QString();
    }
    void click(const char* name)
    {
        scrollTo(name);
        ScreenTest::click(name);
    }
    // Runs one savings command on the application's database.
    QString command(const Command& cmd)
    {
        const QString id = QStringLiteral("screen-%1").arg(++m_seq);
        return run(database()->write(
            [cmd, id](db::Connection& c) { return runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), id, cmd); }));
    }
    qint64 seedDaily(const QString& name, int daysAgo, bool autoPlan)
    {
        const QDate today = QDate::currentDate();
        SavingsPlanDraft d;
        d.name = name;
        d.planType = 2;
        d.cycleType = 1;
        d.startDate = today.addDays(-daysAgo).startOfDay().toMSecsSinceEpoch();
        d.endDate = today.addDays(30).startOfDay().toMSecsSinceEpoch();
        d.startMoneyMinor = 1000;
        d.autoPlan = autoPlan;
        d.fromAssetId = m_cash;
        d.toAssetId = m_bank;
        return command(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }
    qint64 seedFree(const QString& name, qint64 target)
    {
        SavingsPlanDraft d;
        d.name = name;
        d.planType = 3;
        d.cycleType = -1;
        d.customPlanMoneyMinor = target;
        d.fromAssetId = m_cash;
        d.toAssetId = m_bank;
        return command(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    }
    QByteArray cardName(const char* prefix, qint64 id) { return QByteArray(prefix) + QByteArray::number(id); }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_cash = b.account(QStringLiteral("现金"), 100000);
            m_bank = b.account(QStringLiteral("储蓄卡"), 0);
        });
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void listSavesDueSlotsAndFollowsEveryWrite()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        QTRY_VERIFY_WITH_TIMEOUT(item("empty_active_savings_text"), 10000);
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
        waitForStartupPass();
        const qint64 trip = seedDaily(QStringLiteral("旅行"), 2, true);
        const qint64 free = seedFree(QStringLiteral("应急金"), 50000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM money_save_plan_record")), 0);
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        const QByteArray tripCard = cardName("savings_plan_card_", trip);
        QTRY_VERIFY_WITH_TIMEOUT(item(tripCard.constData()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM money_save_plan_record")), 3, 10000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE remark = '存钱 - 旅行'")), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT next_save_date FROM money_save_plan WHERE id = %1").arg(trip)),
                 QDate::currentDate().addDays(1).startOfDay().toMSecsSinceEpoch());
        const QString tripAmounts = QStringLiteral("savings_plan_amounts_%1").arg(trip);
        QTRY_COMPARE(textOf(tripAmounts), QStringLiteral("已存 ¥30.00 / 目标 ¥330.00"));
        QCOMPARE(textOf(QStringLiteral("savings_plan_percent_%1").arg(trip)), QStringLiteral("9.09%"));
        QVERIFY(textOf(QStringLiteral("savings_plan_subtitle_%1").arg(trip)).startsWith(QStringLiteral("定额计划 · 每日  已存钱3天")));
        QCOMPARE(textOf(QStringLiteral("savings_plan_subtitle_%1").arg(free)).left(4), QStringLiteral("自由计划"));
        QTRY_COMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("¥30.00"));
        saveShot(QStringLiteral("savings-list-1280x800"));

        // A check-in and its cancellation reach the free plan's card.
        const qint64 deposit = command(SavingsService::checkInCommand(free, QDateTime::currentMSecsSinceEpoch(), QString(),
                                                                      BigInt(12000), std::nullopt))
                                   .toLongLong();
        const QString freeAmounts = QStringLiteral("savings_plan_amounts_%1").arg(free);
        QTRY_COMPARE(textOf(freeAmounts), QStringLiteral("已存 ¥120.00 / 目标 ¥500.00"));
        QTRY_COMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("¥150.00"));
        command(SavingsService::cancelDepositCommand(deposit));
        QTRY_COMPARE(textOf(freeAmounts), QStringLiteral("已存 ¥0.00 / 目标 ¥500.00"));

        // Archived: the card moves to the other tab.
        command(SavingsService::setPlanArchivedCommand(true, trip));
        QTRY_VERIFY(!item(tripCard.constData()));
        click("savings_tab_archived");
        QTRY_VERIFY_WITH_TIMEOUT(item(tripCard.constData()), 5000);
        QVERIFY(!item("savings_active_summary_card") || !item("savings_active_summary_card")->isVisible());
        saveShot(QStringLiteral("savings-archived-1280x800"));

        // Deleted with its transfers.
        command(SavingsService::deletePlanCommand(true, trip));
        QTRY_VERIFY(!item(tripCard.constData()));
        QTRY_VERIFY(item("empty_archived_savings_text"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_bank)), 0);
        click("savings_tab_active");
        QTRY_VERIFY(item(cardName("savings_plan_card_", free).constData()));
    }

    void hiddenAccountsMaskTheCards()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        const qint64 trip = seedDaily(QStringLiteral("旅行"), 0, false);
        command(SavingsService::checkInCommand(trip, QDateTime::currentMSecsSinceEpoch(), QString(), BigInt(1000),
                                               std::nullopt));
        const qint64 other = seedFree(QStringLiteral("另一个"), 10000);
        // The plan's deposit used the bank account; the plan now points elsewhere.
        run(database()->write([trip](db::Connection& c) {
            return c.execute(QStringLiteral("UPDATE money_save_plan SET from_asset_id = -1, to_asset_id = -1 WHERE id = ?1"),
                             {trip});
        }));
        run(database()->write([this](db::Connection& c) {
            return c.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id = ?1"), {m_bank});
        }));
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        const QString tripAmounts = QStringLiteral("savings_plan_amounts_%1").arg(trip);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(tripAmounts), QStringLiteral("已存 *** / 目标 ***"), 10000);
        QCOMPARE(textOf(QStringLiteral("savings_plan_percent_%1").arg(trip)), QStringLiteral("***"));
        // The free plan still uses the hidden bank account: masked too.
        QCOMPARE(textOf(QStringLiteral("savings_plan_amounts_%1").arg(other)), QStringLiteral("已存 *** / 目标 ***"));
        QTRY_COMPARE(textOf(QStringLiteral("savings_total_saved_text")), QStringLiteral("***"));
        run(database()->write([this](db::Connection& c) {
            return c.execute(QStringLiteral("UPDATE asset SET status = 0 WHERE id = ?1"), {m_bank});
        }));
    }

    void narrowWindow()
    {
        QVERIFY(start(600, 900));
        waitForStartupPass();
        seedDaily(QStringLiteral("旅行"), 5, false);
        seedFree(QStringLiteral("应急金"), 50000);
        m_parts.scope->router()->push(QStringLiteral("/savings"));
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_active_summary_card"), 10000);
        QTRY_VERIFY(item("add_savings_plan_fab"));
        saveShot(QStringLiteral("savings-list-600x900"));
    }
};

} // namespace

QTEST_MAIN(SavingsScreenTest)
#include "savings_screen_test.moc"
