// The annual report's app-wide state: the live report of one (book, start
// day, year), the years a book offers, and the selected report year that
// the report screen and the desktop period keys step.
//
// Nothing is disposed when unwatched. A failing report read reaches its
// watchers as the provider's error (a record whose link data is malformed).
#pragma once

#include "data/report/annual_report_queries.h"
#include "domain/report/annual_report.h"
#include "features/framework/app_providers.h"

#include <QDate>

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
    fw::Provider<AnnualReportResult> operator()(const AnnualReportKey& key) const;
};
struct AnnualYearsFamily {
    QString name;
    fw::Provider<std::vector<int>> operator()(std::optional<qint64> bookId) const;
};

// A new AnnualReportQueries over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<AnnualReportQueries>> annualReportQueriesProvider;
// AnnualReportQueries::watchAnnualReport of the key.
extern const AnnualReportFamily annualReportDataProvider;
// AnnualReportQueries::watchAvailableYears of the book.
extern const AnnualYearsFamily annualAvailableYearsProvider;
// The selected report year; the current local year when first read.
extern const fw::Provider<int> annualReportYearProvider;

// The operations on the selected report year. Years stay inside 1..9999
// (the local calendar has no year 0 and none past 9999).
struct AnnualReportYearNotifier {
    static constexpr int kFirstYear = 1;
    static constexpr int kLastYear = 9999;
    // The year of `today`.
    static int build(const QDate& today = QDate::currentDate());
    // Sets the year of `today` and answers it.
    static int reset(fw::ProviderContainer& c, const QDate& today = QDate::currentDate());
    // One year back / ahead (not past the bounds); answers the new year.
    static int previous(fw::ProviderContainer& c);
    static int next(fw::ProviderContainer& c);
    // Sets `year`, clamped into the bounds.
    static void set(fw::ProviderContainer& c, int year);
    static int current(fw::ProviderContainer& c);
    // Whether `year` is a year of the local calendar.
    static bool isValidYear(int year) { return year >= kFirstYear && year <= kLastYear; }
};

} // namespace zm
