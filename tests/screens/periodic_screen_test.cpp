// The periodic-record screens on screen: a rule created in the editor (its
// forced catch-up writing today's record), edited, paused, resumed and
// deleted from the card menu, each write checked in the database; its
// history before and after the delete; the catch-up button's three messages
// with the skipped banner; the yearly schedule card's chips; the narrow
// window with the list, editor and history.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/periodic/periodic_service.h"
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

class PeriodicScreenTest : public screens::ScreenTest {
    Q_OBJECT

public:
    // The forms are taller than the window: every click scrolls first.
    PeriodicScreenTest() { m_scrollBeforeClick = true; }

private:
    qint64 m_cash = 0;
    qint64 m_bank = 0;
    qint64 m_rent = 0;

    // The text of the first label inside the item `name` (a tab segment).
    QString labelIn(const char* name)
    {
        QQuickItem* it = item(name);
        if (!it)
            return {};
        for (QQuickItem* child : it->findChildren<QQuickItem*>()) {
            if (child->inherits("QQuickText"))
                return child->property("text").toString();
        }
        return {};
    }
    // Opens the card menu of rule `id` and picks `action` from it.
    void menuAction(qint64 id, const char* action)
    {
        click(QStringLiteral("periodic_menu_%1").arg(id).toUtf8().constData());
        const QByteArray entry = QByteArray("periodic_menu_item_") + action;
        QTRY_VERIFY_WITH_TIMEOUT(item(entry.constData()), 5000);
        click(entry.constData());
        QTRY_VERIFY(!item(entry.constData()));
    }
    // Waits until the tab pager has brought the item `name` fully into view.
    void waitUntilSwiped(const char* name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(item(name), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(item(name)->mapToScene(QPointF(0, 0)).x() >= 0
                                     && item(name)->mapToScene(QPointF(item(name)->width(), 0)).x()
                                         <= m_window->width(),
                                 5000);
        QTRY_VERIFY(
            !item("periodic_page_view")->property("contentItem").value<QQuickItem*>()->property("moving").toBool());
    }
    void waitForSnack(const QString& text)
    {
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_snack"), 10000);
        QCOMPARE(textOf("periodic_snack_text"), text);
        QTRY_VERIFY_WITH_TIMEOUT(!item("periodic_snack"), 10000);
    }
    // A daily expense rule written through the save command, starting
    // `daysAgo` days before today.
    qint64 seedDailyRule(qint64 account, qint64 minor, int daysAgo)
    {
        const qint64 category = m_rent;
        const qint64 start = QDate::currentDate().addDays(-daysAgo).startOfDay().toMSecsSinceEpoch();
        return run(database()->write([=](db::Connection& c) {
            test::LedgerBuilder b(c);
            periodic::PeriodicDraft d;
            d.amount = Money::minor(minor);
            d.catId = category;
            d.assetId = account;
            d.periodType = int(periodic::PeriodType::daily);
            d.periodStartDate = start;
            return b.periodic(d);
        }));
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_cash = b.account(QStringLiteral("现金"), 100000);
            m_bank = b.account(QStringLiteral("工资卡"), 500000);
            m_rent = b.category(ledger::kDefaultBookId, QStringLiteral("房租"));
        });
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // A refusal of the long rule form shows above 保存 the moment it
    // arrives, wherever the form is scrolled, and the fields stay where
    // they were; at both window sizes; nothing is written.
    void editorRefusalShowsAboveSaveWithoutMovingTheForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void editorRefusalShowsAboveSaveWithoutMovingTheForm()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        m_parts.scope->router()->push(QStringLiteral("/periodic/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        click("save_periodic_button");
        QTRY_COMPARE(textOf("periodic_form_error"), QStringLiteral("请输入金额"));
        QVERIFY(inView(item("periodic_form_error")));
        typeInto("periodic_amount_input", QStringLiteral("12.50"));
        scrollTo("periodic_type_0");
        QQuickItem* top = item("periodic_type_0");
        const QPointF topAt = top->mapToScene(QPointF(0, 0));
        click("save_periodic_button");
        QTRY_VERIFY(textOf("periodic_form_error") != QStringLiteral("请输入金额"));
        QVERIFY(inView(item("periodic_form_error")));
        QCOMPARE(top->mapToScene(QPointF(0, 0)), topAt);
        saveShot(QStringLiteral("periodic-editor-refusal-%1x%2").arg(width).arg(height));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record_period")), 0);
    }

    // Escape on the untouched rule form closes it at once; once the user
    // has typed, it asks: "取消" keeps the form, "放弃" closes without
    // saving. At both window sizes.
    void escapeAsksBeforeDiscardingAChangedRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void escapeAsksBeforeDiscardingAChangedRule()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(width, height));
        fw::Router* router = m_parts.scope->router();
        router->push(QStringLiteral("/periodic/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("periodic_amount_input"));
        QVERIFY(!item("zorvel-confirm-ok"));

        router->push(QStringLiteral("/periodic/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        typeInto("periodic_amount_input", QStringLiteral("8"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(item("zorvel-confirm-ok"));
        saveShot(QStringLiteral("periodic-editor-discard-%1x%2").arg(width).arg(height));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QCOMPARE(textOf("periodic_amount_input"), QStringLiteral("8"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        confirmAsk();
        QTRY_VERIFY(!item("periodic_amount_input"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record_period")), 0);
    }

    void createEditPauseResumeDeleteAndHistory()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/periodic"));
        QTRY_COMPARE_WITH_TIMEOUT(labelIn("periodic_tab_0"), QStringLiteral("进行中 (0)"), 10000);
        QCOMPARE(labelIn("periodic_tab_1"), QStringLiteral("已结束 (0)"));
        QCOMPARE(labelIn("periodic_tab_2"), QStringLiteral("已停用 (0)"));
        saveShot(QStringLiteral("periodic-list-empty-1280x800"));

        // A new rule: saving at once asks for the amount, then for the start
        // date; 12.50 monthly from today on the cash account, today's record
        // written by the forced catch-up.
        click("add_periodic_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        click("save_periodic_button");
        QTRY_COMPARE(textOf("periodic_form_error"), QStringLiteral("请输入金额"));
        QVERIFY(inView(item("periodic_form_error")));
        typeInto("periodic_amount_input", QStringLiteral("12.50"));
        pickOption("periodic_category_picker", QStringLiteral("periodic_cat_房租"));
        pickOption("periodic_asset_picker", QStringLiteral("picker-account-row-%1").arg(m_cash));
        scrollTo("periodic_type_0");
        saveShot(QStringLiteral("periodic-editor-1280x800"));
        click("save_periodic_button");
        QTRY_COMPARE(textOf("periodic_form_error"), QStringLiteral("请选择开始日期"));
        click("periodic_start_date_tile");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        click("dt-confirm-btn");
        QTRY_VERIFY(!item("dt-confirm-btn"));
        click("save_periodic_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("periodic_editor_page"), qPrintable(textOf("periodic_form_error")), 10000);
        const qint64 rule = scalar(QStringLiteral("SELECT id FROM record_period"));
        QVERIFY(rule > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record_period")), 1250);
        QCOMPARE(scalar(QStringLiteral("SELECT asset_id FROM record_period")), m_cash);
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id = %1").arg(rule)), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_cash)), 100000 - 1250);
        const QByteArray card = QStringLiteral("periodic_card_%1").arg(rule).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 5000);
        QTRY_COMPARE(labelIn("periodic_tab_0"), QStringLiteral("进行中 (1)"));
        saveShot(QStringLiteral("periodic-list-1280x800"));

        // Edit: the form opens with the stored amount; 20 is saved.
        menuAction(rule, "edit");
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        QTRY_COMPARE(textOf("periodic_amount_input"), QStringLiteral("12.50"));
        replaceText("periodic_amount_input", QStringLiteral("20"));
        click("save_periodic_button");
        QTRY_VERIFY_WITH_TIMEOUT(!item("periodic_editor_page"), 10000);
        QTRY_COMPARE(scalar(QStringLiteral("SELECT money_minor FROM record_period")), 2000);

        // Pause, then resume from the paused tab, whose menu has no "停用".
        menuAction(rule, "pause");
        QTRY_COMPARE(scalar(QStringLiteral("SELECT state FROM record_period")), 2);
        QTRY_COMPARE(labelIn("periodic_tab_2"), QStringLiteral("已停用 (1)"));
        click("periodic_tab_2");
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 5000);
        waitUntilSwiped(card.constData());
        click(QStringLiteral("periodic_menu_%1").arg(rule).toUtf8().constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_menu_item_resume"), 5000);
        QVERIFY(!item("periodic_menu_item_pause"));
        QCOMPARE(textOf("periodic_menu_item_resume"), QStringLiteral("设为进行中"));
        click("periodic_menu_item_resume");
        QTRY_COMPARE(scalar(QStringLiteral("SELECT state FROM record_period")), 0);
        QTRY_COMPARE(labelIn("periodic_tab_0"), QStringLiteral("进行中 (1)"));
        click("periodic_tab_0");

        // The history lists today's record.
        const QString recordId = [&] {
            return run(database()->read([rule](db::Connection& c) {
                QString id;
                c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE period_id = ?1"), {rule},
                             [&](const db::RowCursor& row) { id = row.text(0); });
                return id;
            }));
        }();
        waitUntilSwiped(card.constData());
        click(card.constData());
        const QByteArray historyRow = (QStringLiteral("periodic_history_item_") + recordId).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(historyRow.constData()), 10000);
        saveShot(QStringLiteral("periodic-history-1280x800"));
        m_parts.scope->router()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!item("periodic_history_page"), 5000);

        // Delete: the rule goes, its record stays with its period_id, and
        // its history says so.
        menuAction(rule, "delete");
        confirmAsk();
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record_period")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id = %1").arg(rule)), 1);
        QTRY_VERIFY(!item(card.constData()));
        m_parts.scope->router()->push(QStringLiteral("/periodic/%1/history").arg(rule));
        QTRY_COMPARE_WITH_TIMEOUT(textOf("periodic_history_summary"), QStringLiteral("规则已删除 · 历史保留 1 笔记录"),
                                  10000);
        QVERIFY(item(historyRow.constData()));
    }

    // A daily rule of 12.50 from two days ago saved in the editor: the
    // forced catch-up after the save writes its three records at once (the
    // past days at 12:00, today at the save), and a restart on the same file
    // adds none.
    void savedRuleCatchesUpOnceAcrossARestart()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        const QDate today = QDate::currentDate();
        const QDate first = today.addDays(-2);
        m_parts.scope->router()->push(QStringLiteral("/periodic/new"));
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        typeInto("periodic_amount_input", QStringLiteral("12.50"));
        pickOption("periodic_category_picker", QStringLiteral("periodic_cat_房租"));
        pickOption("periodic_asset_picker", QStringLiteral("picker-account-row-%1").arg(m_cash));
        click("period_type_0");
        click("periodic_start_date_tile");
        QTRY_VERIFY_WITH_TIMEOUT(item("dt-confirm-btn"), 5000);
        if (first.month() != today.month())
            click("dt-prev-month");
        const QByteArray day = QStringLiteral("dt-day-%1").arg(first.day()).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(day.constData()), 5000);
        click(day.constData());
        click("dt-confirm-btn");
        QTRY_VERIFY(!item("dt-confirm-btn"));
        const qint64 savedFrom = QDateTime::currentMSecsSinceEpoch();
        click("save_periodic_button");
        QTRY_VERIFY2_WITH_TIMEOUT(!item("periodic_editor_page"), qPrintable(textOf("periodic_form_error")), 10000);
        const qint64 rule = scalar(QStringLiteral("SELECT id FROM record_period"));
        QVERIFY(rule > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT period_type FROM record_period")), qint64(periodic::PeriodType::daily));
        QTRY_COMPARE(scalar(QStringLiteral("SELECT period_add_times FROM record_period")), 3);
        const qint64 savedBy = QDateTime::currentMSecsSinceEpoch();
        const QString records = QStringLiteral("SELECT %1 FROM record WHERE period_id = %2 AND money_minor = 1250");
        QCOMPARE(scalar(records.arg(QStringLiteral("COUNT(*)")).arg(rule)), 3);
        const qint64 noon0 = QDateTime(first, QTime(12, 0)).toMSecsSinceEpoch();
        const qint64 noon1 = QDateTime(first.addDays(1), QTime(12, 0)).toMSecsSinceEpoch();
        QCOMPARE(scalar(records.arg(QStringLiteral("COUNT(*)")).arg(rule)
                        + QStringLiteral(" AND record_time IN (%1, %2)").arg(noon0).arg(noon1)),
                 2);
        const qint64 todays = scalar(records.arg(QStringLiteral("MAX(record_time)")).arg(rule));
        QVERIFY2(todays >= savedFrom && todays <= savedBy, "today's record carries the save's instant");
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_cash)), 100000 - 3750);
        m_parts.scope->router()->push(QStringLiteral("/periodic"));
        QTRY_COMPARE_WITH_TIMEOUT(labelIn("periodic_tab_0"), QStringLiteral("进行中 (1)"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("periodic_card_%1").arg(rule).toUtf8().constData()), 5000);

        // The same file again: the start-up pass and the list's own
        // catch-up find nothing left to write.
        close();
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/periodic"));
        QTRY_COMPARE_WITH_TIMEOUT(labelIn("periodic_tab_0"), QStringLiteral("进行中 (1)"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_catchup_button") && item("periodic_catchup_button")->isEnabled(),
                                 10000);
        if (QDate::currentDate() != today)
            QSKIP("the day ended during the test: a record for the new day is due");
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id = %1").arg(rule)), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT period_add_times FROM record_period")), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(m_cash)), 100000 - 3750);
    }

    // The catch-up button: two due records, then nothing due, then a rule
    // on an archived account skipped with the banner.
    void catchUpButtonReportsGeneratedAndSkippedRules()
    {
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        m_parts.scope->router()->push(QStringLiteral("/periodic"));
        // The list's own catch-up on opening is over before the rule exists.
        QTRY_COMPARE_WITH_TIMEOUT(labelIn("periodic_tab_0"), QStringLiteral("进行中 (0)"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_catchup_button") && item("periodic_catchup_button")->isEnabled(),
                                 10000);
        const qint64 rule = seedDailyRule(m_cash, 1000, 1);
        const QByteArray card = QStringLiteral("periodic_card_%1").arg(rule).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_catchup_button") && item("periodic_catchup_button")->isEnabled(),
                                 10000);
        click("periodic_catchup_button");
        waitForSnack(QStringLiteral("已自动补记 2 笔到期周期账单"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id = %1").arg(rule)), 2);
        click("periodic_catchup_button");
        waitForSnack(QStringLiteral("暂无需要补记的到期账单"));
        QVERIFY(!item("periodic_skipped_banner"));

        const qint64 bank = m_bank;
        seedDailyRule(bank, 500, 1);
        run(database()->write([bank](db::Connection& c) {
            test::LedgerBuilder(c).accountStatus(bank, ledger::kAccountHidden);
            return 0;
        }));
        click("periodic_catchup_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_skipped_banner"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("periodic_snack_text"),
                                  QStringLiteral("有 1 条到期规则因账户或汇率不可用已跳过"), 10000);
        saveShot(QStringLiteral("periodic-list-skipped-1280x800"));
    }

    // At 600 x 900: the list under the bottom bar, the editor as a centred
    // dialog with the yearly card (its last chip keeps no remove button),
    // and a history.
    void narrowWindowShowsListEditorWithYearlyChipsAndHistory()
    {
        QVERIFY(start(600, 900));
        waitForStartupPass();
        const qint64 rule = seedDailyRule(m_cash, 3000, 2);
        seedDailyRule(m_bank, 1500, 0);
        m_parts.scope->router()->push(QStringLiteral("/periodic"));
        const QByteArray card = QStringLiteral("periodic_card_%1").arg(rule).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(card.constData()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM record WHERE period_id = %1").arg(rule)),
                                  3, 10000);
        saveShot(QStringLiteral("periodic-list-600x900"));

        click("add_periodic_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_amount_input"), 10000);
        click("period_type_3");
        QTRY_VERIFY(item("add_yearly_date_button"));
        QVERIFY(!item(QStringLiteral("yearly_date_chip_remove_%1")
                          .arg(QDate::currentDate().toString(QStringLiteral("MM-dd")))
                          .toUtf8()
                          .constData()));
        click("add_yearly_date_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("confirm_yearly_date_button"), 5000);
        const bool janFirstToday = QDate::currentDate().toString(QStringLiteral("MM-dd")) == QStringLiteral("01-01");
        click("confirm_yearly_date_button");
        QTRY_VERIFY(!item("confirm_yearly_date_button"));
        if (!janFirstToday) {
            // Two dates: each chip has its remove button; removing one
            // leaves the other without.
            QTRY_VERIFY(item("yearly_date_chip_01-01"));
            QVERIFY(item("yearly_date_chip_remove_01-01"));
            saveShot(QStringLiteral("periodic-editor-yearly-600x900"));
            click("yearly_date_chip_remove_01-01");
            QTRY_VERIFY(!item("yearly_date_chip_01-01"));
            const QString today = QDate::currentDate().toString(QStringLiteral("MM-dd"));
            QVERIFY(item((QStringLiteral("yearly_date_chip_") + today).toUtf8().constData()));
            QVERIFY(!item((QStringLiteral("yearly_date_chip_remove_") + today).toUtf8().constData()));
        }
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item("periodic_editor_page"), 5000);

        click(card.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("periodic_history_summary"), 10000);
        QTRY_COMPARE(textOf("periodic_history_summary").contains(QStringLiteral("3")), true);
        saveShot(QStringLiteral("periodic-history-600x900"));
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(PeriodicScreenTest)
#include "periodic_screen_test.moc"
