// A seeded database file for the read-repository tests of the account,
// report, plan and import screens, with plain-SQL helpers that set rows up
// and a collector that keeps what a live read delivers.
#pragma once

#include "data/db/database.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zm::test {

inline constexpr qint64 kRowQueriesNow = 1767225600000; // 2026-01-01 08:00 in Shanghai

// One record row; unset columns take the table's defaults.
struct RecordRow {
    QString id;
    qint64 type = 0;
    qint64 money = 100;
    qint64 time = kRowQueriesNow;
    qint64 asset = -1;
    qint64 from = -1;
    qint64 to = -1;
    qint64 book = 1;
    qint64 category = -1;
    qint64 subType = -1;
    std::optional<qint64> discount = std::nullopt;
    std::optional<QString> extra = std::nullopt;
    std::optional<QString> rel = std::nullopt;
    std::optional<QString> installment = std::nullopt;
    std::optional<qint64> createDate = std::nullopt;
    qint64 platform = -1;
    qint64 period = -1;
};

// Every value and error a live read delivered, in order.
template <typename T>
struct Collected {
    std::vector<T> values;
    std::vector<std::exception_ptr> errors;

    std::function<void(T)> onResult()
    {
        return [this](T value) { values.push_back(std::move(value)); };
    }
    std::function<void(std::exception_ptr)> onError()
    {
        return [this](std::exception_ptr e) { errors.push_back(std::move(e)); };
    }
    // Waits until `n` values and errors have arrived in all.
    bool waitFor(size_t n)
    {
        return waitUntil([&] { return values.size() + errors.size() >= n; });
    }
    const T& last() const { return values.back(); }
};

class RowQueriesFixture : public ::testing::Test {
public:
    RowQueriesFixture();
    ~RowQueriesFixture() override;

    // Runs a statement in a write unit (so live reads see it); returns the
    // last inserted row id.
    qint64 exec(const QString& sql, db::SqlArgs args = {});
    qint64 scalar(const QString& sql, db::SqlArgs args = {});

    void addRecord(const RecordRow& r);
    // An account; returns its id.
    qint64 addAsset(const QString& name, qint64 type = 0, qint64 status = 0, qint64 sort = 0,
                    std::optional<QString> currency = std::nullopt);
    qint64 addCategory(const QString& name, qint64 parent = -1, const QString& icon = QString(), qint64 bookId = 1);
    void addBook(qint64 id, qint64 sort, qint64 startDay = 1);

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
};

} // namespace zm::test
