/*
 * Builds and runs the writes to books, categories and tags. Each Command method pairs a JSON
 * payload, made of a versioned name and the arguments, with an action that does the work on a
 * Connection and returns its result as text. The coroutine of the matching name hands that command
 * and the caller's commandId to awaitCommand and, where an id number is due, converts the text
 * back. Checks on names, ranges and existing rows sit inside the actions and throw through
 * invalid, so building a command does not fail on bad input. The methods ending in In work
 * directly on a caller's Connection, without a payload, and leave such checks to the caller.
 */
#include "data/catalog/catalog_service.h"

#include "data/catalog/command_values.h"
#include "data/catalog/reference_migration.h"
#include "data/command/command.h"
#include "data/command/tool_commands.h"
#include "data/db/preferences.h"
#include "data/db/seed.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/record_category_table.h"
#include <QSet>
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_template_table.h"
#include "data/db/tables/tag_table.h"
#include "domain/ledger/account_codes.h"
#include "domain/installment/installment_rules.h"
#include "domain/periodic/periodic_records.h"
#include "domain/entry/template_rules.h"

#include <QUuid>

namespace zm::catalog {

namespace {

using db::Connection;

// Value of a tag's parent column that marks the row as a group; tags that are not groups are
// written with 0. Membership is a separate matter, held in parent_tag_id.
constexpr qint64 kTagGroup = 1;

using catalog::invalid;
using catalog::jsonOptional;
using catalog::jsonText;

// The statement must name its count column "c", as the value is looked up by that name.
qint64 countMatching(Connection& c, const QString& sql, const db::SqlArgs& args = {})
{
    const db::ResultRows rows = c.select(sql, args);
    return rows.empty() ? 0 : rows.front().intValue(u"c").value_or(0);
}

// The statement must name its column "m". MAX over no rows yields one row holding NULL, which
// becomes 0 here, so a caller that adds 1 starts numbering at 1.
qint64 maxOrZero(Connection& c, const QString& sql, const db::SqlArgs& args = {})
{
    const db::ResultRows rows = c.select(sql, args);
    return rows.empty() ? 0 : rows.front().intValue(u"m").value_or(0);
}

// ---- books ------------------------------------------------------------------

void checkBookInput(const QString& name, int startDay)
{
    // Both callers pass a trimmed name, so one made only of spaces is already empty here and is
    // refused.
    if (name.isEmpty())
        throw invalid(QStringLiteral("账本名称不能为空"));
    // Days 1 to 28 exist in every month, February included; 29 and above do not.
    if (startDay < 1 || startDay > 28)
        throw invalid(QStringLiteral("月起始日须在 1 到 28 之间"));
}

void requireExistingBook(Connection& c, qint64 bookId)
{
    if (c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?"), {bookId}).empty())
        throw invalid(QStringLiteral("账本不存在"));
}

// Refuses the deletion of a book that still holds data, first refusal first.
void ensureBookDeletable(Connection& c, qint64 bookId)
{
    // Every statement runs with the same two arguments, ?1 for the loan account type and ?2 for
    // the book. An entry that needs only the book must still write ?2, because ?1 would compare
    // its column with the account type.
    struct Refusal {
        const char* sql;
        const char16_t* message;
    };
    // The order decides which message the user sees when several apply. The last entry finds
    // accounts other than loans that are bound to this book and no other: an account bound to
    // books 1 and 2 does not block deleting 2, while one bound to 2 alone does.
    static const Refusal kRefusals[] = {
        {"SELECT COUNT(*) AS c FROM record WHERE account_book_id = ?2", u"账本下有账单，无法删除"},
        {"SELECT COUNT(*) AS c FROM installment WHERE book_id = ?2", u"账本下有关联分期计划，请先删除分期后再删除账本"},
        {"SELECT COUNT(*) AS c FROM record_period WHERE book_id = ?2",
         u"账本下有关联周期记账规则，请先迁移或删除对应规则后再删除账本"},
        {"SELECT COUNT(*) AS c FROM money_save_plan WHERE book_id = ?2",
         u"账本下有关联存钱计划，请先修改或删除对应存钱计划后再删除账本"},
        // Loan accounts without any binding belong to the first book.
        {"SELECT COUNT(*) AS c FROM asset WHERE type = ?1 AND (id IN (SELECT asset_id FROM asset_book WHERE book_id = "
         "?2) OR (?2 = 1 AND id NOT IN (SELECT asset_id FROM asset_book)))",
         u"账本下有关联借贷项目，请先迁移或删除对应借贷后再删除账本"},
        {"SELECT COUNT(*) AS c FROM asset a WHERE a.type != ?1 AND EXISTS (SELECT 1 FROM asset_book ab WHERE "
         "ab.asset_id = a.id AND ab.book_id = ?2) AND NOT EXISTS (SELECT 1 FROM asset_book ab2 WHERE ab2.asset_id = "
         "a.id AND ab2.book_id != ?2)",
         u"账本下有专属绑定账户，请先修改账户所属账本或删除对应账户后再删除账本"},
    };
    // Tested before the list, so the sole remaining book is refused with this message even when it
    // also holds records.
    if (countMatching(c, QStringLiteral("SELECT COUNT(*) AS c FROM account_book")) < 2)
        throw invalid(QStringLiteral("至少保留一个账本"));
    for (const Refusal& refusal : kRefusals) {
        if (countMatching(c, QString::fromUtf8(refusal.sql), {zm::ledger::kLoanAccountType, bookId}) > 0)
            throw invalid(QString::fromUtf16(refusal.message));
    }
}

// Expects ensureBookDeletable to have passed. Records, instalment plans, periodic rules and saving
// plans are not touched here, so calling this alone could leave them naming a book that is gone.
void deleteBookRows(Connection& c, qint64 bookId)
{
    // The ids are gathered while the categories still exist. Remarks are found through them, and
    // they are passed on to the clean-up of the automatic-bill rows.
    QList<qint64> categoryIds;
    for (const db::ResultRow& r :
         c.select(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = ?1"), {bookId}))
        categoryIds << r.intValue(u"id").value_or(0);
    if (!categoryIds.isEmpty())
        c.execute(QStringLiteral("DELETE FROM remark WHERE record_cat_id IN (%1)").arg(catalog::idList(categoryIds)));
    // Called even when the book has no categories, since the book id is passed for cleaning as
    // well.
    catalog::cleanBookFromAutoMap(c, bookId, categoryIds);

    // A table name cannot be a bound parameter, so arg writes it into %1 while the book id is
    // bound to ?1. The names come from this fixed list.
    for (const char* table : {"budget", "record_template", "stat_story"})
        c.execute(QStringLiteral("DELETE FROM %1 WHERE book_id = ?1").arg(QLatin1String(table)), {bookId});
    // The budget mode is stored under a key of its own for each book. insertBookIn can hand out a
    // deleted book's id again, and a setting left behind would then apply to the new book.
    db::deletePreference(c, db::prefs::budgetMode.of(bookId));
    c.execute(QStringLiteral("DELETE FROM account_book WHERE id = ?1"), {bookId});
    c.execute(QStringLiteral("DELETE FROM record_category WHERE account_book_id = ?1"), {bookId});
    c.execute(QStringLiteral("DELETE FROM asset_book WHERE book_id = ?1"), {bookId});

    // Read after the book row is deleted, so the query below cannot pick that book again. With
    // books 1, 2 and 3 in that order and 1 current, deleting 1 makes 2 current.
    const std::optional<QString> current = db::readPreference(c, db::prefs::currentBookId);
    // The preference holds the id as decimal text, so the comparison is between texts. If it is
    // unset or names another book, it stays as it is.
    if (current && *current == QString::number(bookId)) {
        const db::ResultRows first =
            c.select(QStringLiteral("SELECT id FROM account_book ORDER BY sort ASC, id ASC LIMIT 1"));
        if (!first.empty())
            db::writePreference(c, db::prefs::currentBookId,
                                QString::number(first.front().intValue(u"id").value_or(1)));
    }
}

// ---- categories -------------------------------------------------------------

std::optional<db::RecordCategory> findCategory(Connection& c, qint64 id)
{
    auto rows = c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?"), {id});
    return rows.empty() ? std::nullopt : std::optional<db::RecordCategory>(rows.front());
}

// Throws when the id is unknown. The update and hide actions call it for that check alone; the
// delete action also uses the returned row.
db::RecordCategory requireCategory(Connection& c, qint64 id)
{
    auto category = findCategory(c, id);
    if (!category)
        throw invalid(QStringLiteral("分类不存在"));
    return *category;
}

// Looking one level down is enough, because createCategoryCommand refuses a parent that is itself
// a sub-category. A sub-category yields just its own id.
QList<qint64> deletionSetOf(Connection& c, const db::RecordCategory& category)
{
    QList<qint64> ids{category.id};
    if (category.parentCatId == kTopLevelCategory) {
        for (const db::ResultRow& r :
             c.select(QStringLiteral("SELECT id FROM record_category WHERE parent_cat_id = ?1"), {category.id}))
            ids << r.intValue(u"id").value_or(0);
    }
    return ids;
}

// The tables and columns that name a category with a plain integer.
struct CategoryColumn {
    // Both names are written into the SQL text through arg, so they must be fixed identifiers and
    // never user input.
    const char* table;
    const char* column;
};
// Lists the columns where overwriting the id is the whole move. Remarks, budgets and
// automatic-bill rows have their own migration functions, which deleteCategoryAction calls after
// this list.
constexpr CategoryColumn kMovedCategoryColumns[] = {
    {"record", "record_cat_id"},
    {"installment", "cat_id"},
    {"record_period", "cat_id"},
    {"record_template", "record_cat_id"},
};
// All checks come before the first write, so a refusal leaves the rows untouched. Sub-categories
// share the fate of a top-level category: they are counted, moved and deleted together with it.
QString deleteCategoryAction(Connection& c, qint64 categoryId, std::optional<qint64> targetId)
{
    const db::RecordCategory category = requireCategory(c, categoryId);
    const QList<qint64> deletionSet = deletionSetOf(c, category);

    // Without a target nothing may refer to the set; with one, everything
    // that does moves (so the references need no count then).
    if (!targetId) {
        const qint64 references =
            catalog::countCategoryColumnRefs(c, deletionSet) + catalog::countAutoMapCategoryRefs(c, deletionSet);
        if (references > 0)
            throw invalid(
                QStringLiteral("该分类下存在关联账单、预算、备注、规则、分期、周期或模板，请选择迁移目标分类"));
    } else {
        // The set holds the category and its sub-categories, so with 5 owning 8 and 9 each of
        // these three is refused as a target. Moving rows onto one of them would leave them naming
        // a category deleted below.
        if (deletionSet.contains(*targetId))
            throw invalid(QStringLiteral("不能迁移到即将被删除的分类"));
        const std::optional<db::RecordCategory> target = findCategory(c, *targetId);
        if (!target)
            throw invalid(QStringLiteral("目标分类不存在"));
        // Book and type must both match, as the moved rows keep their own book and are given
        // nothing but a new category id.
        if (target->accountBookId != category.accountBookId)
            throw invalid(QStringLiteral("目标分类属于不同账本"));
        if (target->type != category.type)
            throw invalid(QStringLiteral("目标分类类型不匹配"));

        const QString list = catalog::idList(deletionSet);
        // For instalment plans this becomes UPDATE installment SET cat_id = ?1 WHERE cat_id IN
        // (the set). Rows of the sub-categories land on the one target too, so the former split
        // between them is not kept.
        for (const CategoryColumn& col : kMovedCategoryColumns)
            c.execute(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %2 IN (%3)")
                          .arg(QLatin1String(col.table), QLatin1String(col.column), list),
                      {*targetId});
        // These moves, like the loop above, come before the DELETE, so the references are
        // redirected while the old categories still exist.
        catalog::migrateRemarks(c, deletionSet, *targetId);
        catalog::migrateAutoMapCategoriesAtomic(c, deletionSet, *targetId);
        catalog::migrateBudgets(c, deletionSet, category, *targetId);
    }
    // Reached on both paths: either nothing referred to the set, or the references have been moved
    // to the target.
    c.execute(QStringLiteral("DELETE FROM record_category WHERE id IN (%1)").arg(catalog::idList(deletionSet)));
    return QString::number(categoryId);
}

// ---- tags -------------------------------------------------------------------

std::optional<db::Tag> findTag(Connection& c, const QString& tagId)
{
    auto rows = c.selectRows(db::TagsTable(), QStringLiteral("WHERE tag_id = ?"), {tagId});
    return rows.empty() ? std::nullopt : std::optional<db::Tag>(rows.front());
}

void requireTag(Connection& c, const QString& tagId)
{
    if (!findTag(c, tagId))
        throw invalid(QStringLiteral("标签不存在"));
}

// Rewrites the `tags` lists of one table without the member ids; rows that
// name none of them are not written.
template <typename Table, typename Parse, typename Encode>
void dropTagsFromLists(Connection& c, const Table& table, const QStringList& members, Parse parse, Encode encode)
{
    // Rows without a list are skipped in SQL. Each table's text form has its own parse and encode
    // functions, which is why the caller passes both in.
    for (const auto& row : c.selectRows(table, QStringLiteral("WHERE tags IS NOT NULL"))) {
        const QStringList ids = parse(row.tags);
        QStringList kept;
        for (const QString& id : ids)
            if (!members.contains(id))
                kept << id;
        // The kept list is the parsed one minus the members, so equal sizes prove that nothing was
        // removed. A list a, b, c with member b keeps a, c; 2 differs from 3 and the row is
        // written.
        if (kept.size() == ids.size())
            continue;
        typename Table::Companion change;
        change.tags = encode(kept);
        c.update(table, change, QStringLiteral("id = ?"), {row.id});
    }
}

// Clears the places that name the tag before removing the tag rows themselves. For a group the
// member tags are deleted along with it.
QString deleteTagAction(Connection& c, const QString& tagId)
{
    // A tag that is already gone ends the action quietly with its id, so deleting twice succeeds.
    // Updating or hiding a missing tag throws instead.
    const std::optional<db::Tag> tag = findTag(c, tagId);
    if (!tag)
        return tagId;
    QStringList members{tagId};
    // One level of members is enough, because createTagCommand stores no parent for a group and so
    // does not nest groups.
    if (tag->parent == kTagGroup) {
        for (const db::Tag& member : c.selectRows(db::TagsTable(), QStringLiteral("WHERE parent_tag_id = ?"), {tagId}))
            members << member.tagId;
    }
    for (const QString& id : members)
        c.deleteWhere(db::TagRecordsTable(), QStringLiteral("tag_id = ?"), {id});
    // Instalment plans, periodic rules and templates keep tag ids as text in their own rows, out
    // of reach of the link-table delete above, so each list is rewritten.
    dropTagsFromLists(c, db::InstallmentsTable(), members, installment::parseInstallmentTags,
                      installment::encodeInstallmentTags);
    dropTagsFromLists(c, db::RecordPeriodsTable(), members, periodic::parsePeriodTagTokens,
                      periodic::encodePeriodTagTokens);
    dropTagsFromLists(c, db::RecordTemplatesTable(), members, entry::parseTemplateTagsCsv,
                      entry::encodeTemplateTagsCsv);
    for (const QString& id : members)
        c.deleteWhere(db::TagsTable(), QStringLiteral("tag_id = ?"), {id});
    return tagId;
}

} // namespace

// ---- books ------------------------------------------------------------------

Command CatalogService::createBookCommand(const QString& name, int startDay)
{
    // Trimmed once, up front, so the payload and the action carry the same name and two inputs
    // that differ only in outer spaces build equal payloads.
    const QString trimmed = name.trimmed();
    Command command;
    command.payload = Json::array({"catalog-create-book-v1", jsonText(trimmed), startDay, nullptr});
    // The values are captured by copy, since the action runs after this method has returned. The
    // time it receives becomes the book's creation date.
    command.action = [trimmed, startDay](Connection& c, qint64 nowMs) {
        checkBookInput(trimmed, startDay);
        return QString::number(insertBookIn(c, nowMs, trimmed, startDay));
    };
    return command;
}

Command CatalogService::updateBookCommand(qint64 bookId, const QString& name, int startDay)
{
    const QString trimmed = name.trimmed();
    Command command;
    command.payload = Json::array({"catalog-update-book-v1", bookId, jsonText(trimmed), startDay});
    command.action = [bookId, trimmed, startDay](Connection& c, qint64) {
        checkBookInput(trimmed, startDay);
        requireExistingBook(c, bookId);
        // Only the name and the start day are set in the change; the book's position and creation
        // date are not part of it.
        c.update(db::AccountBooksTable(), db::AccountBooksCompanion{.name = trimmed, .startDay = qint64(startDay)},
                 QStringLiteral("id = ?"), {bookId});
        return QString::number(bookId);
    };
    return command;
}

// Each id gets its index as its sort value: 7, 3 puts book 7 at 0 and book 3 at 1. Books left out
// of the list keep their old value, and an unknown id updates no row.
Command CatalogService::reorderBooksCommand(const QList<qint64>& bookIds)
{
    Json ids = Json::array();
    for (qint64 id : bookIds)
        ids.push_back(id);
    Command command;
    command.payload = Json::array({"catalog-reorder-books-v1", ids});
    command.action = [bookIds](Connection& c, qint64) {
        for (qsizetype i = 0; i < bookIds.size(); ++i)
            c.update(db::AccountBooksTable(), db::AccountBooksCompanion{.sort = qint64(i)}, QStringLiteral("id = ?"),
                     {bookIds[i]});
        return QStringLiteral("ok");
    };
    return command;
}

Command CatalogService::setCurrentBookCommand(qint64 bookId)
{
    Command command;
    command.payload = Json::array({"catalog-set-current-book-v1", bookId});
    command.action = [bookId](Connection& c, qint64) {
        // Checked first so that the preference is not pointed at a book that does not exist.
        // deleteBookRows takes care of the case where the current book is removed later.
        requireExistingBook(c, bookId);
        db::writePreference(c, db::prefs::currentBookId, QString::number(bookId));
        return QString::number(bookId);
    };
    return command;
}

Command CatalogService::deleteBookCommand(qint64 bookId)
{
    Command command;
    command.payload = Json::array({"catalog-delete-book-v1", bookId});
    command.action = [bookId](Connection& c, qint64) {
        // The check must come first, as deleteBookRows does not look for data that should block
        // it. Its throw ends the action before any row is deleted.
        ensureBookDeletable(c, bookId);
        deleteBookRows(c, bookId);
        return QString::number(bookId);
    };
    return command;
}

// Arguments are taken by value because a coroutine may suspend: they then live in its own frame,
// and not in the caller's variables. The other coroutines here do the same.
QCoro::Task<qint64> CatalogService::createBook(QString commandId, QString name, int startDay)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), createBookCommand(name, startDay));
    co_return resultAsId(result);
}

QCoro::Task<qint64> CatalogService::updateBook(QString commandId, qint64 bookId, QString name, int startDay)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), updateBookCommand(bookId, name, startDay));
    co_return resultAsId(result);
}

QCoro::Task<> CatalogService::reorderBooks(QString commandId, QList<qint64> bookIds)
{
    co_await awaitCommand(m_db, std::move(commandId), reorderBooksCommand(bookIds));
}

QCoro::Task<> CatalogService::setCurrentBook(QString commandId, qint64 bookId)
{
    co_await awaitCommand(m_db, std::move(commandId), setCurrentBookCommand(bookId));
}

QCoro::Task<> CatalogService::deleteBook(QString commandId, qint64 bookId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteBookCommand(bookId));
}

// ---- categories -------------------------------------------------------------

Command CatalogService::createCategoryCommand(qint64 bookId, const CategoryDraft& draft)
{
    const QString trimmed = draft.name.trimmed();
    const qint64 type = draft.type;
    const qint64 parentId = draft.parentId;
    const std::optional<QString>& icon = draft.icon;
    const std::optional<QString>& color = draft.color;
    Command command;
    command.payload = Json::array({"catalog-create-category-v1", bookId, jsonText(trimmed), type, parentId,
                                   jsonOptional(icon), jsonOptional(color)});
    // icon and color are references into the draft, but capturing them by copy copies the values,
    // so the action does not depend on the draft staying alive.
    command.action = [bookId, color, trimmed, parentId, type, icon](Connection& c, qint64) {
        if (trimmed.isEmpty())
            throw invalid(QStringLiteral("分类名称不能为空"));
        if (type != qint64(CategoryType::expense) && type != qint64(CategoryType::income))
            throw invalid(QStringLiteral("分类类型无效"));
        // Only a sub-category has a parent to check. It must share the parent's book and type.
        if (parentId != kTopLevelCategory) {
            const std::optional<db::RecordCategory> parent = findCategory(c, parentId);
            if (!parent)
                throw invalid(QStringLiteral("父分类不存在"));
            if (parent->accountBookId != bookId)
                throw invalid(QStringLiteral("父分类属于不同账本"));
            if (parent->type != type)
                throw invalid(QStringLiteral("父分类类型不匹配"));
            // Keeps the tree at two levels. deletionSetOf relies on this, since it collects direct
            // children and looks no deeper.
            if (parent->parentCatId != kTopLevelCategory)
                throw invalid(QStringLiteral("仅支持两级分类，无法在子分类下创建分类"));
        }
        // Positions are counted among siblings, meaning the same book, parent and type. With a
        // largest sort of 4 the new category gets 5, and the first sibling gets 1.
        const qint64 sort = maxOrZero(c,
                                      QStringLiteral("SELECT MAX(sort) AS m FROM record_category WHERE account_book_id "
                                                     "= ?1 AND parent_cat_id = ?2 AND type = ?3"),
                                      {bookId, parentId, type});
        // A missing icon is stored as an empty string.
        db::RecordCategoriesCompanion row{.name = trimmed,
                                          .icon = icon.value_or(QString()),
                                          .type = type,
                                          .sort = sort + 1,
                                          .parentCatId = parentId,
                                          .accountBookId = bookId};
        row.colorFill = color;
        return QString::number(c.insert(db::RecordCategoriesTable(), row));
    };
    return command;
}

Command CatalogService::updateCategoryCommand(qint64 categoryId, const QString& name, const QString& icon,
                                              const std::optional<QString>& color)
{
    const QString trimmed = name.trimmed();
    Command command;
    command.payload =
        Json::array({"catalog-update-category-v1", categoryId, jsonText(trimmed), jsonText(icon), jsonOptional(color)});
    command.action = [categoryId, color, icon, trimmed](Connection& c, qint64) {
        if (trimmed.isEmpty())
            throw invalid(QStringLiteral("分类名称不能为空"));
        requireCategory(c, categoryId);
        db::RecordCategoriesCompanion change{.name = trimmed, .icon = icon};
        change.colorFill = color;
        c.update(db::RecordCategoriesTable(), change, QStringLiteral("id = ?"), {categoryId});
        return QString::number(categoryId);
    };
    return command;
}

// Changes the flag of this one row. Sub-categories of a hidden parent keep their own flag, so a
// query for is_hide = 0 still returns them.
Command CatalogService::setCategoryHiddenCommand(qint64 categoryId, bool hidden)
{
    Command command;
    command.payload = Json::array({"catalog-set-category-hidden-v1", categoryId, hidden});
    command.action = [categoryId, hidden](Connection& c, qint64) {
        requireCategory(c, categoryId);
        c.update(db::RecordCategoriesTable(), db::RecordCategoriesCompanion{.isHide = hidden}, QStringLiteral("id = ?"),
                 {categoryId});
        return QString::number(categoryId);
    };
    return command;
}

// Positions are plain list indexes from 0, so the caller should pass one group of siblings in its
// wanted order. An id listed twice ends at its last index.
Command CatalogService::reorderCategoriesCommand(const QList<qint64>& categoryIds)
{
    Json ids = Json::array();
    for (qint64 id : categoryIds)
        ids.push_back(id);
    Command command;
    command.payload = Json::array({"catalog-reorder-categories-v1", ids});
    command.action = [categoryIds](Connection& c, qint64) {
        for (qsizetype i = 0; i < categoryIds.size(); ++i)
            c.update(db::RecordCategoriesTable(), db::RecordCategoriesCompanion{.sort = qint64(i)},
                     QStringLiteral("id = ?"), {categoryIds[i]});
        return QStringLiteral("ok");
    };
    return command;
}

Command CatalogService::deleteCategoryCommand(qint64 categoryId, std::optional<qint64> targetId)
{
    Command command;
    // A missing target is written as JSON null, which keeps a plain delete apart from a delete
    // with a move in the payload.
    command.payload = Json::array({"catalog-delete-category-v1", categoryId, targetId ? Json(*targetId) : Json()});
    command.action = [categoryId, targetId](Connection& c, qint64) {
        return deleteCategoryAction(c, categoryId, targetId);
    };
    return command;
}

QCoro::Task<qint64> CatalogService::createCategory(QString commandId, qint64 bookId, CategoryDraft draft)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), createCategoryCommand(bookId, draft));
    co_return resultAsId(result);
}

QCoro::Task<qint64> CatalogService::updateCategory(QString commandId, qint64 categoryId, QString name, QString icon,
                                                   std::optional<QString> color)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), updateCategoryCommand(categoryId, name, icon, color));
    co_return resultAsId(result);
}

QCoro::Task<> CatalogService::setCategoryHidden(QString commandId, qint64 categoryId, bool hidden)
{
    co_await awaitCommand(m_db, std::move(commandId), setCategoryHiddenCommand(categoryId, hidden));
}

QCoro::Task<> CatalogService::reorderCategories(QString commandId, QList<qint64> categoryIds)
{
    co_await awaitCommand(m_db, std::move(commandId), reorderCategoriesCommand(categoryIds));
}

QCoro::Task<> CatalogService::deleteCategory(QString commandId, qint64 categoryId, std::optional<qint64> targetId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteCategoryCommand(categoryId, targetId));
}

// ---- tags -------------------------------------------------------------------

Command CatalogService::createTagCommand(const TagDraft& draft)
{
    const QString trimmed = draft.name.trimmed();
    const bool isGroup = draft.isGroup;
    const std::optional<QString>& parentGroupId = draft.parentGroupId;
    const std::optional<QString>& color = draft.color;
    Command command;
    command.payload = Json::array({"catalog-create-tag-v1", jsonText(trimmed), jsonOptional(parentGroupId), isGroup,
                                   jsonOptional(color), nullptr});
    command.action = [color, isGroup, trimmed, parentGroupId](Connection& c, qint64) {
        if (trimmed.isEmpty())
            throw invalid(QStringLiteral("标签名称不能为空"));
        // The named parent must be a group, so an ordinary tag cannot take members. Without a
        // parent this check is skipped.
        if (parentGroupId) {
            const std::optional<db::Tag> parent = findTag(c, *parentGroupId);
            if (!parent)
                throw invalid(QStringLiteral("父标签不存在"));
            if (parent->parent != kTagGroup)
                throw invalid(QStringLiteral("父标签不是标签组"));
        }
        // The maximum runs over the whole table, so groups, members and loose tags share one
        // numbering.
        const qint64 sort = maxOrZero(c, QStringLiteral("SELECT MAX(sort) AS m FROM tag"));
        // The id is made inside the action and not with the payload, so the same input builds the
        // same payload each time even though ids are random.
        const QString id = newTagId();
        db::TagsCompanion row{.tagId = id, .name = trimmed, .sort = sort + 1, .hidden = false};
        // A group gets no parent even if one was given and passed the check above. This keeps
        // groups from nesting, which deleteTagAction relies on.
        row.parentTagId = isGroup ? std::nullopt : parentGroupId;
        row.parent = isGroup ? kTagGroup : 0;
        row.color = color;
        c.insert(db::TagsTable(), row);
        return id;
    };
    return command;
}

Command CatalogService::updateTagCommand(const QString& tagId, const QString& name, const std::optional<QString>& color)
{
    const QString trimmed = name.trimmed();
    Command command;
    command.payload = Json::array({"catalog-update-tag-v1", jsonText(tagId), jsonText(trimmed), jsonOptional(color)});
    command.action = [color, trimmed, tagId](Connection& c, qint64) {
        if (trimmed.isEmpty())
            throw invalid(QStringLiteral("标签名称不能为空"));
        // Without this check an unknown id would update no row and still be returned as if the
        // change had been made.
        requireTag(c, tagId);
        db::TagsCompanion change{.name = trimmed};
        change.color = color;
        c.update(db::TagsTable(), change, QStringLiteral("tag_id = ?"), {tagId});
        return tagId;
    };
    return command;
}

Command CatalogService::setTagHiddenCommand(const QString& tagId, bool hidden)
{
    Command command;
    command.payload = Json::array({"catalog-set-tag-hidden-v1", jsonText(tagId), hidden});
    command.action = [hidden, tagId](Connection& c, qint64) {
        requireTag(c, tagId);
        c.update(db::TagsTable(), db::TagsCompanion{.hidden = hidden}, QStringLiteral("tag_id = ?"), {tagId});
        return tagId;
    };
    return command;
}

Command CatalogService::reorderTagsCommand(const QList<QString>& tagIds)
{
    Json ids = Json::array();
    for (const QString& id : tagIds)
        ids.push_back(jsontext::toStd(id));
    Command command;
    command.payload = Json::array({"catalog-reorder-tags-v1", ids});
    command.action = [tagIds](Connection& c, qint64) {
        // The single statement needs distinct ids: a repeated one would join a tag row to two
        // positions, and SQLite does not say which of them wins.
        const QSet<QString> distinct(tagIds.cbegin(), tagIds.cend());
        if (distinct.size() == tagIds.size()) {
            // A drop rewrites every tag: one statement gives each listed id
            // its position in the list.
            Json list = Json::array();
            for (const QString& id : tagIds)
                list.push_back(jsontext::toStd(id));
            // For an array, json_each gives the index as key and the element as value, so b, a
            // sets b to 0 and a to 1. Tags outside the list are not matched and keep their
            // position.
            c.execute(QStringLiteral("UPDATE tag SET sort = j.key FROM json_each(?1) AS j WHERE tag.tag_id = j.value"),
                      {jsontext::dump(list)});
        } else {
            // An id listed twice keeps its last position.
            const QString sql = QStringLiteral("UPDATE tag SET sort = ?1 WHERE tag_id = ?2");
            // Later updates overwrite earlier ones: a, b, a leaves a at 2 and b at 1, with no tag
            // at 0.
            for (qsizetype i = 0; i < tagIds.size(); ++i)
                c.execute(sql, {qint64(i), tagIds[i]});
        }
        return QStringLiteral("ok");
    };
    return command;
}

Command CatalogService::deleteTagCommand(const QString& tagId)
{
    Command command;
    command.payload = Json::array({"catalog-delete-tag-v1", jsonText(tagId)});
    command.action = [tagId](Connection& c, qint64) { return deleteTagAction(c, tagId); };
    return command;
}

QCoro::Task<QString> CatalogService::createTag(QString commandId, TagDraft draft)
{
    QString id = co_await awaitCommand(m_db, std::move(commandId), createTagCommand(draft));
    co_return id;
}

QCoro::Task<QString> CatalogService::updateTag(QString commandId, QString tagId, QString name,
                                               std::optional<QString> color)
{
    QString id = co_await awaitCommand(m_db, std::move(commandId), updateTagCommand(tagId, name, color));
    co_return id;
}

QCoro::Task<> CatalogService::setTagHidden(QString commandId, QString tagId, bool hidden)
{
    co_await awaitCommand(m_db, std::move(commandId), setTagHiddenCommand(tagId, hidden));
}

QCoro::Task<> CatalogService::reorderTags(QString commandId, QList<QString> tagIds)
{
    co_await awaitCommand(m_db, std::move(commandId), reorderTagsCommand(tagIds));
}

QCoro::Task<> CatalogService::deleteTag(QString commandId, QString tagId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteTagCommand(tagId));
}

// ---- the bulk face ------------------------------------------------------------

QString CatalogService::newTagId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Does not check the name or the start day; createBookCommand does so before calling, and other
// callers must pass a trimmed name and a day from 1 to 28.
qint64 CatalogService::insertBookIn(Connection& c, qint64 nowMs, const QString& name, int startDay)
{
    // The id is worked out here and not left to the database. Deleting the highest book frees its
    // number: after 1, 2, 3 lose 3, the next book is 3 again, so rows left from the old one would
    // attach to it.
    const qint64 id = maxOrZero(c, QStringLiteral("SELECT MAX(id) AS m FROM account_book")) + 1;
    const qint64 sort = maxOrZero(c, QStringLiteral("SELECT MAX(sort) AS m FROM account_book")) + 1;
    c.insert(db::AccountBooksTable(),
             db::AccountBooksCompanion{
                 .id = id, .name = name, .sort = sort, .startDay = qint64(startDay), .createDate = nowMs});
    // Needs the id of the new book, so that the default categories belong to it.
    db::insertDefaultCategories(c, id);
    return id;
}

// Places the category after its siblings and also returns the position it chose, sparing the
// caller a second read.
CatalogService::AppendedCategory CatalogService::appendCategoryIn(Connection& c, const NewCategory& category)
{
    const db::ResultRows last = c.select(QStringLiteral("SELECT MAX(sort) AS m FROM record_category WHERE "
                                                        "account_book_id = ?1 AND parent_cat_id = ?2 AND type = ?3"),
                                         {category.bookId, category.parentId, category.type});
    // The optional is kept so that no siblings and a largest sort of 0 stay apart: the first gives
    // position 0, the second gives 1. maxOrZero would return 0 for both.
    const std::optional<qint64> largest = last.empty() ? std::nullopt : last.front().intValue(u"m");
    const qint64 sort = largest ? *largest + 1 : 0;
    return AppendedCategory{insertCategoryIn(c, category, sort), sort};
}

// Writes the fields as given and checks neither the name nor the parent. The caller must keep to
// two levels and to a parent of the same book and type, as createCategoryCommand does.
qint64 CatalogService::insertCategoryIn(Connection& c, const NewCategory& category, qint64 sort)
{
    return c.insert(db::RecordCategoriesTable(),
                    db::RecordCategoriesCompanion{.name = category.name,
                                                  .icon = category.icon,
                                                  .type = category.type,
                                                  .sort = sort,
                                                  .parentCatId = category.parentId,
                                                  .colorFill = category.colorFill,
                                                  .accountBookId = category.bookId,
                                                  .isHide = category.isHide,
                                                  .extraInfo = category.extraInfo});
}

// Each entry brings its own sort value, so unlike reorderCategoriesCommand the positions need not
// be list indexes and may leave gaps.
void CatalogService::placeCategoriesIn(Connection& c, const QList<CategoryPlace>& places)
{
    for (const CategoryPlace& place : places)
        c.execute(QStringLiteral("UPDATE record_category SET sort = ?1 WHERE id = ?2"), {place.sort, place.categoryId});
}

// Deletes just the listed rows. It looks neither for references nor for sub-categories, so the
// caller must deal with both beforehand.
int CatalogService::deleteCategoriesIn(Connection& c, const QList<qint64>& categoryIds)
{
    Json ids = Json::array();
    for (qint64 id : categoryIds)
        ids.push_back(id);
    // The ids travel as one JSON parameter, so the statement stays the same for a list of any
    // length and needs one bound value. An empty list matches no row.
    return c.deleteWhere(db::RecordCategoriesTable(), QStringLiteral("id IN (SELECT value FROM json_each(?1))"),
                         {jsontext::dump(ids)});
}

qint64 CatalogService::insertAccountIn(Connection& c, const db::AssetsCompanion& account, AccountPlace place)
{
    // Works on a copy, because sort is overwritten below whatever value the caller had set.
    db::AssetsCompanion row = account;
    // For the first place a smallest sort of -3 gives -4, and an empty table gives -1. Otherwise
    // the outer MAX takes two values and so acts as a floor: sorts of -4 and -1 give 1, as does an
    // empty table, and a largest sort of 6 gives 7.
    const QString sql = place == AccountPlace::first
        ? QStringLiteral("SELECT COALESCE(MIN(sort), 0) - 1 AS s FROM asset")
        : QStringLiteral("SELECT MAX(COALESCE(MAX(sort), 0), 0) + 1 AS s FROM asset");
    // Taking the front row without a check works because an aggregate query without GROUP BY
    // returns exactly one row, even for an empty table.
    row.sort = c.select(sql).front().intValue(u"s").value_or(0);
    return c.insert(db::AssetsTable(), row);
}

// Maps names to tag ids and creates a tag for each name not found. The result also holds the
// existing tags that were read, not just the requested names. With no names it returns empty
// before reading the table.
QHash<QString, QString> CatalogService::ensureTopLevelTagsIn(Connection& c, const QStringList& names)
{
    QHash<QString, QString> ids;
    if (names.isEmpty())
        return ids;
    qint64 maxSort = 0;
    // Groups are left out, so a group that bears a requested name does not count as that tag and a
    // tag is still created.
    for (const db::ResultRow& r : c.select(QStringLiteral("SELECT tag_id, name, sort FROM tag WHERE parent = 0"))) {
        // Stored names are trimmed before comparison but requested ones are not, so callers need
        // to pass trimmed names to find an existing tag.
        const QString name = r.textValue(u"name").value_or(QString()).trimmed();
        // When several rows share a name, the first one read keeps its id in the map.
        if (!ids.contains(name))
            ids.insert(name, r.textValue(u"tag_id").value_or(QString()));
        // Starts from 0 and grows with the rows read, so new tags are numbered after them: a
        // largest sort of 4 makes the first new tag 5 and the next 6.
        maxSort = std::max(maxSort, r.intValue(u"sort").value_or(0));
    }
    for (const QString& name : names) {
        if (ids.contains(name))
            continue;
        const QString id = newTagId();
        c.insert(db::TagsTable(),
                 db::TagsCompanion{.tagId = id, .name = name, .sort = ++maxSort, .hidden = false, .parent = qint64(0)});
        // Adding the new tag to the map makes a name repeated in the list reuse it, so the same
        // name given twice creates one tag.
        ids.insert(name, id);
    }
    return ids;
}

} // namespace zm::catalog
