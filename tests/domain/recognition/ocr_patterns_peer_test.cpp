// Every pattern of the bill-candidate rules, from the source text the code
// holds, run over lines of receipts, bill lists and payment pages by a real
// ECMAScript engine (Node's V8, through tests/peers/ecma_patterns.mjs) and by
// ours: the first match and every group's span must be equal.
#include "domain/auto_bill/ecma_peer.h"
#include "domain/recognition/ocr_bill_rules.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

// Fails when a pattern matches in one engine only, and also when both match but a group starts or
// ends elsewhere. Comparing the two engines directly means no expected span is written by hand
// here.
TEST(OcrPatternPeerTest, EveryPatternMatchesWhatAnEcmaScriptEngineMatches)
{
    QStringList texts;
    // Beside well-formed amounts, dates and labels stand lines close to them: impossible dates
    // such as 2024-13-05, a sign with no digits after it, and an empty line. The last few probe
    // character classes. In ECMAScript \s covers U+3000, U+00A0 and the tab, while \d takes ASCII
    // digits only, so １２-０１ must not count as digits.
    for (const char* line : {"2024年3月",
                             "美团外卖",
                             "-25.50",
                             "- 12",
                             "+8,000.00",
                             "-￥36",
                             "+ US$ 12.5",
                             "-usd 3.00",
                             "- HK$1,234.56",
                             "午餐 - 12",
                             "滴滴出行 -23.50 03-04 08:15",
                             "退款 +5.00",
                             "-0.00",
                             "-12.345",
                             "¥36.00",
                             "USD 36.00",
                             "¥ -36.00",
                             "CNY 36",
                             "RMB -1",
                             "商品说明",
                             "商品 晚餐套餐",
                             "支付时间：2024-03-06",
                             "付款方式 零钱",
                             "19:45:10",
                             "9:05",
                             "交易成功",
                             "已全额退款",
                             "账单详情",
                             "收款方",
                             "收款码",
                             "退款成功",
                             "支出 ¥1,234.00",
                             "余额:5",
                             "123456789012",
                             "2024-02-30",
                             "2024-13-05",
                             "2024年3月5日 07:08:09",
                             "2024/03/05",
                             "03-02 12:10",
                             "3月2日",
                             "12/31 23:59:60",
                             "合计 ¥58.00",
                             "实付：50.00",
                             "合计金额 共 3 件 ¥ 12.00 元",
                             "TOTAL 9.90",
                             "Total: 1,234",
                             "¥ 12.50",
                             "12.50 -",
                             "欢迎光临",
                             "收银员 01",
                             "谢谢惠顾",
                             "瑞幸咖啡",
                             "滴滴打车",
                             "罗森便利店",
                             "视频会员",
                             "社区药房",
                             "中国移动话费",
                             "年终奖金",
                             "\u3000早餐\u3000",
                             "-\u30008.00",
                             "１２-０１",
                             "a\u00a0-\u00a01.00",
                             "金额\t-3.50\t",
                             ""})
        texts << QString::fromUtf8(line);
    // The order of this list matters: the peer's results come back by position, so results[i][j]
    // belongs to pattern i and text j. Keep both lists unchanged between the peer run and the
    // comparison.
    const QList<const EcmaRegex*> patterns = ocrBillPatterns();
    const Json results = test::runEcmaPeer(patterns, texts);
    // Fatal on purpose, since the loop below indexes results by pattern and a short reply would be
    // read out of range.
    ASSERT_EQ(results.size(), size_t(patterns.size()));
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        // A pattern that does not compile stops the test here and prints its source, before its
        // spans are compared.
        ASSERT_TRUE(patterns[i]->isValid()) << patterns[i]->source().toStdString();
        // A mismatch does not stop the loops, so one run reports each differing pair of pattern
        // and line.
        for (qsizetype j = 0; j < texts.size(); ++j)
            EXPECT_EQ(test::ourEcmaSpans(*patterns[i], texts[j]), test::peerEcmaSpans(results[size_t(i)][size_t(j)]))
                << patterns[i]->source().toStdString() << " on «" << texts[j].toStdString() << "»";
    }
}
