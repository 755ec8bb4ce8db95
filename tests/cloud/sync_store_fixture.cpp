/*
 * Puts one interface over three remote stores, two Apache ETag setups reached by WebDAV and an S3
 * peer, so that the same sync tests can run against each. A device set up through configure()
 * talks to its store through a proxy, which can be given fault rules and keeps a log of requests.
 * The folder's own reads and writes go through direct() to the server behind that proxy, so they
 * meet no faults and don't show up in requests() or count(). The proxies outlive a single test, so
 * the test fixture resets them before each test and clears the rules after it.
 */
#include "cloud/sync_store_fixture.h"

#include "data/sync/s3/s3_backup_target.h"

#include <QDateTime>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <unistd.h>

namespace zm::test {
namespace {

// Curl's own limit of 10 seconds ends a stuck call before the 15 second wait does. A call that
// gets no answer gives empty bytes, which requests() parses into an empty list.
QByteArray curlCall(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"), "10"} + args);
    process.waitForFinished(15000);
    return process.readAllStandardOutput();
}

// A fault proxy in front of the digest-ETag Apache, started on first use. A
// shell watches this program and stops the proxy once it ended, however
// it ended.
struct DigestProxy {
    DigestProxy()
    {
        // Listening on port 0 lets the system pick a free port. The probe must be closed again
        // before the script starts, as the proxy binds the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        const QString script = qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/peers/fault_proxy.py");
        // kill -0 sends no signal and only tests whether a process exists. The loop checks this
        // program (%4) and the proxy twice a second and ends when either is gone; the last kill
        // then stops a proxy that is still running.
        const QString watch =
            QStringLiteral("python3 '%1' %2 %3 & p=$!; "
                           "while kill -0 %4 2>/dev/null && kill -0 $p 2>/dev/null; do sleep 0.5; done; "
                           "kill $p 2>/dev/null")
                .arg(script)
                .arg(port)
                .arg(WebDavPeers::get().digest)
                .arg(::getpid());
        // Detached, because the shell has to outlive this program to stop the proxy after a crash.
        QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), watch});
        // A refused connection fails at once, so the 200 tries last about 5 seconds with the
        // sleeps alone, and up to 25 if each connect uses its full 100 ms.
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(25);
        }
        ADD_FAILURE() << "the digest proxy did not start";
    }
    int port = 0;
};

int digestProxyPort()
{
    // The function-local static starts the proxy once, on the first call, so runs that never use
    // digest ETags don't launch it.
    static DigestProxy proxy;
    return proxy.port;
}

QString proxyUrl(SyncPeerKind kind)
{
    if (kind == SyncPeerKind::s3)
        return S3Peer::get().endpoint;
    const int port = kind == SyncPeerKind::apacheDefaultEtags ? WebDavPeers::get().proxy : digestProxyPort();
    return WebDavPeers::get().url(port);
}

} // namespace

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within a suite.
std::string syncPeerName(const ::testing::TestParamInfo<SyncPeerKind>& info)
{
    switch (info.param) {
    case SyncPeerKind::apacheDefaultEtags: return "ApacheDefaultEtags";
    case SyncPeerKind::apacheDigestEtags: return "ApacheDigestEtags";
    case SyncPeerKind::s3: return "S3";
    }
    return "Unknown";
}

// The name is unique to each instance, which keeps tests apart on the shared servers and lets
// requests() pick out its own traffic.
SyncPeerFolder::SyncPeerFolder(SyncPeerKind kind)
    : kind(kind), folder(kind == SyncPeerKind::s3 ? uniqueS3Prefix(QStringLiteral("sync"))
                                                  : uniqueDirectory(QStringLiteral("sync")))
{}

void SyncPeerFolder::configure(backup::ZorvelBackupService& service) const
{
    sync::CloudStoreFactories factories;
    factories.webDavTarget = [](const sync::WebDavConfig& config, net::HttpClientFactory http,
                                sync::Clock clock) -> std::shared_ptr<sync::CloudBackupStore> {
        return std::make_shared<sync::WebDavBackupTarget>(config, http, clock);
    };
    sync::addS3StoreFactories(factories);
    service.cloudSettings().setCloudStoreFactories(factories);
    sync::CloudBackendType backend = sync::CloudBackendType::s3;
    if (kind == SyncPeerKind::s3) {
        test::await(service.cloudSettings().saveS3Config(S3Peer::get().config(folder)));
    } else {
        const int port = kind == SyncPeerKind::apacheDefaultEtags ? WebDavPeers::get().proxy : digestProxyPort();
        test::await(service.cloudSettings().saveWebDavConfig(WebDavPeers::get().config(port, folder)));
        backend = sync::CloudBackendType::webdav;
    }
    // The stored settings are read back first so that only the backend changes.
    const sync::CloudSyncSettings settings = test::await(service.cloudSettings().getCloudSyncSettings());
    test::await(service.cloudSettings().saveCloudSyncSettings(settings.copyWith({.backend = backend})));
}

// Builds a new client on each call. For S3 only the endpoint is swapped, so objects resolve under
// the same prefix the devices use.
std::shared_ptr<sync::CloudBackupStore> SyncPeerFolder::direct() const
{
    if (kind == SyncPeerKind::s3) {
        const S3Peer& peer = S3Peer::get();
        const sync::S3Config config = peer.config(folder).copyWith(
            {.endpoint = QStringLiteral("http://127.0.0.1:") + QString::number(peer.moto)});
        return std::make_shared<sync::S3BackupTarget>(config, net::HttpClientFactory(), sync::Clock());
    }
    const WebDavPeers& peers = WebDavPeers::get();
    const int port = kind == SyncPeerKind::apacheDefaultEtags ? peers.plain : peers.digest;
    return std::make_shared<sync::WebDavBackupTarget>(peers.config(port, folder), net::HttpClientFactory(),
                                                      sync::Clock());
}

void SyncPeerFolder::setRules(const QString& rulesJson) const
{
    if (kind == SyncPeerKind::s3)
        return S3Peer::get().setRules(rulesJson);
    // Curl would take data starting with @ as a file name; JSON text can't start that way.
    curlCall({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"), rulesJson,
              proxyUrl(kind) + QStringLiteral("/__proxy/rules")});
}

void SyncPeerFolder::resetProxy() const
{
    if (kind == SyncPeerKind::s3)
        return S3Peer::get().reset();
    curlCall({QStringLiteral("-X"), QStringLiteral("POST"), proxyUrl(kind) + QStringLiteral("/__proxy/reset")});
}

std::vector<SyncSeenRequest> SyncPeerFolder::requests() const
{
    std::vector<SyncSeenRequest> out;
    if (kind == SyncPeerKind::s3) {
        for (const S3SeenRequest& r : S3Peer::get().requests()) {
            const QString target = QUrl::fromPercentEncoding(r.target.toUtf8());
            const QString path = target.section(QLatin1Char('?'), 0, 0);
            const qsizetype at = path.indexOf(QLatin1Char('/') + folder + QLatin1Char('/'));
            // The filter looks at the whole target because a listing names the folder in its
            // query, not its path; such a request is kept with an empty relative path. For folder
            // "sync-1", "/bucket/sync-1/sync/head.json" matches at 7, and 7 + 6 + 2 = 15 cuts it
            // to "sync/head.json".
            if (target.contains(folder))
                out.push_back({r.method, path, at < 0 ? QString() : path.mid(at + folder.size() + 2), r.ifMatch});
        }
        return out;
    }
    const QJsonArray all = QJsonDocument::fromJson(curlCall({proxyUrl(kind) + QStringLiteral("/__proxy/stats")}))
                               .object()
                               .value("requests")
                               .toArray();
    for (const QJsonValue& v : all) {
        // A log row is an array with the method at 0, the target at 1 and the If-Match value at 3.
        const QJsonArray a = v.toArray();
        const QString path = QUrl::fromPercentEncoding(a.at(1).toString().toUtf8());
        if (path.startsWith(folder)) {
            const QString bare = path.section(QLatin1Char('?'), 0, 0);
            // A WebDAV folder begins with its own slash, so only the slash after it is added:
            // "/sync-1/sync/head.json" is cut at 7 + 1 = 8. A request for the folder itself gives
            // an empty relative path.
            out.push_back({a.at(0).toString(), bare, bare.mid(folder.size() + 1), a.at(3).toString()});
        }
    }
    return out;
}

// Fetches the log anew on each call. The suffix is compared with the path without its query, and
// an empty suffix counts every request of that method.
int SyncPeerFolder::count(const QString& method, const QString& suffix) const
{
    int n = 0;
    for (const SyncSeenRequest& r : requests()) {
        if (r.method == method && r.path.endsWith(suffix))
            ++n;
    }
    return n;
}

std::optional<QByteArray> SyncPeerFolder::get(const QString& path) const
{
    return test::await(direct()->getObjectOrNull(path));
}

void SyncPeerFolder::put(const QString& path, const QByteArray& bytes) const
{
    test::await(direct()->putObject(path, bytes, sync::kOctetStream, {}));
}

void SyncPeerFolder::remove(const QString& path) const { test::await(direct()->deleteObject(path)); }

QSet<QString> SyncPeerFolder::list(const QString& directory) const
{
    return test::await(direct()->listRelativeFileNames(directory));
}

std::optional<sync::CloudSyncHead> SyncPeerFolder::head() const
{
    const std::optional<QByteArray> bytes = get(sync::kSyncHeadPath);
    if (!bytes)
        return std::nullopt;
    return sync::CloudSyncHead::fromJson(jsontext::Json::parse(bytes->toStdString()));
}

// The head as plain JSON, for tests that change single fields and write it back with
// putHeadJson(). A missing head gives an empty object, where head() gives nullopt.
QJsonObject SyncPeerFolder::headJson() const
{
    const std::optional<QByteArray> bytes = get(sync::kSyncHeadPath);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

void SyncPeerFolder::putHeadJson(const QJsonObject& object) const
{
    put(sync::kSyncHeadPath, QJsonDocument(object).toJson());
}

SyncPeerDevice::SyncPeerDevice(const SyncPeerFolder& folder)
{
    // S3 signs with the device's clock: the verifying proxy refuses a skew.
    f.clockMs = QDateTime::currentMSecsSinceEpoch();
    folder.configure(*f.service);
}

sync::CloudSyncOutcome SyncPeerDevice::sync(std::optional<sync::SyncConflictResolution> resolution)
{
    return test::await(f.service->syncEngine().syncNow({}, resolution));
}

// Unlike sync(), an automatic run can come back without an outcome, so the optional is handed on
// for the test to check.
std::optional<sync::CloudSyncOutcome> SyncPeerDevice::automatic(sync::AutoTriggerSource source)
{
    auto run = f.service->syncEngine().syncNowUnlocked(true, {}, source);
    return test::await(std::move(run));
}

QString SyncPeerDevice::digest() { return test::await(f.service->syncEngine().computeCanonicalStateDigest()); }

qint64 SyncPeerDevice::records() { return count(QStringLiteral("SELECT COUNT(*) FROM record")); }

// The query must return at least one row with an integer in its first column. COUNT(*) does so
// even for an empty table, giving 0.
qint64 SyncPeerDevice::count(const QString& sql)
{
    return test::await(
        f.database->read([sql](db::Connection& c) { return std::get<qint64>(c.select(sql).at(0).at(0)); }));
}

sync::LocalSyncCursor SyncPeerDevice::cursor() { return test::await(f.service->syncEngine().getSyncCursor()); }

SyncStoreTest::SyncStoreTest()
{
    // These timeouts are shared by the whole program, so the destructor has to put the defaults
    // back for later tests.
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{8000, 15000, 80};
    folder.resetProxy();
}

// Runs after a failed assertion too, so a test that stops early doesn't leave its fault rules to
// the next one.
SyncStoreTest::~SyncStoreTest()
{
    folder.setRules(QStringLiteral("[]"));
    folder.resetProxy();
    sync::WebDavClient::timeouts() = sync::WebDavTimeouts{};
}

} // namespace zm::test
