/*
 * Checks the XLS reader against workbooks put together byte by byte, so each record layout and
 * each damaged container is under the test's control. Most tests write cell records, wrap them in
 * a workbook stream and an OLE2 file, and compare the parsed rows with the expected texts. Shared
 * strings, RK numbers and double texts are also checked by calling their functions directly. Where
 * the reader can reach a value by two ways, such as single and multiple RK records, both results
 * are compared with each other.
 */
#include "data/import/xls_reader.h"

#include "data/import/xls_builder.h"
#include "data/import/xlsx_reader.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zm::test {
using namespace zm::imports;

namespace {

// An integer RK: a signed 30-bit value above two flag bits, 0x2 for integer and 0x1 for "divide by
// 100". So 12345 with divide is 12345 * 4 + 3 = 49383 and reads as 123.45. The value must lie in
// -536870912..536870911, or the shift loses its top bits.
quint32 rkInteger(qint32 v, bool divide) { return (quint32(v) << 2) | 0x2 | (divide ? 1 : 0); }

// Small workbooks pass through the mini stream and those of 4,096 bytes or more through ordinary
// sectors, as buildOle2 chooses by length.
QList<TableSheet> readWorkbook(const XlsWorkbookBuild& b) { return parseXlsBytes(buildOle2(buildBiffWorkbook(b))); }

// With the default formats, style 0 is a plain number and style 1 a date (built-in number format
// 14), so a test picks between them by the last argument of cellHeader.
QList<SheetRow> rowsOfCells(const QByteArray& cells, std::vector<int> cellFormats = {0, 14},
                            std::vector<QByteArray> sst = {})
{
    XlsWorkbookBuild b;
    b.cellFormats = std::move(cellFormats);
    b.sstChunks = std::move(sst);
    b.sheets = {{QStringLiteral("Sheet1"), cells}};
    const QList<TableSheet> sheets = readWorkbook(b);
    EXPECT_EQ(sheets.size(), 1);
    // EXPECT_EQ lets the test go on after a wrong count, so an empty list must not reach front().
    return sheets.isEmpty() ? QList<SheetRow>() : sheets.front().rows.toLists();
}

// The table starts with two counts, the uses of strings in the workbook and the distinct strings;
// both get the same number here.
QByteArray sstOf(const QStringList& strings)
{
    QByteArray data = u32Bytes(quint32(strings.size())) + u32Bytes(quint32(strings.size()));
    for (const QString& s : strings)
        data += biffString(s, true);
    return data;
}

} // namespace

TEST(XlsReaderTest, CellRecordsBecomeTheirTexts)
{
    // The rows group the record kinds: row 0 has doubles, row 1 single RKs, row 2 a multiple RK,
    // row 3 strings, a boolean and an error, row 4 formulas. In a formula result the closing FF FF
    // says that it is not a number, and the first byte then tells a string (0), a boolean (1) or
    // an error (2).
    const QByteArray cells = biffRecord(0x0203, cellHeader(0, 0, 0) + f64Bytes(3.0))
        + biffRecord(0x0203, cellHeader(0, 1, 0) + f64Bytes(0.1 + 0.2))
        + biffRecord(0x0203, cellHeader(0, 2, 0) + f64Bytes(std::numeric_limits<double>::quiet_NaN()))
        + biffRecord(0x0203, cellHeader(0, 3, 1) + f64Bytes(45292))
        + biffRecord(0x027E, cellHeader(1, 0, 0) + u32Bytes(rkInteger(12345, true)))
        + biffRecord(0x027E, cellHeader(1, 1, 1) + u32Bytes(rkInteger(45292, false)))
        + biffRecord(0x027E, cellHeader(1, 2, 0) + u32Bytes(rkInteger(-12310, true)))
        + biffRecord(0x00BD,
                     u16Bytes(2) + u16Bytes(1) + u16Bytes(0) + u32Bytes(rkInteger(7, false)) + u16Bytes(0)
                         + u32Bytes(rkInteger(8, false)) + u16Bytes(2))
        + biffRecord(0x00FD, cellHeader(3, 0, 0) + u32Bytes(1)) + biffRecord(0x00FD, cellHeader(3, 1, 0) + u32Bytes(9))
        + biffRecord(0x0204, cellHeader(3, 2, 0) + biffString(QStringLiteral(" 标签 "), true))
        + biffRecord(0x0205, cellHeader(3, 3, 0) + QByteArray("\x01\x00", 2))
        + biffRecord(0x0205, cellHeader(3, 4, 0) + QByteArray("\x07\x01", 2))
        // formulas: a string result in the next record, a boolean, an error, a number
        + biffRecord(0x0006,
                     cellHeader(4, 0, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + QByteArray(6, '\0'))
        + biffRecord(0x0207, biffString(QStringLiteral("公式"), true))
        + biffRecord(0x0006,
                     cellHeader(4, 1, 0) + QByteArray("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8) + QByteArray(6, '\0'))
        + biffRecord(0x0006,
                     cellHeader(4, 2, 0) + QByteArray("\x02\x00\x07\x00\x00\x00\xFF\xFF", 8) + QByteArray(6, '\0'))
        + biffRecord(0x0006, cellHeader(4, 3, 0) + f64Bytes(1.5) + QByteArray(6, '\0'))
        + biffRecord(0x0207, biffString(QStringLiteral("unused"), true));
    const QList<SheetRow> rows = rowsOfCells(cells, {0, 14}, {sstOf({"账户", "账户2"})});
    ASSERT_EQ(rows.size(), 5);
    // NaN reads as an empty text but keeps its place, so the date after it stays in column 3.
    EXPECT_EQ(rows[0], (SheetRow{"3", "0.30000000000000004", "", "2024-01-01 00:00:00"}));
    EXPECT_EQ(rows[1], (SheetRow{"123.45", "2024-01-01 00:00:00", "-123.1"}));
    // The multiple RK starts at column 1, so column 0 is filled with an empty text.
    EXPECT_EQ(rows[2], (SheetRow{"", "7", "8"}));
    // String index 9 lies past the two shared strings and gives an empty cell instead of a
    // failure; so does the error cell at the end. The label loses its outer spaces.
    EXPECT_EQ(rows[3], (SheetRow{"账户2", "", "标签", "1", ""}));
    // The last string record follows a formula with a numeric result, so it belongs to no cell and
    // "1.5" stays.
    EXPECT_EQ(rows[4], (SheetRow{"公式", "1", "", "1.5"}));
}

TEST(XlsReaderTest, SharedStringsRunAcrossContinueRecordsAndChangeWidth)
{
    // "ab" + "中文" split after "ab": the CONTINUE starts with a 2-byte flag.
    QByteArray first = u32Bytes(2) + u32Bytes(2) + u16Bytes(4) + QByteArray("\x00", 1) + "ab";
    // The first chunk announces four characters and holds two of one byte each. The flag 1 here
    // turns the other two into two-byte characters; "next" then brings a count and flag of its
    // own.
    QByteArray second = QByteArray("\x01", 1) + u16Bytes(0x4E2D) + u16Bytes(0x6587) + biffString("next", false);
    EXPECT_EQ(parseBiff8Sst({first, second}), (QStringList{QStringLiteral("ab中文"), QStringLiteral("next")}));
    // Rich-text runs and an extension skipped; a string header that does not
    // fit in what is left of a chunk ends the table.
    QByteArray rich = u32Bytes(2) + u32Bytes(2) + u16Bytes(2) + QByteArray("\x0C", 1) + u16Bytes(1) + u32Bytes(3) + "xy"
        + QByteArray(4, 'r') + QByteArray(3, 'e') + u16Bytes(1);
    // Flag 0x0C announces formatting runs (one, 4 bytes) and an extension (3 bytes), both after
    // the text. The count of the second string is left at the end of the chunk without its flag
    // byte, so only "xy" is read.
    EXPECT_EQ(parseBiff8Sst({rich, QByteArray("\x00z", 2)}), (QStringList{"xy"}));
    // Without those two bytes the second string has its whole header in the next chunk and is
    // read.
    EXPECT_EQ(parseBiff8Sst({rich.chopped(2), u16Bytes(1) + QByteArray("\x00z", 2)}), (QStringList{"xy", "z"}));
    // Data that end between two characters end the string; fewer strings than announced.
    EXPECT_EQ(parseBiff8Sst({u32Bytes(3) + u32Bytes(3) + u16Bytes(5) + QByteArray("\x00", 1) + "abc"}),
              (QStringList{"abc"}));
    // Seven bytes cannot hold the two 4-byte counts, which gives an empty table.
    EXPECT_EQ(parseBiff8Sst({QByteArray(7, '\0')}), QStringList());
    // Flag 0x08 promises a run count that the data do not hold. Unlike a text cut short, this
    // throws, and the type is std::out_of_range, not Failure.
    EXPECT_THROW(parseBiff8Sst({u32Bytes(1) + u32Bytes(1) + u16Bytes(2) + QByteArray("\x08", 1)}), std::out_of_range);
    // The whole path: CONTINUE records after the SST record.
    const QList<SheetRow> rows = rowsOfCells(biffRecord(0x00FD, cellHeader(0, 0, 0) + u32Bytes(0))
                                                 + biffRecord(0x00FD, cellHeader(0, 1, 0) + u32Bytes(1)),
                                             {0}, {first, second});
    EXPECT_EQ(rows, (QList<SheetRow>{{QStringLiteral("ab中文"), "next"}}));
}

TEST(XlsReaderTest, SheetsSkipHiddenOnesAndChartsKeepTheSheetGoing)
{
    XlsWorkbookBuild b;
    // A chart inside a chart: two starts and two ends. A reader that took the first end record for
    // the end of the sheet would lose the cell in row 2.
    const QByteArray chart = bofRecord(0x20) + bofRecord(0x20) + biffRecord(0x000A, {}) + biffRecord(0x000A, {});
    b.cellFormats = {0};
    b.sheets = {
        {QStringLiteral("一"),
         biffRecord(0x027E, cellHeader(0, 0, 0) + u32Bytes(rkInteger(1, false))) + chart
             + biffRecord(0x027E, cellHeader(2, 1, 0) + u32Bytes(rkInteger(2, false)))},
        {QStringLiteral("hidden"), biffRecord(0x027E, cellHeader(0, 0, 0) + u32Bytes(rkInteger(9, false))), 1},
        {QStringLiteral("三"), biffRecord(0x027E, cellHeader(0, 0, 0) + u32Bytes(rkInteger(3, false)))},
    };
    const QList<TableSheet> sheets = readWorkbook(b);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].index, 1);
    EXPECT_EQ(sheets[0].name, QStringLiteral("一"));
    // Row 1 has no cell and comes out as an empty row, so the later rows keep their positions.
    EXPECT_EQ(sheets[0].rows, (QList<SheetRow>{{"1"}, {}, {"", "2"}}));
    // The index counts from 1 over the sheets returned: the hidden one takes no number, and the
    // third sheet gets 2.
    EXPECT_EQ(sheets[1].index, 2);
    EXPECT_EQ(sheets[1].name, QStringLiteral("三"));
    // A stream of 4,096 bytes or more is read from ordinary sectors too.
    b.sheets[2].cells += biffRecord(0x0204, cellHeader(1, 0, 0) + biffString(QString(3000, QChar(u'长')), true));
    // The added label has 3,000 two-byte characters, 6,000 bytes, which takes the stream over the
    // mini stream's limit.
    const QList<TableSheet> big = readWorkbook(b);
    ASSERT_EQ(big.size(), 2);
    EXPECT_EQ(big[1].rows[1][0].size(), 3000);
}

TEST(XlsReaderTest, DateSystemFormatsAndPaddingLimits)
{
    XlsWorkbookBuild b;
    b.date1904 = true;
    b.formats = {{164, QStringLiteral("yyyy/m/d")}, {165, QStringLiteral("0.00")}};
    b.cellFormats = {0, 164, 165};
    b.sheets = {{"S",
                 biffRecord(0x0203, cellHeader(0, 0, 1) + f64Bytes(45292))
                     + biffRecord(0x0203, cellHeader(0, 1, 2) + f64Bytes(45292))
                     // past column 256: dropped
                     + biffRecord(0x0203, cellHeader(0, 300, 0) + f64Bytes(1))}};
    // In the 1904 date system the same number falls 1,462 days later, so 45292 is 2028-01-02 and
    // not 2024-01-01. Style 1 leads to format 164, a date; style 2 leads to 165, a plain number
    // format that leaves the value as it is.
    EXPECT_EQ(readWorkbook(b)[0].rows, (QList<SheetRow>{{"2028-01-02 00:00:00", "45292"}}));
    // Cells at the last column of every row pass the cell budget: the size message.
    QByteArray wide;
    // One 14-byte record per row makes less than 1 MB, but each row is padded up to column 255:
    // 65,536 * 256 = 16,777,216 cells, and sheet B adds one more. The refusal therefore has to
    // count padded cells, not bytes of the file.
    for (int row = 0; row < 65536; ++row)
        wide += biffRecord(0x027E, cellHeader(row, 255, 0) + u32Bytes(rkInteger(1, false)));
    XlsWorkbookBuild many;
    many.cellFormats = {0};
    many.sheets = {{"A", wide}, {"B", biffRecord(0x027E, cellHeader(0, 0, 0) + u32Bytes(rkInteger(1, false)))}};
    EXPECT_FAILURE(readWorkbook(many), validation, ".xls 工作簿体积超出安全上限");
}

TEST(XlsReaderTest, ContainerRefusals)
{
    // A workbook without sheets is short, so it lies in the mini stream. The FAT is at byte 512
    // and the directory at 1024, with the root entry first and the workbook entry 128 bytes later;
    // the patches below rely on these places.
    const QByteArray good = buildOle2(buildBiffWorkbook({}));
    const auto patched = [&](qsizetype at, const QByteArray& with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    const QByteArray zip = buildZip({{"xl/workbook.xml", "<workbook/>"}});
    // Bytes 30 and 32 of the header hold the sector and mini sector sizes as powers of two, and
    // byte 48 the first directory sector. Offset 120 in an entry is the stream size: zero makes
    // the workbook count as not found, and 200,000,000 is refused for its size though the file is
    // tiny. Clearing the root's type at offset 66 leaves the mini stream without an owner.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {zip, "无法识别的 .xls 文件格式，请用 Excel 打开后另存为标准 .xlsx 格式再导入"},
        {good.left(511), ".xls OLE2 文件头不完整"},
        {patched(30, u16Bytes(6)), ".xls 扇区参数无效"},
        {patched(30, u16Bytes(17)), ".xls 扇区参数无效"},
        {patched(32, u16Bytes(10)), ".xls 扇区参数无效"},
        {patched(48, u32Bytes(0xFFFFFFFE)), ".xls 目录流为空"},
        {patched(512 + 512 + 128 + 120, u32Bytes(0)), ".xls 中未找到 Workbook 工作簿流"},
        {patched(512 + 512 + 128 + 120, u32Bytes(200000000)), ".xls 工作簿体积超出安全上限"},
        {patched(512 + 512 + 66, QByteArray("\x00", 1)), ".xls 缺少 Root Entry 迷你流"},
    };
    // The exact message is compared, so a file refused for a different reason fails the case too.
    for (const auto& [bytes, message] : cases) {
        try {
            parseXlsBytes(bytes);
            ADD_FAILURE() << "read: " << message.toStdString();
        } catch (const Failure& f) {
            EXPECT_EQ(f.message(), message);
        }
    }
    // A stream named "Book" is read as the workbook.
    EXPECT_EQ(parseXlsBytes(buildOle2(buildBiffWorkbook({}), QStringLiteral("Book"))).size(), 0);
}

TEST(XlsReaderTest, CyclicChainsEnd)
{
    XlsWorkbookBuild b;
    b.cellFormats = {0};
    b.sheets = {{"S", biffRecord(0x0204, cellHeader(0, 0, 0) + biffString(QString(3000, QChar(u'x')), true))}};
    QByteArray file = buildOle2(buildBiffWorkbook(b));
    // Point the directory sector's FAT entry at itself, and the workbook's
    // last sector back to its first.
    const quint32 dirSector = 1;
    // The FAT is sector 0, at byte 512, with four bytes for each sector. This workbook needs one
    // FAT sector, so the directory is sector 1.
    file.replace(512 + 4 * dirSector, 4, u32Bytes(dirSector));
    const qsizetype sectors = file.size() / 512 - 1;
    // The header is not a sector, hence the - 1 above. The last entry now leads to sector 2, the
    // first data sector, so no end mark is left in the chain and following it blindly would go
    // round without end. The text must still come out whole.
    file.replace(512 + 4 * (sectors - 1), 4, u32Bytes(2));
    const QList<TableSheet> sheets = parseXlsBytes(file);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].rows[0][0].size(), 3000);
}

TEST(XlsReaderTest, DoubleTextsAreShortestRoundTrips)
{
    // The cases lie on both sides of the switch to exponents: 1e-6 is written out in decimals,
    // 1.5e-7 is not, and 1e21 keeps its exponent with a plus sign.
    const std::vector<std::pair<double, QString>> cases = {
        {3.0, "3"},
        {-0.5, "-0.5"},
        {123.45, "123.45"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-7"},
        {1e-6, "0.000001"},
        {123456789012.0, "123456789012"},
        {0.0, "0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(normalizeExcelNumericText(excelDoubleText(value)), text) << value;
    EXPECT_EQ(excelDoubleText(std::numeric_limits<double>::infinity()), QString());
    // The formatRkValue calls below pass style 0, which is not in this set, so their values are
    // read as numbers and not as dates.
    const QSet<int> dates{1};
    // Integer hundredths: the fraction keeps its leading zero and loses a
    // trailing one.
    const std::pair<qint32, const char*> hundredths[] = {
        {12300, "123"},
        {5, "0.05"},
        {50, "0.5"},
        {-5, "-0.05"},
        {-1250, "-12.5"},
        {307, "3.07"},
        {-100, "-1"},
        {0, "0"},
        {536870911, "5368709.11"},
        {-536870912, "-5368709.12"},
    };
    // In -5 the whole part is 0 and the minus sign must still appear: "-0.05". The two long values
    // are the ends of the 30-bit range.
    for (const auto& [whole, text] : hundredths)
        EXPECT_EQ(formatRkValue(rkInteger(whole, true), 0, dates, false), QString::fromLatin1(text)) << whole;
    // Whole numbers across the digit counts the writer steps through.
    for (const qint32 whole : {0, 7, 9, 10, 99, 100, 999, 1000, 9999, 10000, 10001, 99999999, 100000000, 536870911, -1,
                               -10, -10000, -536870912})
        EXPECT_EQ(formatRkValue(rkInteger(whole, false), 0, dates, false), QString::number(whole)) << whole;
    // A non-integer RK: the upper 30 bits of a double.
    double v = 2.5;
    // 2.5 is 0x4004000000000000, so its upper half is 0x40040000 with both flag bits clear: a
    // double, not divided. Setting the lowest bit asks for the division by 100 and gives 0.025.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    EXPECT_EQ(formatRkValue(quint32(bits >> 32), 0, dates, false), QStringLiteral("2.5"));
    EXPECT_EQ(formatRkValue(quint32(bits >> 32) | 1, 0, dates, false), QStringLiteral("0.025"));
}

} // namespace zm::test

namespace zm::test {

TEST(XlsReaderTest, NumberCellsReadAsTheShortestTextOfTheirDouble)
{
    // Whole hundredths take a shorter way than other doubles: both must
    // give the double's shortest round-trip text.
    std::vector<double> values = {0.07,
                                  -0.01,
                                  0.25,
                                  12.5,
                                  1234567.89,
                                  9999999999999.99,
                                  123456789012.34,
                                  1e13,
                                  0.1 + 0.2,
                                  0.001,
                                  1.005,
                                  -0.0,
                                  3.0,
                                  5e-7,
                                  2.675,
                                  1e12 + 0.01,
                                  42949672.95,
                                  42949672.96,
                                  4294967295.0,
                                  4294967296.0,
                                  99999.99,
                                  10000.01,
                                  1e9,
                                  -1e9 - 0.5};
    // A step of 7 shares no factor with 100, so the run from -200 to 199.98 meets each pair of
    // final digits.
    for (int k = -20000; k <= 20000; k += 7)
        values.push_back(k / 100.0);
    for (int k = 1; k < 3000; ++k)
        values.push_back(k * 0.37 + 1e9);
    QByteArray cells;
    // Each value gets a row of its own, and the row number has 16 bits, so the list must stay
    // within 65,536 values.
    for (size_t i = 0; i < values.size(); ++i)
        cells += biffRecord(0x0203, cellHeader(int(i), 0, 0) + f64Bytes(values[i]));
    const QList<SheetRow> rows = rowsOfCells(cells);
    ASSERT_EQ(rows.size(), qsizetype(values.size()));
    // The expected text comes from the general double conversion, so a difference points at the
    // way the cell reader took.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(rows[qsizetype(i)], SheetRow{normalizeExcelNumericText(excelDoubleText(values[i]))}) << values[i];
}

TEST(XlsReaderTest, CellsOutOfReadingOrderGiveTheSameRows)
{
    struct Cell {
        int row, column;
        double value;
    };
    // Row 1 has no cell and rows 0, 2 and 3 have gaps, so the order of arrival must change neither
    // the empty row nor the filler cells.
    const std::vector<Cell> ordered = {{0, 0, 1}, {0, 2, 3}, {2, 1, 5}, {3, 0, 6}, {3, 4, 7}};
    const auto workbook = [](const std::vector<Cell>& cells) {
        QByteArray bytes;
        for (const Cell& c : cells)
            bytes += biffRecord(0x0203, cellHeader(c.row, c.column, 0) + f64Bytes(c.value));
        return rowsOfCells(bytes);
    };
    const QList<SheetRow> expected{{"1", "", "3"}, {}, {"", "5"}, {"6", "", "", "", "7"}};
    EXPECT_EQ(workbook(ordered), expected);
    EXPECT_EQ(workbook({ordered.rbegin(), ordered.rend()}), expected);
    // Back to an earlier row after the rows went on, and a cell given twice:
    // the later value wins.
    EXPECT_EQ(workbook({{0, 0, 1}, {2, 1, 5}, {0, 2, 9}, {3, 0, 6}, {3, 4, 7}, {0, 2, 3}}), expected);
    // Here the repeated cell follows directly in the same row, without a step back to an earlier
    // one.
    EXPECT_EQ(workbook({{0, 0, 1}, {0, 2, 3}, {0, 2, 4}}), (QList<SheetRow>{{"1", "", "4"}}));
}

} // namespace zm::test

namespace zm::test {

namespace {

// A run of RK numbers in one multiple-RK record, each entry a style index
// and an RK value.
struct RkEntry {
    // The index into the workbook's cell formats; it can differ from entry to entry within one
    // record.
    int cellFormat;
    quint32 rk;
};

// The record ends with its last column, first + count - 1, so the list must not be empty: the last
// column would come before the first.
QByteArray multipleRk(int row, int first, const std::vector<RkEntry>& entries)
{
    QByteArray data = u16Bytes(quint32(row)) + u16Bytes(quint32(first));
    for (const RkEntry& e : entries)
        data += u16Bytes(quint32(e.cellFormat)) + u32Bytes(e.rk);
    return biffRecord(0x00BD, data + u16Bytes(quint32(first + int(entries.size()) - 1)));
}

// The same cells as multipleRk, with one record for each, to compare the two ways of reading.
QByteArray singleRks(int row, int first, const std::vector<RkEntry>& entries)
{
    QByteArray bytes;
    for (size_t i = 0; i < entries.size(); ++i)
        bytes += biffRecord(0x027E, cellHeader(row, first + int(i), entries[i].cellFormat) + u32Bytes(entries[i].rk));
    return bytes;
}

// Keeps the upper 30 bits of the double and clears the two flag bits. The value survives if its
// lower 34 bits are zero, as with 0.5; 0.1 would come out changed.
quint32 rkDouble(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return quint32(bits >> 32) & 0xFFFFFFFCu;
}

} // namespace

TEST(XlsReaderTest, MultipleRkRunsReadAsTheirSingleCells)
{
    // A date, a double and divided integers stand in one run, so the style and the flags have to
    // be looked at anew for each entry. The last value is the lowest a 30-bit integer can hold.
    const std::vector<RkEntry> mixed = {{0, rkInteger(7, false)},     {0, rkInteger(-123456789, true)},
                                        {1, rkInteger(45292, false)}, {0, rkDouble(0.5)},
                                        {0, rkInteger(0, true)},      {0, rkInteger(-(1 << 29), false)}};
    const SheetRow mixedTexts{"7", "-1234567.89", "2024-01-01 00:00:00", "0.5", "0", "-536870912"};
    const QByteArray label = biffRecord(0x0204, cellHeader(1, 0, 0) + biffString(QStringLiteral("备注"), true));
    struct Case {
        const char* name;
        QByteArray before; // records before the run
        int row, first;
        std::vector<RkEntry> entries;
        QByteArray after; // records after it
        QList<SheetRow> rows;
    };
    // The cases differ in where the run meets the rows read so far: below them, in the current
    // row, over a cell already there, or above the last row. In the last case columns 254 and 255
    // are kept and the third entry, at column 256, is dropped.
    const std::vector<Case> cases = {
        {"starts a row after empty ones", {}, 2, 1, mixed, {}, {{}, {}, SheetRow{""} + mixedTexts}},
        {"continues a row past a gap",
         label,
         1,
         3,
         {{0, rkInteger(1, false)}, {0, rkInteger(250, true)}},
         {},
         {{}, {"备注", "", "", "1", "2.5"}}},
        {"is followed by a cell of the same row",
         {},
         0,
         0,
         {{0, rkInteger(1, false)}},
         biffRecord(0x027E, cellHeader(0, 2, 0) + u32Bytes(rkInteger(3, false))),
         {{"1", "", "3"}}},
        {"overwrites a cell already read", label, 1, 0, {{0, rkInteger(9, false)}}, {}, {{}, {"9"}}},
        {"comes back to an earlier row",
         biffRecord(0x027E, cellHeader(3, 0, 0) + u32Bytes(rkInteger(4, false))),
         0,
         1,
         {{0, rkInteger(5, false)}, {0, rkInteger(6, false)}},
         {},
         {{"", "5", "6"}, {}, {}, {"4"}}},
        {"runs past the last column",
         {},
         0,
         254,
         {{0, rkInteger(1, false)}, {0, rkInteger(2, false)}, {0, rkInteger(3, false)}},
         {},
         {SheetRow(254, QString()) + SheetRow{"1", "2"}}},
    };
    for (const Case& c : cases) {
        const QList<SheetRow> run = rowsOfCells(c.before + multipleRk(c.row, c.first, c.entries) + c.after);
        EXPECT_EQ(run, c.rows) << c.name;
        // The single records are compared with the run's own result, so both ways must agree even
        // where the expected rows are wrong.
        EXPECT_EQ(rowsOfCells(c.before + singleRks(c.row, c.first, c.entries) + c.after), run) << c.name;
    }
    // A record whose last column names more cells than its entries hold
    // reads the entries it holds.
    QByteArray shortRun = multipleRk(0, 0, {{0, rkInteger(1, false)}, {0, rkInteger(2, false)}});
    // The last column fills the final two bytes, low byte first, so this changes it from 1 to 40.
    // The reader must go by the record's length, or it would read past the two entries.
    shortRun[shortRun.size() - 2] = char(40);
    EXPECT_EQ(rowsOfCells(shortRun), (QList<SheetRow>{{"1", "2"}}));
}

} // namespace zm::test
