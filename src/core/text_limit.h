// Text that must stay whole characters: a length limit counted in UTF-16
// code units (what QString::size() counts) can cut a surrogate pair in two,
// and the half left over cannot be written as UTF-8. And the one rule for
// the control and bidirectional-formatting characters a stored or accepted
// text never holds, which the ledger's door and the agent endpoint share.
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

// The line breaks a text may hold besides the tab, which always passes.
enum class LineBreaks {
    none,
    lineFeed, // U+000A
    lineFeedAndReturn, // U+000A and U+000D
};

// True for a code point no text may hold: NUL and the other C0 controls
// (but the tab and the line breaks `breaks` allows), DEL and the C1
// controls (U+007F to U+009F), the bidirectional embeddings and overrides
// (U+202A to U+202E), isolates (U+2066 to U+2069) and marks (U+200E,
// U+200F, U+061C).
bool isRefusedTextCodePoint(char32_t cp, LineBreaks breaks);

// The index of the first refused code point of `text` (walked by code
// point; a lone surrogate is a code point of its own value and passes
// here); -1 when there is none.
qsizetype refusedTextCharacterIndex(const QString& text, LineBreaks breaks);

// `text` with each CR LF pair and each lone CR turned into one line feed:
// a line break written by another program, in the form every door takes.
QString withLineFeeds(QString text);

inline bool holdsRefusedTextCharacter(const QString& text, LineBreaks breaks)
{
    return refusedTextCharacterIndex(text, breaks) >= 0;
}

} // namespace zm
