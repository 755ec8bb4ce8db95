/*
 * Scans QString text one UTF-16 unit at a time, stepping over surrogate pairs as a unit, and
 * reports the first offending index or -1. The checks differ in what they refuse: halves without a
 * partner, or control and formatting code points.
 */
#include "core/text_limit.h"

#include "core/failure.h"

namespace zm {

qsizetype loneSurrogateIndex(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // The bound comes first, so a high half at the very end counts as lone. High, high,
            // low gives 0.
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i; // a pair
                continue;
            }
            return i;
        }
        // A paired low half was skipped above, so one met here has no partner.
        if (c.isLowSurrogate())
            return i;
    }
    return -1;
}

void requireWholeCharacters(const QString& text, const QString& label)
{
    if (hasLoneSurrogate(text))
        throwValidation(label + QStringLiteral("包含无效字符"));
}

bool isRefusedTextCodePoint(char32_t cp, LineBreaks breaks)
{
    if (cp < 32) {
        if (cp == 9)
            return false;
        if (cp == 10)
            return breaks == LineBreaks::none;
        if (cp == 13)
            return breaks != LineBreaks::lineFeedAndReturn;
        return true;
    }
    return (cp >= 127 && cp <= 159) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E
        || cp == 0x200F || cp == 0x061C;
}

qsizetype refusedTextCharacterIndex(const QString& text, LineBreaks breaks)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = i;
        char32_t cp = text.at(i).unicode();
        // `at` keeps the pair's first index while `i` moves to its low half.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate())
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1)), ++i;
        if (isRefusedTextCodePoint(cp, breaks))
            return at;
    }
    return -1;
}

QString withLineFeeds(QString text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // Pairs go first: otherwise "a\r\nb" would end up with two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace zm
