/*
 * Wires the shell's shared values into a dependency graph with one opened database at its root.
 * The settings, the display preferences, the book id and the book row are database watches that
 * emit through their ref; the home period and the calendar months are computed from the local
 * date, an offset and, for the home period, the book. Offsets and date are plain state, moved by
 * MonthOffset and LocalDateTicker. A failed open is rethrown to whatever awaits the database.
 */
#include "app/providers.h"
#include "domain/settings/app_settings.h"

#include "data/catalog/currency_service.h"
#include "data/db/failures.h"
#include "data/db/preferences.h"

namespace zm {

namespace {

// The order matters: closing is registered before the first read, so a database that fails that
// read already has its cleanup in place.
QCoro::Task<DatabasePtr> openDatabase(fw::Ref ref)
{
    DatabasePtr database = co_await db::openAppDatabase();
    // Frames still holding the pointer keep the object; disposal closes it.
    ref.onDispose([database] { database->close(); });
    // The file is opened and its schema checked (a new file seeded) before
    // anything reads it, so that a file that cannot be used fails here, once:
    // every value over the database shows this failure until a retry.
    std::exception_ptr failure;
    try {
        co_await database->read([](db::Connection&) { return true; });
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the error is only kept here and the
        // closing is awaited after the handler has ended.
        failure = std::current_exception();
    }
    if (failure) {
        // Closed now, while the event loop runs; the disposal then finds it closed.
        co_await database->close();
        std::rethrow_exception(failure);
    }
    co_return database;
}

QCoro::Task<std::shared_ptr<CurrencyService>> makeCurrencyService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto service = std::make_shared<CurrencyService>(database);
    co_return service;
}

// Settings from the stored text; an unreadable document reads as defaults.
AppSettings settingsOrDefaults(const std::optional<QString>& text)
{
    // Only a Failure turns into defaults; an exception of another type leaves the function. A
    // missing preference arrives as nullopt and is left to parse.
    try {
        return AppSettings::parse(text);
    } catch (const Failure&) {
        return AppSettings::defaults();
    }
}

// Subscribes with three callbacks: one reads the stored text on a connection, one converts and
// emits it, one passes an error on. The coroutine ends once subscribed, and later changes arrive
// through the callbacks. The other watch functions below work the same way.
QCoro::Task<> watchAppSettings(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<db::Subscription> sub = database->watch(
        [](db::Connection& c) { return db::readPreference(c, db::prefs::appSettings); },
        [ref](std::optional<QString> text) { ref.emitValue(settingsOrDefaults(text)); },
        [ref](std::exception_ptr e) { ref.emitError(e); });
    // The empty callback works through its capture: it holds the subscription after this coroutine
    // returns. Without it, this function's reference would end at the closing brace.
    ref.onDispose([sub] {});
}

QCoro::Task<> watchAssetListDisplayPrefs(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<db::Subscription> sub = database->watch(
        [](db::Connection& c) { return db::readPreference(c, db::prefs::assetListDisplay); },
        [ref](std::optional<QString> text) { ref.emitValue(AssetListDisplayPrefs::parse(text)); },
        [ref](std::exception_ptr e) { ref.emitError(e); });
    ref.onDispose([sub] {});
}

// The text " 7 " gives 7; an empty text, "abc", "1.5" or a number beyond 64 bits gives 1. Zero and
// negative numbers pass unchanged, so the result need not name an existing book.
qint64 bookIdOf(const std::optional<QString>& text)
{
    if (!text)
        return 1;
    bool ok = false;
    const qint64 id = text->trimmed().toLongLong(&ok);
    return ok ? id : 1;
}

QCoro::Task<> watchCurrentBookId(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<db::Subscription> sub = database->watch(
        [](db::Connection& c) { return db::readPreference(c, db::prefs::currentBookId); },
        [ref](std::optional<QString> text) { ref.emitValue(bookIdOf(text)); },
        [ref](std::exception_ptr e) { ref.emitError(e); });
    ref.onDispose([sub] {});
}

QCoro::Task<> watchCurrentBook(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    // The id is captured by value, so this query stays on one book; following a switch relies on
    // the watched id above running the function anew.
    std::shared_ptr<db::Subscription> sub = database->watch(
        [bookId](db::Connection& c) {
            std::vector<db::AccountBook> rows =
                c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), db::SqlArgs{bookId});
            return rows.empty() ? std::optional<db::AccountBook>() : std::optional<db::AccountBook>(rows.front());
        },
        [ref](std::optional<db::AccountBook> book) { ref.emitValue(book); },
        [ref](std::exception_ptr e) { ref.emitError(e); });
    ref.onDispose([sub] {});
}

QCoro::Task<BillingPeriod> computeCurrentPeriod(fw::Ref ref)
{
    const std::optional<db::AccountBook> book = co_await ref.watch(currentBookProvider);
    const qint64 offset = co_await ref.watch(periodOffsetProvider);
    const QDate today = co_await ref.watch(localDateProvider);
    const int startDay = book ? int(book->startDay) : 1;
    // Noon lies well away from both ends of the local day, so a clock change around midnight
    // cannot move the instant into a neighbouring date.
    const qint64 nowMs = QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch();
    const BillingPeriod holding = BillingPeriod::containing(nowMs, startDay);
    BillingPeriod period = BillingPeriod::starting(holding.year(), holding.month() + int(offset), startDay);
    co_return period;
}

QCoro::Task<CalendarMonth> computeCalendarMonth(fw::Ref ref, qint64 offset)
{
    const QDate today = co_await ref.watch(localDateProvider);
    // The sum may leave 1 to 12: November with offset 3 passes 14, which becomes February of the
    // next year.
    CalendarMonth month = CalendarMonth::of(today.year(), today.month() + int(offset));
    co_return month;
}

QCoro::Task<CalendarMonth> computeCalendarCurrentMonth(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(calendarMonthOffsetProvider);
    CalendarMonth month = co_await ref.watch(calendarMonthForOffsetProvider(offset));
    co_return month;
}

} // namespace

CalendarMonth CalendarMonth::of(int year, int month)
{
    const int zeroBased = month - 1;
    // Integer division truncates towards zero, so months before January need their own branch that
    // rounds down. Month 13 gives zeroBased 12 and carry 1, hence January of the next year; month
    // 0 gives -1 and carry -1, hence December of the year before.
    const int carry = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    CalendarMonth m;
    m.year = year + carry;
    m.month = zeroBased - carry * 12 + 1;
    const QDate first(m.year, m.month, 1);
    // A clock change can remove local midnight, so startOfDay finds the first instant that exists.
    // The end is inclusive and taken from the next month's start, which leaves no gap between
    // months.
    m.startMs = first.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    m.endMs = first.addMonths(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1;
    return m;
}

const fw::Provider<DatabasePtr> databaseProvider =
    fw::futureProvider<DatabasePtr>(QStringLiteral("database"), &openDatabase);
const fw::Provider<std::shared_ptr<CurrencyService>> currencyServiceProvider =
    fw::futureProvider<std::shared_ptr<CurrencyService>>(QStringLiteral("currencyService"), &makeCurrencyService);
const fw::Provider<AppSettings> appSettingsProvider =
    fw::streamProvider<AppSettings>(QStringLiteral("appSettings"), &watchAppSettings);
const fw::Provider<AssetListDisplayPrefs> assetListDisplayPrefsProvider =
    fw::streamProvider<AssetListDisplayPrefs>(QStringLiteral("assetListDisplayPrefs"), &watchAssetListDisplayPrefs);
const fw::Provider<qint64> currentBookIdProvider =
    fw::streamProvider<qint64>(QStringLiteral("currentBookId"), &watchCurrentBookId);
const fw::Provider<std::optional<db::AccountBook>> currentBookProvider =
    fw::streamProvider<std::optional<db::AccountBook>>(QStringLiteral("currentBook"), &watchCurrentBook);
const fw::Provider<QDate> localDateProvider =
    fw::stateProvider<QDate>(QStringLiteral("localDate"), QDate::currentDate());
const fw::Provider<qint64> periodOffsetProvider = fw::stateProvider<qint64>(QStringLiteral("periodOffset"), 0);
const fw::Provider<qint64> calendarMonthOffsetProvider =
    fw::stateProvider<qint64>(QStringLiteral("calendarMonthOffset"), 0);
const fw::Provider<bool> initialStartupSyncPendingProvider =
    fw::stateProvider<bool>(QStringLiteral("initialStartupSyncPending"), false);
const fw::Provider<BillingPeriod> currentPeriodProvider =
    fw::futureProvider<BillingPeriod>(QStringLiteral("currentPeriod"), &computeCurrentPeriod);
const fw::FutureFamily<qint64, CalendarMonth> calendarMonthForOffsetProvider{
    QStringLiteral("calendarMonthForOffset"), &computeCalendarMonth};
const fw::Provider<CalendarMonth> calendarCurrentMonthProvider =
    fw::futureProvider<CalendarMonth>(QStringLiteral("calendarCurrentMonth"), &computeCalendarCurrentMonth);

qint64 MonthOffset::next(fw::ProviderContainer& c, const fw::Provider<qint64>& p)
{
    const qint64 value = c.snapshot(p).value.toLongLong() + 1;
    c.setState(p, value);
    return value;
}

qint64 MonthOffset::previous(fw::ProviderContainer& c, const fw::Provider<qint64>& p)
{
    const qint64 value = c.snapshot(p).value.toLongLong() - 1;
    c.setState(p, value);
    return value;
}

void MonthOffset::reset(fw::ProviderContainer& c, const fw::Provider<qint64>& p)
{
    c.setState(p, qint64(0));
}

// The timer is not armed here: the first call of refresh starts the cycle. The container is kept
// as a bare pointer and must outlive the ticker.
LocalDateTicker::LocalDateTicker(fw::ProviderContainer* container, Clock clock, QObject* parent)
    : QObject(parent), m_container(container), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, &LocalDateTicker::refresh);
}

void LocalDateTicker::refresh()
{
    const QDateTime now = m_clock();
    m_container->setState(localDateProvider, now.date());
    const QDateTime nextMidnight = now.date().addDays(1).startOfDay(Qt::LocalTime);
    // A little after midnight, so the clock reads the new day when it fires.
    const qint64 wait = std::max<qint64>(1000, now.msecsTo(nextMidnight) + 500);
    // At 23:59:50 the wait is 10,500 ms. The cap of 86,400,000 ms fits an int and can end before
    // midnight, as on a 25-hour day; that timeout publishes the same date and arms the timer
    // again.
    m_midnight.start(int(std::min<qint64>(wait, 24LL * 3600 * 1000)));
}

} // namespace zm
