/*
 * Finds the billing month and the billing year in two separate lookups, both from the same moment
 * and start day.
 */
#include "features/framework/period_mark.h"

#include "domain/ledger/billing_period.h"

namespace zm::fw {

PeriodMark PeriodMark::of(qint64 nowMs, int startDay)
{
    const ledger::BillingPeriod month = ledger::BillingPeriod::containing(nowMs, startDay);
    return PeriodMark{month.year(), month.month(), ledger::BillingPeriod::containingYear(nowMs, startDay).year()};
}

} // namespace zm::fw
