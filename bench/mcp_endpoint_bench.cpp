// The agent endpoint over the shared generated ledger (100,000 records), in
// pairs measured in one run:
// - ping_keepalive: 10,000 ping POSTs on one keep-alive connection to the
//   running server (token, Host, Origin and lock checks, JSON-RPC) against a
//   bare QTcpServer that reads the same requests and writes the same answer
//   bytes (targets: 3x the baseline and 5,000 requests a second; the counter
//   per_second);
// - overview_read: resources/read zorvelmoor://overview after a write
//   against the same overview and period totals computed from LedgerQueries
//   after the same write (targets: 1.5x and 15 ms);
// - refused_post: an unauthenticated 50 MiB POST; the counters read_kib
//   (bytes the process read from sockets meanwhile, target at most 1 MiB +
//   64 KiB) and peak_rise_kib (resident peak rise, target below 8 MiB).
// The clients are blocking sockets on a thread of their own, so the server
// side runs on the application's event loop as it does in the application.
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "ledger_copies.h"
#include "mcp_http_client.h"

#include "data/db/preferences.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/mcp/mcp_server_service.h"
#include "data/mcp/mcp_tool_dispatcher.h"
#include "domain/ledger/billing_period.h"
#include "domain/ledger/income_expense.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace zm::bench {
namespace {

// Times the agent endpoint over HTTP and through its dispatcher, next to baselines that do like
// work without it. The benchmarks share the one Endpoint that endpoint() builds on first use,
// before any timed pass. For HTTP, runClient puts a blocking client on a second thread while the
// calling thread turns the event loop that serves it, and hands back the client's seconds as the
// manual time. The overview pair awaits the database directly and starts its clock only after
// touch() has written.
constexpr int kPings = 10000;

// ---- the running server ----------------------------------------------------------------------

struct Endpoint {
    LedgerCopy copy{generatedLedgerFile(), QStringLiteral("mcp.sqlite")};
    std::shared_ptr<db::AppDatabase> database = openWarm(copy.path);
    RunningMcpEndpoint running{database};
};

Endpoint& endpoint()
{
    // Held by pointer and freed in the atClose callback rather than by static destruction, because
    // dispose() and close() have to be awaited. The service is disposed and dropped before its
    // database closes, and deleting the Endpoint last removes the directory with the copy.
    static Endpoint* e = [] {
        auto* made = new Endpoint;
        atClose([made] {
            block(made->running.service->dispose());
            made->running.service.reset();
            blockVoid(made->database->close());
            delete made;
        });
        return made;
    }();
    return *e;
}

void BM_PingKeepAliveOurs(benchmark::State& state)
{
    Endpoint& e = endpoint();
    const QByteArray request = mcpPostRequest(e.running.token, kPingBody);
    // A pass opens a new connection, so one connect is inside the time, and then sends a ping only
    // after the previous answer has been read whole. The figure is therefore 10,000 round trips in
    // sequence, with no pipelining. answer() is empty when the connection ends, which fails the
    // same test as another status; runClient rethrows the exception on the calling thread.
    timeBestOfFresh(state, [&] {
        return runClient([&] {
            BlockingClient client(e.running.port);
            for (int i = 0; i < kPings; ++i) {
                if (!client.send(request) || !client.answer().startsWith("HTTP/1.1 200"))
                    throw std::runtime_error("ping refused");
            }
        });
    });
    state.SetItemsProcessed(state.iterations() * kPings);
    // kIsRate divides by the measured time: 10,000 pings in 2 seconds give 5,000 a second, the
    // lowest figure that meets the target.
    state.counters["per_second"] =
        benchmark::Counter(double(kPings) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A bare QTcpServer that reads each whole request (head and body) and writes
// the answer bytes the endpoint wrote for a ping.
void BM_PingKeepAliveBaseline(benchmark::State& state)
{
    Endpoint& e = endpoint();
    const QByteArray request = mcpPostRequest(e.running.token, kPingBody);
    QByteArray reply;
    runClient([&] {
        BlockingClient client(e.running.port);
        client.send(request);
        reply = client.answer();
    });
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&server, &reply] {
        QTcpSocket* socket = server.nextPendingConnection();
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, &reply] {
            buffer->append(socket->readAll());
            // TCP keeps no request boundaries: one readyRead may bring part of a request or more
            // than one. The loop answers each whole request in the buffer and leaves a partial one
            // for the next signal.
            for (;;) {
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                const QByteArray head = buffer->left(headEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // 15 is the length of the header name with its colon. mcpPostRequest puts this
                // header last and head stops before the blank line, so no carriage return follows
                // it: indexOf gives -1, the count turns negative and mid takes the rest. For the
                // ping that is 40, and the request ends at headEnd + 4 + 40.
                const qsizetype length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (buffer->size() < headEnd + 4 + length)
                    return;
                buffer->remove(0, headEnd + 4 + length);
                socket->write(reply);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    const quint16 port = server.serverPort();
    timeBestOfFresh(state, [&] {
        return runClient([&] {
            BlockingClient client(port);
            for (int i = 0; i < kPings; ++i) {
                if (!client.send(request) || client.answer().size() != reply.size())
                    throw std::runtime_error("baseline answer lost");
            }
        });
    });
    state.SetItemsProcessed(state.iterations() * kPings);
}

BENCHMARK(BM_PingKeepAliveOurs)->Name("ping_keepalive/ours")->UseManualTime()->Iterations(1);
BENCHMARK(BM_PingKeepAliveBaseline)->Name("ping_keepalive/baseline")->UseManualTime()->Iterations(1);

// ---- overview_read ---------------------------------------------------------------------------

// The write each pass starts with: the widget-style touch of a preference.
void touch(Endpoint& e, int i)
{
    // The value alternates with i, so within a benchmark each touch stores something other than
    // the one before it.
    block(e.database->write([i](db::Connection& c) {
        db::writePreference(c, db::prefs::appSettings,
                            i % 2 ? QStringLiteral(R"({"showBadgeDots":true})") : QStringLiteral("{}"));
        return 0;
    }));
}

void BM_OverviewReadOurs(benchmark::State& state)
{
    Endpoint& e = endpoint();
    mcp::McpToolDispatcher dispatcher(e.database);
    // Passed as raw text, so the JSON parse counts in the time, while HTTP and the token check do
    // not.
    const QString body = QStringLiteral(
        R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"zorvelmoor://overview"}})");
    int i = 0;
    timeBestOfFresh(state, [&] {
        touch(e, ++i);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<Json> answer = block(dispatcher.dispatchRawJson(body, mcp::McpPermissionTier::readOnly));
        const double seconds = secondsSince(start);
        if (!answer || !answer->contains("result"))
            throw std::runtime_error("overview failed");
        return seconds;
    });
}

void BM_OverviewReadBaseline(benchmark::State& state)
{
    Endpoint& e = endpoint();
    ledger::LedgerQueries queries(e.database);
    int i = 0;
    timeBestOfFresh(state, [&] {
        touch(e, ++i);
        const auto start = std::chrono::steady_clock::now();
        const qint64 bookId = block(queries.getCurrentBookId());
        const auto book = block(queries.getBook(bookId));
        const auto accounts =
            ledger::bookAssetsOf(block(queries.getAssets(false)), block(queries.getAssetBooks()), bookId);
        std::vector<ledger::RateRow> rates;
        for (const db::Currency& currency : block(queries.getCurrencies()))
            rates.push_back({currency.code, currency.rateToAnchor});
        std::vector<account::OverviewAccount> rows;
        for (const db::Asset& asset : accounts)
            rows.push_back(ledger::overviewAccountOf(asset));
        const account::AssetOverview overview = account::computeAssetOverview(rows, ledger::RateTable::usable(rates));
        const ledger::BillingPeriod period =
            ledger::BillingPeriod::containing(e.database->clock(), book ? int(book->startDay) : 1);
        std::vector<ledger::LedgerEntry> entries;
        for (const db::LedgerRecord& record : block(queries.getRecords(bookId, period.startMs(), period.endMs())))
            entries.push_back(ledger::statEntryOf(record));
        const ledger::IncomeExpense totals = ledger::aggregateIncomeExpense(entries);
        benchmark::DoNotOptimize(overview.netAsset());
        benchmark::DoNotOptimize(totals.balance());
        return secondsSince(start);
    });
}

BENCHMARK(BM_OverviewReadOurs)->Name("overview_read/ours")->UseManualTime()->Iterations(5);
BENCHMARK(BM_OverviewReadBaseline)->Name("overview_read/baseline")->UseManualTime()->Iterations(5);

// ---- refused_post ----------------------------------------------------------------------------

qint64 procStatus(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A line such as VmHWM: 20480 kB loses its key, is trimmed and cut at the space, which
        // leaves 20480, in KiB. An absent key or an unreadable file gives 0.
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

qint64 bytesReadSoFar()
{
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

void BM_RefusedPost(benchmark::State& state)
{
    Endpoint& e = endpoint();
    constexpr qint64 kBody = 50ll * 1024 * 1024;
    qint64 readBytes = 0;
    qint64 peakRise = 0;
    for (auto _ : state) {
        // Writing 5 here makes Linux set the process's peak resident size back to its current
        // size. Without it an earlier benchmark's peak could hide the rise. The file is closed
        // before VmHWM is read, since QFile may buffer the write until then.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 peakBefore = procStatus("VmHWM:");
        const qint64 readBefore = bytesReadSoFar();
        QByteArray status;
        const double seconds = runClient([&] {
            BlockingClient client(e.running.port);
            const QByteArray head = "POST /mcp HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\n"
                                    "content-length: "
                + QByteArray::number(kBody) + "\r\n\r\n";
            // The client shares the process whose memory is measured, so it sends one 64 KiB block
            // again and again, 800 times if the server took everything. A failed send only ends
            // the loop, as the server may close early.
            const QByteArray chunk(65536, ' ');
            bool open = client.send(head);
            for (qint64 sent = 0; open && sent < kBody; sent += chunk.size())
                open = client.send(chunk);
            status = client.answer().left(12);
        });
        readBytes = bytesReadSoFar() - readBefore;
        peakRise = procStatus("VmHWM:") - peakBefore;
        state.SetIterationTime(seconds);
        // Twelve characters cover HTTP/1.1 and the three-digit status. An empty status passes,
        // because a connection closed with data still unread can be reset before the client gets
        // the answer.
        if (!status.isEmpty() && status != "HTTP/1.1 401")
            state.SkipWithError("the POST was not refused");
    }
    // rchar counts bytes and is divided here; VmHWM is in KiB already.
    state.counters["read_kib"] = double(readBytes) / 1024.0;
    state.counters["peak_rise_kib"] = double(peakRise);
}

BENCHMARK(BM_RefusedPost)->Name("refused_post")->UseManualTime()->Iterations(1);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
