// The budget screens over a seeded database: the home card and the budget
// page read an overspent total the same way; the total dialog saves a
// trimmed amount and refuses letters and three decimals with the parser's
// message; the page opens on the route's offset and its period controls
// move the shared offset; category and savings budgets are added, the mode
// switched, a budget deleted and the drill-down opened; the "添加" dialog
// never replaces an existing category budget and refuses an empty amount in
// view, at both window sizes.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "data/budget/budget_service.h"
#include "data/ledger/ledger_service.h"
#include "data/db/connection.h"
#include "features/budget/budget_page_notifier.h"
#include "features/budget/budget_providers.h"
#include "features/framework/app_providers.h"

#include <QDateTime>
#include <QtQuickTest/quicktest.h>

using namespace zm;
using zm::screens::findItem;

namespace {

ledger::BillingPeriod currentMonth()
{
    return ledger::BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), 1);
}

qint64 midPeriod() { return currentMonth().startMs() + 2 * 3600 * 1000; }

} // namespace

class BudgetScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init() { screens::clearApplicationData(); }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void homeCardAndPageShowAnOverspentTotal()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            b.totalBudget(1, currentMonth().monthlySection(), 10000);
            const qint64 cash = b.account(QStringLiteral("现金"));
            b.expense(cash, 15000, midPeriod(), {.remark = QStringLiteral("聚餐")});
        });
        QVERIFY(start(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_percent_text") && item("budget_percent_text")->isVisible(), 10000);
        QTRY_COMPARE(text("budget_percent_text"), QStringLiteral("150.0%"));
        QCOMPARE(text("budget_remaining_text"), QStringLiteral("超支: ¥50.00"));
        QCOMPARE(text("budget_used_text"), QStringLiteral("已用: ¥150.00"));
        saveShot(QStringLiteral("budget-home-1280x800"));

        // The card opens the page on the current period.
        m_parts.scope->container()->setState(budget::budgetOffsetProvider, qint64(4));
        click("budget_summary_card");
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_page"), 10000);
        QTRY_COMPARE(offset(), 0);
        QTRY_VERIFY(item("edit_total_budget_button"));
        saveShot(QStringLiteral("budget-page-1280x800"));

        // The total's drill-down lists the counted record.
        click("budget_progress_bar");
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_drilldown_page"), 10000);
        QTRY_COMPARE(text("budget_drilldown_count"), QStringLiteral("共 1 笔"));
        QCOMPARE(text("budget_drilldown_sum"), QStringLiteral("已用 ¥150.00 / 预算 ¥100.00"));
        QTRY_VERIFY(item("drilldown_bill_" + recordIds().value(0)));
        saveShot(QStringLiteral("budget-drilldown-1280x800"));
    }

    void totalDialogParsesTheAmountAndShowsRefusals()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder&) {});
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/budget"));
        QTRY_VERIFY_WITH_TIMEOUT(item("set_total_budget_button") && item("set_total_budget_button")->isVisible(),
                                 10000);
        click("set_total_budget_button");
        QTRY_VERIFY(item("save_total_budget_button"));
        // An empty amount: "保存" saves nothing and says why.
        click("save_total_budget_button");
        QTRY_COMPARE(text("budget_dialog_error"), QStringLiteral("请输入预算金额"));
        QVERIFY(waitSettled());
        QCOMPARE(amounts(), QStringList());

        typeInto("total_budget_amount_input", QStringLiteral("12.5x"));
        click("save_total_budget_button");
        QTRY_COMPARE(snackText(), QStringLiteral("保存失败: 请输入十进制金额"));
        QVERIFY(item("save_total_budget_button")); // the dialog stays open
        clearField("total_budget_amount_input");
        typeInto("total_budget_amount_input", QStringLiteral("12.505"));
        click("save_total_budget_button");
        QTRY_COMPARE(snackText(), QStringLiteral("保存失败: 金额超出指定小数位，请显式指定舍入"));
        clearField("total_budget_amount_input");
        typeInto("total_budget_amount_input", QStringLiteral(" 12.5 "));
        click("save_total_budget_button");
        QTRY_COMPARE(amounts(), QStringList{QStringLiteral("0:-1:1250")});
        QTRY_VERIFY(!item("save_total_budget_button"));
        QTRY_COMPARE(text("budget_percent_text"), QStringLiteral("0.0%"));
    }

    void pageOpensOnTheRouteOffsetAndMovesTheSharedOffset()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder&) {});
        QVERIFY(start(1280, 800));
        fw::ProviderContainer& c = *m_parts.scope->container();
        c.setState(budget::budgetOffsetProvider, qint64(3));
        m_parts.scope->router()->push(QStringLiteral("/budget?initialOffset=abc"));
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_page"), 10000);
        QTRY_COMPARE(offset(), 0);
        m_parts.scope->router()->pop();
        QTRY_VERIFY(!item("budget_page"));

        m_parts.scope->router()->push(QStringLiteral("/budget?initialOffset=-1"));
        QTRY_COMPARE_WITH_TIMEOUT(offset(), -1, 10000);
        QTRY_VERIFY(item("budget_period_reset") && item("budget_period_reset")->isVisible());
        click("budget_period_reset");
        QTRY_COMPARE(offset(), 0);
        QTRY_VERIFY(!item("budget_period_reset"));

        click("budget_period_prev");
        click("budget_period_prev");
        QTRY_COMPARE(offset(), -2);
        QTRY_VERIFY(item("budget-mode-true"));
        click("budget-mode-true");
        QTRY_COMPARE(offset(), 0);
        QTRY_COMPARE(text("budget_period_title"),
                     QStringLiteral("%1 年").arg(
                         ledger::BillingPeriod::containingYear(QDateTime::currentMSecsSinceEpoch(), 1).year()));
        // Back to monthly: the months' budgets come back with their mode.
        click("budget-mode-false");
        QTRY_VERIFY(text("budget_period_title").endsWith(QStringLiteral(" 月")));
    }

    void categoryAndSavingsBudgetsAreAddedAndDeleted()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"));
            b.expense(cash, 3000, midPeriod(), {.categoryId = b.firstCategory()});
        });
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/budget"));
        QTRY_VERIFY_WITH_TIMEOUT(item("add_expense_budget_button") && item("add_expense_budget_button")->isVisible(),
                                 10000);
        click("add_expense_budget_button");
        QTRY_VERIFY(item("category_budget_amount_input"));
        typeInto("category_budget_amount_input", QStringLiteral("20"));
        click("save_category_budget_button");
        // The first expense category; the section gets a total of the tree.
        QTRY_COMPARE(amounts(), (QStringList{QStringLiteral("0:-1:2000"), QStringLiteral("1:1:2000")}));
        QTRY_VERIFY(item("category_budget_card_1"));
        // The dialog's closing overlay would take the next click.
        QTRY_VERIFY_WITH_TIMEOUT(!item("category_budget_amount_input"), 10000);
        saveShot(QStringLiteral("budget-page-overspent-category-1280x800"));

        click("add_saving_budget_button");
        QTRY_VERIFY(item("category_budget_amount_input"));
        typeInto("category_budget_amount_input", QStringLiteral("500"));
        click("save_category_budget_button");
        QTRY_VERIFY(amounts().contains(QStringLiteral("2:13:50000")));
        QTRY_VERIFY(item("saving_budget_card_13"));
        QTRY_VERIFY_WITH_TIMEOUT(!item("category_budget_amount_input"), 10000);

        // The category's drill-down, then its deletion after the question.
        click("category_budget_card_1");
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_drilldown_page"), 10000);
        QTRY_COMPARE(text("budget_drilldown_count"), QStringLiteral("共 1 笔"));
        m_parts.scope->router()->pop();
        QTRY_VERIFY(!item("budget_drilldown_page"));
        click("category_budget_more_1");
        QTRY_VERIFY(item("delete_category_budget_button"));
        click("delete_category_budget_button");
        QTRY_VERIFY(item("zorvel-confirm-ok"));
        click("zorvel-confirm-ok");
        QTRY_VERIFY(!amounts().contains(QStringLiteral("1:1:2000")));
        QVERIFY(amounts().contains(QStringLiteral("0:-1:2000"))); // the total stays
    }

    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }

    // The "添加" dialog offers only categories without a budget in the
    // period: the one with ¥2000 is not among the options, and a save
    // aimed at it anyway (a stale dialog) is refused and writes nothing.
    void addDialogNeverReplacesAnExistingBudget_data() { sizes_data(); }
    void addDialogNeverReplacesAnExistingBudget()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        qint64 food = 0;
        qint64 second = 0;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            food = b.firstCategory();
            b.categoryBudget(1, currentMonth().monthlySection(), food, budget::BudgetType::expenseCategory, 200000);
        });
        QVERIFY(start(width, height));
        m_parts.scope->router()->push(QStringLiteral("/budget"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("category_budget_card_%1").arg(food)), 10000);
        const QStringList before = amounts();
        QVERIFY(before.contains(QStringLiteral("1:%1:200000").arg(food)));

        click("add_expense_budget_button");
        QTRY_VERIFY(item("category_budget_amount_input"));
        QQuickItem* picker = item("category_budget_picker");
        QVERIFY(picker);
        const QVariant optionsValue = picker->property("options");
        const QSequentialIterable options = optionsValue.value<QSequentialIterable>();
        QVERIFY(options.size() > 0);
        for (const QVariant& o : options) {
            QCOMPARE(o.metaType(), QMetaType::fromType<ui::OptionValue>());
            QVERIFY(o.value<ui::OptionValue>().value.toLongLong() != food);
        }
        second = picker->property("value").toLongLong();
        QVERIFY(second != food && second > 0);
        saveShot(QStringLiteral("budget-add-dialog-%1x%2").arg(width).arg(height));

        typeInto("category_budget_amount_input", QStringLiteral("300"));
        click("save_category_budget_button");
        QTRY_VERIFY(amounts().contains(QStringLiteral("1:%1:30000").arg(second)));
        QVERIFY(amounts().contains(QStringLiteral("1:%1:200000").arg(food)));
        QTRY_VERIFY_WITH_TIMEOUT(!item("category_budget_amount_input"), 10000);

        // A save for the budgeted category from a dialog not opened on it.
        auto* vm = item("budget_page")->findChild<budget::BudgetPageNotifier*>();
        QVERIFY(vm);
        const QStringList kept = amounts();
        QVERIFY(!run(vm->saveCategoryAsync(1, food, QStringLiteral("300"), false, false, -1)));
        QCOMPARE(amounts(), kept);
        // Opened on that budget, the same save changes it.
        const qint64 foodBudget =
            scalar(QStringLiteral("SELECT id FROM budget WHERE budget_type = 1 AND record_cat_id = %1").arg(food));
        QVERIFY(run(vm->saveCategoryAsync(1, food, QStringLiteral("300"), false, false, foodBudget)));
        QTRY_VERIFY(amounts().contains(QStringLiteral("1:%1:30000").arg(food)));
    }

    // With every income category budgeted, the savings "添加" dialog says so
    // as it opens and its "保存" writes nothing.
    void addDialogSaysWhenEveryCategoryHasABudget()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            QList<qint64> incomes;
            b.connection().forEachRow(
                QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 1"), {},
                [&incomes](const db::RowCursor& row) { incomes << row.integer(0); });
            for (const qint64 id : incomes)
                b.categoryBudget(1, currentMonth().monthlySection(), id, budget::BudgetType::savingsCategory, 10000);
        });
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/budget"));
        QTRY_VERIFY_WITH_TIMEOUT(item("add_saving_budget_button") && item("add_saving_budget_button")->isVisible(),
                                 10000);
        const QStringList before = amounts();
        QCOMPARE(before.size(), 4);
        click("add_saving_budget_button");
        QTRY_VERIFY(item("save_category_budget_button"));
        QTRY_COMPARE(text("budget_dialog_error"), QStringLiteral("所有分类都已设置预算"));
        typeInto("category_budget_amount_input", QStringLiteral("5"));
        click("save_category_budget_button");
        QTRY_COMPARE(text("budget_dialog_error"), QStringLiteral("所有分类都已设置预算"));
        QVERIFY(waitSettled());
        QCOMPARE(amounts(), before);
    }

    // An empty amount in the category dialog is refused in the dialog.
    void categoryDialogRefusesAnEmptyAmount_data() { sizes_data(); }
    void categoryDialogRefusesAnEmptyAmount()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        screens::seedApplicationDatabase([](test::LedgerBuilder&) {});
        QVERIFY(start(width, height));
        m_parts.scope->router()->push(QStringLiteral("/budget"));
        QTRY_VERIFY_WITH_TIMEOUT(item("add_saving_budget_button") && item("add_saving_budget_button")->isVisible(),
                                 10000);
        click("add_saving_budget_button");
        QTRY_VERIFY(item("save_category_budget_button"));
        click("save_category_budget_button");
        QTRY_COMPARE(text("budget_dialog_error"), QStringLiteral("请输入储蓄目标金额"));
        QQuickItem* error = item("budget_dialog_error");
        QVERIFY(error && error->isVisible());
        const QRectF inWindow = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
        QVERIFY(QRectF(0, 0, width, height).contains(inWindow));
        saveShot(QStringLiteral("budget-empty-amount-%1x%2").arg(width).arg(height));
        QVERIFY(waitSettled());
        QCOMPARE(amounts(), QStringList());
        // Typing clears the message; the save then goes through.
        typeInto("category_budget_amount_input", QStringLiteral("5"));
        QTRY_VERIFY(!item("budget_dialog_error"));
        click("save_category_budget_button");
        QTRY_VERIFY(amounts().join(QLatin1Char(',')).contains(QStringLiteral(":500")));
    }

    // The drill-down's edge cases, at both window sizes: a budget counting
    // nothing reads "共 0 笔" over "暂无计入此预算的账单"; a record whose
    // category the book lacks reads "无分类"; a negative amount reads "-¥"; a
    // record deleted while the page is open leaves the list, and the header's
    // count and sum follow.
    void drilldownEdgeCases_data() { sizes_data(); }
    void drilldownEdgeCases()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QString lost;
        QString refund;
        qint64 unused = 0;
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            b.totalBudget(1, currentMonth().monthlySection(), 10000);
            unused = b.category(ledger::kDefaultBookId, QStringLiteral("未用分类"));
            b.categoryBudget(1, currentMonth().monthlySection(), unused, budget::BudgetType::expenseCategory, 5000);
            const qint64 cash = b.account(QStringLiteral("现金"));
            lost = b.expense(cash, 3000, midPeriod());
            // A category the book no longer has (as a synced or imported
            // record may carry): the services never write one.
            b.connection().execute(QStringLiteral("UPDATE record SET record_cat_id = 987654 WHERE record_id = ?1"),
                                   db::SqlArgs{lost});
            b.expense(cash, 2000, midPeriod() + 30000);
            refund = b.expense(cash, 500, midPeriod() + 60000, {.remark = QStringLiteral("退货")});
            // A negative amount, likewise only from outside the screens.
            b.connection().execute(QStringLiteral("UPDATE record SET money_minor = -500 WHERE record_id = ?1"),
                                   db::SqlArgs{refund});
        });
        QVERIFY(start(width, height));
        m_parts.scope->router()->push(QStringLiteral("/budget"));

        // The unused category's budget counts nothing.
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("category_budget_card_%1").arg(unused)), 10000);
        click(QStringLiteral("category_budget_card_%1").arg(unused));
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_drilldown_page"), 10000);
        QTRY_COMPARE(text("budget_drilldown_count"), QStringLiteral("共 0 笔"));
        QTRY_VERIFY(item("budget_drilldown_empty"));
        QCOMPARE(text("budget_drilldown_empty"), QStringLiteral("暂无计入此预算的账单"));
        m_parts.scope->router()->pop();
        QTRY_VERIFY(!item("budget_drilldown_page"));

        // The total's records.
        QTRY_VERIFY(item("budget_progress_bar"));
        click("budget_progress_bar");
        QTRY_VERIFY_WITH_TIMEOUT(item("budget_drilldown_page"), 10000);
        QTRY_COMPARE(text("budget_drilldown_count"), QStringLiteral("共 3 笔"));
        QTRY_VERIFY(item("drilldown_bill_" + lost) && item("drilldown_bill_" + refund));
        QVERIFY(holdsText(item("drilldown_bill_" + lost), QStringLiteral("无分类")));
        QCOMPARE(text("drilldown_amount_" + refund), QStringLiteral("-¥5.00"));
        QCOMPARE(text("budget_drilldown_sum"), QStringLiteral("已用 ¥45.00 / 预算 ¥100.00"));
        saveShot(QStringLiteral("budget-drilldown-edges-%1x%2").arg(width).arg(height));

        std::shared_ptr<ledger::LedgerService> ledger = run(m_parts.scope->container()->read(ledgerServiceProvider));
        runVoid(ledger->deleteRecord(QStringLiteral("drill-delete"), lost));
        QTRY_VERIFY_WITH_TIMEOUT(!item("drilldown_bill_" + lost), 10000);
        QVERIFY(item("drilldown_bill_" + refund));
        QTRY_COMPARE(text("budget_drilldown_count"), QStringLiteral("共 2 笔"));
        QCOMPARE(text("budget_drilldown_sum"), QStringLiteral("已用 ¥15.00 / 预算 ¥100.00"));
    }

private:
    // Whether `root` or an item inside it shows `wanted`.
    static bool holdsText(QQuickItem* root, const QString& wanted)
    {
        if (!root)
            return false;
        if (root->property("text").toString() == wanted)
            return true;
        const QList<QQuickItem*> children = root->childItems();
        return std::any_of(children.begin(), children.end(), [&](QQuickItem* c) { return holdsText(c, wanted); });
    }

    qint64 offset() { return m_parts.scope->container()->snapshot(budget::budgetOffsetProvider).value.toLongLong(); }

    QString text(const char* name)
    {
        QQuickItem* label = item(name);
        return label ? label->property("text").toString() : QString();
    }
    QString text(const QString& name) { return text(name.toUtf8().constData()); }

    QString snackText() { return text("snack-bar-text"); }
    void clearField(const char* name)
    {
        QQuickItem* field = item(name);
        QVERIFY(field);
        field->setProperty("text", QString());
    }

    QQuickItem* item(const QString& name) { return findItem(m_window, name, true); }
    using screens::ScreenTest::item;
    void click(const QString& name) { screens::ScreenTest::click(name.toUtf8().constData()); }
    using screens::ScreenTest::click;

    // The budget rows as "type:category:amount", by id.
    QStringList amounts()
    {
        return screens::awaitTask(database()->read([](db::Connection& c) {
            QStringList out;
            c.forEachRow(
                QStringLiteral("SELECT budget_type, record_cat_id, amount_minor FROM budget ORDER BY "
                               "budget_type, id"),
                {}, [&out](const db::RowCursor& row) {
                    out << QStringLiteral("%1:%2:%3").arg(row.integer(0)).arg(row.integer(1)).arg(row.integer(2));
                });
            return out;
        }));
    }
    QStringList recordIds()
    {
        return screens::awaitTask(database()->read([](db::Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT record_id FROM record"), {},
                         [&out](const db::RowCursor& row) { out << row.text(0); });
            return out;
        }));
    }
};

ZM_SCREEN_TEST_MAIN(BudgetScreenTest)
#include "budget_screen_test.moc"
