// Bank-card fields, the strict colour column and the number displays.
#include "domain/bank_card/bank_card_rules.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::bank_card;
namespace {

TEST(BankCardRulesTest, NumbersAreNormalisedGroupedAndMasked)
{
    // Holds 19 digits with mixed separators. Both displays strip these first, so the last group
    // has three digits and the mask shows 0123, the final four digits across the typed gap.
    const QString typed = QStringLiteral("6222 0212-3456 7890 123");
    EXPECT_EQ(normalizeBankCardNumber(typed), QStringLiteral("6222021234567890123"));
    EXPECT_EQ(formatCardNumberGrouped(typed), QStringLiteral("6222 0212 3456 7890 123"));
    EXPECT_EQ(formatCardNumberMasked(typed), QStringLiteral("**** 0123"));
    // The mask does not enforce the length rule: four digits are shown as they are, and an empty
    // number gives only the stars.
    EXPECT_EQ(formatCardNumberMasked(QStringLiteral("1234")), QStringLiteral("**** 1234"));
    EXPECT_EQ(formatCardNumberMasked(QString()), QStringLiteral("****"));
    EXPECT_EQ(normalizeBankCardNumber(QStringLiteral("1234 5678")), QStringLiteral("12345678"));
    // Seven and 31 digits lie just outside the range of 8 to 30. The count is taken without
    // separators.
    EXPECT_FAILURE(normalizeBankCardNumber(QStringLiteral("1234567")), validation, "卡号长度须为 8–30 位数字");
    EXPECT_FAILURE(normalizeBankCardNumber(QString(31, QLatin1Char('1'))), validation, "卡号长度须为 8–30 位数字");
    EXPECT_FAILURE(normalizeBankCardNumber(QStringLiteral("12345678a")), validation, "卡号只能包含数字、空格或连字符");
    // Separators alone count as no number at all, so the message asks for one and does not mention
    // length.
    EXPECT_FAILURE(normalizeBankCardNumber(QStringLiteral(" - ")), validation, "请输入银行卡号");
}

TEST(BankCardRulesTest, FieldLimits)
{
    // A blank name is trimmed to nothing and fails the lower bound of one character. The remark
    // has no lower bound, so blank text there simply becomes empty.
    EXPECT_FAILURE(normalizeBankCardName(QStringLiteral("  ")), validation, "卡片名称须为 1–50 字");
    EXPECT_FAILURE(normalizeBankCardName(QString(51, QLatin1Char('n'))), validation, "卡片名称须为 1–50 字");
    EXPECT_EQ(normalizeBankCardOwner(QString(50, QLatin1Char('o'))).size(), 50);
    EXPECT_FAILURE(normalizeBankCardOwner(QString(51, QLatin1Char('o'))), validation, "持卡人姓名不能超过 50 字");
    EXPECT_EQ(normalizeBankCardRemark(QStringLiteral("  ")), QString());
    EXPECT_FAILURE(normalizeBankCardRemark(QString(201, QLatin1Char('r'))), validation, "卡片备注不能超过 200 字");
}

TEST(BankCardRulesTest, ColourColumnStrictAndLenient)
{
    // The hash is added when missing and the digits are upper-cased. Eight digits are accepted as
    // well as six.
    EXPECT_EQ(normalizeCardColorHex(QStringLiteral("abcdef")), QStringLiteral("#ABCDEF"));
    EXPECT_EQ(normalizeCardColorHex(QStringLiteral("#abcdef80")), QStringLiteral("#ABCDEF80"));
    EXPECT_EQ(normalizeCardColorHex(QStringLiteral("  ")), std::nullopt);
    // The column may hold an icon without a colour, and then starts with the bar.
    EXPECT_EQ(normalizeCardColorHex(QStringLiteral(" |icon:bank_x ")), QStringLiteral("|icon:bank_x"));
    EXPECT_FAILURE(normalizeCardColorHex(QStringLiteral("#abc")), validation, "卡片颜色格式无效");
    // The lenient reader returns empty fields where the strict one throws.
    EXPECT_EQ(tryParseBankCardVisualMeta(QStringLiteral("#abc")), BankCardVisualMeta{});
    EXPECT_EQ(parseBankCardVisualMeta(QStringLiteral("#123456|icon:bank_x")),
              (BankCardVisualMeta{QStringLiteral("#123456"), QStringLiteral("bank_x")}));
    EXPECT_FAILURE(parseBankCardVisualMeta(QStringLiteral("#123456|icon:")), validation, "卡片图标标识无效");
    // Each half is judged on its own: the bad icon is dropped and the valid colour kept. The next
    // check shows the reverse, a bad colour beside a good icon.
    EXPECT_EQ(tryParseBankCardVisualMeta(QStringLiteral("#123456|icon:")).colorHex, QStringLiteral("#123456"));
    EXPECT_EQ(tryParseBankCardVisualMeta(QStringLiteral("#12345G|icon:bank_x")),
              (BankCardVisualMeta{std::nullopt, QStringLiteral("bank_x")}));
    EXPECT_FAILURE(parseBankCardVisualMeta(QStringLiteral("|icon:a b")), validation, "卡片图标标识无效");
    // Writing an icon removes the inner space that the strict reader refuses, so the stored text
    // can be read back.
    EXPECT_EQ(encodeBankCardVisualMeta(std::nullopt, QStringLiteral("a b")), QStringLiteral("|icon:ab"));
    // Nothing usable follows text: once the spaces are gone, so the icon part is left out
    // entirely.
    EXPECT_EQ(encodeBankCardVisualMeta(QStringLiteral("ff0000"), QStringLiteral("text:   ")),
              QStringLiteral("#FF0000"));
    // Colours get no such repair when written, and a bad one still fails.
    EXPECT_FAILURE(encodeBankCardVisualMeta(QStringLiteral("red"), std::nullopt), validation, "卡片颜色格式无效");
}

TEST(BankCardRulesTest, FullInfoLines)
{
    // Type 1 is labelled as a credit card and 0, below, as a savings card. A blank owner, an
    // absent account and an empty remark leave out their lines, so no label stands without a
    // value.
    EXPECT_EQ(formatBankCardFullInfo(QStringLiteral("招行"), QStringLiteral("12345678"), QStringLiteral(" "), 1,
                                     std::nullopt, QString()),
              QStringLiteral("招行（信用卡）\n卡号：1234 5678"));
    EXPECT_EQ(formatBankCardFullInfo(QStringLiteral("工行"), QStringLiteral("12345678"), QStringLiteral(" 张三 "), 0,
                                     QStringLiteral("工资卡"), QStringLiteral(" 备 ")),
              QStringLiteral("工行（储蓄卡）\n卡号：1234 5678\n持卡人：张三\n关联账户：工资卡\n备注：备"));
    // An unknown type code gets the general label and does not fail.
    EXPECT_EQ(bankCardTypeLabel(5), QStringLiteral("银行卡"));
}

} // namespace
} // namespace zm::test
