/*
 * Builds the app's shared values as a graph of providers that starts at one open database.
 * Services and queries sit on the database, their watches publish settings, books, accounts and
 * records, and computed providers combine these into periods, totals, overviews and calendar
 * months. A provider body awaits its inputs with `ref.watch`, so a changed input runs it again; it
 * then returns a value or leaves a watch held until disposal. The month offsets and the local date
 * are plain state, set by the helpers at the end. Separate reset functions drop groups of values
 * after the data was replaced.
 */
#include "features/framework/app_providers.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "features/framework/settledness.h"

#include "core/failure.h"
#include "data/attachment/bill_attachment_service.h"
#include "data/catalog/catalog_service.h"
#include "data/catalog/currency_service.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "data/settings/settings_service.h"
#include "features/framework/after_replace.h"
#include "features/framework/calendar_months_ahead.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"
#include "features/framework/screen_inputs.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zm {

namespace {

// ---- database and objects over it ----------------------------------------------

QCoro::Task<DatabasePtr> openDatabase(fw::Ref ref)
{
    // This path returns before the disposal hook is registered and before the trial read, so
    // disposing the provider leaves an injected database open.
    if (DatabasePtr injected = fw::ScreenInputs::injectedDatabase(ref.container())) {
        if (fw::Settledness* probe = fw::Settledness::current())
            probe->followDatabase(injected);
        co_return injected; // owned by the test that handed it in
    }
    DatabasePtr database = co_await db::openAppDatabase();
    if (fw::Settledness* probe = fw::Settledness::current())
        probe->followDatabase(database);
    // Frames still holding the pointer keep the object; disposal closes it.
    ref.onDispose([database] { database->close(); });
    // The file is opened and its schema checked (a new file seeded) before
    // anything reads it, so that a file that cannot be used fails here, once:
    // every value over the database shows this failure until a retry.
    std::optional<bool> opened;
    // The result of the read does not matter, only whether it fails. The failure arrives as an
    // exception pointer because C++ does not allow `co_await` inside a catch handler, and the
    // close below has to be awaited before the failure is thrown on.
    if (const std::exception_ptr failure =
            co_await db::awaitedErrorOf(database->read([](db::Connection&) { return true; }), opened)) {
        // Closed now, while the event loop runs; the disposal then finds it closed.
        co_await database->close();
        std::rethrow_exception(failure);
    }
    co_return database;
}

// ---- settings and the current book ------------------------------------------------

QCoro::Task<> watchAssetListDisplayPrefs(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    // The optional text goes to `parse` as it is, so an absent preference still publishes
    // preferences instead of leaving readers waiting.
    fw::holdUntilDisposed(
        ref,
        database->watch(
            [](db::Connection& c) { return db::readPreference(c, db::prefs::assetListDisplay); },
            [ref](std::optional<QString> text) { ref.emitValue(account::AssetListDisplayPrefs::parse(text)); },
            fw::failTo(ref)));
}

// Follows the whole settings document: a selection would keep a failure
// (a database that could not be opened) past the settings' recovery when the
// selected part reads the same afterwards.
QCoro::Task<account::AmountMask> computeAmountMask(fw::Ref ref)
{
    const settings::AppSettings settings = co_await ref.watch(appSettingsProvider);
    const account::AssetListDisplayPrefs prefs = co_await ref.watch(assetListDisplayPrefsProvider);
    // Both inputs are awaited first, so no mask is published from the settings alone while the
    // list preferences are still loading.
    account::AmountMask mask = account::AmountMask::of(settings.hideAssetMoney(), prefs);
    co_return mask;
}

// Publishes the id of the current book and holds back repeats. Both callbacks share `last` through
// a shared pointer, because they go on running after this coroutine's frame has ended.
QCoro::Task<> watchCurrentBookId(fw::Ref ref)
{
    std::shared_ptr<ledger::LedgerQueries> q = co_await ref.watch(queriesProvider);
    // The id lives among the preferences, which every setting's write
    // touches: only another id is a new value, so that a write of some other
    // setting does not start every reader of the current book again.
    auto last = std::make_shared<std::optional<qint64>>();
    // Ids 3, 3, 5 publish 3 and 5. `last` starts empty, so the first id always passes, whatever it
    // is.
    std::function<void(qint64)> onId = [ref, last](qint64 id) {
        if (*last == id)
            return;
        *last = id;
        ref.emitValue(id);
    };
    // Forgetting the last id lets the next good read publish even when the id is the same as
    // before the error; otherwise the repeat test would swallow it and readers would stay on the
    // failure.
    std::function<void(std::exception_ptr)> onError = [ref, last](std::exception_ptr e) {
        last->reset();
        ref.emitError(e);
    };
    fw::holdUntilDisposed(ref, q->watchCurrentBookId(std::move(onId), std::move(onError)));
}

// Follows the row of the current book. Another id runs this again with a watch on that book. The
// published value is an optional, so readers have to handle a current id without a book.
QCoro::Task<> watchCurrentBook(fw::Ref ref)
{
    std::shared_ptr<ledger::LedgerQueries> q = co_await ref.watch(queriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    fw::holdUntilDisposed(ref, q->watchBook(bookId, fw::emitTo<std::optional<db::AccountBook>>(ref), fw::failTo(ref)));
}

// ---- the period -------------------------------------------------------------------

QCoro::Task<ledger::BillingPeriod> computeCurrentPeriod(fw::Ref ref)
{
    const std::optional<db::AccountBook> book = co_await ref.watch(currentBookProvider);
    const qint64 offset = co_await ref.watch(periodOffsetProvider);
    const QDate today = co_await ref.watch(localDateProvider);
    // Without a book the period begins on the first of the month, so a period exists even then.
    const int startDay = book ? int(book->startDay) : 1;
    // Noon lies well inside the local day; midnight sits on the boundary between two days and is
    // skipped by a clock change in some time zones.
    const qint64 nowMs = QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch();
    const ledger::BillingPeriod holding = ledger::BillingPeriod::containing(nowMs, startDay);
    // The offset counts from the period that holds today. The month is passed on without wrapping:
    // December with offset 2 gives month 14 of the same year, and January with offset -1 gives
    // month 0, so `starting` is relied on to carry into the neighbouring year.
    ledger::BillingPeriod period =
        ledger::BillingPeriod::starting(holding.year(), holding.month() + int(offset), startDay);
    co_return period;
}

// The selector that `balanceChangeFlag` hands to `watchSelect`; it picks the one setting whose
// change matters there.
bool showsBalanceChanges(const settings::AppSettings& settings) { return settings.showBalanceChangeRecordOnHome(); }

// The balance-change flag: the settings' value, the last one kept while they
// fail, false when there never was one. Only a change of the flag
// recomputes the caller.
QCoro::Task<bool> balanceChangeFlag(fw::Ref ref)
{
    // The first two handlers pass their exceptions on, so a run that is outdated or whose
    // container is gone ends here instead of continuing with a fallback flag. Only a `Failure`
    // reaches the fallback below.
    try {
        const bool flag = co_await ref.watchSelect(appSettingsProvider, &showsBalanceChanges);
        co_return flag;
    } catch (const fw::StaleComputation&) {
        throw;
    } catch (const fw::ContainerDisposed&) {
        throw;
    } catch (const Failure&) {
        // Settings that cannot be read keep the last flag (below).
        countDropped(DropReason::displayFallback);
    }
    // The snapshot is read without watching. `hasValue` is tested first, so the variant is
    // converted only when there is something in it; a missing container gives an empty snapshot
    // and therefore false.
    fw::ProviderContainer* container = ref.container();
    const fw::ProviderSnapshot s = container ? container->snapshot(appSettingsProvider, false) : fw::ProviderSnapshot();
    co_return s.hasValue&& fw::detail::fromVariant<settings::AppSettings>(s.value).showBalanceChangeRecordOnHome();
}

QCoro::Task<> watchPeriodRecords(fw::Ref ref)
{
    // The flag is settled first because it is an argument of the query: a change of it starts a
    // new watch, while other settings leave the running one alone.
    const bool keepAdjustments = co_await balanceChangeFlag(ref);
    // The flag may come from the fallback after a swallowed failure, so the run checks that it is
    // still the current one before it watches anything more.
    ref.throwIfStale();
    std::shared_ptr<ledger::LedgerQueries> q = co_await ref.watch(queriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const ledger::BillingPeriod period = co_await ref.watch(currentPeriodProvider);
    fw::holdUntilDisposed(ref,
                          q->watchRecords(bookId, period.startMs(), period.endMs(), keepAdjustments,
                                          fw::emitTo<LedgerRecords>(ref), fw::failTo(ref)));
}

// Reduces each record to a statistics entry and adds the entries up in memory; an empty list goes
// through the same aggregation.
ledger::IncomeExpense incomeExpenseOf(const LedgerRecords& records)
{
    std::vector<ledger::LedgerEntry> entries;
    entries.reserve(records.size());
    for (const db::LedgerRecord& r : records)
        entries.push_back(ledger::statEntryOf(r));
    return aggregateIncomeExpense(entries);
}

// Totals the records that `periodRecordsProvider` already holds instead of querying again, so the
// list and its totals rest on the same read and on the same balance-change flag.
QCoro::Task<ledger::IncomeExpense> computePeriodSummary(fw::Ref ref)
{
    const LedgerRecords records = co_await ref.watch(periodRecordsProvider);
    ledger::IncomeExpense out = incomeExpenseOf(records);
    co_return out;
}

// ---- records, tags, categories --------------------------------------------------------

// ---- currencies and accounts ---------------------------------------------------------------

QCoro::Task<ledger::RateTable> computeRateTable(fw::Ref ref)
{
    const std::vector<db::Currency> currencies = co_await ref.watch(currenciesProvider);
    // The asset overview builds its table with the same helper, so both treat a currency's rate
    // alike.
    ledger::RateTable table = usableRateTable(currencies);
    co_return table;
}

// Narrows all accounts to those of the current book by means of the account-to-book bindings. A
// change of the accounts, the bindings or the current book computes the list again, without a
// query of its own.
QCoro::Task<std::vector<db::Asset>> computeBookAssets(fw::Ref ref)
{
    const std::vector<db::Asset> accounts = co_await ref.watch(assetsProvider);
    const std::vector<db::AssetBook> bindings = co_await ref.watch(assetBooksProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    std::vector<db::Asset> shown = bookAssetsOf(accounts, bindings, bookId);
    co_return shown;
}

// Gathers the book's accounts and the currencies and converts them; the arithmetic is in the
// two-argument overload called below, which is a different function from this coroutine.
QCoro::Task<account::AssetOverview> computeAssetOverview(fw::Ref ref)
{
    const std::vector<db::Asset> accounts = co_await ref.watch(bookAssetsProvider);
    const std::vector<db::Currency> currencies = co_await ref.watch(currenciesProvider);
    std::vector<account::OverviewAccount> overview;
    overview.reserve(accounts.size());
    for (const db::Asset& a : accounts)
        overview.push_back(overviewAccountOf(a));
    account::AssetOverview out = computeAssetOverview(overview, usableRateTable(currencies));
    co_return out;
}

// ---- calendar --------------------------------------------------------------------------------

QCoro::Task<stats::CalendarMonth> computeCalendarMonth(fw::Ref ref, qint64 offset)
{
    const QDate today = co_await ref.watch(localDateProvider);
    // Offset 0 is the month of the local date. The sum may leave 1 to 12: November with offset 3
    // passes 14, January with offset -1 passes 0. As the offset is relative, a local date that
    // moves from 31 January to 1 February turns offset 0 from January into February.
    stats::CalendarMonth month = stats::CalendarMonth::of(today.year(), today.month() + int(offset));
    co_return month;
}

// Takes the month from the per-offset family, so the calendar's current month and the data read by
// offset cannot disagree about which month an offset means.
QCoro::Task<stats::CalendarMonth> computeCalendarCurrentMonth(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(calendarMonthOffsetProvider);
    stats::CalendarMonth month = co_await ref.watch(calendarMonthForOffsetProvider(offset));
    co_return month;
}

QCoro::Task<> watchMonthRecords(fw::Ref ref, qint64 offset)
{
    std::shared_ptr<ledger::LedgerQueries> q = co_await ref.watch(queriesProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const stats::CalendarMonth month = co_await ref.watch(calendarMonthForOffsetProvider(offset));
    // The fourth argument is a constant false where `watchPeriodRecords` passes the balance-change
    // flag, so that setting neither alters nor restarts the calendar's records.
    fw::holdUntilDisposed(
        ref,
        q->watchRecords(bookId, month.startMs, month.endMs, false, fw::emitTo<LedgerRecords>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchCalendarRecords(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(calendarMonthOffsetProvider);
    // Runs the family's body with this provider's own `ref`, so the inputs and the watch belong to
    // this provider and not to the family's entry for that offset. Another offset runs it again
    // for the new month.
    co_await watchMonthRecords(ref, offset);
}

QCoro::Task<std::shared_ptr<CalendarMonthsAhead>> makeCalendarMonthsAhead(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    // Made over the watched database, so a new database gets a new object and days read ahead from
    // the old one are not carried over.
    auto out = std::make_shared<CalendarMonthsAhead>(database);
    co_return out;
}

// The days of the month `offset` months away in the current book: the days
// read ahead for it when no write came since, else a read of its own; then
// a watch of the month (calendar_months_ahead.h).
QCoro::Task<> watchDailySummaries(fw::Ref ref, qint64 offset)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const stats::CalendarMonth month = co_await ref.watch(calendarMonthForOffsetProvider(offset));
    const std::shared_ptr<CalendarMonthsAhead> ahead = co_await ref.watch(calendarMonthsAheadProvider);
    // Nothing is awaited between taking the days and setting up the watch, so this run cannot be
    // suspended with days taken but not yet published.
    std::optional<CalendarDailySummaries> ready = ahead->take(bookId, month);
    // Days that were read ahead serve as the first value, so the watch has to speak only after a
    // change. Without them it starts at once and supplies the first value itself.
    const db::WatchStart start = ready ? db::WatchStart::afterChange : db::WatchStart::now;
    if (ready)
        ref.emitValue(std::move(*ready));
    // The reader runs again after this coroutine has ended, so it captures the book and the month
    // by value. `calendarDayTables` is handed over as the set of tables that this watch concerns.
    fw::holdUntilDisposed(
        ref,
        database->watch([bookId, month](db::Connection& c) { return readCalendarDays(c, bookId, month); },
                        fw::emitTo<CalendarDailySummaries>(ref), fw::failTo(ref), calendarDayTables(), start));
}

// The days of the calendar's month; once they are there, the months before
// and after it are read ahead unless the container has them already.
QCoro::Task<CalendarDailySummaries> computeCurrentDailySummaries(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(calendarMonthOffsetProvider);
    // Awaited before anything is read ahead, so the neighbouring months do not compete with the
    // month on screen.
    CalendarDailySummaries out = co_await ref.watch(calendarDailySummariesForOffsetProvider(offset));
    const std::shared_ptr<CalendarMonthsAhead> ahead = co_await ref.watch(calendarMonthsAheadProvider);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const QDate today = co_await ref.watch(localDateProvider);
    // Offset 2 looks at 3 and then 1. The month is worked out by the same sum as in
    // `computeCalendarMonth`; the two must stay alike, because `watchDailySummaries` later asks
    // for the days by book and month.
    for (const qint64 next : {offset + 1, offset - 1}) {
        if (ref.container() && !ref.container()->exists(calendarDailySummariesForOffsetProvider(next).id()))
            ahead->readAhead(bookId, stats::CalendarMonth::of(today.year(), today.month() + int(next)));
    }
    co_return out;
}

QCoro::Task<ledger::IncomeExpense> computeMonthSummary(fw::Ref ref, qint64 offset)
{
    const CalendarDailySummaries days = co_await ref.watch(calendarDailySummariesForOffsetProvider(offset));
    // Adds up the days already read for the month, so the summary needs no query and agrees with
    // the day cells.
    ledger::IncomeExpense out = days.monthTotals();
    co_return out;
}

// Follows the chosen offset into the summary family; the sum itself is made there, once per
// offset.
QCoro::Task<ledger::IncomeExpense> computeCurrentMonthSummary(fw::Ref ref)
{
    const qint64 offset = co_await ref.watch(calendarMonthOffsetProvider);
    ledger::IncomeExpense out = co_await ref.watch(calendarMonthSummaryForOffsetProvider(offset));
    co_return out;
}

// ---- search ----------------------------------------------------------------------------------

QCoro::Task<> watchSearchRecords(fw::Ref ref, search::SearchFilter filter)
{
    // The filter is a by-value parameter, so it lives in the coroutine frame; a reference could
    // dangle once the coroutine has been suspended here.
    std::shared_ptr<search::SearchQueries> q = co_await ref.watch(searchQueriesProvider);
    fw::holdUntilDisposed(ref, q->watchRecords(filter, fw::emitTo<LedgerRecords>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchSearchSummary(fw::Ref ref, search::SearchFilter filter)
{
    std::shared_ptr<search::SearchQueries> q = co_await ref.watch(searchQueriesProvider);
    // The totals come from a query of their own and not from adding up the records that
    // `watchSearchRecords` publishes.
    fw::holdUntilDisposed(ref, q->watchSummary(filter, fw::emitTo<ledger::IncomeExpense>(ref), fw::failTo(ref)));
}

// Writes a set as text that does not depend on the iteration order of QSet, which is unspecified.
// The set {7, 12} gives the items "7" and "12", sorted as text to "12", "7", and so "2:121:7". No
// set gives "-", while an empty set gives an empty text, so the two stay apart.
template <typename T>
QString sortedSetText(const std::optional<QSet<T>>& set)
{
    if (!set)
        return QStringLiteral("-");
    QStringList items;
    for (const T& item : *set)
        items.append(QStringLiteral("%1").arg(item));
    items.sort();
    // Lengths first, so that no item text can fake a separator.
    QString out;
    for (const QString& item : items)
        out += QString::number(item.size()) + QLatin1Char(':') + item;
    return out;
}

// The "=" marks a present value: -5 becomes "=-5" and cannot be confused with the "-" of an absent
// one.
template <typename T>
QString optionalText(const std::optional<T>& value)
{
    return value ? QStringLiteral("=%1").arg(*value) : QStringLiteral("-");
}

// The attachment service over the database and the attachments directory:
// the override's directory when one is put in place (asked once per
// override), else the application's own.
QCoro::Task<std::shared_ptr<attachment::BillAttachmentService>> makeBillAttachmentService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    AttachmentsDirectoryOverride directory = co_await ref.watch(backupAttachmentsDirectoryOverrideProvider);
    // Checked before the override is called, so an outdated run does not ask for a directory.
    ref.throwIfStale();
    if (!directory) {
        auto service = std::make_shared<attachment::BillAttachmentService>(database);
        co_return service;
    }
    const QString path = co_await directory();
    // `directory()` is awaited directly and not through `ref.watch`, so the database or the
    // override may have been replaced meanwhile. The check keeps a service over the old ones from
    // being published.
    ref.throwIfStale();
    // The service gets a function that returns the path resolved above, so the override is not
    // called again for later uses.
    auto service = std::make_shared<attachment::BillAttachmentService>(database, [path] { return path; });
    co_return service;
}
} // namespace

// ---- rules ---------------------------------------------------------------------------------------

bool isAssetOverviewMasked(const std::vector<db::Asset>& bookAccounts, const account::AssetListDisplayPrefs& prefs,
                           bool hideAssetMoney)
{
    // Converted with the same `overviewAccountOf` as in `computeAssetOverview`, so the masking is
    // decided on the accounts in the form that the overview adds up.
    std::vector<account::OverviewAccount> shown;
    shown.reserve(bookAccounts.size());
    for (const db::Asset& a : bookAccounts)
        shown.push_back(overviewAccountOf(a));
    return shouldMaskAssetOverviewSummary(shown, prefs.hiddenAmountAssetIdSet(), hideAssetMoney,
                                          prefs.hideOverviewHeader());
}

ledger::RateTable usableRateTable(const std::vector<db::Currency>& currencies)
{
    // Every currency is passed in as code and rate; which rows count is left to
    // `RateTable::usable`, so no caller filters for itself.
    std::vector<ledger::RateRow> rows;
    rows.reserve(currencies.size());
    for (const db::Currency& c : currencies)
        rows.push_back({c.code, c.rateToAnchor});
    return ledger::RateTable::usable(rows);
}

QString searchFilterKey(const search::SearchFilter& f)
{
    // The length comes first because the text is free and may hold the key's own separators: "a;b"
    // is written as "3:a;b". An empty keyword gives "0:", no keyword gives "-".
    const QString keyword =
        f.keyword ? QString::number(f.keyword->size()) + QLatin1Char(':') + *f.keyword : QStringLiteral("-");
    // Each field has its own label, and a field missing from the key would let different filters
    // share one text, so a new filter field needs a place here. Book 1 with limit 50 and nothing
    // else set gives "b=1;f-;t-;y-;c-;a-;g-;k-;min-;max-;l=50".
    return QStringLiteral("b=%1;f%2;t%3;y%4;c%5;a%6;g%7;k%8;min%9;max%10;l=%11")
        .arg(f.bookId)
        .arg(optionalText(f.fromMs), optionalText(f.toMs), optionalText(f.recordType), sortedSetText(f.categoryIds),
             optionalText(f.accountId), sortedSetText(f.tagIds), keyword, optionalText(f.minBaseMinor))
        .arg(optionalText(f.maxBaseMinor))
        .arg(f.limit);
}

// ---- descriptors -----------------------------------------------------------------------------------

const fw::Provider<DatabasePtr> databaseProvider =
    fw::futureProvider<DatabasePtr>(QStringLiteral("database"), &openDatabase);
const fw::Provider<std::shared_ptr<settings::SettingsService>> appSettingsServiceProvider =
    fw::overDatabase<settings::SettingsService>(QStringLiteral("appSettingsService"));
const fw::Provider<std::shared_ptr<ledger::LedgerService>> ledgerServiceProvider =
    fw::overDatabase<ledger::LedgerService>(QStringLiteral("ledgerService"));
// Constants in one source file are initialised from top to bottom, and the live providers and
// families below take this one as an argument, so it has to stay above them. The coroutine bodies
// name providers only when they run and do not depend on this order.
const fw::Provider<std::shared_ptr<ledger::LedgerQueries>> queriesProvider =
    fw::overDatabase<ledger::LedgerQueries>(QStringLiteral("queries"));
const fw::Provider<std::shared_ptr<catalog::CatalogQueries>> catalogQueriesProvider =
    fw::overDatabase<catalog::CatalogQueries>(QStringLiteral("catalogQueries"));
const fw::Provider<std::shared_ptr<catalog::CatalogService>> catalogServiceProvider =
    fw::overDatabase<catalog::CatalogService>(QStringLiteral("catalogService"));
const fw::Provider<std::shared_ptr<catalog::CurrencyService>> currencyServiceProvider =
    fw::overDatabase<catalog::CurrencyService>(QStringLiteral("currencyService"));
const fw::Provider<std::shared_ptr<search::SearchQueries>> searchQueriesProvider =
    fw::overDatabase<search::SearchQueries>(QStringLiteral("searchQueries"));
// Starts as an empty function, which `makeBillAttachmentService` takes as "no override".
const fw::Provider<AttachmentsDirectoryOverride> backupAttachmentsDirectoryOverrideProvider =
    fw::stateProvider<AttachmentsDirectoryOverride>(QStringLiteral("backupAttachmentsDirectoryOverride"),
                                                    AttachmentsDirectoryOverride());
const fw::Provider<std::shared_ptr<attachment::BillAttachmentService>> billAttachmentServiceProvider =
    fw::futureProvider<std::shared_ptr<attachment::BillAttachmentService>>(QStringLiteral("billAttachmentService"),
                                                                           &makeBillAttachmentService);

const fw::Provider<settings::AppSettings> appSettingsProvider =
    fw::liveProvider(QStringLiteral("appSettings"), appSettingsServiceProvider,
                     &settings::SettingsService::watchSettings, fw::ProviderLifetime::kept);
const fw::Provider<entry::DiyToolbarConfig> diyToolbarConfigProvider = fw::liveProvider(
    QStringLiteral("diyToolbarConfig"), appSettingsServiceProvider, &settings::SettingsService::watchEntryPreferences);
const fw::Provider<account::AssetListDisplayPrefs> assetListDisplayPrefsProvider =
    fw::streamProvider<account::AssetListDisplayPrefs>(QStringLiteral("assetListDisplayPrefs"),
                                                       &watchAssetListDisplayPrefs);
const fw::Provider<account::AmountMask> amountMaskProvider =
    fw::futureProvider<account::AmountMask>(QStringLiteral("amountMask"), &computeAmountMask);
const fw::Provider<qint64> currentBookIdProvider =
    fw::streamProvider<qint64>(QStringLiteral("currentBookId"), &watchCurrentBookId);
const fw::Provider<std::vector<db::AccountBook>> booksProvider = fw::liveProvider(
    QStringLiteral("books"), queriesProvider, &ledger::LedgerQueries::watchBooks, fw::ProviderLifetime::kept);
const fw::Provider<std::optional<db::AccountBook>> currentBookProvider =
    fw::streamProvider<std::optional<db::AccountBook>>(QStringLiteral("currentBook"), &watchCurrentBook);

// Today's date is read once, when this constant is initialised; `LocalDateTicker::refresh` stores
// the later ones.
const fw::Provider<QDate> localDateProvider =
    fw::stateProvider<QDate>(QStringLiteral("localDate"), QDate::currentDate());
// Counts periods from the one that holds today, while the calendar's offset below counts calendar
// months. They are separate states, so paging through one leaves the other where it is.
const fw::Provider<qint64> periodOffsetProvider = fw::stateProvider<qint64>(QStringLiteral("periodOffset"), 0);
const fw::Provider<qint64> calendarMonthOffsetProvider =
    fw::stateProvider<qint64>(QStringLiteral("calendarMonthOffset"), 0);
const fw::Provider<bool> initialStartupSyncPendingProvider =
    fw::stateProvider<bool>(QStringLiteral("initialStartupSyncPending"), false);
const fw::Provider<ledger::BillingPeriod> currentPeriodProvider =
    fw::futureProvider<ledger::BillingPeriod>(QStringLiteral("currentPeriod"), &computeCurrentPeriod);
const fw::Provider<LedgerRecords> periodRecordsProvider =
    fw::streamProvider<LedgerRecords>(QStringLiteral("periodRecords"), &watchPeriodRecords);
const fw::Provider<ledger::IncomeExpense> periodSummaryProvider =
    fw::futureProvider<ledger::IncomeExpense>(QStringLiteral("periodSummary"), &computePeriodSummary);

const fw::StreamFamily<QString, std::optional<db::LedgerRecord>> recordProvider =
    fw::liveFamily(QStringLiteral("record"), queriesProvider, &ledger::LedgerQueries::watchRecord);
const fw::StreamFamily<QString, std::vector<db::Tag>> recordTagsProvider =
    fw::liveFamily(QStringLiteral("recordTags"), catalogQueriesProvider, &catalog::CatalogQueries::watchTagsForRecord);
const fw::Provider<std::vector<db::Tag>> tagsProvider = fw::liveProvider(
    QStringLiteral("tags"), catalogQueriesProvider, &catalog::CatalogQueries::watchTags, fw::ProviderLifetime::kept);
const fw::Provider<std::vector<db::Tag>> activeTagsProvider =
    fw::liveProvider(QStringLiteral("activeTags"), catalogQueriesProvider, &catalog::CatalogQueries::watchActiveTags,
                     fw::ProviderLifetime::kept);
const fw::StreamFamily<qint64, std::vector<db::RecordCategory>> categoriesProvider = fw::liveFamily(
    QStringLiteral("categories"), queriesProvider, &ledger::LedgerQueries::watchCategories, fw::ProviderLifetime::kept);
const fw::StreamFamily<qint64, std::vector<db::RecordCategory>> allCategoriesProvider =
    fw::liveFamily(QStringLiteral("allCategories"), catalogQueriesProvider, &catalog::CatalogQueries::watchCategories,
                   fw::ProviderLifetime::kept);

const fw::Provider<std::vector<db::Currency>> currenciesProvider = fw::liveProvider(
    QStringLiteral("currencies"), queriesProvider, &ledger::LedgerQueries::watchCurrencies, fw::ProviderLifetime::kept);
const fw::Provider<ledger::RateTable> rateTableProvider =
    fw::futureProvider<ledger::RateTable>(QStringLiteral("rateTable"), &computeRateTable);
const fw::Provider<std::vector<db::Asset>> assetsProvider = fw::liveProvider(
    QStringLiteral("assets"), queriesProvider, &ledger::LedgerQueries::watchAssets, fw::ProviderLifetime::kept);
const fw::StreamFamily<qint64, std::optional<db::Asset>> assetProvider =
    fw::liveFamily(QStringLiteral("asset"), queriesProvider, &ledger::LedgerQueries::watchAsset);
const fw::Provider<std::vector<db::AssetBook>> assetBooksProvider = fw::liveProvider(
    QStringLiteral("assetBooks"), queriesProvider, &ledger::LedgerQueries::watchAssetBooks, fw::ProviderLifetime::kept);
const fw::Provider<std::vector<db::Asset>> bookAssetsProvider =
    fw::futureProvider<std::vector<db::Asset>>(QStringLiteral("bookAssets"), &computeBookAssets);
const fw::Provider<account::AssetOverview> assetOverviewProvider =
    fw::futureProvider<account::AssetOverview>(QStringLiteral("assetOverview"), &computeAssetOverview);

const fw::FutureFamily<qint64, stats::CalendarMonth> calendarMonthForOffsetProvider{
    QStringLiteral("calendarMonthForOffset"), &computeCalendarMonth};
const fw::Provider<stats::CalendarMonth> calendarCurrentMonthProvider =
    fw::futureProvider<stats::CalendarMonth>(QStringLiteral("calendarCurrentMonth"), &computeCalendarCurrentMonth);
// Shares its body with `calendarRecordsProvider`, which calls it for the chosen offset, so a
// change to the body affects both.
const fw::StreamFamily<qint64, LedgerRecords> calendarRecordsForOffsetProvider{
    QStringLiteral("calendarRecordsForOffset"), &watchMonthRecords};
const fw::Provider<LedgerRecords> calendarRecordsProvider =
    fw::streamProvider<LedgerRecords>(QStringLiteral("calendarRecords"), &watchCalendarRecords);
const fw::Provider<std::shared_ptr<CalendarMonthsAhead>> calendarMonthsAheadProvider =
    fw::futureProvider<std::shared_ptr<CalendarMonthsAhead>>(QStringLiteral("calendarMonthsAhead"),
                                                             &makeCalendarMonthsAhead);
const fw::StreamFamily<qint64, CalendarDailySummaries> calendarDailySummariesForOffsetProvider{
    QStringLiteral("calendarDailySummariesForOffset"), &watchDailySummaries};
const fw::Provider<CalendarDailySummaries> calendarDailySummariesProvider =
    fw::futureProvider<CalendarDailySummaries>(QStringLiteral("calendarDailySummaries"), &computeCurrentDailySummaries);
const fw::FutureFamily<qint64, ledger::IncomeExpense> calendarMonthSummaryForOffsetProvider{
    QStringLiteral("calendarMonthSummaryForOffset"), &computeMonthSummary};
const fw::Provider<ledger::IncomeExpense> calendarMonthSummaryProvider =
    fw::futureProvider<ledger::IncomeExpense>(QStringLiteral("calendarMonthSummary"), &computeCurrentMonthSummary);

const SearchFamily<LedgerRecords> searchRecordsProvider{QStringLiteral("searchRecords"), &watchSearchRecords};
const SearchFamily<ledger::IncomeExpense> searchSummaryProvider{QStringLiteral("searchSummary"), &watchSearchSummary};

// ---- offsets and the date -------------------------------------------------------------------------

qint64 MonthOffset::next(fw::ProviderContainer& c, const fw::Provider<qint64>& p)
{
    // Takes one step from the stored offset. An invalid variant converts to 0, so a missing value
    // would count as the current month and give 1.
    const qint64 value = c.snapshot(p).value.toLongLong() + 1;
    c.setState(p, value);
    return value;
}

qint64 MonthOffset::previous(fw::ProviderContainer& c, const fw::Provider<qint64>& p)
{
    // No lower limit applies: from 0 this goes to -1, the month before the current one, and on
    // from there.
    const qint64 value = c.snapshot(p).value.toLongLong() - 1;
    c.setState(p, value);
    return value;
}

// A bare 0 would be an int, while the provider's type is qint64.
void MonthOffset::reset(fw::ProviderContainer& c, const fw::Provider<qint64>& p) { c.setState(p, qint64(0)); }

// Keeps `localDateProvider` on the current day. Construction only prepares the timer; no date is
// stored and no wait begins until `refresh` is called for the first time, after which each timeout
// calls it again.
LocalDateTicker::LocalDateTicker(fw::ProviderContainer* container, Clock clock, QObject* parent)
    : QObject(parent), m_container(container), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    // Single shot, because `refresh` works out a new wait each time; days differ in length when
    // the clocks change.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, &LocalDateTicker::refresh);
}

void LocalDateTicker::refresh()
{
    const QDateTime now = m_clock();
    m_container->setState(localDateProvider, now.date());
    // `startOfDay` gives the first moment that exists on the next day, which also holds where a
    // clock change skips midnight.
    const QDateTime nextMidnight = now.date().addDays(1).startOfDay(Qt::LocalTime);
    // A little after midnight, so the clock reads the new day when it fires.
    const qint64 wait = std::max<qint64>(1000, now.msecsTo(nextMidnight) + 500);
    // At 23:59:50 the wait is 10,000 + 500 ms. At 23:59:59.800 it would be 700 ms and is raised to
    // 1000. Exactly at midnight of an ordinary day 86,400,500 ms is cut to 24 hours, which also
    // keeps the number within an int. Should the cap make the timer fire before the day ends, as
    // on a 25-hour day, `refresh` stores the same date and waits again.
    m_midnight.start(int(std::min<qint64>(wait, 24LL * 3600 * 1000)));
}

// The offsets are choices and not data read from the database, so they are set back to 0 instead
// of being dropped like the values below.
void resetPeriodChoicesAfterReplace(fw::ProviderContainer& c)
{
    MonthOffset::reset(c, periodOffsetProvider);
    MonthOffset::reset(c, calendarMonthOffsetProvider);
}

void resetBooksAndAccountsAfterReplace(fw::ProviderContainer& c)
{
    // The list names stored reads and values derived from them, such as the book's accounts and
    // their overview. A new provider of book or account data has to be added by hand, or this call
    // leaves it as it was.
    fw::dropAllAfterReplace(c, currentBookIdProvider, booksProvider, currentBookProvider, assetsProvider, assetProvider,
                            assetBooksProvider, bookAssetsProvider, assetOverviewProvider,
                            assetListDisplayPrefsProvider);
}

void resetCategoriesAfterReplace(fw::ProviderContainer& c)
{
    // Families are passed whole, without a key.
    fw::dropAllAfterReplace(c, categoriesProvider, allCategoriesProvider);
}

// The rate table derived from the currencies is dropped in `resetLedgerReadsAfterReplace`, so a
// refresh of both needs both calls.
void resetCurrenciesAfterReplace(fw::ProviderContainer& c) { fw::dropAllAfterReplace(c, currenciesProvider); }

void resetLedgerReadsAfterReplace(fw::ProviderContainer& c)
{
    // Covers tags, single records, the period with its records and totals, and the calendar's
    // records and days by offset.
    fw::dropAllAfterReplace(c, rateTableProvider, tagsProvider, activeTagsProvider, recordTagsProvider, recordProvider,
                            currentPeriodProvider, periodRecordsProvider, periodSummaryProvider,
                            calendarRecordsForOffsetProvider, calendarRecordsProvider,
                            calendarDailySummariesForOffsetProvider);
}

void resetAppSettingsAfterReplace(fw::ProviderContainer& c) { fw::dropAllAfterReplace(c, appSettingsProvider); }

} // namespace zm
