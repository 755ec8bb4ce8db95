/*
 * Drives the calendar page: one view model keeps the selected day, the header and that day's rows,
 * another fills the cells of a single month page. A change of month is written to the shared
 * offset provider and comes back through inputsChanged, which clamps the day, moves the pager and
 * rebuilds the day. Wheel, pan and trackpad input end in the same month steps and share one
 * cooldown. Rebuilt rows, headers and cells are compared with the stored ones, and a signal goes
 * out on a difference. Repayment days come from a process-wide cache behind a mutex.
 */
#include "features/calendar/calendar_notifier.h"

#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_labels.h"
#include "domain/stats/calendar_month.h"
#include "domain/stats/category_stats.h"
#include "features/calendar/calendar_grid.h"
#include "ui/kit/display_format.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace zm::calendar {

namespace {

const QString kWeekdays[] = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                             QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                             QStringLiteral("周日")};

// Goes up once per computation and not per call, so an answer from the cache leaves it as it is.
// It is atomic because it is changed outside the cache's lock.
std::atomic<qint64> s_repaymentComputations{0};

// Repayment days already computed, by month and card set (the cards' ids and
// settings texts); a new card set or a changed setting is a new key.
struct RepaymentCache {
    std::mutex mutex;
    std::map<QString, std::vector<int>> byKey;
};
RepaymentCache& repaymentCache()
{
    static RepaymentCache cache;
    return cache;
}

// Picks the active credit accounts that count in a book. The result points into `accounts`, which
// must outlive it unchanged.
std::vector<const db::Asset*> cardsInBook(const std::vector<db::Asset>& accounts,
                                          const std::vector<db::AssetBook>& bindings, qint64 bookId)
{
    QHash<qint64, QSet<qint64>> boundTo;
    for (const db::AssetBook& b : bindings)
        boundTo[b.assetId].insert(b.bookId);
    std::vector<const db::Asset*> out;
    for (const db::Asset& a : accounts) {
        if (a.type != ledger::kCreditAccountType || a.status != ledger::kAccountActive)
            continue;
        const auto it = boundTo.constFind(a.id);
        // An account without any binding counts in every book. A card bound to books 2 and 3 is
        // skipped for book 1, while an unbound card is kept.
        if (it != boundTo.constEnd() && !it->contains(bookId))
            continue;
        out.push_back(&a);
    }
    return out;
}

std::vector<int> computeRepaymentDays(const std::vector<const db::Asset*>& cards, int year, int month)
{
    std::set<int> days;
    for (const db::Asset* card : cards) {
        std::vector<int> own = stats::parseRepaymentDays(card->creditInfo, year, month);
        // The extra info is a fallback for a card whose credit info yields no day; the two are not
        // merged.
        if (own.empty())
            own = stats::parseRepaymentDays(card->extraInfo, year, month);
        days.insert(own.begin(), own.end());
    }
    // The set leaves the days ascending and without duplicates, which the binary search in the
    // month page relies on. Cards due on 20, 5 and 5 give {5, 20}.
    return {days.begin(), days.end()};
}

QString moneyText(const BigInt& minor) { return QStringLiteral("¥") + ui::formatMinor(minor); }

// The rows of one day's records, labelled with the book's categories and the
// accounts.
QList<CalendarDayRecord> dayRowsOf(const std::vector<ledger::LabelledEntry>& records,
                                   const std::vector<db::RecordCategory>& cats, const std::vector<db::Asset>& accounts)
{
    QList<CalendarDayRecord> rows;
    std::vector<stats::CategoryMeta> metas;
    QHash<qint64, const db::RecordCategory*> byId;
    for (const db::RecordCategory& cat : cats) {
        metas.push_back(stats::categoryMetaOf(cat));
        // Points into `cats`, which stays unchanged during this call; the rows copy the texts, so
        // no pointer leaves it.
        byId.insert(cat.id, &cat);
    }
    std::vector<ledger::LabelAccount> labelAccounts;
    for (const db::Asset& a : accounts)
        labelAccounts.push_back(ledger::labelAccountOf(a));
    for (const ledger::LabelledEntry& record : records) {
        const ledger::LedgerEntry& r = record.entry;
        const ledger::RecordLabel label = ledger::recordLabel(r, record.advance, metas, labelAccounts);
        // A record without a category (-1) and one whose category is not in the list both get null
        // here, and so an empty category label and icon.
        const db::RecordCategory* cat = r.recordCatId == -1 ? nullptr : byId.value(r.recordCatId, nullptr);
        const db::RecordCategory* parent =
            cat && cat->parentCatId != -1 ? byId.value(cat->parentCatId, nullptr) : nullptr;
        CalendarDayRecord row;
        row.id = r.recordId;
        row.title = label.title;
        row.subtitle = label.subtitle;
        row.amount = label.amountText;
        row.income = r.type == ledger::RecordType::income;
        row.type = int(ledger::recordTypeCode(r.type));
        row.subType = int(r.subType);
        row.categoryLabel = !cat ? QString() : parent ? parent->name + QStringLiteral(" · ") + cat->name : cat->name;
        row.categoryIcon = cat ? cat->icon : QString();
        row.parentIcon = parent ? parent->icon : QString();
        QString fill = cat ? cat->colorFill.value_or(QString()).trimmed() : QString();
        // A blank colour counts as none, so a subcategory without its own takes its parent's; with
        // neither, the colour stays empty.
        if (fill.isEmpty() && parent)
            fill = parent->colorFill.value_or(QString()).trimmed();
        row.color = fill;
        row.negative =
            (r.type == ledger::RecordType::expense || r.type == ledger::RecordType::income) && r.moneyMinor.sign() < 0;
        rows << row;
    }
    return rows;
}

} // namespace

// Chooses the book's cards first and keys the cache on them. The book id is not part of the key,
// since the days depend on the chosen cards alone: two books with the same cards in the same order
// share one entry.
std::vector<int> repaymentDaysOfCards(const std::vector<db::Asset>& accounts,
                                      const std::vector<db::AssetBook>& bindings, qint64 bookId, int year, int month)
{
    const std::vector<const db::Asset*> cards = cardsInBook(accounts, bindings, bookId);
    QString key = QStringLiteral("%1-%2").arg(year).arg(month);
    for (const db::Asset* c : cards)
        key += QStringLiteral("|%1:%2:%3")
                   .arg(c->id)
                   .arg(c->creditInfo.value_or(QString()), c->extraInfo.value_or(QString()));
    RepaymentCache& cache = repaymentCache();
    {
        // The lock covers the lookup and not the computation. Two threads that miss together both
        // compute the same days, and emplace keeps the first entry.
        std::lock_guard lock(cache.mutex);
        const auto it = cache.byKey.find(key);
        if (it != cache.byKey.end())
            return it->second;
    }
    std::vector<int> days = computeRepaymentDays(cards, year, month);
    s_repaymentComputations.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(cache.mutex);
    // Limits the growth that each changed card setting or visited month adds: once 513 entries are
    // held, the next new key empties the map before it is stored. Results are returned by value,
    // so callers are not affected.
    if (cache.byKey.size() > 512)
        cache.byKey.clear();
    cache.byKey.emplace(key, days);
    return days;
}

// ---- the page ----------------------------------------------------------------------------------

CalendarNotifier::CalendarNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    m_cooldownTimer.setSingleShot(true);
    m_cooldownTimer.setInterval(320);
    connect(&m_cooldownTimer, &QTimer::timeout, this, [this] {
        m_cooldown = false;
        emit cooldownChanged();
    });
    // The provider inputs are not followed yet at construction, so the system date gives the first
    // selected day.
    m_selectedDay = QDate::currentDate().day();
}

void CalendarNotifier::followInputs()
{
    inputs().follow(calendarMonthOffsetProvider);
    inputs().follow(calendarCurrentMonthProvider);
    inputs().follow(calendarDailySummariesProvider);
    inputs().follow(calendarMonthSummaryProvider);
    inputs().follow(assetsProvider);
}

// Fits the selected day into the month at `offset` without storing it: day 31 becomes 30 in a
// 30-day month. The month number may leave 1 to 12 (November with offset 3 is 14) and goes to
// CalendarMonth::of as it is, which has to carry it into the year.
int CalendarNotifier::clampedDay(qint64 offset) const
{
    const QDate today = inputs().localDate().isValid() ? inputs().localDate() : QDate::currentDate();
    const stats::CalendarMonth m = stats::CalendarMonth::of(today.year(), today.month() + int(offset));
    return std::clamp(m_selectedDay, 1, m.dayCount());
}

// The listener of the month offset: clamps the day, and moves the pager
// unless the change came from it.
void CalendarNotifier::inputsChanged()
{
    const std::optional<qint64> offset = inputs().valueOf(calendarMonthOffsetProvider);
    // The first offset read counts as a change even when it equals the initial m_offset, so the
    // day is clamped and the pager placed once at the start.
    if (offset && (!m_offsetKnown || *offset != m_offset)) {
        const bool first = !m_offsetKnown;
        m_offset = *offset;
        m_offsetKnown = true;
        const int day = clampedDay(m_offset);
        if (day != m_selectedDay) {
            m_selectedDay = day;
            emit dayChanged();
        }
        emit monthChanged();
        // A change the pager made is where the pager already is; a pager
        // made before the offset was read starts at page 12000.
        if (!m_syncingFromPage && (first || currentPage() != m_pagerPage)) {
            m_pagerPage = currentPage();
            emit jumpToPage(m_pagerPage);
        }
    }
    // Runs for any changed input and not just the offset, because new summaries, categories or
    // accounts change the day's rows too.
    rebuildDay();
}

void CalendarNotifier::rebuildDay()
{
    const qint64 book = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    // The category provider depends on the current book, so it is followed here under a fixed name
    // on each rebuild and not once in followInputs.
    inputs().followMember(QStringLiteral("calendarCategories"), categoriesProvider(book));
    // Starts from the last header, so the titles and month totals stay on screen while their
    // inputs have no value.
    CalendarHeader h = m_header;
    if (const auto month = inputs().valueOf(calendarCurrentMonthProvider)) {
        h.year = month->year;
        h.month = month->month;
        h.title = QStringLiteral("%1年%2月").arg(month->year).arg(month->month);
        // The day is clamped again against the month at hand. An invalid date, such as 31 April,
        // would have dayOfWeek 0 and index kWeekdays at -1.
        const QDate date(month->year, month->month, std::clamp(m_selectedDay, 1, month->dayCount()));
        const QString weekday = kWeekdays[date.dayOfWeek() - 1];
        h.dayTitle = QStringLiteral("%1年%2月%3日 ").arg(date.year()).arg(date.month()).arg(date.day()) + weekday;
        h.compactDayTitle = QStringLiteral("%1月%2日 ").arg(date.month()).arg(date.day()) + weekday;
    }
    fw::ProviderContainer* c = container();
    // The value alone cannot tell loading from failure, so the snapshot is read for its status and
    // error message.
    const fw::ProviderSnapshot days = c ? c->snapshot(calendarDailySummariesProvider, false) : fw::ProviderSnapshot();
    QList<CalendarDayRecord> records;
    const std::optional<CalendarDailySummaries> summaries = inputs().valueOf(calendarDailySummariesProvider);
    // The totals of the days shown (so that they never lag behind the day's
    // rows), else the month's summary; they keep their last value while
    // they reload or fail.
    const std::optional<ledger::IncomeExpense> totals =
        summaries ? std::optional(summaries->monthTotals()) : inputs().valueOf(calendarMonthSummaryProvider);
    if (totals) {
        h.balance = moneyText(totals->balance());
        h.expense = moneyText(totals->expenseSumMinor);
        h.income = moneyText(totals->incomeSumMinor);
    } else if (h.balance.isEmpty()) {
        // Nothing has been shown yet, so all three amounts start as zero instead of blank.
        h.balance = h.expense = h.income = moneyText(0);
    }
    // Unlike the month totals, the day's amounts are cleared on every rebuild; a day without
    // records, or with a zero sum, shows no text.
    h.dayExpense.clear();
    h.dayIncome.clear();
    if (summaries) {
        const auto it = summaries->find(m_selectedDay);
        if (it != summaries->end()) {
            const ledger::IncomeExpense& t = it->second.totals;
            if (t.expenseSumMinor != 0)
                h.dayExpense = QStringLiteral("支出 ") + ui::formatCurrencyMinor(t.expenseSumMinor);
            if (t.incomeSumMinor != 0)
                h.dayIncome = QStringLiteral("收入 ") + ui::formatCurrencyMinor(t.incomeSumMinor);
            std::vector<db::RecordCategory> cats =
                inputs().valueOf(categoriesProvider(book)).value_or(std::vector<db::RecordCategory>());
            std::vector<db::Asset> accounts = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>());
            // The rows are made again only when what they show changed.
            DayRows& memo = m_dayRows;
            if (!memo.days || !memo.days->sameValue(*summaries) || memo.day != m_selectedDay || memo.categories != cats
                || memo.accounts != accounts) {
                // The rows must be made before the categories and accounts are moved into the
                // memo, since the moves leave the locals without their contents.
                memo.rows = dayRowsOf(it->second.records, cats, accounts);
                memo.days = summaries;
                memo.day = m_selectedDay;
                memo.categories = std::move(cats);
                memo.accounts = std::move(accounts);
            }
            records = memo.rows;
        }
    }
    // Summaries kept from before a reload count as loaded, so the spinner state applies only when
    // there is neither a value nor an error.
    const bool loading = !summaries && days.status != fw::ProviderStatus::error;
    const QString error = days.status == fw::ProviderStatus::error ? days.errorMessage : QString();
    if (records != m_records || loading != m_dayLoading || error != m_dayError) {
        m_records = std::move(records);
        m_dayLoading = loading;
        m_dayError = error;
        emit dayChanged();
    }
    if (!(h == m_header)) {
        m_header = h;
        emit headerChanged();
    }
}

// Only writes the provider; m_offset follows when the change comes back through inputsChanged.
// Without a container nothing happens.
void CalendarNotifier::setOffset(qint64 offset)
{
    if (fw::ProviderContainer* c = container())
        c->setState(calendarMonthOffsetProvider, offset);
}

void CalendarNotifier::previousMonth()
{
    if (fw::ProviderContainer* c = container())
        MonthOffset::previous(*c, calendarMonthOffsetProvider);
}

void CalendarNotifier::nextMonth()
{
    if (fw::ProviderContainer* c = container())
        MonthOffset::next(*c, calendarMonthOffsetProvider);
}

void CalendarNotifier::resetToToday()
{
    if (fw::ProviderContainer* c = container())
        MonthOffset::reset(*c, calendarMonthOffsetProvider);
    // Changing the day alone touches no provider, so no input change would follow and the day has
    // to be rebuilt here.
    const QDate today = inputs().localDate().isValid() ? inputs().localDate() : QDate::currentDate();
    if (m_selectedDay != today.day()) {
        m_selectedDay = today.day();
        emit dayChanged();
        rebuildDay();
    }
    // Skipped when the offset's listener has already brought the pager to this page. It still
    // covers a pager that stands elsewhere while the offset was 0 all along.
    if (m_pagerPage != kCurrentMonthPage) {
        m_pagerPage = kCurrentMonthPage;
        emit jumpToPage(kCurrentMonthPage);
    }
}

void CalendarNotifier::selectDay(int day)
{
    const int next = std::clamp(day, 1, 31);
    if (next == m_selectedDay)
        return;
    m_selectedDay = next;
    // clampedDay reads m_selectedDay, so the new day is stored first and then cut to the month: 31
    // picked in a 30-day month selects 30.
    m_selectedDay = clampedDay(m_offset);
    emit dayChanged();
    rebuildDay();
}

void CalendarNotifier::pageChanged(int page)
{
    // Stored before the offset changes, so the listener compares against the page where the pager
    // already stands.
    m_pagerPage = page;
    const qint64 offset = qint64(page) - kCurrentMonthPage;
    const int day = clampedDay(offset);
    if (day != m_selectedDay) {
        m_selectedDay = day;
        emit dayChanged();
    }
    if (offset != m_offset) {
        // The flag keeps inputsChanged from sending the pager a jump while it reports its own
        // move, and is cleared as soon as the offset is written.
        m_syncingFromPage = true;
        setOffset(offset);
        m_syncingFromPage = false;
    }
}

void CalendarNotifier::startCooldown()
{
    m_cooldown = true;
    m_cooldownTimer.start();
    emit cooldownChanged();
}

// Turns one month per accepted scroll and answers whether it did. The movement must reach 18 and
// be clearly horizontal: 20 across passes with 10 down (limit 13) but not with 16 down (limit
// 20.8).
bool CalendarNotifier::scroll(double dx, double dy)
{
    if (m_cooldown)
        return false;
    if (std::abs(dx) < 18 || std::abs(dx) <= 1.3 * std::abs(dy))
        return false;
    startCooldown();
    if (dx > 0)
        nextMonth();
    else
        previousMonth();
    return true;
}

bool CalendarNotifier::wheel(QPointF pixelDelta, QPointF angleDelta)
{
    // Pixel deltas win when the device gives them. Both axes change sign for scroll, so an angle
    // delta of -120 across becomes 120 and goes to the next month.
    const QPointF d = pixelDelta.isNull() ? angleDelta : pixelDelta;
    return scroll(-d.x(), -d.y());
}

// Here dx follows the fingers, so a drag to the right brings the previous month, the reverse of
// scroll. It must exceed 48 and 1.4 times the vertical part: 60 passes with 40 down (limit 56) but
// not with 45 (limit 63).
bool CalendarNotifier::pan(double dx, double dy)
{
    if (m_cooldown)
        return false;
    if (std::abs(dx) <= 48 || std::abs(dx) <= 1.4 * std::abs(dy))
        return false;
    startCooldown();
    if (dx > 0)
        previousMonth();
    else
        nextMonth();
    return true;
}

bool CalendarNotifier::trackpadScroll(int phase, QPointF pixelDelta, bool inverted)
{
    // Updates add up from the start of the gesture, so five moves of 10 pass the limit of 48 on
    // the fifth. Momentum after the fingers lift clears the total and turns no page.
    switch (Qt::ScrollPhase(phase)) {
    case Qt::ScrollBegin: m_panTotal = {}; break;
    case Qt::ScrollUpdate: break;
    case Qt::ScrollEnd:
    case Qt::ScrollMomentum:
    case Qt::NoScrollPhase: m_panTotal = {}; return false;
    }
    // Qt's deltas point against the fingers unless the platform inverts them.
    m_panTotal += inverted ? pixelDelta : -pixelDelta;
    return pan(m_panTotal.x(), m_panTotal.y());
}

void CalendarNotifier::pickMonth(int year, int month)
{
    const QDate today = inputs().localDate().isValid() ? inputs().localDate() : QDate::currentDate();
    // Counts months across the year's end: with today in November 2024, February 2025 is 12 + (2 -
    // 11) = 3.
    const qint64 offset = qint64(year - today.year()) * 12 + (month - today.month());
    // The day is clamped for the target month before the offset is written, so listeners never see
    // a day that month lacks.
    const int day = clampedDay(offset);
    if (day != m_selectedDay) {
        m_selectedDay = day;
        emit dayChanged();
    }
    setOffset(offset);
}

QString CalendarNotifier::addForDayLocation() const
{
    // The header's year and month are 0 until the month has been read; the system date stands in
    // until then.
    const int year = m_header.year > 0 ? m_header.year : QDate::currentDate().year();
    const int month = m_header.month > 0 ? m_header.month : QDate::currentDate().month();
    const QDate date(year, month, std::clamp(m_selectedDay, 1, QDate(year, month, 1).daysInMonth()));
    // Noon local time keeps the new record on the selected day, clear of clock changes around
    // midnight.
    const qint64 ms = QDateTime(date, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
    return QStringLiteral("/record/new?time=") + QString::number(ms);
}

double CalendarNotifier::cellHeight(bool desktopPane, bool desktopOrTablet, double windowHeight, int rows) const
{
    // The text scale is fixed at 1.0 here, so the height depends on the window, layout and rows
    // alone.
    return cellHeightForContext(CellContext{desktopPane, desktopOrTablet, windowHeight, 1.0, rows});
}

int CalendarNotifier::rowsOfOffset(int offset) const
{
    const QDate today = inputs().localDate().isValid() ? inputs().localDate() : QDate::currentDate();
    const stats::CalendarMonth m = stats::CalendarMonth::of(today.year(), today.month() + offset);
    return rowCountForMonth(m.firstWeekday(), m.dayCount());
}

// ---- one month page --------------------------------------------------------------------------------

CalendarPageNotifier::CalendarPageNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

qint64 CalendarPageNotifier::repaymentComputations() { return s_repaymentComputations.load(); }

void CalendarPageNotifier::setOffset(int offset)
{
    if (offset == m_offset)
        return;
    // Stored before the family calls below, which read it to pick their members.
    m_offset = offset;
    emit offsetChanged();
    inputs().followMember(QStringLiteral("calendarMonthForOffset"), calendarMonthForOffsetProvider(m_offset));
    inputs().followMember(QStringLiteral("calendarDailySummariesForOffset"),
                          calendarDailySummariesForOffsetProvider(m_offset));
    // Called directly so that values already loaded for the new month fill the cells without
    // waiting for an input to change.
    inputsChanged();
}

void CalendarPageNotifier::followInputs()
{
    // These names match the ones in setOffset, so a new offset takes the place of the old month's
    // inputs under the same names.
    inputs().followMember(QStringLiteral("calendarMonthForOffset"), calendarMonthForOffsetProvider(m_offset));
    inputs().followMember(QStringLiteral("calendarDailySummariesForOffset"),
                          calendarDailySummariesForOffsetProvider(m_offset));
    inputs().follow(assetsProvider);
    inputs().follow(assetBooksProvider);
}

void CalendarPageNotifier::inputsChanged()
{
    const std::optional<stats::CalendarMonth> month = inputs().valueOf(calendarMonthForOffsetProvider(m_offset));
    // Until the month is known the previous cells stay.
    if (!month)
        return;
    const std::optional<CalendarDailySummaries> summaries =
        inputs().valueOf(calendarDailySummariesForOffsetProvider(m_offset));
    fw::ProviderContainer* c = container();
    const fw::ProviderSnapshot s =
        c ? c->snapshot(calendarDailySummariesForOffsetProvider(m_offset), false) : fw::ProviderSnapshot();
    const QString error = s.status == fw::ProviderStatus::error ? s.errorMessage : QString();
    const qint64 book = inputs().currentBookId().value_or(ledger::kDefaultBookId);
    // Accounts not loaded yet count as an empty list, which gives no repayment marks; the cells
    // are built again when the accounts arrive.
    const std::vector<int> repayment = repaymentDaysOfCards(
        inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>()),
        inputs().valueOf(assetBooksProvider).value_or(std::vector<db::AssetBook>()), book, month->year, month->month);
    const QDate today = inputs().localDate();
    // An invalid local date has year 0, so no cell is marked as today.
    const bool thisMonth = today.year() == month->year && today.month() == month->month;

    QList<CalendarCell> cells;
    const int blanks = leadingBlanks(month->firstWeekday());
    // Default cells shift day 1 under its weekday: a month that starts on a Wednesday gets two.
    for (int i = 0; i < blanks; ++i)
        cells << CalendarCell();
    for (int d = 1; d <= month->dayCount(); ++d) {
        CalendarCell cell;
        cell.day = d;
        cell.today = thisMonth && today.day() == d;
        cell.repayment = std::binary_search(repayment.begin(), repayment.end(), d);
        // After an error the amounts and dots are left out even if older summaries remain, while
        // the day numbers, today and repayment marks still show.
        if (summaries && error.isEmpty()) {
            const auto it = summaries->find(d);
            if (it != summaries->end()) {
                const DayLine line = dayLineOf(it->second.totals.expenseSumMinor, it->second.totals.incomeSumMinor,
                                               !it->second.records.empty());
                cell.line = line.text;
                cell.expense = line.kind == DayLineKind::expense;
                cell.income = line.kind == DayLineKind::income;
                cell.dot = line.kind == DayLineKind::dot;
            }
        }
        cells << cell;
    }
    const int rows = rowCountForMonth(month->firstWeekday(), month->dayCount());
    if (cells != m_cells || rows != m_rows || error != m_error) {
        m_cells = std::move(cells);
        m_rows = rows;
        m_error = error;
        emit cellsChanged();
    }
}

} // namespace zm::calendar
