// The WebDAV peers started by the CTest fixture (tests/peers/webdav_peers.py):
// Apache with mtime-size ETags (behind the fault proxy), with digest ETags,
// and with TLS; the fault proxy's rules and counters.
#pragma once

#include "data/sync/webdav/webdav_backup_target.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <memory>

namespace zm::test {

struct WebDavPeers {
    QString root;
    int plain = 0, digest = 0, tls = 0, proxy = 0;
    QString user, password;

    // Reads $ZM_PEERS_DIR/peers.env; fails the test when it is missing.
    static const WebDavPeers& get();
    QString url(int port, const QString& scheme = QStringLiteral("http")) const;
    // A configuration for the server on `port` with its own remote directory.
    sync::WebDavConfig config(int port, const QString& directory, const QString& scheme = QStringLiteral("http")) const;
    // The directory of a flavour on disk.
    QString diskPath(const QString& flavour, const QString& relative) const;

    // The proxy's control: rules (a JSON array text), reset, the requests
    // seen since the last reset ([method, path, authorization]), the
    // forwarded answers written whole since then ([method, path]).
    void setRules(const QString& rulesJson) const;
    void reset() const;
    QJsonArray requests() const;
    QJsonArray answered() const;
    int connections() const;
};

// A unique remote directory name per test.
QString uniqueDirectory(const QString& stem);

} // namespace zm::test
