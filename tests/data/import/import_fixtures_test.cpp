// The readers against the programs that wrote the committed fixtures
// (tests/fixtures/import/make-fixtures) and against other programs' readers:
// every fixture read by us and by xlrd (and openpyxl for XLSX) gives equal
// text cells, equal numbers and equal dates in our date text.
#include "data/import/spreadsheet_decode.h"
#include "data/import/xls_reader.h"
#include "data/import/xlsx_images.h"
#include "data/import/zip_bundle.h"
#include "data/import/zip_entries.h"

#include "core/json_text.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

namespace {

QString fixturePath(const QString& name)
{
    return qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/") + name;
}

QByteArray fixture(const QString& name)
{
    QFile f(fixturePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The other reader's sheets: [{name, hidden, rows: [[{t, v}]]}].
jsontext::Json oracleSheets(const QString& reader, const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {fixturePath(QStringLiteral("oracle.py")), reader, fixturePath(name)});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return jsontext::Json::parse(p.readAllStandardOutput().toStdString());
}

using Rows = QList<SheetRow>;

// Rows without leading or trailing empty rows and without trailing empty
// cells: the readers start a sheet at different rows.
Rows trimmed(Rows rows)
{
    for (SheetRow& row : rows)
        while (!row.isEmpty() && row.back().isEmpty())
            row.removeLast();
    while (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    while (!rows.isEmpty() && rows.front().isEmpty())
        rows.removeFirst();
    return rows;
}

// Compares our text of each cell with the other reader's value.
void expectSameCells(const TableSheet& ours, const jsontext::Json& theirs, const std::string& where)
{
    Rows expectedTexts;
    std::vector<std::vector<const jsontext::Json*>> cells;
    for (const auto& row : theirs["rows"]) {
        SheetRow texts;
        std::vector<const jsontext::Json*> kept;
        for (const auto& cell : row) {
            const std::string t = cell["t"];
            texts.append(t == "empty" ? QString() : QStringLiteral("x"));
            kept.push_back(&cell);
        }
        expectedTexts.append(texts);
        cells.push_back(kept);
    }
    // Align by the first non-empty row of each side.
    qsizetype ourStart = 0;
    while (ourStart < ours.rows.size() && trimmed({ours.rows[ourStart].toList()}).isEmpty())
        ++ourStart;
    size_t theirStart = 0;
    while (theirStart < cells.size() && trimmed({expectedTexts[qsizetype(theirStart)]}).isEmpty())
        ++theirStart;
    const Rows ourRows = trimmed(ours.rows.toLists().mid(ourStart));
    size_t theirCount = cells.size();
    while (theirCount > theirStart && trimmed({expectedTexts[qsizetype(theirCount - 1)]}).isEmpty())
        --theirCount;
    ASSERT_EQ(size_t(ourRows.size()), theirCount - theirStart) << where;
    for (qsizetype r = 0; r < ourRows.size(); ++r) {
        const auto& row = cells[theirStart + size_t(r)];
        for (size_t c = 0; c < std::max(row.size(), size_t(ourRows[r].size())); ++c) {
            const QString mine = c < size_t(ourRows[r].size()) ? ourRows[r][qsizetype(c)] : QString();
            const std::string at = where + " row " + std::to_string(r) + " col " + std::to_string(c);
            if (c >= row.size()) {
                EXPECT_TRUE(mine.isEmpty()) << at;
                continue;
            }
            const jsontext::Json& cell = *row[c];
            const std::string t = cell["t"];
            if (t == "text" || t == "date") {
                EXPECT_EQ(mine, jsontext::stringOf(cell["v"]).trimmed()) << at;
            } else if (t == "num") {
                bool ok = false;
                EXPECT_EQ(mine.toDouble(&ok), cell["v"].get<double>()) << at << " " << mine.toStdString();
                EXPECT_TRUE(ok) << at;
            } else if (t == "bool") {
                EXPECT_EQ(mine, cell["v"].get<bool>() ? QStringLiteral("1") : QStringLiteral("0")) << at;
            } else {
                EXPECT_EQ(mine, QString()) << at;
            }
        }
    }
}

void expectSameWorkbook(const QString& name, const QString& reader, bool hiddenSheetsRead)
{
    const DecodedSpreadsheet ours = decodeSpreadsheetFile(fixture(name), name);
    const jsontext::Json theirs = oracleSheets(reader, name);
    std::vector<const jsontext::Json*> expected;
    for (const auto& sheet : theirs)
        if (hiddenSheetsRead || !sheet["hidden"].get<bool>())
            expected.push_back(&sheet);
    ASSERT_EQ(size_t(ours.sheets.size()), expected.size()) << name.toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ours.sheets[qsizetype(i)].name, jsontext::stringOf((*expected[i])["name"]));
        expectSameCells(ours.sheets[qsizetype(i)], *expected[i],
                        name.toStdString() + " (" + reader.toStdString() + ") sheet " + std::to_string(i));
    }
}

} // namespace

TEST(ImportFixturesTest, EveryWorkbookFixtureReadsAsOtherReadersReadIt)
{
    const std::vector<std::tuple<QString, QString, bool>> cases = {
        {"template_openpyxl.xlsx", "openpyxl", true}, {"template_openpyxl.xlsx", "xlrd", true},
        {"pictures_exceljs.xlsx", "openpyxl", true},  {"pictures_exceljs.xlsx", "xlrd", true},
        {"remarks_xlwt.xls", "xlrd", false},          {"small_sheetjs.xls", "xlrd", false},
        {"remarks_libreoffice.xls", "xlrd", false},   {"remarks_libreoffice.xlsx", "openpyxl", true},
        {"remarks_libreoffice.xlsx", "xlrd", true},   {"template_libreoffice.xlsx", "openpyxl", true},
    };
    for (const auto& [name, reader, hidden] : cases)
        expectSameWorkbook(name, reader, hidden);
}

TEST(ImportFixturesTest, WhatTheWritersPutWhereTheReadersLook)
{
    // openpyxl: the hidden sheet is read in XLSX, the third sheet starts at its first row.
    const DecodedSpreadsheet xlsx = decodeSpreadsheetFile(fixture("template_openpyxl.xlsx"), "t.xlsx");
    ASSERT_EQ(xlsx.sheets.size(), 3);
    EXPECT_EQ(xlsx.sheets[1].name, QStringLiteral("隐藏"));
    EXPECT_EQ(xlsx.sheets[0].rows[1],
              (SheetRow{"2026-03-15 12:30:00", "支出", "35", "现金", "账户2", "午餐 & 咖啡", "1.5"}));
    EXPECT_EQ(xlsx.sheets[0].rows[3][0], QStringLiteral("1900-02-28 00:00:00"));
    EXPECT_EQ(xlsx.sheets[2].rows[0], (SheetRow{"", "", "late start"}));
    // LibreOffice saves "账户2" as two runs (CJK and Latin fonts).
    const DecodedSpreadsheet lo = decodeSpreadsheetFile(fixture("template_libreoffice.xlsx"), "t.xlsx");
    EXPECT_EQ(lo.sheets[0].rows[1],
              (SheetRow{"2026-03-15 12:30:00", "支出", "35", "现金", "账户2", "午餐 & 咖啡", "1.5"}));
    EXPECT_EQ(lo.sheets[0].rows[2][2], QStringLiteral("8000"));
    // xlwt: 2,000 remarks over CONTINUE records; the hidden sheet is skipped in XLS.
    const DecodedSpreadsheet xls = decodeSpreadsheetFile(fixture("remarks_xlwt.xls"), "r.xls");
    ASSERT_EQ(xls.sheets.size(), 2);
    EXPECT_EQ(xls.sheets[0].rows.size(), 2001);
    EXPECT_EQ(xls.sheets[1].index, 2);
    EXPECT_EQ(xls.sheets[1].name, QStringLiteral("最后"));
    // SheetJS: a workbook stream of the mini stream.
    EXPECT_LT(extractOle2WorkbookStream(fixture("small_sheetjs.xls")).size(), 4096);
    // exceljs: green anchored first at column 8, red later at column 7.
    const SheetImages images = extractXlsxEmbeddedImagesBySheetAndRow(fixture("pictures_exceljs.xlsx"));
    ASSERT_TRUE(images.contains(1));
    const QByteArray red = fixture("red.png");
    const QByteArray green = fixture("green.png");
    EXPECT_EQ(images[1].value(1), (QList<QByteArray>{red, green}));
    EXPECT_EQ(images[1].value(3).size(), 9);
    // Info-ZIP: a bundle with a GBK copy of the bill, pictures and macOS metadata.
    const ZipSpreadsheetBundle bundle = extractZipSpreadsheetBundle(fixture("bundle_infozip.zip"));
    EXPECT_EQ(bundle.extension, QStringLiteral("csv"));
    EXPECT_TRUE(bundle.fileName.startsWith(QStringLiteral("账单/bill")));
    EXPECT_EQ(bundle.resolveImage(QStringLiteral("pics/a.png")), red);
    EXPECT_EQ(bundle.fileName, QStringLiteral("账单/bill.csv")); // the larger of the two
    const ZipEntryMap entries = readZipEntries(fixture("bundle_infozip.zip"), QStringLiteral(".zip"));
    const DecodedSpreadsheet utf8 = decodeSpreadsheetFile(bundle.bytes, bundle.fileName);
    const DecodedSpreadsheet gbk =
        decodeSpreadsheetFile(*entries.find(QStringLiteral("账单/bill-gbk.csv")), "bill-gbk.csv");
    EXPECT_EQ(gbk.encoding, CsvTextEncoding::gbk);
    EXPECT_EQ(utf8.encoding, CsvTextEncoding::utf8);
    EXPECT_EQ(gbk.sheets[0].rows, utf8.sheets[0].rows);
}

} // namespace zm::test
