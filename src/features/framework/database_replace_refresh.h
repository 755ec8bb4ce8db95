// The one refresh after the whole database was replaced under the running application (a restore, a pulled or merged
// cloud snapshot): every screen's selections go back to their start values, every app-wide value read from the ledger
// is computed again, and what mirrors the ledger outside it (the system reminders, the desktop-widget snapshot)
// follows. It runs once per replace generation however many callers ask for it (a memo in the container; generation 0
// always runs); later callers for the same generation wait for the refresh that runs.
//
// What it resets is each area's own business: the steps are the list installed with fw::setAfterReplaceSteps
// (features/framework/after_replace.h; the application's list is ZM_AFTER_REPLACE in src/app/after_replace_list.cpp),
// and this runner names no area. The resets run in the list's order, each in its own guard, to their end in one
// stretch under the container's deferred delivery: what they cause (the listeners' calls, the providers computed
// again) follows on later turns of the event loop, a bounded slice per turn, so that the loop keeps drawing frames;
// then the re-synchronisations, one after the other, each only while the database exists. The application's settledness probe counts the refresh as pending work until
// its last step. AppRoot::refreshAfterDatabaseReplace calls it and then emits refreshedAfterReplace for the route
// pops. bench_backup_screens times it against the resets alone.
#pragma once

#include "features/framework/provider_container.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace zm::fw {

// A refresh under way: its callers wait for it to end.
struct ReplaceRefreshFlight {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

// Which generation was refreshed last (0 at first) and the refresh now
// running, if any; `refreshes` counts the refreshes started and `tablesRun`
// those whose table ran to its last line (tests, benchmarks).
struct DatabaseReplaceRefreshMemo {
    qint64 lastGeneration = 0;
    std::shared_ptr<ReplaceRefreshFlight> inFlight;
    int refreshes = 0;
    int tablesRun = 0;
};

// The memo: made at the first read and kept for the life of the container.
extern const Provider<std::shared_ptr<DatabaseReplaceRefreshMemo>> databaseReplaceRefreshMemoProvider;

// Refreshes the application after a replacement of the database, for the
// generation `forReplaceGeneration` (else the database's replace generation,
// 0 without a database). A generation above 0 that was handled already
// starts nothing: the call waits for that refresh when it still runs and
// returns at once otherwise; generation 0 always refreshes and leaves the
// memo's generation alone. The list's resets run in its order, all of them
// at once, their consequences delivered over later turns of the loop (the
// container's pending work until delivered); then, while the database
// exists, its re-synchronisations, one after the other. Each step fails
// alone and silently; the call fails only when the container went away
// while it waited (ContainerDisposed).
QCoro::Task<> invalidateAllAfterDatabaseReplace(ProviderContainer* container,
                                                std::optional<qint64> forReplaceGeneration = std::nullopt);

// Runs the list's resets alone (no memo, no re-synchronisation): the
// baseline of the refresh's benchmark. Never fails.
void runDatabaseReplaceRefreshTable(ProviderContainer& container);

// The number bumped at every refresh, before its resets: images read from
// the attachments carry it in their addresses, so none decoded from the
// replaced file is shown again.
qint64 attachmentImageGeneration();

} // namespace zm::fw
