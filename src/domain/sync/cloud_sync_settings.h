// The cloud sync settings document ("cloud_sync_settings"): which store is
// in use, the automatic triggers and their minutes, the archive and
// quick-entry flags, and who this device is. Read leniently (anything
// unreadable gives the defaults), minutes clamped on every path. Pure.
#pragma once

#include "core/json_text.h"

#include <QString>

#include <optional>

namespace zm::sync {

enum class CloudBackendType { none, webdav, s3 };

// "none", "webdav", "s3".
QString cloudBackendWire(CloudBackendType backend);
// "webdav" and "s3" as such; anything else (none included) is none.
CloudBackendType cloudBackendFromWire(const std::optional<QString>& wire);

// The platform name of this host in default device names.
inline const QString kSyncPlatformName = QStringLiteral("Linux");
// The name written when a device name is blank.
inline const QString kLegacyDefaultDeviceName = QStringLiteral("Brisaleth本机");

inline constexpr qint64 kMinIdleMinutes = 1;
inline constexpr qint64 kMaxIdleMinutes = 1440;
inline constexpr qint64 kMinScheduleMinutes = 5;
inline constexpr qint64 kMaxScheduleMinutes = 10080;

// Optional replacements of CloudSyncSettings::copyWith; an absent one keeps
// the current value.
struct CloudSyncSettingsChange {
    std::optional<bool> autoSyncEnabled = std::nullopt;
    std::optional<CloudBackendType> backend = std::nullopt;
    std::optional<QString> deviceId = std::nullopt;
    std::optional<QString> deviceName = std::nullopt;
    std::optional<bool> explicitBackend = std::nullopt;
    std::optional<qint64> idleMinutes = std::nullopt;
    std::optional<qint64> scheduleIntervalMinutes = std::nullopt;
    std::optional<bool> showHomeQuickEntry = std::nullopt;
    std::optional<bool> showMeQuickEntry = std::nullopt;
    std::optional<bool> syncOnExit = std::nullopt;
    std::optional<bool> syncOnIdle = std::nullopt;
    std::optional<bool> syncOnSchedule = std::nullopt;
    std::optional<bool> syncOnStartup = std::nullopt;
};

class CloudSyncSettings {
public:
    // The defaults with the given identity.
    CloudSyncSettings(QString deviceId, QString deviceName);

    CloudBackendType backend() const { return m_backend; }
    bool explicitBackend() const { return m_explicitBackend; }
    bool syncOnStartup() const { return m_syncOnStartup; }
    bool syncOnExit() const { return m_syncOnExit; }
    bool syncOnIdle() const { return m_syncOnIdle; }
    qint64 idleMinutes() const { return m_idleMinutes; }
    bool syncOnSchedule() const { return m_syncOnSchedule; }
    qint64 scheduleIntervalMinutes() const { return m_scheduleIntervalMinutes; }
    bool archiveBackupAfterSync() const { return m_archiveBackupAfterSync; }
    bool showHomeQuickEntry() const { return m_showHomeQuickEntry; }
    bool showMeQuickEntry() const { return m_showMeQuickEntry; }
    const QString& deviceId() const { return m_deviceId; }
    const QString& deviceName() const { return m_deviceName; }
    // Whether any of the four triggers is on.
    bool autoSyncEnabled() const { return m_syncOnStartup || m_syncOnExit || m_syncOnIdle || m_syncOnSchedule; }

    // The copy with the changes: the four triggers first, then
    // autoSyncEnabled (false: all four off; true with none on: start-up and
    // exit on); minutes clamped; archiveBackupAfterSync kept.
    CloudSyncSettings copyWith(const CloudSyncSettingsChange& change) const;

    // The document, members in the stored order; a blank device name is
    // written kLegacyDefaultDeviceName.
    Json toJson() const;
    // The settings of a JSON object (see the rules in the .cpp). Fails with
    // validation when a boolean or string key holds another JSON type.
    static CloudSyncSettings fromJson(const Json& object, const QString& fallbackDeviceId,
                                      const QString& fallbackDeviceName);

    bool operator==(const CloudSyncSettings&) const = default;

private:
    void clampMinutes();

    CloudBackendType m_backend = CloudBackendType::none;
    bool m_explicitBackend = false;
    bool m_syncOnStartup = false;
    bool m_syncOnExit = false;
    bool m_syncOnIdle = false;
    qint64 m_idleMinutes = 3;
    bool m_syncOnSchedule = false;
    qint64 m_scheduleIntervalMinutes = 60;
    bool m_archiveBackupAfterSync = true;
    bool m_showHomeQuickEntry = false;
    bool m_showMeQuickEntry = false;
    QString m_deviceId;
    QString m_deviceName;
};

// The settings in effect: the defaults (backend webdav when WebDAV is
// configured) for a missing or unreadable text; otherwise the document with
// a legacy device name upgraded and an implicit none turned into webdav when
// WebDAV is configured. Never fails.
CloudSyncSettings resolveEffectiveCloudSyncSettings(const QString& fallbackDeviceId, const QString& fallbackDeviceName,
                                                    bool webDavConfigured, const std::optional<QString>& storedText);

// A fresh version-4 UUID text from the system's secure random source.
QString generateSyncDeviceId();
// The id lower-cased with everything outside a–z and 0–9 removed, at most 8
// characters; "device00" when nothing is left.
QString shortDeviceId(const QString& deviceId);
// Platform name (or "Device" when blank) + " (" + first 4 characters of the
// short id + ")".
QString defaultSyncDeviceNameForPlatform(const QString& deviceId, const QString& platformName);
// True for a blank name or kLegacyDefaultDeviceName.
bool isLegacyDefaultSyncDeviceName(const QString& name);

} // namespace zm::sync
