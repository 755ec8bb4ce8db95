/*
 * Turns http_parser's callbacks into whole request heads, body pieces and end signals for the
 * sink. Bytes enter through feed, the static callbacks find their State through the parser's data
 * pointer, and the url and header pieces gather there until the head is complete. The parser's own
 * error number is the only record of being paused or failed, so feed, pause, resume and
 * errorStatus all consult it first.
 */
#include "data/mcp/mcp_http_reader.h"

#include <QUrl>

#include <http_parser.h>

namespace zm::mcp {

struct McpHttpRequestReader::State {
    explicit State(McpHttpRequestSink& s) : sink(s)
    {
        http_parser_init(&parser, HTTP_REQUEST);
        // The parser keeps this raw pointer, so a State must stay at one address; the reader holds
        // it by unique_ptr and cannot be copied.
        parser.data = this;
        http_parser_settings_init(&settings);
        settings.on_message_begin = &onMessageBegin;
        settings.on_url = &onUrl;
        settings.on_header_field = &onHeaderField;
        settings.on_header_value = &onHeaderValue;
        settings.on_headers_complete = &onHeadersComplete;
        settings.on_body = &onBody;
        settings.on_message_complete = &onMessageComplete;
    }

    static State* of(http_parser* p) { return static_cast<State*>(p->data); }
    static int onMessageBegin(http_parser* p);
    static int onUrl(http_parser* p, const char* at, size_t length);
    static int onHeaderField(http_parser* p, const char* at, size_t length);
    static int onHeaderValue(http_parser* p, const char* at, size_t length);
    static int onHeadersComplete(http_parser* p);
    static int onBody(http_parser* p, const char* at, size_t length);
    static int onMessageComplete(http_parser* p);
    bool countHead(size_t length);
    McpHttpRequestHead head() const;

    McpHttpRequestSink& sink;
    http_parser parser{};
    http_parser_settings settings{};
    QByteArray url;
    QList<std::pair<QByteArray, QByteArray>> rawHeaders;
    bool lastWasValue = true;
    qsizetype headBytes = 0;
    bool headOverflow = false;
};

// Counts only url, header name and header value bytes, not separators. Exactly 65536 bytes and 128
// headers pass; the next byte, or the first piece of a 129th header, fails.
bool McpHttpRequestReader::State::countHead(size_t length)
{
    headBytes += qsizetype(length);
    if (headBytes > kMaxMcpHeadBytes || rawHeaders.size() > kMaxMcpHeaderCount) {
        headOverflow = true;
        return false;
    }
    return true;
}

// One parser serves successive requests on a connection, so what the previous head left is dropped
// here. headOverflow stays, because the error it goes with is final.
int McpHttpRequestReader::State::onMessageBegin(http_parser* p)
{
    State* s = of(p);
    s->url.clear();
    s->rawHeaders.clear();
    s->lastWasValue = true;
    s->headBytes = 0;
    return 0;
}

int McpHttpRequestReader::State::onUrl(http_parser* p, const char* at, size_t length)
{
    State* s = of(p);
    if (!s->countHead(length))
        return 1;
    s->url.append(at, qsizetype(length));
    return 0;
}

int McpHttpRequestReader::State::onHeaderField(http_parser* p, const char* at, size_t length)
{
    State* s = of(p);
    // A name may arrive in pieces: "Con" then "tent-Type" extend one entry, and only a name that
    // follows a value opens a new one.
    if (s->lastWasValue)
        s->rawHeaders.append(std::pair<QByteArray, QByteArray>());
    s->lastWasValue = false;
    if (!s->countHead(length))
        return 1;
    s->rawHeaders.last().first.append(at, qsizetype(length));
    return 0;
}

int McpHttpRequestReader::State::onHeaderValue(http_parser* p, const char* at, size_t length)
{
    State* s = of(p);
    if (s->rawHeaders.isEmpty())
        s->rawHeaders.append(std::pair<QByteArray, QByteArray>());
    s->lastWasValue = true;
    if (!s->countHead(length))
        return 1;
    s->rawHeaders.last().second.append(at, qsizetype(length));
    return 0;
}

McpHttpRequestHead McpHttpRequestReader::State::head() const
{
    McpHttpRequestHead out;
    out.method = QString::fromLatin1(http_method_str(http_method(parser.method))).toUpper();
    out.declaredLength = (parser.flags & F_CONTENTLENGTH) != 0;
    // Without the header http_parser's content_length is no usable length, so 0 is reported
    // instead.
    out.contentLength = out.declaredLength ? parser.content_length : 0;
    out.chunked = (parser.flags & F_CHUNKED) != 0;
    const bool bodiless = out.method == QLatin1String("GET") || out.method == QLatin1String("HEAD")
        || out.method == QLatin1String("OPTIONS") || out.method == QLatin1String("DELETE");
    out.bodyExpected =
        (out.declaredLength && out.contentLength > 0) || out.chunked || (!out.declaredLength && !bodiless);

    for (const auto& [name, value] : rawHeaders) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        // "A: 1" followed by "a: 2" becomes one entry "a" with "1, 2", in order of arrival.
        const auto it = out.headers.find(key);
        if (it == out.headers.end())
            out.headers.insert(key, text);
        else
            *it += QStringLiteral(", ") + text;
    }
    QString path = QString::fromUtf8(url);
    for (qsizetype i = 0; i < path.size(); ++i)
        if (path[i] == u'?' || path[i] == u'#') {
            path.truncate(i);
            break;
        }
    if (!path.startsWith(u'/') && !path.isEmpty() && path != QLatin1String("*"))
        path = QUrl(path).path();
    out.path = path;
    return out;
}

int McpHttpRequestReader::State::onHeadersComplete(http_parser* p)
{
    State* s = of(p);
    s->sink.requestHead(s->head());
    // Zero lets the parser go on to the body; 1 would tell it that none follows.
    return 0;
}

int McpHttpRequestReader::State::onBody(http_parser* p, const char* at, size_t length)
{
    of(p)->sink.requestBody(at, length);
    return 0;
}

int McpHttpRequestReader::State::onMessageComplete(http_parser* p)
{
    of(p)->sink.requestComplete();
    return 0;
}

McpHttpRequestReader::McpHttpRequestReader(McpHttpRequestSink& sink) : m_state(std::make_unique<State>(sink)) {}

McpHttpRequestReader::~McpHttpRequestReader() = default;

// When the sink pauses inside a callback the count returned is short, and the caller must feed the
// remainder again after resume. http_parser reads a size of 0 as end of input, which is an error
// in the middle of a request.
size_t McpHttpRequestReader::feed(const char* data, size_t size)
{
    if (HTTP_PARSER_ERRNO(&m_state->parser) != HPE_OK)
        return 0;
    return http_parser_execute(&m_state->parser, &m_state->settings, data, size);
}

void McpHttpRequestReader::pause()
{
    // The test keeps a recorded error from being replaced by the paused state.
    if (HTTP_PARSER_ERRNO(&m_state->parser) == HPE_OK)
        http_parser_pause(&m_state->parser, 1);
}

void McpHttpRequestReader::resume()
{
    if (HTTP_PARSER_ERRNO(&m_state->parser) == HPE_PAUSED)
        http_parser_pause(&m_state->parser, 0);
}

bool McpHttpRequestReader::isPaused() const { return HTTP_PARSER_ERRNO(&m_state->parser) == HPE_PAUSED; }

int McpHttpRequestReader::errorStatus() const
{
    const http_errno error = HTTP_PARSER_ERRNO(&m_state->parser);
    if (error == HPE_OK || error == HPE_PAUSED)
        return 0;
    // A callback that refuses a piece shows up as a general callback error, so the flag is what
    // separates 431 from 400. The library's own header limit maps to 431 too.
    return m_state->headOverflow || error == HPE_HEADER_OVERFLOW ? 431 : 400;
}

// Read from the parser's version and connection flags, which the next request overwrites, so ask
// before more input is parsed.
bool McpHttpRequestReader::keepAlive() const { return http_should_keep_alive(&m_state->parser) != 0; }

bool McpHttpRequestReader::headOverflowed() const { return m_state->headOverflow; }

} // namespace zm::mcp
