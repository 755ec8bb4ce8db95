/*
 * Runs spreadsheet text through analyzeSpreadsheetImport and checks what comes out: valid rows,
 * failed rows with their sheet, row and message, blank rows, missing accounts and cut remarks.
 * Most tests join a known header with data lines, parse them into a sheet with sheetOf and wrap it
 * in a book through analyse; those on several sheets or on pictures build the book themselves. The
 * account list and the auto-create flag decide whether a transfer's names are accepted. Times are
 * read as local time, so tests that compare them fix the zone first.
 */
#include "domain/import/import_analysis.h"

#include "domain/import/import_intake.h"
#include "domain/import/sheet_recognition.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::test {
using namespace zm::imports;

namespace {

// A sheet from CSV lines.
TableSheet sheetOf(const QString& csv, int index = 1)
{
    // The index is what a failed row reports as its sheet, so a book of several sheets needs a
    // different one for each.
    return TableSheet{index, QStringLiteral("Sheet%1").arg(index), parseDelimitedTable(csv, QLatin1Char(','))};
}

DecodedSpreadsheet bookOf(QList<TableSheet> sheets) { return DecodedSpreadsheet{std::move(sheets), std::nullopt}; }

SpreadsheetImportAnalysis analyse(const QString& csv, bool autoCreate = false, QList<ImportAccountRef> accounts = {})
{
    return analyzeSpreadsheetImport(autoCreate, accounts, bookOf({sheetOf(csv)}));
}

// The header line alone tells the analysis which layout it has, so these strings must match the
// recognised headers. The second adds a picture column to the first.
const QString kV1 = QStringLiteral("日期,类型,分类,金额,账户,账户2,备注\n");
const QString kV2 = QStringLiteral("日期,类型,分类,金额,账户,账户2,备注,账单图片\n");
const QString kV3 = templateV3Header().join(QLatin1Char(',')) + QLatin1Char('\n');
// A title line stands above the header in both platform layouts, so their first bill is row 3, not
// row 2 as in the templates.
const QString kWeChat =
    QStringLiteral("微信支付账单明细\n交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,备注\n");
const QString kAlipay =
    QStringLiteral("支付宝交易记录明细查询\n交易时间,交易分类,交易对方,商品说明,收/支,金额,收/付款方式\n");

// The message of the only failed row of a one-row file.
QString failureOf(const QString& csv, bool autoCreate = false, QList<ImportAccountRef> accounts = {})
{
    // A file that doesn't give exactly one failure and no valid row yields a text with the two
    // counts, which equals no expected message and shows in the output what happened instead.
    const SpreadsheetImportAnalysis a = analyse(csv, autoCreate, accounts);
    if (a.failItems.size() != 1 || !a.validRows.isEmpty())
        return QStringLiteral("<%1 valid, %2 failed>").arg(a.validRows.size()).arg(a.failItems.size());
    return a.failItems.first().message;
}

// The spaces around 现金 test that names are trimmed before matching. The third account differs in
// its last field, and a transfer that names it is treated as if the account didn't exist.
const QList<ImportAccountRef> kCashAndCard{{1, QStringLiteral(" 现金 "), std::nullopt, 0},
                                           {2, QStringLiteral("储蓄卡"), std::nullopt, 0},
                                           {3, QStringLiteral("房贷"), std::nullopt, 4}};

} // namespace

TEST(ImportAnalysisTest, RowRulesGiveTheFirstFailingMessage)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const QString typeList3 = QStringLiteral("，仅支持「收入、支出、转账」");
    // Each case breaks one rule, or puts a value just past a bound. A slash counts as an empty
    // cell, so the first message ends at its colon. In the third template the fee is the tenth
    // cell and the discount the eleventh, and a fee is checked on an expense too, although a good
    // one is dropped later. The original price is amount plus discount: 88888888888.00 and 0.01
    // each pass alone, but their sum is past the limit. The accounts passed in matter to the
    // transfer cases.
    const struct {
        const char* what;
        QString csv;
        QString message;
    } cases[] = {
        {"a platform slash type", kWeChat + "2026-03-01 10:00:00,商户消费,店,咖啡,/,¥12.00,零钱,支付成功,/",
         "不支持的账单类型：" + typeList3},
        {"repayment in v1", kV1 + "2026-03-01,还款,,10,现金,储蓄卡,", "不支持的账单类型：还款" + typeList3},
        {"negative from a platform", kWeChat + "2026-03-01 10:00:00,商户消费,店,咖啡,支出,-20.00,零钱,支付成功,",
         "无法识别的账单金额"},
        {"negative transfer", kV1 + "2026-03-01,转账,,-20.00,现金,储蓄卡,", "无法识别的账单金额"},
        {"zero transfer", kV3 + "2026-03-01,转账,,0,现金,储蓄卡,,,,,,,", "无法识别的账单金额"},
        {"amount past the limit", kV1 + "2026-03-01,支出,餐饮,88888888888.01,,,", "无法识别的账单金额"},
        {"empty own category", kV1 + "2026-03-01,支出,,10,,,", "无法识别的分类名称："},
        {"no date", kV1 + ",支出,餐饮,10,,,", "无法识别的日期：null"},
        {"bad date", kV1 + "2026-02-30,支出,餐饮,10,,,", "无法识别的日期：2026-02-30"},
        {"negative fee", kV3 + "2026-03-01,支出,餐饮,10,,,,,,-1,,,", "转账手续费不能小于0"},
        {"bad fee", kV3 + "2026-03-01,支出,餐饮,10,,,,,,x,,,", "无法识别的手续费金额"},
        {"fee past the limit", kV3 + "2026-03-01,支出,餐饮,10,,,,,,88888888888.01,,,", "转账手续费超出上限"},
        {"same transfer accounts", kV1 + "2026-03-01,转账,,10,现金,现金,", "转账转出与转入账户不能相同：「现金」"},
        {"unknown transfer account", kV1 + "2026-03-01,转账,,10,现金,信用卡,",
         "转账账单账户不完整，建议导入前先在App内创建账户「现金, 信用卡」即可识别此转账"},
        {"a loan account is unknown", kV1 + "2026-03-01,转账,,10,现金,房贷,",
         "转账账单账户不完整，建议导入前先在App内创建账户「现金, 房贷」即可识别此转账"},
        {"missing target", kV1 + "2026-03-01,转账,,10,现金,,",
         "转账账单账户不完整，建议导入前先在App内创建账户「现金, 」即可识别此转账"},
        {"bad discount", kV3 + "2026-03-01,支出,餐饮,10,,,,,,,abc,,", "无法识别的优惠金额"},
        {"negative discount", kV3 + "2026-03-01,支出,餐饮,10,,,,,,,-1,,", "支出账单优惠不合法，优惠金额不能小于0"},
        {"discount past the limit", kV3 + "2026-03-01,支出,餐饮,10,,,,,,,88888888888.01,,", "优惠金额超出上限"},
        {"discount on a negative bill", kV3 + "2026-03-01,支出,餐饮,-10,,,,,,,1,,",
         "负金额冲减账单不支持同时设置优惠金额"},
        {"original price past the limit", kV3 + "2026-03-01,支出,餐饮,88888888888.00,,,,,,,0.01,,",
         "账单原价金额超出上限"},
        // The ledger's rule for a remark's characters, in any remark column.
        {"an escape in the remark", kV1 + "2026-03-01,支出,餐饮,10,,,a\x1b[31mb",
         "备注包含不允许的控制字符或双向排版字符"},
        {"a bell in the remark", kV1 + "2026-03-01,支出,餐饮,10,,,a\ab", "备注包含不允许的控制字符或双向排版字符"},
        {"a backspace in the remark", kV1 + "2026-03-01,支出,餐饮,10,,,a\bb", "备注包含不允许的控制字符或双向排版字符"},
        {"an override in the remark", kV1 + "2026-03-01,支出,餐饮,10,,,a" + QChar(0x202E) + "b",
         "备注包含不允许的控制字符或双向排版字符"},
        {"an override in a joined platform remark",
         kAlipay + "2026-03-01 10:00:00,,超市,牛" + QChar(0x2066) + "奶,支出,12.50,余额宝",
         "备注包含不允许的控制字符或双向排版字符"},
    };
    // The case's label is printed on failure, since several cases share one message.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.csv, false, kCashAndCard), c.message) << c.what;

    // A tab and a line feed inside a remark pass.
    const SpreadsheetImportAnalysis a = analyse(kV1 + "2026-03-01,支出,餐饮,10,,,\"a\tb\nc\"\n", false, kCashAndCard);
    ASSERT_EQ(a.validRows.size(), 1);
    EXPECT_EQ(a.validRows[0].remark, QStringLiteral("a\tb\nc"));

    // Line breaks written as CR LF or a lone CR by another program are line
    // feeds, not refused characters.
    const SpreadsheetImportAnalysis crlf =
        analyse(kV1 + "2026-03-01,支出,餐饮,10,,,\"a\r\nb\rc\"\r\n", false, kCashAndCard);
    ASSERT_EQ(crlf.validRows.size(), 1);
    EXPECT_EQ(crlf.validRows[0].remark, QStringLiteral("a\nb\nc"));
}

TEST(ImportAnalysisTest, ValidRowsCarryTheirValues)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // Repayment is a transfer in v2; a negative own expense is valid; a fee
    // on an expense is read and dropped; a zero transfer with a discount
    // passes.
    SpreadsheetImportAnalysis a = analyse(kV2 + "2026-03-01,还款,,10,现金,储蓄卡,还信用卡,\n", false, kCashAndCard);
    ASSERT_EQ(a.validRows.size(), 1);
    EXPECT_EQ(a.validRows[0].type, ledger::RecordType::transfer);
    EXPECT_TRUE(a.validRows[0].categoryName.isEmpty());

    // The zero transfer is valid for its discount of 5.00; the same row without one is refused in
    // the test above. The third row has no amount and is there to fail.
    a = analyse(kV3
                    + "2026-03-01 12:30,支出,餐饮,-20.00,现金,,退款,,,3.00,0,是,1\n"
                      "2026-03-02 12:30,转账,,0,现金,储蓄卡,,,,,5.00,,\n"
                      "2026-03-03 12:30,收入,,,,,,,,,,,\n",
                false, kCashAndCard);
    ASSERT_EQ(a.validRows.size(), 2);
    const ValidImportRow& refund = a.validRows[0];
    EXPECT_EQ(refund.amountMinor, BigInt(-2000));
    // The row has a fee of 3.00, but an expense keeps none.
    EXPECT_EQ(refund.feeMinor, BigInt(0));
    // A discount of 0 counts as no discount, so it doesn't clash with the negative amount.
    EXPECT_FALSE(refund.discountMinor);
    // The two flags are written differently in the row, 是 and 1, and both mean yes.
    EXPECT_TRUE(refund.excludeBudget);
    EXPECT_TRUE(refund.excludeExIn);
    EXPECT_EQ(refund.recordTime, localMs(2026, 3, 1, 12, 30));
    EXPECT_EQ(a.validRows[1].discountMinor, BigInt(500));
    ASSERT_EQ(a.failItems.size(), 1);
    // The first number is the sheet, the second the row counted with the header as row 1, so the
    // third bill is row 4.
    EXPECT_EQ(a.failItems[0], (ImportFailItem{1, 4, QStringLiteral("无法识别的账单金额")}));

    // Alipay: the default category; remarks joined; the slash is empty.
    a = analyse(kAlipay
                + "2026-03-01 10:00:00,,超市,牛奶,支出,12.50,余额宝\n"
                  "2026-03-01 11:00:00,/,/,面包,支出,3.00,/\n");
    ASSERT_EQ(a.validRows.size(), 2);
    EXPECT_EQ(a.validRows[0].categoryName, QStringLiteral("导入账单"));
    EXPECT_EQ(a.validRows[0].remark, QStringLiteral("超市 - 牛奶"));
    EXPECT_EQ(a.validRows[0].accountName, QStringLiteral("余额宝"));
    EXPECT_EQ(a.validRows[1].accountName, QString());
    // The other party is a slash, thus empty, and the joined remark has no separator left over.
    EXPECT_EQ(a.validRows[1].remark, QStringLiteral("面包"));
    // The second row's account is a slash, so it adds no missing name.
    EXPECT_EQ(a.missingAccountNames, QStringList{QStringLiteral("余额宝")});
}

TEST(ImportAnalysisTest, TheOwnExportRestoresFormulaTextAndCutsNames)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const QString header = ownExportHeader().join(QLatin1Char(',')) + QLatin1Char('\n');
    // Both names are longer than their limits, 35 against 30 and 20 against 16, so the cut shows
    // in the result.
    const QString book = QString(35, QChar(u'账'));
    const QString category = QString(20, QChar(u'类'));
    // The category cell is empty and the name stands in the sub-category cell. Account, remark and
    // tag each have an apostrophe before =, + or @, the characters with which a spreadsheet may
    // take a cell for a formula; reading takes the apostrophe off again.
    const SpreadsheetImportAnalysis a =
        analyse(header + "2026-03-01 10:00:00,支出," + book + ",," + category + ",12.00,usd,'=现金,,'+备注,'@x,,,,\n");
    ASSERT_EQ(a.validRows.size(), 1);
    const ValidImportRow& r = a.validRows[0];
    EXPECT_EQ(r.bookName, QString(30, QChar(u'账')));
    EXPECT_EQ(r.categoryName, QString(16, QChar(u'类'))); // the sub-category moved up
    EXPECT_TRUE(r.subCategoryName.isEmpty());
    EXPECT_EQ(r.accountName, QStringLiteral("=现金"));
    EXPECT_EQ(r.remark, QStringLiteral("+备注"));
    EXPECT_EQ(r.tags, QStringList{QStringLiteral("@x")});
    EXPECT_EQ(r.currency, QStringLiteral("USD"));
    EXPECT_TRUE(a.hasBookColumn);
    EXPECT_EQ(a.formatLabel, kLabelOwnExport);
}

TEST(ImportAnalysisTest, TheTemplateNeedsItsTransferAccounts)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // Goes through the generated bytes and the text decoder, so the template is tested as a user's
    // file would be read, not as a string made here.
    const QString csv = decodeSmartText(generateOfficialTemplateV3Bytes()).text;
    // No accounts and no auto-create: an expense or income with an unknown account still passes,
    // and its name is reported, but a transfer fails.
    SpreadsheetImportAnalysis off = analyse(csv);
    EXPECT_EQ(off.formatLabel, kLabelTemplateV3);
    EXPECT_EQ(off.validRows.size(), 2);
    ASSERT_EQ(off.failItems.size(), 1);
    EXPECT_EQ(off.failItems[0].rowNumber, 4);
    EXPECT_EQ(off.failItems[0].message,
              QStringLiteral("转账账单账户不完整，建议导入前先在App内创建账户「储蓄卡, 现金」即可识别此转账"));
    // The order is that of first use in the file, so 现金 comes first although the failed transfer
    // names it second.
    EXPECT_EQ(off.missingAccountNames, (QStringList{QStringLiteral("现金"), QStringLiteral("储蓄卡")}));

    // With auto-create on, the transfer's two accounts are to be created, so the same third row
    // becomes valid.
    const SpreadsheetImportAnalysis on = analyse(csv, true);
    ASSERT_EQ(on.validRows.size(), 3);
    const ValidImportRow& lunch = on.validRows[0];
    EXPECT_EQ(lunch.amountMinor, BigInt(3500));
    EXPECT_EQ(lunch.discountMinor, BigInt(200));
    EXPECT_EQ(lunch.tags, (QStringList{QStringLiteral("日常"), QStringLiteral("午餐")}));
    EXPECT_EQ(lunch.remark, QStringLiteral("工作午餐"));
    const ValidImportRow& cashOut = on.validRows[2];
    EXPECT_EQ(cashOut.type, ledger::RecordType::transfer);
    EXPECT_EQ(cashOut.feeMinor, BigInt(150));
    EXPECT_EQ(cashOut.accountName, QStringLiteral("储蓄卡"));
    EXPECT_EQ(cashOut.toAccountName, QStringLiteral("现金"));
}

TEST(ImportAnalysisTest, SheetsBlankRowsAndSummaryLines)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // 5 valid, 2 failed, 3 blank rows.
    const QString csv = kV1
        + "2026-03-01,支出,餐饮,1,,,\n,,,,,,\n2026-03-02,支出,餐饮,2,,,\n2026-03-03,支出,餐饮,3,,,\n"
          " , ,\n2026-03-04,支出,餐饮,x,,,\n2026-03-05,支出,餐饮,5,,,\n,\n2026-03-06,收入,工资,6,,,\n"
          "2026-03-07,借出,,7,,,\n";
    const SpreadsheetImportAnalysis a = analyse(csv);
    EXPECT_EQ(a.validRows.size(), 5);
    EXPECT_EQ(a.failItems.size(), 2);
    EXPECT_EQ(a.blankRowCount, 3);

    // Summary lines after a platform's table are failed rows.
    const SpreadsheetImportAnalysis w = analyse(
        kWeChat
        + "2026-03-01 10:00:00,商户消费,店,咖啡,支出,¥12.00,零钱,支付成功,/\n,,,,,,,,\n共1笔记录\n收入：0笔 0.00元\n");
    EXPECT_EQ(w.validRows.size(), 1);
    EXPECT_EQ(w.blankRowCount, 1);
    ASSERT_EQ(w.failItems.size(), 2);
    // Title, header, bill and blank row take numbers 1 to 4. The blank row is skipped but keeps
    // its number, so the number still finds the line in the user's file.
    EXPECT_EQ(w.failItems[0].rowNumber, 5);

    // Two sheets in one layout lock their dates apart; an unknown sheet and
    // an empty one are skipped; failures name their sheet.
    const SpreadsheetImportAnalysis two = analyzeSpreadsheetImport(
        false, {},
        bookOf(
            {sheetOf(QStringLiteral("说明\n随便写写"), 1), sheetOf(QStringLiteral(" , \n"), 2),
             sheetOf(kV1 + "2026-03-01 10:00,支出,餐饮,1,,,\n2026-03-02 10:00:30,支出,餐饮,1,,,", 3),
             sheetOf(kV1 + "2026-03-01,支出,餐饮,1,,,\n2026-03-02 10:00:30,支出,餐饮,1,,,\n2026-02-30,支出,餐饮,1,,,",
                     4)}));
    ASSERT_EQ(two.validRows.size(), 4);
    // Both sheets hold the same second date. If the form locked in sheet 3 carried over, the last
    // row of sheet 4 would lose its 30 seconds.
    EXPECT_EQ(two.validRows[1].recordTime, localMs(2026, 3, 2, 10, 0, 0)); // sheet 3 locked the minutes form
    EXPECT_EQ(two.validRows[3].recordTime, localMs(2026, 3, 2, 10, 0, 30)); // sheet 4 the date alone
    ASSERT_EQ(two.failItems.size(), 1);
    // The failure gives the sheet's own index, 4, and not its place among the two sheets that were
    // recognised.
    EXPECT_EQ(two.failItems[0], (ImportFailItem{4, 4, QStringLiteral("无法识别的日期：2026-02-30")}));
    EXPECT_EQ(two.formatLabel, kLabelTemplateV1);

    // A recognised header with nothing but blank rows after it.
    EXPECT_FAILURE(analyse(kV1), validation, "文件中没有账单数据行，表头之后为空");
    EXPECT_FAILURE(analyse(kV1 + ",,,,,,\n , \n"), validation, "文件中没有账单数据行，表头之后为空");

    EXPECT_FAILURE(
        analyse(QStringLiteral("a,b,c\n1,2,3")), validation,
        "不支持的平台或表头格式，请使用官方标准模板（v1~v3）、Brisaleth导出 CSV、微信支付账单或支付宝交易明细");
}

TEST(ImportAnalysisTest, RowsThatFailAlikeEachCarryTheirOwnMessage)
{
    // Equal, longer, shorter and empty dates follow one another, and the first one returns at the
    // end, so a message carried over from an earlier row would show. An empty date is reported as
    // null.
    const SpreadsheetImportAnalysis a = analyse(kV1
                                                + "昨天,支出,餐饮,1,,,\n昨天,支出,餐饮,2,,,\n昨天晚,支出,餐饮,3,,,\n"
                                                  "晚,支出,餐饮,4,,,\n,支出,餐饮,5,,,\n昨天,支出,餐饮,6,,,\n");
    QStringList messages;
    for (const ImportFailItem& f : a.failItems)
        messages << f.message;
    EXPECT_EQ(messages,
              (QStringList{"无法识别的日期：昨天", "无法识别的日期：昨天", "无法识别的日期：昨天晚",
                           "无法识别的日期：晚", "无法识别的日期：null", "无法识别的日期：昨天"}));
}

TEST(ImportAnalysisTest, PicturesComeFromTheSheetOrTheBundle)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const TableSheet sheet =
        sheetOf(kV3 + "2026-03-01,支出,餐饮,1,,,,a.png;b.png,,,,,\n2026-03-02,支出,餐饮,1,,,,c.png,,,,,");
    EmbeddedImagesBySheet embedded;
    // The outer key is the sheet's index. The inner key 1 is the first bill here, the row a
    // failure would call 2, so the two ways of counting must not be mixed.
    embedded[1][1] = {QByteArray("pic")};
    SpreadsheetImportAnalysis a = analyzeSpreadsheetImport(false, {}, bookOf({sheet}), embedded);
    ASSERT_EQ(a.validRows.size(), 2);
    // A picture embedded in the row takes the place of the names in its cell, which are then
    // dropped. The second row has none and keeps its name.
    EXPECT_EQ(a.validRows[0].images(), QList<QByteArray>{QByteArray("pic")});
    EXPECT_TRUE(a.validRows[0].imageNames().isEmpty());
    EXPECT_EQ(a.validRows[1].imageNames(), QStringList{QStringLiteral("c.png")});

    a = analyzeSpreadsheetImport(false, {}, bookOf({sheet}));
    // With neither a picture nor a resolver the cell stays one name, semicolon included.
    EXPECT_EQ(a.validRows[0].imageNames(), QStringList{QStringLiteral("a.png;b.png")});

    // Knows b.png and nothing else, so one cell has a name that is found beside one that isn't,
    // and the other cell has no match.
    const ImportImageResolver bundle = [](const QString& name) -> std::optional<QByteArray> {
        return name == QLatin1String("b.png") ? std::optional<QByteArray>("b") : std::nullopt;
    };
    a = analyzeSpreadsheetImport(false, {}, bookOf({sheet}), {}, bundle);
    // The cell is split at the semicolon for the lookup, and the name without a match doesn't cost
    // the row the picture that was found.
    EXPECT_EQ(a.validRows[0].images(), QList<QByteArray>{QByteArray("b")});
    EXPECT_EQ(a.validRows[1].imageNames(), QStringList{QStringLiteral("c.png")});
}

// A long sheet gives what its rows give one after another, though it is
// read in two halves: the date pattern the first date locks holds for the
// rows after it wherever it was locked (the first row, near the middle on
// either side, or not before the middle), and missing accounts keep the
// order of their first use.
// A file whose dates come in several forms loses none of its valid rows,
// and a row that fails names its own cause, not the date.
TEST(ImportAnalysisTest, MixedDateFormsLoseNoValidRow)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // The first row locks the form with minutes, which doesn't fit the later ones. Each of those
    // must then be read by its own form instead of being refused. The row with the amount abc has
    // a good date, so its failure must be about the amount.
    const SpreadsheetImportAnalysis a = analyse(kV1
                                                + "2026-12-01 08:30,支出,餐饮,10,,,\n"
                                                  "2026/12/02,支出,餐饮,11,,,\n"
                                                  "2026.12.03 09:15:20,支出,餐饮,12,,,\n"
                                                  "12-04-2026,收入,工资,13,,,\n"
                                                  "2026-12-05,支出,餐饮,abc,,,\n"
                                                  "2026/12/06 18:00,支出,餐饮,14,,,\n");
    ASSERT_EQ(a.validRows.size(), 5);
    EXPECT_EQ(a.validRows[0].recordTime, localMs(2026, 12, 1, 8, 30));
    EXPECT_EQ(a.validRows[1].recordTime, localMs(2026, 12, 2));
    EXPECT_EQ(a.validRows[2].recordTime, localMs(2026, 12, 3, 9, 15, 20));
    // 12-04-2026 is read with the month first, as 4 December and not 12 April.
    EXPECT_EQ(a.validRows[3].recordTime, localMs(2026, 12, 4));
    EXPECT_EQ(a.validRows[4].recordTime, localMs(2026, 12, 6, 18));
    ASSERT_EQ(a.failItems.size(), 1);
    EXPECT_EQ(a.failItems[0], (ImportFailItem{1, 6, QStringLiteral("无法识别的账单金额")}));
}

// Remarks longer than 200 code points are cut, and the analysis counts the
// rows cut (a surrogate pair is one code point; a failed row counts none).
TEST(ImportAnalysisTest, RemarksCutAreCounted)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const QString exact(kImportRemarkLimit, QLatin1Char('a'));
    // As many code points as the limit but twice as many UTF-16 units, so a limit counted in units
    // would cut this remark in half.
    const QString pairs = QString::fromUtf16(u"😀").repeated(kImportRemarkLimit);
    const QString longer = exact + QStringLiteral("b");
    const SpreadsheetImportAnalysis a =
        analyse(kV1 + "2026-03-01,支出,餐饮,1,,," + exact + "\n" + "2026-03-01,支出,餐饮,2,,," + pairs + "\n"
                + "2026-03-01,支出,餐饮,3,,," + longer + "\n" + "2026-03-01,支出,餐饮,x,,," + longer + "\n"
                + "2026-03-01,支出,餐饮,4,,," + pairs + "c\n");
    // The row with the amount x fails, so the last valid row is the fifth bill of the file.
    ASSERT_EQ(a.validRows.size(), 4);
    EXPECT_EQ(a.validRows[0].remark, exact);
    EXPECT_EQ(a.validRows[1].remark, pairs);
    EXPECT_EQ(a.validRows[2].remark, exact);
    // Only the final c goes. A cut made by units would have removed far more, and one at an odd
    // unit would split a pair.
    EXPECT_EQ(a.validRows[3].remark, pairs);
    // The two are the valid rows with one character too many; the failed row has a long remark as
    // well but isn't counted.
    EXPECT_EQ(a.cutRemarkCount, 2);
}

TEST(ImportAnalysisTest, LongSheetsKeepTheDateLockAndTheAccountOrder)
{
    ScopedTimeZone zone("Asia/Shanghai");
    // Even, so the middle falls between data rows 3000 and 3001. The row numbers used below depend
    // on this value.
    constexpr int kRows = 6000;
    // Data row j (1-based) with this date.
    const auto sheetWith = [](const std::function<QString(int)>& dateOf, const std::function<QString(int)>& accountOf) {
        QString csv = kV1;
        // The amount is the row's own number, so a valid row shows which line it came from: row
        // 3201 has 3201.00, or 320100 in hundredths.
        for (int j = 1; j <= kRows; ++j)
            csv += dateOf(j) + QStringLiteral(",支出,餐饮,%1.00,").arg(j) + accountOf(j) + QStringLiteral(",,\n");
        return analyse(csv);
    };
    const auto noAccount = [](int) { return QString(); };
    // The first form locked decides how a later date with seconds reads:
    // after "10:00" locked the minutes form, "10:00:30" reads as 10:00:00;
    // unlocked, it reads with its seconds.
    const QString minutes = QStringLiteral("2026-03-05 10:00");
    const QString seconds = QStringLiteral("2026-03-05 10:00:30");
    const qint64 atTen = localMs(2026, 3, 5, 10, 0);
    const qint64 atTenThirty = localMs(2026, 3, 5, 10, 0, 30);

    // Locked by the first row.
    {
        // All rows after the first carry seconds, so any row read without the first row's lock
        // would give 10:00:30.
        const auto a = sheetWith([&](int j) { return j == 1 ? minutes : seconds; }, noAccount);
        ASSERT_EQ(a.validRows.size(), kRows);
        EXPECT_TRUE(a.failItems.isEmpty());
        for (const ValidImportRow& row : a.validRows)
            ASSERT_EQ(row.recordTime, atTen);
    }
    // Locked by a row near the middle, on either side of it.
    for (const int k : {2999, 3000, 3001, 3002}) {
        const auto a =
            sheetWith([&](int j) { return j < k ? QStringLiteral("x")
                                       : j == k ? minutes
                                                : seconds; }, noAccount);
        // The rows before k have no readable date and fail, the rest pass: for k = 3000 that is
        // 3001 valid and 2999 failed.
        ASSERT_EQ(a.validRows.size(), kRows - k + 1) << k;
        EXPECT_EQ(a.validRows[0].amountMinor, k * 100) << k;
        // For k = 2999 and 3000 the rows of the second half must follow a lock made in the first.
        // A half that locked for itself would take the seconds form from its own first row.
        for (const ValidImportRow& row : a.validRows)
            ASSERT_EQ(row.recordTime, atTen) << k;
        ASSERT_EQ(a.failItems.size(), k - 1) << k;
        for (qsizetype f = 0; f < a.failItems.size(); ++f) {
            // Failure 0 is data row 1, which is row 2 of the sheet because of the header. This
            // also checks that failures stay in file order.
            ASSERT_EQ(a.failItems[f].rowNumber, f + 2) << k;
            ASSERT_EQ(a.failItems[f].message, QStringLiteral("无法识别的日期：x")) << k;
        }
    }
    const QString dateOnly = QStringLiteral("2026-03-05");
    const QString withTime = seconds;
    // Not locked before the middle: the rows after it lock their own.
    {
        // The whole first half and 200 rows of the second fail, so the first readable date is at
        // row 3201 and has seconds. With no minutes form locked before it, the seconds are kept.
        const auto a = sheetWith([&](int j) { return j <= 3200 ? QStringLiteral("x") : withTime; }, noAccount);
        ASSERT_EQ(a.validRows.size(), kRows - 3200);
        EXPECT_EQ(a.validRows.last().recordTime, atTenThirty);
        EXPECT_EQ(a.validRows.first().amountMinor, 3201 * 100);
        EXPECT_EQ(a.validRows.last().amountMinor, qint64(kRows) * 100);
        EXPECT_EQ(a.failItems.size(), 3200);
    }
    // Missing accounts in the order of first use across the halves.
    {
        // Row 1 takes index 1 and row 2 index 0, so 甲 is used before 乙. In the second half row
        // 3001 takes index 1, 甲 again, row 3002 takes 丁 and row 3004 takes 丙. The expected order
        // therefore differs from that of both lists.
        const QStringList firstHalf{QStringLiteral("乙"), QStringLiteral("甲")};
        const QStringList secondHalf{QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("丁"),
                                     QStringLiteral("乙")};
        const auto a = sheetWith([&](int) { return dateOnly; },
                                 [&](int j) { return j <= 3000 ? firstHalf[j % 2] : secondHalf[j % 4]; });
        EXPECT_EQ(a.validRows.size(), kRows);
        // The amounts rise by one row at a time, so a half put in the wrong place, or a row lost
        // or doubled where they join, would break the sequence.
        for (qsizetype r = 0; r < a.validRows.size(); ++r)
            ASSERT_EQ(a.validRows[r].amountMinor, (r + 1) * 100);
        EXPECT_EQ(
            a.missingAccountNames,
            (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丁"), QStringLiteral("丙")}));
    }
}

} // namespace zm::test
