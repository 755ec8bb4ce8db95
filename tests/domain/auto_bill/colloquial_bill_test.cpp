/*
 * Checks the reading of spoken-style sentences as bills. Amounts come first: Chinese numerals,
 * Arabic digits with units, and bare numbers, each with a strength and the span it covers. Times
 * follow, worked out from day words, dates, periods and clocks relative to a given now.
 * parseNaturalLanguageBill then joins these with the user's accounts and categories, and what is
 * left after removing the recognised parts becomes the remark. Spans are half open and counted in
 * QChars throughout.
 */
#include "domain/auto_bill/colloquial_bill.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

QString cq(const char* s) { return QString::fromUtf8(s); }

// Reads the parts in the time zone in force at the moment of the call, so a test that changes the
// zone must do so before calling this.
qint64 cqLocal(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

// Turns a missing amount into the text "none", so a failed search shows up as a readable mismatch
// instead of dereferencing an empty optional.
QString amountOf(const char* text)
{
    const auto hit = findColloquialAmount(cq(text));
    return hit ? hit->money.decimal() : QStringLiteral("none");
}

} // namespace

TEST(ColloquialAmountsTest, ChineseIntegersElideOnlyAtTheEnd)
{
    // A last digit after a unit takes the next lower unit: 三百五 is 300 + 50 and 一万五 is 10000 +
    // 5000, while 零 prevents this in 三百零五. Inside a number nothing is elided, so 三千五万 is 3005
    // times 10000, or 30050000. Digits in a row without a unit, a unit without a digit before it,
    // and any other character are refused.
    const struct {
        const char* text;
        const char* value; // null: none
    } cases[] = {
        {"三百五", "350"},     {"一千二", "1200"}, {"一万五", "15000"}, {"两万三", "23000"},      {"三百零五", "305"},
        {"十五", "15"},        {"十", "10"},       {"零", "0"},         {"三千五万", "30050000"}, {"壹佰贰拾", "120"},
        {"二亿", "200000000"}, {"一二", nullptr},  {"百二", nullptr},   {"五块", nullptr},        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto v = parseChineseInteger(cq(c.text));
        EXPECT_EQ(v ? bigIntText(*v).toStdString() : std::string("none"), c.value ? c.value : "none") << c.text;
    }
    // 24 characters may pass 64 bits; 25 are refused.
    const QString big = cq("九亿亿亿") + QString(20, u'零');
    ASSERT_EQ(big.size(), 24);
    // Nine times three factors of 100000000 is 9 followed by 24 zeros, far beyond a qint64, which
    // is why the result is a BigInt.
    EXPECT_EQ(bigIntText(*parseChineseInteger(big)), cq("9000000000000000000000000"));
    EXPECT_FALSE(parseChineseInteger(big + u'零'));
}

TEST(ColloquialAmountsTest, FindsTheFirstAmountOfTheCandidatesInOrder)
{
    // Digits after a unit fill the next lower place: 2万3千5 is 20000 + 3000 + 500, and 12块5 is
    // 12.50, but 12块05 is 12.05. A third decimal is rounded, so 12.345 gives 12.35, and an amount
    // of zero is passed over for a later one. Strength falls from 3 for digits with a unit or
    // currency sign, through 2 for Chinese numerals or a number after a payment word, to 1 for a
    // bare number.
    const struct {
        const char* text;
        const char* amount;
        qint64 strength;
    } cases[] = {
        {"3万5", "35000.00", 3},    {"3千5", "3500.00", 3},       {"1.5万", "15000.00", 3}, {"2万3千5", "23500.00", 3},
        {"3万5千2", "35200.00", 3}, {"3万零50", "30050.00", 3},   {"12块5", "12.50", 3},    {"12块05", "12.05", 3},
        {"12块5毛3", "12.53", 3},   {"8块半", "8.50", 3},         {"12.345元", "12.35", 3}, {"¥8", "8.00", 3},
        {"5毛", "0.50", 3},         {"0元 买了5元的", "5.00", 3}, {"三十五块", "35.00", 2}, {"九块五", "9.50", 2},
        {"花了三十", "30.00", 2},   {"两千三", "2300.00", 2},     {"刷卡 88", "88.00", 2},  {"两毛", "0.20", 2},
        {"买两毛 12", "12.00", 1},  {"23.5", "23.50", 1},
    };
    for (const auto& c : cases) {
        const auto hit = findColloquialAmount(cq(c.text));
        ASSERT_TRUE(hit) << c.text;
        EXPECT_EQ(hit->money.decimal(), cq(c.amount)) << c.text;
        EXPECT_EQ(hit->strength, c.strength) << c.text;
    }
    // Steps and kilometres are not money, and twelve digits in a row are not taken as an amount.
    // The largest accepted value is 88888888888.00: one hundredth more is refused here, while the
    // exact value passes below.
    for (const char* none : {"3万步", "123456789012", "88888888888.01", "0元", "跑了5公里"})
        EXPECT_EQ(amountOf(none), cq("none")) << none;
    EXPECT_EQ(amountOf("88888888888"), cq("88888888888.00"));

    // Spans: a Chinese verb amount starts at the numeral, a verb number
    // covers the number only.
    const auto verb = findColloquialAmount(cq("午饭花了三十五"));
    // The four characters before the numeral stay outside the span, which runs from 4 to 7. With 块
    // added it ends at 8.
    EXPECT_EQ(std::make_pair(verb->start, verb->end), std::make_pair(qint64(4), qint64(7)));
    const auto bare = findColloquialAmount(cq("支付 12.5 了"));
    EXPECT_EQ(std::make_pair(bare->start, bare->end), std::make_pair(qint64(3), qint64(7)));
    const auto unit = findColloquialAmount(cq("午饭花了三十五块"));
    EXPECT_EQ(std::make_pair(unit->start, unit->end), std::make_pair(qint64(4), qint64(8)));
}

TEST(ColloquialAmountsTest, TheHelpersReadTheirParts)
{
    // The span that starts at -1 is ignored as a whole, which is why "a" survives. The empty span
    // changes nothing, and the one ending at 99 is cut to the end of the text.
    EXPECT_EQ(blankSpans(cq("abcdef"), {{1, 3}, {-1, 2}, {4, 4}, {5, 99}}), cq("a||de|"));
    EXPECT_EQ(blankSpans(cq("abc"), {{0, 1}}, u' '), cq(" bc"));
    EXPECT_EQ(arabicUnits(std::nullopt, std::nullopt), BigInt(0));
    // Units are hundredths, so 1,234 and 5 mean 1234.50 and give 123450. Numbers with too many
    // digits are refused instead of overflowing.
    EXPECT_EQ(arabicUnits(cq("1,234"), cq("5")), BigInt(123450));
    EXPECT_EQ(arabicUnits(cq("123456789012"), std::nullopt), std::nullopt);
    EXPECT_EQ(multiplierUnits(cq("1234567890"), std::nullopt, cq("万"), {}, {}, {}, {}), std::nullopt);
    // 1.25千 is 1250.00, or 125000 hundredths. The trailing 5 adds nothing once the number has a
    // decimal part.
    EXPECT_EQ(multiplierUnits(cq("1"), cq("25"), cq("千"), {}, cq("5"), {}, {}), BigInt(125000));
    EXPECT_EQ(smallNumber(cq("05")), 5);
    EXPECT_EQ(smallNumber(cq("十二")), 12);
    // A number too large for the type stops at its maximum instead of wrapping round or being
    // refused.
    EXPECT_EQ(smallNumber(cq("99999999999999999999")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(smallNumber(cq("x")), std::nullopt);
}

TEST(ColloquialTimesTest, DayWordsDatesPeriodsAndClocks)
{
    // The 27 seconds tell two outcomes apart: a resolved time has its seconds set to zero, while a
    // text with no usable time returns this value unchanged.
    const qint64 now = cqLocal(2026, 5, 10, 9, 41, 27);
    // A date one day ahead stays in this year, but two days ahead, 5月12日, means last year. An
    // impossible date discards the meal beside it too. 24点 is 0:00 of the same day and 25点 is
    // ignored. 3:75 is skipped and the search goes on to 下午5点, whereas 8点75分 keeps its hour and
    // loses the minutes. Evening words add twelve hours to 8 but not to 1 or 12, while 傍晚1点
    // becomes 13:00.
    const struct {
        const char* text;
        qint64 expected;
    } cases[] = {
        {"5月3日 午饭", cqLocal(2026, 5, 3, 12, 0)},
        {"5月11日", cqLocal(2026, 5, 11, 9, 41)},
        {"5月12日", cqLocal(2025, 5, 12, 9, 41)},
        {"5月32日 午饭", now},
        {"中午1点", cqLocal(2026, 5, 10, 13, 0)},
        {"晚上12点", cqLocal(2026, 5, 10, 12, 0)},
        {"凌晨2点", cqLocal(2026, 5, 10, 2, 0)},
        {"24点", cqLocal(2026, 5, 10, 0, 0)},
        {"25点", now},
        {"3:75 下午5点", cqLocal(2026, 5, 10, 17, 0)},
        {"两点半", cqLocal(2026, 5, 10, 2, 30)},
        {"十二点一刻", cqLocal(2026, 5, 10, 12, 15)},
        {"8点75分", cqLocal(2026, 5, 10, 8, 0)},
        {"21：05", cqLocal(2026, 5, 10, 21, 5)},
        {"昨天", cqLocal(2026, 5, 9, 9, 41)},
        {"大前天 晚饭", cqLocal(2026, 5, 7, 19, 0)},
        {"前晚", cqLocal(2026, 5, 8, 20, 0)},
        {"今早", cqLocal(2026, 5, 10, 8, 0)},
        {"午饭35", now},
        {"刚刚花了20", now},
        {"今天", cqLocal(2026, 5, 10, 9, 41)},
        // The night hours: 1 o'clock after an evening word is at night.
        {"昨夜1点", cqLocal(2026, 5, 9, 1, 0)},
        {"晚上1点", cqLocal(2026, 5, 10, 1, 0)},
        {"晚上8点", cqLocal(2026, 5, 10, 20, 0)},
        {"夜里2点", cqLocal(2026, 5, 10, 2, 0)},
        {"下午3点", cqLocal(2026, 5, 10, 15, 0)},
        {"傍晚1点", cqLocal(2026, 5, 10, 13, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveColloquialTime(cq(c.text), now).timeMs, c.expected) << c.text;

    const auto jan = cqLocal(2026, 1, 1, 10, 0);
    // Seen from 1 January, the end of December lies far ahead, so it is taken from the year
    // before.
    EXPECT_EQ(resolveColloquialTime(cq("12月31日"), jan).timeMs, cqLocal(2025, 12, 31, 10, 0));
    const auto spans = resolveColloquialTime(cq("昨天晚上8点"), now).spans;
    // The day, the period and the clock keep separate spans that touch each other.
    EXPECT_EQ(spans, (QList<TextSpan>{{0, 2}, {2, 4}, {4, 6}}));
}

TEST(ColloquialTimesTest, DaysMoveByWholeDaysInADaylightSavingZone)
{
    const test::ScopedTimeZone zone("Europe/Berlin");
    // 30 March 2026 09:00; clocks went forward on 29 March at 02:00.
    const qint64 now = cqLocal(2026, 3, 30, 9, 0);
    EXPECT_EQ(resolveColloquialTime(cq("昨天"), now).timeMs, cqLocal(2026, 3, 29, 9, 0));
    EXPECT_EQ(resolveColloquialTime(cq("昨夜1点"), now).timeMs, cqLocal(2026, 3, 29, 1, 0));
    // This time and the one above lie before the clock change, with another offset from UTC than
    // now. Moving by calendar days keeps the wanted hour, whereas two steps of 24 hours from 9:00
    // would land on 8:00.
    EXPECT_EQ(resolveColloquialTime(cq("前天 晚上8点"), now).timeMs, cqLocal(2026, 3, 28, 20, 0));
}

TEST(ColloquialBillTest, ReadsTheSampleSentences)
{
    const qint64 now = cqLocal(2026, 5, 10, 9, 41, 27);
    {
        // The arguments after now are the names of the user's accounts and categories. 午餐 is
        // preferred as the closer category, and the last check of this block shows 餐饮 taking its
        // place when it is missing.
        const auto r = parseNaturalLanguageBill(cq("午饭花了三十五块"), now, {}, {cq("餐饮"), cq("午餐")});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, 0);
        EXPECT_EQ(r->amount.decimal(), cq("35.00"));
        // A meal word without a day or a clock does not move the time, so even the seconds of now
        // are kept.
        EXPECT_EQ(r->timeMs, now);
        EXPECT_EQ(r->assetName, std::nullopt);
        EXPECT_EQ(r->categoryName, cq("午餐"));
        EXPECT_EQ(r->remark, cq("午饭"));
        EXPECT_EQ(r->confidence, SmartBillConfidence::high);
        EXPECT_EQ(r->source, cq("nlp"));
        EXPECT_EQ(parseNaturalLanguageBill(cq("午饭花了三十五块"), now, {}, {cq("餐饮")})->categoryName, cq("餐饮"));
    }
    {
        const auto r =
            parseNaturalLanguageBill(cq("昨天打车 23.5 用招行卡"), now, {cq("招商银行信用卡")}, {cq("交通")});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, 0);
        EXPECT_EQ(r->amount.decimal(), cq("23.50"));
        EXPECT_EQ(r->timeMs, cqLocal(2026, 5, 9, 9, 41));
        EXPECT_EQ(r->assetName, cq("招商银行信用卡"));
        EXPECT_FALSE(r->assetAmbiguous);
        EXPECT_EQ(r->categoryName, cq("交通"));
        EXPECT_EQ(r->remark, cq("打车"));
        EXPECT_EQ(r->confidence, SmartBillConfidence::medium);
        // With no accounts to match, the words of the sentence are returned as the account name,
        // and the confidence stays the same.
        const auto without = parseNaturalLanguageBill(cq("昨天打车 23.5 用招行卡"), now, {}, {});
        EXPECT_EQ(without->assetName, cq("招行卡"));
        EXPECT_EQ(without->confidence, SmartBillConfidence::medium);
    }
    {
        const auto r =
            parseNaturalLanguageBill(cq("从工资卡转到招行信用卡 2000"), now, {cq("工资卡"), cq("招商银行信用卡")}, {});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, 2);
        EXPECT_EQ(r->assetName, cq("工资卡"));
        EXPECT_EQ(r->toAssetName, cq("招商银行信用卡"));
        EXPECT_EQ(r->confidence, SmartBillConfidence::high);
        // The roles follow the prepositions and not the order of the words: the account after 从
        // pays, although it is named second here.
        const auto back =
            parseNaturalLanguageBill(cq("给招行信用卡还款从工资卡 500"), now, {cq("工资卡"), cq("招商银行信用卡")}, {});
        EXPECT_EQ(back->assetName, cq("工资卡"));
        EXPECT_EQ(back->toAssetName, cq("招商银行信用卡"));
    }
    // Money sent to a person is an expense, and paying off a card is a transfer. Interest on the
    // card is an expense again, although the sentence has the same verb and names a card.
    EXPECT_EQ(parseNaturalLanguageBill(cq("给房东转了3000"), now, {}, {})->type, 0);
    EXPECT_EQ(parseNaturalLanguageBill(cq("还招行信用卡5000"), now, {}, {})->type, 2);
    EXPECT_EQ(parseNaturalLanguageBill(cq("还招行信用卡5000"), now, {}, {})->toAssetName, cq("招行信用卡"));
    EXPECT_EQ(parseNaturalLanguageBill(cq("还了信用卡利息200"), now, {}, {})->type, 0);
    EXPECT_EQ(parseNaturalLanguageBill(cq("收到工资 8000"), now, {}, {})->categoryName, cq("工资"));
}

TEST(ColloquialBillTest, CardTailsAndTheEdgesOfInput)
{
    const qint64 now = cqLocal(2026, 5, 10, 9, 41);
    // Both accounts end in 1234, so neither is chosen and the ambiguity is reported. The digits of
    // the tail must not be taken for the amount either, although they come before the 100.
    const QStringList twoCards{cq("工行1234"), cq("建行1234")};
    const auto r = parseNaturalLanguageBill(cq("尾号1234 消费100"), now, twoCards, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->amount.decimal(), cq("100.00"));
    EXPECT_EQ(r->assetName, std::nullopt);
    EXPECT_TRUE(r->assetAmbiguous);
    const auto one = parseNaturalLanguageBill(cq("尾号1234 消费100"), now, {cq("工行1234")}, {});
    EXPECT_EQ(one->assetName, cq("工行1234"));
    // The same digits after 手机 belong to a phone number, so they give no account at all, not even
    // an ambiguous one.
    const auto phone = findAssetHits(cq("手机尾号1234 消费100"), twoCards);
    EXPECT_TRUE(phone.isEmpty());
    // A tail that fits no account is still reported, under the words of the text, and marked
    // ambiguous so the caller can tell it from a real match.
    const auto unknown = findAssetHits(cq("尾号5678 消费100"), twoCards);
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_EQ(unknown[0].name, cq("尾号5678"));
    EXPECT_TRUE(unknown[0].ambiguous);

    EXPECT_FALSE(parseNaturalLanguageBill(QString(2001, u'字'), now, {}, {}));
    EXPECT_FALSE(parseNaturalLanguageBill(cq("     "), now, {}, {}));
    EXPECT_FALSE(parseNaturalLanguageBill(cq("今天天气不错"), now, {}, {}));
    // The ends are trimmed, but the line break inside stays in rawText and does not stop the
    // amount on the second line from being found.
    const auto lines = parseNaturalLanguageBill(cq(" 打车\r\n23 \n"), now, {}, {});
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->rawText, cq("打车\r\n23"));
    EXPECT_EQ(lines->amount.decimal(), cq("23.00"));
}

TEST(ColloquialBillTest, AccountWordsResolveToTheUsersAccounts)
{
    // Credit and debit labels pick accounts of their kind.
    const QStringList names{cq("招商银行储蓄卡"), cq("招商银行信用卡"), cq("微信零钱通"), cq("微信")};
    // Returns a hit named "none" when nothing is found, so the checks below can read its name
    // without testing for an empty list.
    auto first = [&](const char* text) {
        const auto hits = findAssetHits(cq(text), names);
        return hits.isEmpty() ? ColloquialAssetHit{cq("none"), 0, 0, false} : hits.front();
    };
    EXPECT_EQ(first("用招行信用卡付").name, cq("招商银行信用卡"));
    EXPECT_EQ(first("用招行储蓄卡付").name, cq("招商银行储蓄卡"));
    // Without a card kind both accounts of the bank fit. One is still returned as a suggestion,
    // and the flag tells the caller that it is not certain.
    const auto bank = first("用招行付");
    EXPECT_EQ(bank.name, cq("招商银行储蓄卡"));
    EXPECT_TRUE(bank.ambiguous);
    // 零钱通 is enough to find the longer name that contains it, while 微信 alone selects the account
    // of exactly that name. 现金 is in none of the names and comes back as it stands.
    EXPECT_EQ(first("零钱通里").name, cq("微信零钱通"));
    EXPECT_EQ(first("微信付的").name, cq("微信"));
    EXPECT_EQ(first("用现金").name, cq("现金"));
}

// The user's names are trimmed and taken once each, longest first: a
// repeat neither adds a hit nor makes a bank word ambiguous.
TEST(ColloquialBillTest, RepeatedAccountNamesCountOnce)
{
    const QStringList names{cq(" 卡A "),           cq("卡A"), cq("卡B"), cq("大卡A"), cq("卡A"), cq("招商银行储蓄卡"),
                            cq(" 招商银行储蓄卡"), cq("")};
    const auto hits = findAssetHits(cq("用大卡A和卡B付，再用卡A"), names);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].name, cq("大卡A"));
    EXPECT_EQ(hits[1].name, cq("卡B"));
    EXPECT_EQ(hits[2].name, cq("卡A"));
    // The last 卡A stands at 11. The same letters also occur at 2, inside 大卡A, but the longer name
    // has already claimed them, so they give no extra hit.
    EXPECT_EQ(hits[2].start, 11);
    const auto bank = findAssetHits(cq("用招行付"), names);
    ASSERT_EQ(bank.size(), 1);
    EXPECT_EQ(bank[0].name, cq("招商银行储蓄卡"));
    EXPECT_FALSE(bank[0].ambiguous);
}

TEST(ColloquialBillTest, RemarksLoseFillersAndParticles)
{
    // The bars are what blankSpans leaves where an amount, a time or an account stood. They are
    // removed together with punctuation, filler verbs and particles, at the ends as well as in
    // between.
    EXPECT_EQ(cleanColloquialRemark(cq("||花了||，的 买菜了 用在")), cq("买菜"));
    EXPECT_EQ(cleanColloquialRemark(QString(70, u'字')).size(), 60);
    EXPECT_EQ(inferColloquialCategoryKeyword(cq("发红包"), 0), cq("发红包"));
    // The type decides the direction: as income, 红包 becomes 收红包. A transfer, type 2, gets no
    // category whatever the text says.
    EXPECT_EQ(inferColloquialCategoryKeyword(cq("红包"), 1), cq("收红包"));
    EXPECT_EQ(inferColloquialCategoryKeyword(cq("打车"), 2), std::nullopt);
    EXPECT_EQ(inferColloquialCategoryKeyword(cq("买药"), 0), cq("医疗"));
}
