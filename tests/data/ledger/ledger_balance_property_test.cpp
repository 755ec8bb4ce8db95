// Property: after any sequence of saves, edits and deletions of every record
// type the ledger writes, each account's stored balance equals its initial
// amount plus the balance effects of the records that exist.
#include "data/ledger/ledger_fixture.h"

#include <random>

namespace zm::test {
using namespace zm::ledger;
namespace {

// Draws random drafts from a seeded generator and applies them as saves, edits and deletions,
// comparing stored with recomputed balances after each step. The accounts list must be filled
// before randomDraft() is called, because it picks from it.
class LedgerBalanceProperty : public LedgerFixture {
protected:
    RecordDraft randomDraft(std::mt19937& rng)
    {
        // Gives 0 to n - 1, so pick(2) is a coin toss and !pick(4) holds one time in four.
        auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        auto amount = [&] { return qint64(std::uniform_int_distribution<int>(0, 200000)(rng)); };
        const qint64 account = accounts[pick(int(accounts.size()))];
        const qint64 other = accounts[pick(int(accounts.size()))];
        static const int types[] = {
            recordTypeCode(RecordType::expense),       recordTypeCode(RecordType::income),
            recordTypeCode(RecordType::transfer),      recordTypeCode(RecordType::reimbursableExpense),
            recordTypeCode(RecordType::advanceIncome), recordTypeCode(RecordType::advanceExpense)};
        RecordDraft d = expense(amount(), account);
        d.type = recordTypeOf(types[pick(6)]);
        // The LL suffix is needed: 999 * 3600000 is about 3.6 billion, which does not fit in a
        // 32-bit int.
        d.recordTime = kNow + pick(1000) * 3600000LL;
        switch (d.type) {
        case RecordType::income:
        case RecordType::advanceIncome: d.categoryId = incomeCat; break;
        case RecordType::transfer:
            // A transfer keeps its accounts in the from and to fields, so the one set by expense()
            // has to be cleared.
            d.assetId = kNoAccount;
            d.fromAssetId = account;
            d.toAssetId = other;
            if (pick(2))
                d.fee = Money::minor(amount() / 100);
            d.feeFromTarget = pick(2);
            if (!pick(4))
                d.discount = Money::minor(amount() / 50);
            break;
        case RecordType::reimbursableExpense:
            if (pick(2)) {
                d.fromAssetId = account;
                d.assetId = other;
            }
            break;
        default: break;
        }
        if (d.type == RecordType::expense && !pick(4))
            d.discount = Money::minor(amount() / 50);
        // One in three of the other drafts loses its account. A reimbursable expense with two
        // accounts then keeps only fromAssetId, which is a further combination to cover.
        if (pick(3) == 0 && d.type != RecordType::transfer)
            d.assetId = kNoAccount;
        return d;
    }

    std::vector<qint64> accounts;
};

TEST_F(LedgerBalanceProperty, BalancesEqualTheEffectsOfTheStoredRecords)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.1388"));
    addCurrency(QStringLiteral("JPY"), QStringLiteral("21.05"));
    accounts = {addAccount(QStringLiteral("现金"), 50000), addAccount(QStringLiteral("银行卡"), 1000000),
                addAccount(QStringLiteral("美元卡"), 20000, QStringLiteral("USD")),
                addAccount(QStringLiteral("日元"), 0, QStringLiteral("JPY")),
                addAccount(QStringLiteral("信用卡"), -30000, std::nullopt, 6)};
    // The fixed seed makes a failing step repeatable with the same standard library. The
    // distributions may draw other values on another one.
    std::mt19937 rng(20240611);
    int saved = 0, edited = 0, deleted = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Without a fixed order the same random index could pick a different record on the next
        // run.
        const auto ids = conn.select(QStringLiteral("SELECT record_id, type FROM record ORDER BY rowid"));
        const int op = ids.empty() ? 0 : int(rng() % 3);
        try {
            if (op == 0) {
                save(randomDraft(rng));
                ++saved;
            } else {
                const auto& row = ids[rng() % ids.size()];
                const QString id = row.textValue(u"record_id").value();
                // Fee records are not edited on their own. An edit that lands on one falls through
                // to the deletion below.
                if (op == 1 && row.intValue(u"type") != recordTypeCode(RecordType::fee)) {
                    save(randomDraft(rng), id);
                    ++edited;
                } else {
                    remove(id);
                    ++deleted;
                }
            }
        } catch (const Failure&) {
            // A refused command leaves the ledger as it was: checked below.
        }
        // Checked after refused commands too, so a refusal that left half its changes behind would
        // show up at its own step.
        ASSERT_EQ(storedBalances(), recomputedBalances());
    }
    // Counters rise only after a command succeeds, so these limits keep the test from passing when
    // nearly everything was refused.
    EXPECT_GT(saved, 50);
    EXPECT_GT(edited, 50);
    EXPECT_GT(deleted, 50);
    EXPECT_GT(count(QStringLiteral("record")), 0);
    // Every fee record still belongs to a transfer that names it.
    for (const auto& fee : recordsOfType(recordTypeCode(RecordType::fee))) {
        const auto transfer = record(RecordRelations::parse(fee.relInfo).transferFee()->tfobid);
        // Stops here if the transfer is missing, since the next line dereferences it.
        ASSERT_TRUE(transfer);
        EXPECT_EQ(recordTypeOf(transfer->type), RecordType::transfer);
    }
}

} // namespace
} // namespace zm::test
