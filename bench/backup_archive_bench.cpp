// Backup archives on the shared 100,000-record ledger (no images):
// - export_pack: the export of the 22 tables with its canonical text
//   deflated while the tables are read (what a backup does), and the
//   archive, against Info-ZIP's `zip -6 -X -q` over the same manifest.json and
//   database.json already on disk (target: 1.2x);
// - pack: the archive alone from the written texts against the same zip run
//   (target: 1.05x; counter size_ratio = our archive / zip's, target 1.05);
// - verify: unpackAndVerifyZorvelArchive against `unzip -t` of the same
//   archive (target: 1.5x);
// - peak memory of export + pack over the size of database.json (counter
//   peak_over_json on export_pack/ours, target 4).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "data/archive/snapshot_document.h"
#include "data/archive/zip_archive.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/connection.h"
#include "data/db/database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace zm::bench {
namespace {

using archive::SnapshotRows;

// One instance serves every benchmark here, so each side works from identical inputs. The
// directory is declared first and therefore destroyed last, after the handle to the database file
// it holds. The texts and the archive are kept in memory for our side and also written to disk for
// the command-line tools.
struct BackupBenchState {
    QTemporaryDir dir{benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    QByteArray manifest;
    QByteArray databaseJson;
    QByteArray archive;
    qint64 zipSize = 0;

    BackupBenchState()
    {
        // The bench opens its own copy, so the generated ledger that other benchmarks share stays
        // untouched.
        const QString copy = dir.filePath(QStringLiteral("ledger.sqlite"));
        QFile::copy(generatedLedgerFile(), copy);
        database = db::openDatabaseFile(copy);
        const SnapshotRows rows = exportRows();
        const archive::PackedZorvelBackup packed = archive::packZorvelArchive(1709622489500, true, rows);
        archive = packed.bytes;
        manifest = packed.manifest.toPrettyJsonBytes();
        databaseJson = archive::snapshotJsonText(rows);
        writeFile(QStringLiteral("manifest.json"), manifest);
        writeFile(QStringLiteral("database.json"), databaseJson);
        writeFile(QStringLiteral("ours.zorvel"), archive);
        // Both packs get the same time and flag, so a difference in bytes can only come from how
        // the rows were exported. Checking it here means the streamed path timed later is known to
        // produce the archive that the other pairs use.
        if (archive::packZorvelArchive(1709622489500, true, exportStreamed()).bytes != archive)
            throw std::runtime_error("the streamed export packs other bytes than the rows");
        // Needs manifest.json and database.json on disk already. Running it during setup gives
        // packOurs its zipSize even when no baseline has run before it.
        runZip();
        zipSize = QFileInfo(dir.filePath(QStringLiteral("zip.zip"))).size();
        // The closure holds its own shared pointer, so the database is still alive when the close
        // runs.
        atClose([db = database] { blockVoid(db->close()); });
    }

    SnapshotRows exportRows()
    {
        return block(database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
    }
    archive::ExportedSnapshot exportStreamed()
    {
        return block(database->read([](db::Connection& c) { return archive::exportSnapshotForArchive(c); }));
    }
    // A short write fails just like a failed open. The file is closed on return, which flushes it
    // before a tool reads it.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the benchmark files");
    }
    int runTool(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, args);
        // -1 removes Qt's default 30-second limit, so a slow run is waited for to its end.
        process.waitForFinished(-1);
        return process.exitCode();
    }
    void runZip()
    {
        // zip updates an archive that already exists, so the old one is removed to make each pass
        // do the full work.
        QFile::remove(dir.filePath(QStringLiteral("zip.zip")));
        if (runTool(QStringLiteral("zip"),
                    {QStringLiteral("-6"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("zip.zip"),
                     QStringLiteral("manifest.json"), QStringLiteral("database.json")})
            != 0)
            throw std::runtime_error("zip failed");
    }
};

BackupBenchState& state()
{
    // Built on the first call. The benchmarks call state() before timeBestOf, which keeps this
    // setup out of the timed lambdas.
    static BackupBenchState s;
    return s;
}

// The resident set's high-water mark (VmHWM) in bytes, and a reset of it.
qint64 peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}
qint64 residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}
void resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 makes the kernel lower the high-water mark to the current resident size, so
    // earlier peaks such as the setup's no longer count.
    clear << "5";
}

void exportPackOurs(benchmark::State& st)
{
    BackupBenchState& s = state();
    resetPeakResident();
    // Read after state() has been built, so the texts and archive it holds belong to the starting
    // level and not to the measured growth.
    const qint64 before = residentBytes();
    timeBestOf(
        st,
        [&] {
            const archive::PackedZorvelBackup packed =
                archive::packZorvelArchive(1709622489500, true, s.exportStreamed());
            benchmark::DoNotOptimize(packed.bytes.data());
            return size_t(1);
        },
        1);
    // The peak spans all passes since the reset. With 300 MB before, a 420 MB peak and a 40 MB
    // database.json, the counter is 3.
    st.counters["peak_over_json"] = double(peakResidentBytes() - before) / double(s.databaseJson.size());
    st.counters["json_mb"] = double(s.databaseJson.size()) / 1e6;
}

// Registered under two names below, as the baseline for both export_pack and pack.
void zipBaseline(benchmark::State& st)
{
    BackupBenchState& s = state();
    timeBestOf(
        st,
        [&] {
            s.runZip();
            return size_t(1);
        },
        1);
}

void packOurs(benchmark::State& st)
{
    BackupBenchState& s = state();
    qint64 size = 0;
    timeBestOf(
        st,
        [&] {
            const std::vector<archive::ZipEntry> entries{archive::ZipEntry(backup::kManifestFileName, s.manifest),
                                                         archive::ZipEntry(backup::kDatabaseFileName, s.databaseJson)};
            // A fixed UTC time, 2024-03-05 07:08:09.5, keeps the output independent of the clock
            // and time zone.
            const QByteArray bytes =
                archive::ZipArchive::encode(entries, QDateTime::fromMSecsSinceEpoch(1709622489500, Qt::UTC));
            size = bytes.size();
            return size_t(1);
        },
        1);
    // Above 1 our archive is the larger: 105 bytes against zip's 100 gives 1.05.
    st.counters["size_ratio"] = double(size) / double(s.zipSize);
}

void verifyOurs(benchmark::State& st)
{
    BackupBenchState& s = state();
    timeBestOf(
        st,
        [&] {
            const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(s.archive);
            // Using the manifest's row total ties the result to the verified content; an archive
            // without rows yields 0.
            return size_t(verified.manifest.totalRows() > 0 ? 1 : 0);
        },
        1);
}

// Tests the file setup wrote from s.archive, so both sides check the same bytes, though this one
// also pays for starting a process and reading the disk.
void verifyBaseline(benchmark::State& st)
{
    BackupBenchState& s = state();
    timeBestOf(
        st,
        [&] {
            return size_t(
                s.runTool(QStringLiteral("unzip"), {QStringLiteral("-tqq"), QStringLiteral("ours.zorvel")}) == 0 ? 1
                                                                                                                 : 0);
        },
        1);
}

// Manual time reports what the benchmark measured itself, and the fixed iteration count stops the
// library from choosing its own.
BENCHMARK(exportPackOurs)->Name("export_pack/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(zipBaseline)->Name("export_pack/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(packOurs)->Name("pack/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(zipBaseline)->Name("pack/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(verifyOurs)->Name("verify/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(verifyBaseline)->Name("verify/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
