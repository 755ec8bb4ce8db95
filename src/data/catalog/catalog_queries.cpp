/*
 * Reads tags, categories and the picker catalog, and counts the rows that refer to a category.
 * Free functions that take a Connection hold the queries; one-shot methods pass them to run and
 * live methods pass them to watch, so getTags and watchTags share one query. The category counts
 * first expand the id into a set with categorySetOf, return early when that set is empty, and then
 * count by SQL, two of them adding a text search over the automatic-bill rows. readPickerCatalog
 * and pickerCatalogTables have to name the same tables for the live catalog to stay current.
 */
#include "data/catalog/catalog_queries.h"
#include "data/catalog/category_usage.h"

#include "data/catalog/reference_migration.h"
#include "data/db/tables/auto_map_table.h"

#include <QRegularExpression>

namespace zm::catalog {

namespace {

using db::Connection;

CatalogQueries::Tags allTags(Connection& c)
{
    return c.selectRows(db::TagsTable(), QStringLiteral("ORDER BY sort ASC, name ASC"));
}

CatalogQueries::Tags activeTags(Connection& c)
{
    return c.selectRows(db::TagsTable(), QStringLiteral("WHERE hidden = 0 ORDER BY sort ASC, name ASC"));
}

// Selects only the tag columns, so TagsTable::map can turn each joined row into a Tag. The inner
// join leaves out a link whose tag row is gone.
CatalogQueries::Tags tagsForRecordQuery(Connection& c, const QString& recordId)
{
    const db::TagsTable tags;
    const db::ResultRows rows = c.select(QStringLiteral("SELECT tag.* FROM tag_record INNER JOIN tag ON tag.tag_id = "
                                                        "tag_record.tag_id WHERE tag_record.record_id = ?1 ORDER BY "
                                                        "tag.sort ASC"),
                                         {recordId});
    CatalogQueries::Tags out;
    out.reserve(rows.size());
    for (const db::ResultRow& r : rows)
        out.push_back(tags.map(r));
    return out;
}

// The id after sort breaks ties, so categories with equal sort values keep a fixed order between
// runs.
CatalogQueries::Categories categoriesOf(Connection& c, qint64 bookId, bool activeOnly)
{
    return c.selectRows(db::RecordCategoriesTable(),
                        activeOnly
                            ? QStringLiteral("WHERE account_book_id = ? AND is_hide = 0 ORDER BY sort ASC, id ASC")
                            : QStringLiteral("WHERE account_book_id = ? ORDER BY sort ASC, id ASC"),
                        {bookId});
}

// The category and, when it is top level, its sub-categories; empty for an
// unknown id.
QList<qint64> categorySetOf(Connection& c, qint64 categoryId)
{
    const db::ResultRows rows =
        c.select(QStringLiteral("SELECT parent_cat_id FROM record_category WHERE id = ?1"), {categoryId});
    if (rows.empty())
        return {};
    QList<qint64> ids{categoryId};
    // A parent of -1 marks a top-level category. If 5 is top level with children 8 and 9, the set
    // is 5, 8, 9; asking for 8 gives just 8.
    if (rows.front().intValue(u"parent_cat_id") == -1) {
        for (const db::ResultRow& r :
             c.select(QStringLiteral("SELECT id FROM record_category WHERE parent_cat_id = ?1"), {categoryId}))
            ids << r.intValue(u"id").value_or(0);
    }
    return ids;
}

// The statement must name its count column "c", because the value is read by that name. A missing
// row or value counts as 0.
qint64 countRows(Connection& c, const QString& sql)
{
    const db::ResultRows rows = c.select(sql);
    return rows.empty() ? 0 : rows.front().intValue(u"c").value_or(0);
}

// Whether the text holds "mapCategoryId" or "categoryId" followed by a colon,
// at most one space and the id as a number.
bool textNamesCategory(const QString& text, qint64 id)
{
    // The lookahead stops an id from matching the front of a longer one: 12 matches "categoryId":
    // 12 but not "categoryId": 123. A quoted number does not match, since the quote stands where a
    // digit is expected.
    const QRegularExpression pattern(QStringLiteral("\"(mapCategoryId|categoryId)\": ?%1(?![0-9])").arg(id));
    return pattern.match(text).hasMatch();
}

} // namespace

QCoro::Task<CatalogQueries::Tags> CatalogQueries::getTags()
{
    Tags out = co_await m_db->run(allTags);
    co_return out;
}

QCoro::Task<CatalogQueries::Tags> CatalogQueries::getActiveTags()
{
    Tags out = co_await m_db->run(activeTags);
    co_return out;
}

std::unique_ptr<db::Subscription> CatalogQueries::watchTags(std::function<void(Tags)> onResult, OnError onError)
{
    return m_db->watch(allTags, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription> CatalogQueries::watchActiveTags(std::function<void(Tags)> onResult, OnError onError)
{
    return m_db->watch(activeTags, std::move(onResult), std::move(onError));
}

std::unique_ptr<db::Subscription>
CatalogQueries::watchTagsForRecord(QString recordId, std::function<void(Tags)> onResult, OnError onError)
{
    // The id is captured by value because the query runs again long after this call has returned.
    return m_db->watch([recordId](Connection& c) { return tagsForRecordQuery(c, recordId); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::TagRecordsTable, db::TagsTable>());
}

std::unique_ptr<db::Subscription>
CatalogQueries::watchCategories(qint64 bookId, std::function<void(Categories)> onResult, OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return categoriesOf(c, bookId, false); }, std::move(onResult),
                       std::move(onError));
}

std::unique_ptr<db::Subscription>
CatalogQueries::watchActiveCategories(qint64 bookId, std::function<void(Categories)> onResult, OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return categoriesOf(c, bookId, true); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<qint64> CatalogQueries::countRecordsInCategory(qint64 categoryId)
{
    qint64 n = co_await m_db->run([categoryId](Connection& c) -> qint64 {
        // The set is empty only for an unknown category, so the check below ends the count before
        // an IN list is built from no ids.
        const QList<qint64> ids = categorySetOf(c, categoryId);
        if (ids.isEmpty())
            return 0;
        return countRows(
            c,
            QStringLiteral("SELECT COUNT(*) AS c FROM record WHERE record_cat_id IN (%1)").arg(catalog::idList(ids)));
    });
    co_return n;
}

// The automatic-bill rows whose JSON text names one of `ids`, each row once.
static qint64 countAutoMapTextRefs(Connection& c, const QList<qint64>& ids)
{
    qint64 total = 0;
    // The ids sit inside JSON text, so the whole table is read and searched here instead of being
    // filtered in SQL.
    for (const db::AutoMap& row : c.selectRows(db::AutoMapsTable())) {
        // One search covers both optional columns. The newline keeps a match from running from the
        // end of one into the start of the other, as the pattern allows at most a space before the
        // number.
        const QString text = row.mapInfo.value_or(QString()) + QLatin1Char('\n') + row.draft.value_or(QString());
        if (text.trimmed().isEmpty())
            continue;
        for (qint64 id : ids) {
            if (textNamesCategory(text, id)) {
                ++total;
                // Stopping at the first hit counts rows, not mentions: a row that names both 5 and
                // 8 adds 1.
                break;
            }
        }
    }
    return total;
}

QCoro::Task<qint64> CatalogQueries::countCategoryReferences(qint64 categoryId)
{
    qint64 n = co_await m_db->run([categoryId](Connection& c) -> qint64 {
        const QList<qint64> ids = categorySetOf(c, categoryId);
        if (ids.isEmpty())
            return 0;
        return catalog::countCategoryColumnRefs(c, ids) + countAutoMapTextRefs(c, ids);
    });
    co_return n;
}

// Gets both figures in one run call, where records is also part of references: 3 records, 2 rows
// in the other tables and 1 automatic-bill row give records 3 and references 6.
QCoro::Task<CategoryUsage> countCategoryUsage(std::shared_ptr<db::AppDatabase> database, qint64 categoryId)
{
    CategoryUsage usage = co_await database->run([categoryId](Connection& c) -> CategoryUsage {
        const QList<qint64> ids = categorySetOf(c, categoryId);
        if (ids.isEmpty())
            return {};
        // The records are counted once (one pass over the table) and added
        // to the other tables' counts, read in the same statement.
        const QString list = catalog::idList(ids);
        // A single arg call fills every %1, since arg replaces all occurrences of the
        // lowest-numbered marker.
        const db::ResultRows rows =
            c.select(QStringLiteral("SELECT (SELECT COUNT(*) FROM record WHERE record_cat_id IN (%1)) AS records, "
                                    "(SELECT COUNT(*) FROM installment WHERE cat_id IN (%1)) + "
                                    "(SELECT COUNT(*) FROM record_period WHERE cat_id IN (%1)) + "
                                    "(SELECT COUNT(*) FROM record_template WHERE record_cat_id IN (%1)) + "
                                    "(SELECT COUNT(*) FROM budget WHERE record_cat_id IN (%1)) + "
                                    "(SELECT COUNT(*) FROM remark WHERE record_cat_id IN (%1)) AS others")
                         .arg(list));
        CategoryUsage out;
        if (!rows.empty()) {
            out.records = rows.front().intValue(u"records").value_or(0);
            out.references = out.records + rows.front().intValue(u"others").value_or(0);
        }
        out.references += countAutoMapTextRefs(c, ids);
        return out;
    });
    co_return usage;
}

// ---- the picker catalog ---------------------------------------------------------

std::vector<db::RecordCategory> PickerCatalog::categoriesOf(qint64 bookId) const
{
    std::vector<db::RecordCategory> out;
    // The filter keeps the order of the full list, so the result needs no sort of its own.
    for (const db::RecordCategory& c : categories) {
        if (c.accountBookId == bookId)
            out.push_back(c);
    }
    return out;
}

QHash<qint64, QSet<qint64>> PickerCatalog::bookSets() const
{
    QHash<qint64, QSet<qint64>> out;
    // The first binding of an account creates its set, and a repeated binding adds nothing to it.
    for (const db::AssetBook& b : bindings)
        out[b.assetId].insert(b.bookId);
    return out;
}

PickerCatalog readPickerCatalog(db::Connection& c)
{
    // A table added here must be added to pickerCatalogTables too; otherwise writes to it would
    // not re-run watchPickerCatalog.
    PickerCatalog out;
    out.books = c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    out.categories = c.selectRows(db::RecordCategoriesTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    out.accounts = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    out.tags = c.selectRows(db::TagsTable(), QStringLiteral("ORDER BY sort ASC, name ASC"));
    // No order is asked for here or for the currencies. PickerCatalog compares its vectors element
    // by element, so the same rows in another order make two catalogs unequal.
    out.bindings = c.selectRows(db::AssetBooksTable());
    out.currencies = c.selectRows(db::CurrenciesTable());
    return out;
}

QStringList tagIdsOfRecord(db::Connection& c, const QString& recordId)
{
    QStringList out;
    // SQLite promises no row order without ORDER BY, so the link table's order is asked for by
    // rowid.
    c.forEachRow(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1 ORDER BY rowid"), {recordId},
                 [&out](const db::RowCursor& row) { out.append(row.text(0)); });
    return out;
}

QSet<QString> pickerCatalogTables()
{
    return db::tablesOf<db::AccountBooksTable, db::RecordCategoriesTable, db::AssetsTable, db::TagsTable,
                        db::AssetBooksTable, db::CurrenciesTable>();
}

QCoro::Task<PickerCatalog> CatalogQueries::getPickerCatalog() { return db::readOnce(m_db, &readPickerCatalog); }

std::unique_ptr<db::Subscription> CatalogQueries::watchPickerCatalog(std::function<void(PickerCatalog)> onResult,
                                                                     OnError onError)
{
    return m_db->watch(&readPickerCatalog, std::move(onResult), std::move(onError), pickerCatalogTables());
}

} // namespace zm::catalog
