// The shared ledger generator: exact size, same rows from the same seed, and
// balances that agree with the records it wrote.
#include "data/ledger/ledger_fixture.h"
#include "data/ledger/ledger_generator.h"

namespace zm::test {
namespace {

using LedgerGeneratorTest = LedgerFixture;

QStringList recordDump(const QString& path)
{
    db::Connection c(path, nullptr, nullptr);
    QStringList rows;
    for (const auto& r : c.selectRows(db::RecordsTable(), QStringLiteral("ORDER BY record_id")))
        rows << r.toString();
    for (const auto& a : c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY id")))
        rows << a.toString();
    return rows;
}

TEST_F(LedgerGeneratorTest, WritesTheRequestedRecordsWithConsistentBalances)
{
    const auto result = ledger::generateLedger(conn, ledger::LedgerGeneratorOptions{.records = 800, .years = 2, .books = 2});
    EXPECT_EQ(result.records, 800);
    EXPECT_EQ(result.accounts, 50);
    EXPECT_EQ(result.books, 2);
    EXPECT_EQ(storedBalances(), recomputedBalances());
    for (int type : {RecordType::expense, RecordType::income, RecordType::transfer, RecordType::fee,
                     RecordType::reimbursableExpense, RecordType::installmentPrincipal})
        EXPECT_FALSE(recordsOfType(type).empty()) << type;
    // Every fee record belongs to a transfer; every refund names a parent that lists it.
    for (const auto& fee : recordsOfType(RecordType::fee))
        EXPECT_EQ(record(RecordRelations::parse(fee.relInfo).transferFee()->tfobid)->type, RecordType::transfer);
    const auto refunds = conn.selectRows(db::RecordsTable(), QStringLiteral("WHERE money_minor < 0"));
    ASSERT_FALSE(refunds.empty());
    for (const auto& refund : refunds) {
        const auto parent = record(*RecordRelations::parse(refund.relInfo).refunds()->originId);
        ASSERT_TRUE(parent);
        EXPECT_TRUE(ledger::childIds(RecordRelations::parse(parent->relInfo)).contains(refund.recordId));
    }
}

TEST_F(LedgerGeneratorTest, SameSeedGivesTheSameFile)
{
    const QString a = dir.file(QStringLiteral("a.sqlite"));
    const QString b = dir.file(QStringLiteral("b.sqlite"));
    ledger::generateLedgerFile(a, ledger::LedgerGeneratorOptions{.records = 300});
    ledger::generateLedgerFile(b, ledger::LedgerGeneratorOptions{.records = 300});
    EXPECT_EQ(recordDump(a), recordDump(b));
    ledger::generateLedgerFile(b, ledger::LedgerGeneratorOptions{.records = 300, .seed = 7});
    EXPECT_NE(recordDump(a), recordDump(b));
}

} // namespace
} // namespace zm::test
