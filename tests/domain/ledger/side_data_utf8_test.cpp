// The side columns read from a statement's bytes give what the text forms
// give, failures included: the written form of a currency snapshot read
// without a JSON tree, and rel_info without either kind of bill link only
// checked; the written form of rel_info links read without a JSON tree.
#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/bill_links_read.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/side_data_utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace zm::ledger {
namespace {

// A result or the failure it ended with, for comparing two paths.
template <typename T>
struct SideReadOutcome {
    // Filled when the read finished. T is often itself an optional, so an outer value holding an
    // empty inner one means that the read succeeded and found nothing.
    std::optional<T> value;
    std::optional<QString> failure; // code and message

    // Compares both members, so two failing reads are equal only if their failure texts match too.
    bool operator==(const SideReadOutcome&) const = default;
};

// T cannot be deduced from a lambda passed as std::function, so callers spell it out. Only Failure
// is turned into an outcome; any other exception escapes and fails the test.
template <typename T>
SideReadOutcome<T> sideReadOutcomeOf(const std::function<T()>& f)
{
    try {
        return {f(), std::nullopt};
    } catch (const Failure& e) {
        return {std::nullopt, e.toText() + u' ' + e.message()};
    }
}

// The rows carry no expected results, because the text read supplies them. A new row therefore
// needs only its input, and it checks that both paths agree, not that either result is the wanted
// one.
const char* const kUtf8ExtraInfos[] = {
    // the written form, with and without the optional members
    R"({"curr":{"sc":"USD","sm":"778301","ac":"USD","am":"778301","bc":"CNY","bm":"5607356"}})",
    R"({"curr":{"sc":"JPY","sm":"-17198","ac":"CNY","am":"817","bc":"CNY","bm":"817","dam":"5","dbm":"4"}})",
    R"({"curr":{"sc":"CNY","sm":"0"}})",
    R"({"curr":{"sm":"12","sc":" usd "}})",
    R"({"curr":{"sc":"","sm":"12"}})",
    // other forms the full parse reads
    R"({ "curr": {"sc":"USD","sm":"1"} })",
    R"({"curr":{"sc":"USD","sm":"1"},"adbi":null})",
    R"({"curr":{"sc":"US\u0044","sm":"1"}})",
    R"({"curr":{"sc":"USD","sm":"1","sm":"2"}})",
    R"({"curr":{"sc":"人民币","sm":"3"}})",
    R"({"curr":{"sc":"USD","sm":"1","zz":"x"}})",
    R"({"curr":{"sc":"USD"}})",
    R"({"curr":{"sm":"5"}})",
    R"({"curr":{}})",
    R"({"curr":null})",
    R"({"other":1})",
    R"({})",
    // refused
    R"({"curr":{"sc":"USD","sm":"1.5"}})",
    R"({"curr":{"sc":"USD","sm":"12","am":"x"}})",
    R"({"curr":{"sc":"USD","sm":"12","ac":5}})",
    R"({"curr":{"sc":"USD","sm":12}})",
    R"({"curr":"USD"})",
    R"({"curr":{"sc":"USD","sm":"1"})",
    R"([1])",
    "not json",
};

TEST(SideDataUtf8Test, CurrencySnapshotOfBytesEqualsTheTextRead)
{
    for (const char* text : kUtf8ExtraInfos) {
        // Both modes run on every text, since a shortcut for bytes could agree on good input and
        // still differ in how it treats bad input.
        for (const BadSideData bad : {BadSideData::refuse, BadSideData::ignore}) {
            SCOPED_TRACE(std::string(text) + (bad == BadSideData::refuse ? " (refuse)" : " (ignore)"));
            const QByteArray bytes(text);
            EXPECT_EQ(
                sideReadOutcomeOf<std::optional<CurrencySnapshot>>([&] { return currencyOfExtraInfoUtf8(bytes, bad); }),
                sideReadOutcomeOf<std::optional<CurrencySnapshot>>(
                    [&] { return currencyOfExtraInfo(QString::fromUtf8(bytes), bad); }));
        }
    }
}

// The row with an escaped letter in its key spells lrefundi once JSON is unescaped. A plain search
// of the bytes for that name would miss it, yet the result has to match the full parse.
const char* const kUtf8RelInfos[] = {
    R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":""}})",
    R"({"ltfeei":{"tff":1,"tfrepay":true,"tfobid":"b6ff514c"}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":"0ad9","lbm":"1600","ac":"CNY","am":"1600","bc":"CNY","bm":"1600"}]}})",
    R"({"lreimbursei":{"riobid":"dcdf7d07"}})",
    R"({"lrefundi":{"rfbinfo":[{"lbid":"a","lbm":"5"}]},"ltfeei":{"tff":0}})",
    R"({"lrefundi":{"rfobid":"x"}})",
    R"({"lref\u0075ndi":{"rfobid":"x"}})",
    R"({"lrefundi":{"rfbinfo":[{"lbid":"a"}]}})",
    R"({"lrefundi":{"rfbinfo":"x"}})",
    R"({"ltfeei":{"tfobid":5}})",
    R"({})",
    R"({"ltfeei":)",
    R"([])",
    "text",
};

TEST(SideDataUtf8Test, BillLinksOfBytesEqualTheTextRead)
{
    using Links = std::pair<std::optional<BillLinks>, std::optional<BillLinks>>;
    for (const char* text : kUtf8RelInfos) {
        for (const BadSideData bad : {BadSideData::refuse, BadSideData::ignore}) {
            SCOPED_TRACE(std::string(text) + (bad == BadSideData::refuse ? " (refuse)" : " (ignore)"));
            const QByteArray bytes(text);
            // Asks for each kind separately, so a failure in one does not hide the other. value_or
            // flattens the nested optional, which makes a failed kind look the same as an absent
            // one; the second comparison below covers that difference.
            const auto linksOf = [](const RecordRelations& r) {
                return Links{sideReadOutcomeOf<std::optional<BillLinks>>([&] {
                                 return r.refunds();
                             }).value.value_or(std::nullopt),
                             sideReadOutcomeOf<std::optional<BillLinks>>([&] {
                                 return r.reimbursements();
                             }).value.value_or(std::nullopt)};
            };
            // A failure while building the relations escapes the inner reads and becomes the
            // outcome, so refusals are compared as well.
            const auto read = [&](bool fromBytes) {
                return sideReadOutcomeOf<Links>([&] {
                    const RecordRelations r = fromBytes ? billLinksOfRelInfoUtf8(bytes, bad)
                                                        : relationsOfRelInfo(QString::fromUtf8(bytes), bad);
                    return linksOf(r);
                });
            };
            EXPECT_EQ(read(true), read(false));
            // A link that does not read fails when it is asked for, alike.
            const auto refundsFailure = [&](bool fromBytes) {
                return sideReadOutcomeOf<bool>([&] {
                    const RecordRelations r = fromBytes ? billLinksOfRelInfoUtf8(bytes, bad)
                                                        : relationsOfRelInfo(QString::fromUtf8(bytes), bad);
                    // Nothing is caught inside, so a link that cannot be read surfaces as the
                    // failure. Reimbursements are asked for only when there are no refunds.
                    return r.refunds().has_value() || r.reimbursements().has_value();
                });
            };
            EXPECT_EQ(refundsFailure(true), refundsFailure(false));
        }
    }
}

// The first row is also read by index at the end of the test below, so it has to stay first.
// Several rows mix a readable kind with an unreadable one, because reading one kind must not
// depend on the other.
const char* const kWrittenRelInfos[] = {
    // the written form
    R"({"lreimbursei":{"ribinfo":[{"lbid":"r1","lbm":"4000"},{"lbid":" r2 ","lbm":"-3000","ac":"USD","am":"12"}]}})",
    R"({"lreimbursei":{"riobid":"b1"},"lrefundi":{"rfbinfo":[{"lbid":"f1","lbm":"+5","bc":"CNY","bm":"7"}]}})",
    R"({"lrefundi":{"rfobid":"","rfbinfo":[]}})",
    R"({"lreimbursei":{}})",
    R"({"lreimbursei":{"ribinfo":[{"lbm":"1","lbid":""}],"riobid":"b"}})",
    // the wanted kind reads while the other one does not
    R"({"lreimbursei":{"riobid":"b1"},"lrefundi":{"rfbinfo":[{"lbid":"f1","lbm":"1.5"}]}})",
    R"({"lreimbursei":{"riobid":"b1"},"lrefundi":5})",
    // other forms the full parse reads
    R"({"lreimbursei":{"riobid":"b1"},"ltfeei":{"tff":1}})",
    R"({ "lreimbursei":{"riobid":"b1"}})",
    R"({"lreimbursei":{"riobid":"b\u0031"}})",
    R"({"lreimbursei":{"riobid":"账单"}})",
    R"({"lreimbursei":{"riobid":"a","riobid":"b"}})",
    R"({"lreimbursei":{"riobid":"a"},"lreimbursei":{"riobid":"b"}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":"r","lbm":"1","lbm":"2"}]}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":"r","lbm":"1","ac":null}]}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":"r","lbm":"1","zz":"x"}],"extra":1}})",
    R"({"lreimbursei":null})",
    // refused when asked for
    R"({"lreimbursei":5})",
    R"({"lreimbursei":{"ribinfo":[{"lbm":"1"}]}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":"r","lbm":"x"}]}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":"r","lbm":"1","am":"1.5"}]}})",
    R"({"lreimbursei":{"ribinfo":[{"lbid":5,"lbm":"1"}]}})",
    R"({"lreimbursei":{"ribinfo":{}}})",
    R"({"lreimbursei":{"riobid":7}})",
    // not an object: no links
    R"({"lreimbursei":{"riobid":"b1"}}x)",
    R"({"lreimbursei":{"riobid":"b1"})",
    R"(oops)",
    "",
};

TEST(SideDataUtf8Test, WrittenBillLinksEqualTheParsedRead)
{
    std::vector<const char*> texts(std::begin(kWrittenRelInfos), std::end(kWrittenRelInfos));
    // The texts of the previous test run here too, so fee-only and damaged columns also go through
    // this reader.
    texts.insert(texts.end(), std::begin(kUtf8RelInfos), std::end(kUtf8RelInfos));
    for (const char* text : texts) {
        for (const BillLinkKeys& keys : {kRefundLinkKeys, kReimburseLinkKeys}) {
            SCOPED_TRACE(std::string(text) + " " + keys.objectKey);
            const QString relInfo = QString::fromUtf8(text);
            // The reference result, made with the full parse. Text that does not parse counts as
            // having no links, while a link that is present but unreadable still raises its
            // failure when asked for. The reader under test must draw the same line.
            const auto parsed = [&]() -> std::optional<BillLinks> {
                RecordRelations r;
                try {
                    r = RecordRelations::parse(relInfo);
                } catch (const Failure&) {
                    return std::nullopt;
                }
                // Compares the key text, since equal literals need not share one address.
                return qstrcmp(keys.objectKey, kRefundLinkKeys.objectKey) == 0 ? r.refunds() : r.reimbursements();
            };
            EXPECT_EQ(sideReadOutcomeOf<std::optional<BillLinks>>([&] { return billLinksOfRelInfo(relInfo, keys); }),
                      sideReadOutcomeOf<std::optional<BillLinks>>(parsed));
        }
        // Both kinds in one pass: each as read alone, or the failure of either.
        SCOPED_TRACE(std::string(text) + " (both)");
        using Pair = std::pair<std::optional<BillLinks>, std::optional<BillLinks>>;
        const QString relInfo = QString::fromUtf8(text);
        // Reading both kinds together is stricter than reading one. With reimbursements readable
        // and lrefundi set to 5, the single read of reimbursements succeeds, but the pair must
        // fail.
        EXPECT_EQ(sideReadOutcomeOf<Pair>([&] {
                      const RefundAndReimbursementLinks both = billLinksOfRelInfo(relInfo);
                      return Pair{both.refunds, both.reimbursements};
                  }),
                  sideReadOutcomeOf<Pair>([&] {
                      // Braced initialisers run from left to right, so when both kinds are
                      // unreadable the refund failure is the one expected from the combined read.
                      return Pair{billLinksOfRelInfo(relInfo, kRefundLinkKeys),
                                  billLinksOfRelInfo(relInfo, kReimburseLinkKeys)};
                  }));
    }
    // What the written form gives, spelled out once.
    const std::optional<BillLinks> links =
        billLinksOfRelInfo(QString::fromUtf8(kWrittenRelInfos[0]), kReimburseLinkKeys);
    // Guards the index below. This block checks literal values, because the loop above only shows
    // that two readers agree.
    ASSERT_TRUE(links && links->links.size() == 2);
    // The spaces around the bill id are kept, the amount may be negative, and the missing bc and
    // bm members read as absent rather than as empty or zero.
    EXPECT_EQ(links->links[1],
              (LinkedBill{" r2 ", -3000, QStringLiteral("USD"), BigInt(12), std::nullopt, std::nullopt}));
    // The object has no riobid member, so there is no origin id.
    EXPECT_FALSE(links->originId);
}

} // namespace
} // namespace zm::ledger
