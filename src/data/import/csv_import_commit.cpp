// The commit side of CsvExcelService: one import batch in one command.
#include "data/import/csv_excel_service.h"

#include "core/dropped.h"
#include "data/catalog/catalog_service.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/import_platform_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_posting.h"
#include "domain/import/import_amounts.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_relations.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace zm::imports {

namespace {

using db::Connection;
using ledger::RecordType;

// Goes first in the payload array that payloadOf builds.
const char* const kCommitCommand = "csv-commit-import-v2";

// A category key: book, category type, parent id (-1 top level) and name.
struct CategoryKey {
    qint64 book = 0;
    qint64 type = 0;
    // -1 stands for a null parent_cat_id, as the ImportCategories constructor maps it, so a stored
    // top-level category and a new one get equal keys.
    qint64 parent = -1;
    QString name;
    bool operator==(const CategoryKey&) const = default;
    // Covers the same four fields as operator==; a field added to one must be added to the other,
    // or equal keys could hash apart and a lookup would miss.
    friend size_t qHash(const CategoryKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.book, k.type, k.parent, k.name);
    }
};

// Whether `a` goes before `b` when names are listed: runs of ASCII digits
// compare by their value ("餐饮·2" before "餐饮·10"), other characters by
// their code; equal texts are not before each other.
bool naturalNameLess(const QString& a, const QString& b)
{
    // Only '0' to '9' count as digits; digits of other scripts are compared by their code like any
    // other character.
    const auto isDigit = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Finds the end of each digit run, so that the runs are compared as whole numbers and
            // not digit by digit.
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Skips leading zeros but keeps the last digit, so "007" is compared as "7" and "000"
            // as "0".
            qsizetype si = i;
            qsizetype sj = j;
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            // Without leading zeros the longer run is the larger number: "2" has one digit and
            // "10" has two, so "2" goes first. No run is turned into an integer, so its length
            // cannot overflow one.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            // The runs are equally long here, so comparing their digits as text gives the same
            // order as comparing their values.
            const int order = QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj));
            if (order != 0)
                return order < 0;
            // Equal values may be written with different lengths ("02" and "2"), so each index
            // jumps to the end of its own run.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One text has run out: it goes first if the other has something left. With nothing left in
    // either the answer is false both ways, as std::stable_sort requires of equal elements; "02"
    // and "2" therefore keep the order they were made in.
    return a.size() - i < b.size() - j;
}

// The categories of the books in use, indexed as ensureCategory reads them.
class ImportCategories {
public:
    // Reads the categories once; from then on the maps answer every lookup, and insert keeps them
    // up to date. A book missing from `books` would look as if it had no categories, and ensure
    // would make them again.
    ImportCategories(Connection& c, const QSet<qint64>& books) : m_c(c)
    {
        // The ids travel as one JSON array in one bound parameter, so the statement stays the same
        // for any number of books.
        Json ids = Json::array();
        for (qint64 id : books)
            ids.push_back(id);
        // The order by id matters: register_ keeps the first category it sees for a key, so among
        // equal names the lowest id is used.
        for (const db::ResultRow& r :
             c.select(QStringLiteral("SELECT id, name, type, parent_cat_id, account_book_id FROM record_category "
                                     "WHERE account_book_id IN (SELECT value FROM json_each(?1)) ORDER BY id"),
                      {jsontext::dump(ids)})) {
            const CategoryKey key{r.intValue(u"account_book_id").value_or(0), r.intValue(u"type").value_or(0),
                                  r.intValue(u"parent_cat_id").value_or(-1),
                                  r.textValue(u"name").value_or(QString()).trimmed()};
            register_(key, r.intValue(u"id").value_or(0));
        }
    }

    // Counts parents and children alike: a row that needs a new top category and a new child under
    // it adds 2.
    int createdCount() const { return m_created; }

    // Lays the categories this commit made out in the order of their names
    // among their siblings (after the ones that were there): the rows of a
    // file name them in any order, newest first for an export.
    void orderCreated()
    {
        // Each group holds the new siblings under one parent, so a category is moved only among
        // the ones this commit made beside it.
        for (auto group = m_createdIn.begin(); group != m_createdIn.end(); ++group) {
            QList<Created>& made = group.value();
            if (made.size() < 2)
                continue;
            // The list is still in the order of making, so its first entry holds the group's
            // lowest sort number. The sorted names are numbered upwards from there: with "餐饮·10"
            // made at 5 and "餐饮·2" at 6, "餐饮·2" takes 5 and "餐饮·10" takes 6.
            qint64 sort = made.first().sort;
            std::stable_sort(made.begin(), made.end(),
                             [](const Created& x, const Created& y) { return naturalNameLess(x.name, y.name); });
            QList<catalog::CategoryPlace> moved;
            for (Created& category : made) {
                // Only categories whose number changes are handed on; a group that was already in
                // name order gives an empty list.
                if (category.sort != sort)
                    moved.append(catalog::CategoryPlace{category.id, sort});
                // The stored number follows the move, so the list remains in sort order and a
                // second call would find nothing to move.
                category.sort = sort++;
            }
            catalog::CatalogService::placeCategoriesIn(m_c, moved);
        }
    }

    // Finds or makes the category of one row. With a subcategory, the parent is found or made
    // first, because the child's key needs the parent's id. Without one, `cat1` is tried as a top
    // category, then as the name of a child under any parent, and only then made as a new top
    // category. So a row that says just "午餐" lands on an existing 餐饮/午餐 when no top category has
    // that name.
    qint64 ensure(qint64 book, qint64 catType, const QString& cat1, const QString& cat2)
    {
        const CategoryKey top{book, catType, -1, cat1};
        if (!cat2.isEmpty()) {
            const qint64 parent = m_byKey.value(top, 0) ? m_byKey.value(top) : insert(top);
            const CategoryKey child{book, catType, parent, cat2};
            return m_byKey.value(child, 0) ? m_byKey.value(child) : insert(child);
        }
        if (const qint64 id = m_byKey.value(top, 0))
            return id;
        // Comes after the top-level lookup, so a top category wins over a child of the same name.
        if (const qint64 id = m_firstChild.value(top, 0))
            return id;
        return insert(top);
    }

private:
    // Category ids are positive; 0 in the maps means none.
    void register_(const CategoryKey& key, qint64 id)
    {
        // The first id registered for a key stays; a later category with the same key never
        // replaces it.
        if (!m_byKey.contains(key))
            m_byKey.insert(key, id);
        // Children are also indexed by their bare name, with the parent set to -1, which is the
        // key ensure looks up when a row names no subcategory.
        if (key.parent != -1) {
            const CategoryKey named{key.book, key.type, -1, key.name};
            if (!m_firstChild.contains(named))
                m_firstChild.insert(named, id);
        }
    }

    // Appends the category and registers it at once, so the next row with the same names finds it
    // instead of making another.
    qint64 insert(const CategoryKey& key)
    {
        const catalog::CatalogService::AppendedCategory made = catalog::CatalogService::appendCategoryIn(
            m_c, catalog::NewCategory{.bookId = key.book, .type = key.type, .parentId = key.parent, .name = key.name});
        register_(key, made.id);
        // The empty name makes the key stand for the whole group of siblings under one parent,
        // which is what orderCreated sorts.
        m_createdIn[CategoryKey{key.book, key.type, key.parent, QString()}].append(
            Created{key.name, made.id, made.sort});
        ++m_created;
        return made.id;
    }

    struct Created {
        QString name;
        qint64 id = 0;
        qint64 sort = 0;
    };

    // A borrowed connection: the object must not outlive the commit's action.
    Connection& m_c;
    // The full key to the id, for stored categories and those made here.
    QHash<CategoryKey, qint64> m_byKey;
    QHash<CategoryKey, qint64> m_firstChild; // (book, type, -1, name) → first child of that name
    QHash<CategoryKey, QList<Created>> m_createdIn; // (book, type, parent, "") → made here, in sort order
    int m_created = 0;
};

// The accounts of the commit: by trimmed name, created on demand.
class ImportAccounts {
public:
    // The currencies are inferred from all rows before any account is made, so what an account
    // gets does not hang on which row needs it first.
    ImportAccounts(Connection& c, qint64 now, bool autoCreate, const QList<ValidImportRow>& rows)
        : m_c(c), m_now(now), m_autoCreate(autoCreate), m_inferred(inferNewAccountCurrencies(rows))
    {
        for (const db::ResultRow& r :
             c.select(QStringLiteral("SELECT id, name, type, currency FROM asset ORDER BY id"))) {
            // Accounts of type 4 and those with a blank name are left out, so a row can never
            // resolve to one. Ordered by id, the lowest id wins when trimmed names are equal.
            const qint64 type = r.intValue(u"type").value_or(0);
            const QString name = r.textValue(u"name").value_or(QString()).trimmed();
            if (type != 4 && !name.isEmpty() && !m_byName.contains(name))
                m_byName.insert(name, ImportAccount{r.intValue(u"id").value_or(-1), type, r.textValue(u"currency")});
        }
    }

    int createdCount() const { return m_created; }

    // Tries the trimmed name, then the name cut to kImportAccountNameLimit, and makes an account
    // only when both miss and creation is allowed. Empty means the name was blank or nothing
    // matched; the caller decides what follows: a transfer is refused, while another record can go
    // on without an account.
    std::optional<ImportAccount> resolveFundingOrNull(const QString& raw)
    {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            return std::nullopt;
        if (const auto it = m_byName.constFind(name); it != m_byName.cend())
            return *it;
        if (const auto it = m_byName.constFind(truncateRunes(name, kImportAccountNameLimit)); it != m_byName.cend())
            return *it;
        if (m_autoCreate)
            return ensureFundingAccount(name);
        return std::nullopt;
    }

private:
    // Makes the account, or returns one already known under the name newImportAccountFor settles
    // on. That name can differ from the one asked for, hence the second lookup before the insert.
    ImportAccount ensureFundingAccount(const QString& name)
    {
        const NewImportAccount a = newImportAccountFor(name, m_inferred);
        if (const auto it = m_byName.constFind(a.name); it != m_byName.cend())
            return *it;
        // The account starts with a zero balance and zero initial money; the records posted later
        // in the same commit move it.
        db::AssetsCompanion row{.name = a.name,
                                .balanceMinor = BigInt(0),
                                .type = a.type,
                                .subType = qint64(-1),
                                .createDate = m_now,
                                .icon = a.icon,
                                .initMoneyMinor = BigInt(0),
                                .isEffectiveAsset = qint64(1),
                                .status = qint64(0)};
        row.color = a.color;
        row.currency = a.currency;
        const qint64 id = catalog::CatalogService::insertAccountIn(m_c, row, catalog::AccountPlace::last);
        // Remembered under the name it was stored with, so later rows share this account and it is
        // counted once.
        const ImportAccount account{id, a.type, a.currency};
        m_byName.insert(a.name, account);
        ++m_created;
        return account;
    }

    Connection& m_c;
    qint64 m_now;
    bool m_autoCreate;
    QHash<QString, QString> m_inferred;
    // Trimmed name to account, holding both the accounts read at the start and those made on the
    // way.
    QHash<QString, ImportAccount> m_byName;
    int m_created = 0;
};

// The books rows go to; new ones made when restoring the file's books.
struct ImportBooks {
    QHash<qint64, qint64> bookOfRow; // row index → book, when not the target
    // Holds the target book even if no row goes there, and each book a row names; ImportCategories
    // loads just these.
    QSet<qint64> used;
    int created = 0;
};

// Settles the book of each row before anything else is written. The target must exist even when
// the file's books are restored, because rows without a book name still go to it.
ImportBooks resolveBooks(Connection& c, qint64 now, const CsvImportPreview& preview, bool restoring,
                         qint64 targetBookId)
{
    QHash<QString, qint64> byName;
    bool targetExists = false;
    for (const db::ResultRow& r : c.select(QStringLiteral("SELECT id, name FROM account_book"))) {
        const qint64 id = r.intValue(u"id").value_or(0);
        // Names are trimmed here and for the rows below, so spaces around a name do not lead to a
        // second book.
        byName.insert(r.textValue(u"name").value_or(QString()).trimmed(), id);
        targetExists = targetExists || id == targetBookId;
    }
    if (!targetExists)
        throwValidation(QStringLiteral("目标账本不存在"));
    ImportBooks books;
    books.used.insert(targetBookId);
    // bookOfRow stays empty here, so runCommit's lookup gives the target for every row.
    if (!restoring)
        return books;
    const QList<ValidImportRow>& rows = preview.analysis.validRows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = rows[i].bookName.trimmed();
        // No entry is made for the row, which leaves it to the target book.
        if (name.isEmpty())
            continue;
        auto it = byName.constFind(name);
        if (it == byName.cend()) {
            // The new book goes into the map straight away, so three rows naming the same unknown
            // book make one book and count as one.
            const qint64 id = catalog::CatalogService::insertBookIn(c, now, name, 1);
            ++books.created;
            it = byName.insert(name, id);
        }
        books.used.insert(*it);
        books.bookOfRow.insert(i, *it);
    }
    return books;
}

// Tag ids by name: the top-level tags, and new ones for names without one.
QHash<QString, QString> ensureTags(Connection& c, const QList<ValidImportRow>& rows)
{
    // The list keeps the names in order of first appearance, which the set alone would not; the
    // set only filters repeats.
    QStringList names;
    QSet<QString> seen;
    for (const ValidImportRow& row : rows) {
        for (const QString& tag : row.tags) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                names.append(tag);
            }
        }
    }
    return catalog::CatalogService::ensureTopLevelTagsIn(c, names);
}

// Stores a row's pictures and returns the images column: stored pictures
// first, then valid names, each once, at most 9.
std::optional<QString> persistRowImages(const ValidImportRow& row,
                                        const attachment::BillAttachmentService::DirectoryProvider& directory,
                                        QStringList& stored)
{
    // No pictures at all leaves the images column unset rather than holding an empty list.
    if (!row.pictures)
        return std::nullopt;
    QStringList kept;
    for (const QByteArray& image : row.images()) {
        // Checked before saving, so no file is written once the limit is reached. It counts the
        // names kept, so a picture that gives a name already in the list takes up no further
        // place.
        if (kept.size() >= ledger::kMaxRecordImages)
            break;
        if (image.isEmpty())
            continue;
        const QString name = attachment::BillAttachmentService::saveImageBytesIn(directory(), image, std::nullopt);
        // Noted as soon as the file exists and before anything else can fail, because a database
        // rollback does not remove files; commitImport passes these names on for clean-up when the
        // commit fails.
        stored.append(name);
        if (!kept.contains(name))
            kept.append(name);
    }
    // These names only refer to pictures: nothing is saved for them, so they do not go into
    // `stored`. They fill the places the saved pictures left.
    for (const QString& raw : row.imageNames()) {
        if (kept.size() >= ledger::kMaxRecordImages)
            break;
        // A name that fails validation is counted as dropped and the row is imported without it;
        // one bad name does not fail the whole batch.
        try {
            const QString name = ledger::validateAttachmentFileName(raw);
            if (!kept.contains(name))
                kept.append(name);
        } catch (const Failure&) {
            countDropped(DropReason::unparsedInput);
        }
    }
    return ledger::encodeRecordImages(kept);
}

// A record without a currency snapshot gets no extra info at all, not an empty encoded object.
std::optional<QString> extraOf(const std::optional<ledger::CurrencySnapshot>& snapshot)
{
    if (!snapshot)
        return std::nullopt;
    ledger::RecordExtra extra;
    extra.setCurrency(snapshot);
    return extra.encode();
}

// Shows the names as the row has them, so the user can find the row in the file.
QString failedTransferAccounts(const ValidImportRow& row)
{
    return QStringLiteral("转账账户不存在或不能同名：「") + row.accountName + QStringLiteral(" -> ") + row.toAccountName
        + QStringLiteral("」");
}

// Describes the commit by its settings, its counts and its first and last valid rows, not by every
// row. The values are told apart by position alone, so their order is part of the format.
Json payloadOf(bool autoCreate, const CsvImportPreview& preview, bool restoreFileBooks, qint64 targetBookId)
{
    const QList<ValidImportRow>& rows = preview.analysis.validRows;
    Json payload =
        Json::array({kCommitCommand, jsontext::toStd(preview.fileName), jsontext::toStd(preview.analysis.formatLabel),
                     preview.totalRecordCount(), qint64(rows.size()), targetBookId, restoreFileBooks, autoCreate});
    // The payload is built before runCommit refuses an empty preview, so it must cope with no
    // rows: it then has 8 elements, and 12 otherwise. With a single row, the first and last
    // entries are the same.
    if (!rows.isEmpty()) {
        payload.push_back(rows.first().recordTime);
        payload.push_back(bigIntStdText(rows.first().amountMinor));
        payload.push_back(rows.last().recordTime);
        payload.push_back(bigIntStdText(rows.last().amountMinor));
    }
    return payload;
}

// Writes the whole batch inside the command's action. The order is fixed by what each step needs:
// categories need their books, the batch row needs the number of categories made, and the records
// need the batch id, the categories and the tags. A refusal at any row throws and ends the batch.
CsvImportCommitResult runCommit(Connection& c, qint64 now, bool autoCreate, const CsvImportPreview& preview,
                                bool restoreFileBooks, qint64 targetBookId,
                                const attachment::BillAttachmentService::DirectoryProvider& directory,
                                QStringList& storedImages)
{
    const QList<ValidImportRow>& rows = preview.analysis.validRows;
    if (rows.isEmpty())
        throwValidation(QStringLiteral("没有可导入的有效账单记录"));

    // Books, categories, tags, the batch row.
    const bool restoring = restoreFileBooks && preview.analysis.hasBookColumn;
    // Restoring needs both the request and a book column in the file; without the column all rows
    // go to the target book.
    const ImportBooks books = resolveBooks(c, now, preview, restoring, targetBookId);
    auto bookOf = [&](qsizetype i) { return books.bookOfRow.value(i, targetBookId); };
    ImportCategories categories(c, books.used);
    // A pass of its own over the rows, so that all categories exist, are counted and are in order
    // before the batch row and the records are written.
    QList<qint64> categoryOfRow;
    categoryOfRow.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ValidImportRow& row = rows[i];
        // Transfers get a placeholder, which keeps the list aligned with the row indices used
        // below. Income looks in category type 1, everything else in type 0.
        categoryOfRow.append(row.type == RecordType::transfer
                                 ? ledger::kNoCategory
                                 : categories.ensure(bookOf(i), row.type == RecordType::income ? 1 : 0,
                                                     row.categoryName, row.subCategoryName));
    }
    // Must come after the last ensure call, as it orders only what has been made by then.
    categories.orderCreated();
    const QHash<QString, QString> tagIds = ensureTags(c, rows);
    // The record count includes the rows that failed analysis: 10 valid and 2 failed rows store 12
    // here, while the result reports 10 imported.
    const qint64 batchId =
        c.insert(db::ImportPlatformsTable(),
                 db::ImportPlatformsCompanion{.platform = preview.analysis.formatLabel,
                                              .importRecordCount = qint64(preview.totalRecordCount()),
                                              .importCategoryCount = qint64(categories.createdCount()),
                                              .importTime = now,
                                              .hidden = false,
                                              .fileName = preview.fileName});

    // Accounts, amounts and the records, through the ledger's door.
    const ledger::RateTable rates = ledger::loadRates(c);
    // Lives through the whole loop, so an account made for one row serves all later rows.
    ImportAccounts accounts(c, now, autoCreate, rows);
    ledger::RecordPoster poster(c);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ValidImportRow& row = rows[i];
        ledger::NewRecord record;
        record.recordId = ledger::newRecordId();
        record.type = row.type;
        record.remark = row.remark;
        record.recordTime = row.recordTime;
        record.bookId = bookOf(i);
        record.categoryId = categoryOfRow[i];
        record.excludeBudget = row.excludeBudget;
        record.excludeExIn = row.excludeExIn;
        record.platformId = batchId;
        record.createDate = now;
        // ensureTags collected its names from these same rows, so each tag here was among those it
        // was asked for.
        for (const QString& tag : row.tags)
            record.tagIds.append(tagIds.value(tag));
        std::optional<ledger::NewRecord> fee;
        if (row.type == RecordType::transfer) {
            const auto from = accounts.resolveFundingOrNull(row.accountName);
            const auto to = accounts.resolveFundingOrNull(row.toAccountName);
            // The ids are compared, not the names: two long names that differ only past the length
            // limit can resolve to the same account.
            if (!from || !to || from->id == to->id)
                throwValidation(failedTransferAccounts(row));
            const ImportTransferAmounts amounts = importTransferAmounts(row, *from, *to, rates);
            record.fromAssetId = from->id;
            record.toAssetId = to->id;
            record.moneyMinor = amounts.moneyMinor;
            record.discountMinor = amounts.discountMinor;
            record.extraInfo = extraOf(amounts.snapshot);
            // The fee becomes a record with its own id and its own currency snapshot. It is paired
            // with the transfer before either is posted and is charged to the sending side
            // (fromTarget is false); `repays` follows from the receiving account's type.
            if (amounts.feeMinor) {
                ledger::RecordRelations transferLinks;
                fee = ledger::pairTransferWithFee(record, transferLinks,
                                                  ledger::TransferFee{.recordId = ledger::newRecordId(),
                                                                      .moneyMinor = *amounts.feeMinor,
                                                                      .fromTarget = false,
                                                                      .repays = to->type == 6,
                                                                      .extraInfo = extraOf(amounts.feeSnapshot)});
            }
        } else {
            // Unlike a transfer, such a record may have no account; it is then written with
            // kNoAccount, and importBillAmounts is given the empty account to work with.
            const auto account = accounts.resolveFundingOrNull(row.accountName);
            const ImportBillAmounts amounts = importBillAmounts(row, account, rates);
            record.assetId = account ? account->id : ledger::kNoAccount;
            record.moneyMinor = amounts.moneyMinor;
            record.discountMinor = amounts.discountMinor;
            record.extraInfo = extraOf(amounts.snapshot);
        }
        // Comes after the account and amount checks, so a row they refuse stores no picture of its
        // own.
        record.images = persistRowImages(row, directory, storedImages);
        // The transfer is posted first and its fee right after it.
        poster.post(record);
        if (fee)
            poster.post(*fee);
    }
    // Has to run after the last post and before the result is returned, while the action's
    // connection is still in use.
    poster.flush();
    return CsvImportCommitResult{.batchId = batchId,
                                 .importedBillCount = int(rows.size()),
                                 .createdCategoryCount = categories.createdCount(),
                                 .createdBookCount = books.created,
                                 .createdAccountCount = accounts.createdCount()};
}

} // namespace

// The keys must match those fromJson reads, since commitImport gets its result back through this
// form.
Json CsvImportCommitResult::toJson() const
{
    return Json{{"batchId", batchId},
                {"importedBillCount", importedBillCount},
                {"createdCategoryCount", createdCategoryCount},
                {"createdBookCount", createdBookCount},
                {"createdAccountCount", createdAccountCount}};
}

CsvImportCommitResult CsvImportCommitResult::fromJson(const Json& json)
{
    // The object check comes first, because looking up a key in any other JSON value would raise
    // the library's own error instead of corruptData. A fraction or a number written as text is
    // refused as well.
    auto integer = [&json](const char* key) -> qint64 {
        if (!json.is_object() || !json.contains(key) || !json.at(key).is_number_integer())
            throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
        return json.at(key).get<qint64>();
    };
    CsvImportCommitResult r;
    r.batchId = integer("batchId");
    r.importedBillCount = int(integer("importedBillCount"));
    r.createdCategoryCount = int(integer("createdCategoryCount"));
    r.createdBookCount = int(integer("createdBookCount"));
    // A missing or null count leaves the default 0; any other value that is not an integer is
    // still refused.
    if (json.contains("createdAccountCount") && !json.at("createdAccountCount").is_null())
        r.createdAccountCount = int(integer("createdAccountCount"));
    return r;
}

// The action captures its arguments by value, the preview included, so it can run after the
// caller's objects are gone. `storedImages` is shared instead: the action fills the caller's list,
// and it must not be null.
Command CsvExcelService::commitImportCommand(bool autoCreateAccounts, const CsvImportPreview& preview,
                                             bool restoreFileBooks, qint64 targetBookId,
                                             attachment::BillAttachmentService::DirectoryProvider directory,
                                             std::shared_ptr<QStringList> storedImages)
{
    // The payload is computed here at once, whereas runCommit runs only when the command's action
    // does.
    return mapCommand(payloadOf(autoCreateAccounts, preview, restoreFileBooks, targetBookId),
                      [=](Connection& c, qint64 nowMs) {
                          return runCommit(c, nowMs, autoCreateAccounts, preview, restoreFileBooks, targetBookId,
                                           directory, *storedImages)
                              .toJson();
                      });
}

// Runs in separate steps: one write that settles old entries and lists this commit's pictures, the
// command itself, then the settling of this operation. Only then is the error rethrown or the
// result returned.
QCoro::Task<CsvImportCommitResult> CsvExcelService::commitImport(bool autoCreateAccounts, QString commandId,
                                                                 CsvImportPreview preview, bool restoreFileBooks,
                                                                 qint64 targetBookId)
{
    // What earlier imports and undos cut short is settled first; then the
    // names of this commit's pictures are listed (committed) before any of
    // them is stored, so a kill at any point leaves them findable.
    const QString operation = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList pictures = pictureNamesOf(preview);
    {
        // Both values are copied before the write, as the set belongs to the UI loop and the
        // write's function must not read the member.
        const QString directory = m_directory();
        const QSet<QString> running = m_runningPictureOperations;
        // The clean-up has to come before the listing: this operation is not in `running` yet, so
        // the clean-up would otherwise settle the entry just made.
        auto list = m_db->write([directory, running, operation, pictures](Connection& c) {
            cleanupPendingImportPicturesIn(c, directory, running);
            listPendingImportPicturesIn(c, operation, pictures);
            return 0;
        });
        // A failure here leaves the coroutine before the command is built, so no picture has been
        // stored and nothing is marked as running.
        co_await std::move(list);
    }
    // While it is marked, a clean-up started by this service passes over this operation;
    // settlePendingPictures removes the mark.
    m_runningPictureOperations.insert(operation);
    // Shared with the command's action, so the names saved before a failure can still be read here
    // afterwards.
    auto stored = std::make_shared<QStringList>();
    Command command =
        commitImportCommand(autoCreateAccounts, preview, restoreFileBooks, targetBookId, m_directory, stored);
    // The error is taken as a value and not caught, because C++ allows no co_await inside a catch
    // handler and the pictures must be settled after success and failure alike.
    std::optional<QString> result;
    const std::exception_ptr error =
        co_await db::awaitedErrorOf(awaitCommand(m_db, std::move(commandId), std::move(command)), result);
    // The pictures of a failed commit go unless something references them;
    // a committed one's are all referenced. Best effort: the commit's own
    // outcome is what the caller sees.
    co_await settlePendingPictures(operation, error ? *stored : QStringList());
    if (error)
        std::rethrow_exception(error);
    // Reached only without an error, when `result` has been filled; the JSON is checked by
    // fromJson before it is handed out.
    co_return CsvImportCommitResult::fromJson(mapResultOf(*result));
}

} // namespace zm::imports
