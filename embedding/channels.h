// Named channels between the application and its host, on one in-process
// messenger. The host makes the messenger and hands it to the application
// (`zm::loadApplication`); each side sets a handler on a channel name and
// sends encoded calls to the other.
//
// Every delivery is queued on the event loop: a call never runs its handler
// inside the caller, and a reply never runs the caller's continuation inside
// the handler. A channel without a messenger, a channel name nobody handles
// and a method the handler does not know all answer not implemented.
#pragma once

#include "embedding/method_codec.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace zm::embedding {

// The application's reverse-DNS identifier; the channels are named after it.
inline constexpr char kAppIdentifier[] = "com.zorvelmoor.brisaleth";

QString filesChannelName(); // kAppIdentifier + "/files"
QString automationChannelName(); // kAppIdentifier + "/automation"
QString remindersChannelName(); // kAppIdentifier + "/reminders"
QString speechChannelName(); // kAppIdentifier + "/speech"

// The reply to a message: the reply bytes, or none when nobody handles the
// channel.
using BinaryReply = std::function<void(std::optional<QByteArray>)>;
// A channel's handler: it answers each message once through `reply`, now or
// later.
using BinaryHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// The two ends of every channel.
enum class ChannelSide { application, host };

// The in-process messenger: on each side, one handler per channel name.
class Messenger : public QObject {
public:
    explicit Messenger(QObject* parent = nullptr);

    // Installs the handler of the messages that reach `side` on `channel`;
    // an empty handler removes it.
    void setMessageHandler(ChannelSide side, const QString& channel, BinaryHandler handler);
    bool hasMessageHandler(ChannelSide side, const QString& channel) const;

    // Delivers `message`, sent from `from`, to the handler the other side
    // has for `channel` when the queued delivery runs; `reply` (may be
    // empty) is called, queued as well, with the answer or with none when no
    // handler is installed then.
    void send(ChannelSide from, const QString& channel, QByteArray message, BinaryReply reply = {});

private:
    void deliver(ChannelSide to, const QString& channel, const QByteArray& message, const BinaryReply& reply);

    QHash<QString, BinaryHandler> m_handlers[2];
};

// How a method-call handler answers: once, now or later.
using MethodReply = std::function<void(MethodResult)>;
using MethodCallHandler = std::function<void(const MethodCall& call, MethodReply reply)>;

// A named channel over the messenger with the method codec, seen from one
// side. A cheap value: copies address the same name on the same messenger.
class MethodChannel {
public:
    MethodChannel(Messenger* messenger, QString name, ChannelSide side = ChannelSide::application);

    const QString& name() const { return m_name; }
    ChannelSide side() const { return m_side; }
    Messenger* messenger() const { return m_messenger.data(); }

    // Sends the call; `onResult` gets the other side's answer (queued, never
    // inside this call). A handler that answers with bytes that do not decode
    // gives the error "DECODE_ERROR"; no messenger or no handler gives not
    // implemented.
    void invokeMethod(const QString& method, const EncodableValue& arguments, MethodReply onResult) const;

    // Installs the handler of the calls the other side makes on this
    // channel; an empty handler removes it. A call that does not decode is answered with
    // the error "DECODE_ERROR"; a handler that throws is answered with the
    // error "ERROR" and the exception's text.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QPointer<Messenger> m_messenger;
    QString m_name;
    ChannelSide m_side;
};

} // namespace zm::embedding
