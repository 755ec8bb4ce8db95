// A seeded database file opened through the database object, with the
// catalog service and queries over it, and small helpers that set rows up and
// read them back with plain SQL on the worker.
#pragma once

#include "data/catalog/catalog_queries.h"
#include "data/catalog/catalog_service.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::catalog;

inline constexpr qint64 kCatalogNow = 1767225600000; // 2026-01-01 08:00 in Shanghai

class CatalogFixture : public ::testing::Test {
public:
    CatalogFixture();
    ~CatalogFixture() override;

    // Runs a statement; returns the last inserted row id.
    qint64 exec(const QString& sql, db::SqlArgs args = {});
    // The first column of the first row as an integer (0 for none or null).
    qint64 scalar(const QString& sql, db::SqlArgs args = {});
    // The first column of every row as text ("NULL" for null).
    QStringList column(const QString& sql, db::SqlArgs args = {});

    qint64 addCategory(const QString& name, qint64 type = 0, qint64 parent = -1, qint64 bookId = 1);
    qint64 addBookRow(qint64 id, qint64 sort);
    void addRecord(const QString& id, qint64 categoryId, qint64 bookId = 1);
    QString nextId() { return QStringLiteral("cmd-%1").arg(++m_seq); }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    CatalogService service;
    CatalogQueries queries;

private:
    int m_seq = 0;
};

} // namespace zm::test
