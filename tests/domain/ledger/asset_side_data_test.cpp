/*
 * Checks two readers of JSON text kept in optional columns of an asset: parse takes the column,
 * getters interpret single keys, setters change them and encode produces the text to store. A
 * blank column means defaults, and text that is not a JSON object is refused by parse itself. A
 * value of the wrong type inside a good object is reported later, by the getter that reads it.
 * Encoded text is compared literally, so key order and the choice between number and text form are
 * part of what is pinned here.
 */
#include "domain/ledger/asset_extra.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;

namespace {

// Returns an engaged optional even for "", so a present but empty column is tested apart from the
// missing one, which the loop below builds as a bare std::optional.
std::optional<QString> assetColumnText(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(AssetSideDataTest, BlankColumnsReadAsEmptyWithDefaults)
{
    for (const std::optional<QString>& empty :
         {std::optional<QString>(), assetColumnText(""), assetColumnText("   "), assetColumnText("{}")}) {
        const CreditInfo c = CreditInfo::parse(empty);
        EXPECT_EQ(c.billDay(), -1);
        EXPECT_TRUE(c.billDayCounted());
        EXPECT_EQ(c.repaymentDay(), -1);
        EXPECT_EQ(c.repaymentDayEnd(), -1);
        EXPECT_FALSE(c.repaymentAfterBillDay());
        EXPECT_TRUE(c.interestFreeReminder());
        EXPECT_EQ(c.sharedLimitAssetId(), std::nullopt);
        EXPECT_EQ(c.installments(), std::nullopt);
        EXPECT_EQ(c.repaymentMode(), CreditRepaymentMode::unset);
        EXPECT_FALSE(c.configured());
        EXPECT_FALSE(c.hasRepaymentSchedule());
        // With nothing set, encode gives nullopt rather than "{}", so a column that held "{}" or
        // spaces is not written back as such.
        EXPECT_EQ(c.encode(), std::nullopt);
        const AssetExtra e = AssetExtra::parse(empty);
        EXPECT_TRUE(e.tempAmounts().empty());
        EXPECT_EQ(e.repayAssetId(), std::nullopt);
        EXPECT_EQ(e.encode(), std::nullopt);
    }
    // "[]" and "5" are valid JSON but not objects; "x" and "{" are not valid JSON. Both kinds
    // raise the same failure, before any getter is called.
    for (const char* bad : {"[]", "x", "5", "{"}) {
        EXPECT_FAILURE(CreditInfo::parse(assetColumnText(bad)), corruptData, "账户附加信息格式损坏");
        EXPECT_FAILURE(AssetExtra::parse(assetColumnText(bad)), corruptData, "账户附加信息格式损坏");
    }
}

TEST(AssetSideDataTest, WrongTypesFailOnlyWhenRead)
{
    // This parse has to succeed, otherwise the getter checks below would not be reached. The
    // values are near misses: 2.5 for a day, 1 and 0 for booleans, "5" for a number.
    const CreditInfo c = CreditInfo::parse(assetColumnText(
        R"({"bill_day":"5","bill_day_count":1,"repayment_day":true,"repayment_day_end":2.5,"repayment_day_after_bd":"no","ifc":0,"share_amt_asset":"3","inst":{}})"));
    EXPECT_FAILURE(c.billDay(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.billDayCounted(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.repaymentDay(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.repaymentDayEnd(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.repaymentAfterBillDay(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.interestFreeReminder(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.sharedLimitAssetId(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(c.installments(), corruptData, "账户附加信息格式损坏");
    // The list is checked down to its elements: a non-object element, an amount text that is not
    // whole and a numeric "cb" each fail the whole read.
    EXPECT_FAILURE(CreditInfo::parse(assetColumnText(R"({"inst":[1]})")).installments(), corruptData,
                   "账户附加信息格式损坏");
    EXPECT_FAILURE(CreditInfo::parse(assetColumnText(R"({"inst":[{"b":"1.5"}]})")).installments(), corruptData,
                   "账户附加信息格式损坏");
    EXPECT_FAILURE(CreditInfo::parse(assetColumnText(R"({"inst":[{"cb":1}]})")).installments(), corruptData,
                   "账户附加信息格式损坏");

    const AssetExtra e = AssetExtra::parse(assetColumnText(R"({"temp_amt":{},"repay_asset":"4"})"));
    EXPECT_FAILURE(e.tempAmounts(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(e.repayAssetId(), corruptData, "账户附加信息格式损坏");
    EXPECT_FAILURE(AssetExtra::parse(assetColumnText(R"({"temp_amt":[{"m":"5.5"}]})")).tempAmounts(), corruptData,
                   "账户附加信息格式损坏");
    EXPECT_FAILURE(AssetExtra::parse(assetColumnText(R"({"temp_amt":[3]})")).tempAmounts(), corruptData,
                   "账户附加信息格式损坏");
    // "ddl" given as text is refused, although "m" may be a number or text, as the deadline test
    // below shows.
    EXPECT_FAILURE(AssetExtra::parse(assetColumnText(R"({"temp_amt":[{"ddl":"1"}]})")).tempAmounts(), corruptData,
                   "账户附加信息格式损坏");
}

TEST(AssetSideDataTest, RepaymentModes)
{
    struct Case {
        const char* column;
        CreditRepaymentMode mode;
    };
    // An end equal to the day collapses to the single-day mode. Without the after-bill flag, an
    // end of 3 below day 20 still makes a range; with the flag, the end has to be greater, so 18
    // gives afterBillDays and 22 gives afterBillRange. Just -1 stands for no day: it wins over an
    // end of 22, while -2 counts as a fixed day.
    const Case cases[] = {
        {R"({"repayment_day":20})", CreditRepaymentMode::fixedDay},
        {R"({"repayment_day":20,"repayment_day_end":23})", CreditRepaymentMode::fixedRange},
        {R"({"repayment_day":20,"repayment_day_end":20})", CreditRepaymentMode::fixedDay},
        {R"({"repayment_day":20,"repayment_day_end":3})", CreditRepaymentMode::fixedRange},
        {R"({"repayment_day":20,"repayment_day_after_bd":true})", CreditRepaymentMode::afterBillDays},
        {R"({"repayment_day":20,"repayment_day_after_bd":true,"repayment_day_end":18})",
         CreditRepaymentMode::afterBillDays},
        {R"({"repayment_day":20,"repayment_day_after_bd":true,"repayment_day_end":20})",
         CreditRepaymentMode::afterBillDays},
        {R"({"repayment_day":20,"repayment_day_after_bd":true,"repayment_day_end":22})",
         CreditRepaymentMode::afterBillRange},
        {R"({"repayment_day":-1,"repayment_day_end":22})", CreditRepaymentMode::unset},
        {R"({"repayment_day":-2})", CreditRepaymentMode::fixedDay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreditInfo::parse(assetColumnText(c.column)).repaymentMode(), c.mode) << c.column;
    EXPECT_EQ(creditRepaymentModeText(CreditRepaymentMode::afterBillRange),
              QStringLiteral("CreditRepaymentMode.afterBillRange"));
    EXPECT_EQ(static_cast<int>(CreditRepaymentMode::unset), 4);
}

TEST(AssetSideDataTest, WritesKeepUnknownKeysAndFollowEachKeysRule)
{
    CreditInfo c =
        CreditInfo::parse(assetColumnText(R"({"ifc":false,"share_amt_asset":7,"repayment_day_end":9,"zz":[1]})"));
    // Setting the end to -1 removes its key, while the day set to -1 two lines below is stored as
    // -1. Both read back as -1, so the difference shows only in the encoded text.
    c.setRepaymentDayEnd(-1);
    EXPECT_EQ(c.repaymentDayEnd(), -1);
    c.setRepaymentDay(-1);
    EXPECT_EQ(c.repaymentDay(), -1);
    c.setBillDay(-2);
    c.setBillDayCounted(false);
    c.setRepaymentAfterBillDay(true);
    c.setInstallments({});
    EXPECT_EQ(c.installments(), std::vector<UncreditedInstallment>{}) << "an empty array reads as an empty list";
    // Untouched keys, "zz" included, keep their place, and new keys follow in the order of the
    // setter calls. Reordering those calls changes the expected text.
    EXPECT_EQ(
        c.encode(),
        assetColumnText(
            R"({"ifc":false,"share_amt_asset":7,"zz":[1],"repayment_day":-1,"bill_day":-2,"bill_day_count":false,"repayment_day_after_bd":true,"inst":[]})"));
    EXPECT_FALSE(c.interestFreeReminder());
    EXPECT_EQ(c.sharedLimitAssetId(), 7);
    EXPECT_TRUE(c.configured());

    // "iid" of another JSON type reads as its text and is written back as text.
    CreditInfo inst = CreditInfo::parse(assetColumnText(R"({"inst":[{"iid":12,"b":"300","i":20,"cb":true},{}]})"));
    const auto items = inst.installments();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].iid, QStringLiteral("12"));
    EXPECT_EQ((*items)[0].b, 300);
    EXPECT_EQ((*items)[0].i, 20);
    EXPECT_TRUE((*items)[0].cb);
    EXPECT_FALSE((*items)[0].ci);
    EXPECT_EQ((*items)[1].iid, QString());
    EXPECT_EQ((*items)[1].b, 0);
    // Writing the list back normalises it: the number 20 becomes "20", and the empty second
    // element gains all five keys with their defaults.
    inst.setInstallments(*items);
    EXPECT_EQ(
        inst.encode(),
        assetColumnText(
            R"({"inst":[{"iid":"12","b":"300","i":"20","cb":true,"ci":false},{"iid":"","b":"0","i":"0","cb":false,"ci":false}]})"));

    // Setting another key leaves "temp_amt" as it was read, so 500 stays a number here instead of
    // turning into text.
    AssetExtra e = AssetExtra::parse(assetColumnText(R"({"temp_amt":[{"m":500,"ddl":9}],"k":"v"})"));
    e.setRepayAssetId(12);
    EXPECT_EQ(e.repayAssetId(), 12);
    EXPECT_EQ(e.encode(), assetColumnText(R"({"temp_amt":[{"m":500,"ddl":9}],"k":"v","repay_asset":12})"));
    // Clearing the id drops the key instead of storing null.
    e.setRepayAssetId(std::nullopt);
    EXPECT_EQ(e.encode(), assetColumnText(R"({"temp_amt":[{"m":500,"ddl":9}],"k":"v"})"));
}

TEST(AssetSideDataTest, ActiveTempAmountCountsUpToTheDeadline)
{
    // The three amounts have deadlines one day before now, exactly now, and none, which reads as
    // 0.
    const qint64 now = 1700000000000;
    const QString column =
        QStringLiteral(R"({"temp_amt":[{"m":"1000","ddl":%1,"upd":1},{"m":2000,"ddl":%2},{"m":"400"}]})")
            .arg(now - 86400000)
            .arg(now);
    const AssetExtra e = AssetExtra::parse(column);
    const auto list = e.tempAmounts();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].m, 1000);
    EXPECT_EQ(list[0].upd, 1);
    EXPECT_EQ(list[1].m, 2000);
    EXPECT_EQ(list[2].ddl, 0);
    // The deadline itself still counts. At now the first amount has expired and the third, with
    // deadline 0, is long past, leaving 2000. One millisecond later nothing is left, and a day
    // earlier 1000 + 2000 = 3000 are active.
    EXPECT_EQ(e.activeTempAmount(now), 2000);
    EXPECT_EQ(e.activeTempAmount(now + 1), 0);
    EXPECT_EQ(e.activeTempAmount(now - 86400000), 3000);
    EXPECT_EQ(ledger::sidejson::dump(list[0].toJson()), QStringLiteral(R"({"m":"1000","ddl":1699913600000,"upd":1})"));
}
