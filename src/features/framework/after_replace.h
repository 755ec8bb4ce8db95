// What each area does after the database was replaced under the running application (a restore, a pulled or merged
// cloud snapshot): its steps of the refresh that invalidateAllAfterDatabaseReplace runs
// (features/framework/database_replace_refresh.h).
//
// An area exports its steps from its providers header: `resetChoicesAfterReplace(ProviderContainer&)` puts the
// selections it keeps (offsets, chosen years, filters, tabs, all-books switches) back to their start values,
// `resetAfterReplace(ProviderContainer&)` invalidates what it computed from the ledger (every member of a family),
// and an area that mirrors the ledger outside the database exports an awaited `resyncAfterReplace`. The one list of
// the steps, in their order, is `ZM_AFTER_REPLACE` in src/app/after_replace_list.cpp, which installs it with
// setAfterReplaceSteps when the application's library loads; the framework runs the list and names no area.
#pragma once

#include "features/framework/provider_container.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <span>

namespace zm::fw {

// One step: an area's name (tests, diagnostics) and either a reset, run without waiting, or a re-synchronisation,
// awaited after every reset has run.
struct AfterReplaceStep {
    const char* area = "";
    void (*reset)(ProviderContainer&) = nullptr;
    QCoro::Task<> (*resync)(QPointer<ProviderContainer>) = nullptr;
};

// Makes `steps` the list the refresh runs (the span must outlive every refresh; the application's is static).
void setAfterReplaceSteps(std::span<const AfterReplaceStep> steps);
// The list the refresh runs; empty until one is set.
std::span<const AfterReplaceStep> afterReplaceSteps();

// Invalidates a provider, or every created member of a family (by its name).
template <typename T>
void dropAfterReplace(ProviderContainer& c, const Provider<T>& p)
{
    c.invalidate(p.id());
}
template <typename F>
requires requires(const F& family) { QString(family.name); }
void dropAfterReplace(ProviderContainer& c, const F& family) { c.invalidateFamily(family.name); }
// Invalidates each of `providers` in turn (providers and families mixed).
template <typename... P>
void dropAllAfterReplace(ProviderContainer& c, const P&... providers)
{
    (dropAfterReplace(c, providers), ...);
}

} // namespace zm::fw
