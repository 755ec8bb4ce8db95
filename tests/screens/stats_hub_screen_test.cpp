// The statistics hub and the tag screens on screen over seeded files: the
// hub's cards for a seeded month, its granularity, dimension and period
// controls, every card's way out (category analysis and drill-down, tag
// ranking and detail, record, annual report, asset trend); the tag ranking
// in its three modes with roll-up, a group and its child, and the period on
// both tag screens; the narrow column.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "screens/made_items.h"

#include "data/installment/installment_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/stats/stats_hub_notifier.h"
#include "features/stats/stats_painters.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_notifier.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <QtQuickTest/quicktest.h>

using namespace zm;
using zm::screens::shownOnScreen;

namespace {

// Today at `hour` (local): inside the current billing month of a book
// starting on day 1.
qint64 todayAt(int hour) { return QDateTime(QDate::currentDate(), QTime(hour, 0)).toMSecsSinceEpoch(); }

// Whether `root` or an item inside it shows `text`.
bool holdsText(QQuickItem* root, const QString& text)
{
    if (!root)
        return false;
    if (root->property("text").toString() == text)
        return true;
    const QList<QQuickItem*> children = root->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* c) { return holdsText(c, text); });
}

} // namespace

class StatsHubScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init() { screens::clearApplicationData(); }
    void cleanup()
    {
        const QStringList problems = m_problems ? m_problems->take() : QStringList();
        m_problems.reset();
        close();
        screens::clearApplicationData();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // One table of accounts with an unbilled card instalment, read through
    // the home, the 资产 page and the hub's card: all three show the same net
    // worth, assets and liabilities under one rule (the counted accounts'
    // balances, the card's unbilled instalment counted as a liability, an
    // account left out of the totals left out everywhere), and the hub's card
    // names the unbilled part its liabilities hold.
    void netWorthIsOneFigureWhereverItShows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void netWorthIsOneFigureWhereverItShows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            b.account(QStringLiteral("工资卡"), 1000000);
            b.account(QStringLiteral("现金"), 50000);
            b.account(QStringLiteral("储值卡"), 9900, {.countedInTotals = false});
            b.creditCard(QStringLiteral("旧信用卡"), {}, -30000);
            const qint64 card =
                b.creditCard(QStringLiteral("信用卡"), {.billDay = 5, .repaymentDay = 20, .limitMinor = 5000000});
            // 6,000.00 in six periods: the first is billed today (-1,000.00 on
            // the card), 5,000.00 stay unbilled.
            installment::InstallmentDraft d;
            d.name = QStringLiteral("电脑");
            d.principal = Money::minor(600000);
            d.periods = 6;
            d.chargeWay = installment::FeeCharging::spread;
            d.startDate = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
            d.assetId = card;
            d.bookId = ledger::kDefaultBookId;
            b.installment(d);
        });
        const qint64 assets = 1050000;
        const qint64 liabilities = 30000 + 100000 + 500000;
        const qint64 net = assets - liabilities; // 4,200.00
        QVERIFY(start(width, height));
        waitForStartupPass();

        // The home: the desktop bar's pill, or the narrow banner.
        QTRY_VERIFY_WITH_TIMEOUT(item("home-asset-pill-text") || item("home-asset-net"), 10000);
        const auto homeFigures = [this] {
            if (item("home-asset-pill-text"))
                return yuanAmountsIn(textOf("home-asset-pill-text"));
            return yuanAmountsIn(textOf("home-asset-net") + QLatin1Char(' ') + textOf("home-asset-totals"));
        };
        QTRY_COMPARE(homeFigures(), (QList<qint64>{net, assets, liabilities}));
        saveShot(QStringLiteral("net-worth-home-%1x%2").arg(width).arg(height));

        m_parts.scope->router()->go(QStringLiteral("/assets"));
        QTRY_VERIFY_WITH_TIMEOUT(item("net-asset") && !textOf("net-asset").isEmpty(), 10000);
        QCOMPARE(minorOf(textOf("net-asset")), net);
        QCOMPARE(minorOf(textOf("total-asset")), assets);
        QCOMPARE(minorOf(textOf("total-liabilities")), liabilities);
        saveShot(QStringLiteral("net-worth-assets-%1x%2").arg(width).arg(height));

        openHub();
        QTRY_VERIFY_WITH_TIMEOUT(item("trend-overview-installment-note"), 10000);
        scrollTo("trend-overview-card");
        QTRY_COMPARE(yuanAmountsIn(textOf("trend-overview-net")), QList<qint64>{net});
        QCOMPARE(yuanAmountsIn(textOf("trend-overview-assets")), QList<qint64>{assets});
        QCOMPARE(yuanAmountsIn(textOf("trend-overview-liabilities")), QList<qint64>{liabilities});
        QCOMPARE(textOf("trend-overview-installment-note"), QStringLiteral("总负债含未入账分期 ¥5000.00"));
        // The cards above it grow as they load: scroll once they all have.
        QVERIFY(waitSettled());
        scrollTo("trend-overview-card");
        QVERIFY(waitSettled());
        QVERIFY(inView(item("trend-overview-installment-note")));
        saveShot(QStringLiteral("net-worth-hub-%1x%2").arg(width).arg(height));
    }

    void tagDetailMakesOnlyTheBillsInSight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }

    // A tag on 1,500 bills of today: its detail lists them all, in one view
    // that makes the bills in sight (and its cache) alone, at the top and
    // after a jump to the list's end, where the oldest bill is made; narrow,
    // the cards above the bills are that view's header.
    void tagDetailMakesOnlyTheBillsInSight()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        constexpr int kBills = 1500;
        QString tag;
        QString oldest;
        seedAndStart(
            [&](test::LedgerBuilder& b) {
                const qint64 cash = b.account(QStringLiteral("现金"), 100000);
                const qint64 food = b.category(1, QStringLiteral("餐饮"));
                tag = b.tag(QStringLiteral("旅行"));
                for (int i = 0; i < kBills; ++i) {
                    const QString id =
                        b.expense(cash, 100 + i, todayAt(0) + qint64(i) * 50000, {.categoryId = food, .tagIds = {tag}});
                    if (i == 0)
                        oldest = id;
                }
            },
            width, height);
        m_parts.scope->router()->push(QStringLiteral("/stats/tag/") + tag);
        QTRY_VERIFY_WITH_TIMEOUT(item("tag-detail-bill-title"), 20000);
        QVERIFY(waitSettled(60000));
        QCOMPARE(textOf("tag-detail-bill-title"), QStringLiteral("关联账单明细 (%1 笔)").arg(kBills));
        const auto billDelegates = [this] {
            return screens::madeItems(m_window, [](const QString& name) {
                return name.startsWith(QLatin1String("tag-detail-bill-"))
                    && name != QLatin1String("tag-detail-bill-title");
            });
        };
        const int atTop = billDelegates();
        saveShot(QStringLiteral("tag-detail-crowded-%1x%2").arg(width).arg(height));
        QVERIFY2(atTop > 0 && atTop <= 300, qPrintable(QString::number(atTop)));
        QQuickItem* bills = nullptr;
        for (QQuickItem* p = item(qPrintable(QStringLiteral("tag-detail-bill-title"))); p && !bills;
             p = p->parentItem())
            if (p->inherits("QQuickListView"))
                bills = p;
        QVERIFY(bills);
        QMetaObject::invokeMethod(bills, "positionViewAtEnd");
        QVERIFY(waitSettled());
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-detail-bill-") + oldest)));
        const int atEnd = billDelegates();
        QVERIFY2(atEnd > 0 && atEnd <= 300, qPrintable(QString::number(atEnd)));
    }

    void hubShowsTheSeededMonthAndOpensEveryDetailedScreen()
    {
        seedAndStart([this](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            const qint64 food = b.category(1, QStringLiteral("餐饮"));
            m_tag = b.tag(QStringLiteral("旅行"));
            m_record = b.expense(cash, 1200, todayAt(8), {.categoryId = food, .tagIds = {m_tag}});
            b.expense(cash, 3000, todayAt(9), {.categoryId = food, .tagIds = {m_tag}});
        });
        openHub();
        stats::StatsHubNotifier* vm = hubModel();
        QTRY_COMPARE(vm->summary().expenseText, QStringLiteral("¥42.00"));
        QVERIFY(shownOnScreen(item("stats-desktop-grid")));
        for (const char* card : {"stats-overview-trend-card", "stats-category-overview-card", "stats-top-bills-card",
                                 "stats-monthly-bills-card", "stats-tag-overview-card", "stats-account-ranking-card",
                                 "trend-overview-card"})
            QVERIFY2(item(card), card);
        QTRY_VERIFY(item(qPrintable(QStringLiteral("stats-top-bill-") + m_record)));
        QTRY_VERIFY(item(qPrintable(QStringLiteral("stats-tag-row-") + m_tag)));
        saveShot(QStringLiteral("stats-hub-1280x800"));

        // Dimension and granularity.
        show("stats-dim-income");
        QTRY_COMPARE(vm->dimension(), stats::StatDimension::income);
        QTRY_COMPARE(vm->category().title, QStringLiteral("收入分类排行"));
        show("stats-overview-tap-expense");
        QTRY_COMPARE(vm->dimension(), stats::StatDimension::expense);
        show("stats-granularity-year");
        QTRY_COMPARE(vm->periodLabel(), QStringLiteral("%1年").arg(QDate::currentDate().year()));
        show("stats-granularity-year");
        QCOMPARE(vm->offset(), 0);
        show("stats-period-prev");
        QTRY_COMPARE(vm->offset(), -1);
        QTRY_VERIFY(item("stats-period-reset"));
        show("stats-period-reset");
        QTRY_COMPARE(vm->offset(), 0);
        QTRY_VERIFY(!item("stats-period-reset"));
        show("stats-granularity-month");
        QTRY_COMPARE(vm->granularity(), stats::StatRangeKind::month);
        QTRY_COMPARE(vm->offset(), 0);

        // Full analysis, the drill-down of the category row, the record.
        show("stats-category-full-btn");
        QTRY_VERIFY(item("category-stats-page"));
        back("category-stats-page");
        const QString row = QStringLiteral("stats-cat-row-")
            + QString::number(vm->categoryRows()->rowAt<stats::StatsHubCategoryRow>(0).categoryId);
        QTRY_VERIFY(item(qPrintable(row)));
        show(qPrintable(row));
        QTRY_VERIFY(item("category-route-drilldown-page"));
        back("category-route-drilldown-page");
        show(qPrintable(QStringLiteral("stats-top-bill-") + m_record));
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/") + m_record);
        m_parts.scope->router()->pop(QVariant());
        QTRY_VERIFY(item("stats-hub-page"));

        // The tag ranking, then the tag's detail.
        show("stats-tag-all-rankings-btn");
        QTRY_VERIFY(item("tag-rankings-page"));
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag)));
        QTRY_VERIFY(item("tag-rankings-desktop-split"));
        QTRY_VERIFY(item("tag-rankings-donut-card"));
        // Without groups: no roll-up switch, the list is "标签排行榜".
        QVERIFY(!item("tag-rankings-rollup-switch"));
        QVERIFY(item("tag-rankings-list-title"));
        QCOMPARE(item("tag-rankings-list-title")->property("text").toString(), QStringLiteral("标签排行榜"));
        saveShot(QStringLiteral("tag-rankings-1280x800"));
        show(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag));
        QTRY_VERIFY(item("tag-detail-stats-page"));
        QTRY_VERIFY(item("tag-detail-bill-title"));
        QTRY_COMPARE(item("tag-detail-bill-title")->property("text").toString(), QStringLiteral("关联账单明细 (2 笔)"));
        QVERIFY(item("tag-detail-desktop-split"));
        QVERIFY(item("tag-detail-category-section"));
        saveShot(QStringLiteral("tag-detail-1280x800"));
        show(qPrintable(QStringLiteral("tag-detail-bill-") + m_record));
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/") + m_record);
        m_parts.scope->router()->pop(QVariant());
        back("tag-detail-stats-page");
        back("tag-rankings-page");

        // Straight from the hub's tag row, then the annual report and trend.
        show(qPrintable(QStringLiteral("stats-tag-row-") + m_tag));
        QTRY_VERIFY(item("tag-detail-stats-page"));
        back("tag-detail-stats-page");
        show("stats-monthly-annual-btn");
        QTRY_VERIFY(item("annual-report-page"));
        back("annual-report-page");
        show("stats-trend-action");
        QTRY_VERIFY(item("asset-trend-page"));
        back("asset-trend-page");
        show("trend-overview-card");
        QTRY_VERIFY(item("asset-trend-page"));
        back("asset-trend-page");
    }

    void hubCardsExpandAndMonthRowsSwitchTheMonth()
    {
        seedAndStart([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            for (int i = 0; i < 7; ++i) {
                const qint64 c = b.category(1, QStringLiteral("类别%1").arg(i));
                b.expense(cash, 1000 + i, todayAt(8), {.categoryId = c});
                b.expense(cash, 100 + i, todayAt(9), {.categoryId = c});
            }
        });
        openHub();
        stats::StatsHubNotifier* vm = hubModel();
        QTRY_VERIFY(item("stats-category-expand-btn"));
        toggle("stats-category-expand-btn", [vm] { return vm->categoryExpanded(); });
        QTRY_VERIFY(item("stats-top-bills-expand-btn"));
        toggle("stats-top-bills-expand-btn", [vm] { return vm->topBillsExpanded(); });
        if (QDate::currentDate().month() < 12) {
            QTRY_VERIFY(item("stats-monthly-toggle-all-btn"));
            toggle("stats-monthly-toggle-all-btn", [vm] { return vm->monthlyShowAll(); });
        }
        saveShot(QStringLiteral("stats-hub-expanded-1280x800"));
        show("stats-dim-income");
        QTRY_VERIFY(!vm->categoryExpanded());
        QVERIFY(!vm->topBillsExpanded());
        show("stats-dim-expense");
        show("stats-granularity-year");
        QTRY_COMPARE(vm->granularity(), stats::StatRangeKind::year);
        QTRY_VERIFY(item("stats-monthly-row-1"));
        show("stats-monthly-row-1");
        QTRY_COMPARE(vm->granularity(), stats::StatRangeKind::month);
        QTRY_COMPARE(vm->month(), 1);
    }

    void tagRankingModesRollupAndSharedPeriodNarrow()
    {
        seedAndStart(
            [this](test::LedgerBuilder& b) {
                const qint64 cash = b.account(QStringLiteral("现金"), 100000);
                m_group = b.tagGroup(QStringLiteral("家庭"));
                m_tag = b.tag(QStringLiteral("孩子"), m_group);
                const QString other = b.tag(QStringLiteral("周末"));
                b.expense(cash, 2000, todayAt(8), {.tagIds = {m_tag, other}});
                b.expense(cash, 500, todayAt(9), {.tagIds = {other}});
            },
            600, 900);
        openHub();
        QVERIFY(item("stats-book-switcher"));
        QVERIFY(!item("stats-desktop-grid"));
        saveShot(QStringLiteral("stats-hub-600x900"));

        m_parts.scope->router()->push(QStringLiteral("/stats/tags"));
        QTRY_VERIFY(item("tag-rankings-page"));
        stats::TagRankingsNotifier* vm = item("tag-rankings-page")->findChild<stats::TagRankingsNotifier*>();
        QVERIFY(vm);
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag)));
        QVERIFY(!item("tag-rankings-desktop-split"));
        QVERIFY(!item("tag-rankings-prev-period"));
        QTRY_VERIFY(item("tag-rankings-rollup-switch"));
        show("tag-rankings-rollup-true");
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-ranking-row-") + m_group)));
        show("tag-rankings-rollup-false");
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag)));
        saveShot(QStringLiteral("tag-rankings-600x900"));

        show("tag-rankings-mode-month");
        QTRY_COMPARE(vm->mode(), stats::TagStatsPeriodMode::month);
        QTRY_VERIFY(item("tag-rankings-prev-period"));
        show("tag-rankings-prev-period");
        QTRY_VERIFY(item("tag-stats-period-reset"));
        QTRY_COMPARE(item("tag-stats-period-reset")->property("label").toString(), QStringLiteral("回本月"));
        show("tag-stats-period-reset");
        QTRY_COMPARE(vm->offset(), 0);
        show("tag-rankings-mode-year");
        QTRY_COMPARE(vm->mode(), stats::TagStatsPeriodMode::year);
        show("tag-rankings-bucket-income");
        QTRY_COMPARE(vm->bucket(), stats::StatBucket::income);
        show("tag-rankings-bucket-expense");
        QTRY_COMPARE(vm->bucket(), stats::StatBucket::expense);

        // The child's detail shares the period; its parent chip opens the group.
        show(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag));
        QTRY_VERIFY(item("tag-detail-stats-page"));
        QTRY_VERIFY(item("tag-detail-period-label"));
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-detail-parent-chip-") + m_group)));
        saveShot(QStringLiteral("tag-detail-600x900"));
        show("tag-detail-next-period");
        QTRY_VERIFY(item("tag-detail-period-reset"));
        QTRY_VERIFY(item("tag-detail-bills-empty"));
        show("tag-detail-period-reset");
        QTRY_VERIFY(!item("tag-detail-period-reset"));
        show(qPrintable(QStringLiteral("tag-detail-parent-chip-") + m_group));
        QTRY_VERIFY(item("tag-detail-group-badge"));
        QTRY_VERIFY(item("tag-detail-children-section"));
    }

    void hubTrendDotsLabelsAndTooltipFollowTheGranularity()
    {
        seedAndStart([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            b.expense(cash, 1200, todayAt(8));
        });
        openHub();
        QTRY_VERIFY(item("stats-trend-series-painter") && item("stats-trend-highlight-painter"));
        QQuickItem* series = item("stats-trend-series-painter");
        QQuickItem* highlight = item("stats-trend-highlight-painter");
        QVERIFY(series && highlight);
        const auto drawn = [](QQuickItem* painter) {
            const auto* hub = qobject_cast<stats::HubTrendPainter*>(painter);
            return hub ? hub->lastDrawn() : stats::HubTrendDrawing{};
        };
        const auto labelIndexes = [&](QQuickItem* painter) {
            QList<int> out;
            for (const stats::HubTrendDrawing::Label& l : drawn(painter).labels)
                out.append(l.index);
            return out;
        };
        // A month: one bucket per day, no dots, labels under the first, the
        // middle and the last day.
        const int days = QDate::currentDate().daysInMonth();
        QTRY_COMPARE(int(drawn(series).points.size()), days);
        QCOMPARE(drawn(series).dots, 0);
        QCOMPARE(labelIndexes(series), (QList<int>{0, days / 2, days - 1}));

        // A year: twelve months with dots, labels under months 1, 7 and 12.
        show("stats-granularity-year");
        QTRY_COMPARE(int(drawn(series).points.size()), 12);
        QTRY_COMPARE(drawn(series).dots, 12);
        QCOMPARE(labelIndexes(series), (QList<int>{0, 6, 11}));

        // The pointer on the last month: its tooltip stays 4 inside the right
        // edge; on the current month (the only one with money, at the top)
        // it goes under the point.
        const QPointF right = highlight->mapToScene(QPointF(highlight->width() - 1, highlight->height() / 2));
        // Entering the chart picks nothing; the move after it does.
        QTest::mouseMove(m_window, highlight->mapToScene(QPointF(1, highlight->height() / 2)).toPoint());
        QVERIFY(waitSettled());
        QTest::mouseMove(m_window, right.toPoint());
        QTRY_COMPARE(hubModel()->trendIndex(), 11);
        QTRY_VERIFY(drawn(highlight).tooltip.has_value());
        const QRectF box = drawn(highlight).tooltip->rect;
        QVERIFY2(box.right() <= highlight->width() - 4 + 0.01, qPrintable(QString::number(box.right())));
        const int month = QDate::currentDate().month() - 1;
        const QPointF top = drawn(highlight).points.at(size_t(month));
        QTest::mouseMove(m_window, highlight->mapToScene(QPointF(top.x(), highlight->height() / 2)).toPoint());
        QTRY_COMPARE(hubModel()->trendIndex(), month);
        QTRY_COMPARE(drawn(highlight).tooltip.value_or(stats::HubTrendDrawing::Tooltip{}).amount,
                     QStringLiteral("¥12.00"));
        QCOMPARE(drawn(highlight).tooltip->rect.top(), top.y() + 10);
    }

    void tagScreensSplitFrom820AndCloseAsAModal()
    {
        qint64 rice = 0;
        seedAndStart([&](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 1000000);
            const qint64 food = b.category(1, QStringLiteral("餐饮"));
            rice = b.category(1, QStringLiteral("粮油"));
            m_tag = b.tag(QStringLiteral("旅行"));
            b.expense(cash, 99700, todayAt(8), {.categoryId = food, .tagIds = {m_tag}});
            b.expense(cash, 300, todayAt(9), {.categoryId = rice, .tagIds = {m_tag}});
        });
        m_parts.scope->router()->push(QStringLiteral("/stats/tags"));
        QTRY_VERIFY(item(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag)));
        QQuickItem* page = item("tag-rankings-page");
        const qreal wide = page->width();
        page->setWidth(819);
        QTRY_VERIFY(!item("tag-rankings-desktop-split"));
        page->setWidth(820);
        QTRY_VERIFY(item("tag-rankings-desktop-split"));
        page->setWidth(wide);

        // A share of 30 basis points still fills 1 % of its bar.
        show(qPrintable(QStringLiteral("tag-ranking-row-") + m_tag));
        QTRY_VERIFY(item("tag-detail-stats-page"));
        const QByteArray fill = "tag-detail-category-fill-" + QByteArray::number(rice);
        QTRY_VERIFY(item(fill.constData()));
        QQuickItem* bar = item(fill.constData());
        QTRY_VERIFY(bar->parentItem()->width() > 0);
        QCOMPARE(bar->width(), bar->parentItem()->width() * 0.01);
        back("tag-detail-stats-page");
        back("tag-rankings-page");

        // Opened over the tag management as a centred modal, its "标签管理"
        // closes it.
        m_parts.scope->router()->pushDesktopModal(QStringLiteral("/stats/tags"), 860, 720);
        QTRY_VERIFY(item("tag-rankings-page"));
        QVERIFY(item("desktop-modal-dialog-surface"));
        QVERIFY(item("tag-rankings-page")->width() <= 860);
        show("tag-rankings-open-tags-btn");
        QTRY_VERIFY(!item("tag-rankings-page"));
        QVERIFY(!item("desktop-modal-dialog-surface"));
    }

    void untaggedMonthUncategorisedRowAndAnEmptyGroup()
    {
        seedAndStart([this](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            b.expense(cash, 1000, todayAt(8), {.categoryId = b.category(1, QStringLiteral("餐饮"))});
            // A record whose category is gone counts as uncategorised.
            const QString lost = b.expense(cash, 500, todayAt(9));
            b.connection().execute(QStringLiteral("UPDATE record SET record_cat_id = 99999 WHERE record_id = ?1"),
                                   {lost});
            m_group = b.tagGroup(QStringLiteral("家庭"));
        });
        openHub();
        // No tagged record: the tag card still offers the whole ranking.
        QTRY_VERIFY(item("stats-tag-all-rankings-btn"));
        show("stats-cat-row--1");
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/stats/category/-1"));
        back("category-route-drilldown-page");

        // Without tagged spending the donut has nothing to share.
        show("stats-tag-all-rankings-btn");
        QTRY_VERIFY(item("tag-rankings-page"));
        QTRY_VERIFY(item("tag-donut-empty"));
        QVERIFY(item("tag-rankings-rollup-switch")); // a group exists
        back("tag-rankings-page");

        // A group without children: its badge text, no child card.
        m_parts.scope->router()->push(QStringLiteral("/stats/tag/") + m_group);
        QTRY_VERIFY(item("tag-detail-group-badge"));
        QTRY_VERIFY(holdsText(item("tag-detail-group-badge"), QStringLiteral("标签组 · 含 0 个子标签")));
        QVERIFY(!item("tag-detail-children-section"));
    }

    // With one book the switcher's only row shows whole (it was cut by the
    // dialog's header offset), at both window sizes.
    // The donut's centre total fits inside the ring's hole: whole when a
    // smaller size suffices, else cut with "…", never drawn over the ring;
    // at both window sizes.
    void donutCentreTotalFitsInsideTheRing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void donutCentreTotalFitsInsideTheRing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        seedAndStart(
            [](test::LedgerBuilder& b) {
                const qint64 cash = b.account(QStringLiteral("现金"), 0);
                b.expense(cash, 123456789, todayAt(9));
            },
            width, height);
        openHub();
        QQuickItem* donut = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((donut = item("stats-category-donut")) != nullptr, 10000);
        QTRY_COMPARE(donut->property("centerValue").toString(), QStringLiteral("¥1234567.89"));
        const double hole = stats::donutHoleTextWidth(donut->width(), donut->height());
        QVERIFY(hole < donut->width() - 44); // inside the ring, not the item
        const QFont base = donut->property("font").value<QFont>();
        const stats::DonutCentreText fitted =
            stats::fitDonutCentreValue(donut->property("centerValue").toString(), base, hole);
        QFont drawn = base;
        drawn.setBold(true);
        drawn.setPixelSize(fitted.pixelSize);
        QVERIFY(QFontMetricsF(drawn).horizontalAdvance(fitted.text) <= hole);
        QVERIFY(fitted.text == QStringLiteral("¥1234567.89") || fitted.text.endsWith(QChar(0x2026)));
        scrollTo("stats-category-donut");
        saveShot(QStringLiteral("stats-donut-total-%1x%2").arg(width).arg(height));
    }

    void bookSwitcherShowsItsOnlyRowWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void bookSwitcherShowsItsOnlyRowWhole()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        seedAndStart([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 100000); }, width, height);
        openHub();
        // The hub's own switcher in a narrow window, the sidebar's on a wide one.
        QTRY_VERIFY(item("stats-book-switcher") || item("desktop-book-switcher"));
        if (item("stats-book-switcher"))
            show("stats-book-switcher");
        else
            click("desktop-book-switcher");
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = item("book-option-1")));
        QVERIFY(waitSettled());
        QVERIFY(inView(row));
        saveShot(QStringLiteral("book-switcher-one-book-%1x%2").arg(width).arg(height));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("book-option-1"));
    }

    void bookSwitcherOnTheHubTheHomeAndTheShell()
    {
        qint64 travel = 0;
        seedAndStart(
            [&](test::LedgerBuilder& b) {
                travel = b.book(QStringLiteral("旅行账本"));
                b.account(QStringLiteral("现金"), 100000);
            },
            600, 900);
        openHub();
        fw::ProviderContainer& c = *m_parts.scope->container();
        c.setState(periodOffsetProvider, qint64(-2));
        show("stats-book-switcher");
        const QByteArray travelRow = "book-option-" + QByteArray::number(travel);
        QTRY_VERIFY(item(travelRow.constData()));
        QVERIFY(item("book-option-1")->property("selected").toBool()); // the current book checked
        QVERIFY(!item(travelRow.constData())->property("selected").toBool());
        QVERIFY(item("book-switcher-title"));
        // A desktop window shows the dialog, whose manage entry always reads
        // "账本管理" (the hub's "管理账本…" belongs to the sheet).
        QVERIFY(item("desktop-book-switcher-dialog"));
        QVERIFY(holdsText(item("book-picker-manage"), QStringLiteral("账本管理")));
        click(travelRow.constData());
        QTRY_COMPARE(hubModel()->bookTitle(), QStringLiteral("旅行账本"));
        QTRY_COMPARE(run(c.read(currentBookIdProvider)), travel);
        QCOMPARE(c.snapshot(periodOffsetProvider, false).value.toLongLong(), 0);

        // The home's picker: a dismissal changes nothing; the manage entry
        // (here "账本管理") opens the books page.
        m_parts.scope->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(item("book-picker"));
        c.setState(periodOffsetProvider, qint64(-1));
        show("book-picker");
        QTRY_VERIFY(item("book-picker-manage"));
        QVERIFY(holdsText(item("book-picker-manage"), QStringLiteral("账本管理")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("book-picker-manage"));
        QCOMPARE(c.snapshot(periodOffsetProvider, false).value.toLongLong(), -1);
        show("book-picker");
        QTRY_VERIFY(item("book-picker-manage"));
        click("book-picker-manage");
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/books"));
        QCOMPARE(run(c.read(currentBookIdProvider)), travel);
    }

private:
    void seedAndStart(const std::function<void(test::LedgerBuilder&)>& fill, int width = 1280, int height = 800)
    {
        screens::seedApplicationDatabase(fill);
        QVERIFY(start(width, height));
        m_problems = std::make_unique<screens::QmlProblemLog>();
    }

    // The minor units of the one amount in `text` ("净资产 ¥4000.00" gives
    // 400000, "-¥12.00" -1200).
    static qint64 minorOf(const QString& text)
    {
        QString digits;
        for (const QChar c : text) {
            if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'))
                digits.append(c);
        }
        return qRound64(digits.toDouble() * 100);
    }

    // The minor units of every "¥" amount in `text`, in order ("净资产 ¥1.00
    // · 负债 -¥2.50" gives 100, -250).
    static QList<qint64> yuanAmountsIn(const QString& text)
    {
        static const QRegularExpression amount(QStringLiteral("(-?)¥([0-9]+)\\.([0-9]{2})"));
        QList<qint64> out;
        for (QRegularExpressionMatchIterator it = amount.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qint64 minor = m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong();
            out << (m.captured(1).isEmpty() ? minor : -minor);
        }
        return out;
    }

    void openHub()
    {
        m_parts.scope->router()->go(QStringLiteral("/stats"));
        QTRY_VERIFY_WITH_TIMEOUT(item("stats-hub-page"), 10000);
    }

    // Scrolls the list around the visible item `name` until the item lies in
    // its view, then clicks it.
    void show(const char* name)
    {
        // A card's button exists before the card's figures arrive, hidden
        // until then: a click on it would go nowhere.
        QTRY_VERIFY2(shownOnScreen(item(name)), name);
        // The cards above it grow as their figures arrive: scroll once they have.
        QVERIFY2(waitSettled(), name);
        QQuickItem* target = item(name);
        for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
            // A list view's header lies above its first row: its content
            // begins at originY, below zero.
            const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
            const qreal top = p->property("originY").toReal();
            const qreal most = top + std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp<qreal>(y - p->height() / 3, top, most));
            break;
        }
        QVERIFY(waitSettled());
        click(name);
    }

    // Clicks a card's toggle once, when the hub has settled, and checks
    // that `on` holds and still holds once the click's work has settled.
    void toggle(const char* name, const std::function<bool()>& on)
    {
        show(name);
        QVERIFY2(waitSettled(), name);
        QVERIFY2(on(), name);
    }

    void back(const char* page)
    {
        m_parts.scope->router()->pop(QVariant());
        QTRY_VERIFY2(!item(page), page);
    }

    stats::StatsHubNotifier* hubModel()
    {
        QQuickItem* page = item("stats-hub-page");
        return page ? page->findChild<stats::StatsHubNotifier*>() : nullptr;
    }

    std::unique_ptr<screens::QmlProblemLog> m_problems;
    QString m_tag;
    QString m_group;
    QString m_record;
};

ZM_SCREEN_TEST_MAIN(StatsHubScreenTest)
#include "stats_hub_screen_test.moc"
