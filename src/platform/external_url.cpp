#include "platform/external_url.h"

#include <QProcess>

namespace zm {

namespace {

ExternalUrlHandler& handler()
{
    static ExternalUrlHandler current;
    return current;
}

} // namespace

void setExternalUrlHandler(ExternalUrlHandler h) { handler() = std::move(h); }

files::UrlOpener desktopUrlOpener()
{
    return [](const QString& link) {
        const std::optional<QString> accepted = files::acceptedExternalLink(link);
        if (!accepted)
            return false;
        const QUrl url(*accepted, QUrl::StrictMode);
        if (handler())
            return handler()(url);
        // The link goes to the desktop's opener as one argument, never
        // through a shell; a plain process start needs no GUI application.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    };
}

} // namespace zm
