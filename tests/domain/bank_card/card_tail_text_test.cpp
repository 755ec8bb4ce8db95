#include "domain/bank_card/card_tail_text.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::bank_card;

namespace {

std::optional<QString> optionalText(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

} // namespace

TEST(CardTailTextTest, ExtractsFourDigitTails)
{
    struct Case {
        const char* text;
        const char* tail; // null: none
    };
    const Case cases[] = {
        {"尾号1234", "1234"},
        {" 5678 ", "5678"},
        {"招商银行(1234)", "1234"},
        {"信用卡 **** 5678", "5678"},
        {"取餐码1234 工行卡5678", "5678"},
        {"手机尾号1234", nullptr},
        {"订单号1234的账户", nullptr},
        {"账户12345", nullptr},
        {"末四位为 ＊＊1234", "1234"},
        {"【6789】", "6789"},
        {"", nullptr},
        {"卡号 12", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractFourDigitCardTail(optionalText(c.text)), optionalText(c.tail)) << c.text;
    EXPECT_FALSE(extractFourDigitCardTail(std::nullopt).has_value());
}
