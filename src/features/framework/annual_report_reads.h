// The annual report reads that several screens share: the live report of
// one (book, start day, year) and the years a book offers. The report screen
// (features/report/annual_report_providers.h, with the selected year) and
// the statistics hub read them.
//
// Nothing is disposed when unwatched. A failing report read reaches its
// watchers as the provider's error (a record whose link data is malformed).
#pragma once

#include "data/report/annual_report_queries.h"
#include "features/framework/app_providers.h"

#include <memory>
#include <optional>
#include <vector>

namespace zm {

// The key of one report: the book (none: every book), the billing month's
// start day and the year.
struct AnnualReportKey {
    std::optional<qint64> bookId;
    int startDay = 1;
    int year = 0;
    bool operator==(const AnnualReportKey&) const = default;
};

// A provider per key, named by its fields, so that equal keys share one
// member and one live read.
struct AnnualReportFamily {
    QString name;
    fw::Provider<report::AnnualReportResult> operator()(const AnnualReportKey& key) const;
};
struct AnnualYearsFamily {
    QString name;
    fw::Provider<std::vector<int>> operator()(std::optional<qint64> bookId) const;
};

// A new AnnualReportQueries over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<report::AnnualReportQueries>> annualReportQueriesProvider;
// AnnualReportQueries::watchAnnualReport of the key.
extern const AnnualReportFamily annualReportDataProvider;
// AnnualReportQueries::watchAvailableYears of the book.
extern const AnnualYearsFamily annualAvailableYearsProvider;

} // namespace zm
