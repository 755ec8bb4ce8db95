// The import pipeline against the bare work it wraps, in one process: the
// CSV export of the generated 100,000-record ledger re-imported into a fresh
// profile with automatic accounts. commitImport against prepared INSERTs of
// the same record and tag-link rows in one transaction through the SQLite C
// API (target 3x, 5 s); previewImport against the codecs' decode of the same
// bytes (2x, 1.5 s); undoBatch of that batch against the bare DELETEs of its
// records and tag links plus one balance UPDATE per account (2x, 3 s). Every
// pass starts from its own copy of the file, made before the clock starts.
#include "import_bench_support.h"

#include "core/failure.h"
#include "data/db/database.h"
#include "data/import/csv_excel_service.h"
#include "domain/import/import_intake.h"

#include <QFile>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

using namespace zm;
using bench::copyOf;
using bench::freshProfileFile;
using bench::openAwake;

// Built on the first call and then shared by the benchmarks below, so the commit passes on both
// sides work from identical rows. Callers ask for it before they start timing, which keeps the
// cost of this first analysis out of their figures.
const imports::CsvImportPreview& preview()
{
    static const imports::CsvImportPreview p = [] {
        auto database = db::openDatabaseFile(copyOf(freshProfileFile(), false));
        imports::CsvExcelService service(database);
        imports::CsvImportPreview out = bench::block(
            service.previewImport(true, bench::generatedLedgerExport(), QStringLiteral("export.csv"), std::nullopt));
        // The result is held by value in `out`, so the database can be closed before it is
        // returned.
        bench::block(database->close());
        return out;
    }();
    return p;
}

// Number of records a commit of the preview should leave: one per valid row and a second one for a
// row with a fee. Three rows with fees 0, 50 and 0 give 3 + 1 = 4. The loop in bareInsert splits
// rows by the same test, so the two must change together.
size_t rowsOf(const imports::CsvImportPreview& p)
{
    size_t rows = size_t(p.analysis.validRows.size());
    for (const imports::ValidImportRow& r : p.analysis.validRows)
        rows += r.feeMinor > 0 ? 1 : 0;
    return rows;
}

// Runs a query that must return at least one row and name its value `n`, as an aggregate with an
// alias does; front() relies on that row. A value that does not read as an integer counts as 0.
qint64 count(const std::shared_ptr<db::AppDatabase>& database, const QString& sql)
{
    return bench::block(
        database->read([sql](db::Connection& c) { return c.select(sql).front().intValue(u"n").value_or(0); }));
}

// The outer lambda prepares a pass and returns the closure that is timed. Both capture `database`
// by reference, so the pointer has to live out here, beyond a single pass.
void commitOurs(benchmark::State& st)
{
    const size_t expected = rowsOf(preview());
    std::shared_ptr<db::AppDatabase> database;
    bench::timeBestOfPrepared(
        st,
        [&]() -> std::function<size_t()> {
            // Null on the first pass; later it still holds the previous pass's database, which is
            // closed before the pointer is replaced.
            if (database)
                bench::block(database->close());
            database = openAwake(copyOf(freshProfileFile()));
            return [&]() -> size_t {
                imports::CsvExcelService service(database);
                try {
                    // The id is new for each pass, while the preview was already built when
                    // `expected` was computed, so here it is only looked up.
                    bench::block(service.commitImport(true, QUuid::createUuid().toString(), preview(), true, 1));
                } catch (const Failure& f) {
                    const QByteArray message = f.message().toUtf8();
                    std::fprintf(stderr, "commit refused: %s\n", message.constData());
                    // The 0 returned after this cannot pass for a completed import, as `expected`
                    // is above 0 for a preview with valid rows.
                    st.SkipWithError(message.constData());
                    return 0;
                }
                // Counts what is in the table instead of trusting the commit's own result. It
                // equals `expected` only if the profile held no records beforehand.
                return size_t(count(database, QStringLiteral("SELECT COUNT(*) AS n FROM record")));
            };
        },
        expected);
    bench::block(database->close());
}

// The same rows through prepared INSERTs in one transaction.
size_t bareInsert(sqlite3* raw, const imports::CsvImportPreview& p)
{
    // Takes the write lock at once and groups all the inserts; without it each INSERT would be
    // committed on its own and the baseline would measure those commits.
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* record = nullptr;
    // ?5 fills both record_time and create_date. The category and account columns are fixed at -1,
    // so no lookup is part of this baseline.
    sqlite3_prepare_v2(
        raw,
        "INSERT INTO record (record_id, type, sub_type, money_minor, remark, record_time, record_cat_id, "
        "asset_id, from_asset_id, to_asset_id, account_book_id, platform_id, create_date) VALUES "
        "(?1, ?2, -1, ?3, ?4, ?5, -1, -1, -1, -1, 1, 1, ?5)",
        -1, &record, nullptr);
    sqlite3_stmt* link = nullptr;
    // OR IGNORE passes over a link that would break a uniqueness constraint, so the other links of
    // the record still go in.
    sqlite3_prepare_v2(raw, "INSERT OR IGNORE INTO tag_record (tag_id, record_id) VALUES (?1, ?2)", -1, &link, nullptr);
    size_t rows = 0;
    auto insert = [&](const QByteArray& id, int type, qint64 money, const QByteArray& remark, qint64 time,
                      const QStringList& tags) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind, so the caller's buffers
        // need not outlive the call.
        sqlite3_bind_text(record, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(record, 2, type);
        sqlite3_bind_int64(record, 3, money);
        sqlite3_bind_text(record, 4, remark.constData(), int(remark.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(record, 5, time);
        sqlite3_step(record);
        // A statement must be reset before it can be bound again. Old bindings survive the reset,
        // but all five are overwritten on the next call.
        sqlite3_reset(record);
        for (const QString& tag : tags) {
            const QByteArray t = tag.toUtf8();
            sqlite3_bind_text(link, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(link, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
        ++rows;
    };
    for (const imports::ValidImportRow& r : p.analysis.validRows) {
        const QByteArray remark = r.remark.toUtf8();
        // An amount that int64Of cannot give as a 64-bit integer is written as 0.
        const qint64 money = int64Of(r.amountMinor).value_or(0);
        insert(QUuid::createUuid().toByteArray(QUuid::WithoutBraces), int(r.type), money, remark, r.recordTime, r.tags);
        // The fee becomes a record of its own with type 12, the same remark and tags, and a time
        // one unit later. A row at time 1000 with a fee of 50 yields records at 1000 and 1001.
        if (r.feeMinor > 0)
            insert(QUuid::createUuid().toByteArray(QUuid::WithoutBraces), 12, int64Of(r.feeMinor).value_or(0), remark,
                   r.recordTime + 1, r.tags);
    }
    // Both statements must be finalized before the caller's sqlite3_close, which refuses to close
    // a connection that still has prepared statements.
    sqlite3_finalize(record);
    sqlite3_finalize(link);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    return rows;
}

void commitBaseline(benchmark::State& st)
{
    const size_t expected = rowsOf(preview());
    sqlite3* raw = nullptr;
    bench::timeBestOfPrepared(
        st,
        [&]() -> std::function<size_t()> {
            if (raw)
                sqlite3_close(raw);
            sqlite3_open(QFile::encodeName(copyOf(freshProfileFile())).constData(), &raw);
            // synchronous belongs to the connection and not to the file, so it has to be set again
            // after every open.
            sqlite3_exec(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
            return [&] { return bareInsert(raw, preview()); };
        },
        expected);
    sqlite3_close(raw);
}

// All passes use one open database and one service, with no new copy in between, so the expected
// count holds only as long as a preview does not alter what the next one finds.
void previewOurs(benchmark::State& st)
{
    auto database = openAwake(copyOf(freshProfileFile(), false));
    imports::CsvExcelService service(database);
    const size_t expected = size_t(preview().analysis.validRows.size());
    bench::timeBestOf(
        st,
        [&] {
            return size_t(bench::block(service.previewImport(true, bench::generatedLedgerExport(),
                                                             QStringLiteral("export.csv"), std::nullopt))
                              .analysis.validRows.size());
        },
        expected);
    bench::block(database->close());
}

void previewBaseline(benchmark::State& st)
{
    const size_t expected = size_t(preview().analysis.validRows.size());
    bench::timeBestOf(
        st,
        [&] {
            const imports::DecodedCsvText text = imports::decodeSmartText(bench::generatedLedgerExport());
            // The header line is parsed as a row too, hence the - 1: four parsed rows stand for
            // three records. The result matches `expected` only when every data row of the export
            // is valid.
            return size_t(imports::parseDelimitedTable(text.text, imports::detectCsvDelimiter(text.text)).size() - 1);
        },
        expected);
}

// A fresh profile with the export committed as batch 1, closed.
const QString& committedFile()
{
    static const QString path = [] {
        const QString p = copyOf(freshProfileFile(), false);
        auto database = openAwake(p);
        imports::CsvExcelService service(database);
        bench::block(service.commitImport(true, QStringLiteral("bench-commit"), preview(), true, 1));
        // Closed before the path is handed out, so the undo passes do not copy a file this
        // function still has open.
        bench::block(database->close());
        return p;
    }();
    return path;
}

// committedFile() is first called while a pass is being prepared, so the import it performs once
// is not timed as part of the undo.
void undoOurs(benchmark::State& st)
{
    std::shared_ptr<db::AppDatabase> database;
    bench::timeBestOfPrepared(
        st,
        [&]() -> std::function<size_t()> {
            if (database)
                bench::block(database->close());
            database = openAwake(copyOf(committedFile()));
            return [&] {
                imports::CsvExcelService service(database);
                bench::block(service.undoBatch(1, QUuid::createUuid().toString()));
                // Yields 1 when no record is left and 0 otherwise. This works as a check because
                // the file's records all come from batch 1.
                return size_t(count(database, QStringLiteral("SELECT COUNT(*) AS n FROM record")) == 0);
            };
        },
        1);
    bench::block(database->close());
}

void undoBaseline(benchmark::State& st)
{
    sqlite3* raw = nullptr;
    bench::timeBestOfPrepared(
        st,
        [&]() -> std::function<size_t()> {
            if (raw)
                sqlite3_close(raw);
            sqlite3_open(QFile::encodeName(copyOf(committedFile())).constData(), &raw);
            sqlite3_exec(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
            return [&] {
                sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                // The links go first because the subquery finds them through the record table;
                // with the records already deleted it would select nothing and the links would
                // stay behind.
                sqlite3_exec(raw,
                             "DELETE FROM tag_record WHERE record_id IN (SELECT record_id FROM record WHERE "
                             "platform_id = 1); DELETE FROM record WHERE platform_id = 1;",
                             nullptr, nullptr, nullptr);
                sqlite3_stmt* update = nullptr;
                sqlite3_prepare_v2(raw, "UPDATE asset SET balance_minor = 0 WHERE id = ?1", -1, &update, nullptr);
                sqlite3_stmt* ids = nullptr;
                sqlite3_prepare_v2(raw, "SELECT id FROM asset", -1, &ids, nullptr);
                // The scan and the update run on the same table, but each update touches only the
                // balance of the row the scan stands on and leaves its id alone.
                while (sqlite3_step(ids) == SQLITE_ROW) {
                    sqlite3_bind_int64(update, 1, sqlite3_column_int64(ids, 0));
                    sqlite3_step(update);
                    sqlite3_reset(update);
                }
                sqlite3_finalize(ids);
                sqlite3_finalize(update);
                sqlite3_exec(raw, "DELETE FROM import_platform WHERE id = 1; COMMIT", nullptr, nullptr, nullptr);
                sqlite3_stmt* left = nullptr;
                sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM record", -1, &left, nullptr);
                // An aggregate without GROUP BY returns exactly one row, so a single step is
                // enough.
                sqlite3_step(left);
                const bool empty = sqlite3_column_int64(left, 0) == 0;
                sqlite3_finalize(left);
                return size_t(empty);
            };
        },
        1);
    sqlite3_close(raw);
}

} // namespace

// UseManualTime reports the time the benchmark body hands over, so the preparation of files and
// databases does not count. The part of the name before the slash pairs each measurement with its
// baseline.
BENCHMARK(previewOurs)->Name("preview/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(previewBaseline)->Name("preview/baseline")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(commitOurs)->Name("commit/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(commitBaseline)->Name("commit/baseline")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(undoOurs)->Name("undo/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(undoBaseline)->Name("undo/baseline")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

ZM_BENCH_MAIN()
