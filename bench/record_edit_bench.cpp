// The ledger's edit door against the statements the record edits ran before
// they went through it, each on a fresh copy of the generated 100,000-record
// ledger, through the same database writer in one write unit, in one run:
//  - batchEdit: the newest 1,000 plain expenses of book 1 move to another
//    expense category of the book. ours: every record read
//    (ledger::liveRecord) and the edits passed to ledger::editRecords with
//    the batch edit's lock action and use counting, as the batch service
//    does; baseline: the same records read, their locks checked from one
//    read of their facts, and each written with the batch edit's former
//    column update (time, category, accounts, book and flags of the record).
//  - recategorize: 10,000 records of one category of book 1 move to another
//    category of the book, as the category transfer moves them. ours:
//    ledger::recategorizeRecords (the target's check, the owners told);
//    baseline: the transfer's former single UPDATE statement.
// Each iteration reports the best of three passes (the machine is shared).
// Target: each ratio ≤ 1.1 (the door costs the edits no more than a tenth).
#include "bench_support.h"
#include "ledger_copies.h"

#include "bench_async.h"
#include "data/db/connection.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_edit.h"
#include "data/ledger/record_facts.h"
#include "domain/ledger/record_lock.h"

#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

using namespace zm;

constexpr int kBatchRecords = 1000;
constexpr int kTransferRecords = 10000;
constexpr qint64 kBook = 1;

struct Fixture {
    QString path;
    QStringList batchIds; // the batch edit's records
    qint64 batchTarget = -1; // the category they move to
    qint64 transferSource = -1; // holds kTransferRecords records
    qint64 transferTarget = -1;
};

qint64 firstInteger(db::Connection& c, const QString& sql, const db::SqlArgs& args = {})
{
    qint64 out = -1;
    c.forEachRow(sql, args, [&out](const db::RowCursor& row) { out = row.integer(0); });
    return out;
}

// Built once: the batch's records and target, and a category that holds
// kTransferRecords records (older expenses of the book moved into it by a
// bare statement) with another category to move them to.
const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture out;
        out.path = bench::generatedLedgerCopy(QStringLiteral("record_edit.sqlite"));
        auto database = db::openDatabaseFile(out.path);
        out.batchIds = bench::block(
            database->read([](db::Connection& c) { return bench::newestPlainExpenses(c, kBatchRecords); }));
        const QString first = out.batchIds.value(0);
        const auto categories = bench::block(database->write([first](db::Connection& c) {
            const qint64 batchTarget = bench::otherExpenseCategory(c, first, 0);
            const qint64 source = bench::otherExpenseCategory(c, first, 1);
            const qint64 target = bench::otherExpenseCategory(c, first, 2);
            const qint64 aside = bench::otherExpenseCategory(c, first, 3);
            // The transfer's records: the source's own records go aside to a
            // fourth category, then the oldest expenses of the book (away
            // from the batch's newest ones) move into it.
            c.execute(QStringLiteral("UPDATE record SET record_cat_id = ?1 WHERE record_cat_id = ?2"), {aside, source});
            c.execute(QStringLiteral("UPDATE record SET record_cat_id = ?1 WHERE record_id IN (SELECT record_id "
                                     "FROM record WHERE type = 0 AND account_book_id = 1 "
                                     "ORDER BY record_time, record_id LIMIT %1)")
                          .arg(kTransferRecords),
                      {source});
            const qint64 held =
                firstInteger(c, QStringLiteral("SELECT COUNT(*) FROM record WHERE record_cat_id = ?1"), {source});
            return std::vector<qint64>{batchTarget, source, target, held};
        }));
        out.batchTarget = categories[0];
        out.transferSource = categories[1];
        out.transferTarget = categories[2];
        bench::closeAndFoldWal(database, out.path);
        if (out.batchIds.size() != kBatchRecords || out.batchTarget < 0 || out.transferSource < 0
            || out.transferTarget < 0 || categories[3] != kTransferRecords)
            throw std::runtime_error("the generated ledger lacks the records or the categories to edit");
        return out;
    }();
    return f;
}

// One pass: a fresh copy, the writer opened, then `unit` timed as one write
// unit; returns its seconds. `unit` returns the number of records it
// changed, which must be `expected`.
template <typename Unit>
double timedWrite(benchmark::State& state, const QString& name, qint64 expected, Unit unit)
{
    bench::LedgerCopy copy{fixture().path, name};
    auto database = bench::openWarm(copy.path);
    bench::block(database->write([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    const auto start = std::chrono::steady_clock::now();
    const qint64 changed = bench::block(database->write(unit));
    const double seconds = bench::secondsSince(start);
    bench::blockVoid(database->close());
    if (changed != expected)
        state.SkipWithError("the pass changed another number of records");
    return seconds;
}

std::vector<db::LedgerRecord> storedRows(db::Connection& c, const QStringList& ids)
{
    std::vector<db::LedgerRecord> rows;
    rows.reserve(size_t(ids.size()));
    for (const QString& id : ids)
        rows.push_back(ledger::liveRecord(c, id));
    return rows;
}

void batchEditOurs(benchmark::State& state)
{
    const Fixture& f = fixture();
    bench::timeBestOfFresh(state, [&] {
        return timedWrite(
            state, QStringLiteral("batch-ours.sqlite"), kBatchRecords,
            [ids = f.batchIds, target = f.batchTarget](db::Connection& c) {
                std::vector<ledger::EditedRecord> edits;
                edits.reserve(size_t(ids.size()));
                for (db::LedgerRecord& row : storedRows(c, ids))
                    edits.push_back(ledger::EditedRecord{std::move(row), ledger::RecordEdit{.categoryId = target},
                                                         ledger::RecordAction::batchEdit});
                ledger::editRecords(c, edits, ledger::RecordEditOptions{ledger::RecordWriter{QString(), 0}, true});
                return qint64(edits.size());
            });
    });
}

void batchEditBaseline(benchmark::State& state)
{
    const Fixture& f = fixture();
    bench::timeBestOfFresh(state, [&] {
        return timedWrite(state, QStringLiteral("batch-baseline.sqlite"), kBatchRecords,
                          [ids = f.batchIds, target = f.batchTarget](db::Connection& c) {
                              const std::vector<db::LedgerRecord> rows = storedRows(c, ids);
                              const std::vector<ledger::RecordFacts> facts = ledger::readRecordFacts(c, rows);
                              for (const ledger::RecordFacts& fact : facts)
                                  ledger::checkAllowed(ledger::locksOf(fact), ledger::RecordAction::batchEdit);
                              qint64 changed = 0;
                              for (const db::LedgerRecord& row : rows) {
                                  c.update(db::RecordsTable(),
                                           db::RecordsCompanion{.recordTime = row.recordTime,
                                                                .recordCatId = target,
                                                                .assetId = row.assetId,
                                                                .fromAssetId = row.fromAssetId,
                                                                .accountBookId = row.accountBookId,
                                                                .excludeBudget = row.excludeBudget,
                                                                .excludeExIn = row.excludeExIn},
                                           QStringLiteral("record_id = ?"), {row.recordId});
                                  ++changed;
                              }
                              return changed;
                          });
    });
}

void recategorizeOurs(benchmark::State& state)
{
    const Fixture& f = fixture();
    bench::timeBestOfFresh(state, [&] {
        return timedWrite(state, QStringLiteral("recategorize-ours.sqlite"), kTransferRecords,
                          [source = f.transferSource, target = f.transferTarget](db::Connection& c) {
                              return ledger::recategorizeRecords(c, kBook, {source}, target);
                          });
    });
}

void recategorizeBaseline(benchmark::State& state)
{
    const Fixture& f = fixture();
    bench::timeBestOfFresh(state, [&] {
        return timedWrite(state, QStringLiteral("recategorize-baseline.sqlite"), kTransferRecords,
                          [source = f.transferSource, target = f.transferTarget](db::Connection& c) {
                              return c.execute(QStringLiteral("UPDATE record SET record_cat_id = ?1 "
                                                              "WHERE +account_book_id = ?2 AND record_cat_id IN (%1)")
                                                   .arg(source),
                                               {target, kBook});
                          });
    });
}

} // namespace

BENCHMARK(batchEditOurs)->Name("batchEdit/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(batchEditBaseline)->Name("batchEdit/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(recategorizeOurs)->Name("recategorize/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(recategorizeBaseline)
    ->Name("recategorize/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

ZM_BENCH_MAIN()
