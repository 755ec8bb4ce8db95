/*
 * Decides whether an ETag can stand for content by ruling out missing, weak and coarse forms in
 * turn.
 */
#include "domain/backup/etag_rules.h"

#include <QRegularExpression>

namespace zm::backup {

bool isReliableStrongContentEtag(const std::optional<QString>& etag)
{
    if (!etag)
        return false;
    QString text = etag->trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1String("W/")) || text.startsWith(QLatin1String("w/")))
        return false;
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).trimmed();
    // "5f3a-1c" is refused, while 32 hex digits pass, with or without a "-5" after them.
    static const QRegularExpression coarseMtimeSizeEtagPattern(
        QStringLiteral("^[0-9a-fA-F]{1,16}-[0-9a-fA-F]{1,16}(?:-[0-9a-fA-F]{1,16})?\\z"));
    return !text.isEmpty() && !coarseMtimeSizeEtagPattern.match(text).hasMatch();
}

} // namespace zm::backup
