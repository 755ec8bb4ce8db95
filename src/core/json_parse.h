// Strict JSON text decoded into an ordered JSON value, for large documents:
// the result and the failures are those of Json::parse, without the copies
// an ordered object makes of its members each time it grows while the
// standard parser fills it member by member.
#pragma once

#include "core/json_text.h"

namespace zm::jsontext {

// The value of the strict JSON text [begin, end), as Json::parse(begin, end)
// decodes it (a key given twice keeps its first place and its last value).
// Throws what Json::parse throws for text that is not JSON (its parse_error,
// out_of_range for a number beyond a double).
Json parseJsonText(const char* begin, const char* end);

} // namespace zm::jsontext
