// Remote maintenance through real stores: its clock is the server's Date,
// its ages are the listing's modification times (set on Apache's disk; moto
// stamps its own times, so the aged cases run on Apache only), and
// "sync/gc_pending.json" is written If-Match where the ETag is reliable.
#include "cloud/sync_store_fixture.h"

#include "domain/sync/attachment_objects.h"
#include "domain/sync/remote_maintenance_rules.h"

#include <QDateTime>

namespace zm::test {
namespace {

constexpr qint64 kHour = 3600000LL;
constexpr qint64 kDay = 24 * kHour;

QString revisionName(qint64 revision)
{
    return QStringLiteral("db_r%1_%2.zorvel").arg(revision).arg(QString::number(revision, 16).rightJustified(16, '0'));
}

QString revisionPath(qint64 revision) { return sync::kSyncRevisionsDir + QLatin1Char('/') + revisionName(revision); }

sync::CloudSyncHead headAt(qint64 revision, QStringList attachmentFiles = {})
{
    sync::CloudSyncHeadFields fields;
    fields.revision = revision;
    fields.dataSha256 = QString::number(revision, 16).rightJustified(16, '0') + QString(48, QLatin1Char('0'));
    fields.databasePath = revisionPath(revision);
    fields.deviceId = QStringLiteral("dev");
    fields.deviceName = QStringLiteral("dev");
    fields.updatedAtMs = 1700000000000LL;
    fields.attachmentFiles = std::move(attachmentFiles);
    return sync::CloudSyncHead(fields);
}

QString objectOf(char c)
{
    return sync::buildAttachmentObjectName(QStringLiteral("x.jpg"), QString(64, QLatin1Char(c)));
}
QString objectPath(char c) { return sync::kSyncAttachmentsDir + QLatin1Char('/') + objectOf(c); }

// One device's service over a folder, the maintenance called directly on the
// store it syncs through.
struct Maintenance {
    explicit Maintenance(SyncPeerKind kind) : folder(kind), device(folder)
    {
        store = test::await(device.f.service->targets().getActiveObjectStoreOrNull());
    }
    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }
    // Writes `relative` on Apache's disk with its modification time.
    void writeAged(const QString& relative, qint64 modifiedMs) const
    {
        const QString flavour =
            folder.kind == SyncPeerKind::apacheDefaultEtags ? QStringLiteral("plain") : QStringLiteral("digest");
        LocalBackupFixture::writeAt(
            WebDavPeers::get().diskPath(flavour, folder.folder.mid(1) + QLatin1Char('/') + relative), "x", modifiedMs);
    }
    void maintain(const sync::CloudSyncHead& head)
    {
        // As in a run, the store has answered before (its Date is known);
        // the local clock says 2024: only the server's Date gives today.
        test::await(store->getObjectOrNull(sync::kSyncHeadPath));
        test::await(
            device.f.service->syncEngine().runLowFrequencyRemoteMaintenanceIfNeeded(head, 1709593689000, store.get()));
    }
    bool onDisk(const QString& relative) const
    {
        const QString flavour =
            folder.kind == SyncPeerKind::apacheDefaultEtags ? QStringLiteral("plain") : QStringLiteral("digest");
        return QFileInfo::exists(
            WebDavPeers::get().diskPath(flavour, folder.folder.mid(1) + QLatin1Char('/') + relative));
    }
    void lastGcAt(qint64 ms) { storePreference(device.f, db::prefs::cloudSyncLastGcAtMs, QString::number(ms)); }
    std::optional<qint64> lastGc()
    {
        const std::optional<QString> text = preference(device.f, db::prefs::cloudSyncLastGcAtMs);
        return text ? std::optional<qint64>(text->toLongLong()) : std::nullopt;
    }

    SyncPeerFolder folder;
    SyncPeerDevice device;
    std::shared_ptr<sync::CloudBackupStore> store;
};

using SyncStoreMaintenanceTest = SyncStoreTest;
using ApacheMaintenanceTest = SyncStoreTest;

TEST_P(SyncStoreMaintenanceTest, TheFirstMaintenanceStoresTheServersTimeAndRunsOncePerDay)
{
    SyncPeerDevice a(folder);
    if (GetParam() != SyncPeerKind::s3) // (S3 signs with the local clock)
        a.f.clockMs = 1709593689000;
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    const std::optional<QString> first = preference(a.f, db::prefs::cloudSyncLastGcAtMs);
    ASSERT_TRUE(first);
    // Today by the server's clock, not the device's 2024.
    EXPECT_LT(std::abs(first->toLongLong() - QDateTime::currentMSecsSinceEpoch()), 10 * 60000LL);
    a.f.saveRecord(300);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    EXPECT_EQ(preference(a.f, db::prefs::cloudSyncLastGcAtMs), first);
}

TEST_P(SyncStoreMaintenanceTest, ThePendingDocumentIsWrittenIfMatchWhereReliableAndARefusalIsIgnored)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "412" : "accepted");
        // Without a reliable ETag the write is unconditional: nothing refuses it.
        if (refused && !folder.reliableEtags())
            continue;
        Maintenance m(GetParam());
        m.folder.put(revisionPath(1), "x");
        m.folder.put(sync::kSyncHeadPath, headAt(1).toIndentedJsonBytes());
        m.folder.put(objectPath('d'), "x"); // unreferenced: becomes pending
        const qint64 since = Maintenance::now() - kDay;
        m.folder.put(sync::kSyncGcPendingPath, sync::buildGcPendingDocument(since, {}));
        m.lastGcAt(Maintenance::now() - 2 * kDay);
        m.folder.resetProxy();
        if (refused)
            m.folder.setRules(QStringLiteral(
                R"([{"method":"PUT","path_suffix":"gc_pending.json","action":"respond","status":412}])"));
        m.maintain(headAt(1));
        m.folder.setRules(QStringLiteral("[]"));
        std::vector<SyncSeenRequest> writes;
        for (const SyncSeenRequest& r : m.folder.requests()) {
            // (WebDAV's unconditional writes go to a ".tmp" name first.)
            if (r.method == QLatin1String("PUT") && r.relative.startsWith(sync::kSyncGcPendingPath))
                writes.push_back(r);
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes.front().ifMatch.isEmpty(), !m.folder.reliableEtags()) << writes.front().ifMatch.toStdString();
        const sync::GcPendingEntries pending = sync::parseGcPendingDocument(*m.folder.get(sync::kSyncGcPendingPath));
        EXPECT_EQ(pending.contains(objectOf('d')), !refused);
        // Neither outcome is a failure: the day's maintenance is done.
        ASSERT_TRUE(m.lastGc());
        EXPECT_GT(*m.lastGc(), Maintenance::now() - kHour);
        EXPECT_TRUE(m.folder.get(objectPath('d')));
    }
}

TEST_P(ApacheMaintenanceTest, PruningThenTheSweepGoByTheListingsTimes)
{
    Maintenance m(GetParam());
    const qint64 now = Maintenance::now();
    m.folder.put(revisionPath(10), "x");
    for (qint64 r = 1; r <= 10; ++r)
        m.writeAged(revisionPath(r), now - kDay);
    m.writeAged(revisionPath(11), now - 3 * kHour);
    m.writeAged(revisionPath(12), now - 150 * 60000LL);
    m.writeAged(sync::kSyncRevisionsDir + QStringLiteral("/notes.txt"), now - 3 * kDay);
    m.writeAged(QStringLiteral("old.tmp"), now - 25 * kHour);
    m.writeAged(QStringLiteral("young.tmp"), now - 23 * kHour);
    m.folder.put(sync::kSyncHeadPath, headAt(10).toIndentedJsonBytes());

    test::await(m.device.f.service->syncEngine().pruneSupersededRemoteRevisionsBestEffort(
        10, revisionPath(9), revisionPath(10), m.store.get()));
    QSet<QString> expected{QStringLiteral("notes.txt")};
    for (qint64 r = 6; r <= 12; ++r)
        expected.insert(revisionName(r));
    EXPECT_EQ(m.folder.list(sync::kSyncRevisionsDir), expected);

    m.lastGcAt(now - 2 * kDay);
    m.maintain(headAt(10));
    expected.remove(revisionName(11));
    expected.remove(revisionName(12));
    EXPECT_EQ(m.folder.list(sync::kSyncRevisionsDir), expected);
    // (Listings leave ".tmp" names out: the disk shows them.)
    EXPECT_FALSE(m.onDisk(QStringLiteral("old.tmp")));
    EXPECT_TRUE(m.onDisk(QStringLiteral("young.tmp")));
}

TEST_P(ApacheMaintenanceTest, ImageObjectsGoOnlyPastTheirGraceAndTheRetainedRevisions)
{
    Maintenance m(GetParam());
    const qint64 now = Maintenance::now();
    m.folder.put(revisionPath(10), "x");
    m.folder.put(objectPath('c'), "x");
    for (qint64 r = 6; r <= 10; ++r)
        m.writeAged(revisionPath(r), now - kDay);
    m.writeAged(objectPath('6'), now - 40 * kDay); // pending at 6: retained
    m.writeAged(objectPath('5'), now - 40 * kDay); // pending at 5: goes
    m.writeAged(objectPath('a'), now - 3 * kHour); // pending 31 days, modified 3 h ago
    m.writeAged(objectPath('c'), now - 40 * kDay); // named by the re-read head
    const sync::CloudSyncHead head = headAt(10, {objectOf('c')});
    m.folder.put(sync::kSyncHeadPath, head.toIndentedJsonBytes());
    const qint64 since = now - 40 * kDay;
    m.folder.put(sync::kSyncGcPendingPath,
                 sync::buildGcPendingDocument(since,
                                              {{objectOf('6'), {since, 6}},
                                               {objectOf('5'), {since, 5}},
                                               {objectOf('a'), {now - 31 * kDay, 2}},
                                               {objectOf('c'), {since, 2}}}));
    m.lastGcAt(now - 2 * kDay);
    // The maintenance is handed an older head; it re-reads the current one.
    m.maintain(headAt(10));
    EXPECT_EQ(m.folder.list(sync::kSyncAttachmentsDir), (QSet<QString>{objectOf('6'), objectOf('a'), objectOf('c')}));
    const sync::GcPendingEntries pending = sync::parseGcPendingDocument(*m.folder.get(sync::kSyncGcPendingPath));
    EXPECT_TRUE(pending.contains(objectOf('6')));
    EXPECT_TRUE(pending.contains(objectOf('a')));
    EXPECT_FALSE(pending.contains(objectOf('c')));
    EXPECT_FALSE(pending.contains(objectOf('5')));

    // A damaged entry stops the next maintenance before any deletion.
    m.writeAged(objectPath('e'), now - 40 * kDay);
    m.folder.put(sync::kSyncGcPendingPath,
                 R"({"entries":{")" + objectOf('e').toUtf8()
                     + R"(":{"unreferencedSinceMs":1,"unreferencedAtRevision":0}}})");
    const qint64 before = now - 2 * kDay;
    m.lastGcAt(before);
    m.maintain(head);
    EXPECT_TRUE(m.folder.list(sync::kSyncAttachmentsDir).contains(objectOf('e')));
    EXPECT_EQ(m.lastGc(), before);
}

INSTANTIATE_TEST_SUITE_P(Stores, SyncStoreMaintenanceTest,
                         ::testing::Values(SyncPeerKind::apacheDefaultEtags, SyncPeerKind::apacheDigestEtags,
                                           SyncPeerKind::s3),
                         syncPeerName);
INSTANTIATE_TEST_SUITE_P(Apache, ApacheMaintenanceTest,
                         ::testing::Values(SyncPeerKind::apacheDefaultEtags, SyncPeerKind::apacheDigestEtags),
                         syncPeerName);

} // namespace
} // namespace zm::test
