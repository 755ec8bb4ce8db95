/*
 * Copies category trees from book to book, imports and exports them as packs, and moves the bills,
 * budgets and other references of one category to another. A write is built as a command, which
 * pairs a JSON payload of its arguments with a body that runs on a Connection; the awaiting method
 * submits it through awaitCommand and turns the JSON result back into a struct. Copy and import
 * differ only in where their tree comes from and share one merge into the target book. Exports go
 * through a plain read instead. Migration depends on its order: the categories are read before
 * anything changes, and the sources are deleted after their references have moved.
 */
#include "data/category_transfer/category_transfer_service.h"

#include "core/json_text.h"
#include "data/catalog/catalog_service.h"
#include "data/catalog/reference_migration.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/budget_table.h"
#include "data/ledger/record_edit.h"
#include "domain/budget/budget_rules.h"

#include <algorithm>
#include <limits>
#include <map>

namespace zm::category_transfer {

using db::Connection;

namespace {

// Returns a copy of the book's row, or fails validation with `label` in front of the message, so a
// caller with two books can tell the user which one is gone.
db::AccountBook requireBook(Connection& db, qint64 bookId, const QString& label)
{
    auto rows = db.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId});
    if (rows.empty())
        throw validationFailure(label + QStringLiteral("不存在"));
    return rows.front();
}

// Every category of the book, hidden ones included, in the order of the
// book's index (parent, sort), then id.
QList<catalog::ExistingCategorySnapshot> transferBookCategories(Connection& db, qint64 bookId)
{
    QList<catalog::ExistingCategorySnapshot> out;
    for (const db::RecordCategory& row :
         db.selectRows(db::RecordCategoriesTable(),
                       QStringLiteral("WHERE account_book_id = ?1 ORDER BY parent_cat_id, sort, id"), {bookId}))
        out << CategoryTransferService::toSnapshot(row);
    return out;
}

// The parent and the sort position come from the caller and not from `node`, since both depend on
// the target book. A `parentId` of -1 makes a top category. The returned id is what the
// subcategories of a new top need as their parent.
qint64 insertCategory(Connection& db, const catalog::CategoryNode& node, qint64 sort, qint64 parentId, qint64 bookId)
{
    return catalog::CatalogService::insertCategoryIn(db,
                                                     catalog::NewCategory{.bookId = bookId,
                                                                          .type = node.type(),
                                                                          .parentId = parentId,
                                                                          .name = node.name(),
                                                                          .icon = node.icon(),
                                                                          .colorFill = node.colorFill(),
                                                                          .isHide = node.isHide(),
                                                                          .extraInfo = node.extraInfo()},
                                                     sort);
}

// Merges the incoming tops into the book: creates what the plan creates and
// leaves every matched category unchanged.
Json executeMerge(Connection& db, const QList<catalog::CategoryNode>& incoming, qint64 bookId)
{
    // The whole plan is made from the target's rows before the first insert, so categories created
    // in the loop are not taken for existing ones.
    const catalog::CategoryMergePlan plan = catalog::planCategoryMerge(incoming, transferBookCategories(db, bookId));
    for (const catalog::PlannedTopCategory& top : plan.tops) {
        // The top's id has to be known before its children are handled. A matched top lends its
        // existing id, so new subcategories are added below the category already in the book; only
        // an unmatched one is inserted.
        const qint64 topId = top.existingId ? *top.existingId : insertCategory(db, top.node, top.sort, -1, bookId);
        for (const catalog::PlannedSubCategory& sub : top.children) {
            if (!sub.existingId)
                insertCategory(db, sub.node, sub.sort, topId, bookId);
        }
    }
    // The counts are those of the plan, not a tally of the inserts, so the loops above have to
    // carry out the plan completely for them to be true.
    return CategoryMergeResult{plan.addedTopCount, plan.addedSubCount, plan.skippedDuplicateCount}.toJson();
}

// Checks run before any category is read: first that the books differ, then that both exist. The
// source is read with its hidden categories, and `includeHidden` and `selection` are left to the
// tree builder to apply.
Json runCopy(Connection& db, bool includeHidden, qint64 sourceBookId, const std::optional<QSet<qint64>>& selection,
             qint64 targetBookId)
{
    if (sourceBookId == targetBookId)
        throw validationFailure(QStringLiteral("源账本与目标账本不能相同"));
    requireBook(db, sourceBookId, QStringLiteral("源账本"));
    requireBook(db, targetBookId, QStringLiteral("目标账本"));
    const QList<catalog::CategoryNode> tree =
        catalog::buildSelectedCategoryTree(includeHidden, selection, transferBookCategories(db, sourceBookId));
    return executeMerge(db, tree, targetBookId);
}

// A pack without categories fails instead of reporting a merge of zero. The book is checked first,
// so a missing book is the error reported when both are wrong.
Json runImport(Connection& db, const catalog::CategoryPack& pack, qint64 targetBookId)
{
    requireBook(db, targetBookId, QStringLiteral("目标账本"));
    if (pack.categories().isEmpty())
        throw validationFailure(QStringLiteral("分类导入文件不包含有效分类"));
    return executeMerge(db, pack.categories(), targetBookId);
}

Json importPayload(const catalog::CategoryPack& pack, qint64 targetBookId)
{
    return Json::array({kImportCategoryPackCommand, targetBookId, pack.toJson()});
}

// Here `includeChildren` comes before `deleteSource`, while runMigration takes them the other way
// round. Both are bool, so the compiler does not notice a swap.
Json migratePayload(qint64 sourceId, qint64 targetId, bool includeChildren, bool deleteSource)
{
    return Json::array({kMigrateCategoryBillsCommand, sourceId, targetId, includeChildren, deleteSource});
}

QString idsText(const QList<qint64>& ids) { return catalog::idList(ids); }

// Merges the budgets of the migrated categories into the target's, section
// by section; returns the number of budgets found on the migrated ids.
qint64 mergeBudgets(Connection& db, const QList<catalog::ExistingCategorySnapshot>& categories,
                    const QList<qint64>& migrated, const catalog::ExistingCategorySnapshot& source,
                    const catalog::ExistingCategorySnapshot& target, bool deleteSource, bool includeChildren)
{
    const qint64 bookId = source.bookId;
    // Ordering by id fixes both the order of the groups and which budget is first in its group;
    // storeMergedBudget may reuse that first row when the target has no budget of its own.
    const std::vector<db::Budget> budgets = db.selectRows(
        db::BudgetsTable(),
        QStringLiteral("WHERE book_id = ?1 AND record_cat_id IN (%1) ORDER BY id").arg(idsText(migrated)), {bookId});
    if (budgets.empty())
        return 0;

    // The category tree as it will be after the migration: ids about to be deleted are left out,
    // though their rows still exist while budgets are merged. coverSectionTotalBudget works on
    // this tree.
    std::map<qint64, qint64> parents;
    QList<qint64> targetChildren;
    QList<qint64> remainingChildren;
    for (const catalog::ExistingCategorySnapshot& c : categories) {
        if (!(deleteSource && migrated.contains(c.id)))
            parents[c.id] = c.parentId;
        // Children matter only for a top-level target. Those that are migrated themselves are
        // skipped, because their budgets are already part of the group's sum and would count
        // twice.
        if (target.parentId == -1 && c.parentId == target.id && !migrated.contains(c.id))
            targetChildren << c.id;
        // The children that stay behind when a top-level source is moved without them. The target
        // can be one of these children; it is left out because its budget is read separately as
        // `tb`.
        if (source.parentId == -1 && !includeChildren && c.parentId == source.id && !migrated.contains(c.id)
            && c.id != target.id)
            remainingChildren << c.id;
    }
    const bool targetIsChildOfSource = target.parentId == source.id;

    for (const catalog::BudgetSectionGroup& group : catalog::groupBudgetsBySection(budgets)) {
        const QString& section = group.section;
        const qint64 type = group.budgetType;
        // For a top-level source with its own budget of 500 and migrated children of 200 and 200,
        // the sum is 500, the larger side; for a subcategory source the group is simply added up.
        catalog::MigratedBudgetSum sum = catalog::sumMigratedBudgets(group.budgets, source.id, source.parentId == -1);
        BigInt a = sum.amount;
        BigInt b = sum.base;
        const std::optional<db::Budget> tb = catalog::sectionBudgetOf(db, bookId, section, type, target.id);
        const auto [tka, tkb] = catalog::sumSectionBudgets(db, bookId, section, type, targetChildren);
        const auto [rka, rkb] = catalog::sumSectionBudgets(db, bookId, section, type, remainingChildren);
        // The source's budget also covers the children that stay, so only the part above theirs
        // moves. With 1000 on the source and 300 on the remaining children, 700 moves; with 1200
        // on the children the result is held at 0. When the target is itself a child of the
        // source, the amounts stay whole here and the children are subtracted in the test below.
        if (!remainingChildren.isEmpty() && !targetIsChildOfSource) {
            a = std::max(BigInt(0), BigInt(a - rka));
            b = std::max(BigInt(0), BigInt(b - rkb));
        }
        BigInt ta = 0;
        BigInt tbase = 0;
        // Without a target budget, amount and base stay zero. With one, its base is read from the
        // extra info, and its flags are or-ed into `sum` before storing, so a flag set on either
        // side survives the merge.
        if (tb) {
            const budget::BudgetExtra extra = budget::BudgetExtra::fromJson(tb->extraInfo, tb->amountMinor);
            ta = tb->amountMinor;
            tbase = extra.baseMinor;
            sum.autoCopy = sum.autoCopy || extra.autoCopy;
            sum.forward = sum.forward || extra.forward;
        }
        // For a target below the source, the parent's budget counts only where it exceeds what the
        // children already have. With a = 1000, rka = 300 and ta = 500, 700 is more than 500 and
        // the budgets merge; with ta = 700 the amount gives no reason to, and the base decides.
        // For other targets a positive amount or base is enough.
        const bool merge = targetIsChildOfSource ? (a - rka > ta || b - rkb > tbase) : (a > 0 || b > 0);
        if (!merge) {
            QList<qint64> groupIds;
            for (const db::Budget& g : group.budgets)
                groupIds << g.id;
            // The group's budgets go even when they bring nothing to the target, so none stays on
            // a migrated category; the target's own budget is left unchanged.
            db.deleteWhere(db::BudgetsTable(), QStringLiteral("id IN (%1)").arg(idsText(groupIds)));
        } else {
            // The remaining children's sums are passed along as well, although `a` and `b` have
            // already been reduced by them unless the target is a child of the source. Amounts and
            // bases alternate in the argument list, so keep each pair in order.
            const auto [amount, base] = budget::computeMergedCategoryTargetBudget(
                ta, tbase, source.id, source.parentId, a, b, tka, tkb, target.id, target.parentId, rka, rkb);
            catalog::storeMergedBudget(db, group, sum, tb, target.id, amount, base);
        }
        // Runs after the group's rows are stored or deleted, because the total is compared with
        // the budgets then in the database. Groups of other types leave the section total alone.
        if (type == 1)
            catalog::coverSectionTotalBudget(db, bookId, section, parents);
    }
    // Counts the budgets found, not the rows left: three budgets merged into one still count as 3.
    return qint64(budgets.size());
}

// Moves the references in steps that share one list of ids and the source's book. A failure leaves
// by exception from whichever step it occurs in, so the steps rely on the surrounding command to
// be kept or dropped together.
Json runMigration(Connection& db, bool deleteSource, bool includeChildren, qint64 sourceId, qint64 targetId)
{
    auto load = [&](qint64 id, const char* message) {
        auto rows = db.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {id});
        if (rows.empty())
            throw validationFailure(QString::fromUtf8(message));
        return CategoryTransferService::toSnapshot(rows.front());
    };
    const catalog::ExistingCategorySnapshot source = load(sourceId, "源分类不存在");
    const catalog::ExistingCategorySnapshot target = load(targetId, "目标分类不存在");
    const qint64 bookId = source.bookId;
    const QList<catalog::ExistingCategorySnapshot> categories = transferBookCategories(db, bookId);
    // Validation comes before the first write and also yields the ids to work on. The same list
    // selects the references to move and, with `deleteSource`, the categories to delete.
    const QList<qint64> migrated =
        catalog::validateIntraBookMigration(categories, deleteSource, includeChildren, source, target);
    const QString ids = idsText(migrated);

    CategoryMigrationResult result;
    result.migratedRecordCount = ledger::recategorizeRecords(db, bookId, migrated, targetId);
    result.migratedBudgetCount = mergeBudgets(db, categories, migrated, source, target, deleteSource, includeChildren);
    // Two kinds of placeholder meet in these statements: %1 is replaced by the id list through
    // QString::arg, while ?1 and ?2 are bound as values. The target id and the book id must keep
    // that order in the list.
    result.migratedPeriodCount = db.execute(
        QStringLiteral("UPDATE record_period SET cat_id = ?1 WHERE book_id = ?2 AND cat_id IN (%1)").arg(ids),
        {targetId, bookId});
    result.migratedTemplateCount = db.execute(
        QStringLiteral("UPDATE record_template SET record_cat_id = ?1 WHERE book_id = ?2 AND record_cat_id IN (%1)")
            .arg(ids),
        {targetId, bookId});
    result.migratedInstallmentCount =
        db.execute(QStringLiteral("UPDATE installment SET cat_id = ?1 WHERE book_id = ?2 AND cat_id IN (%1)").arg(ids),
                   {targetId, bookId});
    // Counted before migrateRemarks, which takes the rows off the old ids and merges equal texts.
    // Counting afterwards would find nothing there, and counting on the target would include its
    // own remarks.
    result.migratedRemarkCount =
        db.select(QStringLiteral("SELECT COUNT(*) AS n FROM remark WHERE record_cat_id IN (%1)").arg(ids))
            .front()
            .intValue(u"n")
            .value_or(0);
    catalog::migrateRemarks(db, migrated, targetId);
    catalog::migrateAutoMapCategoriesAtomic(db, migrated, targetId);
    // Deletion comes last, when the steps above have pointed the references at the target; the
    // budget merge and the remark count also need the old ids still in place.
    if (deleteSource)
        result.deletedCategoryCount = catalog::CatalogService::deleteCategoriesIn(db, migrated);
    return result.toJson();
}

} // namespace

// The keys must match those read by fromJson, because the result travels as JSON between the
// command body and the awaiting method. A key renamed on one side would read back as 0.
Json CategoryMergeResult::toJson() const
{
    return Json{{"addedTopCount", addedTopCount},
                {"addedSubCount", addedSubCount},
                {"skippedDuplicateCount", skippedDuplicateCount}};
}

CategoryMergeResult CategoryMergeResult::fromJson(const Json& json)
{
    return CategoryMergeResult{jsontext::integerMemberOr0(json, "addedTopCount"),
                               jsontext::integerMemberOr0(json, "addedSubCount"),
                               jsontext::integerMemberOr0(json, "skippedDuplicateCount")};
}

Json CategoryMigrationResult::toJson() const
{
    return Json{
        {"migratedRecordCount", migratedRecordCount},           {"migratedBudgetCount", migratedBudgetCount},
        {"migratedPeriodCount", migratedPeriodCount},           {"migratedTemplateCount", migratedTemplateCount},
        {"migratedInstallmentCount", migratedInstallmentCount}, {"migratedRemarkCount", migratedRemarkCount},
        {"deletedCategoryCount", deletedCategoryCount}};
}

CategoryMigrationResult CategoryMigrationResult::fromJson(const Json& json)
{
    // The values are assigned by position, so this list has to follow the order of the struct's
    // fields; two swapped counts would go unnoticed by the compiler.
    return CategoryMigrationResult{jsontext::integerMemberOr0(json, "migratedRecordCount"),
                                   jsontext::integerMemberOr0(json, "migratedBudgetCount"),
                                   jsontext::integerMemberOr0(json, "migratedPeriodCount"),
                                   jsontext::integerMemberOr0(json, "migratedTemplateCount"),
                                   jsontext::integerMemberOr0(json, "migratedInstallmentCount"),
                                   jsontext::integerMemberOr0(json, "migratedRemarkCount"),
                                   jsontext::integerMemberOr0(json, "deletedCategoryCount")};
}

catalog::ExistingCategorySnapshot CategoryTransferService::toSnapshot(const db::RecordCategory& row)
{
    // Filled by position as well, in the order of the snapshot's fields and not of the table's;
    // the book id comes last.
    return catalog::ExistingCategorySnapshot{row.id,   row.name,      row.type,   row.parentCatId, row.sort,
                                             row.icon, row.colorFill, row.isHide, row.extraInfo,   row.accountBookId};
}

// Gives equal arguments an equal payload. The payload order, source then target then ids then
// `includeHidden`, differs from the parameter order.
Json CategoryTransferService::copyPayload(bool includeHidden, qint64 sourceBookId,
                                          const std::optional<QSet<qint64>>& selection, qint64 targetBookId)
{
    Json ids;
    if (selection) {
        // A QSet has no fixed iteration order, so the ids are sorted: a selection of 7 and 3 is
        // written as [3,7] however the set was built.
        QList<qint64> sorted(selection->begin(), selection->end());
        std::sort(sorted.begin(), sorted.end());
        // Set to an array even when the selection is empty, so that an empty selection stays
        // distinct from no selection, where `ids` keeps its default value.
        ids = Json::array();
        for (qint64 id : sorted)
            ids.push_back(id);
    }
    return Json::array({kCopyCategoriesCommand, sourceBookId, targetBookId, ids, includeHidden});
}

Command CategoryTransferService::copyCategoriesBetweenBooksCommand(qint64 sourceBookId, qint64 targetBookId,
                                                                   const std::optional<QSet<qint64>>& selection,
                                                                   bool includeHidden)
{
    // The body captures copies of the arguments, because it runs after this method has returned
    // and its reference parameters may be gone. The payload is built from the same arguments and
    // has to change along with them.
    return mapCommand(copyPayload(includeHidden, sourceBookId, selection, targetBookId),
                      [includeHidden, sourceBookId, selection, targetBookId](Connection& c, qint64) {
                          return runCopy(c, includeHidden, sourceBookId, selection, targetBookId);
                      });
}

Command CategoryTransferService::importCategoryPackCommand(qint64 targetBookId, const catalog::CategoryPack& pack)
{
    return mapCommand(importPayload(pack, targetBookId),
                      [pack, targetBookId](Connection& c, qint64) { return runImport(c, pack, targetBookId); });
}

Command CategoryTransferService::migrateCategoryBillsCommand(qint64 sourceCategoryId, qint64 targetCategoryId,
                                                             bool includeChildren, bool deleteSource)
{
    // The payload and the body take the two flags in opposite order; each call follows its own
    // callee.
    return mapCommand(migratePayload(sourceCategoryId, targetCategoryId, includeChildren, deleteSource),
                      [=](Connection& c, qint64) {
                          return runMigration(c, deleteSource, includeChildren, sourceCategoryId, targetCategoryId);
                      });
}

// The book's name and its categories are read through the same connection. The time is passed in,
// so the result depends only on the arguments and the database.
catalog::CategoryPack CategoryTransferService::buildExportPackIn(Connection& db, qint64 nowMs, qint64 bookId,
                                                                 bool includeHidden)
{
    const db::AccountBook book = requireBook(db, bookId, QStringLiteral("账本"));
    return catalog::buildCategoryPackFromRows(book.name, nowMs, includeHidden, transferBookCategories(db, bookId));
}

PickedCategoryPack CategoryTransferService::readPickedCategoryPack(const QString& fileName, const QByteArray& bytes)
{
    return PickedCategoryPack{fileName, catalog::CategoryPack::decodeUtf8Bytes(bytes)};
}

QString CategoryTransferService::exportFileName(const catalog::CategoryPack& pack)
{
    // The name is built from the pack's own export time, not the current one, so it agrees with
    // the file's content. Local time is used, so the same pack can get another name in another
    // time zone.
    return catalog::formatCategoryPackFileName(QDateTime::fromMSecsSinceEpoch(pack.exportedAtMs()).toLocalTime());
}

// `files` is taken by value, so the coroutine shares ownership of it across its suspensions. The
// pack is read in full before saving starts. The returned text is the name handed to saveBytes,
// not a path.
QCoro::Task<QString> CategoryTransferService::exportCategoriesToSaveLocation(qint64 bookId,
                                                                             std::shared_ptr<files::FileAccess> files,
                                                                             bool includeHidden)
{
    const catalog::CategoryPack pack = co_await buildExportPack(bookId, includeHidden);
    const QString name = exportFileName(pack);
    co_await files->saveBytes(name, pack.encodeUtf8Bytes());
    co_return name;
}

QCoro::Task<QString> CategoryTransferService::shareCategoriesPack(qint64 bookId,
                                                                  std::shared_ptr<files::FileAccess> files,
                                                                  bool includeHidden)
{
    const catalog::CategoryPack pack = co_await buildExportPack(bookId, includeHidden);
    const QString name = exportFileName(pack);
    // The sharing title carries the book's name from the pack, so it shows the name as it was when
    // the pack was read.
    co_await files->shareBytes(name, pack.encodeUtf8Bytes(),
                               QStringLiteral("Brisaleth分类方案（%1）").arg(pack.bookName()),
                               QStringLiteral("application/json"));
    co_return name;
}

QCoro::Task<PickedCategoryPack> CategoryTransferService::pickCategoryPack(std::shared_ptr<files::FileAccess> files)
{
    QStringList extensions;
    extensions << QStringLiteral("json");
    const files::SelectedBytes picked = co_await files->pickBytes(std::move(extensions));
    // Decoding takes place before the task completes, so the caller receives a parsed pack with
    // its file name and not the raw bytes.
    co_return readPickedCategoryPack(picked.fileName, picked.bytes);
}

QCoro::Task<CategoryMergeResult>
CategoryTransferService::copyCategoriesBetweenBooks(QString commandId, qint64 sourceBookId, qint64 targetBookId,
                                                    std::optional<QSet<qint64>> sourceCategoryIds, bool includeHidden)
{
    // The command owns copies of the selection and the other arguments. `commandId` is a value
    // parameter, so it lives in the coroutine and can be moved on to awaitCommand.
    Command command = copyCategoriesBetweenBooksCommand(sourceBookId, targetBookId, sourceCategoryIds, includeHidden);
    const QString result = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    co_return CategoryMergeResult::fromJson(mapResultOf(result));
}

QCoro::Task<CategoryMergeResult> CategoryTransferService::importCategoryPack(QString commandId, qint64 targetBookId,
                                                                             catalog::CategoryPack pack)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), importCategoryPackCommand(targetBookId, pack));
    co_return CategoryMergeResult::fromJson(mapResultOf(result));
}

QCoro::Task<CategoryMigrationResult>
CategoryTransferService::migrateCategoryBills(QString commandId, qint64 sourceCategoryId, qint64 targetCategoryId,
                                              bool includeChildren, bool deleteSource)
{
    Command command = migrateCategoryBillsCommand(sourceCategoryId, targetCategoryId, includeChildren, deleteSource);
    const QString result = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    // The counts come from the command's result text and not from variables shared with the body,
    // which is why toJson and fromJson have to agree.
    co_return CategoryMigrationResult::fromJson(mapResultOf(result));
}

QCoro::Task<catalog::CategoryPack> CategoryTransferService::buildExportPack(qint64 bookId, bool includeHidden)
{
    // The clock is read once, before the read is queued, so the export time is that of the request
    // and does not depend on when the body runs.
    const qint64 nowMs = m_db->clock();
    // Captures values only and no `this`, so the body does not depend on the service object while
    // it runs.
    auto body = [bookId, includeHidden, nowMs](Connection& c) {
        return buildExportPackIn(c, nowMs, bookId, includeHidden);
    };
    catalog::CategoryPack pack = co_await m_db->read(std::move(body));
    co_return pack;
}

} // namespace zm::category_transfer
