// The table announcement an AppDatabase is dispatching on the calling
// thread. A `tablesUpdated` slot that runs on every write can read the
// announced names as a short list instead of walking the signal's set: a
// walk of a small QSet scans all of its buckets.
#pragma once

#include <QString>
#include <QVarLengthArray>

namespace zm::db {

class AppDatabase;

// The lower-cased names `database` is announcing through `tablesUpdated` on
// this thread right now: the names of the signal's set, though a name
// written in two spellings is listed twice (so a list as long as the set
// holds exactly its names). Null when it is not dispatching (the signal
// emitted by other code, or called after its slots ran). Valid until the
// slot returns.
const QVarLengthArray<QString, 4>* tablesBeingAnnounced(const AppDatabase* database);

} // namespace zm::db
