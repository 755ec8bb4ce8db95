// The XLS reader of the import: an OLE2 compound file holding a BIFF8
// workbook stream, read into the visible sheets as rows of text cells with
// the cell rules of the XLSX reader (dates as text, whole numbers without
// ".0", booleans "1"/"0"). Rows always begin at sheet row 1.
//
// Every walk is bounded by what the file holds: sector and mini-sector
// chains by the sectors in the buffer and the FAT, records by the stream.
// Cells past column 256 or row 65,536 are dropped, and a workbook whose
// padded rows would hold more than 16,777,216 cells fails with
// ".xls 工作簿体积超出安全上限". Damage below the container level never fails:
// what cannot be read is missing. Refusals are validation Failures:
// "无法识别的 .xls 文件格式，请用 Excel 打开后另存为标准 .xlsx 格式再导入", ".xls OLE2 文件头不完整",
// ".xls 扇区参数无效", ".xls 目录流为空", ".xls 中未找到 Workbook 工作簿流",
// ".xls 工作簿体积超出安全上限", ".xls 缺少 Root Entry 迷你流".
#pragma once

#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace zm::imports {

inline constexpr int kMaxXlsColumns = 256;
inline constexpr int kMaxXlsRows = 65536;

// Whether the bytes begin with the OLE2 signature D0 CF 11 E0 A1 B1 1A E1.
bool hasOle2Magic(const QByteArray& bytes);

// The bytes of the "Workbook" (or "Book") stream of an OLE2 file.
QByteArray extractOle2WorkbookStream(const QByteArray& bytes);

// The visible sheets of a BIFF8 workbook stream, numbered from 1.
QList<TableSheet> parseBiff8Workbook(const QByteArray& stream);

// The shared strings of an SST record and its CONTINUE records, each one
// chunk; a string may change its character width at a chunk boundary.
// Throws std::out_of_range when the data end inside a string's header
// fields or a two-byte character.
QStringList parseBiff8Sst(const std::vector<QByteArray>& chunks);

// An RK number's text: integers with the divide-by-100 bit exactly, other
// values as doubles, date styles as date text.
QString formatRkValue(quint32 rk, int cellFormat, const QSet<int>& dateStyles, bool date1904);

// The shortest text that reads back as `value` ("123.45", "1e+21"), whole
// numbers without a fraction; NaN and infinities give "".
QString excelDoubleText(double value);

// The sheets of the XLS workbook in `bytes`.
QList<TableSheet> parseXlsBytes(const QByteArray& bytes);

} // namespace zm::imports
