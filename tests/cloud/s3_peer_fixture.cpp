/*
 * Gives the tests two ways to one S3 server: through the proxy, where the client under test is
 * pointed and where rules and the request record live, and straight to moto, for preparing and
 * inspecting objects. Connection data is read once from an env file and shared by the process.
 * Because the direct calls bypass the proxy, they are not touched by its rules and do not appear
 * in the record that tests count. Rules and record belong to the proxy and outlive a test, so a
 * test resets them before it relies on them.
 */
#include "cloud/s3_peer_fixture.h"

#include "cloud/loopback_http.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// A request straight to moto: its dispatcher picks the S3 backend from the
// credential scope of the Authorization header, whose signature it does
// not check.
LoopbackReply motoRequest(const S3Peer& peer, const QByteArray& method, const QString& key)
{
    const QByteArray auth = "AWS4-HMAC-SHA256 Credential=" + peer.accessKey.toUtf8()
        + "/20240101/us-east-1/s3/aws4_request, SignedHeaders=host, Signature=0";
    // The slashes of the key stay unescaped because they separate path segments; in the bucket
    // name a slash would be escaped.
    const QByteArray target = '/' + QUrl::toPercentEncoding(peer.bucket) + '/' + QUrl::toPercentEncoding(key, "/");
    return loopbackHttp(peer.moto, method, target, {}, {{"Authorization", auth}}, 60000);
}

// Runs curl for the proxy's control calls. Its own limit of 10 s lies below the 15 s wait, so curl
// normally ends by itself, and a call that fails gives empty output.
QByteArray curlTo(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"), "10"} + args);
    process.waitForFinished(15000);
    return process.readAllStandardOutput();
}

} // namespace

const S3Peer& S3Peer::get()
{
    // The static is filled on the first call, also when the file is missing; the peer then keeps
    // its defaults with an empty endpoint. The EXPECT stands outside the initializer, so it runs
    // on each call and marks each test that asks for the peer, not just the first.
    static const S3Peer peer = [] {
        S3Peer p;
        QFile file(qEnvironmentVariable("ZM_S3_PEERS_DIR") + QStringLiteral("/s3.env"));
        if (!file.open(QIODevice::ReadOnly))
            return p;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The split is at the first '=', so a value may hold more of them: access_key=ab==
            // gives the value ab==. Lines without '=', such as the empty piece after the last
            // newline, are skipped.
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = line.left(eq);
            const QString value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "endpoint")
                p.endpoint = value;
            else if (key == "moto")
                p.moto = value.toInt();
            else if (key == "bucket")
                p.bucket = value;
            else if (key == "access_key")
                p.accessKey = value;
            else if (key == "secret_key")
                p.secretKey = value;
            else if (key == "proxy_log")
                p.proxyLog = value;
        }
        return p;
    }();
    EXPECT_FALSE(peer.endpoint.isEmpty()) << "the S3 peer is not running (ZM_S3_PEERS_DIR)";
    return peer;
}

sync::S3Config S3Peer::config(const QString& prefix) const
{
    // Path style keeps the bucket in the URL path, so no host name per bucket has to resolve.
    return sync::S3Config::unconfigured().copyWith({.endpoint = endpoint,
                                                    .bucket = bucket,
                                                    .accessKeyId = accessKey,
                                                    .secretAccessKey = secretKey,
                                                    .remotePrefix = prefix,
                                                    .forcePathStyle = true});
}

void S3Peer::setRules(const QString& rulesJson) const
{
    // With --data-binary curl sends the text unchanged, but a leading '@' would name a file to
    // read; a JSON array starts with '['.
    curlTo({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"), rulesJson,
            endpoint + QStringLiteral("/__proxy/rules")});
}

void S3Peer::reset() const
{
    curlTo({QStringLiteral("-X"), QStringLiteral("POST"), endpoint + QStringLiteral("/__proxy/reset")});
}

std::vector<S3SeenRequest> S3Peer::requests() const
{
    // Output that is not a JSON object falls through these calls to an empty array, so the result
    // is then an empty list.
    const QJsonArray all = QJsonDocument::fromJson(curlTo({endpoint + QStringLiteral("/__proxy/stats")}))
                               .object()
                               .value("requests")
                               .toArray();
    std::vector<S3SeenRequest> out;
    for (const QJsonValue& v : all) {
        const QJsonArray a = v.toArray();
        out.push_back(
            {a.at(0).toString(), a.at(1).toString(), a.at(2).toString(), a.at(3).toString(), a.at(4).toString()});
    }
    return out;
}

QByteArray S3Peer::boto(const QString& code) const
{
    // The port fills %1 first; the three strings then go in together, so a percent sign in a key
    // is not taken for a placeholder. The snippet is appended after the substitution and may hold
    // percent signs of its own.
    const QString script =
        QStringLiteral("import boto3\nfrom botocore.config import Config\n"
                       "s3 = boto3.client('s3', endpoint_url='http://127.0.0.1:%1', region_name='us-east-1',"
                       " aws_access_key_id='%2', aws_secret_access_key='%3',"
                       " config=Config(s3={'addressing_style': 'path'}))\nbucket = '%4'\n")
            .arg(moto)
            .arg(accessKey, secretKey, bucket)
        + code;
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    process.waitForFinished(120000);
    // Python exits with a non-zero code on an uncaught exception; its traceback then becomes the
    // failure message.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QByteArray S3Peer::object(const QString& key) const
{
    const LoopbackReply reply = motoRequest(*this, "GET", key);
    return reply.status == 200 ? reply.body : QByteArray();
}

void S3Peer::removeObject(const QString& key) const
{
    EXPECT_EQ(motoRequest(*this, "DELETE", key).status, 204) << "deleting " << key.toStdString();
}

void S3Peer::seed(const QString& prefix, const QStringList& relativeNames) const
{
    QJsonArray keys;
    for (const QString& name : relativeNames)
        keys.append(prefix + QLatin1Char('/') + name);
    const QByteArray request =
        QJsonDocument(QJsonObject{{"bucket", bucket}, {"keys", keys}, {"body", "x"}}).toJson(QJsonDocument::Compact);
    const LoopbackReply reply = loopbackHttp(moto, "POST", "/_zm/put-many", request, {}, 60000);
    EXPECT_EQ(reply.status, 204) << "seeding " << relativeNames.size() << " objects under " << prefix.toStdString();
}

QString uniqueS3Prefix(const QString& stem)
{
    // Id128 is 32 hex digits without braces or dashes, of which 8 are kept, as in
    // service-1f0c9a3e.
    return stem + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// The old values are saved before the body overwrites the client's shared time-outs, and the
// destructor puts them back. Nested scopes therefore unwind correctly.
ScopedS3Timeouts::ScopedS3Timeouts(int requestMs, int transferMs) : saved(sync::S3Client::timeouts())
{
    sync::S3Client::timeouts() = {requestMs, transferMs};
}

ScopedS3Timeouts::~ScopedS3Timeouts() { sync::S3Client::timeouts() = saved; }

} // namespace zm::test
