/*
 * Checks how bill drafts awaiting confirmation and mapping rules are read from JSON and written
 * back. A draft is read strictly: broken JSON or amounts throw, while missing fields get
 * fallbacks. parseUtf8 must agree with the text reader parse, and parseForBooking in turn with
 * parseUtf8. A mapping rule is read leniently and comes out empty when its text cannot be used.
 * Both types hold on to their JSON in raw, which lets encode keep members they do not know.
 */
#include "domain/auto_bill/auto_map_rules.h"
#include "support/failure_expect.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;
using zm::test::expectFailure;
using zm::test::failureOf;

namespace {

// 777 stands in when the JSON has no usable date. The id 5 is handed in and not read from the
// JSON.
AutoBillDraft draft(const char* json, qint64 fallback = 777)
{
    return AutoBillDraft::parse(QString::fromUtf8(json), fallback, 5);
}

} // namespace

TEST(AutoBillDraftTest, AmountsAndDiscounts)
{
    struct Case {
        const char* json;
        qint64 minor;
    };
    // money is in major units and wins over moneyMinor when both are there. The sign of -1234 is
    // dropped. Amounts are rounded to two decimals with halves going up: 0.005 gives 1, 12,345.678
    // gives 1234568 and 1e-3 gives 0. No amount at all reads as 0.
    const Case cases[] = {
        {R"({"moneyMinor":"-1234"})", 1234},
        {R"({"money":"99.99","moneyMinor":500})", 500},
        {R"({"money":"1.2e2"})", 12000},
        {R"({"money":"0.005"})", 1},
        {R"({"money":"1.5e3"})", 150000},
        {R"({"money":"12,345.678"})", 1234568},
        {R"({"money":"+8.8"})", 880},
        {R"({"money":"1e-3"})", 0},
        {R"({"money":12.5})", 1250},
        {R"({"moneyMinor":"  ","money":"3"})", 300},
        {R"({})", 0},
    };
    for (const auto& c : cases) {
        const auto d = draft(c.json);
        EXPECT_EQ(d.money.units(), c.minor) << c.json;
        EXPECT_EQ(d.money.currency(), QStringLiteral("CNY"));
    }
    // Unreadable money is a validation failure, but a broken moneyMinor is corrupt data. 1e40
    // exceeds the storable range, while 1e-40 fails on its number of decimals.
    expectFailure([] { draft(R"({"money":"abc"})"); }, FailureCode::validation, "请输入十进制金额");
    expectFailure([] { draft(R"({"moneyMinor":"12.5"})"); }, FailureCode::corruptData, "待确认账单金额数据损坏");
    expectFailure([] { draft(R"({"money":"1e40"})"); }, FailureCode::validation, "金额超出可存储范围");
    expectFailure([] { draft(R"({"money":"1e-40"})"); }, FailureCode::validation, "精度须在 0–30 之间");

    // A discount of 0 is the same as none, so it is neither kept nor written back.
    const auto zeroDiscount = draft(R"({"moneyMinor":"100","discountMinor":"0"})");
    EXPECT_FALSE(zeroDiscount.discount.has_value());
    EXPECT_FALSE(zeroDiscount.encode().contains(QStringLiteral("discountMinor")));
    EXPECT_EQ(draft(R"({"discf":"2.5"})").discount, Money::minor(250));
}

TEST(AutoBillDraftTest, StrictFailures)
{
    const FailureCode c = FailureCode::corruptData;
    expectFailure([] { AutoBillDraft::parse(QStringLiteral("  "), 0, std::nullopt); }, c, "自动记账待确认账单为空");
    expectFailure([] { AutoBillDraft::parse(std::nullopt, 0, std::nullopt); }, c, "自动记账待确认账单为空");
    expectFailure([] { AutoBillDraft::parse(QStringLiteral("{oops"), 0, std::nullopt); }, c,
                  "自动记账待确认账单 JSON 格式损坏");
    expectFailure([] { AutoBillDraft::parse(QStringLiteral("[1]"), 0, std::nullopt); }, c,
                  "自动记账待确认账单结构无效");
}

// The stored bytes read as their text does: the same draft, the same
// refusal, bad UTF-8 read as U+FFFD.
TEST(AutoBillDraftTest, StoredBytesReadAsTheirText)
{
    const std::string cases[] = {
        R"({"moneyMinor":"1250","app":"短信","remark":["商户"],"a1":"招行","sourceCurrency":"USD"})",
        "{\"moneyMinor\":\"100\",\"remark\":[\"caf\xE9\"]}",
        "\xEF\xBB\xBF{\"moneyMinor\":\"7\"}",
        R"({"money":"abc"})",
        "  ",
        "",
        "{oops",
        "[1]",
    };
    for (const std::string& bytes : cases) {
        const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        // Draft and refusal are held as optionals so that the two readers can be compared even
        // when they throw.
        std::optional<AutoBillDraft> fromText;
        std::optional<AutoBillDraft> fromBytes;
        std::optional<Failure> textRefusal;
        std::optional<Failure> bytesRefusal;
        try {
            fromText = AutoBillDraft::parse(text, 9, 3);
        } catch (const Failure& f) {
            textRefusal = f;
        }
        try {
            fromBytes = AutoBillDraft::parseUtf8(std::string_view(bytes), 9, 3);
        } catch (const Failure& f) {
            bytesRefusal = f;
        }
        EXPECT_EQ(bytesRefusal, textRefusal) << bytes;
        // A mismatch must stop the test here, since fromBytes is dereferenced below once fromText
        // has a value.
        ASSERT_EQ(fromBytes.has_value(), fromText.has_value()) << bytes;
        if (fromText) {
            EXPECT_EQ(fromBytes->encode(), fromText->encode()) << bytes;
            EXPECT_EQ(fromBytes->money, fromText->money) << bytes;
            EXPECT_EQ(fromBytes->remark, fromText->remark) << bytes;
            EXPECT_EQ(fromBytes->id, std::optional<qint64>(3));
        }
    }
    expectFailure([] { AutoBillDraft::parseUtf8(std::nullopt, 0, std::nullopt); }, FailureCode::corruptData,
                  "自动记账待确认账单为空");
}

// The booking reader gives every field the full document gives, and the
// same refusal; its raw value holds the field members the document has.
TEST(AutoBillDraftTest, TheBookingReaderReadsAsTheWholeDocument)
{
    // A member that is no draft field, nested 200 levels deep, comes before the amount, so the
    // reader has to get past all of it to reach moneyMinor.
    const std::string deep = "{\"deep\":" + std::string(200, '[') + std::string(200, ']') + ",\"moneyMinor\":\"9\"}";
    // Refused inputs matter as much as valid ones, since both readers must fail alike.
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and
    // -9223372036854775808 is -2^63, the smallest signed one; other cases go one past each.
    const std::string cases[] = {
        // Valid drafts, with members that are skipped.
        R"({"moneyMinor":"1250","date":1780000000000,"app":"短信","remark":["商户",null,"  x ",3,true],"a1":"招行",)"
        R"("assetId":7,"bt":1,"sourceCurrency":"USD","fingerprint":"fp","cid":"c1","isrefund":true})",
        R"({"extra":{"a":[1,2,{"b":null}],"c":"}]"},"moneyMinor":"5","cids":["x","y"],"n":-1.5e+3,"m":0.25E-2,)"
        R"("t":true,"f":false,"z":null,"e":[],"o":{}})",
        " \t\r\n{ \"moneyMinor\" : \"2\" , \"app\" : \"x\" , \"date\" : \"1780000000001\" } \n",
        R"({"type":"2","bookId":"12","categoryId":0,"cate":"5","a2":"9","discountMinor":"30","moneyMinor":-0})",
        R"({"money":"12,345.678","discf":"2.5","isrefund":"true","app":false,"a1":null,"remark":"  one  "})",
        R"({})",
        deep,
        // Escapes, in values and in names.
        R"({"remark":["caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t"],"app":"\u77ed\u4fe1","moneyMinor":"1"})",
        R"({"\u0062t":2,"moneyMinor":"3","rawText":"a\u0000b"})",
        "{\"app\":\"\xF0\x9F\x98\x80\xE4\xB8\xAD\",\"moneyMinor\":\"1\"}",
        // A member given twice.
        R"({"moneyMinor":"1","app":"a","other":1,"moneyMinor":"2","app":"b"})",
        // Numbers at and past the 64-bit limits, and floating-point ones.
        R"({"moneyMinor":18446744073709551615})",
        R"({"moneyMinor":18446744073709551616})",
        R"({"bookId":-9223372036854775808,"assetId":9223372036854775807})",
        R"({"bookId":-9223372036854775809})",
        R"({"money":12.5})",
        R"({"date":1.78e12})",
        // Nested values in field members.
        R"({"remark":[["a"]],"moneyMinor":"1"})",
        R"({"app":{"x":1},"moneyMinor":"1"})",
        // Bad UTF-8 (in a field and in a skipped member), a byte order mark.
        "{\"moneyMinor\":\"100\",\"remark\":[\"caf\xE9\"]}",
        "{\"other\":\"\xC0\xAF\",\"moneyMinor\":\"4\"}",
        "{\"app\":\"\xED\xA0\x80\",\"moneyMinor\":\"4\"}",
        "{\"app\":\"\xF4\x90\x80\x80\"}",
        "\xEF\xBB\xBF{\"moneyMinor\":\"7\"}",
        // Bad amounts.
        R"({"money":"abc"})",
        R"({"moneyMinor":"12.5"})",
        R"({"money":"1e40"})",
        // Blank, empty, not JSON, not an object.
        "  ",
        "",
        "{oops",
        "[1]",
        "5",
        "\"text\"",
        "null",
        R"({"moneyMinor":"1"} x)",
        R"({"moneyMinor":"1"}{})",
        R"({"moneyMinor":"1",})",
        R"({"a":[1,]})",
        R"({"a":01})",
        R"({"a":-})",
        R"({"a":1.})",
        R"({"a":1e})",
        R"({"a":tru})",
        R"({"a" 1})",
        R"({"app":"\x"})",
        R"({"app":"\ud800","moneyMinor":"1"})",
        R"({"app":"\udc00"})",
        R"({"app":"\ud800\u0041"})",
        "{\"app\":\"a\x01\",\"moneyMinor\":\"1\"}",
        std::string("{\"app\":\"a\0b\"}", 12),
        "{\"a\":[" + std::string(10, '[') + "]}",
    };
    for (const std::string& bytes : cases) {
        std::optional<AutoBillDraft> whole;
        std::optional<AutoBillDraft> booking;
        std::optional<Failure> wholeRefusal;
        std::optional<Failure> bookingRefusal;
        try {
            whole = AutoBillDraft::parseUtf8(std::string_view(bytes), 9, 3);
        } catch (const Failure& f) {
            wholeRefusal = f;
        }
        try {
            booking = AutoBillDraft::parseForBooking(std::string_view(bytes), 9, 3);
        } catch (const Failure& f) {
            bookingRefusal = f;
        }
        // Two empty optionals are equal, so this also holds when neither reader throws.
        EXPECT_EQ(bookingRefusal, wholeRefusal) << bytes;
        ASSERT_EQ(booking.has_value(), whole.has_value()) << bytes;
        if (!whole)
            continue;
        // The check runs one way, from booking to whole: the booking reader leaves out members
        // that are not fields, so whole may have more keys.
        for (auto it = booking->raw.begin(); it != booking->raw.end(); ++it) {
            ASSERT_TRUE(whole->raw.contains(it.key())) << bytes << ": " << it.key();
            EXPECT_EQ(*it, whole->raw[it.key()]) << bytes << ": " << it.key();
        }
        // raw may differ between the readers, so it is emptied on both sides before the drafts are
        // compared. Both are moved from and not used again in this pass.
        AutoBillDraft fieldsOfWhole = std::move(*whole);
        AutoBillDraft fieldsOfBooking = std::move(*booking);
        fieldsOfWhole.raw = fieldsOfBooking.raw = nlohmann::ordered_json::object();
        EXPECT_EQ(fieldsOfBooking, fieldsOfWhole) << bytes;
    }
    // Other members are skipped, not kept.
    const std::string withOthers = R"({"extra":{"a":[1]},"moneyMinor":"5","cids":["x"]})";
    const AutoBillDraft skipping = AutoBillDraft::parseForBooking(std::string_view(withOthers), 0, 1);
    EXPECT_EQ(skipping.raw, (nlohmann::ordered_json{{"moneyMinor", "5"}}));
    // Every member a field member: the same raw value, in the same order.
    const std::string fieldsOnly = R"({"app":"a","moneyMinor":"1","remark":["r"],"app":"b","sourceCurrency":"JPY"})";
    // ordered_json compares members in order, so the repeated app must end up in the same place
    // with the same value for both readers.
    EXPECT_EQ(AutoBillDraft::parseForBooking(std::string_view(fieldsOnly), 0, 1).raw,
              AutoBillDraft::parseUtf8(std::string_view(fieldsOnly), 0, 1).raw);
    expectFailure([] { AutoBillDraft::parseForBooking(std::nullopt, 0, std::nullopt); }, FailureCode::corruptData,
                  "自动记账待确认账单为空");
}

TEST(AutoBillDraftTest, FieldRules)
{
    // 0, null and a missing date give the fallback 777, but a negative time is kept. A number
    // given as text is trimmed and read.
    EXPECT_EQ(draft(R"({"date":0})").date, 777);
    EXPECT_EQ(draft(R"({"date":null})").date, 777);
    EXPECT_EQ(draft(R"({})").date, 777);
    EXPECT_EQ(draft(R"({"date":" 1700000000000 "})").date, 1700000000000);
    EXPECT_EQ(draft(R"({"date":"-5"})").date, -5);
    EXPECT_EQ(draft(R"({"date":1700000000001})").date, 1700000000001);

    // bt wins over type when both are there, and a bt of 3 gives 0 instead of falling back to
    // type.
    EXPECT_EQ(draft(R"({"type":"1"})").billType, 1);
    EXPECT_EQ(draft(R"({"bt":3,"type":1})").billType, 0);
    EXPECT_EQ(draft(R"({"bt":"2"})").billType, 2);

    // List entries are trimmed, blank and null ones dropped, and the number 5 turned into text. A
    // plain string counts as a list of one, while a lone number gives no remark.
    EXPECT_EQ(draft(R"({"remark":["  午饭 ","",null,5]})").remark, (QStringList{"午饭", "5"}));
    EXPECT_EQ(draft(R"({"remark":"  咖啡 "})").remark, QStringList{"咖啡"});
    EXPECT_TRUE(draft(R"({"remark":7})").remark.isEmpty());

    // a1 is kept as a hint in either case; when it reads as a number it also becomes the asset id.
    const auto tail = draft(R"({"a1":"1234"})");
    EXPECT_EQ(tail.accountHint1, QStringLiteral("1234"));
    EXPECT_EQ(tail.assetId, 1234);
    // A bank name is no id, so assetId stays unset, and cate likewise goes to categoryHint with
    // categoryId unset. a2 is trimmed before it is read as a number.
    const auto bank = draft(R"({"a1":"招商银行","cate":"餐饮","a2":" 9 "})");
    EXPECT_EQ(bank.accountHint1, QStringLiteral("招商银行"));
    EXPECT_FALSE(bank.assetId.has_value());
    EXPECT_FALSE(bank.categoryId.has_value());
    EXPECT_EQ(bank.categoryHint, QStringLiteral("餐饮"));
    EXPECT_EQ(bank.toAssetId, 9);
    EXPECT_EQ(draft(R"({"assetId":-3})").assetId, std::nullopt);

    // A blank cid gives way to captureId, whose number becomes text and is written back under cid.
    // isrefund needs a JSON true; the text "true" does not count.
    const auto capture = draft(R"({"cid":" ","captureId":42,"isrefund":"true","app":" com.tencent.mm "})");
    EXPECT_EQ(capture.captureId, QStringLiteral("42"));
    EXPECT_FALSE(capture.isRefund);
    EXPECT_EQ(capture.app, QStringLiteral("com.tencent.mm"));
    EXPECT_EQ(capture.displayApp(), QStringLiteral("微信"));
    EXPECT_EQ(capture.id, 5);
    const QString encoded = capture.encode();
    EXPECT_TRUE(encoded.contains(QStringLiteral(R"("cid":"42")")));
    EXPECT_FALSE(encoded.contains(QStringLiteral("captureId")));
}

TEST(AutoBillDraftTest, EncodeKeepsExtrasAndWritesKnownKeys)
{
    const auto d =
        draft(R"({"xcfp":"f1","type":1,"money":"10","discf":"1","channel":"sms","isrefund":true,"cate":"7"})");
    EXPECT_EQ(d.categoryId, 7);
    // Members kept from the input stay in place, and keys the draft adds come after them. money
    // and discf are replaced by moneyMinor and discountMinor, 10 becoming 1000 and 1 becoming 100,
    // whereas type and cate stay beside bt and categoryId.
    EXPECT_EQ(
        d.encode(),
        QStringLiteral(R"({"xcfp":"f1","type":1,"channel":"sms","isrefund":true,"cate":"7","v":1,"bt":1,)"
                       R"("moneyMinor":"1000","date":777,"app":"","remark":[],"discountMinor":"100","categoryId":7})"));
    const auto again = AutoBillDraft::parse(d.encode(), 0, std::nullopt);
    EXPECT_EQ(again.money, Money::minor(1000));
    EXPECT_EQ(again.discount, Money::minor(100));
    EXPECT_TRUE(again.isRefund);
    EXPECT_EQ(again.raw["xcfp"], "f1");

    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold. A draft may
    // carry it in memory; writing it out is what fails.
    AutoBillDraft big;
    big.money = Money::minor(BigInt("9223372036854775808"));
    expectFailure([&] { big.encode(); }, FailureCode::validation, "金额超出可存储范围");
}

TEST(AutoBillDraftTest, CopyNetMoneyAndRemark)
{
    // A discount above the amount is ignored, so the net stays 1000 and does not turn negative.
    // 200 is taken off to give 800, but for type 2 the discount plays no part.
    AutoBillDraft d;
    d.money = Money::minor(1000);
    d.discount = Money::minor(1200);
    EXPECT_EQ(d.netMoney(), Money::minor(1000));
    d.discount = Money::minor(200);
    EXPECT_EQ(d.netMoney(), Money::minor(800));
    d.billType = 2;
    EXPECT_EQ(d.netMoney(), Money::minor(1000));

    // Blank entries are dropped and the others trimmed before joining, so no separator is left
    // without text beside it.
    d.remark = {" 早餐 ", " ", "咖啡"};
    EXPECT_EQ(d.primaryRemark(), QStringLiteral("早餐 · 咖啡"));

    d.assetId = 3;
    // Fields left out of the initialiser keep the values of d, so leaving one out does not clear
    // it.
    const auto copy = d.copyWith({.categoryId = 8, .money = Money::minor(5)});
    EXPECT_EQ(copy.assetId, 3);
    EXPECT_EQ(copy.categoryId, 8);
    EXPECT_EQ(copy.money, Money::minor(5));
    EXPECT_EQ(copy.billType, 2);
}

TEST(AutoMapInfoTest, LenientParse)
{
    // An array, broken JSON, empty text and no text all give a rule that maps nothing and still
    // allows automatic confirmation, where the draft reader would throw.
    for (const std::optional<QString>& text :
         {std::optional<QString>(QStringLiteral("[1]")), std::optional<QString>(QStringLiteral("x{")),
          std::optional<QString>(QStringLiteral("")), std::optional<QString>()}) {
        const auto info = AutoMapInfo::parse(text);
        EXPECT_FALSE(info.hasAnyMapping());
        EXPECT_TRUE(info.allowAutoConfirm());
    }
    // " No " is read without regard to case and outer spaces, and 0 counts as false. 2 and a list
    // leave the setting on.
    EXPECT_FALSE(AutoMapInfo::parse(QStringLiteral(R"({"allowAutoConfirm":" No "})")).allowAutoConfirm());
    EXPECT_FALSE(AutoMapInfo::parse(QStringLiteral(R"({"allowAutoConfirm":0})")).allowAutoConfirm());
    EXPECT_TRUE(AutoMapInfo::parse(QStringLiteral(R"({"allowAutoConfirm":2})")).allowAutoConfirm());
    EXPECT_TRUE(AutoMapInfo::parse(QStringLiteral(R"({"allowAutoConfirm":[false]})")).allowAutoConfirm());
    // A present but invalid primary key does not fall back to its alias.
    EXPECT_FALSE(AutoMapInfo::parse(QStringLiteral(R"({"mapAssetId":"x","assetId":4})")).mapAssetId().has_value());
    // null counts as absent, so here the alias does apply.
    EXPECT_EQ(AutoMapInfo::parse(QStringLiteral(R"({"mapAssetId":null,"assetId":4})")).mapAssetId(), 4);
    // A blank remark maps nothing, but a record type alone is enough. A type of 3 is not accepted
    // and reads as unset.
    EXPECT_FALSE(AutoMapInfo::parse(QStringLiteral(R"({"remark":"   "})")).hasAnyMapping());
    EXPECT_TRUE(AutoMapInfo::parse(QStringLiteral(R"({"recordType":1})")).hasAnyMapping());
    EXPECT_EQ(AutoMapInfo::parse(QStringLiteral(R"({"recordType":3})")).recordType(), std::nullopt);
}

TEST(AutoMapInfoTest, EncodeKeepsKeysInPlaceAndDropsAliases)
{
    const auto info = AutoMapInfo::parse(QStringLiteral(
        R"({"first":1,"bookId":2,"assetId":"7","type":2,"categoryId":9,"mapAssetId2":3,"remark":" 早餐 ","last":[true]})"));
    EXPECT_EQ(info.mapAssetId(), 7);
    EXPECT_EQ(info.recordType(), 2);
    EXPECT_EQ(info.mapCategoryId(), 9);
    EXPECT_EQ(info.toAssetId(), 3);
    EXPECT_EQ(info.remark(), QStringLiteral("早餐"));
    // Aliases are removed and their values appended under the main names, while bookId and remark,
    // which had their own names already, stay where they were. allowAutoConfirm is written
    // although the input lacked it.
    EXPECT_EQ(info.encode(),
              QStringLiteral(R"({"first":1,"bookId":2,"remark":"早餐","last":[true],"mapAssetId":7,)"
                             R"("mapCategoryId":9,"recordType":2,"toAssetId":3,"allowAutoConfirm":true})"));
    // Built on the first rule's raw JSON with the mapping fields empty: their keys disappear,
    // bookId and remark included, while the unknown first and last stay.
    const auto cleared = AutoMapInfo(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     QStringLiteral("  "), false, info.raw());
    EXPECT_EQ(cleared.encode(), QStringLiteral(R"({"first":1,"last":[true],"allowAutoConfirm":false})"));
}

TEST(AutoMapInfoTest, KeywordsAndAppNames)
{
    EXPECT_EQ(validateAutoMapRuleKey(QStringLiteral("  星巴克 ")), QStringLiteral("星巴克"));
    // The reserved key is refused in mixed case and with outer spaces too.
    expectFailure([] { validateAutoMapRuleKey(QStringLiteral(" key_Draft ")); }, FailureCode::validation,
                  "该关键词为系统保留标识，请更换关键词");
    expectFailure([] { validateAutoMapRuleKey(QString(101, u'k')); }, FailureCode::validation,
                  "匹配关键词须为 1–100 字");
    expectFailure([] { validateAutoMapRuleKey(QStringLiteral("  ")); }, FailureCode::validation,
                  "匹配关键词须为 1–100 字");

    // Names are trimmed before the lookup. The shortcuts package matches in upper case too, but
    // COM.TENCENT.MM does not and comes back as given, as does an unknown package once trimmed.
    EXPECT_EQ(friendlyAutoBillAppName(QStringLiteral(" com.tencent.mm ")), QStringLiteral("微信"));
    EXPECT_EQ(friendlyAutoBillAppName(QStringLiteral("COM.APPLE.SHORTCUTS")), QStringLiteral("快捷指令"));
    EXPECT_EQ(friendlyAutoBillAppName(QStringLiteral(" org.example.pay ")), QStringLiteral("org.example.pay"));
    EXPECT_EQ(friendlyAutoBillAppName(QStringLiteral("COM.TENCENT.MM")), QStringLiteral("COM.TENCENT.MM"));
    EXPECT_EQ(friendlyAutoBillAppName(QString()), QStringLiteral("自动识别"));
    EXPECT_EQ(friendlyAutoBillAppName(std::nullopt), QStringLiteral("自动识别"));
    EXPECT_EQ(friendlyAutoBillAppName(QStringLiteral("com.xiaomi.mms")), QStringLiteral("短信"));
    // Pins the sizes of both lists and, through index 4, the order of the defaults, so adding or
    // moving a package means changing these numbers.
    EXPECT_EQ(autoBillKnownPackages().size(), 40);
    EXPECT_EQ(defaultAutoBillMonitoredPackages().size(), 32);
    EXPECT_EQ(defaultAutoBillMonitoredPackages().at(4), QStringLiteral("com.icbc"));
}
