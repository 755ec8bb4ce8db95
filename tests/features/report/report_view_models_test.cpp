// The report screens' view models over a ledger file: the annual report
// waits for the current book and shows its failure instead of any figures,
// the month table's cells and the review's texts; the trend card's ring,
// masking and amounts (the home's net worth); the trend screen's route
// account and chips, and its groups of values, each with its own signal.
#include "data/command/command.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/debt/debt_service.h"
#include "data/installment/installment_service.h"
#include "data/settings/settings_service.h"
#include "features/framework/screen_inputs.h"
#include "features/report/annual_report_notifier.h"
#include "features/report/asset_trend_notifier.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::report;
namespace {

// Drives the report view models as a screen would: a test writes a ledger, attaches a notifier to
// the container with setContainer, waits until the expected value arrives and then checks its
// texts, keys and signals. Updates arrive asynchronously, so the tests wait on a condition, and
// call settle before checking that something did not happen. Pure helpers such as annualMonthRow,
// overviewRingRatio and parseReportYear are checked from tables of cases. Amounts are in minor
// units, so 100000 reads as 1000.00.
const qint64 kModelsNow = localMs(2024, 6, 15, 12);

// The notifiers are locals of the tests, so they are gone before this fixture waits for the
// container and closes the database.
class ReportViewModelsTest : public ::testing::Test {
protected:
    ReportViewModelsTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~ReportViewModelsTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // An idle container does not mean that events posted to Qt's loop have been delivered, so they
    // are processed as well. Checks that a signal count stayed at zero depend on this.
    void settle()
    {
        waitUntil([&] { return container.isIdle(); });
        QCoreApplication::processEvents();
    }

    // Switches on the masking of amounts through the settings command, in the ledger file itself,
    // so view models that are already attached learn of it through their live reads. The before
    // and after settings differ in this one field.
    void hideMoney()
    {
        buildLedger(database, [](LedgerBuilder& b) {
            settings::AppSettingsChanges changes;
            changes.hideAssetMoney = true;
            const settings::AppSettings next = settings::AppSettings::defaults().copyWith(changes);
            runCommandIn(b.connection(), b.now(), QStringLiteral("hide-money"),
                         settings::SettingsService::settingsCommand(settings::AppSettings::defaults(), next));
        });
    }

    // The directory must outlive the database file in it, and the database the container that
    // reads it; the order of these three members ensures both.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("models.sqlite")), db::DatabaseOptions{[] { return kModelsNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(ReportViewModelsTest, AnnualReportWaitsForTheCurrentBook)
{
    // The books get different amounts, 1000 and 2000, so a total tells which were read: 1000 for
    // the current book, 3000 for both.
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 other = b.book(QStringLiteral("旅行"), 1);
        b.expense(cash, 1000, localMs(2024, 3, 5, 12));
        b.expense(cash, 2000, localMs(2024, 3, 20, 12), {.bookId = other});
    });
    // The entries are from March 2024, so the route pins the year and the result does not depend
    // on the day the test runs.
    AnnualReportNotifier vm;
    vm.setRouteYear(QStringLiteral("2024"));
    vm.setContainer(&container);
    // The book is not known yet: nothing is read, all books least of all.
    EXPECT_FALSE(vm.key().has_value());
    EXPECT_TRUE(vm.loading());
    EXPECT_FALSE(vm.hasReport());
    ASSERT_TRUE(waitUntil([&] { return vm.hasReport(); }));
    // Once the current book is known its id enters the key, and the other book's 2000 stays out of
    // the total.
    EXPECT_EQ(vm.key()->bookId, std::optional<qint64>(1));
    EXPECT_EQ(vm.report()->totalExpenseMinor, 1000);
    EXPECT_EQ(vm.bookLabel(), QStringLiteral("日常账本"));

    vm.toggleAllBooks();
    EXPECT_EQ(vm.bookLabel(), QStringLiteral("全部账本"));
    // The total is part of the condition because hasReport alone could still be true for the
    // single book's report.
    ASSERT_TRUE(waitUntil([&] { return vm.hasReport() && vm.report()->totalExpenseMinor == 3000; }));
}

TEST_F(ReportViewModelsTest, AnnualReportShowsAFailedBookReadNotOtherBooks)
{
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        b.expense(cash, 1000, localMs(2024, 3, 5, 12));
    });
    // Dropping the table makes the read of the books fail while the entries stay intact. Figures
    // could still be summed from them, which is what the view model must not do.
    await(database->write([](db::Connection& c) {
        c.execute(QStringLiteral("DROP TABLE account_book"));
        return 0;
    }));
    AnnualReportNotifier vm;
    vm.setRouteYear(2024);
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return !vm.errorMessage().isEmpty(); }));
    // Waiting on after the error gives a late report the chance to turn up before the checks that
    // there is none. Loading must have ended too, or the screen would show progress beside the
    // error.
    settle();
    EXPECT_FALSE(vm.hasReport());
    EXPECT_FALSE(vm.key().has_value());
    EXPECT_FALSE(vm.loading());
    // All books needs no current book id, yet the switch does not get round the failed read.
    vm.toggleAllBooks();
    settle();
    EXPECT_FALSE(vm.hasReport());
}

TEST_F(ReportViewModelsTest, RouteYearOutsideTheCalendarCountsAsAbsent)
{
    // The value is a QVariant because a route may carry text, a number or nothing at all.
    struct Case {
        QVariant value;
        std::optional<int> year;
    };
    // The accepted range is 1 to 9999 inclusive; 0 and 10000 are the first values outside it. Text
    // that is no number and an absent value give the same empty result.
    const Case cases[] = {{QStringLiteral("2023"), 2023},
                          {QStringLiteral("1"), 1},
                          {QStringLiteral("9999"), 9999},
                          {QStringLiteral("0"), std::nullopt},
                          {QStringLiteral("10000"), std::nullopt},
                          {QStringLiteral("abc"), std::nullopt},
                          {QVariant(), std::nullopt},
                          {QStringLiteral("-5"), std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseReportYear(c.value), c.year) << c.value.toString().toStdString();
}

// The sign of the effect picks the tone, not the column: an income of -1500 takes the expense
// tone, and an expense of -700 reads as +¥7.00 in the income tone. The balance is income minus
// expense, so 0 - (-700) gives +¥7.00. Zero is a muted dash in the first two cells but ¥0.00 in
// the balance.
TEST_F(ReportViewModelsTest, MonthTableCells)
{
    struct Case {
        const char* name;
        qint64 income, expense;
        QStringList texts; // income, expense, balance
        QStringList tones;
    };
    const Case cases[] = {
        {"a month without records", 0, 0, {"-", "-", "¥0.00"}, {"muted", "muted", "plain"}},
        {"income above expense", 50000, 12000, {"+¥500.00", "-¥120.00", "+¥380.00"}, {"income", "expense", "teal"}},
        {"a negative income", -1500, 0, {"-¥15.00", "-", "-¥15.00"}, {"expense", "muted", "expense"}},
        {"a negative expense", 0, -700, {"-", "+¥7.00", "+¥7.00"}, {"muted", "income", "teal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonthlyBucketSummary m;
        m.month = 4;
        m.incomeMinor = c.income;
        m.expenseMinor = c.expense;
        const AnnualMonthRow row = annualMonthRow(m);
        EXPECT_EQ(row.monthText, QStringLiteral("4月"));
        QStringList texts, tones;
        // The cells are visited in the order in which the cases list their texts and tones.
        for (const AnnualCell& cell : {row.income, row.expense, row.balance}) {
            texts << cell.text;
            tones << cell.tone;
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(tones, c.tones);
    }
}

TEST_F(ReportViewModelsTest, SavingsRateText)
{
    // The rate is shown as a percentage with one decimal. -0.0004 is -0.04 %, which rounds to zero
    // and must lose its minus sign; -0.0006 is -0.06 % and rounds to -0.1%. Rates below -100 % are
    // not clamped.
    const std::pair<double, const char*> cases[] = {{0.1234, "12.3%"},  {-1.5, "-150.0%"}, {-0.0004, "0.0%"},
                                                    {-0.0006, "-0.1%"}, {0, "0.0%"},       {1, "100.0%"}};
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(formatAnnualSavingsRate(rate), QString::fromUtf8(text)) << rate;
}

TEST_F(ReportViewModelsTest, ReviewOfAnEmptyYear)
{
    // No ledger is built, so the report arrives with zero records. That still counts as having a
    // report, and the review has to fill each text without a division by zero.
    AnnualReportNotifier vm;
    vm.setRouteYear(2022);
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.hasReport(); }));
    const AnnualReview r = vm.review();
    EXPECT_EQ(r.intro, QStringLiteral("这一年暂无记账数据。"));
    EXPECT_EQ(r.countText, QStringLiteral("0 笔"));
    EXPECT_EQ(r.savingsText, QStringLiteral("0.0%"));
    EXPECT_EQ(r.activeDaysText, QStringLiteral("0 天"));
    // The busiest day is a whole sentence and is left empty, whereas the peak months and amounts
    // fall back to a dash.
    EXPECT_EQ(r.busiestLine, QString());
    EXPECT_EQ(r.peakExpenseMonth, QStringLiteral("-"));
    EXPECT_EQ(r.peakExpenseAmount, QStringLiteral("-"));
    EXPECT_EQ(r.peakIncomeMonth, QStringLiteral("-"));
    EXPECT_TRUE(r.categories.isEmpty());
    EXPECT_TRUE(r.accountsEmpty);
    EXPECT_FALSE(r.maxExpense.shown);
    EXPECT_EQ(r.closing, QStringLiteral("2022年尚无有效记账数据，期待新的一年与你一起记录每一份精彩！"));
    for (const AnnualMonthRow& row : vm.monthRows())
        EXPECT_EQ(row.balance.text, QStringLiteral("¥0.00"));
}

TEST_F(ReportViewModelsTest, ReviewRanksCategoriesAndTheTopAccount)
{
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 card = b.account(QStringLiteral("银行卡"), 100000);
        const qint64 root = b.firstCategory();
        // The book's first category and seven new ones make eight, more than the review lists.
        std::vector<qint64> categories{root};
        for (int k = 0; k < 7; ++k)
            categories.push_back(
                b.category(ledger::kDefaultBookId, QStringLiteral("分类%1").arg(k), catalog::CategoryType::expense));
        // Amounts run from 1000 to 1007, so no two categories tie. The first two records go to the
        // cash account and the other six to the bank card.
        for (size_t k = 0; k < categories.size(); ++k)
            b.expense(k < 2 ? cash : card, 1000 + qint64(k), localMs(2024, 2, 3, 12), {.categoryId = categories[k]});
    });
    AnnualReportNotifier vm;
    vm.setRouteYear(2024);
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.hasReport(); }));
    const QList<AnnualCategoryRow> categories = vm.review().categories;
    // The list is cut to five rows, but the count still covers all eight records, and the top
    // account's share is 6 / 8 = 75.0%.
    ASSERT_EQ(categories.size(), 5);
    EXPECT_EQ(categories[0].rank, 1);
    EXPECT_EQ(vm.review().countText, QStringLiteral("8 笔"));
    EXPECT_EQ(vm.review().topAssetSubtitle, QStringLiteral("记账 6 笔，占全部记录的 75.0%"));
}

TEST_F(ReportViewModelsTest, ReviewOfThreeRecords)
{
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 100000);
        const qint64 card = b.account(QStringLiteral("银行卡"), 100000);
        const qint64 a = b.category(ledger::kDefaultBookId, QStringLiteral("甲"), catalog::CategoryType::expense);
        const qint64 c = b.category(ledger::kDefaultBookId, QStringLiteral("乙"), catalog::CategoryType::expense);
        const qint64 d = b.category(ledger::kDefaultBookId, QStringLiteral("丙"), catalog::CategoryType::expense);
        // Two records share 3 February, which makes it the busiest day and February the peak month
        // with 3000 + 2000 = 5000. Cash holds two of the three records, 66.7%.
        b.expense(cash, 3000, localMs(2024, 2, 3, 12), {.categoryId = a});
        b.expense(cash, 2000, localMs(2024, 2, 3, 13), {.categoryId = c});
        b.expense(card, 1000, localMs(2024, 5, 3, 12), {.categoryId = d});
    });
    AnnualReportNotifier vm;
    vm.setRouteYear(2024);
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return vm.hasReport(); }));
    const AnnualReview r = vm.review();
    const QList<AnnualCategoryRow> categories = r.categories;
    ASSERT_EQ(categories.size(), 3);
    EXPECT_EQ(categories[2].rank, 3);
    EXPECT_EQ(r.topAssetTitle, QStringLiteral("最常用账户：现金"));
    EXPECT_EQ(r.topAssetSubtitle, QStringLiteral("记账 2 笔，占全部记录的 66.7%"));
    EXPECT_EQ(r.busiestLine, QStringLiteral("最忙碌的一天：2024-02-03，共记录了 2 笔账单"));
    EXPECT_EQ(r.peakExpenseMonth, QStringLiteral("2月"));
    EXPECT_EQ(r.peakExpenseAmount, QStringLiteral("¥50.00"));
    // The largest single expense carries a minus sign, while the peak month's amount above is
    // shown without one.
    EXPECT_EQ(r.maxExpense.amountText, QStringLiteral("-¥30.00"));
    EXPECT_FALSE(r.accountsEmpty);
    EXPECT_EQ(vm.summary().expenseText, QStringLiteral("¥60.00"));
    // The opening balances do not count as income, so the year's balance is 0 - 6000.
    EXPECT_EQ(vm.summary().balanceText, QStringLiteral("-¥60.00"));
    EXPECT_TRUE(vm.summary().balanceNegative);
}

TEST_F(ReportViewModelsTest, OverviewCardRingAndMasking)
{
    struct Case {
        qint64 net, assets;
        bool masked;
        double ratio;
    };
    // The ring shows net worth over assets. A share just short of the whole is held at 0.98, so
    // 0.99 does not look like a full ring; equal amounts give 1.0. A negative net worth, zero
    // assets and masked amounts give 0.
    const Case cases[] = {{990000, 1000000, false, 0.98},
                          {1000000, 1000000, false, 1.0},
                          {-100, 500, false, 0.0},
                          {500, 1000, true, 0.0},
                          {0, 0, false, 0.0},
                          {250, 1000, false, 0.25}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(overviewRingRatio(c.net, c.assets, c.masked), c.ratio) << c.net << "/" << c.assets;

    // The card is attached before any account exists, so it shows its placeholders first and then
    // has to follow the later write by itself.
    AssetTrendOverviewNotifier card;
    card.setContainer(&container);
    // While loading: zero amounts, no liability line, an empty ring.
    EXPECT_EQ(card.netText(), QStringLiteral("¥0.00"));
    EXPECT_EQ(card.assetText(), QStringLiteral("总资产 ¥0.00"));
    EXPECT_FALSE(card.showLiability());
    EXPECT_EQ(card.ringRatio(), 0.0);

    // 1000000 in cash less 10000 owed leaves 990000, again a share of 0.99 and so a ring of 0.98.
    buildLedger(database, [](LedgerBuilder& b) {
        b.account(QStringLiteral("现金"), 1000000);
        b.creditCard(QStringLiteral("信用卡"), {}, -10000);
    });
    ASSERT_TRUE(waitUntil([&] { return card.netText() == QStringLiteral("¥9900.00"); }));
    EXPECT_EQ(card.assetText(), QStringLiteral("总资产 ¥10000.00"));
    EXPECT_TRUE(card.showLiability());
    EXPECT_EQ(card.liabilityText(), QStringLiteral("总负债 ¥100.00"));
    EXPECT_DOUBLE_EQ(card.ringRatio(), 0.98);

    hideMoney();
    ASSERT_TRUE(waitUntil([&] { return card.masked(); }));
    EXPECT_EQ(card.netText(), QStringLiteral("***"));
    EXPECT_EQ(card.assetText(), QStringLiteral("总资产 ***"));
    // The liability line stays while masked and only its amount is hidden. The ring empties as
    // well, since its share would give away the proportion.
    EXPECT_EQ(card.liabilityText(), QStringLiteral("总负债 ***"));
    EXPECT_EQ(card.ringRatio(), 0.0);
}

// The card shows the net worth the home and the account list show: the
// current book's counted accounts, a card's unbilled instalment counted as a
// liability (and named under the totals), a loan bound to another book left
// out.
TEST_F(ReportViewModelsTest, OverviewCardShowsTheBookNetWorthWithUnbilledInstalments)
{
    // Set inside the builder and kept for the later switch of the current book.
    qint64 travel = 0;
    buildLedger(database, [&travel](LedgerBuilder& b) {
        travel = b.book(QStringLiteral("旅行"));
        b.account(QStringLiteral("现金"), 1000000);
        const qint64 card = b.creditCard(QStringLiteral("信用卡"));
        // The principal of 600000 over six periods is wholly unbilled here, so the card account
        // owes nothing yet and the debt shows up only through the instalment.
        installment::InstallmentDraft d;
        d.name = QStringLiteral("电脑");
        d.principal = Money::minor(600000);
        d.periods = 6;
        d.startDate = kModelsNow;
        d.assetId = card;
        d.bookId = ledger::kDefaultBookId;
        b.installment(d); // no period billed before a catch-up: 6,000.00 unbilled
        debt::DebtDraft loan;
        loan.subType = ledger::kLoanSubTypeBorrowed;
        loan.name = QStringLiteral("房贷");
        loan.principal = Money::minor(200000);
        // The loan is bound to the default book alone. It counts now and has to drop out once the
        // travel book is current.
        loan.bookIds = {ledger::kDefaultBookId};
        loan.startDateMs = kModelsNow;
        b.debt(loan);
    });
    AssetTrendOverviewNotifier card;
    card.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return card.netText() == QStringLiteral("¥2000.00"); }))
        << card.netText().toStdString();
    EXPECT_EQ(card.assetText(), QStringLiteral("总资产 ¥10000.00"));
    // Liabilities are 6000.00 unbilled plus 2000.00 borrowed. Against assets of 10000.00 that
    // leaves 2000.00, a ring of 0.2.
    EXPECT_EQ(card.liabilityText(), QStringLiteral("总负债 ¥8000.00"));
    EXPECT_EQ(card.installmentNote(), QStringLiteral("总负债含未入账分期 ¥6000.00"));
    EXPECT_DOUBLE_EQ(card.ringRatio(), 0.2);

    // Only the loan leaves the totals: net worth rises by its 2000.00 to 4000.00. The card's
    // instalment still counts, although its draft names the default book.
    buildLedger(database, [travel](LedgerBuilder& b) { b.makeCurrent(travel); });
    ASSERT_TRUE(waitUntil([&] { return card.netText() == QStringLiteral("¥4000.00"); }))
        << card.netText().toStdString();
    EXPECT_EQ(card.liabilityText(), QStringLiteral("总负债 ¥6000.00"));

    hideMoney();
    ASSERT_TRUE(waitUntil([&] { return card.masked(); }));
    EXPECT_EQ(card.installmentNote(), QStringLiteral("总负债含未入账分期 ***"));
}

TEST_F(ReportViewModelsTest, OverviewCardIgnoresHiddenIdsOfHiddenAccounts)
{
    // The account is first created as usual, because its id is needed to hide it and to list it in
    // the preference.
    qint64 hiddenAccount = 0;
    buildLedger(database, [&hiddenAccount](LedgerBuilder& b) {
        b.account(QStringLiteral("现金"), 1000000);
        hiddenAccount = b.account(QStringLiteral("旧卡"), 5000);
    });
    // Status 1 takes the account out of the totals, and the same id is listed as having a hidden
    // amount. The card must not mask itself over an account it does not count.
    await(database->write([hiddenAccount](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id = %1").arg(hiddenAccount));
        db::writePreference(c, db::prefs::assetListDisplay,
                            QStringLiteral(R"({"hiddenAmountAssetIds":[%1]})").arg(hiddenAccount));
        return 0;
    }));
    AssetTrendOverviewNotifier card;
    card.setContainer(&container);
    // The 50.00 of the hidden account is missing from the net worth, and without any liability the
    // ring is full.
    ASSERT_TRUE(waitUntil([&] { return card.netText() == QStringLiteral("¥10000.00"); }));
    EXPECT_FALSE(card.masked());
    EXPECT_FALSE(card.showLiability());
    EXPECT_DOUBLE_EQ(card.ringRatio(), 1.0);
}

TEST_F(ReportViewModelsTest, TrendScreenRouteAccountAndScopeKeys)
{
    EXPECT_EQ(parseTrendAssetId(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(parseTrendAssetId(QStringLiteral("7")), std::optional<qint64>(7));
    EXPECT_EQ(parseTrendAssetId(QVariant()), std::nullopt);
    // A scope turned into a key and parsed back must give the same filter. The group name has a
    // space in it to show that the key keeps the name whole.
    for (const AssetTrendFilter& f :
         {AssetTrendFilter::allEffective(), AssetTrendFilter::category(99),
          AssetTrendFilter::customGroup(QStringLiteral("日常 账户")), AssetTrendFilter::singleAsset(42)})
        EXPECT_EQ(trendScopeOfKey(trendScopeKey(f)), std::optional<AssetTrendFilter>(f));
    EXPECT_TRUE(offersOriginalCurrency(QStringLiteral("USD")));
    // An empty currency code is still offered the original currency; CNY is not, whatever its case
    // and the spaces around it.
    EXPECT_TRUE(offersOriginalCurrency(QStringLiteral("")));
    EXPECT_FALSE(offersOriginalCurrency(QStringLiteral(" cny ")));
}

// A choice that moves only the chart leaves the distribution card's signal
// alone, and the donut's switch leaves the chart's; a write that masks the
// amounts moves both, and nothing is emitted for a value that stays.
TEST_F(ReportViewModelsTest, TrendScreenEmitsOnlyTheGroupsAChangeMoves)
{
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"), 1000000);
        b.creditCard(QStringLiteral("信用卡"), {}, -10000);
        // The record is dated 24 hours before the fixed clock, 86400000 ms, and therefore falls
        // within the same month.
        b.expense(cash, 2500, kModelsNow - 86400000, {.remark = QStringLiteral("午餐")});
    });
    AssetTrendNotifier vm;
    vm.setContainer(&container);
    vm.firstFrameDrawn();
    // Both groups must have loaded before the spies are attached, otherwise signals from the first
    // load would be counted as effects of the choices below.
    ASSERT_TRUE(waitUntil([&] { return vm.trendReady() && vm.distributionReady() && container.isIdle(); }));
    settle();
    ASSERT_EQ(vm.chartTitle(), QStringLiteral("净资产趋势"));
    ASSERT_FALSE(vm.legend().isEmpty());

    QSignalSpy header(&vm, &AssetTrendNotifier::headerChanged);
    QSignalSpy distribution(&vm, &AssetTrendNotifier::distributionChanged);
    QSignalSpy chart(&vm, &AssetTrendNotifier::chartChanged);
    QSignalSpy picker(&vm, &AssetTrendNotifier::pickerChanged);
    QSignalSpy error(&vm, &AssetTrendNotifier::errorChanged);
    QSignalSpy selection(&vm, &AssetTrendNotifier::selectionChanged);
    // Restarts all counts, so that each step is judged by its own signals alone.
    const auto clear = [&] {
        for (QSignalSpy* s : {&header, &distribution, &chart, &picker, &error, &selection})
            s->clear();
    };

    vm.choosePerspective(int(AssetTrendPerspective::totalAsset));
    ASSERT_TRUE(waitUntil([&] { return vm.chartTitle() == QStringLiteral("总资产趋势") && container.isIdle(); }));
    settle();
    // A reload may emit more than once, so groups that move are checked for at least one signal;
    // the groups that must stay still are held to exactly zero.
    EXPECT_GE(chart.count(), 1);
    EXPECT_GE(header.count(), 1); // the perspective chip
    EXPECT_EQ(distribution.count(), 0);
    EXPECT_EQ(picker.count(), 0);
    EXPECT_EQ(error.count(), 0);

    clear();
    // The switch takes effect within the call, so nothing is awaited and the count is exact.
    // Setting the same value again must not emit a second time.
    vm.setShowLiabilities(true);
    EXPECT_EQ(vm.donutLabel(), QStringLiteral("总负债"));
    EXPECT_EQ(distribution.count(), 1);
    // Counts cannot be negative, so a sum of zero means that each of them is zero.
    EXPECT_EQ(chart.count() + header.count() + picker.count() + selection.count(), 0);
    vm.setShowLiabilities(true);
    EXPECT_EQ(distribution.count(), 1);

    // A pointer over the chart moves the selection alone.
    clear();
    // In a chart 400 wide the plot ends at 384, so 390 is already right of it. A pointer there
    // still selects a point, the nearest one.
    vm.touchChart(390, 400);
    ASSERT_GE(vm.selectedIndex(), 0);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(chart.count() + distribution.count() + header.count(), 0);

    clear();
    hideMoney();
    // The two groups may be masked at different moments, so the wait asks for both before the
    // counts are read.
    ASSERT_TRUE(waitUntil([&] { return vm.distributionMasked() && vm.chartMasked() && container.isIdle(); }));
    settle();
    EXPECT_GE(distribution.count(), 1);
    EXPECT_GE(chart.count(), 1);
    EXPECT_GE(picker.count(), 1); // the balances turn to "***"
    // The header holds no amounts, so masking leaves it alone.
    EXPECT_EQ(header.count(), 0);
    // The legend is emptied altogether instead of listing its entries with stars.
    EXPECT_TRUE(vm.legend().isEmpty());
}

// The card's figures and its instalment note are two groups.
TEST_F(ReportViewModelsTest, OverviewCardEmitsItsFiguresOnlyWhenTheyChange)
{
    // The spies are attached before the container, so a signal sent during the first load would be
    // counted too.
    AssetTrendOverviewNotifier card;
    QSignalSpy figures(&card, &AssetTrendOverviewNotifier::figuresChanged);
    QSignalSpy note(&card, &AssetTrendOverviewNotifier::installmentNoteChanged);
    card.setContainer(&container);
    settle();
    // Loading and an empty ledger show the same zeros: nothing to emit.
    EXPECT_EQ(card.netText(), QStringLiteral("¥0.00"));
    EXPECT_EQ(figures.count(), 0);

    buildLedger(database, [](LedgerBuilder& b) { b.account(QStringLiteral("现金"), 1000000); });
    ASSERT_TRUE(waitUntil([&] { return card.netText() == QStringLiteral("¥10000.00"); }));
    EXPECT_GE(figures.count(), 1);
    // The ledger has no instalment, so the note keeps its value while the figures change around
    // it.
    EXPECT_EQ(note.count(), 0);
}

} // namespace
} // namespace zm::test
