// The pure half of the CSV export: the layout (a header and one row of text
// per exported row, with or without the "币种" column), the local time
// stamps, the CSV text (quoted where a field needs it, CR LF after every
// row) and its bytes (UTF-8 after a byte-order mark, or GBK).
//
// Text that came from outside (remarks, names of books, categories,
// accounts and tags) may start like a spreadsheet formula; such a cell is
// written with a leading apostrophe, which the import removes again when it
// reads its own layout (restoreCsvFormulaText). Amounts and dates are never
// changed.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/record_types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace zm::imports {

// One exported row before formatting.
struct CsvExportRowInput {
    qint64 recordTime = 0;
    ledger::RecordType type = ledger::RecordType::expense;
    QString bookName;
    BigInt amountMinor = 0;
    QString categoryName;
    QString subCategoryName;
    QString currency;
    QString accountName;
    QString toAccountName;
    QString remark;
    QStringList tags;
    BigInt feeMinor = 0; // a transfer's fee folded into its row
    std::optional<BigInt> discountMinor;
    bool excludeBudget = false;
    bool excludeExIn = false;
};

// The header of the layout with the currency column (15 columns) or without
// it (14).
QStringList csvExportHeader(bool includeCurrency);

// The header, then one row per input in input order.
QList<QStringList> buildCsvExportRows(const QList<CsvExportRowInput>& inputs, bool includeCurrency);

// "yyyy-MM-dd HH:mm:ss" of the instant in local time (the year without
// leading zeros).
QString formatExportTimestamp(qint64 ms);

// "Zorvelmoor_export_yyyy-MM-dd-HHmmss.csv" of the instant in local time.
QString exportFileName(qint64 nowMs);

// The text with an apostrophe in front when it starts with "=", "+", "-",
// "@", a tab or a carriage return after any apostrophes; else unchanged.
QString guardCsvFormulaText(const QString& text);
// The inverse of guardCsvFormulaText: drops the one apostrophe it added.
QString restoreCsvFormulaText(const QString& text);
// The same over a view: the view without that apostrophe.
QStringView restoreCsvFormulaText(QStringView text);

// The field as written: in double quotes, quotes doubled, when it holds a
// comma, a quote, a line feed or a carriage return; else unchanged.
QString escapeCsvField(const QString& text);
// Every row's fields escaped and joined by ",", each row ending in CR LF.
QString encodeCsvText(const QList<QStringList>& rows);
// EF BB BF and the UTF-8 of the text, or its GBK bytes ("?" for what GBK
// cannot write).
QByteArray encodeCsvBytes(const QList<QStringList>& rows, bool utf8WithBom = true);
// encodeCsvBytes(buildCsvExportRows(inputs, includeCurrency), utf8WithBom),
// written row by row.
QByteArray encodeCsvExportBytes(const QList<CsvExportRowInput>& inputs, bool includeCurrency, bool utf8WithBom);

// The writer behind encodeCsvExportBytes, for rows made one at a time: the
// header, then each appended row written at once (no list of rows is held).
class CsvExportWriter {
public:
    // `expectedRows` sizes the text; more rows may follow.
    CsvExportWriter(bool includeCurrency, qsizetype expectedRows);
    ~CsvExportWriter();
    CsvExportWriter(const CsvExportWriter&) = delete;
    CsvExportWriter& operator=(const CsvExportWriter&) = delete;

    void append(const CsvExportRowInput& in);
    // The rows appended so far (not the header).
    qsizetype rowCount() const { return m_rows; }
    // The bytes of the header and the rows, as encodeCsvExportBytes gives
    // them; the writer holds nothing after.
    QByteArray finish(bool utf8WithBom);

private:
    struct Times;
    bool m_includeCurrency;
    QString m_text;
    std::unique_ptr<Times> m_times;
    qsizetype m_rows = 0;
};

} // namespace zm::imports
