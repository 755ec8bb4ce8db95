#include "platform/external_url.h"

#include "core/failure.h"
#include "domain/settings/external_links.h"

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
    return url.isValid()
        && settings::classifyExternalLink(url.toString(QUrl::FullyEncoded)) != settings::ExternalLinkKind::none;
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
