// HttpClientFactory: what the application hands every network client so its requests go out the way the desktop
// is set up (today its proxy). The one HTTP client (platform/net/http_client.h) asks the factory's client for the
// proxy of each address and releases it with the exchange; an empty factory, or one that gives no client, means the
// system's proxy settings. The data layer passes a factory on without using it; only network code calls it.
#pragma once

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace zm::net {

using HttpClientFactory = std::function<std::shared_ptr<QNetworkAccessManager>()>;

} // namespace zm::net
