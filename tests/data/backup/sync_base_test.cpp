/*
 * Tests the sync bases kept on disk, each an archive with a .meta.json beside it that records what
 * the archive must match. The tests cover the file names, which old bases are pruned per target,
 * when a stored base is used or rebuilt, and when it is refused in favour of the archive in the
 * store. Each test makes its own LocalBackupFixture, writes bases through the sync engine and then
 * reads them back through the engine or looks at the directory itself. Where a base must be
 * refused, the store is first left without that revision, so an empty result can only mean a
 * refusal.
 */
#include "data/backup/local_backup_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// The number fills the first 16 of 64 hex digits, so 5 gives 0000000000000005 followed by 48 times
// a. It has to stand at the front because a file name takes just the first 16 digits of the
// digest.
QString baseDigest(int n)
{
    return QStringLiteral("%1").arg(n, 16, 16, QLatin1Char('0')) + QString(48, QLatin1Char('a'));
}

// The revisions of the bases of one target key on disk, highest first.
QList<qint64> baseRevisions(const QString& directory, const QString& key)
{
    QList<qint64> out;
    // The key goes into the pattern unescaped, which works because it consists of hex digits. A
    // legacy name without the _r part does not match and is not listed.
    const QRegularExpression pattern(QStringLiteral("^base_") + key + QStringLiteral("_r([0-9]+)_.*\\.meta\\.json$"));
    for (const QString& name : QDir(directory).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            out.append(match.captured(1).toLongLong());
            // Chopping 10 characters removes ".meta.json". Pruning must take both files of a base
            // together, so a meta file without its archive counts as a failure.
            EXPECT_TRUE(QFileInfo::exists(directory + QLatin1Char('/') + name.chopped(10) + QStringLiteral(".zorvel")));
        }
    }
    // The directory lists names as text, where r10 comes before r2, so the revisions are sorted
    // again as numbers.
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

TEST(SyncBaseTest, NamesFollowTheTargetAndRevision)
{
    LocalBackupFixture f;
    EXPECT_EQ(test::await(f.service->syncEngine().syncBaseDirectory()), f.attachments + QStringLiteral(".sync_base"));
    const QString key = sync::SyncEngine::syncBaseKeyForTarget(QStringLiteral("dav"));
    EXPECT_EQ(key, backup::sha256Hex("dav").left(16));
    // The 20-digit digest is cut to 16 digits and put into lower case, so its spelling does not
    // change the name.
    EXPECT_EQ(sync::SyncEngine::syncBaseStem(QStringLiteral("ABCDEF0123456789FFFF"), 7, key),
              QStringLiteral("base_") + key + QStringLiteral("_r7_abcdef0123456789"));
}

TEST(SyncBaseTest, EachTargetKeepsItsThreeNewestBasesAndTheOneJustWritten)
{
    LocalBackupFixture f;
    const QString directory = test::await(f.service->syncEngine().syncBaseDirectory());
    const QString dav = sync::SyncEngine::syncBaseKeyForTarget(QStringLiteral("dav"));
    const QString s3 = sync::SyncEngine::syncBaseKeyForTarget(QStringLiteral("s3"));
    // This base has a lower revision than nearly all that follow. If pruning looked across
    // targets, it would be the first to go.
    test::await(
        f.service->syncEngine().writeSyncBaseSnapshot({}, baseDigest(99), archiveAt(1), 1, QStringLiteral("s3")));
    for (int revision = 1; revision <= 6; ++revision)
        test::await(f.service->syncEngine().writeSyncBaseSnapshot({}, baseDigest(revision), archiveAt(revision),
                                                                  revision, QStringLiteral("dav")));
    EXPECT_EQ(baseRevisions(directory, dav), (QList<qint64>{6, 5, 4}));
    // Revision 2 was pruned in the loop and is now older than the three newest, yet it must
    // survive its own write. That makes four bases for this target.
    test::await(
        f.service->syncEngine().writeSyncBaseSnapshot({}, baseDigest(2), archiveAt(2), 2, QStringLiteral("dav")));
    EXPECT_EQ(baseRevisions(directory, dav), (QList<qint64>{6, 5, 4, 2}));
    EXPECT_EQ(baseRevisions(directory, s3), (QList<qint64>{1}));
}

TEST(SyncBaseTest, AValidBaseIsLoadedAndNeverRebuilt)
{
    LocalBackupFixture f;
    const QByteArray archive = archiveAt(5);
    const QString digest = baseDigest(5);
    // The checksum is given in upper case, as is the digest in the write below, while the reads
    // expect lower case. The base must therefore not depend on the case of the input.
    const archive::AttachmentDigests images = {{QStringLiteral("attachments/a.jpg"), QString(64, QLatin1Char('B'))}};
    test::await(
        f.service->syncEngine().writeSyncBaseSnapshot(images, digest.toUpper(), archive, 5, QStringLiteral("dav")));

    int loads = 0;
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
    // frame. Both loader and loads must therefore outlive each await below, which they do as
    // locals of the test.
    sync::SyncEngine::SyncTableLoader loader = [&loads]() -> QCoro::Task<archive::SnapshotRows> {
        ++loads;
        co_return archive::SnapshotRows();
    };
    test::await(f.service->syncEngine().ensureSyncBaseSavedIfMissing({}, digest, loader, 5, QStringLiteral("dav")));
    EXPECT_EQ(loads, 0);
    const auto base = test::await(f.service->syncEngine().loadSyncBaseOrRemoteAncestor(
        digest, 5, {}, {}, f.webDavStore.get(), QStringLiteral("dav")));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->lightweightDbBytes, archive);
    EXPECT_EQ(base->attachmentChecksums.value(QStringLiteral("attachments/a.jpg")), QString(64, QLatin1Char('b')));
    // Another revision, digest or target finds nothing (the store is empty).
    EXPECT_FALSE(test::await(f.service->syncEngine().loadSyncBaseOrRemoteAncestor(
        digest, 6, {}, {}, f.webDavStore.get(), QStringLiteral("dav"))));
    EXPECT_FALSE(test::await(f.service->syncEngine().loadSyncBaseOrRemoteAncestor(
        digest, 5, {}, {}, f.webDavStore.get(), QStringLiteral("s3"))));
    // A missing base is rebuilt from the loader.
    test::await(f.service->syncEngine().ensureSyncBaseSavedIfMissing({}, digest, loader, 8, QStringLiteral("dav")));
    EXPECT_EQ(loads, 1);
    // The rebuilt base is valid under the digest and revision passed in, although the loader
    // returned no rows.
    EXPECT_TRUE(test::await(f.service->syncEngine().isSyncBaseValid(digest, 8, QStringLiteral("dav"))));
}

// The local data as a pushed revision would hold it: its archive and digest.
struct PackedLocal {
    QByteArray archive;
    QString digest;
};

// Archive and digest come from one export, so they describe the same rows. The digest is taken
// without attachments, as the loads in the next test also pass none.
PackedLocal packLocal(LocalBackupFixture& f)
{
    const archive::SnapshotRows tables =
        test::await(f.database->read([](db::Connection& c) { return archive::exportAll22Tables(c); }));
    PackedLocal out;
    out.archive = archive::packZorvelArchive(f.clockMs, false, tables).bytes;
    out.digest = test::await(f.service->syncEngine().computeDigestOffloaded({}, tables));
    return out;
}

TEST(SyncBaseTest, UntrustedBasesGiveWayToTheStoresRevisionArchive)
{
    LocalBackupFixture f;
    f.saveRecord(1200);
    const PackedLocal local = packLocal(f);
    const QString directory = test::await(f.service->syncEngine().syncBaseDirectory());
    const QString key = sync::SyncEngine::syncBaseKeyForTarget(QStringLiteral("dav"));
    const QString stem = sync::SyncEngine::syncBaseStem(local.digest, 3, key);
    sync::SyncEngine::SyncStore* store = f.webDavStore.get();

    // An altered archive fails its checksum; the store's copy is used.
    test::await(
        f.service->syncEngine().writeSyncBaseSnapshot({}, local.digest, local.archive, 3, QStringLiteral("dav")));
    // Only the archive is replaced; the meta file keeps the checksum of the old one, so the two no
    // longer match.
    ASSERT_TRUE(writeFile(directory + QLatin1Char('/') + stem + QStringLiteral(".zorvel"), archiveAt(1)));
    EXPECT_FALSE(test::await(
        f.service->syncEngine().loadSyncBaseOrRemoteAncestor(local.digest, 3, {}, {}, store, QStringLiteral("dav"))));
    test::await(store->putObject(sync::buildCloudSyncRevisionPath(local.digest, 3), local.archive));
    auto fromStore = test::await(
        f.service->syncEngine().loadSyncBaseOrRemoteAncestor(local.digest, 3, {}, {}, store, QStringLiteral("dav")));
    ASSERT_TRUE(fromStore);
    // The local file still holds archiveAt(1), so these bytes can only have come from the store.
    EXPECT_EQ(fromStore->lightweightDbBytes, local.archive);

    // A revision written as the text "5" does not match revision 5.
    const QString stem5 = sync::SyncEngine::syncBaseStem(local.digest, 5, key);
    ASSERT_TRUE(writeFile(directory + QLatin1Char('/') + stem5 + QStringLiteral(".zorvel"), local.archive));
    // Both checksums are right here, which leaves the type of revision as the one reason to refuse
    // the base. The store has no object for revision 5 to fall back on.
    ASSERT_TRUE(writeFile(directory + QLatin1Char('/') + stem5 + QStringLiteral(".meta.json"),
                          QStringLiteral(R"({"revision":"5","dataSha256":"%1","archiveSha256":"%2"})")
                              .arg(local.digest, backup::sha256Hex(local.archive))
                              .toUtf8()));
    EXPECT_FALSE(test::await(
        f.service->syncEngine().loadSyncBaseOrRemoteAncestor(local.digest, 5, {}, {}, store, QStringLiteral("dav"))));

    // A legacy base without archiveSha256 counts only when it digests to the
    // cursor's digest.
    const QString legacy = directory + QStringLiteral("/base_") + key;
    // A legacy name holds only the target key, so revision and digest have to be read from the
    // meta file.
    ASSERT_TRUE(writeFile(legacy + QStringLiteral(".zorvel"), local.archive));
    ASSERT_TRUE(writeFile(legacy + QStringLiteral(".meta.json"),
                          QStringLiteral(R"({"revision":7,"dataSha256":"%1"})").arg(local.digest).toUtf8()));
    auto fromLegacy = test::await(
        f.service->syncEngine().loadSyncBaseOrRemoteAncestor(local.digest, 7, {}, {}, store, QStringLiteral("dav")));
    ASSERT_TRUE(fromLegacy);
    EXPECT_EQ(fromLegacy->lightweightDbBytes, local.archive);
    // The meta file still names the right digest, but the new archive does not digest to it.
    // Without archiveSha256 that comparison is what reveals the change.
    ASSERT_TRUE(writeFile(legacy + QStringLiteral(".zorvel"), archiveAt(1)));
    EXPECT_FALSE(test::await(
        f.service->syncEngine().loadSyncBaseOrRemoteAncestor(local.digest, 7, {}, {}, store, QStringLiteral("dav"))));
}

} // namespace
} // namespace zm::test
