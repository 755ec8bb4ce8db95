// The routes that may come from outside the application (notification taps,
// routes queued while the app was locked, deep-link navigation): a short
// whitelist checked before the router ever sees them.
#pragma once

#include "core/ecma_regex.h"

#include <QString>

#include <optional>

namespace zm::settings {

// The routes with an id or key that may come from outside, matched against
// the whole route (group 1 the id or key); the reminder targets of links
// (automation/url_scheme.h) use the first three.
const EcmaRegex& reminderAssetRoutePattern();
const EcmaRegex& reminderDebtRoutePattern();
const EcmaRegex& reminderDepositRoutePattern();
const EcmaRegex& externalAutoBillDraftRoutePattern();
const EcmaRegex& externalAutoBillCaptureRoutePattern();
const EcmaRegex& externalRecordRoutePattern();

// The trimmed route when it is an allowed launch route, else none. Allowed:
// 1 to 256 characters after trimming, starting with "/" but not "//", no
// character below code 33 nor code 127, and either one of the fixed routes
// ("/", "/calendar", "/record/new", "/reminders", "/periodic",
// "/automation/auto-bill", "/automation/auto-bill?tab=drafts",
// "/automation/smart-bill", "/automation/ocr"), an account, debt or deposit
// reminder route with a positive id, an auto-bill draft route with a positive
// id, an auto-bill capture route, or a record route whose id is not "new".
// Never throws.
std::optional<QString> sanitizeExternalLaunchRoute(const std::optional<QString>& route);

} // namespace zm::settings
