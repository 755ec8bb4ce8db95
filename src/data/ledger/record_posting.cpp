/*
 * Turns finished record values into stored rows and moves the account balances with them, and
 * undoes both on removal. A posting validates its records, sums their balance effects per account
 * and checks the results, inserts rows and tag links, and then makes the checked balances the
 * running ones in memory. Balances and use counts reach the database in flush(), so a run of posts
 * must end with it or the rows stand without their balance changes. Removal does not use the
 * poster: it reverses the net effects, deletes tag links and rows, and then notifies the record
 * owners.
 */
#include "data/ledger/record_posting.h"

#include "core/failure.h"
#include "core/text_limit.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_list_sql.h"
#include "data/ledger/record_owner.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_text_limits.h"
#include "domain/ledger/record_types.h"
#include "domain/ledger/transfer_fee_time.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace zm::ledger {

namespace {

// Both bounds are inclusive. The sums are made in BigInt, so a result past the storage range is
// still exact here and can be refused instead of wrapping.
bool fitsStorage(const BigInt& v) { return v <= storageMinorUpperBound() && v >= storageMinorLowerBound(); }

// Trims each id, drops blanks and keeps the first occurrence in its place: " a", "b", "a", ""
// becomes "a", "b".
QStringList distinctTagIds(const QStringList& ids)
{
    QStringList out;
    for (const QString& raw : ids) {
        const QString id = raw.trimmed();
        if (!id.isEmpty() && !out.contains(id))
            out << id;
    }
    return out;
}

} // namespace

QString newRecordId()
{
    // Two 64-bit words give the 16 bytes that fromRfc4122 needs; an array of another length would
    // yield a null UUID.
    quint64 words[2];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), int(sizeof(words)));
    // Keeps the low four bits and sets the high four: 0xA7 becomes 0x47, so the third group of the
    // text begins with 4.
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40); // version 4
    // Keeps the low six bits and sets the top two to binary 10: 0xE5 becomes 0xA5, so the fourth
    // group begins with 8, 9, a or b.
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

// Needs a transfer whose id and other fields are already filled in, because the fee copies them.
// Later changes to the transfer do not reach the fee.
NewRecord pairTransferWithFee(NewRecord& transfer, RecordRelations& relations, const TransferFee& fee)
{
    // Both times come from one call on the original record time, taken before the next line
    // overwrites it. Calling this again on the same transfer would start from the moved time.
    const TransferFeeTimes times = computeTransferWithFeeTimestamps(transfer.recordTime);
    transfer.recordTime = times.recordTimeMs;
    // The transfer's side of the link carries an empty id; the fee's side below carries the
    // transfer's id, so the pair is tied together from the fee.
    relations.setTransferFee(TransferFeeLink{fee.fromTarget, fee.repays, QString()});
    transfer.relInfo = relations.encode();

    RecordRelations feeRelations;
    feeRelations.setTransferFee(TransferFeeLink{fee.fromTarget, fee.repays, transfer.recordId});
    NewRecord out;
    out.recordId = fee.recordId;
    out.type = RecordType::fee;
    out.subType = RecordSubType::outgoing;
    out.moneyMinor = fee.moneyMinor;
    out.remark = transfer.remark;
    out.recordTime = times.feeTimeMs;
    out.assetId = fee.fromTarget ? transfer.toAssetId : transfer.fromAssetId;
    out.bookId = transfer.bookId;
    out.excludeBudget = transfer.excludeBudget;
    out.excludeExIn = transfer.excludeExIn;
    out.tagIds = transfer.tagIds;
    out.platformId = transfer.platformId;
    out.relInfo = feeRelations.encode();
    out.extraInfo = fee.extraInfo;
    out.createDate = transfer.createDate;
    return out;
}

// ---- the poster -------------------------------------------------------------------

RecordPoster::RecordPoster(db::Connection& c) : m_c(c) {}

// Returns the poster's own copy of the account, or null when it does not exist. The pointer stays
// valid as more accounts load, since push_back on a deque does not move existing elements; a
// vector would break the map and m_pending.
RecordPoster::Account* RecordPoster::account(qint64 id)
{
    if (const auto it = m_accountById.constFind(id); it != m_accountById.constEnd())
        return *it;
    // Misses are remembered too, so an account created after a failed lookup stays missing for
    // this poster.
    if (m_missingAccounts.contains(id))
        return nullptr;
    const auto asset = findAsset(m_c, id);
    if (!asset) {
        m_missingAccounts.insert(id);
        return nullptr;
    }
    m_accounts.push_back(Account{asset->id, asset->type, asset->balanceMinor, false, std::nullopt});
    m_accountById.insert(id, &m_accounts.back());
    return &m_accounts.back();
}

// Caches both answers, so a book is queried once per poster, and one created after a negative
// answer is not seen.
bool RecordPoster::bookExists(qint64 bookId)
{
    if (const auto it = m_books.constFind(bookId); it != m_books.constEnd())
        return *it;
    const bool exists = !m_c.select(QStringLiteral("SELECT 1 FROM account_book WHERE id = ?1"), {bookId}).empty();
    m_books.insert(bookId, exists);
    return exists;
}

bool RecordPoster::categoryExists(qint64 categoryId)
{
    if (const auto it = m_categories.constFind(categoryId); it != m_categories.constEnd())
        return *it;
    const bool exists =
        !m_c.select(QStringLiteral("SELECT 1 FROM record_category WHERE id = ?1"), {categoryId}).empty();
    m_categories.insert(categoryId, exists);
    return exists;
}

// Cheap checks on the record itself come first, then the ones that read the database. The order
// decides which message a record with several problems gets.
void RecordPoster::validate(const NewRecord& r, std::span<const qint64> keptAccounts)
{
    // The code is compared as a number because an enum variable can hold a value outside its named
    // members.
    const int code = recordTypeCode(r.type);
    if (code < recordTypeCode(kFirstRecordType) || code > recordTypeCode(kLastRecordType))
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("未知的账单类型 %1").arg(code));
    if (!fitsStorage(r.moneyMinor) || (r.discountMinor && !fitsStorage(*r.discountMinor)))
        throwValidation(kBalanceOutOfRangeMessage);
    if (r.remark.size() > kRecordRemarkLimit)
        throwValidation(kRemarkTooLongMessage);
    requireStorableRemark(r.remark);
    requireStorableRemark(r.remarkLabel);
    if (!bookExists(r.bookId))
        throwValidation(QStringLiteral("账本不存在"));
    if (r.categoryId != kNoCategory && !categoryExists(r.categoryId))
        throwValidation(QStringLiteral("分类不存在"));
    // An account named in two columns is looked at twice, which costs nothing extra since
    // account() and its book set are cached.
    for (const qint64 id : {r.assetId, r.fromAssetId, r.toAssetId}) {
        if (id == kNoAccount)
            continue;
        Account* a = account(id);
        if (!a)
            throwValidation(kAccountMissingMessage);
        // Placed after the existence check, so kept accounts and records of any book skip the
        // binding rule but still fail on a missing account.
        if (r.accountsOfAnyBook || std::find(keptAccounts.begin(), keptAccounts.end(), id) != keptAccounts.end())
            continue;
        // An unset optional means the bindings were not read yet; an empty set means they were
        // read and there are none. Merging the two states would repeat the query or skip the rule.
        if (!a->books) {
            QSet<qint64> books;
            for (const db::ResultRow& row :
                 m_c.select(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1"), {id}))
                books.insert(row.intValue(u"book_id").value_or(-1));
            a->books = std::move(books);
        }
        // With bindings 3 and 5 a record of book 4 is refused; with no bindings at all it passes.
        if (!a->books->isEmpty() && !a->books->contains(r.bookId))
            throwValidation(QStringLiteral("所选账户未绑定到当前账本"));
    }
}

db::RecordsCompanion recordRowOf(const NewRecord& r)
{
    return db::RecordsCompanion{
        .recordId = r.recordId,
        .type = recordTypeCode(r.type),
        .subType = r.subType,
        .moneyMinor = r.moneyMinor,
        .remark = r.storedRemark(),
        .recordTime = r.recordTime,
        .recordCatId = r.categoryId,
        .assetId = r.assetId,
        .fromAssetId = r.fromAssetId,
        .toAssetId = r.toAssetId,
        .accountBookId = r.bookId,
        .excludeBudget = r.excludeBudget,
        .excludeExIn = r.excludeExIn,
        .platformId = r.platformId,
        .periodId = r.periodId,
        .installment = r.installment,
        .images = r.images,
        .relInfo = r.relInfo,
        .discountMinor = r.discountMinor,
        .extraInfo = r.extraInfo,
        .createDate = std::optional<qint64>(r.createDate),
    };
}

// Works from the row to be stored rather than from the NewRecord, so the balances follow what the
// table will hold. Deltas of one account merge: -100 and then -30 leave a single entry of -130.
void RecordPoster::addEffects(const db::RecordsCompanion& row)
{
    m_effects.clear();
    appendBalanceEffects(factsOfCompanion(row), m_effects);
    for (const AssetDelta& d : m_effects) {
        auto it =
            std::find_if(m_sums.begin(), m_sums.end(), [&d](const AssetDelta& s) { return s.assetId == d.assetId; });
        if (it == m_sums.end())
            m_sums.push_back(d);
        else
            it->delta += d.delta;
    }
}

QStringList RecordPoster::post(std::span<const NewRecord> records)
{
    // Rules first: nothing of the posting is written before all pass.
    for (const NewRecord& r : records)
        validate(r);
    // m_rows runs parallel to the records: index i means the same record in both, and in ids as
    // well.
    m_rows.clear();
    QStringList ids;
    ids.reserve(qsizetype(records.size()));
    for (const NewRecord& r : records) {
        m_rows.push_back(recordRowOf(r));
        // The generated id goes into the row and the returned list but not into the caller's
        // record, which is const.
        if (r.recordId.isEmpty())
            m_rows.back().recordId = newRecordId();
        ids << m_rows.back().recordId.get();
    }

    // Running balances, checked before any row is written; accounts whose
    // effects cancel out are passed over.
    m_sums.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // A record with movesBalance off still gets its row and tags; it just adds nothing to the
        // sums.
        if (records[i].movesBalance)
            addEffects(m_rows[i]);
    }
    // Must come before the first insert, since this is the last rule that can refuse the posting.
    stagePending(m_sums);

    // Rows and tag links.
    static const db::RecordsTable recordTable;
    static const db::TagRecordsTable tagTable;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_c.insert(recordTable, m_rows[i]);
        if (records[i].tagIds.isEmpty())
            continue;
        // Uses the id from the list, because the record's own id may be empty when it was
        // generated above.
        for (const QString& tagId : distinctTagIds(records[i].tagIds))
            m_c.insert(tagTable, db::TagRecordsCompanion{.tagId = tagId, .recordId = ids.at(qsizetype(i))},
                       db::InsertMode::insertOrIgnore);
    }
    // Done after the inserts, so an insert that throws leaves the running balances as they were.
    applyPending();

    // One use per account the counting records name, for the whole posting.
    m_named.clear();
    // Names are gathered over the whole posting before counting. A transfer from 1 to 2 with its
    // fee on 1 gives one use to 1 and one to 2, not two to 1.
    for (const NewRecord& r : records) {
        if (!r.countsUse)
            continue;
        for (const qint64 id : {r.assetId, r.fromAssetId, r.toAssetId}) {
            if (id != kNoAccount && std::find(m_named.begin(), m_named.end(), id) == m_named.end())
                m_named.push_back(id);
        }
    }
    countUses(m_named);
    return ids;
}

// Needs at most one entry per account: each new balance is computed from the current one, so a
// second entry would replace the first instead of adding to it.
void RecordPoster::stagePending(std::span<const AssetDelta> sums)
{
    m_pending.clear();
    for (const AssetDelta& d : sums) {
        // Tested before the lookup, so effects that cancel out do not load the account or fail
        // when it is missing.
        if (d.delta.is_zero())
            continue;
        Account* a = account(d.assetId);
        if (!a)
            throwValidation(kAccountMissingMessage);
        if (a->type == kLoanAccountType)
            continue; // a loan's balance is the principal the debt rules recompute
        // A balance of 1000 with a delta of -130 stages 870; the account itself is untouched until
        // applyPending().
        BigInt balance = a->balance + d.delta;
        if (!fitsStorage(balance))
            throwValidation(kBalanceOutOfRangeMessage);
        m_pending.emplace_back(a, std::move(balance));
    }
}

void RecordPoster::applyPending()
{
    for (auto& [a, balance] : m_pending) {
        a->balance = std::move(balance);
        a->changed = true;
    }
    m_pending.clear();
}

// Staging may throw partway through the list; applying starts only when the whole list has passed.
void RecordPoster::moveBalances(const NetEffects& net)
{
    stagePending(net.entries());
    applyPending();
}

// Each occurrence counts, so a list with one id twice adds two uses. post() removes duplicates
// before it calls this.
void RecordPoster::countUses(std::span<const qint64> accountIds)
{
    for (const qint64 id : accountIds) {
        auto it = std::find_if(m_uses.begin(), m_uses.end(), [id](const auto& u) { return u.first == id; });
        if (it == m_uses.end())
            m_uses.emplace_back(id, 1);
        else
            ++it->second;
    }
}

// Views the single record as a span of one, so both overloads share the same rules; front() is
// valid because one record yields one id.
QString RecordPoster::post(const NewRecord& record) { return post(std::span<const NewRecord>(&record, 1)).front(); }

void RecordPoster::flush()
{
    for (Account& a : m_accounts) {
        // Writes the absolute balance held in memory, which would overwrite a change made
        // elsewhere since the account was loaded.
        if (a.changed)
            m_c.update(db::AssetsTable(), db::AssetsCompanion{.balanceMinor = a.balance}, QStringLiteral("id = ?"),
                       {a.id});
        // Clearing the flag, and the uses below, lets the poster go on posting and flush again
        // without writing the same changes twice.
        a.changed = false;
    }
    // Adds to the stored counter instead of setting it, so the poster does not need to know the
    // old count.
    for (const auto& [id, uses] : m_uses)
        m_c.execute(QStringLiteral("UPDATE asset SET used_times = used_times + ?2 WHERE id = ?1"), {id, uses});
    m_uses.clear();
}

// ---- the one-shot door ---------------------------------------------------------------

void validateRecordRow(db::Connection& c, const NewRecord& record, std::span<const qint64> keptAccounts)
{
    // The temporary poster is never flushed, so this just reads.
    RecordPoster(c).validate(record, keptAccounts);
}

QStringList postRecords(db::Connection& c, std::span<const NewRecord> records)
{
    RecordPoster poster(c);
    QStringList ids = poster.post(records);
    poster.flush();
    return ids;
}

// ---- removal --------------------------------------------------------------------

namespace {

// Reverses the balance effects of the stored rows together; an account that
// no longer exists fails or is passed over as `missing` says.
void reverseBalancesOf(db::Connection& c, std::span<const db::LedgerRecord> rows, MissingAccount missing)
{
    std::vector<LedgerEntry> before;
    before.reserve(rows.size());
    for (const db::LedgerRecord& r : rows)
        before.push_back(factsOf(r));
    // With nothing on the after side, the net effect is the undoing of the rows. Summing them all
    // first means an account touched by many rows gets one net change.
    const NetEffects net = netEffects(before, {});
    if (missing == MissingAccount::refuse) {
        applyNet(c, net);
    } else {
        // Looks up each account of the net effects and keeps those that exist, so the rest of the
        // reversal still goes through.
        NetEffects kept;
        for (const AssetDelta& d : net) {
            if (findAsset(c, d.assetId))
                kept.add(d.assetId, d.delta);
        }
        applyNet(c, kept);
    }
}

} // namespace

// Balances are reversed before anything is deleted, so a refusal there comes before the first
// delete.
void removeRecords(db::Connection& c, std::span<const db::LedgerRecord> rows, MissingAccount missing,
                   const RecordWriter& writer)
{
    reverseBalancesOf(c, rows, missing);
    if (rows.empty())
        return;
    // Two statements over one id list: the tag links, then the rows in
    // the table's own order (rowid ascending). Each deleted row touches
    // every index of the record table; deleting one id after another
    // visits those pages at random and took several times as long for a
    // large batch.
    QSet<QString> ids;
    ids.reserve(qsizetype(rows.size()));
    for (const db::LedgerRecord& r : rows)
        ids.insert(r.recordId);
    // The ids travel as one JSON array in a single parameter, so the batch size is not bound by
    // the limit on SQL variables.
    const db::SqlArgs list{sqlTextArrayParam(ids)};
    c.execute(QStringLiteral("DELETE FROM tag_record WHERE record_id IN (SELECT value FROM json_each(?1))"), list);
    c.execute(QStringLiteral("DELETE FROM record WHERE rowid IN (SELECT rowid FROM record WHERE record_id IN "
                             "(SELECT value FROM json_each(?1)))"),
              list);
    // Called after the deletes: owners find the rows gone from the table and get their content
    // from the caller's span, which must outlive the call.
    notifyRecordOwners(c, RecordChange{RecordChangeKind::removed, rows, writer.nowMs}, writer.owner);
}

// The rows supply the balance facts and the owner notice while the rowids select what is deleted,
// so both must describe the same records.
void removeRecords(db::Connection& c, const StoredRecords& stored, MissingAccount missing, const RecordWriter& writer)
{
    const std::span<const db::LedgerRecord> rows(stored.rows);
    reverseBalancesOf(c, rows, missing);
    if (rows.empty())
        return;
    // One list of rowids, ascending, for both statements: the tag links of
    // the rows' ids, then the rows, in the table's own order.
    const db::SqlArgs list{sqlIntegerArrayParam(stored.rowids)};
    // Must run before the next statement: it finds the record ids through the record table, and
    // once the rows are gone it would match no tag links.
    c.execute(QStringLiteral("DELETE FROM tag_record WHERE record_id IN (SELECT record_id FROM record WHERE rowid IN "
                             "(SELECT value FROM json_each(?1)))"),
              list);
    c.execute(QStringLiteral("DELETE FROM record WHERE rowid IN (SELECT value FROM json_each(?1))"), list);
    notifyRecordOwners(c, RecordChange{RecordChangeKind::removed, rows, writer.nowMs}, writer.owner);
}

} // namespace zm::ledger
