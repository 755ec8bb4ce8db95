/*
 * Turns ledger records into the rows of a CSV export and counts the records an export leaves out.
 * exportCsv opens one database read and passes two callbacks to forEachExportRowIn, which loads
 * records, names, transfer fees and tags in that order, then lets ExportRowBuilder make one row at
 * a time for the writer. Most of the logic settles which currency a row's amounts are in. With a
 * currency column, amounts are labelled and left unconverted; without one, they are brought to the
 * account's currency, or to the anchor currency when no named account is known.
 */
#include "data/import/csv_excel_service.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <QHash>
#include <QSet>

namespace zm::imports {

namespace {

using db::Connection;
using ledger::LedgerEntry;
using ledger::RecordType;

struct ExportAccount {
    QString name;
    QString currency;
    std::optional<QString> code; // the currency normalised (codeOf), once
};

// parentId -1 marks a top-level category; setCategories then writes the category's own name in the
// main column.
struct ExportCategory {
    QString name;
    qint64 parentId = -1;
};

// What names the rows: books, categories, accounts, tag names and rates,
// read once.
struct ExportNames {
    QHash<qint64, QString> books;
    QHash<qint64, ExportCategory> categories;
    QHash<qint64, ExportAccount> accounts;
    QHash<QString, QString> tags;
    // An empty table to start with; readNames replaces it with the stored rates before a row is
    // built.
    ledger::RateTable rates = ledger::RateTable::usable({});
};

// Reads the tables whole, whatever the export's filter, so each row is later named by hash lookups
// instead of queries. NULL names become empty text and a NULL parent becomes -1, which the row
// builder takes as no parent.
ExportNames readNames(Connection& c)
{
    ExportNames names;
    for (const auto& r : c.select(QStringLiteral("SELECT id, name FROM account_book")))
        names.books.insert(r.intValue(u"id").value_or(0), r.textValue(u"name").value_or(QString()));
    for (const auto& r : c.select(QStringLiteral("SELECT id, name, parent_cat_id FROM record_category")))
        names.categories.insert(r.intValue(u"id").value_or(0),
                                {r.textValue(u"name").value_or(QString()), r.intValue(u"parent_cat_id").value_or(-1)});
    for (const auto& r : c.select(QStringLiteral("SELECT id, name, currency FROM asset"))) {
        const QString currency = r.textValue(u"currency").value_or(QString());
        // The third value is the normalised code, worked out once per account here so that
        // building a row does not have to normalise it again.
        names.accounts.insert(
            r.intValue(u"id").value_or(0),
            {r.textValue(u"name").value_or(QString()), currency, ledger::normalizeCurrency(currency)});
    }
    for (const auto& r : c.select(QStringLiteral("SELECT tag_id, name FROM tag")))
        names.tags.insert(r.textValue(u"tag_id").value_or(QString()), r.textValue(u"name").value_or(QString()));
    names.rates = ledger::loadRates(c);
    return names;
}

// An exported record read straight from the statement: the entry's
// columns and snapshot, and the links of transfers and fee records (the
// only ones the export reads). Unreadable side data fails the export.
struct ExportedRecordRead {
    using Entry = ledger::LedgerEntryRead<ledger::BadSideData::refuse>;

    // The cells are read by position: the entry's columns first, then extra_info at index
    // columnCount(), then rel_info one further. The column order of Entry::selectText() has to
    // stay in step with these indexes.
    static void read(const db::RowCursor& row, LedgerEntry& out)
    {
        Entry::Columns::read(row, out);
        constexpr int extraInfo = Entry::Columns::columnCount();
        out.curr = ledger::snapshotOfExtraInfoCell(row, extraInfo, ledger::BadSideData::refuse);
        // Other types keep empty relations, so a caller that wants links from another kind of
        // record must widen this test first.
        if (out.type == RecordType::transfer || out.type == RecordType::fee)
            out.relations = ledger::relationsOfRelInfoCell(row, extraInfo + 1, ledger::BadSideData::refuse);
    }
};

// The records of `tail` (WHERE ... ORDER BY ...) as exported records.
std::vector<LedgerEntry> readExportedRecords(Connection& c, const QString& tail, const db::SqlArgs& args)
{
    std::vector<LedgerEntry> out;
    // Each entry is created at the end of the vector and filled in place. A refused cell throws
    // out of the loop, so a partly filled list is never returned.
    c.forEachRow(ExportedRecordRead::Entry::selectText() + QLatin1Char(' ') + tail, args,
                 [&](const db::RowCursor& row) { ExportedRecordRead::read(row, out.emplace_back()); });
    return out;
}

// Book and time bounds are optional and both bounds are inclusive; a book id of -1 means the same
// as none, that is, all books.
std::vector<LedgerEntry> exportedRecords(Connection& c, const CsvExportOptions& o)
{
    QString where = QStringLiteral("WHERE type IN (0, 1, 2)");
    db::SqlArgs args;
    // Each placeholder takes its number from args.size() + 1, so the text must be appended before
    // its value is pushed. With no book but both bounds, the start becomes ?1 and the end ?2.
    if (o.bookId && *o.bookId != -1) {
        where += QStringLiteral(" AND account_book_id = ?%1").arg(args.size() + 1);
        args.push_back(*o.bookId);
    }
    if (o.startMs) {
        where += QStringLiteral(" AND record_time >= ?%1").arg(args.size() + 1);
        args.push_back(*o.startMs);
    }
    if (o.endMs) {
        where += QStringLiteral(" AND record_time <= ?%1").arg(args.size() + 1);
        args.push_back(*o.endMs);
    }
    return readExportedRecords(c, where + QLatin1Char(' ') + ledger::kRecordListOrder, args);
}

// Normalised code, none for blank.
std::optional<QString> codeOf(const std::optional<QString>& text) { return ledger::normalizeCurrency(text); }

// The snapshot of a record's extra_info; one with a blank source counts as
// none (nullptr).
const ledger::CurrencySnapshot* snapshotOf(const LedgerEntry& record)
{
    // The pointer leads into the record itself and is good only while that record stays where it
    // is.
    return record.curr && record.curr->isValid() ? &*record.curr : nullptr;
}

// A transfer's fee records, split into those folded into its row and those
// that get rows of their own.
struct TransferFees {
    BigInt folded = 0;
    std::vector<LedgerEntry> ownRows;
};

// Maps a transfer's id to its fees; transfers without a usable fee have no entry. The query has no
// book or time filter, so a fee dated outside the exported period still comes along with its
// transfer.
QHash<QString, TransferFees> readFees(Connection& c, const std::vector<LedgerEntry>& records)
{
    // Holds pointers into `records`, which must not grow or move while this function runs.
    QHash<QString, const LedgerEntry*> transfers;
    QStringList ids;
    for (const LedgerEntry& r : records)
        if (r.type == RecordType::transfer) {
            transfers.insert(r.recordId, &r);
            ids.append(r.recordId);
        }
    QHash<QString, TransferFees> fees;
    if (ids.isEmpty())
        return fees;
    // The type is a constant of ours in the text, so the partial index over
    // fee records answers.
    static const QString tail =
        QStringLiteral("WHERE type = %1 AND CASE WHEN json_valid(rel_info) THEN json_extract(rel_info, "
                       "'$.ltfeei.tfobid') END IN (SELECT value FROM json_each(?1)) ORDER BY record_time, record_id")
            .arg(ledger::recordTypeCode(RecordType::fee));
    for (const LedgerEntry& fee : readExportedRecords(c, tail, {ledger::sqlTextArrayParam(ids)})) {
        const auto link = fee.relations.transferFee();
        // Fees with an amount of zero or less are dropped, giving neither a row of their own nor a
        // folded amount.
        if (!link || link->tfobid.isEmpty() || fee.moneyMinor <= 0)
            continue;
        const LedgerEntry* parent = transfers.value(link->tfobid);
        if (!parent)
            continue;
        const auto parentLink = parent->relations.transferFee();
        // The receiver bears the fee when the fee's link says so, when the transfer's own link
        // says so, or when the fee was booked on the target account and that is a real account
        // other than the source. For a transfer from account 3 to account 5 without flags, a fee
        // on 5 gets its own row and a fee on 3 is folded into the transfer's row.
        const bool receiverBears = link->feeFromTarget || (parentLink && parentLink->feeFromTarget)
            || (parent->toAssetId != ledger::kNoAccount && parent->toAssetId != parent->fromAssetId
                && parent->toAssetId == fee.assetId);
        if (receiverBears)
            fees[parent->recordId].ownRows.push_back(fee);
        else
            fees[parent->recordId].folded = fee.moneyMinor;
    }
    return fees;
}

QHash<QString, QStringList> readTags(Connection& c, const QStringList& recordIds, const ExportNames& names)
{
    QHash<QString, QStringList> tags;
    if (recordIds.isEmpty())
        return tags;
    // Every link read in the table's order and kept for the exported
    // records: the names of one record in the order its links were written.
    // One pass over the table costs less than looking up each exported
    // record (a whole ledger's ids as one JSON list took most of the export).
    const QSet<QString> wanted(recordIds.cbegin(), recordIds.cend());
    c.forEachRow(QStringLiteral("SELECT tag_id, record_id FROM tag_record ORDER BY rowid"), {},
                 [&](const db::RowCursor& r) {
                     QString recordId = r.text(1);
                     if (!wanted.contains(recordId))
                         return;
                     // A link to a tag that no longer exists, or whose name is empty, is left out,
                     // so a record with only such links has no entry in the result.
                     const auto name = names.tags.constFind(r.text(0));
                     if (name != names.tags.constEnd() && !name->isEmpty())
                         tags[std::move(recordId)].append(*name);
                 });
    return tags;
}

// Builds the rows of one export from what was read.
class ExportRowBuilder {
public:
    ExportRowBuilder(const ExportNames& names, bool includeCurrency)
        : m_names(names), m_includeCurrency(includeCurrency)
    {}

    // Transfers take the source account as the main account and carry no category. `fee` is used
    // for transfers only; for a bill it is ignored. The amount and discount are set before the
    // currency step, because that step converts or replaces them in place.
    CsvExportRowInput recordRow(const LedgerEntry& r, const BigInt& fee, const QStringList& tags) const
    {
        CsvExportRowInput in = commonRow(r, tags);
        in.type = r.type;
        const bool transfer = in.type == RecordType::transfer;
        if (!transfer)
            setCategories(in, r.recordCatId);
        const ExportAccount* account = accountOf(transfer ? r.fromAssetId : r.assetId);
        in.accountName = account ? account->name : QString();
        if (transfer)
            in.toAccountName = nameOf(r.toAssetId);
        const ledger::CurrencySnapshot* snapshot = snapshotOf(r);
        in.amountMinor = r.moneyMinor;
        if (r.discountMinor)
            in.discountMinor = *r.discountMinor;
        if (transfer) {
            in.feeMinor = fee;
            transferCurrency(in, account, snapshot);
        } else {
            billCurrency(in, account, snapshot);
        }
        return in;
    }

    // Writes a fee as an expense in the transfer's book. What the fee lacks comes from the
    // transfer: its tags when the fee has none, its remark when the fee's is blank (a fixed text
    // when both are), and the target account's name when the fee's account is unknown.
    CsvExportRowInput feeRow(const LedgerEntry& fee, const LedgerEntry& transfer, const QStringList& feeTags,
                             const QStringList& transferTags) const
    {
        CsvExportRowInput in = commonRow(fee, feeTags.isEmpty() ? transferTags : feeTags);
        in.type = RecordType::expense;
        in.bookName = m_names.books.value(transfer.accountBookId);
        in.categoryName = QStringLiteral("手续费");
        const ExportAccount* account = accountOf(fee.assetId);
        in.accountName = account ? account->name : nameOf(transfer.toAssetId);
        in.amountMinor = fee.moneyMinor;
        if (fee.remark.trimmed().isEmpty())
            in.remark = transfer.remark.trimmed().isEmpty() ? QStringLiteral("转账手续费") : transfer.remark;
        const ledger::CurrencySnapshot* snapshot = snapshotOf(fee);
        // A fee's amount counts as being in its account's currency, so the snapshot's account
        // currency comes first, then the account's present one, then the anchor currency.
        in.currency = codeOf(snapshot ? snapshot->accountCurrency : std::nullopt)
                          .value_or(accountCurrencyCode(account).value_or(ledger::kAnchorCurrency));
        if (!m_includeCurrency) {
            const QString target = account && !in.accountName.isEmpty()
                ? accountCurrencyCode(account).value_or(ledger::kAnchorCurrency)
                : ledger::kAnchorCurrency;
            if (in.currency != target) {
                // The snapshot's base amount is preferred when it is already in the target
                // currency. A fee of 500 in USD on an account now in EUR, with a stored base of
                // 460 in EUR, is written as 460; without that base, 500 is converted with the
                // loaded rates.
                const bool fromSnapshot = snapshot && codeOf(snapshot->baseCurrency) == target && snapshot->baseMinor;
                in.amountMinor = fromSnapshot ? *snapshot->baseMinor : convert(in.amountMinor, in.currency, target);
                in.currency = target;
            }
        }
        return in;
    }

private:
    CsvExportRowInput commonRow(const LedgerEntry& r, const QStringList& tags) const
    {
        CsvExportRowInput in;
        in.recordTime = r.recordTime;
        in.bookName = m_names.books.value(r.accountBookId);
        in.remark = r.remark;
        in.tags = tags;
        in.excludeBudget = r.excludeBudget;
        in.excludeExIn = r.excludeExIn;
        return in;
    }

    // Looks one level up: "Lunch" under "Food" gives category "Food" and subcategory "Lunch". If
    // the parent is not found, "Lunch" itself becomes the category. An unknown id or a blank main
    // name ends in the fallback text, so the category column is never blank.
    void setCategories(CsvExportRowInput& in, qint64 categoryId) const
    {
        const auto category = m_names.categories.constFind(categoryId);
        if (categoryId != -1 && category != m_names.categories.constEnd()) {
            const auto parent = m_names.categories.constFind(category->parentId);
            if (category->parentId != -1 && parent != m_names.categories.constEnd()) {
                in.categoryName = parent->name;
                in.subCategoryName = category->name;
            } else {
                in.categoryName = category->name;
            }
        }
        if (in.categoryName.trimmed().isEmpty())
            in.categoryName = QStringLiteral("其他");
    }

    // Null for an id that is not in the accounts table; callers must test it. Otherwise the
    // pointer leads into the shared names, which stay unchanged while rows are built.
    const ExportAccount* accountOf(qint64 id) const
    {
        const auto found = m_names.accounts.constFind(id);
        return found == m_names.accounts.constEnd() ? nullptr : &*found;
    }

    QString nameOf(qint64 accountId) const
    {
        const ExportAccount* account = accountOf(accountId);
        return account ? account->name : QString();
    }

    // A conversion of the layout without currency column: strict, so a
    // missing or unusable rate fails instead of writing the amount unchanged.
    BigInt convert(const BigInt& minor, const QString& from, const QString& to) const
    {
        return m_names.rates.convertStrict(minor, from, to, false);
    }

    static std::optional<QString> accountCurrencyCode(const ExportAccount* account)
    {
        return account ? account->code : std::nullopt;
    }

    // The currency comes from the snapshot's source, then the source account, then the anchor
    // currency. Without a currency column, the amount, discount and folded fee are converted
    // together, so that all three figures of the row are in one currency.
    void transferCurrency(CsvExportRowInput& in, const ExportAccount* source,
                          const ledger::CurrencySnapshot* snapshot) const
    {
        in.currency = codeOf(snapshot ? std::optional(snapshot->sourceCurrency) : std::nullopt)
                          .value_or(accountCurrencyCode(source).value_or(ledger::kAnchorCurrency));
        if (m_includeCurrency)
            return;
        const QString target = source && !source->name.isEmpty()
            ? accountCurrencyCode(source).value_or(ledger::kAnchorCurrency)
            : ledger::kAnchorCurrency;
        if (in.currency == target)
            return;
        in.amountMinor = convert(in.amountMinor, in.currency, target);
        if (in.discountMinor && *in.discountMinor > 0)
            in.discountMinor = convert(*in.discountMinor, in.currency, target);
        if (in.feeMinor > 0)
            in.feeMinor = convert(in.feeMinor, in.currency, target);
        // Must come last: the conversions above read in.currency as the currency they convert
        // from.
        in.currency = target;
    }

    // Settles a bill's currency first, then the amount that belongs to it, and converts only for
    // the layout without a currency column. An account with an empty name counts as no account
    // here, which makes the anchor currency the target.
    void billCurrency(CsvExportRowInput& in, const ExportAccount* account,
                      const ledger::CurrencySnapshot* snapshot) const
    {
        const bool hasAccount = account && !account->name.isEmpty();
        const std::optional<QString> accountCurrency =
            hasAccount ? std::optional(accountCurrencyCode(account).value_or(ledger::kAnchorCurrency)) : std::nullopt;
        const std::optional<QString> source = codeOf(snapshot ? std::optional(snapshot->sourceCurrency) : std::nullopt);
        in.currency = source.value_or(accountCurrency.value_or(ledger::kAnchorCurrency));
        const bool discounted = in.discountMinor && *in.discountMinor > 0;
        if (snapshot) {
            const auto snapshotAccount = codeOf(snapshot->accountCurrency);
            // The row is labelled with the source currency, so when the account's currency differs
            // the amount must be the source amount too, less the discount. A source amount of
            // 10000 with a discount of 500 gives 9500; a negative source amount is taken as it is.
            if (snapshotAccount && snapshotAccount != source) {
                in.amountMinor = snapshot->sourceMinor;
                if (discounted && snapshot->sourceMinor >= 0)
                    in.amountMinor -= *in.discountMinor;
            }
        }
        if (m_includeCurrency)
            return;
        const QString target = accountCurrency.value_or(ledger::kAnchorCurrency);
        if (in.currency == target)
            return;
        if (!hasAccount) {
            const bool base = snapshot && codeOf(snapshot->baseCurrency) == ledger::kAnchorCurrency;
            // A stored base amount is preferred to the loaded rates. Amount and discount are
            // decided separately, so one may come from the snapshot while the other is converted.
            in.amountMinor = base && snapshot->baseMinor
                ? *snapshot->baseMinor
                : convert(in.amountMinor, in.currency, ledger::kAnchorCurrency);
            if (discounted)
                in.discountMinor = base && snapshot->discountBaseMinor
                    ? *snapshot->discountBaseMinor
                    : convert(*in.discountMinor, in.currency, ledger::kAnchorCurrency);
        } else {
            // Compares the snapshot with the account's present currency. If the account has
            // changed currency since the snapshot was taken, the stored account amounts no longer
            // fit and the loaded rates are used.
            const bool same = snapshot && codeOf(snapshot->accountCurrency) == accountCurrency;
            in.amountMinor =
                same && snapshot->accountMinor ? *snapshot->accountMinor : convert(in.amountMinor, in.currency, target);
            if (discounted)
                in.discountMinor = same && snapshot->discountAccountMinor
                    ? *snapshot->discountAccountMinor
                    : convert(*in.discountMinor, in.currency, target);
        }
        in.currency = target;
    }

    // A reference, not a copy: the names must outlive the builder, as they do in
    // forEachExportRowIn, where they are declared first.
    const ExportNames& m_names;
    bool m_includeCurrency;
};

} // namespace

void CsvExcelService::forEachExportRowIn(Connection& c, const CsvExportOptions& options,
                                         const std::function<void(qsizetype)>& expectedRows,
                                         const std::function<void(const CsvExportRowInput&)>& row)
{
    const std::vector<LedgerEntry> records = exportedRecords(c, options);
    const ExportNames names = readNames(c);
    const QHash<QString, TransferFees> fees = readFees(c, records);
    QStringList tagged;
    tagged.reserve(qsizetype(records.size()));
    for (const LedgerEntry& r : records)
        tagged.append(r.recordId);
    // Fees with their own row need their own tags as well, so their ids join the list before the
    // single pass over the tag links.
    for (const TransferFees& f : fees)
        for (const LedgerEntry& fee : f.ownRows)
            tagged.append(fee.recordId);
    const QHash<QString, QStringList> tags = readTags(c, tagged, names);
    const ExportRowBuilder builder(names, options.includeCurrency);
    // Called exactly once and before the first row, even when there are no records. The number
    // counts records without the separate fee rows, so it is a lower bound: 10 records, one of
    // them a transfer with 2 such fees, announce 10 and deliver 12 rows.
    expectedRows(qsizetype(records.size()));
    for (const LedgerEntry& r : records) {
        const auto found = fees.constFind(r.recordId);
        const QStringList recordTags = tags.value(r.recordId);
        // Separate fee rows come directly before the row of their transfer.
        if (found != fees.constEnd())
            for (const LedgerEntry& fee : found->ownRows)
                row(builder.feeRow(fee, r, tags.value(fee.recordId), recordTags));
        row(builder.recordRow(r, found == fees.constEnd() ? BigInt(0) : found->folded, recordTags));
    }
}

// An open bound is written as "-", which keeps it apart from a bound of 0: book 3 with no start
// and an end of 1000 gives "3/-/1000".
QString keyText(const ExportScope& scope)
{
    const auto bound = [](const std::optional<qint64>& ms) { return ms ? QString::number(*ms) : QStringLiteral("-"); };
    return QStringLiteral("%1/%2/%3").arg(scope.bookId).arg(bound(scope.startMs), bound(scope.endMs));
}

QList<UnexportedKind> CsvExcelService::unexportedRecordsIn(Connection& c, const ExportScope& scope)
{
    // ?1 the book (NULL: every book), ?2 and ?3 the bounds (NULL: open).
    static const QString inScope = QStringLiteral(
        "(?1 IS NULL OR account_book_id = ?1) AND (?2 IS NULL OR record_time >= ?2) AND (?3 IS NULL OR record_time <= ?3)");
    // A fee is not counted when its transfer lies in the scope, whatever the fee's own book or
    // time, since the columns inside the subquery are those of the transfer. COALESCE turns the
    // NULL of a missing or unreadable link into 0; without it, NOT NULL would stay NULL and such
    // fees would vanish from the count.
    static const QString sql =
        QStringLiteral("SELECT type, COUNT(*) AS n FROM record WHERE %1 AND type NOT IN (%2, %3, %4) AND NOT (type = "
                       "%5 AND COALESCE(CASE WHEN json_valid(rel_info) THEN json_extract(rel_info, '$.ltfeei.tfobid') "
                       "END IN (SELECT record_id FROM record WHERE type = %4 AND %1), 0)) GROUP BY type ORDER BY type")
            .arg(inScope)
            .arg(ledger::recordTypeCode(RecordType::expense))
            .arg(ledger::recordTypeCode(RecordType::income))
            .arg(ledger::recordTypeCode(RecordType::transfer))
            .arg(ledger::recordTypeCode(RecordType::fee));
    const auto arg = [](const std::optional<qint64>& v) { return v ? db::SqlValue(*v) : db::SqlValue(); };
    const std::optional<qint64> book = scope.bookId == -1 ? std::nullopt : std::optional<qint64>(scope.bookId);
    QList<UnexportedKind> out;
    for (const db::ResultRow& r : c.select(sql, {arg(book), arg(scope.startMs), arg(scope.endMs)}))
        out.append(UnexportedKind{RecordType(r.intValue(u"type").value_or(0)), r.intValue(u"n").value_or(0)});
    return out;
}

// Equal bounds are allowed and cover that single millisecond; reversed ones are refused before the
// database is touched.
QCoro::Task<CsvExportResult> CsvExcelService::exportCsv(CsvExportOptions options)
{
    if (options.startMs && options.endMs && *options.endMs < *options.startMs)
        throwValidation(QStringLiteral("开始时间不能晚于结束时间"));
    const qint64 now = m_db->clock();
    CsvExportResult result = co_await m_db->read([options, now](Connection& c) {
        // Each row written as soon as it is made: no list of all rows.
        std::optional<CsvExportWriter> writer;
        // The writer is created by the first callback and used by the second without a check,
        // which relies on forEachExportRowIn announcing the count before any row and also for an
        // empty export.
        forEachExportRowIn(
            c, options, [&](qsizetype n) { writer.emplace(options.includeCurrency, n); },
            [&](const CsvExportRowInput& in) { writer->append(in); });
        CsvExportResult out;
        out.fileName = exportFileName(now);
        out.rowCount = int(writer->rowCount());
        out.bytes = writer->finish(options.utf8WithBom);
        return out;
    });
    co_return result;
}

} // namespace zm::imports
