// The batch edit screen's live state: for one (page book, current book) the
// books, the effective book's listable records with their descriptions, the
// catalog and the lock set, read in one unit on the reader connection
// (batch_data.h) and read again after every write to their tables.
//
// A member is released once no screen watches it
// (ProviderLifetime::autoDispose). A failing read is the member's error
// until its next value. Nothing here writes; the screen's writes go through
// BatchRecordService.
#pragma once

#include "features/batch/batch_data.h"
#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

namespace zm::batch {

// The member name: both books of the key ("-" for none), so that equal keys
// share one member and one live read.
QString keyText(const BatchQuery& key);

// The snapshot of `key`, live (a new Shared for every read).
extern const fw::StreamFamily<BatchQuery, fw::Shared<BatchSnapshot>> batchSnapshotProvider;

} // namespace zm::batch
