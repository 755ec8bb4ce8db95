// The preview side of CsvExcelService: decode, analyse, the duplicate hint.
#include "data/import/csv_excel_service.h"

#include "core/failure.h"
#include "data/import/spreadsheet_decode.h"
#include "domain/import/import_amounts.h"
#include "domain/import/import_intake.h"

#include <QSet>

namespace zm::imports {

namespace {

// The one list serves both the analysis and the currency lookup in previewImportIn. A null
// currency stays none, while a null id, name or type turns into -1, empty text or 0.
QList<ImportAccountRef> readImportAccounts(db::Connection& c)
{
    QList<ImportAccountRef> out;
    for (const db::ResultRow& r : c.select(QStringLiteral("SELECT id, name, currency, type FROM asset ORDER BY id")))
        out.append(ImportAccountRef{r.intValue(u"id").value_or(-1), r.textValue(u"name").value_or(QString()),
                                    r.textValue(u"currency"), r.intValue(u"type").value_or(0)});
    return out;
}

// Time, type and amount of a record.
struct RecordTriple {
    qint64 time = 0;
    qint64 type = 0;
    qint64 money = 0;
    // Equality and hash cover the same three fields. QSet needs that: triples that are equal must
    // also hash equal, or contains() would miss them.
    bool operator==(const RecordTriple&) const = default;
    friend size_t qHash(const RecordTriple& t, size_t seed = 0) { return qHashMulti(seed, t.time, t.type, t.money); }
};

// Loads the stored records of the file's time span with one query and looks each row up in a set.
// The result counts rows of the file, not stored records: two equal rows that match one stored
// record count 2, and one row that matches three stored records counts 1. Rows that only repeat
// each other within the file count 0.
int countDuplicates(db::Connection& c, const SpreadsheetImportAnalysis& analysis, std::optional<qint64> bookId)
{
    if (analysis.validRows.isEmpty())
        return 0;
    // The rows are not assumed to be in time order, so both ends are searched for: times 500, 200
    // and 900 give the span 200 to 900. BETWEEN includes both ends.
    qint64 first = analysis.validRows.first().recordTime;
    qint64 last = first;
    for (const ValidImportRow& row : analysis.validRows) {
        first = std::min(first, row.recordTime);
        last = std::max(last, row.recordTime);
    }
    QString sql =
        QStringLiteral("SELECT record_time, type, money_minor FROM record WHERE record_time BETWEEN ?1 AND ?2");
    db::SqlArgs args{first, last};
    // Without a book the comparison runs against the records of all books. The ?3 clause and its
    // argument are added together so that placeholders and arguments stay matched.
    if (bookId) {
        sql += QStringLiteral(" AND account_book_id = ?3");
        args.push_back(*bookId);
    }
    QSet<RecordTriple> stored;
    for (const db::ResultRow& r : c.select(sql, args))
        stored.insert(RecordTriple{r.intValue(u"record_time").value_or(0), r.intValue(u"type").value_or(0),
                                   r.intValue(u"money_minor").value_or(0)});
    int count = 0;
    for (const ValidImportRow& row : analysis.validRows) {
        // The row's type is turned into its stored code first, since the set holds the numbers
        // read from the database.
        if (stored.contains(RecordTriple{row.recordTime, ledger::recordTypeCode(row.type), row.amountMinor}))
            ++count;
    }
    return count;
}

} // namespace

CsvImportPreview CsvExcelService::previewImportIn(db::Connection& c, bool autoCreateAccounts, const QByteArray& bytes,
                                                  const QString& fileName, std::optional<qint64> bookId)
{
    guardImportFileBytes(bytes);
    const ImportFileFormat* format = importFileFormatFor(bytes, fileName, true);
    // The code below dereferences format, so it relies on this call not returning.
    if (!format)
        refuseImportFileFormat(true);
    const QList<ImportAccountRef> accounts = readImportAccounts(c);
    CsvImportPreview preview;
    preview.fileName = fileName;
    const ImportFileReading reading = format->read(bytes, fileName);
    // The analysis has to be filled in first: the duplicate count and the currencies are both
    // worked out from its valid rows.
    preview.analysis = analyzeSpreadsheetImport(autoCreateAccounts, accounts, reading.spreadsheet,
                                                reading.embeddedImages, reading.imageResolver);
    preview.duplicateCount = countDuplicates(c, preview.analysis, bookId);
    preview.currencies = importRowCurrencies(preview.analysis.validRows, accounts);
    return preview;
}

QCoro::Task<CsvImportPreview> CsvExcelService::previewImport(std::optional<bool> autoCreateAccounts, QByteArray bytes,
                                                             QString fileName, std::optional<qint64> bookId)
{
    // Decoding and analysis run on the reader with the two reads: a 64 MiB
    // file never holds up the screen.
    const bool autoCreate = autoCreateAccounts.value_or(false);
    // Everything is captured by value because the body runs on the reader while this coroutine is
    // suspended. Copying the QByteArray shares its buffer, so the file's content is not
    // duplicated.
    auto body = [autoCreate, bytes, fileName, bookId](db::Connection& c) {
        return previewImportIn(c, autoCreate, bytes, fileName, bookId);
    };
    CsvImportPreview preview = co_await m_db->read(std::move(body));
    co_return preview;
}

} // namespace zm::imports
