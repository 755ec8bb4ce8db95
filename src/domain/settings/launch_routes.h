// The routes that may come from outside the application (notification taps,
// routes queued while the app was locked, deep-link navigation): a short
// whitelist checked before the router ever sees them.
#pragma once

#include <QString>

#include <optional>

namespace zm::settings {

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
