// The request reader of the agent endpoint's HTTP/1.1 server, on the
// http_parser library: takes what a client sent, in pieces of any size, and
// hands its sink each request's head, its body in chunks and its end. It
// needs no socket: the server's connections feed it from theirs, the fuzz
// target from its input.
#pragma once

#include "domain/mcp/mcp_request_checks.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <utility>

namespace zm::mcp {

// How much of a request head (request line and headers) and how many
// headers a request may have.
constexpr qsizetype kMaxMcpHeadBytes = 64 * 1024;
constexpr int kMaxMcpHeaderCount = 128;

struct McpHttpRequestHead {
    QString method; // upper case
    QString path; // without query or fragment
    McpHeaders headers; // lower-case names; repeats joined with ", "
    bool declaredLength = false; // a Content-Length header was given
    quint64 contentLength = 0; // its value, 0 without one
    bool chunked = false;
    // Whether a body follows the head: a positive length, chunked, or a
    // method other than GET, HEAD, OPTIONS and DELETE without a length.
    bool bodyExpected = false;

    bool operator==(const McpHttpRequestHead&) const = default;
};

// What the reader hands on. Each call may pause the reader.
class McpHttpRequestSink {
public:
    virtual void requestHead(McpHttpRequestHead head) = 0;
    virtual void requestBody(const char* at, size_t length) = 0;
    virtual void requestComplete() = 0;

protected:
    ~McpHttpRequestSink() = default;
};

class McpHttpRequestReader {
public:
    explicit McpHttpRequestReader(McpHttpRequestSink& sink);
    ~McpHttpRequestReader();
    McpHttpRequestReader(const McpHttpRequestReader&) = delete;
    McpHttpRequestReader& operator=(const McpHttpRequestReader&) = delete;

    // Parses `size` bytes at `data` and returns how many it took: all of
    // them, or fewer when it was paused meanwhile or the bytes are
    // malformed (errorStatus). Takes nothing while paused or after an error.
    size_t feed(const char* data, size_t size);
    // A paused reader takes no bytes until resumed; the server pauses after
    // every head until the handler asks for the body, and after every
    // request until it is answered.
    void pause();
    void resume();
    bool isPaused() const;
    // 0 while the bytes read are well-formed; 431 once a head passes
    // kMaxMcpHeadBytes or kMaxMcpHeaderCount; 400 for any other malformed
    // request. Final.
    int errorStatus() const;
    // Whether the last request head asks to keep the connection open.
    bool keepAlive() const;
    // Whether a head passed its limits.
    bool headOverflowed() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zm::mcp
