/*
 * Runs the MCP server service against a real SQLite file, an in-memory credential store and real
 * loopback sockets. Tests plant or read the stored configuration row, drive the service through
 * saves, syncs and stops, and then compare the runtime status, the row and the answer to a raw
 * HTTP ping. The row normally holds a reference, the credential store holds the token under it,
 * and the listener checks requests against that token. The store used here can also end a listener
 * in the middle of a save. The service has to be disposed before its database closes, which the
 * fixture's destructor takes care of.
 */
#include "data/mcp/mcp_server_service.h"

#include "data/db/database.h"
#include "data/db/preferences.h"
#include "platform/credential_store.h"
#include "data/mcp/mcp_http_test_client.h"
#include "domain/mcp/mcp_lan.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// Written in clear text into the rows that olderRow builds; tests then look for it in the store,
// in the raw database files and behind the bearer header.
const QString kOldToken = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90");

// Shuts every socket of this process that listens on `port` (IPv4 or IPv6)
// down under its owner, which goes on believing it listens; returns how many.
int shutListenersOn(quint16 port)
{
    int shut = 0;
    // Entry names in /proc/self/fd are the descriptor numbers. QDir::System is needed because a
    // socket's link points to no real file, and QDir leaves such entries out by default.
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = entry.toInt();
        int listening = 0;
        socklen_t size = sizeof listening;
        // getsockopt fails on descriptors that are no sockets, and a connected socket reports 0,
        // so files, pipes and open client connections on the same port are left alone.
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            continue;
        // The address family decides which layout to read; ports are kept in network byte order,
        // hence ntohs before the comparison.
        const quint16 bound = address.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port)
            : ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
        // shutdown rather than close: the descriptor stays open and owned by its server object, so
        // its number cannot be reused for something else while the owner still holds it.
        if (bound == port && ::shutdown(fd, SHUT_RDWR) == 0)
            ++shut;
    }
    return shut;
}

// The credential store of the tests: while `endListenerOn` names a port,
// the next secret it keeps first ends the listener there under its owner
// (between a save's bind and its install) and waits until the port refuses.
class ListenerEndingStore : public platform::InMemoryCredentialStore {
public:
    // Works once per assignment; 0 means that secrets are stored with no side effect.
    quint16 endListenerOn = 0;
    QCoro::Task<> storeSecret(QString reference, QString secret) override
    {
        // The exchange clears the port before anything is awaited, so a later secret does not
        // trigger this again. If no listener was shut there is no wait, because a connection that
        // succeeds or has no reason to fail would leave the await below without its error signal.
        if (const quint16 port = std::exchange(endListenerOn, 0); port && shutListenersOn(port) > 0) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            // Awaiting the signal suspends this coroutine while the event loop goes on, so the
            // save stays halted at this point until the refusal arrives.
            co_await qCoro(&socket, &QAbstractSocket::errorOccurred);
        }
        // The secret is kept whether or not a listener was ended, so the save that called this can
        // still complete.
        co_await platform::InMemoryCredentialStore::storeSecret(std::move(reference), std::move(secret));
    }
};

// Each test gets its own directory, database, store and service. The helpers reach the row and the
// files directly, around the service, so that a test can check what was really stored.
class McpServerServiceTest : public ::testing::Test {
public:
    // The database gets a fixed clock, which lets a test compare lastRequestAtMs with an exact
    // value.
    McpServerServiceTest()
        : database(db::openDatabaseFile(dir.file(QStringLiteral("mcp.sqlite")),
                                        db::DatabaseOptions{[] { return qint64(1767225600000); }, {}})),
          store(std::make_shared<ListenerEndingStore>())
    {
        // The service shares the store with the fixture, so a test can inspect its secrets or
        // switch its availability while the service is using it.
        service = std::make_unique<McpServerService>(database, store, []() -> QCoro::Task<bool> { co_return false; });
    }
    ~McpServerServiceTest() override
    {
        // Some tests have already disposed the service; a repeated dispose is accepted.
        await(service->dispose());
        service.reset();
        QTest::qWait(1);
        // Objects released with deleteLater wait for the event loop. Their deletion is forced
        // here, so that they are gone before the database closes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        await(database->close());
    }

    // The raw text of the document, or nullopt while none has been written.
    std::optional<QString> storedRow()
    {
        return await(
            database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::mcpServerConfig); }));
    }
    // Goes past the service, so a test can plant a document that the service did not write itself.
    void storeRow(const QString& text)
    {
        await(database->write([text](db::Connection& c) { db::writePreference(c, db::prefs::mcpServerConfig, text); }));
    }
    // Counts the journalled write commands with this result id; a repeat recognised as the same
    // command adds no row.
    qint64 journalRows(const QString& result)
    {
        return await(database->read([result](db::Connection& c) {
            return qint64(
                c.select(QStringLiteral("SELECT command_id FROM zm_write_command WHERE result_id = ?"), {result})
                    .size());
        }));
    }
    // The status of a ping POSTed with `token` to the running server.
    int pingWith(const QString& token, quint16 port = 0)
    {
        // Port 0 stands for the port the service listens on at the moment of the call.
        RawHttpClient client(QHostAddress::LocalHost, port ? port : service->listeningPort());
        const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
        client.send("POST /mcp HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\nauthorization: Bearer "
                    + token.toUtf8() + "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const auto answer = client.next();
        // No answer gives 0, which matches neither 200 nor 401, so the caller's comparison fails
        // instead of an empty optional being read.
        return answer ? answer->status : 0;
    }
    // Whether the token's text is anywhere in the database files.
    bool fileHolds(const QString& token)
    {
        // In write-ahead mode recent pages may exist in the -wal file alone, so both files are
        // searched. Reading raw bytes also finds text left in pages that no table uses any more.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(dir.file(QStringLiteral("mcp.sqlite")) + suffix);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(token.toUtf8()))
                return true;
        }
        return false;
    }
    // A document with the token itself in auth_token and without a bind_lan key. The first arg
    // fills %1 with the port, the second fills %2 with the token.
    QString olderRow(qint64 port) const
    {
        return QStringLiteral(
                   R"({"version":1,"enabled":true,"port":%1,"auth_token":"%2","permission_tier":"read_append"})")
            .arg(port)
            .arg(kOldToken);
    }

    // The order of these fields matters: the directory must exist before the database file is
    // opened in it, and members are destroyed in reverse order, so the directory goes last.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ListenerEndingStore> store;
    std::unique_ptr<McpServerService> service;
};

// Listening on port 0 lets the system choose a free port. The probe closes on return, which leaves
// the port for the service to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether anything accepts a connection on the loopback port.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

TEST_F(McpServerServiceTest, NoDocumentStaysStoppedAndWritesNothing)
{
    // A sync without a document neither starts a listener nor creates the row; creating it is left
    // to getConfig below.
    await(service->syncWithStoredConfig());
    EXPECT_FALSE(service->status().isRunning);
    EXPECT_EQ(storedRow(), std::nullopt);
    // Opening the settings creates the document with a fresh token, by reference.
    const McpServerConfig config = await(service->getConfig());
    const Json row = Json::parse(storedRow()->toStdString());
    EXPECT_TRUE(jsontext::stringOf(row["auth_token"]).startsWith(QStringLiteral("zorvelmoor-mcp-")));
    // The value in the row is the key of the secret in the store, while the returned config
    // carries the token itself.
    EXPECT_EQ(store->secrets().value(jsontext::stringOf(row["auth_token"])), config.authToken());
    EXPECT_FALSE(fileHolds(config.authToken()));
}

TEST_F(McpServerServiceTest, AnOlderClearTextTokenMovesIntoTheStoreAndStillAuthenticates)
{
    // The planted row is enabled, so a single sync has to move the token and start the listener.
    storeRow(olderRow(freePort()));
    await(service->syncWithStoredConfig());
    ASSERT_TRUE(service->status().isRunning);
    const Json row = Json::parse(storedRow()->toStdString());
    const QString reference = jsontext::stringOf(row["auth_token"]);
    EXPECT_TRUE(reference.startsWith(QStringLiteral("zorvelmoor-mcp-")));
    EXPECT_EQ(store->secrets().value(reference), kOldToken);
    EXPECT_FALSE(fileHolds(kOldToken)); // nor in freed space or the log
    EXPECT_EQ(pingWith(kOldToken), 200);
    EXPECT_EQ(pingWith(QStringLiteral("wrong")), 401);
    // The ping refused with 401 is not counted, so two pings leave a count of 1.
    EXPECT_EQ(service->status().requestCount, 1);
    EXPECT_EQ(service->status().lastRequestAtMs, 1767225600000);
}

TEST_F(McpServerServiceTest, AStoreThatRefusesLeavesTheOlderRowAndTheTokenWorks)
{
    // The token cannot be moved while the store is unavailable. The sync still succeeds, because
    // the token can be read from the row.
    store->available = false;
    const QString older = olderRow(freePort());
    storeRow(older);
    await(service->syncWithStoredConfig());
    ASSERT_TRUE(service->status().isRunning);
    // Compared as whole text: the row must not be rewritten in part, since it is the one place
    // that still holds the token.
    EXPECT_EQ(storedRow(), older);
    EXPECT_EQ(pingWith(kOldToken), 200);
}

TEST_F(McpServerServiceTest, AnEmptyReferenceGetsAFreshTokenOnlyWhenTheStoreTakesIt)
{
    const quint16 port = freePort();
    // A reference with no secret behind it in the store.
    storeRow(QStringLiteral(R"({"version":1,"enabled":true,"port":%1,"auth_token":"zorvelmoor-mcp-gone"})").arg(port));
    store->available = false;
    EXPECT_FAILURE(await(service->getConfig()), storageUnavailable, "系统凭据存储不可用，无法安全保存密码");
    // The row says enabled, yet with no token to check requests against the sync fails and no
    // listener starts.
    EXPECT_FAILURE(await(service->syncWithStoredConfig()), storageUnavailable, "系统凭据存储不可用，无法安全保存密码");
    EXPECT_FALSE(service->status().isRunning);
    EXPECT_TRUE(store->secrets().isEmpty());

    store->available = true;
    const McpServerConfig config = await(service->getConfig());
    // The fresh token is kept under the reference already in the row, so the two agree again.
    EXPECT_EQ(store->secrets().value(QStringLiteral("zorvelmoor-mcp-gone")), config.authToken());
}

TEST_F(McpServerServiceTest, SaveIsOneIdempotentCommand)
{
    // copyWith replaces the named fields and keeps the others, here the token that getConfig
    // created.
    const McpServerConfig config = await(service->getConfig()).copyWith({.port = freePort()});
    await(service->saveConfig(config, QStringLiteral("save-1")));
    // Same id and same content: accepted as a repeat, so the journal still shows one row.
    await(service->saveConfig(config, QStringLiteral("save-1")));
    EXPECT_EQ(journalRows(db::prefs::mcpServerConfig.name()), 1);
    // The same id with another port is a conflict, not a second save.
    EXPECT_FAILURE(await(service->saveConfig(config.copyWith({.port = 40001}), QStringLiteral("save-1"))), conflict,
                   "同一提交标识的内容发生变化");
    // An id of 129 characters is refused as invalid.
    EXPECT_FAILURE(await(service->saveConfig(config, QString(129, u'x'))), validation, "提交标识无效");
    EXPECT_FAILURE(await(service->saveConfig(config.copyWith({.port = 80}), QStringLiteral("save-2"))), validation,
                   "端口号须在 1024 到 65535 之间");
    EXPECT_FALSE(fileHolds(config.authToken()));
}

TEST_F(McpServerServiceTest, APortMoveOntoAHeldPortKeepsTheOldListener)
{
    // The service first runs on a port of its own, so that the failed move has a working listener
    // to fall back on.
    const McpServerConfig config = await(service->getConfig()).copyWith({.enabled = true, .port = freePort()});
    await(service->saveConfig(config, QStringLiteral("start")));
    ASSERT_TRUE(service->status().isRunning);
    const QString before = *storedRow();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 held = holder.serverPort();
    // The save has to fail as a whole: the old listener, the status port and the row all stay, and
    // the error alone shows in the status.
    const Failure failure =
        failureOf([&] { await(service->saveConfig(config.copyWith({.port = held}), QStringLiteral("move"))); });
    EXPECT_TRUE(failure.message().startsWith(QStringLiteral("端口 %1 绑定失败（可能已被其他程序占用）：").arg(held)))
        << failure.message().toStdString();
    EXPECT_TRUE(service->status().isRunning);
    EXPECT_EQ(service->status().port, config.port());
    EXPECT_EQ(service->status().lastError, failure.message());
    EXPECT_EQ(storedRow(), before);
    EXPECT_EQ(pingWith(config.authToken()), 200);
}

TEST_F(McpServerServiceTest, LanWithAFailingBindRestoresLoopback)
{
    const McpServerConfig config = await(service->getConfig()).copyWith({.enabled = true, .port = freePort()});
    await(service->saveConfig(config, QStringLiteral("start")));
    ASSERT_TRUE(service->status().isRunning);
    // Another program on 127.0.0.2 holds the port: all interfaces cannot be bound.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress(QStringLiteral("127.0.0.2")), quint16(config.port())));
    EXPECT_ANY_THROW(await(service->setBindLan(true, QStringLiteral("lan"))));
    EXPECT_TRUE(service->status().isRunning);
    // The failed switch has to end with the service back on loopback and answering.
    EXPECT_EQ(service->status().boundHost, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(service->status().lastError.has_value());
    EXPECT_EQ(pingWith(config.authToken()), 200);
    // The refused change is not stored, so a later sync would not try the LAN bind again.
    EXPECT_FALSE(Json::parse(storedRow()->toStdString())["bind_lan"].get<bool>());
}

TEST_F(McpServerServiceTest, AuthenticationStaysOnUnderLanAndANewTokenAppliesAtTheNextRequest)
{
    const McpServerConfig config = await(service->getConfig()).copyWith({.enabled = true, .port = freePort()});
    await(service->saveConfig(config, QStringLiteral("start")));
    const quint16 port = service->listeningPort();
    // The token is renewed while the listener runs; the port stays the same and the old token is
    // refused from the next request on.
    const McpServerConfig renewed = await(service->regenerateAuthToken(QStringLiteral("renew")));
    EXPECT_NE(renewed.authToken(), config.authToken());
    EXPECT_EQ(service->listeningPort(), port);
    EXPECT_EQ(service->cachedConfig()->authToken(), renewed.authToken());
    EXPECT_EQ(pingWith(renewed.authToken(), port), 200);
    EXPECT_EQ(pingWith(config.authToken(), port), 401);
    EXPECT_EQ(pingWith(renewed.authToken(), port), 200);
    EXPECT_EQ(store->secrets().size(), 1); // the old token's entry is gone

    // Disabled together with the LAN switch, so this part checks the stored rules without binding
    // all interfaces.
    McpServerConfig lan = renewed.copyWith({.bindLan = true, .enabled = false});
    await(service->saveConfig(lan, QStringLiteral("lan")));
    EXPECT_FAILURE(await(service->setRequireAuth(false, QStringLiteral("open"))), validation,
                   "开启局域网接入时必须启用访问令牌鉴权");
    // Leaving LAN mode returns a config that still requires the token: the refused change above
    // left no trace.
    EXPECT_TRUE(await(service->setBindLan(false, QStringLiteral("loopback"))).requireAuth());
}

TEST_F(McpServerServiceTest, RefreshStopAndDisposePublishAndClose)
{
    std::vector<McpRuntimeStatus> published;
    QObject::connect(service.get(), &McpServerService::runtimeStatusChanged,
                     [&published](const McpRuntimeStatus& status) { published.push_back(status); });
    const McpServerConfig config = await(service->getConfig()).copyWith({.enabled = true, .port = freePort()});
    await(service->saveConfig(config, QStringLiteral("start")));
    const quint16 port = service->listeningPort();
    ASSERT_NE(port, 0);

    // Computed from the addresses of the machine running the test, so the list may differ between
    // hosts or be empty.
    const QStringList expected = rankAndSortLanInterfaces(McpHttpBinding::listLocalIpv4Addresses());
    const size_t before = published.size();
    EXPECT_EQ(await(service->refreshLanIps()), expected);
    EXPECT_EQ(service->status().lanIps, expected);
    // One refresh publishes exactly one status.
    ASSERT_EQ(published.size(), before + 1);
    EXPECT_EQ(published.back().lanIps, expected);
    for (const QString& ip : expected)
        EXPECT_FALSE(ip.startsWith(QStringLiteral("127."))) << ip.toStdString();

    await(service->stop());
    EXPECT_FALSE(service->status().isRunning);
    // After a stop the status keeps the configured port, while listeningPort falls to 0.
    EXPECT_EQ(service->status().port, config.port());
    EXPECT_EQ(service->listeningPort(), 0);
    EXPECT_FALSE(accepts(port));
    EXPECT_FALSE(published.back().isRunning);
    EXPECT_TRUE(Json::parse(storedRow()->toStdString())["enabled"].get<bool>()); // stop stores nothing

    // A sync brings it back; dispose closes it and publishes no more.
    await(service->syncWithStoredConfig());
    ASSERT_TRUE(service->status().isRunning);
    const quint16 again = service->listeningPort();
    EXPECT_EQ(pingWith(config.authToken(), again), 200);
    await(service->dispose());
    EXPECT_FALSE(accepts(again));
    const size_t afterDispose = published.size();
    // After dispose a refresh and a second dispose still complete, but neither publishes a status.
    await(service->refreshLanIps());
    await(service->dispose());
    EXPECT_EQ(published.size(), afterDispose);
}

TEST_F(McpServerServiceTest, AListenerEndedUnderTheServiceIsLetGoFromItsHookAndBoundAgain)
{
    std::vector<McpRuntimeStatus> published;
    QObject::connect(service.get(), &McpServerService::runtimeStatusChanged,
                     [&published](const McpRuntimeStatus& status) { published.push_back(status); });
    const McpServerConfig config = await(service->getConfig()).copyWith({.enabled = true, .port = freePort()});
    await(service->saveConfig(config, QStringLiteral("start")));
    ASSERT_TRUE(service->status().isRunning);
    // Without a listener that was really shut, the rest of the test would prove nothing.
    ASSERT_GT(shutListenersOn(quint16(config.port())), 0);

    // The listener reports its end from inside its own signal or probe; the
    // service drops it there and binds the port again.
    await(service->syncWithStoredConfig());
    // The loss must have been published, even though the service is running again once the sync
    // returns.
    const auto ended = std::find_if(published.begin(), published.end(),
                                    [](const McpRuntimeStatus& status) { return !status.isRunning; });
    ASSERT_NE(ended, published.end());
    // Either message is accepted, since the end may be noticed in more than one way.
    const QStringList reasons{QStringLiteral("本地监听服务已挂起或关闭"),
                              QStringLiteral("本地监听连接异常中断，请检查网络状态或重新启动")};
    EXPECT_TRUE(reasons.contains(ended->lastError.value_or(QString())))
        << ended->lastError.value_or(QString()).toStdString();
    EXPECT_TRUE(service->status().isRunning);
    // A successful new bind clears the error of the lost listener.
    EXPECT_EQ(service->status().lastError, std::nullopt);
    EXPECT_EQ(service->listeningPort(), config.port());
    EXPECT_EQ(pingWith(config.authToken()), 200);
}

TEST_F(McpServerServiceTest, AListenerEndedBeforeItIsInstalledShowsAsInterrupted)
{
    // The new token gives the save a secret to store, and storing it is the moment at which the
    // listener is ended.
    const McpServerConfig config =
        await(service->getConfig())
            .copyWith({.authToken = generateMcpAuthToken(), .enabled = true, .port = freePort()});
    // Set after getConfig, which stores a secret of its own and would use up the single trigger.
    store->endListenerOn = quint16(config.port());
    // The save still succeeds and returns the config; the lost listener shows in the status alone.
    EXPECT_EQ(await(service->saveConfig(config, QStringLiteral("start"))), config);
    EXPECT_FALSE(service->status().isRunning);
    EXPECT_EQ(service->status().lastError, QStringLiteral("本地监听服务已中断"));
    EXPECT_EQ(service->status().port, config.port());
    EXPECT_EQ(service->listeningPort(), 0);
    EXPECT_FALSE(accepts(quint16(config.port())));

    // The document was stored: the next sync serves it.
    await(service->syncWithStoredConfig());
    EXPECT_TRUE(service->status().isRunning);
    EXPECT_EQ(pingWith(config.authToken()), 200);
}

} // namespace
} // namespace zm::test
