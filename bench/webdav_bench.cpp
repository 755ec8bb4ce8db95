// The WebDAV store, in pairs measured in one run:
// - propfind_parse: parsePropfindEntriesWithMetadata over a generated
//   multistatus answer of 10,000 entries (about 5 MB, Apache's D:/lp1: form)
//   against one QXmlStreamReader pass over the same bytes (targets: at most
//   1 s a pass and 3x the baseline);
// - session_puts: 1,000 small putObject calls in one session (a PUT to the
//   ".tmp" name and a MOVE each, Basic authentication, the directory chain
//   known after the first) against a bare QNetworkAccessManager loop sending
//   the same PUT and MOVE requests to the same Apache (target: 1.5x). The
//   counter connections is what the fault proxy counted for one such session
//   sent through it (target: 1).
// The Apache and the proxy are the test peers (tests/peers/webdav_peers.py),
// started for this run and stopped by their PIDs at its end.
#include "bench_async.h"
#include "bench_support.h"

#include "data/sync/webdav/webdav_backup_target.h"
#include "domain/sync/webdav_listing.h"

#include <QCoro/QCoroNetworkReply>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <stdexcept>

namespace zm::bench {
namespace {

// The generated answer holds one response more than this, because the directory lists itself
// first: 10,001 responses for 10,000 files.
constexpr int kEntries = 10000;
constexpr int kPuts = 1000;

// ---- propfind_parse -------------------------------------------------------

const QString& generatedMultistatus()
{
    // Built on the first call and kept, so both parse benchmarks read the same text and neither
    // builds it inside its measured lambda.
    static const QString text = [] {
        // The prefixes D, ns0 and lp1 are all bound to the namespace DAV:, and the elements below
        // mix D and lp1. A parser therefore has to go by namespace or local name, not by one fixed
        // prefix.
        QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                     "<D:multistatus xmlns:D=\"DAV:\" xmlns:ns0=\"DAV:\">\n"
                                     "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">"
                                     "<D:href>/dav/Zorvelmoor/sync/objects/</D:href><D:propstat><D:prop>"
                                     "<lp1:resourcetype><D:collection/></lp1:resourcetype></D:prop>"
                                     "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n");
        for (int i = 0; i < kEntries; ++i) {
            // The number is padded to six digits and the letter cycles through the alphabet: i =
            // 27 gives "att_000027_bbbbbbbbbbbb.bin", since 27 % 26 is 1.
            const QString name = QStringLiteral("att_%1_%2.bin")
                                     .arg(i, 6, 10, QLatin1Char('0'))
                                     .arg(QString(12, QLatin1Char('a' + i % 26)));
            // The first arg() fills both places marked %1. For i = 27 the length is 1027 and the
            // etag starts with 1b, the number in hexadecimal. The second propstat has status 404,
            // so each entry also makes the parser deal with a property that was not found.
            out += QStringLiteral("<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">"
                                  "<D:href>/dav/Zorvelmoor/sync/objects/%1</D:href>"
                                  "<D:propstat><D:prop><lp1:resourcetype/>"
                                  "<lp1:getcontentlength>%2</lp1:getcontentlength>"
                                  "<lp1:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</lp1:getlastmodified>"
                                  "<D:displayname>%1</D:displayname>"
                                  "<lp1:getetag>\"%3-5f1c2b3a4\"</lp1:getetag></D:prop>"
                                  "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                                  "<D:propstat><D:prop><D:quota-used-bytes/></D:prop>"
                                  "<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>\n")
                       .arg(name)
                       .arg(1000 + i)
                       .arg(i, 0, 16);
        }
        out += QStringLiteral("</D:multistatus>\n");
        return out;
    }();
    return text;
}

void propfindParseOurs(benchmark::State& state)
{
    const QString& xml = generatedMultistatus();
    // Counted in UTF-8 bytes and units of 1,000,000, before the measurement starts. The QString
    // itself holds UTF-16, twice as many bytes for this ASCII text.
    state.counters["megabytes"] = double(xml.toUtf8().size()) / 1e6;
    timeBestOf(
        state,
        [&] {
            return sync::parsePropfindEntriesWithMetadata(xml, QStringLiteral("/dav/Zorvelmoor/sync/objects/")).size();
        },
        kEntries);
}

void propfindParseBaseline(benchmark::State& state)
{
    const QString& xml = generatedMultistatus();
    timeBestOf(
        state,
        [&] {
            // The reader is made anew in each pass, because a stream reader that has reached the
            // end has nothing left to read.
            QXmlStreamReader reader(xml);
            size_t responses = 0;
            while (!reader.atEnd()) {
                // name() is the local name without its prefix, so D:response matches here.
                if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("response"))
                    ++responses;
            }
            // atEnd() also turns true on a parse error, so the loop alone can't tell a complete
            // document from a broken one. Without this check a text cut short would count as a
            // fast pass.
            if (reader.hasError())
                throw std::runtime_error(reader.errorString().toStdString());
            return responses - 1; // the directory's own entry
        },
        kEntries);
}

// ---- session_puts ---------------------------------------------------------

// The peers of this run.
struct Peers {
    // The directory is handed to the script with every command. The script's start leaves
    // peers.env in it, and stop gets the same path to find its peers again.
    QTemporaryDir state;
    QHash<QString, QString> env;

    Peers()
    {
        // run() waits for the script to exit, so peers.env can be read straight after it.
        run(QStringLiteral("start"));
        QFile file(state.filePath(QStringLiteral("peers.env")));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the WebDAV peers did not start");
        // Each line is split at its first '=', so a value may itself contain one: "key=a=b" gives
        // the value "a=b". Empty lines and lines that begin with '=' are skipped.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        // The step captures this, so the object must still exist when the closing steps run;
        // peers() never deletes it for that reason. The directory goes last, because stop is still
        // given its path.
        atClose([this] {
            run(QStringLiteral("stop"));
            state.remove();
        });
    }
    void run(const QString& command)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("python3"), {QStringLiteral(ZM_WEBDAV_PEERS_SCRIPT), command, state.path()});
        // waitForFinished() is also false when python3 can't be started, so that case ends in the
        // same exception as a timeout of 60 seconds or a nonzero exit code.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            throw std::runtime_error("webdav_peers.py " + command.toStdString() + " failed");
    }
    sync::WebDavConfig config(const QString& port, const QString& directory) const
    {
        // The parameter port is a key into env, "plain" or "proxy", and not a port number. The
        // same credentials serve both ways to the server.
        sync::WebDavConfig c;
        c.serverUrl = QStringLiteral("http://127.0.0.1:") + env.value(port);
        c.username = env.value(QStringLiteral("user"));
        c.password = env.value(QStringLiteral("password"));
        c.remoteDirectory = directory;
        return c;
    }
    int proxyConnections() const
    {
        QProcess process;
        process.start(
            QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("http://127.0.0.1:%1/__proxy/stats").arg(env.value("proxy"))});
        process.waitForFinished(15000);
        // One is taken off the number reported, so a report of 2 gives 1. An answer that is empty
        // or not JSON reads as 0 and gives -1.
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("connections").toInt() - 1;
    }
    void resetProxy() const
    {
        QProcess process;
        process.start(QStringLiteral("curl"),
                      {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"),
                       QStringLiteral("http://127.0.0.1:%1/__proxy/reset").arg(env.value("proxy"))});
        // Waits for curl to end, so that the reset is over before the caller starts the session to
        // be counted.
        process.waitForFinished(15000);
    }
};

Peers& peers()
{
    // Made on first use, and only the session benchmarks ask for it, so a run of the parse
    // benchmarks alone starts no peers. If the constructor throws, the static stays unset and the
    // next call tries again.
    static Peers* p = new Peers; // stopped by its closing step; the object outlives it
    return *p;
}

const QByteArray kSmallBody = QByteArrayLiteral("{\"rev\":1,\"device\":\"bench\"}");

// One session of kPuts putObject calls; gives the count.
size_t sessionPuts(sync::WebDavBackupTarget& target)
{
    // The puts are awaited one after another, so one is finished before the next begins. The
    // lambda captures nothing: a coroutine lambda reads its captures from the lambda object, which
    // would then have to outlive the coroutine.
    auto body = [](sync::CloudSyncObjectStoreHeadExtension& bound) -> QCoro::Task<> {
        for (int i = 0; i < kPuts; ++i)
            co_await bound.putObject(QStringLiteral("objects/o%1.json").arg(i), kSmallBody, sync::kJsonContentType);
    };
    blockVoid(target.runSession(body));
    return kPuts;
}

void sessionPutsOurs(benchmark::State& state)
{
    Peers& p = peers();
    // The order matters: the seed put comes first, the counters are reset after it, then the
    // session runs and the count is read. Setting up the directory is thus not part of the count.
    // Being static, the value is measured once even if the benchmark function is entered again.
    static const int connections = [&p] {
        // The connection count, once, through the proxy.
        sync::WebDavBackupTarget counted(p.config(QStringLiteral("proxy"), QStringLiteral("/bench-counted")), {}, {});
        blockVoid(counted.putObject(QStringLiteral("objects/seed.json"), kSmallBody));
        p.resetProxy();
        sessionPuts(counted);
        return p.proxyConnections();
    }();
    state.counters["connections"] = connections;
    sync::WebDavBackupTarget target(p.config(QStringLiteral("plain"), QStringLiteral("/bench-ours")), {}, {});
    // Makes the directories before the measurement, as the baseline does for its own. Every pass
    // then writes the same names, o0.json to o999.json, so later passes replace existing objects.
    blockVoid(target.putObject(QStringLiteral("objects/seed.json"), kSmallBody));
    timeBestOf(
        state, [&] { return sessionPuts(target); }, kPuts);
}

// The same requests from a bare manager: PUT to the temporary name, MOVE
// onto the final one, both with Basic authentication and Content-Length.
QCoro::Task<> barePuts(QNetworkAccessManager& manager, QString base, QByteArray authorization)
{
    // The base address and the authorization are by-value parameters and live in the coroutine
    // frame across each co_await. The manager is a reference, so the caller must keep it until the
    // task is done.
    for (int i = 0; i < kPuts; ++i) {
        const QString final = base + QStringLiteral("/objects/o%1.json").arg(i);
        QNetworkRequest put(QUrl(final + QStringLiteral(".tmp")));
        put.setRawHeader("Authorization", authorization);
        // Setting this header by hand keeps Qt from asking for compressed answers and unpacking
        // them itself.
        put.setRawHeader("Accept-Encoding", "identity");
        put.setRawHeader("Content-Type", "application/json; charset=utf-8");
        put.setHeader(QNetworkRequest::ContentLengthHeader, kSmallBody.size());
        // The caller owns the reply; the unique_ptr frees it at the end of each round, so 2,000
        // replies do not pile up during a pass.
        std::unique_ptr<QNetworkReply> putReply(manager.sendCustomRequest(put, "PUT", kSmallBody));
        co_await putReply.get();
        putReply->readAll();
        // Integer division keeps the first digit: 201 and 204 both give 2. Without an HTTP answer
        // the attribute is empty and reads as 0, so a failed connection throws here too.
        if (putReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 != 2)
            throw std::runtime_error("bare PUT failed");
        QNetworkRequest move(QUrl(final + QStringLiteral(".tmp")));
        move.setRawHeader("Authorization", authorization);
        move.setRawHeader("Accept-Encoding", "identity");
        move.setRawHeader("Destination", QUrl(final).toEncoded());
        // From the second pass on the final name already exists, and this header lets the MOVE
        // replace it.
        move.setRawHeader("Overwrite", "T");
        move.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        std::unique_ptr<QNetworkReply> moveReply(manager.sendCustomRequest(move, "MOVE"));
        co_await moveReply.get();
        moveReply->readAll();
        if (moveReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 != 2)
            throw std::runtime_error("bare MOVE failed");
    }
}

void sessionPutsBaseline(benchmark::State& state)
{
    Peers& p = peers();
    sync::WebDavBackupTarget seed(p.config(QStringLiteral("plain"), QStringLiteral("/bench-bare")), {}, {});
    blockVoid(seed.putObject(QStringLiteral("objects/seed.json"), kSmallBody)); // makes the directories
    const sync::WebDavConfig c = seed.config();
    // Sent with the first request already, so no round trip is lost to a 401 challenge.
    const QByteArray authorization = "Basic " + (c.username + QLatin1Char(':') + c.password).toUtf8().toBase64();
    const QString base = c.serverUrl + QStringLiteral("/bench-bare");
    timeBestOf(
        state,
        [&] {
            // A new manager for each pass starts without open connections, so no pass gains from
            // the one before it.
            QNetworkAccessManager manager;
            // Redirects are not followed, so a 3xx answer reaches the status checks in barePuts()
            // and stops the run instead of adding hidden requests.
            manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            blockVoid(barePuts(manager, base, authorization));
            return size_t(kPuts);
        },
        kPuts);
}

// With manual time the library reports the time that the benchmark sets itself, not the time of
// the whole function with its preparation.
BENCHMARK(propfindParseOurs)
    ->Name("propfind_parse/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(propfindParseBaseline)
    ->Name("propfind_parse/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(sessionPutsOurs)->Name("session_puts/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(sessionPutsBaseline)
    ->Name("session_puts/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
