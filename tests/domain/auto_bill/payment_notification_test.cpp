/*
 * Checks how the source app is named, from the package when it is telling and from the text
 * otherwise, and which wording marks a message as coming from a payment channel, a bank or a shop.
 */
#include "domain/auto_bill/payment_notification.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

TEST(PaymentNotificationTest, SourceAppFromPackageOrText)
{
    struct Case {
        const char* package; // null: none
        const char* text;
        const char* app;
    };
    // A package is trimmed and beats the text, and an unknown one is returned as it stands. A
    // blank package counts as none. The shortcuts package is the exception: the text is asked
    // first, and 快捷指令 is only the fallback.
    const Case cases[] = {
        {"com.apple.shortcuts", "支付宝付款 12 元", "支付宝"},
        {"com.apple.shortcuts", "消费 12 元", "快捷指令"},
        {"Shortcuts", "WeChat Pay 12", "微信"},
        {nullptr, "【招商银行】您账户1234于12月25日消费35.00元", "短信"},
        {nullptr, "【某某农信】入账 5 元", "短信"},
        {nullptr, "花呗 本月", "支付宝"},
        {nullptr, "UnionPay 12", "云闪付"},
        {nullptr, "数字人民币 付款", "数字人民币"},
        {nullptr, "抖音月付 扣款", "抖音"},
        {nullptr, "消费 12 元", "自动识别"},
        {" com.tencent.mm ", "支付宝", "微信"},
        {"com.example.x", "支付宝", "com.example.x"},
        {"  ", "支付宝", "支付宝"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> package =
            c.package ? std::optional<QString>(QString::fromUtf8(c.package)) : std::nullopt;
        EXPECT_EQ(detectSourceApp(QString::fromUtf8(c.text), package), QString::fromUtf8(c.app)) << c.text;
    }
}

TEST(PaymentNotificationTest, ChannelPatterns)
{
    EXPECT_TRUE(wechatOfficialChannelPattern().matchesIn(QStringLiteral("微信支付\n付款金额 12.00")));
    // The gap here is a full-width space, which the pattern must accept.
    EXPECT_TRUE(wechatOfficialChannelPattern().matchesIn(QStringLiteral("支付时间　2024-01-01")));
    EXPECT_FALSE(wechatOfficialChannelPattern().matchesIn(QStringLiteral("张三：晚上一起吃饭，AA 50")));
    EXPECT_FALSE(wechatOfficialChannelPattern().matchesIn(QStringLiteral("商家收款码已开通")));
    EXPECT_TRUE(bankChannelHeaderOrAccountPattern().matchesIn(QStringLiteral("您尾号1234的卡消费")));
    EXPECT_FALSE(bankChannelHeaderOrAccountPattern().matchesIn(QStringLiteral("理财产品推荐")));
    EXPECT_TRUE(ecommerceCompletionPattern().matchesIn(QStringLiteral("白条 分期 支付")));
    // Spaces may separate the words, but a line break may not.
    EXPECT_FALSE(ecommerceCompletionPattern().matchesIn(QStringLiteral("白条\n支付")));
}
