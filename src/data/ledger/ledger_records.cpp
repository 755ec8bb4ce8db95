/*
 * Holds the shared steps for reading and changing stored records and accounts: row lookup, balance
 * changes, account checks, and the links between a parent bill and its refunds, reimbursements or
 * fee. When a child goes away, unlinkFromOrigin finds the parent, and
 * unlinkAndReanchorSurvivingOrigin drops the link and spreads the parent's base (CNY) amount again
 * over the children that stay. reanchorLinkedChildrenIfParentChanged starts the same spread after
 * an edit of the parent. The spread itself changes only the relations in memory and returns the
 * new child amounts, so its caller has to write the relations and then call
 * applyReanchoredChildSnapshotsDb. No transaction is opened here, although several functions write
 * more than one row.
 */
#include "data/ledger/ledger_records.h"
#include "domain/ledger/rate_table.h"

#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/currency_table.h"

#include <algorithm>
#include <limits>

namespace zm::ledger {

namespace {

// The account amount of a record in `currency`: the snapshot's account amount
// when the snapshot is valid, its account currency is `currency` and it has
// one; else the record's own amount. Absolute value.
BigInt accountAmountIn(const std::optional<CurrencySnapshot>& snapshot, const QString& currency,
                       const BigInt& moneyMinor)
{
    // The currency must match, or amounts of two currencies would be mixed. With a valid USD
    // snapshot of 1500 and money 10800, asking for USD gives 1500 and asking for EUR gives 10800.
    if (snapshot && snapshot->isValid() && normalizeCurrency(snapshot->accountCurrency) == currency
        && snapshot->accountMinor)
        return absOf(*snapshot->accountMinor);
    return absOf(moneyMinor);
}

// The base (CNY) amount of a record: the snapshot's base amount when it is
// valid with base currency CNY; else the account amount when the account is
// in CNY; else none. Absolute value.
std::optional<BigInt> baseAmountOf(const std::optional<CurrencySnapshot>& snapshot, const QString& currency,
                                   const BigInt& accountAmount)
{
    // The base currency is checked as well, so a snapshot based on another currency falls through
    // to the account amount or to none.
    if (snapshot && snapshot->isValid() && normalizeCurrency(snapshot->baseCurrency) == kAnchorCurrency
        && snapshot->baseMinor)
        return absOf(*snapshot->baseMinor);
    if (currency == kAnchorCurrency)
        return accountAmount;
    return std::nullopt;
}

// Does not look at the currency of the base amount, so a true result does not promise that
// baseAmountOf takes its value from the snapshot.
bool hasBaseAmount(const std::optional<CurrencySnapshot>& snapshot)
{
    return snapshot && snapshot->isValid() && snapshot->baseMinor.has_value();
}

const QString kSelectRecordById = QStringLiteral("WHERE record_id = ?1");

} // namespace

// ---- records -----------------------------------------------------------------

std::optional<LedgerRecord> findRecord(Connection& db, const QString& recordId)
{
    auto rows = db.selectRows(db::RecordsTable(), kSelectRecordById, {recordId});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// For callers that cannot go on without the record: absence becomes a conflict failure here, while
// findRecord leaves it to the caller.
LedgerRecord liveRecord(Connection& db, const QString& recordId)
{
    auto record = findRecord(db, recordId);
    if (!record)
        throw Failure(FailureCode::conflict, kRecordMissingMessage);
    return std::move(*record);
}

StoredRecords readStoredRecords(Connection& db, const QString& tailSql, const db::SqlArgs& args)
{
    // "SELECT <the columns>, rowid FROM record <tail>": the rowid follows the
    // columns readRow reads.
    static const QString selectWithRowid = [] {
        // Relies on selectAllText ending in " FROM " and the quoted table name. For a quoted name
        // of 8 characters, 14 are cut off, which leaves the bare column list to which rowid is
        // added.
        const db::TableInfo& t = db::RecordsTable().tableInfo();
        QString text = t.selectAllText();
        text.chop(t.quotedName().size() + 6); // " FROM " and the table
        return text + QStringLiteral(", rowid FROM ") + t.quotedName();
    }();
    StoredRecords out;
    // The rowid comes after all table columns, so its zero-based index equals their number.
    const int rowidColumn = int(db::RecordsTable().tableInfo().columns().size());
    db.forEachRow(tailSql.isEmpty() ? selectWithRowid : selectWithRowid + QLatin1Char(' ') + tailSql, args,
                  [&out, rowidColumn](const db::RowCursor& row) {
                      // One push to each vector per row keeps them parallel: rows[i] and rowids[i]
                      // belong together.
                      db::readRow(row, out.rows.emplace_back());
                      out.rowids.push_back(row.integer(rowidColumn));
                  });
    return out;
}

// Passes extra_info but not rel_info, so the links of the record are not among what the entry is
// built from.
LedgerEntry factsOf(const LedgerRecord& record)
{
    return LedgerEntry::fromColumns(int(record.type), int(record.subType), record.moneyMinor, record.assetId,
                                    record.fromAssetId, record.toAssetId, record.extraInfo);
}

// Builds the same entry from a row that is still to be written. The type and the amount are read
// without a presence check and must be set; an absent sub-type becomes -1 and an absent account
// becomes kNoAccount.
LedgerEntry factsOfCompanion(const db::RecordsCompanion& row)
{
    auto intOr = [](const db::Value<qint64>& v, qint64 fallback) { return v.isPresent() ? v.get() : fallback; };
    std::optional<QString> extra;
    if (row.extraInfo.isPresent())
        extra = row.extraInfo.get();
    return LedgerEntry::fromColumns(int(row.type.get()), int(intOr(row.subType, -1)), row.moneyMinor.get(),
                                    intOr(row.assetId, kNoAccount), intOr(row.fromAssetId, kNoAccount),
                                    intOr(row.toAssetId, kNoAccount), extra);
}

// ---- accounts ---------------------------------------------------------------

std::optional<db::Asset> findAsset(Connection& db, qint64 assetId)
{
    auto rows = db.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {assetId});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

db::Asset requireAsset(Connection& db, qint64 assetId)
{
    auto asset = findAsset(db, assetId);
    if (!asset)
        throw Failure(FailureCode::validation, kAccountMissingMessage);
    return std::move(*asset);
}

void applyNet(Connection& db, const NetEffects& net)
{
    static const BigInt maxBalance(std::numeric_limits<qint64>::max());
    static const BigInt minBalance(std::numeric_limits<qint64>::min());
    for (const AssetDelta& d : net) {
        // The account is read afresh for each delta, so two deltas for one account add up instead
        // of the second overwriting the first. A missing account throws, and deltas already
        // applied stay unless the caller's transaction rolls back.
        const db::Asset asset = requireAsset(db, d.assetId);
        if (asset.type == kLoanAccountType)
            continue; // a loan's balance is the principal the debt rules recompute
        const BigInt balance = asset.balanceMinor + d.delta;
        // Checked before the write, because the stored balance has to fit a signed 64-bit integer;
        // a result one above the maximum fails with a validation error.
        if (balance > maxBalance || balance < minBalance)
            throw Failure(FailureCode::validation, kBalanceOutOfRangeMessage);
        db.update(db::AssetsTable(), db::AssetsCompanion{.balanceMinor = balance}, QStringLiteral("id = ?"),
                  {d.assetId});
    }
}

// Replaces the balance instead of adding to it. Unlike applyNet it does not skip loan accounts and
// does not look the account up first, so the caller answers for the id.
void writeCachedBalance(Connection& db, qint64 assetId, const BigInt& balance)
{
    static const BigInt maxBalance(std::numeric_limits<qint64>::max());
    static const BigInt minBalance(std::numeric_limits<qint64>::min());
    if (balance > maxBalance || balance < minBalance)
        throw Failure(FailureCode::validation, kBalanceOutOfRangeMessage);
    db.update(db::AssetsTable(), db::AssetsCompanion{.balanceMinor = balance}, QStringLiteral("id = ?"), {assetId});
}

// Counts an account once per call, however often the entries name it. For a transfer from 3 to 5
// together with a fee paid from 3, both accounts go up by one.
void touchAssets(Connection& db, const std::vector<LedgerEntry>& facts)
{
    std::vector<qint64> ids;
    auto note = [&](qint64 id) {
        if (id != kNoAccount && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    for (const LedgerEntry& f : facts) {
        note(f.assetId);
        note(f.fromAssetId);
        note(f.toAssetId);
    }
    for (qint64 id : ids)
        db.execute(QStringLiteral("UPDATE asset SET used_times = used_times + 1 WHERE id = ?1"), {id});
}

// No account at all, or an account without links, counts as visible in every book. This holds for
// an unlinked loan account too, whereas bookAssetsOf shows that one in book 1 only; fundingAsset
// turns loan accounts away before it asks here.
bool isAssetVisibleInBook(Connection& db, qint64 assetId, qint64 bookId)
{
    if (assetId == kNoAccount)
        return true;
    const auto rows = db.select(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1"), {assetId});
    if (rows.empty())
        return true;
    return std::any_of(rows.begin(), rows.end(),
                       [&](const db::ResultRow& r) { return r.intValue(u"book_id") == bookId; });
}

db::Asset fundingAsset(Connection& db, qint64 assetId, std::optional<qint64> bookId, bool requireActive)
{
    // The checks run in a fixed order (existence, type, status, book), and the first that fails
    // decides the message. Without `requireActive` settled and hidden accounts pass, and without
    // `bookId` the link check is left out.
    db::Asset asset = requireAsset(db, assetId);
    if (asset.type == kLoanAccountType)
        throw Failure(FailureCode::validation, QStringLiteral("不能选择借贷账户作为普通资金账户"));
    if (requireActive) {
        if (asset.status == kAccountSettled)
            throw Failure(FailureCode::validation, QStringLiteral("该账户已结清，请更换账户"));
        if (asset.status == kAccountHidden)
            throw Failure(FailureCode::validation, QStringLiteral("该账户已隐藏，请更换账户"));
    }
    if (bookId && !isAssetVisibleInBook(db, assetId, *bookId))
        throw Failure(FailureCode::validation, QStringLiteral("所选账户未绑定到当前账本"));
    return asset;
}

// Always yields a code: no account, a missing row and a currency that does not normalise all come
// back as the anchor currency, so the result does not show whether the account exists.
QString currencyOfAsset(Connection& db, qint64 assetId)
{
    if (assetId == kNoAccount)
        return kAnchorCurrency;
    const auto rows = db.select(QStringLiteral("SELECT currency FROM asset WHERE id = ?1"), {assetId});
    if (rows.empty())
        return kAnchorCurrency;
    return normalizeCurrency(rows.front().textValue(u"currency")).value_or(kAnchorCurrency);
}

RateTable loadRates(Connection& db)
{
    std::vector<RateRow> rows;
    // A NULL code or rate is passed on as an empty string; which rows count is left to
    // RateTable::usable.
    for (const db::ResultRow& r : db.select(QStringLiteral("SELECT code, rate_to_anchor FROM currency")))
        rows.push_back(
            RateRow{r.textValue(u"code").value_or(QString()), r.textValue(u"rate_to_anchor").value_or(QString())});
    return RateTable::usable(rows);
}

// ---- links ------------------------------------------------------------------

bool isLinkedChild(const LedgerRecord& record)
{
    // Being a child depends on a non-blank origin id. A parent whose sections only list children
    // has none and is not taken for a child.
    const RecordRelations relations = RecordRelations::parse(record.relInfo);
    auto namesParent = [](const std::optional<BillLinks>& links) {
        return links && links->originId && !links->originId->trimmed().isEmpty();
    };
    return namesParent(relations.refunds()) || namesParent(relations.reimbursements());
}

QStringList childIds(const RecordRelations& relations)
{
    QStringList ids;
    // Refund children come before reimbursement children. Ids are taken as stored, neither trimmed
    // nor freed of duplicates.
    for (const auto& links : {relations.refunds(), relations.reimbursements()}) {
        if (!links)
            continue;
        for (const LinkedBill& bill : links->links)
            ids << bill.childId;
    }
    return ids;
}

// The partial index record_fee_transfer (schema_indices.h) spells the fee
// type as 12 in the stored schema.
static_assert(recordTypeCode(RecordType::fee) == 12);

// SQLite's json_extract raises an error on malformed JSON, and the CASE makes sure json_valid is
// tested first, which a plain AND would not guarantee. A NULL or invalid rel_info gives NULL,
// which equals no id, so the row is passed over.
std::optional<LedgerRecord> feeChild(Connection& db, const QString& recordId)
{
    // The type is written into the text (a constant of ours) so that the
    // partial index over fee records serves the lookup.
    static const QString sql =
        QStringLiteral("SELECT record_id FROM record WHERE type = %1 AND CASE WHEN json_valid(rel_info) "
                       "THEN json_extract(rel_info, '$.ltfeei.tfobid') END = ?1 LIMIT 1")
            .arg(recordTypeCode(RecordType::fee));
    const auto rows = db.select(sql, {recordId});
    if (rows.empty())
        return std::nullopt;
    return liveRecord(db, rows.front().textValue(u"record_id").value_or(QString()));
}

// Replaces the whole rel_info column, so `relations` must have been parsed from the stored value;
// anything absent from it is lost.
void writeRelations(Connection& db, const QString& recordId, const RecordRelations& relations)
{
    db.update(db::RecordsTable(), db::RecordsCompanion{.relInfo = relations.encode()}, QStringLiteral("record_id = ?"),
              {recordId});
}

// Changes the transfer only; the fee record keeps its own link. A fee without a link, a transfer
// that is gone, or a transfer without a fee object ends the call with nothing written.
void unlinkFeeFromTransfer(Connection& db, const LedgerRecord& feeRecord)
{
    const auto link = RecordRelations::parse(feeRecord.relInfo).transferFee();
    if (!link || link->tfobid.trimmed().isEmpty())
        return;
    const auto transfer = findRecord(db, link->tfobid.trimmed());
    if (!transfer)
        return;
    RecordRelations relations = RecordRelations::parse(transfer->relInfo);
    if (!relations.raw().contains("ltfeei") || !relations.raw()["ltfeei"].is_object())
        return;
    relations.raw().erase("ltfeei");
    writeRelations(db, transfer->recordId, relations);
}

void unlinkFromOrigin(Connection& db, const LedgerRecord& childRecord)
{
    const RecordRelations relations = RecordRelations::parse(childRecord.relInfo);
    std::optional<QString> parentId;
    // A refund origin takes precedence, and the reimbursement origin is used only when there is
    // none. One parent at most is updated per child.
    if (const auto refunds = relations.refunds(); refunds && refunds->originId)
        parentId = refunds->originId;
    else if (const auto reimbursements = relations.reimbursements(); reimbursements && reimbursements->originId)
        parentId = reimbursements->originId;
    if (!parentId)
        return;
    unlinkAndReanchorSurvivingOrigin(db, QSet<QString>{childRecord.recordId}, *parentId);
}

// Accepts several removed children of one parent at once, so the parent is rewritten and its base
// amount spread a single time.
void unlinkAndReanchorSurvivingOrigin(Connection& db, const QSet<QString>& removedChildIds, const QString& parentId)
{
    const auto parent = findRecord(db, parentId);
    if (!parent)
        return;
    RecordRelations relations = RecordRelations::parse(parent->relInfo);
    auto without = [&](std::optional<BillLinks> links) {
        // A section that does not exist stays absent, while one that loses its last child stays as
        // an empty list.
        if (links) {
            std::erase_if(links->links, [&](const LinkedBill& b) { return removedChildIds.contains(b.childId); });
        }
        return links;
    };
    const auto refunds = without(relations.refunds());
    const auto reimbursements = without(relations.reimbursements());
    // The shortened lists must be set before the spread below, which reads its children from
    // `relations`; otherwise removed children would still take a share of the base amount.
    relations.setRefunds(refunds);
    relations.setReimbursements(reimbursements);

    std::vector<ReanchoredChild> reanchored;
    const bool hasChildren = (refunds && !refunds->links.empty()) || (reimbursements && !reimbursements->links.empty());
    if (hasChildren) {
        const QString currency = resolveRecordAccountCurrencyInDb(db, *parent);
        const auto snapshot = RecordExtra::parse(parent->extraInfo).currency();
        // A CNY parent with no snapshot base is left alone. Any other parent also needs a base in
        // CNY from baseAmountOf; without it the children keep their stored amounts.
        if (currency != kAnchorCurrency || hasBaseAmount(snapshot)) {
            const BigInt amount = accountAmountIn(snapshot, currency, parent->moneyMinor);
            if (const auto base = baseAmountOf(snapshot, currency, amount))
                reanchored = reanchorLinkedChildrenInRelationsDb(db, amount, *base, currency, relations);
        }
    }
    // Runs even when nothing was spread, since the removal of the link has to be stored in any
    // case.
    writeRelations(db, parent->recordId, relations);
    applyReanchoredChildSnapshotsDb(db, reanchored);
}

// Tries four sources in turn: the snapshot's account currency, the currency of the account row,
// the snapshot's source currency, and last CNY. The snapshot comes first, so a later change of the
// account's currency does not reinterpret a record that carries one.
QString resolveRecordAccountCurrencyInDb(Connection& db, const LedgerRecord& record)
{
    const auto snapshot = RecordExtra::parse(record.extraInfo).currency();
    if (snapshot) {
        if (auto ac = normalizeCurrency(snapshot->accountCurrency))
            return *ac;
    }
    // A reimbursable expense can name its account in fromAssetId, so both columns go into the
    // choice; every other type uses assetId.
    const qint64 account = recordTypeOf(record.type) == RecordType::reimbursableExpense
        ? effectiveReimburseAssetId(record.fromAssetId, record.assetId)
        : record.assetId;
    const auto sourceCurrency = [&] { return snapshot ? normalizeCurrency(snapshot->sourceCurrency) : std::nullopt; };
    if (account == kNoAccount)
        return sourceCurrency().value_or(kAnchorCurrency);
    const auto rows = db.select(QStringLiteral("SELECT currency FROM asset WHERE id = ?1"), {account});
    if (!rows.empty()) {
        if (auto code = normalizeCurrency(rows.front().textValue(u"currency")))
            return *code;
    }
    return sourceCurrency().value_or(kAnchorCurrency);
}

std::vector<ReanchoredChild> reanchorLinkedChildrenInRelationsDb(Connection& db, const BigInt& parentAmount,
                                                                 const BigInt& parentBase,
                                                                 const QString& accountCurrency,
                                                                 RecordRelations& relations)
{
    // Works on copies of the lists, so `relations` stays unchanged until all shares are known.
    const auto refundLinks = relations.refunds();
    const auto reimburseLinks = relations.reimbursements();
    std::vector<LinkedBill> refunds = refundLinks ? refundLinks->links : std::vector<LinkedBill>{};
    std::vector<LinkedBill> reimbursements = reimburseLinks ? reimburseLinks->links : std::vector<LinkedBill>{};

    // The children's times, read in one query.
    QStringList ids;
    // Trimmed, without blanks or repeats; the same trimming is applied wherever `times` is looked
    // up, or the keys would not match.
    for (const auto* list : {&refunds, &reimbursements}) {
        for (const LinkedBill& b : *list) {
            const QString id = b.childId.trimmed();
            if (!id.isEmpty() && !ids.contains(id))
                ids << id;
        }
    }
    QHash<QString, qint64> times;
    // Skipped when no child has an id, since the query would have nothing to look for. Otherwise
    // each id gets its own placeholder: three ids give ?1,?2,?3.
    if (!ids.isEmpty()) {
        QStringList marks;
        db::SqlArgs args;
        for (const QString& id : ids) {
            marks << QStringLiteral("?%1").arg(args.size() + 1);
            args.push_back(id);
        }
        const auto rows = db.select(QStringLiteral("SELECT record_id, record_time FROM record WHERE record_id IN (")
                                        + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                    args);
        // A NULL time counts as 0, as does a child whose record is not found, so such children are
        // served first.
        for (const db::ResultRow& r : rows)
            times.insert(r.textValue(u"record_id").value_or(QString()), r.intValue(u"record_time").value_or(0));
    }

    // `idx` is the place in the child's own list, and `order` the place in both lists together,
    // which settles equal times.
    struct Ordering {
        size_t idx;
        bool isRefund;
        size_t order;
        qint64 time;
    };
    std::vector<Ordering> entries;
    for (size_t k = 0; k < refunds.size(); ++k)
        entries.push_back({k, true, k, times.value(refunds[k].childId.trimmed(), 0)});
    // Shifted by the number of refunds: with two refunds (0 and 1) the reimbursements start at 2,
    // so at equal times refunds go first.
    for (size_t k = 0; k < reimbursements.size(); ++k)
        entries.push_back({k, false, k + refunds.size(), times.value(reimbursements[k].childId.trimmed(), 0)});
    // The order matters because each share depends on what was allocated before it. Refunds at
    // times 300 and 100 and a reimbursement at 300 are served as second refund, first refund,
    // reimbursement.
    std::stable_sort(entries.begin(), entries.end(), [](const Ordering& a, const Ordering& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });

    std::vector<ReanchoredChild> result;
    BigInt allocatedAmount = 0;
    BigInt allocatedBase = 0;
    for (const Ordering& e : entries) {
        LinkedBill& bill = e.isRefund ? refunds[e.idx] : reimbursements[e.idx];
        // Only the link's side is trimmed and put in upper case, so `accountCurrency` has to
        // arrive as a normalised code.
        const bool sameCurrency =
            bill.accountCurrency && bill.accountCurrency->trimmed().toUpper() == accountCurrency && bill.accountMinor;
        const BigInt childAmount = sameCurrency ? absOf(*bill.accountMinor) : absOf(bill.amountMinor);
        std::optional<BigInt> storedBase;
        if (bill.baseMinor)
            storedBase = absOf(*bill.baseMinor);
        // The totals passed in cover only the children before this one; adding this child first
        // would count it against itself.
        const BigInt newBase = computeAnchoredLinkedBaseMinor(childAmount, storedBase, parentAmount, parentBase,
                                                              allocatedAmount, allocatedBase);
        allocatedAmount += childAmount;
        allocatedBase += newBase;
        // Only gaps are filled here: a stored account currency or amount stays, whereas the base
        // currency and base amount below are always replaced.
        if (!bill.accountCurrency)
            bill.accountCurrency = accountCurrency;
        if (!bill.accountMinor)
            bill.accountMinor = childAmount;
        bill.baseCurrency = kAnchorCurrency;
        bill.baseMinor = newBase;
        const QString id = bill.childId.trimmed();
        // A link with a blank id still takes its share and gets its new base, but there is no
        // record to update, so it is not reported.
        if (!id.isEmpty())
            result.push_back(ReanchoredChild{newBase, e.isRefund, id});
    }

    // Puts the new list into a copy of the section, which keeps its other fields such as the
    // origin id. An absent section is not created.
    if (refundLinks) {
        BillLinks links = *refundLinks;
        links.links = std::move(refunds);
        relations.setRefunds(links);
    }
    if (reimburseLinks) {
        BillLinks links = *reimburseLinks;
        links.links = std::move(reimbursements);
        relations.setReimbursements(links);
    }
    return result;
}

void applyReanchoredChildSnapshotsDb(Connection& db, const std::vector<ReanchoredChild>& children)
{
    for (const ReanchoredChild& child : children) {
        const auto record = findRecord(db, child.recordId);
        if (!record)
            continue;
        RecordExtra extra = RecordExtra::parse(record->extraInfo);
        auto snapshot = extra.currency();
        // A snapshot is never created here; a child without a valid one is skipped, and the new
        // base then stands only in the parent's link.
        if (!snapshot || !snapshot->isValid())
            continue;
        snapshot->baseCurrency = kAnchorCurrency;
        // The spread works with absolute amounts, and the sign returns here: a share of 1200 is
        // stored as -1200 for a refund and as 1200 for a reimbursement.
        snapshot->baseMinor = child.isRefund ? BigInt(-child.baseAmount) : child.baseAmount;
        extra.setCurrency(snapshot);
        db.update(db::RecordsTable(), db::RecordsCompanion{.extraInfo = extra.encode()},
                  QStringLiteral("record_id = ?"), {record->recordId});
    }
}

// To be called with the parent as it was stored and the values it is about to get. Only `working`
// is changed, so the caller must write it and apply the returned amounts to the child records.
std::vector<ReanchoredChild> reanchorLinkedChildrenIfParentChanged(Connection& db, const BigInt& newMoneyMinor,
                                                                   const std::optional<CurrencySnapshot>& newSnapshot,
                                                                   const LedgerRecord& stored, RecordRelations& working)
{
    // Taken from the stored record and used for both sides, so the old and new amounts are
    // compared in one currency.
    const QString currency = resolveRecordAccountCurrencyInDb(db, stored);
    const auto oldSnapshot = RecordExtra::parse(stored.extraInfo).currency();
    if (currency == kAnchorCurrency && !hasBaseAmount(newSnapshot))
        return {};
    const BigInt oldAmount = accountAmountIn(oldSnapshot, currency, stored.moneyMinor);
    const BigInt newAmount = accountAmountIn(newSnapshot, currency, newMoneyMinor);
    const auto oldBase = baseAmountOf(oldSnapshot, currency, oldAmount);
    const auto newBase = baseAmountOf(newSnapshot, currency, newAmount);
    // A change of either amount is enough: an account amount that stays at 10000 while the base
    // moves from 7200 to 7300 still starts a new spread. Without a new base there is nothing to
    // spread, and the links keep their values.
    if (!newBase || (newAmount == oldAmount && newBase == oldBase))
        return {};
    return reanchorLinkedChildrenInRelationsDb(db, newAmount, *newBase, currency, working);
}

} // namespace zm::ledger
