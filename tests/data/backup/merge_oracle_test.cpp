// The three-way merge against an oracle: two copies of one ledger diverge
// through the record engine (random expenses, incomes, transfers with fees,
// refunds and tag links on each side, from fixed seeds); where the merge
// succeeds, every merged balance equals that of a third copy into which the
// engine entered both sides' records, and the merged tables are healthy.
// A merge against an unchanged side gives the other side back.
#include "data/archive/snapshot_document.h"
#include "data/command/command.h"
#include "data/db/connection.h"
#include "data/ledger/ledger_service.h"
#include "domain/ledger/rate_table.h"
#include "domain/sync/merge/merge_consistency.h"
#include "domain/sync/merge/three_way_merge.h"
#include "domain/sync/sync_digest.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace zm::backup {
namespace {

using sync::SyncThreeWayMergeResult;

constexpr qint64 kDayMs = 86'400'000;
// Random operations lie 0 to 14 days and up to 999 seconds after this point, so the latest of
// them, even a refund one second after its expense, is still more than five days before the
// builder's clock.
constexpr qint64 kStart = test::kBuilderNow - 20 * kDayMs;

Json exportTables(db::Connection& conn)
{
    // One transaction around the export makes all tables come from the same state of the ledger.
    return conn.transaction([&] { return archive::snapshotJson(archive::exportAll22Tables(conn)); });
}

// One change the record engine makes on one side; replayed as it is on the
// oracle copy.
struct SideOp {
    // The kind decides which fields applyOp reads: account2 and fee count only for a transfer,
    // tags only for an expense or income, and origin only for a refund or remark. The tests fill
    // the struct by position, so the order of the fields must not change without them.
    enum Kind { expense, income, transfer, refund, remark } kind = expense;
    QString id;
    qint64 account = 0;
    qint64 account2 = 0;
    qint64 minor = 0;
    qint64 fee = 0;
    qint64 time = 0;
    QStringList tags;
    QString origin; // refund: the refunded record; remark: the edited one
    QString text; // remark: the new remark
};

// Accounts and tags are the ids the builder handed out for the base file. Each side starts as a
// copy of that file, so the same ids name the same rows there.
struct BaseLedger {
    std::vector<qint64> accounts;
    QStringList tags;
    qint64 expenseCategory = -1;
    std::vector<SideOp> records; // the base's own expenses
};

// Enters one operation through the engine. The ids come from the operation and not from the
// engine's own generator wherever they can be passed, so that a record entered on one side and
// again on the oracle copy has the same key in both.
void applyOp(test::LedgerBuilder& b, const BaseLedger& ledger, const SideOp& op)
{
    test::LedgerBuilder::RecordOptions options;
    options.id = op.id;
    options.tagIds = op.tags;
    switch (op.kind) {
    case SideOp::expense: b.expense(op.account, op.minor, op.time, options); break;
    case SideOp::income: b.income(op.account, op.minor, op.time, options); break;
    case SideOp::transfer: {
        // The fee record gets an id of its own: "<id>-fee".
        ledger::RecordDraft draft;
        draft.type = ledger::RecordType::transfer;
        draft.money = Money::minor(op.minor);
        draft.bookId = 1;
        draft.recordTime = op.time;
        draft.fromAssetId = op.account;
        draft.toAssetId = op.account2;
        // Without a fee the field is left unset instead of being set to zero.
        if (op.fee > 0)
            draft.fee = Money::minor(op.fee);
        // The list is shared because the generator lambda cannot change what it captures by value.
        // The first call yields the transfer's id and the second the fee's. A third call would
        // take from an empty list, which Qt does not allow.
        auto ids = std::make_shared<QStringList>(QStringList{op.id, op.id + QStringLiteral("-fee")});
        runCommandIn(b.connection(), b.now(), QStringLiteral("transfer-") + op.id,
                     ledger::LedgerService::createRecordCommand(draft, [ids] { return ids->takeFirst(); }));
        break;
    }
    // The refunded record must already be in this ledger, so the operations of a list have to be
    // applied in order.
    case SideOp::refund: b.refund(op.origin, op.account, op.minor, op.time); break;
    // The draft carries amount, time and account along with the remark. The operation must
    // therefore repeat the values of the edited record if only the remark is to differ.
    case SideOp::remark: {
        ledger::RecordDraft draft;
        draft.money = Money::minor(op.minor);
        draft.bookId = 1;
        draft.recordTime = op.time;
        draft.categoryId = ledger.expenseCategory;
        draft.assetId = op.account;
        draft.remark = op.text;
        runCommandIn(b.connection(), b.now(), QStringLiteral("edit-") + op.id,
                     ledger::LedgerService::updateRecordCommand(op.origin, draft));
        break;
    }
    }
}

// The random changes of one side; refunds only of that side's own expenses,
// so the two sides never change one record.
std::vector<SideOp> randomOps(std::mt19937& rng, const QString& prefix, const BaseLedger& ledger, int count)
{
    std::vector<SideOp> ops;
    // Indices and not pointers, because push_back may move the elements of ops.
    std::vector<size_t> ownExpenses;
    // Draws from 0 to n - 1. Each draw advances the shared generator, so adding, removing or
    // moving one changes every operation after it for a given seed. The distribution's algorithm
    // is left to the standard library, so another library may produce other operations from the
    // same seed.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int i = 0; i < count; ++i) {
        SideOp op;
        op.id = prefix + QString::number(i);
        op.account = ledger.accounts[size_t(pick(int(ledger.accounts.size())))];
        op.minor = 100 + pick(5000);
        op.time = kStart + qint64(pick(15)) * kDayMs + qint64(pick(1000)) * 1000;
        if (pick(3) == 0)
            op.tags << ledger.tags[pick(int(ledger.tags.size()))];
        // Of ten values, 0 to 3 give an expense, 4 and 5 an income, 6 and 7 a transfer, and 8 and
        // 9 a refund. While the side has no expense of its own to refund, 8 and 9 give an expense
        // too.
        const int kind = pick(10);
        if (kind < 4) {
            op.kind = SideOp::expense;
        } else if (kind < 6) {
            op.kind = SideOp::income;
        } else if (kind < 8) {
            op.kind = SideOp::transfer;
            // Draws again until the target differs from the source. This ends only because the
            // base has more than one account.
            do {
                op.account2 = ledger.accounts[size_t(pick(int(ledger.accounts.size())))];
            } while (op.account2 == op.account);
            // About half the transfers are free; the others cost 10 to 99 minor units.
            op.fee = pick(2) == 0 ? 0 : 10 + pick(90);
            // The tag was drawn before the kind was known. applyOp enters none for a transfer, so
            // the operation drops it.
            op.tags.clear();
        } else if (!ownExpenses.empty()) {
            const SideOp origin = ops[ownExpenses[size_t(pick(int(ownExpenses.size())))]];
            op.kind = SideOp::refund;
            op.origin = origin.id;
            // A quarter of the expense, rounded down: 2350 gives 587. The account stays the one
            // drawn above, so the money may come back to another account than the one that paid.
            op.minor = std::max<qint64>(1, origin.minor / 4);
            op.time = origin.time + 1000;
            op.tags.clear();
        } else {
            op.kind = SideOp::expense;
        }
        ops.push_back(op);
        // Tested on the final kind, so an expense that took the place of an impossible refund can
        // be refunded later as well.
        if (op.kind == SideOp::expense)
            ownExpenses.push_back(ops.size() - 1);
    }
    return ops;
}

// Keeps one base ledger as a file, as exported tables and as a list of ids. The file is written
// only in the constructor; side() works on copies, so one object serves any number of seeds with
// the same common ancestor.
class MergeOracle {
public:
    MergeOracle()
    {
        auto base = test::openLedgerFile(file("base.db"));
        test::LedgerBuilder b(*base);
        m_ledger.accounts = {b.account(QStringLiteral("现金"), 100000), b.account(QStringLiteral("银行卡"), 500000),
                             b.account(QStringLiteral("支付宝"), 20000)};
        m_ledger.tags = {b.tag(QStringLiteral("出差")), b.tag(QStringLiteral("聚餐"))};
        m_ledger.expenseCategory = b.firstCategory();
        // Four expenses of 1000 to 1003 minor units, one millisecond apart, on accounts 0, 1, 2
        // and 0. They lie a day before kStart, ahead of everything the sides enter.
        for (int i = 0; i < 4; ++i) {
            SideOp op{SideOp::expense,
                      QStringLiteral("base%1").arg(i),
                      m_ledger.accounts[size_t(i % 3)],
                      0,
                      1000 + i,
                      0,
                      kStart - kDayMs + i,
                      {},
                      {},
                      {}};
            applyOp(b, m_ledger, op);
            m_ledger.records.push_back(op);
        }
        m_base = exportTables(*base);
    }

    const BaseLedger& ledger() const { return m_ledger; }
    const Json& base() const { return m_base; }

    // A copy of the base with `ops` entered (several lists in turn).
    Json side(const QString& name, const std::vector<const std::vector<SideOp>*>& lists)
    {
        const QString path = file(name + QStringLiteral(".db"));
        // QFile::copy does not overwrite, and the seeds reuse the same names, so the copy of the
        // previous seed has to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(file("base.db"), path));
        auto conn = test::openLedgerFile(path);
        test::LedgerBuilder b(*conn);
        for (const auto* ops : lists)
            for (const SideOp& op : *ops)
                applyOp(b, m_ledger, op);
        return exportTables(*conn);
    }

private:
    QString file(const char* name) const { return m_dir.file(QString::fromLatin1(name)); }
    QString file(const QString& name) const { return m_dir.file(name); }

    test::TempDir m_dir;
    BaseLedger m_ledger;
    Json m_base;
};

SyncThreeWayMergeResult mergeOf(const Json& base, const Json& local, const Json& remote)
{
    // The merge takes the local changes as a ready diff against the base and then brings in the
    // remote tables. The clock is the builder's fixed one, so a run can be repeated with the same
    // input.
    const sync::BaseLocalDiffRepresentation diff = sync::buildBaseLocalDiffRepresentation({}, base, {}, local);
    return sync::tryThreeWayMergeSyncSnapshots(diff, local, test::kBuilderNow, {}, remote);
}

// Builds the rates from the tables under test. A currency whose rate is not a string, such as
// null, is entered with rate 1.
ledger::RateTable ratesOf(const Json& tables)
{
    std::vector<ledger::RateRow> rows;
    for (const Json& row : tables["currency"])
        rows.push_back({QString::fromStdString(row["code"].get<std::string>()),
                        row["rate_to_anchor"].is_string()
                            ? QString::fromStdString(row["rate_to_anchor"].get<std::string>())
                            : QStringLiteral("1")});
    return ledger::RateTable::usable(rows);
}

// Every table of `merged` holds the rows of `expected`, key for key.
void expectSameTables(const Json& merged, const Json& expected)
{
    for (const QString& table : sync::syncTableNames()) {
        SCOPED_TRACE(table.toStdString());
        const std::string name = table.toStdString();
        // The merged result must contain every synced table, since at() throws on a missing one.
        // The expected side may lack a table and then passes a null pointer.
        const Json* mergedRows = &merged.at(name);
        const Json* expectedRows = expected.contains(name) ? &expected.at(name) : nullptr;
        const sync::SyncRowIndex a = sync::indexTableRows(table, mergedRows);
        const sync::SyncRowIndex b = sync::indexTableRows(table, expectedRows);
        // Equal counts, together with each expected key being found below, rule out both missing
        // and surplus rows.
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [key, row] : b.entries()) {
            const Json* other = a.find(key);
            ASSERT_NE(other, nullptr) << sync::syncRowKeyText(key).toStdString();
            EXPECT_TRUE(sync::canonicalRowEqual(*row, *other)) << row->dump() << "\n" << other->dump();
        }
    }
}

// Matches accounts by id and compares only their balances, with equal counts so that no account is
// lost or added.
void expectBalancesOf(const SyncThreeWayMergeResult& result, const Json& oracle)
{
    const sync::SyncRowIndex expected = sync::indexTableRows(QStringLiteral("asset"), &oracle.at("asset"));
    const Json& merged = result.mergedTables()->at("asset");
    ASSERT_EQ(merged.size(), expected.size());
    for (const Json& row : merged) {
        const Json* want = expected.find(row["id"].get<qint64>());
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(sync::asMinor(row["balance_minor"]), sync::asMinor((*want)["balance_minor"]))
            << "account " << row["id"] << " " << row["name"];
    }
}

// Each issue becomes a failure of its own, so a broken merge shows all its problems in one run.
void expectHealthy(const Json& tables)
{
    const health::DataHealthReport report = sync::_runHealthCheckOnTables(tables, ratesOf(tables), test::kBuilderNow);
    for (const health::DataHealthIssue& issue : report.issues)
        ADD_FAILURE() << issue.signature().toStdString() << " " << issue.title.toStdString() << " "
                      << issue.detail.toStdString();
    EXPECT_TRUE(report.isHealthy());
}

TEST(MergeOracleTest, MergedBalancesEqualTheLedgerThatEnteredBothSides)
{
    MergeOracle oracle;
    int merged = 0;
    for (const unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: the same seed in this list)");
        // One generator feeds both sides, local first, so the remote operations also depend on how
        // many draws the local ones used.
        std::mt19937 rng(seed);
        // Prefix and seed keep the ids of the sides apart: operation 3 of seed 8 is "L8-3" here
        // and "R8-3" on the remote.
        const std::vector<SideOp> localOps = randomOps(rng, QStringLiteral("L%1-").arg(seed), oracle.ledger(), 12);
        const std::vector<SideOp> remoteOps = randomOps(rng, QStringLiteral("R%1-").arg(seed), oracle.ledger(), 12);
        const Json local = oracle.side(QStringLiteral("local"), {&localOps});
        const Json remote = oracle.side(QStringLiteral("remote"), {&remoteOps});
        const Json both = oracle.side(QStringLiteral("both"), {&localOps, &remoteOps});

        const SyncThreeWayMergeResult result = mergeOf(oracle.base(), local, remote);
        // A refusal is a permitted outcome for a single seed. It is printed and skipped, and only
        // the count after the loop limits how often it may happen.
        if (!result.merged()) {
            std::cout << "seed " << seed << " refused: " << result.reason()->toStdString() << "\n";
            continue;
        }
        ++merged;
        expectBalancesOf(result, both);
        expectHealthy(*result.mergedTables());

        // With the base itself as remote there is nothing to bring in, so the result must be the
        // local tables and the deltas must be empty.
        const SyncThreeWayMergeResult keepLocal = mergeOf(oracle.base(), local, oracle.base());
        ASSERT_TRUE(keepLocal.merged()) << keepLocal.reason()->toStdString();
        expectSameTables(*keepLocal.mergedTables(), local);
        EXPECT_TRUE(keepLocal.tableDeltas()->empty());
        const SyncThreeWayMergeResult takeRemote = mergeOf(oracle.base(), oracle.base(), remote);
        ASSERT_TRUE(takeRemote.merged()) << takeRemote.reason()->toStdString();
        expectSameTables(*takeRemote.mergedTables(), remote);
    }
    // Of the six seeds at most two may be refused; without this the test could pass with nothing
    // merged.
    EXPECT_GE(merged, 4) << "most seeds change different records and must merge";
}

TEST(MergeOracleTest, ExpenseWithATagAgainstAnIncomeAndARemarkEdit)
{
    MergeOracle oracle;
    const BaseLedger& ledger = oracle.ledger();
    const std::vector<SideOp> a{{SideOp::expense,
                                 QStringLiteral("a-expense"),
                                 ledger.accounts[0],
                                 0,
                                 2350,
                                 0,
                                 kStart,
                                 {ledger.tags[0]},
                                 {},
                                 {}}};
    // The base expense of 1001 minor units on account 1. The income below uses the same account,
    // so the remote changes account 1 while the local expense changes account 0.
    const SideOp& edited = ledger.records[1];
    const std::vector<SideOp> b{
        {SideOp::income, QStringLiteral("b-income"), ledger.accounts[1], 0, 88800, 0, kStart + 1000, {}, {}, {}},
        {SideOp::remark,
         QStringLiteral("b-edit"),
         edited.account,
         0,
         edited.minor,
         0,
         edited.time,
         {},
         edited.id,
         QStringLiteral("改过的备注")}};
    const Json local = oracle.side(QStringLiteral("a"), {&a});
    const Json remote = oracle.side(QStringLiteral("b"), {&b});
    const Json both = oracle.side(QStringLiteral("c"), {&a, &b});
    const SyncThreeWayMergeResult result = mergeOf(oracle.base(), local, remote);
    ASSERT_TRUE(result.merged()) << result.reason()->toStdString();
    expectBalancesOf(result, both);
    expectHealthy(*result.mergedTables());
    const sync::SyncRowIndex records =
        sync::indexTableRows(QStringLiteral("record"), &result.mergedTables()->at("record"));
    EXPECT_EQ((*records.find(edited.id))["remark"], "改过的备注");
    // The base expenses carry no tags, so the only link is the one from the local expense.
    EXPECT_EQ(result.mergedTables()->at("tag_record").size(), 1u);
    for (const auto& [table, delta] : *result.tableDeltas())
        std::cout << "delta " << table.toStdString() << ": " << delta.upserts.size() << " upserts, "
                  << delta.deleteKeys.size() << " deletes\n";
}

} // namespace
} // namespace zm::backup
