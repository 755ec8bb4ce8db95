/*
 * Holds the settings for automatic local backups and decides whether an event may start one.
 * Stored text goes through resolveLocalAutoBackupPolicy and fromJson to the clamping constructor,
 * and any failure on the way ends in the default policy, so callers receive a usable value.
 * Changes go through copyWith, which builds a new policy with the same clamping. The trigger
 * functions keep no state: the caller supplies the time, the last backup and the changed flag.
 */
#include "domain/sync/local_auto_backup_policy.h"

#include <algorithm>

namespace zm::sync {

namespace {

using jsontext::Json;

// The boolean member, false when absent or null; none when it has another type.
std::optional<bool> readFlag(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return false;
    // None is distinct from false: it makes fromJson reject the whole object, so 1 or "true" is
    // not taken as a flag.
    if (!it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// The integer member, or the default when it is absent or not a JSON integer.
qint64 readPolicyInteger(const Json& object, const char* key, qint64 fallback)
{
    auto it = object.find(key);
    // Null, text and numbers with a fraction part, even 30.0, take the default instead of failing.
    if (it == object.end() || !it->is_number_integer())
        return fallback;
    // Capping keeps a huge value huge: 9223372036854775808 for keep_count ends as 200. A wrapped
    // negative value would be clamped to 1 instead.
    if (it->is_number_unsigned())
        return static_cast<qint64>(std::min<quint64>(it->get<quint64>(), quint64(INT64_MAX)));
    return it->get<qint64>();
}

} // namespace

// Out-of-range integers move to the nearest bound rather than fail: idle 0 becomes 1, schedule 1
// becomes 5 and keep 500 becomes 200. The default constructor skips this, so the default constants
// must lie within the ranges themselves.
LocalAutoBackupPolicy::LocalAutoBackupPolicy(bool backupOnStartup, bool backupOnExit, bool backupOnIdle,
                                             qint64 idleMinutes, bool backupOnSchedule, qint64 scheduleIntervalMinutes,
                                             qint64 keepCount)
    : m_backupOnStartup(backupOnStartup), m_backupOnExit(backupOnExit), m_backupOnIdle(backupOnIdle),
      m_idleMinutes(std::clamp(idleMinutes, kMinIdleMinutes, kMaxIdleMinutes)), m_backupOnSchedule(backupOnSchedule),
      m_scheduleIntervalMinutes(std::clamp(scheduleIntervalMinutes, kMinScheduleMinutes, kMaxScheduleMinutes)),
      m_keepCount(std::clamp(keepCount, kMinKeepCount, kMaxKeepCount))
{}

std::optional<LocalAutoBackupPolicy> LocalAutoBackupPolicy::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const std::optional<bool> startup = readFlag(object, "backup_on_startup");
    const std::optional<bool> exit = readFlag(object, "backup_on_exit");
    const std::optional<bool> idle = readFlag(object, "backup_on_idle");
    const std::optional<bool> schedule = readFlag(object, "backup_on_schedule");
    // One unreadable flag discards the other flags and the integers too; no partly read policy is
    // returned.
    if (!startup || !exit || !idle || !schedule)
        return std::nullopt;
    return LocalAutoBackupPolicy(*startup, *exit, *idle, readPolicyInteger(object, "idle_minutes", kDefaultIdleMinutes),
                                 *schedule,
                                 readPolicyInteger(object, "schedule_interval_minutes", kDefaultScheduleMinutes),
                                 readPolicyInteger(object, "keep_count", kDefaultKeepCount));
}

// Writes the clamped values, so reading the result back with fromJson gives an equal policy.
Json LocalAutoBackupPolicy::toJson() const
{
    Json out = Json::object();
    out["backup_on_startup"] = m_backupOnStartup;
    out["backup_on_exit"] = m_backupOnExit;
    out["backup_on_idle"] = m_backupOnIdle;
    out["idle_minutes"] = m_idleMinutes;
    out["backup_on_schedule"] = m_backupOnSchedule;
    out["schedule_interval_minutes"] = m_scheduleIntervalMinutes;
    out["keep_count"] = m_keepCount;
    return out;
}

QString LocalAutoBackupPolicy::toJsonText() const { return jsontext::dump(toJson()); }

// A field left unset keeps the current value, while a set false does replace true. The arguments
// follow the constructor's order, which differs from the order of the change struct's fields;
// several share a type, so a swap would still compile.
LocalAutoBackupPolicy LocalAutoBackupPolicy::copyWith(const LocalAutoBackupPolicyChange& change) const
{
    return LocalAutoBackupPolicy(
        change.backupOnStartup.value_or(m_backupOnStartup), change.backupOnExit.value_or(m_backupOnExit),
        change.backupOnIdle.value_or(m_backupOnIdle), change.idleMinutes.value_or(m_idleMinutes),
        change.backupOnSchedule.value_or(m_backupOnSchedule),
        change.scheduleIntervalMinutes.value_or(m_scheduleIntervalMinutes), change.keepCount.value_or(m_keepCount));
}

// The blank test comes first because the text is dereferenced for parsing.
LocalAutoBackupPolicy resolveLocalAutoBackupPolicy(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return LocalAutoBackupPolicy();
    const std::optional<Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_object())
        return LocalAutoBackupPolicy();
    return LocalAutoBackupPolicy::fromJson(*json).value_or(LocalAutoBackupPolicy());
}

bool isLocalTriggerEnabled(const LocalAutoBackupPolicy& policy, AutoTriggerSource source)
{
    switch (source) {
    case AutoTriggerSource::startup:
    case AutoTriggerSource::windowFocus: return policy.backupOnStartup();
    case AutoTriggerSource::idleAfterChange: return policy.backupOnIdle();
    case AutoTriggerSource::schedule: return policy.backupOnSchedule();
    case AutoTriggerSource::exit: return policy.backupOnExit();
    }
    // Reached only by a value outside the enumerators, which then starts nothing.
    return false;
}

bool shouldRunLocalAutoBackupForTrigger(std::optional<qint64> lastLocalBackupAtMs, bool dataChanged, qint64 nowMs,
                                        const LocalAutoBackupPolicy& policy, AutoTriggerSource source)
{
    // Unchanged data stops every source, schedule included.
    if (!isLocalTriggerEnabled(policy, source) || !dataChanged)
        return false;
    // Only schedule is held back by the last backup; with none known it runs at once. An interval
    // of 360 minutes is 21600000 ms, and a backup exactly that old is due. A last time ahead of
    // nowMs gives a negative age and waits. The idle period is not checked here, so the caller
    // must raise idleAfterChange only once it has passed.
    if (source == AutoTriggerSource::schedule && lastLocalBackupAtMs
        && nowMs - *lastLocalBackupAtMs < policy.scheduleIntervalMinutes() * 60000)
        return false;
    return true;
}

} // namespace zm::sync
