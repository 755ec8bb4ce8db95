#include "data/import/xlsx_reader.h"

#include "data/import/zip_builder.h"
#include "support/failure_expect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace zm::test {
using namespace zm::imports;

namespace {

QString sheetXml(const QString& rows)
{
    return QStringLiteral("<worksheet><sheetData>") + rows + "</sheetData></worksheet>";
}

QList<SheetRow> rowsOf(const QString& rows, const QString& sharedStrings = QString(), const QString& styles = QString(),
                       const QString& workbookPr = QString())
{
    XlsxBuild b;
    b.sheets = {{"Sheet1", sheetXml(rows)}};
    b.sharedStrings = sharedStrings;
    b.styles = styles;
    b.workbookPr = workbookPr;
    const QList<TableSheet> sheets = parseXlsxBytes(buildXlsx(b));
    EXPECT_EQ(sheets.size(), 1);
    return sheets.isEmpty() ? QList<SheetRow>() : sheets.front().rows.toLists();
}

const QString kDateStyles = QStringLiteral(
    "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd hh:mm:ss\"/></numFmts>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\"/></cellXfs>"
    "</styleSheet>");

} // namespace

TEST(XlsxReaderTest, CellTypesBecomeTheirTexts)
{
    const QString shared = QStringLiteral(
        "<sst><si><t>账户</t></si><si><r><t>账户</t></r><r><rPr/><t>2</t></r></si>"
        "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></si><si><t>a_x000D_b &amp;lt; &#x4E2D;</t></si></sst>");
    const QList<SheetRow> rows = rowsOf(
        QStringLiteral(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"C1\" t=\"s\"><v>3</v></c>"
            "<c r=\"D1\" t=\"s\"><v>9</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>3.0</v></c><c r=\"B2\"><v>3.50</v></c><c r=\"C2\"><v>-12.000</v></c>"
            "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"b\"><v>0</v></c><c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c>"
            "<c r=\"G2\" t=\"str\"><v>formula </v></c><c r=\"H2\" t=\"inlineStr\"><is><t>in</t><t>line</t></is></c></row>"
            "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>45292</v></c><c r=\"B3\" s=\"2\"><v>45366.520833333336</v></c>"
            "<c r=\"C3\" s=\"1\"><v>60</v></c><c r=\"D3\"><v>45292</v></c><c r=\"E3\" s=\"1\"><v>text</v></c></row>"),
        shared, kDateStyles);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (SheetRow{"账户2", "漢字", "a\rb &lt; 中", ""}));
    EXPECT_EQ(rows[1], (SheetRow{"3", "3.50", "-12", "1", "0", "", "formula", "inline"}));
    EXPECT_EQ(rows[2],
              (SheetRow{"2024-01-01 00:00:00", "2024-03-15 12:30:00", "1900-02-28 00:00:00", "45292", "text"}));
}

namespace {

// The odd rows of OddRowsReadLikeTheElementRulesSay.
struct OddRowCase {
    const char* xml;
    QList<SheetRow> rows;
};
const OddRowCase kOddRowCases[] = {
    {R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a&amp;b</t></is></c><c r="C1" s="1"><v>45292</v></c></row>)"
     R"(<row r="2"><c r="A2"><v>3.0</v></c><extLst/><c r="B2" t="s"><v>0</v></c></row>)",
     {{"a&b", "", "2024-01-01 00:00:00"}, {"3", "共享"}}},
    {R"(<row r="1"><c r="A1"><v>1</v><c r="B1"/><c r="C1" t="str"><v>x</v></c></row>)"
     R"(<row r="2"><c r="A2"><v>2</v></row><row r="3"><c r="A3"><v>3</v></c></row>)",
     {{"1"}, {}, {"3"}}},
    {R"(<row r="1"><c r="A1" t="str" x="</row>"><v>q</v></c><c r="B1"><v>9</v></c></row>)"
     R"(<row r="2"><c r="A2" t="str"><v>ok</v></c></row>)",
     {{}, {"ok"}}},
    {R"(<x:row r="1"><x:c r="A1" t="str"><x:v>p</x:v></x:c>  <x:c r="B1"/><x:c r="C1"><x:v>5</x:v></x:c></x:row >)"
     R"(<x:row><x:c t="b"><x:v>1</x:v></x:c></x:row>)",
     {{"p", "", "5"}, {"1"}}},
    {R"(<row r="1"><c r="A1"><v>1</v></c><!-- note --><c r="B1"><v>2</v></c></row>)"
     R"(<row r="2"><c r="A2"><v>1</v></c></rowx><c r="B2"><v>7</v></c></row><row r="3"><c><v>4</v></c></row>)",
     {{"1", "2"}, {"1", "7"}, {"4"}}},
    {R"(<row r="2"><c r="B2" t="inlineStr"><is><r><t>x</t></r><r><t>y</t></r></is></c></row>)"
     R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>8</v></c></row>)",
     {{"1"}, {"8"}}},
    {R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c><row r="3"><c r="A3"><v>3</v></c>)"
     R"(</row><row r="4"/><row r="5"><c r="A5"><v>5</v>)",
     {{"1"}, {"3"}, {}, {}}},
    {R"(<row r="1"><c r="A1"><v>1</v></c ></row><row r="2"><c r="A2" ><v>2</v></c><c r='B2' t='str'><v>s</v></c></row>)",
     {{"1"}, {"2", "s"}}},
};

// The rows of `xml` read from its UTF-8 bytes handed over in slices of
// `slice` bytes; `endsWhole`, when given, tells whether the text ended where
// its root element closes.
SheetRows streamedRows(const QByteArray& xml, qsizetype slice, WorkbookCellBudget& budget, bool* endsWhole = nullptr)
{
    const auto produce = [&](const WorksheetBytesSink& consume) {
        for (qsizetype at = 0; at < xml.size(); at += slice)
            consume(xml.constData() + at, std::min(slice, xml.size() - at));
    };
    return streamWorksheet(produce, false, {1}, {QStringLiteral("共享")}, budget, endsWhole);
}

} // namespace

// Rows that hold only cells are read in one pass, others by the general
// scanner; both give what the scanner's rules say for well-formed rows and
// for the odd ones mixed in between: an element beside the cells, a cell
// whose closing tag comes late or never, a "</row>" inside a quoted value,
// namespace prefixes and spaces in tags, a row without its closing tag.
TEST(XlsxReaderTest, OddRowsReadLikeTheElementRulesSay)
{
    for (const auto& c : kOddRowCases) {
        WorkbookCellBudget budget(QStringLiteral("big"));
        EXPECT_EQ(parseWorksheetXml(QString::fromUtf8(c.xml), false, {1}, {QStringLiteral("共享")}, budget), c.rows)
            << c.xml;
    }
}

// A worksheet read as its bytes come gives the rows of its whole text,
// wherever the slices end: inside a tag, a quoted value, a row, a character
// of two to four bytes, a byte order mark; also for the odd rows, a start
// tag cut short, a row whose closing tag never comes, and bytes that are
// not UTF-8.
TEST(XlsxReaderTest, StreamedSheetsReadAsTheirWholeText)
{
    std::vector<QByteArray> texts;
    for (const auto& c : kOddRowCases)
        texts.emplace_back(c.xml);
    texts.emplace_back(
        "\xEF\xBB\xBF<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>\xE2\x82\xAC\xF0\x9F\x98\x80"
        "\xE4\xB8\xAD\xEF\xBB\xBF</t></is></c></row></sheetData></worksheet>");
    texts.emplace_back("<row r=\"1\"><c t=\"str\"><v>a\xE4\xB8</v></c></row><row r=\"2\"><c t=\"str\"><v>\xFF\xB8"
                       "b</v>"
                       "</c></row><row r=\"3\"><c t=\"str\"><v>\xE4</v></c></row>\xE4\xB8");
    texts.emplace_back(
        "<row r=\"1\"><c><v>1</v></c></row><row r=\"2\" x=\"<c><v>2</v></c></row><row r=\"3\"><c><v>3</v></c></row>");
    texts.emplace_back("<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c><row r=\"3\"><c><v>3</v></c>");
    QByteArray large = "<worksheet><sheetData>";
    for (int r = 1; r <= 3000; ++r)
        large += QStringLiteral(
                     "<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>备注%1</t></is></c><c r=\"B%1\"><v>%2</v></c>"
                     "</row>")
                     .arg(r)
                     .arg(r * 0.25)
                     .toUtf8();
    texts.push_back(large + "</sheetData></worksheet>");
    for (const QByteArray& xml : texts) {
        WorkbookCellBudget wholeBudget(QStringLiteral("big"));
        const SheetRows whole =
            parseWorksheetXml(QString::fromUtf8(xml), false, {1}, {QStringLiteral("共享")}, wholeBudget);
        const std::vector<qsizetype> slices =
            xml.size() > 10000 ? std::vector<qsizetype>{7, 4096, 65536} : std::vector<qsizetype>{1, 2, 3, 5, 17, 64};
        for (const qsizetype slice : slices) {
            WorkbookCellBudget budget(QStringLiteral("big"));
            bool endsWhole = false;
            EXPECT_EQ(streamedRows(xml, slice, budget, &endsWhole).toLists(), whole.toLists())
                << xml.left(300).constData() << " in slices of " << slice;
            // A streamed part's end is judged as the whole text's.
            EXPECT_EQ(endsWhole, xmlEndsWhereItsRootCloses(QString::fromUtf8(xml)))
                << xml.left(300).constData() << " in slices of " << slice;
        }
    }
}

TEST(XlsxReaderTest, RowsAndColumnsFollowTheirReferences)
{
    EXPECT_EQ(rowsOf("<row r=\"5\"><c r=\"A5\"><v>1</v></c><c r=\"C5\"><v>3</v></c></row>"),
              (QList<SheetRow>{{"1", "", "3"}}));
    EXPECT_EQ(rowsOf("<row r=\"3\"><c><v>a</v></c><c><v>b</v></c></row><row r=\"5\"/>"),
              (QList<SheetRow>{{"a", "b"}, {}, {}}));
    EXPECT_EQ(rowsOf("<row><c r=\"B1\"><v>1</v></c></row><row><c r=\"A9\"><v>2</v></c></row>"),
              (QList<SheetRow>{{"", "1"}, {"2"}}));
    // A later row element of the same number replaces the earlier; a later
    // cell of the same column too.
    EXPECT_EQ(rowsOf("<row r=\"2\"><c r=\"A2\"><v>old</v></c></row><row r=\"1\"><c r=\"A1\"><v>x</v></c>"
                     "<c r=\"A1\"><v>y</v></c></row><row r=\"2\"><c r=\"B2\"><v>new</v></c></row>"),
              (QList<SheetRow>{{"y"}, {"", "new"}}));
    EXPECT_EQ(rowsOf(""), QList<SheetRow>());
    EXPECT_EQ(rowsOf("<row r=\"0\"/>"), QList<SheetRow>());
    // Malformed XML gives less, never a failure.
    EXPECT_EQ(rowsOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</row><row r=\"2\"><c"),
              (QList<SheetRow>{{"1"}}));
}

TEST(XlsxReaderTest, HugeDeclaredPositionsAreDroppedAndPaddingIsBudgeted)
{
    // Past the last row or column of the format: dropped like unreadable cells.
    EXPECT_EQ(rowsOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"ZZZZZZZZZZZZ1\"><v>2</v></c></row>"
                     "<row r=\"2000000000\"><c r=\"A2000000000\"><v>3</v></c></row>"
                     "<row r=\"-4\"><c r=\"B1\"><v>4</v></c></row>"),
              (QList<SheetRow>{{"1"}}));
    const QList<SheetRow> edge = rowsOf("<row r=\"1048576\"><c r=\"XFD1048576\"><v>last</v></c></row>");
    ASSERT_EQ(edge.size(), 1);
    EXPECT_EQ(edge[0].size(), 16384);
    EXPECT_EQ(edge[0].back(), QStringLiteral("last"));
    // 1,025 rows padded to column XFD pass 16,777,216 cells: the size message.
    QString wide;
    for (int r = 1; r <= 1025; ++r)
        wide += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r);
    XlsxBuild b;
    b.sheets = {{"Sheet1", sheetXml(wide)}};
    EXPECT_FAILURE(parseXlsxBytes(buildXlsx(b)), validation, ".xlsx 解压体积超出安全上限");
    // 200,000 such rows (78 GB once padded) fail as soon as the budget is
    // spent, in order or not.
    for (const bool backwards : {false, true}) {
        QString many;
        for (int r = 1; r <= 200000; ++r)
            many += QStringLiteral("<row r=\"%1\"><c r=\"XFD1\"/></row>").arg(backwards ? 200001 - r : r);
        b.sheets = {{"Sheet1", sheetXml(many)}};
        EXPECT_FAILURE(parseXlsxBytes(buildXlsx(b)), validation, ".xlsx 解压体积超出安全上限");
    }
}

// A worksheet read as it is inflated is refused as a whole reading refuses
// it: a damaged stream (of a listed sheet, or of one no sheet names), a
// sheet that inflates past the archive's limit, an unknown method; and a part
// two sheets name counts once against the limit.
TEST(XlsxReaderTest, StreamedSheetsAreRefusedAsWholeOnes)
{
    const QByteArray rows = sheetXml(QStringLiteral("<row><c t=\"inlineStr\"><is><t>one</t></is></c></row>")).toUtf8();
    QByteArray damaged = rawDeflate(rows);
    damaged.truncate(damaged.size() / 2);
    const struct {
        const char* name;
        ZipBuildEntry extra;
        const char* refusal;
    } cases[] = {
        {"a damaged listed sheet", {"xl/worksheets/sheet1.xml", {}, 8, 0, damaged}, ".xlsx 压缩流损坏"},
        {"a damaged unlisted sheet", {"xl/worksheets/sheet9.xml", {}, 8, 0, damaged}, ".xlsx 压缩流损坏"},
        {"an unknown method", {"xl/worksheets/sheet9.xml", {}, 12, 0, rows}, ".xlsx 使用了不支持的压缩算法 (12)"},
        {"past the archive's limit",
         {"xl/worksheets/sheet9.xml", {}, 8, 0, rawDeflateZeros(kMaxZipInflatedBytes), 1024},
         ".xlsx 解压体积超出安全上限"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxBuild b;
        b.sheets = {{"Sheet1", QString::fromUtf8(rows)}};
        std::vector<ZipBuildEntry> entries{c.extra};
        b.extra = entries;
        // A later entry of the same name replaces the sheet's bytes.
        const Failure failure = failureOf([&] { parseXlsxBytes(buildXlsx(b)); });
        EXPECT_EQ(failure.code(), FailureCode::validation);
        EXPECT_EQ(failure.message(), QString::fromUtf8(c.refusal));
    }
    // Two sheets naming one part of 70 MiB: read twice, counted once.
    QString big;
    const QString row = QStringLiteral("<row><c t=\"inlineStr\"><is><t>%1</t></is></c></row>").arg(QString(4000, u'x'));
    while (big.size() < 70 * 1024 * 1024)
        big += row;
    XlsxBuild b;
    b.sheets = {{"A", sheetXml(big)}};
    b.extra = {{"xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
               {"xl/workbook.xml",
                "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" r:id=\"rId1\"/>"
                "<sheet name=\"B\" r:id=\"rId2\"/></sheets></workbook>"}};
    const QList<TableSheet> sheets = parseXlsxBytes(buildXlsx(b));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].rows.size(), sheets[1].rows.size());
    EXPECT_GT(sheets[1].rows.size(), 17000);
}

TEST(XlsxReaderTest, SheetsComeFromTheWorkbookOrFromNumberedParts)
{
    XlsxBuild b;
    b.sheets = {{"收支 &amp; 明细", sheetXml("<row><c t=\"inlineStr\"><is><t>one</t></is></c></row>")},
                {"Hidden", sheetXml("<row><c><v>2</v></c></row>")}};
    const QList<TableSheet> sheets = parseXlsxBytes(buildXlsx(b));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QStringLiteral("收支 & 明细"));
    EXPECT_EQ(sheets[1].index, 2);
    EXPECT_EQ(sheets[1].rows, (QList<SheetRow>{{"2"}}));

    std::vector<ZipBuildEntry> parts;
    for (int n : {10, 2, 1, 3, 4, 5, 6, 7, 8, 9})
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(n).toUtf8(),
                         sheetXml(QStringLiteral("<row><c><v>%1</v></c></row>").arg(n)).toUtf8()});
    parts.push_back({"xl/worksheets/sheetX.xml", "<row/>"});
    const QList<TableSheet> numbered = parseXlsxBytes(buildZip(parts));
    ASSERT_EQ(numbered.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(numbered[i].name, QStringLiteral("Sheet%1").arg(i + 1));
        EXPECT_EQ(numbered[i].rows, (QList<SheetRow>{{QString::number(i + 1)}}));
    }
    EXPECT_FAILURE(parseXlsxBytes(buildZip({{"dir/", ""}})), validation, "无法读取 .xlsx 工作簿内容");
    EXPECT_FAILURE(parseXlsxBytes(buildZip({{"a.txt", "x"}})), validation, ".xlsx 文件中未找到工作表");
    EXPECT_FAILURE(parseXlsxBytes(QByteArray(21, 'x')), validation, "无效的 .xlsx 压缩容器");
}

// A sheet part cut short inside an intact ZIP entry is refused as a damaged
// workbook, not read as a shorter sheet.
TEST(XlsxReaderTest, ASheetCutShortIsRefused)
{
    const struct {
        const char* xml;
        bool whole;
    } cases[] = {
        {"<worksheet><sheetData/></worksheet>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a -->\n<worksheet a=\"1\"><sheetData/></worksheet >\r\n", true},
        {"<x:worksheet xmlns:x=\"u\"><x:sheetData/></x:worksheet>", true},
        {"<worksheet/>", true},
        {"<?xml version=\"1.0\"?><worksheet xmlns=\"u\" />  ", true},
        {"<worksheet><sheetData><row r=\"1\"/></sheetData></worksh", false},
        {"<worksheet><sheetData><row r=\"1\"/></sheetData>", false},
        {"<worksheet><sheetData><row r=\"1\"/></sheetData></worksheet><extra/>", false},
        {"<worksheet><sheetData/></sheetData>", false},
        {"<worksheet/><worksheet/>", false},
        {"<!-- cut", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmlEndsWhereItsRootCloses(QString::fromUtf8(c.xml)), c.whole) << c.xml;

    QString rows;
    for (int r = 1; r <= 1001; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c></row>").arg(r);
    const QString whole = sheetXml(rows);
    XlsxBuild b;
    b.sheets = {{"Sheet1", whole}};
    ASSERT_EQ(parseXlsxBytes(buildXlsx(b)).front().rows.size(), 1001);
    b.sheets = {{"Sheet1", whole.left(whole.size() / 2)}};
    EXPECT_FAILURE(parseXlsxBytes(buildXlsx(b)), validation, "无法读取 .xlsx 工作簿内容");
    // A cut second sheet refuses the workbook too.
    b.sheets = {{"Sheet1", whole}, {"Sheet2", whole.left(whole.size() - 3)}};
    EXPECT_FAILURE(parseXlsxBytes(buildXlsx(b)), validation, "无法读取 .xlsx 工作簿内容");
}

TEST(XlsxReaderTest, DateSystemsAndSerials)
{
    const std::vector<std::tuple<bool, double, QString>> cases = {
        {false, 45292, "2024-01-01 00:00:00"}, {false, 60, "1900-02-28 00:00:00"},
        {false, 59, "1900-02-28 00:00:00"},    {false, 61, "1900-03-01 00:00:00"},
        {false, 1, "1900-01-01 00:00:00"},     {true, 45292, "2028-01-02 00:00:00"},
        {true, 0, "1904-01-01 00:00:00"},      {false, 45292.999999999, "2024-01-02 00:00:00"},
        {false, 0.5, "1899-12-31 12:00:00"},
    };
    for (const auto& [date1904, serial, text] : cases)
        EXPECT_EQ(formatExcelSerialDate(date1904, serial), text) << serial;
    EXPECT_FALSE(formatExcelSerialDate(false, 1e300).has_value());
    EXPECT_FALSE(formatExcelSerialDate(false, std::nan("")).has_value());
    EXPECT_EQ(
        rowsOf("<row><c s=\"1\"><v>45292</v></c></row>", QString(), kDateStyles, "<workbookPr date1904=\"true\"/>"),
        (QList<SheetRow>{{"2028-01-02 00:00:00"}}));
    EXPECT_TRUE(isWorkbookDate1904(u"<workbookPr date1904=\"1\"/>"));
    EXPECT_FALSE(isWorkbookDate1904(u"<workbookPr date1904=\"false\"/>"));
}

// The date text against QDateTime's calendar over serials of both systems:
// whole days, times of day with their rounding, the leap days of 1900 to
// 2400 and the years near the ends of the range, before 1 as well.
TEST(XlsxReaderTest, SerialDatesFollowTheGregorianCalendar)
{
    const auto reference = [](bool date1904, double serial) -> std::optional<QString> {
        const double days = (!date1904 && serial >= 60) ? serial - 1 : serial;
        const double ms = std::round(days * 86400000.0);
        if (std::fabs(ms) > 1.3e14)
            return std::nullopt;
        const QDateTime epoch(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 31), QTime(0, 0), QTimeZone::utc());
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(epoch.toMSecsSinceEpoch() + qint64(ms), QTimeZone::utc());
        if (t.date().year() < 1)
            return std::nullopt;
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).remove(QRegularExpression(QStringLiteral("^0+")));
    };
    std::vector<double> serials = {0,       0.5,       -0.25,     59.999994,   60,         60.5,       61,
                                   366,     1e-9,      -1e-9,     0.999999994, 0.99999999, 2958465.99, -693593,
                                   -693594, -693595.5, 1504682.5, -1504682.5,  45292.75,   100000.3};
    for (double serial = -800000; serial < 1600000; serial += 9973.37)
        serials.push_back(serial);
    for (int year = 1900; year <= 2400; year += 4)
        serials.push_back(double(QDate(1899, 12, 31).daysTo(QDate(year, 2, 29))) + 1);
    for (const bool date1904 : {false, true}) {
        for (const double serial : serials)
            EXPECT_EQ(formatExcelSerialDate(date1904, serial), reference(date1904, serial))
                << date1904 << " " << serial;
    }
}

TEST(XlsxReaderTest, DateFormatsAreRecognised)
{
    const std::vector<std::tuple<int, std::optional<QString>, bool>> cases = {
        {14, std::nullopt, true},  {22, std::nullopt, true},    {45, std::nullopt, true},
        {0, std::nullopt, false},  {164, "yyyy-mm-dd", true},   {164, "0.00", false},
        {164, "[Red]0.00", false}, {164, "[h]:mm", true},       {164, "\"day\" 0", false},
        {164, "General", false},   {164, "#,##0\"元\"", false}, {164, "[$-804]yyyy\"年\"m\"月\"", true},
        {164, "  ", false},        {164, "\\d0", false},        {164, "mm:ss", true},
    };
    for (const auto& [id, code, date] : cases)
        EXPECT_EQ(isExcelDateNumFmt(id, code), date) << id << " " << code.value_or("-").toStdString();
}

TEST(XlsxReaderTest, TextHelpers)
{
    EXPECT_EQ(colIndexFromRef(u"A1"), 0);
    EXPECT_EQ(colIndexFromRef(u"aa7"), 26);
    EXPECT_EQ(colIndexFromRef(u"XFD1"), 16383);
    EXPECT_EQ(colIndexFromRef(u"XFE1"), kMaxXlsxColumns);
    EXPECT_EQ(colIndexFromRef(u"ZZZZZZZZZZZZZZZZZZZZ1"), kMaxXlsxColumns);
    EXPECT_FALSE(colIndexFromRef(u"12").has_value());
    EXPECT_EQ(xmlAttr(u" r:id=\"rId1\" id='x'", u"id"), QStringLiteral("x"));
    EXPECT_EQ(xmlAttr(u"r:id = \"rId1\"", u"r:id"), QStringLiteral("rId1"));
    EXPECT_FALSE(xmlAttr(u"rid=\"1\"", u"id").has_value());
    EXPECT_EQ(unescapeXml(u"plain"), QStringLiteral("plain"));
    EXPECT_EQ(unescapeXml(u"&amp;amp; &#65;&#x42; &#xZZ; &#1114112; &quot;&apos;&lt;&gt;"),
              QStringLiteral("&amp; AB &#xZZ; &#1114112; \"'<>"));
    EXPECT_EQ(unescapeXml(u"_x0041__x00"), QStringLiteral("A_x00"));
    // Numeric references first, then the named entities, as separate passes.
    EXPECT_EQ(unescapeXml(u"&#26085;&#26399;1 &#128512; &#38;lt;&amp;#65;"), QStringLiteral("日期1 😀 <&#65;"));
    EXPECT_EQ(unescapeXml(u"a_b_xy_x004"), QStringLiteral("a_b_xy_x004"));
    EXPECT_EQ(normalizeExcelNumericText("12.000"), QStringLiteral("12"));
    EXPECT_EQ(normalizeExcelNumericText("-3.0"), QStringLiteral("-3"));
    EXPECT_EQ(normalizeExcelNumericText("3.50"), QStringLiteral("3.50"));
    EXPECT_EQ(normalizeExcelNumericText("1e5.0"), QStringLiteral("1e5.0"));
    EXPECT_EQ(normalizeExcelNumericText(".0"), QStringLiteral(".0"));
}

} // namespace zm::test

namespace zm::test {

TEST(XlsxReaderTest, PlainCellsReadLikeTheGeneralRules)
{
    // Plain attributes and a lone value or inline text take a shorter way;
    // each case shows it agrees with the element and escape rules.
    const QString shared = QStringLiteral("<sst><si><t>零</t></si><si><t>一 </t></si></sst>");
    const std::vector<std::pair<QString, SheetRow>> cases = {
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>&#26085;&#x671F;</t></is></c>", {"日期"}},
        // The named entities come after the numeric references: "&#38;amp;" is "&".
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>&#38;amp;</t></is></c>", {"&"}},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>_x0041_&#66;&lt;</t></is></c>", {"AB<"}},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>&#x1F600;</t></is></c>", {QString::fromUtf8("\xF0\x9F\x98\x80")}},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>&#0;&#xD800;&#123456789;&#X41;&#</t></is></c>",
         {"&#0;&#xD800;&#123456789;&#X41;&#"}},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>a  </t></is></c>", {"a"}},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> b</t></is></c>", {" b"}},
        {"<c r=\"A1\" t = \"s\"><v>1</v></c>", {"一"}},
        // A name inside another value after white space is found there.
        {"<c foo=\"x t='s'\" r=\"A1\"><v>0</v></c>", {"零"}},
        {"<c r='B1' t='n'><v> 12.50 </v></c>", {"", "12.50"}},
        {"<c r=\"A1\" rr=\"C1\" t=\"n\"><v>3.0</v></c>", {"3"}},
        {"<c r=\"A1\" t=\"n\" t=\"s\"><v>1</v></c>", {"1"}},
        {"<c r=\"A1\"><v>1&#46;0</v></c>", {"1"}},
        {"<c r=\"A1\"><x:v>7</x:v></c>", {"7"}},
        {"<c r=\"A1\"><f>SUM(B1)</f><v>5</v></c>", {"5"}},
        {"<c r=\"A1\" s=\"1\"><v>45292</v></c>", {"2024-01-01 00:00:00"}},
        {"<c r=\"A1\" s=\"1\"><v>soon</v></c>", {"soon"}},
        {"<c r=\"A1\" t=\"str\"><v>x_x0042_ </v></c>", {"xB"}},
    };
    for (const auto& [cell, row] : cases)
        EXPECT_EQ(rowsOf("<row r=\"1\">" + cell + "</row>", shared, kDateStyles), QList<SheetRow>{row})
            << cell.toStdString();
    // Rows that come back after the numbers rose, an empty row element
    // last, and a row 0 before the first: each in its place.
    EXPECT_EQ(rowsOf("<row r=\"2\"><c r=\"A2\"><v>a</v></c></row><row r=\"4\"/>"
                     "<row r=\"3\"><c r=\"A3\"><v>b</v></c></row>"),
              (QList<SheetRow>{{"a"}, {"b"}, {}}));
    EXPECT_EQ(rowsOf("<row r=\"0\"><c r=\"A0\"><v>z</v></c></row><row r=\"2\"><c r=\"B2\"><v>c</v></c></row>"),
              (QList<SheetRow>{{"z"}, {}, {"", "c"}}));
    // Columns that come back within a row: a later cell of a column wins.
    EXPECT_EQ(rowsOf("<row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>9</v></c></row>"),
              (QList<SheetRow>{{"1", "", "9"}}));
}

} // namespace zm::test
