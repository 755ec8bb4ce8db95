// What every reader of a bill file returns: the sheets of a workbook (a CSV
// file is one sheet) as rows of text cells, and for CSV text the encoding
// that read it. The recognisers and the import analysis read only these
// values, never the file's own format.
//
// The readers (import_intake.h for CSV text, data/import/ for ZIP, XLSX and
// XLS) are pure synchronous functions over bytes held in memory: every
// refusal a user sees is a validation Failure with a fixed Chinese message;
// they allocate by what they have read, never by a size a file declares.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::imports {

namespace importcodes {
Q_NAMESPACE
// The text encoding a CSV file was read with.
enum class CsvTextEncoding : int {
    utf8 = 0, // UTF-8 without a byte-order mark
    utf8Bom, // UTF-8 after the mark EF BB BF
    gbk,
    utf16le, // with or without the mark FF FE
};
Q_ENUM_NS(CsvTextEncoding)
// The accepted date forms, in the order an unlocked parser tries them. Y is
// four digits, M, D, h, m and s one or two; date and time are apart by one
// or more white-space characters; the whole cell must match.
enum class ImportDatePattern : int {
    dashDateTimeSec = 0, // Y-M-D h:m:s
    dashDateTimeMin, // Y-M-D h:m
    dashDate, // Y-M-D
    slashDateTimeSec, // Y/M/D h:m:s
    slashDateTimeMin, // Y/M/D h:m
    slashDate, // Y/M/D
    dotDateTimeSec, // Y.M.D h:m:s
    dotDateTimeMin, // Y.M.D h:m
    dotDate, // Y.M.D
    usDashDate, // M-D-Y
};
Q_ENUM_NS(ImportDatePattern)
} // namespace importcodes
using importcodes::CsvTextEncoding;
using importcodes::ImportDatePattern;

// One row of cells; rows of one sheet may differ in length.
using SheetRow = QStringList;

// One sheet of a decoded file.
struct TableSheet {
    int index = 1; // 1-based position in the workbook's sheet list (CSV: 1)
    QString name; // "Sheet1" for CSV
    QList<SheetRow> rows; // in file order
    bool operator==(const TableSheet&) const = default;
};

// A decoded bill file: the sheets in workbook order (one for CSV) and, for
// CSV only, the encoding of its text.
struct DecodedSpreadsheet {
    QList<TableSheet> sheets;
    std::optional<CsvTextEncoding> encoding;
};

// Decoded CSV text: without a byte-order mark of any kind.
struct DecodedCsvText {
    QString text;
    CsvTextEncoding encoding = CsvTextEncoding::utf8;
};

} // namespace zm::imports
