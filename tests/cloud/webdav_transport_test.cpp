// The WebDAV transport against Apache behind the fault proxy: redirects,
// authentication, the status rule, body slices, the server clock and the
// transport failures.
#include "cloud/webdav_peer_fixture.h"

#include "support/failure_expect.h"
#include "support/test_support.h"
#include "core/background_pool.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using test::WebDavPeers;

struct TransportFixture : ::testing::Test {
    void SetUp() override
    {
        WebDavClient::timeouts() = WebDavTimeouts{3000, 5000, 80};
        peers().reset();
    }
    void TearDown() override
    {
        peers().setRules(QStringLiteral("[]"));
        WebDavClient::timeouts() = WebDavTimeouts{};
    }
    static const WebDavPeers& peers() { return WebDavPeers::get(); }
    // A target through the proxy in its own directory.
    std::unique_ptr<WebDavBackupTarget> proxied(const QString& stem)
    {
        directory = test::uniqueDirectory(stem);
        return std::make_unique<WebDavBackupTarget>(peers().config(peers().proxy, directory), HttpClientFactory(),
                                                    Clock());
    }
    QString directory;
};

TEST_F(TransportFixture, RedirectsFollowTheSameOriginOnly)
{
    auto target = proxied(QStringLiteral("redirect"));
    WebDavClient& client = target->client();
    auto session = client.openSession();
    test::await(target->putObject(QStringLiteral("seed.json"), "seed"));

    // A 302 to the same host and port: same method and body.
    peers().setRules(
        QStringLiteral(R"([{"method":"PUT","path_suffix":"/moved-from.json","action":"respond","status":302,
        "headers":{"Location":"%1/moved-to.json"}}])")
            .arg(directory));
    const QUrl from = client.relativePathUri({QStringLiteral("moved-from.json")});
    const HttpAnswer put = test::await(client.send(session, "PUT", from, {}, QByteArray("body!")));
    EXPECT_EQ(put.status, 201);
    QFile moved(peers().diskPath(QStringLiteral("plain"), directory.mid(1) + QStringLiteral("/moved-to.json")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("body!"));

    // A PUT answered 303 gets the 303; a GET follows it as a GET.
    peers().setRules(
        QStringLiteral(R"([{"method":"PUT","action":"respond","status":303,"headers":{"Location":"%1/seed.json"}},
        {"method":"GET","path_suffix":"/other.json","action":"respond","status":303,"headers":{"Location":"%1/seed.json"}}])")
            .arg(directory));
    EXPECT_EQ(test::await(client.send(session, "PUT", from, {}, QByteArray("x"))).status, 303);
    const HttpAnswer get = test::await(client.send(session, "GET", client.relativePathUri({"other.json"})));
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, QByteArray("seed"));

    // Another host: refused.
    peers().setRules(
        QStringLiteral(R"([{"action":"respond","status":302,"headers":{"Location":"http://localhost:%1/x"}}])")
            .arg(peers().proxy));
    EXPECT_FAILURE(test::await(client.send(session, "GET", from)), remoteUnavailable,
                   "WebDAV 服务器发生跨域重定向，为保护凭据安全已拒绝跟随，请直接填写最终 WebDAV 地址");

    // Five redirects are followed, the sixth answer fails; so does one
    // without Location.
    peers().setRules(QStringLiteral(
        R"([{"path_suffix":"/loop","action":"respond","status":302,"times":5,"headers":{"Location":"/loop"}},
        {"path_suffix":"/loop","action":"respond","status":200,"body":"out"}])"));
    const QUrl loop = QUrl(peers().url(peers().proxy) + QStringLiteral("/loop"));
    EXPECT_EQ(test::await(client.send(session, "GET", loop)).body, QByteArray("out"));
    peers().setRules(QStringLiteral(
        R"([{"path_suffix":"/loop","action":"respond","status":302,"times":6,"headers":{"Location":"/loop"}}])"));
    EXPECT_FAILURE(test::await(client.send(session, "GET", loop)), remoteUnavailable,
                   "WebDAV 重定向响应异常或超过最大跳数（状态码 302）");
    peers().setRules(QStringLiteral(R"([{"action":"respond","status":301}])"));
    EXPECT_FAILURE(test::await(client.send(session, "GET", loop)), remoteUnavailable,
                   "WebDAV 重定向响应异常或超过最大跳数（状态码 301）");
    session->forceClose();
}

TEST(WebDavRedirectRuleTest, SchemesAndPorts)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"http://h/dav", "http://h:80/other", true},       {"http://h/dav", "https://h/dav", true},
        {"http://H:80/dav", "https://h:443/dav", true},    {"http://h:8080/dav", "https://h:8443/dav", false},
        {"http://h:8080/dav", "http://h:8081/dav", false}, {"http://h/dav", "http://g/dav", false},
        {"https://h/dav", "https://h:443/x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedWebDavRedirect(QUrl(c.from), QUrl(c.to)), c.allowed) << c.from << " → " << c.to;
    EXPECT_FAILURE(isAllowedWebDavRedirect(QUrl("https://h/dav"), QUrl("http://h/dav")), remoteUnavailable,
                   "WebDAV 服务器返回不安全的 HTTPS 降级重定向，已拒绝连接");
}

TEST_F(TransportFixture, AuthenticationStatusesAndTheServerClock)
{
    // The user name trimmed, the password as typed.
    WebDavConfig config = peers().config(peers().proxy, test::uniqueDirectory(QStringLiteral("auth")));
    config.username = QStringLiteral(" zm ");
    WebDavBackupTarget target(config, HttpClientFactory(), Clock());
    test::await(target.putObject(QStringLiteral("a.json"), "{}"));
    const QJsonArray seen = peers().requests();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first().toArray().at(2).toString(), QStringLiteral("Basic em06cEBzcyB3MHJk"));
    ASSERT_TRUE(target.lastServerTimeMs());
    EXPECT_NEAR(double(*target.lastServerTimeMs()), double(QDateTime::currentMSecsSinceEpoch()), 120000.0);

    WebDavConfig wrong = config;
    wrong.password = QStringLiteral("nope");
    EXPECT_FAILURE(test::await(WebDavBackupTarget(wrong, HttpClientFactory(), Clock()).getObjectOrNull("a.json")),
                   authRequired, "WebDAV 认证失败（401），请检查用户名与应用密码");

    struct Case {
        const char* rule;
        FailureCode code;
        QString message;
        std::optional<qint64> retryAfter;
    };
    const std::vector<Case> cases{
        {R"({"action":"respond","status":429,"headers":{"Retry-After":"30"}})", FailureCode::remoteUnavailable,
         QStringLiteral("下载远端文件触发远端限流或繁忙（状态码 429），请稍后重试"), 30000},
        {R"({"action":"respond","status":503})", FailureCode::remoteUnavailable,
         QStringLiteral("下载远端文件触发远端限流或繁忙（状态码 503），请稍后重试"), std::nullopt},
        {R"({"action":"respond","status":507})", FailureCode::storageFull, QStringLiteral("WebDAV 远端存储空间不足"),
         std::nullopt},
        {R"({"action":"respond","status":500})", FailureCode::remoteUnavailable,
         QStringLiteral("下载远端文件失败（远端服务器状态码 500）"), std::nullopt},
        {R"({"action":"respond","status":502})", FailureCode::remoteUnavailable,
         QStringLiteral("下载 WebDAV 文件失败（状态码 502）"), std::nullopt},
    };
    for (const Case& c : cases) {
        peers().setRules(QStringLiteral("[") + QString::fromUtf8(c.rule) + QStringLiteral("]"));
        const Failure f = test::failureOf([&] { test::await(target.getObjectOrNull(QStringLiteral("a.json"))); });
        EXPECT_EQ(f.code(), c.code) << c.rule;
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.retryAfterMs(), c.retryAfter) << c.rule;
    }

    // A Date on a redirect sets the server clock though the final answer has none.
    peers().setRules(QStringLiteral(R"([{"path_suffix":"/a.json","action":"respond","status":302,
        "headers":{"Location":"/elsewhere.json","Date":"Sun, 06 Nov 1994 08:49:37 GMT"}},
        {"path_suffix":"/elsewhere.json","action":"respond","status":404}])"));
    EXPECT_EQ(test::await(target.getObjectOrNull(QStringLiteral("a.json"))), std::nullopt);
    EXPECT_EQ(target.lastServerTimeMs(), 784111777000);
}

TEST_F(TransportFixture, BodiesGoInSlicesOfThirtyTwoKibibytes)
{
    auto target = proxied(QStringLiteral("slices"));
    WebDavClient& client = target->client();
    auto session = client.openSession();
    test::await(target->putObject(QStringLiteral("seed"), "x"));
    const QUrl url = client.relativePathUri({QStringLiteral("body.bin")});
    test::await(client.send(session, "PUT", url, {}, QByteArray(32768, 'a')));
    EXPECT_EQ(client.lastUploadSlices(), 1);
    test::await(client.send(session, "PUT", url, {}, QByteArray(32769, 'a')));
    EXPECT_EQ(client.lastUploadSlices(), 2);
    std::vector<std::pair<qint64, qint64>> progress;
    test::await(client.send(session, "PUT", url, {}, QByteArray(100, 'a'),
                            [&](qint64 done, qint64 total) { progress.emplace_back(done, total); }));
    EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>(100, 100)));
    progress.clear();
    test::await(client.send(session, "PUT", url, {}, QByteArray(),
                            [&](qint64 done, qint64 total) { progress.emplace_back(done, total); }));
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{0, 0}}));
    session->forceClose();
}

TEST_F(TransportFixture, TransportFailuresHaveTheirMessages)
{
    WebDavBackupTarget tls(peers().config(peers().tls, QStringLiteral("/t"), QStringLiteral("https")),
                           HttpClientFactory(), Clock());
    EXPECT_FAILURE(test::await(tls.getObjectOrNull(QStringLiteral("a"))), remoteUnavailable,
                   "WebDAV TLS 证书握手失败，请检查 HTTPS 配置");

    WebDavConfig closed = peers().config(1, QStringLiteral("/t"));
    EXPECT_FAILURE(test::await(WebDavBackupTarget(closed, HttpClientFactory(), Clock()).getObjectOrNull("a")),
                   remoteUnavailable, "无法连接 WebDAV 服务器，请检查网络或服务器地址");

    // A download waits for its answer at most the transfer time-out (scaled
    // down here); the stall outlasts it.
    auto target = proxied(QStringLiteral("stall"));
    WebDavClient::timeouts() = WebDavTimeouts{300, 600, 80};
    peers().setRules(QStringLiteral(R"([{"action":"stall","seconds":2}])"));
    EXPECT_FAILURE(test::await(target->getObjectOrNull(QStringLiteral("a"))), remoteUnavailable,
                   "连接 WebDAV 服务器超时，请稍后重试");

    // A session aborted mid-request fails its pending request.
    peers().setRules(QStringLiteral(R"([{"action":"stall","seconds":2}])"));
    auto body = [](CloudSyncObjectStoreHeadExtension& bound) -> QCoro::Task<> {
        co_await bound.getObjectOrNull(QStringLiteral("a"));
    };
    QTimer::singleShot(200, [&] { target->abortActiveSessions(); });
    EXPECT_FAILURE(test::await(target->runSession(body)), remoteUnavailable,
                   "无法连接 WebDAV 服务器，请检查网络或服务器地址");
}

TEST_F(TransportFixture, ListingsAndSlowBodiesAreBounded)
{
    auto target = proxied(QStringLiteral("bounded"));
    // A listing past the cap is not read on (the server declares it).
    peers().setRules(
        QStringLiteral(R"([{"method":"PROPFIND","action":"respond","status":207,)"
                       R"("body":"<d:multistatus xmlns:d=\"DAV:\">  </d:multistatus>","repeat":600000}])"));
    EXPECT_FAILURE(test::await(target->listBackups()), remoteUnavailable, "WebDAV 响应内容过大，已停止读取");

    // A body that trickles in one byte at a time never trips the pause
    // between chunks, but ends at the total time-out (scaled down here:
    // without it this answer takes 40 s).
    WebDavClient::timeouts() = WebDavTimeouts{300, 600, 80};
    peers().setRules(QStringLiteral(R"([{"method":"GET","action":"trickle","status":200,)"
                                    R"("interval":0.4,"body":"%1"}])")
                         .arg(QString(100, QLatin1Char('x'))));
    EXPECT_FAILURE(test::await(target->getObjectOrNull(QStringLiteral("a"))), remoteUnavailable,
                   "连接 WebDAV 服务器超时，请稍后重试");
}

// A listing's answer is decoded and parsed on a pool thread, not on the
// caller's loop: with the pool held, a listing whose answer has fully
// arrived stays pending while the loop goes on turning; once the pool is
// free it completes with the archives.
TEST_F(TransportFixture, ListingsAreParsedOnThePoolWhileTheLoopTurns)
{
    directory = test::uniqueDirectory(QStringLiteral("pooled"));
    const QString onDisk = peers().diskPath(QStringLiteral("plain"), directory.mid(1));
    ASSERT_TRUE(QDir().mkpath(onDisk));
    const QStringList archives{QStringLiteral("backup_20240305_070809.zorvel"),
                               QStringLiteral("backup_20240306_070809.zorvel")};
    for (const QString& name : archives) {
        QFile file(onDisk + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zip");
    }
    // The listings the proxy answered whole, so their bytes are on the way
    // to the client.
    const auto listingsAnswered = [] {
        int n = 0;
        for (const QJsonValue& answer : peers().answered())
            n += answer.toArray().at(0).toString() == QLatin1String("PROPFIND") ? 1 : 0;
        return n;
    };
    auto manager = std::make_shared<QNetworkAccessManager>();
    WebDavBackupTarget target(
        peers().config(peers().proxy, directory), [manager] { return manager; }, Clock());

    // The pool's one thread is held until the end of the check.
    QThreadPool* pool = backgroundPool();
    const int threads = pool->maxThreadCount();
    std::atomic<bool> holding = false, released = false;
    struct Release {
        QThreadPool* pool;
        int threads;
        std::atomic<bool>& released;
        ~Release()
        {
            released = true;
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        }
    } release{pool, threads, released};
    ASSERT_TRUE(pool->waitForDone(10000));
    pool->setMaxThreadCount(1);
    pool->start([&holding, &released] {
        holding = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));

    using List = std::vector<backup::BackupFileMetadata>;
    std::optional<List> listed;
    std::exception_ptr error;
    bool done = false;
    auto driver = test::detail::drive<List>(target.listBackups(), &listed, &error, &done);
    ASSERT_TRUE(test::waitUntil([&] { return listingsAnswered() == 1 || done; }));
    int turns = 0;
    QTimer ticks;
    ticks.callOnTimeout([&turns] { ++turns; });
    ticks.start(0);
    test::waitUntil([&] { return done || turns >= 200; });
    EXPECT_FALSE(done) << "parsed on the caller's loop";
    EXPECT_GE(turns, 200);

    released = true;
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_FALSE(error);
    ASSERT_TRUE(listed);
    QStringList names;
    for (const backup::BackupFileMetadata& item : *listed)
        names << item.fileName;
    names.sort();
    EXPECT_EQ(names, archives);
}

} // namespace
} // namespace zm::sync
