// The calendar's view models over a ledger file: the selected day across
// months, wheel and pan paging with the cooldown, the picker and "今天", the
// new-record location of a day, the day lines of a page and the repayment
// days of the cards usable in the book.
#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "domain/ledger/account_codes.h"
#include "features/calendar/calendar_grid.h"
#include "features/calendar/calendar_notifier.h"
#include "features/framework/calendar_months_ahead.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::calendar;
namespace {

// Runs the event loop for `ms` (the cooldown timer is what is checked).
void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class CalendarNotifierTest : public ::testing::Test {
protected:
    CalendarNotifierTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~CalendarNotifierTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }
    qint64 offset() { return await(container.read(calendarMonthOffsetProvider)); }
    bool settledOn(CalendarNotifier& vm, qint64 want)
    {
        return waitUntil([&] { return vm.monthOffset() == want && vm.header().title != QString(); });
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("calendar.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

} // namespace

TEST_F(CalendarNotifierTest, SelectedDayIsClampedToEachMonthAndKept)
{
    CalendarNotifier vm;
    vm.setContainer(&container);
    vm.pickMonth(2025, 1);
    ASSERT_TRUE(waitUntil([&] { return vm.header().title == QStringLiteral("2025年1月"); }));
    vm.selectDay(31);
    EXPECT_EQ(vm.selectedDay(), 31);
    vm.pickMonth(2025, 4);
    EXPECT_EQ(vm.selectedDay(), 30);
    ASSERT_TRUE(waitUntil([&] { return vm.header().title == QStringLiteral("2025年4月"); }));
    EXPECT_EQ(vm.header().dayTitle, QStringLiteral("2025年4月30日 周三"));
    EXPECT_EQ(vm.header().compactDayTitle, QStringLiteral("4月30日 周三"));
    vm.pickMonth(2025, 5);
    EXPECT_EQ(vm.selectedDay(), 30);
    // The shell's period shortcuts move the offset; the day is only clamped.
    MonthOffset::previous(container, calendarMonthOffsetProvider);
    ASSERT_TRUE(waitUntil([&] { return vm.header().title == QStringLiteral("2025年4月"); }));
    EXPECT_EQ(vm.selectedDay(), 30);
    // A swipe to February: the day follows, the pager is not sent anywhere.
    QSignalSpy jumps(&vm, &CalendarNotifier::jumpToPage);
    vm.pageChanged(vm.currentPage() - 2);
    EXPECT_EQ(vm.selectedDay(), 28);
    ASSERT_TRUE(waitUntil([&] { return vm.header().title == QStringLiteral("2025年2月"); }));
    EXPECT_EQ(jumps.count(), 0);
    // A button press while the pager sits on February sends it along.
    vm.nextMonth();
    ASSERT_TRUE(waitUntil([&] { return jumps.count() == 1; }));
    EXPECT_EQ(jumps.at(0).at(0).toInt(), vm.currentPage());
}

TEST_F(CalendarNotifierTest, WheelAndPanPageOneMonthPerCooldown)
{
    CalendarNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(settledOn(vm, 0));
    EXPECT_FALSE(vm.scroll(17, 0));
    EXPECT_FALSE(vm.scroll(40, 31)); // not horizontal enough: 40 < 1.3 × 31
    EXPECT_TRUE(vm.scroll(18, 13));
    EXPECT_EQ(offset(), 1);
    spinFor(100);
    EXPECT_FALSE(vm.scroll(18, 13));
    spinFor(300); // 400 ms after the first
    EXPECT_TRUE(vm.scroll(-18, 13));
    EXPECT_EQ(offset(), 0);
    spinFor(340);
    // Qt's wheel deltas point the other way; the pixel delta wins when present.
    EXPECT_TRUE(vm.wheel(QPointF(-30, 0), QPointF(120, 0)));
    EXPECT_EQ(offset(), 1);
    spinFor(340);
    EXPECT_FALSE(vm.pan(48, 0));
    EXPECT_FALSE(vm.pan(60, 50)); // 60 < 1.4 × 50
    EXPECT_TRUE(vm.pan(49, 30));
    EXPECT_EQ(offset(), 0);
    EXPECT_FALSE(vm.pan(-200, 0));
    spinFor(340);
    EXPECT_TRUE(vm.pan(-200, 0));
    EXPECT_EQ(offset(), 1);
}

// A trackpad's phased wheel events: the total since the begin phase is the
// pan, in the fingers' direction, so small updates add up to one month.
TEST_F(CalendarNotifierTest, TrackpadGestureAddsUpToAPan)
{
    CalendarNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(settledOn(vm, 0));
    // Natural scrolling: the deltas follow the fingers; right is earlier.
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollBegin, QPointF(20, 5), true));
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollUpdate, QPointF(28, 5), true)); // 48 in all
    EXPECT_TRUE(vm.trackpadScroll(Qt::ScrollUpdate, QPointF(1, 20), true)); // 49 against 30
    EXPECT_EQ(offset(), -1);
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollUpdate, QPointF(100, 0), true)); // cooling down
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollEnd, QPointF(), true));
    spinFor(340);
    // A new gesture starts from nothing; momentum pages nothing.
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollBegin, QPointF(30, 0), true));
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollMomentum, QPointF(300, 0), true));
    EXPECT_EQ(offset(), -1);
    // Not inverted: the deltas point against the fingers (fingers left, later).
    EXPECT_FALSE(vm.trackpadScroll(Qt::ScrollBegin, QPointF(25, 0), false));
    EXPECT_TRUE(vm.trackpadScroll(Qt::ScrollUpdate, QPointF(25, 0), false));
    EXPECT_EQ(offset(), 0);
}

TEST_F(CalendarNotifierTest, PickerTodayAndTheNewRecordTime)
{
    CalendarNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(settledOn(vm, 0));
    const QDate today = QDate::currentDate();
    vm.pickMonth(today.year() - 2, today.month());
    EXPECT_EQ(offset(), -24);
    vm.pickMonth(today.year(), today.month());
    EXPECT_EQ(offset(), 0);
    ASSERT_TRUE(settledOn(vm, 0));

    // "今天" on this month keeps page 12000 and selects today.
    vm.pageChanged(kCurrentMonthPage);
    vm.selectDay(today.day() == 1 ? 2 : 1);
    QSignalSpy jumps(&vm, &CalendarNotifier::jumpToPage);
    vm.resetToToday();
    EXPECT_EQ(vm.selectedDay(), today.day());
    EXPECT_EQ(vm.currentPage(), kCurrentMonthPage);
    EXPECT_EQ(jumps.count(), 0);

    for (const char* tz : {"Asia/Shanghai", "Europe/Berlin"}) {
        const ScopedTimeZone zone(tz);
        vm.pickMonth(2025, 3);
        ASSERT_TRUE(waitUntil([&] { return vm.header().title == QStringLiteral("2025年3月"); }));
        vm.selectDay(3);
        EXPECT_EQ(vm.addForDayLocation(), QStringLiteral("/record/new?time=%1").arg(localMs(2025, 3, 3, 12))) << tz;
    }
    // The narrow form in a window 480 high: never below 42 (nor undefined).
    EXPECT_DOUBLE_EQ(vm.cellHeight(false, false, 480, 6), 42);
}

TEST_F(CalendarNotifierTest, PageLinesAndRepaymentBadges)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const auto at = [&](int day) { return QDateTime(first.addDays(day - 1), QTime(10, 0)).toMSecsSinceEpoch(); };
    struct Ids {
        qint64 book2;
        qint64 cash;
    };
    const Ids ids = buildLedger(database, [&](LedgerBuilder& b) {
        Ids out;
        out.book2 = b.book(QStringLiteral("二号"));
        out.cash = b.account(QStringLiteral("现金"), 100000);
        b.expense(out.cash, 12000, at(2));
        b.income(out.cash, 5000, at(2));
        b.income(out.cash, 5000, at(3));
        b.expense(out.cash, 0, at(4));
        b.creditCard(QStringLiteral("招行信用卡"), {.billDay = 25, .repaymentDay = 10});
        return out;
    });
    CalendarPageNotifier page;
    page.setContainer(&container);
    page.setOffset(0);
    ASSERT_TRUE(waitUntil([&] { return page.cells().size() > 5 && page.cells().last().day == first.daysInMonth(); }));
    ASSERT_TRUE(waitUntil([&] {
        const int blanks = leadingBlanks(first.dayOfWeek());
        return page.cells().at(blanks + 1).line == QStringLiteral("-120.00");
    }));
    const int blanks = leadingBlanks(first.dayOfWeek());
    const QList<CalendarCell> cells = page.cells();
    EXPECT_TRUE(cells.at(blanks + 1).expense);
    EXPECT_EQ(cells.at(blanks + 2).line, QStringLiteral("+50.00"));
    EXPECT_TRUE(cells.at(blanks + 2).income);
    EXPECT_TRUE(cells.at(blanks + 3).dot);
    EXPECT_TRUE(cells.at(blanks + 9).repayment);
    EXPECT_EQ(cells.at(blanks + today.day() - 1).today, true);
    EXPECT_EQ(page.rows(), rowCountForMonth(first.dayOfWeek(), first.daysInMonth()));
    (void)ids;
}

// The selected day's rows and the month's totals come from one read of the
// month; the rows are made again whenever a record of the day, a category
// they name or the selected day changes.
TEST_F(CalendarNotifierTest, DayRowsFollowRecordsCategoriesAndTheSelectedDay)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const auto at = [&](int day, int hour) {
        return QDateTime(first.addDays(day - 1), QTime(hour, 0)).toMSecsSinceEpoch();
    };
    struct Ids {
        qint64 cash;
        qint64 lunch;
    };
    const Ids ids = buildLedger(database, [&](LedgerBuilder& b) {
        Ids out;
        out.cash = b.account(QStringLiteral("现金"), 100000);
        out.lunch = b.category(ledger::kDefaultBookId, QStringLiteral("午餐"));
        b.expense(out.cash, 1250, at(5, 12), {.categoryId = out.lunch});
        b.income(out.cash, 800, at(6, 9));
        return out;
    });
    CalendarNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(settledOn(vm, 0));
    vm.selectDay(5);
    ASSERT_TRUE(waitUntil([&] { return vm.dayRecords().size() == 1; }));
    EXPECT_EQ(vm.dayRecords().front().categoryLabel, QStringLiteral("午餐"));
    EXPECT_EQ(vm.header().expense, QStringLiteral("¥12.50"));
    EXPECT_EQ(vm.header().income, QStringLiteral("¥8.00"));

    await(database->write([&](db::Connection& c) {
        runCommandIn(
            c, kBuilderNow, QStringLiteral("rename"),
            catalog::CatalogService::updateCategoryCommand(ids.lunch, QStringLiteral("早餐"), QString(), std::nullopt));
        return 0;
    }));
    ASSERT_TRUE(waitUntil([&] { return vm.dayRecords().front().categoryLabel == QStringLiteral("早餐"); }));

    buildLedger(database, [&](LedgerBuilder& b) { b.expense(ids.cash, 300, at(5, 8), {.categoryId = ids.lunch}); });
    ASSERT_TRUE(waitUntil([&] { return vm.dayRecords().size() == 2; }));
    EXPECT_EQ(vm.header().expense, QStringLiteral("¥15.50"));
    EXPECT_EQ(vm.header().dayExpense, QStringLiteral("支出 ¥15.50"));

    vm.selectDay(6);
    ASSERT_EQ(vm.dayRecords().size(), 1);
    EXPECT_TRUE(vm.dayRecords().front().income);
    vm.selectDay(7);
    EXPECT_TRUE(vm.dayRecords().isEmpty());
    vm.selectDay(5);
    EXPECT_EQ(vm.dayRecords().size(), 2);
}

// The months beside the one shown are read ahead: a step to one shows the
// days read for it, which then follow later writes; a write after such a
// read leaves it unused, so the step shows the write.
TEST_F(CalendarNotifierTest, MonthsReadAheadShowAtAStepUnlessAWriteCameSince)
{
    const QDate first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const QDate next = first.addMonths(1), before = first.addMonths(-1);
    const auto at = [](QDate month, int day) {
        return QDateTime(month.addDays(day - 1), QTime(10, 0)).toMSecsSinceEpoch();
    };
    const stats::CalendarMonth nextMonth = stats::CalendarMonth::of(next.year(), next.month());
    const stats::CalendarMonth monthBefore = stats::CalendarMonth::of(before.year(), before.month());
    const qint64 cash = buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 id = b.account(QStringLiteral("现金"), 100000);
        b.expense(id, 12000, at(next, 2));
        b.expense(id, 3000, at(before, 3));
        return id;
    });
    // The line of `day` on the page of `offset`, once the page has its days.
    const auto lineOf = [&](CalendarPageNotifier& page, const QDate& month, int day) {
        const int cell = leadingBlanks(month.dayOfWeek()) + day - 1;
        return page.cells().size() > cell ? page.cells().at(cell).line : QString();
    };
    CalendarNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(settledOn(vm, 0));
    const std::shared_ptr<CalendarMonthsAhead> ahead = await(container.read(calendarMonthsAheadProvider));
    ASSERT_TRUE(waitUntil([&] {
        return ahead->holds(ledger::kDefaultBookId, nextMonth) && ahead->holds(ledger::kDefaultBookId, monthBefore);
    }));

    vm.nextMonth();
    CalendarPageNotifier page;
    page.setContainer(&container);
    page.setOffset(1);
    ASSERT_TRUE(waitUntil([&] { return lineOf(page, next, 2) == QStringLiteral("-120.00") && container.isIdle(); }));
    EXPECT_EQ(ahead->handedOver(), 1);
    buildLedger(database, [&](LedgerBuilder& b) { b.expense(cash, 500, at(next, 2)); });
    EXPECT_TRUE(waitUntil([&] { return lineOf(page, next, 2) == QStringLiteral("-125.00"); }));

    // The month before was read before that write: its step reads it again.
    buildLedger(database, [&](LedgerBuilder& b) { b.expense(cash, 500, at(before, 3)); });
    vm.pickMonth(before.year(), before.month());
    CalendarPageNotifier pageBefore;
    pageBefore.setContainer(&container);
    pageBefore.setOffset(-1);
    EXPECT_TRUE(
        waitUntil([&] { return lineOf(pageBefore, before, 3) == QStringLiteral("-35.00") && container.isIdle(); }));
    EXPECT_EQ(ahead->handedOver(), 1);
}

TEST(CalendarRepaymentTest, CardsUsableInTheBookGiveTheirDays)
{
    const auto card = [](qint64 id, std::optional<QString> credit, std::optional<QString> extra = {},
                         qint64 status = ledger::kAccountActive) {
        db::Asset a{};
        a.id = id;
        a.type = ledger::kCreditAccountType;
        a.status = status;
        a.creditInfo = std::move(credit);
        a.extraInfo = std::move(extra);
        return a;
    };
    const std::vector<db::Asset> accounts = {
        card(1, QStringLiteral(R"({"repayment_day":5})")),
        card(2, QStringLiteral(R"({"repayment_day":9})")),
        card(3, QStringLiteral(R"({"repayment_day":12})"), {}, ledger::kAccountHidden),
        card(4, QStringLiteral(R"({"repayment_day":-1})"), QStringLiteral(R"({"repayment_day":20})")),
        card(5, QStringLiteral(R"({"repayment_day":7})"), QStringLiteral(R"({"repayment_day":22})")),
    };
    const std::vector<db::AssetBook> bindings = {{2, 2}};
    // The cache of computed days lives for the whole process: each run of
    // this test (--gtest_repeat) asks for a month no earlier run has asked for.
    static int run = 0;
    const int year = 2031 + run++;
    const qint64 before = CalendarPageNotifier::repaymentComputations();
    // Book 1: card 2 is bound to book 2 only, card 3 is hidden, card 4 falls
    // back to its side data, card 5 has its own day.
    EXPECT_EQ(repaymentDaysOfCards(accounts, bindings, 1, year, 3), (std::vector<int>{5, 7, 20}));
    EXPECT_EQ(repaymentDaysOfCards(accounts, bindings, 2, year, 3), (std::vector<int>{5, 7, 9, 20}));
    EXPECT_EQ(CalendarPageNotifier::repaymentComputations(), before + 2);
    // The same month and card set again: nothing computed.
    EXPECT_EQ(repaymentDaysOfCards(accounts, bindings, 1, year, 3), (std::vector<int>{5, 7, 20}));
    EXPECT_EQ(CalendarPageNotifier::repaymentComputations(), before + 2);
}

} // namespace zm::test
