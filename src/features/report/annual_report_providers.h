// The annual report's app-wide state: the live report of one (book, start
// day, year) and the years a book offers (features/report/report_public.h,
// which the statistics hub reads too), and the
// selected report year that the report screen and the desktop period keys
// step.
#pragma once

#include "domain/report/annual_report.h"
#include "features/report/report_public.h"

#include <QDate>

namespace zm::report {

// The report key, the report and years families and the queries:
// features/report/report_public.h.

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

// After a replacement of the database (features/framework/after_replace.h): every year's
// report invalidated.
void resetAnnualReportAfterReplace(fw::ProviderContainer& c);

} // namespace zm::report
