/*
 * Computes reimbursement overviews from small hand-built bills and receipts and checks items,
 * totals, order and failures. A bill's amount less its refunds is the advance; receipts, found
 * through the bill's links or by pointing back at it, count against that advance and place the
 * bill in the pending or settled list. Helpers build the relation JSON that ties the rows
 * together. Amounts are whole minor units, so 10000 is 100.00. A separate test covers the preview
 * text for an amount being typed.
 */
#include "domain/reimburse/reimburse_overview.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::reimburse;

namespace {

// Type 3 is what makes the bill reimbursable; a test below shows that type 0 is left out. The
// shared default time makes bills tie on it, so sorting falls through to the later keys.
ReimburseBillInput overviewBill(const QString& id, qint64 minor, std::optional<QString> rel = std::nullopt,
                                std::optional<QString> extra = std::nullopt, qint64 time = 1000)
{
    ReimburseBillInput b;
    b.recordId = id;
    b.accountBookId = 1;
    b.type = 3;
    b.moneyMinor = minor;
    b.recordTime = time;
    b.assetId = 7;
    b.relInfo = std::move(rel);
    b.extraInfo = std::move(extra);
    return b;
}

// originBill is the id the receipt points back to. An empty one leaves the relation unset, so such
// a receipt can be reached only through a link on the bill.
ReimburseReceiptInput overviewReceipt(const QString& id, qint64 minor, const QString& originBill,
                                      std::optional<QString> extra = std::nullopt)
{
    const QString rel =
        originBill.isEmpty() ? QString() : QStringLiteral(R"({"lreimbursei":{"riobid":"%1"}})").arg(originBill);
    return {id, minor, rel.isEmpty() ? std::nullopt : std::optional<QString>(rel), std::move(extra)};
}

QString overviewLinks(const char* block, const char* list, const QString& items)
{
    // The three values are filled in by one arg call, so a percent sign inside items is not taken
    // for another placeholder.
    return QStringLiteral(R"({"%1":{"%2":[%3]}})").arg(QLatin1String(block), QLatin1String(list), items);
}
// Receipt links raise the reimbursed amount, while refund links lower the advance. Both use the
// same item shape, lbid for the id and lbm for the amount.
QString overviewReceiptLinks(const QString& items) { return overviewLinks("lreimbursei", "ribinfo", items); }
QString overviewRefundLinks(const QString& items) { return overviewLinks("lrefundi", "rfbinfo", items); }

// No rates are needed where bill and base are both CNY, so the totals can be compared with the
// item's own amounts.
ledger::RateTable overviewCnyRates() { return ledger::RateTable::usable({}); }

// Pending and overage are the two sides of one difference: 4000 received against 10000 leaves 6000
// pending, and 12000 leaves 2000 over. In the cases below at most one of them is above zero.
struct OverviewExpected {
    qint64 advance;
    qint64 reimbursed;
    qint64 pending;
    qint64 overage;
    bool settled;
    bool partial;
    QStringList receiptIds;
};

} // namespace

// Each case holds one bill, so the list it lands in and both totals follow from that bill alone.
TEST(ReimburseOverviewTest, OneBillAgainstItsReceiptsAndRefunds)
{
    // Refunds of 6000 and 5000 exceed 10000, so the advance stops at 0 and the bill is settled.
    // Ids are trimmed before duplicates are dropped: "f1" and " f1 " take off 3000 once and leave
    // 7000. Blank ids cannot be matched, so each such link counts. For a receipt known only by its
    // link, am is used when ac is the bill's currency (800), otherwise lbm (900). A receipt row in
    // the map overrides its link: the snapshot's 5000 wins over both 1 and 5.
    const struct {
        const char* name;
        ReimburseBillInput bill;
        std::vector<ReimburseReceiptInput> receipts;
        OverviewExpected item;
    } cases[] = {
        {"a partial receipt",
         overviewBill("b1", 10000),
         {overviewReceipt("r1", 4000, "b1")},
         {10000, 4000, 6000, 0, false, true, {"r1"}}},
        {"receipts of the whole amount",
         overviewBill("b1", 10000),
         {overviewReceipt("r1", 6000, "b1"), overviewReceipt("r2", 4000, "b1")},
         {10000, 10000, 0, 0, true, false, {"r1", "r2"}}},
        {"an overpayment",
         overviewBill("b1", 10000),
         {overviewReceipt("r1", 12000, "b1")},
         {10000, 12000, 0, 2000, true, false, {"r1"}}},
        {"refunds cover the bill",
         overviewBill("b1", 10000, overviewRefundLinks(R"({"lbid":"f1","lbm":"6000"},{"lbid":"f2","lbm":"5000"})")),
         {},
         {0, 0, 0, 0, true, false, {}}},
        {"a duplicate refund id counts once",
         overviewBill("b1", 10000, overviewRefundLinks(R"({"lbid":"f1","lbm":"3000"},{"lbid":" f1 ","lbm":"3000"})")),
         {},
         {7000, 0, 7000, 0, false, false, {}}},
        {"linked and pointing back counts once",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":"r1","lbm":"4000"})")),
         {overviewReceipt("r1", 4000, "b1")},
         {10000, 4000, 6000, 0, false, true, {"r1"}}},
        {"only pointing back still counts",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":"r1","lbm":"1000"})")),
         {overviewReceipt("r1", 1000, "b1"), overviewReceipt("r2", 2000, "b1")},
         {10000, 3000, 7000, 0, false, true, {"r1", "r2"}}},
        {"a linked receipt missing from the map counts with the link's account amount",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":"gone","lbm":"900","ac":" cny ","am":"800"})")),
         {},
         {10000, 800, 9200, 0, false, true, {"gone"}}},
        {"a link in another currency counts with its own amount",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":"gone","lbm":"900","ac":"USD","am":"100"})")),
         {},
         {10000, 900, 9100, 0, false, true, {"gone"}}},
        {"a blank link id counts at every occurrence and adds no id",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":" ","lbm":"1000"},{"lbid":"","lbm":"1000"})")),
         {},
         {10000, 2000, 8000, 0, false, true, {}}},
        {"negative amounts count by their size",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":"gone","lbm":"-3000"})")),
         {overviewReceipt("r2", -1000, "b1")},
         {10000, 4000, 6000, 0, false, true, {"gone", "r2"}}},
        {"the linked receipt row's snapshot amount wins over the link",
         overviewBill("b1", 10000, overviewReceiptLinks(R"({"lbid":"r1","lbm":"1"})")),
         {overviewReceipt("r1", 5, "", QStringLiteral(R"({"curr":{"sc":"USD","sm":"700","ac":"CNY","am":"5000"}})"))},
         {10000, 5000, 5000, 0, false, true, {"r1"}}},
        {"a snapshot's account amount is the bill amount",
         overviewBill("b1", 999, std::nullopt,
                      QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7000"}})")),
         {},
         {7000, 0, 7000, 0, false, false, {}}},
        {"relations that are not JSON read as empty",
         overviewBill("b1", 10000, QStringLiteral("oops")),
         {},
         {10000, 0, 10000, 0, false, false, {}}},
        {"side data that is not JSON reads as empty",
         overviewBill("b1", 10000, std::nullopt, QStringLiteral("[1]")),
         {},
         {10000, 0, 10000, 0, false, false, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReimburseReceiptInputs receipts;
        // Keyed by the receipt's own id, which is what a link's lbid is looked up by.
        for (const ReimburseReceiptInput& r : c.receipts)
            receipts.insert(r.recordId, r);
        const ReimburseOverview o = computeReimburseOverview({c.bill}, receipts, overviewCnyRates());
        // The expected state picks the list, and the other one must be empty, so a bill put in
        // both would fail.
        const auto& list = c.item.settled ? o.settledItems : o.pendingItems;
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ((c.item.settled ? o.pendingItems : o.settledItems).size(), 0u);
        const ReimburseBillItem& item = list.front();
        EXPECT_EQ(item.advanceMinor(), c.item.advance);
        EXPECT_EQ(item.reimbursedMinor(), c.item.reimbursed);
        EXPECT_EQ(item.pendingMinor(), c.item.pending);
        EXPECT_EQ(item.overageMinor(), c.item.overage);
        EXPECT_EQ(item.isSettled(), c.item.settled);
        EXPECT_EQ(item.isPartial(), c.item.partial);
        EXPECT_EQ(item.receiptIds(), c.item.receiptIds);
        EXPECT_EQ(o.pendingTotalMinor, c.item.pending);
        // The reimbursed total is not capped at the advance: the overpaid bill adds its full
        // 12000.
        EXPECT_EQ(o.reimbursedTotalMinor, c.item.reimbursed);
    }
}

TEST(ReimburseOverviewTest, OnlyReimbursableBillsCount)
{
    // The receipt points at the expense, yet neither reaches a list or a total: the type is
    // decisive, and a receipt does not count by itself.
    ReimburseBillInput expense = overviewBill("e1", 5000);
    expense.type = 0;
    ReimburseReceiptInputs receipts;
    receipts.insert("r1", overviewReceipt("r1", 100, "e1"));
    const ReimburseOverview o = computeReimburseOverview({expense}, receipts, overviewCnyRates());
    EXPECT_TRUE(o.pendingItems.empty());
    EXPECT_TRUE(o.settledItems.empty());
    EXPECT_EQ(o.pendingTotalMinor, 0);
    EXPECT_EQ(o.reimbursedTotalMinor, 0);
}

TEST(ReimburseOverviewTest, TotalsConvertToTheBaseAndKeepAmountsWithoutARate)
{
    // A rate is the number of units for one CNY, so converting to the base divides: HKD 110.00 at
    // 1.1 is 100.00.
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}, {"HKD", "1.1"}});
    ReimburseBillInput usd = overviewBill("usd", 1000);
    // Lower case on purpose, as is the padded base below: codes are normalised before they are
    // compared or looked up.
    usd.assetCurrency = QStringLiteral("usd");
    ReimburseBillInput hkd = overviewBill("hkd", 11000);
    hkd.assetCurrency = QStringLiteral("HKD");
    ReimburseBillInput cny = overviewBill("cny", 500);
    ReimburseReceiptInputs receipts;
    receipts.insert("r1", overviewReceipt("r1", 2200, "hkd"));
    const ReimburseOverview o = computeReimburseOverview({usd, hkd, cny}, receipts, rates, QStringLiteral(" cny "));
    ASSERT_EQ(o.pendingItems.size(), 3u);
    // USD has no rate: its 10.00 enters as is; HKD 88.00 pending is 80.00.
    EXPECT_EQ(o.pendingTotalMinor, 1000 + 8000 + 500);
    // 2200 in HKD divided by 1.1 gives 2000. Receipts convert with the currency of the bill they
    // pay.
    EXPECT_EQ(o.reimbursedTotalMinor, 2000);
    EXPECT_EQ(o.pendingItems[2].currencyCode(), QStringLiteral("CNY")); // input order on equal keys: cny id is least
}

TEST(ReimburseOverviewTest, CurrencyCodeResolution)
{
    // The rows follow the order of precedence: the snapshot's ac, the paying account's currency,
    // the snapshot's sc, the base, then CNY. A blank entry counts as missing and passes the choice
    // on, and the winner is trimmed and put in upper case. The first row offers four different
    // codes, so only the right order gives JPY.
    const struct {
        const char* name;
        std::optional<QString> extra;
        std::optional<QString> assetCurrency;
        QString base;
        QString code;
    } cases[] = {
        {"snapshot account currency", R"({"curr":{"sc":"USD","sm":"1","ac":"jpy"}})", "HKD", "CNY", "JPY"},
        {"paying account's currency", R"({"curr":{"sc":"USD","sm":"1"}})", " hkd", "CNY", "HKD"},
        {"snapshot source currency", R"({"curr":{"sc":"usd","sm":"1","ac":" "}})", std::nullopt, "CNY", "USD"},
        {"the base", std::nullopt, " ", "eur", "EUR"},
        {"CNY when nothing names one", std::nullopt, std::nullopt, " ", "CNY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReimburseBillInput b = overviewBill("b", 100, std::nullopt, c.extra);
        // Set after building, since the helper leaves the account currency unset.
        b.assetCurrency = c.assetCurrency;
        const ReimburseOverview o = computeReimburseOverview({b}, {}, overviewCnyRates(), c.base);
        ASSERT_EQ(o.pendingItems.size(), 1u);
        EXPECT_EQ(o.pendingItems[0].currencyCode(), c.code);
    }
}

TEST(ReimburseOverviewTest, ItemsSortNewestFirstThenByCreationThenId)
{
    // Four bills share time 5, so only d is placed by time; the rest depend on the creation dates
    // set below.
    std::vector<ReimburseBillInput> bills = {overviewBill("a", 100, {}, {}, 5), overviewBill("b", 100, {}, {}, 5),
                                             overviewBill("c", 100, {}, {}, 5), overviewBill("d", 100, {}, {}, 9),
                                             overviewBill("e", 100, {}, {}, 5)};
    bills[0].createDate = 20;
    bills[1].createDate = 10;
    bills[2].createDate = 10;
    // e has no creation time: counts as 0
    bills[4].fromAssetId = 3;
    const ReimburseOverview o = computeReimburseOverview(bills, {}, overviewCnyRates());
    QStringList order;
    for (const ReimburseBillItem& item : o.pendingItems)
        order << item.recordId();
    // d has the latest time. Of the others a was created last, at 20; b and c tie at 10 and fall
    // back to the id, in descending order, so c precedes b; e ends the list.
    EXPECT_EQ(order, QStringList({"d", "a", "c", "b", "e"}));
    EXPECT_EQ(o.pendingItems.back().assetId(), 3); // the source account pays
    // d has no source account, so its own account 7 is reported.
    EXPECT_EQ(o.pendingItems.front().assetId(), 7);
}

TEST(ReimburseOverviewTest, ABrokenLinkBlockFailsTheWholeComputation)
{
    // The four breaks are a block that is a number, a block that is a list, a link without an id
    // and a fractional amount. Relations that are not JSON at all read as empty instead, as a case
    // above shows; here the JSON parses but a known block has the wrong shape.
    for (const QString& rel : {QStringLiteral(R"({"lreimbursei": 5})"), QStringLiteral(R"({"lrefundi": []})"),
                               QStringLiteral(R"({"lreimbursei":{"ribinfo":[{"lbm":"1"}]}})"),
                               QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"1.5"}]}})")}) {
        SCOPED_TRACE(rel.toStdString());
        // A valid bill comes first to show that no partial overview is returned: one corrupt bill
        // fails the call for all of them.
        const std::vector<ReimburseBillInput> bills = {overviewBill("ok", 100), overviewBill("bad", 100, rel)};
        EXPECT_FAILURE(computeReimburseOverview(bills, {}, overviewCnyRates()), corruptData, "账单关联信息格式损坏");
    }
}

TEST(ReimburseOverviewTest, ReceiptMapKeepsFirstInsertionOrder)
{
    ReimburseReceiptInputs receipts;
    receipts.insert("r2", overviewReceipt("r2", 1, "b"));
    receipts.insert("r1", overviewReceipt("r1", 2, "b"));
    // Inserting a known id again replaces the row but keeps its place, so r2 stays first and now
    // holds 3.
    receipts.insert("r2", overviewReceipt("r2", 3, "b"));
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts.inOrder()[0].moneyMinor, 3);
    const ReimburseOverview o = computeReimburseOverview({overviewBill("b", 100)}, receipts, overviewCnyRates());
    // Receipt ids follow the map's order and not their own, so r2 comes before r1.
    EXPECT_EQ(o.pendingItems.at(0).receiptIds(), QStringList({"r2", "r1"}));
}

TEST(ReimburseOverviewTest, PreviewOfATypedAmount)
{
    // The typed amount is added to what was already reimbursed and compared with the advance. 3000
    // + 7000 equals 10000 and settles it; 3000 + 5000 leaves 2000, shown as ¥20.00; 3000 + 8000 is
    // 1000 over, shown as ¥10.00. The last row checks the padding of cents, where 5 must read
    // 0.05.
    const struct {
        qint64 reimbursed, amount, advance;
        ReimbursePreviewKind kind;
        QString text;
    } cases[] = {
        {3000, 7000, 10000, ReimbursePreviewKind::full, "全额结清"},
        {3000, 5000, 10000, ReimbursePreviewKind::partial, "报销后剩余待报 ¥20.00"},
        {3000, 8000, 10000, ReimbursePreviewKind::overage, "超出垫付 +¥10.00"},
        {0, 9995, 10000, ReimbursePreviewKind::partial, "报销后剩余待报 ¥0.05"},
    };
    // The call takes the currency symbol second, between two amounts of the same type, so swapped
    // amounts would still compile.
    for (const auto& c : cases)
        EXPECT_EQ(computeReimbursePreview(c.reimbursed, QStringLiteral("¥"), c.amount, c.advance),
                  (ReimburseAmountPreview{c.kind, c.text}));
}
