// The read side of the reimbursement screen: every reimbursable expense
// (type 3) and reimbursement receipt (type 15) of every book, live, with the
// columns the screen reads. The overview rules
// (domain/reimburse/reimburse_overview.h) and the screen's providers
// (features/reimburse/reimburse_providers.h) work on this list. Storage
// errors reach the error handler unmapped and the stream stays open. Nothing
// writes.
#pragma once

#include "core/decimal.h"
#include "data/db/database.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::reimburse {

// One record of type 3 or 15: the columns of the record row the screen
// reads, under the record row's names.
struct ReimburseRecordRow {
    QString recordId;
    qint64 type = 0;
    BigInt moneyMinor;
    qint64 accountBookId = 0;
    qint64 recordTime = 0;
    std::optional<qint64> createDate;
    qint64 recordCatId = -1;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    QString remark;
    std::optional<QString> relInfo;
    std::optional<QString> extraInfo;
};

class ReimburseQueries {
public:
    using Records = std::vector<ReimburseRecordRow>;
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
