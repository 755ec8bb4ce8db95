#include "core/text_limit.h"

namespace zm {

QString leftWholeCharacters(const QString& text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return QString();
    if (text.size() <= maxUnits)
        return text;
    qsizetype end = maxUnits;
    // The unit after the cut is the low half of a pair whose high half
    // would be the last unit kept: drop that high half too.
    if (text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

qsizetype loneSurrogateIndex(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i; // a pair
                continue;
            }
            return i;
        }
        if (c.isLowSurrogate())
            return i;
    }
    return -1;
}

QString withoutLoneSurrogates(const QString& text)
{
    if (loneSurrogateIndex(text) < 0)
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (!c.isSurrogate()) {
            out.append(c);
        }
    }
    return out;
}

QString limitText(const QString& text, qsizetype maxUnits)
{
    return leftWholeCharacters(withoutLoneSurrogates(text), maxUnits);
}

} // namespace zm
