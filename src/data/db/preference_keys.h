// The keys of the preferences table (zm_preference), declared once. Every
// read and write of a preference names one of these: the access functions of
// preferences.h take a PreferenceKey, and a key can only be made here (or,
// for the table's own tests and benchmarks, by PreferenceKey::unregistered).
//
// Adding a preference: one line in ZM_PREFERENCE_KEYS (a fixed key) or
// ZM_PREFERENCE_KEY_FAMILIES (a prefix followed by an id), with a comment
// naming the value and its owner. The key's text is stored in users' files:
// never change it.
#pragma once

#include <QString>

#include <vector>

namespace zm::db {

// X(member, "key") for each fixed key.
#define ZM_PREFERENCE_KEYS(X)                                                                                     \
    /* Decimal id of the book on screen; seeded "1" (ledger, catalog). */                                         \
    X(currentBookId, "current_book_id")                                                                           \
    /* The application settings document, AppSettings (settings). */                                              \
    X(appSettings, "app_settings")                                                                                \
    /* The record-entry preference document, DiyToolbarConfig (settings). */                                      \
    X(entryPreferences, "record_diy_toolbar")                                                                     \
    /* The PIN lock's configuration document, AppLockConfig: salt and key, never the PIN (settings). */           \
    X(appLockConfig, "app_lock_config")                                                                           \
    /* The account list's display document, AssetListDisplayPrefs (account). */                                   \
    X(assetListDisplay, "asset_list_display_prefs")                                                               \
    /* The online exchange-rate settings document, OnlineRateSettings (catalog). */                               \
    X(onlineRateSettings, "online_rate_settings")                                                                 \
    /* The asset trend's span: "0" one year (also when missing), "1" all time (report). */                        \
    X(assetTrendMode, "asset_trend_mode")                                                                         \
    /* The due-reminder switches, DueReminderSettings (reminder). */                                              \
    X(dueReminderSettings, "due_reminder_settings")                                                               \
    /* Epoch ms (decimal) of the last unforced periodic catch-up; the throttle (periodic). */                     \
    X(periodicLastCheck, "periodic_last_check_ms")                                                                \
    /* The cloud sync settings document, CloudSyncSettings (backup, sync). */                                     \
    X(cloudSyncSettings, "cloud_sync_settings")                                                                   \
    /* The WebDAV configuration document, WebDavConfig; its password by reference (backup). */                    \
    X(backupWebDavConfig, "backup_webdav_config")                                                                 \
    /* The S3 configuration document, S3Config; its secret by reference (backup). */                              \
    X(backupS3Config, "backup_s3_config")                                                                         \
    /* The local sync cursor, LocalSyncCursor (sync). */                                                          \
    X(cloudSyncCursor, "cloud_sync_cursor")                                                                       \
    /* Attachments a restore could not fetch yet, by archive path (sync). */                                      \
    /* The image directories of a committed restore whose swap has not ended, JSON (backup). */                   \
    X(restorePendingAttachmentSwap, "restore_pending_attachment_swap")                                            \
    X(cloudSyncPendingRemoteAttManifest, "cloud_sync_pending_remote_att_manifest")                                \
    /* The pictures an import or a batch undo may leave unnamed until it settles, JSON [{op, names}] (import). */ \
    X(importPendingPictures, "import_pending_pictures")                                                           \
    /* Epoch ms (decimal) of the start of the last completed scheduled automatic sync (sync). */                  \
    X(cloudSyncLastScheduleCheckAtMs, "cloud_sync_last_schedule_check_at_ms")                                     \
    /* Calibrated epoch ms (decimal) of the last completed remote maintenance (sync). */                          \
    X(cloudSyncLastGcAtMs, "cloud_sync_last_gc_at_ms")                                                            \
    /* Epoch ms (decimal) of the last cloud, dialog-saved or sync backup (backup). */                             \
    X(backupLastAtMs, "backup_last_at_ms")                                                                        \
    /* The data digest that backup held (backup). */                                                              \
    X(backupLastDataSha256, "backup_last_data_sha256")                                                            \
    /* The cloud archives this device's sync wrote after a push or merge, a JSON array of names (backup). */      \
    X(cloudSyncArchiveNames, "cloud_sync_archive_names")                                                          \
    /* Epoch ms (decimal) of the last local backup, manual or automatic (backup). */                              \
    X(localAutoBackupLastAtMs, "local_auto_backup_last_at_ms")                                                    \
    /* The data digest that local backup held (backup). */                                                        \
    X(localAutoBackupLastSha256, "local_auto_backup_last_sha256")                                                 \
    /* The bound external backup directory, ExternalBackupDirBinding JSON (backup). */                            \
    X(backupExternalDirBinding, "backup_external_dir_binding")                                                    \
    /* "true" when the bound directory was found unusable, else "false" (backup). */                              \
    X(backupExternalDirNeedsRebind, "backup_external_dir_needs_rebind")                                           \
    /* The local automatic backup policy, LocalAutoBackupPolicy JSON (backup). */                                 \
    X(localAutoBackupPolicy, "local_auto_backup_policy")                                                          \
    /* The recently captured automatic bills; dropped by a restore (auto bill). */                                \
    X(autoBillRecentCaptures, "auto_bill_recent_captures")                                                        \
    /* The capture settings document, AutoBillSettings with its "customRegexRules" (auto bill). */                \
    X(autoBillSettings, "auto_bill_settings")                                                                     \
    /* The AI bill reader's document, AiBillParserConfig; key and headers by reference (auto bill). */            \
    X(aiBillParserConfig, "ai_bill_parser_config")                                                                \
    /* The image-recognition settings, OcrEndpointConfig; key and headers by reference (recognition). */          \
    X(ocrProviderConfig, "ocr_provider_config")                                                                   \
    /* The speech-recognition settings, SpeechEngineConfig; key and headers by reference (recognition). */        \
    X(speechEngineConfig, "speech_engine_config")                                                                 \
    /* The agent server's document, McpServerConfig; its token by reference (mcp). */                             \
    X(mcpServerConfig, "mcp_server_config")

// X(member, "prefix") for each family of keys: the prefix, then a decimal id.
#define ZM_PREFERENCE_KEY_FAMILIES(X)                                                       \
    /* A book's budget mode, "budget_mode_<book id>": "1" yearly, else monthly (budget). */ \
    X(budgetMode, "budget_mode_")

// The name of one row of the preferences table.
class PreferenceKey {
public:
    // A key outside the registry. Only the preferences table's own tests and
    // benchmarks use it; application code names a registered key.
    static PreferenceKey unregistered(QString name) { return PreferenceKey(std::move(name)); }

    const QString& name() const { return m_name; }
    bool operator==(const PreferenceKey& other) const = default;

private:
    explicit PreferenceKey(QString name) : m_name(std::move(name)) {}
    friend class PreferenceKeyFamily;
    friend struct PreferenceRegistry;

    QString m_name;
};

// Keys made of a fixed prefix and an id.
class PreferenceKeyFamily {
public:
    const QString& prefix() const { return m_prefix; }
    // The prefix followed by the decimal id ("budget_mode_7").
    PreferenceKey of(qint64 id) const { return PreferenceKey(m_prefix + QString::number(id)); }

private:
    explicit PreferenceKeyFamily(QString prefix) : m_prefix(std::move(prefix)) {}
    friend struct PreferenceRegistry;

    QString m_prefix;
};

// Makes the registry's entries; nothing else constructs a registered key.
struct PreferenceRegistry {
    static PreferenceKey key(QString name) { return PreferenceKey(std::move(name)); }
    static PreferenceKeyFamily family(QString prefix) { return PreferenceKeyFamily(std::move(prefix)); }
};

// The registered keys, one constant per entry: db::prefs::appSettings, …
namespace prefs {
#define ZM_PREFERENCE_KEY_CONSTANT(member, text) \
    inline const PreferenceKey member = PreferenceRegistry::key(QStringLiteral(text));
#define ZM_PREFERENCE_FAMILY_CONSTANT(member, text) \
    inline const PreferenceKeyFamily member = PreferenceRegistry::family(QStringLiteral(text));
ZM_PREFERENCE_KEYS(ZM_PREFERENCE_KEY_CONSTANT)
ZM_PREFERENCE_KEY_FAMILIES(ZM_PREFERENCE_FAMILY_CONSTANT)
#undef ZM_PREFERENCE_KEY_CONSTANT
#undef ZM_PREFERENCE_FAMILY_CONSTANT
} // namespace prefs

// Every fixed key, in declaration order.
inline std::vector<PreferenceKey> registeredPreferenceKeys()
{
#define ZM_PREFERENCE_KEY_ITEM(member, text) prefs::member,
    return {ZM_PREFERENCE_KEYS(ZM_PREFERENCE_KEY_ITEM)};
#undef ZM_PREFERENCE_KEY_ITEM
}

// Every family, in declaration order.
inline std::vector<PreferenceKeyFamily> registeredPreferenceKeyFamilies()
{
#define ZM_PREFERENCE_FAMILY_ITEM(member, text) prefs::member,
    return {ZM_PREFERENCE_KEY_FAMILIES(ZM_PREFERENCE_FAMILY_ITEM)};
#undef ZM_PREFERENCE_FAMILY_ITEM
}

} // namespace zm::db
