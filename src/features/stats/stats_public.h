// What other areas read of the statistics: the record count of every tag of
// the current book (the tags page's badges).
#pragma once

#include "features/framework/provider_container.h"

#include <QString>

#include <map>

namespace zm::stats {

// Tag id → record count over all time of the current book.
extern const fw::Provider<std::map<QString, int>> tagRecordCountsProvider;

} // namespace zm::stats
