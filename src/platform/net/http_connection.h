#pragma once

// HttpConnection: one HTTP/1.1 request over a socket of its own (a
// QTcpSocket, or a QSslSocket with the system's trust for https), the
// answer read as it arrives through http_parser with every byte counted
// against the body cap, so nothing past the cap is ever held: a declared
// Content-Length above the cap, or a body (whole, chunked or up to the close)
// that grows past it, closes the connection at once. The socket reads at most
// kHttpReadSlice bytes ahead of the parser and the request body goes
// out in slices of the same size, so neither direction buffers a whole body
// twice. Interim 1xx answers (but 101) are skipped; no redirect is followed
// (a 3xx is an answer like any other).
//
// One time-out T bounds each wait: the connection with the first bytes of the
// request, each slice of the request going out, then the answer's head
// (whatever part of it trickles in), then each gap between two reads of its
// body. The deadline, when given, bounds the whole connection, however evenly
// its bytes trickle. The request carries Host, Accept-Encoding "identity",
// User-Agent, the request's headers (each replacing an earlier one of the
// same name), its Content-Length and "Connection: close". The answer's
// headers are kept, names lower-cased.
//
// In a session (keepAlive) the request carries no "Connection: close", and
// an answer read whole on a connection the server keeps open leaves its
// socket to releaseSocket(); a socket handed in (adopt) sends at once.
//
// The connection reports through `finished()` once; `outcome()` then holds
// what happened. It never throws.

#include "platform/net/http_client.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace zm::net {

inline constexpr qint64 kHttpReadSlice = 65536;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    // `timeoutMs` is T (above 0); `deadlineMs` above 0 bounds the whole
    // connection; `proxy` the socket's proxy.
    HttpConnection(HttpClientRequest request, int timeoutMs, int deadlineMs, const QNetworkProxy& proxy);
    ~HttpConnection() override;

    // Connects and sends; may finish before it returns (an address it cannot
    // use, a header it cannot send). Call once.
    void start();
    bool isFinished() const { return m_finished; }
    // The outcome, whole once finished.
    const HttpOutcome& outcome() const { return m_outcome; }
    HttpOutcome takeOutcome() { return std::move(m_outcome); }
    // Ends the exchange without reporting (its awaiting caller is gone):
    // the timers stop and the connection closes. Never fails.
    void abandon();

    // Before start: no "Connection: close", and a socket left open for
    // releaseSocket after a whole answer the server does not close.
    void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }
    // Before start: sends on this open socket (taking it) instead of a new
    // one of its own.
    void adopt(QTcpSocket* socket);
    // Once finished: the open socket for the next request (the caller owns
    // it), or null when it cannot carry one.
    QTcpSocket* releaseSocket();
    // Once finished: whether the exchange failed on an adopted socket
    // before any byte of the answer (the server closed an idle
    // connection), so that a new connection may try again.
    bool failedBeforeAnswerOnReuse() const;
    // Ends the exchange with trouble connection and `text` and reports it.
    // Never fails.
    void cancel(const QString& text);

Q_SIGNALS:
    void finished();

private:
    void sendRequest();
    void feedRequestBody();
    void readAnswer();
    void parse(const char* data, qint64 size);
    void onPeerClosed();
    void onSocketError();
    void finish(HttpOutcome::Trouble trouble, const QString& text = {});
    void connectSocket();
    // Restarts the phase timer with `ms`; the pace bound of the whole
    // exchange moves with the bytes known to move.
    void armPhase(int ms);
    void repace();

    // The answer's parser and its callbacks.
    struct Parse;

    HttpClientRequest m_request;
    int m_timeoutMs;
    int m_deadlineMs;
    QNetworkProxy m_proxy;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QTimer m_deadline;
    QTimer m_pace;
    QElapsedTimer m_elapsed;
    bool m_keepAlive = false;
    bool m_adopted = false;
    bool m_answerStarted = false;
    bool m_errorBody = false;
    bool m_reusable = false;
    QByteArray m_head;
    QByteArray m_headerName;
    bool m_inHeaderValue = false;
    qint64 m_bodySent = 0;
    qint64 m_bodySize = 0;
    bool m_headSent = false;
    bool m_requestOut = false;
    bool m_headComplete = false;
    bool m_messageComplete = false;
    bool m_finished = false;
    std::unique_ptr<Parse> m_parse;
    HttpOutcome m_outcome;
};

} // namespace zm::net
