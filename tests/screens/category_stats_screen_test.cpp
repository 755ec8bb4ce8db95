// The category statistics on screen over a seeded database: the page opens
// on the current billing month (a custom range or an old offset left from
// before is dropped), shows the total, the donut from 1080 wide and the
// ranking, opens a category's drill-down through its route and sorts its
// bills; the period bar switches kinds, steps past the current month and
// keeps month mode when the range picker is cancelled, confirms a range and
// picks a month by clicks (billing months from the 15th too); the trend
// chart maps the pointer to its buckets; the filter sheet
// opens with its fields, resets, and offers no hidden tag or tag group.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"
#include "data/db/connection.h"
#include "data/ledger/ledger_generator.h"
#include "features/stats/category_stats_notifier.h"
#include "features/stats/stats_painters.h"
#include "features/stats/stats_state.h"

#include <QDateTime>
#include <QtQuickTest/quicktest.h>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

// Noon of a day of the current calendar month (clamped to today, so the
// records never lie in the future).
qint64 thisMonthAt(int day)
{
    const QDate today = QDate::currentDate();
    const QDate date(today.year(), today.month(), std::min(day, today.day()));
    return QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch();
}

QString itemText(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

} // namespace

class CategoryStatsScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase() { screens::clearApplicationData(); }

    // Two expenses of 12.00 and 30.00 in one category this month, a tag, a
    // hidden tag and a tag group.
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([&](test::LedgerBuilder& b) {
            const qint64 wallet = b.account(QStringLiteral("钱包"), 100000);
            m_food = b.category(1, QStringLiteral("聚餐"));
            m_tag = b.tag(QStringLiteral("周末"));
            const QString hidden = b.tag(QStringLiteral("旧标签"));
            b.connection().execute(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = ?1"), {hidden});
            b.tagGroup(QStringLiteral("生活"));
            m_small = b.expense(wallet, 1200, thisMonthAt(1), {.categoryId = m_food, .remark = QStringLiteral("午饭")});
            m_large = b.expense(wallet, 3000, thisMonthAt(2), {.categoryId = m_food, .tagIds = {m_tag}});
        });
    }

    void cleanup()
    {
        close();
        screens::clearApplicationData();
    }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void pageShowsTheMonthDonutAndRankingAndOpensDrilldowns()
    {
        QVERIFY(start(1280, 800));
        fw::ProviderContainer& c = *m_parts.scope->container();
        // Left from an earlier visit: dropped when the page opens.
        c.setState(stats::categoryStatsOffsetProvider, qint64(-3));
        c.setState(stats::categoryStatsRangeKindProvider, stats::StatRangeKind::custom);
        screens::QmlProblemLog log;
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("header-total-amount")), 15000);
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
        QCOMPARE(c.snapshot(stats::categoryStatsOffsetProvider).value.toLongLong(), 0);
        QCOMPARE(fw::detail::fromVariant<stats::StatRangeKind>(c.snapshot(stats::categoryStatsRangeKindProvider).value),
                 stats::StatRangeKind::month);
        const QDate today = QDate::currentDate();
        QCOMPARE(itemText(item("category-stats-period-label")),
                 QStringLiteral("%1年%2月").arg(today.year()).arg(today.month()));
        QCOMPARE(itemText(item("header-growth-text")), QStringLiteral("--"));
        QTRY_VERIFY(shownOnScreen(item("category-stats-donut-card")));
        QTRY_VERIFY(shownOnScreen(item("category-donut")));
        const QString rowName = QStringLiteral("category-row-%1").arg(m_food);
        QTRY_VERIFY(shownOnScreen(item(rowName.toUtf8().constData())));
        QCOMPARE(itemText(item(QStringLiteral("category-row-count-%1").arg(m_food).toUtf8().constData())),
                 QStringLiteral("2 笔"));
        auto* vm = findNotifier<stats::CategoryStatsNotifier>("category-stats-page");
        QVERIFY(vm);
        QCOMPARE(vm->rows()->count(), 1);
        QCOMPARE(vm->rows()->rowAt<stats::CategoryStatsRow>(0).ratioText, QStringLiteral("100.00%"));
        QCOMPARE(vm->slices().size(), 1);
        QCOMPARE(vm->slices()[0].basisPoints, 10000);

        // Smoothing: the toggle's tooltip and the trend's pill.
        click("category-stats-iqr-toggle");
        QTRY_VERIFY(shownOnScreen(item("trend-smoothing-pill")));
        QCOMPARE(item("category-stats-iqr-toggle")->property("tip").toString(), QStringLiteral("关闭异常峰值平滑"));
        click("category-stats-iqr-toggle");
        QTRY_VERIFY(!shownOnScreen(item("trend-smoothing-pill")));

        // A row opens its drill-down through the route; the bills sort.
        click(QStringLiteral("category-row-main-%1").arg(m_food).toUtf8().constData());
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/stats/category/%1").arg(m_food));
        QTRY_VERIFY(shownOnScreen(item("drilldown-summary-card")));
        QCOMPARE(itemText(item("drilldown-share")), QStringLiteral("占比 100.00%"));
        QVERIFY(shownOnScreen(item(QStringLiteral("drilldown-bill-%1").arg(m_large).toUtf8().constData())));
        const auto yOf = [&](const QString& id) {
            QQuickItem* bill = item(QStringLiteral("drilldown-bill-%1").arg(id).toUtf8().constData());
            return bill ? bill->mapToScene(QPointF(0, 0)).y() : -1.0;
        };
        QVERIFY(yOf(m_large) < yOf(m_small)); // newest first
        click("drilldown-sort-amount");
        QTRY_VERIFY(yOf(m_large) < yOf(m_small)); // largest first: the same order here
        m_parts.scope->router()->pop();

        // The uncategorised drill-down without uncategorised bills.
        m_parts.scope->router()->push(QStringLiteral("/stats/category/-1"));
        QTRY_VERIFY(shownOnScreen(item("drilldown-no-bills")));
        QCOMPARE(itemText(item("drilldown-share")), QStringLiteral("占比 --"));
        QTRY_COMPARE(
            findItem(m_window, QStringLiteral("category-drilldown-app-bar"), true)->property("title").toString(),
            QStringLiteral("未分类"));
        m_parts.scope->router()->pop();
        // An id without a row.
        m_parts.scope->router()->push(QStringLiteral("/stats/category/987654"));
        QTRY_VERIFY(shownOnScreen(item("drilldown-no-bills")));
        QCOMPARE(findItem(m_window, QStringLiteral("category-drilldown-app-bar"), true)->property("title").toString(),
                 QStringLiteral("分类明细"));
        QCOMPARE(itemText(item("drilldown-count")), QStringLiteral("0 笔账单"));
        QVERIFY(!item("drilldown-children-card"));
        QVERIFY2(log.take().isEmpty(), "QML warnings");
    }

    void periodBarSwitchesKindsStepsAndKeepsMonthsWhenThePickerIsCancelled()
    {
        QVERIFY(start(1280, 800));
        fw::ProviderContainer& c = *m_parts.scope->container();
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("period-next-button")), 15000);
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));

        click("period-prev-button");
        click("period-prev-button");
        QTRY_VERIFY(shownOnScreen(item("category-stats-period-reset")));
        click("period-kind-year");
        QTRY_COMPARE(itemText(item("category-stats-period-label")),
                     QStringLiteral("%1年").arg(QDate::currentDate().year()));
        QCOMPARE(c.snapshot(stats::categoryStatsOffsetProvider).value.toLongLong(), 0);
        QVERIFY(!shownOnScreen(item("category-stats-period-reset")));

        click("period-kind-month");
        click("period-next-button");
        click("period-next-button");
        QTRY_COMPARE(c.snapshot(stats::categoryStatsOffsetProvider).value.toLongLong(), 2);
        QTRY_VERIFY(shownOnScreen(item("category-stats-period-reset")));
        QCOMPARE(item("category-stats-period-reset")->property("text").toString(), QStringLiteral("回本月"));
        click("category-stats-period-reset");
        QTRY_COMPARE(c.snapshot(stats::categoryStatsOffsetProvider).value.toLongLong(), 0);

        // Custom: cancelling the picker keeps months.
        click("period-kind-custom");
        QTRY_VERIFY(shownOnScreen(item("zorvel-date-range-dialog")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!shownOnScreen(item("zorvel-date-range-dialog")));
        QCOMPARE(fw::detail::fromVariant<stats::StatRangeKind>(c.snapshot(stats::categoryStatsRangeKindProvider).value),
                 stats::StatRangeKind::month);

        // A confirmed range: both dates, its length, no arrows, no pill.
        auto* vm = findNotifier<stats::CategoryStatsNotifier>("category-stats-page");
        QVERIFY(vm);
        const int year = QDate::currentDate().year();
        vm->chooseCustomRange(QDate(year, 3, 1), QDate(year, 3, 10));
        QTRY_COMPARE(itemText(item("category-stats-period-label")),
                     QStringLiteral("%1-03-01 ~ %1-03-10 (10天)").arg(year));
        QVERIFY(!item("period-prev-button")->isEnabled());
        QVERIFY(!item("period-next-button")->isEnabled());
        QVERIFY(!shownOnScreen(item("category-stats-period-reset")));
    }

    // The custom range by clicks in the range picker: the 1st and the 10th of
    // the shown month, confirmed; the dialog gone before anything else.
    void customRangeConfirmedInThePicker()
    {
        QVERIFY(start(1280, 800));
        fw::ProviderContainer& c = *m_parts.scope->container();
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("period-kind-custom")), 15000);
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
        click("period-kind-custom");
        QTRY_VERIFY(shownOnScreen(item("zorvel-date-range-picker")));
        QTRY_VERIFY(shownOnScreen(item("range-day-10")));
        click("range-day-1");
        QTRY_COMPARE(item("range-end-pill")->property("focused").toBool(), true);
        click("range-day-10");
        click("range-confirm-btn");
        QTRY_VERIFY(!item("zorvel-date-range-dialog") || !shownOnScreen(item("zorvel-date-range-dialog")));
        const QDate today = QDate::currentDate();
        const QString month = QStringLiteral("%1-%2").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0'));
        QTRY_COMPARE(itemText(item("category-stats-period-label")), QStringLiteral("%1-01 ~ %1-10 (10天)").arg(month));
        QCOMPARE(fw::detail::fromVariant<stats::StatRangeKind>(c.snapshot(stats::categoryStatsRangeKindProvider).value),
                 stats::StatRangeKind::custom);
        QVERIFY(!item("period-prev-button")->isEnabled());
        QVERIFY(!item("period-next-button")->isEnabled());
        QVERIFY(!shownOnScreen(item("category-stats-period-reset")));
        // Both seeded expenses lie in the first ten days.
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
    }

    // With billing months starting on the 15th, picking March 2025 in the
    // month picker sets the offset between today's billing month and it.
    void monthPickedWithStartDayFifteen()
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            b.connection().execute(QStringLiteral("UPDATE account_book SET start_day = 15"));
        });
        QVERIFY(start(1280, 800));
        fw::ProviderContainer& c = *m_parts.scope->container();
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("category-stats-period-picker-trigger")), 15000);
        // Today's billing month: this calendar month from the 15th on, the
        // one before until then.
        const QDate today = QDate::currentDate();
        const QDate billing = today.day() >= 15 ? today : today.addMonths(-1);
        QTRY_COMPARE(itemText(item("category-stats-period-label")),
                     QStringLiteral("%1年%2月").arg(billing.year()).arg(billing.month()));
        click("category-stats-period-picker-trigger");
        QTRY_VERIFY(shownOnScreen(item("ym-picker-month-3")));
        for (int year = billing.year(); year > 2025; --year)
            click("ym-picker-prev-year");
        for (int year = billing.year(); year < 2025; ++year)
            click("ym-picker-next-year");
        click("ym-picker-month-3");
        QTRY_VERIFY(!item("zorvel-year-month-dialog") || !shownOnScreen(item("zorvel-year-month-dialog")));
        const qint64 expected = (2025 * 12 + 3) - (billing.year() * 12 + billing.month());
        QTRY_COMPARE(c.snapshot(stats::categoryStatsOffsetProvider).value.toLongLong(), expected);
        QTRY_COMPARE(itemText(item("category-stats-period-label")), QStringLiteral("2025年3月"));
    }

    // The trend chart maps the pointer to buckets on screen: the left inset
    // and the left edge pick the first, the far right the last, a bucket's
    // own x that bucket; a press picks, the release and leaving clear.
    void trendPointerPicksBucketsOnScreen()
    {
        QVERIFY(start(1280, 800));
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("trend-chart-input")), 15000);
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
        QQuickItem* card = item("category-stats-trend-card");
        QQuickItem* input = item("trend-chart-input");
        QVERIFY(card && input);
        const int count = card->property("buckets").toList().size();
        QVERIFY(count >= 28); // one bucket a day of the month
        QVERIFY(waitSettled()); // the layout settled before the pointer moves
        const auto at = [&](qreal x) { return input->mapToScene(QPointF(x, input->height() / 2)).toPoint(); };
        const qreal plot = input->width() - stats::TrendGeometry::left - stats::TrendGeometry::right;
        const auto selected = [card] { return card->property("selectedIndex").toInt(); };

        // Entering picks nothing; the moves after it do.
        QTest::mouseMove(m_window, at(input->width() / 2));
        QTest::mouseMove(m_window, at(2));
        QTRY_COMPARE(selected(), 0);
        QTest::mouseMove(m_window, at(input->width() - 2));
        QTRY_COMPARE(selected(), count - 1);
        QTest::mouseMove(m_window, at(stats::TrendGeometry::left + 5 * plot / (count - 1)));
        QTRY_COMPARE(selected(), 5);
        QTest::mouseMove(m_window, at(stats::TrendGeometry::left + 4.6 * plot / (count - 1)));
        QTRY_COMPARE(selected(), 5);
        QTest::mouseMove(m_window, at(stats::TrendGeometry::left + 4.4 * plot / (count - 1)));
        QTRY_COMPARE(selected(), 4);
        QCOMPARE(item("trend-highlight-painter")->property("selectedIndex").toInt(), 4);
        // Leaving the chart clears the pick.
        QTest::mouseMove(m_window, input->mapToScene(QPointF(input->width() / 2, -40)).toPoint());
        QTRY_COMPARE(selected(), -1);
        // A press picks the bucket under it; the release clears it.
        QTest::mousePress(m_window, Qt::LeftButton, {}, at(stats::TrendGeometry::left + 2 * plot / (count - 1)));
        QTRY_COMPARE(selected(), 2);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at(stats::TrendGeometry::left + 2 * plot / (count - 1)));
        QTRY_COMPARE(selected(), -1);
    }

    void filterSheetOffersPlainTagsAndResets()
    {
        QVERIFY(start(1280, 800));
        fw::ProviderContainer& c = *m_parts.scope->container();
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("category-stats-filter-button")), 15000);
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
        click("category-stats-filter-button");
        QTRY_VERIFY(shownOnScreen(item("category-stats-filter-sheet")));
        QVERIFY(shownOnScreen(item("category-stats-filter-books")));
        QVERIFY(shownOnScreen(item("category-stats-filter-assets")));
        QVERIFY(shownOnScreen(item("category-stats-filter-tags")));
        auto* vm = findNotifier<stats::CategoryStatsNotifier>("category-stats-page");
        QVERIFY(vm);
        const QList<ui::OptionValue> tagOptions = vm->filterOptions().tags.options;
        QCOMPARE(tagOptions.size(), 1);
        QCOMPARE(tagOptions[0].value.toString(), m_tag);

        // The switch leaves budget-excluded bills out; one tag restricts.
        click("filter-include-exclude-budget-switch");
        QTRY_VERIFY(!c.snapshot(stats::categoryStatsFilterConfigProvider)
                         .value.value<stats::FilterConfigState>()
                         .includeExcludeBudget);
        vm->setFilterTags({m_tag});
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥30.00"));
        click("category-stats-filter-reset");
        QTRY_COMPARE(c.snapshot(stats::categoryStatsFilterConfigProvider).value.value<stats::FilterConfigState>(),
                     stats::FilterConfigState());
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
        click("category-stats-filter-done");
        QTRY_VERIFY(!shownOnScreen(item("category-stats-filter-sheet")));
    }

    void narrowWindowShowsOneListWithoutTheDonut()
    {
        QVERIFY(start(600, 900));
        screens::QmlProblemLog log;
        m_parts.scope->router()->push(QStringLiteral("/stats/category"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("header-total-amount")), 15000);
        QTRY_VERIFY(shownOnScreen(item("category-stats-rankings-card")));
        QVERIFY(shownOnScreen(item("stat-dimension-switch")));
        QVERIFY(!item("category-stats-donut-card"));
        click("stat-dimension-income");
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥0.00"));
        QTRY_VERIFY(shownOnScreen(item("category-rankings-empty")));
        click("stat-dimension-expense");
        QTRY_COMPARE(itemText(item("header-total-amount")), QStringLiteral("¥42.00"));
        m_parts.scope->router()->push(QStringLiteral("/stats/category/%1").arg(m_food));
        QTRY_VERIFY(shownOnScreen(item("drilldown-summary-card")));
        QVERIFY2(log.take().isEmpty(), "QML warnings");
    }

    // A record opened from a drill-down's bill is the location in front, so
    // a replacement that takes the record away closes its detail and
    // leaves the drill-down standing.
    void aRecordOpenedFromTheDrilldownClosesWhenAReplacementRemovesIt()
    {
        QVERIFY(start(1280, 800));
        fw::Router* router = m_parts.scope->router();
        const QString drilldown = QStringLiteral("/stats/category/%1").arg(m_food);
        router->push(drilldown);
        const QByteArray bill = QStringLiteral("drilldown-bill-%1").arg(m_small).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item(bill.constData())), 15000);
        click(bill.constData());
        QTRY_VERIFY(shownOnScreen(item("record-detail-page")));
        QCOMPARE(router->location(), QStringLiteral("/record/") + m_small);

        const QString gone = m_small;
        QVERIFY(run(database()->write([gone](db::Connection& c) {
            c.execute(QStringLiteral("DELETE FROM record WHERE record_id = ?1"), {gone});
            return c.lastChanges() == 1;
        })));
        database()->notifyDatabaseReplaced(false);
        QTRY_COMPARE_WITH_TIMEOUT(router->location(), drilldown, 5000);
        QTRY_VERIFY(!item("record-detail-page"));
        QTRY_VERIFY(shownOnScreen(item("drilldown-summary-card")));
    }

    // A generated year up to today: the month's statistics, its donut and a
    // drill-down, at both sizes (the screenshots of the screen).
    void generatedLedgerMonthAtBothSizes()
    {
        screens::clearApplicationData();
        ledger::LedgerGeneratorOptions options;
        options.records = 3000;
        options.years = 1;
        options.endMs = ledger::generatorEndOf(QDate::currentDate(), QDateTime::currentMSecsSinceEpoch());
        ledger::generateLedgerFile(screens::applicationDatabasePath(), options);
        for (const QSize size : {QSize(1280, 800), QSize(600, 900)}) {
            QVERIFY(start(size.width(), size.height()));
            m_parts.scope->router()->push(QStringLiteral("/stats/category"));
            QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("category-stats-rankings-card")), 20000);
            auto* vm = findNotifier<stats::CategoryStatsNotifier>("category-stats-page");
            QVERIFY(vm);
            QTRY_VERIFY_WITH_TIMEOUT(vm->hasResult() && vm->rows()->count() > 0, 20000);
            const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            QVERIFY(waitSettled());
            saveShot(QStringLiteral("category-stats") + suffix);
            const qint64 first = vm->rows()->rowAt<stats::CategoryStatsRow>(0).categoryId;
            click(QStringLiteral("category-row-main-%1").arg(first).toUtf8().constData());
            QTRY_VERIFY(shownOnScreen(item("drilldown-summary-card")));
            QVERIFY(waitSettled());
            saveShot(QStringLiteral("category-drilldown") + suffix);
            m_parts.scope->router()->pop();
            QTRY_VERIFY(shownOnScreen(item("category-stats-filter-button")));
            click("category-stats-filter-button");
            QTRY_VERIFY(shownOnScreen(item("category-stats-filter-sheet")));
            QVERIFY(waitSettled());
            saveShot(QStringLiteral("category-stats-filter") + suffix);
            close();
        }
    }

private:
    template <typename T>
    T* findNotifier(const char* pageName)
    {
        QQuickItem* page = item(pageName);
        return page ? page->findChild<T*>() : nullptr;
    }

    qint64 m_food = 0;
    QString m_tag;
    QString m_small;
    QString m_large;
};

ZM_SCREEN_TEST_MAIN(CategoryStatsScreenTest)
#include "category_stats_screen_test.moc"
