// What names a category tree, counted before a deletion asks how to proceed.
#pragma once

#include "data/db/database.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace zm::catalog {

// The records of a category tree (the category and, for a top-level one, its
// sub-categories), and every reference a deletion would have to move: those
// records plus the instalment plans, periodic rules, templates, budgets and
// remarks naming the tree, plus the automatic-bill rows whose JSON text names
// one of its ids (as CatalogQueries::countCategoryReferences counts them).
struct CategoryUsage {
    qint64 records = 0;
    qint64 references = 0;
};

// Both counts in one unit on the reader: the tree read once and the records
// table passed over once. Zeros for an unknown category; fails with the
// storage error of a read.
QCoro::Task<CategoryUsage> countCategoryUsage(std::shared_ptr<db::AppDatabase> database, qint64 categoryId);

} // namespace zm::catalog
