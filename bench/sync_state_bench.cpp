// The local sync state on the shared 100,000-record ledger:
// - cold_summary: a summary with an empty cache (export of the 22 tables,
//   canonical text, SHA-256 on a pool thread) against bare sqlite3_step loops
//   over the same 22 tables plus QCryptographicHash over the same canonical
//   bytes (targets: 1 s, 2.5x; counter max_loop_gap_ms, the longest pause of
//   the event loop seen by a 1 ms timer during the summary, target 50);
// - warm_summary: a summary from the cache (target 5 ms; counter
//   table_reads, target 0);
// - warm_checksums: the checksum pass over 10,000 cached images against a
//   bare stat walk of the directory (targets: 0.5 s, 3x);
// - digest: the sync digest of the ledger's canonical text with the
//   checksums of 500 images of 64 KiB hashed afresh, against sha256sum over
//   database.json and the same images (whole process; target 1.5x).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "data/backup/backup_service.h"
#include "data/archive/snapshot_document.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "domain/sync/sync_digest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

namespace zm::bench {
namespace {

// Measures how fast the local sync state is computed, cold and from its caches, against plain
// SQLite, file system and sha256sum work. One SyncStateBench, built on first use, prepares the
// ledger copy, both image sets and the reference texts outside the timed passes. Its two
// long-lived services share a database but look at different attachment directories, so the
// summary timings do not include the 10,000 images. Each benchmark brings the cache it depends on
// into the state it needs, so they can be filtered or reordered.
constexpr int kImages = 10000;
constexpr int kDigestImages = 500;

struct SyncStateBench {
    // Declared first because the paths below are built from it in their initializers.
    QTemporaryDir dir{benchDirBase()};
    QString ledger = dir.filePath(QStringLiteral("ledger.sqlite"));
    // Never created, so the summary finds no attachments. This is what lets canonicalText, with
    // its empty attachments object, stand for the same data.
    QString emptyAttachments = dir.filePath(QStringLiteral("none/attachments"));
    QString images = dir.filePath(QStringLiteral("images/attachments"));
    QString digestImages = dir.filePath(QStringLiteral("digest/attachments"));
    QString databaseJson = dir.filePath(QStringLiteral("database.json"));
    QByteArray tablesText;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<backup::ZorvelBackupService> summaryService;
    std::unique_ptr<backup::ZorvelBackupService> imageService;
    QByteArray canonicalText;

    // Builds everything the benchmarks share and throws if a file cannot be written in full, since
    // a short image set would falsify the counts and times.
    SyncStateBench()
    {
        QFile::copy(generatedLedgerFile(), ledger);
        database = db::openDatabaseFile(ledger);
        summaryService = makeService(emptyAttachments);
        imageService = makeService(images);
        QDir().mkpath(images);
        for (int i = 0; i < kImages; ++i) {
            // Spreads the images over 100 subdirectories of 100 files each: number 1234 becomes
            // 34/img_1234.jpg and is filled with the letter m, as 1234 % 26 is 12.
            QFile file(images + QStringLiteral("/%1/img_%2.jpg").arg(i % 100).arg(i));
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2048, char('a' + i % 26))) != 2048)
                throw std::runtime_error("cannot write the images");
        }
        // Hashes the images once during setup, so the later checksum passes find their results
        // cached.
        block(imageService->syncEngine().collectLocalAttachmentChecksums());
        const archive::SnapshotRows rows =
            block(database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
        tablesText = archive::snapshotJsonText(rows);
        // Wraps the tables' text in the same outer object that the summary digests, so the
        // baseline hashes input of equal length and content.
        canonicalText = QByteArray("{\"tables\":") + tablesText + ",\"attachments\":{}}";
        QFile json(databaseJson);
        if (!json.open(QIODevice::WriteOnly) || json.write(tablesText) != tablesText.size())
            throw std::runtime_error("cannot write database.json");
        // Closing flushes the buffered text to disk before sha256sum, a separate process, reads
        // the file.
        json.close();
        for (int i = 0; i < kDigestImages; ++i) {
            QFile file(digestImages + QStringLiteral("/d_%1.jpg").arg(i));
            QDir().mkpath(QFileInfo(file).absolutePath());
            QByteArray bytes(64 * 1024, Qt::Uninitialized);
            // Gives neighbouring images different bytes: image 0 starts 0, 31, 62 and image 1
            // starts 1, 32, 63. Only the low byte counts, so the contents repeat after 256 images.
            for (qsizetype b = 0; b < bytes.size(); ++b)
                bytes[b] = char((b * 31 + i) & 0xff);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write the digest images");
        }
        atClose([this] {
            // Both services hold the database, so they are released before it is closed.
            summaryService.reset();
            imageService.reset();
            blockVoid(database->close());
        });
    }
    // Creates a service on the shared database that differs from the others only in its attachment
    // directory. The HTTP factory and the first directory provider stay empty, as these benchmarks
    // neither sync nor make backups. The path is captured by value, because the provider can be
    // called long after this method has returned.
    std::unique_ptr<backup::ZorvelBackupService> makeService(const QString& attachments)
    {
        return std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, nullptr, backup::ZorvelBackupService::HttpClientFactory(),
            backup::ZorvelBackupService::DirectoryProvider(),
            [attachments]() -> QCoro::Task<QString> { co_return attachments; });
    }
};

// Made on the first call, so its long setup falls outside the timed passes. The closing step ends
// the services and the database; the static's own destructor removes the temporary directory.
SyncStateBench& state()
{
    static SyncStateBench s;
    return s;
}

void coldSummaryOurs(benchmark::State& st)
{
    SyncStateBench& s = state();
    qint64 maxGapMs = 0;
    timeBestOf(
        st,
        [&] {
            // Inside the pass, because each pass fills the cache again; cleared only once, the
            // second would already be a warm one.
            s.summaryService->syncEngine().invalidateLocalTableDigestCache();
            QElapsedTimer sinceTick;
            sinceTick.start();
            QTimer probe;
            probe.setTimerType(Qt::PreciseTimer);
            probe.setInterval(1);
            QObject::connect(&probe, &QTimer::timeout, [&] { maxGapMs = std::max(maxGapMs, sinceTick.restart()); });
            probe.start();
            const sync::LocalSyncSnapshotSummary summary =
                block(s.summaryService->syncEngine().computeLocalSyncSnapshotSummary());
            probe.stop();
            // A last pause that no tick followed is counted here.
            maxGapMs = std::max(maxGapMs, sinceTick.elapsed());
            // Requires the 64 hex digits of a SHA-256 and the exported tables. The tables are
            // present when the summary was really computed; the warm benchmark checks for the
            // opposite.
            return size_t(summary.dataSha256.size() == 64 && summary.tables ? 1 : 0);
        },
        1);
    st.counters["max_loop_gap_ms"] = double(maxGapMs);
}

// Steps through every row and column of the 22 tables in primary-key order
// with the bare C API, then hashes the same canonical bytes.
void coldSummaryBaseline(benchmark::State& st)
{
    SyncStateBench& s = state();
    timeBestOf(
        st,
        [&] {
            sqlite3* raw = nullptr;
            // Opens its own read-only connection in every pass, so the time includes opening the
            // file and preparing the statements.
            sqlite3_open_v2(QFile::encodeName(s.ledger).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
            qint64 cells = 0;
            for (const QString& table : sync::syncTableNames()) {
                const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY 1";
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(raw, sql.constData(), -1, &statement, nullptr);
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    const int columns = sqlite3_column_count(statement);
                    for (int c = 0; c < columns; ++c) {
                        // Reading a value makes SQLite decode it. The sum has no meaning of its
                        // own: text adds its length, other values add 1 unless they convert to 0.
                        // The type is asked for first, because it is no longer defined after a
                        // conversion.
                        if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                            cells += sqlite3_column_bytes(statement, c);
                        else
                            cells += sqlite3_column_int64(statement, c) != 0;
                    }
                }
                sqlite3_finalize(statement);
            }
            sqlite3_close(raw);
            // Marks the sum as used, so the compiler cannot drop the reads that produce it.
            benchmark::DoNotOptimize(cells);
            const QByteArray digest = QCryptographicHash::hash(s.canonicalText, QCryptographicHash::Sha256);
            return size_t(digest.size() == 32 ? 1 : 0);
        },
        1);
}

void warmSummaryOurs(benchmark::State& st)
{
    SyncStateBench& s = state();
    // Fills the cache before the counter is read, so table_reads leaves out the reads of this
    // first summary. It also makes the benchmark independent of whether the cold one ran before.
    block(s.summaryService->syncEngine().computeLocalSyncSnapshotSummary());
    const int readsBefore = s.summaryService->syncEngine().summaryTableReads();
    timeBestOf(
        st,
        [&] {
            const sync::LocalSyncSnapshotSummary summary =
                block(s.summaryService->syncEngine().computeLocalSyncSnapshotSummary());
            // A summary that still carries tables was exported rather than taken from the cache,
            // and counts as 0.
            return size_t(summary.tables ? 0 : 1);
        },
        1);
    st.counters["table_reads"] = double(s.summaryService->syncEngine().summaryTableReads() - readsBefore);
}

void warmChecksumsOurs(benchmark::State& st)
{
    SyncStateBench& s = state();
    // The result has one checksum per image, so its size is compared with the 10,000 files written
    // during setup.
    timeBestOf(
        st, [&] { return size_t(block(s.imageService->syncEngine().collectLocalAttachmentChecksums()).size()); },
        kImages);
}

void warmChecksumsBaseline(benchmark::State& st)
{
    SyncStateBench& s = state();
    timeBestOf(
        st,
        [&] {
            size_t files = 0;
            qint64 sum = 0;
            QDirIterator it(s.images, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                // Uses size and modification time so that each file really is queried, not just
                // listed; the total itself is discarded.
                sum += info.size() + info.lastModified().toMSecsSinceEpoch();
                ++files;
            }
            benchmark::DoNotOptimize(sum);
            return files;
        },
        kImages);
}

// The checksums of the 500 images, read afresh (no cache), then the digest
// of the tables' text with them.
void digestOurs(benchmark::State& st)
{
    SyncStateBench& s = state();
    timeBestOf(
        st,
        [&] {
            // Removing the cache file alone would leave whatever a running service remembers, so
            // the pass also makes a new service. Both steps are part of the measured time.
            QFile::remove(sync::SyncEngine::attachmentHashCachePath(s.digestImages));
            auto service = s.makeService(s.digestImages);
            const archive::AttachmentDigests checksums = block(service->syncEngine().collectLocalAttachmentChecksums());
            const QString digest =
                sync::syncDigestOfCanonicalTexts(s.tablesText, sync::canonicalSyncAttachmentsText(checksums));
            // Returns the number of checksums, so a missing image shows as a wrong count; a digest
            // of the wrong length gives 0.
            return size_t(digest.size() == 64 ? checksums.size() : 0);
        },
        kDigestImages);
}

void digestBaseline(benchmark::State& st)
{
    SyncStateBench& s = state();
    // The tables' file goes first and the images follow, which makes 501 arguments.
    QStringList arguments{s.databaseJson};
    for (int i = 0; i < kDigestImages; ++i)
        arguments << s.digestImages + QStringLiteral("/d_%1.jpg").arg(i);
    timeBestOf(
        st,
        [&] {
            QProcess sha;
            sha.start(QStringLiteral("sha256sum"), arguments);
            sha.waitForFinished(60000);
            const QByteArray out = sha.readAllStandardOutput();
            // sha256sum prints one line per file it could read, so 501 lines less the one for
            // database.json leave the 500 images. Empty output gives -1, which becomes a huge
            // unsigned number and cannot match.
            return size_t(out.count('\n') - 1);
        },
        kDigestImages);
}

BENCHMARK(digestOurs)->Name("digest/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(digestBaseline)->Name("digest/baseline")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(coldSummaryOurs)->Name("cold_summary/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(coldSummaryBaseline)
    ->Name("cold_summary/baseline")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(warmSummaryOurs)->Name("warm_summary/ours")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(warmChecksumsOurs)
    ->Name("warm_checksums/ours")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(warmChecksumsBaseline)
    ->Name("warm_checksums/baseline")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
