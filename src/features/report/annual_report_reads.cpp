/*
 * Supplies the live annual report per key: the stream waits for the queries object over the
 * database, then subscribes to it and passes results and failures on to its own listeners.
 */
#include "features/report/report_public.h"

#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::report {

namespace {

QCoro::Task<> watchReport(fw::Ref ref, AnnualReportKey key)
{
    std::shared_ptr<report::AnnualReportQueries> q = co_await ref.watch(annualReportQueriesProvider);
    // Ties the subscription to the ref, so it ends when the auto-disposed provider does.
    fw::holdUntilDisposed(ref,
                          q->watchAnnualReport(key.bookId, key.startDay, key.year,
                                               fw::emitTo<report::AnnualReportResult>(ref), fw::failTo(ref)));
}

} // namespace

QString keyText(const AnnualReportKey& key)
{
    // No book id means all books: start day 1 of 2024 gives "all:1:2024", for book 3 "3:1:2024".
    const QString book = key.bookId ? QString::number(*key.bookId) : QStringLiteral("all");
    return book + QLatin1Char(':') + QString::number(key.startDay) + QLatin1Char(':') + QString::number(key.year);
}

const fw::Provider<std::shared_ptr<report::AnnualReportQueries>> annualReportQueriesProvider =
    fw::overDatabase<report::AnnualReportQueries>(QStringLiteral("annualReportQueries"));
const fw::StreamFamily<AnnualReportKey, report::AnnualReportResult> annualReportDataProvider{
    QStringLiteral("annualReportData"), &watchReport, fw::ProviderLifetime::autoDispose};

} // namespace zm::report
