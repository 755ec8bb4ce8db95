/*
 * Edits or deletes many ledger records as one command. Ids and patch are cleaned first, so the
 * payload and the work see the same values. An edit checks the whole selection, then goes record
 * by record, updating dependents at once and collecting the records' own changes for one write at
 * the end. A delete widens the selection to its dependents, checks it, detaches surviving parents
 * and removes the rows. Some checks come after the first writes, so both need a surrounding
 * transaction to undo a failed run. Counts travel back as JSON text.
 */
#include "data/batch/batch_record_service.h"

#include "data/catalog/catalog_queries.h"
#include "data/catalog/catalog_service.h"

#include "core/json_text.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_children.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_deletion.h"
#include "data/ledger/record_edit.h"
#include "data/ledger/record_owner.h"
#include "data/ledger/record_posting.h"
#include "domain/batch/batch_edit.h"

#include <algorithm>
#include <map>

namespace zm::batch {

using db::Connection;
using db::LedgerRecord;

namespace {

const QString kNoRecordSelected = QStringLiteral("请至少选择一笔账单");
const QString kNoChange = QStringLiteral("请至少选择一项要修改的内容");
const QString kSelectedRecordMissing = QStringLiteral("部分选中账单不存在或已被删除");
const QString kHalfInstallment =
    QStringLiteral("该期分期包含本金与手续费两笔关联账单，不能只删除半边；请前往分期详情统一管理，或整期一并删除");

// Trimming can merge entries: " a" and "a" become one tag, and blank ids vanish, so a set of
// blanks comes out empty.
QSet<QString> normalizedTagSet(const QSet<QString>& ids)
{
    QSet<QString> out;
    for (const QString& id : ids) {
        const QString t = id.trimmed();
        if (!t.isEmpty())
            out.insert(t);
    }
    return out;
}

Json sortedTagList(const QSet<QString>& ids)
{
    // QSet has no stable order, and it can differ between runs of the program. Sorting makes equal
    // sets give equal payloads.
    QStringList list(ids.begin(), ids.end());
    list.sort();
    Json out = Json::array();
    for (const QString& id : list)
        out.push_back(jsontext::toStd(id));
    return out;
}

// Null stands for "leave as it is", which keeps it apart from real values such as false or -1.
template <typename T>
Json optionalJson(const std::optional<T>& v)
{
    return v ? Json(*v) : Json();
}

// A selected record with its parsed side data.
struct LoadedRecord {
    LedgerRecord row;
    // Parsed once at loading, so the account checks and the later write loop choose their columns
    // from the same data.
    ledger::RecordRelations relations;
    ledger::RecordExtra extra;
};

// Fails with corruptData for side data that is not a JSON object.
LoadedRecord loadedOf(LedgerRecord row)
{
    // Both side texts must be parsed before the return statement moves the row away.
    ledger::RecordRelations relations = ledger::RecordRelations::parse(row.relInfo);
    ledger::RecordExtra extra = ledger::RecordExtra::parse(row.extraInfo);
    return LoadedRecord{std::move(row), std::move(relations), std::move(extra)};
}

// The selected records, each checked against its batch-edit lock, in the
// order of `ids`: the first record that is missing, unreadable or locked
// fails the batch.
std::vector<LoadedRecord> loadEditableSelection(Connection& db, const QStringList& ids)
{
    std::vector<LedgerRecord> rows;
    rows.reserve(size_t(ids.size()));
    // A missing id ends the reading but does not fail yet, because the records before it still
    // have to be checked. With ids A and B, B missing, a locked A fails with its lock, and only an
    // editable A lets the conflict for B through.
    bool missing = false;
    for (const QString& id : ids) {
        auto row = ledger::findRecord(db, id);
        if (!row) {
            missing = true;
            break;
        }
        rows.push_back(std::move(*row));
    }
    // The facts are read in one call for all rows and used by index: facts[i] must belong to
    // rows[i].
    const std::vector<ledger::RecordFacts> facts = ledger::readRecordFacts(db, rows);
    std::vector<LoadedRecord> records;
    records.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Parsing comes before the lock check, so for one record unreadable side data is reported
        // ahead of a lock.
        records.push_back(loadedOf(rows[i]));
        checkAllowed(ledger::locksOf(facts[i]), ledger::RecordAction::batchEdit);
    }
    if (missing)
        throw Failure(FailureCode::conflict, kSelectedRecordMissing);
    return records;
}

// Every account the net moves exists, else validation "关联账户不存在".
void requireAccountsOf(Connection& db, const ledger::NetEffects& net)
{
    for (const ledger::AssetDelta& d : net) {
        if (!ledger::findAsset(db, d.assetId))
            throw Failure(FailureCode::validation, QStringLiteral("关联账户不存在"));
    }
}

// Every account whose balance removing `rows` moves exists (requireAccountsOf).
void requireNamedAccounts(Connection& db, const std::vector<LedgerRecord>& rows)
{
    std::vector<ledger::LedgerEntry> before;
    for (const LedgerRecord& r : rows)
        before.push_back(ledger::factsOf(r));
    // A removal is expressed as a change from these entries to none, so the net covers the
    // accounts that get their balances corrected.
    requireAccountsOf(db, ledger::netEffects(before, {}));
}

// The category type a record of `type` needs, or none when its category may
// not be changed.
std::optional<qint64> neededCategoryType(qint64 type)
{
    switch (ledger::recordTypeOf(type)) {
    case ledger::RecordType::expense:
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::advanceExpense: return 0;
    case ledger::RecordType::income:
    case ledger::RecordType::advanceIncome: return 1;
    // Any type not listed above lands here, including one added later, and checkCategoryTarget
    // then refuses to change its category.
    default: return std::nullopt;
    }
}

// The categories of one batch call: a cache by id (missing ones included),
// the target book's list, and the categories created in it.
class CategoryResolver {
public:
    // Keeps a reference to the connection, so a resolver must not outlive the batch call that made
    // it.
    CategoryResolver(Connection& db, std::optional<qint64> targetBook) : m_db(db), m_targetBook(targetBook) {}

    std::optional<db::RecordCategory> load(qint64 id)
    {
        // Negative ids mean no category and cost no query.
        if (id < 0)
            return std::nullopt;
        // A stored empty optional is a hit too, so a missing category that many records name is
        // looked up only once.
        if (auto it = m_cache.find(id); it != m_cache.end())
            return it->second;
        auto rows = m_db.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {id});
        std::optional<db::RecordCategory> found;
        if (!rows.empty())
            found = std::move(rows.front());
        m_cache[id] = found;
        return found;
    }

    // Reads every category of the target book (and fills the cache with them).
    void loadTargetBook()
    {
        // Needs a target book, since the optional is dereferenced unchecked. It must run before
        // resolve maps a category, or the list would be empty and existing categories would be
        // created again. Ordering by id makes the lowest id win among categories of equal name.
        m_targetList = m_db.selectRows(db::RecordCategoriesTable(),
                                       QStringLiteral("WHERE account_book_id = ?1 ORDER BY id"), {*m_targetBook});
        for (const db::RecordCategory& c : m_targetList)
            m_cache[c.id] = c;
    }

    // The category id a record moved to the target book gets (see the
    // header of batchEdit): its own category when it stays in its book, the
    // counterpart of its category path in the target book otherwise,
    // created when missing; -1 for no or a missing category.
    qint64 resolve(const LedgerRecord& record, std::optional<qint64> patchCategory)
    {
        // An explicit category wins over any mapping. checkCategoryTarget has already proved that
        // it fits the record's type and final book.
        if (patchCategory)
            return *patchCategory;
        if (!m_targetBook || *m_targetBook == record.accountBookId)
            return record.recordCatId;
        if (record.recordCatId < 0)
            return ledger::kNoCategory;
        const auto source = load(record.recordCatId);
        if (!source)
            return ledger::kNoCategory;
        // The category can already belong to the target book although the record does not, and
        // then it needs no counterpart.
        if (source->accountBookId == *m_targetBook)
            return source->id;
        // A subcategory is mapped in two steps, parent first. If "Food / Lunch" moves to a book
        // that has only "Food", the parent is found and "Lunch" is created below it. The next
        // record with that category finds both, so the created count stays at 1.
        if (source->parentCatId != ledger::kNoCategory) {
            // When the parent row is missing, control falls through and the subcategory is mapped
            // as a top-level category.
            if (const auto parent = load(source->parentCatId)) {
                const qint64 parentId = findOrCreateTop(*parent);
                const QString name = source->name.trimmed();
                for (const db::RecordCategory& c : m_targetList) {
                    // The type is compared as well, so an income and an expense category of the
                    // same name are not mixed up.
                    if (c.parentCatId == parentId && c.type == source->type && c.name.trimmed() == name)
                        return c.id;
                }
                return create(*source, parentId);
            }
        }
        return findOrCreateTop(*source);
    }

    qint64 createdCount() const { return m_created; }

private:
    // Ignores the parentCatId of the source itself and looks for a top-level match, so a mapped
    // path has at most two levels.
    qint64 findOrCreateTop(const db::RecordCategory& source)
    {
        const QString name = source.name.trimmed();
        for (const db::RecordCategory& c : m_targetList) {
            if (c.parentCatId == ledger::kNoCategory && c.type == source.type && c.name.trimmed() == name)
                return c.id;
        }
        return create(source, ledger::kNoCategory);
    }

    qint64 create(const db::RecordCategory& source, qint64 parentId)
    {
        // Only look and name come from the source. Book and parent are those of the target,
        // because the source's parent id belongs to another book.
        const qint64 id = catalog::CatalogService::appendCategoryIn(m_db,
                                                                    catalog::NewCategory{.bookId = *m_targetBook,
                                                                                         .type = source.type,
                                                                                         .parentId = parentId,
                                                                                         .name = source.name.trimmed(),
                                                                                         .icon = source.icon,
                                                                                         .colorFill = source.colorFill,
                                                                                         .isHide = source.isHide,
                                                                                         .extraInfo = source.extraInfo})
                              .id;
        // The row is read back so that the list and the cache hold it as stored. Without the entry
        // in the list, the next record with the same path would create the category a second time.
        auto rows = m_db.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {id});
        m_targetList.push_back(rows.front());
        m_cache[id] = rows.front();
        // Counts parents too: a subcategory whose parent is also new adds 2.
        ++m_created;
        return id;
    }

    Connection& m_db;
    std::optional<qint64> m_targetBook;
    std::map<qint64, std::optional<db::RecordCategory>> m_cache;
    std::vector<db::RecordCategory> m_targetList;
    qint64 m_created = 0;
};

void checkCategoryTarget(Connection& db, const BatchEditPatch& patch, const std::vector<LoadedRecord>& records)
{
    const auto rows = db.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {*patch.categoryId});
    if (rows.empty())
        throw Failure(FailureCode::validation, QStringLiteral("目标分类不存在"));
    const db::RecordCategory& category = rows.front();
    for (const LoadedRecord& r : records) {
        // The type has to match for each record, so a selection that mixes income and expenses
        // cannot get one category.
        const auto needed = neededCategoryType(r.row.type);
        if (!needed)
            throw Failure(FailureCode::validation, QStringLiteral("转账、借贷、手续费或平账记录不支持修改分类"));
        if (category.type != *needed)
            throw Failure(FailureCode::validation, QStringLiteral("所选账单收支方向与目标分类类型不匹配"));
        // Compares with the book the record will end in. Moving a record from book 1 to book 2
        // with a category of book 2 passes. Without a book change, a selection spread over two
        // books fails, since a category belongs to one book.
        if (category.accountBookId != patch.bookId.value_or(r.row.accountBookId))
            throw Failure(FailureCode::validation, QStringLiteral("目标分类不属于账单所在的目标账本"));
    }
}

// The record's present account for the slot: the charged account of a
// reimbursable expense (its asset_id while from_asset_id is -1), else asset_id.
qint64 presentAccount(const LedgerRecord& row, BatchAssetSlot slot)
{
    if (slot == BatchAssetSlot::fromAssetColumn)
        return row.fromAssetId == ledger::kNoAccount ? row.assetId : row.fromAssetId;
    return row.assetId;
}

void checkAccountTarget(Connection& db, const BatchEditPatch& patch, const std::vector<LoadedRecord>& records)
{
    const qint64 target = *patch.assetId;
    std::optional<db::Asset> asset;
    // kNoAccount is a valid target that clears the account, so asset stays empty and the checks on
    // type and status are skipped. Other negative ids are not looked up and fail as a missing
    // account.
    if (target != ledger::kNoAccount) {
        if (target >= 0)
            asset = ledger::findAsset(db, target);
        if (!asset)
            throw Failure(FailureCode::validation, QStringLiteral("目标账户不存在"));
        if (asset->type == ledger::kLoanAccountType)
            throw Failure(FailureCode::validation, QStringLiteral("不能选择借贷账户作为普通资金账户"));
        if (asset->status == ledger::kAccountSettled)
            throw Failure(FailureCode::validation, QStringLiteral("目标账户已结清，请更换账户"));
        if (asset->status == ledger::kAccountHidden)
            throw Failure(FailureCode::validation, QStringLiteral("目标账户已隐藏，请更换账户"));
    }
    for (const LoadedRecord& r : records) {
        const BatchAssetSlot slot =
            batchEditableAssetSlot(r.relations, ledger::recordTypeOf(r.row.type), r.row.installment, r.extra);
        if (slot == BatchAssetSlot::unsupported)
            throw Failure(FailureCode::validation, QStringLiteral("转账、借贷或特殊记录不支持批量修改账户"));
        // Visibility is judged in the record's final book, so an account bound only to the old
        // book is refused when the batch also moves the record.
        const qint64 book = patch.bookId.value_or(r.row.accountBookId);
        if (target != ledger::kNoAccount && !ledger::isAssetVisibleInBook(db, target, book))
            throw Failure(FailureCode::validation, QStringLiteral("目标账户未绑定到目标账本"));
        const qint64 present = presentAccount(r.row, slot);
        std::optional<QString> presentCurrency;
        // A present account that no longer exists leaves the currency empty and does not fail
        // here.
        if (present >= 0) {
            if (const auto a = ledger::findAsset(db, present))
                presentCurrency = a->currency;
        }
        // Ids go along with the currencies, so that having no account can be told from an account
        // without a currency.
        validateBatchAssetCurrencyCompatibility(presentCurrency, present, r.extra.currency(),
                                                asset ? asset->currency : std::nullopt, target);
    }
}

void checkTagsToAdd(Connection& db, const QSet<QString>& add)
{
    // Only tags to add are checked; tags to remove need not exist. The set has no fixed order, so
    // with two bad tags either one may be reported.
    for (const QString& id : add) {
        const auto rows = db.selectRows(db::TagsTable(), QStringLiteral("WHERE tag_id = ?1"), {id});
        if (rows.empty())
            throw Failure(FailureCode::validation, QStringLiteral("部分待添加的标签不存在"));
        if (rows.front().parent == 1)
            throw Failure(FailureCode::validation, QStringLiteral("不能直接绑定标签组，请选择具体标签"));
    }
}

BatchEditResult runBatchEdit(Connection& db, qint64 nowMs, const QStringList& ids, const BatchEditPatch& patch)
{
    // Checks before any write.
    if (ids.isEmpty())
        throw Failure(FailureCode::validation, kNoRecordSelected);
    // A patch whose only content is blank tag ids is refused here as well, because hasChanges
    // looks at the cleaned sets.
    if (!patch.hasChanges())
        throw Failure(FailureCode::validation, kNoChange);
    const std::vector<LoadedRecord> records = loadEditableSelection(db, ids);
    if (patch.bookId && db.select(QStringLiteral("SELECT 1 FROM account_book WHERE id = ?1"), {*patch.bookId}).empty())
        throw Failure(FailureCode::validation, QStringLiteral("目标账本不存在"));
    if (patch.categoryId)
        checkCategoryTarget(db, patch, records);
    if (patch.assetId)
        checkAccountTarget(db, patch, records);
    if (!patch.addTagIds.isEmpty())
        checkTagsToAdd(db, patch.addTagIds);
    CategoryResolver categories(db, patch.bookId);
    // The list is needed only for mapping. With an explicit category, resolve returns before it
    // would look at the list.
    if (patch.bookId && !patch.categoryId)
        categories.loadTargetBook();

    // The records, one by one, with their dependents; the records' own
    // columns and tags go through the ledger's edit door at the end.
    std::vector<ledger::LedgerEntry> before;
    std::vector<ledger::LedgerEntry> after;
    std::vector<ledger::EditedRecord> edits;
    edits.reserve(records.size());
    qint64 childUpdates = 0;
    // Without a tag change, no tags are read or written for any record.
    const bool tagsChange = !patch.addTagIds.isEmpty() || !patch.removeTagIds.isEmpty();
    for (const LoadedRecord& r : records) {
        const LedgerRecord& row = r.row;
        // Only transfers are asked for a fee record, which saves a query for the other types.
        const std::optional<LedgerRecord> fee = ledger::recordTypeOf(row.type) == ledger::RecordType::transfer
            ? ledger::feeChild(db, row.recordId)
            : std::nullopt;
        const qint64 book = patch.bookId.value_or(row.accountBookId);
        // This can already write, because resolve creates missing categories in the target book.
        const qint64 category = categories.resolve(row, patch.categoryId);

        qint64 assetId = row.assetId;
        qint64 fromAssetId = row.fromAssetId;
        if (patch.assetId) {
            // The slot is worked out again per record because it depends on the record.
            // checkAccountTarget has already refused unsupported slots, so the else branch means
            // asset_id.
            const BatchAssetSlot slot =
                batchEditableAssetSlot(r.relations, ledger::recordTypeOf(row.type), row.installment, r.extra);
            if (slot == BatchAssetSlot::fromAssetColumn) {
                fromAssetId = *patch.assetId;
                // Clearing asset_id keeps the account in one column. A record with asset_id 5 and
                // from_asset_id -1 that moves to account 8 ends with from_asset_id 8 and asset_id
                // -1.
                assetId = ledger::kNoAccount;
            } else {
                assetId = *patch.assetId;
            }
        }

        qint64 time = row.recordTime;
        qint64 feeTime = fee ? fee->recordTime : 0; // read only when there is a fee
        if (patch.date) {
            const ShiftedRecordTime shifted =
                shiftRecordDatePreservingClock(fee.has_value(), row.recordTime, *patch.date);
            time = shifted.recordTimeMs;
            // When the shift gives no separate fee time, the fee keeps the time it had.
            if (fee && shifted.feeTimeMs)
                feeTime = *shifted.feeTimeMs;
        }
        const bool excludeBudget = patch.excludeBudget.value_or(row.excludeBudget);
        const bool excludeExIn = patch.excludeExIn.value_or(row.excludeExIn);

        ledger::RecordEdit change;
        // The edit names only what changes for this record, while the local values above always
        // hold the final state that dependents need.
        if (patch.date)
            change.recordTime = time;
        if (category != row.recordCatId)
            change.categoryId = category;
        if (book != row.accountBookId)
            change.bookId = book;
        if (assetId != row.assetId || fromAssetId != row.fromAssetId) {
            // Both account columns are set together, since filling one can mean clearing the
            // other.
            change.assetId = assetId;
            change.fromAssetId = fromAssetId;
            // The two entries differ in nothing but the accounts, so the net shows the pure shift.
            // Moving an expense of 30 from account 5 to 8 touches both balances, and a record
            // whose accounts stay adds no entry.
            ledger::LedgerEntry old = ledger::factsOf(row);
            ledger::LedgerEntry moved = old;
            moved.assetId = assetId;
            moved.fromAssetId = fromAssetId;
            before.push_back(std::move(old));
            after.push_back(std::move(moved));
        }
        // The flags are set whenever the patch names them, even if equal to the stored value,
        // unlike category and book, which are compared first.
        if (patch.excludeBudget)
            change.excludeBudget = excludeBudget;
        if (patch.excludeExIn)
            change.excludeExIn = excludeExIn;

        // These are the record's final values, changed or not. Dependents are therefore aligned
        // with their parent even when the patch touches something else.
        const ledger::ParentColumns columns{book, category, excludeBudget, excludeExIn};
        if (fee) {
            // The fee gets no category from its transfer and keeps its own, while book and flags
            // follow.
            const ledger::ParentColumns feeColumns{book, std::nullopt, excludeBudget, excludeExIn};
            if (ledger::followParent(db, *fee, feeColumns, patch.date ? std::optional<qint64>(feeTime) : std::nullopt))
                ++childUpdates;
        }
        if (const auto refunds = r.relations.refunds()) {
            for (const ledger::LinkedBill& link : refunds->links) {
                // Link ids are trimmed before the lookup, and a link to a record that no longer
                // exists is skipped instead of failing the batch. Refunds follow without a time,
                // so a date change leaves theirs alone.
                const auto child = ledger::findRecord(db, link.childId.trimmed());
                if (child && ledger::followParent(db, *child, columns))
                    ++childUpdates;
            }
        }
        if (const auto receipts = r.relations.reimbursements()) {
            for (const ledger::LinkedBill& link : receipts->links) {
                const auto child = ledger::findRecord(db, link.childId.trimmed());
                if (!child)
                    continue;
                // A receipt stays after its expense.
                const qint64 childTime = child->recordTime > time ? child->recordTime : time + 1;
                // The time is passed even without a date change. For an expense at 1000, a receipt
                // at 1500 stays, and one at 1000 or earlier moves to 1001.
                if (ledger::followParent(db, *child, columns, childTime))
                    ++childUpdates;
            }
        }
        if (tagsChange) {
            const QStringList merged =
                mergeBatchTags(patch.addTagIds, catalog::tagIdsOfRecord(db, row.recordId), patch.removeTagIds);
            // The merged list is the record's complete new set of tags, built from its present
            // ones, not a list of differences.
            change.tagIds = merged;
            if (fee) {
                // The fee carries its transfer's tags; its lock is its transfer's.
                ledger::RecordEdit feeTags;
                feeTags.tagIds = merged;
                // The empty action takes the place of batchEdit, so no lock of the fee itself is
                // asked for.
                edits.push_back(ledger::EditedRecord{*fee, std::move(feeTags), std::nullopt});
            }
        }
        edits.push_back(ledger::EditedRecord{row, std::move(change), ledger::RecordAction::batchEdit});
    }

    // Every account the batch moves a balance to or from exists; then the
    // door checks and writes the records, moves the balances and counts one
    // use per newly named account for the whole batch, and the owners follow
    // (a loan's principal follows its records' dates).
    requireAccountsOf(db, ledger::netEffects(before, after));
    // The record rows and balances are written here in one go, after the dependents have already
    // been updated in the loop.
    ledger::editRecords(db, edits, ledger::RecordEditOptions{ledger::RecordWriter{QString(), nowMs}, true});
    // The first number is the size of the selection, whether or not each record really changed.
    // The child count comes from followParent alone, so a fee that only receives new tags is not
    // in it.
    return BatchEditResult{.updatedRecordCount = qint64(ids.size()),
                           .updatedChildCount = childUpdates,
                           .createdTargetCategoryCount = categories.createdCount()};
}

// The origin a linked child names: its refund origin, else its
// reimbursement origin; none when blank.
std::optional<QString> originOf(const ledger::RecordRelations& relations)
{
    if (const auto refunds = relations.refunds(); refunds && !jsontext::isBlank(refunds->originId))
        return refunds->originId->trimmed();
    if (const auto receipts = relations.reimbursements(); receipts && !jsontext::isBlank(receipts->originId))
        return receipts->originId->trimmed();
    return std::nullopt;
}

BatchDeleteResult runBatchDelete(Connection& db, qint64 nowMs, const QStringList& ids)
{
    if (ids.isEmpty())
        throw Failure(FailureCode::validation, kNoRecordSelected);

    // The deletion set: each selected record, its fee record and its linked
    // children (one level), each once, in first-seen order.
    std::vector<LedgerRecord> doomed;
    QSet<QString> doomedIds;
    // Membership is tested in the set while the vector keeps the order. A child that is selected
    // itself and also linked from its parent is taken once.
    auto take = [&](const LedgerRecord& record) {
        if (!doomedIds.contains(record.recordId)) {
            doomedIds.insert(record.recordId);
            doomed.push_back(record);
        }
    };
    for (const QString& id : ids) {
        const auto row = ledger::findRecord(db, id);
        if (!row)
            throw Failure(FailureCode::conflict, kSelectedRecordMissing);
        take(*row);
        // Asked for any record here, not only for transfers as in runBatchEdit.
        if (const auto fee = ledger::feeChild(db, row->recordId))
            take(*fee);
        for (const QString& childId : ledger::childIds(ledger::RecordRelations::parse(row->relInfo))) {
            // A linked child that is already gone is skipped, whereas a selected record that is
            // missing fails the whole batch.
            if (const auto child = ledger::findRecord(db, childId.trimmed()))
                take(*child);
        }
    }
    // The locks are checked for the widened set, so a locked child blocks the delete although the
    // user never selected it.
    const std::vector<ledger::RecordFacts> facts = ledger::readRecordFacts(db, doomed);
    for (const ledger::RecordFacts& f : facts)
        checkAllowed(ledger::locksOf(f), ledger::RecordAction::batchRemove);

    // An instalment period goes whole or not at all.
    QSet<QString> periodKeys;
    // Keys are gathered in a set, so a period with several selected rows is checked once.
    for (const LedgerRecord& r : doomed) {
        if (!jsontext::isBlank(r.installment))
            periodKeys.insert(r.installment->trimmed());
    }
    for (const QString& key : periodKeys) {
        for (const db::ResultRow& s :
             db.select(QStringLiteral("SELECT record_id FROM record WHERE installment = ?1"), {key})) {
            // If a period consists of a principal and a fee row and only the principal is in the
            // set, the fee row is found here and the delete is refused. A row brought in as a fee
            // or linked child counts as present.
            if (!doomedIds.contains(s.textValue(u"record_id").value_or(QString())))
                throw Failure(FailureCode::validation, kHalfInstallment);
        }
    }

    // Parents that stay lose their links to the children that go.
    std::vector<QString> origins;
    // The map would visit parents in id order, so origins separately remembers the order in which
    // they were first seen.
    std::map<QString, QSet<QString>> childrenByOrigin;
    std::vector<LedgerRecord> feesOfSurvivingTransfers;
    for (const LedgerRecord& r : doomed) {
        const ledger::RecordRelations relations = ledger::RecordRelations::parse(r.relInfo);
        // Only parents outside the set matter, since a parent that goes as well needs no repair.
        if (const auto origin = originOf(relations); origin && !doomedIds.contains(*origin)) {
            if (!childrenByOrigin.count(*origin))
                origins.push_back(*origin);
            // Children are grouped by parent, so an expense that loses two refunds is repaired in
            // one call with both ids.
            childrenByOrigin[*origin].insert(r.recordId);
        }
        if (ledger::recordTypeOf(r.type) == ledger::RecordType::fee) {
            const auto link = relations.transferFee();
            // A fee deleted without its transfer must be detached from it. When the transfer goes
            // too, or the fee names none, there is nothing to detach.
            if (link && !link->tfobid.trimmed().isEmpty() && !doomedIds.contains(link->tfobid.trimmed()))
                feesOfSurvivingTransfers.push_back(r);
        }
    }
    // Runs before the rows are removed, so the children still exist while the links to them are
    // cut.
    for (const QString& origin : origins)
        ledger::unlinkAndReanchorSurvivingOrigin(db, childrenByOrigin[origin], origin);
    for (const LedgerRecord& fee : feesOfSurvivingTransfers)
        ledger::unlinkFeeFromTransfer(db, fee);

    // Accounts, advances, rows with their balances, then the follow-ups.
    requireNamedAccounts(db, doomed);
    // Comes before the removal as well, and gets the full id set beside the rows so that links
    // within the set can be told from links to records that stay.
    ledger::handleAdvanceLinksForDeletedRecords(db, doomed, doomedIds);
    ledger::removeRecords(db, doomed, ledger::MissingAccount::refuse, ledger::RecordWriter{QString(), nowMs});
    // Selecting one transfer that has a fee gives 1 and 2. Selecting the transfer and its fee
    // gives 2 and 2.
    return BatchDeleteResult{.deletedPrimaryCount = qint64(ids.size()), .deletedTotalRowCount = qint64(doomed.size())};
}

// Keeps the given order, unlike sortedTagList, so the same records selected in another order make
// a different payload.
Json idList(const QStringList& ids)
{
    Json out = Json::array();
    for (const QString& id : ids)
        out.push_back(jsontext::toStd(id));
    return out;
}

} // namespace

BatchEditPatch BatchEditPatch::normalized() const
{
    BatchEditPatch out = *this;
    out.addTagIds = normalizedTagSet(addTagIds);
    out.removeTagIds = normalizedTagSet(removeTagIds);
    // Set to true whatever the caller chose, which agrees with the constant that toPayloadJson
    // writes.
    out.autoCat = true;
    return out;
}

bool BatchEditPatch::hasChanges() const
{
    // Asks whether a value is present, not what it is: excludeBudget set to false or an account of
    // -1 counts as a change.
    return categoryId || assetId || bookId || date || !normalizedTagSet(addTagIds).isEmpty()
        || !normalizedTagSet(removeTagIds).isEmpty() || excludeBudget || excludeExIn;
}

Json BatchEditPatch::toPayloadJson() const
{
    // Each key is written even when nothing changes for it, with null as the value, so the shape
    // of the payload does not depend on the patch.
    Json out = Json::object();
    out["cat"] = optionalJson(categoryId);
    out["asset"] = optionalJson(assetId);
    out["book"] = optionalJson(bookId);
    // The date is padded to fixed widths, so the 5th of March 2024 becomes "2024-03-05". It
    // carries no clock time, because each record keeps its own.
    out["date"] = date ? Json(QStringLiteral("%1-%2-%3")
                                  .arg(date->year(), 4, 10, QLatin1Char('0'))
                                  .arg(date->month(), 2, 10, QLatin1Char('0'))
                                  .arg(date->day(), 2, 10, QLatin1Char('0'))
                                  .toStdString())
                       : Json();
    // Cleaned again here, so a patch gives the same tag lists whether or not normalized() was
    // called before.
    out["addTags"] = sortedTagList(normalizedTagSet(addTagIds));
    out["rmTags"] = sortedTagList(normalizedTagSet(removeTagIds));
    out["exBudget"] = optionalJson(excludeBudget);
    out["exExIn"] = optionalJson(excludeExIn);
    out["autoCat"] = true;
    return out;
}

Json BatchEditResult::toJson() const
{
    // The member names must match those in fromJson, since the result passes through the command
    // as text and is read back by name.
    return Json{{"updatedRecordCount", updatedRecordCount},
                {"updatedChildCount", updatedChildCount},
                {"createdTargetCategoryCount", createdTargetCategoryCount}};
}

BatchEditResult BatchEditResult::fromJson(const Json& json)
{
    return BatchEditResult{.updatedRecordCount = jsontext::integerMemberOr0(json, "updatedRecordCount"),
                           .updatedChildCount = jsontext::integerMemberOr0(json, "updatedChildCount"),
                           .createdTargetCategoryCount =
                               jsontext::integerMemberOr0(json, "createdTargetCategoryCount")};
}

Json BatchDeleteResult::toJson() const
{
    return Json{{"deletedPrimaryCount", deletedPrimaryCount}, {"deletedTotalRowCount", deletedTotalRowCount}};
}

BatchDeleteResult BatchDeleteResult::fromJson(const Json& json)
{
    return BatchDeleteResult{.deletedPrimaryCount = jsontext::integerMemberOr0(json, "deletedPrimaryCount"),
                             .deletedTotalRowCount = jsontext::integerMemberOr0(json, "deletedTotalRowCount")};
}

// The first occurrence sets the place: " a", "b", "a" and "" give "a", "b". The order matters
// later, because it decides which record's failure is reported.
QStringList BatchRecordService::dedupeRecordIds(const QStringList& recordIds)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : recordIds) {
        const QString t = id.trimmed();
        if (t.isEmpty() || seen.contains(t))
            continue;
        seen.insert(t);
        out << t;
    }
    return out;
}

// Expects ids and patch already cleaned. It does not remove repeated ids itself, so uncleaned
// input would yield another payload for the same request.
Json BatchRecordService::batchEditPayload(const QStringList& dedupedIds, const BatchEditPatch& normalizedPatch)
{
    return Json::array({kBatchEditRecordsCommand, idList(dedupedIds), normalizedPatch.toPayloadJson()});
}

Json BatchRecordService::batchDeletePayload(const QStringList& dedupedIds)
{
    return Json::array({kBatchDeleteRecordsCommand, idList(dedupedIds)});
}

Command BatchRecordService::batchEditCommand(const QStringList& recordIds, const BatchEditPatch& patch)
{
    const QStringList ids = dedupeRecordIds(recordIds);
    const BatchEditPatch clean = patch.normalized();
    // Payload and work are built from the same cleaned copies, and the function holds its own, so
    // later changes by the caller cannot make them differ.
    return mapCommand(batchEditPayload(ids, clean), [ids, clean](Connection& c, qint64 nowMs) {
        return runBatchEdit(c, nowMs, ids, clean).toJson();
    });
}

Command BatchRecordService::batchDeleteCommand(const QStringList& recordIds)
{
    // Without this step a repeated id would be counted twice in deletedPrimaryCount, since that
    // number is the length of the list.
    const QStringList ids = dedupeRecordIds(recordIds);
    return mapCommand(batchDeletePayload(ids),
                      [ids](Connection& c, qint64 nowMs) { return runBatchDelete(c, nowMs, ids).toJson(); });
}

QCoro::Task<BatchEditResult> BatchRecordService::batchEdit(QString commandId, QStringList recordIds,
                                                           BatchEditPatch patch)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), batchEditCommand(recordIds, patch));
    // The counts are read from the command's result text, which is all that awaitCommand returns.
    co_return BatchEditResult::fromJson(mapResultOf(result));
}

QCoro::Task<BatchDeleteResult> BatchRecordService::batchDelete(QString commandId, QStringList recordIds)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), batchDeleteCommand(recordIds));
    co_return BatchDeleteResult::fromJson(mapResultOf(result));
}

} // namespace zm::batch
