/*
 * Checks the rules behind the date and time pickers without any window: day clamping, number
 * entry, dial hits, pointer tracking, month paging and the two picker state objects. The pager
 * takes its timestamps as arguments, so its pause is tested without waiting. A state object is set
 * up with start, then driven by the calls a picker would make, and its date, texts and displayed
 * month are read back. Where today matters it is fixed before start, which keeps the results
 * independent of the clock.
 */
#include "ui/pickers/clock_dial.h"
#include "ui/pickers/date_range_picker_state.h"
#include "ui/pickers/date_time_picker_state.h"
#include "ui/pickers/picker_rules.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <numbers>

namespace zm::pickers {
namespace {

// Two null dates select the default range, which the clamps below show to run from 2000-01-01 to
// 2100-12-31.
const DayBounds kDefault = DayBounds::ordered({}, {});

TEST(DayClamp, MonthLengthsLeapYearsAndBounds)
{
    EXPECT_EQ(clampDay(2023, 2, 31, kDefault), QDate(2023, 2, 28));
    EXPECT_EQ(clampDay(2024, 2, 31, kDefault), QDate(2024, 2, 29));
    // The month is clamped by itself and the day is kept: month 13 becomes 12, and day 5 stays.
    EXPECT_EQ(clampDay(2024, 13, 5, kDefault), QDate(2024, 12, 5));
    // A date outside the bounds becomes the bound itself, so 1900-06-01 gives 2000-01-01 and not
    // the first of June 2000.
    EXPECT_EQ(clampDay(1900, 6, 1, kDefault), QDate(2000, 1, 1));
    EXPECT_EQ(clampDay(2200, 6, 1, kDefault), QDate(2100, 12, 31));
    // 1900 is divisible by 100 but not by 400, so it is no leap year, while 2000 is one.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    // The bounds are passed in reverse, and ordered has to swap them.
    const DayBounds spring = DayBounds::ordered(QDate(2024, 5, 20), QDate(2024, 3, 10));
    EXPECT_EQ(spring.first, QDate(2024, 3, 10));
    EXPECT_EQ(clampDay(2024, 1, 1, spring), QDate(2024, 3, 10));
}

TEST(ParseClampedInt, EmptyOrTextKeepsNothingAndNumbersClamp)
{
    EXPECT_EQ(parseClampedInt(" 7 ", 0, 23), 7);
    EXPECT_EQ(parseClampedInt("99", 0, 23), 23);
    // An empty text gives no value instead of 0, which lets a caller tell "nothing typed" from a
    // typed zero.
    EXPECT_EQ(parseClampedInt("", 0, 23), std::nullopt);
    EXPECT_EQ(parseClampedInt("a1", 0, 59), std::nullopt);
}

// Angles run clockwise from twelve o'clock. The cosine is subtracted because y grows downwards: 90
// degrees at radius 80 gives the point (184, 104) on a dial of 208.
QPointF atAngle(double degrees, double radius, double size = 208)
{
    const double phi = degrees * std::numbers::pi / 180;
    return {size / 2 + std::sin(phi) * radius, size / 2 - std::cos(phi) * radius};
}

TEST(DialValueAt, RingsDeadZoneAndMinutes)
{
    struct Case {
        double x, y;
        DialUnit unit;
        std::optional<int> value;
    };
    // The centre is at 104. Radius 80 hits the outer ring with 3 and 12, radius 50 the inner one
    // with 15 and 0, and 3.9 is still in the dead zone. A minute spans 6 degrees: 40 / 6 is 6.67
    // and rounds to 7, while 357 / 6 is 59.5, rounds to 60 and wraps to 0.
    const Case cases[] = {
        {104 + 80, 104, DialUnit::hour, 3},
        {104 + 50, 104, DialUnit::hour, 15},
        {104, 104 - 50, DialUnit::hour, 0},
        {104, 104 - 80, DialUnit::hour, 12},
        {104, 104, DialUnit::hour, std::nullopt},
        {104 + 3.9, 104, DialUnit::hour, std::nullopt},
        {atAngle(40, 80).x(), atAngle(40, 80).y(), DialUnit::minute, 7},
        {atAngle(354, 80).x(), atAngle(354, 80).y(), DialUnit::minute, 59},
        {atAngle(357, 80).x(), atAngle(357, 80).y(), DialUnit::minute, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialValueAt(c.x, c.y, 208, c.unit), c.value) << c.x << "," << c.y;
}

TEST(SinglePointerTracker, SecondPointerIgnoredUntilFirstLifts)
{
    SinglePointerTracker t;
    EXPECT_TRUE(t.down(1));
    EXPECT_FALSE(t.down(2));
    EXPECT_FALSE(t.move(2));
    // Lifting the ignored pointer must not release the first one, which the next move still proves
    // to be followed.
    EXPECT_FALSE(t.up(2));
    EXPECT_TRUE(t.move(1));
    EXPECT_TRUE(t.up(1));
    EXPECT_TRUE(t.down(2));
    // cancel ends the following without a lift of the pointer.
    t.cancel();
    EXPECT_FALSE(t.following());
}

// One synthesised input event for the month pager, at a time in ms.
struct PagerEvent {
    // The kind decides what a and b mean. Only scroll and pan pass on a time, as drags take no
    // part in the pause.
    enum Kind { scroll, panStart, pan, panEnd, dragStart, drag, dragEnd } kind;
    double a = 0; // dx, pan dx, drag dx or release velocity
    double b = 0; // dy or pan dy
    qint64 at = 0;
};

struct PagerCase {
    const char* name;
    std::vector<PagerEvent> events;
    int expectedMonth; // month shown afterwards, starting from June 2024
};

// Replays the events on the caller's pager and returns the month alone. That is enough for the
// table, which starts in June and never leaves the year.
int run(MonthPager& p, const std::vector<PagerEvent>& events)
{
    for (const PagerEvent& e : events) {
        switch (e.kind) {
        case PagerEvent::scroll: p.scroll(e.a, e.b, e.at); break;
        case PagerEvent::panStart: p.panStart(); break;
        case PagerEvent::pan: p.panUpdate(e.a, e.b, e.at); break;
        case PagerEvent::panEnd: p.panEnd(); break;
        case PagerEvent::dragStart: p.dragStart(); break;
        case PagerEvent::drag: p.dragUpdate(e.a); break;
        case PagerEvent::dragEnd: p.dragEnd(e.a); break;
        }
    }
    return p.month();
}

// The signs differ by input: a positive scroll shows the next month, while a positive pan or drag
// shows the previous one.
TEST(MonthPager, ScrollPanAndDragTable)
{
    using E = PagerEvent;
    // A scroll turns from 12 on and must clearly exceed its vertical part: 20 against 18 fails, 22
    // passes. The pause ends at exactly 320 ms, and the ignored scroll at 319 does not prolong it.
    // Pans add up to 36, and a mostly vertical one adds nothing, so 20 and 10 stay at 30. For
    // drags, 40 is enough at any speed and 20 needs a fast release. A fling may even outweigh 10
    // in the opposite direction, but not 13.
    const std::vector<PagerCase> cases = {
        {"scroll below the minimum", {{E::scroll, 11.9, 0, 0}}, 6},
        {"scroll at the minimum", {{E::scroll, 12, 0, 0}}, 7},
        {"scroll left", {{E::scroll, -30, 0, 0}}, 5},
        {"scroll not dominant", {{E::scroll, 20, 18, 0}}, 6},
        {"scroll just dominant", {{E::scroll, 22, 18, 0}}, 7},
        {"two scrolls in the pause turn once", {{E::scroll, 20, 0, 0}, {E::scroll, 20, 0, 100}}, 7},
        {"pause ends at 320 ms", {{E::scroll, 20, 0, 0}, {E::scroll, 20, 0, 319}, {E::scroll, 20, 0, 320}}, 8},
        {"third scroll after the pause", {{E::scroll, 20, 0, 0}, {E::scroll, 20, 0, 100}, {E::scroll, 20, 0, 400}}, 8},
        {"one pan of 40 shows the previous month", {{E::panStart}, {E::pan, 40, 0, 0}, {E::panEnd}}, 5},
        {"pans add up to 36", {{E::panStart}, {E::pan, 20, 0, 0}, {E::pan, 20, 0, 10}}, 5},
        {"pans below 36 do nothing", {{E::panStart}, {E::pan, 20, 0, 0}, {E::pan, 15, 0, 10}}, 6},
        {"non-dominant pan is not summed",
         {{E::panStart}, {E::pan, 20, 0, 0}, {E::pan, 20, 30, 5}, {E::pan, 10, 0, 9}},
         6},
        {"fingers left show the next month", {{E::panStart}, {E::pan, -36, 0, 0}}, 7},
        {"pan end resets the sum",
         {{E::panStart}, {E::pan, 20, 0, 0}, {E::panEnd}, {E::panStart}, {E::pan, 20, 0, 5}},
         6},
        {"pan in the scroll pause is ignored", {{E::scroll, 20, 0, 0}, {E::panStart}, {E::pan, 40, 0, 100}}, 7},
        {"pan pause then scroll",
         {{E::panStart}, {E::pan, 40, 0, 0}, {E::scroll, 20, 0, 200}, {E::scroll, 20, 0, 330}},
         6},
        {"drag 20 right fast", {{E::dragStart}, {E::drag, 20}, {E::dragEnd, 300}}, 5},
        {"drag 30 right slowly", {{E::dragStart}, {E::drag, 30}, {E::dragEnd, 10}}, 6},
        {"drag 40 right at any speed", {{E::dragStart}, {E::drag, 40}, {E::dragEnd, -1000}}, 5},
        {"drag 10 left flung right", {{E::dragStart}, {E::drag, -10}, {E::dragEnd, 300}}, 5},
        {"drag 37 left", {{E::dragStart}, {E::drag, -20}, {E::drag, -17}, {E::dragEnd, 0}}, 7},
        {"drag 13 left flung right is too far", {{E::dragStart}, {E::drag, -13}, {E::dragEnd, 300}}, 6},
        {"drag ignores the pause", {{E::scroll, 20, 0, 0}, {E::dragStart}, {E::drag, 40}, {E::dragEnd, 0}}, 6},
        {"drag start resets the distance",
         {{E::dragStart}, {E::drag, 30}, {E::dragStart}, {E::drag, 30}, {E::dragEnd, 0}},
         6},
    };
    const DayBounds bounds = DayBounds::ordered(QDate(2000, 1, 1), QDate(2100, 12, 31));
    for (const PagerCase& c : cases) {
        // A new pager for every case, so no sum or pause carries over from the one before.
        MonthPager p(bounds, 2024, 6);
        EXPECT_EQ(run(p, c.events), c.expectedMonth) << c.name;
    }
}

TEST(MonthPager, BoundsBlockTurnsWithoutStartingThePause)
{
    // Both bounds lie inside a month. Such a month can still be shown, as the turn back to
    // December below confirms.
    const DayBounds bounds = DayBounds::ordered(QDate(2000, 1, 15), QDate(2024, 12, 3));
    MonthPager last(bounds, 2024, 12);
    EXPECT_FALSE(last.canGoNext());
    EXPECT_FALSE(last.scroll(30, 0, 0));
    // A refused turn starts no pause, which is why the scroll back just 1 ms later works.
    EXPECT_FALSE(last.coolingDown(1));
    EXPECT_TRUE(last.scroll(-30, 0, 1));
    EXPECT_EQ(last.month(), 11);
    last.dragStart();
    last.dragUpdate(-40);
    // The drag turns although the scroll before it has just started the pause.
    EXPECT_TRUE(last.dragEnd(0));
    EXPECT_EQ(last.month(), 12);
    last.dragStart();
    last.dragUpdate(-40);
    EXPECT_FALSE(last.dragEnd(0));

    MonthPager first(bounds, 2000, 1);
    EXPECT_FALSE(first.step(-1));
    EXPECT_TRUE(first.step(1));
    // Stepping past December moves to January and raises the year.
    MonthPager dec(DayBounds::ordered({}, {}), 2024, 12);
    EXPECT_TRUE(dec.step(1));
    EXPECT_EQ(dec.year(), 2025);
    EXPECT_EQ(dec.month(), 1);
}

QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

TEST(DateTimePickerState, StartClampsIntoBoundsInEitherOrder)
{
    DateTimePickerState s;
    // Only the date is clamped: 2024-01-01 23:59 becomes 2024-03-10, and the time stays 23:59.
    s.start(dt(2024, 1, 1, 23, 59), dt(2024, 3, 10), dt(2024, 5, 20), DateTimePickerState::DateAndTime, false, false);
    EXPECT_EQ(s.date(), QDate(2024, 3, 10));
    EXPECT_EQ(s.hour(), 23);
    EXPECT_EQ(s.minute(), 59);
    DateTimePickerState r;
    // The same bounds in reverse order must give the same date.
    r.start(dt(2024, 1, 1, 9, 5), dt(2024, 5, 20), dt(2024, 3, 10), DateTimePickerState::DateAndTime, false, false);
    EXPECT_EQ(r.date(), QDate(2024, 3, 10));
    EXPECT_EQ(r.hourInput(), QStringLiteral("09"));
    EXPECT_EQ(r.minuteInput(), QStringLiteral("05"));
    EXPECT_EQ(r.displayedMonth(), 3);
    // The displayed month follows the clamped date, so March is shown, which is also the first
    // month allowed.
    EXPECT_FALSE(r.canGoPrevMonth());
}

TEST(DateTimePickerState, WheelsKeepTheDayInsideTheMonthAndBounds)
{
    DateTimePickerState s;
    s.start(dt(2024, 1, 31), {}, {}, DateTimePickerState::DateAndTime, true, false);
    s.applyDateWheel(2024, 2, 31);
    EXPECT_EQ(s.date(), QDate(2024, 2, 29));
    // The wheels still pass day 29, which 2025 does not have in February, so the day is cut to 28.
    s.applyDateWheel(2025, 2, 29);
    EXPECT_EQ(s.date(), QDate(2025, 2, 28));
    // Both ends count: 2100 - 2000 + 1 = 101.
    EXPECT_EQ(s.lastYear() - s.firstYear() + 1, 101);

    DateTimePickerState b;
    b.start(dt(2024, 4, 1), dt(2024, 3, 10), dt(2024, 5, 20), DateTimePickerState::DateAndTime, true, false);
    EXPECT_FALSE(b.monthEnabled(1));
    EXPECT_FALSE(b.monthEnabled(6));
    EXPECT_TRUE(b.monthEnabled(3));
    // January is outside the bounds, so the wheel lands on the first allowed day and the displayed
    // month moves along with it.
    b.applyDateWheel(2024, 1, 1);
    EXPECT_EQ(b.date(), QDate(2024, 3, 10));
    EXPECT_EQ(b.displayedMonth(), 3);
}

TEST(DateTimePickerState, CalendarTapsSelectInThePagedMonthOnlyInsideBounds)
{
    DateTimePickerState s;
    s.start(dt(2024, 6, 10), dt(2024, 6, 5), dt(2024, 8, 20), DateTimePickerState::DateAndTime, false, false);
    // June 3 lies before the lower bound of June 5, so the tap is ignored and the selection stays.
    s.selectDay(3);
    EXPECT_EQ(s.date(), QDate(2024, 6, 10));
    // Paging alone selects nothing. The following tap is read in the month now shown, which makes
    // it July 15.
    s.stepMonth(1);
    s.selectDay(15);
    EXPECT_EQ(s.date(), QDate(2024, 7, 15));
    EXPECT_FALSE(s.dayEnabled(0));
    s.stepMonth(1);
    EXPECT_FALSE(s.dayEnabled(21));
    EXPECT_FALSE(s.canGoNextMonth());
}

TEST(DateTimePickerState, KeyboardEntryAppliesAtOnceAndRewritesOnCommit)
{
    DateTimePickerState s;
    s.start(dt(2024, 6, 10, 13, 45), {}, {}, DateTimePickerState::DateAndTime, false, true);
    s.toggleMode();
    s.openKeyboardInput();
    // The hour changes on the keystroke, but the text stays as typed. Padding it at once would
    // disturb someone about to type a second digit, so "07" appears only on commit.
    s.typeHour(QStringLiteral("7"));
    EXPECT_EQ(s.hour(), 7);
    EXPECT_EQ(s.hourInput(), QStringLiteral("7"));
    s.commitInputs(true);
    EXPECT_EQ(s.hourInput(), QStringLiteral("07"));
    s.typeHour(QStringLiteral("99"));
    EXPECT_EQ(s.hour(), 23);
    // An empty field leaves the minute alone, and the commit writes the old 45 back into the text.
    s.typeMinute(QString());
    s.commitInputs(true);
    EXPECT_EQ(s.minuteInput(), QStringLiteral("45"));
    s.typeMinute(QStringLiteral("8"));
    // The typed 8 was applied on entry, so confirm returns 23:08 without a commit before it.
    const QVariantMap r = s.confirm();
    EXPECT_EQ(r.value("dateTime").toDateTime(), dt(2024, 6, 10, 23, 8));
    EXPECT_TRUE(r.value("timeDialStyle").toBool());
}

TEST(DateTimePickerState, DialLiftLeadsToMinutesAndMinutesStay)
{
    DateTimePickerState s;
    s.start(dt(2024, 6, 10, 9, 0), {}, {}, DateTimePickerState::TimeOnly, false, true);
    EXPECT_TRUE(s.timeMode());
    // The last argument tells whether the pointer was lifted. A mere move in the dead zone changes
    // neither the hour nor the unit.
    s.dialPointer(104, 104, 208, false); // dead zone
    EXPECT_EQ(s.hour(), 9);
    // Lifting leads on to the minutes even where the point gives no value, and the hour is kept.
    s.dialPointer(104, 104, 208, true);
    EXPECT_TRUE(s.minuteUnit());
    s.dialPointer(atAngle(40, 80).x(), atAngle(40, 80).y(), 208, true);
    EXPECT_EQ(s.minute(), 7);
    EXPECT_TRUE(s.minuteUnit());
    s.setMinuteUnit(false);
    // Without a lift the hour is set to 15 but the dial stays on the hours.
    s.dialPointer(104 + 50, 104, 208, false);
    EXPECT_EQ(s.hour(), 15);
    EXPECT_EQ(s.hourInput(), QStringLiteral("15"));
    EXPECT_FALSE(s.minuteUnit());
}

// The signal carries the date flag first and the time flag second. start sets them to false and
// true, the toggle in the date half flips the first, and the one in the time half flips the
// second, so the reports are true, true and then true, false.
TEST(DateTimePickerState, StyleSwitchReportsBothFlagsInEveryMode)
{
    DateTimePickerState s;
    QSignalSpy spy(&s, &DateTimePickerState::styleChanged);
    s.start(dt(2024, 6, 10), {}, {}, DateTimePickerState::DateOnly, false, true);
    s.toggleStyle();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    s.toggleMode(); // date only: no time half
    EXPECT_FALSE(s.timeMode());
    s.setSelectionMode(DateTimePickerState::TimeOnly);
    EXPECT_TRUE(s.timeMode());
    s.toggleStyle();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(1).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(1).toBool());
    EXPECT_EQ(s.date(), QDate(2024, 6, 10));
}

TEST(DateTimePickerState, TodayPillOnlyInDateOnlyAwayFromToday)
{
    DateTimePickerState s;
    // Set before start, so that the comparison with today does not depend on the clock.
    s.setTodayForTest(QDate(2024, 6, 10));
    s.start(dt(2024, 6, 10), {}, {}, DateTimePickerState::DateOnly, false, false);
    EXPECT_FALSE(s.showsTodayPill());
    s.selectDay(12);
    EXPECT_TRUE(s.showsTodayPill());
    s.stepMonth(3);
    // The calendar was paged on to September, so the jump has to reset the displayed month as well
    // as the date.
    s.jumpToToday();
    EXPECT_EQ(s.date(), QDate(2024, 6, 10));
    EXPECT_EQ(s.displayedMonth(), 6);
}

TEST(DateRangePickerState, StartOrdersClampsAndDefaultsToToday)
{
    DateRangePickerState s;
    s.setTodayForTest(QDate(2030, 1, 1));
    // Both ends are null and fall back to today, 2030-01-01, which is then clamped to the last
    // allowed day.
    s.start({}, {}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(s.startDate(), QDate(2024, 12, 31));
    EXPECT_EQ(s.endDate(), QDate(2024, 12, 31));
    // The ends come in reverse order and are swapped before the texts are built.
    s.start(QDate(2024, 5, 20), QDate(2024, 5, 3), QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(s.startText(), QStringLiteral("2024-05-03"));
    EXPECT_EQ(s.endText(), QStringLiteral("2024-05-20"));
    s.start(QDate(2023, 5, 20), QDate(2024, 5, 3), QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(s.startDate(), QDate(2024, 1, 1));
}

TEST(DateRangePickerState, TapsAndWheelsMoveTheEnds)
{
    const QDate first(2024, 1, 1), last(2024, 12, 31);
    DateRangePickerState s;
    s.start(QDate(2024, 6, 10), QDate(2024, 6, 20), first, last);
    // The start has the focus at first. A tap on 25, after the end on 20, moves both ends there
    // and passes the focus to the end, ready for the second tap.
    s.selectCalendarDay(25);
    EXPECT_EQ(s.startDate(), QDate(2024, 6, 25));
    EXPECT_EQ(s.endDate(), QDate(2024, 6, 25));
    EXPECT_TRUE(s.endFocused());
    s.selectCalendarDay(28);
    EXPECT_EQ(s.endDate(), QDate(2024, 6, 28));

    s.start(QDate(2024, 6, 10), QDate(2024, 6, 20), first, last);
    s.focusEndpoint(true);
    // A tap before the start while the end is focused turns the range round: 5 becomes the start
    // and the old start, 10, the end.
    s.selectCalendarDay(5);
    EXPECT_EQ(s.startDate(), QDate(2024, 6, 5));
    EXPECT_EQ(s.endDate(), QDate(2024, 6, 10));
    EXPECT_TRUE(s.endFocused());

    s.start(QDate(2024, 6, 10), QDate(2024, 6, 20), first, last);
    s.focusEndpoint(true);
    // A wheel does not swap the ends as a tap does. It pulls the other end along, so both become
    // 5.
    s.applyWheelChange(2024, 6, 5);
    EXPECT_EQ(s.startDate(), QDate(2024, 6, 5));
    EXPECT_EQ(s.endDate(), QDate(2024, 6, 5));

    s.start(QDate(2024, 6, 10), QDate(2024, 6, 20), first, last);
    s.applyWheelChange(2024, 6, 25);
    EXPECT_EQ(s.startDate(), QDate(2024, 6, 25));
    EXPECT_EQ(s.endDate(), QDate(2024, 6, 25));
    // Unlike a tap, the wheel leaves the focus where it was, since the same wheel may go on
    // turning.
    EXPECT_FALSE(s.endFocused());

    s.start(QDate(2024, 6, 10), QDate(2024, 8, 20), first, last);
    s.toggleStyle();
    s.focusEndpoint(true);
    // Focusing an end brings its month into view, here August, and switching the style back keeps
    // that month.
    EXPECT_EQ(s.displayedMonth(), 8);
    EXPECT_EQ(s.activeDay(), 20);
    s.toggleStyle();
    EXPECT_EQ(s.displayedMonth(), 8);
}

TEST(DateRangePickerState, BandRunsAcrossMonthEdges)
{
    DateRangePickerState s;
    s.start(QDate(2024, 5, 28), QDate(2024, 6, 3), QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(s.displayedMonth(), 5);
    // Weeks start on Monday, so a month beginning on a Wednesday has two blank cells before it.
    const int blanks = s.leadingBlanks(); // May 2024 starts on a Wednesday
    EXPECT_EQ(blanks, 2);
    // The zero-based column of a day: May 28 gives (2 + 28 - 1) % 7 = 1, a Tuesday, and May 31
    // gives 4, a Friday.
    auto col = [&](int day) { return (blanks + day - 1) % 7; };
    QVariantMap start = s.dayCell(28, col(28));
    EXPECT_EQ(start.value("band").toString(), QStringLiteral("right"));
    EXPECT_FALSE(start.value("roundRight").toBool());
    QVariantMap lastOfMay = s.dayCell(31, col(31));
    // May 31 lies inside the range, so its band is full, but it is rounded on the right because
    // the month's grid ends there.
    EXPECT_EQ(lastOfMay.value("band").toString(), QStringLiteral("full"));
    EXPECT_TRUE(lastOfMay.value("roundRight").toBool());
    s.stepMonth(1);
    // June 1 is likewise rounded on the left, where the band resumes in the new month.
    QVariantMap june1 = s.dayCell(1, (s.leadingBlanks()) % 7);
    EXPECT_TRUE(june1.value("roundLeft").toBool());
    EXPECT_EQ(s.dayCell(3, (s.leadingBlanks() + 2) % 7).value("band").toString(), QStringLiteral("left"));
    s.start(QDate(2024, 6, 10), QDate(2024, 6, 10), QDate(2024, 1, 1), QDate(2024, 12, 31));
    // Start and end on the same day leave nothing to connect, so there is no band.
    EXPECT_EQ(s.dayCell(10, 0).value("band").toString(), QStringLiteral("none"));
}

} // namespace
} // namespace zm::pickers
