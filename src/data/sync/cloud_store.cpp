/*
 * Builds the extended operations from the base ones, for a store without shared sessions, ETags or
 * metadata listings. An ability the store lacks shows as an empty optional, not as a failure.
 */
#include "data/sync/cloud_store.h"

namespace zm::sync {

QCoro::Task<> CloudSyncObjectStoreHeadExtension::runSession(SessionBody body) { co_await body(*this); }

QCoro::Task<ConditionalGetResult> CloudSyncObjectStoreHeadExtension::getObjectConditional(QString path, QString)
{
    std::optional<QByteArray> bytes = co_await getObjectOrNull(std::move(path));
    ConditionalGetResult result;
    result.bytes = std::move(bytes);
    co_return result;
}

QCoro::Task<std::optional<CloudSyncObjectHead>> CloudSyncObjectStoreHeadExtension::headObject(QString path)
{
    // For "sync/a.json" the parent is "sync" and the name looked up is "a.json"; a single segment
    // gives the parent "", the root.
    const QStringList segments = validateCloudRelativeSegments(path);
    const QString parent = segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
    const QSet<QString> names = co_await listRelativeFileNames(parent);
    if (names.contains(segments.last()))
        co_return CloudSyncObjectHead{};
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CloudSyncObjectStoreHeadExtension::putObjectReturningEtag(QString path,
                                                                                              QByteArray bytes, QString)
{
    // The expected ETag is dropped here, so this write replaces the object whatever its current
    // version.
    co_await putObject(std::move(path), std::move(bytes), kJsonContentType);
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::vector<RemoteEntryMetadata>>>
CloudSyncObjectStoreHeadExtension::listRelativeEntriesWithMetadataOrNull(QString)
{
    co_return std::nullopt;
}

} // namespace zm::sync
