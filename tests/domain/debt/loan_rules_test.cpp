#include "domain/debt/loan_rules.h"
#include "support/failure_expect.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::debt;
using zm::test::expectFailure;
using zm::test::failureOf;

namespace {

ledger::LedgerEntry debtEntry(int type, qint64 money, std::optional<ledger::CurrencySnapshot> curr)
{
    ledger::LedgerEntry e;
    e.type = ledger::recordTypeOf(type);
    e.moneyMinor = money;
    e.curr = std::move(curr);
    return e;
}

ledger::LedgerEntry plain(int type, qint64 minor) { return debtEntry(type, minor, std::nullopt); }

ledger::LedgerEntry foreign(int type, qint64 money, const char* sc, qint64 sm, std::optional<qint64> bm,
                            std::optional<qint64> am = std::nullopt, const char* ac = nullptr)
{
    ledger::CurrencySnapshot s;
    s.sourceCurrency = QString::fromUtf8(sc);
    s.sourceMinor = sm;
    if (bm) {
        s.baseCurrency = QStringLiteral("CNY");
        s.baseMinor = BigInt(*bm);
    }
    if (am) {
        s.accountCurrency = QString::fromUtf8(ac);
        s.accountMinor = BigInt(*am);
    }
    return debtEntry(type, money, s);
}

const ledger::RateTable& loanRates()
{
    static const ledger::RateTable table = ledger::RateTable::usable({{"USD", "0.14"}, {"HKD", "1.1"}});
    return table;
}

} // namespace

TEST(LoanInfoTest, BlankDocumentAndRoundTrips)
{
    const LoanInfo blank = LoanInfo::parse(QStringLiteral("  "));
    EXPECT_EQ(blank.schemaVersion, 1);
    EXPECT_EQ(blank.startDate, 0);
    EXPECT_EQ(blank.endDate, -1);
    EXPECT_EQ(blank.encode(),
              QStringLiteral(R"({"sv":1,"startDate":0,"endDate":-1,"totalDebtMoney":"0","s":false,"cp":[]})"));

    const QString stored = QStringLiteral(
        R"({"note":"x","sv":2,"startDate":1700000000000,"endDate":-1,"totalDebtMoney":"150000","s":true,)"
        R"("cp":[{"cc":" usd ","pb":"100","tp":100},{"cc":"CNY"}],"sb":"300","scc":"cny","sa":5,"pua":"6"})");
    const LoanInfo info = LoanInfo::parse(stored);
    EXPECT_EQ(info.currencyPositions.size(), 2);
    EXPECT_EQ(info.currencyPositions[0], (LoanCurrencyPosition{"USD", 100, 100}));
    EXPECT_EQ(info.currencyPositions[1], (LoanCurrencyPosition{"CNY", 0, 0}));
    EXPECT_EQ(info.settledCurrencyCode, QStringLiteral("CNY"));
    EXPECT_EQ(info.positionsUpdatedAtMs, 6);
    EXPECT_TRUE(info.manualSettled);
    EXPECT_EQ(
        info.encode(),
        QStringLiteral(
            R"({"note":"x","sv":2,"startDate":1700000000000,"endDate":-1,"totalDebtMoney":"150000","s":true,)"
            R"("cp":[{"cc":"USD","pb":"100","tp":"100"},{"cc":"CNY","pb":"0","tp":"0"}],"sb":"300","scc":"CNY","sa":5,"pua":6})"));
    EXPECT_EQ(LoanInfo::parse(info.encode()).encode(), info.encode());

    const LoanInfo changed = blank.copyWith({.endDate = 99, .manualSettled = true});
    EXPECT_EQ(changed.schemaVersion, 2);
    EXPECT_EQ(changed.endDate, 99);
    EXPECT_TRUE(changed.manualSettled);
    EXPECT_EQ(changed.startDate, 0);
}

TEST(LoanInfoTest, FieldReadingRules)
{
    struct Case {
        const char* json;
        qint64 total;
    };
    for (const auto& c : {Case{R"({"totalDebtMoney":5000})", 5000}, Case{R"({"totalDebtMoney":"5000"})", 5000},
                          Case{R"({"totalDebtMoney":"50.00"})", 5000}, Case{R"({"totalDebtMoney":"50.005"})", 5001},
                          Case{R"({"totalDebtMoney":" "})", 0}})
        EXPECT_EQ(LoanInfo::parse(QString::fromUtf8(c.json)).totalDebtMoneyMinor, c.total) << c.json;
    EXPECT_EQ(LoanInfo::parse(QStringLiteral(R"({"sv":"2"})")).schemaVersion, 2);

    const FailureCode c = FailureCode::corruptData;
    expectFailure([] { LoanInfo::parse(QStringLiteral(R"({"totalDebtMoney":"5e3"})")); }, FailureCode::validation,
                  "请输入十进制金额");
    for (const char* bad :
         {R"({"totalDebtMoney":50.5})", R"({"s":"true"})", R"({"sv":1.5})", R"({"startDate":true})", R"({"cp":{}})",
          R"({"cp":[{"cc":" "}]})", R"({"cp":[{"pb":"1"}]})", R"({"scc":5})", "[1]", "{x"})
        expectFailure([&] { LoanInfo::parse(QString::fromUtf8(bad)); }, c, "借贷附加信息格式损坏");
}

TEST(DebtRecomputeTest, CnyLoans)
{
    const LoanInfo fresh = LoanInfo::parse(std::nullopt);
    auto r = recomputeDebtPrincipal({plain(5, 100000), plain(7, 40000), plain(7, 60000)}, fresh, 0, QString("CNY"), 100,
                                    loanRates(), false, 1000);
    EXPECT_EQ(r.remainingMinor, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.overRepaid);
    EXPECT_EQ(r.loanInfo.currencyPositions, (QList<LoanCurrencyPosition>{{"CNY", 0, 100000}}));
    EXPECT_EQ(r.loanInfo.schemaVersion, 2);
    EXPECT_EQ(r.loanInfo.positionsUpdatedAtMs, 1000);
    EXPECT_EQ(r.loanInfo.totalDebtMoneyMinor, 100000);

    r = recomputeDebtPrincipal({plain(5, 100000), plain(7, 110000)}, fresh, 0, std::nullopt, 100, loanRates());
    EXPECT_EQ(r.remainingMinor, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.overRepaid);
    EXPECT_EQ(r.loanInfo.currencyPositions, (QList<LoanCurrencyPosition>{{"CNY", -10000, 100000}}));

    // Types that do not move this loan's principal: lending on a borrowed loan, interest.
    r = recomputeDebtPrincipal({plain(5, 100000), plain(6, 5000), plain(10, 700), plain(8, 100)}, fresh, 0,
                               std::nullopt, 100, loanRates());
    EXPECT_EQ(r.remainingMinor, 100000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.loanInfo.currencyPositions.size(), 1);

    expectFailure([&] { recomputeDebtPrincipal({}, fresh, 0, std::nullopt, 4, loanRates()); }, FailureCode::validation,
                  "借贷类型无效");
}

TEST(DebtRecomputeTest, ForeignCurrencyPositions)
{
    const LoanInfo fresh = LoanInfo::parse(std::nullopt);
    // Lent 15.00 USD booked as 100.00 CNY, collected 15.00 USD booked as 105.00 CNY.
    auto r = recomputeDebtPrincipal({foreign(6, 1500, "USD", 1500, 10000), foreign(8, 1500, "USD", 1500, 10500)}, fresh,
                                    0, QString("CNY"), 99, loanRates());
    EXPECT_EQ(r.remainingMinor, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.overRepaid);
    EXPECT_EQ(r.loanInfo.currencyPositions, (QList<LoanCurrencyPosition>{{"USD", 0, 1500}}));

    // Borrowed 100.00 USD (700.00 CNY), repaid 50.00 USD (720.00 CNY).
    r = recomputeDebtPrincipal({foreign(5, 10000, "USD", 10000, 70000), foreign(7, 5000, "USD", 5000, 72000)}, fresh, 0,
                               QString("CNY"), 100, loanRates());
    EXPECT_EQ(r.remainingMinor, 35000);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.overRepaid);

    // Mixed entries: a CNY principal and a USD repayment with an account amount in CNY and a discount.
    auto repay = foreign(7, 700, "USD", 1000, 7000, 6500, "CNY");
    ledger::CurrencySnapshot withDiscount = *repay.curr;
    withDiscount.discountAccountMinor = BigInt(500);
    repay.curr = withDiscount;
    r = recomputeDebtPrincipal({plain(5, 20000), repay}, fresh, 0, QString("CNY"), 100, loanRates());
    EXPECT_EQ(debtEntryAmountInCurrency(repay, QString("CNY"), loanRates()), 7000);
    EXPECT_EQ(r.remainingMinor, 13000);
    EXPECT_EQ(r.loanInfo.currencyPositions, (QList<LoanCurrencyPosition>{{"CNY", 20000, 20000}, {"USD", -1000, 0}}));

    // No snapshot amount in the loan currency: converted leniently.
    EXPECT_EQ(debtEntryAmountInCurrency(foreign(5, 0, "USD", 1400, std::nullopt), QString("HKD"), loanRates()), 11000);
    EXPECT_EQ(debtEntryAmountInCurrency(foreign(5, 0, "EUR", 1400, std::nullopt), QString("CNY"), loanRates()), 1400);
}

TEST(DebtRecomputeTest, ManualSettlementAndReopen)
{
    const QString stored = QStringLiteral(R"({"first":true,"sv":2,"s":true,"sb":"0","scc":"CNY","sa":77,"cp":[]})");
    const LoanInfo manual = LoanInfo::parse(stored);
    const QList<ledger::LedgerEntry> records{plain(5, 50000), plain(7, 20000)};
    auto r = recomputeDebtPrincipal(records, manual, 2, QString("CNY"), 100, loanRates(), false, 999);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.remainingMinor, 0);
    EXPECT_TRUE(r.loanInfo.manualSettled);
    EXPECT_EQ(r.loanInfo.settledAtMs, 77);

    r = recomputeDebtPrincipal(records, manual, 2, QString("CNY"), 100, loanRates(), true, 999);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.remainingMinor, 30000);
    const QString encoded = r.loanInfo.encode();
    EXPECT_TRUE(encoded.startsWith(QStringLiteral(R"({"first":true,"sv":2,"s":false)"))) << encoded.toStdString();
    for (const char* gone : {"\"sb\"", "\"scc\"", "\"sa\""})
        EXPECT_FALSE(encoded.contains(QString::fromUtf8(gone))) << gone;

    // A settled version-1 document becomes manually settled with the computed remainder.
    r = recomputeDebtPrincipal(records, LoanInfo::parse(std::nullopt), 2, std::nullopt, 100, loanRates(), false, 555);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.remainingMinor, 0);
    EXPECT_TRUE(r.loanInfo.manualSettled);
    EXPECT_EQ(r.loanInfo.settledSnapshotMinor, BigInt(30000));
    EXPECT_EQ(r.loanInfo.settledCurrencyCode, QStringLiteral("CNY"));
    EXPECT_EQ(r.loanInfo.settledAtMs, 555);

    // A hidden loan recomputes to open.
    r = recomputeDebtPrincipal(records, LoanInfo::parse(std::nullopt), 1, std::nullopt, 100, loanRates());
    EXPECT_EQ(r.status, 0);
}

TEST(DebtFiguresTest, ProgressVisibilityAndOverview)
{
    EXPECT_EQ(computeDebtProgressPermille(1, 0, 3), 333);
    EXPECT_EQ(formatDebtProgress(1, 0, 3), QStringLiteral("33.3%"));
    EXPECT_EQ(computeDebtProgressPermille(2, 0, 3), 667);
    EXPECT_EQ(formatDebtProgress(2, 0, 3), QStringLiteral("66.7%"));
    EXPECT_EQ(formatDebtProgress(0, 2, 0), QStringLiteral("100.0%"));
    EXPECT_EQ(formatDebtProgress(5, 0, 1000), QStringLiteral("0.5%"));
    EXPECT_EQ(computeDebtProgressPermille(5, 0, 3), 1000);
    EXPECT_EQ(computeDebtProgressPermille(0, 0, 3), 0);

    EXPECT_TRUE(isDebtVisibleInBook({}, 1));
    EXPECT_FALSE(isDebtVisibleInBook({}, 2));
    EXPECT_TRUE(isDebtVisibleInBook({2, 3}, 3));
    EXPECT_FALSE(isDebtVisibleInBook({2, 3}, 1));
    EXPECT_TRUE(isDebtVisibleInBook({2}, std::nullopt));

    const auto overview = computeDebtOverview({{99, 0, 10000, 0, std::nullopt},
                                               {100, 0, 1400, 0, QString("USD")},
                                               {100, 1, 5000, 0, std::nullopt},
                                               {100, 2, 5000, 0, std::nullopt},
                                               {99, 0, 5000, 1, std::nullopt},
                                               {99, 0, -5, 0, std::nullopt},
                                               {99, 0, 1, 0, QString("JPY")}},
                                              ledger::RateTable::usable({{"USD", "0.14"}, {"JPY", "0"}}));
    EXPECT_EQ(overview.receivableMinor, 10000);
    EXPECT_EQ(overview.payableMinor, 10000);

    const auto metrics =
        computeDebtDetailMetrics(30000, QString("CNY"), 0, QStringLiteral(R"({"totalDebtMoney":"50000"})"), loanRates(),
                                 {plain(10, -700), plain(10, 300), plain(5, 50000)}, 0);
    EXPECT_TRUE(metrics.counted);
    EXPECT_EQ(metrics.totalPrincipalMinor, 50000);
    EXPECT_EQ(metrics.remainingMinor, 30000);
    EXPECT_EQ(metrics.repaidMinor, 20000);
    EXPECT_EQ(metrics.totalInterestMinor, 1000);
    EXPECT_EQ(metrics.progressPermille, 400);
    EXPECT_EQ(metrics.progressText, QStringLiteral("40.0%"));
    const auto settled = computeDebtDetailMetrics(30000, std::nullopt, 1, std::nullopt, loanRates(), {}, 2);
    EXPECT_FALSE(settled.counted);
    EXPECT_EQ(settled.remainingMinor, 0);
    EXPECT_EQ(settled.progressPermille, 1000);
}
