// The end-to-end check of the export with the programs users open it in:
// a ledger built through the services is exported; LibreOffice converts the
// UTF-8 file to XLSX and XLS; xlrd reads the formula-like remark back as
// the text "'=1+1" (not the number 2); our readers read both conversions to
// the rows of the CSV (amounts compared in minor units); the GBK export is
// iconv's GBK of the UTF-8 one. LibreOffice is not part of CI: without
// `soffice` the case is skipped; `make peers-check` installs it and runs it.
#include "data/import/csv_excel_service.h"
#include "data/import/spreadsheet_decode.h"

#include "core/json_text.h"
#include "core/money.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;
namespace {

QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(180000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The cell as the comparison sees it: an amount in minor units where the
// text is a decimal number, else the text.
QString comparable(const QString& text)
{
    try {
        return bigIntText(Money::parse(text).units());
    } catch (const Failure&) {
        return text;
    }
}

QList<QStringList> comparableRows(QList<SheetRow> rows)
{
    QList<QStringList> out;
    for (SheetRow& row : rows) {
        while (!row.isEmpty() && row.back().isEmpty())
            row.removeLast();
        QStringList cells;
        for (const QString& cell : row)
            cells.append(comparable(cell));
        out.append(cells);
    }
    return out;
}

} // namespace

TEST(ImportPeersTest, LibreOfficeConversionsOfTheExportReadBackAsItsRows)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (make peers-check installs it)";
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    db::DatabaseOptions options;
    options.clock = [] { return localMs(2026, 3, 3, 9, 5, 7); };
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("ledger.db")), options);
    buildLedger(database, [](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 bank = b.account(QStringLiteral("银行卡"), 100000);
        const qint64 t0 = localMs(2026, 3, 1, 8, 0);
        b.expense(cash, 3580, t0, {.remark = QStringLiteral("a,b")});
        b.expense(cash, 1200, t0 + 60000, {.remark = QStringLiteral("say \"hi\"")});
        b.income(bank, 800000, t0 + 120000, {.remark = QStringLiteral("two\nlines")});
        b.expense(cash, 100, t0 + 180000, {.remark = QStringLiteral("=1+1")});
        b.transfer(cash, bank, 10000, t0 + 240000, 150, {.remark = QStringLiteral("sender")});
        ledger::RecordDraft d;
        d.type = ledger::RecordType::transfer;
        d.money = Money::minor(20000);
        d.bookId = ledger::kDefaultBookId;
        d.recordTime = t0 + 300000;
        d.fromAssetId = cash;
        d.toAssetId = bank;
        d.fee = Money::minor(300);
        d.feeFromTarget = true;
        b.record(d);
        ledger::RecordDraft usd;
        usd.type = ledger::RecordType::expense;
        usd.money = Money::minor(7200);
        usd.bookId = ledger::kDefaultBookId;
        usd.recordTime = t0 + 360000;
        usd.categoryId = b.firstCategory();
        usd.assetId = cash;
        ledger::CurrencySnapshot s;
        s.sourceCurrency = QStringLiteral("USD");
        s.sourceMinor = 1000;
        usd.extra.setCurrency(s);
        b.record(usd);
    });
    CsvExcelService service(database);
    const QByteArray utf8 = await(service.exportCsv({})).bytes;
    const QByteArray gbk = await(service.exportCsv({.utf8WithBom = false})).bytes;
    await(database->close());
    EXPECT_EQ(gbk, run(QStringLiteral("iconv"), {"-f", "UTF-8", "-t", "GBK"}, utf8.mid(3)));

    const QString csvPath = dir.file(QStringLiteral("export.csv"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(utf8);
    csv.close();
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("lo-profile"));
    for (const QString& target : {QStringLiteral("xlsx"), QStringLiteral("xls:MS Excel 97")})
        run(soffice,
            {profile, "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", target, "--outdir", dir.path(),
             csvPath});

    const QList<QStringList> expected =
        comparableRows(decodeSpreadsheetFile(utf8, QStringLiteral("export.csv")).sheets.front().rows.toLists());
    ASSERT_EQ(expected.size(), 9); // the header, seven records and one fee row
    for (const QString& name : {QStringLiteral("export.xlsx"), QStringLiteral("export.xls")}) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const DecodedSpreadsheet converted = decodeSpreadsheetFile(f.readAll(), name);
        EXPECT_EQ(comparableRows(converted.sheets.front().rows.toLists()), expected) << name.toStdString();
        const jsontext::Json xlrd = jsontext::Json::parse(
            run(QStringLiteral("/usr/bin/python3"),
                {qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/oracle.py"), "xlrd",
                 dir.file(name)})
                .toStdString());
        bool found = false;
        for (const auto& row : xlrd[0]["rows"])
            for (const auto& cell : row)
                if (cell["t"] == "text" && cell["v"] == "'=1+1")
                    found = true;
        EXPECT_TRUE(found) << name.toStdString() << " has no text cell '=1+1";
    }
}

} // namespace zm::test
