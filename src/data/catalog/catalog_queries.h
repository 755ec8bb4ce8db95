// CatalogQueries: the read side of tags and categories. One-shot reads return
// a task; live reads run their query now and again after every committed
// write to a table they read, until the returned subscription is destroyed.
// Reads never write; storage errors reach the caller unmapped (a one-shot
// task throws, a live read calls its error handler and stays open).
#pragma once

#include "data/db/database.h"
#include "data/db/live_query.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"

#include <QHash>
#include <QStringList>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace zm::catalog {

// What the pickers of every screen choose from (the record editor, search,
// batch edit, home): books, categories, accounts, tags, the account-to-book
// bindings and the currencies, read in one unit.
struct PickerCatalog {
    std::vector<db::AccountBook> books; // by sort then id
    std::vector<db::RecordCategory> categories; // every book's, by sort then id
    std::vector<db::Asset> accounts; // every status, by sort then id
    std::vector<db::Tag> tags; // by sort then name
    std::vector<db::AssetBook> bindings; // in the table's order
    std::vector<db::Currency> currencies; // in the table's order

    // The categories of one book, in catalog order.
    std::vector<db::RecordCategory> categoriesOf(qint64 bookId) const;
    // Account id -> the books it is bound to (accounts without bindings absent).
    QHash<qint64, QSet<qint64>> bookSets() const;
    bool operator==(const PickerCatalog&) const = default;
};

// Reads the catalog in the caller's read transaction; storage errors propagate.
PickerCatalog readPickerCatalog(db::Connection& c);
// The tables the catalog reads.
QSet<QString> pickerCatalogTables();

// The ids of the tags linked to one record, in the link table's order.
QStringList tagIdsOfRecord(db::Connection& c, const QString& recordId);

class CatalogQueries {
public:
    using Tags = std::vector<db::Tag>;
    using Categories = std::vector<db::RecordCategory>;
    using OnError = std::function<void(std::exception_ptr)>;

    explicit CatalogQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Every tag (hidden ones included) / the visible ones, by sort then name.
    QCoro::Task<Tags> getTags();
    QCoro::Task<Tags> getActiveTags();
    std::unique_ptr<db::Subscription> watchTags(std::function<void(Tags)> onResult, OnError onError = nullptr);
    std::unique_ptr<db::Subscription> watchActiveTags(std::function<void(Tags)> onResult, OnError onError = nullptr);
    // The tags linked to one record, by tag sort; re-runs on writes to
    // `tag_record` and `tag`.
    std::unique_ptr<db::Subscription> watchTagsForRecord(QString recordId, std::function<void(Tags)> onResult,
                                                         OnError onError = nullptr);

    // The categories of a book as one flat list (hidden ones included / left
    // out), by sort then id; the caller builds the tree from parent_cat_id.
    std::unique_ptr<db::Subscription> watchCategories(qint64 bookId, std::function<void(Categories)> onResult,
                                                      OnError onError = nullptr);
    std::unique_ptr<db::Subscription> watchActiveCategories(qint64 bookId, std::function<void(Categories)> onResult,
                                                            OnError onError = nullptr);

    // The rows that name the category (or, for a top-level one, one of its
    // sub-categories) in records, instalment plans, periodic rules, templates,
    // budgets and remarks, plus the automatic-bill rows whose JSON text holds
    // "mapCategoryId" or "categoryId" with one of the ids as a number. 0 for
    // an unknown category. A text search: deleteCategory makes its own count.
    QCoro::Task<qint64> countCategoryReferences(qint64 categoryId);
    // The records of the category and (for a top-level one) its
    // sub-categories; 0 for an unknown category.
    QCoro::Task<qint64> countRecordsInCategory(qint64 categoryId);

    // The picker catalog, once / live (re-run after writes to its tables).
    QCoro::Task<PickerCatalog> getPickerCatalog();
    std::unique_ptr<db::Subscription> watchPickerCatalog(std::function<void(PickerCatalog)> onResult,
                                                         OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::catalog
