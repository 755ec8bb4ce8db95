/*
 * Pins the CSV export from record fields to file bytes: buildCsvExportRows turns inputs into a
 * header and text rows, and encodeCsvBytes quotes and encodes them. Quoting for CSV and guarding
 * against spreadsheet formulas are separate steps, tested apart and then together with the
 * import's parser. The direct writer encodeCsvExportBytes is held to the same bytes as the
 * two-step path, so a change to one must be made in the other. Times are formatted in the
 * process's local zone, which some tests switch through ScopedTimeZone before computing any
 * instant.
 */
#include "domain/import/csv_export_rules.h"

#include "core/decimal.h"
#include "domain/import/import_intake.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

namespace {

// The base row that the tests copy and then alter. It carries details that must be normalised on
// the way out: a padded lower-case currency, a remark with a comma, and amounts in minor units, so
// 3580 is written as 35.80. Its time is built in local time, so the printed text is the same in
// whatever zone the tests run.
CsvExportRowInput lunch()
{
    CsvExportRowInput in;
    in.recordTime = localMs(2026, 3, 3, 9, 5, 7);
    in.type = ledger::RecordType::expense;
    in.bookName = QStringLiteral("日常账本");
    in.amountMinor = 3580;
    in.categoryName = QStringLiteral("餐饮");
    in.subCategoryName = QStringLiteral("午餐");
    in.currency = QStringLiteral(" cny ");
    in.accountName = QStringLiteral("现金");
    in.remark = QStringLiteral("a,b");
    in.tags = {QStringLiteral("日常")};
    in.discountMinor = BigInt(200);
    return in;
}

} // namespace

// Row 0 is the header and the data starts at row 1. Dropping the currency column takes the width
// from 15 to 14 and moves the later columns one to the left, so the account name is found at index
// 6 instead of 7.
TEST(CsvExportRulesTest, HeaderAndOneExpenseRowAreExact)
{
    const QByteArray bytes = encodeCsvBytes(buildCsvExportRows({lunch()}, true));
    EXPECT_EQ(
        bytes,
        QByteArray("\xEF\xBB\xBF")
            + QStringLiteral(
                  "日期,类型,账本,一级分类,二级分类,金额,币种,账户,账户2,备注,标签,手续费,优惠,不计预算,不计收支\r\n"
                  "2026-03-03 09:05:07,支出,日常账本,餐饮,午餐,35.80,CNY,现金,,\"a,b\",日常,,2.00,,\r\n")
                  .toUtf8());
    const auto withoutCurrency = buildCsvExportRows({lunch()}, false);
    EXPECT_EQ(withoutCurrency[0].size(), 14);
    EXPECT_FALSE(withoutCurrency[0].contains(QStringLiteral("币种")));
    EXPECT_EQ(withoutCurrency[1][6], QStringLiteral("现金"));
}

// Some input fields count for certain types alone. The transfer loses the categories inherited
// from lunch() but writes its second account and its fee; the income row ignores both of those
// although they are set. A zero discount is left blank rather than written as 0.00, and an empty
// currency becomes CNY.
TEST(CsvExportRulesTest, TransfersFeesFlagsAndTypeNames)
{
    CsvExportRowInput transfer = lunch();
    transfer.type = ledger::RecordType::transfer;
    transfer.toAccountName = QStringLiteral("银行卡");
    transfer.feeMinor = 150;
    transfer.discountMinor = BigInt(0);
    transfer.currency.clear();
    transfer.excludeBudget = true;
    transfer.excludeExIn = true;
    transfer.tags = {QStringLiteral("a"), QStringLiteral("b")};
    const QStringList row = buildCsvExportRows({transfer}, true)[1];
    EXPECT_EQ(row,
              (QStringList{"2026-03-03 09:05:07", "转账", "日常账本", "", "", "35.80", "CNY", "现金", "银行卡", "a,b",
                           "a,b", "1.50", "", "1", "1"}));
    CsvExportRowInput income = lunch();
    income.type = ledger::RecordType::income;
    income.toAccountName = QStringLiteral("ignored");
    income.feeMinor = 99;
    income.amountMinor = -5;
    const QStringList incomeRow = buildCsvExportRows({income}, false)[1];
    EXPECT_EQ(incomeRow[1], QStringLiteral("收入"));
    EXPECT_EQ(incomeRow[5], QStringLiteral("-0.05"));
    EXPECT_EQ(incomeRow[7], QString());
    EXPECT_EQ(incomeRow[10], QString());
    CsvExportRowInput odd = lunch();
    // A type outside the known values is exported under the expense name instead of failing.
    odd.type = ledger::RecordType(99);
    EXPECT_EQ(buildCsvExportRows({odd}, true)[1][1], QStringLiteral("支出"));
}

// Commas, quotes and either line-break character force quoting, and inner quotes are doubled.
// Leading spaces do not. Rows may differ in length and are not padded.
TEST(CsvExportRulesTest, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"plain", "plain"},
        {"  lead", "  lead"},
        {"a,b", "\"a,b\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"", ""},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(escapeCsvField(text), written) << text.toStdString();
    EXPECT_EQ(encodeCsvText({{"a", "b"}, {"c"}}), QStringLiteral("a,b\r\nc\r\n"));
}

// The guard looks at the first character, or at the one after a leading apostrophe. That second
// rule makes it reversible: '=x gains another apostrophe, so removing one gives back the original,
// while 'plain is left alone in both directions.
TEST(CsvExportRulesTest, FormulaLikeTextGetsAnApostropheThatTheImportRemoves)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"=1+1", "'=1+1"},
        {"+86 phone", "'+86 phone"},
        {"-3 off", "'-3 off"},
        {"@sum", "'@sum"},
        {"\tx", "'\tx"},
        {"\rx", "'\rx"},
        {"'=x", "''=x"},
        {"'plain", "'plain"},
        {"a=b", "a=b"},
        {"", ""},
        {"'", "'"},
    };
    for (const auto& [text, guarded] : cases) {
        EXPECT_EQ(guardCsvFormulaText(text), guarded) << text.toStdString();
        EXPECT_EQ(restoreCsvFormulaText(guardCsvFormulaText(text)), text) << text.toStdString();
    }
    CsvExportRowInput in = lunch();
    in.remark = QStringLiteral("=1+1");
    // A negative amount also starts with a minus sign but is written unguarded, so that it still
    // reads as a number.
    in.amountMinor = -100;
    in.bookName = QStringLiteral("@book");
    in.tags = {QStringLiteral("-t")};
    const QStringList row = buildCsvExportRows({in}, true)[1];
    EXPECT_EQ(row[9], QStringLiteral("'=1+1"));
    EXPECT_EQ(row[5], QStringLiteral("-1.00"));
    EXPECT_EQ(row[2], QStringLiteral("'@book"));
    EXPECT_EQ(row[10], QStringLiteral("'-t"));
    // Read back as CSV, the cells are the guarded texts.
    const QString text = encodeCsvText(buildCsvExportRows({in}, true));
    // Parsing undoes the quoting but not the guard; restoreCsvFormulaText is a separate step for
    // the reader.
    EXPECT_EQ(parseDelimitedTable(text, QChar(u','))[1], row);
}

// The false argument selects GBK, which is written without a byte order mark. The bytes BA C3 are
// the first character of the remark, and the emoji, which GBK cannot represent, becomes a question
// mark instead of failing the export.
TEST(CsvExportRulesTest, GbkBytesWriteQuestionMarksForEmoji)
{
    CsvExportRowInput in = lunch();
    in.remark = QString::fromUtf8("好😀");
    const QByteArray gbk = encodeCsvBytes(buildCsvExportRows({in}, true), false);
    EXPECT_FALSE(gbk.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(gbk.contains(QByteArray("\xBA\xC3?")));
    EXPECT_TRUE(gbk.endsWith("\r\n"));
}

// The rows' times, newest first as the export writes them, equal the local
// time QDateTime gives for each instant, through the days when the clock
// jumps forward or back and a midnight that does not exist.
TEST(CsvExportRulesTest, RowTimesFollowLocalClockChanges)
{
    const struct {
        const char* zone;
        QDate day;
    } days[] = {
        {"America/New_York", QDate(2026, 3, 8)},
        {"America/New_York", QDate(2026, 11, 1)},
        {"America/Havana", QDate(2026, 3, 8)},
        {"Asia/Shanghai", QDate(2026, 6, 1)},
    };
    for (const auto& d : days) {
        // Must stand before the two QDateTime values below, since they read the process's current
        // local zone.
        ScopedTimeZone zone(d.zone);
        const qint64 from = QDateTime(d.day.addDays(-1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
        const qint64 to = QDateTime(d.day.addDays(1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
        QList<CsvExportRowInput> inputs;
        // The step of 421333 ms is not a whole number of seconds or minutes, so the rows land on
        // varying seconds and milliseconds. Noon to noon around the day gives roughly 400 rows on
        // both sides of the change.
        for (qint64 ms = to; ms >= from; ms -= 7 * 60 * 1000 + 1333) {
            CsvExportRowInput in;
            in.recordTime = ms;
            inputs.append(in);
        }
        const QList<QStringList> rows = buildCsvExportRows(inputs, false);
        ASSERT_EQ(rows.size(), inputs.size() + 1);
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(inputs[i].recordTime, Qt::LocalTime);
            EXPECT_EQ(rows[i + 1].front(), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << d.zone << " " << inputs[i].recordTime;
        }
    }
}

// The export's row-by-row writer gives the bytes of the rows built first
// and encoded after, in both encodings and both layouts.
TEST(CsvExportRulesTest, RowByRowWriterEqualsBuiltRowsEncoded)
{
    CsvExportRowInput quoted = lunch();
    quoted.remark = QString::fromUtf8("say \"hi\"\nthen, =go 😀");
    quoted.tags = {QStringLiteral("-a"), QStringLiteral("b,c")};
    CsvExportRowInput transfer = lunch();
    transfer.type = ledger::RecordType::transfer;
    transfer.toAccountName = QStringLiteral("银行卡");
    transfer.feeMinor = 150;
    transfer.excludeBudget = true;
    // Has no field set but its time, so it covers the defaults in both writers.
    CsvExportRowInput empty;
    empty.recordTime = lunch().recordTime - 86400000;
    // Amounts of every sign and size (one past 64 bits), guarded names,
    // a currency in lower case with spaces, tags after an empty one.
    CsvExportRowInput odd = lunch();
    odd.amountMinor = -5;
    odd.bookName = QStringLiteral("+账本");
    odd.categoryName = QStringLiteral("@类");
    odd.accountName = QStringLiteral("'-现金");
    odd.currency = QStringLiteral(" usd ");
    odd.tags = {QString(), QStringLiteral("=x")};
    odd.discountMinor = 7;
    odd.excludeExIn = true;
    CsvExportRowInput huge = lunch();
    huge.amountMinor = parseBigInt(std::string_view("-123456789012345678901234")).value();
    huge.discountMinor = parseBigInt(std::string_view("99999999999999999999")).value();
    CsvExportRowInput zero = lunch();
    zero.amountMinor = 0;
    zero.currency = QStringLiteral("a,b");
    zero.tags = {QStringLiteral("\t制表")};
    // The empty list checks that the two paths also agree when there are no records.
    const QList<QList<CsvExportRowInput>> inputs = {
        {}, {lunch()}, {quoted, transfer, empty, lunch()}, {odd, huge, zero}};
    for (const QList<CsvExportRowInput>& list : inputs) {
        for (const bool currency : {true, false}) {
            // The emoji in the quoted row makes the GBK pass cover character replacement in the
            // direct writer too.
            for (const bool utf8 : {true, false})
                EXPECT_EQ(encodeCsvExportBytes(list, currency, utf8),
                          encodeCsvBytes(buildCsvExportRows(list, currency), utf8))
                    << list.size() << currency << utf8;
        }
    }
}

// The file name takes the same local time without colons, so 09:05:07 becomes 090507.
TEST(CsvExportRulesTest, TimestampsAndFileNameAreLocalAndZeroPadded)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const qint64 ms = localMs(2026, 3, 3, 9, 5, 7);
    EXPECT_EQ(formatExportTimestamp(ms), QStringLiteral("2026-03-03 09:05:07"));
    EXPECT_EQ(exportFileName(ms), QStringLiteral("Zorvelmoor_export_2026-03-03-090507.csv"));
    // Nested inside the Shanghai scope; the objects are destroyed in reverse order, so this one
    // ends before the outer one.
    ScopedTimeZone york("America/New_York");
    // 2026-03-08 03:30 local, just after the spring change.
    const qint64 afterChange = localMs(2026, 3, 8, 3, 30, 0);
    EXPECT_EQ(formatExportTimestamp(afterChange), QStringLiteral("2026-03-08 03:30:00"));
}

} // namespace zm::test
