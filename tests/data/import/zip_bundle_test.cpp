// Bill bundles, embedded pictures and the file-type dispatch.
#include "data/import/spreadsheet_decode.h"
#include "data/import/xlsx_images.h"
#include "data/import/zip_bundle.h"
#include "domain/import/import_intake.h"

#include "data/import/zip_builder.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

namespace {

// Only the chosen name is returned, so the entries can hold dummy bytes whose length alone
// matters. A refusal leaves as an exception.
QString billOf(const std::vector<ZipBuildEntry>& entries)
{
    return extractZipSpreadsheetBundle(buildZip(entries)).fileName;
}

// A drawing part with `anchors` and the relationships of its pictures
// ("rIdN" → media/imageN.png, each image's bytes its own name).
std::vector<ZipBuildEntry> drawing(const QString& path, const QString& anchors, int pictures)
{
    // The returned parts are the pictures, then the relationships, then the drawing itself. The
    // pictures' content is their own name, so a test can tell from the bytes which one was picked.
    QString rels = QStringLiteral("<Relationships>");
    std::vector<ZipBuildEntry> out;
    for (int i = 1; i <= pictures; ++i) {
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"t/image\" Target=\"../media/image%1.png\"/>").arg(i);
        out.push_back(
            {QStringLiteral("xl/media/image%1.png").arg(i).toUtf8(), QStringLiteral("img%1").arg(i).toUtf8()});
    }
    // Two relationships that must never yield a picture: one points outside the package, the other
    // climbs three folders from xl/drawings, which is only two deep.
    rels += "<Relationship Id=\"rIdExt\" Type=\"t/image\" Target=\"http://x/a.png\" TargetMode=\"External\"/>"
            "<Relationship Id=\"rIdUp\" Type=\"t/image\" Target=\"../../../x.png\"/></Relationships>";
    const qsizetype slash = path.lastIndexOf('/');
    out.push_back({(path.left(slash) + "/_rels/" + path.mid(slash + 1) + ".rels").toUtf8(), rels.toUtf8()});
    out.push_back({path.toUtf8(), (QStringLiteral("<xdr:wsDr>") + anchors + "</xdr:wsDr>").toUtf8()});
    return out;
}

// Row and column are 0-based, as drawings count them, while worksheet rows count from 1. The row
// number is written with blanks around it, so a reader that does not trim would miss the anchor.
QString anchor(int row, int col, int colOff, const QString& embed,
               const QString& kind = QStringLiteral("twoCellAnchor"))
{
    return QStringLiteral("<xdr:%5><xdr:from><xdr:col>%2</xdr:col><xdr:colOff>%3</xdr:colOff><xdr:row> %1 </xdr:row>"
                          "</xdr:from><xdr:pic><a:blip r:embed=\"%4\"/></xdr:pic></xdr:%5>")
        .arg(row)
        .arg(col)
        .arg(colOff)
        .arg(embed, kind);
}

// Turns the picture bytes back into the names that drawing() gave them, in list order, so that
// order can be compared as text.
QStringList texts(const QList<QByteArray>& images)
{
    QStringList out;
    for (const QByteArray& b : images)
        out.append(QString::fromUtf8(b));
    return out;
}

// The drawing element names rId1, which leads nowhere until the test adds the sheet's own
// relationships part. `firstRow` is 1-based and sets the row from which picture rows are counted.
QString sheetWithRows(int firstRow)
{
    return QStringLiteral("<worksheet><sheetData><row r=\"%1\"/></sheetData><drawing r:id=\"rId1\"/></worksheet>")
        .arg(firstRow);
}

} // namespace

// Type is weighed first, then depth, then size: the 6-byte sub/deep.csv loses to the 1-byte
// top.csv, and size decides only between files of equal type and depth.
TEST(ZipBundleTest, TheBillFileIsChosenByTypeDepthAndSize)
{
    EXPECT_EQ(billOf({{"a/bill.csv", "x"}, {"a/bill.xlsx", "x"}}), QStringLiteral("a/bill.xlsx"));
    EXPECT_EQ(billOf({{"sub/deep.csv", "xxxxxx"}, {"top.csv", "x"}}), QStringLiteral("top.csv"));
    EXPECT_EQ(billOf({{"small.csv", "x"}, {"large.csv", "xxxx"}}), QStringLiteral("large.csv"));
    // The macOS helper files are passed over although two of them have better-ranked extensions.
    // What remains is chosen even though it is empty and its extension is in capitals.
    EXPECT_EQ(billOf({{"__MACOSX/a.xlsx", "x"}, {"._b.xls", "x"}, {".DS_Store", "x"}, {"c.CSV", ""}}),
              QStringLiteral("c.CSV"));
    const ZipSpreadsheetBundle bundle = extractZipSpreadsheetBundle(buildZip({{"b.xls", "x"}, {"noext", "x"}}));
    EXPECT_EQ(bundle.extension, QStringLiteral("xls"));
    EXPECT_FAILURE(extractZipSpreadsheetBundle(buildZip({{"a.png", "p"}, {"b.jpg", "j"}})), validation,
                   "ZIP 压缩包中未找到可识别的账单文件（.xlsx、.xls 或 .csv）");
    // An archive without entries is still a valid container, just the 22-byte end record, so it
    // gets its own message. No bytes at all and 21 bytes, one short of that record, are refused
    // differently.
    EXPECT_FAILURE(extractZipSpreadsheetBundle(buildZip({})), validation, "ZIP 压缩包内容为空");
    EXPECT_FAILURE(extractZipSpreadsheetBundle(QByteArray()), validation, "文件内容为空");
    EXPECT_FAILURE(extractZipSpreadsheetBundle(QByteArray(21, 'z')), validation, "无效的 .zip 压缩容器");
}

// References as a bill may write them are matched to archive paths whatever their case, slashes,
// leading dots, scheme or query. An entry without bytes counts as not found.
TEST(ZipBundleTest, PicturesResolveByPathSuffixAndName)
{
    const ZipSpreadsheetBundle bundle = extractZipSpreadsheetBundle(buildZip({
        {"bill.csv", "x"},
        {"a/pics/img.png", "lower"},
        {"pics/a.png", "a"},
        {"x/y/deep.jpg", "deep"},
        {"__MACOSX/pics/._a.png", "mac"},
        {"empty.png", ""},
        {"Other/Name.GIF", "gif"},
    }));
    const std::vector<std::pair<QString, std::optional<QByteArray>>> cases = {
        {"file://Pics/IMG.PNG?x=1", "lower"},
        {".\\pics\\a.png", "a"},
        {"./././/pics/a.png", "a"},
        {"deep.jpg", "deep"},
        {"https://host/some/name.gif?v=2", "gif"},
        {"PICS/A.PNG", "a"},
        {"empty.png", std::nullopt},
        {"  ", std::nullopt},
        {"missing.png", std::nullopt},
        {"file://", std::nullopt},
    };
    for (const auto& [reference, bytes] : cases)
        EXPECT_EQ(bundle.resolveImage(reference), bytes) << reference.toStdString();
}

// The content decides here: the input is itself a workbook, so it is returned whole as the bill
// under a made-up name instead of being searched for one, and no pictures are listed.
TEST(ZipBundleTest, AWorkbookNamedZipIsTheWorkbook)
{
    XlsxBuild b;
    b.sheets = {{"Sheet1", sheetWithRows(1)}};
    const QByteArray xlsx = buildXlsx(b);
    const ZipSpreadsheetBundle bundle = extractZipSpreadsheetBundle(xlsx);
    EXPECT_EQ(bundle.fileName, QStringLiteral("workbook.xlsx"));
    EXPECT_EQ(bundle.extension, QStringLiteral("xlsx"));
    EXPECT_EQ(bundle.bytes, xlsx);
    EXPECT_TRUE(bundle.imagesByPath.empty());
}

TEST(XlsxImagesTest, PicturesAreGroupedByRowLeftToRightAtMostNine)
{
    // Rows 3 and 4 list their pictures out of order, so the result must be sorted by column and
    // then by offset, where -5 comes before 5. One picture of row 3 uses oneCellAnchor, which
    // counts as well. Row 2 holds just the two relationships that give no picture.
    QString anchors = anchor(3, 8, 0, "rId2") + anchor(3, 7, 0, "rId1", "oneCellAnchor") + anchor(2, 0, 0, "rIdExt")
        + anchor(2, 0, 0, "rIdUp") + anchor(4, 1, 5, "rId3") + anchor(4, 1, -5, "rId4") + anchor(1, 0, 0, "rId5");
    // Twelve anchors on one row repeat rId6, rId7 and rId8 in turn. Repeats are kept, and the row
    // is cut to its first nine pictures.
    for (int i = 0; i < 12; ++i)
        anchors += anchor(10, 0, 0, QStringLiteral("rId%1").arg(6 + (i % 3)));
    // Neither of these anchors has a `from` element, so no row is known for them and their
    // pictures are left out.
    anchors += "<xdr:absoluteAnchor><xdr:pic><a:blip r:embed=\"rId1\"/></xdr:pic></xdr:absoluteAnchor>"
               "<xdr:twoCellAnchor><xdr:pic><a:blip r:embed=\"rId1\"/></xdr:pic></xdr:twoCellAnchor>";
    XlsxBuild b;
    b.sheets = {{"Sheet1", sheetWithRows(3)}};
    b.extra = drawing("xl/drawings/drawing1.xml", anchors, 8);
    // Links the sheet's rId1 to the drawing. The target is relative to xl/worksheets, so
    // "../drawings/drawing1.xml" becomes xl/drawings/drawing1.xml.
    b.extra.push_back(
        {"xl/worksheets/_rels/sheet1.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"t/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"});
    const SheetImages images = extractXlsxEmbeddedImagesBySheetAndRow(buildXlsx(b));
    // Sheets are keyed by position from 1, while the row keys inside are 0-based offsets from the
    // sheet's first row.
    ASSERT_EQ(images.keys(), QList<int>{1});
    const RowImages& rows = images[1];
    // The sheet starts at row 3, so 0-based row 2 is index 0; row 1 is above it.
    EXPECT_EQ(rows.keys(), (QList<int>{1, 2, 8}));
    EXPECT_EQ(texts(rows[1]), (QStringList{"img1", "img2"}));
    EXPECT_EQ(texts(rows[2]), (QStringList{"img4", "img3"}));
    EXPECT_EQ(rows[8].size(), 9);
    EXPECT_EQ(texts(rows[8].mid(0, 3)), (QStringList{"img6", "img7", "img8"}));
}

// A drawing element, tested above, is the direct way to a drawing. This test covers the other ways
// and the cases that give nothing.
TEST(XlsxImagesTest, DrawingPartsAreFoundThroughRelationshipsOrTheSingleSheetRule)
{
    const QString anchors = anchor(0, 0, 0, "rId1");
    XlsxBuild one;
    one.sheets = {{"Sheet1", QStringLiteral("<worksheet><sheetData><row r=\"1\"/></sheetData></worksheet>")}};
    one.extra = drawing("xl/drawings/drawing1.xml", anchors, 1);
    // Nothing links this sheet to the drawing, but it is the only sheet, so the pictures are given
    // to it. Row 0 minus first row 0 gives index 0.
    EXPECT_EQ(texts(extractXlsxEmbeddedImagesBySheetAndRow(buildXlsx(one))[1][0]), QStringList{"img1"});
    XlsxBuild two = one;
    two.sheets.push_back(one.sheets.front());
    // With two sheets and no link, the owner of the drawing cannot be told, so no picture is
    // returned rather than one on a guessed sheet.
    EXPECT_TRUE(extractXlsxEmbeddedImagesBySheetAndRow(buildXlsx(two)).isEmpty());
    // A relationships part without a drawing element: its drawing relationship.
    XlsxBuild byType = two;
    byType.extra.push_back({"xl/worksheets/_rels/sheet2.xml.rels",
                            "<Relationships><Relationship Id=\"d\" Type=\"x/relationships/drawing\" "
                            "Target=\"/xl/drawings/drawing1.xml\"/></Relationships>"});
    const SheetImages byTypeImages = extractXlsxEmbeddedImagesBySheetAndRow(buildXlsx(byType));
    // Only the second sheet has the relationship, so only key 2 appears. Both sheets carry the
    // same name, which shows that the key is the position.
    EXPECT_EQ(byTypeImages.keys(), QList<int>{2});
    XlsxBuild none;
    none.sheets = one.sheets;
    EXPECT_TRUE(extractXlsxEmbeddedImagesBySheetAndRow(buildXlsx(none)).isEmpty());
}

// Relative targets start from the folder of the part that names them, and a leading slash starts
// from the package root. Backslashes count as slashes, and empty or "." segments vanish.
TEST(XlsxImagesTest, TargetsAndRelationshipPaths)
{
    // From xl/worksheets three steps up pass the root, so the result is empty instead of a path
    // outside the package. A blank target is empty too.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"xl/worksheets/sheet1.xml", "/xl/media/a.png", "xl/media/a.png"},
        {"xl/worksheets/sheet1.xml", "..\\..\\..\\x.png", ""},
        {"xl/worksheets/sheet1.xml", "./a//b.png", "xl/worksheets/a/b.png"},
        {"top.xml", "a.png", "a.png"},
        {"top.xml", "  ", ""},
    };
    for (const auto& [part, target, path] : cases)
        EXPECT_EQ(resolveOoxmlTarget(part, target), path) << target.toStdString();
    EXPECT_EQ(relsPathForPart("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
    EXPECT_EQ(relsPathForPart("workbook.xml"), QStringLiteral("_rels/workbook.xml.rels"));
}

TEST(SpreadsheetDecodeTest, TheExtensionChoosesTheReader)
{
    // A name without an extension is read as CSV text, here split at tabs. The single sheet is
    // called Sheet1, not after the file.
    const DecodedSpreadsheet csv = decodeSpreadsheetFile("a\tb\tc\n1\t2\t3", "Bills");
    ASSERT_EQ(csv.sheets.size(), 1);
    EXPECT_EQ(csv.sheets[0].name, QStringLiteral("Sheet1"));
    EXPECT_EQ(csv.sheets[0].rows, (QList<SheetRow>{{"a", "b", "c"}, {"1", "2", "3"}}));
    EXPECT_EQ(csv.encoding, CsvTextEncoding::utf8);
    XlsxBuild b;
    // The cell is an inline string and the row has no number, so the workbook needs no shared
    // strings part.
    b.sheets = {
        {"明细", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>"}};
    const QByteArray xlsx = buildXlsx(b);
    const DecodedSpreadsheet workbook = decodeSpreadsheetFile(xlsx, "C:\\x\\Bills.XLSX");
    // A text encoding is reported for text files only; a workbook leaves it unset.
    EXPECT_FALSE(workbook.encoding.has_value());
    EXPECT_EQ(workbook.sheets[0].name, QStringLiteral("明细"));
    // An XLSX named .csv passes the disguise guard and goes to the text decoder.
    EXPECT_NO_THROW(guardHtmlDisguisedTable(xlsx, "csv"));
    EXPECT_FAILURE(decodeSpreadsheetFile(xlsx, "bill.csv"), validation,
                   "文件编码无法识别，请另存为 UTF-8 或 GBK 格式的 CSV");
    EXPECT_FAILURE(decodeSpreadsheetFile(xlsx, "bill.xls"), validation,
                   "无法识别的 .xls 文件格式，请用 Excel 打开后另存为标准 .xlsx 格式再导入");
    EXPECT_FAILURE(decodeSpreadsheetFile("x", "a.ods"), validation, "不支持的文件格式，仅支持 .csv、.xlsx、.xls");
    EXPECT_FAILURE(decodeSpreadsheetFile(QByteArray(), "a.csv"), validation, "文件内容为空");
    // Leading blanks and capitals must not hide the HTML start. An XML declaration under an .xls
    // name is refused with the same message.
    EXPECT_FAILURE(decodeSpreadsheetFile("  <HTML>", "a.xls"), validation,
                   "该文件为网页伪装表格，请用 Excel 打开后另存为标准 .xlsx 格式再导入");
    EXPECT_FAILURE(decodeSpreadsheetFile("<?xml version=\"1.0\"?>", "a.xls"), validation,
                   "该文件为网页伪装表格，请用 Excel 打开后另存为标准 .xlsx 格式再导入");
}

// The bytes are "x" throughout, so the result hangs on the name alone: folders, capitals and a
// trailing blank are ignored, and a name without an extension counts as .csv.
TEST(SpreadsheetDecodeTest, EachNameFindsTheFormatOfItsExtension)
{
    struct Case {
        const char* fileName;
        const char* withBundle; // the label found, "" for none
        const char* billFileOnly;
    };
    const Case cases[] = {
        {"bill.csv", ".csv", ".csv"},  {"Bills", ".csv", ".csv"}, {"x/Bills.XLSX", ".xlsx", ".xlsx"},
        {"r.xls", ".xls", ".xls"},     {"pack.zip", ".zip", ""},  {"a.ods", "", ""},
        {"C:\\x\\b.Zip ", ".zip", ""},
    };
    for (const Case& c : cases) {
        // The last argument decides whether .zip counts. It changes the answer for the two zip
        // names and for no other case.
        const ImportFileFormat* all = importFileFormatFor("x", QString::fromUtf8(c.fileName), true);
        const ImportFileFormat* bills = importFileFormatFor("x", QString::fromUtf8(c.fileName), false);
        // No match comes back as a null pointer, written here as "". The std::string on the other
        // side makes this a comparison of text, not of pointers.
        EXPECT_EQ(all ? all->label : "", std::string(c.withBundle)) << c.fileName;
        EXPECT_EQ(bills ? bills->label : "", std::string(c.billFileOnly)) << c.fileName;
    }
    EXPECT_FAILURE(refuseImportFileFormat(true), validation, "不支持的文件格式，仅支持 .csv、.xlsx、.xls、.zip");
    EXPECT_FAILURE(refuseImportFileFormat(false), validation, "不支持的文件格式，仅支持 .csv、.xlsx、.xls");
}

} // namespace zm::test
