// The automatic cloud sync for a trigger and the record of the last
// scheduled run: the entry the scheduler calls for every automatic job.
#include "data/backup/backup_service.h"
#include "data/db/awaited_error.h"

#include "data/db/preferences.h"
#include "domain/sync/cloud_sync_rules.h"

namespace zm::backup {

QCoro::Task<std::optional<qint64>> ZorvelBackupService::getLastCloudScheduleCheckAtMs()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::cloudSyncLastScheduleCheckAtMs); };
    const std::optional<QString> text = co_await m_database->read(std::move(read));
    // The time is stored as decimal text; the optional result lets the due check tell "no recorded
    // run" from a time.
    co_return db::decimalPreferenceValue(text);
}

QCoro::Task<> ZorvelBackupService::recordCloudScheduleCheckAtMs(qint64 ms)
{
    // Captures `ms` by value, so the callback doesn't depend on this frame's parameter.
    auto write = [ms](db::Connection& c) {
        db::writePreference(c, db::prefs::cloudSyncLastScheduleCheckAtMs, QString::number(ms));
    };
    co_await m_database->write(std::move(write));
}

QCoro::Task<bool> ZorvelBackupService::isCloudBackendConfigured(sync::CloudBackendType backend)
{
    if (backend == sync::CloudBackendType::webdav) {
        const sync::WebDavConfig config = co_await m_cloudSettings->getWebDavConfig();
        co_return config.isConfigured();
    }
    if (backend == sync::CloudBackendType::s3) {
        const sync::S3Config config = co_await m_cloudSettings->getS3Config();
        co_return config.isConfigured();
    }
    // With no backend selected there is nothing to configure, so automatic runs are declined.
    co_return false;
}

// Decides twice for scheduled runs: once cheaply before queueing, and again under the exclusive
// lock. Returning none means the trigger was declined; a failure of the sync itself is thrown.
QCoro::Task<std::optional<sync::CloudSyncOutcome>>
ZorvelBackupService::runCloudAutoSyncForTrigger(sync::AutoTriggerSource source)
{
    using Result = std::optional<sync::CloudSyncOutcome>;
    const bool scheduled = source == sync::AutoTriggerSource::schedule;

    // Whether the trigger asks for a run at all, before any waiting.
    const sync::CloudSyncSettings settings = co_await m_cloudSettings->getCloudSyncSettings();
    if (!sync::isCloudTriggerEnabled(settings, source))
        co_return std::nullopt;
    const bool configured = co_await isCloudBackendConfigured(settings.backend());
    if (!configured)
        co_return std::nullopt;
    // Stays empty for the other triggers, which don't read the schedule record.
    std::optional<qint64> lastCheck;
    if (scheduled)
        lastCheck = co_await getLastCloudScheduleCheckAtMs();
    if (!sync::shouldRunCloudAutoSyncForTrigger(configured, lastCheck, nowMs(), settings, source))
        co_return std::nullopt;

    // Counted before the lock is awaited: a waiting automatic run shows as active.
    m_syncEngine->raiseActiveSyncCount();
    // From here until the count is lowered there must be no early return or escaping exception, or
    // the sync would show as active for good. Returns inside `body` end only the body.
    std::function<QCoro::Task<Result>()> body = [this, source, scheduled]() -> QCoro::Task<Result> {
        std::optional<qint64> startedAtMs;
        if (scheduled) {
            // Another run may have completed while this one waited.
            const sync::CloudSyncSettings current = co_await m_cloudSettings->getCloudSyncSettings();
            if (current.backend() == sync::CloudBackendType::none)
                co_return std::nullopt;
            const bool stillConfigured = co_await isCloudBackendConfigured(current.backend());
            const std::optional<qint64> last = co_await getLastCloudScheduleCheckAtMs();
            // Taken before the sync, so the next interval counts from the start of the run: one
            // that starts at 1000000 and ends at 1060000 records 1000000.
            startedAtMs = nowMs();
            if (!sync::shouldRunCloudAutoSyncForTrigger(stillConfigured, last, *startedAtMs, current, source))
                co_return std::nullopt;
        }
        // The unlocked form is needed because runExclusive already holds the lock around this
        // body.
        Result outcome = co_await m_syncEngine->syncNowUnlocked(true, sync::TransferProgress(), source);
        // Reached only when the sync returns. If it throws, or the second check declines, the
        // previous time stays and the schedule isn't pushed back. Other triggers leave startedAtMs
        // empty and record nothing.
        if (startedAtMs)
            co_await recordCloudScheduleCheckAtMs(*startedAtMs);
        co_return outcome;
    };
    Result outcome;
    std::exception_ptr error;
    // The exception is caught as a value so that the count is lowered on success and failure
    // alike, and is thrown again only after that. The reference captures hold because this frame
    // stays suspended until the inner task ends.
    error = co_await db::awaitedErrorOf(
        [&]() -> QCoro::Task<> { outcome = co_await runExclusive<Result>(std::move(body)); }());
    m_syncEngine->lowerActiveSyncCount();
    if (error)
        std::rethrow_exception(error);
    co_return outcome;
}

} // namespace zm::backup
