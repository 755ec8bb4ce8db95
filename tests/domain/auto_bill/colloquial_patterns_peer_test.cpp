// The patterns of the colloquial readers, of the link grammar and 30 user
// rules that pass the safety check (multi-line, as capture runs them), run
// by Node's V8 and by ours over the payment corpus and colloquial sentences:
// the first match and every group's span must be equal (texts with a
// character outside the BMP apart, see ecma_peer.h).
#include "domain/auto_bill/colloquial_amounts.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/custom_regex_rules.h"
#include "domain/auto_bill/regex_inspection.h"
#include "domain/automation/url_scheme.h"
#include "ecma_peer.h"
#include "payment_text_corpus.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

// The samples are UTF-8 literals turned into QStrings, so the spans compared later count UTF-16
// units on both sides.
QStringList sentences()
{
    QStringList out;
    // No expected result stands next to a sentence, because the other engine supplies it. Near
    // misses such as 25点, 3:75 and 0元 are as useful as real amounts: where a pattern finds
    // nothing, both engines must agree on that too. A new sentence can simply be added to the
    // list.
    for (const char* s : {"午饭花了三十五块",
                          "昨天打车 23.5 用招行卡",
                          "3万5 房租",
                          "晚上8点 夜宵二十",
                          "从工资卡转到招行信用卡 2000",
                          "给房东转了3000",
                          "还招行信用卡5000",
                          "还了信用卡利息200",
                          "尾号1234 消费100",
                          "手机尾号1234 消费20",
                          "3千5",
                          "1.5万",
                          "2万3千5",
                          "3万5千2",
                          "3万零50",
                          "3万步",
                          "12块5",
                          "12块05",
                          "12块5毛3",
                          "8块半",
                          "12.345元",
                          "¥8",
                          "5毛",
                          "0元",
                          "两毛",
                          "买两毛 12",
                          "三百五",
                          "一千二",
                          "一万五",
                          "两万三",
                          "三百零五",
                          "5月3日 午饭",
                          "12月31日",
                          "中午1点",
                          "晚上12点",
                          "凌晨2点",
                          "24点",
                          "25点",
                          "3:75",
                          "两点半",
                          "十二点一刻",
                          "刚刚花了20",
                          "今天",
                          "昨夜1点",
                          "晚上1点",
                          "夜里2点",
                          "下午3点",
                          "给招行信用卡还款从工资卡 500",
                          "把工资卡的钱转到余额宝 300",
                          "用微信零钱付了 18.8",
                          "收到工资 8000",
                          "发红包 66",
                          "交房租 3500",
                          "刷卡 1,299.00",
                          "买菜 花费 42",
                          "支付宝 转入余额宝 100",
                          "二〇二四年三月",
                          "壹佰贰拾元整",
                          "九块九毛九分",
                          "  ",
                          "20240229",
                          "2024-1-5 8:3",
                          "1969-12-31",
                          "1700000000",
                          "1700000000123",
                          "20240105080309",
                          "/assets/12",
                          "/debts/0",
                          "/deposits?assetId=3",
                          "/automation/auto-bill?captureId=a.b:c%2D1",
                          "/record/abc_1/edit",
                          "/record/new",
                          "a，b,,c",
                          "第2万",
                          "4毛钱",
                          "十二点三刻 午饭",
                          "前晚 9点半",
                          "昨早七点 早餐 12",
                          "转账到 支付宝\n金额 8.00\n备注：房租"})
        out << QString::fromUtf8(s);
    return out;
}

// Rules a user might write, each accepted by the safety check.
QStringList userPatterns()
{
    QStringList out;
    for (const char* p : {
             R"((?<amount>\d+\.\d{2}))",
             R"(支出(?<amount>\d+(?:\.\d+)?)元)",
             R"(^消费(?<amount>\d+\.\d{2})$)",
             R"(金额[:：]\s*(?<amount>[\d,]+\.\d{2}))",
             R"(在(?<merchant>[^，。\n]{1,20})消费(?:人民币)?(?<amount>\d+\.\d{2}))",
             R"(尾号(?<account>\d{4}).*?(?<amount>\d+\.\d{2})元)",
             R"((?<time>\d{1,2}:\d{2}).*?(?<amount>\d+\.\d{2}))",
             R"(^实付\s*(?<amount>\d+(?:\.\d{1,2})?))",
             R"((?<currency>USD|HKD|EUR)\s*(?<amount>\d+(?:\.\d+)?))",
             R"([¥￥]\s*(?<amount>\d+(?:\.\d{2})?))",
             R"(收入(?<amount>\d+\.\d{2})元，余额)",
             R"((?<=尾号)(\d{4}))",
             R"((?<!\d)(\d{1,3}(?:,\d{3})+\.\d{2})(?!\d))",
             R"(向(?<toAccount>[^\s，]{2,10})转账(?<amount>\d+))",
             R"((?<amount>\d+)\s*块)",
             R"(优惠(?<discount>\d+\.\d{2}).*?实付(?<amount>\d+\.\d{2}))",
             R"(【(?<merchant>[^】]{2,8})】.*?(?<amount>\d+\.\d{2}))",
             R"((支付|付款)成功\s*(?<amount>\d+\.\d{2}))",
             R"(^(?<merchant>\S{2,12})$)",
             R"(^\s*(\d+(?:\.\d{2})?)\s*$)",
             R"((?:消费|支出|付款)\D{0,6}(?<amount>\d+\.\d{2}))",
             R"(交易金额(?<amount>\d+\.\d{2})元?)",
             R"((?<amount>\d+\.\d{2})元.*?余额)",
             R"((\d{4})年(\d{1,2})月(\d{1,2})日)",
             R"(\b(?<amount>\d+\.\d{2})\b)",
             R"((?<amount>\d+\.\d{2})(?=元))",
             R"(卡号[*＊]+(?<account>\d{4}))",
             R"(([A-Z]{3})\s?(\d+\.\d{2}))",
             R"(\u00A5(?<amount>\d+))",
             R"(余额\s*(\d[\d,]*\.\d{2})[^\n]*$)",
         })
        out << QString::fromUtf8(p);
    return out;
}

} // namespace

// Builds one list of patterns and one of texts, has Node match every pair in a single process,
// then walks the same grid with our engine and compares cell by cell. Position alone links a
// result to its pattern and text, so neither list may change after the peer has run.
TEST(ColloquialPatternPeerTest, ColloquialLinkAndUserPatternsMatchWhatAnEcmaScriptEngineMatches)
{
    QStringList texts = sentences();
    // Each base text goes in as it is and again in its dialect variants. Repeated texts do no
    // harm, since results are looked up by index and not by content.
    for (const QStringList& base : {test::paymentSampleTexts(), test::receivedPaymentTexts()}) {
        texts += base;
        for (const QString& t : base)
            texts << test::dialectVariantsOf(t);
    }

    // All appends to this list come before the loop below takes addresses. A later append could
    // reallocate it and leave pointers into its elements dangling.
    QList<NamedPaymentPattern> named = colloquialAmountPatterns() + colloquialBillPatterns();
    named += automation::urlSchemePatterns();
    // These pointers own nothing. Entry i here, names[i] and results[i] belong to the same
    // pattern, so patterns and names must grow together.
    QList<const EcmaRegex*> patterns;
    QStringList names;
    for (const auto& p : named) {
        patterns << &p.pattern();
        names << QString::fromLatin1(p.name);
    }
    // Holds a share of each compiled user rule until the test ends. The compile cache keeps a
    // limited number of patterns, and the bare pointers in patterns must stay valid even if an
    // entry leaves it.
    std::vector<std::shared_ptr<const EcmaRegex>> users;
    for (const QString& source : userPatterns()) {
        // nullopt means the check has no objection. A rule it refuses ends the test here, before
        // it is compiled.
        ASSERT_EQ(inspectCustomRegexSafetyAndDialect(source), std::nullopt) << source.toStdString();
        users.push_back(getOrCompileCustomRegex(source));
        // runEcmaPeer passes this flag to Node as "m", so ^ and $ also match at line breaks there.
        // Without it a rule such as ^实付 could not match on the second line of a capture.
        ASSERT_TRUE(users.back()->flags().testFlag(EcmaRegex::Flag::multiline));
        patterns << users.back().get();
        names << QStringLiteral("user rule ") + source;
    }
    ASSERT_EQ(users.size(), 30u);

    const Json results = test::runEcmaPeer(patterns, texts);
    // After a failure runEcmaPeer returns an empty value. This check stops the test before the
    // loops index into it.
    ASSERT_EQ(results.size(), size_t(patterns.size()));
    int compared = 0;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        ASSERT_TRUE(patterns[i]->isValid())
            << names[i].toStdString() << ": " << patterns[i]->errorString().toStdString();
        for (qsizetype j = 0; j < texts.size(); ++j) {
            ++compared;
            // Both sides give nullopt for no match, otherwise the whole match first and then the
            // groups, with nullopt for a group that took no part. For (?<amount>\d+)\s*块 on 12块5
            // that is (0,3) and then (0,2).
            const auto ours = test::ourEcmaSpans(*patterns[i], texts[j]);
            const auto theirs = test::peerEcmaSpans(results[size_t(i)][size_t(j)]);
            // Texts with astral characters are still run and counted; only a difference on them is
            // let pass.
            if (ours == theirs || test::hasAstralCharacter(texts[j]))
                continue;
            // A non-fatal failure, so one run lists all the differences. When both sides read
            // "match", it is the spans that differ.
            ADD_FAILURE() << names[i].toStdString() << " on «" << texts[j].toStdString() << "»: ours "
                          << (ours ? "match" : "none") << ", the engine's " << (theirs ? "match" : "none");
        }
    }
    // Guards against an empty or shrunken corpus, with which the loops would pass without proving
    // much. With the 30 user rules alone, more than 10,000 pairs would take at least 334 texts.
    EXPECT_GT(compared, 10000);
}
