/*
 * Checks how the JSON text in a record's extra and relations columns is read and written back.
 * Parsing looks at the outer object only; each getter validates its own section when called and
 * reports corruptData with the message of its column. Setters replace or drop one section, and
 * encode returns the column text, or nothing when no content remains. Keys outside the touched
 * section have to survive that trip, which is why many checks compare the whole encoded string,
 * key order included.
 */
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;

namespace {

// The result holds a value whatever text is passed, so tests that need a NULL column write an
// empty optional themselves. The optional type also lets it be compared directly with what encode
// returns.
std::optional<QString> recordColumnText(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(RecordExtraTest, EmptyColumnsAndRefusedTexts)
{
    // A NULL column, an empty text and an empty object must be indistinguishable after parsing.
    for (const std::optional<QString>& empty :
         {std::optional<QString>(), recordColumnText(""), recordColumnText("{}")}) {
        const RecordExtra e = RecordExtra::parse(empty);
        EXPECT_TRUE(e.raw().empty());
        EXPECT_EQ(e.encode(), std::nullopt) << "an empty object is written as NULL";
        EXPECT_EQ(e.currency(), std::nullopt);
        EXPECT_EQ(e.advance(), std::nullopt);
    }
    // Record columns do not treat blank text as empty.
    for (const char* bad : {"   ", "[]", "\"x\"", "x", "{", "null", "1"})
        EXPECT_FAILURE(RecordExtra::parse(recordColumnText(bad)), corruptData, "账单附加信息格式损坏");
}

TEST(RecordExtraTest, UnknownKeysSurviveAndReplacedKeysKeepTheirPlace)
{
    RecordExtra e =
        RecordExtra::parse(recordColumnText(R"({"curr":{"sc":"USD","sm":"1000"},"zz":1,"loc":{"n":"上海"}})"));
    // Members missing from the section read as nullopt and not as zero or empty text, so "not
    // recorded" stays different from an amount of 0.
    const auto snap = e.currency();
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(snap->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(snap->sourceMinor, 1000);
    EXPECT_EQ(snap->accountCurrency, std::nullopt);
    EXPECT_EQ(snap->accountMinor, std::nullopt);
    EXPECT_EQ(snap->baseMinor, std::nullopt);

    CurrencySnapshot next;
    next.sourceCurrency = QStringLiteral("USD");
    next.sourceMinor = 2000;
    next.baseCurrency = QStringLiteral("CNY");
    next.baseMinor = 14286;
    // The section is written afresh from the snapshot, with amounts as strings and unset members
    // left out, yet keeps its place ahead of "zz". The key added through raw() goes to the end.
    e.setCurrency(next);
    e.raw()["new"] = true;
    EXPECT_EQ(e.encode(),
              recordColumnText(
                  R"({"curr":{"sc":"USD","sm":"2000","bc":"CNY","bm":"14286"},"zz":1,"loc":{"n":"上海"},"new":true})"));
    // Setting nothing removes the key itself and does not leave a null behind.
    e.setCurrency(std::nullopt);
    EXPECT_EQ(e.encode(), recordColumnText(R"({"zz":1,"loc":{"n":"上海"},"new":true})"));

    // The constructor copies the caller's object.
    Json source = Json::object();
    source["a"] = 1;
    // Adding a key to the copy must leave the source with its single member.
    RecordExtra copy(source);
    copy.raw()["b"] = 2;
    EXPECT_EQ(source.size(), 1u);
}

TEST(RecordExtraTest, SnapshotReading)
{
    // When fails is true the other two flags are not looked at, since the getter throws before
    // there is anything to inspect.
    struct Case {
        const char* column;
        bool fails;
        bool present;
        bool valid;
    };
    // A missing or non-string "sc", or a missing or null "sm", means there is no snapshot. An "sm"
    // that is present must be a string holding a whole number, otherwise reading fails; the
    // optional members may be null but not of the wrong type. A blank "sc" still gives a snapshot,
    // though not a valid one, while a negative amount is fine.
    const Case cases[] = {
        {R"({"curr":{"sc":"USD","sm":1000}})", true, false, false},
        {R"({"curr":{"sc":"USD","sm":"10.5"}})", true, false, false},
        {R"({"curr":{"sc":"USD","sm":"1","am":true}})", true, false, false},
        {R"({"curr":{"sc":"USD","sm":"1","ac":5}})", true, false, false},
        {R"({"curr":{"sc":"USD","sm":"1","bc":[]}})", true, false, false},
        {R"({"curr":{"sc":"USD","sm":"1","dbm":1.5}})", true, false, false},
        {R"({"curr":"USD"})", true, false, false},
        {R"({"curr":[]})", true, false, false},
        {R"({"curr":{"sm":"1000"}})", false, false, false},
        {R"({"curr":{"sc":5,"sm":"1000"}})", false, false, false},
        {R"({"curr":{"sc":"USD"}})", false, false, false},
        {R"({"curr":{"sc":"USD","sm":null}})", false, false, false},
        {R"({"curr":null})", false, false, false},
        {R"({"curr":{"sc":"  ","sm":"1"}})", false, true, false},
        {R"({"curr":{"sc":"USD","sm":"-1","ac":null,"am":null}})", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const RecordExtra e = RecordExtra::parse(recordColumnText(c.column)); // parsing alone never fails here
        if (c.fails) {
            EXPECT_FAILURE(e.currency(), corruptData, "账单附加信息格式损坏");
            continue;
        }
        const auto snap = e.currency();
        EXPECT_EQ(snap.has_value(), c.present);
        if (snap) {
            EXPECT_EQ(snap->isValid(), c.valid);
        }
    }

    // All eight members make the round trip and come out in the same order.
    const auto full =
        RecordExtra::parse(
            recordColumnText(
                R"({"curr":{"sc":"USD","sm":"-5","ac":"JPY","am":"-700","bc":"CNY","bm":"-36","dam":"3","dbm":"1"}})"))
            .currency();
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->accountMinor, BigInt(-700));
    EXPECT_EQ(full->discountBaseMinor, BigInt(1));
    EXPECT_EQ(
        ledger::sidejson::dump(full->toJson()),
        QStringLiteral(R"({"sc":"USD","sm":"-5","ac":"JPY","am":"-700","bc":"CNY","bm":"-36","dam":"3","dbm":"1"})"));

    // Each optional member is written on its own account: a base amount appears as "bm" even
    // though no base currency is set.
    CurrencySnapshot partial;
    partial.sourceCurrency = QStringLiteral("USD");
    partial.sourceMinor = -5;
    partial.baseMinor = 30;
    EXPECT_EQ(ledger::sidejson::dump(partial.toJson()), QStringLiteral(R"({"sc":"USD","sm":"-5","bm":"30"})"));
    // Amounts beyond 64 bits stay exact.
    partial.sourceMinor = BigInt("-123456789012345678901234567890");
    // Goes through the encoded text and back, so a loss of digits in either direction would show.
    // The 30-digit amount is far beyond what qint64 can hold.
    RecordExtra e;
    e.setCurrency(partial);
    EXPECT_EQ(RecordExtra::parse(e.encode()).currency(), partial);
}

TEST(RecordExtraTest, AdvanceDataWithLegacyFallback)
{
    // The nested date of 0 does not count as a settlement, so the values are taken from the older
    // top-level keys, including "partialInclude". The absent difference reads as 0.
    RecordExtra legacy = RecordExtra::parse(recordColumnText(
        R"({"adbi":{"advanceIncomeDate":0,"advanceMoney":"100"},"advanceIncomeDate":1700000000000,"advanceMoney":"100","loc":{"x":1},"partialInclude":true})"));
    const auto info = legacy.advance();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->advanceIncomeDate, 1700000000000);
    EXPECT_EQ(info->advanceMoney, 100);
    EXPECT_EQ(info->advanceDiffMoney, 0);
    EXPECT_TRUE(info->partialInclude);
    // Writing moves everything under "adbi" and drops the top-level keys, so the fallback is no
    // longer needed on the next read. Unrelated "loc" is kept.
    legacy.setAdvance(info);
    EXPECT_EQ(
        legacy.encode(),
        recordColumnText(
            R"({"adbi":{"advanceIncomeDate":1700000000000,"advanceMoney":"100","advanceDiffMoney":"0","partialInclude":true},"loc":{"x":1}})"));

    // The date and the money are the two required members; the difference defaults to 0 and the
    // partial flag to false.
    const auto minimal =
        RecordExtra::parse(recordColumnText(R"({"adbi":{"advanceIncomeDate":1,"advanceMoney":"5"}})")).advance();
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(minimal->advanceDiffMoney, 0);
    EXPECT_FALSE(minimal->partialInclude);

    // A missing "advanceMoney" falls back too, here to nothing.
    EXPECT_EQ(RecordExtra::parse(recordColumnText(R"({"adbi":{"advanceIncomeDate":5}})")).advance(), std::nullopt);
    // A date that is not positive means no settlement and is not treated as damage.
    EXPECT_EQ(RecordExtra::parse(recordColumnText(R"({"adbi":{"advanceIncomeDate":-5,"advanceMoney":"1"}})")).advance(),
              std::nullopt);

    // Members that are present with the wrong type fail and do not fall back. The date must be a
    // whole JSON number, while the money must be a string. In the last text the top-level values
    // are usable, but an "adbi" that is not an object still counts as damage.
    for (const char* bad : {R"({"adbi":{"advanceIncomeDate":1,"advanceMoney":"5","partialInclude":"yes"}})",
                            R"({"adbi":{"advanceIncomeDate":"1","advanceMoney":"5"}})",
                            R"({"adbi":{"advanceIncomeDate":1.5,"advanceMoney":"5"}})",
                            R"({"adbi":{"advanceIncomeDate":1,"advanceMoney":5}})",
                            R"({"adbi":{"advanceIncomeDate":1,"advanceMoney":"5","advanceDiffMoney":"x"}})",
                            R"({"adbi":"x","advanceIncomeDate":1,"advanceMoney":"5"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FAILURE(RecordExtra::parse(recordColumnText(bad)).advance(), corruptData, "账单附加信息格式损坏");
    }

    RecordExtra cleared =
        RecordExtra::parse(recordColumnText(R"({"adbi":{"advanceIncomeDate":1,"advanceMoney":"5"},"loc":{"y":2}})"));
    cleared.setAdvance(std::nullopt);
    EXPECT_EQ(cleared.encode(), recordColumnText(R"({"loc":{"y":2}})"));
}

TEST(RecordRelationsTest, EmptyColumnsAndRefusedTexts)
{
    for (const std::optional<QString>& empty : {std::optional<QString>(), recordColumnText("")}) {
        const RecordRelations r = RecordRelations::parse(empty);
        EXPECT_EQ(r.refunds(), std::nullopt);
        EXPECT_EQ(r.reimbursements(), std::nullopt);
        EXPECT_EQ(r.transferFee(), std::nullopt);
        EXPECT_EQ(r.encode(), std::nullopt);
    }
    // As with the extra column, blank text is refused and not taken for an empty column.
    for (const char* bad : {"[]", " ", "nope"})
        EXPECT_FAILURE(RecordRelations::parse(recordColumnText(bad)), corruptData, "账单关联信息格式损坏");
}

TEST(RecordRelationsTest, BillLinksReadAndWrite)
{
    // An empty section is reported as present but empty, which is different from a missing one.
    // Writing it back removes the key, so reading and storing a record can tidy its column while
    // "x" stays.
    RecordRelations r = RecordRelations::parse(recordColumnText(R"({"lrefundi":{},"x":1})"));
    const auto empty = r.refunds();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->links.empty());
    EXPECT_EQ(empty->originId, std::nullopt);
    EXPECT_TRUE(empty->isEmpty());
    r.setRefunds(empty);
    EXPECT_EQ(r.encode(), recordColumnText(R"({"x":1})"));

    const auto one =
        RecordRelations::parse(
            recordColumnText(
                R"({"lreimbursei":{"ribinfo":[{"lbid":"a","lbm":"300","ac":"USD","am":"42","bc":"CNY","bm":"300"}]}})"))
            .reimbursements();
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->links.size(), 1u);
    EXPECT_EQ(one->links[0].childId, QStringLiteral("a"));
    EXPECT_EQ(one->links[0].amountMinor, 300);
    EXPECT_EQ(one->links[0].accountMinor, BigInt(42));
    // Refunds and reimbursements share one link type and differ in their key names, so the caller
    // passes the names for the list and the origin id.
    EXPECT_EQ(ledger::sidejson::dump(one->toJson("ribinfo", "riobid")),
              QStringLiteral(R"({"ribinfo":[{"lbid":"a","lbm":"300","ac":"USD","am":"42","bc":"CNY","bm":"300"}]})"));

    // Each link needs a string "lbid" and a string "lbm", and optional members must have the right
    // type if present. One bad link makes the whole section unreadable; it is not skipped.
    for (const char* bad :
         {R"({"lrefundi":{"rfbinfo":[{"lbid":"a"}]}})", R"({"lrefundi":{"rfbinfo":[{"lbid":1,"lbm":"300"}]}})",
          R"({"lrefundi":{"rfbinfo":[{"lbid":"a","lbm":300}]}})",
          R"({"lrefundi":{"rfbinfo":[{"lbid":"a","lbm":"300","am":3}]}})",
          R"({"lrefundi":{"rfbinfo":[{"lbid":"a","lbm":"300","bc":3}]}})", R"({"lrefundi":{"rfbinfo":["a"]}})",
          R"({"lrefundi":{"rfbinfo":{"lbid":"a","lbm":"300"}}})", R"({"lrefundi":{"rfobid":5}})",
          R"({"lrefundi":"x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FAILURE(RecordRelations::parse(recordColumnText(bad)).refunds(), corruptData, "账单关联信息格式损坏");
    }

    RecordRelations w;
    BillLinks blankOrigin;
    // An origin id of spaces counts as no origin, so nothing is left to write and the column
    // becomes NULL.
    blankOrigin.originId = QStringLiteral("   ");
    w.setRefunds(blankOrigin);
    EXPECT_EQ(w.encode(), std::nullopt);
    BillLinks origin;
    origin.originId = QStringLiteral("p1");
    w.setRefunds(origin);
    EXPECT_EQ(w.encode(), recordColumnText(R"({"lrefundi":{"rfobid":"p1"}})"));
    EXPECT_EQ(w.refunds()->originId, QStringLiteral("p1"));
    w.setRefunds(std::nullopt);
    EXPECT_EQ(w.encode(), std::nullopt);
}

TEST(RecordRelationsTest, TransferFeeLink)
{
    // The flags are strict about type but lenient about failure: "tff" has to be the number 1, so
    // true reads as false without an error. A missing transfer id reads as empty text.
    const auto loose = RecordRelations::parse(recordColumnText(R"({"ltfeei":{"tff":true}})")).transferFee();
    ASSERT_TRUE(loose.has_value());
    EXPECT_FALSE(loose->feeFromTarget);
    EXPECT_FALSE(loose->tfrepay);
    EXPECT_EQ(loose->tfobid, QString());
    // "tfrepay" follows the opposite convention and accepts JSON true, not 1.
    EXPECT_FALSE(
        RecordRelations::parse(recordColumnText(R"({"ltfeei":{"tff":"1","tfrepay":1}})")).transferFee()->tfrepay);

    RecordRelations r =
        RecordRelations::parse(recordColumnText(R"({"ltfeei":{"tff":1,"tfrepay":true,"tfobid":"t9"},"k":0})"));
    const auto link = r.transferFee();
    ASSERT_TRUE(link.has_value());
    EXPECT_TRUE(link->feeFromTarget);
    EXPECT_TRUE(link->tfrepay);
    // Writing has to reproduce both spellings, the number 1 for one flag and true for the other,
    // or the next read would lose them.
    r.setTransferFee(link);
    EXPECT_EQ(r.encode(), recordColumnText(R"({"ltfeei":{"tff":1,"tfrepay":true,"tfobid":"t9"},"k":0})"));
    r.setTransferFee(std::nullopt);
    EXPECT_EQ(r.encode(), recordColumnText(R"({"k":0})"));

    // Unlike the flags, a transfer id of the wrong type, or a section that is not an object, is
    // reported as damage.
    EXPECT_FAILURE(RecordRelations::parse(recordColumnText(R"({"ltfeei":{"tfobid":3}})")).transferFee(), corruptData,
                   "账单关联信息格式损坏");
    EXPECT_FAILURE(RecordRelations::parse(recordColumnText(R"({"ltfeei":[]})")).transferFee(), corruptData,
                   "账单关联信息格式损坏");
}
