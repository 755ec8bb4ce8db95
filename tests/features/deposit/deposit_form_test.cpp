// The fixed-deposit editor's form: draftOf turns it into the draft a save
// writes or refuses with the editor's exact message, in the editor's order.
#include "features/deposit/deposit_form.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::deposit {
namespace {

// Checks draftOf, which turns the editor's texts and switches into a deposit draft or a refusal,
// and storedDepositOf, which finds the deposit an edit opens. The draftOf tests start from
// sampleForm, a form that passes, and change a few fields, so a different outcome comes from that
// change alone. draftOf reports a refusal in its outcome as a code and a message, whereas
// storedDepositOf throws a Failure. No database is involved.
constexpr qint64 kHost = 3;
constexpr qint64 kSource = 4;
constexpr qint64 kDeposited = 1700000000000;
// Exactly 365 days after kDeposited: 365 × 86400000 = 31536000000 ms.
constexpr qint64 kDue = 1731536000000;

// 10,000.00 for one year at 2.4 % in account 3, paid from account 4.
DepositForm sampleForm()
{
    // Fields not set here, such as periodUnit and the switches, keep the form's own defaults, and
    // the tests below rely on them.
    DepositForm f;
    f.hostId = kHost;
    f.sourceId = kSource;
    f.principalText = QStringLiteral("10000");
    f.rateText = QStringLiteral("2.4");
    f.countText = QStringLiteral("1");
    // 10000 × 2.4 % for one year is 240.00. The text is given, so the draft takes it as it stands.
    f.incomeText = QStringLiteral("240.00");
    f.depositDate = kDeposited;
    f.dueDate = kDue;
    // The blanks around the remark are there to show that the draft trims them.
    f.remark = QStringLiteral(" 一年期 ");
    return f;
}

// The change is applied to a fresh sampleForm, so a case states only what is wrong with it.
struct RefusalCase {
    const char* name;
    std::function<void(DepositForm&)> change;
    QString message;
};

TEST(DepositFormDraftOf, EveryRefusalOfTheEditorComesBackWithItsExactMessageInOrder)
{
    // Cases that break two fields pin the order host, principal, rate, count, date, income: the
    // earlier field's message must win. The amount limit is tested just past its edge, where
    // 88888888888.01 is one cent above 88888888888.00.
    const std::vector<RefusalCase> cases = {
        {"no host", [](DepositForm& f) { f.hostId = -1; }, QStringLiteral("请选择定存宿主账户")},
        {"no host before no principal",
         [](DepositForm& f) {
             // An id of -1 stands for no account chosen. The principal is empty as well, yet the
             // host is reported.
             f.hostId = -1;
             f.principalText.clear();
         },
         QStringLiteral("请选择定存宿主账户")},
        {"empty principal", [](DepositForm& f) { f.principalText.clear(); }, QStringLiteral("定存本金须大于 0")},
        {"principal of 0", [](DepositForm& f) { f.principalText = QStringLiteral("0.00"); },
         QStringLiteral("定存本金须大于 0")},
        {"principal not a decimal", [](DepositForm& f) { f.principalText = QStringLiteral("."); },
         QStringLiteral("请输入十进制金额")},
        {"principal above the limit", [](DepositForm& f) { f.principalText = QStringLiteral("88888888888.01"); },
         QStringLiteral("金额不能超过 88888888888.00")},
        {"principal before the rate",
         [](DepositForm& f) {
             f.principalText.clear();
             f.rateText.clear();
         },
         QStringLiteral("定存本金须大于 0")},
        {"empty rate", [](DepositForm& f) { f.rateText = QStringLiteral(" "); }, QStringLiteral("请输入年化利率")},
        {"rate not a decimal", [](DepositForm& f) { f.rateText = QStringLiteral("2..4"); },
         QStringLiteral("请输入有效的十进制数")},
        {"rate before the count",
         [](DepositForm& f) {
             f.rateText.clear();
             f.countText.clear();
         },
         QStringLiteral("请输入年化利率")},
        {"empty count", [](DepositForm& f) { f.countText.clear(); }, QStringLiteral("存期须为正整数")},
        {"count of 0", [](DepositForm& f) { f.countText = QStringLiteral("0"); }, QStringLiteral("存期须为正整数")},
        {"count not a number", [](DepositForm& f) { f.countText = QStringLiteral("一"); },
         QStringLiteral("存期须为正整数")},
        {"count before the date",
         [](DepositForm& f) {
             // Both the count and the date are missing, and the count is asked for first.
             f.countText.clear();
             f.depositDate.reset();
         },
         QStringLiteral("存期须为正整数")},
        {"no deposit date", [](DepositForm& f) { f.depositDate.reset(); }, QStringLiteral("请选择存入日期")},
        {"date before the income",
         [](DepositForm& f) {
             // The income is wrong as well, but it is looked at after the date.
             f.depositDate.reset();
             f.incomeText = QStringLiteral("-1");
         },
         QStringLiteral("请选择存入日期")},
        {"negative income", [](DepositForm& f) { f.incomeText = QStringLiteral("-0.01"); },
         QStringLiteral("预期收益不能为负数")},
        {"income not a decimal", [](DepositForm& f) { f.incomeText = QStringLiteral("1,000"); },
         QStringLiteral("请输入十进制金额")},
        {"income above the limit", [](DepositForm& f) { f.incomeText = QStringLiteral("88888888889"); },
         QStringLiteral("金额不能超过 88888888888.00")},
    };
    for (const RefusalCase& c : cases) {
        // Built anew for each case, so one case's change cannot leak into the next.
        DepositForm f = sampleForm();
        c.change(f);
        const DepositFormOutcome out = draftOf(f, 1);
        EXPECT_FALSE(out.isDraft()) << c.name;
        // All refusals share this code, so only the message tells them apart.
        EXPECT_EQ(out.code, FailureCode::validation) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
}

TEST(DepositFormDraftOf, TheDraftTakesTheFormsValuesWithTheSourceAndBalanceRules)
{
    // The book does not come from the form but is passed beside it, 7 here, and ends up in bookId.
    const DepositFormOutcome out = draftOf(sampleForm(), 7);
    // The draft is dereferenced on the next line, so a refusal has to stop the test here.
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    const FixedDepositDraft& d = *out.draft;
    EXPECT_EQ(d.hostAssetId, kHost);
    // Money counts in minor units: 10000 × 100 = 1000000.
    EXPECT_EQ(d.principal.units(), 1000000);
    EXPECT_EQ(annualRateToPercentString(d.annualRate), QStringLiteral("2.4"));
    // sampleForm leaves the unit alone, so 2 is the form's default.
    EXPECT_EQ(d.periodUnit, 2);
    EXPECT_EQ(d.periodCount, 1);
    EXPECT_EQ(d.depositDate, kDeposited);
    EXPECT_EQ(d.dueDate, std::optional<qint64>(kDue));
    EXPECT_EQ(d.expectedIncomeMinor, BigInt(24000));
    // A form without a currency leaves the draft without one, and no default is filled in.
    EXPECT_FALSE(d.currency.has_value());
    EXPECT_EQ(d.fromAssetId, kSource);
    EXPECT_FALSE(d.updateAssetBalance);
    EXPECT_TRUE(d.recordAdjust);
    EXPECT_EQ(d.remark, QStringLiteral("一年期"));
    EXPECT_EQ(d.bookId, std::optional<qint64>(7));

    // A source with the balance switch on: the switch does not count.
    DepositForm withSource = sampleForm();
    // Account 4 pays for the deposit into account 3, so the draft's balance flag stays false
    // although the switch is on.
    withSource.addToBalance = true;
    EXPECT_FALSE(draftOf(withSource, 1).draft->updateAssetBalance);

    // The host as its own source is no source; then the switch counts.
    DepositForm selfSource = sampleForm();
    // Source and host are both 3 now. The draft gets -1 as its source, and the balance switch
    // takes effect because no other account pays.
    selfSource.sourceId = kHost;
    selfSource.addToBalance = true;
    selfSource.recordAdjust = false;
    const DepositFormOutcome self = draftOf(selfSource, std::nullopt);
    ASSERT_TRUE(self.isDraft());
    EXPECT_EQ(self.draft->fromAssetId, -1);
    EXPECT_TRUE(self.draft->updateAssetBalance);
    EXPECT_FALSE(self.draft->recordAdjust);
    EXPECT_FALSE(self.draft->bookId.has_value());
}

TEST(DepositFormDraftOf, TextsAreReadAsTheFieldsShowThem)
{
    DepositForm f = sampleForm();
    // Blanks around the count and leading zeros are accepted, so this reads as 7.
    f.countText = QStringLiteral(" 007 ");
    f.periodUnit = 1;
    f.incomeText.clear(); // an empty income is 0
    f.currency = QStringLiteral("USD");
    // A missing due date is no refusal, unlike a missing deposit date. The draft simply carries
    // none.
    f.dueDate.reset();
    const DepositFormOutcome out = draftOf(f, 1);
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    EXPECT_EQ(out.draft->periodCount, 7);
    EXPECT_EQ(out.draft->periodUnit, 1);
    EXPECT_EQ(out.draft->expectedIncomeMinor, BigInt(0));
    EXPECT_EQ(out.draft->currency, std::optional<QString>(QStringLiteral("USD")));
    EXPECT_FALSE(out.draft->dueDate.has_value());
}

TEST(StoredDepositOf, AnEditOpensTheStoredDepositOrRefusesWithTheMessage)
{
    FixedDepositItem first;
    first.moneyMinor = 100000;
    first.remark = QStringLiteral("一年期");
    FixedDepositItem second = first;
    // The two deposits differ only in the amount, so the comparisons below show which index was
    // taken.
    second.moneyMinor = 250000;
    db::Asset host{};
    host.id = kHost;
    host.fixedDepositInfo = encodeFixedDepositList({first, second});
    db::Asset other{};
    other.id = kSource;
    // The host stands second, so a lookup by position instead of by id would fail.
    const std::vector<db::Asset> eligible = {other, host};

    EXPECT_EQ(storedDepositOf(eligible, kHost, 0), first);
    EXPECT_EQ(storedDepositOf(eligible, kHost, 1), second);

    // Index 2 is the first one past a list of two. The last case is an eligible account that holds
    // no deposits, and it gets the same message as an index past the end.
    struct Case {
        const char* name;
        qint64 hostId;
        qint64 index;
        QString message;
    };
    const Case cases[] = {
        {"host not eligible", 99, 0, QStringLiteral("宿主账户不存在或不可用")},
        {"index past the list", kHost, 2, QStringLiteral("定期存款条目不存在")},
        {"host without deposits", kSource, 0, QStringLiteral("定期存款条目不存在")},
    };
    for (const Case& c : cases) {
        try {
            storedDepositOf(eligible, c.hostId, c.index);
            // Reached only when the call returns, which means the refusal did not happen.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const Failure& e) {
            EXPECT_EQ(e.code(), FailureCode::validation) << c.name;
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

} // namespace
} // namespace zm::deposit
