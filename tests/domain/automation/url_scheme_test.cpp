/*
 * Exercises the link parser through its public calls, comparing literal links with the action,
 * route, typed parameters or failure message expected. Accepted links go straight to
 * parseUrlScheme or through routeOf, while refused ones go through urlFailure or linkFailure,
 * which turn a thrown Failure into text. Several links are also given to
 * tryResolvePureUiUrlSchemeRoute, which answers std::nullopt where the full parser may still
 * return a route or throw. The tests share no state and can run in any order. Expected messages
 * are compared word for word, so a change of wording in the parser has to be matched here.
 */
#include "domain/automation/url_scheme.h"

#include "core/failure.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::automation;

namespace {

// Decodes explicitly as UTF-8, because many links and expected values hold raw Chinese text.
QString us(const char* s) { return QString::fromUtf8(s); }

// Returns the message of the Failure that f throws, checking on the way that its code is
// validation. If f returns normally the result is an empty string, so a comparison with a
// non-empty message fails and shows that nothing was refused. Exceptions of other types are not
// caught and fail the running test.
std::string urlFailure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Failure& e) {
        EXPECT_EQ(e.code(), FailureCode::validation);
        return e.message().toStdString();
    }
    return {};
}

// Serves links written as null-terminated literals. Links assembled as QString, such as those with
// thousands of characters, mostly call urlFailure directly.
std::string linkFailure(const char* link)
{
    return urlFailure([&] { parseUrlScheme(us(link)); });
}

// Builds the expected milliseconds in the machine's own time zone, so the date tests hold in
// whichever zone they run. Seconds default to 0, as in links that give only hours and minutes.
qint64 urlLocal(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

// std::nullopt here means that the link parsed but has no route. A refused link throws out of this
// helper instead.
std::optional<QString> routeOf(const char* link) { return parseUrlScheme(us(link)).route; }

} // namespace

TEST(UrlSchemeTest, SchemesActionsAndNamesIgnoreCase)
{
    // Outer spaces are trimmed before anything else, and rawUri keeps the sender's letter case
    // although the matching ignores it.
    const auto c = parseUrlScheme(us("  ZORVELMOOR://AddBill?Money=12  "));
    EXPECT_EQ(c.rawUri, us("ZORVELMOOR://AddBill?Money=12"));
    EXPECT_EQ(c.action, UrlSchemeAction::addBill);
    // This has to be an ASSERT, since the next lines dereference addBill and would be undefined on
    // an empty optional.
    ASSERT_TRUE(c.addBill);
    // With no type in the link the record type falls back to 0. Money is held in hundredths, so 12
    // becomes 1200 units.
    EXPECT_EQ(c.addBill->recordType, 0);
    EXPECT_EQ(c.addBill->money.units(), 1200);
    EXPECT_EQ(c.route, std::nullopt);

    // The action is found after a bare colon, after three slashes and in the host position, and
    // main is a second word for home.
    for (const char* home : {"zorvelmoor:home", "zorvelmoor:///home", "zorvelmoor://main"}) {
        const auto h = parseUrlScheme(us(home));
        EXPECT_EQ(h.action, UrlSchemeAction::home) << home;
        EXPECT_EQ(h.route, us("/")) << home;
    }
    EXPECT_EQ(routeOf("zorvelmoor://calendar"), us("/calendar"));
    EXPECT_EQ(routeOf("zorvelmoor://draft"), us("/automation/auto-bill?tab=drafts"));
    EXPECT_EQ(routeOf("zorvelmoor://ocr"), us("/automation/ocr"));
    // A plain reminder link is recognised but carries no route, so a caller has to look at the
    // action and not take a missing route for a failure.
    EXPECT_EQ(parseUrlScheme(us("zorvelmoor://reminder")).action, UrlSchemeAction::internalReminder);
    EXPECT_EQ(routeOf("zorvelmoor://reminder"), std::nullopt);

    // Each stage has its own message: empty link, missing action, wrong scheme, unknown action,
    // malformed link. Text without a colon, such as home, is reported whole as the scheme. A raw
    // space inside the query makes the link malformed, although spaces around the link are
    // accepted.
    EXPECT_EQ(linkFailure(""), "URL 链接不能为空");
    EXPECT_EQ(linkFailure("zorvelmoor://"), "URL 链接缺少动作名称");
    EXPECT_EQ(linkFailure("other://home"), "不支持的协议头：other（仅支持 zorvelmoor://）");
    EXPECT_EQ(linkFailure("home"), "不支持的协议头：home（仅支持 zorvelmoor://）");
    EXPECT_EQ(linkFailure("zorvelmoor://fly"), "不支持的 URL 动作：fly");
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?remark=a b"), "URL 链接格式无效：zorvelmoor://addbill?remark=a b");
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?money=%zz"), "URL 链接格式无效：zorvelmoor://addbill?money=%zz");
}

TEST(UrlSchemeTest, QueriesDecodeAsForms)
{
    // Raw Chinese counts as its UTF-8 escapes; the later value of a name
    // wins, and between spellings the one that first appears later.
    const auto c = parseUrlScheme(us("zorvelmoor://addbill?money=1&remark=午饭+x%2B1&Money=2&money=3&MONEY=4"));
    // A plus sign decodes to a space, while %2B gives a literal plus.
    EXPECT_EQ(c.addBill->remark, us("午饭 x+1"));
    // The spelling money first holds 1 and then 3, Money holds 2 and MONEY holds 4. MONEY is the
    // last spelling to appear, so 4 wins and gives 400 units.
    EXPECT_EQ(c.addBill->money.units(), 400);
    // Here money appears after MONEY, so 1 wins. A name without an equals sign and a value without
    // a name are both tolerated.
    const auto d = parseUrlScheme(us("zorvelmoor://addbill?MONEY=4&money=1&flag&=x"));
    EXPECT_EQ(d.addBill->money.units(), 100);

    // The same rules past a handful of names.
    QString many = us("zorvelmoor://addbill?money=1");
    // Adds p0 to p24, which together with money makes 26 distinct names.
    for (int i = 0; i < 25; ++i)
        many += QStringLiteral("&p%1=%1").arg(i);
    // The additions repeat known names in the same or another case, so the count must stay at 26.
    // The empty piece between the two ampersands adds no entry.
    many += us("&P3=x&money=2&&Money=9&p3=y&p24");
    const UrlParameters p = urlSchemeParameters(many);
    // Stops the test on a wrong count, because the checks below index up to p[25].
    ASSERT_EQ(p.size(), 26);
    EXPECT_EQ(p[0], std::pair(us("money"), us("9")));
    EXPECT_EQ(p[1], std::pair(us("p0"), us("0")));
    // The spelling p3 ends with y, but P3 first appeared later, so its x wins. The entry keeps the
    // place and lower-case name of p3, index 4 after money and p0 to p2.
    EXPECT_EQ(p[4], std::pair(us("p3"), us("x")));
    // A bare p24 at the end replaces the earlier value 24 with an empty one.
    EXPECT_EQ(p[25], std::pair(us("p24"), QString()));
    EXPECT_EQ(parseUrlScheme(many).addBill->money.units(), 900);
}

// These links have valid percent syntax, so they get a different message from %zz, which is
// refused as a malformed link. QString::fromUtf8 alone would put replacement characters in place
// of such bytes and hide the damage.
TEST(UrlSchemeTest, EscapesThatAreNotUtf8AreRefusedNotReplaced)
{
    // A stray byte, a cut sequence, an overlong form, the CESU bytes of a
    // lone surrogate (and of a pair), a code point past U+10FFFF: in a value
    // or in a name, in every action that reads its query.
    for (const char* link :
         {"zorvelmoor://addbill?money=1&remark=a%FFb", "zorvelmoor://addbill?money=1&remark=a%E5%8D",
          "zorvelmoor://addbill?money=1&remark=%C0%AF", "zorvelmoor://addbill?money=1&remark=%ED%A0%80",
          "zorvelmoor://addbill?money=1&remark=%ED%A0%BD%ED%B8%80", "zorvelmoor://addbill?money=1&remark=%F4%90%80%80",
          "zorvelmoor://addbill?money=1&%FF=1", "zorvelmoor://newbill?remark=%80", "zorvelmoor://smartbill?text=x%FE"})
        EXPECT_EQ(linkFailure(link), "URL 链接包含无效的 UTF-8 编码") << link;
    // Well-formed escapes of every length read as their characters.
    EXPECT_EQ(parseUrlScheme(us("zorvelmoor://addbill?money=1&remark=%C3%A9%E5%8D%88%F0%9F%98%80")).addBill->remark,
              us("é午😀"));
}

TEST(UrlSchemeTest, TheLongestLinksAreReadAndALongerOneIsTooLong)
{
    // Each text at its limit, every character as three escaped bytes.
    QString remark, text;
    // Every pass adds nine ASCII bytes that decode to one character, so the remark takes 18000
    // bytes in the link but counts as 2000 characters.
    for (int i = 0; i < 2000; ++i)
        remark += QStringLiteral("%E4%B8%AD");
    // The text takes 45000 bytes, which makes the smartbill link the larger of the two at 45144
    // bytes, still under 49096.
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%E4%B8%AD");
    const QString rest = QStringLiteral("&book=") + QString(30, u'b') + QStringLiteral("&category=") + QString(16, u'c')
        + QStringLiteral("&asset1=") + QString(50, u'a') + QStringLiteral("&tags=") + QString(200, u't');
    const QString addBill = QStringLiteral("zorvelmoor://addbill?money=88888888888.00&remark=") + remark + rest;
    const QString smartBill =
        QStringLiteral("zorvelmoor://smartbill?mode=draft&app=") + QString(100, u'x') + QStringLiteral("&text=") + text;
    EXPECT_EQ(parseUrlScheme(addBill).addBill->remark.size(), 2000);
    EXPECT_EQ(parseUrlScheme(smartBill).smartBill->text->size(), 5000);
    EXPECT_LE(addBill.toUtf8().size(), kLongestUrlSchemeLinkBytes);
    EXPECT_LE(smartBill.toUtf8().size(), kLongestUrlSchemeLinkBytes);

    // One byte past the limit, in ASCII or in raw Chinese (three bytes
    // each), whatever the link would ask.
    const QString home = QStringLiteral("zorvelmoor://home?x=");
    // The prefix is 20 bytes long, so 49077 letters bring the link to 49097 bytes, one too many.
    const QString past = home + QString(kLongestUrlSchemeLinkBytes + 1 - home.size(), u'a');
    EXPECT_EQ(linkFailure(past.toUtf8().constData()), "链接过长（最多 49096 字节），未执行");
    // 49096 / 3 is 16365 characters, or 49095 bytes, and the prefix raises that to 49115. The link
    // has only 16385 characters, so a limit that counted characters would let it through.
    EXPECT_EQ(urlFailure([&] { parseUrlScheme(home + QString(kLongestUrlSchemeLinkBytes / 3, u'中')); }),
              "链接过长（最多 49096 字节），未执行");
    // The pure resolver answers with no route for the link that parseUrlScheme refuses by
    // throwing.
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(past), std::nullopt);
    // Without its last letter the link is exactly 49096 bytes, which is still accepted, and the
    // unknown parameter x is ignored.
    EXPECT_EQ(parseUrlScheme(past.chopped(1)).route, us("/"));
}

TEST(UrlSchemeTest, AmountsReadLikeTheKeypadsLimit)
{
    // Currency marks may stand before or after the number, with a space or in lower case, and
    // thousands commas are dropped. A third decimal is rounded, so 1.005 gives 101 units. The last
    // entry is the largest amount allowed.
    const struct {
        const char* text;
        qint64 units;
    } accepted[] = {
        {"¥1,234.5", 123450}, {"12元", 1200}, {"cny 8", 800}, {".5", 50},    {"5.", 500},
        {"+3", 300},          {"1.005", 101}, {"￥ 2", 200},  {"RMB3", 300}, {"88888888888.00", 8888888888800}};
    for (const auto& a : accepted)
        EXPECT_EQ(parseUrlMoney(us(a.text), us("金额")).units(), a.units) << a.text;
    // The message for -1 depends on allowZero, since "greater than 0" would be wrong where zero is
    // permitted. A lone dot reads as zero and not as bad syntax, a lone currency mark counts as
    // empty, and exponents are not accepted.
    const struct {
        const char* text;
        bool allowZero;
        const char* message;
    } refused[] = {
        {"0", false, "金额须大于 0"},   {"-1", false, "金额须大于 0"},
        {"-1", true, "金额不能为负数"}, {"88888888888.01", false, "金额不能超过 88888888888.00"},
        {" ¥ ", false, "金额不能为空"}, {"1e3", false, "金额格式无效：1e3"},
        {".", false, "金额须大于 0"},   {"1.2.3", false, "金额格式无效：1.2.3"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(urlFailure([&] { parseUrlMoney(us(r.text), us("金额"), r.allowZero); }), r.message) << r.text;
    EXPECT_TRUE(parseUrlMoney(us("0"), us("金额"), true).isZero());
}

TEST(UrlSchemeTest, AddBillChecksItsParametersInOrder)
{
    // A discount of 0 is treated as no discount, which is why it passes with type 3, while a
    // discount of 1 with the same type is refused below.
    const auto zero = parseUrlScheme(us("zorvelmoor://addbill?money=10&discount=0&type=3"));
    EXPECT_EQ(zero.addBill->discount, std::nullopt);
    // The discount may equal the amount, leaving a net of zero. Only a larger one, 11 against 10,
    // is refused.
    const auto equal = parseUrlScheme(us("zorvelmoor://addbill?money=10&discount=10"));
    EXPECT_EQ(equal.addBill->discount->units(), 1000);
    EXPECT_TRUE(equal.addBill->netMoney().isZero());
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?money=10&discount=11"), "优惠金额不能大于账单金额");
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?money=10&discount=1&type=3"), "仅支出、收入或转账账单支持设置优惠金额");
    // The link names no type, so addbill assumes type 0, which is no transfer and cannot have a
    // fee.
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?money=10&fee=1"), "仅转账账单支持设置手续费");
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?type=2&money=10&asset1=a"),
              "转账 addbill 必须同时提供转出账户（asset1）与转入账户（asset2）");
    // This link also lacks money, so the message shows that the type is checked first.
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?type=x"), "不支持的账单类型：x");
    // The escaped space decodes to a blank value, which counts as a missing parameter and gets
    // addbill's own message, not that of the amount reader.
    EXPECT_EQ(linkFailure("zorvelmoor://addbill?money=%20"), "addbill 缺少金额参数 money");

    // The limit counts decoded characters, not bytes: 2000 pass and 2001 are refused. The name
    // note works as another word for remark.
    const QString remark2000(2000, u'字');
    EXPECT_EQ(parseUrlScheme(us("zorvelmoor://addbill?money=1&note=") + remark2000).addBill->remark, remark2000);
    EXPECT_EQ(urlFailure([&] { parseUrlScheme(us("zorvelmoor://addbill?money=1&note=") + remark2000 + u'字'); }),
              "备注长度不能超过 2000 字");

    // Covers the alternative names amount, from, to and cat, the word transfer for type 2, and
    // flags written as YES, 1 and true.
    const auto full = parseUrlScheme(
        us("zorvelmoor://addbill?type=transfer&amount=¥100&fee=2&from=工资卡&to=余额宝&tags=a，b,,a&book=家&cat=9"
           "&feefromtarget=YES&exbudget=1&exstat=true&date=20240229"));
    // Refers into full, which therefore has to outlive it.
    const UrlAddBillParams& a = *full.addBill;
    EXPECT_EQ(a.recordType, 2);
    EXPECT_EQ(a.fee->units(), 200);
    EXPECT_EQ(a.fromAssetRef, us("工资卡"));
    EXPECT_EQ(a.toAssetRef, us("余额宝"));
    // Tags split at both the Chinese and the ASCII comma. Empty pieces are dropped, but a repeated
    // tag is kept.
    EXPECT_EQ(a.tagNames, (QStringList{us("a"), us("b"), us("a")}));
    EXPECT_EQ(a.bookRef, us("家"));
    EXPECT_EQ(full.bookRef, us("家"));
    EXPECT_EQ(a.categoryRef, us("9"));
    // The link has no sc parameter, so CNY comes from the ¥ sign in the amount. A bare number
    // leaves the currency unset, and an explicit sc is upper-cased, as the last two checks show.
    EXPECT_EQ(a.sourceCurrency, us("CNY"));
    EXPECT_TRUE(a.feeFromTarget && a.excludeBudget && a.excludeExIn);
    // A date without a time is set to noon, local time.
    EXPECT_EQ(a.recordTimeMs, urlLocal(2024, 2, 29, 12, 0));
    EXPECT_EQ(parseUrlScheme(us("zorvelmoor://addbill?money=5")).addBill->sourceCurrency, std::nullopt);
    EXPECT_EQ(parseUrlScheme(us("zorvelmoor://addbill?money=5&sc=usd")).addBill->sourceCurrency, us("USD"));
}

TEST(UrlSchemeTest, TimesReadTheirFormsAndRanges)
{
    EXPECT_EQ(parseUrlDateTimeMs(us("20240229")), urlLocal(2024, 2, 29, 12, 0));
    EXPECT_EQ(parseUrlDateTimeMs(us("2024-1-5 8:3")), urlLocal(2024, 1, 5, 8, 3));
    EXPECT_EQ(parseUrlDateTimeMs(us("2024/01/05T08:03:09")), urlLocal(2024, 1, 5, 8, 3, 9));
    // Runs of digits are told apart by length: 8 are a date, 12 add hours and minutes, 14 add
    // seconds, 10 are epoch seconds and 13 are epoch milliseconds.
    EXPECT_EQ(parseUrlDateTimeMs(us("202401050803")), urlLocal(2024, 1, 5, 8, 3));
    EXPECT_EQ(parseUrlDateTimeMs(us("20240105080309")), urlLocal(2024, 1, 5, 8, 3, 9));
    EXPECT_EQ(parseUrlDateTimeMs(us("1700000000")), 1700000000000);
    EXPECT_EQ(parseUrlDateTimeMs(us("1700000000123")), 1700000000123);
    // The trailing Z makes the time UTC, so the expected value is a fixed number and not built
    // with urlLocal.
    EXPECT_EQ(parseUrlDateTimeMs(us("2024-01-05T08:03:00Z")), 1704441780000);
    // Blank and absent both mean that no time was given, which is not a failure.
    EXPECT_EQ(parseUrlDateTimeMs(us(" ")), std::nullopt);
    EXPECT_EQ(parseUrlDateTimeMs(std::nullopt), std::nullopt);
    // A well-formed date that does not exist, such as 29 February 2023, has its own message, apart
    // from out-of-range values (before 1970, hour 24) and unreadable text.
    EXPECT_EQ(urlFailure([] { parseUrlDateTimeMs(us("20230229")); }), "不存在的日历日期：20230229");
    EXPECT_EQ(urlFailure([] { parseUrlDateTimeMs(us("1969-12-31")); }), "日期时间超出有效范围：1969-12-31");
    EXPECT_EQ(urlFailure([] { parseUrlDateTimeMs(us("2024-1-5 24:00")); }), "日期时间超出有效范围：2024-1-5 24:00");
    EXPECT_EQ(urlFailure([] { parseUrlDateTimeMs(us("昨天")); }), "日期时间格式无效：昨天");
}

TEST(UrlSchemeTest, RecordTypesAndFlags)
{
    // Chinese words, English words in any case and numeric codes are all accepted. Blank text
    // gives 0, as an absent type does.
    const struct {
        const char* word;
        int code;
    } words[] = {{"支出", 0}, {"OUT", 0},           {"in", 1},  {"转账", 2}, {"reimburse", 3},
                 {"预收", 9}, {"advanceIncome", 9}, {"16", 16}, {" ", 0}};
    for (const auto& w : words)
        EXPECT_EQ(parseUrlRecordType(us(w.word)), w.code) << w.word;
    EXPECT_EQ(parseUrlRecordType(std::nullopt), 0);
    // A number is not enough, as 4 is not among the supported codes. The message quotes the
    // trimmed value.
    EXPECT_EQ(urlFailure([] { parseUrlRecordType(us(" 4 ")); }), "不支持的账单类型：4");
    for (const char* yes : {"1", "TRUE", " yes "})
        EXPECT_TRUE(parseBoolFlag(us(yes))) << yes;
    // Unrecognised words count as false and raise no failure, so even on does not set a flag.
    for (const char* no : {"0", "on", ""})
        EXPECT_FALSE(parseBoolFlag(us(no))) << no;
    EXPECT_FALSE(parseBoolFlag(std::nullopt));
}

TEST(UrlSchemeTest, NewBillBuildsTheEditorRouteAndSaysWhetherItIsPure)
{
    // 「支出」, 25.5 and 「午饭 x」 as a sender encodes them.
    const char* encoded = "zorvelmoor://newbill?type=%E6%94%AF%E5%87%BA&money=25.5&remark=%E5%8D%88%E9%A5%AD+x";
    const auto c = parseUrlScheme(us(encoded));
    EXPECT_EQ(c.action, UrlSchemeAction::newBill);
    // The type word becomes its code, money is written as amount with two decimals, and the remark
    // is encoded again.
    EXPECT_EQ(c.route, us("/record/new?type=0&amount=25.50&remark=%E5%8D%88%E9%A5%AD+x"));
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us(encoded)), c.route);

    // A category or asset given by name makes the link impure, while a numeric id passes straight
    // into the route. A currency, tags or a book also rule out a pure route.
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?category=餐饮")), std::nullopt);
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?asset=微信")), std::nullopt);
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?cat=12")), us("/record/new?cat=12"));
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?asset=3")), us("/record/new?asset=3"));
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?money=¥3")), std::nullopt); // sc=CNY
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?tags=a")), std::nullopt);
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://newbill?book=2")), std::nullopt);
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://addbill?money=3")), std::nullopt);
    // An unknown action yields no route here, where parseUrlScheme would throw.
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://nothing")), std::nullopt);
    EXPECT_EQ(routeOf("zorvelmoor://newbill"), us("/record/new"));

    // The route has its own order, independent of the link's. For a transfer, asset is written as
    // from. The zero discount disappears, epoch seconds become milliseconds, and the Chinese comma
    // between tags becomes an encoded ASCII one.
    EXPECT_EQ(routeOf("zorvelmoor://newbill?type=2&asset=1&to=2&fee=0.5&discount=0&feefromtarget=1&exstat=1"
                      "&tags=x，y&datetime=1700000000"),
              us("/record/new?type=2&fee=0.50&feefromtarget=1&from=1&to=2&time=1700000000000&tags=x%2Cy&exstat=1"));
    // With showsheet=1 an addbill link opens the editor: the action stays addBill, but a route
    // takes the place of the addBill parameters. Zero money is then allowed, and the book is
    // carried in bookRef and not in the route.
    const auto sheet = parseUrlScheme(us("zorvelmoor://addbill?showsheet=1&money=0&book=家"));
    EXPECT_EQ(sheet.action, UrlSchemeAction::addBill);
    EXPECT_EQ(sheet.route, us("/record/new?amount=0.00"));
    EXPECT_EQ(sheet.bookRef, us("家"));
    EXPECT_EQ(sheet.addBill, std::nullopt);
    // Without a type the discount and fee are not checked against one.
    EXPECT_EQ(routeOf("zorvelmoor://newbill?fee=1&discount=2"), us("/record/new?discount=2.00&fee=1.00"));
    // An explicit type brings the fee check back. The discount is compared with the amount even
    // when no type is given.
    EXPECT_EQ(linkFailure("zorvelmoor://newbill?type=1&fee=1"), "仅转账账单支持设置手续费");
    EXPECT_EQ(linkFailure("zorvelmoor://newbill?money=1&discount=2"), "优惠金额不能大于账单金额");
}

TEST(UrlSchemeTest, StatAndSmartBillAndReminderRoutes)
{
    EXPECT_EQ(routeOf("zorvelmoor://stat?year=2026"), us("/stats/annual?year=2026"));
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://stat?year=2026")), us("/stats/annual?year=2026"));
    // A numeric book is written as bookId but makes the link impure. A book given by name is left
    // out of the route.
    EXPECT_EQ(routeOf("zorvelmoor://stats?year=2026&book=2"), us("/stats/annual?year=2026&bookId=2"));
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://stats?year=2026&book=2")), std::nullopt);
    EXPECT_EQ(routeOf("zorvelmoor://stats?year=2026&book=家"), us("/stats/annual?year=2026"));
    // A year with a month leads to the general page, a year alone to the annual one. The month
    // loses its leading zero.
    EXPECT_EQ(routeOf("zorvelmoor://stats?year=2026&month=03"), us("/stats?year=2026&month=3"));
    // A month without a year is dropped from the route, yet it is still range-checked, as month=13
    // shows below.
    EXPECT_EQ(routeOf("zorvelmoor://stats?month=3"), us("/stats"));
    EXPECT_EQ(linkFailure("zorvelmoor://stats?year=1969"), "年份参数无效：1969");
    EXPECT_EQ(linkFailure("zorvelmoor://stats?month=13"), "月份参数无效：13");

    const char* confirm = "zorvelmoor://smartbill?text=%E5%8D%88%E9%A5%AD+35&mode=confirm&app=x";
    const auto c = parseUrlScheme(us(confirm));
    // The confirm mode is not written to the route. Only the text and the app are passed on.
    EXPECT_EQ(c.route, us("/automation/smart-bill?text=%E5%8D%88%E9%A5%AD+35&app=x"));
    EXPECT_EQ(c.smartBill->mode, SmartBillUrlMode::confirm);
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us(confirm)), c.route);
    const auto draft = parseUrlScheme(us("zorvelmoor://smart-bill?content=x&mode=DRAFT&source=短信"));
    // Draft mode gives no route, so callers have to use the smartBill parameters.
    EXPECT_EQ(draft.route, std::nullopt);
    EXPECT_EQ(draft.smartBill->sourceApp, us("短信"));
    EXPECT_EQ(tryResolvePureUiUrlSchemeRoute(us("zorvelmoor://smart?t=x&mode=draft")), std::nullopt);
    EXPECT_EQ(routeOf("zorvelmoor://smartbill?clipboard=1"), us("/automation/smart-bill?clipboard=1"));
    EXPECT_EQ(parseUrlScheme(us("zorvelmoor://smartbill?t=x")).smartBill->mode, SmartBillUrlMode::automatic);
    EXPECT_EQ(linkFailure("zorvelmoor://smartbill"), "smartbill 需要 text 参数，或使用 clipboard=1 主动读取剪贴板");
    EXPECT_EQ(urlFailure([] { parseUrlScheme(us("zorvelmoor://smartbill?text=") + QString(5001, u'x')); }),
              "识别文本过长（最多 5000 字）");
    EXPECT_TRUE(parseUrlScheme(us("zorvelmoor://smartbill?text=") + QString(5000, u'x')).smartBill);
    EXPECT_EQ(linkFailure("zorvelmoor://smartbill?text=a&mode=x"), "不支持的 smartbill 模式：x");

    // Without a route parameter this action falls back to a new bill. A parameter that is present
    // but empty is refused instead.
    const auto open = parseUrlScheme(us("zorvelmoor://reminder-open"));
    EXPECT_EQ(open.action, UrlSchemeAction::newBill);
    EXPECT_EQ(open.route, us("/record/new"));
    const auto debt = parseUrlScheme(us("zorvelmoor://reminder-open?route=/debts/7"));
    EXPECT_EQ(debt.action, UrlSchemeAction::internalReminder);
    EXPECT_EQ(debt.route, us("/debts/7"));
    EXPECT_EQ(linkFailure("zorvelmoor://reminder-open?route=/debts/0"), "不支持的提醒跳转路由：/debts/0");
    EXPECT_EQ(linkFailure("zorvelmoor://reminder-open?route="), "不支持的提醒跳转路由：");
    for (const char* ok : {"/reminders", "/periodic", "/assets/12", "/deposits?assetId=3"})
        EXPECT_EQ(validateReminderOpenRoute(us(ok)), us(ok));
    // Ids have to be positive and without leading zeros, so 012 is refused just as 0 is.
    EXPECT_EQ(urlFailure([] { validateReminderOpenRoute(us("/assets/012")); }), "不支持的提醒跳转路由：/assets/012");
}

TEST(UrlSchemeTest, TheRouteWriterEncodesAsAForm)
{
    // Space becomes a plus and a real plus becomes %2B, so the query decoder restores the same
    // text.
    EXPECT_EQ(formEncode(us("a b+c&d%e/~-._午")), us("a+b%2Bc%26d%25e%2F~-._%E5%8D%88"));
    EXPECT_EQ(buildFormRoute(us("/x"), {}), us("/x"));
}
