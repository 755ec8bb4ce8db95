// The sync run, in pairs measured in one run:
// - unchanged_auto_run: an automatic run with a cached summary against a
//   head whose ETag the cursor keeps (Apache with digest ETags, one
//   conditional GET answered 304) against a bare QNetworkAccessManager
//   conditional GET of the same head on the same server (target: 2x;
//   counter table_reads, target 0);
// - delta_apply: applySyncTableDeltasInTransaction of 1,000 changed record
//   rows on the 100,000-record ledger against the same rows upserted through
//   the table layer in one write unit (targets: 0.2 s, 1.5x); each side's
//   rows are made before its clock starts;
// - push and pull of the 100,000-record ledger through an in-memory store
//   (counter max_loop_gap_ms, the longest pause a 1 ms timer saw on the
//   event loop, target 50); the pull's verify-and-replace (from the
//   archive's check to the replacing transaction's commit; counter
//   whole_run_ms, the whole run) against the restore's floor for the same
//   archive: its entries inflated (zlib, no checks) and its rows bulk
//   inserted through the table layer (target: 2x).
// The Apache is the test peers' (tests/peers/webdav_peers.py), started for
// this run and stopped by its PIDs at its end.
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "writer_cache.h"

#include "data/backup/backup_service.h"
#include "data/archive/restore_tables.h"
#include "data/archive/snapshot_document.h"
#include "data/sync/sync_delta_apply.h"
#include "data/archive/zip_archive.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "platform/credential_store.h"
#include "support/in_memory_cloud_store.h"
#include "data/sync/webdav/webdav_backup_target.h"

#include <QCoro/QCoroNetworkReply>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <zlib.h>

#include <atomic>
#include <stdexcept>

namespace zm::bench {
namespace {

// Compares the sync engine with hand-written floors that do the same work. A Profile bundles a
// temporary directory, a database and a backup service, and three fixtures build on it: InStep
// syncs with a live Apache, DeltaLedger holds the rows to write, and PushPull shares one in-memory
// store between a pushing source and freshly made pulling devices. The fixtures are built on first
// use and torn down by atClose steps, so both sides of a pair work from the same prepared state.
// The benchmarks use manual time, so setup, row changes and teardown inside a loop body stay out
// of the reported figure.
constexpr int kDeltaRows = 1000;

// A profile: a database file, its attachments and backups, a service.
// The two points the verify-and-replace timing reads.
struct TimingPoints final : backup::BackupFaultPoints {
    // Both hooks may stay empty: a profile that measures nothing leaves them unset, and the
    // overrides below then do nothing. pullOurs fills them before its run starts.
    std::function<void(QThread*)> archiveWork;
    std::function<QCoro::Task<>()> afterSyncCommitted;
    // Reports the thread that archive work ran on. The hook may therefore run away from the main
    // thread, and what it writes must tolerate that; pullOurs uses an atomic.
    void archiveWorkRanOn(QThread* thread) override
    {
        if (archiveWork)
            archiveWork(thread);
    }
    // A coroutine, so the hook is awaited to its end before the engine's own await on this point
    // resumes.
    QCoro::Task<> afterSyncReplaceCommitted() override
    {
        if (afterSyncCommitted)
            co_await afterSyncCommitted();
    }
};

// Owns everything one simulated device needs. Members are initialized in the order declared, so
// the directory exists before the constructor derives paths from it, and it is removed after the
// destructor body has closed the database inside it.
struct Profile {
    QTemporaryDir dir{benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    // Shared with the service, which receives the same object in the constructor. That is why
    // hooks set on it later, after the service exists, still take effect.
    std::shared_ptr<TimingPoints> faults = std::make_shared<TimingPoints>();
    std::unique_ptr<backup::ZorvelBackupService> service;

    // With a ledger the profile starts from a copy of the generated database file; without one the
    // path does not exist yet when it is opened. The store factories decide whether syncs reach a
    // real WebDAV server or the in-memory store.
    explicit Profile(bool withLedger, sync::CloudStoreFactories factories)
    {
        const QString path = dir.filePath(QStringLiteral("app.sqlite"));
        // The copy must come before the open, because QFile::copy refuses to overwrite an existing
        // file. Working on a copy also keeps the generated ledger unchanged for other runs.
        if (withLedger)
            QFile::copy(generatedLedgerFile(), path);
        database = db::openDatabaseFile(path);
        const QString a = dir.filePath(QStringLiteral("support/attachments"));
        const QString b = dir.filePath(QStringLiteral("support/backups"));
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, std::make_shared<files::FileAccess>(), backup::ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; },
            std::make_shared<platform::InMemoryCredentialStore>(), faults);
        service->cloudSettings().setCloudStoreFactories(std::move(factories));
    }
    ~Profile()
    {
        // The service shares ownership of the database and works through it, so it goes first and
        // the close comes last.
        service.reset();
        blockVoid(database->close());
    }
    // Stores the connection first and switches the backend afterwards, so the settings never
    // select WebDAV before there is a configuration to use. The settings are read back and copied
    // with one field replaced, which keeps the rest as they were.
    void useWebDav(const sync::WebDavConfig& config)
    {
        blockVoid(service->cloudSettings().saveWebDavConfig(config));
        const sync::CloudSyncSettings settings = block(service->cloudSettings().getCloudSyncSettings());
        blockVoid(service->cloudSettings().saveCloudSyncSettings(
            settings.copyWith({.backend = sync::CloudBackendType::webdav})));
    }
    sync::CloudSyncOutcome sync() { return block(service->syncEngine().syncNow()); }
};

// ---- unchanged_auto_run ---------------------------------------------------

struct Peers {
    QTemporaryDir state;
    QHash<QString, QString> env;

    Peers()
    {
        run(QStringLiteral("start"));
        QFile file(state.filePath(QStringLiteral("peers.env")));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the WebDAV peers did not start");
        // Splits at the first equals sign, so a value may contain further ones: user=a=b gives
        // user the value a=b. Lines without a sign, or with nothing before it, are skipped, which
        // covers the empty piece after the last newline.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        atClose([this] { run(QStringLiteral("stop")); });
    }
    // Runs one script command to its end, waiting up to 60 seconds. A process that cannot start,
    // times out or returns a nonzero code ends in an exception; the script's error output goes
    // straight to the benchmark's own.
    void run(const QString& command)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("python3"), {QStringLiteral(ZM_WEBDAV_PEERS_SCRIPT), command, state.path()});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            throw std::runtime_error("webdav_peers.py " + command.toStdString() + " failed");
    }
    // The digest entry holds the port of the Apache with digest ETags, so it selects the server as
    // well as completing the address. The credentials come from the same file.
    sync::WebDavConfig config(const QString& directory) const
    {
        sync::WebDavConfig c;
        c.serverUrl = QStringLiteral("http://127.0.0.1:") + env.value(QStringLiteral("digest"));
        c.username = env.value(QStringLiteral("user"));
        c.password = env.value(QStringLiteral("password"));
        c.remoteDirectory = directory;
        return c;
    }
};

// A small profile in step with the digest-ETag Apache: pushed, the ETag
// settled and kept by a manual run, the summary cached.
struct InStep {
    Peers* peers = new Peers; // stopped by its closing step
    Profile profile{false, sync::webDavStoreFactories()};
    QString headUrl;
    QByteArray etag;

    // The order matters: push, wait, sync again, read the cursor, then compute the summary. The
    // first sync must report pushed, which proves that the server held no earlier head; the second
    // gives the engine a chance to record the settled ETag. Without an ETag in the cursor the
    // conditional request could not be built, so that case throws.
    InStep()
    {
        profile.useWebDav(peers->config(QStringLiteral("/bench-sync")));
        if (profile.sync().status != sync::CloudSyncStatus::pushed)
            throw std::runtime_error("the first push did not happen");
        QThread::msleep(1500); // Apache's ETag is weak for about a second after a write
        profile.sync();
        const sync::LocalSyncCursor cursor = block(profile.service->syncEngine().getSyncCursor());
        if (!cursor.lastRemoteHeadEtag)
            throw std::runtime_error("the cursor keeps no ETag");
        etag = cursor.lastRemoteHeadEtag->toUtf8();
        // The result is dropped on purpose; the call is here to fill the summary cache, so that
        // the timed runs can reach their target of zero table reads.
        block(profile.service->syncEngine().computeLocalSyncSnapshotSummary());
        const sync::WebDavConfig c = peers->config(QStringLiteral("/bench-sync"));
        // The baseline asks for this address directly, so it must match the place where the engine
        // keeps its head below the remote directory.
        headUrl = c.serverUrl + QStringLiteral("/bench-sync/sync/head.json");
    }
};

// Built when a benchmark of this pair first asks for it, so a filtered run that skips the pair
// starts no server. The reference is no longer valid once the closing step has deleted the object.
InStep& inStep()
{
    static InStep* s = [] {
        auto* made = new InStep;
        atClose([made] { delete made; });
        return made;
    }();
    return *s;
}

// Runs the engine's automatic path, triggered as by the schedule, inside runExclusive, because
// syncNowUnlocked leaves the locking to its caller.
void unchangedAutoRunOurs(benchmark::State& st)
{
    InStep& s = inStep();
    backup::ZorvelBackupService* service = s.profile.service.get();
    const int readsBefore = service->syncEngine().summaryTableReads();
    timeBestOf(
        st,
        [&] {
            const std::optional<sync::CloudSyncOutcome> outcome =
                block(service->runExclusive<std::optional<sync::CloudSyncOutcome>>([service]() {
                    return service->syncEngine().syncNowUnlocked(true, {}, sync::AutoTriggerSource::schedule);
                }));
            // Counts as 1 only for an up-to-date outcome without a head. An outcome that carries a
            // head gives 0 even with the same status, so a run that fetched the head cannot pass
            // for the unchanged one.
            return size_t(outcome && outcome->status == sync::CloudSyncStatus::alreadyUpToDate && !outcome->head);
        },
        1);
    // The counter is a difference over the whole benchmark, not an average: a single table read in
    // any pass makes it nonzero.
    st.counters["table_reads"] = double(service->syncEngine().summaryTableReads() - readsBefore);
}

// Takes the strings by value because a coroutine outlives the expression that called it;
// references to temporaries could dangle at the co_await. Without an HTTP answer the status
// attribute is invalid and converts to 0, which the caller does not accept as 304.
QCoro::Task<int> conditionalGet(QNetworkAccessManager* manager, QString url, QByteArray etag, QByteArray auth)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("If-None-Match", etag);
    request.setRawHeader("Authorization", auth);
    QNetworkReply* reply = manager->get(request);
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status must be read before this point, and deleteLater leaves the deletion to the event
    // loop instead of destroying the reply while its signal handlers may still be running.
    reply->deleteLater();
    co_return status;
}

// The manager lives outside the timed pass, so its connection can be reused from one request to
// the next. Only the credentials of the configuration are used here, hence the empty directory.
void unchangedAutoRunBaseline(benchmark::State& st)
{
    InStep& s = inStep();
    QNetworkAccessManager manager;
    const sync::WebDavConfig c = s.peers->config(QString());
    // Sent with the first request, so no round trip is spent on a 401 challenge.
    const QByteArray auth = "Basic " + (c.username + QLatin1Char(':') + c.password).toUtf8().toBase64();
    // If-None-Match needs the tag in quotes: a stored abc is sent as "abc", while a tag that
    // already starts with a quote is sent as it is.
    const QByteArray etag = s.etag.startsWith('"') ? s.etag : '"' + s.etag + '"';
    timeBestOf(
        st, [&] { return size_t(block(conditionalGet(&manager, s.headUrl, etag, auth)) == 304); }, 1);
}

BENCHMARK(unchangedAutoRunOurs)
    ->Name("unchanged_auto_run/ours")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unchangedAutoRunBaseline)
    ->Name("unchanged_auto_run/baseline")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// ---- delta_apply ----------------------------------------------------------

struct DeltaLedger {
    Profile profile{true, sync::CloudStoreFactories()};
    std::vector<db::LedgerRecord> rows;
    // Lacks the records and their tag links, which the constructor clears before the conversion;
    // the changed records reach the apply through the deltas instead.
    jsontext::Json merged; // the books, accounts and currencies the apply reads
    int pass = 0;

    DeltaLedger()
    {
        applyWriterCacheOverride(profile.database);
        // The limit of 1000 must agree with kDeltaRows. If one changes alone, the row check in
        // timeBestOfPrepared reports a wrong count.
        rows = block(profile.database->read([](db::Connection& c) {
            return c.selectRows(db::RecordsTable(), QStringLiteral("ORDER BY record_id LIMIT 1000"));
        }));
        archive::SnapshotRows all = block(profile.service->archives().exportAll22Tables());
        all.records.clear();
        all.tagRecords.clear();
        merged = archive::snapshotJson(all);
    }
    // The rows with a new amount each pass.
    std::vector<db::LedgerRecord> changed()
    {
        // Counts on across both sides of the pair. The offset is added to the original amounts,
        // not to the last ones written: a row of 500 is written as 501, then 502, then 503. No
        // pass therefore writes back the amounts that the pass before it left in the table.
        ++pass;
        std::vector<db::LedgerRecord> out = rows;
        for (db::LedgerRecord& row : out)
            row.moneyMinor += pass;
        return out;
    }
};

DeltaLedger& deltaLedger()
{
    static DeltaLedger* s = [] {
        auto* made = new DeltaLedger;
        atClose([made] { delete made; });
        return made;
    }();
    return *s;
}

// Like timeBestOf, with each pass's input made by `prepare` outside the
// timed part: the pair times the writes alone, not the making of the rows.
template <typename Prepare, typename Pass>
void timeBestOfPrepared(benchmark::State& st, Prepare&& prepare, Pass&& pass, size_t expectedRows)
{
    constexpr int kPasses = 3;
    for (auto _ : st) {
        double best = 0;
        for (int i = 0; i < kPasses; ++i) {
            auto input = prepare();
            const auto start = std::chrono::steady_clock::now();
            const size_t rows = pass(std::move(input));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (rows != expectedRows)
                st.SkipWithError("wrong row count");
            // The first pass sets the value outright; with the starting 0 in the comparison, the
            // minimum would stay 0.
            best = i == 0 ? seconds : std::min(best, seconds);
        }
        st.SetIterationTime(best);
    }
    // Counts one pass per iteration, to match the single best time reported for it: 3 iterations
    // of 1,000 rows are 3,000 items, though nine passes ran.
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(expectedRows));
}

void deltaApplyOurs(benchmark::State& st)
{
    DeltaLedger& s = deltaLedger();
    timeBestOfPrepared(
        st,
        [&] {
            archive::SnapshotRows changed;
            changed.records = s.changed();
            // The apply takes rows in their snapshot JSON form, so the conversion is done here, in
            // the untimed preparation.
            const jsontext::Json rows = archive::snapshotJson(changed)["record"];
            sync::SyncTableDelta delta;
            for (const jsontext::Json& row : rows)
                delta.upserts.push_back(row);
            return sync::SyncTableDeltas{{QStringLiteral("record"), delta}};
        },
        [&](sync::SyncTableDeltas deltas) {
            // Must be read before the deltas are moved into the write below. Taking the first
            // entry is enough because the preparation puts in the record table and no other.
            const size_t rows = deltas.begin()->second.upserts.size();
            // The write is awaited here: it reads the merged tables in place
            // and owns the deltas, so the pair times the apply, not copies.
            const jsontext::Json& merged = s.merged;
            blockVoid(s.profile.database->write([&merged, deltas = std::move(deltas)](db::Connection& c) {
                sync::applySyncTableDeltasInTransaction(c, merged, deltas);
            }));
            return rows;
        },
        kDeltaRows);
}

void deltaApplyBaseline(benchmark::State& st)
{
    DeltaLedger& s = deltaLedger();
    timeBestOfPrepared(
        st, [&] { return s.changed(); },
        [&](std::vector<db::LedgerRecord> changed) {
            const size_t rows = changed.size();
            // A single write holds the 1,000 upserts, as on the engine's side, so both pay for the
            // same number of commits.
            blockVoid(s.profile.database->write([changed = std::move(changed)](db::Connection& c) {
                const db::RecordsTable table;
                for (const db::LedgerRecord& row : changed)
                    c.upsert(table, row.toCompanion(false));
            }));
            return rows;
        },
        kDeltaRows);
}

BENCHMARK(deltaApplyOurs)->Name("delta_apply/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(deltaApplyBaseline)
    ->Name("delta_apply/baseline")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- push and pull --------------------------------------------------------

sync::CloudStoreFactories memoryFactories(std::shared_ptr<sync::CloudBackupStore> store)
{
    sync::CloudStoreFactories factories;
    factories.webDavTarget = [store](const sync::WebDavConfig&, net::HttpClientFactory, sync::Clock) { return store; };
    return factories;
}

// These values fill the settings so that the WebDAV backend can be selected; memoryFactories never
// reads them, so nothing connects to this address.
sync::WebDavConfig memoryConfig()
{
    sync::WebDavConfig c;
    c.serverUrl = QStringLiteral("https://dav.example.com/dav");
    c.username = QStringLiteral("bench");
    c.password = QStringLiteral("bench");
    c.remoteDirectory = QStringLiteral("/bench");
    return c;
}

// Runs `task` while a 1 ms timer measures the longest pause of the loop.
template <typename T>
T probed(QCoro::Task<T> task, qint64& maxGapMs)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { maxGapMs = std::max(maxGapMs, sinceTick.restart()); });
    probe.start();
    std::optional<T> value;
    try {
        value.emplace(block(std::move(task)));
    } catch (const Failure& failure) {
        throw std::runtime_error(failure.message().toStdString());
    }
    probe.stop();
    // Catches a pause at the very end, when the task finishes before another tick could record it.
    maxGapMs = std::max(maxGapMs, sinceTick.elapsed());
    return *value;
}

// The source profile and every pulling device meet in this store. The floor's inputs are the
// archive taken from it, its validated rows, and its entries as raw deflate streams paired with
// their inflated sizes.
struct PushPull {
    std::shared_ptr<sync::CloudBackupStore> store = std::make_shared<sync::InMemoryCloudStore>(QStringLiteral("b"));
    Profile source{true, memoryFactories(store)};
    // Empty means that the floor is not prepared yet. The name does not hide the namespace, since
    // lookup before :: passes over data members.
    QByteArray archive;
    archive::ValidatedDatabaseRows floorRows;
    std::vector<std::pair<QByteArray, qsizetype>> deflated;

    PushPull() { source.useWebDav(memoryConfig()); }
    void prepareFloor()
    {
        if (!archive.isEmpty())
            return;
        std::optional<QByteArray> head = block(store->getObjectOrNull(QStringLiteral("sync/head.json")));
        // With the push benchmark filtered out the store is still empty, so the source pushes once
        // here to give the pull something to fetch.
        if (!head) {
            source.sync();
            head = block(store->getObjectOrNull(QStringLiteral("sync/head.json")));
        }
        if (!head)
            throw std::runtime_error("no head after the push");
        const QString path =
            QString::fromStdString(jsontext::Json::parse(head->toStdString()).value("databasePath", std::string()));
        archive = block(store->getObject(path));
        const archive::ZipArchive zip = archive::ZipArchive::decode(archive);
        for (const archive::ZipEntry& entry : zip.entries()) {
            z_stream z{};
            // Negative window bits give a raw deflate stream without zlib header or checksum;
            // inflateAll must use the same -15. The buffer has deflateBound bytes, so one call
            // with Z_FINISH completes the stream, and the resize then cuts it to the bytes
            // written.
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
        const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(archive);
        floorRows = archive::parseAndValidateAll22Tables(verified.tables, &verified.manifest);
    }
    qint64 inflateAll() const
    {
        qint64 total = 0;
        for (const auto& [bytes, size] : deflated) {
            // The recorded size makes the buffer fit exactly, so a single inflate call can finish
            // the entry without growing it.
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

PushPull& pushPull()
{
    static PushPull* s = [] {
        auto* made = new PushPull;
        atClose([made] { delete made; });
        return made;
    }();
    return *s;
}

void pushOurs(benchmark::State& st)
{
    PushPull& s = pushPull();
    qint64 maxGapMs = 0;
    int pass = 0;
    for (auto _ : st) {
        // A changed amount each pass, so that every run pushes.
        ++pass;
        // The change is committed before the clock starts. The pass number starts at 1, so the
        // amount always moves: it is 1, 3 and 6 above its starting value after three iterations.
        blockVoid(s.source.database->write([pass](db::Connection& c) {
            c.execute(QStringLiteral("UPDATE record SET money_minor = money_minor + ?1 WHERE record_id = "
                                     "(SELECT MIN(record_id) FROM record)"),
                      {qint64(pass)});
        }));
        const auto start = std::chrono::steady_clock::now();
        const sync::CloudSyncOutcome outcome = probed(s.source.service->syncEngine().syncNow(), maxGapMs);
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (outcome.status != sync::CloudSyncStatus::pushed)
            st.SkipWithError("the run did not push");
    }
    st.counters["max_loop_gap_ms"] = double(maxGapMs);
}

void pullOurs(benchmark::State& st)
{
    PushPull& s = pushPull();
    s.prepareFloor();
    qint64 maxGapMs = 0;
    double wholeRuns = 0;
    for (auto _ : st) {
        st.PauseTiming();
        // Each iteration needs a new, empty device, because one that has already pulled would be
        // up to date and have nothing to replace.
        auto device = std::make_unique<Profile>(false, memoryFactories(s.store));
        device->useWebDav(memoryConfig());
        // The verify-and-replace: from the archive's check starting on its
        // worker (the first archive work of the run) to the replacing
        // transaction's commit.
        using Clock = std::chrono::steady_clock;
        // Zero means that no archive work has begun. The hook on the worker writes it and this
        // thread reads it, hence the atomic; the shared pointer lets the hook keep it alive by
        // itself.
        auto verifyStart = std::make_shared<std::atomic<Clock::rep>>(0);
        Clock::time_point committedAt{};
        device->faults->archiveWork = [verifyStart](QThread*) {
            Clock::rep none = 0;
            // Succeeds only while the value is still 0, so the first piece of archive work sets
            // the start and later pieces leave it alone.
            verifyStart->compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        };
        device->faults->afterSyncCommitted = [&committedAt]() -> QCoro::Task<> {
            committedAt = Clock::now();
            co_return;
        };
        st.ResumeTiming();
        const auto start = Clock::now();
        const sync::CloudSyncOutcome outcome = probed(device->service->syncEngine().syncNow(), maxGapMs);
        wholeRuns += std::chrono::duration<double>(Clock::now() - start).count();
        const Clock::time_point verifiedFrom{Clock::duration(verifyStart->load())};
        // If the commit hook never ran, committedAt is still the clock's epoch and lies before the
        // start, so the last test catches it.
        if (outcome.status != sync::CloudSyncStatus::pulled || verifyStart->load() == 0 || committedAt < verifiedFrom)
            st.SkipWithError("the run did not pull");
        st.SetIterationTime(std::chrono::duration<double>(committedAt - verifiedFrom).count());
        st.PauseTiming();
        // The commit hook refers to a local of this iteration, so the device that holds it is
        // destroyed before that local goes out of scope.
        device.reset();
        st.ResumeTiming();
    }
    st.counters["max_loop_gap_ms"] = double(maxGapMs);
    // The mean in milliseconds: runs of 0.4, 0.5 and 0.6 s add up to 1.5 s and give 500. The lower
    // bound of 1 avoids a division by zero when no iteration ran.
    st.counters["whole_run_ms"] = 1000 * wholeRuns / double(std::max<benchmark::IterationCount>(st.iterations(), 1));
}

void pullFloor(benchmark::State& st)
{
    PushPull& s = pushPull();
    s.prepareFloor();
    // Copied once before the clock; the write then captures the pointer, so no pass pays for
    // copying the rows.
    const auto rows = std::make_shared<const archive::ValidatedDatabaseRows>(s.floorRows);
    Profile device(false, sync::CloudStoreFactories());
    timeBestOf(
        st,
        [&] {
            const qint64 inflated = s.inflateAll();
            blockVoid(device.database->write([rows](db::Connection& c) {
                // From the second pass on the tables hold the same rows, which the inserts would
                // collide with. Clearing and inserting in one write also mirrors a replacing
                // restore.
                archive::clearAll22TablesInTransaction(c);
                archive::insertAll22TablesInTransaction(c, *rows);
            }));
            return size_t(inflated > 0 ? 1 : 0);
        },
        1);
}

// Pushes are registered ahead of the pulls, so a full run normally finds a head in the store when
// prepareFloor looks for it.
BENCHMARK(pushOurs)->Name("push/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(pullOurs)->Name("pull/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(pullFloor)->Name("pull/baseline")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
