// The desktop's side of opening a link outside the application: the opener
// FileAccess::openExternalUrl falls back to when the host lacks the method.
// It hands an accepted link (files::acceptedExternalLink decides) to the
// desktop's `xdg-open` as its one argument, never through a shell. Tests
// replace the handler.
#pragma once

#include "data/files/file_access.h"

#include <QUrl>

#include <functional>

namespace zm {

// The handler that opens an accepted link (xdg-open unless replaced);
// answers whether the desktop took it. None restores the default.
using ExternalUrlHandler = std::function<bool(const QUrl&)>;
void setExternalUrlHandler(ExternalUrlHandler handler);

// The opener over the handler: false for a link that is not accepted, or
// when the desktop could not start its handler.
files::UrlOpener desktopUrlOpener();

} // namespace zm
