/*
 * Keeps the selected report year in app-wide provider state and steps it by reading, adding one
 * and writing back, with the clamp of set() holding the steps inside the bounds.
 */
#include "features/report/annual_report_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/provider_streams.h"

#include <algorithm>

namespace zm::report {

namespace {

int annualStartYear() { return AnnualReportYearNotifier::build(); }

} // namespace

const fw::Provider<int> annualReportYearProvider =
    fw::lazyStateProvider<int>(QStringLiteral("annualReportYear"), &annualStartYear);

int AnnualReportYearNotifier::build(const QDate& today) { return today.year(); }

int AnnualReportYearNotifier::reset(fw::ProviderContainer& c, const QDate& today)
{
    const int year = build(today);
    c.setState(annualReportYearProvider, year);
    return year;
}

int AnnualReportYearNotifier::current(fw::ProviderContainer& c)
{
    // A provider without a value counts as the current year, so in 2024 the first step back still
    // lands on 2023.
    const fw::ProviderSnapshot s = c.snapshot(annualReportYearProvider);
    return s.hasValue ? s.value.toInt() : build();
}

void AnnualReportYearNotifier::set(fw::ProviderContainer& c, int year)
{
    c.setState(annualReportYearProvider, std::clamp(year, kFirstYear, kLastYear));
}

int AnnualReportYearNotifier::previous(fw::ProviderContainer& c)
{
    set(c, current(c) - 1);
    // Reads back rather than answering the sum, because set() may have clamped it: a step back
    // from year 1 answers 1, not 0.
    return current(c);
}

int AnnualReportYearNotifier::next(fw::ProviderContainer& c)
{
    set(c, current(c) + 1);
    return current(c);
}

void resetAnnualReportAfterReplace(fw::ProviderContainer& c) { fw::dropAllAfterReplace(c, annualReportDataProvider); }

} // namespace zm::report
