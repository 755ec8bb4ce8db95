// CatalogService: the writer of account books, categories and tags, and the
// one maker of account rows (the ledger's account commands, the loans and the
// import create accounts through insertAccountIn). Every
// write is one idempotent command; the service holds only the database and
// keeps no state between calls, so any number of instances over one
// database behave as one.
//
// A new book gets the sixteen default categories (db::insertDefaultCategories,
// the list the seed writes). deleteBook refuses the last book and a book that
// still has records, instalment plans, periodic rules, savings plans, loan
// accounts (unbound ones belong to book 1) or accounts bound to it alone; it
// then removes the book's remarks, auto-bill references, budgets, templates,
// stories, budget mode, categories and bindings, and moves the current book
// to the first by sort. deleteCategory counts the references of the category
// and its children and, with a valid target, moves them before deleting
// (reference_migration.h); deleteTag removes a group with its members, the
// record links and the ids in the three tag-list columns.
#pragma once

#include "data/db/database.h"
#include "data/command/command.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace zm::db {
struct AssetsCompanion;
}

namespace zm::catalog {

// Category types of table record_category.
enum class CategoryType : qint64 { expense = 0, income = 1 };
inline constexpr qint64 kTopLevelCategory = -1;

// A category as the editor submits it.
struct CategoryDraft {
    QString name{};
    qint64 type = qint64(CategoryType::expense);
    qint64 parentId = kTopLevelCategory; // -1: a top-level category
    std::optional<QString> icon{};
    std::optional<QString> color{};
};

// A category a writer of many rows appends (an import, a batch edit that
// copies a category into another book).
struct NewCategory {
    qint64 bookId = 0;
    qint64 type = qint64(CategoryType::expense);
    qint64 parentId = kTopLevelCategory;
    QString name{};
    QString icon{};
    std::optional<QString> colorFill{};
    bool isHide = false;
    std::optional<QString> extraInfo{};
};

// A category and the place a writer gives it among its siblings.
struct CategoryPlace {
    qint64 categoryId = 0;
    qint64 sort = 0;
};

// Where a new account goes in the account list: before every other account
// (the editor, a new loan) or after them (an import).
enum class AccountPlace { first, last };

// A tag or a tag group as the editor submits it.
struct TagDraft {
    QString name{};
    bool isGroup = false;
    std::optional<QString> parentGroupId{}; // the group a tag joins
    std::optional<QString> color{};
};

class CatalogService {
public:
    explicit CatalogService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- books ----

    // Creates a book with the sixteen default categories; returns its id.
    // Fails with validation "账本名称不能为空" or "月起始日须在 1 到 28 之间".
    QCoro::Task<qint64> createBook(QString commandId, QString name, int startDay);
    // Renames the book and sets its month start day; returns its id. Fails as
    // createBook, and with validation "账本不存在".
    QCoro::Task<qint64> updateBook(QString commandId, qint64 bookId, QString name, int startDay);
    // Gives each listed book its position as sort; unknown ids change nothing.
    QCoro::Task<> reorderBooks(QString commandId, QList<qint64> bookIds);
    // Makes the book current. Fails with validation "账本不存在".
    QCoro::Task<> setCurrentBook(QString commandId, qint64 bookId);
    // Deletes a book that holds no data, with its categories, budgets,
    // templates, stories, remark suggestions and account bindings, and moves
    // the current book when it was this one. Fails with validation and the
    // message of the first refusal that applies (last book, records,
    // instalment plans, periodic rules, savings plans, loan accounts,
    // exclusively bound accounts).
    QCoro::Task<> deleteBook(QString commandId, qint64 bookId);

    // ---- categories ----

    // Appends a category after its siblings; returns its id. A draft
    // `parentId` -1 makes a top-level category. Fails with validation on an
    // empty name, a bad type or a parent that is missing, of another book or
    // type, or not top level.
    QCoro::Task<qint64> createCategory(QString commandId, qint64 bookId, CategoryDraft draft);
    // Sets name, icon and colour (none clears it); returns the id. Fails with
    // validation "分类名称不能为空" or "分类不存在".
    QCoro::Task<qint64> updateCategory(QString commandId, qint64 categoryId, QString name, QString icon,
                                       std::optional<QString> color);
    // Fails with validation "分类不存在".
    QCoro::Task<> setCategoryHidden(QString commandId, qint64 categoryId, bool hidden);
    QCoro::Task<> reorderCategories(QString commandId, QList<qint64> categoryIds);
    // Deletes the category (with its sub-categories when top level). When
    // anything refers to them, or a target is given, every reference moves to
    // the target first. Fails with validation when the category is missing,
    // when references exist without a target, or when the target is invalid.
    QCoro::Task<> deleteCategory(QString commandId, qint64 categoryId, std::optional<qint64> targetId);

    // ---- tags ----

    // Creates a tag (or a group); returns its new UUID. Fails with validation
    // "标签名称不能为空", "父标签不存在" or "父标签不是标签组".
    QCoro::Task<QString> createTag(QString commandId, TagDraft draft);
    // Sets name and colour (none clears it); returns the id. Fails with
    // validation "标签名称不能为空" or "标签不存在".
    QCoro::Task<QString> updateTag(QString commandId, QString tagId, QString name, std::optional<QString> color);
    // Fails with validation "标签不存在".
    QCoro::Task<> setTagHidden(QString commandId, QString tagId, bool hidden);
    QCoro::Task<> reorderTags(QString commandId, QList<QString> tagIds);
    // Deletes the tag (a group with its members), its record links and its
    // ids in the tag lists of instalment plans, periodic rules and templates.
    // An unknown id changes nothing and succeeds.
    QCoro::Task<> deleteTag(QString commandId, QString tagId);

    // ---- the commands as values: each awaited method above runs one of
    // these; services that compose them inside their own transaction, the
    // test ledger builder and the ledger generator run them with
    // runCommandIn (a SAVEPOINT when nested). The results are the texts the
    // awaited methods decode (an id as decimal text, a tag's UUID). ----
    static Command createBookCommand(const QString& name, int startDay);
    static Command updateBookCommand(qint64 bookId, const QString& name, int startDay);
    static Command reorderBooksCommand(const QList<qint64>& bookIds);
    static Command setCurrentBookCommand(qint64 bookId);
    static Command deleteBookCommand(qint64 bookId);
    static Command createCategoryCommand(qint64 bookId, const CategoryDraft& draft);
    static Command updateCategoryCommand(qint64 categoryId, const QString& name, const QString& icon,
                                         const std::optional<QString>& color);
    static Command setCategoryHiddenCommand(qint64 categoryId, bool hidden);
    static Command reorderCategoriesCommand(const QList<qint64>& categoryIds);
    static Command deleteCategoryCommand(qint64 categoryId, std::optional<qint64> targetId);
    static Command createTagCommand(const TagDraft& draft);
    static Command updateTagCommand(const QString& tagId, const QString& name, const std::optional<QString>& color);
    static Command setTagHiddenCommand(const QString& tagId, bool hidden);
    static Command reorderTagsCommand(const QList<QString>& tagIds);
    static Command deleteTagCommand(const QString& tagId);

    // ---- the bulk face: writers that make many catalog rows inside their
    // own command (the import, the batch edit) call these on the connection
    // they hold; no command of its own, no journal row, no input check beyond
    // what each says. ----

    // A new tag id: random UUID text without braces.
    static QString newTagId();
    // Creates a book named `name` as given, with the next id and sort and the
    // default categories; returns its id.
    static qint64 insertBookIn(db::Connection& c, qint64 nowMs, const QString& name, int startDay);
    // Appends the category after its siblings (same book, parent and type;
    // sort the largest of theirs + 1, 0 for the first); returns its id and
    // sort.
    struct AppendedCategory {
        qint64 id = 0;
        qint64 sort = 0;
    };
    static AppendedCategory appendCategoryIn(db::Connection& c, const NewCategory& category);
    // Creates the category with the sort given; returns its id.
    static qint64 insertCategoryIn(db::Connection& c, const NewCategory& category, qint64 sort);
    // Gives each category its sort; unknown ids change nothing.
    static void placeCategoriesIn(db::Connection& c, const QList<CategoryPlace>& places);
    // Removes the categories of `categoryIds` (nothing else: their
    // references are the caller's); returns how many rows went.
    static int deleteCategoriesIn(db::Connection& c, const QList<qint64>& categoryIds);
    // Creates the account `row` describes, its sort set by `place`: first is
    // the smallest sort - 1 (-1 for the first account), last the largest
    // sort, at least 0, + 1. Returns its id; the row's own sort is ignored.
    static qint64 insertAccountIn(db::Connection& c, const db::AssetsCompanion& account, AccountPlace place);
    // The top-level tags named `names`, by trimmed name (the first of a name
    // when several share it); each name without one becomes a new top-level
    // tag after the top-level tags, in the order of `names`. Returns name ->
    // tag id; empty for no names.
    static QHash<QString, QString> ensureTopLevelTagsIn(db::Connection& c, const QStringList& names);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::catalog
