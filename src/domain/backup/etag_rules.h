// Which ETags of a remote store say something about the content.
#pragma once

#include <QString>

#include <optional>

namespace zm::backup {

// False for none, blank text or a weak ETag ("W/" or "w/"); surrounding
// double quotes are ignored for the test; false too for the coarse
// modification-time-and-size form "hex-hex" or "hex-hex-hex" (1 to 16 hex
// digits each); true for anything else that is not empty.
bool isReliableStrongContentEtag(const std::optional<QString>& etag);

} // namespace zm::backup
