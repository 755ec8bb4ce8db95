// Opening a link outside the application: only an http or https URL with a
// host, or a mail link of one plain address, is handed to the desktop (through
// QDesktopServices, never a shell). Tests replace the handler.
#pragma once

#include <QUrl>

#include <functional>

namespace zm {

inline const QString kExternalUrlRefusedMessage = QStringLiteral("仅支持打开 HTTP/HTTPS 或邮件链接");
inline const QString kExternalUrlFailedMessage = QStringLiteral("无法调起系统浏览器");

// Whether `url` may be opened: http(s) with a host, or a mail link of one
// plain address (settings::classifyExternalLink).
bool isOpenableExternalUrl(const QUrl& url);
// Opens `url` with the desktop's handler. Throws Failure(validation,
// kExternalUrlRefusedMessage) for any other link, Failure(unsupportedCapability,
// kExternalUrlFailedMessage) when the desktop cannot open it.
void openExternalUrl(const QUrl& url);

// The handler that opens an accepted link (QDesktopServices::openUrl unless
// replaced); answers whether the desktop took it. None restores the default.
using ExternalUrlHandler = std::function<bool(const QUrl&)>;
void setExternalUrlHandler(ExternalUrlHandler handler);

} // namespace zm
