// The references to categories and books that a plain column UPDATE cannot
// move: remark suggestions (merged by text), budgets (merged by section with
// the budget tree kept consistent) and the category and book ids inside the
// JSON of automatic-bill rules and drafts. Every function runs inside the
// caller's transaction and opens none of its own.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/record_category_table.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::catalog {

// The category id a pending bill draft names: "categoryId", or "cate" when
// that is absent or null; a positive integer or a trimmed decimal text of
// one. Text that is not a JSON object gives none.
std::optional<qint64> draftCategoryId(const QString& draftText);

// The number of `auto_map` rows (rules and drafts; the configuration row and
// blank keys skipped) whose category is one of `categoryIds`; each row counts
// once. A draft whose `draft` column is null is read from `map_info`.
// Throws the SqliteError of the read.
qint64 countAutoMapCategoryRefs(db::Connection& db, const QList<qint64>& categoryIds);

// Points every rule and draft naming one of `oldIds` at `newId`: a rule's
// `map_info` is rewritten through AutoMapInfo (the "categoryId" alias becomes
// "mapCategoryId"); a draft gets "categoryId" = `newId` ("cate" kept) in
// `draft`, or in `map_info` when the draft lives only there. Rows whose JSON
// is not an object are left alone. Throws the SqliteError of a statement.
void migrateAutoMapCategoriesAtomic(db::Connection& db, const QList<qint64>& oldIds, qint64 newId);

// Moves the remark suggestions of `deletionSet` to `targetId`, merging equal
// texts into one row whose use count is the sum.
void migrateRemarks(db::Connection& db, const QList<qint64>& deletionSet, qint64 targetId);

// Merges the budgets of `deletionSet` (the deleted category first) into
// `targetId`, section by section, and raises the section's total budget to
// cover the category tree. Fails with validation "金额超出可存储范围" when a
// merged amount leaves the signed 64-bit range.
void migrateBudgets(db::Connection& db, const QList<qint64>& deletionSet, const db::RecordCategory& deleted,
                    qint64 targetId);

// Removes the book id and the ids of `categoryIds` from every rule and draft
// (the configuration row is never touched); a column is rewritten only when
// something was removed.
void cleanBookFromAutoMap(db::Connection& db, qint64 bookId, const QList<qint64>& categoryIds);

// The rows of record, installment, record_period, record_template, budget
// and remark whose category column holds one of `ids` (one query).
qint64 countCategoryColumnRefs(db::Connection& db, const QList<qint64>& ids);

// `ids` as the comma-separated integer list written into an IN (...) clause.
QString idList(const QList<qint64>& ids);

} // namespace zm::catalog
