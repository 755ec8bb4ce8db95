// The CSV export on a real ledger file built through the services: the
// exact bytes of a row, fees the sender or the receiver bears, currencies
// with and without the "币种" column, bounds, encodings and the file name.
#include "data/import/csv_excel_service.h"

#include "domain/import/import_intake.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;
namespace {

class CsvExportTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    qint64 now = localMs(2026, 3, 3, 9, 5, 7);
    std::shared_ptr<db::AppDatabase> database = open();
    CsvExcelService service{database};

    ~CsvExportTest() override { await(database->close()); }

    std::shared_ptr<db::AppDatabase> open()
    {
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return db::openDatabaseFile(dir.file(QStringLiteral("export.db")), options);
    }

    void exec(const QString& sql, db::SqlArgs args = {})
    {
        await(database->write([sql, args](db::Connection& c) {
            c.execute(sql, args);
            return 0;
        }));
    }

    CsvExportResult exportWith(CsvExportOptions options) { return await(service.exportCsv(options)); }

    // The data rows of an export, read back with the import's own CSV rules.
    QList<SheetRow> rowsOf(const CsvExportOptions& options)
    {
        const CsvExportResult result = exportWith(options);
        const DecodedCsvText text = decodeSmartText(result.bytes);
        QList<SheetRow> rows = parseDelimitedTable(text.text, QChar(u',')).toLists();
        rows.removeFirst();
        return rows;
    }
};

TEST_F(CsvExportTest, AnExpenseRowIsExact)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        const qint64 food = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
        const qint64 lunch =
            b.category(ledger::kDefaultBookId, QStringLiteral("午餐"), catalog::CategoryType::expense, food);
        ledger::RecordDraft d;
        d.type = ledger::RecordType::expense;
        d.money = Money::minor(3580);
        d.bookId = ledger::kDefaultBookId;
        d.recordTime = localMs(2026, 3, 3, 9, 5, 7);
        d.categoryId = lunch;
        d.assetId = cash;
        d.remark = QStringLiteral("a,b");
        d.discount = Money::minor(200);
        d.tagIds = {b.tag(QStringLiteral("日常"))};
        b.record(d);
    });
    const CsvExportResult result = exportWith({});
    EXPECT_EQ(result.rowCount, 1);
    EXPECT_EQ(result.fileName, QStringLiteral("Zorvelmoor_export_2026-03-03-090507.csv"));
    EXPECT_EQ(
        result.bytes,
        QByteArray("\xEF\xBB\xBF")
            + QStringLiteral(
                  "日期,类型,账本,一级分类,二级分类,金额,币种,账户,账户2,备注,标签,手续费,优惠,不计预算,不计收支\r\n"
                  "2026-03-03 09:05:07,支出,日常账本,餐饮,午餐,35.80,CNY,现金,,\"a,b\",日常,,2.00,,\r\n")
                  .toUtf8());
    EXPECT_EQ(exportWith({.startMs = now + 1}).rowCount, 0);
    EXPECT_EQ(exportWith({.startMs = now, .endMs = now}).rowCount, 1);
    EXPECT_EQ(exportWith({.bookId = -1}).rowCount, 1);
    EXPECT_EQ(exportWith({.bookId = 999}).rowCount, 0);
    EXPECT_EQ(exportWith({.bookId = 999}).bytes.count("\r\n"), 1);
    EXPECT_FAILURE(exportWith({.startMs = now, .endMs = now - 1}), validation, "开始时间不能晚于结束时间");
}

// A record's tags are written in the order they were given, whatever
// their ids; records outside the export leave no tags behind.
TEST_F(CsvExportTest, TagsKeepTheirOrderPerRecord)
{
    const QStringList names = {"戊", "甲", "丁", "乙", "丙"};
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        const qint64 food = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
        QStringList ids;
        for (const QString& name : names)
            ids.append(b.tag(name));
        for (int i = 0; i < 3; ++i) {
            ledger::RecordDraft d;
            d.type = ledger::RecordType::expense;
            d.money = Money::minor(100 + i);
            d.bookId = ledger::kDefaultBookId;
            d.recordTime = now - i * 60000;
            d.assetId = cash;
            d.categoryId = food;
            d.tagIds = i == 1 ? QStringList{ids[3], ids[0]} : ids;
            b.record(d);
        }
    });
    const QList<SheetRow> rows = rowsOf({});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][10], names.join(QLatin1Char(',')));
    EXPECT_EQ(rows[1][10], QStringLiteral("乙,戊"));
    EXPECT_EQ(rows[2][10], names.join(QLatin1Char(',')));
    const QList<SheetRow> one = rowsOf({.startMs = now - 60000, .endMs = now - 60000});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0][10], QStringLiteral("乙,戊"));
}

TEST_F(CsvExportTest, TransferFeesFoldOrGetRowsOfTheirOwn)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 bank = b.account(QStringLiteral("银行卡"), 100000);
        b.transfer(cash, bank, 10000, localMs(2026, 3, 1, 10, 0), 150, {.remark = QStringLiteral("sender pays")});
        ledger::RecordDraft d;
        d.type = ledger::RecordType::transfer;
        d.money = Money::minor(20000);
        d.bookId = ledger::kDefaultBookId;
        d.recordTime = localMs(2026, 3, 2, 10, 0);
        d.fromAssetId = cash;
        d.toAssetId = bank;
        d.fee = Money::minor(300);
        d.feeFromTarget = true;
        d.remark = QStringLiteral("receiver pays");
        b.record(d);
        b.expense(cash, 500, localMs(2026, 3, 2, 8, 0), {.remark = QStringLiteral("  lead")});
    });
    // A record whose category is gone (the editor always sets one).
    exec(QStringLiteral("UPDATE record SET record_cat_id = -1 WHERE type = 0 AND remark = '  lead'"));
    const CsvExportResult result = exportWith({});
    EXPECT_EQ(result.rowCount, 4);
    const QList<SheetRow> rows = rowsOf({});
    ASSERT_EQ(rows.size(), 4);
    // Newest first; the receiver's fee row right before its transfer.
    EXPECT_EQ(rows[0][1], QStringLiteral("支出"));
    EXPECT_EQ(rows[0][3], QStringLiteral("手续费"));
    EXPECT_EQ(rows[0][5], QStringLiteral("3.00"));
    EXPECT_EQ(rows[0][7], QStringLiteral("银行卡"));
    EXPECT_EQ(rows[0][9], QStringLiteral("receiver pays"));
    EXPECT_EQ(rows[1][1], QStringLiteral("转账"));
    EXPECT_EQ(rows[1][8], QStringLiteral("银行卡"));
    EXPECT_EQ(rows[1][11], QString());
    EXPECT_EQ(rows[2][3], QStringLiteral("其他"));
    EXPECT_EQ(rows[2][9], QStringLiteral("lead")); // the import trims; the bytes keep the spaces
    EXPECT_TRUE(result.bytes.contains(",  lead,"));
    EXPECT_EQ(rows[3][1], QStringLiteral("转账"));
    EXPECT_EQ(rows[3][3], QString());
    EXPECT_EQ(rows[3][11], QStringLiteral("1.50"));
}

// On a ledger with a record of every type, the export writes the expenses,
// incomes and transfers (and the transfers' fees), and the count of what it
// leaves out names every other type once; the scope bounds both alike.
TEST_F(CsvExportTest, WhatTheExportLeavesOutIsCountedByType)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 bank = b.account(QStringLiteral("银行卡"), 100000);
        b.expense(cash, 500, localMs(2026, 3, 2, 8, 0));
        // A transfer with a fee the sender bears: one row, the fee in it.
        b.transfer(cash, bank, 10000, localMs(2026, 3, 1, 10, 0), 150);
    });
    const qint64 book = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    // One record of every other type (written as stored: the counts only
    // read the type, the book and the time), a fee of no exported transfer,
    // and records outside the scope.
    for (int type = 1; type <= 17; ++type) {
        if (type == 2)
            continue;
        exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id) "
                            "VALUES (?1, ?2, 100, ?3, 1)"),
             {QStringLiteral("t%1").arg(type), qint64(type), localMs(2026, 3, 5)});
    }
    exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id) VALUES "
                        "('early', 3, 100, ?1, 1), ('elsewhere', 3, 100, ?2, ?3)"),
         {localMs(2026, 1, 5), localMs(2026, 3, 5), book});
    const auto kinds = [this](const ExportScope& scope) {
        return await(
            database->read([scope](db::Connection& c) { return CsvExcelService::unexportedRecordsIn(c, scope); }));
    };
    using T = ledger::RecordType;
    const ExportScope march{1, localMs(2026, 3, 1), localMs(2026, 3, 31, 23, 59, 59)};
    QList<UnexportedKind> expected;
    for (int type = 3; type <= 17; ++type)
        expected.append(UnexportedKind{T(type), 1}); // the fee: the one of no exported transfer
    EXPECT_EQ(kinds(march), expected);
    EXPECT_EQ(exportWith({.bookId = 1, .startMs = march.startMs, .endMs = march.endMs}).rowCount, 3);

    // Every book and every time: the early record and the other book's too.
    QList<UnexportedKind> all = expected;
    all[0].count = 3;
    EXPECT_EQ(kinds(ExportScope{}), all);
    EXPECT_EQ(exportWith({}).rowCount, 3); // the expense, the transfer, the income
    // The day of the transfer: its fee is in the file.
    EXPECT_TRUE(kinds(ExportScope{-1, localMs(2026, 3, 1), localMs(2026, 3, 1, 23, 59, 59)}).isEmpty());
    EXPECT_TRUE(unexportedRecordsText(kinds(march))
                    .startsWith(QStringLiteral("所选范围内另有 15 条账单不会导出（报销 1 条、")));
    EXPECT_TRUE(unexportedRecordsText(kinds(march)).contains(QStringLiteral("备份")));
    EXPECT_EQ(unexportedRecordsText({}), QString());
}

TEST_F(CsvExportTest, CurrenciesWithAndWithoutTheCurrencyColumn)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        const qint64 cash = b.account(QStringLiteral("现金"));
        ledger::RecordDraft d;
        d.type = ledger::RecordType::expense;
        d.money = Money::minor(7200);
        d.bookId = ledger::kDefaultBookId;
        d.recordTime = localMs(2026, 3, 1, 12, 0);
        d.categoryId = b.firstCategory();
        d.assetId = cash;
        ledger::CurrencySnapshot s;
        s.sourceCurrency = QStringLiteral("USD");
        s.sourceMinor = 1000;
        s.accountCurrency = QStringLiteral("CNY");
        s.accountMinor = 7200;
        d.extra.setCurrency(s);
        b.record(d);
    });
    const QList<SheetRow> with = rowsOf({});
    ASSERT_EQ(with.size(), 1);
    EXPECT_EQ(with[0][5], QStringLiteral("10.00"));
    EXPECT_EQ(with[0][6], QStringLiteral("USD"));
    const QList<SheetRow> without = rowsOf({.includeCurrency = false});
    ASSERT_EQ(without.size(), 1);
    EXPECT_EQ(without[0].size(), 14);
    EXPECT_EQ(without[0][5], QStringLiteral("72.00"));
}

TEST_F(CsvExportTest, AMissingRateFailsTheExportWithoutTheCurrencyColumn)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        b.currency(QStringLiteral("EUR"), QStringLiteral("0.13"));
        const qint64 cash = b.account(QStringLiteral("现金"));
        ledger::RecordDraft d;
        d.type = ledger::RecordType::expense;
        d.money = Money::minor(7700);
        d.bookId = ledger::kDefaultBookId;
        d.recordTime = localMs(2026, 3, 1, 12, 0);
        d.categoryId = b.firstCategory();
        d.assetId = cash;
        d.remark = QStringLiteral("=1+1");
        ledger::CurrencySnapshot s;
        s.sourceCurrency = QStringLiteral("EUR");
        s.sourceMinor = 1000;
        d.extra.setCurrency(s);
        b.record(d);
    });
    // A stored snapshot without the account amount (as older records have)
    // and no EUR rate any more: the amount cannot be told in yuan.
    exec(QStringLiteral("UPDATE record SET extra_info = '{\"curr\":{\"sc\":\"EUR\",\"sm\":\"1000\",\"ac\":\"USD\"}}'"));
    exec(QStringLiteral("DELETE FROM currency WHERE code = 'EUR'"));
    EXPECT_FAILURE(exportWith({.includeCurrency = false}), validation, "请先设置 EUR 的有效汇率");
    // The layout with the currency column needs no rate; the remark is guarded.
    const CsvExportResult result = exportWith({});
    EXPECT_TRUE(result.bytes.contains(",'=1+1,")) << result.bytes.toStdString();
    EXPECT_TRUE(result.bytes.contains(",10.00,EUR,"));
}

TEST_F(CsvExportTest, GbkExportWritesQuestionMarksAndMatchesTheUtf8Text)
{
    buildLedger(database, [&](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        b.expense(cash, 100, localMs(2026, 3, 1, 12, 0), {.remark = QString::fromUtf8("好😀\"q\"\nline")});
    });
    // A negative amount, as a refund-like correction stores it.
    exec(QStringLiteral("UPDATE record SET money_minor = -100"));
    const QByteArray utf8 = exportWith({}).bytes;
    const QByteArray gbk = exportWith({.utf8WithBom = false}).bytes;
    EXPECT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(utf8.contains(",-1.00,"));
    EXPECT_TRUE(utf8.contains("\"\xE5\xA5\xBD\xF0\x9F\x98\x80\"\"q\"\"\nline\""));
    EXPECT_TRUE(gbk.contains("\"\xBA\xC3?\"\"q\"\"\nline\""));
    EXPECT_EQ(decodeSmartText(gbk).text,
              decodeSmartText(utf8).text.replace(QString::fromUtf8("😀"), QStringLiteral("?")));
}

} // namespace
} // namespace zm::test
