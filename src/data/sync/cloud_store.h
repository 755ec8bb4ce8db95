// The remote folder as the sync engine and the cloud backups see it (namespace zm::sync): a flat store of byte objects
// under one root (CloudSyncObjectStore), the extension that concurrent use by several devices needs
// (CloudSyncObjectStoreHeadExtension, each operation with its default for a store that does not provide it; a session
// is the bound store runSession hands its body), and the archive operations of a cloud backup target. The in-memory
// store for tests is tests/support/in_memory_cloud_store.h; secrets live in the CredentialStore
// (platform/credential_store.h) under the reference the configuration keeps, password_ref; never in the database. The
// HTTP client factory the stores take is platform/net/http_client_factory.h.
//
// No HTTP here. Qt Network code lives in webdav/ and s3/ alone, which form the zm_net library: WebDavClient and
// WebDavBackupTarget, S3Client and S3BackupTarget. The backup service makes its stores only through the factories the
// assembly sets (setCloudStoreFactories with webDavStoreFactories() and addS3StoreFactories). The pure rules are in
// domain/sync/: paths and headers (cloud_sync_rules.h), the sync settings and device identity (cloud_sync_settings.h),
// the WebDAV and S3 configurations (webdav_config.h, s3_config.h), the tolerant PROPFIND parser with the archive-name
// rules (webdav_listing.h) and S3 addressing and Signature Version 4 (s3_signing.h). The application's CredentialStore
// is platform::KeyringCredentialStore (src/platform/secrets/, QtKeychain over the Secret Service, no clear-text
// fallback; linked by App only).
//
// Tests run against real peers on 127.0.0.1 (test_cloud, linking zm_net): the CTest fixture webdav_peers
// (tests/peers/webdav_peers.py: Apache with mod_dav in three flavours, our fault proxy in front of the first) and
// s3_peers (tests/peers/s3_peers.py: moto behind our verifying proxy s3_proxy.py, whose verifier
// peers_s3_proxy_selftest checks against AWS's published examples and botocore). They write the ports and keys to the
// build's peers/ (ZM_PEERS_DIR, ZM_S3_PEERS_DIR) and are stopped by their PIDs; tests scale the time-outs down
// (WebDavClient::timeouts(), ScopedS3Timeouts). platform_keyring runs the keyring store on a private D-Bus with
// gnome-keyring and once without a Secret Service (tests/platform/secrets/run_with_keyring.sh); every other test uses
// the in-memory store.
#pragma once

#include "data/sync/backup_target.h"
#include "domain/backup/backup_file_metadata.h"
#include "domain/backup/backup_names.h"
#include "domain/sync/cloud_sync_rules.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/webdav_config.h"
#include "platform/net/http_client_factory.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::sync {

inline const QString kOctetStream = QStringLiteral("application/octet-stream");
inline const QString kJsonContentType = QStringLiteral("application/json; charset=utf-8");

class CloudSyncObjectStoreHeadExtension;

// The base operations. Every asynchronous one fails only with Failure, and
// with validation before any request when the store is not configured or a
// path breaks validateCloudRelativeSegments.
class CloudSyncObjectStore {
public:
    virtual ~CloudSyncObjectStore() = default;

    // A stable identity of the remote target (kind, endpoint, root, user).
    virtual QString targetFingerprint() const = 0;
    // The object's bytes; a missing one fails with storageUnavailable (the
    // store's "…不存在：" + path).
    virtual QCoro::Task<QByteArray> getObject(QString path, TransferProgress onProgress = TransferProgress()) = 0;
    // The object's bytes, or none when it does not exist.
    virtual QCoro::Task<std::optional<QByteArray>> getObjectOrNull(QString path) = 0;
    // Creates or replaces the object (missing directories first); readers
    // never see a partial object.
    virtual QCoro::Task<> putObject(QString path, QByteArray bytes, QString contentType = kOctetStream,
                                    TransferProgress onProgress = TransferProgress()) = 0;
    // Deleting a missing object is no error.
    virtual QCoro::Task<> deleteObject(QString path) = 0;
    // The names of the objects directly in the directory ("" the root),
    // without names ending ".tmp" in any case; empty for a missing one.
    virtual QCoro::Task<QSet<QString>> listRelativeFileNames(QString directory) = 0;
    // Force-closes the connections of every running session and of every
    // session opened afterwards; their requests fail. The store is done with
    // (the exit's last word to the server). Never fails.
    virtual void abortActiveSessions() = 0;
};

// The extension. The defaults below are what a store that provides none of
// its own gives.
class CloudSyncObjectStoreHeadExtension : public CloudSyncObjectStore {
public:
    // The session body: it gets the store bound to the session, and hands
    // that store to every nested step, so all of them share one client.
    using SessionBody = std::function<QCoro::Task<>(CloudSyncObjectStoreHeadExtension&)>;

    // Runs the body with one HTTP client that every operation on the bound
    // store uses; a session run on a bound store runs the body directly in
    // it. The client is force-closed when the body ends. Default: the body
    // on this store. The body's failure passes unchanged.
    virtual QCoro::Task<> runSession(SessionBody body);
    // The typed form: the body's result.
    template <typename T>
    QCoro::Task<T> runSessionFor(std::function<QCoro::Task<T>(CloudSyncObjectStoreHeadExtension&)> body)
    {
        auto result = std::make_shared<std::optional<T>>();
        SessionBody erased = [body, result](CloudSyncObjectStoreHeadExtension& store) -> QCoro::Task<> {
            result->emplace(co_await body(store));
        };
        co_await runSession(std::move(erased));
        T out = std::move(**result);
        co_return out;
    }

    // Reads the object; a non-blank ifNoneMatch is sent trimmed and a 304
    // gives the not-modified shape. Never fails for a missing object.
    // Default: getObjectOrNull, no ETag.
    virtual QCoro::Task<ConditionalGetResult> getObjectConditional(QString path, QString ifNoneMatch = QString());
    // The metadata of an existing object, none for a missing one. Default:
    // the parent's listing; a listed name gives a head with both fields
    // absent.
    virtual QCoro::Task<std::optional<CloudSyncObjectHead>> headObject(QString path);
    // Writes JSON without progress; a non-blank expected ETag is sent as
    // If-Match straight to the final name, a failed precondition fails with
    // conflict. Gives the new ETag, none when the answer had none. Default:
    // putObject, none.
    virtual QCoro::Task<std::optional<QString>> putObjectReturningEtag(QString path, QByteArray bytes,
                                                                       QString expectedEtag = QString());
    // The objects directly in the directory with their times, ".tmp" names
    // kept, each once; empty for a missing directory. Default: none (this
    // store cannot list with metadata).
    virtual QCoro::Task<std::optional<std::vector<RemoteEntryMetadata>>>
    listRelativeEntriesWithMetadataOrNull(QString directory);
    // The server's clock from the latest parseable Date header. Default: none.
    virtual std::optional<qint64> lastServerTimeMs() const { return std::nullopt; }
};

// The archive operations of a cloud backup target: the backup targets'
// interface. Names pass the safe remote file-name rule before any request;
// writeBackup uploads, then prunes unless the name is a conflict archive's;
// a missing archive's read fails with storageUnavailable.
using CloudBackupArchives = BackupTarget;

// A cloud store that is also a backup target: what the service caches per
// stored configuration.
class CloudBackupStore : public CloudSyncObjectStoreHeadExtension, public CloudBackupArchives {};

using net::HttpClientFactory;
using Clock = std::function<qint64()>;

// How the backup service makes its stores; set by the layer that assembles
// the application (and by tests). An empty function means the store kind is
// not available in this build.
struct CloudStoreFactories {
    // A WebDAV target for the configuration.
    std::function<std::shared_ptr<CloudBackupStore>(const WebDavConfig&, HttpClientFactory, Clock)> webDavTarget;
    // The connection test of a configuration with a fresh client.
    std::function<QCoro::Task<>(WebDavConfig, HttpClientFactory, Clock)> testWebDavConnection;
    // An S3 target for the configuration.
    std::function<std::shared_ptr<CloudBackupStore>(const S3Config&, HttpClientFactory, Clock)> s3Target;
    // The S3 probe of a configuration with a fresh target.
    std::function<QCoro::Task<>(S3Config, HttpClientFactory, Clock)> testS3Connection;
};

} // namespace zm::sync
