#include "domain/import/gbk_codec.h"
#include "domain/import/import_intake.h"

#include "support/failure_expect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace zm::test {
using namespace zm::imports;

namespace {

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray utf16le(const QString& text, bool mark)
{
    QByteArray out = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

const QString kUnrecognised = QStringLiteral("文件编码无法识别，请另存为 UTF-8 或 GBK 格式的 CSV");
const QString kDisguised = QStringLiteral("该文件为网页伪装表格，请用 Excel 打开后另存为标准 .xlsx 格式再导入");

} // namespace

TEST(ImportIntakeTest, SizeGuardPassesExactly64MiBAndRefusesOneMoreOrNothing)
{
    QByteArray bytes(kMaxImportFileBytes, 'a');
    guardImportFileBytes(bytes);
    bytes.append('a');
    EXPECT_FAILURE(guardImportFileBytes(bytes), validation, "文件大小不能超过64M");
    EXPECT_FAILURE(guardImportFileBytes(QByteArray()), validation, "文件内容为空");
}

TEST(ImportIntakeTest, ExtensionComesFromTheLastDotOfTheBaseName)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"report", "csv"},        {"report.", "csv"},           {"C:\\x\\Bills.XLSX", "xlsx"},
        {"a.ods", "ods"},         {" dir.v2/bill.CSV ", "csv"}, {"a.tar.xls", "xls"},
        {"dir.zip/noext", "csv"}, {"a/b\\c.Zip", "zip"},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(extractFileExtension(name), ext) << name.toStdString();
}

TEST(ImportIntakeTest, DisguisedWebPagesAreRefused)
{
    struct Case {
        QByteArray bytes;
        QString extension;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"  \r\n<HTML><body>", "xls", true},
        {"<!DOCTYPE html><p>", "csv", true},
        {"<table><tr>", "xlsx", true},
        {"<?xml version=\"1.0\"?><Workbook>", "xls", true},
        {"<?xml version=\"1.0\"?><Workbook>", "csv", false},
        {"<ss:Workbook>", "xls", true},
        {"a,b\n1,2 <table> x", "csv", false},
        {"a,b\n1,2 <table> x", "xls", true},
        {"note <html> then <table>", "csv", true},
        {QByteArray("PK\x03\x04<html>", 10), "csv", false},
        {QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1<html>", 14), "xls", false},
        {QByteArray("\x01<\x02html", 7), "xls", true}, // control bytes are dropped from the probe
    };
    for (const Case& c : cases) {
        if (c.refused)
            expectFailure([&] { guardHtmlDisguisedTable(c.bytes, c.extension); }, FailureCode::validation, kDisguised);
        else
            EXPECT_NO_THROW(guardHtmlDisguisedTable(c.bytes, c.extension)) << c.bytes.toStdString();
    }
}

TEST(ImportIntakeTest, SmartTextTriesUtf8MarkUtf8GbkThenUtf16)
{
    const QString chinese = QStringLiteral("人民币");
    {
        const auto d = decodeSmartText(QByteArray("\xEF\xBB\xBF") + chinese.toUtf8());
        EXPECT_EQ(d.text, chinese);
        EXPECT_EQ(d.encoding, CsvTextEncoding::utf8Bom);
    }
    {
        const auto d = decodeSmartText(bytesOf({0xC8, 0xCB, 0xC3, 0xF1, 0xB1, 0xD2}));
        EXPECT_EQ(d.text, chinese);
        EXPECT_EQ(d.encoding, CsvTextEncoding::gbk);
    }
    {
        // Valid in both: UTF-8 wins. C3 A9 is "é" in UTF-8 and a GBK pair too.
        const auto d = decodeSmartText(bytesOf({'a', 0xC3, 0xA9}));
        EXPECT_EQ(d.text, QStringLiteral("aé"));
        EXPECT_EQ(d.encoding, CsvTextEncoding::utf8);
    }
    {
        const auto d = decodeSmartText(utf16le(QStringLiteral("日期,金额"), true));
        EXPECT_EQ(d.text, QStringLiteral("日期,金额"));
        EXPECT_EQ(d.encoding, CsvTextEncoding::utf16le);
    }
    {
        const auto d = decodeSmartText(utf16le(QStringLiteral("a,b\r\n"), false));
        EXPECT_EQ(d.text, QStringLiteral("a,b\r\n"));
        EXPECT_EQ(d.encoding, CsvTextEncoding::utf16le);
    }
    {
        // A mark before invalid UTF-8: GBK of the whole buffer, mark included.
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF", 3) + bytesOf({'x', 0xC8, 0xCB});
        const auto d = decodeSmartText(bytes);
        EXPECT_EQ(d.encoding, CsvTextEncoding::gbk);
        EXPECT_EQ(d.text, GbkCodec::decode(bytes));
        EXPECT_EQ(d.text.right(1), QStringLiteral("人"));
    }
}

TEST(ImportIntakeTest, SmartTextRefusals)
{
    EXPECT_FAILURE(decodeSmartText(bytesOf({0xFE, 0xFF, 0, 'a'})), validation,
                   "暂不支持 UTF-16BE 编码，请另存为 UTF-8 或 GBK 格式后再导入");
    const std::vector<QByteArray> unrecognised = {
        bytesOf({0xFF, 0xFE, 'a', 0, 'b'}), // odd length
        bytesOf({'a', 0, 0, 0}), // a 0x0000 unit
        bytesOf({0xFF, 0xFE, 0x00, 0xD8, 'a', 0}), // lone high surrogate
        bytesOf({0xFF, 0xFE, 0x00, 0xDC}), // lone low surrogate
        bytesOf({0xFF, 0xFE, 0x00, 0xD8}), // high surrogate at the end
    };
    for (const QByteArray& bytes : unrecognised)
        expectFailure([&] { decodeSmartText(bytes); }, FailureCode::validation, kUnrecognised);
    // A surrogate pair is accepted.
    EXPECT_EQ(decodeSmartText(bytesOf({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE})).text, QString::fromUtf8("😀"));
}

TEST(ImportIntakeTest, StrictUtf8RefusesOverlongsSurrogatesAndTruncation)
{
    const std::vector<QByteArray> refused = {
        bytesOf({0xC0, 0xAF}),
        bytesOf({0xE0, 0x80, 0xAF}),
        bytesOf({0xED, 0xA0, 0x80}),
        bytesOf({0xF4, 0x90, 0x80, 0x80}),
        bytesOf({0xE4, 0xBD}),
        bytesOf({0x80}),
        bytesOf({0xF8, 0x88, 0x80, 0x80, 0x80}),
        bytesOf({0xE4, 0xBD, 0x41}),
        bytesOf({0x41, 0xEF, 0xBF}),
        bytesOf({0xEE, 0x80, 0xC0}),
    };
    for (const QByteArray& b : refused)
        EXPECT_FALSE(decodeStrictUtf8(b.constData(), b.size()).has_value()) << b.toHex().toStdString();
    const QByteArray ok = QString::fromUtf8("a\xC2\xA9中😀").toUtf8();
    EXPECT_EQ(*decodeStrictUtf8(ok.constData(), ok.size()), QString::fromUtf8(ok));
    // Three-byte characters at the edges of each lead byte's range.
    const QByteArray edges = bytesOf(
        {0xE0, 0xA0, 0x80, 0xE1, 0x80, 0x80, 0xEC, 0xBF, 0xBF, 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF});
    EXPECT_EQ(*decodeStrictUtf8(edges.constData(), edges.size()),
              QString::fromUtf16(u"\u0800\u1000\uCFFF\uD7FF\uE000\uFFFF"));
}

TEST(ImportIntakeTest, DelimiterIsTabOnlyWhenTabsOutnumberCommas)
{
    const QString fifteenLines =
        QStringLiteral("a\tb\tc\td\n") + QStringLiteral("x,y\n") + QStringLiteral("z\n").repeated(13);
    EXPECT_EQ(detectCsvDelimiter(fifteenLines), QChar(u'\t'));
    EXPECT_EQ(detectCsvDelimiter(u"a\tb,c"), QChar(u','));
    EXPECT_EQ(detectCsvDelimiter(u"plain"), QChar(u','));
    EXPECT_EQ(detectCsvDelimiter(u"\"a,b,c,d\"\tx\ty"), QChar(u'\t'));
    // Only the first 15 lines are looked at.
    const QString late = QStringLiteral("a\tb\n") + QStringLiteral("\n").repeated(14) + QStringLiteral("1,2,3\n");
    EXPECT_EQ(detectCsvDelimiter(late), QChar(u'\t'));
    EXPECT_EQ(detectCsvDelimiter(u"a\tb\r\n\r\nx,y,z"), QChar(u','));
}

TEST(ImportIntakeTest, DelimitedTableSplitsCellsAndRows)
{
    using Rows = QList<SheetRow>;
    const std::vector<std::pair<QString, Rows>> cases = {
        {"a,\"b,c\",d", {{"a", "b,c", "d"}}},
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
        {"  \"quoted\"  ,x", {{"quoted", "x"}}},
        {"ab\"c\"d,e", {{"ab\"c\"d", "e"}}},
        {"\"line1\r\nline2\",z\r\nnext", {{"line1\r\nline2", "z"}, {"next"}}},
        {"a,b\r\n", {{"a", "b"}}},
        {"a,b,\n", {{"a", "b", ""}}},
        {"a\n\nb", {{"a"}, {""}, {"b"}}},
        {"\xEF\xBB\xBF"
         "a",
         {{"a"}}},
        {QString(QChar(0xFEFF)) + "a, b ", {{"a", "b"}}},
        {"\"open,never closed\nrest", {{"open,never closed\nrest"}}},
        {"\"x\"y,\"\"", {{"xy", ""}}},
        {"a\rb", {{"a"}, {"b"}}},
        {"", {}},
        {"\"\"", {{""}}},
        {"\" pad \"", {{"pad"}}},
    };
    for (const auto& [text, rows] : cases)
        EXPECT_EQ(parseDelimitedTable(text, QChar(u',')), rows) << text.toStdString();
    EXPECT_EQ(parseDelimitedTable(u"a\tb,c\t", QChar(u'\t')), (Rows{{"a", "b,c", ""}}));
}

// The table read from the bytes in one pass equals the whole text decoded
// and then split: rows with quoted delimiters, quoted line breaks and
// doubled quotes, CR LF, LF and CR alone, blank lines, trailing delimiters,
// marks, white space before a quote (an ideographic space too) and a mark
// before one (no quote then), characters of two to four bytes, a
// tab-delimited file whose fifteenth line lies far down, and files that are
// no UTF-8 after a valid start (read as GBK or UTF-16LE).
TEST(ImportIntakeTest, ByteReaderEqualsTheWholeTextSplit)
{
    QByteArray tabs;
    for (int i = 0; i < 20; ++i)
        tabs += "a\tb\t" + QByteArray::number(i) + ",x\r\n";
    QByteArray late = "date,amount\r\n";
    for (int i = 0; i < 40; ++i)
        late += "2026-03-0" + QByteArray::number(i % 9 + 1) + ",1\r\n";
    const QList<QByteArray> files = {
        QByteArray(),
        QByteArray("\xEF\xBB\xBF"),
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"),
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                   "a,b\r\n"),
        QString::fromUtf8("日期,备注,金额\r\n2026-03-03,\"a,b\",1\r\n2026-03-04,\"say \"\"hi\"\"\r\nthen\",2\r\n"
                          "2026-03-05, \"x\" ,😀é\n\n\r\r\nlast,row,")
            .toUtf8(),
        QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("一,二\r\n三,\"四\"\"\"\r\n\"未闭合,五\r\n六").toUtf8(),
        QByteArray("a,\"\"\r\n\"\",b\r\n\"x\"y,z\r\n"),
        QString::fromUtf8("\u3000\"全角\",x\r\n\uFEFF\"mark\",y\r\n\"a\"\"\r\n").toUtf8(),
        QByteArray("a\n\rb\r\r\n\n,\n,,\r\n\"\"\"\"\n \" \n"),
        QByteArray("\"a\"\"b\"\"\""),
        QByteArray("x,\"end\"\""),
        QByteArray("x,\"\r\n"),
        QByteArray("\t\"a\tb\"\t\"c\td\"\n1\t2\t3\t4\n"),
        tabs,
        late + GbkCodec::encode(QStringLiteral("人民币,1\r\n")),
        QByteArray("\xEF\xBB\xBF") + late + QByteArray("\xC8\xCB,1\r\n"),
        QByteArray("a,\"\xC8\xCB\"\r\n"),
        QByteArray("a,b\xED\xA0\x80\r\n"),
        utf16le(QStringLiteral("a,b\r\nc,d"), true),
    };
    for (const QByteArray& bytes : files) {
        DecodedCsvText whole;
        ASSERT_NO_THROW(whole = decodeSmartText(bytes)) << bytes.left(40).toStdString();
        const DecodedCsvTable table = decodeCsvTable(bytes);
        EXPECT_EQ(table.encoding, whole.encoding) << bytes.left(40).toStdString();
        EXPECT_EQ(table.rows, parseDelimitedTable(whole.text, detectCsvDelimiter(whole.text)))
            << bytes.left(40).toStdString();
    }
    EXPECT_FAILURE(decodeCsvTable(QByteArray("\xFE\xFF\0a", 4)), validation,
                   "暂不支持 UTF-16BE 编码，请另存为 UTF-8 或 GBK 格式后再导入");
}

// The cells of UTF-8 files as the byte reader gives them, written out.
TEST(ImportIntakeTest, ByteReaderCellsOfQuotesBreaksAndMarks)
{
    using Rows = QList<SheetRow>;
    const std::vector<std::pair<QByteArray, Rows>> cases = {
        {"a,\"b,c\",d", {{"a", "b,c", "d"}}},
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
        {"  \"quoted\"  ,x", {{"quoted", "x"}}},
        {"ab\"c\"d,e", {{"ab\"c\"d", "e"}}},
        {"\"x\"y\"z\",w", {{"xy\"z\"", "w"}}},
        {"\"line1\r\nline2\",z\r\nnext", {{"line1\r\nline2", "z"}, {"next"}}},
        {"a,b\r\n", {{"a", "b"}}},
        {"a,b\n", {{"a", "b"}}},
        {"a,b\r", {{"a", "b"}}},
        {"a,b,\n", {{"a", "b", ""}}},
        {"a,,\r\n,", {{"a", "", ""}, {"", ""}}},
        {"a\n\nb", {{"a"}, {""}, {"b"}}},
        {"a\n\rb", {{"a"}, {""}, {"b"}}},
        {"a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"a\rb", {{"a"}, {"b"}}},
        {"\xEF\xBB\xBF"
         "a,b",
         {{"a", "b"}}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "a, b ",
         {{"a", "b"}}},
        {"\"open,never closed\nrest", {{"open,never closed\nrest"}}},
        {"\"x\"y,\"\"", {{"xy", ""}}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"\n", {{""}}},
        {"\"\"", {{""}}},
        {"\" pad \"", {{"pad"}}},
        {"\xE3\x80\x80\"\xE5\x85\xA8\",\xE2\x80\x83x\xC2\xA0", {{"全", "x"}}},
        {"\xEF\xBB\xBF\"\xEF\xBB\xBF\"", {{""}}},
        {"\xF0\x9F\x98\x80,\"\xF0\x9F\x98\x80\"\"\"", {{"😀", "😀\""}}},
    };
    for (const auto& [bytes, rows] : cases) {
        const DecodedCsvTable table = decodeCsvTable(bytes);
        EXPECT_EQ(table.rows, SheetRows(rows)) << bytes.toStdString();
        EXPECT_EQ(table.encoding, bytes.startsWith("\xEF\xBB\xBF") ? CsvTextEncoding::utf8Bom : CsvTextEncoding::utf8)
            << bytes.toStdString();
    }
}

// Files made at random from the pieces a splitter must get right (quotes,
// delimiters of both kinds, the three line breaks, marks, white space of
// one to three bytes, characters of two to four bytes, bytes that are no
// UTF-8): the byte reader gives the rows, the encoding and the refusal of
// the whole text decoded and then split.
TEST(ImportIntakeTest, ByteReaderAgreesWithTheTextSplitOnRandomFiles)
{
    const std::vector<QByteArray> pieces = {
        "a",
        "bc",
        "12.50",
        ",",
        ",",
        "\t",
        "\"",
        "\"\"",
        "\r\n",
        "\n",
        "\r",
        " ",
        "\xE3\x80\x80",
        "\xEF\xBB\xBF",
        "\xC2\xA0",
        "\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80",
        "\xC3\xA9",
        "\xC8\xCB",
        "\xED\xA0\x80",
        "\xE4\xB8",
        "\x80",
    };
    std::mt19937 random(94);
    int utf8Files = 0;
    for (int n = 0; n < 4000; ++n) {
        QByteArray bytes = random() % 4 == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        const int length = int(random() % 24);
        // Most files stay UTF-8: the pieces that break it come seldom.
        const size_t valid = pieces.size() - 4;
        for (int k = 0; k < length; ++k)
            bytes += pieces[random() % 16 == 0 ? random() % pieces.size() : random() % valid];
        std::optional<DecodedCsvText> whole;
        std::optional<QString> refusal;
        try {
            whole = decodeSmartText(bytes);
        } catch (const Failure& f) {
            refusal = f.message();
        }
        if (!whole) {
            expectFailure([&] { decodeCsvTable(bytes); }, FailureCode::validation, *refusal);
            continue;
        }
        utf8Files += whole->encoding == CsvTextEncoding::utf8 || whole->encoding == CsvTextEncoding::utf8Bom;
        const DecodedCsvTable table = decodeCsvTable(bytes);
        ASSERT_EQ(table.encoding, whole->encoding) << bytes.toHex().toStdString();
        ASSERT_EQ(table.rows, parseDelimitedTable(whole->text, detectCsvDelimiter(whole->text)))
            << bytes.toHex().toStdString();
    }
    EXPECT_GT(utf8Files, 2000);
}

// Files large enough to be read in two halves at once give the rows of
// the whole text split: the first line break past the middle ends a row;
// lies within a quoted section (the halves' seam is not a row's start);
// lies within a section quoted by a quote after white space, or after a
// mark (no quote then); is the LF of a CR LF; is the file's last byte; is
// no line break at all (CR only). Bytes that are no UTF-8 in either half
// make the file GBK's.
TEST(ImportIntakeTest, LargeFilesReadInHalvesEqualTheWholeTextSplit)
{
    const QByteArray row = QString::fromUtf8("2026-03-05 10:00,支出,餐饮,12.50,\"午餐,加饮料\",,现金\r\n").toUtf8();
    const QByteArray half = row.repeated(int((qsizetype(48) << 10) / row.size()));
    // Rows without quotes, for a quoted section across the middle.
    const QByteArray plainHalf = QString::fromUtf8("2026-03-05 10:00,支出,餐饮,12.50,午餐,,现金\r\n")
                                     .toUtf8()
                                     .repeated(int((qsizetype(48) << 10) / row.size()));
    const QByteArray asciiHalf = QByteArray("2026-03-05 10:00,out,food,12.50,\"lunch,drink\",,cash\r\n").repeated(1000);
    const QList<QByteArray> files = {
        half + half,
        half + "\"quoted\nacross the middle\n" + plainHalf + "\"\n" + half,
        half + "x, \"quoted\n" + plainHalf + "\",y\n" + half,
        half + "\xEF\xBB\xBF\"mark\n" + plainHalf + "\",y\n" + half,
        half + "a\"b\nc\"d\n" + half,
        QByteArray(half).replace("\r\n", "\r").repeated(2) + "x\n",
        QByteArray(half).replace("\r\n", "\r").repeated(2),
        asciiHalf + asciiHalf + "\xC8\xCB,1\r\n",
        "\xC8\xCB,1\r\n" + asciiHalf + asciiHalf,
        half + "\"never closed\n" + plainHalf + plainHalf,
    };
    for (const QByteArray& bytes : files) {
        const DecodedCsvText whole = decodeSmartText(bytes);
        const DecodedCsvTable table = decodeCsvTable(bytes);
        EXPECT_EQ(table.encoding, whole.encoding) << bytes.size();
        EXPECT_EQ(table.rows, parseDelimitedTable(whole.text, detectCsvDelimiter(whole.text))) << bytes.size();
    }
}

// A row may hold as many cells as a worksheet has columns; one more cell
// refuses the file, in every encoding, in either half of a large file, and
// a line of millions of cells is refused without being read to its end.
TEST(ImportIntakeTest, RowsOfMoreCellsThanAWorksheetHoldsAreRefused)
{
    const QByteArray header = QString::fromUtf8("日期,类型,分类,金额\r\n").toUtf8();
    const auto cells = [](qsizetype n) {
        QByteArray line = QByteArray("a,").repeated(int(n));
        line.chop(1);
        return line + "\r\n";
    };
    const QByteArray widest = cells(kMaxCsvColumns);
    const QByteArray tooWide = cells(kMaxCsvColumns + 1);
    const QByteArray gbkHeader = GbkCodec::encode(QString::fromUtf8("日期,类型,分类,金额\r\n"));
    const QByteArray filler = QString::fromUtf8("2026-03-05 10:00,支出,餐饮,12.50\r\n").toUtf8().repeated(2000);

    const struct {
        const char* what;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"UTF-8, the widest row", header + widest, false},
        {"UTF-8, one cell more", header + tooWide, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + header + tooWide, true},
        {"GBK", gbkHeader + tooWide, true},
        {"UTF-16LE", utf16le(QString::fromLatin1(tooWide), true), true},
        {"a quoted comma is no cell", header + "\"" + QByteArray(",").repeated(int(kMaxCsvColumns) * 2) + "\"\r\n",
         false},
        {"in the second half of a large file", filler + filler + tooWide, true},
        {"in the first half of a large file", tooWide + filler + filler, true},
        {"the header's own line", QString::fromUtf8("日期,类型,分类,金额,").toUtf8() + cells(3000000), true},
    };
    for (const auto& c : cases) {
        if (c.refused) {
            const Failure f = failureOf([&] { (void)decodeCsvTable(c.bytes); });
            EXPECT_EQ(f.code(), FailureCode::validation) << c.what;
            EXPECT_EQ(f.message(), kTooManyCsvColumnsMessage) << c.what;
        } else {
            EXPECT_NO_THROW((void)decodeCsvTable(c.bytes)) << c.what;
        }
    }
    EXPECT_EQ(decodeCsvTable(header + widest).rows[1].size(), kMaxCsvColumns);
    EXPECT_EQ(failureOf([&] { (void)parseDelimitedTable(QString::fromLatin1(tooWide), QLatin1Char(',')); }).message(),
              kTooManyCsvColumnsMessage);
}

// The CSV fixtures and fuzz seeds read the same by the byte reader as by
// the whole text split.
TEST(ImportIntakeTest, ByteReaderAgreesWithTheTextSplitOnTheCsvFixtures)
{
    const QString source = qEnvironmentVariable("ZM_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    int files = 0;
    for (const QString& folder :
         {QStringLiteral("/tests/fixtures/import"), QStringLiteral("/fuzz/corpus/import_readers")}) {
        for (const QFileInfo& info : QDir(source + folder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files)) {
            QFile f(info.filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
            const QByteArray bytes = f.readAll();
            const DecodedCsvText whole = decodeSmartText(bytes);
            const DecodedCsvTable table = decodeCsvTable(bytes);
            EXPECT_EQ(table.encoding, whole.encoding) << info.filePath().toStdString();
            EXPECT_EQ(table.rows, parseDelimitedTable(whole.text, detectCsvDelimiter(whole.text)))
                << info.filePath().toStdString();
            EXPECT_FALSE(table.rows.isEmpty()) << info.filePath().toStdString();
            ++files;
        }
    }
    EXPECT_GE(files, 3);
}

} // namespace zm::test
