/*
 * Carries calls between the two sides as encoded bytes. Messenger::send() picks the opposite side
 * and queues deliver(), which looks the handler up only at that moment and wraps the reply so that
 * the first answer counts. MethodChannel adds the codec on top: invokeMethod() encodes the call
 * and decodes the answer, while the wrapper made by setMethodCallHandler() does the reverse on the
 * other side. Both directions depend on a running event loop.
 */
#include "embedding/channels.h"

#include <QTimer>

#include <exception>
#include <memory>

namespace zm::embedding {

namespace {

QString channelName(const char* suffix) { return QString::fromLatin1(kAppIdentifier) + QLatin1String(suffix); }

// Calls `fn` from the event loop of this thread, after the caller returned.
void later(std::function<void()> fn)
{
    // A zero timer fires on the next turn of the event loop of the calling thread. Nothing runs if
    // that loop never does.
    QTimer::singleShot(0, [fn = std::move(fn)] { fn(); });
}

} // namespace

QString filesChannelName() { return channelName("/files"); }
QString automationChannelName() { return channelName("/automation"); }
QString remindersChannelName() { return channelName("/reminders"); }
QString speechChannelName() { return channelName("/speech"); }

Messenger::Messenger(QObject* parent) : QObject(parent) {}

void Messenger::setMessageHandler(ChannelSide side, const QString& channel, BinaryHandler handler)
{
    // The side's enum value is the index into the two tables, so a third side would need a larger
    // array. Inserting under a name already in use replaces its handler.
    QHash<QString, BinaryHandler>& handlers = m_handlers[int(side)];
    if (handler)
        handlers.insert(channel, std::move(handler));
    else
        handlers.remove(channel);
}

bool Messenger::hasMessageHandler(ChannelSide side, const QString& channel) const
{
    return m_handlers[int(side)].contains(channel);
}

void Messenger::send(ChannelSide from, const QString& channel, QByteArray message, BinaryReply reply)
{
    const ChannelSide to = from == ChannelSide::application ? ChannelSide::host : ChannelSide::application;
    // The messenger is the context object: the delivery runs in its thread and is dropped if it is
    // destroyed first. The message and reply are moved into the closure because the caller's own
    // are gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, to, channel, message = std::move(message), reply = std::move(reply)] {
            deliver(to, channel, message, reply);
        },
        Qt::QueuedConnection);
}

void Messenger::deliver(ChannelSide to, const QString& channel, const QByteArray& message, const BinaryReply& reply)
{
    const QHash<QString, BinaryHandler>& handlers = m_handlers[int(to)];
    // The reply goes back through the event loop, once, even when the
    // handler answers inside its own call.
    auto answered = std::make_shared<bool>(false);
    // Handlers may copy this function freely; the copies share one flag through the shared_ptr, so
    // a second answer from any of them is ignored.
    BinaryReply queuedReply = [reply, answered](std::optional<QByteArray> bytes) {
        if (*answered)
            return;
        *answered = true;
        if (reply)
            later([reply, bytes = std::move(bytes)] { reply(bytes); });
    };
    const auto it = handlers.constFind(channel);
    if (it == handlers.constEnd()) {
        // Goes through the same wrapper, so that a missing handler is also reported from the event
        // loop and not from inside deliver().
        queuedReply(std::nullopt);
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const BinaryHandler handler = it.value();
    handler(message, queuedReply);
}

MethodChannel::MethodChannel(Messenger* messenger, QString name, ChannelSide side)
    : m_messenger(messenger), m_name(std::move(name)), m_side(side)
{}

void MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments, MethodReply onResult) const
{
    // The QPointer turns null when the messenger is destroyed, so a channel may outlive it and
    // still gives each caller an answer.
    if (!m_messenger) {
        later([onResult = std::move(onResult)] {
            if (onResult)
                onResult(MethodResult::notImplemented());
        });
        return;
    }
    // The arguments are encoded right here, so later changes to the caller's value do not reach
    // the handler.
    m_messenger->send(m_side, m_name, encodeMethodCall({method, arguments}),
                      [onResult = std::move(onResult)](std::optional<QByteArray> reply) {
                          if (!onResult)
                              return;
                          if (!reply) {
                              onResult(MethodResult::notImplemented());
                              return;
                          }
                          try {
                              onResult(decodeResultEnvelope(*reply));
                          } catch (const CodecError& e) {
                              onResult(
                                  MethodResult::error(QStringLiteral("DECODE_ERROR"), QString::fromUtf8(e.what())));
                          }
                      });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!m_messenger)
        return;
    // An empty handler has to be caught before it is wrapped: the wrapper below is never empty, so
    // the messenger would install it instead of removing the old one.
    if (!handler) {
        m_messenger->setMessageHandler(m_side, m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_side, m_name, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            MethodCall call;
            try {
                call = decodeMethodCall(message);
            } catch (const CodecError& e) {
                reply(encodeResultEnvelope(
                    MethodResult::error(QStringLiteral("DECODE_ERROR"), QString::fromUtf8(e.what()))));
                return;
            }
            MethodReply methodReply = [reply](MethodResult result) { reply(encodeResultEnvelope(result)); };
            try {
                handler(call, methodReply);
            } catch (const std::exception& e) {
                // If the handler answered before it threw, this second answer is dropped by the
                // flag in deliver(). Only an exception thrown during the call itself ends up here,
                // not one from work the handler left for later.
                methodReply(MethodResult::error(QStringLiteral("ERROR"), QString::fromUtf8(e.what())));
            }
        });
}

} // namespace zm::embedding
