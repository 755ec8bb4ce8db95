// The S3 peer started by the CTest fixture (tests/peers/s3_peers.py): moto
// behind the verifying proxy, the proxy's rules and its record of requests,
// and targets on a bucket prefix of their own.
#pragma once

#include "data/sync/s3/s3_backup_target.h"

#include <QJsonArray>
#include <QString>

#include <memory>

namespace zm::test {

// One request as the proxy saw it.
struct S3SeenRequest {
    QString method;
    QString target; // path and query as received
    QString region; // of the signature's scope
    QString verdict; // "verified" or "refused:<code>"
    QString ifMatch;
};

struct S3Peer {
    QString endpoint; // the proxy
    int moto = 0;
    QString bucket, accessKey, secretKey, proxyLog;

    // Reads $ZM_S3_PEERS_DIR/s3.env; fails the test when it is missing.
    static const S3Peer& get();
    // A complete configuration on the proxy under `prefix`.
    sync::S3Config config(const QString& prefix) const;

    // The proxy's control: rules (a JSON array text), reset, the requests
    // seen since the last reset.
    void setRules(const QString& rulesJson) const;
    void reset() const;
    std::vector<S3SeenRequest> requests() const;
    // Runs a Python snippet with boto3 client `s3` on moto directly (no
    // proxy); gives its standard output.
    QByteArray boto(const QString& code) const;
    // The object `key` read straight from moto over plain HTTP (moto does
    // not check the signature); empty when there is none or moto does not
    // answer 200.
    QByteArray object(const QString& key) const;
    // Deletes the object `key` straight in moto; fails the test unless moto
    // answers 204 (also for a key that is not there).
    void removeObject(const QString& key) const;
    // Puts a one-byte object "x" under prefix + "/" + each name straight
    // into moto's backend, in order (moto_serial.py's /_zm/put-many).
    void seed(const QString& prefix, const QStringList& relativeNames) const;
};

// A unique prefix per test.
QString uniqueS3Prefix(const QString& stem);

// Scales the client's phase time-outs down for the test's life.
struct ScopedS3Timeouts {
    explicit ScopedS3Timeouts(int requestMs = 4000, int transferMs = 4000);
    ~ScopedS3Timeouts();
    sync::S3Timeouts saved;
};

} // namespace zm::test
