/*
 * Reads, changes and writes the cloud sync settings, and makes the device ids and names they
 * carry. Stored text passes from resolveEffectiveCloudSyncSettings through fromJson, which fails
 * on members of a wrong type; the resolver catches that and falls back to defaults, then repairs
 * the device name and the backend. Both fromJson and copyWith end by clamping the minutes, so
 * their results stay within the limits.
 */
#include "domain/sync/cloud_sync_settings.h"

#include "core/failure.h"

#include <QRandomGenerator>

#include <algorithm>

namespace zm::sync {
namespace {

// The boolean at `key`: null or absent give `otherwise`; another type fails.
bool boolMember(const Json& object, const char* key, bool otherwise)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return otherwise;
    if (!it->is_boolean())
        throwValidation(QStringLiteral("同步设置格式无效"));
    return it->get<bool>();
}

// The trimmed string at `key`: null or absent give ""; another type fails.
QString stringMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throwValidation(QStringLiteral("同步设置格式无效"));
    return jsontext::stringOf(*it).trimmed();
}

// The integer at `key`, or `otherwise` for anything else.
qint64 integerMember(const Json& object, const char* key, qint64 otherwise)
{
    // Unlike the two readers above, a wrong type is no failure here: a text or a fraction such as
    // 5.5 gives the default.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return otherwise;
    // An unsigned value above INT64_MAX would turn negative in the cast. Capped, it stays large
    // and clampMinutes brings it to the upper limit rather than the lower.
    if (it->is_number_unsigned())
        return static_cast<qint64>(std::min<quint64>(it->get<quint64>(), quint64(INT64_MAX)));
    return it->get<qint64>();
}

} // namespace

QString cloudBackendWire(CloudBackendType backend)
{
    switch (backend) {
    case CloudBackendType::webdav: return QStringLiteral("webdav");
    case CloudBackendType::s3: return QStringLiteral("s3");
    case CloudBackendType::none: break;
    }
    return QStringLiteral("none");
}

CloudBackendType cloudBackendFromWire(const std::optional<QString>& wire)
{
    // The match is exact in letter case, so "S3" or an unknown word reads as none instead of
    // failing.
    if (wire == QStringLiteral("webdav"))
        return CloudBackendType::webdav;
    if (wire == QStringLiteral("s3"))
        return CloudBackendType::s3;
    return CloudBackendType::none;
}

CloudSyncSettings::CloudSyncSettings(QString deviceId, QString deviceName)
    : m_deviceId(std::move(deviceId)), m_deviceName(std::move(deviceName))
{}

void CloudSyncSettings::clampMinutes()
{
    m_idleMinutes = std::clamp(m_idleMinutes, kMinIdleMinutes, kMaxIdleMinutes);
    m_scheduleIntervalMinutes = std::clamp(m_scheduleIntervalMinutes, kMinScheduleMinutes, kMaxScheduleMinutes);
}

CloudSyncSettings CloudSyncSettings::copyWith(const CloudSyncSettingsChange& change) const
{
    // Starting from a copy keeps what the change does not mention, and an absent optional falls
    // back to this object's value.
    CloudSyncSettings next = *this;
    next.m_backend = change.backend.value_or(m_backend);
    next.m_explicitBackend = change.explicitBackend.value_or(m_explicitBackend);
    next.m_deviceId = change.deviceId.value_or(m_deviceId);
    next.m_deviceName = change.deviceName.value_or(m_deviceName);
    next.m_idleMinutes = change.idleMinutes.value_or(m_idleMinutes);
    next.m_scheduleIntervalMinutes = change.scheduleIntervalMinutes.value_or(m_scheduleIntervalMinutes);
    next.m_showHomeQuickEntry = change.showHomeQuickEntry.value_or(m_showHomeQuickEntry);
    next.m_showMeQuickEntry = change.showMeQuickEntry.value_or(m_showMeQuickEntry);
    next.m_syncOnStartup = change.syncOnStartup.value_or(m_syncOnStartup);
    next.m_syncOnExit = change.syncOnExit.value_or(m_syncOnExit);
    next.m_syncOnIdle = change.syncOnIdle.value_or(m_syncOnIdle);
    next.m_syncOnSchedule = change.syncOnSchedule.value_or(m_syncOnSchedule);
    // The overall switch is applied after the single ones and works on their new values. False
    // clears all four, even one set in the same change. True turns on startup and exit just when
    // autoSyncEnabled() is still false, so an existing choice survives.
    if (change.autoSyncEnabled) {
        if (!*change.autoSyncEnabled) {
            next.m_syncOnStartup = next.m_syncOnExit = next.m_syncOnIdle = next.m_syncOnSchedule = false;
        } else if (!next.autoSyncEnabled()) {
            next.m_syncOnStartup = next.m_syncOnExit = true;
        }
    }
    next.clampMinutes();
    return next;
}

Json CloudSyncSettings::toJson() const
{
    const QString name = m_deviceName.trimmed();
    Json out = Json::object();
    out["backend"] = jsontext::toStd(cloudBackendWire(m_backend));
    out["explicit_backend"] = m_explicitBackend;
    // Written next to the four switches, but fromJson ignores its value once a switch key is
    // present, as is the case in this output.
    out["auto_sync_enabled"] = autoSyncEnabled();
    out["sync_on_startup"] = m_syncOnStartup;
    out["sync_on_exit"] = m_syncOnExit;
    out["sync_on_idle"] = m_syncOnIdle;
    out["idle_minutes"] = m_idleMinutes;
    out["sync_on_schedule"] = m_syncOnSchedule;
    out["schedule_interval_minutes"] = m_scheduleIntervalMinutes;
    out["auto_archive_backup_enabled"] = m_archiveBackupAfterSync;
    out["show_home_quick_entry"] = m_showHomeQuickEntry;
    out["show_me_quick_entry"] = m_showMeQuickEntry;
    out["device_id"] = jsontext::toStd(m_deviceId);
    // A blank name is stored as the legacy default, which the resolver recognises and replaces on
    // the next read when it has a better fallback.
    out["device_name"] = jsontext::toStd(name.isEmpty() ? kLegacyDefaultDeviceName : name);
    return out;
}

CloudSyncSettings CloudSyncSettings::fromJson(const Json& object, const QString& fallbackDeviceId,
                                              const QString& fallbackDeviceName)
{
    CloudSyncSettings s(fallbackDeviceId, fallbackDeviceName);
    // A null or absent backend means none, while a number or another type fails the whole read.
    const auto backend = object.find("backend");
    if (backend != object.end() && !backend->is_null() && !backend->is_string())
        throwValidation(QStringLiteral("同步设置格式无效"));
    s.m_backend = cloudBackendFromWire(backend != object.end() && backend->is_string()
                                           ? std::optional<QString>(jsontext::stringOf(*backend))
                                           : std::nullopt);
    s.m_explicitBackend = boolMember(object, "explicit_backend", false);
    // Read before the layout is known, so a wrong type here fails for both layouts.
    const bool legacyAuto = boolMember(object, "auto_sync_enabled", false);
    s.m_archiveBackupAfterSync = boolMember(object, "auto_archive_backup_enabled", true);
    s.m_showHomeQuickEntry = boolMember(object, "show_home_quick_entry", false);
    s.m_showMeQuickEntry = boolMember(object, "show_me_quick_entry", false);
    // One of the four keys is enough to select the new layout, and the missing ones are then off.
    // With auto_sync_enabled true and nothing else, startup and exit are on; with sync_on_idle
    // true added, idle alone is on.
    const bool newLayout = object.contains("sync_on_startup") || object.contains("sync_on_exit")
        || object.contains("sync_on_idle") || object.contains("sync_on_schedule");
    if (newLayout) {
        s.m_syncOnStartup = boolMember(object, "sync_on_startup", false);
        s.m_syncOnExit = boolMember(object, "sync_on_exit", false);
        s.m_syncOnIdle = boolMember(object, "sync_on_idle", false);
        s.m_syncOnSchedule = boolMember(object, "sync_on_schedule", false);
    } else {
        s.m_syncOnStartup = s.m_syncOnExit = legacyAuto;
    }
    s.m_idleMinutes = integerMember(object, "idle_minutes", 3);
    s.m_scheduleIntervalMinutes = integerMember(object, "schedule_interval_minutes", 60);
    const QString id = stringMember(object, "device_id");
    const QString name = stringMember(object, "device_name");
    s.m_deviceId = id.isEmpty() ? fallbackDeviceId : id;
    s.m_deviceName = name.isEmpty() ? fallbackDeviceName : name;
    // Must follow the reads above, since integerMember passes stored numbers on without a range
    // check.
    s.clampMinutes();
    return s;
}

CloudSyncSettings resolveEffectiveCloudSyncSettings(const QString& fallbackDeviceId, const QString& fallbackDeviceName,
                                                    bool webDavConfigured, const std::optional<QString>& storedText)
{
    CloudSyncSettings defaults(fallbackDeviceId, fallbackDeviceName);
    // Set up before the text is looked at, so each early return below already carries the WebDAV
    // backend.
    if (webDavConfigured)
        defaults = defaults.copyWith({.backend = CloudBackendType::webdav});
    if (jsontext::isBlank(storedText))
        return defaults;
    const std::optional<Json> parsed = jsontext::tryParse(*storedText);
    if (!parsed || !parsed->is_object())
        return defaults;
    std::optional<CloudSyncSettings> read;
    // One bad member discards the stored settings as a whole, including the stored device id;
    // nothing is merged from a partly valid text.
    try {
        read.emplace(CloudSyncSettings::fromJson(*parsed, fallbackDeviceId, fallbackDeviceName));
    } catch (const Failure&) {
        return defaults;
    }
    CloudSyncSettings settings = *read;
    // The stored name before the fallback filled a blank one: a blank name
    // is a legacy default too, and takes the stored id's suffix.
    const QString storedName = stringMember(*parsed, "device_name");
    // Replaced just when the fallback is itself a real name; otherwise one legacy name would take
    // the place of another.
    if (isLegacyDefaultSyncDeviceName(storedName) && !isLegacyDefaultSyncDeviceName(fallbackDeviceName)) {
        // The suffix in the fallback belongs to the fallback id, so it is exchanged for the stored
        // one: "Windows (ab12)" with a stored id starting "9f3c" becomes "Windows (9f3c)". The
        // last " (" is searched because the platform text may contain one; at index 0 there is no
        // platform text, and the fallback is taken whole.
        const qsizetype i = fallbackDeviceName.lastIndexOf(QStringLiteral(" ("));
        const QString name = i >= 1 ? fallbackDeviceName.left(i) + QStringLiteral(" (")
                + shortDeviceId(settings.deviceId()).left(4) + QStringLiteral(")")
                                    : fallbackDeviceName;
        settings = settings.copyWith({.deviceName = name});
    }
    // An explicit choice of none is respected. The switch to WebDAV leaves explicitBackend false,
    // so it is decided anew on each read.
    if (!settings.explicitBackend() && settings.backend() == CloudBackendType::none && webDavConfigured)
        settings = settings.copyWith({.backend = CloudBackendType::webdav});
    return settings;
}

QString generateSyncDeviceId()
{
    quint8 bytes[16];
    QRandomGenerator* random = QRandomGenerator::system();
    for (quint8& b : bytes)
        b = static_cast<quint8>(random->bounded(256));
    // Sets the version 4 and variant bits of a random UUID: 0xAB in byte 6 becomes 0x4B, and 0xFF
    // in byte 8 becomes 0xBF. The other 122 bits stay random.
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), 16).toHex();
    const QString text = QString::fromLatin1(hex);
    // Cuts the 32 hex digits into the usual groups of 8, 4, 4, 4 and 12.
    return text.mid(0, 8) + QLatin1Char('-') + text.mid(8, 4) + QLatin1Char('-') + text.mid(12, 4) + QLatin1Char('-')
        + text.mid(16, 4) + QLatin1Char('-') + text.mid(20, 12);
}

QString shortDeviceId(const QString& deviceId)
{
    QString out;
    // Keeps ASCII letters and digits, so the dashes of a UUID vanish and "3F2A-11" gives "3f2a11".
    // An id with fewer than 8 such characters gives a shorter result.
    for (const QChar c : deviceId.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c);
    }
    if (out.isEmpty())
        return QStringLiteral("device00");
    return out.left(8);
}

QString defaultSyncDeviceNameForPlatform(const QString& deviceId, const QString& platformName)
{
    const QString platform = platformName.trimmed().isEmpty() ? QStringLiteral("Device") : platformName.trimmed();
    // The resolver finds the suffix by the same " (" text, so both places must change together.
    return platform + QStringLiteral(" (") + shortDeviceId(deviceId).left(4) + QStringLiteral(")");
}

bool isLegacyDefaultSyncDeviceName(const QString& name)
{
    // The comparison after trimming is exact, so a user's name that merely contains the legacy one
    // is kept.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || trimmed == kLegacyDefaultDeviceName;
}

} // namespace zm::sync
