// What one completed cloud sync run did (CloudSyncOutcome), the value the
// screens and the scheduler act on.
#pragma once

#include "domain/sync/sync_head.h"

#include <QString>

#include <optional>

namespace zm::sync {

enum class CloudSyncStatus { alreadyUpToDate, pushed, pulled, conflict };

struct CloudSyncOutcome {
    CloudSyncStatus status = CloudSyncStatus::alreadyUpToDate;
    // The remote head the run ended on; none on the not-modified fast path
    // or when no valid head exists.
    std::optional<CloudSyncHead> head = std::nullopt;
    // conflict only: the conflict-protection archive kept for it.
    std::optional<QString> conflictFileName = std::nullopt;
    // pushed only: the archive backup written after the push or merge.
    std::optional<QString> archiveFileName = std::nullopt;
    // pushed only: the local database was replaced by merged data that was
    // then pushed.
    bool merged = false;
    // pulled only: the cloud had been overwritten by another device (its
    // data pushed as a new start, as "以本机覆盖云端" does) since this
    // device last synchronised, so the local data was replaced by that
    // device's; its name (may be empty).
    std::optional<QString> overwrittenByDevice = std::nullopt;

    // Whether the run replaced the local database (a pull, or a merge push):
    // every cached screen state must be refreshed.
    bool replacedLocalDatabase() const
    {
        return status == CloudSyncStatus::pulled || (status == CloudSyncStatus::pushed && merged);
    }
};

// What a device says after a pull that replaced its data because another
// device overwrote the cloud (`overwrittenByDevice`): that device by name
// ("另一台设备" when it has none) and that the local data is now its version.
QString overwrittenPullMessage(const QString& deviceName);

} // namespace zm::sync
