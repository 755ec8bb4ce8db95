#include "core/text_limit.h"

#include "core/failure.h"

namespace zm {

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

void requireWholeCharacters(const QString& text, const QString& label)
{
    if (hasLoneSurrogate(text))
        throwValidation(label + QStringLiteral("包含无效字符"));
}

} // namespace zm
