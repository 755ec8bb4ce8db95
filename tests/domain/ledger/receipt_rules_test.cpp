/*
 * Builds receipt view models from small hand-made records and checks the texts a reader of the
 * receipt would see: title, signed amount, serial, labelled lines, flags and file name. The tests
 * start from one expense worth 35.80 or another amount, change the fields under test, pass the
 * value to buildReceiptViewModel and look lines up by their Chinese label. Money is given in
 * hundredths, so 3580 prints as 35.80. Related data such as refunds, foreign amounts and places
 * arrives as JSON text that is parsed first, and a line without data is expected to be absent
 * rather than empty.
 */
#include "domain/ledger/receipt_rules.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;

namespace {

// The instant is made from local wall-clock time, so the expected 12:30 and 20240305 hold in any
// time zone as long as the receipt is formatted in local time too.
qint64 march5() { return QDateTime(QDate(2024, 3, 5), QTime(12, 30), Qt::LocalTime).toMSecsSinceEpoch(); }

// Sets what a plain expense needs for its title, amount, serial and three basic lines. Subtype,
// discount, fee, relations and extra data keep their defaults, so a line about them appears only
// when a test fills them in.
ReceiptInputs receiptExpense(qint64 money)
{
    ReceiptInputs in;
    in.type = RecordType::expense;
    in.money = money;
    in.currency = QStringLiteral("CNY");
    in.bookName = QStringLiteral("日常账本");
    in.categoryName = QStringLiteral("餐饮");
    in.accountLabel = QStringLiteral("钱包");
    in.recordId = QStringLiteral("a1b2-c3d4-e5f6");
    in.recordTime = march5();
    return in;
}

RecordRelations receiptRelations(const char* json) { return RecordRelations::parse(QString::fromUtf8(json)); }
RecordExtra receiptExtra(const char* json) { return RecordExtra::parse(QString::fromUtf8(json)); }

// Builds the expected line list. Comparing it with vm.lines checks the order as well as the labels
// and values.
std::vector<ReceiptLineItem> lines(std::initializer_list<std::pair<const char*, const char*>> items)
{
    std::vector<ReceiptLineItem> out;
    for (const auto& [l, v] : items)
        out.push_back({QString::fromUtf8(l), QString::fromUtf8(v)});
    return out;
}

} // namespace

TEST(ReceiptViewModel, PlainExpense)
{
    const ReceiptViewModel vm = buildReceiptViewModel(receiptExpense(3580));
    EXPECT_EQ(vm.title, QStringLiteral("支出小票"));
    EXPECT_EQ(vm.amountText, QStringLiteral("-35.80"));
    EXPECT_EQ(vm.currencyCode, QStringLiteral("CNY"));
    // The serial drops the hyphens from a1b2-c3d4-e5f6, keeps the first eight characters and puts
    // them in upper case; the file name below uses the same eight in their own case.
    EXPECT_EQ(vm.serialText, QStringLiteral("NO.A1B2C3D4"));
    EXPECT_EQ(vm.timeText, QStringLiteral("2024-03-05 12:30"));
    EXPECT_EQ(vm.fileName, QStringLiteral("receipt_20240305_a1b2c3d4.png"));
    EXPECT_EQ(vm.lines, lines({{"账本", "日常账本"}, {"分类", "餐饮"}, {"账户", "钱包"}}));
    EXPECT_EQ(vm.brandText, QStringLiteral("Brisaleth · Zorvelmoor"));
    EXPECT_TRUE(vm.flags.isEmpty());
}

TEST(ReceiptViewModel, TitlesAndSigns)
{
    // Negative money on an expense means money came back, so the sign is turned round: -3580 shows
    // as +35.80 under the refund title.
    ReceiptInputs refund = receiptExpense(-3580);
    EXPECT_EQ(buildReceiptViewModel(refund).title, QStringLiteral("支出退款"));
    EXPECT_EQ(buildReceiptViewModel(refund).amountText, QStringLiteral("+35.80"));
    // An instalment mark takes the refund title away but leaves the sign alone, so title and sign
    // have to be decided separately.
    refund.installment = QStringLiteral("4-2");
    EXPECT_EQ(buildReceiptViewModel(refund).title, QStringLiteral("支出小票"));
    EXPECT_EQ(buildReceiptViewModel(refund).amountText, QStringLiteral("+35.80"));

    struct Case {
        qint64 type, sub, money;
        const char* title;
        const char* amount;
    };
    // The sign depends on the type. An expense-like type shows a minus for positive money, type 4
    // keeps the sign of its own money, and types 2, 13 and 99 show 100 as a bare 1.00. Types 10
    // and 11 are given with a subtype, and 99 ends in the general title.
    const Case cases[] = {
        {1, -1, -100, "收入冲回", "-1.00"},     {2, -1, 100, "转账小票", "1.00"},
        {4, -1, -100, "余额变更小票", "-1.00"}, {4, -1, 100, "余额变更小票", "+1.00"},
        {10, 1, 100, "借贷利息小票", "+1.00"},  {11, 0, 100, "报销差额小票", "-1.00"},
        {15, -1, 100, "报销收款小票", "+1.00"}, {16, -1, 100, "预支小票", "-1.00"},
        {13, -1, 100, "账单分期小票", "1.00"},  {99, -1, 100, "账单小票", "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReceiptInputs in = receiptExpense(c.money);
        in.type = recordTypeOf(c.type);
        in.subType = c.sub;
        const auto vm = buildReceiptViewModel(in);
        EXPECT_EQ(vm.title, QString::fromUtf8(c.title));
        EXPECT_EQ(vm.amountText, QString::fromUtf8(c.amount));
    }
}

// A transfer leaves the category line out when the name is empty or is the uncategorised
// placeholder itself. An expense always gets the line, with the placeholder standing in for a
// blank name.
TEST(ReceiptViewModel, CategoryLineByType)
{
    ReceiptInputs transfer = receiptExpense(100);
    transfer.type = RecordType::transfer;
    transfer.categoryName = QString();
    EXPECT_FALSE(buildReceiptViewModel(transfer).line(QStringLiteral("分类")));
    transfer.categoryName = QStringLiteral("未分类");
    EXPECT_FALSE(buildReceiptViewModel(transfer).line(QStringLiteral("分类")));
    ReceiptInputs plain = receiptExpense(100);
    plain.categoryName = QStringLiteral("  ");
    EXPECT_EQ(buildReceiptViewModel(plain).line(QStringLiteral("分类")), QStringLiteral("未分类"));
}

TEST(ReceiptViewModel, TransferLines)
{
    // Money is what was paid after the discount. The payable amount is therefore 9500 + 500 =
    // 10000, and that full 100.00 is what reaches the target account.
    ReceiptInputs t = receiptExpense(9500);
    t.type = RecordType::transfer;
    t.discount = BigInt(500);
    auto vm = buildReceiptViewModel(t);
    EXPECT_EQ(vm.line(QStringLiteral("应付 / 优惠")), QStringLiteral("100.00 / -5.00"));
    EXPECT_EQ(vm.line(QStringLiteral("实际到账")), QStringLiteral("CNY 100.00"));
    // With no discount the payable and received amounts would only repeat the main amount, so both
    // lines go.
    t.discount.reset();
    vm = buildReceiptViewModel(t);
    EXPECT_FALSE(vm.line(QStringLiteral("应付 / 优惠")));
    EXPECT_FALSE(vm.line(QStringLiteral("实际到账")));

    ReceiptInputs usd = receiptExpense(7000);
    usd.type = RecordType::transfer;
    usd.toCurrency = QStringLiteral("usd");
    // The arriving amount comes from the converted 1000 in the extra data, not from the 7000 paid,
    // and the code prints in upper case although toCurrency is lower case.
    usd.extra = receiptExtra(R"({"curr":{"sc":"CNY","sm":"7000","ac":"USD","am":"1000"}})");
    EXPECT_EQ(buildReceiptViewModel(usd).line(QStringLiteral("转入到账")), QStringLiteral("USD 10.00"));

    ReceiptInputs fee = receiptExpense(10000);
    fee.type = RecordType::transfer;
    fee.fee = BigInt(200);
    EXPECT_EQ(buildReceiptViewModel(fee).line(QStringLiteral("手续费")), QStringLiteral("CNY 2.00（转出方承担）"));
    // Charging the target changes the fee's currency along with the bearer named in brackets. The
    // 200 is not converted: it reads as CNY 2.00 before and USD 2.00 after.
    fee.feeFromTarget = true;
    fee.toCurrency = QStringLiteral("USD");
    EXPECT_EQ(buildReceiptViewModel(fee).line(QStringLiteral("手续费")), QStringLiteral("USD 2.00（转入方承担）"));
}

TEST(ReceiptViewModel, RefundsAndReimbursements)
{
    ReceiptInputs e = receiptExpense(10000);
    // The refund of 3000 is taken from 10000, which leaves a net 70.00.
    e.relations = receiptRelations(R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"3000"}]}})");
    auto vm = buildReceiptViewModel(e);
    EXPECT_EQ(vm.line(QStringLiteral("已退款")), QStringLiteral("CNY 30.00"));
    EXPECT_EQ(vm.line(QStringLiteral("实付净额")), QStringLiteral("CNY 70.00"));

    // Once refunds pass the amount paid, the surplus line reports the difference: 12000 - 10000 =
    // 2000, shown with a plus.
    e.relations = receiptRelations(R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"12000"}]}})");
    EXPECT_EQ(buildReceiptViewModel(e).line(QStringLiteral("超退/超报结余")), QStringLiteral("+CNY 20.00"));

    // Another account currency but a base amount in the receipt currency:
    // the base amount counts; neither matching: the plain link amount.
    e.relations = receiptRelations(
        R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"700","ac":"USD","am":"100","bc":"CNY","bm":"650"},
                                                   {"lbid":"r2","lbm":"300","ac":"JPY","am":"6000"}]}})");
    // The first link counts its base amount of 650 and the second falls back to 300, giving 950.
    // Using the plain amount of both would give 10.00 instead.
    EXPECT_EQ(buildReceiptViewModel(e).line(QStringLiteral("已退款")), QStringLiteral("CNY 9.50"));

    ReceiptInputs r = receiptExpense(10000);
    r.type = RecordType::reimbursableExpense;
    // Refunds and reimbursements have separate lines but share one surplus: 2000 + 3000 + 6000 =
    // 11000, which is 1000 above the expense.
    r.relations = receiptRelations(R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"2000"}]},
                          "lreimbursei":{"ribinfo":[{"lbid":"b1","lbm":"3000"},{"lbid":"b2","lbm":"6000"}]}})");
    vm = buildReceiptViewModel(r);
    EXPECT_EQ(vm.line(QStringLiteral("已退款")), QStringLiteral("CNY 20.00"));
    EXPECT_EQ(vm.line(QStringLiteral("已报销")), QStringLiteral("CNY 90.00"));
    EXPECT_EQ(vm.line(QStringLiteral("超退/超报结余")), QStringLiteral("+CNY 10.00"));

    ReceiptInputs income = receiptExpense(10000);
    income.type = RecordType::income;
    // For income the direction is reversed, so giving back 12000 out of 10000 is a net loss of
    // 20.00 and carries a minus.
    income.relations = receiptRelations(R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"12000"}]}})");
    EXPECT_EQ(buildReceiptViewModel(income).line(QStringLiteral("净冲回")), QStringLiteral("-CNY 20.00"));
}

TEST(ReceiptViewModel, ForeignAndDiscountLines)
{
    ReceiptInputs e = receiptExpense(6300);
    e.discount = BigInt(100);
    // The 700 in the extra data is already in the receipt currency and wins over the discount
    // field of 100. It fits the amount paid: 7000 - 700 = 6300.
    e.extra = receiptExtra(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7000","dam":"700"}})");
    auto vm = buildReceiptViewModel(e);
    EXPECT_EQ(vm.line(QStringLiteral("原价 / 优惠")), QStringLiteral("70.00 / -7.00"));
    EXPECT_EQ(vm.line(QStringLiteral("外币原额")), QStringLiteral("USD 10.00"));
    // Without that converted discount the line moves to the source currency, where the field's 100
    // reads as USD 1.00 off USD 10.00. Setting it against the CNY price would mix currencies.
    e.extra = receiptExtra(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7000"}})");
    EXPECT_EQ(buildReceiptViewModel(e).line(QStringLiteral("原价 / 优惠")), QStringLiteral("USD 10.00 / -USD 1.00"));

    ReceiptInputs loan = receiptExpense(7000);
    loan.type = RecordType::repayment;
    // Principal is read from the source side, so the line works although no account amount is
    // given. The record type decides its label.
    loan.extra = receiptExtra(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY"}})");
    EXPECT_EQ(buildReceiptViewModel(loan).line(QStringLiteral("冲抵本金")), QStringLiteral("USD 10.00"));
    loan.type = RecordType::borrowing;
    EXPECT_EQ(buildReceiptViewModel(loan).line(QStringLiteral("借贷本金")), QStringLiteral("USD 10.00"));
}

TEST(ReceiptViewModel, OtherLinesAndFlags)
{
    ReceiptInputs e = receiptExpense(100);
    // The short name leads and the full name follows in full-width brackets.
    e.extra = receiptExtra(R"({"loc":{"name":"北京市朝阳区建国路 1 号","simpleName":"国贸"}})");
    e.tagNames = {QStringLiteral("午饭"), QStringLiteral("同事")};
    e.imageCount = 2;
    e.excludeBudget = true;
    e.excludeExIn = true;
    e.remark = QStringLiteral("  加了饮料 ");
    const auto vm = buildReceiptViewModel(e);
    EXPECT_EQ(vm.line(QStringLiteral("地点")), QStringLiteral("国贸（北京市朝阳区建国路 1 号）"));
    EXPECT_EQ(vm.line(QStringLiteral("标签")), QStringLiteral("#午饭 #同事"));
    EXPECT_EQ(vm.line(QStringLiteral("图片附件")), QStringLiteral("2 张"));
    EXPECT_EQ(vm.flags, (QStringList{QStringLiteral("不计入预算"), QStringLiteral("不计入收支")}));
    EXPECT_EQ(vm.remarkText, QStringLiteral("加了饮料"));
}

// Both texts are valid JSON objects whose members have the wrong kind, so parsing accepts them and
// the builder drops what it can't read. Book, category and account are the three lines that
// remain. An odd currency such as usd1 is put in upper case and not refused.
TEST(ReceiptViewModel, DamagedSideDataLeavesItsLinesOut)
{
    ReceiptInputs e = receiptExpense(100);
    e.extra = receiptExtra(R"({"curr":"broken","loc":[1]})");
    e.relations = receiptRelations(R"({"lrefundi":"broken"})");
    e.currency = QStringLiteral("usd1");
    const auto vm = buildReceiptViewModel(e);
    EXPECT_EQ(vm.currencyCode, QStringLiteral("USD1"));
    EXPECT_EQ(vm.amountText, QStringLiteral("-1.00"));
    EXPECT_EQ(vm.lines.size(), 3u);
}

TEST(ReceiptFileName, SerialAndName)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(8, 0), Qt::LocalTime);
    EXPECT_EQ(formatReceiptFileName(QStringLiteral("a1b2-c3d4-e5f6"), t),
              QStringLiteral("receipt_20240305_a1b2c3d4.png"));
    // An id with no ASCII letter or digit leaves nothing for the name, so the word bill takes its
    // place.
    EXPECT_EQ(formatReceiptFileName(QStringLiteral("账单编号"), t), QStringLiteral("receipt_20240305_bill.png"));
    // A short id is used as it is in the file name, while the serial below is filled with zeros on
    // the left to eight places.
    EXPECT_EQ(formatReceiptFileName(QStringLiteral("Ab-1"), t), QStringLiteral("receipt_20240305_Ab1.png"));
    ReceiptInputs seven = receiptExpense(100);
    seven.recordId = QStringLiteral("7");
    EXPECT_EQ(buildReceiptViewModel(seven).serialText, QStringLiteral("NO.00000007"));
}
