#include "domain/sync/webdav_listing.h"

#include "core/failure.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace zm::sync {
namespace {

using Re = QRegularExpression;
constexpr auto kIcase = QRegularExpression::CaseInsensitiveOption;

// The patterns of the parser, compiled once.
struct Patterns {
    Re response{QStringLiteral("<(?:[A-Za-z0-9_-]+:)?response\\b[^>]*>([\\s\\S]*?)</(?:[A-Za-z0-9_-]+:)?response>"),
                kIcase};
    Re propstat{QStringLiteral("<(?:[A-Za-z0-9_-]+:)?propstat\\b[^>]*>([\\s\\S]*?)</(?:[A-Za-z0-9_-]+:)?propstat>"),
                kIcase};
    Re prop{QStringLiteral("<(?:[A-Za-z0-9_-]+:)?prop\\b[^>]*>([\\s\\S]*?)</(?:[A-Za-z0-9_-]+:)?prop>"), kIcase};
    Re collection{QStringLiteral("<(?:[A-Za-z0-9_-]+:)?collection\\b"), kIcase};
    Re status2xx{QStringLiteral("\\b2\\d\\d\\b")};
    Re cdata{QStringLiteral("<!\\[CDATA\\[([\\s\\S]*?)\\]\\]>")};
    Re reference{QStringLiteral("&(?:#x([0-9a-fA-F]+)|#([0-9]+)|quot|apos|lt|gt|amp);")};
    Re schemeAuthority{QStringLiteral("^https?://[^/]*"), kIcase};
    Re escapeRun{QStringLiteral("(?:%[0-9a-fA-F]{2})+")};
    Re imf{QStringLiteral(
               "^[A-Za-z]{3},\\s*(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{2}):(\\d{2}):(\\d{2})\\s+GMT$"),
           kIcase};
    Re rfc850{QStringLiteral("^[A-Za-z]+,\\s*(\\d{1,2})-([A-Za-z]{3})-(\\d{2})\\s+(\\d{2}):(\\d{2}):(\\d{2})\\s+GMT$"),
              kIcase};
    Re asctime{
        QStringLiteral("^[A-Za-z]{3}\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{2}):(\\d{2}):(\\d{2})\\s+(\\d{4})$")};
    Re fileStamp{QStringLiteral("(\\d{4})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})")};
    // One pattern per element name read from a block.
    Re href = element(QStringLiteral("href"));
    Re status = element(QStringLiteral("status"));
    Re lastModified = element(QStringLiteral("getlastmodified"));
    Re contentLength = element(QStringLiteral("getcontentlength"));

    static Re element(const QString& tag)
    {
        return Re(QStringLiteral("<(?:[A-Za-z0-9_-]+:)?") + tag
                      + QStringLiteral("\\b[^>]*>([\\s\\S]*?)</(?:[A-Za-z0-9_-]+:)?") + tag + QStringLiteral(">"),
                  kIcase);
    }
};

const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

// The trimmed text of the first element matched by `pattern`, CDATA taken
// raw when it is the whole text, else CDATA unwrapped and references decoded.
std::optional<QString> tagText(const QString& xml, const Re& pattern)
{
    const QRegularExpressionMatch match = pattern.match(xml);
    if (!match.hasMatch() || match.capturedStart(1) < 0)
        return std::nullopt;
    const QString text = match.captured(1).trimmed();
    if (text.startsWith(QLatin1String("<![CDATA[")) && text.endsWith(QLatin1String("]]>")))
        return text.mid(9, text.size() - 12);
    QString unwrapped = text;
    if (text.contains(QLatin1String("<![CDATA[")))
        unwrapped.replace(patterns().cdata, QStringLiteral("\\1"));
    return unescapeWebDavXml(unwrapped);
}

// The successful property text of one response block, or none.
std::optional<QString> extract2xxPropsXml(const QString& block)
{
    const Patterns& p = patterns();
    QString result;
    bool anyPropstat = false;
    bool anySuccessful = false;
    auto propstats = p.propstat.globalMatch(block);
    while (propstats.hasNext()) {
        anyPropstat = true;
        const QString content = propstats.next().captured(1);
        const std::optional<QString> status = tagText(content, p.status);
        if (status && !p.status2xx.match(*status).hasMatch())
            continue;
        anySuccessful = true;
        bool anyProp = false;
        auto props = p.prop.globalMatch(content);
        while (props.hasNext()) {
            anyProp = true;
            result += props.next().captured(1);
        }
        if (!anyProp)
            result += content;
    }
    if (anyPropstat)
        return anySuccessful ? std::optional<QString>(result) : std::nullopt;
    const std::optional<QString> status = tagText(block, p.status);
    if (!status || p.status2xx.match(*status).hasMatch())
        return block;
    return std::nullopt;
}

// Percent-decodes one segment as UTF-8; on failure each run of escapes is
// decoded on its own, a run that still fails kept as written.
QString safeDecodeUriSegment(const QString& segment)
{
    if (!segment.contains(QLatin1Char('%')))
        return segment;
    auto decodeRun = [](const QString& run) -> std::optional<QString> {
        const QByteArray bytes = QByteArray::fromPercentEncoding(run.toLatin1());
        QString text = QString::fromUtf8(bytes);
        if (text.contains(QChar::ReplacementCharacter) || text.toUtf8() != bytes)
            return std::nullopt;
        return text;
    };
    static const Re wholeValid(QStringLiteral("^(?:[^%]|%[0-9a-fA-F]{2})*$"));
    if (wholeValid.match(segment).hasMatch()) {
        // Only the escapes are decoded; other characters (non-ASCII too) stay.
        QString out;
        qsizetype last = 0;
        bool ok = true;
        auto runs = patterns().escapeRun.globalMatch(segment);
        while (runs.hasNext()) {
            const QRegularExpressionMatch m = runs.next();
            out += segment.mid(last, m.capturedStart() - last);
            const std::optional<QString> decoded = decodeRun(m.captured());
            if (!decoded) {
                ok = false;
                break;
            }
            out += *decoded;
            last = m.capturedEnd();
        }
        if (ok)
            return out + segment.mid(last);
    }
    QString out;
    qsizetype last = 0;
    auto runs = patterns().escapeRun.globalMatch(segment);
    while (runs.hasNext()) {
        const QRegularExpressionMatch m = runs.next();
        out += segment.mid(last, m.capturedStart() - last);
        out += decodeRun(m.captured()).value_or(m.captured());
        last = m.capturedEnd();
    }
    return out + segment.mid(last);
}

// One step of every parser: the (name, properties) of each file block.
template <typename Visit>
void forEachChild(const QString& xml, const QString& requestedPath, Visit visit)
{
    const Patterns& p = patterns();
    const QString dir = decodeWebDavPath(requestedPath);
    auto blocks = p.response.globalMatch(xml);
    while (blocks.hasNext()) {
        const QString block = blocks.next().captured(1);
        const std::optional<QString> props = extract2xxPropsXml(block);
        if (!props || p.collection.match(*props).hasMatch())
            continue;
        const std::optional<QString> href = tagText(block, p.href);
        if (!href || href->isEmpty())
            continue;
        const std::optional<QString> name = extractDirectChildFileName(*href, dir);
        if (!name || name->isEmpty())
            continue;
        visit(*name, *props);
    }
}

} // namespace

QString unescapeWebDavXml(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    qsizetype last = 0;
    auto refs = patterns().reference.globalMatch(text);
    while (refs.hasNext()) {
        const QRegularExpressionMatch m = refs.next();
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString whole = m.captured();
        if (m.capturedStart(1) >= 0 || m.capturedStart(2) >= 0) {
            const bool hex = m.capturedStart(1) >= 0;
            const QString digits = hex ? m.captured(1) : m.captured(2);
            bool ok = false;
            const qulonglong code = digits.size() > 12 ? 0 : digits.toULongLong(&ok, hex ? 16 : 10);
            if (ok && code <= 0x10FFFF) {
                const char32_t c = static_cast<char32_t>(code);
                out += QString::fromUcs4(&c, 1);
            } else {
                out += whole;
            }
        } else if (whole == QLatin1String("&quot;")) {
            out += QLatin1Char('"');
        } else if (whole == QLatin1String("&apos;")) {
            out += QLatin1Char('\'');
        } else if (whole == QLatin1String("&lt;")) {
            out += QLatin1Char('<');
        } else if (whole == QLatin1String("&gt;")) {
            out += QLatin1Char('>');
        } else {
            out += QLatin1Char('&');
        }
    }
    return out + text.mid(last);
}

QString decodeWebDavPath(const QString& path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = safeDecodeUriSegment(segment);
    QString joined = segments.join(QLatin1Char('/'));
    if (joined.size() > 1 && joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    return joined;
}

QString decodeHrefToPath(const QString& href)
{
    QString text = href.trimmed();
    const QRegularExpressionMatch authority = patterns().schemeAuthority.match(text);
    if (authority.hasMatch()) {
        text = text.mid(authority.capturedEnd());
        if (text.isEmpty())
            text = QStringLiteral("/");
    }
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    if (query >= 0)
        text.truncate(query);
    const qsizetype fragment = text.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        text.truncate(fragment);
    return decodeWebDavPath(text);
}

std::optional<QString> extractDirectChildFileName(const QString& href, const QString& d)
{
    QString h = decodeHrefToPath(href);
    if (h.isEmpty() || h == d)
        return std::nullopt;
    auto single = [](const QString& rest) -> std::optional<QString> {
        if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
            return std::nullopt;
        return rest;
    };
    if (d == QLatin1String("/")) {
        if (h.startsWith(QLatin1Char('/')))
            h.remove(0, 1);
        return single(h);
    }
    if (d.isEmpty())
        return single(h);
    if (h.endsWith(d)) {
        const qsizetype at = h.size() - d.size();
        if (at == 0 || h.at(at - 1) == QLatin1Char('/'))
            return std::nullopt;
    }
    const QString dirSlash = d + QLatin1Char('/');
    const qsizetype i = h.indexOf(dirSlash);
    if (i >= 0 && (i == 0 || h.at(i - 1) == QLatin1Char('/')))
        return single(h.mid(i + dirSlash.size()));
    const QString last = d.mid(d.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty())
        return std::nullopt;
    if (h == last || h.endsWith(QLatin1Char('/') + last))
        return std::nullopt;
    if (!h.contains(QLatin1Char('/')))
        return h;
    const QString lastSlash = last + QLatin1Char('/');
    const qsizetype j = h.lastIndexOf(lastSlash);
    if (j < 0 || (j != 0 && h.at(j - 1) != QLatin1Char('/')))
        return std::nullopt;
    return single(h.mid(j + lastSlash.size()));
}

std::optional<qint64> parseHttpOrIsoTimestamp(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const Patterns& p = patterns();
    if (const auto m = p.imf.match(text); m.hasMatch()) {
        const int month = monthFromShortName(m.captured(2));
        if (month > 0)
            return utcFieldsToMs(m.captured(3).toLongLong(), month, m.captured(1).toLongLong(),
                                 m.captured(4).toLongLong(), m.captured(5).toLongLong(), m.captured(6).toLongLong());
    }
    if (const auto m = p.rfc850.match(text); m.hasMatch()) {
        const int month = monthFromShortName(m.captured(2));
        const qint64 yy = m.captured(3).toLongLong();
        if (month > 0)
            return utcFieldsToMs(yy < 70 ? 2000 + yy : 1900 + yy, month, m.captured(1).toLongLong(),
                                 m.captured(4).toLongLong(), m.captured(5).toLongLong(), m.captured(6).toLongLong());
    }
    if (const auto m = p.asctime.match(text); m.hasMatch()) {
        const int month = monthFromShortName(m.captured(1));
        if (month > 0)
            return utcFieldsToMs(m.captured(6).toLongLong(), month, m.captured(2).toLongLong(),
                                 m.captured(3).toLongLong(), m.captured(4).toLongLong(), m.captured(5).toLongLong());
    }
    return parseIso8601Ms(text);
}

QSet<QString> parsePropfindFileNames(const QString& xml, const QString& requestedPath)
{
    QSet<QString> names;
    forEachChild(xml, requestedPath, [&](const QString& name, const QString&) {
        if (!name.toLower().endsWith(QLatin1String(".tmp")))
            names.insert(name);
    });
    return names;
}

std::vector<RemoteEntryMetadata> parsePropfindEntriesWithMetadata(const QString& xml, const QString& requestedPath)
{
    std::vector<RemoteEntryMetadata> entries;
    QSet<QString> seen;
    forEachChild(xml, requestedPath, [&](const QString& name, const QString& props) {
        if (seen.contains(name))
            return;
        seen.insert(name);
        entries.push_back({name, parseHttpOrIsoTimestamp(tagText(props, patterns().lastModified))});
    });
    return entries;
}

std::vector<RemoteBackupEntry> parsePropfindBackups(const QString& xml, const QString& requestedPath)
{
    std::vector<RemoteBackupEntry> out;
    QSet<QString> seen;
    forEachChild(xml, requestedPath, [&](const QString& name, const QString& props) {
        if (!backup::isSupportedBackupFileName(name) || seen.contains(name))
            return;
        seen.insert(name);
        bool ok = false;
        const qint64 size = tagText(props, patterns().contentLength).value_or(QString()).toLongLong(&ok);
        const std::optional<qint64> modified = parseHttpOrIsoTimestamp(tagText(props, patterns().lastModified));
        RemoteBackupEntry item;
        item.fileName = name;
        item.sizeBytes = ok ? std::max<qint64>(size, 0) : 0;
        item.modifiedAtMs = modified ? *modified : parseTimestampFromFileName(name).value_or(0);
        out.push_back(item);
    });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.modifiedAtMs != b.modifiedAtMs)
            return a.modifiedAtMs > b.modifiedAtMs;
        return backup::compareBackupFileNamesNewestFirst(a.fileName, b.fileName) < 0;
    });
    return out;
}

std::optional<qint64> parseTimestampFromFileName(const QString& name)
{
    const QRegularExpressionMatch m = patterns().fileStamp.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    // Local calendar time with carry-over: the UTC fields give the wall time,
    // the local offset at that wall time turns it into an instant.
    const qint64 wallMs =
        utcFieldsToMs(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                      m.captured(4).toLongLong(), m.captured(5).toLongLong(), m.captured(6).toLongLong());
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC);
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    if (!local.isValid())
        return wallMs - QDateTime::fromMSecsSinceEpoch(wallMs, Qt::LocalTime).offsetFromUtc() * 1000LL;
    return local.toMSecsSinceEpoch();
}

QString validateSafeRemoteFileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")
        || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')) || trimmed.contains(QChar(0)))
        throwValidation(QStringLiteral("非法的远端备份文件名：") + name);
    return trimmed;
}

} // namespace zm::sync
