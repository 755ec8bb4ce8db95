// A seeded database file opened through the database object for the record
// read repositories: rows written directly through the table layer, and a
// collector for the emissions of a live read.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/ledger_entry.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace zm::test {
using namespace zm::ledger;

inline constexpr qint64 kReadNow = 1767225600000; // 2026-01-01 08:00 in Shanghai

// What a live read delivered, in order.
template <typename T>
struct Emissions {
    std::vector<T> values;
    std::vector<std::exception_ptr> errors;

    std::function<void(T)> onResult()
    {
        return [this](T value) { values.push_back(std::move(value)); };
    }
    std::function<void(std::exception_ptr)> onError()
    {
        return [this](std::exception_ptr e) { errors.push_back(e); };
    }
    // Waits until `n` results arrived; false on time-out.
    bool waitFor(size_t n)
    {
        return waitUntil([&] { return values.size() >= n; });
    }
    const T& last() const { return values.back(); }
};

class LedgerReadFixture : public ::testing::Test {
public:
    // `seeded` false opens a file whose creation writes no rows at all (no
    // book, no categories, no preferences).
    explicit LedgerReadFixture(bool seeded = true);
    ~LedgerReadFixture() override;

    // Runs a statement on the writer; returns the last inserted row id.
    qint64 exec(const QString& sql, db::SqlArgs args = {});
    // Inserts a record row as given (record_id, type, money_minor,
    // record_time and account_book_id must be present).
    void addRecord(const db::RecordsCompanion& record);
    // A plain record: `type`, `money` of account `asset` at `time` in book
    // `bookId`, created at `time`.
    void addRecord(const QString& id, qint64 type, qint64 money, qint64 time, qint64 asset = -1, qint64 bookId = 1);
    void addRecord(const QString& id, RecordType type, qint64 money, qint64 time, qint64 asset = -1, qint64 bookId = 1)
    {
        addRecord(id, recordTypeCode(type), money, time, asset, bookId);
    }
    qint64 addAccount(const QString& name, std::optional<QString> currency = std::nullopt, qint64 status = 0);
    qint64 addCategory(qint64 parent = -1, qint64 bookId = 1, qint64 type = 0);
    void addBook(qint64 id, qint64 sort);
    void addTag(const QString& id);
    void tagRecord(const QString& recordId, const QString& tagId);
    void addCurrency(const QString& code, const QString& rateToAnchor);

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
};

// The record ids of a list, in order.
QStringList recordIds(const std::vector<db::LedgerRecord>& records);

} // namespace zm::test
