/*
 * Checks how the header of a sheet decides which converter reads it and which column holds which
 * field. Rows go to matchSheetConverter, which returns a binding with a label, a header row index
 * and column numbers, or nothing when no format fits. The program's own formats are matched on the
 * first non-empty row, while the WeChat and Alipay headers may stand below introductory lines.
 * Column numbers count from 0, so the expected values can be read off the header lists in the
 * tests.
 */
#include "domain/import/import_intake.h"
#include "domain/import/sheet_recognition.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

namespace {

SheetRow cells(std::initializer_list<const char16_t*> texts)
{
    SheetRow row;
    for (const char16_t* t : texts)
        row.append(QString::fromUtf16(t));
    return row;
}

// Turns a missing match into "-", so that matches and misses can be compared in the same way,
// without dereferencing an empty optional.
QString labelOf(const QList<SheetRow>& rows)
{
    const auto binding = matchSheetConverter(rows);
    return binding ? binding->label : QStringLiteral("-");
}

SheetRow weChatHeader()
{
    return cells({u"交易时间", u"交易类型", u"交易对方", u"商品", u"收/支", u"金额(元)", u"支付方式", u"当前状态",
                  u"交易单号", u"商户单号", u"备注"});
}

} // namespace

TEST(SheetRecognitionTest, TheTemplateIsUtf8WithMarkAndReadsBackAsV3)
{
    const QByteArray bytes = generateOfficialTemplateV3Bytes();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the UTF-8 mark are cut off before decoding, so the text checks see only
    // the content.
    const QString text = QString::fromUtf8(bytes.mid(3));
    // The comma inside this field is why it must be quoted. Unquoted, it would split the field and
    // give its row 14 cells instead of 13.
    EXPECT_TRUE(text.contains(QStringLiteral("\"日常,午餐\"")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    const SheetRows rows = parseDelimitedTable(decodeSmartText(bytes).text, QLatin1Char(','));
    ASSERT_EQ(rows.size(), 4);
    for (const SheetRowView row : rows)
        EXPECT_EQ(row.size(), 13);
    const auto binding = matchSheetConverter(rows);
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->label, kLabelTemplateV3);
    EXPECT_EQ(binding->headerRowIndex, 0);
    EXPECT_EQ(binding->tagsColumn, 8);
    EXPECT_EQ(binding->feeColumn, 9);
    EXPECT_FALSE(binding->hasBookColumn());
}

TEST(SheetRecognitionTest, OwnHeadersMatchOnTheirFirstNonEmptyRowOnly)
{
    SheetRow v2Plus = templateV2Header();
    v2Plus << QStringLiteral("标签");
    SheetRow padded = templateV1Header();
    padded[1] = QStringLiteral("  类型 ");
    padded << QString() << QStringLiteral("  ");
    SheetRow gap = templateV1Header();
    // The empty cell lies between two names and shifts the later ones by one place, so this header
    // must not match, whereas empty cells at the end are ignored.
    gap.insert(2, QString());
    // A header that was never split arrives as a single cell with commas in it, and is still
    // recognised.
    SheetRow oneCell{QStringLiteral("日期,类型,分类,金额,账户,账户2,备注（选填）")};
    const struct {
        const char* what;
        QList<SheetRow> rows;
        QString label;
    } cases[] = {
        {"own export", {ownExportHeader()}, kLabelOwnExport},
        {"own export without currency", {ownExportNoCurrencyHeader()}, kLabelOwnExportNoCurrency},
        {"v2 with a tag cell after it", {v2Plus}, kLabelTemplateV2},
        {"trailing empty cells and spaces", {SheetRow{}, padded}, kLabelTemplateV1},
        {"an empty cell between names", {gap}, QStringLiteral("-")},
        {"v1 as one cell", {oneCell}, kLabelTemplateV1},
        {"below a title row", {SheetRow{QStringLiteral("我的账单")}, templateV3Header()}, QStringLiteral("-")},
        {"empty sheet", {SheetRow{QStringLiteral(" ")}}, QStringLiteral("-")},
        {"no rows", {}, QStringLiteral("-")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(labelOf(c.rows), c.label) << c.what;
    const auto own = matchSheetConverter({ownExportHeader()});
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->hasBookColumn());
    EXPECT_EQ(own->currencyColumn, 6);
    EXPECT_EQ(own->excludeExInColumn, 14);
    EXPECT_TRUE(own->restoresFormulaText);
    // Without the currency column at index 6 the later columns move one to the left: the account
    // takes index 6 and the last flag goes from 14 to 13.
    const auto noCurrency = matchSheetConverter({ownExportNoCurrencyHeader()});
    EXPECT_EQ(noCurrency->currencyColumn, kNoColumn);
    EXPECT_EQ(noCurrency->accountColumn, 6);
    EXPECT_EQ(noCurrency->excludeExInColumn, 13);
}

TEST(SheetRecognitionTest, WeChatIsFoundWithinTheFirst36Rows)
{
    QList<SheetRow> rows;
    // Sixteen lines of preamble fill indexes 0 to 15, which puts the header at index 16.
    for (int i = 0; i < 16; ++i)
        rows.append(SheetRow{QStringLiteral("微信支付账单明细 %1").arg(i)});
    rows.append(weChatHeader());
    const auto binding = matchSheetConverter(rows);
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->label, kLabelWeChat);
    EXPECT_EQ(binding->headerRowIndex, 16);
    EXPECT_EQ(binding->typeColumn, 4);
    EXPECT_EQ(binding->categoryColumn, 1);
    EXPECT_EQ(binding->amountColumn, 5);
    EXPECT_EQ(binding->accountColumn, 6);
    EXPECT_EQ(binding->remarkColumns, (QList<int>{2, 3, 10}));
    EXPECT_TRUE(binding->slashMeansEmpty);
    EXPECT_FALSE(binding->allowNegativeAmount);
    EXPECT_EQ(binding->defaultCategory, QStringLiteral("导入账单"));

    QList<SheetRow> late;
    for (int i = 0; i < 36; ++i)
        late.append(SheetRow{QStringLiteral("说明 %1").arg(i)});
    late.append(weChatHeader()); // row 37
    EXPECT_EQ(labelOf(late), QStringLiteral("-"));
    // Dropping one line moves the header from index 36 to 35, the last position that is still
    // searched.
    late.removeAt(0); // row 36
    EXPECT_EQ(labelOf(late), kLabelWeChat);
}

TEST(SheetRecognitionTest, AlipayVariantsNeedTheirMarkers)
{
    const SheetRow current = cells({u"交易时间", u"交易分类", u"交易对方", u"对方账号", u"商品说明", u"收/支", u"金额",
                                    u"收/付款方式", u"交易状态", u"备注"});
    auto b = matchSheetConverter({current});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->label, kLabelAlipay);
    EXPECT_EQ(b->categoryColumn, 1);
    EXPECT_EQ(b->accountColumn, 7);
    EXPECT_EQ(b->remarkColumns, (QList<int>{2, 4, 9}));

    // These five columns alone are too general to be claimed. The title row added below supplies
    // the marker, and the category is then taken from index 2, the goods description.
    const SheetRow noCategory = cells({u"交易时间", u"交易对方", u"商品说明", u"收/支", u"金额"});
    EXPECT_EQ(labelOf({noCategory}), QStringLiteral("-"));
    b = matchSheetConverter({SheetRow{QStringLiteral("支付宝交易记录明细查询")}, noCategory});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->categoryColumn, 2);
    EXPECT_EQ(b->headerRowIndex, 1);

    const SheetRow older =
        cells({u"交易号", u"交易创建时间", u"付款时间", u"类型", u"交易对方", u"商品名称", u"金额（元）", u"收/支"});
    b = matchSheetConverter({older});
    ASSERT_TRUE(b);
    // Both time columns are bound, creation time first and payment time second.
    EXPECT_EQ(b->dateColumns, (QList<int>{1, 2}));
    EXPECT_EQ(b->categoryColumn, 3);
    EXPECT_EQ(b->amountColumn, 6);
    EXPECT_EQ(b->accountColumn, kNoColumn);
    EXPECT_EQ(b->remarkColumns, (QList<int>{4, 5}));

    // A header both recognisers take is WeChat Pay's.
    SheetRow both = weChatHeader();
    // The extra cell is the one that marks the current Alipay header, so only the order of
    // precedence settles the label.
    both << QStringLiteral("交易分类");
    EXPECT_EQ(labelOf({both}), kLabelWeChat);
}

} // namespace zm::test
