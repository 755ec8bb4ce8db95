/*
 * Builds the providers behind the shared annual reads. Each family call makes a new descriptor
 * whose id is spelled from the key, and its subscribe function starts a live query that feeds
 * results and failures into the provider. Both families watch one shared queries provider, which
 * in turn watches the database.
 */
#include "features/framework/annual_report_reads.h"

#include "features/framework/provider_streams.h"

namespace zm {

namespace {

QCoro::Task<std::shared_ptr<report::AnnualReportQueries>> makeAnnualQueries(fw::Ref ref)
{
    // Watching, rather than reading once, ties the queries to the database: a replaced database
    // leads to new queries and, through them, to new live reads.
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto queries = std::make_shared<report::AnnualReportQueries>(database);
    co_return queries;
}

QCoro::Task<> watchReport(fw::Ref ref, AnnualReportKey key)
{
    std::shared_ptr<report::AnnualReportQueries> q = co_await ref.watch(annualReportQueriesProvider);
    // Hands the live query to the provider's lifetime; results go out through emitTo and errors
    // through failTo, so this coroutine can end while the query goes on.
    fw::holdUntilDisposed(ref,
                          q->watchAnnualReport(key.bookId, key.startDay, key.year,
                                               fw::emitTo<report::AnnualReportResult>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchYears(fw::Ref ref, std::optional<qint64> bookId)
{
    std::shared_ptr<report::AnnualReportQueries> q = co_await ref.watch(annualReportQueriesProvider);
    fw::holdUntilDisposed(ref, q->watchAvailableYears(bookId, fw::emitTo<std::vector<int>>(ref), fw::failTo(ref)));
}

QString bookKeyText(const std::optional<qint64>& bookId)
{
    // "all" cannot clash with a book, whose text is a number.
    return bookId ? QString::number(*bookId) : QStringLiteral("all");
}

} // namespace

fw::Provider<report::AnnualReportResult> AnnualReportFamily::operator()(const AnnualReportKey& key) const
{
    auto def = std::make_shared<fw::ProviderDef>();
    // Book 3, start day 25 and year 2024 give "annualReportData#3:25:2024"; no book gives
    // "#all:25:2024" after the name. Every key field has to appear here, or different reports
    // would share an id.
    def->id = name + QLatin1Char('#') + bookKeyText(key.bookId) + QLatin1Char(':') + QString::number(key.startDay)
        + QLatin1Char(':') + QString::number(key.year);
    def->kind = fw::ProviderKind::stream;
    // Captures the key by value, because the subscription starts after this call's reference may
    // have ended.
    def->subscribe = [key](fw::Ref ref) { return watchReport(std::move(ref), key); };
    return fw::Provider<report::AnnualReportResult>{def};
}

fw::Provider<std::vector<int>> AnnualYearsFamily::operator()(std::optional<qint64> bookId) const
{
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = name + QLatin1Char('#') + bookKeyText(bookId);
    def->kind = fw::ProviderKind::stream;
    def->subscribe = [bookId](fw::Ref ref) { return watchYears(std::move(ref), bookId); };
    return fw::Provider<std::vector<int>>{def};
}

const fw::Provider<std::shared_ptr<report::AnnualReportQueries>> annualReportQueriesProvider =
    fw::futureProvider<std::shared_ptr<report::AnnualReportQueries>>(QStringLiteral("annualReportQueries"),
                                                                     &makeAnnualQueries);
// The name begins each member's id, so the two families need different names.
const AnnualReportFamily annualReportDataProvider{QStringLiteral("annualReportData")};
const AnnualYearsFamily annualAvailableYearsProvider{QStringLiteral("annualAvailableYears")};

} // namespace zm
