// The live state of the capture screens: the capture reads over the one
// database (rules, pending drafts, settings, the AI reader's endpoint
// without its secrets, the bills capture booked of late), each followed
// while a screen looks at it. The writes are the capture service's
// (fw::autoBillServiceProvider); nothing in this file writes.
#pragma once

#include "data/auto_bill/auto_bill_queries.h"
#include "features/framework/provider_container.h"

#include <memory>

namespace zm::auto_bill {

extern const fw::Provider<std::shared_ptr<AutoBillQueries>> autoBillQueriesProvider;
// Learned rules, newest first.
extern const fw::Provider<QList<AutoMapRule>> autoBillRulesProvider;
// Pending drafts, newest first.
extern const fw::Provider<QList<AutoBillDraft>> autoBillDraftsProvider;
extern const fw::Provider<AutoBillSettings> autoBillSettingsProvider;
extern const fw::Provider<AiBillParserConfig> aiBillParserConfigProvider;
// At most ten, newest first.
extern const fw::Provider<QList<RecentAutoConfirmedBill>> recentAutoConfirmedBillsProvider;

// After a replacement of the database (features/framework/after_replace.h):
// every read above dropped.
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::auto_bill
