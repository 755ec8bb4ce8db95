// The batch edit of 1,000 records on a copy of the generated 100,000-record
// ledger: the newest 1,000 plain expenses of book 1 (no instalment, link,
// period, import or side data) move to another expense category of the book.
//  - batchEdit/ours: BatchRecordService::batchEdit, from the call until it
//    returns: the command with its journal row, every record read, checked by
//    the ledger's row rules and locks, rewritten through the edit door and
//    told to the owners, in one transaction;
//  - batchEdit/baseline: the same records read and their category set by
//    bare statements in one transaction on a raw handle with the writer's
//    settings.
// Every pass works on a fresh copy; each iteration reports the best of three
// passes (the machine is shared). Target: the ratio stays where it was
// before the edits went through the door (≤ 1.1× of that ratio).
#include "bench_support.h"
#include "ledger_copies.h"

#include "bench_async.h"
#include "data/batch/batch_record_service.h"
#include "data/db/connection.h"

#include <QUuid>

#include <chrono>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

using namespace zm;

constexpr int kRecords = 1000;

struct Fixture {
    QString path;
    QStringList recordIds;
    qint64 target = -1;
};

// Built once: the records to edit and the category they move to.
const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture out;
        out.path = bench::generatedLedgerCopy(QStringLiteral("batch_edit.sqlite"));
        auto database = db::openDatabaseFile(out.path);
        std::tie(out.recordIds, out.target) = bench::block(database->read([](db::Connection& c) {
            QStringList ids = bench::newestPlainExpenses(c, kRecords);
            const qint64 target = bench::otherExpenseCategory(c, ids.value(0));
            return std::pair{std::move(ids), target};
        }));
        bench::closeAndFoldWal(database, out.path);
        if (out.recordIds.size() != kRecords || out.target < 0)
            throw std::runtime_error("the generated ledger lacks the records or the category to edit");
        return out;
    }();
    return f;
}

void batchEditOurs(benchmark::State& state)
{
    const Fixture& f = fixture();
    bench::timeBestOfFresh(state, [&] {
        bench::LedgerCopy copy{f.path, QStringLiteral("ours.sqlite")};
        auto database = bench::openWarm(copy.path);
        bench::block(database->write([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
        batch::BatchRecordService service(database);
        batch::BatchEditPatch patch;
        patch.categoryId = f.target;
        const QString commandId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto start = std::chrono::steady_clock::now();
        const batch::BatchEditResult result = bench::block(service.batchEdit(commandId, f.recordIds, patch));
        const double seconds = bench::secondsSince(start);
        bench::blockVoid(database->close());
        if (result.updatedRecordCount != kRecords)
            state.SkipWithError("the batch edit changed another number of records");
        return seconds;
    });
}

void batchEditBaseline(benchmark::State& state)
{
    const Fixture& f = fixture();
    bench::timeBestOfFresh(state, [&] {
        bench::LedgerCopy copy{f.path, QStringLiteral("baseline.sqlite")};
        double seconds = 0;
        {
            bench::RawHandle handle(copy.path, false);
            sqlite3_stmt* read = handle.prepare("SELECT * FROM record WHERE record_id = ?1");
            sqlite3_stmt* write = handle.prepare("UPDATE record SET record_cat_id = ?2 WHERE record_id = ?1");
            int changed = 0;
            const auto start = std::chrono::steady_clock::now();
            sqlite3_exec(handle.raw, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
            for (const QString& id : f.recordIds) {
                const QByteArray key = id.toUtf8();
                sqlite3_bind_text(read, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(read) == SQLITE_ROW) {}
                sqlite3_reset(read);
                sqlite3_bind_text(write, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(write, 2, f.target);
                sqlite3_step(write);
                changed += sqlite3_changes(handle.raw);
                sqlite3_reset(write);
            }
            sqlite3_exec(handle.raw, "COMMIT;", nullptr, nullptr, nullptr);
            seconds = bench::secondsSince(start);
            if (changed != kRecords)
                state.SkipWithError("the bare statements changed another number of records");
        }
        return seconds;
    });
}

} // namespace

BENCHMARK(batchEditOurs)->Name("batchEdit/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(batchEditBaseline)->Name("batchEdit/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

ZM_BENCH_MAIN()
