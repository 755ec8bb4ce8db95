// The HTTP rate provider against real servers on 127.0.0.1; the public
// sources are replaced by local addresses, so no test leaves the machine.
#include "data/catalog/http_exchange_rate_provider.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>

namespace zm::test {
using namespace zm::catalog;
namespace {

using namespace std::chrono_literals;

// A small HTTP/1.1 server: one canned answer per path; an unknown path hangs
// (never answers), which is how a time-out is made.
class LocalRateServer {
public:
    // One canned answer. The constructor lets a test write {200, body} and leave out the location,
    // which is sent as a header only when it is not empty.
    struct Reply {
        Reply(int s, QByteArray b, QByteArray l = {}) : status(s), body(std::move(b)), location(std::move(l)) {}
        int status;
        QByteArray body;
        QByteArray location;
    };

    // Listens on a free port picked by the system and answers through signals on the test's own
    // thread, so it serves requests only while the event loop runs. One signal may stand for
    // several connections, hence the inner loop until no connection is pending.
    LocalRateServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
        // Non-fatal on purpose: the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Replaces an earlier answer for the same path. Reply has no default constructor, so the map's
    // operator[] would not compile here.
    void answer(const QString& path, Reply reply) { m_replies.insert_or_assign(path, std::move(reply)); }
    int requests() const { return m_requests; }

private:
    // Collects bytes per socket until the blank line that ends the request header, because one
    // readyRead may bring just part of it. The request is counted before its path is looked up, so
    // requests() includes the ones left hanging.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        ++m_requests;
        // The second word of "GET /a HTTP/1.1" is "/a". A query stays part of the key, so "/c?x"
        // does not match an answer for "/c" and hangs.
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        const auto it = m_replies.find(path);
        if (it == m_replies.end())
            return; // hang
        const Reply& r = it->second;
        // Content-Length is the exact body size, which lets the client recognise the end of the
        // body; Connection: close announces one request per connection.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n";
        if (!r.location.isEmpty())
            head += "Location: " + r.location + "\r\n";
        socket->write(head + "\r\n" + r.body);
        // Closes after the pending bytes are written, so the reply is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QString, Reply> m_replies;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    int m_requests = 0;
};

// Sets the enabled flag and the custom address, and leaves the launch option at its default. An
// empty address means public sources only.
OnlineRateSettings enabledWith(const QString& custom = QString())
{
    return OnlineRateSettings().copyWith(true, std::nullopt, custom);
}

// Replaces the function that yields the public addresses and ignores the base currency it is asked
// for. An empty list leaves the custom source as the single candidate.
std::shared_ptr<HttpExchangeRateProvider> provider(const OnlineRateSettings& settings, QStringList publicAddresses,
                                                   std::chrono::milliseconds timeout = 8s)
{
    return std::make_shared<HttpExchangeRateProvider>(
        settings, HttpExchangeRateProvider::ClientFactory{},
        [publicAddresses](const QString&) { return publicAddresses; }, timeout);
}

TEST(ExchangeRateProviderTest, CustomSourceOnLoopbackYieldsTheUsableRatesOnly)
{
    LocalRateServer server;
    // The quotes are for 100 CNY, so they are divided by amount: 14 becomes 0.14, 2150 becomes
    // 21.5 and 0.128 becomes 0.00128. Numbers and numeric strings are both read, and codes are
    // trimmed and upper-cased. XX is too short, ABCDEFGHI has nine letters and BAD is no number;
    // such entries are dropped without failing the response.
    server.answer(QStringLiteral("/rates"),
                  {200,
                   R"({"amount":100,"base":"CNY","date":"2024-01-02","rates":{"USD":14,"jpy":"2150"," eur ":0.128,)"
                   R"("XX":1,"ABCDEFGHI":2,"BAD":"abc"}})"});
    // A response for another base is refused as a whole, since its rates would be relative to the
    // wrong currency.
    server.answer(QStringLiteral("/usd"), {200, R"({"amount":100,"base":"USD","rates":{"EUR":90}})"});

    const auto p = provider(enabledWith(server.url(QStringLiteral("/rates"))), {});
    // The label carries the host without port or path.
    EXPECT_EQ(p->capability(), settings::Capability::available(QStringLiteral("已开启（自定义源：127.0.0.1）")));
    const FetchedExchangeRates fetched = await(p->fetchRatesRelativeToBase(QStringLiteral("CNY")));
    EXPECT_EQ(fetched.rates,
              (QMap<QString, QString>{{QStringLiteral("USD"), QStringLiteral("0.14")},
                                      {QStringLiteral("JPY"), QStringLiteral("21.5")},
                                      {QStringLiteral("EUR"), QStringLiteral("0.00128")}}));
    EXPECT_EQ(fetched.sourceLabel, QStringLiteral("自定义源 (127.0.0.1)"));

    EXPECT_FAILURE(await(provider(enabledWith(server.url(QStringLiteral("/usd"))), {})
                             ->fetchRatesRelativeToBase(QStringLiteral("CNY"))),
                   remoteUnavailable,
                   "无法获取最新在线汇率（已尝试 1 个汇率源：汇率源基准币种不匹配：期望 CNY，实际为 USD）");
}

TEST(ExchangeRateProviderTest, FailedSourcesAreSkippedInOrderAndRedirectsFollowed)
{
    LocalRateServer server;
    // The first source fails, the second redirects to /c with a relative location. This answer
    // names its base in base_code, where the custom source above used base.
    server.answer(QStringLiteral("/a"), {404, "missing"});
    server.answer(QStringLiteral("/b"), {302, {}, "/c"});
    server.answer(QStringLiteral("/c"), {200, R"({"result":"success","base_code":"CNY","rates":{"USD":0.14}})"});
    const FetchedExchangeRates fetched =
        await(provider(enabledWith(), {server.url(QStringLiteral("/a")), server.url(QStringLiteral("/b"))})
                  ->fetchRatesRelativeToBase(QStringLiteral("cny")));
    EXPECT_EQ(fetched.rates.value(QStringLiteral("USD")), QStringLiteral("0.14"));
    EXPECT_EQ(fetched.sourceLabel, QStringLiteral("127.0.0.1"));
    // Two sources plus the one followed redirect: /a, /b and /c.
    EXPECT_EQ(server.requests(), 3);

    // The last reason is reported.
    EXPECT_FAILURE(
        await(provider(enabledWith(), {server.url(QStringLiteral("/c?x")), server.url(QStringLiteral("/a"))}, 500ms)
                  ->fetchRatesRelativeToBase(QStringLiteral("CNY"))),
        remoteUnavailable, "无法获取最新在线汇率（已尝试 2 个汇率源：汇率源返回 HTTP 404）");
}

TEST(ExchangeRateProviderTest, TimeOutsAndRefusedConnectionsGiveTheirReasons)
{
    LocalRateServer server;
    // These paths have no answer, so each of the three requests hangs until the 200 ms time-out.
    const QStringList hanging{server.url(QStringLiteral("/h1")), server.url(QStringLiteral("/h2")),
                              server.url(QStringLiteral("/h3"))};
    EXPECT_FAILURE(await(provider(enabledWith(), hanging, 200ms)->fetchRatesRelativeToBase(QStringLiteral("CNY"))),
                   remoteUnavailable, "无法获取最新在线汇率（已尝试 3 个汇率源：请求超时）");

    // Borrows a free port and releases it when the probe leaves its scope, so that connecting to
    // it is refused at once instead of timing out.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    EXPECT_FAILURE(await(provider(enabledWith(), {QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)})
                             ->fetchRatesRelativeToBase(QStringLiteral("CNY"))),
                   remoteUnavailable, "无法获取最新在线汇率（已尝试 1 个汇率源：网络连接失败）");
}

TEST(ExchangeRateProviderTest, BodiesAreCappedAtFourMebibytes)
{
    LocalRateServer server;
    const QByteArray start = R"({"rates":{"USD":0.14},"pad":")";
    const QByteArray end = R"("})";
    // Padding inside a JSON string brings the body to exactly the limit while it stays valid. The
    // second body is one byte longer, so size alone separates the accepted response from the
    // refused one.
    const QByteArray exact = start + QByteArray(kMaxRateResponseBytes - start.size() - end.size(), 'x') + end;
    ASSERT_EQ(exact.size(), kMaxRateResponseBytes);
    server.answer(QStringLiteral("/exact"), {200, exact});
    server.answer(QStringLiteral("/over"),
                  {200, start + QByteArray(kMaxRateResponseBytes - start.size() - end.size() + 1, 'x') + end});

    // The single rate is USD; the pad field is ignored, and a response that names no base at all
    // is accepted.
    EXPECT_EQ(await(provider(enabledWith(server.url(QStringLiteral("/exact"))), {})
                        ->fetchRatesRelativeToBase(QStringLiteral("CNY")))
                  .rates.size(),
              1);
    EXPECT_FAILURE(await(provider(enabledWith(server.url(QStringLiteral("/over"))), {})
                             ->fetchRatesRelativeToBase(QStringLiteral("CNY"))),
                   remoteUnavailable, "无法获取最新在线汇率（已尝试 1 个汇率源：汇率源响应体积超出限制）");
}

TEST(ExchangeRateProviderTest, CapabilityCandidatesAndRefusalsBeforeAnyRequest)
{
    EXPECT_EQ(HttpExchangeRateProvider(OnlineRateSettings()).capability(),
              settings::Capability::unconfigured(QStringLiteral("默认离线（未开启联网汇率）")));
    EXPECT_EQ(HttpExchangeRateProvider(enabledWith()).capability(),
              settings::Capability::available(QStringLiteral("已开启（公共免密钥多源容灾）")));
    // Enabled, but with an address that is neither http nor https. That counts as unconfigured,
    // and the public sources are not used in its place.
    const OnlineRateSettings badAddress(true, true, 24, QStringLiteral("ftp://x"), 0, QString());
    EXPECT_EQ(HttpExchangeRateProvider(badAddress).capability(),
              settings::Capability::unconfigured(QStringLiteral("自定义汇率源须为有效的 https:// 或 http:// 地址")));

    // The base is trimmed and put in the case each source expects: upper case in the first and
    // third address, lower case in the second.
    const QStringList publics = HttpExchangeRateProvider::publicEndpointsForBase(QStringLiteral(" cny "));
    ASSERT_EQ(publics.size(), 3);
    for (const QString& address : publics)
        EXPECT_TRUE(address.startsWith(QStringLiteral("https://"))) << address.toStdString();
    EXPECT_TRUE(publics[0].endsWith(QStringLiteral("/v6/latest/CNY")));
    EXPECT_TRUE(publics[1].endsWith(QStringLiteral("@latest/v1/currencies/cny.json")));
    EXPECT_TRUE(publics[2].endsWith(QStringLiteral("/v1/latest?base=CNY")));
    // The custom address is trimmed and moved to the front. As it equals a public one, it is
    // listed once, giving three candidates and not four.
    EXPECT_EQ(HttpExchangeRateProvider(enabledWith(QStringLiteral(" %1 ").arg(publics[1])))
                  .candidateEndpoints(QStringLiteral("CNY")),
              (QStringList{publics[1], publics[0], publics[2]}));

    // Being switched off is a missing capability, while a bad base code or a bad custom address is
    // a validation failure, although capability() reports the bad address as unconfigured too.
    // "C1" fails because it is too short and holds a digit.
    EXPECT_FAILURE(
        await(HttpExchangeRateProvider(OnlineRateSettings()).fetchRatesRelativeToBase(QStringLiteral("CNY"))),
        unsupportedCapability, "默认离线（未开启联网汇率）");
    EXPECT_FAILURE(await(HttpExchangeRateProvider(enabledWith()).fetchRatesRelativeToBase(QStringLiteral("C1"))),
                   validation, "本位币代码无效");
    EXPECT_FAILURE(await(HttpExchangeRateProvider(badAddress).fetchRatesRelativeToBase(QStringLiteral("CNY"))),
                   validation, "自定义汇率源须为有效的 https:// 或 http:// 地址");
}

} // namespace
} // namespace zm::test
