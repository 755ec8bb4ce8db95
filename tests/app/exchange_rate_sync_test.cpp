// The exchange-rate chore of the lifecycle sync at start-up, against a rate
// source on 127.0.0.1 and the application's own database file: a due
// synchronisation runs once and stores the rates (and the next pass, no
// longer due, asks nothing), a synchronisation that is not due asks nothing,
// and a source that never answers ends the chore after its 4-second bound
// with nothing written, also when the answer comes later, while the other
// chores run and the event loop keeps turning.
#include "app/app_root.h"
#include "app/exchange_rate_sync.h"
#include "data/catalog/http_exchange_rate_provider.h"
#include "features/framework/app_providers.h"
#include "app/route_table.h"
#include "data/catalog/currency_service.h"
#include "features/framework/app_scope.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

using namespace zm;
using namespace std::chrono_literals;

namespace {

const QByteArray kRatesBody = R"({"result":"success","base_code":"CNY","rates":{"USD":0.14}})";

// A rate source on 127.0.0.1 that answers every request with kRatesBody, or,
// while holding, keeps the requests open until `release`.
class LoopbackRateSource {
public:
    LoopbackRateSource()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/rates").arg(m_server.serverPort()); }
    void hold() { m_holding = true; }
    int requests() const { return m_requests; }
    int held() const { return int(m_held.size()); }
    // Answers every held request.
    void release()
    {
        m_holding = false;
        for (QTcpSocket* socket : std::exchange(m_held, {}))
            reply(socket);
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        ++m_requests;
        if (m_holding)
            m_held.push_back(socket);
        else
            reply(socket);
    }
    static void reply(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(kRatesBody.size()) + "\r\nConnection: close\r\n\r\n" + kRatesBody);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<QTcpSocket*> m_held;
    bool m_holding = false;
    int m_requests = 0;
};

// The HTTP source pointed at the loopback source alone (its own bound is
// 10 s, above the chore's), counting the fetches that ended.
class CountedLoopbackSource : public catalog::ExchangeRateProvider {
public:
    explicit CountedLoopbackSource(const QString& url)
        : m_http(std::make_shared<catalog::HttpExchangeRateProvider>(
            catalog::OnlineRateSettings().copyWith(true), catalog::HttpExchangeRateProvider::ClientFactory{},
            [url](const QString&) { return QStringList{url}; }, 10s))
    {}
    settings::Capability capability() const override { return m_http->capability(); }
    QCoro::Task<catalog::FetchedExchangeRates> fetchRatesRelativeToBase(QString base) override
    {
        std::shared_ptr<int> ended = m_ended;
        try {
            catalog::FetchedExchangeRates rates = co_await m_http->fetchRatesRelativeToBase(base);
            ++*ended;
            co_return rates;
        } catch (...) {
            ++*ended;
            throw;
        }
    }
    int ended() const { return *m_ended; }

private:
    std::shared_ptr<catalog::HttpExchangeRateProvider> m_http;
    std::shared_ptr<int> m_ended = std::make_shared<int>(0);
};

std::shared_ptr<CountedLoopbackSource>& loopbackSource()
{
    static std::shared_ptr<CountedLoopbackSource> source;
    return source;
}

QCoro::Task<std::shared_ptr<catalog::ExchangeRateProvider>> readLoopbackSource(fw::Ref)
{
    std::shared_ptr<catalog::ExchangeRateProvider> source = loopbackSource();
    co_return source;
}

const fw::Provider<std::shared_ptr<catalog::ExchangeRateProvider>> loopbackSourceProvider =
    fw::futureProvider<std::shared_ptr<catalog::ExchangeRateProvider>>(QStringLiteral("loopbackRateSource"),
                                                                       &readLoopbackSource);

constexpr qint64 kHour = 3600 * 1000;

class ExchangeRateSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(m_base).removeRecursively();
        QDir().mkpath(m_base + QStringLiteral("/data"));
        loopbackSource() = std::make_shared<CountedLoopbackSource>(source.url());
    }
    void TearDown() override
    {
        stopApplication();
        loopbackSource().reset();
        QDir(m_base).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    // The application's file before its start: USD at 0.1388 (saved at
    // `savedAt`) and the online-rate settings.
    void seed(const catalog::OnlineRateSettings& settings, qint64 savedAt)
    {
        auto conn = test::openLedgerFile(m_base + QStringLiteral("/data/zorvelmoor.sqlite"), savedAt);
        test::LedgerBuilder b(*conn, savedAt);
        b.currency(QStringLiteral("USD"), QStringLiteral("0.1388"), QStringLiteral("美元"));
        b.onlineRateSettings(settings);
    }

    // The root over a new scope, its rate source the loopback one, started
    // as after the first frame.
    void startApplication()
    {
        scope = std::make_unique<fw::AppScope>(appRouteTable(), notFoundPageUrl());
        root = std::make_unique<AppRoot>(scope.get());
        root->exchangeRateSources().rateProvider = loopbackSourceProvider;
        root->startUp();
    }

    bool startUpSettled(int timeoutMs = 10000)
    {
        return test::waitUntil(
            [&] {
                const fw::ProviderSnapshot pending = scope->container()->snapshot(initialStartupSyncPendingProvider);
                return !root->lifecycleSync().running() && pending.hasValue && !pending.value.toBool();
            },
            timeoutMs);
    }

    void stopApplication()
    {
        if (!root)
            return;
        test::waitUntil([&] { return !root->lifecycleSync().running(); }, 10000);
        test::await(root->runExit());
        root.reset();
        test::waitUntil([&] { return scope->container()->isIdle(); }, 2000);
        scope.reset();
    }

    DatabasePtr database() { return test::await(scope->container()->read(databaseProvider)); }
    QString usdRate()
    {
        return test::await(database()->read([](db::Connection& c) {
            QString rate;
            c.forEachRow(QStringLiteral("SELECT rate_to_anchor FROM currency WHERE code = 'USD'"), {},
                         [&rate](const db::RowCursor& row) { rate = row.text(0); });
            return rate;
        }));
    }
    qint64 automaticSyncCommands()
    {
        return test::await(database()->read([](db::Connection& c) {
            qint64 n = 0;
            c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id LIKE "
                                        "'auto-online-rate-sync-%'"),
                         {}, [&n](const db::RowCursor& row) { n = row.integer(0); });
            return n;
        }));
    }

    LoopbackRateSource source;
    QString m_base;
    std::unique_ptr<fw::AppScope> scope;
    std::unique_ptr<AppRoot> root;
};

} // namespace

TEST_F(ExchangeRateSyncTest, ADueSynchronisationRunsOnceAtStartUpAndNotAgainOnResume)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    seed(catalog::OnlineRateSettings().copyWith(true), now - 48 * kHour);
    startApplication();
    ASSERT_TRUE(startUpSettled());
    EXPECT_EQ(source.requests(), 1);
    EXPECT_EQ(usdRate(), QStringLiteral("0.14"));
    EXPECT_EQ(automaticSyncCommands(), 1);
    // The cached settings were read again after the synchronisation.
    const catalog::OnlineRateSettings cached =
        test::await(scope->container()->read(currencies::onlineRateSettingsProvider));
    EXPECT_GE(cached.lastSyncedAtMs(), now);

    // A return to the foreground: no longer due.
    root->lifecycleSync().run(false);
    ASSERT_TRUE(test::waitUntil([&] { return !root->lifecycleSync().running(); }));
    EXPECT_EQ(source.requests(), 1);
    EXPECT_EQ(automaticSyncCommands(), 1);
}

TEST_F(ExchangeRateSyncTest, NothingIsAskedWhenNoSynchronisationIsDue)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    struct Case {
        const char* name;
        catalog::OnlineRateSettings settings;
        qint64 currencySavedAt;
    };
    const Case cases[] = {
        {"online rates off", catalog::OnlineRateSettings(), now - 48 * kHour},
        {"no synchronisation on launch", catalog::OnlineRateSettings().copyWith(true, false), now - 48 * kHour},
        {"synchronised an hour ago",
         catalog::OnlineRateSettings().copyWith(true, std::nullopt, std::nullopt, now - kHour), now - 48 * kHour},
        // The last recorded synchronisation is old, but a rate was refreshed
        // an hour ago: that counts as one.
        {"a rate refreshed an hour ago",
         catalog::OnlineRateSettings().copyWith(true, std::nullopt, std::nullopt, now - 48 * kHour), now - kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_base + QStringLiteral("/data")).removeRecursively();
        QDir().mkpath(m_base + QStringLiteral("/data"));
        seed(c.settings, c.currencySavedAt);
        startApplication();
        ASSERT_TRUE(startUpSettled());
        EXPECT_EQ(source.requests(), 0);
        EXPECT_EQ(usdRate(), QStringLiteral("0.1388"));
        EXPECT_EQ(automaticSyncCommands(), 0);
        stopApplication();
    }
}

TEST_F(ExchangeRateSyncTest, ASourceThatNeverAnswersEndsTheChoreAfterFourSecondsWithNothingWritten)
{
    seed(catalog::OnlineRateSettings().copyWith(true), QDateTime::currentMSecsSinceEpoch() - 48 * kHour);
    source.hold();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);

    QElapsedTimer clock;
    clock.start();
    startApplication();
    // The start-up only started the pass; nothing waited for it.
    EXPECT_TRUE(root->lifecycleSync().running());
    ASSERT_TRUE(test::waitUntil([&] { return source.held() == 1; }));
    // Outside inputs stay restricted while the critical chores run.
    EXPECT_TRUE(root->lifecycleSync().startupInputBlocked());

    ASSERT_TRUE(startUpSettled(12000));
    EXPECT_GE(clock.elapsed(), 3900);
    EXPECT_EQ(source.held(), 1); // never answered
    EXPECT_EQ(loopbackSource()->ended(), 0); // the chore's bound ended it, not the source's own
    EXPECT_FALSE(root->lifecycleSync().startupInputBlocked());
    EXPECT_GT(ticks, 10); // the event loop kept turning meanwhile
    EXPECT_EQ(usdRate(), QStringLiteral("0.1388"));
    EXPECT_EQ(automaticSyncCommands(), 0);

    // The answer arriving now is dropped.
    source.release();
    ASSERT_TRUE(test::waitUntil([&] { return loopbackSource()->ended() == 1; }));
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(usdRate(), QStringLiteral("0.1388"));
    EXPECT_EQ(automaticSyncCommands(), 0);
}
