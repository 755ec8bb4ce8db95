// Text that must stay whole characters: a length limit counted in UTF-16
// code units (what QString::size() counts) can cut a surrogate pair in two,
// and the half left over cannot be written as UTF-8.
#pragma once

#include <QString>

namespace zm {

// The index of the first surrogate half in `text` that is not part of a
// pair (a high surrogate not followed by a low one, or a low one not
// preceded by a high one); -1 when there is none.
qsizetype loneSurrogateIndex(const QString& text);

inline bool hasLoneSurrogate(const QString& text) { return loneSurrogateIndex(text) >= 0; }

// Refuses text that cannot be stored as UTF-8: throws Failure(validation)
// `label` + "包含无效字符" when `text` holds a lone surrogate half (half an
// emoji, as a cut at a code-unit limit leaves it).
void requireWholeCharacters(const QString& text, const QString& label);

} // namespace zm
