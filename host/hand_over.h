// The single-instance hand-over: the running host listens on a local socket
// in the user's runtime directory (owner-only); a second start with a link
// connects, writes the link (UTF-8) and exits. A connection carries one
// link: one longer than kMaxDeepLinkBytes is read no further than a
// character past the limit and handed on cut (linkCutToHandOn), so that the
// application refuses it as too long; a connection that stays open longer
// than two seconds is dropped.
#pragma once

#include "host/host_channels.h"

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace zm::host {

// The socket's path: the runtime directory + "/" + the application's
// identifier + ".handover".
QString handOverSocketPath();

// The text a second start hands over: the first argument with the
// "zorvelmoor" scheme, trimmed, or none.
std::optional<QString> handOverCandidate(const QStringList& arguments);

// Hands `link` (cut by linkCutToHandOn) to a running host on `socketPath`;
// true when one took it (connected and the bytes were written) within
// `timeoutMs`.
bool handOverToRunningInstance(const QString& link, const QString& socketPath = handOverSocketPath(),
                               int timeoutMs = 500);

class HandOverServer : public QObject {
public:
    using LinkSink = std::function<void(const QString& link)>;

    HandOverServer(LinkSink onLink, QObject* parent = nullptr);
    // Listens on `socketPath` (owner-only); a stale socket file of a host
    // that is gone is replaced. False when another host answers there or
    // the socket cannot be made.
    bool listen(const QString& socketPath = handOverSocketPath());
    QString socketPath() const { return m_server.fullServerName(); }

    static constexpr int kConnectionTimeoutMs = 2000;
    // The most bytes read from one connection.
    static constexpr qsizetype kMaxHandOverBytes = kMaxDeepLinkBytes + 4;

private:
    void accept();

    QLocalServer m_server;
    LinkSink m_onLink;
};

} // namespace zm::host
