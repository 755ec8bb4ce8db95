// S3 addressing and Signature Version 4: AWS's published examples, our own
// requests (cross-checked with botocore's signer), the addressing table and
// the refusals.
#include "domain/sync/s3_signing.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

const QString kAwsKey = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
const QString kAwsSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
const QString kOurKey = QStringLiteral("AKIDEXAMPLE");
const QString kOurSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

QString signatureOf(const SignedS3Request& request)
{
    const QString auth = request.header(QStringLiteral("Authorization")).value_or(QString());
    return auth.mid(auth.lastIndexOf(QStringLiteral("Signature=")) + 10);
}

QString signedHeadersOf(const SignedS3Request& request)
{
    const QString auth = request.header(QStringLiteral("Authorization")).value_or(QString());
    const qsizetype from = auth.indexOf(QStringLiteral("SignedHeaders=")) + 14;
    return auth.mid(from, auth.indexOf(QLatin1Char(','), from) - from);
}

struct AwsExample {
    const char* name;
    const char* method;
    const char* key;
    S3QueryParameters query;
    QList<QPair<QString, QString>> extraHeaders;
    std::optional<QByteArray> payload;
    const char* canonicalUri;
    const char* signedHeaders;
    const char* signature;
};

TEST(S3SigningTest, AwsPublishedExamples)
{
    const std::vector<AwsExample> examples{
        {"GET object with range",
         "GET",
         "test.txt",
         {},
         {{QStringLiteral("range"), QStringLiteral("bytes=0-9")}},
         std::nullopt,
         "/test.txt",
         "host;range;x-amz-content-sha256;x-amz-date",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT object",
         "PUT",
         "test$file.text",
         {},
         {{QStringLiteral("date"), QStringLiteral("Fri, 24 May 2013 00:00:00 GMT")},
          {QStringLiteral("x-amz-storage-class"), QStringLiteral("REDUCED_REDUNDANCY")}},
         QByteArray("Welcome to Amazon S3."),
         "/test%24file.text",
         "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET bucket lifecycle",
         "GET",
         "",
         {{QStringLiteral("lifecycle"), QString()}},
         {},
         std::nullopt,
         "/",
         "host;x-amz-content-sha256;x-amz-date",
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"GET bucket listing",
         "GET",
         "",
         {{QStringLiteral("max-keys"), QStringLiteral("2")}, {QStringLiteral("prefix"), QStringLiteral("J")}},
         {},
         std::nullopt,
         "/",
         "host;x-amz-content-sha256;x-amz-date",
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const AwsExample& e : examples) {
        SCOPED_TRACE(e.name);
        const S3ResolvedTarget target =
            resolveS3RequestTarget(QStringLiteral("examplebucket"), QStringLiteral("https://s3.amazonaws.com"), false,
                                   QString::fromUtf8(e.key), e.query);
        EXPECT_EQ(target.hostHeader, QStringLiteral("examplebucket.s3.amazonaws.com"));
        EXPECT_EQ(target.canonicalUri, QString::fromUtf8(e.canonicalUri));
        const SignedS3Request signedRequest = signS3Request({.accessKeyId = kAwsKey,
                                                             .extraHeaders = e.extraHeaders,
                                                             .method = QString::fromLatin1(e.method),
                                                             .payload = e.payload,
                                                             .region = QStringLiteral("us-east-1"),
                                                             .secretAccessKey = kAwsSecret,
                                                             .target = target,
                                                             .time = utc(2013, 5, 24, 0, 0, 0)});
        EXPECT_EQ(signedHeadersOf(signedRequest), QString::fromLatin1(e.signedHeaders));
        EXPECT_EQ(signatureOf(signedRequest), QString::fromLatin1(e.signature));
    }
}

TEST(S3SigningTest, PayloadHashOfThePutExample)
{
    const S3ResolvedTarget target = resolveS3RequestTarget(
        QStringLiteral("examplebucket"), QStringLiteral("https://s3.amazonaws.com"), false, QStringLiteral("a"));
    const SignedS3Request r = signS3Request({.accessKeyId = kAwsKey,
                                             .method = QStringLiteral("put"),
                                             .payload = QByteArray("Welcome to Amazon S3."),
                                             .region = QStringLiteral("us-east-1"),
                                             .secretAccessKey = kAwsSecret,
                                             .target = target,
                                             .time = utc(2013, 5, 24, 0, 0, 0)});
    EXPECT_EQ(r.header(QStringLiteral("x-amz-content-sha256")),
              QStringLiteral("44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072"));
    // An empty payload and none hash alike: the SHA-256 of "".
    for (const std::optional<QByteArray>& payload : {std::optional<QByteArray>(), std::optional(QByteArray())}) {
        const SignedS3Request empty = signS3Request({.accessKeyId = kAwsKey,
                                                     .method = QStringLiteral("GET"),
                                                     .payload = payload,
                                                     .secretAccessKey = kAwsSecret,
                                                     .target = target,
                                                     .time = utc(2013, 5, 24, 0, 0, 0)});
        EXPECT_EQ(empty.header(QStringLiteral("x-amz-content-sha256")), kEmptyPayloadSha256);
    }
}

// Our own client's requests: path style on 127.0.0.1:9000, blank region.
SignedS3Request ourRequest(const QString& method, const QString& key, const S3QueryParameters& query,
                           std::optional<QByteArray> payload, const QList<QPair<QString, QString>>& extra,
                           const QString& region = QString())
{
    const S3ResolvedTarget target = resolveS3RequestTarget(QStringLiteral("zorvel-test"),
                                                           QStringLiteral("http://127.0.0.1:9000"), true, key, query);
    return signS3Request({.accessKeyId = kOurKey,
                          .extraHeaders = extra,
                          .method = method,
                          .payload = std::move(payload),
                          .region = region,
                          .secretAccessKey = kOurSecret,
                          .target = target,
                          .time = utc(2024, 1, 2, 3, 4, 5)});
}

TEST(S3SigningTest, OurHeadPutMatchesBotocore)
{
    const SignedS3Request r = ourRequest(
        QStringLiteral("PUT"), joinS3ObjectKey(kDefaultS3Prefix, QStringLiteral("sync/head.json")), {},
        QByteArray("{}"), {{QStringLiteral("content-type"), QStringLiteral("application/json; charset=utf-8")}});
    EXPECT_EQ(r.target.hostHeader, QStringLiteral("127.0.0.1:9000"));
    EXPECT_EQ(r.target.canonicalUri, QStringLiteral("/zorvel-test/Zorvelmoor/sync/head.json"));
    EXPECT_EQ(r.header(QStringLiteral("Authorization")),
              QStringLiteral("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20240102/auto/s3/aws4_request, "
                             "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date, "
                             "Signature=9bd7b9035aaf3f496d162a33dd4d80785ddcfd6d5f39ca0c19d949aa71ee801f"));
    QStringList order;
    for (const auto& header : r.headers)
        order.append(header.first);
    EXPECT_EQ(order, (QStringList{"content-type", "host", "x-amz-content-sha256", "x-amz-date", "Authorization"}));
    EXPECT_EQ(r.header(QStringLiteral("x-amz-date")), QStringLiteral("20240102T030405Z"));
}

TEST(S3SigningTest, OurListingPagesAndEncodedKeys)
{
    S3QueryParameters query{
        {QStringLiteral("list-type"), QStringLiteral("2")},
        {QStringLiteral("max-keys"), QStringLiteral("1000")},
        {QStringLiteral("prefix"), joinS3ObjectKey(kDefaultS3Prefix, QStringLiteral("sync/revisions"), true)},
        {QStringLiteral("delimiter"), QStringLiteral("/")}};
    const SignedS3Request first = ourRequest(QStringLiteral("GET"), QString(), query, std::nullopt, {});
    EXPECT_EQ(first.target.canonicalUri, QStringLiteral("/zorvel-test"));
    EXPECT_EQ(first.target.canonicalQueryString,
              QStringLiteral("delimiter=%2F&list-type=2&max-keys=1000&prefix=Zorvelmoor%2Fsync%2Frevisions%2F"));
    EXPECT_EQ(signatureOf(first), QStringLiteral("9ed9895eb96e2d26d27d9257f0caf3876a9282d3094b99d2de64cbdd29fdb3fe"));
    EXPECT_EQ(first.target.uri.toEncoded(),
              QByteArray("http://127.0.0.1:9000/zorvel-test?delimiter=%2F&list-type=2&max-keys=1000&prefix="
                         "Zorvelmoor%2Fsync%2Frevisions%2F"));

    query.insert(QStringLiteral("continuation-token"), QStringLiteral("1/abc=="));
    const SignedS3Request later = ourRequest(QStringLiteral("GET"), QString(), query, std::nullopt, {});
    EXPECT_TRUE(
        later.target.canonicalQueryString.startsWith(QStringLiteral("continuation-token=1%2Fabc%3D%3D&delimiter=")));
    EXPECT_TRUE(later.target.uri.toEncoded().contains("continuation-token=1%2Fabc%3D%3D&"));

    const QString key = joinS3ObjectKey(kDefaultS3Prefix,
                                        QStringLiteral("sync/attachments/") + QString(64, QLatin1Char('0'))
                                            + QStringLiteral("__收据 1.jpg"));
    const SignedS3Request get =
        ourRequest(QStringLiteral("GET"), key, {}, std::nullopt, {}, QStringLiteral("eu-west-3"));
    EXPECT_TRUE(get.target.canonicalUri.endsWith(QStringLiteral("__%E6%94%B6%E6%8D%AE%201.jpg")));
    EXPECT_EQ(signatureOf(get), QStringLiteral("fd6181cc089b965cd81ecf821d1104927cf535c61bff333189224f3ffb17c811"));
    EXPECT_TRUE(get.header(QStringLiteral("Authorization"))->contains(QStringLiteral("/20240102/eu-west-3/s3/")));
}

TEST(S3SigningTest, SameInstantInAnyZoneSignsAlike)
{
    const QDateTime instant = utc(2024, 1, 2, 3, 4, 5);
    const QDateTime shanghai = instant.toTimeZone(QTimeZone("Asia/Shanghai"));
    EXPECT_EQ(formatAmzDate(shanghai), QStringLiteral("20240102T030405Z"));
    EXPECT_EQ(formatAmzDateStamp(shanghai.addMSecs(999)), QStringLiteral("20240102"));
    const S3ResolvedTarget t =
        resolveS3RequestTarget(QStringLiteral("b"), QStringLiteral("http://127.0.0.1:9000"), true, QStringLiteral("k"));
    S3SigningInput in{.accessKeyId = kOurKey,
                      .method = QStringLiteral("GET"),
                      .secretAccessKey = kOurSecret,
                      .target = t,
                      .time = instant};
    const SignedS3Request a = signS3Request(in);
    in.time = shanghai;
    EXPECT_EQ(signS3Request(in).headers, a.headers);
    EXPECT_TRUE(a.header(QStringLiteral("Authorization"))->contains(QStringLiteral("/auto/s3/aws4_request")));
}

TEST(S3SigningTest, PrefixAndKeyRules)
{
    struct Case {
        QString prefix;
        QString expected;
    };
    for (const Case& c : {Case{QStringLiteral(" /a//b/ "), QStringLiteral("a/b")},
                          Case{QStringLiteral("///"), kDefaultS3Prefix}, Case{QStringLiteral("  "), kDefaultS3Prefix},
                          Case{QString(), kDefaultS3Prefix}, Case{QStringLiteral("Zorvelmoor/"), kDefaultS3Prefix}})
        EXPECT_EQ(normalizeS3Prefix(c.prefix), c.expected) << c.prefix.toStdString();
    EXPECT_EQ(joinS3ObjectKey(kDefaultS3Prefix, QStringLiteral("sync/revisions"), true),
              QStringLiteral("Zorvelmoor/sync/revisions/"));
    EXPECT_EQ(joinS3ObjectKey(kDefaultS3Prefix, QString(), true), QStringLiteral("Zorvelmoor/"));
    EXPECT_EQ(joinS3ObjectKey(QStringLiteral("/a/b/"), QStringLiteral("/x//y")), QStringLiteral("a/b/x/y"));
    EXPECT_EQ(s3UriEncode(QStringLiteral("a b~c/d+é")), QStringLiteral("a%20b~c%2Fd%2B%C3%A9"));
    EXPECT_EQ(s3UriEncode(QString()), QString());

    test::expectFailure([] { normalizeS3Prefix(QStringLiteral("a/./b")); }, FailureCode::validation,
                        QStringLiteral("S3 对象前缀禁止包含相对越界段：a/./b"));
    test::expectFailure([] { normalizeS3Prefix(QStringLiteral(" a/../b")); }, FailureCode::validation,
                        QStringLiteral("S3 对象前缀禁止包含相对越界段： a/../b"));
    test::expectFailure([] { normalizeS3Prefix(QStringLiteral("a\\b")); }, FailureCode::validation,
                        QStringLiteral("非法的 S3 对象前缀：a\\b"));
    test::expectFailure([] { joinS3ObjectKey(kDefaultS3Prefix, QStringLiteral("sync/../x")); }, FailureCode::validation,
                        QStringLiteral("云端路径禁止越界访问：sync/../x"));
}

TEST(S3SigningTest, AddressingTable)
{
    struct Case {
        const char* name;
        QString endpoint;
        QString bucket;
        bool pathStyle;
        QString key;
        QString host;
        QString canonicalUri;
        QByteArray url;
    };
    const std::vector<Case> cases{
        {"base path, path style", "https://s3.example.com/base/", "bkt", true, "Zorvelmoor/a b.zorvel",
         "s3.example.com", "/base/bkt/Zorvelmoor/a%20b.zorvel",
         "https://s3.example.com/base/bkt/Zorvelmoor/a%20b.zorvel"},
        {"base path, virtual host", "https://s3.example.com/base", "bkt", false, "k~1", "bkt.s3.example.com",
         "/base/k~1", "https://bkt.s3.example.com/base/k~1"},
        {"host already names the bucket", "https://Zorvel-Test.s3.example.com", "zorvel-test", false, "k",
         "zorvel-test.s3.example.com", "/k", ""}, // Qt lower-cases the host
        {"IPv6 is always path style", "http://[::1]:9000", "zorvel-test", false, "k", "[::1]:9000", "/zorvel-test/k",
         "http://[::1]:9000/zorvel-test/k"},
        {"default https port left out", "https://s3.example.com:443", "b", true, "k", "s3.example.com", "/b/k", ""},
        {"default http port left out", "http://s3.example.com:80", "b", true, "k", "s3.example.com", "/b/k", ""},
        {"other port kept", "https://s3.example.com:8443", "b", true, "k", "s3.example.com:8443", "/b/k", ""},
        {"listing, path style", "http://127.0.0.1:9000", "b", true, "", "127.0.0.1:9000", "/b", ""},
        {"listing, virtual host", "http://s3.example.com", "b", false, "", "b.s3.example.com", "/", ""},
        {"key keeps its trailing slash", "http://127.0.0.1:9000", "b", true, "Zorvelmoor/sync/", "127.0.0.1:9000",
         "/b/Zorvelmoor/sync/", ""},
        {"endpoint query ignored, scheme any case", " HTTP://127.0.0.1:9000?x=1#f ", " b ", true, "k", "127.0.0.1:9000",
         "/b/k", "http://127.0.0.1:9000/b/k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const S3ResolvedTarget t = resolveS3RequestTarget(c.bucket, c.endpoint, c.pathStyle, c.key);
        EXPECT_EQ(t.hostHeader, c.host);
        EXPECT_EQ(t.canonicalUri, c.canonicalUri);
        if (!c.url.isEmpty()) {
            EXPECT_EQ(t.uri.toEncoded(), c.url);
        }
    }
}

TEST(S3SigningTest, RefusalsBeforeAnyRequest)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const QString ok = QStringLiteral("http://127.0.0.1:9000");
    const std::vector<Case> cases{
        {"ftp endpoint", [] { resolveS3RequestTarget("b", "ftp://127.0.0.1", true, "k"); }, "无效的 S3 Endpoint 地址"},
        {"no scheme", [] { resolveS3RequestTarget("b", "127.0.0.1:9000", true, "k"); }, "无效的 S3 Endpoint 地址"},
        {"no host", [] { resolveS3RequestTarget("b", "http://", true, "k"); }, "无效的 S3 Endpoint 地址"},
        {"bucket with a space", [ok] { resolveS3RequestTarget("a b", ok, true, "k"); }, "无效的 S3 Bucket 名称"},
        {"bucket with a slash", [ok] { resolveS3RequestTarget("a/b", ok, true, "k"); }, "无效的 S3 Bucket 名称"},
        {"bucket ..", [ok] { resolveS3RequestTarget("..", ok, true, "k"); }, "无效的 S3 Bucket 名称"},
        {"empty bucket", [ok] { resolveS3RequestTarget("  ", ok, true, "k"); }, "无效的 S3 Bucket 名称"},
        {"key segment ..", [ok] { resolveS3RequestTarget("b", ok, true, "Zorvelmoor/../x"); },
         "非法的 S3 对象键：Zorvelmoor/../x"},
        {"key segment .", [ok] { resolveS3RequestTarget("b", ok, true, "./x"); }, "非法的 S3 对象键：./x"},
        {"empty secret",
         [ok] {
             signS3Request(
                 {.accessKeyId = "AK", .method = "GET", .target = resolveS3RequestTarget("b", ok, true, "k")});
         },
         "S3 Access Key 与密钥不能为空"},
        {"blank key id",
         [ok] {
             signS3Request({.accessKeyId = "  ",
                            .method = "GET",
                            .secretAccessKey = "s",
                            .target = resolveS3RequestTarget("b", ok, true, "k")});
         },
         "S3 Access Key 与密钥不能为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::expectFailure(c.call, FailureCode::validation, c.message);
    }
}

TEST(S3SigningTest, ExtraHeadersAreFoldedAndOverride)
{
    const S3ResolvedTarget t =
        resolveS3RequestTarget(QStringLiteral("b"), QStringLiteral("http://127.0.0.1:9000"), true, QStringLiteral("k"));
    const SignedS3Request r =
        signS3Request({.accessKeyId = QStringLiteral(" AK "),
                       .extraHeaders = {{QStringLiteral(" Content-Type "), QStringLiteral("  text/plain;   a=b ")},
                                        {QStringLiteral(""), QStringLiteral("skipped")},
                                        {QStringLiteral("HOST"), QStringLiteral("other:1")}},
                       .method = QStringLiteral(" put "),
                       .secretAccessKey = QStringLiteral("s"),
                       .target = t,
                       .time = utc(2024, 1, 2, 3, 4, 5)});
    EXPECT_EQ(r.header(QStringLiteral("content-type")), QStringLiteral("text/plain; a=b"));
    EXPECT_EQ(r.header(QStringLiteral("host")), QStringLiteral("other:1"));
    EXPECT_EQ(r.headers.size(), 5);
    EXPECT_TRUE(
        r.header(QStringLiteral("Authorization"))->startsWith(QStringLiteral("AWS4-HMAC-SHA256 Credential=AK/")));
}

} // namespace
} // namespace zm::sync
