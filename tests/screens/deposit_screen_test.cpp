// The fixed deposits on screen: two deposits of 1,000.00 created from the
// filtered list with the balance switch on (two principal adjustment
// records, the host 2,000.00 higher), one edited, both deleted one after the
// other (the list, the records and the balance back where they were); a
// matured deposit settled when the list opens and then re-remarked, its
// interest record following; the hub's tabs; the narrow window. Every write
// is checked in the database and the list follows each without a refresh.
// Deposits are seeded through the service's commands.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/deposit/fixed_deposit_service.h"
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

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kOpeningMinor = 500000;

class DepositScreenTest : public screens::ScreenTest {
    Q_OBJECT

public:
    DepositScreenTest() { m_scrollBeforeClick = true; }

private:
    qint64 m_host = 0;
    qint64 m_other = 0;

    // The host's deposits (an empty list clears the column).
    qint64 deposits()
    {
        return scalar(
            QStringLiteral("SELECT COALESCE(json_array_length(fixed_deposit_info), 0) FROM asset WHERE id = %1")
                .arg(m_host));
    }
    qint64 balance() { return scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_host)); }
    qint64 principalRecords()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 4 AND remark LIKE '定期存款本金入账%'"));
    }
    QByteArray cardName(qint64 index) { return QStringLiteral("deposit_card_%1_%2").arg(m_host).arg(index).toUtf8(); }
    QByteArray named(const char* prefix, qint64 index)
    {
        return QStringLiteral("%1_%2_%3").arg(QString::fromLatin1(prefix)).arg(m_host).arg(index).toUtf8();
    }

    void openHub(const QString& location)
    {
        m_parts.scope->router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("savings_deposit_hub_page"), 10000);
    }

    // A deposit of `principal` into the host at `depositMs` for `years`
    // years, through the create command.
    void seedDeposit(qint64 principal, qint64 depositMs, qint64 years, const QString& remark)
    {
        const qint64 host = m_host;
        run(database()->write([=](db::Connection& c) {
            deposit::FixedDepositDraft d;
            d.hostAssetId = host;
            d.principal = Money::minor(principal);
            d.annualRate = DecimalValue(24, 3); // 2.4 %
            d.periodUnit = 2;
            d.periodCount = years;
            d.depositDate = depositMs;
            d.expectedIncomeMinor = principal * 24 * years / 1000;
            d.remark = remark;
            return runCommandIn(c, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("seed-") + remark,
                                deposit::FixedDepositService::createDepositCommand(d));
        }));
    }

    // Creates a deposit of 1,000.00 dated today from the open list with the
    // balance switch on and the adjustment switch left on; waits until the editor
    // has closed and the list shows `count` cards.
    void createThroughEditor(qint64 count)
    {
        click("add_deposit_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_principal_input"), 10000);
        QTRY_COMPARE(textOf("deposit_expected_income_input"), QStringLiteral("0.00"));
        typeInto("deposit_principal_input", QStringLiteral("1000"));
        QTRY_COMPARE(textOf("deposit_expected_income_input"), QStringLiteral("24.00"));
        // The deposit date starts empty; the picker opens on today.
        click("deposit_date_tile");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        click("dt-confirm-btn");
        QTRY_VERIFY(!item("dt-confirm-btn"));
        QVERIFY(!item("deposit_record_adjust_switch"));
        click("deposit_update_balance_switch");
        QTRY_VERIFY(item("deposit_record_adjust_switch"));
        QVERIFY(item("deposit_record_adjust_switch")->property("checked").toBool());
        if (count == 1)
            saveShot(QStringLiteral("deposit-editor-1280x800"));
        click("deposit_save_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("deposit_principal_input"), qPrintable(textOf("deposit_editor_error")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item(cardName(count - 1).constData()), 10000);
        QCOMPARE(deposits(), count);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_other = b.account(QStringLiteral("零钱"), 30000);
            m_host = b.account(QStringLiteral("工资卡"), kOpeningMinor);
        });
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // Two deposits with one deposit date, created, one edited, then both
    // deleted from the list one after the other: each delete removes its
    // deposit (a fresh command per delete), its principal record and the
    // balance it added.
    void createEditAndDeleteTwoDepositsOfOneDate()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openHub(QStringLiteral("/deposits?assetId=%1").arg(m_host));
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_empty_view"), 10000);
        QCOMPARE(textOf("deposit_total_principal"), QStringLiteral("¥0.00"));

        createThroughEditor(1);
        createThroughEditor(2);
        QCOMPARE(principalRecords(), 2);
        QCOMPARE(text(QStringLiteral("SELECT remark FROM record WHERE type = 4 LIMIT 1")),
                 QStringLiteral("定期存款本金入账"));
        QCOMPARE(balance(), kOpeningMinor + 200000);
        QTRY_COMPARE(textOf("deposit_total_principal"), QStringLiteral("¥2000.00"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(DISTINCT date(json_extract(value, '$.deposit_date') / 1000, "
                                       "'unixepoch', 'localtime')) FROM asset, json_each(asset.fixed_deposit_info) "
                                       "WHERE asset.id = %1")
                            .arg(m_host)),
                 1);

        // Editing the first one rebuilds it at the end, with its remark.
        click(named("deposit_edit", 0).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_remark_input"), 10000);
        QCOMPARE(textOf("deposit_principal_input"), QStringLiteral("1000.00"));
        typeInto("deposit_remark_input", QStringLiteral("年终奖"));
        click("deposit_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("deposit_remark_input"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT json_extract(fixed_deposit_info, '$[1].remark') FROM asset WHERE id = %1")
                          .arg(m_host)),
                 QStringLiteral("年终奖"));
        QCOMPARE(principalRecords(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE remark = '定期存款本金入账：年终奖'")), 1);
        QCOMPARE(balance(), kOpeningMinor + 200000);
        QTRY_COMPARE(textOf(named("deposit_remark", 1).constData()), QStringLiteral("备注：年终奖"));

        // Delete the first card twice: the second delete meets the deposit
        // that moved into index 0.
        click(named("deposit_delete", 0).constData());
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(deposits(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!item(cardName(1).constData()), 10000);
        click(named("deposit_delete", 0).constData());
        confirmAsk();
        QTRY_COMPARE_WITH_TIMEOUT(deposits(), 0, 10000);
        QCOMPARE(principalRecords(), 0);
        QCOMPARE(balance(), kOpeningMinor);
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_empty_view"), 10000);
        QCOMPARE(textOf("deposit_total_principal"), QStringLiteral("¥0.00"));
    }

    // A deposit matured a month ago is settled when the list opens (one
    // interest record at its maturity); its editor takes only the remark,
    // which its interest record follows.
    void maturedDepositIsSettledAndTakesOnlyARemark()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        seedDeposit(100000, now - 400 * kDayMs, 1, QStringLiteral("旧存单"));
        seedDeposit(300000, now - 30 * kDayMs, 2, QStringLiteral("新存单"));
        openHub(QStringLiteral("/deposits"));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 17")), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(named("deposit_income_chip", 0).constData()),
                                  QStringLiteral("已结收益 ¥24.00"), 10000);
        QTRY_VERIFY(item("deposit_asset_filter"));
        QTRY_COMPARE(textOf("deposit_settled_income"), QStringLiteral("¥24.00"));
        QCOMPARE(textOf("deposit_total_principal"), QStringLiteral("¥3000.00")); // the active ones
        QCOMPARE(textOf("deposit_pending_income"), QStringLiteral("¥144.00"));
        saveShot(QStringLiteral("deposit-hub-1280x800"));

        click(named("deposit_edit", 0).constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_settled_note"), 10000);
        QVERIFY(!item("deposit_principal_input")->isEnabled());
        QVERIFY(!item("deposit_rate_input")->isEnabled());
        QVERIFY(item("deposit_remark_input")->isEnabled());
        click("deposit_remark_input");
        QTRY_VERIFY(item("deposit_remark_input")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        typeKeys(QStringLiteral("  到期转活期  "));
        saveShot(QStringLiteral("deposit-remark-editor-1280x800"));
        click("deposit_save_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("deposit_settled_note"), 10000);
        QCOMPARE(text(QStringLiteral("SELECT json_extract(fixed_deposit_info, '$[0].remark') FROM asset WHERE id = %1")
                          .arg(m_host)),
                 QStringLiteral("到期转活期"));
        QCOMPARE(text(QStringLiteral("SELECT remark FROM record WHERE type = 17")),
                 QStringLiteral("定期存款收益：到期转活期"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 17")), 1);
        QTRY_COMPARE(textOf(named("deposit_remark", 0).constData()), QStringLiteral("备注：到期转活期"));
    }

    // The tab parameter is clamped (5: deposits, -1: plans); the plan tab
    // has its own add button and no settlement button.
    void hubTabsFollowTheRoute()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openHub(QStringLiteral("/savings?tab=5"));
        QTRY_VERIFY_WITH_TIMEOUT(item("fixed_deposit_page"), 10000);
        QVERIFY(item("deposit_refresh_button"));
        QCOMPARE(textOf("add_deposit_fab"), QStringLiteral("新建定存"));
        m_parts.scope->router()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!item("savings_deposit_hub_page"), 10000);

        openHub(QStringLiteral("/savings?tab=-1"));
        QTRY_VERIFY_WITH_TIMEOUT(item("add_savings_plan_fab"), 10000);
        QCOMPARE(textOf("add_savings_plan_fab"), QStringLiteral("新建计划"));
        QVERIFY(!item("deposit_refresh_button"));
        QVERIFY(!item("fixed_deposit_page"));

        // The deposit tab by its segment, then the filter's own account.
        click("savings_hub_tab_deposits");
        QTRY_VERIFY_WITH_TIMEOUT(item("fixed_deposit_page"), 10000);
        QTRY_VERIFY(item("deposit_refresh_button"));
        click("deposit_refresh_button");
        QTRY_VERIFY(item("deposit_refresh_button")->isEnabled());
        click("savings_hub_tab_plans");
        QTRY_VERIFY(item("add_savings_plan_fab"));
    }

    // At 600 x 900: the hub under the bottom bar with its floating add
    // button, the editor as a centred dialog.
    void narrowWindowShowsTheHubAndEditor()
    {
        QVERIFY(start(600, 900));
        waitForStartupPass();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        seedDeposit(100000, now - 400 * kDayMs, 1, QStringLiteral("旧存单"));
        seedDeposit(300000, now - 30 * kDayMs, 2, QStringLiteral("新存单"));
        openHub(QStringLiteral("/deposits"));
        QTRY_VERIFY_WITH_TIMEOUT(item(cardName(1).constData()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE type = 17")), 1, 10000);
        saveShot(QStringLiteral("deposit-hub-600x900"));
        click("add_deposit_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_principal_input"), 10000);
        saveShot(QStringLiteral("deposit-editor-600x900"));
        click("zorvel-modal-app-bar-close");
        QTRY_VERIFY_WITH_TIMEOUT(!item("deposit_principal_input"), 5000);
    }

    // The application ends while the editor, opened with a callback for its
    // close, is still open: the engine goes first, and the callback must not
    // run in it afterwards.
    void closingWithTheEditorOpenEndsCleanly()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openHub(QStringLiteral("/deposits"));
        QTRY_VERIFY_WITH_TIMEOUT(item("add_deposit_fab"), 10000);
        click("add_deposit_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_principal_input"), 10000);
        close();
        QVERIFY(!m_engine);
    }

    // The engine goes while the editor is still open, without the exit steps
    // that close the open forms first (as when a host tears the engine down
    // on another path): the router outlives the engine, and the editor's
    // close callback, still waiting, is dropped instead of run in the
    // engine's freed memory (the sanitizer build would report it).
    void engineGoingWithTheEditorOpenDropsItsCallback()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        openHub(QStringLiteral("/deposits"));
        QTRY_VERIFY_WITH_TIMEOUT(item("add_deposit_fab"), 10000);
        click("add_deposit_fab");
        QTRY_VERIFY_WITH_TIMEOUT(item("deposit_principal_input"), 10000);
        fw::Router* router = m_parts.scope->router();
        QVERIFY(router->rootStack()->rowCount() >= 2);
        // The database closes first, as the exit would close it.
        bool closed = false;
        auto closing = [](fw::ProviderContainer* c, bool* done) -> QCoro::Task<> {
            DatabasePtr db = co_await c->read(databaseProvider);
            co_await db->close();
            *done = true;
        };
        QCoro::Task<> task = closing(m_parts.scope->container(), &closed);
        QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
        delete m_engine;
        m_engine = nullptr;
        // The router's rows close now: the waiting callback must not run.
        router->go(QStringLiteral("/"));
        QTRY_VERIFY(settledness()->isSettled()); // the window went with the engine
        QCOMPARE(router->rootStack()->rowCount(), 0);
        delete m_owner;
        m_owner = nullptr;
        m_window = nullptr;
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(DepositScreenTest)
#include "deposit_screen_test.moc"
