// The local automatic backup: the events that ask for an automatic job
// (AutoTriggerSource), the policy document "local_auto_backup_policy"
// (LocalAutoBackupPolicy: which events back up, the idle and schedule
// minutes, how many archives a local history keeps) and the rules that
// decide whether an event runs a local backup. Pure.
#pragma once

#include "core/json_text.h"

#include <QString>

#include <optional>

namespace zm::sync {

// What asks for an automatic job: the app started, returned to the
// foreground, data changed and then stayed unchanged for the idle period, a
// periodic timer fired, the app went to the background or is quitting.
enum class AutoTriggerSource { startup, windowFocus, idleAfterChange, schedule, exit };

// Optional replacements of LocalAutoBackupPolicy::copyWith.
struct LocalAutoBackupPolicyChange {
    std::optional<bool> backupOnExit = std::nullopt;
    std::optional<bool> backupOnIdle = std::nullopt;
    std::optional<bool> backupOnSchedule = std::nullopt;
    std::optional<bool> backupOnStartup = std::nullopt;
    std::optional<qint64> idleMinutes = std::nullopt;
    std::optional<qint64> keepCount = std::nullopt;
    std::optional<qint64> scheduleIntervalMinutes = std::nullopt;
};

// Immutable; the three integers are always within their ranges.
class LocalAutoBackupPolicy {
public:
    static constexpr qint64 kMinIdleMinutes = 1;
    static constexpr qint64 kMaxIdleMinutes = 1440;
    static constexpr qint64 kMinScheduleMinutes = 5;
    static constexpr qint64 kMaxScheduleMinutes = 10080;
    static constexpr qint64 kMinKeepCount = 1;
    static constexpr qint64 kMaxKeepCount = 200;
    static constexpr qint64 kDefaultIdleMinutes = 5;
    static constexpr qint64 kDefaultScheduleMinutes = 360;
    static constexpr qint64 kDefaultKeepCount = 10;

    // The default policy: every trigger off, 5, 360, 10.
    LocalAutoBackupPolicy() = default;
    // The values, the integers clamped.
    LocalAutoBackupPolicy(bool backupOnStartup, bool backupOnExit, bool backupOnIdle, qint64 idleMinutes,
                          bool backupOnSchedule, qint64 scheduleIntervalMinutes, qint64 keepCount);

    bool backupOnStartup() const { return m_backupOnStartup; }
    bool backupOnExit() const { return m_backupOnExit; }
    bool backupOnIdle() const { return m_backupOnIdle; }
    qint64 idleMinutes() const { return m_idleMinutes; }
    bool backupOnSchedule() const { return m_backupOnSchedule; }
    qint64 scheduleIntervalMinutes() const { return m_scheduleIntervalMinutes; }
    qint64 keepCount() const { return m_keepCount; }

    // The object's policy, or none when it is unreadable: a boolean key
    // present with a value neither boolean nor null. An integer key that is
    // not a JSON integer takes its default; integers are clamped.
    static std::optional<LocalAutoBackupPolicy> fromJson(const jsontext::Json& object);
    // The seven keys in their fixed order, booleans and integers.
    jsontext::Json toJson() const;
    // Compact JSON text of toJson (the stored form).
    QString toJsonText() const;
    // A copy with the given values (clamped).
    LocalAutoBackupPolicy copyWith(const LocalAutoBackupPolicyChange& change) const;

    bool operator==(const LocalAutoBackupPolicy&) const = default;

private:
    bool m_backupOnStartup = false;
    bool m_backupOnExit = false;
    bool m_backupOnIdle = false;
    qint64 m_idleMinutes = kDefaultIdleMinutes;
    bool m_backupOnSchedule = false;
    qint64 m_scheduleIntervalMinutes = kDefaultScheduleMinutes;
    qint64 m_keepCount = kDefaultKeepCount;
};

// The stored text's policy: the default for none, blank text, text that is
// not JSON, JSON that is not an object, or an unreadable object.
LocalAutoBackupPolicy resolveLocalAutoBackupPolicy(const std::optional<QString>& text);

// startup and windowFocus follow backupOnStartup, exit backupOnExit,
// idleAfterChange backupOnIdle, schedule backupOnSchedule.
bool isLocalTriggerEnabled(const LocalAutoBackupPolicy& policy, AutoTriggerSource source);

// False unless the trigger is enabled and the data changed; for schedule
// with a known last time also false while nowMs - last is below the
// interval; otherwise true.
bool shouldRunLocalAutoBackupForTrigger(std::optional<qint64> lastLocalBackupAtMs, bool dataChanged, qint64 nowMs,
                                        const LocalAutoBackupPolicy& policy, AutoTriggerSource source);

} // namespace zm::sync
