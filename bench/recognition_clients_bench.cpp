// The recognition clients, in pairs measured in one run:
// - parse_text: OpenAiCompatibleBillParserClient::parseText against a
//   loopback peer answering a 2 KiB chat reply, against a bare
//   QNetworkAccessManager POST of the same body to the same peer, a new
//   client per request in both (target: 1.3x);
// - oversized_reply: a 50 MiB chunked reply refused at the 4 MiB cap; the
//   counter rss_rise_mib is the rise of the peak resident memory over the
//   refusal (target: under 8);
// - prepare_image: prepareAiVisionImagePayload of a 4000 x 3000 JPEG against
//   QImageReader at 1920 x 1440 plus QImageWriter PNG of the same bytes
//   (targets: 1.2x, at most 0.5 s); the role small is a 1000 x 800 JPEG,
//   sent without decoding (target: 0.01x of the baseline).
#include "bench_async.h"
#include "bench_support.h"
#include "process_child.h"

#include "data/recognition/http/ai_bill_parser_client.h"
#include "domain/recognition/ai_chat_protocols.h"
#include "platform/image_codec.h"

#include <QCoro/QCoroNetworkReply>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

namespace zm::bench {
namespace {

// A peer that answers every request with one body: whole with a length, or
// chunked and produced as the socket drains (so the peer itself holds at
// most a few slices of it).
class CannedPeer {
public:
    CannedPeer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    m_buffers.erase(socket);
                    m_left.erase(socket);
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(m_server.serverPort()); }
    QByteArray body;
    qint64 chunkedBytes = 0; // above 0: a chunked body of this many bytes instead

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const qsizetype lengthAt = buffer.toLower().indexOf("content-length:");
        const qint64 length = lengthAt < 0
            ? 0
            : buffer.mid(lengthAt + 15, buffer.indexOf('\r', lengthAt) - lengthAt - 15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        buffer.clear();
        if (chunkedBytes > 0) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            m_left[socket] = chunkedBytes;
            feed(socket);
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    void feed(QTcpSocket* socket)
    {
        auto it = m_left.find(socket);
        if (it == m_left.end() || socket->bytesToWrite() > 4 * kSlice)
            return;
        while (it->second > 0 && socket->bytesToWrite() <= 4 * kSlice) {
            const qint64 n = std::min<qint64>(kSlice, it->second);
            socket->write(QByteArray::number(n, 16) + "\r\n" + QByteArray(n, ' ') + "\r\n");
            it->second -= n;
        }
        if (it->second == 0) {
            socket->write("0\r\n\r\n");
            m_left.erase(it);
        }
    }

    static constexpr qint64 kSlice = 65536;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::map<QTcpSocket*, qint64> m_left;
    // Last, so it goes first: its sockets, closing as it ends, drop their
    // entries from the maps above.
    QTcpServer m_server;
};

CannedPeer& chatPeer()
{
    static CannedPeer* peer = [] {
        auto* p = new CannedPeer;
        std::string text =
            R"({"bills":[{"type":"expense","amount":"35.00","remark":")" + std::string(1700, 'x') + R"("}]})";
        p->body = QByteArray::fromStdString(Json{{"choices", {{{"message", {{"content", text}}}}}}}.dump());
        atClose([p] { delete p; });
        return p;
    }();
    return *peer;
}

auto_bill::AiBillParserConfig configFor(const QString& url)
{
    auto_bill::AiBillParserConfig c;
    c.enabled = true;
    c.baseUrl = url;
    c.model = QStringLiteral("gpt-4o-mini");
    c.apiKey = QStringLiteral("sk-bench");
    return c;
}

void parseTextOurs(benchmark::State& state)
{
    CannedPeer& peer = chatPeer();
    recognition::OpenAiCompatibleBillParserClient client({});
    const auto config = configFor(peer.url());
    for (auto _ : state) {
        const auto bills = block(client.parseText(QStringLiteral("午饭35"), config, 1798165861000, {}, {}));
        if (bills.size() != 1)
            state.SkipWithError("no bill");
    }
    state.counters["reply_bytes"] = double(peer.body.size());
}

QCoro::Task<QByteArray> barePost(QUrl url, QByteArray body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
    QNetworkReply* reply = manager.post(request, body);
    co_await qCoro(reply).waitForFinished();
    QByteArray out = reply->readAll();
    reply->deleteLater();
    co_return out;
}

void parseTextBaseline(benchmark::State& state)
{
    CannedPeer& peer = chatPeer();
    // The same body the client sends.
    const auto messages = auto_bill::buildAiBillParserMessages(QStringLiteral("午饭35"), {}, {}, {}, 1798165861000);
    recognition::AiChatRequest chat;
    chat.model = QStringLiteral("gpt-4o-mini");
    chat.systemPrompt = messages[0].content.trimmed();
    chat.userText = messages[1].content.trimmed();
    const QByteArray body = QByteArray::fromStdString(
        recognition::buildProtocolPayload(auto_bill::AiApiProtocol::openaiCompatible, chat).dump());
    for (auto _ : state) {
        const QByteArray reply = block(barePost(QUrl(peer.url()), body));
        if (reply.size() != peer.body.size())
            state.SkipWithError("short reply");
    }
}

void oversizedReply(benchmark::State& state)
{
    CannedPeer peer;
    peer.chunkedBytes = 50LL * 1024 * 1024;
    recognition::OpenAiCompatibleBillParserClient client({});
    const auto config = configFor(peer.url());
    double rise = 0;
    for (auto _ : state) {
        // Resets the peak resident size to the current one.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 before = statusBytes("VmRSS");
        try {
            block(client.parseText(QStringLiteral("午饭35"), config, 0, {}, {}));
            state.SkipWithError("the reply was not refused");
        } catch (const Failure& f) {
            if (f.message() != QStringLiteral("AI 接口响应体积超出限制"))
                state.SkipWithError(qPrintable(f.message()));
        }
        rise = std::max(rise, double(statusBytes("VmHWM") - before) / (1024.0 * 1024.0));
    }
    state.counters["rss_rise_mib"] = rise;
}

QByteArray jpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::darkBlue);
    painter.fillRect(image.rect(), gradient);
    // Lines of dark strokes like a receipt's text (fonts need a GUI
    // application, which this benchmark does not make).
    for (int y = 40; y < height; y += 60) {
        for (int x = 20; x < width - 40; x += 14 + (x * 7 + y) % 9)
            painter.fillRect(x, y - 18, 8 + (x + y) % 5, 18, Qt::black);
    }
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return buffer.data();
}

const QByteArray& largeJpeg()
{
    static const QByteArray bytes = jpegOf(4000, 3000);
    return bytes;
}

void prepareOurs(benchmark::State& state)
{
    const platform::QtImageCodec codec;
    for (auto _ : state) {
        const recognition::ImagePayload payload = recognition::prepareAiVisionImagePayload(largeJpeg(), {}, codec);
        if (payload.mime != QLatin1String("image/png"))
            state.SkipWithError("not converted");
        benchmark::DoNotOptimize(payload);
    }
}

void prepareBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer input;
        input.setData(largeJpeg());
        input.open(QIODevice::ReadOnly);
        QImageReader reader(&input);
        reader.setScaledSize(QSize(1920, 1440));
        const QImage frame = reader.read();
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        QImageWriter writer(&output, "png");
        writer.write(frame);
        benchmark::DoNotOptimize(output.data());
    }
}

void prepareSmall(benchmark::State& state)
{
    const QByteArray small = jpegOf(1000, 800);
    const platform::QtImageCodec codec;
    for (auto _ : state) {
        const recognition::ImagePayload payload = recognition::prepareAiVisionImagePayload(small, {}, codec);
        if (payload.mime != QLatin1String("image/jpeg"))
            state.SkipWithError("decoded");
        benchmark::DoNotOptimize(payload);
    }
}

BENCHMARK(parseTextOurs)->Name("parse_text/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(parseTextBaseline)->Name("parse_text/baseline")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(oversizedReply)->Name("oversized_reply/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(prepareOurs)->Name("prepare_image/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(prepareBaseline)->Name("prepare_image/baseline")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(prepareSmall)->Name("prepare_image/small")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
