// The read side of the reimbursement screen: every reimbursable expense
// (type 3) and reimbursement receipt (type 15) of every book, live. The
// overview rules (domain/reimburse/reimburse_overview.h) and the screen's
// providers (features/reimburse/reimburse_providers.h) work on this list.
// Storage errors reach the error handler unmapped and the stream stays open.
// Nothing writes.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/record_table.h"

#include <functional>
#include <memory>
#include <vector>

namespace zm::reimburse {

class ReimburseQueries {
public:
    using Records = std::vector<db::LedgerRecord>;
    using OnError = std::function<void(std::exception_ptr)>;

    explicit ReimburseQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The records of types 3 and 15 of all books, by record time, creation
    // time and record id, all descending; rows are mapped on the reader.
    // Runs now and again after each committed write to the record table.
    std::unique_ptr<db::Subscription> watchReimburseRecords(std::function<void(Records)> onResult,
                                                            OnError onError = nullptr);

    // The same list, read once.
    static Records readReimburseRecords(db::Connection& c);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::reimburse
