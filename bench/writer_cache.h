// The writer connection's page cache for a measurement of other sizes:
// with ZM_BENCH_WRITER_CACHE_KIB set, a writing benchmark gives its
// database's writer that cache (in KiB) before it times anything, so that
// one build compares sizes (import commit, batch undo, sync apply).
#pragma once

#include "bench_async.h"

#include "data/db/connection.h"
#include "data/db/database.h"

#include <memory>

namespace zm::bench {

inline void applyWriterCacheOverride(const std::shared_ptr<db::AppDatabase>& database)
{
    if (!qEnvironmentVariableIsSet("ZM_BENCH_WRITER_CACHE_KIB"))
        return;
    const int kib = qEnvironmentVariableIntValue("ZM_BENCH_WRITER_CACHE_KIB");
    block(database->run([kib](db::Connection& c) {
        c.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
        return 0;
    }));
}

} // namespace zm::bench
