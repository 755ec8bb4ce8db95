// The reimbursement forms over a ledger file: the single form opening on the
// whole pending amount, a refusal kept as the form's error, an unchanged
// form sent again booking nothing more; the merged form booking every
// pending amount in one command with its snack text; and bills of two
// currencies, which the batch bar names and the merge refuses.
#include "features/framework/screen_inputs.h"
#include "features/reimburse/reimburse_notifier.h"
#include "features/reimburse/reimburse_sheet_notifier.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::reimburse;
namespace {

// A ledger file, a container and a fixed clock for each test. The notifiers are locals of the
// tests, so they are gone before the destructor waits for the container and closes the database.
class ReimburseSheetTest : public ::testing::Test {
protected:
    ReimburseSheetTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~ReimburseSheetTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Runs `sql`, itself a SELECT, as a subquery giving one number. If it finds no row the value
    // is NULL and the result is -998; -999 stands for an outer query without rows. Neither can be
    // mistaken for a count. The text is captured by copy, so the read does not depend on the
    // caller's string.
    qint64 scalar(const QString& sql)
    {
        return await(database->read([sql](db::Connection& c) {
            const auto rows = c.select(QStringLiteral("SELECT (") + sql + QStringLiteral(") AS v"), {});
            return rows.empty() ? qint64(-999) : rows.front().intValue(u"v").value_or(-998);
        }));
    }
    // A form over `bills`, attached, once it holds them.
    void open(ReimburseSheetNotifier& sheet, const QStringList& bills, bool batch)
    {
        // The clock, the mode and the bills are set before the container, so the form is fully
        // described when it is attached and starts to load.
        sheet.setClock([] { return QDateTime::fromMSecsSinceEpoch(kBuilderNow); });
        sheet.setBatch(batch);
        sheet.setBillIds(bills);
        sheet.setContainer(&container);
        // A failed assertion leaves only this helper; the calling test still runs on.
        ASSERT_TRUE(waitUntil([&] { return sheet.setup().ready; }));
    }
    bool idle(const ReimburseSheetNotifier& sheet)
    {
        // A submit that has finished can still leave providers reloading, so both the form and the
        // container must be at rest before results are read.
        return waitUntil([&] { return !sheet.busy() && container.isIdle(); });
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("reimburse-sheet.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(ReimburseSheetTest, SingleFormKeepsARefusalAndBooksAnUnchangedRetryOnce)
{
    const auto [cash, bill] = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        return std::pair{cash, b.reimbursable(cash, 10000, kBuilderNow - 1000, {.remark = QStringLiteral("出差打车")})};
    });
    ReimburseSheetNotifier sheet;
    open(sheet, {bill}, false);
    // 10000 minor units with no receipt yet, written with two decimals.
    EXPECT_EQ(sheet.setup().initialAmount, QStringLiteral("100.00"));
    EXPECT_EQ(sheet.setup().proposedAssetId, cash);
    const ReimbursePreviewLine full = sheet.preview(sheet.setup().initialAmount);
    EXPECT_EQ(full.text, QStringLiteral("全额结清"));
    EXPECT_TRUE(full.full);
    // 100.00 - 40.00 = 60.00.
    EXPECT_EQ(sheet.preview(QStringLiteral("40")).text, QStringLiteral("报销后剩余待报 ¥60.00"));

    // The account was hidden after the form opened: refused, nothing stored.
    buildLedger(database, [cash](LedgerBuilder& b) { b.accountStatus(cash, 1); });
    // Created before the first submit, so it would also catch a signal sent for the refused one.
    QSignalSpy submitted(&sheet, &ReimburseSheetNotifier::submitted);
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(kBuilderNow);
    // The form was opened while the account was active; its status is what counts when the form is
    // sent.
    sheet.submit(QStringLiteral("40"), cash, today, QStringLiteral("回款"));
    ASSERT_TRUE(idle(sheet));
    EXPECT_EQ(sheet.error(), QStringLiteral("该账户已隐藏，请更换账户"));
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record WHERE type = 15")), 0);

    buildLedger(database, [cash](LedgerBuilder& b) { b.accountStatus(cash, 0); });
    // Counted after the ledger has been prepared, so the difference taken below covers only the
    // two submits.
    const qint64 journal = scalar(QStringLiteral("SELECT count(*) FROM zm_write_command"));
    // Amount, account, time and remark are identical in both rounds. Each round ends without an
    // error and sends its signal, but only the first books a receipt.
    for (int send = 0; send < 2; ++send) {
        sheet.submit(QStringLiteral("40"), cash, today, QStringLiteral("回款"));
        ASSERT_TRUE(idle(sheet));
        EXPECT_EQ(sheet.error(), QString());
    }
    // One signal per accepted submit, none from the refusal.
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_EQ(submitted.last().at(0).toString(), QStringLiteral("已登记报销收款"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record WHERE type = 15")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM zm_write_command")) - journal, 1);
    // The bill took 10000 and the receipt returned 4000, leaving 94000. A second booking would
    // show as 98000.
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(cash)), 100000 - 10000 + 4000);
}

TEST_F(ReimburseSheetTest, MergedFormBooksEveryPendingAmountInOneCommand)
{
    const auto [cash, bills] = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        QStringList ids;
        // Three amounts, also used as offsets so that each bill has its own time.
        for (const qint64 minor : {1000, 2000, 3050})
            ids << b.reimbursable(cash, minor, kBuilderNow - minor);
        return std::pair{cash, ids};
    });
    ReimburseSheetNotifier sheet;
    open(sheet, bills, true);
    EXPECT_EQ(sheet.setup().title, QStringLiteral("合并报销（3 笔）"));
    // 10.00 + 20.00 + 30.50 = 60.50.
    EXPECT_EQ(sheet.setup().summary, QStringLiteral("按各笔剩余待报金额全额结清，合计入账 ¥60.50"));

    const qint64 journal = scalar(QStringLiteral("SELECT count(*) FROM zm_write_command"));
    QSignalSpy submitted(&sheet, &ReimburseSheetNotifier::submitted);
    // The amount text is empty because the merged form settles each bill with what is still
    // pending on it.
    sheet.submit({}, cash, QDateTime::fromMSecsSinceEpoch(kBuilderNow), {});
    ASSERT_TRUE(idle(sheet));
    // If nothing was sent, the form's own error is printed with the failure.
    ASSERT_EQ(submitted.size(), 1) << sheet.error().toStdString();
    EXPECT_EQ(submitted.front().at(0).toString(), QStringLiteral("已合并报销 3 笔，共 ¥60.50"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record WHERE type = 15")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sum(money_minor) FROM record WHERE type = 15")), 6050);
    // Three receipts but a single journal row: they are written as one command, not one for each
    // bill.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM zm_write_command")) - journal, 1);
}

TEST_F(ReimburseSheetTest, BillsOfTwoCurrenciesAreNamedOnTheBarAndNotMerged)
{
    const auto [cny, usd] = buildLedger(database, [](LedgerBuilder& b) {
        // The currency is added to the ledger before the account that uses it.
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 dollars = b.account(QStringLiteral("美元卡"), 100000, {.currency = QStringLiteral("USD")});
        return std::pair{b.reimbursable(cash, 1000, kBuilderNow - 2000),
                         b.reimbursable(dollars, 2000, kBuilderNow - 1000)};
    });
    ReimburseNotifier vm;
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.pendingRows().size() == 2; }));
    vm.toggleBatchMode();
    vm.toggleSelectOne(cny);
    // A selection in a single currency gives no refusal text.
    EXPECT_EQ(vm.mergeRefusal(), QString());
    vm.toggleSelectOne(usd);
    EXPECT_EQ(vm.selection().barText, QStringLiteral("已选 2 笔 · 含多币种，请按单币种合并"));
    // canMerge stays true for mixed currencies, so it does not mean the merge will be accepted;
    // mergeRefusal has to be asked as well.
    EXPECT_TRUE(vm.selection().canMerge);
    // The message names both currencies found in the selection.
    EXPECT_EQ(vm.mergeRefusal(), QStringLiteral("所选账单包含多种币种（CNY / USD），请按单一币种分别合并报销"));
}

} // namespace
} // namespace zm::test
