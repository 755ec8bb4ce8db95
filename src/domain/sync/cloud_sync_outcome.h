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

    // Whether the run replaced the local database (a pull, or a merge push):
    // every cached screen state must be refreshed.
    bool replacedLocalDatabase() const
    {
        return status == CloudSyncStatus::pulled || (status == CloudSyncStatus::pushed && merged);
    }
};

} // namespace zm::sync
