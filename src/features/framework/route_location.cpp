/*
 * Turns a location string into decoded path segments and query values, and tries a route table
 * against it. matchRoute parses the location first, compares its decoded segments with a pattern
 * part by part and stops at the first entry that fits, so table order decides between overlapping
 * patterns. The functions share no state; their results depend on their arguments alone.
 */
#include "features/framework/route_location.h"

#include <QUrl>

namespace zm::fw {

namespace {

QString decodeComponent(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

QString decodeFormComponent(QString text)
{
    // Plus signs are replaced before percent-decoding: "a+b%2Bc" becomes "a b+c", while the other
    // order would turn the encoded plus into a space as well.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return decodeComponent(text);
}

} // namespace

RouteLocation RouteLocation::parse(const QString& location)
{
    RouteLocation out;
    out.text = location.trimmed();
    QString rest = out.text;
    // The fragment is cut before the query is looked for, so a "?" behind "#" goes with it:
    // "/a#b?c=1" gives the path "/a" and no query.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    QString queryText;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        queryText = rest.mid(question + 1);
        rest.truncate(question);
    }
    // Splitting comes before decoding, so an encoded slash stays inside its segment: "/a%2Fb//c"
    // gives the segments "a/b" and "c" and the path "/a%2Fb/c".
    const QStringList raw = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : raw)
        out.segments.append(decodeComponent(part));
    out.path = QLatin1Char('/') + raw.join(QLatin1Char('/'));
    if (!queryText.isEmpty()) {
        const QStringList pairs = queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            // The first "=" divides key from value, so "k=a=b" gives "a=b"; without one the whole
            // pair is the key and the value is empty.
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = decodeFormComponent(eq >= 0 ? pair.left(eq) : pair);
            const QString value = eq >= 0 ? decodeFormComponent(pair.mid(eq + 1)) : QString();
            out.query.insert(key, value);
        }
    }
    return out;
}

std::optional<qint64> parseRouteInteger(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-'))
        i = 1;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k) {
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    // Only a sign and digits get this far, so failure means a value outside 64 bits, such as
    // 9223372036854775808.
    if (!ok)
        return std::nullopt;
    return v;
}

QString encodeQueryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

ModalRule RouteDef::modalRule() const
{
    switch (kind) {
    case PageKind::form:
    case PageKind::wideModal:
    case PageKind::recordEditor: return ModalRule::centeredModal;
    case PageKind::recordDetail: return ModalRule::expandedDesktop;
    default: return ModalRule::never;
    }
}

RouteMatch matchRoute(const QList<RouteDef>& table, const QString& location)
{
    RouteMatch match;
    match.location = RouteLocation::parse(location);
    const QStringList& segments = match.location.segments;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const RouteDef& def = table[i];
        const QStringList pattern = def.pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pattern.size() != segments.size())
            continue;
        QVariantMap params;
        bool fits = true;
        for (qsizetype k = 0; k < pattern.size() && fits; ++k) {
            const QString& p = pattern[k];
            if (p.startsWith(QLatin1Char(':'))) {
                const QString name = p.mid(1);
                if (def.intParams.contains(name)) {
                    const std::optional<qint64> v = parseRouteInteger(segments[k]);
                    if (!v)
                        fits = false;
                    else
                        params.insert(name, *v);
                } else {
                    params.insert(name, segments[k]);
                }
            } else if (p != segments[k]) {
                fits = false;
            }
        }
        if (!fits)
            continue;
        match.index = int(i);
        match.params = params;
        match.args = params;
        // Query values replace path parameters of the same name: with the pattern "/x/:id",
        // "/x/5?id=7" leaves 5 in params and puts the text "7" in args.
        for (auto it = match.location.query.cbegin(); it != match.location.query.cend(); ++it)
            match.args.insert(it.key(), it.value());
        return match;
    }
    return match;
}

} // namespace zm::fw
