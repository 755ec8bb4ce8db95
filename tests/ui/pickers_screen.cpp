// Screen tests of the credit-day picker, the month-day grid, the year-month
// and year pickers and the statement year switcher.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// Each test loads a window with the five controls under test and drives them with JS calls, clicks
// and keys. The QML handlers append what they report to one log array, and the tests compare the
// joined log, so a wrong order, a repeat or a missing report shows up as well as a wrong value.
// Pickers are opened with choose() and awaited with the QTRY_ macros before their tiles are used,
// since a tile may not exist yet right after the call. Dismissing a picker logs "none".
class PickersScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    // Kept out of the private slots section, because Qt Test runs the slots there as test
    // functions.
    QVariant ev(const QString& js) { return ui->eval(js); }
    QString log() { return ev(QStringLiteral("log.join(',')")).toString(); }

private slots:
    // Qt Test calls this before each test function, so the log starts empty and no entry carries
    // over from an earlier test.
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // note() assigns a new array instead of pushing to the old one, as a change inside a var
        // property raises no change signal. The handlers only log; none writes a result back to
        // its control.
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            function note(x) { log = log.concat([x]) }
            property alias credit: credit
            property alias ym: ym
            property alias yp: yp
            property alias grid: grid
            property alias switcher: switcher
            ZorvelCreditDayPicker { id: credit; onPicked: d => window.note("day:" + d); onDismissed: window.note("none") }
            ZorvelYearMonthPicker { id: ym; onPicked: (m, y) => window.note(y + "-" + m); onDismissed: window.note("none") }
            ZorvelYearPicker { id: yp; onPicked: y => window.note("year:" + y); onDismissed: window.note("none") }
            Column {
                x: 20; y: 20
                ZorvelMonthDayGrid {
                    id: grid
                    width: 400
                    selectedDays: ["3"]
                    onToggled: t => window.note("toggle:" + t)
                }
                ZorvelStatementYearSwitcher {
                    id: switcher
                    year: 2000
                    todayYear: 2025
                    onChanged: y => window.note("sw:" + y)
                }
            }
        )")));
    }

    void cleanup() { ui.reset(); }

    void creditDayPickerOffersThirtyDaysAndTheMonthEnd()
    {
        // 31 has no tile of its own, and it is not mapped to the month-end tile either: none of
        // the 31 tiles comes up selected.
        ev(QStringLiteral("credit.choose(31, '选择账单日')"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("credit-day-option-30"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("credit-day-option-31"))));
        for (int d = 1; d <= 30; ++d)
            QVERIFY(!ui->find(QStringLiteral("credit-day-option-%1").arg(d))->property("selected").toBool());
        QVERIFY(!ui->find(QStringLiteral("credit-day-option-end"))->property("selected").toBool());
        QVERIFY(ui->click(QStringLiteral("credit-day-option-5")));
        QTRY_COMPARE(log(), QStringLiteral("day:5"));

        // -2 is this picker's value for the month end, both going in as the selection and coming
        // out as the pick. The month-day grid below reports -12 for its last-day tile, so the two
        // are not interchangeable.
        ev(QStringLiteral("credit.choose(-2, '选择还款日')"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("credit-day-option-end"))));
        QVERIFY(ui->find(QStringLiteral("credit-day-option-end"))->property("selected").toBool());
        QVERIFY(ui->click(QStringLiteral("credit-day-option-end")));
        QTRY_COMPARE(log(), QStringLiteral("day:5,day:-2"));

        ev(QStringLiteral("credit.choose(5, '选择还款日')"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("credit-day-option-5"))));
        // A click near the window corner lands outside the picker and dismisses it. The
        // preselected day 5 is not reported as a pick.
        QTest::mouseClick(ui->window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(log(), QStringLiteral("day:5,day:-2,none"));
    }

    void creditDaySheetHeightFollowsTheWindow()
    {
        // With the desktop override off and a narrow window the picker opens as a sheet, not as a
        // dialog. The window is only 300 high, and the sheet must still open and close there.
        ui->adaptive().setDesktopOverride(false);
        ui->resize(400, 300);
        ev(QStringLiteral("credit.choose(1, '选择账单日')"));
        QTRY_VERIFY(ev(QStringLiteral("credit.isOpen")).toBool());
        QVERIFY(!ev(QStringLiteral("credit.isDialog")).toBool());
        ui->key(Qt::Key_Escape);
        QTRY_COMPARE(log(), QStringLiteral("none"));
    }

    void monthDayGridMeasuresCellsAndReportsTokens()
    {
        // The widths fit seven columns with gaps of 6 in the grid's 400: 7 * 52 + 6 * 6 = 400.
        // Days 29 to 31 take three cells of the fifth row, and the last-day tile fills the other
        // four: 4 * 52 + 3 * 6 = 226.
        QCOMPARE(ui->find(QStringLiteral("periodic_month_day_1"))->width(), 52.0);
        QCOMPARE(ui->find(QStringLiteral("periodic_month_day_last"))->width(), 226.0);
        QVERIFY(ui->find(QStringLiteral("periodic_month_day_3"))->property("selected").toBool());
        QVERIFY(ui->click(QStringLiteral("periodic_month_day_last")));
        QVERIFY(ui->click(QStringLiteral("periodic_month_day_31")));
        QCOMPARE(log(), QStringLiteral("toggle:-12,toggle:31"));
        // The grid never changes its own selection.
        QVERIFY(!ui->find(QStringLiteral("periodic_month_day_31"))->property("selected").toBool());
        ev(QStringLiteral("grid.enabled = false"));
        // click() still returns true on the disabled grid, so its result says nothing about an
        // effect. Only the unchanged log shows that the tap was ignored.
        QVERIFY(ui->click(QStringLiteral("periodic_month_day_1")));
        QCOMPARE(log(), QStringLiteral("toggle:-12,toggle:31"));
    }

    void yearMonthPickerClampsBrowsesAndPicks()
    {
        // The arguments are the month and year to select, then the current month and year. Month 0
        // of 1999 lies below the range and is pulled to January 2000, the first year, so there is
        // no previous year to go to.
        ev(QStringLiteral("ym.choose(0, 1999, 8, 2025)"));
        QQuickItem* prev = nullptr;
        // The lookup is repeated inside the macro, so prev is filled once the picker's content
        // exists.
        QTRY_VERIFY((prev = ui->find(QStringLiteral("ym-picker-prev-year"))) && isShown(prev));
        QCOMPARE(ev(QStringLiteral("ym.contentObject.browsingYear")).toInt(), 2000);
        QVERIFY(ui->find(QStringLiteral("ym-picker-month-1"))->property("selected").toBool());
        QVERIFY(!prev->isEnabled());
        QVERIFY(isShown(ui->find(QStringLiteral("ym-picker-jump-current"))));
        QVERIFY(ui->click(QStringLiteral("ym-picker-next-year")));
        QCOMPARE(ev(QStringLiteral("ym.contentObject.browsingYear")).toInt(), 2001);
        // The selection stays at January 2000 while 2001 is browsed, so January of 2001 must not
        // look selected.
        QVERIFY(!ui->find(QStringLiteral("ym-picker-month-1"))->property("selected").toBool());
        QVERIFY(ui->click(QStringLiteral("ym-picker-month-4")));
        QTRY_COMPARE(log(), QStringLiteral("2001-4"));

        // The same at the upper end: month 13 becomes 12, and the year 2150 is held at the last
        // one, where the next button is disabled.
        ev(QStringLiteral("ym.choose(13, 2150, 8, 2025)"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("ym-picker-next-year"))));
        QVERIFY(!ui->find(QStringLiteral("ym-picker-next-year"))->isEnabled());
        QVERIFY(ui->find(QStringLiteral("ym-picker-month-12"))->property("selected").toBool());
        // The reset pill picks the current month at once and reports 2025-8; it does not merely
        // browse to it.
        QVERIFY(ui->click(QStringLiteral("ym-picker-jump-current")));
        QTRY_COMPARE(log(), QStringLiteral("2001-4,2025-8"));
    }

    void yearGridStartsNearTheBrowsingYear()
    {
        ev(QStringLiteral("ym.choose(8, 2030, 8, 2030)"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("ym-picker-toggle-year-grid"))));
        // The current month of the current year: no reset pill.
        QVERIFY(!isShown(ui->find(QStringLiteral("ym-picker-jump-current"))));
        QVERIFY(ui->click(QStringLiteral("ym-picker-toggle-year-grid")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("ym-picker-year-grid"))));
        // The grid opens already scrolled down, so that the years around 2030 are in view instead
        // of the first ones.
        QCOMPARE(ui->find(QStringLiteral("ym-picker-year-grid"))->property("contentY").toReal(), 459.0);
        // Picking a year here only returns to the months with 2031 as the browsing year. Nothing
        // is reported, and the Escape below logs a plain dismissal.
        QVERIFY(ui->click(QStringLiteral("ym-picker-year-2031")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("ym-picker-month-1"))));
        QCOMPARE(ev(QStringLiteral("ym.contentObject.browsingYear")).toInt(), 2031);
        QVERIFY(isShown(ui->find(QStringLiteral("ym-picker-jump-current"))));
        ui->key(Qt::Key_Escape);
        QTRY_COMPARE(log(), QStringLiteral("none"));
    }

    void clockOutsideTheRangeShowsNoResetAndNoCurrentTile()
    {
        // The current year 2200 is beyond the range, so there is nothing to reset to. Month 5
        // equals the current month number, yet it must not be marked, because the year differs.
        ev(QStringLiteral("ym.choose(5, 2020, 5, 2200)"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("ym-picker-month-5"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("ym-picker-jump-current"))));
        for (int m = 1; m <= 12; ++m)
            QVERIFY(!ui->find(QStringLiteral("ym-picker-month-%1").arg(m))->property("current").toBool());
        ui->key(Qt::Key_Escape);
        // The year picker follows the same rule below the range, with 1990 as the current year.
        // The "none" in the final log comes from the month picker closed just before.
        ev(QStringLiteral("yp.choose(2010, 1990)"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("y-picker-year-2010"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("y-picker-jump-current"))));
        QVERIFY(ui->click(QStringLiteral("y-picker-year-2010")));
        QTRY_COMPARE(log(), QStringLiteral("none,year:2010"));
    }

    void yearPickerJumpsToTheCurrentYear()
    {
        ev(QStringLiteral("yp.choose(2000, 2025)"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("y-picker-jump-current"))));
        // Selected and current are separate marks: 2000 carries the first and 2025 the second.
        QVERIFY(ui->find(QStringLiteral("y-picker-year-2000"))->property("selected").toBool());
        QVERIFY(ui->find(QStringLiteral("y-picker-year-2025"))->property("current").toBool());
        QVERIFY(ui->click(QStringLiteral("y-picker-jump-current")));
        QTRY_COMPARE(log(), QStringLiteral("year:2025"));
    }

    void statementSwitcherStopsAtTheBounds()
    {
        QVERIFY(!ui->find(QStringLiteral("statement-year-prev"))->isEnabled());
        QVERIFY(isShown(ui->find(QStringLiteral("statement-year-reset"))));
        // The click on the disabled button leaves no entry: the log checked below begins with
        // sw:2001, from the next button.
        QVERIFY(ui->click(QStringLiteral("statement-year-prev")));
        QVERIFY(ui->click(QStringLiteral("statement-year-next")));
        // Setting the year from outside is not reported, so no sw:2100 appears in the log.
        ev(QStringLiteral("switcher.year = 2100"));
        QVERIFY(!ui->find(QStringLiteral("statement-year-next"))->isEnabled());
        QVERIFY(ui->click(QStringLiteral("statement-year-reset")));
        QCOMPARE(log(), QStringLiteral("sw:2001,sw:2025"));
        // The label opens the year picker; dismissing it calls nothing.
        QVERIFY(ui->click(QStringLiteral("statement-year-label")));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("y-picker-year-2100"))));
        ui->key(Qt::Key_Escape);
        // Waits until the popup is gone before the log is compared, so that a report made while
        // closing would be seen.
        QTRY_VERIFY(!ui->scope().popupTracker()->hasActivePopup());
        QCOMPARE(log(), QStringLiteral("sw:2001,sw:2025"));
        // With the shown year equal to todayYear there is nothing to reset, and the button goes
        // away.
        ev(QStringLiteral("switcher.year = 2025"));
        QVERIFY(!isShown(ui->find(QStringLiteral("statement-year-reset"))));
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class.
ZM_UI_TEST(PickersScreen);

#include "pickers_screen.moc"
