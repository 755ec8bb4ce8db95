// The annual report read that several screens share: the live report of
// one (book, start day, year). The report screen
// (features/report/annual_report_providers.h, with the selected year) and
// the statistics hub read it.
//
// A member is released once no screen watches it. A failing report read
// reaches its watchers as the provider's error (a record whose link data is
// malformed).
#pragma once

#include "data/report/annual_report_queries.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

#include <memory>
#include <optional>
#include <vector>

namespace zm::report {

// The key of one report: the book (none: every book), the billing month's
// start day and the year.
struct AnnualReportKey {
    std::optional<qint64> bookId;
    int startDay = 1;
    int year = 0;
    bool operator==(const AnnualReportKey&) const = default;
};

// The member name: the fields of the key, so that equal keys share one
// member and one live read.
QString keyText(const AnnualReportKey& key);

// A new AnnualReportQueries over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<report::AnnualReportQueries>> annualReportQueriesProvider;
// AnnualReportQueries::watchAnnualReport of the key.
extern const fw::StreamFamily<AnnualReportKey, report::AnnualReportResult> annualReportDataProvider;

} // namespace zm::report
