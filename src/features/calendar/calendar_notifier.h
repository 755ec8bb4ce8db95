// The calendar page's state. CalendarNotifier holds the month shown (the
// app-wide month offset), the selected day (kept when the month changes and
// clamped to its length), the month's totals, the selected day's header and
// records, and the paging rules: buttons, the page the user swiped to (with
// the syncing-from-page flag, so the listener of the offset does not move the
// pages back), horizontal wheel and trackpad paging limited to one month per
// 320 ms, the month picker and "今天". CalendarPageNotifier is one month page
// of the pager: its cells with their amount lines, dots, today mark and the
// repayment days of the credit cards usable in the current book, computed
// once per month and card set. Nothing is written here.
#pragma once

#include "features/framework/screen_inputs.h"

#include <QList>
#include <QPointF>
#include <QTimer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zm::calendar {

// Page index of month offset 0; page p shows offset p - 12000.
inline constexpr int kCurrentMonthPage = 12000;

// One cell of a month page (day 0: a blank before day 1).
class CalendarCell {
    Q_GADGET
    QML_VALUE_TYPE(calendarCell)
    Q_PROPERTY(int day MEMBER day CONSTANT)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    Q_PROPERTY(bool expense MEMBER expense CONSTANT)
    Q_PROPERTY(bool income MEMBER income CONSTANT)
    Q_PROPERTY(bool dot MEMBER dot CONSTANT)
    Q_PROPERTY(bool today MEMBER today CONSTANT)
    Q_PROPERTY(bool repayment MEMBER repayment CONSTANT)
public:
    int day = 0;
    QString line;
    bool expense = false, income = false, dot = false, today = false, repayment = false;
    friend bool operator==(const CalendarCell&, const CalendarCell&) = default;
};

struct CalendarCellList {
    Q_GADGET
    QML_FOREIGN(QList<zm::calendar::CalendarCell>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::calendar::CalendarCell)
};

// One record of the selected day.
class CalendarDayRecord {
    Q_GADGET
    QML_VALUE_TYPE(calendarDayRecord)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(bool income MEMBER income CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString categoryLabel MEMBER categoryLabel CONSTANT)
    Q_PROPERTY(QString categoryIcon MEMBER categoryIcon CONSTANT)
    Q_PROPERTY(QString parentIcon MEMBER parentIcon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(bool negative MEMBER negative CONSTANT)
public:
    QString id, title, subtitle, amount;
    bool income = false;
    int type = 0, subType = 0;
    QString categoryLabel, categoryIcon, parentIcon, color;
    bool negative = false;
    friend bool operator==(const CalendarDayRecord&, const CalendarDayRecord&) = default;
};

struct CalendarDayRecordList {
    Q_GADGET
    QML_FOREIGN(QList<zm::calendar::CalendarDayRecord>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::calendar::CalendarDayRecord)
};

// The month switcher's title, the month's totals and the selected day's
// header.
class CalendarHeader {
    Q_GADGET
    QML_VALUE_TYPE(calendarHeader)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT) // "2025年3月"
    Q_PROPERTY(QString balance MEMBER balance CONSTANT) // "¥-12.00"
    Q_PROPERTY(QString expense MEMBER expense CONSTANT)
    Q_PROPERTY(QString income MEMBER income CONSTANT)
    Q_PROPERTY(QString dayTitle MEMBER dayTitle CONSTANT) // "2025年3月3日 周一"
    Q_PROPERTY(QString compactDayTitle MEMBER compactDayTitle CONSTANT) // "3月3日 周一"
    Q_PROPERTY(QString dayExpense MEMBER dayExpense CONSTANT) // "支出 ¥12.00", empty for 0
    Q_PROPERTY(QString dayIncome MEMBER dayIncome CONSTANT)
public:
    int year = 0, month = 0;
    QString title, balance, expense, income, dayTitle, compactDayTitle, dayExpense, dayIncome;
    friend bool operator==(const CalendarHeader&, const CalendarHeader&) = default;
};

class CalendarNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int monthOffset READ monthOffset NOTIFY monthChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY monthChanged)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY dayChanged)
    Q_PROPERTY(zm::calendar::CalendarHeader header READ header NOTIFY headerChanged)
    Q_PROPERTY(QList<zm::calendar::CalendarDayRecord> dayRecords READ dayRecords NOTIFY dayChanged)
    Q_PROPERTY(bool dayLoading READ dayLoading NOTIFY dayChanged)
    Q_PROPERTY(QString dayError READ dayError NOTIFY dayChanged)
    Q_PROPERTY(bool coolingDown READ coolingDown NOTIFY cooldownChanged)

public:
    explicit CalendarNotifier(QObject* parent = nullptr);

    int monthOffset() const { return int(m_offset); }
    int currentPage() const { return int(m_offset) + kCurrentMonthPage; }
    int selectedDay() const { return m_selectedDay; }
    CalendarHeader header() const { return m_header; }
    QList<CalendarDayRecord> dayRecords() const { return m_records; }
    bool dayLoading() const { return m_dayLoading; }
    QString dayError() const { return m_dayError; }
    bool coolingDown() const { return m_cooldown; }

    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    // "今天": this month, today's day, page 12000.
    Q_INVOKABLE void resetToToday();
    Q_INVOKABLE void selectDay(int day);
    // The pager reports the page it settled on.
    Q_INVOKABLE void pageChanged(int page);
    // A scroll of (dx, dy) (positive dx: towards later months): one month
    // when |dx| ≥ 18 and |dx| > 1.3 |dy|, outside the cooldown. Answers
    // whether it moved.
    Q_INVOKABLE bool scroll(double dx, double dy);
    // A wheel event: the pixel delta when it carries one, else the angle
    // delta, as a scroll (Qt's deltas point the other way).
    Q_INVOKABLE bool wheel(QPointF pixelDelta, QPointF angleDelta);
    // A trackpad pan of (dx, dy) so far (positive dx: fingers to the right,
    // towards earlier months): one month when |dx| > 48 and |dx| > 1.4 |dy|,
    // outside the cooldown.
    Q_INVOKABLE bool pan(double dx, double dy);
    // A wheel event with a scroll phase (Qt::ScrollPhase: a trackpad
    // gesture): its pixel delta adds to the gesture's total pan since its
    // begin phase, in the fingers' direction (`inverted`: the platform
    // reports natural scrolling), and the total goes through pan(). Momentum
    // after the fingers lift pages nothing. Answers whether it moved.
    Q_INVOKABLE bool trackpadScroll(int phase, QPointF pixelDelta, bool inverted);
    // The picker's choice: the month (year, month) relative to this month.
    Q_INVOKABLE void pickMonth(int year, int month);
    // "/record/new?time=" + 12:00 local of the selected day.
    Q_INVOKABLE QString addForDayLocation() const;
    // The height of a day cell (calendar_grid.h).
    Q_INVOKABLE double cellHeight(bool desktopPane, bool desktopOrTablet, double windowHeight, int rows) const;
    // Rows of the month `offset` months from this one.
    Q_INVOKABLE int rowsOfOffset(int offset) const;

signals:
    void monthChanged();
    void dayChanged();
    void headerChanged();
    void cooldownChanged();
    // The pager should show `page` without animation.
    void jumpToPage(int page);

private:
    void followInputs() override;
    void inputsChanged() override;
    void setOffset(qint64 offset);
    // The selected day clamped to the length of the month `offset` away.
    int clampedDay(qint64 offset) const;
    void startCooldown();
    void rebuildDay();

    qint64 m_offset = 0;
    bool m_offsetKnown = false;
    int m_selectedDay = 1;
    bool m_syncingFromPage = false;
    int m_pagerPage = -1; // the page the pager last reported or was sent to
    bool m_cooldown = false;
    QTimer m_cooldownTimer;
    QPointF m_panTotal; // the running trackpad gesture's pan so far
    CalendarHeader m_header;
    QList<CalendarDayRecord> m_records;
    // The selected day's rows and what they were made from.
    struct DayRows {
        std::optional<CalendarDailySummaries> days;
        int day = 0;
        std::vector<db::RecordCategory> categories;
        std::vector<db::Asset> accounts;
        QList<CalendarDayRecord> rows;
    };
    DayRows m_dayRows;
    bool m_dayLoading = true;
    QString m_dayError;
};

class CalendarPageNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(QList<zm::calendar::CalendarCell> cells READ cells NOTIFY cellsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY cellsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY cellsChanged)
    Q_PROPERTY(QString error READ error NOTIFY cellsChanged)

public:
    explicit CalendarPageNotifier(QObject* parent = nullptr);

    int offset() const { return int(m_offset); }
    void setOffset(int offset);
    QList<CalendarCell> cells() const { return m_cells; }
    int rows() const { return m_rows; }
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    // How many times repayment days were computed in this process (one per
    // month and card set).
    static qint64 repaymentComputations();

signals:
    void offsetChanged();
    void cellsChanged();

private:
    void followInputs() override;
    void inputsChanged() override;

    qint64 m_offset = 0;
    QList<CalendarCell> m_cells;
    int m_rows = 5;
    QString m_error;
};

// The repayment days of (year, month) for the active credit cards usable in
// `bookId` (unbound, or bound to it): creditInfo's days, else extraInfo's.
std::vector<int> repaymentDaysOfCards(const std::vector<db::Asset>& accounts,
                                      const std::vector<db::AssetBook>& bindings, qint64 bookId, int year, int month);

} // namespace zm::calendar
