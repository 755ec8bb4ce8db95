// The first steps of every import: the size guard, the file type from the
// name, the refusal of web pages saved under a spreadsheet or CSV name, the
// text decoding of a CSV file (UTF-8 with or without mark, GBK, UTF-16LE,
// tried in that order) and its split into rows of cells. Pure functions over
// bytes in memory; refusals are validation Failures with the texts below.
#pragma once

#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace zm::imports {

// The largest bill file read: 64 MiB.
inline constexpr qsizetype kMaxImportFileBytes = 67108864;

// The most cells a CSV row may hold: the columns of a worksheet.
inline constexpr qsizetype kMaxCsvColumns = 16384;
// The refusal of a CSV row with more cells.
inline const QString kTooManyCsvColumnsMessage =
    QStringLiteral("文件中有一行超过 16384 列，不是可识别的账单表格，请检查文件内容");

// Nothing for 1 to 64 MiB of bytes; else fails with "文件大小不能超过64M" (over
// 64 MiB) or "文件内容为空".
void guardImportFileBytes(const QByteArray& bytes);

// The lower-case extension of a file name without its dot, after the last "/"
// or "\"; "csv" when the name has no dot or ends in one. Never fails.
QString extractFileExtension(const QString& fileName);

// Nothing when the bytes start like a ZIP or an OLE2 file, or do not look
// like a web page; else fails with
// "该文件为网页伪装表格，请用 Excel 打开后另存为标准 .xlsx 格式再导入". For "xls" an XML
// spreadsheet and a table tag anywhere in the first 1,024 bytes count too.
void guardHtmlDisguisedTable(const QByteArray& bytes, const QString& extension);

// The text of strict UTF-8: none for an overlong form, a surrogate, a code
// point above U+10FFFF or a truncated or stray byte. NUL is accepted.
std::optional<QString> decodeStrictUtf8(const char* data, qsizetype size);

// The text of a CSV file and the encoding that read it (see the order
// above); a UTF-8 mark that precedes invalid UTF-8 is read as GBK with the
// mark's bytes. Fails with decodeUtf16LeStrict's failures when no other
// encoding fits.
DecodedCsvText decodeSmartText(const QByteArray& bytes);

// The text of UTF-16LE (an FF FE mark skipped). Fails with
// "暂不支持 UTF-16BE 编码，请另存为 UTF-8 或 GBK 格式后再导入" for an FE FF mark and
// "文件编码无法识别，请另存为 UTF-8 或 GBK 格式的 CSV" for an odd length, a 0x0000
// unit or an unpaired surrogate.
QString decodeUtf16LeStrict(const QByteArray& bytes);

// The rows of a CSV file and the encoding that read it: the rows of
// parseDelimitedTable over decodeSmartText's text with detectCsvDelimiter's
// delimiter, and their failures. UTF-8 is decoded and split in one pass over
// the bytes, each cell decoded straight into its table: the file's whole
// text is never held beside its rows.
struct DecodedCsvTable {
    SheetRows rows;
    CsvTextEncoding encoding = CsvTextEncoding::utf8;
};
DecodedCsvTable decodeCsvTable(const QByteArray& bytes);

// A tab when the first 15 lines hold more tabs than commas outside quotes,
// else a comma.
QChar detectCsvDelimiter(QStringView text);

// The rows of delimited text: quoted fields may hold delimiters, line
// breaks and doubled quotes; fields are trimmed (Unicode white space and
// U+FEFF); a final line break makes no row; rows keep their own lengths.
// Fails with validation kTooManyCsvColumnsMessage for a row of more than
// kMaxCsvColumns cells (read no further than that).
SheetRows parseDelimitedTable(QStringView text, QChar delimiter);

} // namespace zm::imports
