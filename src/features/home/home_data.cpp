/*
 * Turns one record list page into the home snapshot, moving the records and locks out of the page
 * and deriving the summary and the day groups from them.
 */
#include "features/home/home_data.h"

#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_labels.h"
#include "domain/ledger/record_types.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::home {

HomeSnapshot homeSnapshotOf(ledger::RecordListPage page)
{
    HomeSnapshot s;
    s.query = page.query;
    s.records = std::move(page.records);
    s.locks = std::move(page.locks);
    std::vector<ledger::LedgerEntry> entries;
    entries.reserve(s.records.size());
    for (const auto& r : s.records)
        entries.push_back(ledger::ledgerEntryOf(r, ledger::BadSideData::ignore));
    // A sum that fails shows as zero, and the days below are still built.
    try {
        s.summary = ledger::aggregateIncomeExpense(entries);
    } catch (const Failure&) {
        s.summary = ledger::IncomeExpense::zero();
    }
    // Reads the records and locks from the snapshot because the page's own were moved away above.
    s.days = buildRecordDays(s.records, page.categories, page.accounts, page.tagNames, s.locks);
    return s;
}

} // namespace zm::home
