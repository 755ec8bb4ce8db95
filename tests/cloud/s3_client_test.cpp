// The S3 client against moto behind the verifying proxy: every request of
// ours is checked for its signature there; the proxy adds what moto does not
// do on loopback (region answers, throttling, short bodies, broken pages).
#include "cloud/s3_peer_fixture.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using test::S3Peer;

// Drives a new client in each test and judges it by three things: the value returned, the code and
// text of a failure, and the requests in the proxy's log. JSON rules make the proxy answer in
// moto's place; a rule without "times" is spent on one request, and -1 keeps it in force. The peer
// and its log are shared by the tests, so they are reset around each one and again wherever a test
// starts a new count. Calls given nullptr run outside a session; the session test passes the one
// it receives from runSession.
struct S3ClientFixture : ::testing::Test {
    void SetUp() override
    {
        peer.reset();
        // The prefix has to be set before the client is built, because the configuration is made
        // from it.
        prefix = test::uniqueS3Prefix(QStringLiteral("client"));
        client = std::make_unique<S3Client>(peer.config(prefix), HttpClientFactory(), Clock());
    }
    void TearDown() override { peer.reset(); }

    // The requests seen, each of them verified.
    std::vector<test::S3SeenRequest> verifiedRequests()
    {
        // Checks and returns the same snapshot, so that a caller's indexes refer to requests
        // verified here. A wrong verdict is reported with its method and target, and the loop goes
        // on to the rest.
        const std::vector<test::S3SeenRequest> seen = peer.requests();
        for (const auto& r : seen)
            EXPECT_EQ(r.verdict, QStringLiteral("verified")) << r.method.toStdString() << " " << r.target.toStdString();
        return seen;
    }
    // Counts since the last reset and takes a fresh copy of the log each time, so a value taken
    // earlier does not grow.
    int count(const QString& method)
    {
        int n = 0;
        for (const auto& r : peer.requests())
            n += r.method == method;
        return n;
    }
    void put(const QString& path, const QByteArray& bytes) { test::await(client->putObject(nullptr, path, bytes)); }

    const S3Peer& peer = S3Peer::get();
    test::ScopedS3Timeouts timeouts;
    QString prefix;
    // Made anew for each test because a client remembers things between calls: the region it
    // learned, the last ETag and the server's time.
    std::unique_ptr<S3Client> client;
};

TEST_F(S3ClientFixture, ObjectsRoundTripWithEscapedKeys)
{
    const QString path =
        QStringLiteral("sync/attachments/") + QString(64, QLatin1Char('0')) + QStringLiteral("__收据 $1~&+.jpg");
    // The explicit length of 4 keeps the leading zero byte; without it the literal would end there
    // and add nothing. The total is 100004 bytes, or three slices of 32768 and a last one of 1700,
    // hence four reports.
    const QByteArray bytes = QByteArray(100000, 'x') + QByteArray("\0end", 4);
    std::vector<std::pair<qint64, qint64>> progress;
    // Eight calls from here on reach the peer: one PUT, two GETs, two HEADs, one listing and two
    // DELETEs. The count at the end is a lower bound, so a request repeated by the network layer
    // does not break it.
    test::await(client->putObject(nullptr, path, bytes,
                                  [&](qint64 done, qint64 total) { progress.emplace_back(done, total); }));
    ASSERT_EQ(progress.size(), 4u); // 32 KiB slices
    EXPECT_EQ(progress.back(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
    EXPECT_EQ(test::await(client->getObject(nullptr, path)), bytes);
    const std::optional<CloudSyncObjectHead> head = test::await(client->headObjectOrNull(nullptr, path));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->contentLength, bytes.size());
    ASSERT_TRUE(head->etag);
    // An ETag from HEAD keeps its quotes, unlike the one taken from a listing in
    // HeadWithoutHeadSupportAsksTheListing.
    EXPECT_TRUE(head->etag->startsWith(QLatin1Char('"')));
    const std::vector<S3ObjectMetadata> listed =
        test::await(client->listObjects(nullptr, QStringLiteral("sync/attachments")));
    ASSERT_EQ(listed.size(), 1u);
    // Listed names are relative to the client's prefix and not to the directory asked for, so they
    // can be passed straight back to the other calls.
    EXPECT_EQ(listed[0].relativeName, path);
    EXPECT_EQ(listed[0].size, bytes.size());
    EXPECT_GT(listed[0].lastModifiedMs, 0);
    test::await(client->deleteObject(nullptr, path));
    test::await(client->deleteObject(nullptr, path)); // gone: no error
    EXPECT_EQ(test::await(client->getObjectOrNull(nullptr, path)), std::nullopt);
    EXPECT_EQ(test::await(client->headObjectOrNull(nullptr, path)), std::nullopt);
    // The moto lines of the issue: "$", "收据", a space and the listing
    // parameters are all signed and verified.
    EXPECT_GE(verifiedRequests().size(), 8u);
    EXPECT_TRUE(client->lastServerTimeMs().has_value());
}

TEST_F(S3ClientFixture, EmptyBodyReportsOnce)
{
    std::vector<std::pair<qint64, qint64>> progress;
    test::await(client->putObject(nullptr, QStringLiteral("empty.bin"), QByteArray(),
                                  [&](qint64 done, qint64 total) { progress.emplace_back(done, total); }));
    // An empty upload still gives exactly one report, so a caller waiting for done to equal total
    // gets its end.
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{0, 0}}));
    // An empty object reads as empty bytes and must not be mistaken for a missing one, which would
    // fail here.
    EXPECT_EQ(test::await(client->getObject(nullptr, QStringLiteral("empty.bin"))), QByteArray());
}

TEST_F(S3ClientFixture, RegionLearnedFromAuthorizationHeaderMalformed)
{
    // The rule answers a PUT only while it is signed for another region, so the repeat signed for
    // eu-west-3 passes through to moto.
    peer.setRules(QStringLiteral(
        R"([{"method":"PUT","unless_region":"eu-west-3","action":"respond","status":400,)"
        R"("headers":{"x-amz-bucket-region":"eu-west-3","Content-Type":"application/xml"},)"
        R"("body":"<Error><Code>AuthorizationHeaderMalformed</Code><Region>eu-west-3</Region></Error>"}])"));
    put(QStringLiteral("a.json"), "{}");
    test::await(client->getObjectOrNull(nullptr, QStringLiteral("a.json")));
    const std::vector<test::S3SeenRequest> seen = verifiedRequests();
    // One put() makes two requests, first for "auto" and then for the learned region; the GET is
    // the third and needs no correction.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].region, QStringLiteral("auto"));
    EXPECT_EQ(seen[1].region, QStringLiteral("eu-west-3"));
    EXPECT_EQ(seen[2].region, QStringLiteral("eu-west-3")); // later requests start with it
    EXPECT_EQ(client->regionOverride(), QStringLiteral("eu-west-3"));
}

TEST_F(S3ClientFixture, RegionFromTheBodyAndASecondRedirectFails)
{
    // The region from <Region> in the body when the header is missing.
    peer.setRules(
        QStringLiteral(R"([{"method":"DELETE","action":"respond","status":301,)"
                       R"("body":"<Error><Code>PermanentRedirect</Code><Region>ap-east-1</Region></Error>"}])"));
    // The redirect is answered inside the call: the client takes the region, signs again, and the
    // second DELETE goes through because the rule is spent.
    test::await(client->deleteObject(nullptr, QStringLiteral("x")));
    EXPECT_EQ(client->regionOverride(), QStringLiteral("ap-east-1"));

    peer.reset();
    // Two redirects in a row: the first is followed with a new signature, the second ends the
    // call. Without that limit, a server that keeps redirecting would hold the client in a loop.
    peer.setRules(QStringLiteral(R"([{"method":"PUT","times":2,"action":"respond","status":301,)"
                                 R"("headers":{"x-amz-bucket-region":"eu-west-3"}}])"));
    test::expectFailure([&] { put(QStringLiteral("b.json"), "{}"); }, FailureCode::remoteUnavailable,
                        QStringLiteral("上传 S3 对象失败（S3 状态码 301）"));
    EXPECT_EQ(count(QStringLiteral("PUT")), 2);
}

TEST_F(S3ClientFixture, ConditionalPutRules)
{
    put(QStringLiteral("sync/head.json"), "{\"v\":1}");
    // Remembered here as the ETag of version 1 and used further down as a condition that still
    // holds.
    const QString etag = *client->lastEtag();
    peer.reset();
    // A stale If-Match gets moto's 412: a conflict, no second PUT.
    test::expectFailure(
        [&] {
            // Has the form of a real ETag but matches no stored version, so the 412 comes from the
            // comparison and not from a malformed header.
            test::await(client->putObject(nullptr, QStringLiteral("sync/head.json"), "{}", {}, kJsonContentType,
                                          QStringLiteral("\"0123456789abcdef0123456789abcdef\"")));
        },
        FailureCode::conflict, QStringLiteral("远端 S3 同步对象已被其他设备并发修改（412 Precondition Failed）"));
    EXPECT_EQ(count(QStringLiteral("PUT")), 1);

    // The current ETag passes.
    peer.reset();
    // The refused PUT changed nothing, so the ETag of version 1 is still the current one.
    test::await(client->putObject(nullptr, QStringLiteral("sync/head.json"), "{\"v\":2}", {}, kJsonContentType, etag));
    EXPECT_NE(client->lastEtag(), etag);

    // 501: the store takes no conditions; once more without If-Match.
    peer.reset();
    peer.setRules(QStringLiteral(R"([{"method":"PUT","action":"respond","status":501}])"));
    // The first attempt carries If-Match and gets the 501; the repeat leaves it out. That second
    // write is unconditional, so it is stored although "stale" matches no version.
    test::await(client->putObject(nullptr, QStringLiteral("sync/head.json"), "{\"v\":3}", {}, kJsonContentType,
                                  QStringLiteral("\"stale\"")));
    const std::vector<test::S3SeenRequest> seen = verifiedRequests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].ifMatch, QStringLiteral("\"stale\""));
    EXPECT_EQ(seen[1].ifMatch, QString());
    EXPECT_EQ(test::await(client->getObject(nullptr, QStringLiteral("sync/head.json"))), QByteArray("{\"v\":3}"));
}

TEST_F(S3ClientFixture, AuthenticationFailures)
{
    S3Client wrongSecret(peer.config(prefix).copyWith({.secretAccessKey = QStringLiteral("not-the-secret")}), {}, {});
    test::expectFailure(
        [&] { test::await(wrongSecret.getObjectOrNull(nullptr, QStringLiteral("x"))); }, FailureCode::authRequired,
        QStringLiteral("S3 认证失败（401 / InvalidAccessKeyId / SignatureDoesNotMatch），请检查密钥与 Region 配置"));
    // The proxy itself checks the signature, and its verdict shows that the failure came from the
    // secret and not from a rule.
    EXPECT_EQ(peer.requests().back().verdict, QStringLiteral("refused:SignatureDoesNotMatch"));

    S3Client unknownKey(peer.config(prefix).copyWith({.accessKeyId = QStringLiteral("AKIDUNKNOWN")}), {}, {});
    test::expectFailure(
        [&] { test::await(unknownKey.listObjects(nullptr)); }, FailureCode::authRequired,
        QStringLiteral("S3 认证失败（401 / InvalidAccessKeyId / SignatureDoesNotMatch），请检查密钥与 Region 配置"));

    // A rule without a method applies to whichever request comes next, here the DELETE. A 403 with
    // AccessDenied has its own text, because permissions can be at fault as well as keys.
    peer.setRules(
        QStringLiteral(R"([{"action":"respond","status":403,"body":"<Error><Code>AccessDenied</Code></Error>"}])"));
    test::expectFailure([&] { test::await(client->deleteObject(nullptr, QStringLiteral("x"))); },
                        FailureCode::authRequired,
                        QStringLiteral("S3 认证失败或无存储桶权限（403），请检查密钥、Region 与 Bucket 配置"));

    // Must stay a constant: the clock lambda below captures nothing and can use the value only for
    // that reason. A clock twenty minutes behind is further off than the peer accepts.
    const qint64 skewMs = 20 * 60 * 1000;
    S3Client skewed(peer.config(prefix), {}, [] { return QDateTime::currentMSecsSinceEpoch() - skewMs; });
    const Failure f = test::failureOf([&] { test::await(skewed.getObjectOrNull(nullptr, QStringLiteral("x"))); });
    EXPECT_EQ(f.code(), FailureCode::authRequired);
    // The time skew has its own message under the same failure code, so that the user corrects the
    // clock and not the keys.
    EXPECT_EQ(f.message(), QStringLiteral("S3 签名时钟偏差过大（RequestTimeTooSkewed），请校准本机系统时间后重试"));
}

TEST_F(S3ClientFixture, MissingObjectAndMissingBucket)
{
    // The same missing key gives null from this method and a failure from getObject.
    EXPECT_EQ(test::await(client->getObjectOrNull(nullptr, QStringLiteral("nothing"))), std::nullopt);
    test::expectFailure([&] { test::await(client->getObject(nullptr, QStringLiteral("nothing"))); },
                        FailureCode::storageUnavailable, QStringLiteral("S3 远端对象不存在：nothing"));
    const ConditionalGetResult missing =
        test::await(client->getObjectConditional(nullptr, QStringLiteral("nothing"), QStringLiteral("\"e\"")));
    // A missing object gives the default result: no bytes, no ETag and not "not modified", so a
    // caller cannot take it for an unchanged one.
    EXPECT_EQ(missing, ConditionalGetResult{});
    S3Client noBucket(peer.config(prefix).copyWith({.bucket = QStringLiteral("zorvel-missing")}), {}, {});
    // Even the method that returns null for a missing object fails for a missing bucket. Null
    // would otherwise make a wrong bucket name look like an empty store.
    test::expectFailure([&] { test::await(noBucket.getObjectOrNull(nullptr, QStringLiteral("x"))); },
                        FailureCode::storageUnavailable,
                        QStringLiteral("S3 存储桶（Bucket）不存在，请检查名称与 Endpoint"));
}

TEST_F(S3ClientFixture, StatusMappingTable)
{
    struct Case {
        const char* name;
        int status;
        const char* body;
        FailureCode code;
        QString message;
        // Each answer carries "Retry-After: 120", which is seconds and becomes 120000 here. Full
        // storage reports none, although the header was there.
        std::optional<qint64> retryAfterMs;
    };
    // The error code in the body can outweigh the status: SlowDown turns a 500 into throttling,
    // and QuotaExceeded turns a 400 into full storage. A 206 is an error because it brings only a
    // part of the object.
    const std::vector<Case> cases{
        {"503 with Retry-After", 503, "", FailureCode::remoteUnavailable,
         QStringLiteral("读取远端对象触发远端限流或繁忙（S3 状态码 503）"), 120000},
        {"429", 429, "", FailureCode::remoteUnavailable,
         QStringLiteral("读取远端对象触发远端限流或繁忙（S3 状态码 429）"), 120000},
        {"SlowDown body", 500, "<Error><Code>SlowDown</Code></Error>", FailureCode::remoteUnavailable,
         QStringLiteral("读取远端对象触发远端限流或繁忙（S3 状态码 500）"), 120000},
        {"507", 507, "", FailureCode::storageFull, QStringLiteral("S3 远端存储空间或配额不足"), std::nullopt},
        {"QuotaExceeded body", 400, "<Error><Code>QuotaExceeded</Code></Error>", FailureCode::storageFull,
         QStringLiteral("S3 远端存储空间或配额不足"), std::nullopt},
        {"other 2xx counts as an error", 206, "", FailureCode::remoteUnavailable,
         QStringLiteral("读取远端对象失败（S3 状态码 206）"), 120000},
        {"skew on 401", 401, "RequestTimeTooSkewed", FailureCode::authRequired,
         QStringLiteral("S3 签名时钟偏差过大（RequestTimeTooSkewed），请校准本机系统时间后重试"), 120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is pasted into the JSON without escaping, so a new row must not use a double
        // quote in it.
        peer.setRules(QStringLiteral(R"([{"method":"GET","action":"respond","status":%1,)"
                                     R"("headers":{"Retry-After":"120"},"body":"%2"}])")
                          .arg(c.status)
                          .arg(QString::fromUtf8(c.body)));
        // No object "x" exists, so if the client silently repeated the request after the rule was
        // spent, it would get null from moto and not the expected failure.
        const Failure f = test::failureOf([&] { test::await(client->getObjectOrNull(nullptr, QStringLiteral("x"))); });
        EXPECT_EQ(f.code(), c.code);
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.retryAfterMs(), c.retryAfterMs);
    }
}

TEST_F(S3ClientFixture, DownloadsAreCheckedAgainstTheirLength)
{
    put(QStringLiteral("short.bin"), QByteArray(5000, 'a'));
    // Only 100 of the 5000 bytes arrive. The length check is what keeps a shortened download from
    // being returned as the whole object.
    peer.setRules(QStringLiteral(R"([{"method":"GET","action":"cut","keep":100}])"));
    test::expectFailure([&] { test::await(client->getObject(nullptr, QStringLiteral("short.bin"))); },
                        FailureCode::remoteUnavailable, QStringLiteral("下载中断：S3 对象字节长度与响应头不一致"));
    // Qt repeats a GET once on a dropped connection: drop every one.
    peer.setRules(QStringLiteral(R"([{"method":"GET","times":-1,"action":"drop"}])"));
    const Failure dropped =
        test::failureOf([&] { test::await(client->getObject(nullptr, QStringLiteral("short.bin"))); });
    // Only the code is checked for a dropped connection, not the text.
    EXPECT_EQ(dropped.code(), FailureCode::remoteUnavailable);
}

TEST_F(S3ClientFixture, ConditionalGet)
{
    put(QStringLiteral("c.json"), "{}");
    // An empty ETag means no condition, so the object comes back in full together with its ETag.
    const ConditionalGetResult fresh =
        test::await(client->getObjectConditional(nullptr, QStringLiteral("c.json"), QString()));
    ASSERT_TRUE(fresh.etag);
    EXPECT_EQ(fresh.bytes, QByteArray("{}"));
    EXPECT_FALSE(fresh.notModified);
    // The blank in front is trimmed before the ETag is sent; otherwise it would not match and the
    // bytes would come again.
    const ConditionalGetResult same =
        test::await(client->getObjectConditional(nullptr, QStringLiteral("c.json"), QStringLiteral(" ") + *fresh.etag));
    EXPECT_TRUE(same.notModified);
    EXPECT_EQ(same.etag, fresh.etag);
    // Unchanged means no bytes at all, and the caller has to go on using the copy it holds.
    EXPECT_EQ(same.bytes, std::nullopt);
    // A 304 without an ETag gives the one asked with.
    peer.setRules(QStringLiteral(R"([{"method":"GET","action":"respond","status":304}])"));
    const ConditionalGetResult bare =
        test::await(client->getObjectConditional(nullptr, QStringLiteral("c.json"), QStringLiteral("\"given\"")));
    EXPECT_TRUE(bare.notModified);
    EXPECT_EQ(bare.etag, QStringLiteral("\"given\""));
}

TEST_F(S3ClientFixture, HeadWithoutHeadSupportAsksTheListing)
{
    put(QStringLiteral("sync/head.json"), "{\"a\":1}");
    put(QStringLiteral("top.zorvel"), "abc");
    // Each HEAD is refused with 405, so the answers below have to be put together from a listing.
    peer.setRules(QStringLiteral(R"([{"method":"HEAD","times":-1,"action":"respond","status":405}])"));
    const std::optional<CloudSyncObjectHead> nested =
        test::await(client->headObjectOrNull(nullptr, QStringLiteral("sync/head.json")));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->contentLength, 7);
    ASSERT_TRUE(nested->etag);
    // The listing's ETag comes without quotes, so it cannot be compared as text with the one HEAD
    // or GET gives.
    EXPECT_FALSE(nested->etag->contains(QLatin1Char('"')));
    // A key without a directory part has to be looked up in a listing of the prefix itself.
    const std::optional<CloudSyncObjectHead> top =
        test::await(client->headObjectOrNull(nullptr, QStringLiteral("top.zorvel")));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->contentLength, 3);
    // A listing that works but lacks the key means that the object is missing, so the result is
    // null and not a failure.
    EXPECT_EQ(test::await(client->headObjectOrNull(nullptr, QStringLiteral("sync/none.json"))), std::nullopt);
    const std::vector<test::S3SeenRequest> seen = verifiedRequests();
    int lists = 0;
    for (const auto& r : seen)
        lists += r.method == QStringLiteral("GET") && r.target.contains(QStringLiteral("list-type=2"));
    // One listing for each of the three calls, the one for the missing object included.
    EXPECT_EQ(lists, 3);
}

TEST_F(S3ClientFixture, ListingPagesAndRefusedPages)
{
    // 2,500 objects over three pages of moto's own.
    QStringList bulk;
    // Padding to four digits makes the order of the names the order of the numbers, o0999 before
    // o1000, so the first and last entries can be checked by name.
    for (int i = 0; i < 2500; ++i)
        bulk.append(QStringLiteral("bulk/o%1").arg(i, 4, 10, QLatin1Char('0')));
    peer.seed(prefix, bulk);
    const std::vector<S3ObjectMetadata> all = test::await(client->listObjects(nullptr, QStringLiteral("bulk")));
    ASSERT_EQ(all.size(), 2500u);
    EXPECT_EQ(all.front().relativeName, QStringLiteral("bulk/o0000"));
    EXPECT_EQ(all.back().relativeName, QStringLiteral("bulk/o2499"));
    std::vector<test::S3SeenRequest> seen = verifiedRequests();
    // 2,500 objects come as 1,000, 1,000 and 500.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].target.contains(QStringLiteral("continuation-token")));
    // Query parameters are sorted by name for the signature, which puts continuation-token ahead
    // of list-type and right after the question mark.
    EXPECT_TRUE(seen[1].target.contains(QStringLiteral("?continuation-token=")));

    // A page that says there is more but gives no token would leave the list incomplete, so it is
    // refused at once.
    const QString truncatedNoToken = QStringLiteral(
        R"([{"method":"GET","action":"respond","status":200,"body":"<ListBucketResult><IsTruncated>true</IsTruncated></ListBucketResult>"}])");
    // The first page gives t1 and so does the second. Following it again would fetch the same page
    // for ever.
    const QString repeated = QStringLiteral(
        R"([{"method":"GET","times":-1,"action":"respond","status":200,"body":"<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken>t1</NextContinuationToken></ListBucketResult>"}])");
    for (const QString& rules : {truncatedNoToken, repeated}) {
        // The reset in each round leaves only the second rule's requests in the log, and the count
        // after the loop relies on that.
        peer.reset();
        peer.setRules(rules);
        test::expectFailure([&] { test::await(client->listObjects(nullptr)); }, FailureCode::remoteUnavailable,
                            QStringLiteral("S3 分页游标异常或重复，已拒绝使用不完整列表"));
    }
    EXPECT_EQ(count(QStringLiteral("GET")), 2); // the repeated token is refused on the second page

    // An endless listing stops at the page limit (1,000; scaled down here)
    // and returns nothing.
    EXPECT_EQ(S3ListLimits().maxPages, 1000);
    // A copy and not a reference, because listLimits() gives access to settings shared by all
    // clients and the next line changes them.
    const S3ListLimits saved = S3Client::listLimits();
    S3Client::listLimits().maxPages = 25;
    peer.reset();
    peer.setRules(QStringLiteral(R"([{"method":"GET","times":-1,"action":"pages"}])"));
    test::expectFailure([&] { test::await(client->listObjects(nullptr)); }, FailureCode::remoteUnavailable,
                        QStringLiteral("S3 目录对象数量超出分页上限，已拒绝基于残缺列表操作"));
    S3Client::listLimits() = saved;
    // Exactly 25 pages are fetched: the limit is checked before a 26th request is sent.
    EXPECT_EQ(count(QStringLiteral("GET")), 25);
}

TEST_F(S3ClientFixture, RefusalsMakeNoRequest)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    // A bad configuration is accepted when the client is built and refused at its first call,
    // which is why these three can be created outside the table.
    S3Client badPrefix(peer.config(QStringLiteral("a/./b")), {}, {});
    S3Client incomplete(peer.config(prefix).copyWith({.secretAccessKey = QString()}), {}, {});
    S3Client badEndpoint(peer.config(prefix).copyWith({.endpoint = QStringLiteral("ftp://127.0.0.1")}), {}, {});
    // The calls hold the clients above by reference, so those have to live as long as this table.
    // The path " / " counts as empty once blanks and slashes are removed.
    const std::vector<Case> cases{
        {"prefix with a dot segment", [&] { test::await(badPrefix.listObjects(nullptr)); },
         QStringLiteral("S3 对象前缀禁止包含相对越界段：a/./b")},
        {"no secret", [&] { test::await(incomplete.getObjectOrNull(nullptr, QStringLiteral("x"))); },
         QStringLiteral("S3 对象存储未配置")},
        {"ftp endpoint", [&] { test::await(badEndpoint.deleteObject(nullptr, QStringLiteral("x"))); },
         QStringLiteral("S3 对象存储未配置")},
        {"path climbing out", [&] { test::await(client->putObject(nullptr, QStringLiteral("a/../b"), "x")); },
         QStringLiteral("云端路径禁止越界访问：a/../b")},
        {"empty path on PUT", [&] { test::await(client->putObject(nullptr, QStringLiteral(" / "), "x")); },
         QStringLiteral("云端文件路径不能为空")},
        {"backslash", [&] { test::await(client->headObjectOrNull(nullptr, QStringLiteral("a\\b"))); },
         QStringLiteral("非法的云端相对路径：a\\b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::expectFailure(c.call, FailureCode::validation, c.message);
    }
    // All six are refused on the client's side, before a connection is made.
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(S3ClientFixture, SessionsShareOneClientAndAbortEndThem)
{
    int calls = 0;
    // The coroutine reads its captures from the lambda object while it runs, so the lambda is kept
    // in a variable that outlives the await.
    auto action = [&](S3Client::Session s) -> QCoro::Task<> {
        ++calls;
        co_await client->putObject(s, QStringLiteral("s1"), "1");
        co_await client->putObject(s, QStringLiteral("s2"), "2");
        // Without a directory the listing covers the whole prefix, which holds just the two
        // objects written in this session.
        const std::vector<S3ObjectMetadata> listed = co_await client->listObjects(s);
        EXPECT_EQ(listed.size(), 2u);
    };
    test::await(client->runSession(action));
    // A session runs its action once. A silent second run would repeat the writes.
    EXPECT_EQ(calls, 1);

    // An abort from outside fails the session's pending request.
    peer.setRules(QStringLiteral(R"([{"method":"GET","action":"respond","status":200,"body":"x"}])"));
    auto stalled = [&](S3Client::Session s) -> QCoro::Task<> {
        // A timer of zero fires only when the event loop gets control, which is after the request
        // below has begun to wait. An abort called directly would find nothing pending.
        QTimer::singleShot(0, [&] { client->abortActiveSessions(); });
        co_await client->getObjectOrNull(s, QStringLiteral("s1"));
    };
    const Failure f = test::failureOf([&] { test::await(client->runSession(stalled)); });
    EXPECT_EQ(f.code(), FailureCode::remoteUnavailable);
    // An abort reads like a lost connection, so a caller cannot tell the two apart by code or
    // text.
    EXPECT_EQ(f.message(), QStringLiteral("无法连接 S3 服务器，请检查网络或 Endpoint 地址"));
}

TEST_F(S3ClientFixture, ProbeLeavesNothingAndChecksTheBytes)
{
    test::await(client->testConnection());
    // The probe writes an object of its own, reads it back and deletes it; the empty listing shows
    // that the last step was done.
    EXPECT_TRUE(test::await(client->listObjects(nullptr)).empty());
    peer.setRules(QStringLiteral(R"([{"method":"GET","action":"alter","body":"something else"}])"));
    test::expectFailure([&] { test::await(client->testConnection()); }, FailureCode::remoteUnavailable,
                        QStringLiteral("S3 读写探针内容校验不一致，请检查网关或存储桶权限"));
    // One DELETE for each probe: the second one cleans up as well, although its bytes did not
    // match.
    EXPECT_EQ(count(QStringLiteral("DELETE")), 2);
    EXPECT_TRUE(test::await(client->listObjects(nullptr)).empty());
    // A failed PUT is reported as it is, and nothing is deleted.
    peer.reset();
    peer.setRules(QStringLiteral(R"([{"method":"PUT","action":"respond","status":507}])"));
    test::expectFailure([&] { test::await(client->testConnection()); }, FailureCode::storageFull,
                        QStringLiteral("S3 远端存储空间或配额不足"));
    // Nothing was stored, so there is nothing to clean up, and the failure of the PUT reaches the
    // caller unchanged.
    EXPECT_EQ(count(QStringLiteral("DELETE")), 0);
}

} // namespace
} // namespace zm::sync
