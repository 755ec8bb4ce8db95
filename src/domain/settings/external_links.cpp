/*
 * Decides whether a text is a web link, a mail link or neither, testing web first and passing the
 * trimmed text itself on to the mail rule, which checks the written characters as well as the
 * parsed scheme.
 */
#include "domain/settings/external_links.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace zm::settings {

namespace {

// A control character, white space or one of the characters a shell or a
// mail header gives a meaning.
bool isRefusedInMailLink(QChar c)
{
    static const QString refused = QStringLiteral("\"'`$|&;<>\\?#");
    return c.category() == QChar::Other_Control || c.isSpace() || refused.contains(c);
}

bool isValidMailLink(const QString& text, const QUrl& url)
{
    if (url.scheme().toLower() != QLatin1String("mailto"))
        return false;
    if (std::any_of(text.begin(), text.end(), isRefusedInMailLink))
        return false;
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}$"));
    return address.match(text.mid(7)).hasMatch();
}

} // namespace

ExternalLinkKind classifyExternalLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return ExternalLinkKind::none;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return ExternalLinkKind::web;
    if (isValidMailLink(trimmed, url))
        return ExternalLinkKind::mail;
    return ExternalLinkKind::none;
}

} // namespace zm::settings
