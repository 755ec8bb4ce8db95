// The asset trend and the annual report on screen over seeded files: the
// trend for all accounts, a category and one account, its year chips and
// the stored year mode, the perspective, the currency switch, hover on the
// chart and the masking; the annual report's year by buttons, picker, route
// and the desktop period keys, the book pill, the tabs kept in step with
// the swipe and the largest expense opening its record.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "data/command/command.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/settings/settings_service.h"
#include "features/report/annual_report_notifier.h"
#include "features/report/annual_report_providers.h"
#include "features/report/asset_trend_notifier.h"
#include "features/report/asset_trend_providers.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QtQuickTest/quicktest.h>

#include <cmath>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

// Takes noon in local time, so the moment lies well inside the named day and the app, counting by
// local date, puts it in the intended month and year.
qint64 at(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0)).toMSecsSinceEpoch(); }

int thisYear() { return QDate::currentDate().year(); }

} // namespace

// Each test seeds a ledger file, starts the app over it, opens a route and then acts through
// clicks, keys or properties. Results are checked at three levels: the items on screen, the page's
// notifier, and the providers or the database behind it. Changes arrive asynchronously, so
// expectations that depend on one use the QTRY macros, while a plain QCOMPARE or QVERIFY marks
// something that must already hold at that moment.
class ReportScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    // Cleared before each test as well as after it, so that a seeded ledger or a stored preference
    // such as the year mode can't reach the next test.
    void init() { screens::clearApplicationData(); }
    void cleanup()
    {
        // The log is emptied and dropped before the window closes, so messages raised while the
        // app is torn down don't count. The pointer is null when a test was skipped or never got
        // as far as seedAndStart creating the log.
        const QStringList problems = m_problems ? m_problems->take() : QStringList();
        m_problems.reset();
        close();
        screens::clearApplicationData();
        // Checked last because a failing QVERIFY2 returns at once; placed earlier it would leave
        // the window open and the data on disk.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
    void cleanupTestCase() { screens::clearApplicationData(); }

    // ---- asset trend ----------------------------------------------------------------

    void trendOfAllAccountsWithYearsPerspectiveAndHover()
    {
        // The two movements lie in March 2023 and June of last year. The first sets the oldest
        // year chip and the first month of the all-time view.
        seedAndStart([this](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 500000);
            b.creditCard(QStringLiteral("信用卡"), {}, -30000);
            b.expense(cash, 20000, at(2023, 3, 10));
            b.income(cash, 80000, at(thisYear() - 1, 6, 1));
            m_cash = cash;
        });
        // An id that is not a number opens every counted account.
        openRoute("/stats/trend?assetId=abc");
        report::AssetTrendNotifier* vm = trendModel();
        QTRY_VERIFY(vm->trendReady());
        QCOMPARE(vm->title(), QStringLiteral("资产趋势"));
        QTRY_COMPARE(containerState(report::trendFilterProvider), report::AssetTrendFilter::allEffective());
        // Chips: all time, then the current year down to the oldest record's.
        QVERIFY(item("trend-year-all"));
        // In 2026, for example, this expects chips for 2026, 2025, 2024 and 2023, including years
        // without any record, and the next check rules out 2022.
        for (int y = thisYear(); y >= 2023; --y)
            QVERIFY2(item(qPrintable(QStringLiteral("trend-year-%1").arg(y))), qPrintable(QString::number(y)));
        QVERIFY(!item("trend-year-2022"));
        // Nothing is stored yet, so the page starts on the current year rather than on all time.
        QTRY_VERIFY(item(qPrintable(QStringLiteral("trend-year-%1").arg(thisYear())))->property("checked").toBool());
        QVERIFY(shownOnScreen(item("asset-trend-desktop-split")));
        QTRY_VERIFY(item("trend-legend-0"));
        saveShot(QStringLiteral("trend-1280x800"));

        click("trend-year-2023");
        QTRY_COMPARE(containerState(report::trendSelectedYearProvider), std::optional<int>(2023));
        // A past year has a point for each of its twelve months, although 2023 has a movement in
        // March only.
        QTRY_COMPARE(vm->chartPoints().size(), 12);
        // The preference keeps just the mode: "0" for a single year, "1" for all time. The year
        // itself is not stored, which trendYearModeIsRestoredAndAChosenYearIsNot relies on.
        QTRY_COMPARE(storedMode(), QStringLiteral("0"));

        click("trend-perspective-totalLiability");
        QTRY_COMPARE(vm->chartTitle(), QStringLiteral("总负债趋势"));
        click("trend-perspective-netWorth");
        QTRY_COMPARE(vm->chartTitle(), QStringLiteral("净资产趋势"));

        // Hover selects the point under the pointer: the right end of the
        // plot is December.
        QQuickItem* chart = item("trend-line-chart");
        QVERIFY(chart);
        // Mouse events take window coordinates, so the spot is computed inside the chart and
        // mapped to the scene. It lies 17 pixels in from the right edge, at half height.
        const QPointF p = chart->mapToScene(QPointF(chart->width() - 17, chart->height() / 2));
        // The pointer first lands 30 pixels to the left and the scene settles, so the second event
        // is a real move within the chart and not its first entry.
        QTest::mouseMove(m_window, (p - QPointF(30, 0)).toPoint());
        QVERIFY(waitSettled());
        QTest::mouseMove(m_window, p.toPoint());
        QTRY_COMPARE(vm->selectedKey(), QStringLiteral("2023-12"));
        QTRY_VERIFY(item("trend-selected-key"));
        QCOMPARE(item("trend-selected-key")->property("text").toString(), QStringLiteral("2023-12"));

        // All time trims to the months with movements.
        click("trend-year-all");
        // An empty optional stands for all time.
        QTRY_COMPARE(containerState(report::trendSelectedYearProvider), std::optional<int>());
        QTRY_COMPARE(storedMode(), QStringLiteral("1"));
        // The expense of 10 March 2023 is the oldest movement, so January and February, which the
        // 2023 view did include, are left out here.
        QTRY_COMPARE(vm->chartPoints().first().key, QStringLiteral("2023-03"));
    }

    // A nine-digit balance: the y-axis labels keep their leading digits.
    // The chart is painted on its own into a clear image: a label wider
    // than the room left of the plot runs over the chart's left edge, so
    // the label bands leave ink in its first column; the chart itself lies
    // inside the window.
    void trendAxisLabelsAreShownWhole_data()
    {
        // Each row is a window size and runs the test once: the wide one gets the split layout,
        // the narrow one the single column.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x800") << 1280 << 800;
        QTest::newRow("600x900") << 600 << 900;
    }
    void trendAxisLabelsAreShownWhole()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        seedAndStart(
            [](test::LedgerBuilder& b) {
                // The amount is in hundredths: 13078627348 is 130,786,273.48, nine digits before
                // the decimal point.
                const qint64 bank = b.account(QStringLiteral("工资卡"), 13078627348LL);
                b.expense(bank, 20000, at(thisYear(), 1, 10));
            },
            width, height);
        openRoute("/stats/trend");
        QTRY_VERIFY_WITH_TIMEOUT(trendModel()->trendReady(), 10000);
        QQuickItem* chart = nullptr;
        // The chart is looked up again on every attempt, since it may not exist at first. Points
        // are required too, because a chart without data would have no such balance to label.
        QTRY_VERIFY((chart = item("trend-line-chart")) && shownOnScreen(chart)
                    && !chart->property("points").toList().isEmpty());
        QVERIFY(waitSettled());
        const QRectF inWindow = chart->mapRectToScene(QRectF(0, 0, chart->width(), chart->height()));
        QVERIFY2(inWindow.left() >= 0 && inWindow.right() <= width, qPrintable(QString::number(inWindow.left())));

        // Sizes are rounded up so that a fractional width or height doesn't cut off the last
        // column or row of the painting.
        QImage painted(QSize(int(std::ceil(chart->width())), int(std::ceil(chart->height()))),
                       QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; the transparent fill is what lets any alpha above
        // zero count as ink.
        painted.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&painted);
            // Calling paint directly leaves out the page behind the chart, whose background would
            // otherwise count as ink. The cast holds only while the chart is a QQuickPaintedItem.
            static_cast<QQuickPaintedItem*>(chart)->paint(&painter);
        }
        auto inkAt = [&painted](int x, int y) { return qAlpha(painted.pixel(x, y)) > 0; };
        // Counts the ink in columns 2 to 39, where the labels stand. Without it a chart that
        // painted no labels at all would pass the edge check.
        int labelInk = 0;
        for (int y = 0; y < painted.height(); ++y) {
            // Columns 0 and 1 must be clear over the whole height. The message gives the first row
            // with ink, which tells which label ran over.
            QVERIFY2(!inkAt(0, y) && !inkAt(1, y), qPrintable(QStringLiteral("a label is cut at y %1").arg(y)));
            for (int x = 2; x < 40; ++x)
                labelInk += inkAt(x, y) ? 1 : 0;
        }
        QVERIFY(labelInk > 0);
        saveShot(QStringLiteral("asset-trend-axis-%1x%2").arg(width).arg(height));
    }

    void trendScopePickerCategoryAndAccount()
    {
        seedAndStart([this](test::LedgerBuilder& b) {
            m_cash = b.account(QStringLiteral("现金"), 500000);
            b.creditCard(QStringLiteral("信用卡"), {}, -30000);
        });
        openRoute("/stats/trend");
        report::AssetTrendNotifier* vm = trendModel();
        QTRY_VERIFY(vm->trendReady());
        click("trend-filter-button");
        QTRY_VERIFY(item("trend-scope-picker-dialog"));
        saveShot(QStringLiteral("trend-scope-picker-1280x800"));
        click("trend-scope-category:6");
        // The choice closes the dialog by itself. Waiting for it to go matters because the same
        // button is clicked again below and its rows are looked up by name.
        QTRY_VERIFY(!item("trend-scope-picker-dialog"));
        QTRY_COMPARE(vm->title(), QStringLiteral("信用账户趋势"));
        QTRY_COMPARE(vm->chartTitle(), QStringLiteral("欠款趋势"));

        click("trend-filter-button");
        // The row's name carries the account id, which is known only after seeding, and the row
        // has to exist before it can be clicked.
        QTRY_VERIFY(item(qPrintable(QStringLiteral("trend-scope-asset:%1").arg(m_cash))));
        click(qPrintable(QStringLiteral("trend-scope-asset:%1").arg(m_cash)));
        QTRY_COMPARE(vm->title(), QStringLiteral("现金 趋势"));
        // A single account has neither the distribution nor the perspective.
        QTRY_VERIFY(!item("trend-card-distribution"));
        QVERIFY(!item("trend-perspective-netWorth"));
    }

    void trendOpensTheRouteAccountOverAHeldGroup()
    {
        seedAndStart([this](test::LedgerBuilder& b) {
            b.account(QStringLiteral("现金"), 500000);
            m_cash = b.account(QStringLiteral("钱包"), 120000);
        });
        // Data loaded and a custom group left behind by an earlier visit.
        fw::ProviderContainer* c = m_parts.scope->container();
        // Both results are loaded before the page opens, so it has data to draw at once. With
        // loading still under way, a first frame showing the wrong scope could go unnoticed.
        run(c->read(report::trendRecordsProvider));
        run(c->read(report::assetTrendResultProvider));
        c->setState(report::trendFilterProvider, report::AssetTrendFilter::customGroup(QStringLiteral("日常")));

        // Pushed directly instead of through openRoute, whose longer wait is not wanted here: the
        // checks should follow the page's appearance as closely as possible.
        m_parts.scope->router()->push(QStringLiteral("/stats/trend?assetId=%1").arg(m_cash));
        QTRY_VERIFY(item("asset-trend-page"));
        report::AssetTrendNotifier* vm = trendModel();
        // From the first frame: the account's own trend, never the group's.
        QCOMPARE(vm->title(), QStringLiteral("钱包 趋势"));
        QVERIFY(vm->trend());
        // The wallet alone holds 120000, while both accounts together hold 620000, so a trend
        // computed over a wider scope would show in this figure.
        QCOMPARE(vm->trend()->points.back().balanceMinor, BigInt(120000));
        // The shared filter may follow the page a little later, so it is waited for. The trend is
        // then checked once more, now that the held group has been replaced.
        QTRY_COMPARE(containerState(report::trendFilterProvider), report::AssetTrendFilter::singleAsset(m_cash));
        QTRY_VERIFY(vm->trend() && vm->trend()->points.back().balanceMinor == 120000);
    }

    void trendYearModeIsRestoredAndAChosenYearIsNot()
    {
        seedAndStart([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 500000);
            b.expense(cash, 1000, at(2023, 5, 1));
            // Written while seeding, before the app starts, so the page finds all time as the
            // stored mode the first time it opens.
            db::writePreference(b.connection(), db::prefs::assetTrendMode, QStringLiteral("1"));
        });
        openRoute("/stats/trend");
        QTRY_VERIFY(item("trend-year-all") && item("trend-year-all")->property("checked").toBool());
        QTRY_COMPARE(containerState(report::trendSelectedYearProvider), std::optional<int>());
        click("trend-year-2023");
        QTRY_COMPARE(storedMode(), QStringLiteral("0"));
        closeTop();
        openRoute("/stats/trend");
        // Mode "0" says only that a single year is shown, so the reopened page falls back to the
        // current year and the 2023 chosen before is not checked.
        const QString current = QStringLiteral("trend-year-%1").arg(thisYear());
        QTRY_VERIFY(item(qPrintable(current)) && item(qPrintable(current))->property("checked").toBool());
        QVERIFY(item("trend-year-2023") && !item("trend-year-2023")->property("checked").toBool());
        QCOMPARE(storedMode(), QStringLiteral("0"));
    }

    void trendWithoutRecordsAndCurrencySwitch()
    {
        seedAndStart([this](test::LedgerBuilder& b) {
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            b.currency(QStringLiteral("JPY"), QStringLiteral("21"));
            m_usd = b.account(QStringLiteral("美元账户"), 1000, {.currency = QStringLiteral("USD")});
            m_jpy = b.account(QStringLiteral("日元账户"), 100000, {.currency = QStringLiteral("JPY")});
            // The code is in lower case with spaces around it on purpose: the account must still
            // count as being in the ledger's own currency and so offer no currency switch, as
            // checked at the end.
            m_cash = b.account(QStringLiteral("人民币"), 5000, {.currency = QStringLiteral(" cny ")});
        });
        openRoute("/stats/trend");
        report::AssetTrendNotifier* vm = trendModel();
        QTRY_VERIFY(vm->trendReady());
        // Without records there is no older year to offer, which leaves all time and the current
        // year.
        QTRY_COMPARE(vm->yearChips().size(), 2);
        QVERIFY(item("trend-year-all"));
        QVERIFY(item(qPrintable(QStringLiteral("trend-year-%1").arg(thisYear()))));
        QTRY_VERIFY(item("trend-flow-empty"));
        QCOMPARE(item("trend-flow-empty")->property("text").toString(), QStringLiteral("暂无月度流水明细"));
        closeTop();

        // The ids are filled in by the seeding above, so the table can be built only after it. The
        // yen label shows the same sign as the yuan, so the label alone doesn't tell the two
        // apart.
        const std::pair<qint64, QString> cases[] = {{m_usd, QStringLiteral("原币 ($)")},
                                                    {m_jpy, QStringLiteral("原币 (¥)")}};
        for (const auto& [id, label] : cases) {
            openRoute(qPrintable(QStringLiteral("/stats/trend?assetId=%1").arg(id)));
            QTRY_VERIFY(item("trend-currency-original"));
            QCOMPARE(trendModel()->originalCurrencyLabel(), label);
            click("trend-currency-original");
            // The switch is left on when the page closes. The next opening, and the last check of
            // this test, therefore start from a state that has to be put back.
            QTRY_VERIFY(containerState(report::trendUseOriginalCurrencyProvider));
            closeTop();
        }
        openRoute(qPrintable(QStringLiteral("/stats/trend?assetId=%1").arg(m_cash)));
        QTRY_VERIFY(trendModel()->trendReady());
        QTRY_COMPARE(trendModel()->title(), QStringLiteral("人民币 趋势"));
        QVERIFY(!item("trend-currency-switch"));
        // Every opening starts on converted amounts.
        QTRY_VERIFY(!containerState(report::trendUseOriginalCurrencyProvider));
    }

    void trendHidesMoney()
    {
        seedAndStart([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 500000);
            b.expense(cash, 1000, at(thisYear(), 1, 2));
            settings::AppSettingsChanges changes;
            changes.hideAssetMoney = true;
            // The setting is saved through the same kind of command the settings service builds,
            // as a change from the defaults to a copy with one field set, instead of a preference
            // written by hand.
            runCommandIn(b.connection(), b.now(), QStringLiteral("hide"),
                         settings::SettingsService::settingsCommand(
                             settings::AppSettings::defaults(), settings::AppSettings::defaults().copyWith(changes)));
        });
        openRoute("/stats/trend");
        report::AssetTrendNotifier* vm = trendModel();
        QTRY_VERIFY(item("trend-distribution-masked"));
        QCOMPARE(item("trend-distribution-masked")->property("text").toString(), QStringLiteral("金额已隐藏"));
        QCOMPARE(vm->donutAmount(), QStringLiteral("***"));
        QTRY_VERIFY(item("trend-line-chart") && item("trend-line-chart")->property("masked").toBool());
        QTRY_VERIFY(item("trend-flow-inflow"));
        // The ledger has no income record, and the inflow is masked all the same; the words before
        // the amount stay readable.
        QCOMPARE(item("trend-flow-inflow")->property("text").toString(), QStringLiteral("流入：***"));
        QCOMPARE(item("trend-flow-balance")->property("text").toString(), QStringLiteral("余额：***"));
    }

    void trendNarrowLayout()
    {
        seedAndStart(
            [](test::LedgerBuilder& b) {
                const qint64 cash = b.account(QStringLiteral("现金"), 500000);
                b.creditCard(QStringLiteral("信用卡"), {}, -30000);
                b.expense(cash, 1000, at(thisYear(), 1, 2));
            },
            600, 900);
        openRoute("/stats/trend");
        QTRY_VERIFY(trendModel()->trendReady());
        QTRY_VERIFY(shownOnScreen(item("asset-trend-column")));
        // Both layouts are checked, since an item can exist without being on screen.
        QVERIFY(!shownOnScreen(item("asset-trend-desktop-split")));
        QTRY_VERIFY(shownOnScreen(item("trend-card-distribution")));
        saveShot(QStringLiteral("trend-600x900"));
    }

    // At 600 x 900 the legend rows are rows of the column: only those near
    // the screen exist, scrolling down builds the later ones, and a write
    // updates them where the user scrolled to.
    void trendNarrowLegendBuildsOnlyTheRowsOnScreen()
    {
        constexpr int accounts = 60;
        seedAndStart(
            [this](test::LedgerBuilder& b) {
                // Largest first in the legend: 账户01 at 600.00 down to 账户60 at 10.00.
                for (int i = 1; i <= accounts; ++i)
                    m_cash =
                        b.account(QStringLiteral("账户%1").arg(i, 2, 10, QLatin1Char('0')), (accounts + 1 - i) * 1000);
            },
            600, 900);
        openRoute("/stats/trend");
        report::AssetTrendNotifier* vm = trendModel();
        QTRY_VERIFY(vm->trendReady() && vm->distributionReady());
        QTRY_VERIFY(item("trend-legend-0"));
        QCOMPARE(vm->legend().size(), accounts);
        QVERIFY(shownOnScreen(item("trend-card-distribution")));
        // Fewer rows than accounts proves that rows are built on demand; the model already holds
        // all 60, as compared above.
        QVERIFY2(legendRowsBuilt() < accounts, qPrintable(QString::number(legendRowsBuilt())));
        QVERIFY(!legendRow(accounts - 1));

        // Scroll down a screen at a time until the last row is there.
        QQuickItem* column = item("asset-trend-column");
        QVERIFY(column);
        // At most 20 steps, so a list that never reaches its last row fails on the check below
        // instead of looping forever.
        for (int step = 0; step < 20 && !legendRow(accounts - 1); ++step) {
            // Read anew in every step, because the content height can change as rows are built.
            // The limit keeps the column from being pushed past its end.
            const qreal most = column->property("contentHeight").toReal() - column->height();
            column->setProperty("contentY", std::min(column->property("contentY").toReal() + 600, most));
            QVERIFY(waitSettled());
        }
        QQuickItem* last = legendRow(accounts - 1);
        QVERIFY(last);
        // The balances add up to 1000 × (1 + … + 60) = 1830000, of which this account's 1000 is
        // about 0.055%, shown rounded up as 0.1%.
        QCOMPARE(textsUnder(last),
                 (QStringList{QStringLiteral("账户60"), QStringLiteral("0.1%"), QStringLiteral("¥10.00")}));
        // Rows that scrolled away are released again, so the number built stays below 60 at the
        // bottom as well.
        QVERIFY(!legendRow(0));
        QVERIFY2(legendRowsBuilt() < accounts, qPrintable(QString::number(legendRowsBuilt())));

        // A write changes the last account: its row shows the new amount and
        // the column stays where it was.
        const qreal scrolledTo = column->property("contentY").toReal();
        const qint64 account = m_cash;
        // The write goes through the running app's database, so the page has to notice it by
        // itself; nothing here reloads it.
        run(database()->write([account](db::Connection& c) {
            test::LedgerBuilder b(c);
            // 1000 less 400 leaves 600, shown as ¥6.00, which is still the smallest balance, so
            // the row keeps its place. The time is an hour back so that the expense doesn't lie in
            // the future.
            b.expense(account, 400, QDateTime::currentDateTime().addSecs(-3600).toMSecsSinceEpoch());
            return 0;
        }));
        QTRY_COMPARE(vm->legend().last().amountText, QStringLiteral("¥6.00"));
        // The model is waited for first and the row after it. The row is looked up again because
        // an update may replace the item, which would leave the earlier pointer dangling.
        QTRY_VERIFY(legendRow(accounts - 1) && textsUnder(legendRow(accounts - 1)).contains(QStringLiteral("¥6.00")));
        // Compared exactly: a list rebuilt from scratch would jump back to the top, and then row 0
        // would exist again.
        QCOMPARE(column->property("contentY").toReal(), scrolledTo);
        QVERIFY(!legendRow(0));
    }

    // In the wide layout a write updates the legend pane where the user
    // scrolled to, and the flow pane gains its new month without moving.
    void trendWidePanesKeepTheirPlaceOnAWrite()
    {
        constexpr int accounts = 60;
        seedAndStart([this](test::LedgerBuilder& b) {
            for (int i = 1; i <= accounts; ++i)
                m_cash = b.account(QStringLiteral("账户%1").arg(i, 2, 10, QLatin1Char('0')), (accounts + 1 - i) * 1000);
        });
        openRoute("/stats/trend");
        report::AssetTrendNotifier* vm = trendModel();
        QTRY_VERIFY(vm->trendReady() && vm->distributionReady());
        QQuickItem* pane = item("trend-legend-pane");
        QVERIFY(pane);
        QTRY_VERIFY(legendRow(0));
        // The legend scrolls in a pane of its own here, so its position is set directly. It is
        // read back below once the last row exists, and that value is the one compared after the
        // write.
        pane->setProperty("contentY", 900.0);
        QTRY_VERIFY(legendRow(accounts - 1));
        const qreal scrolledTo = pane->property("contentY").toReal();
        const qint64 account = m_cash;
        run(database()->write([account](db::Connection& c) {
            test::LedgerBuilder b(c);
            b.expense(account, 400, QDateTime::currentDateTime().addSecs(-3600).toMSecsSinceEpoch());
            return 0;
        }));
        QTRY_VERIFY(legendRow(accounts - 1) && textsUnder(legendRow(accounts - 1)).contains(QStringLiteral("¥6.00")));
        // The seeded accounts have no movements, so this first flow row can only come from the
        // expense just written.
        QTRY_VERIFY(item("trend-flow-row-0"));
        QCOMPARE(pane->property("contentY").toReal(), scrolledTo);
    }

    // ---- annual report ------------------------------------------------------------------

    void annualRouteYearAndReturnToThisYear()
    {
        seedAndStart([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 100000); });
        fw::ProviderContainer* c = m_parts.scope->container();
        m_parts.scope->router()->push(QStringLiteral("/stats/annual?year=2023"));
        QTRY_VERIFY(item("annual-report-year-label"));
        QCOMPARE(item("annual-report-year-label")->property("text").toString(), QStringLiteral("2023年"));
        QTRY_COMPARE(report::AnnualReportYearNotifier::current(*c), 2023);
        QVERIFY(item("annual-report-year-reset"));
        // The button exists only while another year is shown; using it returns to the current year
        // and makes it disappear.
        click("annual-report-year-reset");
        QTRY_COMPARE(yearLabel(), QStringLiteral("%1年").arg(thisYear()));
        QTRY_VERIFY(!item("annual-report-year-reset"));
        QCOMPARE(report::AnnualReportYearNotifier::current(*c), thisYear());
        closeTop();

        // No year, a year that is not a number, or one outside the calendar:
        // the current year, written into the selected year.
        for (const char* route :
             {"/stats/annual", "/stats/annual?year=abc", "/stats/annual?year=0", "/stats/annual?year=10000"}) {
            // Another year is selected before each opening. If the page merely kept the selected
            // year for a bad route, the label would read 2020 and the test would fail.
            report::AnnualReportYearNotifier::set(*c, 2020);
            openRoute(route);
            // The label must be right as soon as the page is there, while the selected year may be
            // written slightly later and is waited for.
            QCOMPARE(yearLabel(), QStringLiteral("%1年").arg(thisYear()));
            QTRY_COMPARE(report::AnnualReportYearNotifier::current(*c), thisYear());
            closeTop();
        }
    }

    void annualYearButtonsPickerAndShortcut()
    {
        seedAndStart([](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            // The two years have different totals, 1500 and 2500, so the report's total tells
            // which year it was computed for.
            b.expense(cash, 1500, at(2004, 2, 3));
            b.expense(cash, 2500, at(2005, 2, 3));
        });
        openRoute("/stats/annual?year=2001");
        report::AnnualReportNotifier* vm = annualModel();
        // Two steps back from 2001 lead to 1999, below the picker's first year: the buttons are
        // not bound to the picker's range, which starts at 2000.
        click("annual-report-prev-year-button");
        click("annual-report-prev-year-button");
        QTRY_COMPARE(yearLabel(), QStringLiteral("1999年"));

        click("annual-report-year-picker-trigger");
        QTRY_VERIFY(item("y-picker-year-2000"));
        QVERIFY(!item("y-picker-year-1999"));
        QVERIFY(item("y-picker-year-2100"));
        click("y-picker-year-2004");
        QTRY_COMPARE(yearLabel(), QStringLiteral("2004年"));
        // The label changes before the report is computed, so the total is waited for separately.
        QTRY_VERIFY(vm->hasReport() && vm->report()->totalExpenseMinor == 1500);

        // The desktop next-period key moves the row and the report.
        m_window->requestActivate();
        // The closing bracket is the next-period key. The window is activated first because key
        // events need an active window to reach the shortcut.
        QTest::keyClick(m_window, Qt::Key_BracketRight);
        QTRY_COMPARE(yearLabel(), QStringLiteral("2005年"));
        QTRY_VERIFY(vm->hasReport() && vm->report()->totalExpenseMinor == 2500);
        click("annual-report-next-year-button");
        QTRY_COMPARE(yearLabel(), QStringLiteral("2006年"));
    }

    void annualBooksTabsAndLargestExpense()
    {
        seedAndStart([this](test::LedgerBuilder& b) {
            const qint64 cash = b.account(QStringLiteral("现金"), 100000);
            const qint64 trip = b.book(QStringLiteral("旅行"), 1);
            m_recordId = b.expense(cash, 8800, at(2023, 4, 2));
            b.expense(cash, 1200, at(2023, 5, 2));
            b.income(cash, 30000, at(2023, 5, 9));
            // This expense belongs to the second book and is larger than the others together, so a
            // report that ignored the book would show it in the total and as the largest expense.
            b.expense(cash, 99900, at(2023, 6, 2), {.bookId = trip});
        });
        openRoute("/stats/annual?year=2023");
        report::AnnualReportNotifier* vm = annualModel();
        QTRY_VERIFY(vm->hasReport());
        QTRY_COMPARE(chipLabel(), QStringLiteral("日常账本"));
        // 8800 and 1200 from the default book; the trip's 99900 is left out, and the total becomes
        // 109900 once all books are chosen.
        QCOMPARE(vm->report()->totalExpenseMinor, BigInt(10000));
        // A month without records and the chart's order.
        QTRY_VERIFY(item("annual-month-row-1"));
        saveShot(QStringLiteral("annual-bills-1280x800"));
        // January's position is kept to show that sorting moves its row down.
        const QPointF firstBefore = item("annual-month-row-1")->mapToScene(QPointF());
        click("annual-report-toggle-sort-button");
        QTRY_VERIFY(item("annual-month-row-1")
                    && item("annual-month-row-1")->mapToScene(QPointF()).y() > firstBefore.y());
        // The chart stays in calendar order whichever way the rows are sorted: index 0 is January
        // without expenses, index 3 is April with 8800.
        QCOMPARE(vm->chartMonths().first().expenseMinor, 0.0);
        QCOMPARE(vm->chartMonths().at(3).expenseMinor, 8800.0);

        click("annual-report-book-filter-chip");
        QTRY_COMPARE(chipLabel(), QStringLiteral("全部账本"));
        QTRY_VERIFY(vm->hasReport() && vm->report()->totalExpenseMinor == 109900);
        // Back to the default book, which also makes the 8800 record the largest expense for the
        // last step of this test.
        click("annual-report-book-filter-chip");
        QTRY_VERIFY(vm->hasReport() && vm->report()->totalExpenseMinor == 10000);

        // Tabs: the control moves the pages, a swipe moves the control.
        QQuickItem* pager = item("annual-report-tab-pageview");
        click("annual-report-tab-1");
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);
        saveShot(QStringLiteral("annual-review-1280x800"));
        // Stands in for a swipe: the pager changes its own page and the tab control has to follow.
        QMetaObject::invokeMethod(pager, "setCurrentIndex", Q_ARG(int, 0));
        QTRY_COMPARE(item("annual-report-page")->property("tabIndex").toInt(), 0);
        // Clicked again after the pager moved by itself, to show that the control still drives the
        // pages and the link works in both directions.
        click("annual-report-tab-1");
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);

        // The largest expense opens its record; the month tiles are not buttons.
        QTRY_VERIFY(item("annual-report-max-expense-record-tile"));
        // The tile exists while its page is still sliding in from the right; a click before it is
        // inside the window would miss it.
        QTRY_VERIFY(item("annual-report-max-expense-record-tile")->mapToScene(QPointF()).x() < m_window->width());
        QTRY_VERIFY(item("annual-peak-expense-month"));
        // An item without a pressed property gives an invalid QVariant, which is how a plain tile
        // is told from a button.
        QVERIFY(!item("annual-peak-expense-month")->property("pressed").isValid());
        click("annual-report-max-expense-record-tile");
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/") + m_recordId);
    }

    void annualNarrowLayout()
    {
        seedAndStart(
            [](test::LedgerBuilder& b) {
                const qint64 cash = b.account(QStringLiteral("现金"), 100000);
                b.expense(cash, 8800, at(thisYear(), 1, 2));
            },
            600, 900);
        openRoute("/stats/annual");
        QTRY_VERIFY(annualModel()->hasReport());
        QVERIFY(!shownOnScreen(item("annual-bill-desktop-split")));
        QTRY_VERIFY(shownOnScreen(item("annual-summary-card")));
        saveShot(QStringLiteral("annual-bills-600x900"));
        click("annual-report-tab-1");
        QTRY_VERIFY(shownOnScreen(item("annual-review-card")));
        saveShot(QStringLiteral("annual-review-600x900"));
    }

    // Screenshots over a generated ledger: ZM_GENERATED_LEDGER names a file
    // written by zm_generate_ledger (skipped without it).
    void generatedLedgerShots()
    {
        const QString source = qEnvironmentVariable("ZM_GENERATED_LEDGER");
        // Both variables are needed: without a ledger there is nothing to draw, and without a
        // folder nowhere to save.
        if (source.isEmpty() || m_shots.isEmpty())
            QSKIP("ZM_GENERATED_LEDGER and ZM_SCREENSHOT_DIR name the ledger and the shots");
        for (const QSize size : {QSize(1280, 800), QSize(600, 900)}) {
            const QString target = screens::applicationDatabasePath();
            // QFile::copy refuses to overwrite, so the copy of the previous size has to go first.
            // The app works on the copy and the generated ledger stays as it was.
            QFile::remove(target);
            QVERIFY(QFile::copy(source, target));
            // Started without seedAndStart, which would put a seeded ledger in place of the copy;
            // no problem log is made either, so cleanup finds none.
            QVERIFY(start(size.width(), size.height()));
            const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            openRoute("/stats/trend");
            QTRY_VERIFY_WITH_TIMEOUT(trendModel()->trendReady() && trendModel()->distributionReady(), 30000);
            saveShot(QStringLiteral("trend") + suffix);
            closeTop();
            // Last year is complete on whatever day the test runs, so its report covers twelve
            // months.
            openRoute(qPrintable(QStringLiteral("/stats/annual?year=%1").arg(thisYear() - 1)));
            QTRY_VERIFY_WITH_TIMEOUT(annualModel()->hasReport(), 30000);
            saveShot(QStringLiteral("annual-bills") + suffix);
            click("annual-report-tab-1");
            QTRY_VERIFY(shownOnScreen(item("annual-review-card")));
            saveShot(QStringLiteral("annual-review") + suffix);
            // The app has to let go of the database before the next round replaces the file.
            close();
        }
    }

private:
    // The legend row at `index` when it exists as an item, shown or not.
    QQuickItem* legendRow(int index) { return findItem(m_window, QStringLiteral("trend-legend-%1").arg(index)); }
    int legendRowsBuilt()
    {
        // Probes the names trend-legend-0 to trend-legend-99, which is enough for the 60 accounts
        // used here; a test with more than 100 would need a higher limit.
        int built = 0;
        for (int i = 0; i < 100; ++i)
            built += legendRow(i) ? 1 : 0;
        return built;
    }
    // The texts of the visible text items under `root`, in tree order.
    static QStringList textsUnder(QQuickItem* root)
    {
        QStringList texts;
        for (QQuickItem* child : root->childItems()) {
            // A hidden item is skipped with everything under it, so only texts that can be seen
            // are compared.
            if (!child->isVisible())
                continue;
            // Asked by class name because the C++ class behind Text is private to Qt Quick.
            if (child->inherits("QQuickText"))
                texts << child->property("text").toString();
            texts << textsUnder(child);
        }
        return texts;
    }

    void seedAndStart(const std::function<void(test::LedgerBuilder&)>& fill, int width = 1280, int height = 800)
    {
        // The file has to be complete before the app opens it. If the start fails, QVERIFY leaves
        // this helper before the log is made, so m_problems stays null.
        screens::seedApplicationDatabase(fill);
        QVERIFY(start(width, height));
        m_problems = std::make_unique<screens::QmlProblemLog>();
    }

    void openRoute(const char* location)
    {
        m_parts.scope->router()->push(QString::fromUtf8(location));
        // The page to wait for is chosen by the route's prefix; any other route is taken for the
        // annual report. The wait ends when the page exists, not when its data is loaded, so tests
        // wait for that themselves.
        const char* page = QByteArray(location).startsWith("/stats/trend") ? "asset-trend-page" : "annual-report-page";
        QTRY_VERIFY_WITH_TIMEOUT(item(page), 10000);
    }

    void closeTop()
    {
        m_parts.scope->router()->pop(QVariant());
        // Waits until the page is gone, so that lookups after the next opening can't find items of
        // the old page. Notifier pointers taken from it must not be used after this.
        QTRY_VERIFY(!item("asset-trend-page") && !item("annual-report-page"));
    }

    // Runs the read to its end and returns the value. Inside a QTRY macro the call is repeated on
    // every attempt, so it picks up later changes.
    template <typename T>
    T containerState(const fw::Provider<T>& p)
    {
        return run(m_parts.scope->container()->read(p));
    }

    QString storedMode()
    {
        // The handle is passed as a parameter, so the coroutine keeps its own copy across the
        // co_await. The value comes from the database, not from a provider, which proves that the
        // mode was really saved.
        auto reading = [](DatabasePtr db) -> QCoro::Task<QString> {
            report::AssetTrendQueries q(db);
            QString mode = co_await q.getAssetTrendMode();
            co_return mode;
        };
        return run(reading(database()));
    }

    QString chipLabel()
    {
        QQuickItem* chip = item("annual-report-book-filter-chip");
        // An empty text when the chip is missing, so a waiting comparison tries again instead of
        // following a null pointer.
        return chip ? chip->property("label").toString() : QString();
    }

    QString yearLabel()
    {
        QQuickItem* label = item("annual-report-year-label");
        return label ? label->property("text").toString() : QString();
    }

    report::AssetTrendNotifier* trendModel()
    {
        // Looked up afresh on each call, so it belongs to the page now open. The result is null
        // without a page; callers open the route first.
        QQuickItem* page = item("asset-trend-page");
        return page ? page->findChild<report::AssetTrendNotifier*>() : nullptr;
    }
    report::AnnualReportNotifier* annualModel()
    {
        QQuickItem* page = item("annual-report-page");
        return page ? page->findChild<report::AnnualReportNotifier*>() : nullptr;
    }

    // Set by seedAndStart once the app runs and taken down by cleanup.
    std::unique_ptr<screens::QmlProblemLog> m_problems;
    // Ids handed out by the seeding lambdas. One test object serves all tests, so a value from an
    // earlier test remains until the next one sets it; use one only after seeding it in the same
    // test.
    qint64 m_cash = 0;
    qint64 m_usd = 0;
    qint64 m_jpy = 0;
    QString m_recordId;
};

// Supplies main for this class. The moc file is included below because a Q_OBJECT class defined in
// a source file needs its generated code in the same translation unit.
ZM_SCREEN_TEST_MAIN(ReportScreenTest)
#include "report_screen_test.moc"
