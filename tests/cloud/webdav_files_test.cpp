// The WebDAV file operations, listings and backup archives against Apache
// (through the fault proxy where a test counts requests or injects answers).
#include "cloud/webdav_peer_fixture.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using test::WebDavPeers;

struct FilesFixture : ::testing::Test {
    void SetUp() override
    {
        WebDavClient::timeouts() = WebDavTimeouts{3000, 5000, 80};
        peers().reset();
    }
    void TearDown() override
    {
        peers().setRules(QStringLiteral("[]"));
        WebDavClient::timeouts() = WebDavTimeouts{};
    }
    static const WebDavPeers& peers() { return WebDavPeers::get(); }
    std::unique_ptr<WebDavBackupTarget> target(int port, const QString& stem, qint64 keep = 10)
    {
        directory = test::uniqueDirectory(stem);
        WebDavConfig config = peers().config(port, directory);
        config.keepCount = keep;
        return std::make_unique<WebDavBackupTarget>(config, HttpClientFactory(), Clock());
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto& r : peers().requests())
            out << r.toArray().at(0).toString();
        return out;
    }
    QString disk(const QString& flavour, const QString& name) const
    {
        return peers().diskPath(flavour, directory.mid(1) + (name.isEmpty() ? QString() : QLatin1Char('/') + name));
    }
    QString directory;
};

TEST_F(FilesFixture, WritesCreateTheChainOnceAndMoveIntoPlace)
{
    auto t = target(peers().proxy, QStringLiteral("chain"));
    test::await(t->putObject(QStringLiteral("sync/deep/a.json"), "one"));
    EXPECT_EQ(methods(), (QStringList{"PROPFIND", "MKCOL", "MKCOL", "MKCOL", "PUT", "MOVE"}));
    peers().reset();
    test::await(t->putObject(QStringLiteral("sync/deep/b.json"), "two"));
    EXPECT_EQ(methods(), (QStringList{"PUT", "MOVE"}));
    EXPECT_EQ(test::await(t->getObject(QStringLiteral("sync/deep/a.json"))), QByteArray("one"));
    EXPECT_EQ(test::await(t->listRelativeFileNames(QStringLiteral("sync/deep"))), (QSet<QString>{"a.json", "b.json"}));
    EXPECT_EQ(test::await(t->listRelativeFileNames(QStringLiteral("sync"))), QSet<QString>());
    EXPECT_EQ(test::await(t->listRelativeFileNames(QStringLiteral("missing"))), QSet<QString>());
    const auto entries = test::await(t->listRelativeEntriesWithMetadataOrNull(QStringLiteral("sync/deep")));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_TRUE((*entries)[0].modifiedAtMs.has_value());
    const auto head = test::await(t->headObject(QStringLiteral("sync/deep/a.json")));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->contentLength, 3);
    EXPECT_TRUE(head->etag);
    EXPECT_EQ(test::await(t->headObject(QStringLiteral("sync/deep/none.json"))), std::nullopt);
    EXPECT_FALSE(QFile::exists(disk("plain", "sync/deep/a.json.tmp")));

    // A server that refuses HEAD: the parent's listing decides.
    peers().setRules(QStringLiteral(R"([{"method":"HEAD","action":"respond","status":405,"times":2}])"));
    EXPECT_EQ(test::await(t->headObject(QStringLiteral("sync/deep/a.json"))), CloudSyncObjectHead{});
    EXPECT_EQ(test::await(t->headObject(QStringLiteral("sync/deep/none.json"))), std::nullopt);
    // A listing refused with 403 is an authentication failure.
    peers().setRules(QStringLiteral(R"([{"method":"PROPFIND","action":"respond","status":403}])"));
    EXPECT_FAILURE(test::await(t->listRelativeFileNames(QStringLiteral("sync/deep"))), authRequired,
                   "WebDAV 无目录权限（403），请检查用户名与应用密码");
}

TEST_F(FilesFixture, CollectionAnswersDecideWhetherADirectoryExists)
{
    // The directory exists, but the chain check says 404: MKCOL decides.
    struct Case {
        const char* mkcolRule;
        QStringList methods;
        std::optional<QString> failure;
    };
    const std::vector<Case> cases{
        // Apache's own 405 for an existing collection.
        {"", {"PROPFIND", "MKCOL", "MKCOL", "PUT", "MOVE"}, std::nullopt},
        {R"(,{"method":"MKCOL","action":"respond","status":409,"times":-1})",
         {"PROPFIND", "MKCOL", "PROPFIND", "MKCOL", "PROPFIND", "PUT", "MOVE"},
         std::nullopt},
        {R"(,{"method":"MKCOL","action":"respond","status":403})",
         {"PROPFIND", "MKCOL"},
         QStringLiteral("WebDAV 无目录权限（403），请检查用户名与应用密码")},
        {R"(,{"method":"MKCOL","action":"respond","status":400})",
         {"PROPFIND", "MKCOL"},
         QStringLiteral("创建 WebDAV 远端目录失败（状态码 400）")},
    };
    for (const Case& c : cases) {
        auto seeded = target(peers().proxy, QStringLiteral("mkcol"));
        peers().setRules(QStringLiteral("[]")); // the last case's rules may still hold
        test::await(seeded->putObject(QStringLiteral("sync/seed"), "s"));
        WebDavBackupTarget fresh(seeded->config(), HttpClientFactory(), Clock());
        peers().reset();
        peers().setRules(QStringLiteral(R"([{"method":"PROPFIND","action":"respond","status":404}%1])")
                             .arg(QString::fromUtf8(c.mkcolRule)));
        if (c.failure) {
            const Failure f = test::failureOf([&] { test::await(fresh.putObject(QStringLiteral("sync/x"), "x")); });
            EXPECT_EQ(f.message(), *c.failure);
        } else {
            test::await(fresh.putObject(QStringLiteral("sync/x"), "x"));
        }
        EXPECT_EQ(methods(), c.methods) << c.mkcolRule;
    }
}

TEST_F(FilesFixture, MoveRefusalsFallBackToADirectWrite)
{
    for (int status : {405, 501}) {
        auto t = target(peers().proxy, QStringLiteral("move"));
        test::await(t->putObject(QStringLiteral("seed"), "s"));
        peers().setRules(QStringLiteral(R"([{"method":"MOVE","action":"respond","status":%1}])").arg(status));
        test::await(t->putObject(QStringLiteral("x.json"), "direct"));
        EXPECT_EQ(test::await(t->getObject(QStringLiteral("x.json"))), QByteArray("direct"));
        EXPECT_FALSE(QFile::exists(disk("plain", "x.json.tmp"))) << status;
    }
    auto t = target(peers().proxy, QStringLiteral("move500"));
    test::await(t->putObject(QStringLiteral("seed"), "s"));
    peers().setRules(QStringLiteral(R"([{"method":"MOVE","action":"respond","status":500}])"));
    EXPECT_FAILURE(test::await(t->putObject(QStringLiteral("x.json"), "y")), remoteUnavailable,
                   "原子重命名远端文件失败（远端服务器状态码 500）");
    EXPECT_FALSE(QFile::exists(disk("plain", "x.json.tmp")));
}

TEST_F(FilesFixture, ConditionalWritesOnDigestEtags)
{
    auto t = target(peers().digest, QStringLiteral("digest"));
    test::await(t->putObject(QStringLiteral("sync/head.json"), "{\"v\":1}"));
    const auto head = test::await(t->headObject(QStringLiteral("sync/head.json")));
    ASSERT_TRUE(head && head->etag);
    const std::optional<QString> etag =
        test::await(t->putObjectReturningEtag(QStringLiteral("sync/head.json"), "{\"v\":2}", *head->etag));
    Q_UNUSED(etag); // Apache's PUT answers carry no ETag
    EXPECT_FAILURE(test::await(t->putObjectReturningEtag(QStringLiteral("sync/head.json"), "{\"v\":3}", *head->etag)),
                   conflict, "远端同步元数据已被其他设备并发修改（412 Precondition Failed）");
    EXPECT_EQ(test::await(t->getObject(QStringLiteral("sync/head.json"))), QByteArray("{\"v\":2}"));

    // Through the proxy: 412 after one request; 501 retried once without If-Match.
    auto p = target(peers().proxy, QStringLiteral("ifmatch"));
    test::await(p->putObject(QStringLiteral("h.json"), "a"));
    peers().reset();
    peers().setRules(QStringLiteral(R"([{"method":"PUT","action":"respond","status":412}])"));
    EXPECT_FAILURE(test::await(p->putObjectReturningEtag(QStringLiteral("h.json"), "b", QStringLiteral("\"x\""))),
                   conflict, "远端同步元数据已被其他设备并发修改（412 Precondition Failed）");
    EXPECT_EQ(methods(), QStringList{"PUT"});
    peers().reset();
    peers().setRules(QStringLiteral(R"([{"method":"PUT","action":"respond","status":501}])"));
    test::await(p->putObjectReturningEtag(QStringLiteral("h.json"), "c", QStringLiteral("\"x\"")));
    EXPECT_EQ(methods(), (QStringList{"PUT", "PUT", "HEAD"}));
    EXPECT_EQ(test::await(p->getObject(QStringLiteral("h.json"))), QByteArray("c"));
}

TEST_F(FilesFixture, MissingParentIsRecreatedOnce)
{
    auto t = target(peers().proxy, QStringLiteral("conflict409"));
    test::await(t->putObject(QStringLiteral("sync/a"), "a"));
    QDir(disk("plain", "sync")).removeRecursively();
    peers().reset();
    test::await(t->putObject(QStringLiteral("sync/b"), "b"));
    EXPECT_EQ(methods(), (QStringList{"PUT", "PROPFIND", "MKCOL", "MKCOL", "PUT", "MOVE"}));
    peers().setRules(QStringLiteral(R"([{"method":"PUT","action":"respond","status":409,"times":2}])"));
    EXPECT_FAILURE(test::await(t->putObject(QStringLiteral("sync/c"), "c")), remoteUnavailable,
                   "上传 WebDAV 文件失败（状态码 409）");
}

TEST_F(FilesFixture, ChecksAfterWritesAndReads)
{
    auto t = target(peers().proxy, QStringLiteral("verify"));
    test::await(t->putObject(QStringLiteral("seed"), "s"));
    peers().setRules(QStringLiteral(R"([{"method":"MOVE","action":"respond","status":405,"times":-1},
        {"method":"HEAD","action":"forward","headers":{"Content-Length":"299999"},"times":-1}])"));
    EXPECT_FAILURE(test::await(t->putObject(QStringLiteral("big.bin"), QByteArray(300000, 'b'))), remoteUnavailable,
                   "WebDAV 远端文件 Content-Length 校验不一致，已拒绝确认上传");
    peers().reset();
    peers().setRules(QStringLiteral(R"([{"method":"MOVE","action":"respond","status":405,"times":-1},
        {"method":"HEAD","action":"forward","headers":{"Content-Length":"999"},"times":1}])"));
    test::await(t->putObject(QStringLiteral("small.bin"), QByteArray(1000, 's')));
    const QStringList seen = methods();
    EXPECT_EQ(seen.mid(seen.size() - 2), (QStringList{"HEAD", "GET"})) << seen.join(' ').toStdString();
    // The probe is skipped for an encoded answer and for a refused HEAD.
    for (const char* head :
         {R"({"method":"HEAD","action":"forward","headers":{"Content-Length":"1","Content-Encoding":"gzip"}})",
          R"({"method":"HEAD","action":"respond","status":405})"}) {
        peers().reset();
        peers().setRules(
            QStringLiteral(R"([{"method":"MOVE","action":"respond","status":405},%1])").arg(QString::fromUtf8(head)));
        test::await(t->putObject(QStringLiteral("skipped.bin"), QByteArray(1000, 'k')));
        EXPECT_EQ(methods().last(), QStringLiteral("HEAD")) << head;
    }
    peers().setRules(QStringLiteral("[]"));

    // A body shorter than its Content-Length.
    test::await(t->putObject(QStringLiteral("hundred.bin"), QByteArray(100, 'h')));
    peers().setRules(QStringLiteral(R"([{"method":"GET","action":"cut","keep":90}])"));
    EXPECT_FAILURE(test::await(t->getObject(QStringLiteral("hundred.bin"))), remoteUnavailable,
                   "下载中断：远端字节长度与响应头不一致");

    // 304 without ETag gives the caller's.
    peers().setRules(QStringLiteral(R"([{"method":"GET","action":"respond","status":304}])"));
    const ConditionalGetResult same =
        test::await(t->getObjectConditional(QStringLiteral("hundred.bin"), QStringLiteral(" \"e1\" ")));
    EXPECT_TRUE(same.notModified);
    EXPECT_EQ(same.etag, QStringLiteral(" \"e1\" "));
    EXPECT_FALSE(same.bytes);
    const ConditionalGetResult fresh = test::await(t->getObjectConditional(QStringLiteral("hundred.bin")));
    EXPECT_EQ(fresh.bytes, QByteArray(100, 'h'));
    EXPECT_EQ(test::await(t->getObjectConditional(QStringLiteral("none.bin"))), ConditionalGetResult{});

    // Deletes.
    test::await(t->deleteObject(QStringLiteral("none.bin")));
    peers().setRules(QStringLiteral(R"([{"method":"DELETE","action":"respond","status":207}])"));
    EXPECT_FAILURE(test::await(t->deleteObject(QStringLiteral("hundred.bin"))), remoteUnavailable,
                   "删除 WebDAV 文件失败（状态码 207）");
}

TEST_F(FilesFixture, BackupArchivesArePrunedToTheKeepCount)
{
    auto t = target(peers().plain, QStringLiteral("archives"), 3);
    const QStringList regular{"backup_20240101_000001.zorvel", "backup_20240101_000002.zorvel",
                              "backup_20240101_000003.zorvel", "backup_20240101_000004.zorvel",
                              "backup_20240101_000005.zorvel"};
    // Seed without pruning: the server makes the directory, the archives go
    // straight onto its disk.
    test::await(t->testConnection());
    for (const QString& name : regular + QStringList{"conflict_a_20230101_000000.zorvel", "Conflict_b.zorvel"}) {
        QFile f(disk("plain", name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("zip");
    }
    const backup::BackupFileMetadata written =
        test::await(t->writeBackup(QStringLiteral(" backup_20240101_000006.zorvel "), QByteArray("new")));
    EXPECT_EQ(written.fileName, QStringLiteral("backup_20240101_000006.zorvel"));
    EXPECT_EQ(written.sizeBytes, 3);
    QStringList names;
    for (const auto& item : test::await(t->listBackups()))
        names << item.fileName;
    names.sort();
    EXPECT_EQ(names,
              (QStringList{"Conflict_b.zorvel", "backup_20240101_000004.zorvel", "backup_20240101_000005.zorvel",
                           "backup_20240101_000006.zorvel", "conflict_a_20230101_000000.zorvel"}));
    // A conflict archive prunes nothing.
    test::await(t->writeBackup(QStringLiteral("Conflict_c.zorvel"), QByteArray("c")));
    EXPECT_EQ(test::await(t->listBackups()).size(), 6u);

    // Temporary names, directories and other files are not archives.
    QDir().mkpath(disk("plain", "y.zorvel"));
    for (const char* other : {"x.zorvel.tmp", "notes.txt"}) {
        QFile f(disk("plain", QString::fromUtf8(other)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(test::await(t->listBackups()).size(), 6u);

    EXPECT_EQ(test::await(t->readBackup(QStringLiteral("backup_20240101_000006.zorvel"))), QByteArray("new"));
    test::await(t->deleteBackup(QStringLiteral("backup_20240101_000006.zorvel")));
    test::await(t->deleteBackup(QStringLiteral("backup_20240101_000006.zorvel")));
    EXPECT_FAILURE(test::await(t->readBackup(QStringLiteral("backup_20240101_000006.zorvel"))), storageUnavailable,
                   "远端备份文件不存在");
    EXPECT_FAILURE(test::await(t->readBackup(QStringLiteral("a/b"))), validation, "非法的远端备份文件名：a/b");
}

TEST_F(FilesFixture, FailedPruningLeavesTheWriteSucceeded)
{
    auto t = target(peers().proxy, QStringLiteral("prunefail"), 1);
    test::await(t->writeBackup(QStringLiteral("backup_20240101_000001.zorvel"), QByteArray("1")));
    peers().setRules(QStringLiteral(R"([{"method":"DELETE","action":"respond","status":500}])"));
    const auto written = test::await(t->writeBackup(QStringLiteral("backup_20240101_000002.zorvel"), QByteArray("2")));
    EXPECT_EQ(written.fileName, QStringLiteral("backup_20240101_000002.zorvel"));
    EXPECT_EQ(test::await(t->listBackups()).size(), 2u);
    // The next write prunes again.
    test::await(t->writeBackup(QStringLiteral("backup_20240101_000003.zorvel"), QByteArray("3")));
    EXPECT_EQ(test::await(t->listBackups()).size(), 1u);
}

TEST_F(FilesFixture, ConnectionTestCreatesTheDirectoryAndLeavesNoProbe)
{
    auto t = target(peers().plain, QStringLiteral("probe"));
    test::await(t->testConnection());
    EXPECT_TRUE(QDir(disk("plain", QString())).exists());
    EXPECT_TRUE(
        QDir(disk("plain", QString())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    test::await(webDavStoreFactories().testWebDavConnection(peers().config(peers().plain, test::uniqueDirectory("f")),
                                                            HttpClientFactory(), Clock()));
}

TEST_F(FilesFixture, OneSessionUsesOneConnection)
{
    auto t = target(peers().proxy, QStringLiteral("session"));
    test::await(t->putObject(QStringLiteral("seed"), "s"));
    peers().reset();
    auto body = [](CloudSyncObjectStoreHeadExtension& bound) -> QCoro::Task<> {
        for (int i = 0; i < 20; ++i)
            co_await bound.putObject(QStringLiteral("o%1").arg(i), QByteArray("x"));
        // A nested session runs in the outer one.
        auto nested = [](CloudSyncObjectStoreHeadExtension& inner) -> QCoro::Task<> {
            co_await inner.getObject(QStringLiteral("o1"));
        };
        co_await bound.runSession(nested);
    };
    test::await(t->runSession(body));
    EXPECT_EQ(peers().connections(), 1);
}

} // namespace
} // namespace zm::sync
