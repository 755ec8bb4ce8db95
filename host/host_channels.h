// The host's side of start-up: the four channels on the application's
// messenger (made once per messenger), the automation channel that carries
// deep links, the open rules of "zorvelmoor" links and the pending deep link.
//
// A link is sent to the application as "onDeepLink"; only a true reply for
// the very link still pending clears it, otherwise the application fetches it
// with "peekPendingDeepLink" / "consumePendingDeepLink". The pending link
// lives in memory only.
#pragma once

#include "domain/automation/url_scheme_limits.h"
#include "embedding/channels.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QCoreApplication;
class QWindow;

namespace zm::host {

class FilesBridge;
class ReminderBridge;
class SpeechBridge;

// The longest link handed on whole, in UTF-8 bytes: the longest link the
// application's grammar accepts.
inline constexpr qsizetype kMaxDeepLinkBytes = automation::kLongestUrlSchemeLinkBytes;

// The scheme of a link text ("" when it has none): the letters before the
// first ":" when they form a URL scheme, lower-cased.
QString linkScheme(const QString& text);
// `link` when it holds at most kMaxDeepLinkBytes UTF-8 bytes; else its
// shortest start of whole characters that holds more, which the
// application refuses as too long (so a long link is told, never held whole
// nor dropped without a word).
QString linkCutToHandOn(const QString& link);
// The link the open rules take from `urls`: the first whose scheme is
// "zorvelmoor" (no later one is looked at), trimmed, refused (none) when
// empty or holding a control or format character (Unicode Cc, Cf). The text
// is kept as written, a longer one than kMaxDeepLinkBytes cut by
// linkCutToHandOn.
std::optional<QString> acceptedDeepLink(const QStringList& urls);

class HostChannels : public QObject {
public:
    // The bridges may be null (they are then not attached); none is owned.
    HostChannels(FilesBridge* files, ReminderBridge* reminders, SpeechBridge* speech, QObject* parent = nullptr);
    ~HostChannels() override;

    // Brings the main window to the front (set by the host).
    void setWindowRaiser(std::function<void()> raise) { m_raise = std::move(raise); }

    // Makes the files and automation channels on `messenger`, attaches the
    // bridges and sends a pending link; does nothing for the messenger it
    // attached last.
    void attachChannelsIfNeeded(embedding::Messenger* messenger);
    // Applies the open rules to `urls`; an accepted link becomes the pending
    // one, the window is raised and the link is sent when the channels exist.
    void openUrls(const QStringList& urls);
    // "peekPendingDeepLink" and "consumePendingDeepLink" answer the pending
    // link or null; every other method is not implemented.
    void handleAutomationMethodCall(const embedding::MethodCall& call, const embedding::MethodReply& reply);
    // Ends the speech channel and cancels a capture (the host is quitting).
    void terminate();
    // Calls terminate() when `app` is about to quit: after the window's
    // close, Ctrl+Q, SIGTERM or SIGINT (each ends in the lifecycle's exit).
    void terminateWhenQuitting(QCoreApplication* app);

    std::optional<QString> pendingDeepLink() const { return m_pendingDeepLinkUri; }
    int attachCount() const { return m_attachCount; }

private:
    void sendDeepLink(const QString& link);

    QPointer<embedding::Messenger> m_attachedMessenger;
    std::optional<embedding::MethodChannel> m_fileChannel;
    std::optional<embedding::MethodChannel> m_automationChannel;
    std::optional<QString> m_pendingDeepLinkUri;
    FilesBridge* m_files;
    ReminderBridge* m_reminders;
    SpeechBridge* m_speech;
    std::function<void()> m_raise;
    int m_attachCount = 0;
};

// Shows the window in front: restored when minimised, raised and activated.
void raiseWindow(QWindow* window);

} // namespace zm::host
