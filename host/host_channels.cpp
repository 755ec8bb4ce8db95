/*
 * Joins the host to the application's messenger and carries deep links across it. A link passes
 * the open rules, is stored as pending and is sent once the automation channel exists; one that
 * comes earlier goes out when the channels are attached. The pending link is the shared state: a
 * confirmed delivery or a consume call clears it, and a newer link replaces it.
 */
#include "host/host_channels.h"

#include "host/files_bridge.h"
#include "host/reminder_bridge.h"
#include "host/speech_bridge.h"

#include <QCoreApplication>
#include <QWindow>

namespace zm::host {

using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodReply;
using embedding::MethodResult;

namespace {

const QString kScheme = QStringLiteral("zorvelmoor");

bool holdsControlOrFormat(const QString& text)
{
    // Judged by whole code points: U+E0001, a format character, would show up in UTF-16 only as
    // two surrogates and slip through.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

QString linkScheme(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and a text that starts with one (0).
    if (colon <= 0)
        return {};
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = trimmed.at(i);
        const bool letter =
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool other = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
            || c == QLatin1Char('-') || c == QLatin1Char('.');
        // The first character must be a letter; digits, "+", "-" and "." count only after it. So
        // "a+b:x" gives "a+b", while "1a:x" gives an empty text.
        if (!letter && !(i > 0 && other))
            return {};
    }
    return trimmed.left(colon).toLower();
}

QString linkCutToHandOn(const QString& link)
{
    // One UTF-16 unit takes at most 3 bytes in UTF-8 (a pair takes 4 for two units), so a link
    // this short fits without counting.
    if (link.size() * 3 <= kMaxDeepLinkBytes)
        return link;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < link.size(); ++i) {
        const char16_t u = link.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < link.size() && link.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
        // Here i stands on the last unit of the character just counted, so a surrogate pair is
        // never split. With a limit of 10, nine bytes followed by a 3-byte character give 12, and
        // that character is kept; the result passes the limit by 1 to 4 bytes.
        if (bytes > kMaxDeepLinkBytes)
            return link.left(i + 1);
    }
    return link;
}

std::optional<QString> acceptedDeepLink(const QStringList& urls)
{
    for (const QString& url : urls) {
        if (linkScheme(url) != kScheme)
            continue;
        // Cut before the character check, so the check covers exactly the text that is returned.
        const QString link = linkCutToHandOn(url.trimmed());
        if (link.isEmpty() || holdsControlOrFormat(link))
            return std::nullopt;
        return link;
    }
    return std::nullopt;
}

void raiseWindow(QWindow* window)
{
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->showNormal();
    window->raise();
    window->requestActivate();
}

// The bridges are kept as plain pointers, so they must still exist whenever channels are attached,
// and the speech bridge also at terminate().
HostChannels::HostChannels(FilesBridge* files, ReminderBridge* reminders, SpeechBridge* speech, QObject* parent)
    : QObject(parent), m_files(files), m_reminders(reminders), m_speech(speech)
{}

HostChannels::~HostChannels()
{
    if (m_fileChannel)
        m_fileChannel->setMethodCallHandler({});
    if (m_automationChannel)
        m_automationChannel->setMethodCallHandler({});
}

void HostChannels::attachChannelsIfNeeded(embedding::Messenger* messenger)
{
    // The stored pointer turns null when its messenger is destroyed, so a new one is attached even
    // if it gets the same address.
    if (!messenger || m_attachedMessenger == messenger)
        return;
    m_attachedMessenger = messenger;
    ++m_attachCount;
    QPointer<HostChannels> self(this);

    MethodChannel files(messenger, embedding::filesChannelName(), embedding::ChannelSide::host);
    QPointer<FilesBridge> filesBridge(m_files);
    // The handler holds a guarded pointer to the bridge, so a call that comes after the bridge is
    // gone still gets an answer.
    files.setMethodCallHandler([filesBridge](const MethodCall& call, MethodReply reply) {
        if (filesBridge)
            filesBridge->handleFileMethodCall(call, std::move(reply));
        else
            reply(MethodResult::notImplemented());
    });
    m_fileChannel = files;

    MethodChannel automation(messenger, embedding::automationChannelName(), embedding::ChannelSide::host);
    automation.setMethodCallHandler([self](const MethodCall& call, MethodReply reply) {
        if (self)
            self->handleAutomationMethodCall(call, reply);
    });
    m_automationChannel = automation;

    if (m_reminders)
        m_reminders->attach(messenger);
    if (m_speech)
        m_speech->attach(messenger);
    // Must follow the creation of the automation channel, without which sendDeepLink returns at
    // once.
    if (m_pendingDeepLinkUri)
        sendDeepLink(*m_pendingDeepLinkUri);
}

void HostChannels::openUrls(const QStringList& urls)
{
    const std::optional<QString> link = acceptedDeepLink(urls);
    if (!link)
        return;
    // Stored before sending, because the reply handler compares against it and the application may
    // fetch it instead.
    m_pendingDeepLinkUri = *link;
    if (m_raise)
        m_raise();
    if (m_automationChannel)
        sendDeepLink(*link);
}

void HostChannels::sendDeepLink(const QString& link)
{
    if (!m_automationChannel)
        return;
    QPointer<HostChannels> self(this);
    m_automationChannel->invokeMethod(
        QStringLiteral("onDeepLink"), EncodableValue(link), [self, link](const MethodResult& result) {
            if (!self || !result.isSuccess() || !result.value().isBool() || !result.value().toBool())
                return;
            // The reply may come late: if A is sent, B arrives and A is then confirmed, B stays
            // pending.
            if (self->m_pendingDeepLinkUri == link)
                self->m_pendingDeepLinkUri.reset();
        });
}

void HostChannels::handleAutomationMethodCall(const MethodCall& call, const MethodReply& reply)
{
    const auto pending = [this] {
        return m_pendingDeepLinkUri ? EncodableValue(*m_pendingDeepLinkUri) : EncodableValue();
    };
    if (call.method == QLatin1String("peekPendingDeepLink")) {
        reply(MethodResult::success(pending()));
    } else if (call.method == QLatin1String("consumePendingDeepLink")) {
        // Taken before the reset, which would otherwise turn the answer into null.
        const EncodableValue link = pending();
        m_pendingDeepLinkUri.reset();
        reply(MethodResult::success(link));
    } else {
        reply(MethodResult::notImplemented());
    }
}

void HostChannels::terminate()
{
    if (m_speech) {
        m_speech->detach();
        m_speech->cancelWavRecording(true);
    }
}

void HostChannels::terminateWhenQuitting(QCoreApplication* app)
{
    // With this object as context, the connection ends when it is destroyed.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { terminate(); });
}

} // namespace zm::host
