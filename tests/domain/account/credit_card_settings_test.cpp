/*
 * Exercises the path of credit card settings between an editable form and the two stored JSON
 * objects, CreditInfo and AssetExtra. Settings are loaded, switched between repayment modes,
 * validated and written back, and the stored keys or the resulting labels are then compared. The
 * mode decides which fields count: the fixed modes use the numeric days, the after-bill modes use
 * the two texts. Among day numbers, -1 stands for unset and -2 for the end of the month. The
 * helpers writeOnto and failureOf carry most write tests, the second turning a refusal into its
 * message.
 */
#include "domain/account/credit_card_settings.h"

#include "core/failure.h"
#include "domain/account/credit_card_summary.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::account;

namespace {

struct Written {
    ledger::CreditInfo info;
    ledger::AssetExtra extra;
};

// Without infoText the card starts with nothing stored; with it, the settings are laid over
// existing JSON, which shows what happens to keys already there. A refused write leaves this
// helper as a Failure.
Written writeOnto(const CreditCardSettings& s, const char* infoText = nullptr)
{
    Written w{ledger::CreditInfo::parse(infoText ? std::optional<QString>(QString::fromUtf8(infoText)) : std::nullopt),
              ledger::AssetExtra::parse(std::nullopt)};
    writeCreditCardSettings(s, w.info, w.extra);
    return w;
}

// An empty result means the write was accepted. A Failure with any code other than validation is
// reported as a test failure, though its message is still returned.
QString failureOf(const CreditCardSettings& s)
{
    try {
        writeOnto(s);
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        return f.message();
    }
    return {};
}

// The counts stay text, as typed into a form, so that empty, padded or non-numeric input can be
// tested. The bill day and the fixed days keep their defaults.
CreditCardSettings afterBill(ledger::CreditRepaymentMode mode, const char* start, const char* end)
{
    CreditCardSettings s;
    s.mode = mode;
    s.afterBillStartText = QString::fromUtf8(start);
    s.afterBillEndText = QString::fromUtf8(end);
    return s;
}

} // namespace

TEST(CreditCardSettings, UntouchedNewCardStoresDefaultsAndNoExtraInfo)
{
    const Written w = writeOnto(CreditCardSettings{});
    // The encoded text is compared as a whole, so key order matters too. A new card gets bill day
    // 1 and a fixed repayment day of 20, while the extra object has nothing to encode.
    EXPECT_EQ(
        w.info.encode().value_or(QString()),
        QStringLiteral(R"({"bill_day":1,"bill_day_count":true,"repayment_day_after_bd":false,"repayment_day":20})"));
    EXPECT_FALSE(w.extra.encode().has_value());
}

TEST(CreditCardSettings, SwitchingFixedDayToRangeProposesAnEnd)
{
    struct Case {
        qint64 day;
        qint64 end;
        const char* note;
    };
    // The proposed end lies three days after the start. 10 gives 13; 28 + 3 = 31 goes past day 30
    // and becomes the month end, -2; 30 + 3 = 33 wraps to day 3 of the next month, and a month-end
    // start also gives 3.
    const Case cases[] = {
        {28, -2, "每月 28 日～月底"},
        {30, 3, "每月 30 日～次月 3 日"},
        {-2, 3, "月底～次月 3 日"},
        {10, 13, "每月 10～13 日"},
    };
    for (const Case& c : cases) {
        ledger::CreditInfo info(Json{{"bill_day", 5}, {"repayment_day", c.day}});
        CreditCardSettings s = loadCreditCardSettings(info, ledger::AssetExtra());
        // Confirms the starting mode, as the proposal is only tested if the next call really
        // switches from a fixed day to a range.
        ASSERT_EQ(s.mode, ledger::CreditRepaymentMode::fixedDay);
        s = withRepaymentMode(s, ledger::CreditRepaymentMode::fixedRange);
        EXPECT_EQ(s.repaymentDayEnd, c.end) << c.day;
        EXPECT_EQ(creditRepaymentRangeDayLabel(s.repaymentDay, s.repaymentDayEnd), QString::fromUtf8(c.note));
    }
}

TEST(CreditCardSettings, AfterBillRangeStoresBothEndsAndReadsBack)
{
    // The padded " 20 " is read as 20. Counts after the bill share the repayment day fields with
    // calendar days, and only the after-bill flag tells 18 days later from the 18th.
    const Written w = writeOnto(afterBill(ledger::CreditRepaymentMode::afterBillRange, "18", " 20 "));
    EXPECT_EQ(w.info.repaymentDay(), 18);
    EXPECT_EQ(w.info.repaymentDayEnd(), 20);
    EXPECT_TRUE(w.info.repaymentAfterBillDay());
    EXPECT_EQ(creditRepaymentSummaryLabel(w.info), QStringLiteral("账单日后 18～20 天"));
}

TEST(CreditCardSettings, AfterBillCountsAreRefusedInOrder)
{
    struct Case {
        ledger::CreditRepaymentMode mode;
        const char* start;
        const char* end;
        QString message; // empty: accepted
    };
    // Counts from 0 to 60 are allowed, both ends included. Range mode needs both texts, and 20 to
    // 18 gets its own message because each number is valid by itself. Single-count mode ignores
    // the end, so an empty one is accepted.
    const Case cases[] = {
        {ledger::CreditRepaymentMode::afterBillRange, "20", "18", kAfterBillRangeReversed},
        {ledger::CreditRepaymentMode::afterBillRange, "61", "62", kAfterBillDaysOutOfRange},
        {ledger::CreditRepaymentMode::afterBillRange, "", "20", kAfterBillDaysOutOfRange},
        {ledger::CreditRepaymentMode::afterBillRange, "20", "", kAfterBillDaysOutOfRange},
        {ledger::CreditRepaymentMode::afterBillRange, "-1", "3", kAfterBillDaysOutOfRange},
        {ledger::CreditRepaymentMode::afterBillDays, "61", "", kAfterBillDaysOutOfRange},
        {ledger::CreditRepaymentMode::afterBillDays, "", "", kAfterBillDaysOutOfRange},
        {ledger::CreditRepaymentMode::afterBillDays, "0", "", {}},
        {ledger::CreditRepaymentMode::afterBillDays, "60", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(afterBill(c.mode, c.start, c.end)), c.message) << c.start << " " << c.end;
}

TEST(CreditCardSettings, DaysThePickersDoNotOfferAreRefused)
{
    struct Case {
        const char* name;
        qint64 billDay;
        ledger::CreditRepaymentMode mode;
        qint64 repaymentDay;
        qint64 repaymentDayEnd;
        QString message; // empty: accepted
    };
    // The bill day may be 30 or the month end, but not 31. The end day counts only in range mode,
    // and -2 to 3 is a valid range because it runs into the next month. In unset mode the
    // repayment days are not checked, so 99 passes.
    const Case cases[] = {
        {"bill day 0", 0, ledger::CreditRepaymentMode::fixedDay, 20, 23, kBillDayOutOfRange},
        {"bill day 32", 32, ledger::CreditRepaymentMode::fixedDay, 20, 23, kBillDayOutOfRange},
        {"bill day 31", 31, ledger::CreditRepaymentMode::fixedDay, 20, 23, kBillDayOutOfRange},
        {"bill day -3", -3, ledger::CreditRepaymentMode::fixedDay, 20, 23, kBillDayOutOfRange},
        {"repayment day 0", 5, ledger::CreditRepaymentMode::fixedDay, 0, 23, kRepaymentDayOutOfRange},
        {"range end 32", 5, ledger::CreditRepaymentMode::fixedRange, 20, 32, kRepaymentDayOutOfRange},
        {"bill day 30, month end", 30, ledger::CreditRepaymentMode::fixedRange, -2, 3, {}},
        {"month end bill day", -2, ledger::CreditRepaymentMode::fixedDay, 1, 23, {}},
        {"unset repayment keeps any stored day aside", 1, ledger::CreditRepaymentMode::unset, 99, 99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreditCardSettings s;
        s.billDay = c.billDay;
        s.mode = c.mode;
        s.repaymentDay = c.repaymentDay;
        s.repaymentDayEnd = c.repaymentDayEnd;
        EXPECT_EQ(failureOf(s), c.message);
    }
    // The same limits hold for an already stored CreditInfo, including the 60-day cap on counts
    // after the bill; an object with no days passes.
    EXPECT_THROW(validateCreditDays(ledger::CreditInfo(Json{{"bill_day", 32}})), Failure);
    EXPECT_THROW(validateCreditDays(ledger::CreditInfo(
                     Json{{"bill_day", 5}, {"repayment_day", 61}, {"repayment_day_after_bd", true}})),
                 Failure);
    EXPECT_NO_THROW(validateCreditDays(ledger::CreditInfo()));
}

TEST(CreditCardSettings, RefusedWriteLeavesTheObjectsAlone)
{
    ledger::CreditInfo info(Json{{"bill_day", 9}, {"repayment_day", 3}});
    ledger::AssetExtra extra(Json{{"repay_asset", 4}});
    CreditCardSettings s = afterBill(ledger::CreditRepaymentMode::afterBillRange, "20", "18");
    // A valid new bill day is paired with a reversed range. If writing began before validation had
    // finished, 12 would replace the stored 9.
    s.billDay = 12;
    EXPECT_THROW(writeCreditCardSettings(s, info, extra), Failure);
    EXPECT_EQ(info.billDay(), 9);
    EXPECT_EQ(extra.repayAssetId(), 4);
}

TEST(CreditCardSettings, ZeroDaysAfterBillIsValid)
{
    // Zero is a real count and must not be taken for unset, which is -1.
    const Written w = writeOnto(afterBill(ledger::CreditRepaymentMode::afterBillDays, "0", "23"));
    EXPECT_EQ(w.info.repaymentDay(), 0);
    EXPECT_EQ(w.info.repaymentMode(), ledger::CreditRepaymentMode::afterBillDays);
}

TEST(CreditCardSettings, EqualRangeEndsStoreOneDayAndReopenAsFixedDay)
{
    CreditCardSettings s;
    s.mode = ledger::CreditRepaymentMode::fixedRange;
    s.repaymentDay = 15;
    s.repaymentDayEnd = 15;
    const Written w = writeOnto(s);
    // A range from 15 to 15 is stored as a single day, without an end key. On loading it is
    // therefore a fixed day, and the end is proposed afresh as 15 + 3 = 18.
    EXPECT_FALSE(w.info.raw().contains("repayment_day_end"));
    const CreditCardSettings back = loadCreditCardSettings(w.info, w.extra);
    EXPECT_EQ(back.mode, ledger::CreditRepaymentMode::fixedDay);
    EXPECT_EQ(back.repaymentDayEnd, 18);
}

TEST(CreditCardSettings, SwitchingToAfterBillRangeFixesAShortEnd)
{
    struct Case {
        const char* start;
        const char* end;
        const char* expectedEnd;
    };
    // An end before the start is moved to three days after it: 25 gives 28, while 59 + 3 = 62 is
    // capped at 60. An end already later is kept. An unreadable start with an empty end falls back
    // to 23, and the start text is left as typed.
    const Case cases[] = {{"25", "23", "28"}, {"59", "23", "60"}, {"10", "23", "23"}, {"x", "", "23"}};
    for (const Case& c : cases) {
        const CreditCardSettings s = withRepaymentMode(afterBill(ledger::CreditRepaymentMode::fixedDay, c.start, c.end),
                                                       ledger::CreditRepaymentMode::afterBillRange);
        EXPECT_EQ(s.afterBillEndText, QString::fromUtf8(c.expectedEnd)) << c.start;
        EXPECT_EQ(s.afterBillStartText, QString::fromUtf8(c.start));
    }
}

TEST(CreditCardSettings, LoadFillsTheModeFieldsAndKeepsOtherDefaults)
{
    // The unset bill day -1 loads as the default 1. The stored 58 goes into the after-bill text,
    // with 58 + 3 = 61 capped at 60 for the end, while the fixed days keep their defaults of 20
    // and 23.
    const ledger::CreditInfo info(
        Json{{"bill_day", -1}, {"bill_day_count", false}, {"repayment_day", 58}, {"repayment_day_after_bd", true}});
    const CreditCardSettings s = loadCreditCardSettings(info, ledger::AssetExtra(Json{{"repay_asset", 7}}));
    EXPECT_EQ(s.billDay, 1);
    EXPECT_FALSE(s.billDayCounted);
    EXPECT_EQ(s.mode, ledger::CreditRepaymentMode::afterBillDays);
    EXPECT_EQ(s.afterBillStartText, QStringLiteral("58"));
    EXPECT_EQ(s.afterBillEndText, QStringLiteral("60"));
    EXPECT_EQ(s.repaymentDay, 20);
    EXPECT_EQ(s.repaymentDayEnd, 23);
    EXPECT_EQ(s.repayAssetId, 7);
}

TEST(CreditCardSettings, LoadOfAWronglyTypedKeyFails)
{
    // The day is a JSON string here, not a number. Building the object must succeed; it is loading
    // that fails, instead of quietly using a default.
    const ledger::CreditInfo info(Json{{"bill_day", "5"}});
    EXPECT_THROW(loadCreditCardSettings(info, ledger::AssetExtra()), Failure);
}

TEST(CreditCardSettings, UnknownKeysSurviveAndUnsetRemovesTheRange)
{
    CreditCardSettings s;
    s.mode = ledger::CreditRepaymentMode::unset;
    const Written w = writeOnto(s, R"({"share_amt_asset":3,"repayment_day_end":9,"ifc":false})");
    // Keys the settings do not manage keep their values and their place at the front. The old
    // range end is removed and the repayment day becomes -1, so no part of the earlier range
    // remains.
    EXPECT_EQ(w.info.encode().value_or(QString()),
              QStringLiteral(R"({"share_amt_asset":3,"ifc":false,"bill_day":1,"bill_day_count":true,)"
                             R"("repayment_day_after_bd":false,"repayment_day":-1})"));
}

TEST(CreditCardSettings, DayLabels)
{
    EXPECT_EQ(creditDayLabel(-1), QStringLiteral("未设置"));
    EXPECT_EQ(creditDayLabel(-2), QStringLiteral("月底"));
    // An end smaller than the start belongs to the next month, and an end of -1 leaves just the
    // start day. A month-end start needs special care: -2 is numerically below 3, yet day 3 must
    // be labelled as next month.
    EXPECT_EQ(creditRepaymentRangeDayLabel(20, 23), QStringLiteral("每月 20～23 日"));
    EXPECT_EQ(creditRepaymentRangeDayLabel(25, 5), QStringLiteral("每月 25 日～次月 5 日"));
    EXPECT_EQ(creditRepaymentRangeDayLabel(10, -1), QStringLiteral("每月 10 日"));
    EXPECT_EQ(repayEndDayFieldLabel(20, -2), QStringLiteral("月底"));
    EXPECT_EQ(repayEndDayFieldLabel(25, 5), QStringLiteral("次月 5 日"));
    EXPECT_EQ(repayEndDayFieldLabel(-2, 3), QStringLiteral("次月 3 日"));
    EXPECT_EQ(repayEndDayFieldLabel(20, 23), QStringLiteral("每月 23 日"));
}
