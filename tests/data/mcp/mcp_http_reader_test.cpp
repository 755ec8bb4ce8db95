/*
 * Feeds raw HTTP bytes to the request reader without a socket and compares what comes out.
 * ReaderCollector is the sink the reader calls back, and it pauses the reader at each head and
 * each end, so the feeding loop has to offer the untaken bytes again. The central rule is that the
 * result depends only on the bytes, not on how they were cut, and this holds for refusals too.
 */
#include "data/mcp/mcp_http_reader.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// bodies[i] belongs to heads[i]. The defaulted comparison covers every field, so one equality
// check compares two complete runs.
struct ReaderOutput {
    QList<McpHttpRequestHead> heads;
    QList<QByteArray> bodies;
    int completed = 0;
    int errorStatus = 0;
    bool operator==(const ReaderOutput&) const = default;
};

// Collects what the reader hands on; pauses after each head and each end
// as the server does, and the reading loop resumes it.
class ReaderCollector : public McpHttpRequestSink {
public:
    McpHttpRequestReader reader{*this};
    ReaderOutput read;

    void requestHead(McpHttpRequestHead head) override
    {
        read.heads.append(std::move(head));
        // Each head opens an empty body, so later pieces have an entry to go to and a request
        // without a body still keeps the indexes aligned.
        read.bodies.append(QByteArray());
        reader.pause();
    }
    void requestBody(const char* at, size_t length) override { read.bodies.last().append(at, qsizetype(length)); }
    void requestComplete() override
    {
        ++read.completed;
        reader.pause();
    }
};

// `bytes` fed in pieces of `piece` bytes.
ReaderOutput readerOutputInPieces(const QByteArray& bytes, qsizetype piece)
{
    ReaderCollector collector;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = std::min(piece, bytes.size() - at);
        // A pause makes feed return early with fewer bytes than offered. Advancing by what was
        // taken, not by what was offered, sends the rest again after resume().
        const size_t taken = collector.reader.feed(bytes.constData() + at, size_t(length));
        at += qsizetype(taken);
        if (collector.reader.errorStatus() != 0)
            break;
        EXPECT_TRUE(collector.reader.isPaused() || taken == size_t(length)) << "stopped without a pause at " << at;
        // Stops the loop when the reader takes too little without a pause or an error; it could
        // otherwise offer the same bytes for ever.
        if (!collector.reader.isPaused() && taken < size_t(length))
            break;
        collector.reader.resume();
    }
    collector.read.errorStatus = collector.reader.errorStatus();
    return collector.read;
}

TEST(McpHttpReaderTest, RequestsReadTheSameWhateverPiecesTheyArriveIn)
{
    const QByteArray chunked = "POST /mcp?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                               "X-Repeat: a\r\nx-repeat: b\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    // The target is a full URL with a fragment, of which only "/mcp" may remain as the path.
    const QByteArray sized = "DELETE http://127.0.0.1:39179/mcp#top HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi";
    // The three requests follow each other without a gap, so a body end misjudged by one byte
    // would spoil the next head.
    const QByteArray bytes = chunked + sized + "GET /sse HTTP/1.1\r\nHost: localhost\r\n\r\n";
    const ReaderOutput whole = readerOutputInPieces(bytes, bytes.size());
    ASSERT_EQ(whole.heads.size(), 3);
    EXPECT_EQ(whole.completed, 3);
    EXPECT_EQ(whole.errorStatus, 0);

    EXPECT_EQ(whole.heads[0].method, QStringLiteral("POST"));
    EXPECT_EQ(whole.heads[0].path, QStringLiteral("/mcp"));
    EXPECT_EQ(whole.heads[0].headers.value(QStringLiteral("x-repeat")), QStringLiteral("a, b"));
    EXPECT_TRUE(whole.heads[0].chunked);
    EXPECT_TRUE(whole.heads[0].bodyExpected);
    EXPECT_EQ(whole.bodies[0], "abcde");
    EXPECT_EQ(whole.heads[1].path, QStringLiteral("/mcp"));
    EXPECT_TRUE(whole.heads[1].declaredLength);
    EXPECT_EQ(whole.heads[1].contentLength, 2u);
    EXPECT_EQ(whole.bodies[1], "hi");
    EXPECT_FALSE(whole.heads[2].bodyExpected);

    // One-byte pieces cut through every token, line end and chunk size; the larger ones move the
    // cuts to other places.
    for (const qsizetype piece : {1, 2, 7, 64})
        EXPECT_EQ(readerOutputInPieces(bytes, piece), whole) << "pieces of " << piece;
}

TEST(McpHttpReaderTest, OversizedAndMalformedHeadsAreRefused)
{
    const QByteArray longHead = "GET / HTTP/1.1\r\nX-Long: " + QByteArray(kMaxMcpHeadBytes, 'a') + "\r\n\r\n";
    QByteArray manyHeaders = "GET / HTTP/1.1\r\n";
    // The loop runs from 0 to kMaxMcpHeaderCount + 1 inclusive, which gives two headers more than
    // the constant.
    for (int i = 0; i <= kMaxMcpHeaderCount + 1; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": 1\r\n";
    manyHeaders += "\r\n";
    // The 400 cases are two contradicting lengths, a chunk size that is not hexadecimal, and
    // control bytes as the method. In the chunk case the head itself is valid, so the error only
    // shows up in the body.
    const struct {
        QByteArray bytes;
        int status;
    } cases[] = {
        {longHead, 431},
        {manyHeaders, 431},
        {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"\x01\x02 / HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        for (const qsizetype piece : {qsizetype(1), c.bytes.size()}) {
            const ReaderOutput read = readerOutputInPieces(c.bytes, piece);
            EXPECT_EQ(read.errorStatus, c.status) << c.bytes.left(40).toStdString() << " in pieces of " << piece;
            EXPECT_EQ(read.completed, 0);
        }
    }
}

} // namespace
} // namespace zm::test
