// The import's file readers: one entry per format the import takes, each
// saying whether it reads a file (`canRead`, from the name alone: "csv" — also
// a name without an extension —, "xlsx", "xls", then "zip") and reading it.
// The content is only looked at to refuse web pages in disguise and by the
// XLS reader's signature check. The bill-file formats come first; the ZIP
// bundle holds a bill file of one of them with its pictures.
#pragma once

#include "domain/import/import_analysis.h"
#include "domain/import/import_cells.h"
#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zm::imports {

// What one reading of a file gives the analysis: the sheets, the pictures
// embedded in them by sheet and row, and for a bundle the reader of the
// pictures its cells name.
struct ImportFileReading {
    DecodedSpreadsheet spreadsheet;
    EmbeddedImagesBySheet embeddedImages;
    ImportImageResolver imageResolver;
};

struct ImportFileFormat {
    const char* label; // as the refusals list it: ".csv"
    bool (*canRead)(const QByteArray& bytes, const QString& fileName);
    // The sheets of a bill file of this format, once the disguise guard has
    // passed; null for the bundle, which is no bill file itself.
    DecodedSpreadsheet (*decodeSheets)(const QByteArray& bytes);
    // The whole reading; fails as decodeSpreadsheetFile (and the bundle's
    // own failures).
    ImportFileReading (*read)(const QByteArray& bytes, const QString& fileName);
};

// Every format, bill files first (CSV, XLSX, XLS), then the ZIP bundle.
const QList<ImportFileFormat>& importFileFormats();

// The first format that reads the file, or null. `withBundle` false leaves
// the bundle out.
const ImportFileFormat* importFileFormatFor(const QByteArray& bytes, const QString& fileName, bool withBundle);

// The refusal of a file no format reads: "不支持的文件格式，仅支持 " and the
// labels of the formats asked (".csv、.xlsx、.xls", with the bundle
// ".csv、.xlsx、.xls、.zip").
[[noreturn]] void refuseImportFileFormat(bool withBundle);

// The decoded bill file. Fails with the intake's size, empty-file and
// disguise failures, "不支持的文件格式，仅支持 .csv、.xlsx、.xls", and the CSV
// text, XLSX and XLS readers' own.
DecodedSpreadsheet decodeSpreadsheetFile(const QByteArray& bytes, const QString& fileName);

} // namespace zm::imports
