#include "platform/external_url.h"

#include <QDesktopServices>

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
        return handler() ? handler()(url) : QDesktopServices::openUrl(url);
    };
}

} // namespace zm
