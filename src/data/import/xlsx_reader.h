// The XLSX reader of the import: the sheets of a workbook in workbook order
// as rows of text cells. Shared strings, inline strings, booleans ("1"/"0"),
// error cells (empty), whole numbers without a trailing ".0" and
// date-formatted numbers as "yyyy-MM-dd HH:mm:ss" (the 1900 system skips its
// non-existent 29 February; the 1904 system is read from the workbook).
//
// The XML parts are read by linear scans over the decoded text, not by an
// XML parser: malformed XML yields fewer cells, never a failure. A
// worksheet is inflated and read a slice at a time, row by row, so that
// neither its bytes nor its text is held whole. Cells past
// column XFD or row 1,048,576 are dropped (no real workbook has them), and a
// workbook whose rows, padded to their last cell, would hold more than
// 16,777,216 cells in all fails with ".xlsx 解压体积超出安全上限": memory follows
// what the file holds, not what it declares. A sheet whose XML does not end
// where its root element closes (a part cut short) fails with
// "无法读取 .xlsx 工作簿内容" rather than be read as a shorter sheet. Other
// refusals are the ZIP reader's and "无法读取 .xlsx 工作簿内容", ".xlsx 文件中未找到工作表".
#pragma once

#include "data/import/zip_entries.h"
#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zm::imports {

inline constexpr int kMaxXlsxColumns = 16384;
inline constexpr int kMaxXlsxRows = 1048576;
// The most cells the rows of one workbook may hold once padded.
inline constexpr qint64 kMaxWorkbookCells = 16777216;

// One element found by the scanner: its attribute text and content (empty
// for a self-closing element).
struct XmlElement {
    QStringView attributes;
    QStringView content;
    bool selfClosing = false;
};

// Calls `visit` for every `name` element (any namespace prefix) of `xml` in
// document order: self-closing, or with its content up to the first
// following closing tag of that name. A start tag without a closing one is
// passed over. Linear in the length of `xml`.
template <typename Visit>
void forEachXmlElement(QStringView xml, QStringView name, Visit&& visit);

// The first `name` element of `xml`, if any.
std::optional<XmlElement> firstXmlElement(QStringView xml, QStringView name);

// The raw (not unescaped) value of attribute `name` in an attribute text:
// the first occurrence at the start or after white space, then "=" and a
// quoted value; none when absent. Case-sensitive; "id" does not match "r:id".
std::optional<QString> xmlAttr(QStringView attributeText, QStringView name);
// The same value as a view into `attributeText`.
std::optional<QStringView> xmlAttrView(QStringView attributeText, QStringView name);

// `_xHHHH_` escapes, numeric character references, then the five named
// entities (&amp; last) replaced; a reference that names no character stays.
QString unescapeXml(QStringView text);

// Whether the text after the XML prolog is one element whose end is the
// text's end (white space aside): its closing tag, or its own start tag when
// that is self-closing. A part cut short, its ZIP entry intact, is not.
bool xmlEndsWhereItsRootCloses(QStringView xml);

// 0-based column of a cell reference's leading letters ("A1" 0, "AA7" 26);
// none without a letter. Columns past XFD give kMaxXlsxColumns.
std::optional<int> colIndexFromRef(QStringView ref);

// "yyyy-MM-dd HH:mm:ss" (UTC) of an Excel date serial; none when the serial
// is not finite or lies beyond the years QDateTime writes.
std::optional<QString> formatExcelSerialDate(bool date1904, double serial);
// The same text written to `out` (room for 32 characters); its length, or
// -1 for none.
qsizetype writeExcelSerialDate(bool date1904, double serial, char16_t* out);

// "12.000" → "12"; other text unchanged.
QString normalizeExcelNumericText(const QString& text);
// The length of `text` that normalizeExcelNumericText keeps.
qsizetype normalizedExcelNumericLength(QStringView text);

// Whether a number format shows a date or a time.
bool isExcelDateNumFmt(int numFmtId, const std::optional<QString>& formatCode);

// The sheet list (name, part path) of a workbook: from the workbook and its
// relationships, else sheet1.xml, sheet2.xml, … in numeric order named
// "Sheet1", "Sheet2", ….
std::vector<std::pair<QString, QString>> resolveWorkbookSheets(const ZipEntryMap& entries);

QStringList parseSharedStrings(QStringView xml);
QSet<int> parseDateStyleIndices(QStringView stylesXml);
bool isWorkbookDate1904(QStringView workbookXml);

// Counts the cells of a workbook's padded rows; fails with the size message
// once they pass kMaxWorkbookCells. A negative count gives cells back (rows
// read and then replaced or dropped).
class WorkbookCellBudget {
public:
    explicit WorkbookCellBudget(QString sizeMessage) : m_message(std::move(sizeMessage)) {}
    void take(qint64 cells);

private:
    QString m_message;
    qint64 m_used = 0;
};

// The rows of one worksheet part, from its first row element to its last.
SheetRows parseWorksheetXml(QStringView xml, bool date1904, const QSet<int>& dateStyles,
                            const QStringList& sharedStrings, WorkbookCellBudget& budget);

// The rows of one worksheet part whose UTF-8 bytes `produce` hands, a slice
// at a time, to the sink it is given: the rows parseWorksheetXml gives over
// the whole decoded text (QString::fromUtf8), read as the slices come, so
// that the text held at once is about a slice and the row it ends in. Fails
// with what `produce` throws and as parseWorksheetXml fails. When
// `endsWhereItsRootCloses` is given, it tells whether the whole text passes
// xmlEndsWhereItsRootCloses (a part cut short does not).
using WorksheetBytesSink = std::function<void(const char*, qsizetype)>;
SheetRows streamWorksheet(const std::function<void(const WorksheetBytesSink&)>& produce, bool date1904,
                          const QSet<int>& dateStyles, const QStringList& sharedStrings, WorkbookCellBudget& budget,
                          bool* endsWhereItsRootCloses = nullptr);

// The row numbers of a worksheet's row elements as parseWorksheetXml reads
// them (attribute "r", else the ordinal), smallest first; none without rows.
std::optional<qint64> firstWorksheetRowNumber(QStringView xml);

// Whether an entry name is a worksheet part ("xl/worksheets/….xml"), which
// the readers inflate only when they read it.
bool isWorksheetPart(const QString& name);

// The sheets of the XLSX workbook in `bytes`.
QList<TableSheet> parseXlsxBytes(const QByteArray& bytes);

// Implementation of the element scanner.
namespace xmlscan {
// Position of the next `c` at or after `from`, or -1.
qsizetype findChar(QStringView text, char16_t c, qsizetype from);
// Position of the next element start `<name` or `<prefix:name` at or after
// `from` (followed by white space, "/" or ">"), or -1.
qsizetype findStartTag(QStringView xml, QStringView name, qsizetype from);
// Position just after the tag name of the start tag at `at`.
qsizetype tagNameEnd(QStringView xml, qsizetype at);
// Position of the ">" that ends the start tag at `at` (quotes respected), or -1.
qsizetype findTagEnd(QStringView xml, qsizetype at);
// Position of the next closing tag `</name>` or `</prefix:name>` at or after
// `from`, and the position after it; -1 when none.
std::pair<qsizetype, qsizetype> findClosingTag(QStringView xml, QStringView name, qsizetype from);
} // namespace xmlscan

template <typename Visit>
void forEachXmlElement(QStringView xml, QStringView name, Visit&& visit)
{
    qsizetype from = 0;
    // Closing tags are found once each: the last one found is kept until
    // the scan passes it, and once none is left no start tag looks again.
    std::pair<qsizetype, qsizetype> close{-2, -2};
    while (from < xml.size()) {
        const qsizetype at = xmlscan::findStartTag(xml, name, from);
        if (at < 0)
            return;
        const qsizetype tagEnd = xmlscan::findTagEnd(xml, at);
        if (tagEnd < 0)
            return;
        const qsizetype attrStart = xmlscan::tagNameEnd(xml, at);
        const bool selfClosing = xml[tagEnd - 1] == u'/';
        XmlElement element;
        element.attributes = xml.sliced(attrStart, (selfClosing ? tagEnd - 1 : tagEnd) - attrStart);
        if (selfClosing) {
            element.selfClosing = true;
            visit(element);
            from = tagEnd + 1;
            continue;
        }
        if (close.first != -1 && close.first <= tagEnd)
            close = xmlscan::findClosingTag(xml, name, tagEnd + 1);
        if (close.first < 0) {
            from = tagEnd + 1; // no closing tag: passed over
            continue;
        }
        element.content = xml.sliced(tagEnd + 1, close.first - tagEnd - 1);
        visit(element);
        from = close.second;
    }
}

} // namespace zm::imports
