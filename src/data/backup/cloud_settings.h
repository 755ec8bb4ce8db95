// CloudSettings: the backup and sync settings of one open database (namespace zm::backup), owned by
// ZorvelBackupService and handed out by it. It owns the cloud sync settings document ("cloud_sync_settings": the
// backend, the triggers, the quick entries, the device id and name), the WebDAV and S3 configuration documents with
// their secrets in the credential store (a document names only the reference; a clear-text secret an older version
// left is moved there at the first read), the cloud keep count, automatic backup and attachment flags written into
// both documents, the local automatic-backup policy ("local_auto_backup_policy"), and the cached WebDAV and S3
// targets built from the store factories. Each save is one named preference write in one write unit (its callers
// give no command id; docs/architecture.md lists them among the writes outside the journal); a configuration save
// also redacts older journal rows that held a secret. A saved or cleared store configuration drops the cached
// targets and calls the store-changed callback (the service's manual reset). Validation failures are Failure values
// with the texts below; storage and credential-store failures pass as their Failure.
#pragma once

#include "data/sync/sync_frame.h"
#include "data/db/database.h"
#include "data/sync/cloud_store.h"
#include "platform/credential_store.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/local_auto_backup_policy.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/webdav_config.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zm::backup {

class CloudSettings {
public:
    // Stores the inputs; `onStoreChanged` runs after every saved or cleared
    // store configuration.
    CloudSettings(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<platform::CredentialStore> credentialStore,
                  net::HttpClientFactory httpClientFactory, std::function<void()> onStoreChanged);
    CloudSettings(const CloudSettings&) = delete;
    CloudSettings& operator=(const CloudSettings&) = delete;

    // ---- stores, credentials and the device identity ----

    // The store factories (the WebDAV and S3 targets and their connection
    // tests).
    void setCloudStoreFactories(sync::CloudStoreFactories factories) { m_storeFactories = std::move(factories); }
    const std::shared_ptr<platform::CredentialStore>& credentialStore() const { return m_credentialStore; }

    // This object's device id until a settings document is written: made on
    // first use, then the same for the object's life.
    QString fallbackDeviceId();
    // defaultSyncDeviceNameForPlatform(id, "Linux").
    static QString fallbackDeviceNameFor(const QString& deviceId);

    // The settings in effect (resolveEffectiveCloudSyncSettings over the
    // stored document and whether WebDAV is configured). Storage errors
    // surface as their Failure.
    QCoro::Task<sync::CloudSyncSettings> getCloudSyncSettings();
    // The settings in effect with the configuration of the backend they
    // select, from one read of the three rows (what getCloudSyncSettings and
    // getWebDavConfig or getS3Config would give one after the other; the S3
    // configuration only where S3 is selected). Storage errors surface as
    // their Failure.
    using CloudSyncSelection = sync::CloudSyncSelection;
    QCoro::Task<sync::CloudSyncSelection> getCloudSyncSelection();
    // The effective settings now and after every write of the two rows;
    // equal results are delivered too.
    std::unique_ptr<db::Subscription> watchCloudSyncSettings(std::function<void(sync::CloudSyncSettings)> onSettings,
                                                             std::function<void(std::exception_ptr)> onError = {});
    // Stores the document with a blank id or name replaced by the fallback.
    QCoro::Task<> saveCloudSyncSettings(sync::CloudSyncSettings settings);
    // The six trigger arguments, all optional.
    struct TriggerChange {
        std::optional<qint64> idleMinutes = std::nullopt;
        std::optional<qint64> scheduleIntervalMinutes = std::nullopt;
        std::optional<bool> syncOnExit = std::nullopt;
        std::optional<bool> syncOnIdle = std::nullopt;
        std::optional<bool> syncOnSchedule = std::nullopt;
        std::optional<bool> syncOnStartup = std::nullopt;
    };
    // The new settings; switching a trigger on needs a configured backend
    // (ensureCloudBackendConfigured's failure, nothing saved).
    QCoro::Task<sync::CloudSyncSettings> updateCloudSyncTriggers(TriggerChange change);
    // The new settings; a trimmed name of 1 to 40 code points, else
    // validation "设备标识名称须为 1–40 个字符".
    QCoro::Task<sync::CloudSyncSettings> updateSyncDeviceName(QString name);
    // A none argument keeps the flag.
    QCoro::Task<> updateQuickEntryVisibility(std::optional<bool> showHomeQuickEntry,
                                             std::optional<bool> showMeQuickEntry);
    // Chooses the backend explicitly; none switches every trigger off.
    QCoro::Task<> setCloudBackend(sync::CloudBackendType backend);
    // Fails with validation when the backend cannot sync: none, or a store
    // whose configuration is incomplete.
    QCoro::Task<> ensureCloudBackendConfigured(sync::CloudBackendType backend);

    // ---- the WebDAV configuration and target ----

    // The stored configuration with its password from the credential store;
    // a document that still holds "password" has it moved there and is
    // rewritten with "password_ref".
    QCoro::Task<sync::WebDavConfig> getWebDavConfig();
    // The configuration now and after every write of its row.
    std::unique_ptr<db::Subscription> watchWebDavConfig(std::function<void(sync::WebDavConfig)> onConfig,
                                                        std::function<void(std::exception_ptr)> onError = {});
    // Validates and stores the configuration (the password in the credential
    // store first: when that fails nothing is written); a configured save
    // selects WebDAV where the backend was implicitly none. Drops the target
    // cache and publishes the manual reset.
    QCoro::Task<> saveWebDavConfig(sync::WebDavConfig config);
    // Resets the document (keep count and attachment flag kept), removes the
    // password and switches automatic sync off where WebDAV was selected.
    QCoro::Task<> clearWebDavConfig();
    // Checks the configuration against the server with a fresh client:
    // directory chain, probe written and deleted.
    QCoro::Task<> testWebDavConnection(sync::WebDavConfig config);
    // The target of the stored configuration, the cached one while the
    // configuration is unchanged in every field.
    QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> getWebDavTarget();
    // The target of a configuration already read (the cached one while it is
    // unchanged in every field); fails with unsupportedCapability without a
    // WebDAV factory.
    std::shared_ptr<sync::CloudBackupStore> webDavTargetFor(const sync::WebDavConfig& config);

    // ---- the S3 configuration and target ----

    // The stored configuration with its secret from the credential store; a
    // document that still holds "secret_access_key" has it moved there and
    // is rewritten with "secret_access_key_ref".
    QCoro::Task<sync::S3Config> getS3Config();
    // The configuration now and after every write of its row.
    std::unique_ptr<db::Subscription> watchS3Config(std::function<void(sync::S3Config)> onConfig,
                                                    std::function<void(std::exception_ptr)> onError = {});
    // Validates and stores the configuration (the secret in the credential
    // store first: when that fails nothing is written); a configured save
    // selects S3 explicitly where the effective backend was none. Fails with
    // validation "请完整填写有效的 S3 Endpoint、Bucket、Access Key ID 与 Secret
    // Access Key", the prefix rule's failures or "备份保留份数须在 1–200 之间".
    // Drops the target cache and publishes the manual reset.
    QCoro::Task<> saveS3Config(sync::S3Config config);
    // Resets the document (keep count, attachment flag and path style kept),
    // removes the secret and switches automatic sync off where S3 is
    // selected. Nothing in the bucket is touched.
    QCoro::Task<> clearS3Config();
    // Writes, reads back and deletes a probe with a fresh target for the
    // given (possibly unsaved) configuration; the cache is not touched.
    QCoro::Task<> testS3Connection(sync::S3Config config);
    // The target of the stored configuration, the cached one while the
    // configuration's canonical form is unchanged.
    QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> getS3Target();
    // The target of a configuration already read (the cached one while its
    // canonical form is unchanged); fails with unsupportedCapability without
    // an S3 factory.
    std::shared_ptr<sync::CloudBackupStore> s3TargetFor(const sync::S3Config& config);

    // ---- cloud backup options ----

    // Writes the count into both configurations; validation
    // "保留份数须至少为 1 份" below 1.
    QCoro::Task<> setCloudBackupKeepCount(qint64 keepCount);
    // Switches the selected store's automatic backup (S3 for the S3
    // backend, else WebDAV); switching on needs it configured (validation
    // "请先配置 S3 对象存储再开启自动云备份" / "请先配置 WebDAV 服务器再开启自动云备份").
    QCoro::Task<> setAutoBackupEnabled(bool enabled);
    // Writes the flag into both configurations.
    QCoro::Task<> setIncludeAttachments(bool include);

    // ---- the local automatic-backup policy ----

    // The stored local policy, resolved (defaults for anything unreadable).
    QCoro::Task<sync::LocalAutoBackupPolicy> getLocalAutoBackupPolicy();
    // The policy now and after every change of its row.
    std::unique_ptr<db::Subscription>
    watchLocalAutoBackupPolicy(std::function<void(sync::LocalAutoBackupPolicy)> onPolicy,
                               std::function<void(std::exception_ptr)> onError = {});
    // Stores the policy; validation "本地备份保留份数须在 1–200 之间" for a
    // keep count outside 1–200 (the policy clamps, so only a policy built
    // outside its rules can fail).
    QCoro::Task<> saveLocalAutoBackupPolicy(sync::LocalAutoBackupPolicy policy);

    // Force-closes the remote sessions of the cached WebDAV and S3 targets
    // for good: their requests in flight fail, and so does every request the
    // work holding them makes later (a sync that tries again); later work
    // gets new targets. Never fails.
    void abortActiveRemoteSessions();
    // Aborts as abortActiveRemoteSessions does and keeps every target made
    // later closed too, for the rest of the process: once the exit began, a
    // sync that was still reading its settings when the sessions were closed
    // fails at its first request instead of waiting on a server. Never fails.
    void closeRemoteSessionsForExit();

private:
    // Closes `target`'s sessions when the exit closed the remote sessions.
    void closeIfExiting(const std::shared_ptr<sync::CloudBackupStore>& target);
    void dropCloudTargets();
    // Writes a configuration document whose secret was stored first under
    // `newReference`; see cloud_settings.cpp.
    QCoro::Task<> commitConfigDocument(std::function<void(db::Connection&)> write, QString newReference,
                                       QString keptReference);

    std::shared_ptr<db::AppDatabase> m_database;
    std::shared_ptr<platform::CredentialStore> m_credentialStore;
    net::HttpClientFactory m_httpClientFactory;
    std::function<void()> m_onStoreChanged;
    sync::CloudStoreFactories m_storeFactories;
    QString m_fallbackDeviceId;
    bool m_closedForExit = false;
    std::shared_ptr<sync::CloudBackupStore> m_webDavTarget;
    std::optional<sync::WebDavConfig> m_webDavTargetConfig;
    std::shared_ptr<sync::CloudBackupStore> m_s3Target;
    QString m_s3TargetCanonical; // in memory only: it holds the secret
};

} // namespace zm::backup
