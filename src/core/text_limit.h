// Length limits on text that never cut a character in two. Limits count
// UTF-16 code units (what QString::size() counts); a cut falls only between
// whole characters (Unicode code points), so a surrogate pair is kept or
// dropped as a whole and the result always encodes to valid UTF-8.
#pragma once

#include <QString>

namespace zm {

// The longest prefix of `text` of at most `maxUnits` UTF-16 code units that
// does not end between the two halves of a surrogate pair. The whole text
// when it fits; empty for a limit of 0 or less.
QString leftWholeCharacters(const QString& text, qsizetype maxUnits);

// The index of the first surrogate half in `text` that is not part of a
// pair (a high surrogate not followed by a low one, or a low one not
// preceded by a high one); -1 when there is none.
qsizetype loneSurrogateIndex(const QString& text);

inline bool hasLoneSurrogate(const QString& text) { return loneSurrogateIndex(text) >= 0; }

// `text` without its lone surrogate halves.
QString withoutLoneSurrogates(const QString& text);

// What a length-limited field keeps of `text`: the lone surrogates dropped,
// then leftWholeCharacters(…, maxUnits).
QString limitText(const QString& text, qsizetype maxUnits);

} // namespace zm
