// Backups and restore on the shared 100,000-record ledger with 500 images of
// 64 KiB that records reference. Pairs, each ours beside its baseline in the
// same run:
// - create: ZorvelBackupService::createBackupBytes (export, images, pack)
//   against Info-ZIP's `zip -6 -X -q` over the same manifest.json,
//   database.json and images already on disk (target: 1.2x);
// - list: the sandbox listing of 200 archives of 1 MiB, which reads only
//   each file's tail, central directory and manifest (target: 0.5 s; counter
//   read_kib_per_archive, the bytes read from the files), against reading
//   every file whole.
// - create_peak: the resident memory a local backup of that ledger with its
//   images (export, images, pack, the file written) adds to the idle
//   process at its peak (counter peak_above_idle_mib, target 64);
// - save_peak: the same for a backup saved through the dialog (the file
//   put where the dialog answers);
// - protection_peak: the same for the protection archive a restore writes
//   before it replaces the data, over the rows the restore holds already
//   (their copy is made before the idle reading);
// - restore: ZorvelBackupService::restoreFromBytes of that archive into a
//   fresh profile, against the floor of inflating its entries (zlib, no
//   checks) plus the table layer's bulk insert of its rows (target: 2x).
// The shared state (the ledger copy with its images, the service, the
// archive createBackupBytes made) serves further pairs: add a state
// accessor and a BENCHMARK pair below the last section.
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "process_child.h"

#include "data/backup/backup_service.h"
#include "data/backup/backup_targets.h"
#include "data/archive/restore_tables.h"
#include "data/archive/zip_archive.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/connection.h"
#include "data/db/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <fstream>
#include <string>

namespace zm::bench {
namespace {

constexpr int kImageCount = 500;
constexpr int kImageBytes = 64 * 1024;
constexpr int kListedArchives = 200;
constexpr int kListedArchiveBytes = 1024 * 1024;

void writeFileOrThrow(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the benchmark files");
}

int runTool(const QString& workingDir, const QString& program, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(program, args);
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Bytes this process has read through read(2) and friends so far.
qint64 bytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The ledger copy with 500 referenced images and a service over it.
struct LedgerWithImages {
    QTemporaryDir dir{benchDirBase()};
    QString attachments = dir.filePath(QStringLiteral("support/attachments"));
    QString backups = dir.filePath(QStringLiteral("support/backups"));
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<backup::ZorvelBackupService> service;

    LedgerWithImages()
    {
        const QString copy = dir.filePath(QStringLiteral("ledger.sqlite"));
        QFile::copy(generatedLedgerFile(), copy);
        database = db::openDatabaseFile(copy);
        for (int i = 0; i < kImageCount; ++i)
            writeFileOrThrow(QDir(attachments).filePath(imageName(i)), randomBytes(kImageBytes, 1000 + i));
        // Each of the first 500 records references one image.
        blockVoid(database->write([](db::Connection& c) {
            c.execute(
                QStringLiteral("UPDATE record SET images = json_array('img_' || printf('%03d', pick.n) || '.jpg') FROM "
                               "(SELECT record_id AS rid, row_number() OVER (ORDER BY record_id) - 1 AS n FROM record "
                               "ORDER BY record_id LIMIT 500) AS pick WHERE record.record_id = pick.rid"));
        }));
        const QString a = attachments, b = backups;
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, std::make_shared<files::FileAccess>(), backup::ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; });
        atClose([this] {
            service.reset();
            blockVoid(database->close());
        });
    }
    static QString imageName(int i) { return QStringLiteral("img_%1.jpg").arg(i, 3, 10, QLatin1Char('0')); }

    archive::PackedZorvelBackup create() { return block(service->archives().createBackupBytes(true)); }
};

LedgerWithImages& ledger()
{
    static LedgerWithImages s;
    return s;
}

// The archive createBackupBytes made, unpacked on disk for the baseline.
struct CreatedArchive {
    archive::PackedZorvelBackup packed;
    QTemporaryDir unpacked{benchDirBase()};

    CreatedArchive() : packed(ledger().create())
    {
        const archive::ZipArchive archive = archive::ZipArchive::decode(packed.bytes);
        if (archive.entries().size() != size_t(kImageCount + 2))
            throw std::runtime_error("the archive does not hold every image");
        for (const archive::ZipEntry& entry : archive.entries())
            writeFileOrThrow(unpacked.filePath(entry.name()), entry.bytes());
    }
    int zip() const
    {
        QFile::remove(unpacked.filePath(QStringLiteral("zip.zip")));
        return runTool(unpacked.path(), QStringLiteral("zip"),
                       {QStringLiteral("-6"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-r"),
                        QStringLiteral("zip.zip"), QStringLiteral("manifest.json"), QStringLiteral("database.json"),
                        QStringLiteral("attachments")});
    }
};

CreatedArchive& created()
{
    static CreatedArchive s;
    return s;
}

// ---- create ------------------------------------------------------------------------------

void createOurs(benchmark::State& st)
{
    LedgerWithImages& s = ledger();
    created(); // the baseline's files exist before either side is timed
    timeBestOf(
        st,
        [&] {
            const archive::PackedZorvelBackup packed = s.create();
            return size_t(packed.manifest.attachmentCount());
        },
        kImageCount);
    st.counters["archive_mb"] = double(created().packed.bytes.size()) / 1e6;
}

void createBaseline(benchmark::State& st)
{
    const CreatedArchive& c = created();
    timeBestOf(
        st, [&] { return size_t(c.zip() == 0 ? kImageCount : 0); }, kImageCount);
}

void createPeakOurs(benchmark::State& st)
{
    LedgerWithImages& s = ledger();
    double peakMiB = 0;
    timeBestOf(
        st,
        [&] {
            resetPeak();
            const qint64 idle = statusBytes("VmRSS");
            const backup::BackupFileMetadata written = block(s.service->archives().createLocalBackup());
            peakMiB = std::max(peakMiB, double(statusBytes("VmHWM") - idle) / (1024.0 * 1024.0));
            QFile::remove(QDir(s.backups).filePath(written.fileName));
            return size_t(1);
        },
        1);
    st.counters["peak_above_idle_mib"] = peakMiB;
}

// Answers the save dialog with a file of the benchmark's directory.
class SaveInto final : public files::FileChooser {
public:
    explicit SaveInto(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        std::optional<QString> answer = m_path;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }

private:
    QString m_path;
};

void savePeakOurs(benchmark::State& st)
{
    LedgerWithImages& s = ledger();
    const QString saved = s.dir.filePath(QStringLiteral("saved.zorvel"));
    const auto access = std::make_shared<files::FileAccess>(std::make_shared<SaveInto>(saved));
    double peakMiB = 0;
    timeBestOf(
        st,
        [&] {
            resetPeak();
            const qint64 idle = statusBytes("VmRSS");
            block(s.service->archives().exportBackupToSaveLocation(access));
            peakMiB = std::max(peakMiB, double(statusBytes("VmHWM") - idle) / (1024.0 * 1024.0));
            const bool written = QFileInfo(saved).size() > 0;
            QFile::remove(saved);
            return size_t(written ? 1 : 0);
        },
        1);
    st.counters["peak_above_idle_mib"] = peakMiB;
}

void protectionPeakOurs(benchmark::State& st)
{
    LedgerWithImages& s = ledger();
    // What a restore holds when it writes the archive: the rows it digested
    // and the images' checksums.
    const archive::SnapshotRows tables = block(s.service->archives().exportAll22Tables());
    archive::AttachmentDigests checksums;
    for (int i = 0; i < kImageCount; ++i)
        checksums.insert(QStringLiteral("attachments/") + LedgerWithImages::imageName(i),
                         backup::sha256Hex(randomBytes(kImageBytes, 1000 + i)));
    const sync::CloudSyncSettings settings(QStringLiteral("3F2A8C1E-77D0-4A6B"), QStringLiteral("bench"));
    double peakMiB = 0;
    timeBestOf(
        st,
        [&] {
            archive::SnapshotRows handed = tables;
            resetPeak();
            const qint64 idle = statusBytes("VmRSS");
            const QString name = block(s.service->restoreJob().archiveLocalSnapshotAsConflictProtection(
                checksums, std::move(handed), settings, nullptr));
            peakMiB = std::max(peakMiB, double(statusBytes("VmHWM") - idle) / (1024.0 * 1024.0));
            const QString path = QDir(s.backups).filePath(name);
            const bool written = QFileInfo(path).size() > 0;
            QFile::remove(path);
            return size_t(written ? 1 : 0);
        },
        1);
    st.counters["peak_above_idle_mib"] = peakMiB;
}

BENCHMARK(createOurs)->Name("create/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(createBaseline)->Name("create/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(createPeakOurs)->Name("create_peak/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(savePeakOurs)->Name("save_peak/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(protectionPeakOurs)
    ->Name("protection_peak/ours")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// ---- list ----------------------------------------------------------------------------------

// 200 archives of 1 MiB (an incompressible image each) in a sandbox directory.
struct ListingDirectory {
    QTemporaryDir dir{benchDirBase()};

    ListingDirectory()
    {
        archive::AttachmentBytes image;
        image.insert(QStringLiteral("attachments/big.jpg"), randomBytes(kListedArchiveBytes - 4096, 7));
        const QByteArray bytes = archive::packZorvelArchive(1709593689000, true, archive::SnapshotRows(), image).bytes;
        for (int i = 0; i < kListedArchives; ++i)
            writeFileOrThrow(dir.filePath(QStringLiteral("backup_20240305_%1.zorvel").arg(i, 6, 10, QLatin1Char('0'))),
                             bytes);
    }
};

ListingDirectory& listing()
{
    static ListingDirectory s;
    return s;
}

void listOurs(benchmark::State& st)
{
    const QString path = listing().dir.path();
    backup::LocalDirectoryBackupTarget target([path]() -> QCoro::Task<QString> { co_return path; });
    qint64 readPerPass = 0;
    timeBestOf(
        st,
        [&] {
            const qint64 before = bytesReadByProcess();
            const std::vector<backup::BackupFileMetadata> listed = block(target.listBackups());
            readPerPass = bytesReadByProcess() - before;
            size_t withManifest = 0;
            for (const backup::BackupFileMetadata& item : listed)
                withManifest += item.manifest ? 1 : 0;
            return withManifest;
        },
        kListedArchives);
    st.counters["read_kib_per_archive"] = double(readPerPass) / kListedArchives / 1024.0;
}

void listBaseline(benchmark::State& st)
{
    const QString path = listing().dir.path();
    timeBestOf(
        st,
        [&] {
            size_t files = 0;
            QDirIterator it(path, QDir::Files);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().size() > 0)
                    ++files;
            }
            return files;
        },
        kListedArchives);
}

BENCHMARK(listOurs)->Name("list/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(listBaseline)->Name("list/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// ---- restore -----------------------------------------------------------------------------

// The profile the archive is restored into: seed only at the first restore,
// the archive's data at the later ones, so no protection archive is written.
struct RestoreProfile {
    QTemporaryDir dir{benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<backup::ZorvelBackupService> service;

    RestoreProfile()
    {
        database = db::openDatabaseFile(dir.filePath(QStringLiteral("fresh.sqlite")));
        const QString a = dir.filePath(QStringLiteral("support/attachments"));
        const QString b = dir.filePath(QStringLiteral("support/backups"));
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, std::make_shared<files::FileAccess>(), backup::ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; });
        atClose([this] {
            service.reset();
            blockVoid(database->close());
        });
    }
};

RestoreProfile& restoreProfile()
{
    static RestoreProfile s;
    return s;
}

// The floor's inputs: every entry raw-deflated by zlib (level 6) with its
// size, and the archive's rows decoded once.
struct RestoreFloor {
    std::vector<std::pair<QByteArray, qsizetype>> deflated;
    archive::ValidatedDatabaseRows rows;

    RestoreFloor()
    {
        const archive::ZipArchive archive = archive::ZipArchive::decode(created().packed.bytes);
        for (const archive::ZipEntry& entry : archive.entries()) {
            z_stream z{};
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            QByteArray out(int(deflateBound(&z, uLong(entry.bytes().size()))), Qt::Uninitialized);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.bytes().constData()));
            z.avail_in = uInt(entry.bytes().size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, Z_FINISH);
            out.resize(qsizetype(z.total_out));
            deflateEnd(&z);
            deflated.emplace_back(out, entry.bytes().size());
        }
        const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(created().packed.bytes);
        rows = archive::parseAndValidateAll22Tables(verified.tables, &verified.manifest);
    }
    // Inflates every entry (no CRC, no size check); the bytes produced.
    qint64 inflateAll() const
    {
        qint64 total = 0;
        for (const auto& [bytes, size] : deflated) {
            QByteArray out(size, Qt::Uninitialized);
            z_stream z{};
            inflateInit2(&z, -15);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
            z.avail_in = uInt(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            inflate(&z, Z_FINISH);
            total += qint64(z.total_out);
            inflateEnd(&z);
        }
        return total;
    }
};

RestoreFloor& restoreFloor()
{
    static RestoreFloor s;
    return s;
}

void restoreOurs(benchmark::State& st)
{
    const QByteArray bytes = created().packed.bytes;
    RestoreProfile& p = restoreProfile();
    timeBestOf(
        st,
        [&] {
            const backup::ZorvelManifest manifest =
                block(p.service->restoreJob().restoreFromBytes(bytes, QStringLiteral("backup_20240305_070809.zorvel")));
            return size_t(manifest.attachmentCount());
        },
        kImageCount);
}

void restoreBaseline(benchmark::State& st)
{
    const RestoreFloor& floor = restoreFloor();
    const auto rows = std::make_shared<const archive::ValidatedDatabaseRows>(floor.rows);
    RestoreProfile& p = restoreProfile();
    timeBestOf(
        st,
        [&] {
            const qint64 inflated = floor.inflateAll();
            blockVoid(p.database->write([rows](db::Connection& c) {
                archive::clearAll22TablesInTransaction(c);
                archive::insertAll22TablesInTransaction(c, *rows);
            }));
            return size_t(inflated > 0 ? kImageCount : 0);
        },
        kImageCount);
}

BENCHMARK(restoreOurs)->Name("restore/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreBaseline)->Name("restore/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
