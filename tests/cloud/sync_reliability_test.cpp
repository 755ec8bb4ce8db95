// Seeded two-device runs through fault proxies. Each device is a child
// process (this test binary, filtered to SyncReliabilityDevice) that opens a
// profile (database, attachments, backups) and serves one command a line on
// its standard input: add records, delete one, sync manually or
// automatically, list what it holds. The driver draws changes, syncs and
// faults from the seed: SIGKILL while a revision or head upload is held at
// the proxy, a response dropped after a head PUT landed, a head PUT held
// while the other device commits, connection resets, 503 with Retry-After,
// a revision archive deleted by hand. After every step it checks that no
// record was lost (a record created and never deleted is in a device's
// database, the head's snapshot or a conflict archive), that no pull or
// merge silently dropped a record its device created since its last sync
// (unless a conflict archive of that device holds it), and that both
// databases open.
//
// Each device has a fault proxy of its own in front of Apache with
// mtime-size ETags, Apache with digest ETags and the S3 verifying proxy; the
// seed picks the flavour. ZM_SYNC_RELIABILITY_SEEDS runs that many seeds
// from ZM_SYNC_RELIABILITY_FIRST (CTest: 200 over two lanes; make soak:
// 10,000); a failing seed is printed with the line that replays it alone
// (ZM_SYNC_RELIABILITY_VERBOSE prints every seed's steps).
// Without the variable the test is skipped.
#include "cloud/loopback_http.h"
#include "cloud/s3_peer_fixture.h"
#include "cloud/webdav_peer_fixture.h"

#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_service.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "platform/credential_store.h"
#include "data/sync/s3/s3_backup_target.h"
#include "data/sync/webdav/webdav_backup_target.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace zm::test {
namespace {

const char* const kDeviceMode = "ZM_SYNC_RELIABILITY_DEVICE";

// ---- the device (child side) ------------------------------------------------

// One profile of the application's data on disk with the sync store set up.
struct DeviceProfile {
    DeviceProfile(const QString& root, const QJsonObject& store) : root(root)
    {
        QDir().mkpath(root);
        database = db::openDatabaseFile(root + QStringLiteral("/app.sqlite"));
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        const QString b = backups(), a = attachments();
        service = std::make_unique<backup::ZorvelBackupService>(
            database, reminders, std::make_shared<files::FileAccess>(),
            backup::ZorvelBackupService::HttpClientFactory(), [b]() -> QCoro::Task<QString> { co_return b; },
            [a]() -> QCoro::Task<QString> { co_return a; }, std::make_shared<platform::InMemoryCredentialStore>());
        sync::CloudStoreFactories factories = sync::webDavStoreFactories();
        sync::addS3StoreFactories(factories);
        service->cloudSettings().setCloudStoreFactories(factories);
        const sync::CloudSyncSettings settings = test::await(service->cloudSettings().getCloudSyncSettings());
        if (store.value("backend").toString() == QStringLiteral("s3")) {
            sync::S3Config config =
                sync::S3Config::unconfigured().copyWith({.endpoint = store.value("endpoint").toString(),
                                                         .bucket = store.value("bucket").toString(),
                                                         .accessKeyId = store.value("accessKey").toString(),
                                                         .secretAccessKey = store.value("secretKey").toString(),
                                                         .remotePrefix = store.value("prefix").toString(),
                                                         .forcePathStyle = true});
            test::await(service->cloudSettings().saveS3Config(config));
            test::await(service->cloudSettings().saveCloudSyncSettings(
                settings.copyWith({.backend = sync::CloudBackendType::s3})));
        } else {
            sync::WebDavConfig config;
            config.serverUrl = store.value("url").toString();
            config.username = store.value("user").toString();
            config.password = store.value("password").toString();
            config.remoteDirectory = store.value("directory").toString();
            test::await(service->cloudSettings().saveWebDavConfig(config));
            test::await(service->cloudSettings().saveCloudSyncSettings(
                settings.copyWith({.backend = sync::CloudBackendType::webdav})));
        }
    }
    ~DeviceProfile()
    {
        service.reset();
        test::await(database->close());
    }
    QString attachments() const { return root + QStringLiteral("/support/attachments"); }
    QString backups() const { return root + QStringLiteral("/support/backups"); }

    // Creates `count` records through the ledger's door, the first with a
    // new image when asked; their ids.
    QJsonArray add(int count, qint64 minor, bool image)
    {
        ledger::LedgerService ledger(database);
        QJsonArray ids;
        for (int i = 0; i < count; ++i) {
            ledger::RecordDraft draft;
            draft.money = Money::minor(minor + i);
            draft.bookId = 1;
            draft.recordTime = 1709622489000 + minor + i;
            draft.categoryId = 1;
            if (image && i == 0) {
                const QString a = attachments();
                attachment::BillAttachmentService images(database, [a] { return a; });
                const QByteArray bytes = QUuid::createUuid().toByteArray().repeated(200);
                draft.images = QStringList{test::await(images.saveImageBytes(bytes, QStringLiteral("receipt.jpg")))};
            }
            ids.append(test::await(ledger.createRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), draft)));
        }
        return ids;
    }
    void remove(const QString& recordId)
    {
        ledger::LedgerService ledger(database);
        test::await(ledger.deleteRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), recordId));
    }

    // Runs one sync; the outcome as an object, or {"error": message},
    // {"none": true} for an automatic run that did nothing.
    QJsonObject sync(bool automatic, const QString& resolution)
    {
        QJsonObject out;
        try {
            std::optional<sync::CloudSyncOutcome> outcome;
            if (automatic) {
                backup::ZorvelBackupService* s = service.get();
                outcome = test::await(s->runExclusive<std::optional<sync::CloudSyncOutcome>>([s]() {
                    return s->syncEngine().syncNowUnlocked(true, {}, sync::AutoTriggerSource::schedule);
                }),
                                      120000);
            } else {
                std::optional<sync::SyncConflictResolution> chosen;
                if (resolution == QStringLiteral("useLocal"))
                    chosen = sync::SyncConflictResolution::useLocal;
                else if (resolution == QStringLiteral("useRemote"))
                    chosen = sync::SyncConflictResolution::useRemote;
                outcome = test::await(service->syncEngine().syncNow({}, chosen), 120000);
            }
            if (!outcome) {
                out.insert("none", true);
                return out;
            }
            out.insert("status", int(outcome->status));
            out.insert("merged", outcome->merged);
            out.insert("conflict", outcome->conflictFileName.value_or(QString()));
            out.insert("revision", outcome->head ? double(outcome->head->revision()) : -1.0);
        } catch (const Failure& failure) {
            out.insert("error", failure.message());
        } catch (const std::exception& e) {
            out.insert("error", QString::fromUtf8(e.what()));
        }
        return out;
    }

    // The record ids of the database and of every local conflict archive.
    QJsonObject dump()
    {
        QJsonArray records;
        const db::ResultRows rows = test::await(
            database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT record_id FROM record")); }));
        for (const db::ResultRow& row : rows)
            records.append(std::get<QString>(row.at(0)));
        QJsonObject conflicts;
        QDirIterator it(backups(), {QStringLiteral("conflict_*.zorvel")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QFileInfo(path).fileName();
            if (!m_conflictIds.contains(name))
                m_conflictIds.insert(name, recordIdsOfArchive(test::readFile(path)));
            conflicts.insert(name, m_conflictIds.value(name));
        }
        QJsonObject out;
        out.insert("records", records);
        out.insert("conflicts", conflicts);
        return out;
    }

    // The record ids of an archive's snapshot; empty for one that fails to verify.
    static QJsonArray recordIdsOfArchive(const QByteArray& bytes)
    {
        QJsonArray ids;
        try {
            const archive::VerifiedZorvelArchive archive = archive::unpackAndVerifyZorvelArchive(bytes);
            for (const jsontext::Json& row : archive.tables["record"])
                ids.append(QString::fromStdString(row.value("record_id", std::string())));
        } catch (const Failure&) {}
        return ids;
    }

    QString root;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::unique_ptr<backup::ZorvelBackupService> service;
    QMap<QString, QJsonArray> m_conflictIds;
};

void reply(const QJsonObject& object)
{
    std::cout << "@@" << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

// The child's side: serves commands until "quit" or the end of its input
// (open, close, add, delete, sync, dump, digest; one JSON object a line, each
// answered by "@@" and a JSON object).
TEST(SyncReliabilityDevice, ServesCommands)
{
    if (qEnvironmentVariable(kDeviceMode).isEmpty())
        GTEST_SKIP() << "run by SyncReliabilityTest only";
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{20000, 30000, 80};
    std::unique_ptr<DeviceProfile> profile;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonObject command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const QString op = command.value("op").toString();
        QJsonObject out;
        if (op == QStringLiteral("open")) {
            profile.reset();
            profile =
                std::make_unique<DeviceProfile>(command.value("root").toString(), command.value("store").toObject());
        } else if (op == QStringLiteral("close")) {
            profile.reset();
        } else if (op == QStringLiteral("quit")) {
            profile.reset();
            reply(out);
            return;
        } else if (!profile) {
            out.insert("error", QStringLiteral("no profile"));
        } else if (op == QStringLiteral("add")) {
            out.insert("ids",
                       profile->add(command.value("count").toInt(), qint64(command.value("minor").toDouble()),
                                    command.value("image").toBool()));
        } else if (op == QStringLiteral("delete")) {
            profile->remove(command.value("id").toString());
        } else if (op == QStringLiteral("sync")) {
            out = profile->sync(command.value("auto").toBool(), command.value("resolution").toString());
        } else if (op == QStringLiteral("dump")) {
            out = profile->dump();
        } else if (op == QStringLiteral("digest")) {
            out.insert("digest", test::await(profile->service->syncEngine().computeCanonicalStateDigest()));
        }
        reply(out);
    }
}

// ---- the driver -------------------------------------------------------------

int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool waitForPort(int port)
{
    for (int i = 0; i < 200; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A proxy process of our own on a free port: the fault proxy in front of
// `upstream` (no `script`), or the script given with its arguments.
class FaultProxy {
public:
    explicit FaultProxy(int upstream, const QStringList& script = {}) : m_port(freePort())
    {
        const QString peers = qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/peers/");
        QStringList args = script.isEmpty()
            ? QStringList{peers + QStringLiteral("fault_proxy.py"), QString::number(m_port), QString::number(upstream)}
            : QStringList{peers + script.at(0), script.at(1), QString::number(m_port), QString::number(upstream)}
                + script.mid(2);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("python3"), args);
        m_process.waitForStarted(10000);
        EXPECT_TRUE(waitForPort(m_port)) << "proxy on " << m_port;
    }
    ~FaultProxy()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    // Calls the control path `path` (GET for "stats", POST with `body`
    // otherwise); the answer's body, empty when the proxy did not answer
    // within 10 s.
    QByteArray control(const QString& path, const QByteArray& body = {}) const
    {
        const bool read = path == QStringLiteral("stats");
        return loopbackHttp(m_port, read ? "GET" : "POST", "/__proxy/" + path.toUtf8(), body).body;
    }
    void rules(const QJsonArray& rules) const
    {
        control(QStringLiteral("rules"), QJsonDocument(rules).toJson(QJsonDocument::Compact));
    }
    void reset() const { control(QStringLiteral("reset")); }
    void release() const { control(QStringLiteral("release")); }
    // Releases the held requests and waits until the proxy has forwarded
    // (or, by their rule, dropped) every one of them; false when some are
    // still in its hands after 10 s.
    bool releaseAndSettle() const
    {
        release();
        QElapsedTimer clock;
        clock.start();
        do {
            if (QJsonDocument::fromJson(control(QStringLiteral("stats"))).object().value("holding").toInt(-1) == 0)
                return true;
            QThread::msleep(5);
        } while (clock.elapsed() < 10000);
        return false;
    }
    // Whether a request of `method` whose path holds `part` was seen since the last reset.
    bool saw(const QString& method, const QString& part) const
    {
        const QJsonArray requests =
            QJsonDocument::fromJson(control(QStringLiteral("stats"))).object().value("requests").toArray();
        for (const QJsonValue& r : requests)
            if (r.toArray().at(0).toString() == method && r.toArray().at(1).toString().contains(part))
                return true;
        return false;
    }

private:
    int m_port;
    QProcess m_process;
};

// A device child in the driver: its process, its profile root and store.
// A spare child is started along with each one and waits, idle, to take
// over after a kill, so that a restart does not wait for a new process to
// load.
class DeviceChild {
public:
    ~DeviceChild() { stop(); }
    void start()
    {
        m_process = m_spare ? std::move(m_spare) : launch();
        m_buffer.clear();
        m_spare = launch();
    }
    void stop()
    {
        quit(m_process);
        quit(m_spare);
    }
    // SIGKILL, then a new child on the same profile.
    void killAndRestart()
    {
        m_process->kill();
        m_process->waitForFinished(10000);
        start();
        if (!root.isEmpty())
            open(root, store);
    }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    // Whether the child still runs, or how it ended, and the last lines it
    // wrote to its standard error (kept in `errorLog`, emptied per seed).
    QString diagnosis() const
    {
        QString text = !m_process ? QStringLiteral("no child")
            : running()           ? QStringLiteral("child still running")
                                  : QStringLiteral("child ended (exit %1, %2)")
                              .arg(m_process->exitCode())
                              .arg(m_process->exitStatus() == QProcess::CrashExit ? "crashed" : "normal");
        QFile log(errorLog);
        if (log.open(QIODevice::ReadOnly)) {
            QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("QProcess: Destroyed")); });
            text += QStringLiteral("; its last errors: ") + lines.mid(qMax(0, lines.size() - 12)).join(" | ");
        }
        return text;
    }
    QString errorLog;
    void send(const QJsonObject& command)
    {
        m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_process->waitForBytesWritten(5000);
    }
    // The next reply; {"error": "no reply"} when the child died or stayed silent.
    QJsonObject receive(int timeoutMs = 180000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const qsizetype at = m_buffer.indexOf("@@");
            const qsizetype end = at >= 0 ? m_buffer.indexOf('\n', at) : -1;
            if (end >= 0) {
                const QByteArray line = m_buffer.mid(at + 2, end - at - 2);
                m_buffer.remove(0, end + 1);
                return QJsonDocument::fromJson(line).object();
            }
            if (m_process->state() != QProcess::Running && m_process->bytesAvailable() == 0)
                break;
            m_process->waitForReadyRead(int(std::clamp<qint64>(timeoutMs - timer.elapsed(), 1, 50)));
            m_buffer += m_process->readAllStandardOutput();
        }
        return QJsonObject{{"error", "no reply"}, {"childDied", m_process->state() != QProcess::Running}};
    }
    QJsonObject call(const QJsonObject& command)
    {
        send(command);
        return receive();
    }
    void open(const QString& profileRoot, const QJsonObject& storeConfig)
    {
        root = profileRoot;
        store = storeConfig;
        call(QJsonObject{{"op", "open"}, {"root", root}, {"store", store}});
    }

    QString root;
    QJsonObject store;

private:
    // A new child serving commands, its standard error appended to `errorLog`.
    std::unique_ptr<QProcess> launch() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDeviceMode), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(errorLog.isEmpty() ? QProcess::nullDevice() : errorLog, QIODevice::Append);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=SyncReliabilityDevice.ServesCommands")});
        process->waitForStarted(30000);
        return process;
    }
    // Asks a running child to quit, kills it after 20 s, and drops it.
    static void quit(std::unique_ptr<QProcess>& process)
    {
        if (!process)
            return;
        if (process->state() == QProcess::Running) {
            process->write(QJsonDocument(QJsonObject{{"op", "quit"}}).toJson(QJsonDocument::Compact) + '\n');
            process->waitForBytesWritten(5000);
            if (!process->waitForFinished(20000))
                process->kill();
        }
        process->waitForFinished(5000);
        process.reset();
    }

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QProcess> m_spare;
    QByteArray m_buffer;
};

enum class Flavour { webDavMtime, webDavDigest, s3 };

const char* flavourName(Flavour f)
{
    return f == Flavour::webDavMtime ? "apache-mtime" : f == Flavour::webDavDigest ? "apache-digest" : "s3";
}

enum class Fault { killRevision, killHead, dropHeadAnswer, holdHead, reset, busy, deleteArchive, count };

const char* faultName(Fault f)
{
    switch (f) {
    case Fault::killRevision: return "kill-during-revision-upload";
    case Fault::killHead: return "kill-during-head-upload";
    case Fault::dropHeadAnswer: return "head-answer-dropped";
    case Fault::holdHead: return "head-held-while-other-commits";
    case Fault::reset: return "connection-reset";
    case Fault::busy: return "503-retry-after";
    case Fault::deleteArchive: return "revision-archive-deleted";
    case Fault::count: break;
    }
    return "?";
}

struct Counts {
    int seeds = 0, steps = 0, syncs = 0, failedSyncs = 0, records = 0, checks = 0, lost = 0, overwritten = 0,
        unopened = 0;
    std::map<std::string, int> outcomes, faults, flavours;
};

// What the driver knows of one device.
struct DeviceModel {
    std::set<QString> createdSinceSync; // created by it since its last successful sync
    bool inConflict = false;
    QSet<QString> records; // as of the last dump
    std::map<QString, QSet<QString>> conflicts; // archive name -> record ids
};

// The lane: two device children and, per flavour, a proxy per device.
class ReliabilityLane {
public:
    ReliabilityLane(const QString& workRoot) : m_work(workRoot)
    {
        const WebDavPeers& dav = WebDavPeers::get();
        const S3Peer& s3 = S3Peer::get();
        // A verifying S3 proxy of the lane's own, so that its record of
        // requests is not mixed into the shared one other tests count.
        QFile keys(workRoot + QStringLiteral("/s3.keys"));
        keys.open(QIODevice::WriteOnly);
        keys.write((s3.accessKey + QLatin1Char(' ') + s3.secretKey + QLatin1Char('\n')).toUtf8());
        keys.close();
        m_s3Proxy =
            std::make_unique<FaultProxy>(s3.moto,
                                         QStringList{QStringLiteral("s3_proxy.py"), QStringLiteral("serve"),
                                                     keys.fileName(), workRoot + QStringLiteral("/s3-proxy.log")});
        const int upstream[3] = {dav.plain, dav.digest, m_s3Proxy->port()};
        for (int f = 0; f < 3; ++f)
            for (int d = 0; d < 2; ++d)
                m_proxies[f][d] = std::make_unique<FaultProxy>(upstream[f]);
        for (int d = 0; d < 2; ++d) {
            m_devices[d].errorLog = workRoot + QStringLiteral("/device-%1.log").arg(QChar(u'a' + d));
            m_devices[d].start();
        }
    }

    // Runs one seed; false (with the failure reported) when an invariant broke.
    bool runSeed(quint32 seed, Counts& counts)
    {
        m_rng.seed(seed);
        m_log.clear();
        m_failed = false;
        m_flavour = Flavour(seed % 3);
        counts.flavours[flavourName(m_flavour)]++;
        const QString tag =
            QStringLiteral("rel-%1-%2").arg(seed).arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
        for (int d = 0; d < 2; ++d) {
            m_models[d] = DeviceModel();
            m_proxies[int(m_flavour)][d]->reset();
            QFile(m_devices[d].errorLog).resize(0);
            if (!m_devices[d].running())
                m_devices[d].start();
            const QString root = m_work + QStringLiteral("/%1-%2").arg(tag).arg(QChar(u'a' + d));
            m_devices[d].open(root, storeFor(d, tag));
        }
        m_alive.clear();
        m_removedArchives.clear();
        m_directory = tag;

        // A first publication, then random steps.
        add(0, 2, true);
        sync(0, false, counts);
        const int steps = 5 + int(m_rng.bounded(4));
        for (int step = 0; step < steps && !m_failed; ++step) {
            ++counts.steps;
            const int device = int(m_rng.bounded(2));
            const quint32 pick = m_rng.bounded(100);
            if (pick < 30) {
                change(device);
            } else if (pick < 60) {
                sync(device, m_rng.bounded(3) == 0, counts);
            } else {
                const Fault fault = Fault(m_rng.bounded(int(Fault::count)));
                counts.faults[faultName(fault)]++;
                change(device);
                runFault(device, fault, counts);
            }
            checkInvariants(counts);
        }
        for (int d = 0; d < 2; ++d) {
            m_proxies[int(m_flavour)][d]->reset();
            m_devices[d].call(QJsonObject{{"op", "close"}});
        }
        for (int d = 0; d < 2; ++d)
            QDir(m_devices[d].root).removeRecursively();
        ++counts.seeds;
        if (m_failed) {
            ADD_FAILURE() << "seed " << seed << " (" << flavourName(m_flavour) << ") failed; replay with "
                          << "ZM_SYNC_RELIABILITY_SEEDS=1 ZM_SYNC_RELIABILITY_FIRST=" << seed
                          << " ctest -R sync_reliability_0 (or test_cloud "
                             "--gtest_filter=SyncReliabilityTest.*)\n"
                          << m_log.join(u'\n').toStdString();
        } else if (qEnvironmentVariableIsSet("ZM_SYNC_RELIABILITY_VERBOSE"))
            std::printf("seed %u (%s)\n%s\n", seed, flavourName(m_flavour), qPrintable(m_log.join(u'\n')));
        return !m_failed;
    }

private:
    QJsonObject storeFor(int device, const QString& tag) const
    {
        const int port = m_proxies[int(m_flavour)][device]->port();
        if (m_flavour == Flavour::s3) {
            const S3Peer& s3 = S3Peer::get();
            return QJsonObject{
                {"backend", "s3"},           {"endpoint", QStringLiteral("http://127.0.0.1:%1").arg(port)},
                {"bucket", s3.bucket},       {"accessKey", s3.accessKey},
                {"secretKey", s3.secretKey}, {"prefix", tag}};
        }
        const WebDavPeers& dav = WebDavPeers::get();
        return QJsonObject{{"backend", "webdav"},
                           {"url", QStringLiteral("http://127.0.0.1:%1").arg(port)},
                           {"user", dav.user},
                           {"password", dav.password},
                           {"directory", QStringLiteral("/") + tag}};
    }

    void note(const QString& text) { m_log.append(text); }
    void fail(const QString& text)
    {
        m_failed = true;
        note(QStringLiteral("FAILED: ") + text);
    }
    static QString name(int device) { return device == 0 ? QStringLiteral("A") : QStringLiteral("B"); }

    void add(int device, int count, bool image)
    {
        const qint64 minor = 100 + qint64(m_rng.bounded(100000));
        const QJsonObject out = m_devices[device].call(
            QJsonObject{{"op", "add"}, {"count", count}, {"minor", double(minor)}, {"image", image}});
        for (const QJsonValue& id : out.value("ids").toArray()) {
            m_alive.insert(id.toString());
            m_models[device].createdSinceSync.insert(id.toString());
        }
        note(QStringLiteral("%1 adds %2%3").arg(name(device)).arg(count).arg(image ? " with an image" : ""));
    }

    // Adds records, sometimes deletes one the device holds.
    void change(int device)
    {
        add(device, 1 + int(m_rng.bounded(2)), m_rng.bounded(2) == 0);
        if (m_rng.bounded(3) == 0) {
            const QStringList held = dumpRecords(device);
            if (!held.isEmpty()) {
                const QString id = held.at(int(m_rng.bounded(int(held.size()))));
                m_devices[device].call(QJsonObject{{"op", "delete"}, {"id", id}});
                m_alive.erase(id);
                m_models[device].createdSinceSync.erase(id);
                note(QStringLiteral("%1 deletes %2").arg(name(device), id));
            }
        }
    }

    QStringList dumpRecords(int device)
    {
        QStringList ids;
        for (const QJsonValue& v : m_devices[device].call(QJsonObject{{"op", "dump"}}).value("records").toArray())
            ids.append(v.toString());
        ids.sort();
        return ids;
    }

    QJsonObject syncCommand(int device, bool automatic)
    {
        QJsonObject command{{"op", "sync"}, {"auto", automatic}};
        if (!automatic && m_models[device].inConflict) {
            const bool useLocal = m_rng.bounded(2) == 0;
            command.insert("resolution", useLocal ? "useLocal" : "useRemote");
            if (useLocal)
                discardRemoteOnlyRecords(device);
        }
        return command;
    }

    // Choosing the local data overwrites the remote: the records only the
    // head holds now are deleted by the user's choice, not lost. A head whose
    // archive was removed by hand still names what it held: the user
    // overwrites those too.
    void discardRemoteOnlyRecords(int device)
    {
        if (!refresh(device))
            return;
        QSet<QString> overwritten = headRecords();
        overwritten.unite(m_removedArchives.value(headArchivePath()));
        int discarded = 0;
        for (const QString& id : std::as_const(overwritten)) {
            if (!m_models[device].records.contains(id) && m_alive.erase(id) > 0)
                ++discarded;
        }
        note(QStringLiteral("%1 chooses its local data over %2 records only the head holds")
                 .arg(name(device))
                 .arg(discarded));
    }

    void sync(int device, bool automatic, Counts& counts)
    {
        const QJsonObject command = syncCommand(device, automatic);
        m_devices[device].send(command);
        settle(device, command, m_devices[device].receive(), counts);
    }

    // Files the outcome of a sync and checks what a replacing outcome kept.
    void settle(int device, const QJsonObject& command, const QJsonObject& out, Counts& counts)
    {
        ++counts.syncs;
        DeviceModel& model = m_models[device];
        const QString how = command.value("auto").toBool()
            ? QStringLiteral("auto")
            : command.value("resolution").toString(QStringLiteral("manual"));
        if (out.contains("error")) {
            ++counts.failedSyncs;
            counts.outcomes["failed"]++;
            note(QStringLiteral("%1 syncs (%2): failed: %3").arg(name(device), how, out.value("error").toString()));
            return;
        }
        if (out.value("none").toBool()) {
            counts.outcomes["nothing ran"]++;
            note(QStringLiteral("%1 syncs (%2): nothing ran").arg(name(device), how));
            return;
        }
        const auto status = sync::CloudSyncStatus(out.value("status").toInt());
        const bool merged = out.value("merged").toBool();
        static const char* const statusNames[] = {"alreadyUpToDate", "pushed", "pulled", "conflict"};
        const std::string label = std::string(statusNames[int(status)]) + (merged ? "+merged" : "");
        counts.outcomes[label]++;
        note(QStringLiteral("%1 syncs (%2): %3 at revision %4 %5")
                 .arg(name(device), how, QString::fromStdString(label))
                 .arg(out.value("revision").toDouble())
                 .arg(out.value("conflict").toString()));
        if (status == sync::CloudSyncStatus::conflict) {
            model.inConflict = true;
            return;
        }
        if (status == sync::CloudSyncStatus::pulled || merged) {
            refresh(device);
            // A record the other device's "use local" discarded (it reached
            // the head from a push whose answer this device never saw) is
            // gone by the user's choice, not overwritten.
            for (const QString& id : model.createdSinceSync)
                if (m_alive.count(id) > 0 && !model.records.contains(id) && !inConflictArchive(model, id)) {
                    ++counts.overwritten;
                    fail(QStringLiteral("%1's %2 overwrote record %3 it created since its last sync")
                             .arg(name(device), QString::fromStdString(label), id));
                }
        }
        model.inConflict = false;
        model.createdSinceSync.clear();
    }

    static bool inConflictArchive(const DeviceModel& model, const QString& id)
    {
        for (const auto& [archive, ids] : model.conflicts)
            if (ids.contains(id))
                return true;
        return false;
    }

    // Reads a device's records and conflict archives; fails when its
    // database does not open.
    bool refresh(int device)
    {
        QJsonObject out = m_devices[device].call(QJsonObject{{"op", "dump"}});
        if (out.contains("error") || !out.contains("records")) {
            fail(QStringLiteral("%1's database does not open: %2 (%3)")
                     .arg(name(device), out.value("error").toString(), m_devices[device].diagnosis()));
            return false;
        }
        DeviceModel& model = m_models[device];
        model.records.clear();
        for (const QJsonValue& v : out.value("records").toArray())
            model.records.insert(v.toString());
        const QJsonObject conflicts = out.value("conflicts").toObject();
        for (auto it = conflicts.begin(); it != conflicts.end(); ++it) {
            QSet<QString> ids;
            for (const QJsonValue& v : it.value().toArray())
                ids.insert(v.toString());
            model.conflicts[it.key()] = ids;
        }
        return true;
    }

    void checkInvariants(Counts& counts)
    {
        ++counts.checks;
        for (int d = 0; d < 2; ++d)
            if (!refresh(d))
                ++counts.unopened;
        std::optional<QSet<QString>> head; // read only when needed
        for (const QString& id : m_alive) {
            if (m_models[0].records.contains(id) || m_models[1].records.contains(id)
                || inConflictArchive(m_models[0], id) || inConflictArchive(m_models[1], id))
                continue;
            if (!head)
                head = headRecords();
            if (!head->contains(id)) {
                ++counts.lost;
                fail(QStringLiteral("record %1 is lost: in neither database, conflict archive nor the head").arg(id));
            }
        }
        counts.records += int(m_alive.size());
    }

    // ---- the remote side ----

    // What the store holds under `relative`, read past the proxies (moto
    // directly, Apache's directory on disk); empty when there is nothing.
    QString remoteText(const QString& relative) const { return QString::fromUtf8(remoteBytes(relative)); }
    QByteArray remoteBytes(const QString& relative) const
    {
        if (m_flavour == Flavour::s3)
            return S3Peer::get().object(m_directory + QLatin1Char('/') + relative);
        QFile file(davPath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void removeRemote(const QString& relative) const
    {
        if (m_flavour == Flavour::s3)
            S3Peer::get().removeObject(m_directory + QLatin1Char('/') + relative);
        else
            QFile::remove(davPath(relative));
    }
    QString davPath(const QString& relative) const
    {
        return WebDavPeers::get().diskPath(m_flavour == Flavour::webDavMtime ? QStringLiteral("plain")
                                                                             : QStringLiteral("digest"),
                                           m_directory + QLatin1Char('/') + relative);
    }
    QString headArchivePath() const
    {
        return QJsonDocument::fromJson(remoteText(QStringLiteral("sync/head.json")).toUtf8())
            .object()
            .value("databasePath")
            .toString();
    }
    QSet<QString> headRecords() const
    {
        QSet<QString> ids;
        const QString path = headArchivePath();
        if (path.isEmpty())
            return ids;
        for (const QJsonValue& v : DeviceProfile::recordIdsOfArchive(remoteBytes(path)))
            ids.insert(v.toString());
        return ids;
    }

    // ---- faults ----

    // Starts a sync of `device` with `rule` at its proxy and waits until the
    // proxy saw `method` on a path holding `part` (or the run ended early:
    // its reply is then kept in `early`).
    bool startHeld(int device, const QJsonObject& rule, const QString& method, const QString& part,
                   const QJsonObject& command, std::optional<QJsonObject>& early)
    {
        FaultProxy& proxy = *m_proxies[int(m_flavour)][device];
        proxy.reset();
        proxy.rules(QJsonArray{rule});
        m_devices[device].send(command);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (proxy.saw(method, part))
                return true;
            const QJsonObject out = m_devices[device].receive(10);
            if (!out.value("error").toString().startsWith(QStringLiteral("no reply"))
                || out.value("childDied").toBool()) {
                early = out;
                return false;
            }
        }
        return false;
    }

    void runFault(int device, Fault fault, Counts& counts)
    {
        FaultProxy& proxy = *m_proxies[int(m_flavour)][device];
        note(QStringLiteral("fault at %1: %2").arg(name(device), QString::fromLatin1(faultName(fault))));
        const QJsonObject command = syncCommand(device, m_rng.bounded(4) == 0);
        switch (fault) {
        case Fault::killRevision:
        case Fault::killHead: {
            const QString part =
                fault == Fault::killRevision ? QStringLiteral("sync/revisions/") : QStringLiteral("sync/head.json");
            // Held at the proxy; after the kill the held upload lands or not.
            const bool lands = m_rng.bounded(2) == 0;
            std::optional<QJsonObject> early;
            const QJsonObject rule{
                {"method", "PUT"}, {"path_contains", part}, {"action", "hold"}, {"forward", lands}, {"seconds", 60}};
            if (startHeld(device, rule, QStringLiteral("PUT"), part, command, early)) {
                m_devices[device].killAndRestart();
                note(QStringLiteral("%1 killed with the upload held (%2)")
                         .arg(name(device), lands ? "it lands afterwards" : "it never lands"));
                if (!proxy.releaseAndSettle())
                    note(QStringLiteral("the held upload was still at the proxy 10 s after its release"));
            } else if (early) {
                settle(device, command, *early, counts);
            }
            proxy.reset();
            break;
        }
        case Fault::dropHeadAnswer:
            proxy.reset();
            proxy.rules(
                QJsonArray{QJsonObject{{"method", "PUT"}, {"path_contains", "sync/head.json"}, {"action", "drop"}}});
            m_devices[device].send(command);
            settle(device, command, m_devices[device].receive(), counts);
            proxy.reset();
            break;
        case Fault::holdHead: {
            const int other = 1 - device;
            change(other);
            std::optional<QJsonObject> early;
            const QJsonObject rule{{"method", "PUT"}, {"path_contains", "sync/head.json"}, {"action", "hold"}};
            if (startHeld(device, rule, QStringLiteral("PUT"), QStringLiteral("sync/head.json"), command, early)) {
                sync(other, false, counts);
                proxy.release();
                settle(device, command, m_devices[device].receive(), counts);
            } else if (early) {
                settle(device, command, *early, counts);
            }
            proxy.reset();
            break;
        }
        case Fault::reset:
        case Fault::busy: {
            static const char* const methods[] = {"GET", "PUT", "HEAD", "PROPFIND"};
            QJsonObject rule{{"method", methods[m_rng.bounded(4)]}, {"times", 1 + int(m_rng.bounded(2))}};
            if (fault == Fault::reset) {
                rule.insert("action", "reset");
            } else {
                rule.insert("action", "respond");
                rule.insert("status", 503);
                rule.insert("headers", QJsonObject{{"Retry-After", "1"}});
            }
            proxy.reset();
            proxy.rules(QJsonArray{rule});
            m_devices[device].send(command);
            settle(device, command, m_devices[device].receive(), counts);
            proxy.reset();
            break;
        }
        case Fault::deleteArchive: {
            const QString path = headArchivePath();
            if (!path.isEmpty()) {
                m_removedArchives.insert(path, headRecords());
                removeRemote(path);
                note(QStringLiteral("removed %1 by hand").arg(path));
            }
            m_devices[device].send(command);
            settle(device, command, m_devices[device].receive(), counts);
            break;
        }
        case Fault::count: break;
        }
    }

    QString m_work;
    std::unique_ptr<FaultProxy> m_s3Proxy;
    std::unique_ptr<FaultProxy> m_proxies[3][2];
    DeviceChild m_devices[2];
    DeviceModel m_models[2];
    std::set<QString> m_alive;
    // The records each revision archive held when a fault removed it.
    QHash<QString, QSet<QString>> m_removedArchives;
    QRandomGenerator m_rng;
    Flavour m_flavour = Flavour::webDavMtime;
    QString m_directory;
    QStringList m_log;
    bool m_failed = false;
};

TEST(SyncReliabilityTest, SeededTwoDeviceRunsLoseNoRecordAndOverwriteNothingSilently)
{
    const int seeds = qEnvironmentVariableIntValue("ZM_SYNC_RELIABILITY_SEEDS");
    if (seeds <= 0)
        GTEST_SKIP() << "ZM_SYNC_RELIABILITY_SEEDS not set (CTest sync_reliability_*, make soak)";
    const quint32 first = quint32(qEnvironmentVariableIntValue("ZM_SYNC_RELIABILITY_FIRST"));
    test::TempDir dir;
    ReliabilityLane lane(dir.path());
    Counts counts;
    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (quint32 seed = first; seed < first + quint32(seeds); ++seed)
        if (!lane.runSeed(seed, counts))
            ++failed;
    std::printf("sync reliability: seeds %u..%u (%d), %d failed, %d steps, %d invariant checks, %d syncs "
                "(%d failed runs), %lld s\n",
                first, first + quint32(seeds) - 1, counts.seeds, failed, counts.steps, counts.checks, counts.syncs,
                counts.failedSyncs, static_cast<long long>(timer.elapsed() / 1000));
    for (const auto& [flavour, n] : counts.flavours)
        std::printf("  flavour %s: %d seeds\n", flavour.c_str(), n);
    for (const auto& [outcome, n] : counts.outcomes)
        std::printf("  outcome %s: %d\n", outcome.c_str(), n);
    for (const auto& [fault, n] : counts.faults)
        std::printf("  fault %s: %d\n", fault.c_str(), n);
    std::printf("  records checked %d times: %d lost, %d silent overwrites, %d databases that did not open\n",
                counts.records, counts.lost, counts.overwritten, counts.unopened);
    EXPECT_EQ(failed, 0);
}

} // namespace
} // namespace zm::test
