#include "platform/external_url.h"

#include "core/failure.h"

#include <QDesktopServices>

namespace zm {

namespace {

ExternalUrlHandler& handler()
{
    static ExternalUrlHandler current;
    return current;
}

} // namespace

bool isOpenableExternalUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return url.path().contains(QLatin1Char('@'));
    return false;
}

void openExternalUrl(const QUrl& url)
{
    if (!isOpenableExternalUrl(url))
        throw Failure(FailureCode::validation, kExternalUrlRefusedMessage);
    const bool opened = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        throw Failure(FailureCode::unsupportedCapability, kExternalUrlFailedMessage);
}

void setExternalUrlHandler(ExternalUrlHandler h) { handler() = std::move(h); }

} // namespace zm
