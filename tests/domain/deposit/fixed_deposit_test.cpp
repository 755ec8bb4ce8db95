/*
 * Exercises the fixed-deposit domain code: the list stored as JSON text in one column, interest
 * and maturity arithmetic, header totals, currency conversion and transfer plans. Most tests build
 * items from small JSON snippets through depositItem, then compare exact text, integer minor units
 * or the failure code with its message. Currency tests share one constant rate table, and the
 * maturity test pins the process time zone before it builds an instant. Comparing whole strings
 * makes key order, omitted keys and number formatting part of what is being held constant.
 */
#include "domain/deposit/fixed_deposit.h"
#include "support/failure_expect.h"

#include "core/failure.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zm;
using namespace zm::deposit;
using zm::test::expectFailure;
using zm::test::failureOf;
using Json = nlohmann::ordered_json;

namespace {

// Building items through the decoder means a test also covers its defaults and lenient reading:
// keys left out of the snippet take the decoder's default values.
FixedDepositItem depositItem(const char* json) { return FixedDepositItem::fromJson(Json::parse(json)); }

// Interprets the wall-clock arguments in the current local zone, so the result changes with the
// pinned zone. Call it only after the ScopedTimeZone for that case exists.
qint64 local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime).toMSecsSinceEpoch();
}

const ledger::RateTable& depositRates()
{
    // Rates are units per one CNY: 1400 USD minor / 0.14 = 10000 CNY minor, and 10000 CNY minor *
    // 1.1 = 11000 HKD minor. EUR is left out on purpose, because the tests below use it as the
    // currency without a rate. The static is built on the first call and then shared as a const
    // reference.
    static const ledger::RateTable table = ledger::RateTable::usable({{"USD", "0.14"}, {"HKD", "1.1"}});
    return table;
}

} // namespace

TEST(FixedDepositListTest, DecodeAndCorruption)
{
    // A missing column, empty text, blank text and an empty array all read as "no deposits" rather
    // than as corruption.
    for (const std::optional<QString>& text : {std::optional<QString>(), std::optional<QString>(""),
                                               std::optional<QString>("  "), std::optional<QString>("[]")})
        EXPECT_TRUE(decodeFixedDepositList(text).isEmpty());
    // Each text is either not JSON, not an array, or an array holding a value of an unacceptable
    // type. A period_count of 3.0 is refused because it is a floating-point number, although a
    // text such as " 3 " is accepted in the lenient test.
    for (const char* bad : {"{}", "[1]", "nope", R"([{"money_minor":true}])", R"([{"period_count":3.0}])",
                            R"([{"update_asset_balance":"yes"}])", R"([{"annual_rate":false}])", R"([{"status":[0]}])"})
        expectFailure([&] { decodeFixedDepositList(QString::fromUtf8(bad)); }, FailureCode::corruptData,
                      "定期存款数据格式损坏");
    // An empty amount has the right type but no number in it, so it is reported as validation and
    // not as corruptData. Callers that branch on the code depend on this difference.
    expectFailure([] { decodeFixedDepositList(QStringLiteral(R"([{"money":""}])")); }, FailureCode::validation,
                  "请输入有效数值");
    // An empty list is stored as no value, not as "[]", although decoding accepts both.
    EXPECT_EQ(encodeFixedDepositList({}), std::nullopt);
}

TEST(FixedDepositListTest, EmptyElementWritesEveryKeyInOrder)
{
    // The two ids transfer_record_id and income_record_id are written as null when unset, while an
    // unset adjust_record_id is left out altogether. Amounts and the rate are written as strings,
    // so no digits are lost in a floating-point number.
    EXPECT_EQ(
        encodeFixedDepositList({depositItem("{}")}),
        QStringLiteral(R"([{"money_minor":"0","from_asset_id":-1,"update_asset_balance":false,"annual_rate":"0",)"
                       R"("period_unit":2,"period_count":1,"deposit_date":0,"due_date":0,"expected_income_minor":"0",)"
                       R"("c":"","ac":"","am_minor":"0","bc":"","bm_minor":"0","remark":"","transfer_record_id":null,)"
                       R"("income_record_id":null,"status":0}])"));
}

// Appending to the codec's own text must give exactly the text the codec
// writes for the longer list, whatever the elements hold.
TEST(FixedDepositListTest, AppendToEncodedTextEqualsEncodingTheLongerList)
{
    // The samples stress what text splicing could get wrong: an amount beyond the 64-bit range,
    // escaped quotes, backslashes and newlines, a character outside the basic plane, and an item
    // with the optional adjust_record_id at its end.
    const QList<FixedDepositItem> odd{
        depositItem(R"({"money_minor":"99999999999999999999","remark":"引号\"与\\反斜杠\n换行","c":"USD"})"),
        depositItem(R"({"annual_rate":"0.02750","adjust_record_id":"adj","status":1,"income_record_id":"inc"})"),
        depositItem(R"({"remark":"😀 表情","transfer_record_id":"t-1","from_asset_id":7,"deposit_date":-5})"),
    };
    // This remark contains a comma and a closing bracket, the same characters that separate and
    // end the array.
    const FixedDepositItem added =
        depositItem(R"({"money_minor":"100000","remark":"新增 ,]","due_date":1767225600000,"am_minor":"5"})");
    // The loop takes prefixes of 0 to 3 items. At n = 0 the encoder returns no value, so the
    // append starts from empty text and has to open the array itself.
    for (qsizetype n = 0; n <= odd.size(); ++n) {
        const QList<FixedDepositItem> before = odd.mid(0, n);
        const std::optional<QString> old = encodeFixedDepositList(before);
        // The expected list comes from decoding the old text, so both sides start from exactly
        // what was stored.
        QList<FixedDepositItem> longer = decodeFixedDepositList(old);
        longer.push_back(added);
        EXPECT_EQ(QString::fromUtf8(appendToEncodedFixedDepositList(old.value_or(QString()).toUtf8(), added)),
                  encodeFixedDepositList(longer))
            << n;
    }
    // A blank column counts as no list.
    EXPECT_EQ(QString::fromUtf8(appendToEncodedFixedDepositList(" \n", added)), encodeFixedDepositList({added}));
}

TEST(FixedDepositListTest, LenientFieldReading)
{
    // The key "money" holds major units and is scaled by 100, so 100.5 becomes 10050.
    EXPECT_EQ(depositItem(R"({"money":"100.5"})").moneyMinor, 10050);
    // The key "money_minor" is not scaled, only rounded to a whole unit. The half goes up: 100.5
    // gives 101 and 12.5 gives 13, where rounding to even would give 100 and 12.
    EXPECT_EQ(depositItem(R"({"money_minor":"100.5"})").moneyMinor, 101);
    EXPECT_EQ(depositItem(R"({"money_minor":100.5})").moneyMinor, 101);
    EXPECT_EQ(depositItem(R"({"money_minor":"12.5"})").moneyMinor, 13);
    EXPECT_EQ(depositItem(R"({"money_minor":"1e3"})").moneyMinor, 1000);
    // When both keys are present the minor one wins: 77, not the 100 that "money" would give.
    EXPECT_EQ(depositItem(R"({"money_minor":" 77 ","money":"1"})").moneyMinor, 77);
    // Scaling comes before rounding: 12.345 * 100 = 1234.5, which rounds to 1235.
    EXPECT_EQ(depositItem(R"({"expected_income":"12.345"})").expectedIncomeMinor, 1235);
    EXPECT_EQ(depositItem(R"({"period_count":" 3 "})").periodCount, 3);
    // Flags accept trimmed text in any case, the text "1" and a nonzero number such as 2. Other
    // text, such as "yes" above, is corrupt data rather than false.
    for (const char* yes : {R"({"update_asset_balance":" TRUE "})", R"({"update_asset_balance":"1"})",
                            R"({"update_asset_balance":2})", R"({"update_asset_balance":true})"})
        EXPECT_TRUE(depositItem(yes).updateAssetBalance) << yes;
    for (const char* no :
         {R"({"update_asset_balance":"0"})", R"({"update_asset_balance":0})", R"({"update_asset_balance":false})"})
        EXPECT_FALSE(depositItem(no).updateAssetBalance) << no;
    // A blank id is the same as no id, so later checks need only one test for absence.
    EXPECT_EQ(depositItem(R"({"transfer_record_id":"   "})").transferRecordId, std::nullopt);
    EXPECT_EQ(depositItem(R"({"income_record_id":42})").incomeRecordId, QStringLiteral("42"));
    EXPECT_EQ(depositItem(R"({"c":5,"remark":null})").currency, QStringLiteral("5"));

    // The rate is given with a trailing zero, an unknown key and an adjust id, to show what
    // survives a round trip.
    const auto rate = depositItem(R"({"annual_rate":"0.02750","extra":"dropped","adjust_record_id":"adj"})");
    const QString text = *encodeFixedDepositList({rate});
    // The list encoder drops trailing zeros, while the draft payload below keeps the rate's own
    // scale and prints "0.02750".
    EXPECT_TRUE(text.contains(QStringLiteral(R"("annual_rate":"0.0275")")));
    EXPECT_FALSE(text.contains(QStringLiteral("extra")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("status":0,"adjust_record_id":"adj"}])")));
    // Text written by the encoder must come back unchanged, or reading and saving a column would
    // alter it.
    EXPECT_EQ(encodeFixedDepositList(decodeFixedDepositList(text)), text);
    EXPECT_EQ(decodeFixedDepositList(text).first().annualRate, DecimalValue(275, 4));

    FixedDepositDraft draft;
    draft.hostAssetId = 3;
    draft.principal = Money::minor(1000000);
    draft.annualRate = rate.annualRate;
    draft.depositDate = 5;
    draft.expectedIncomeMinor = 27500;
    draft.remark = QStringLiteral("备注");
    // The payload is a positional array, so each value's place carries its meaning and unset
    // values still hold their slot as null. Moving or inserting an entry changes the payload for
    // everything after it.
    EXPECT_EQ(
        QString::fromStdString(draft.payload().dump()),
        QStringLiteral(
            R"([3,{"units":"1000000","scale":2,"currency":"CNY"},"0.02750",2,1,5,null,"27500",null,-1,false,false,"备注",null])"));

    const auto settled = rate.copyWith({.status = 1, .incomeRecordId = std::optional<QString>(QStringLiteral("r9"))});
    EXPECT_EQ(settled.incomeRecordId, QStringLiteral("r9"));
    // The second copy passes an explicitly empty id, which must clear "r9" rather than count as
    // "no change".
    EXPECT_EQ(settled.copyWith({.incomeRecordId = std::optional<QString>()}).incomeRecordId, std::nullopt);
}

TEST(FixedDepositRatesTest, PercentTexts)
{
    // The typed percentage, the annual rate as a fraction, and the percentage shown when that rate
    // is converted back.
    struct Case {
        const char* text;
        const char* rate;
        const char* shown;
    };
    // Dividing by 100 is exact decimal work: 2.75 becomes 0.0275. A leading or trailing point, an
    // exponent and outer spaces are accepted, and "-0" passes the check for negative rates because
    // its value is zero.
    const Case cases[] = {{"2.75", "0.0275", "2.75"}, {".5", "0.005", "0.5"}, {"5.", "0.05", "5"},
                          {"1e-1", "0.001", "0.1"},   {" 3 ", "0.03", "3"},   {"-0", "0", "0"}};
    for (const auto& c : cases) {
        const DecimalValue rate = percentToAnnualRate(QString::fromUtf8(c.text));
        EXPECT_EQ(formatDecimalValue(rate, true), QString::fromUtf8(c.rate)) << c.text;
        EXPECT_EQ(annualRateToPercentString(rate), QString::fromUtf8(c.shown)) << c.text;
    }
    const FailureCode v = FailureCode::validation;
    expectFailure([] { percentToAnnualRate("1e31"); }, v, "数值超出精度范围");
    expectFailure([] { percentToAnnualRate("1,5"); }, v, "请输入有效的十进制数");
    expectFailure([] { percentToAnnualRate("-1"); }, v, "年化利率不能为负数");
    expectFailure([] { percentToAnnualRate("  "); }, v, "请输入年化利率");
    // This exponent does not fit in 64 bits. It must still be reported as out of range, not as
    // malformed text.
    expectFailure([] { percentToAnnualRate("1e99999999999999999999"); }, v, "数值超出精度范围");
    // A tiny value collapses to zero instead of failing, unlike a huge one.
    EXPECT_EQ(formatDecimalValue(parseFlexibleDecimal(QStringLiteral("1e-99999")), true), QStringLiteral("0"));
    // The input has 31 decimal places and 30 are kept, so the final 5 turns the 1 before it into
    // 2.
    EXPECT_EQ(formatDecimalValue(parseFlexibleDecimal(QStringLiteral("0.1234567890123456789012345678915"))),
              QStringLiteral("0.123456789012345678901234567892"));

    // DecimalValue takes the digits and a scale: 275 at scale 4 is 0.0275. Passing true to the
    // formatter strips trailing zeros, so 275000 at scale 7 prints the same text.
    EXPECT_EQ(formatDecimalValue(DecimalValue(275, 4)), QStringLiteral("0.0275"));
    EXPECT_EQ(formatDecimalValue(DecimalValue(-5, 3)), QStringLiteral("-0.005"));
    EXPECT_EQ(formatDecimalValue(DecimalValue(275000, 7), true), QStringLiteral("0.0275"));
    EXPECT_EQ(formatDecimalValue(DecimalValue(100, 2), true), QStringLiteral("1"));
    EXPECT_EQ(formatDecimalValue(DecimalValue(-0, 2), true), QStringLiteral("0"));
    EXPECT_EQ(annualRateToPercentString(DecimalValue(1, 0)), QStringLiteral("100"));
}

TEST(FixedDepositRatesTest, ExpectedIncome)
{
    struct Case {
        qint64 principal;
        const char* percent;
        qint64 count;
        qint64 unit;
        qint64 income;
    };
    // Unit 1 counts months and unit 2 years. Row two: 1234567 * 0.0195 * 7 / 12 = 14043.2, rounded
    // to 14043. Row three: 5000000 * 0.026 * 3 = 390000. In the last row 0.23 of a minor unit
    // rounds to 0.
    const Case cases[] = {{1000000, "2.75", 12, 1, 27500},
                          {1234567, "1.95", 7, 1, 14043},
                          {5000000, "2.6", 3, 2, 390000},
                          {100, "2.75", 1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(calculateExpectedIncomeMinor(percentToAnnualRate(QString::fromUtf8(c.percent)), c.count, c.unit,
                                               Money::minor(c.principal)),
                  c.income)
            << c.principal;
}

TEST(FixedDepositRatesTest, MaturityDates)
{
    // Shanghai keeps one offset through these dates while Berlin changes its clocks, so adding a
    // fixed number of hours would fail in Berlin.
    for (const char* zone : {"Asia/Shanghai", "Europe/Berlin"}) {
        test::ScopedTimeZone pin(zone);
        const qint64 jan31 = local(2024, 1, 31, 9, 30);
        // A day missing from the target month falls back to that month's last day: January 31 plus
        // one month is February 29 in 2024.
        EXPECT_EQ(calculateDueDate(jan31, 1, 1), local(2024, 2, 29, 9, 30)) << zone;
        EXPECT_EQ(calculateDueDate(jan31, 13, 1), local(2025, 2, 28, 9, 30));
        // A count of 0 is treated as 1.
        EXPECT_EQ(calculateDueDate(jan31, 0, 1), local(2024, 2, 29, 9, 30));
        // The day is clamped from the start date, not month by month, so two months give March 31
        // rather than March 29.
        EXPECT_EQ(calculateDueDate(jan31, 2, 1), local(2024, 3, 31, 9, 30)); // across Berlin's spring change
        EXPECT_EQ(calculateDueDate(local(2024, 2, 29, 8, 0), 1, 2), local(2025, 2, 28, 8, 0));
        // Unit 3 also advances by a year here, just like unit 2.
        EXPECT_EQ(calculateDueDate(local(2024, 2, 29, 8, 0), 1, 3), local(2025, 2, 28, 8, 0));
    }
    // Both arguments must qualify: a first value of 1 rejects the account, and so does a second
    // value of 4 or 6.
    EXPECT_TRUE(isFixedDepositEligibleAccount(0, 1));
    EXPECT_FALSE(isFixedDepositEligibleAccount(1, 1));
    EXPECT_FALSE(isFixedDepositEligibleAccount(0, 6));
    EXPECT_FALSE(isFixedDepositEligibleAccount(0, 4));
}

TEST(FixedDepositRatesTest, SortingAndHeader)
{
    struct Entry {
        int id;
        FixedDepositItem item;
    };
    auto make = [](int id, qint64 status, qint64 due) {
        FixedDepositItem i;
        i.status = status;
        i.dueDate = due;
        return Entry{id, i};
    };
    const QList<Entry> entries{make(1, 1, 10), make(2, 0, 50), make(3, 0, 20), make(4, 0, 50), make(5, 1, 5)};
    // Status 0 comes before status 1, and within a status the earlier due date comes first. Ids 2
    // and 4 tie at 50, so the last callback decides; it returns b.id - a.id, which puts 4 ahead of
    // 2.
    const auto sorted = sortFixedDeposits<Entry>(
        entries, [](const Entry& e) -> const FixedDepositItem& { return e.item; },
        [](const Entry& a, const Entry& b) { return b.id - a.id; });
    QList<int> ids;
    for (const auto& e : sorted)
        ids << e.id;
    EXPECT_EQ(ids, (QList<int>{3, 4, 2, 5, 1}));

    const auto items = decodeFixedDepositList(QStringLiteral(
        R"([{"money_minor":"100000","expected_income_minor":"2750","c":"CNY","status":0},)"
        R"({"money_minor":"1400","expected_income_minor":"140","c":"USD","bc":"CNY","bm_minor":"10100","status":0},)"
        R"({"money_minor":"1000","expected_income_minor":"30","ac":"EUR","status":0},)"
        R"({"money_minor":"5000","expected_income_minor":"99","status":1,"income_record_id":"gone"},)"
        R"({"money_minor":"5000","expected_income_minor":"99","status":1,"income_record_id":"r1"},)"
        R"({"money_minor":"5000","expected_income_minor":"99","status":2}])"));
    const auto summary = computeDepositHeaderSummary(items, depositRates(), {{"r1", BigInt(120)}});
    // CNY as is; USD from its stored base amount (income by the stored ratio); EUR has no rate.
    EXPECT_EQ(summary.activePrincipalMinor, 100000 + 10100 + 1000);
    // The USD income follows the ratio stored with the deposit: 140 * 10100 / 1400 = 1010, where
    // the table's rate would give 1000. The EUR amount is added unconverted.
    EXPECT_EQ(summary.activeExpectedIncomeMinor, 2750 + 1010 + 30);
    // A settled deposit counts the amount found for its income record, 120 for "r1", and falls
    // back to its expected income of 99 when that record is not in the map. Status 2 adds to none
    // of the totals.
    EXPECT_EQ(summary.settledIncomeMinor, 99 + 120);
}

TEST(FixedDepositRatesTest, ConversionsAndTransferPlans)
{
    // A missing currency stands for CNY. Equal currencies need no table entry, and codes are
    // compared after trimming and ignoring case, which is why EUR to " eur " is valid.
    EXPECT_TRUE(hasValidRate(depositRates(), QString("USD"), std::nullopt));
    EXPECT_TRUE(hasValidRate(depositRates(), QString("EUR"), QString(" eur ")));
    EXPECT_FALSE(hasValidRate(depositRates(), QString("EUR"), QString("CNY")));
    EXPECT_EQ(tryConvertMinor(1400, QString("USD"), QString("CNY"), depositRates()), BigInt(10000));
    // Three behaviours without a rate: tryConvertMinor returns no value, headerConvertMinorToBase
    // returns the amount unchanged, and strictConvertMinor throws.
    EXPECT_EQ(tryConvertMinor(1400, QString("EUR"), QString("CNY"), depositRates()), std::nullopt);
    EXPECT_EQ(headerConvertMinorToBase(1400, QString("EUR"), depositRates()), 1400);
    EXPECT_EQ(headerConvertMinorToBase(1400, QString("usd"), depositRates()), 10000);
    EXPECT_EQ(headerConvertMinorToBase(0, QString("USD"), depositRates()), 0);
    expectFailure([] { strictConvertMinor(100, QString("usd"), QString("EUR"), depositRates()); },
                  FailureCode::validation, "缺少 USD/EUR 有效汇率，请先维护币种汇率");
    // 1 * 0.14 rounds to 0, and a strict conversion refuses to turn a positive amount into
    // nothing.
    expectFailure([] { strictConvertMinor(1, QString("CNY"), QString("USD"), depositRates()); },
                  FailureCode::validation, "跨币种折算后入账金额过小（0.00），请调整金额或汇率");

    // A USD deposit in a HKD account funded from a CNY account.
    const auto plan = buildModeATransferPlan(QString("USD"), QString("CNY"), 1400, depositRates(), QString("HKD"));
    EXPECT_EQ(plan.depositCurrency, QStringLiteral("USD"));
    // The principal of 1400 USD minor costs the funding account 1400 / 0.14 = 10000 CNY minor, and
    // the host account receives 10000 * 1.1 = 11000 HKD minor.
    EXPECT_EQ(plan.fromAmountMinor, 10000);
    EXPECT_EQ(plan.hostCurrency, QStringLiteral("HKD"));
    EXPECT_EQ(plan.toAmountMinor, 11000);
    EXPECT_EQ(plan.baseAmountMinor, 10000);
    ASSERT_TRUE(plan.snapshot.has_value());
    EXPECT_EQ(plan.snapshot->sourceCurrency, QStringLiteral("CNY"));
    EXPECT_EQ(plan.snapshot->accountMinor, BigInt(11000));
    // With no currencies given, everything is CNY and no conversion snapshot is produced.
    const auto cnyPlan = buildModeATransferPlan(std::nullopt, std::nullopt, 500, depositRates(), std::nullopt);
    EXPECT_EQ(cnyPlan.depositCurrency, QStringLiteral("CNY"));
    EXPECT_FALSE(cnyPlan.snapshot.has_value());
    expectFailure([] { buildModeATransferPlan(QString("EUR"), std::nullopt, 500, depositRates(), std::nullopt); },
                  FailureCode::validation, "缺少 EUR/CNY 有效汇率，请先维护币种汇率");
}

TEST(FixedDepositRatesTest, RecordlessDepositsAndRemarks)
{
    const QString column = QStringLiteral(
        R"([{"money_minor":"1000","update_asset_balance":true,"deposit_date":100},)"
        R"({"money_minor":"2000","am_minor":"2500","update_asset_balance":true,"deposit_date":300,"status":1},)"
        R"({"money_minor":"4000","update_asset_balance":true,"adjust_record_id":"   ","deposit_date":0},)"
        R"({"money_minor":"8000","update_asset_balance":true,"adjust_record_id":"a1","deposit_date":50},)"
        R"({"money_minor":"16000","update_asset_balance":true,"from_asset_id":3,"deposit_date":60}])");
    // An item counts when it updates the balance, has no funding account and has no adjust record,
    // a blank id being none. am_minor replaces money_minor when given, hence 2500 and not 2000.
    // The 8000 item has a record and the 16000 item has a funding account.
    EXPECT_EQ(recordlessFixedDepositPrincipalMinor(column), 1000 + 2500 + 4000);
    // Anchors run from the newest date to the oldest and omit the item whose deposit date is 0,
    // although its 4000 is part of the sum above.
    EXPECT_EQ(recordlessFixedDepositAnchors(column), (QList<RecordlessAnchor>{{2500, 300}, {1000, 100}}));
    // These readers treat corrupt text as having no deposits, whereas decodeFixedDepositList
    // throws on it.
    EXPECT_EQ(recordlessFixedDepositPrincipalMinor(QStringLiteral("{broken")), 0);
    EXPECT_TRUE(recordlessFixedDepositAnchors(QStringLiteral("[1]")).isEmpty());
    EXPECT_EQ(recordlessFixedDepositPrincipalMinor(std::nullopt), 0);

    // The remark is trimmed first. If nothing is left, the title stands alone without the colon.
    EXPECT_EQ(depositIncomeRemark(QStringLiteral("   ")), QStringLiteral("定期存款收益"));
    EXPECT_EQ(depositIncomeRemark(QStringLiteral("  三年期 ")), QStringLiteral("定期存款收益：三年期"));
    EXPECT_EQ(depositAdjustRemark(QString()), QStringLiteral("定期存款本金入账"));
    EXPECT_EQ(depositAdjustRemark(QStringLiteral("x")), QStringLiteral("定期存款本金入账：x"));
}
