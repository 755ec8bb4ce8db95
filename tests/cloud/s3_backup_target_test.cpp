// The S3 target as cloud store and backup target against moto behind the
// verifying proxy: directory listings, the sync operations, archives with
// their pruning (best effort), sessions.
#include "cloud/s3_peer_fixture.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using test::S3Peer;

// Gives each test a key prefix of its own and a shared peer with an empty request log, then checks
// the target from two sides: by what its calls return and by what the proxy saw. Listing and
// pruning tests first put objects into moto with seed(), going round the target, so that its own
// writes do not prune the starting state. The number of archives to keep is set when a target is
// built, and a write of an ordinary archive prunes down to it.
struct S3TargetFixture : ::testing::Test {
    void SetUp() override
    {
        peer.reset();
        prefix = test::uniqueS3Prefix(QStringLiteral("target"));
    }
    void TearDown() override { peer.reset(); }

    // With ten archives kept by default, tests that do not pass a number store too few for pruning
    // to remove one.
    std::shared_ptr<S3BackupTarget> target(qint64 keepCount = 10)
    {
        return std::make_shared<S3BackupTarget>(peer.config(prefix).copyWith({.keepCount = keepCount}),
                                                HttpClientFactory(), Clock());
    }
    // Objects put straight into moto under the prefix, in this order.
    void seed(const QStringList& relativeNames)
    {
        // Builds a Python loop as text. Names go between single quotes without escaping, so a
        // seeded name must not contain a quote or a backslash. Each object's body is the 7 bytes
        // of "archive", the size the listing test expects.
        QString code = QStringLiteral("for k in [");
        for (const QString& name : relativeNames)
            code += QStringLiteral("'%1/%2',").arg(prefix, name);
        code += QStringLiteral("]:\n    s3.put_object(Bucket=bucket, Key=k, Body=b'archive')\n");
        peer.boto(code);
    }
    QStringList names(const std::vector<backup::BackupFileMetadata>& list)
    {
        QStringList out;
        for (const auto& item : list)
            out.append(item.fileName);
        return out;
    }

    const S3Peer& peer = S3Peer::get();
    test::ScopedS3Timeouts timeouts;
    QString prefix;
};

TEST_F(S3TargetFixture, DirectoryListings)
{
    // Each name stands for one rule: an ordinary file, a temporary one in upper case, one a level
    // too deep and one a level too high.
    seed({QStringLiteral("sync/revisions/r1.zorvel"), QStringLiteral("sync/revisions/r2.TMP"),
          QStringLiteral("sync/revisions/deeper/r3.zorvel"), QStringLiteral("sync/head.json")});
    const auto t = target();
    // The plain listing drops r2.TMP, so the temporary suffix is matched without regard to case,
    // and it does not descend into "deeper".
    EXPECT_EQ(test::await(t->listRelativeFileNames(QStringLiteral("sync/revisions"))),
              (QSet<QString>{QStringLiteral("r1.zorvel")}));
    const std::optional<std::vector<RemoteEntryMetadata>> entries =
        test::await(t->listRelativeEntriesWithMetadataOrNull(QStringLiteral("/sync//revisions/")));
    // The listing with metadata keeps the temporary file. Its path, written with extra slashes,
    // leads to the same directory as "sync/revisions".
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, QStringLiteral("r1.zorvel"));
    EXPECT_EQ((*entries)[1].name, QStringLiteral("r2.TMP"));
    EXPECT_TRUE((*entries)[0].modifiedAtMs.has_value());
    EXPECT_EQ(test::await(t->listRelativeFileNames(QStringLiteral("sync"))),
              (QSet<QString>{QStringLiteral("head.json")}));
    // A directory with no objects is an empty result, not a failure.
    EXPECT_TRUE(test::await(t->listRelativeFileNames(QStringLiteral("missing"))).isEmpty());
    test::expectFailure([&] { test::await(t->listRelativeFileNames(QStringLiteral("../x"))); }, FailureCode::validation,
                        QStringLiteral("云端路径禁止越界访问：../x"));
}

TEST_F(S3TargetFixture, SyncHeadOperationsInOneSession)
{
    const auto t = target();
    auto body = [](CloudSyncObjectStoreHeadExtension& store) -> QCoro::Task<> {
        const std::optional<QString> first =
            co_await store.putObjectReturningEtag(QStringLiteral("sync/head.json"), "{\"r\":1}");
        EXPECT_TRUE(first.has_value());
        // The first ETag is the condition of the second write, which passes because nothing has
        // changed the object in between.
        const std::optional<QString> second = co_await store.putObjectReturningEtag(
            QStringLiteral("sync/head.json"), "{\"r\":2}", first.value_or(QString()));
        EXPECT_NE(second, first);
        const ConditionalGetResult same =
            co_await store.getObjectConditional(QStringLiteral("sync/head.json"), *second);
        EXPECT_TRUE(same.notModified);
        const std::optional<CloudSyncObjectHead> head = co_await store.headObject(QStringLiteral("sync/head.json"));
        // {"r":2} is 7 bytes long. value_or keeps a missing head from being dereferenced, as
        // expectations inside a coroutine do not stop it.
        EXPECT_EQ(head.value_or(CloudSyncObjectHead()).contentLength, 7);
        // Nested sessions share the outer one.
        auto inner = [](CloudSyncObjectStoreHeadExtension& bound) -> QCoro::Task<> {
            co_await bound.putObject(QStringLiteral("sync/x.bin"), "x");
        };
        // Runs while the outer session is still open, so an inner session that waited for the
        // outer one to end would never finish.
        co_await store.runSession(inner);
    };
    test::await(t->runSession(body));
    EXPECT_EQ(test::await(t->getObject(QStringLiteral("sync/x.bin"))), QByteArray("x"));
    EXPECT_TRUE(t->lastServerTimeMs().has_value());
    for (const auto& r : peer.requests())
        EXPECT_EQ(r.verdict, QStringLiteral("verified"));
    test::expectFailure(
        [&] {
            test::await(t->putObjectReturningEtag(QStringLiteral("sync/head.json"), "{}", QStringLiteral("\"stale\"")));
        },
        FailureCode::conflict, QStringLiteral("远端 S3 同步对象已被其他设备并发修改（412 Precondition Failed）"));

    auto unconfigured = std::make_shared<S3BackupTarget>(S3Config::unconfigured(), HttpClientFactory(), Clock());
    // The action does nothing and cannot fail, so the failure expected below has to come from
    // runSession itself.
    auto never = [](CloudSyncObjectStoreHeadExtension&) -> QCoro::Task<> { co_return; };
    test::expectFailure([&] { test::await(unconfigured->runSession(never)); }, FailureCode::validation,
                        QStringLiteral("S3 对象存储未配置"));
}

TEST_F(S3TargetFixture, BackupListingKeepsArchivesDirectlyUnderThePrefix)
{
    seed({QStringLiteral("backup_20240102_030405.zorvel"), QStringLiteral("b.ZORVELZIP"),
          QStringLiteral("c.zorvel.tmp"), QStringLiteral("sync/x.zorvel"), QStringLiteral("notes.txt")});
    const std::vector<backup::BackupFileMetadata> list = test::await(target()->listBackups());
    QStringList got = names(list);
    // Sorted because the order of the listing is not part of what is checked here.
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("b.ZORVELZIP"), QStringLiteral("backup_20240102_030405.zorvel")}));
    for (const auto& item : list) {
        EXPECT_EQ(item.sizeBytes, 7);
        EXPECT_GT(item.modifiedAtMs, 0); // moto's LastModified
    }
}

TEST_F(S3TargetFixture, WritingPrunesOrdinaryArchivesOnly)
{
    // Keeping three while five ordinary archives are seeded means that pruning is already due
    // before the first write.
    const auto t = target(3);
    // Five ordinary and two conflict archives, oldest first by their names'
    // time stamps (moto's LastModified only has seconds; the names decide
    // within one).
    QStringList ordinary;
    for (int i = 1; i <= 5; ++i)
        ordinary.append(QStringLiteral("backup_20240102_03040%1.zorvel").arg(i));
    const QStringList conflicts{QStringLiteral("conflict_20240101_000000.zorvel"),
                                QStringLiteral("Conflict_20240101_000001.zorvel")};
    seed(ordinary + conflicts);
    // Empties the log, so that the search for DELETE below covers only the conflict archive's
    // write.
    peer.reset();
    const backup::BackupFileMetadata conflict =
        test::await(t->writeBackup(QStringLiteral("conflict_20240103_000000.zorvel"), "c"));
    EXPECT_EQ(conflict.fileName, QStringLiteral("conflict_20240103_000000.zorvel"));
    for (const auto& r : peer.requests())
        EXPECT_NE(r.method, QStringLiteral("DELETE")); // a conflict archive deletes nothing

    // The blanks around the name are trimmed before it is stored. This is the sixth ordinary
    // archive, so with three kept, those ending in 01, 02 and 03 go and 04, 05 and 06 stay.
    const backup::BackupFileMetadata sixth =
        test::await(t->writeBackup(QStringLiteral(" backup_20240102_030406.zorvel "), "six"));
    EXPECT_EQ(sixth.fileName, QStringLiteral("backup_20240102_030406.zorvel"));
    EXPECT_EQ(sixth.sizeBytes, 3);
    // The time comes from the name, read as local time, and not from the moment of the upload.
    EXPECT_EQ(sixth.modifiedAtMs, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6), Qt::LocalTime).toMSecsSinceEpoch());
    QStringList left = names(test::await(t->listBackups()));
    // Sorting goes by character code, which puts the capital "Conflict" ahead of "backup". That
    // archive survives too, so the conflict prefix is recognised in either case.
    left.sort();
    EXPECT_EQ(
        left,
        (QStringList{QStringLiteral("Conflict_20240101_000001.zorvel"), QStringLiteral("backup_20240102_030404.zorvel"),
                     QStringLiteral("backup_20240102_030405.zorvel"), QStringLiteral("backup_20240102_030406.zorvel"),
                     QStringLiteral("conflict_20240101_000000.zorvel"),
                     QStringLiteral("conflict_20240103_000000.zorvel")}));
    // The write has already pruned down to three, so a second pass finds nothing to delete.
    EXPECT_TRUE(test::await(t->pruneOldBackups()).isEmpty());
}

TEST_F(S3TargetFixture, FailedPruningDoesNotFailAStoredWrite)
{
    const auto t = target(1);
    seed({QStringLiteral("backup_20240101_000000.zorvel")});
    // A "times" of -1 keeps the rule in force, so both the pruning inside the write and the
    // separate one further down get the 500.
    peer.setRules(QStringLiteral(R"([{"method":"DELETE","times":-1,"action":"respond","status":500}])"));
    const backup::BackupFileMetadata written =
        test::await(t->writeBackup(QStringLiteral("backup_20240102_000000.zorvel"), "new"));
    EXPECT_EQ(written.fileName, QStringLiteral("backup_20240102_000000.zorvel"));
    EXPECT_EQ(test::await(t->readBackup(QStringLiteral("backup_20240102_000000.zorvel"))), QByteArray("new"));
    // The pruning on its own passes the failure on.
    test::expectFailure([&] { test::await(t->pruneOldBackups()); }, FailureCode::remoteUnavailable,
                        QStringLiteral("删除 S3 对象失败（S3 状态码 500）"));
}

TEST_F(S3TargetFixture, ReadDeleteAndUnsafeNames)
{
    const auto t = target();
    std::vector<std::pair<qint64, qint64>> progress;
    test::await(t->writeBackup(QStringLiteral("a.zorvel"), QByteArray(70000, 'a'),
                               [&](qint64 d, qint64 n) { progress.emplace_back(d, n); }));
    // 70000 bytes go up in slices of 32 KiB: 32768, 32768 and the remaining 4464, one report for
    // each.
    EXPECT_EQ(progress.size(), 3u);
    progress.clear();
    EXPECT_EQ(test::await(
                  t->readBackup(QStringLiteral(" a.zorvel "), [&](qint64 d, qint64 n) { progress.emplace_back(d, n); }))
                  .size(),
              70000);
    ASSERT_FALSE(progress.empty());
    // The number of download reports depends on how the bytes arrive, so only the last one is
    // fixed.
    EXPECT_EQ(progress.back(), std::make_pair(qint64(70000), qint64(70000)));
    test::await(t->deleteBackup(QStringLiteral("a.zorvel")));
    // Deleting an archive that is already gone has to succeed, so that a repeated delete does no
    // harm.
    test::await(t->deleteBackup(QStringLiteral("a.zorvel")));
    test::expectFailure([&] { test::await(t->readBackup(QStringLiteral("a.zorvel"))); },
                        FailureCode::storageUnavailable, QStringLiteral("S3 远端对象不存在：a.zorvel"));
    peer.reset();
    for (const QString& bad :
         {QStringLiteral("../x.zorvel"), QStringLiteral(" .. "), QStringLiteral("a\\b.zorvel"), QString()}) {
        // The message ends with the name as it was given, blanks included, and with nothing after
        // the colon for the empty name.
        test::expectFailure([&] { test::await(t->writeBackup(bad, "x")); }, FailureCode::validation,
                            QStringLiteral("非法的远端备份文件名：") + bad);
        test::expectFailure([&] { test::await(t->deleteBackup(bad)); }, FailureCode::validation,
                            QStringLiteral("非法的远端备份文件名：") + bad);
    }
    // The log was emptied before the loop, so an empty one here shows that bad names are refused
    // before any request goes out.
    EXPECT_TRUE(peer.requests().empty());
}

} // namespace
} // namespace zm::sync
