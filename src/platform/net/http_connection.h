#pragma once

// BoundedHttpConnection: one HTTP/1.1 request over a socket of its own (a
// QTcpSocket, or a QSslSocket with the system's trust for https), the
// answer read as it arrives through http_parser with every byte counted
// against the body cap, so nothing past the cap is ever held: a declared
// Content-Length above the cap, or a body (whole, chunked or up to the close)
// that grows past it, closes the connection at once. The socket reads at most
// kBoundedHttpReadSlice bytes ahead of the parser and the request body goes
// out in slices of the same size, so neither direction buffers a whole body
// twice. Interim 1xx answers (but 101) are skipped; no redirect is followed
// (a 3xx is an answer like any other).
//
// One time-out T bounds each wait: the connection with the first bytes of the
// request, each slice of the request going out, then the answer's head
// (whatever part of it trickles in), then each gap between two reads of its
// body. One overall deadline of kBoundedHttpDeadlineFactor × T bounds the
// whole exchange, however evenly its bytes trickle. The request carries Host, Accept-Encoding "identity", User-Agent,
// the request's headers (each replacing an earlier one of the same name),
// its Content-Length and "Connection: close".
//
// The connection reports through `finished()` once; `outcome()` then holds
// what happened. It never throws.

#include "data/recognition/http/bounded_http.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace zm::recognition {

inline constexpr qint64 kBoundedHttpReadSlice = 65536;
// The whole exchange ends in time-out after this many times T.
inline constexpr int kBoundedHttpDeadlineFactor = 4;

// What one exchange gave. `trouble` none with a status is a whole answer.
struct BoundedHttpOutcome {
    enum class Trouble { none, timedOut, tooLarge, connection, protocol, other };
    // 0 when no answer's head arrived.
    int status = 0;
    QByteArray body;
    Trouble trouble = Trouble::none;
    // The socket's or the parser's description of the trouble ("" without).
    QString troubleText;
};

class BoundedHttpConnection : public QObject {
    Q_OBJECT
public:
    // `timeoutMs` is T (above 0); `proxy` the socket's proxy.
    BoundedHttpConnection(BoundedHttpRequest request, int timeoutMs, const QNetworkProxy& proxy);
    ~BoundedHttpConnection() override;

    // Connects and sends; may finish before it returns (an address it cannot
    // use, a header it cannot send). Call once.
    void start();
    bool isFinished() const { return m_finished; }
    // The outcome, whole once finished.
    const BoundedHttpOutcome& outcome() const { return m_outcome; }
    BoundedHttpOutcome takeOutcome() { return std::move(m_outcome); }
    // Ends the exchange without reporting (its awaiting caller is gone):
    // the timers stop and the connection closes. Never fails.
    void abandon();

Q_SIGNALS:
    void finished();

private:
    void sendRequest();
    void feedRequestBody();
    void readAnswer();
    void parse(const char* data, qint64 size);
    void onPeerClosed();
    void onSocketError();
    void finish(BoundedHttpOutcome::Trouble trouble, const QString& text = {});

    // The answer's parser and its callbacks.
    struct Parse;

    BoundedHttpRequest m_request;
    int m_timeoutMs;
    QNetworkProxy m_proxy;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QTimer m_deadline;
    QByteArray m_head;
    qint64 m_bodySent = 0;
    bool m_headSent = false;
    bool m_requestOut = false;
    bool m_headComplete = false;
    bool m_messageComplete = false;
    bool m_finished = false;
    std::unique_ptr<Parse> m_parse;
    BoundedHttpOutcome m_outcome;
};

} // namespace zm::recognition
