/*
 * Applies changes to stored records and keeps account balances, tags, account uses and the
 * records' owners in step. editRecords runs in two rounds: the first checks locks, amount ranges
 * and row rules for the whole call and collects the balance effects, the second writes rows and
 * tags, flushes the poster and notifies the owners. A RecordEdit holds optionals, and a field that
 * is set counts as changed even when its value equals the stored one. recategorizeRecords and
 * moveUnrecordedBalance are narrower paths that bypass the poster.
 */
#include "data/ledger/record_edit.h"

#include "core/failure.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/record_types.h"

#include <algorithm>
#include <vector>

namespace zm::ledger {

namespace {

// Unused account columns hold kNoAccount, so without the first test a record lacking any account
// would seem to name it.
bool namesAccount(const db::LedgerRecord& row, qint64 id)
{
    return id != kNoAccount && (row.assetId == id || row.fromAssetId == id || row.toAssetId == id);
}

// The record as the row rules see it: a changed remark and a changed
// category are asked; kept ones are not (a record keeps what it was given).
NewRecord ruleViewOf(const db::LedgerRecord& after, const RecordEdit& change, bool categoryAsked)
{
    NewRecord r;
    r.recordId = after.recordId;
    r.type = recordTypeOf(after.type);
    r.subType = after.subType;
    // Reads the amounts from the edited row, where an out-of-range value has already become 0 or
    // none; the range check therefore has to come before this view is validated.
    r.moneyMinor = BigInt(after.moneyMinor);
    if (after.discountMinor)
        r.discountMinor = BigInt(*after.discountMinor);
    r.assetId = after.assetId;
    r.fromAssetId = after.fromAssetId;
    r.toAssetId = after.toAssetId;
    r.bookId = after.accountBookId;
    r.categoryId = categoryAsked ? after.recordCatId : kNoCategory;
    if (change.remark) {
        r.remark = *change.remark;
        r.remarkLabel = change.remarkLabel;
    }
    return r;
}

// The accounts the edited record keeps in the book it keeps: these are not
// asked for their book binding again.
std::vector<qint64> accountsKeptByEdit(const db::LedgerRecord& stored, const db::LedgerRecord& after)
{
    // A move to another book keeps no account, so all of them are checked against the new book.
    // Within the same book an account counts as kept even if it changes column: swapping accounts
    // 5 and 7 between from and to keeps both.
    std::vector<qint64> kept;
    if (stored.accountBookId != after.accountBookId)
        return kept;
    for (const qint64 id : {after.assetId, after.fromAssetId, after.toAssetId}) {
        if (namesAccount(stored, id))
            kept.push_back(id);
    }
    return kept;
}

// The companion of the columns the edit changes.
db::RecordsCompanion changedColumnsOf(const db::LedgerRecord& after, const RecordEdit& e)
{
    // Columns follow what the edit sets, while the values come from the edited row. Columns left
    // unset stay out of the update, so they are not written back from the stored copy.
    db::RecordsCompanion row;
    if (e.recordTime)
        row.recordTime = after.recordTime;
    if (e.categoryId)
        row.recordCatId = after.recordCatId;
    if (e.bookId)
        row.accountBookId = after.accountBookId;
    if (e.assetId)
        row.assetId = after.assetId;
    if (e.fromAssetId)
        row.fromAssetId = after.fromAssetId;
    if (e.toAssetId)
        row.toAssetId = after.toAssetId;
    if (e.moneyMinor)
        row.moneyMinor = after.moneyMinor;
    if (e.discountMinor)
        row.discountMinor = after.discountMinor;
    if (e.remark)
        row.remark = after.remark;
    if (e.excludeBudget)
        row.excludeBudget = after.excludeBudget;
    if (e.excludeExIn)
        row.excludeExIn = after.excludeExIn;
    if (e.images)
        row.images = after.images;
    if (e.extraInfo)
        row.extraInfo = after.extraInfo;
    if (e.createDate)
        row.createDate = after.createDate;
    return row;
}

// A change in one of these groups sends the record's old and new effect to the poster; time,
// category, book and flags alone move no balance.
constexpr RecordColumns kBalanceColumns = RecordColumn::accounts | RecordColumn::amount | RecordColumn::sideData;

bool storableMinor(const BigInt& v) { return v <= storageMinorUpperBound() && v >= storageMinorLowerBound(); }

// The lock of every edit that names an action, from one read of the facts.
void checkLocks(db::Connection& c, std::span<const EditedRecord> edits)
{
    // The two lists run in parallel: the action at index i belongs to the record at index i, and
    // so do the facts read for it. Edits without a lockAction are not checked here at all.
    std::vector<db::LedgerRecord> locked;
    std::vector<RecordAction> actions;
    for (const EditedRecord& e : edits) {
        if (e.lockAction) {
            locked.push_back(e.stored);
            actions.push_back(*e.lockAction);
        }
    }
    if (locked.empty())
        return;
    const std::vector<RecordFacts> facts = readRecordFacts(c, locked);
    for (size_t i = 0; i < facts.size(); ++i)
        checkAllowed(locksOf(facts[i]), actions[i]);
}

} // namespace

// Sums up the set fields as column groups, and editRecords steers by the result. A new field has
// to be added here, in editedRow and in changedColumnsOf; if it is missing here, an edit that sets
// nothing else yields no columns and is skipped without an error.
RecordColumns RecordEdit::columns() const
{
    RecordColumns out;
    if (recordTime)
        out |= RecordColumn::time;
    if (categoryId)
        out |= RecordColumn::category;
    if (bookId)
        out |= RecordColumn::book;
    if (assetId || fromAssetId || toAssetId)
        out |= RecordColumn::accounts;
    if (moneyMinor || discountMinor)
        out |= RecordColumn::amount;
    if (remark)
        out |= RecordColumn::remark;
    if (excludeBudget || excludeExIn)
        out |= RecordColumn::flags;
    if (images)
        out |= RecordColumn::images;
    if (extraInfo || createDate)
        out |= RecordColumn::sideData;
    if (tagIds)
        out |= RecordColumn::tags;
    return out;
}

// Builds the row in memory and writes nothing. An amount outside the storable range turns into 0,
// not into the nearest bound, so a caller must test the amount in the edit itself, as editRecords
// does.
db::LedgerRecord editedRow(const db::LedgerRecord& stored, const RecordEdit& e)
{
    db::LedgerRecord after = stored;
    if (e.recordTime)
        after.recordTime = *e.recordTime;
    if (e.categoryId)
        after.recordCatId = *e.categoryId;
    if (e.bookId)
        after.accountBookId = *e.bookId;
    if (e.assetId)
        after.assetId = *e.assetId;
    if (e.fromAssetId)
        after.fromAssetId = *e.fromAssetId;
    if (e.toAssetId)
        after.toAssetId = *e.toAssetId;
    // Out-of-range amounts are refused before the row is written; the stored
    // form keeps the clamped value only until then.
    if (e.moneyMinor)
        after.moneyMinor = storableMinor(*e.moneyMinor) ? e.moneyMinor->convert_to<qint64>() : 0;
    // The optional is nested: an unset outer one keeps the stored discount, a set outer one with
    // nothing inside clears it.
    if (e.discountMinor) {
        after.discountMinor = std::nullopt;
        if (*e.discountMinor && storableMinor(**e.discountMinor))
            after.discountMinor = (*e.discountMinor)->convert_to<qint64>();
    }
    // Only a new remark gets the label put in front; a kept one already holds its full text.
    if (e.remark)
        after.remark = e.remarkLabel + *e.remark;
    if (e.excludeBudget)
        after.excludeBudget = *e.excludeBudget;
    if (e.excludeExIn)
        after.excludeExIn = *e.excludeExIn;
    if (e.images)
        after.images = *e.images;
    if (e.extraInfo)
        after.extraInfo = *e.extraInfo;
    if (e.createDate)
        after.createDate = *e.createDate;
    return after;
}

void editRecords(db::Connection& c, std::span<const EditedRecord> edits, const RecordEditOptions& options)
{
    // Rules first: nothing of the call is written before every edit passes.
    checkLocks(c, edits);
    // Gathers balance moves and uses for the whole call; they are written by flush after the rows.
    RecordPoster poster(c);
    std::vector<db::LedgerRecord> afterRows;
    afterRows.reserve(edits.size());
    RecordColumns changed;
    std::vector<LedgerEntry> before;
    std::vector<LedgerEntry> after;
    std::vector<qint64> newAccounts;
    for (const EditedRecord& e : edits) {
        const RecordColumns columns = e.change.columns();
        changed |= columns;
        // Added for an edit without changes too, because the second loop reads afterRows by the
        // index of the edit.
        afterRows.push_back(editedRow(e.stored, e.change));
        const db::LedgerRecord& row = afterRows.back();
        // Tests the amount in the edit, not the one in the row, and does so before validate, which
        // would otherwise judge the substituted 0.
        if (e.change.moneyMinor && !storableMinor(*e.change.moneyMinor))
            throwValidation(kBalanceOutOfRangeMessage);
        if (e.change.discountMinor && *e.change.discountMinor && !storableMinor(**e.change.discountMinor))
            throwValidation(kBalanceOutOfRangeMessage);
        // A category belongs to one book, so a change of book asks about the category again even
        // when the edit leaves it alone.
        const bool categoryAsked = e.change.categoryId || e.change.bookId;
        const std::vector<qint64> kept = accountsKeptByEdit(e.stored, row);
        // Edits of nothing but images or tags skip the row rules, so they still go through when
        // the rest of an old record would no longer pass.
        if (columns & ~RecordColumns(RecordColumn::images | RecordColumn::tags))
            poster.validate(ruleViewOf(row, e.change, categoryAsked), kept);
        if (columns & kBalanceColumns) {
            before.push_back(factsOf(e.stored));
            after.push_back(factsOf(row));
        }
        // Collects accounts the stored record did not name, once for the whole call: ten records
        // moved to account 7 add it a single time.
        for (const qint64 id : {row.assetId, row.fromAssetId, row.toAssetId}) {
            if (id != kNoAccount && !namesAccount(e.stored, id)
                && std::find(newAccounts.begin(), newAccounts.end(), id) == newAccounts.end())
                newAccounts.push_back(id);
        }
    }
    // Both sides go in together, so that an amount raised from 100 to 150 on one account comes to
    // a move of 50 and not to two separate ones.
    if (!before.empty())
        poster.moveBalances(netEffects(before, after));

    // Rows and tag links, then the balances and uses of the whole call.
    static const db::RecordsTable recordTable;
    std::vector<db::LedgerRecord> told;
    for (size_t i = 0; i < edits.size(); ++i) {
        const EditedRecord& e = edits[i];
        const RecordColumns columns = e.change.columns();
        if (!columns)
            continue;
        const db::RecordsCompanion row = changedColumnsOf(afterRows[i], e.change);
        // An edit of tags alone sets no column of the record table, so there would be nothing for
        // the update to write.
        if (columns & ~RecordColumns(RecordColumn::tags))
            c.update(recordTable, row, QStringLiteral("record_id = ?"), {e.stored.recordId});
        if (e.change.tagIds)
            db::replaceRecordTags(c, e.stored.recordId, *e.change.tagIds);
        // Owners are given the rows as they were before the edit.
        told.push_back(e.stored);
    }
    if (options.countsNewAccounts)
        poster.countUses(newAccounts);
    poster.flush();
    // Comes after the flush, so owners that read the database find rows and balances already
    // changed. `changed` is the union over all edits, so a record in the list need not have
    // changed in each of those columns.
    if (!told.empty())
        notifyRecordOwners(c, RecordChange{RecordChangeKind::edited, told, options.writer.nowMs, changed},
                           options.writer.owner);
}

qint64 recategorizeRecords(db::Connection& c, qint64 bookId, const QList<qint64>& fromCategoryIds, qint64 toCategoryId,
                           const RecordWriter& writer)
{
    // The target must exist and belong to this book. This is tested before the empty-list return,
    // so a wrong target fails even with nothing to move.
    const auto target =
        c.select(QStringLiteral("SELECT account_book_id FROM record_category WHERE id = ?1"), {toCategoryId});
    if (target.empty() || target.front().intValue(u"account_book_id") != bookId)
        throwValidation(QStringLiteral("分类不存在"));
    if (fromCategoryIds.isEmpty())
        return 0;
    const QString ids =
        sqlIntegerList(std::span<const qint64>(fromCategoryIds.constData(), size_t(fromCategoryIds.size())));
    std::vector<db::LedgerRecord> told;
    // Read before the update, because afterwards the moved rows no longer match the old
    // categories. The read is skipped when no owner follows category changes.
    if (ownersFollowEdit(RecordColumn::category, writer.owner))
        told = c.selectRows(db::RecordsTable(),
                            QStringLiteral("WHERE +account_book_id = ?1 AND record_cat_id IN (%1)").arg(ids), {bookId});
    // "+account_book_id": the book is checked row by row during one pass over
    // the table; walking the book's index would visit each of its records
    // through a second lookup, which for a large book costs twice the scan.
    const qint64 moved = c.execute(
        QStringLiteral("UPDATE record SET record_cat_id = ?1 WHERE +account_book_id = ?2 AND record_cat_id IN (%1)")
            .arg(ids),
        {toCategoryId, bookId});
    // No balance work is needed, since a category does not affect what a record moves.
    if (!told.empty())
        notifyRecordOwners(c, RecordChange{RecordChangeKind::edited, told, writer.nowMs, RecordColumn::category},
                           writer.owner);
    return moved;
}

// Applies the delta to the account at once and writes no record for it, so the records alone will
// not account for this part of the balance.
void moveUnrecordedBalance(db::Connection& c, qint64 accountId, const BigInt& delta)
{
    NetEffects net;
    net.add(accountId, delta);
    applyNet(c, net);
}

} // namespace zm::ledger
