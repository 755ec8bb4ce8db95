/*
 * Carries speech recognition and WAV recording between the application and the platform host over
 * one method channel. Outgoing requests go through invoke, and each caller maps the three kinds of
 * answer (success, error, not implemented) to a value or a Failure by its own rules. Incoming host
 * calls land in handleNativeCall, which turns their arguments into a HostValue and emits a signal
 * if that signal's gate is still open. The handler is installed at construction and captures the
 * bridge, so it has to be removed, by dispose or the destructor, before the bridge is gone.
 */
#include "data/recognition/speech_bridge.h"

#include "core/failure.h"
#include "embedding/channel_call.h"

namespace zm::recognition {
namespace {

using embedding::EncodableValue;
using embedding::MethodResult;

// A value's text form for the speech rules; none for values without one.
std::optional<QString> textFormOf(const EncodableValue& value)
{
    switch (value.type()) {
    case EncodableValue::Type::text: return value.toText();
    case EncodableValue::Type::boolean: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case EncodableValue::Type::int32:
    case EncodableValue::Type::int64: return QString::number(value.toInt());
    case EncodableValue::Type::float64: return QString::number(value.toDouble());
    default: return std::nullopt;
    }
}

// Raised for an answer that succeeded but has the wrong type. It is a SpeechChannelError, not a
// Failure, so callers can tell a broken channel contract from a refusal by the host.
[[noreturn]] void unexpectedAnswer(const QString& method)
{
    throw SpeechChannelError("unexpected answer to " + method.toStdString());
}

// The host's message trimmed, or the fallback when it sent only blanks.
QString hostMessageOr(const MethodResult& result, const QString& fallback)
{
    const QString message = result.errorMessage().trimmed();
    return message.isEmpty() ? fallback : message;
}

} // namespace

// Flattens a channel value for the speech rules. Null gives a default HostValue, a map gives its
// entries by key, and anything else gives its text form, empty for a list. Nested maps and lists
// inside a map have no text form and are dropped.
HostValue hostValueOf(const EncodableValue& value)
{
    HostValue out;
    if (value.isNull())
        return out;
    if (value.isMap()) {
        out.kind = HostValue::Kind::map;
        for (const auto& [key, entry] : value.toMap()) {
            // Null entries are skipped, so a key sent with null looks the same as a key that was
            // not sent.
            if (!key.isText() || entry.isNull())
                continue;
            // A boolean is stored twice: {"ok": true, "n": 3} gives flags {ok: true} and texts
            // {ok: "true", n: "3"}.
            if (entry.isBool())
                out.flags.insert(key.toText(), entry.toBool());
            if (const std::optional<QString> text = textFormOf(entry))
                out.texts.insert(key.toText(), *text);
        }
        return out;
    }
    out.kind = HostValue::Kind::other;
    out.text = textFormOf(value).value_or(QString());
    return out;
}

MethodChannelSpeechBridge::MethodChannelSpeechBridge(embedding::MethodChannel channel) : m_channel(std::move(channel))
{
    m_channel.setMethodCallHandler(
        [this](const embedding::MethodCall& call, embedding::MethodReply reply) { reply(handleNativeCall(call)); });
    m_handlerInstalled = true;
}

MethodChannelSpeechBridge::~MethodChannelSpeechBridge()
{
    // After dispose the handler is already gone, so the channel is not touched a second time.
    if (m_handlerInstalled)
        m_channel.setMethodCallHandler({});
}

// Answers the three known events with true even when their signal is suppressed, so the host
// cannot see from the answer that a gate is closed. Other methods get an empty success.
embedding::MethodResult MethodChannelSpeechBridge::handleNativeCall(const embedding::MethodCall& call)
{
    const HostValue payload = hostValueOf(call.arguments);
    if (call.method == QLatin1String("onSpeechPartial")) {
        const QString text = extractSpeechText(payload);
        // Blank partials are dropped, whereas a final result is emitted even when its text is
        // empty, because it also marks the end of recognition.
        if (!text.isEmpty() && m_partialOpen)
            Q_EMIT speechPartial(text);
        return MethodResult::success(EncodableValue(true));
    }
    if (call.method == QLatin1String("onSpeechFinal")) {
        if (m_finalOpen)
            Q_EMIT speechFinal(extractSpeechText(payload));
        return MethodResult::success(EncodableValue(true));
    }
    if (call.method == QLatin1String("onSpeechError")) {
        if (m_errorOpen)
            Q_EMIT speechError(SpeechErrorEvent::fromPayload(payload));
        return MethodResult::success(EncodableValue(true));
    }
    return MethodResult::success();
}

// The parameters are taken by value so that they live in the coroutine frame while the call is
// pending.
QCoro::Task<MethodResult> MethodChannelSpeechBridge::invoke(QString method, EncodableValue arguments)
{
    co_return co_await embedding::ChannelCall(m_channel, std::move(method), std::move(arguments));
}

QCoro::Task<SpeechSttCapability> MethodChannelSpeechBridge::getCapability()
{
    const MethodResult result = co_await invoke(QStringLiteral("getCapability"));
    if (result.isSuccess() && result.value().isMap())
        co_return SpeechSttCapability::fromMap(hostValueOf(result.value()));
    if (result.isSuccess() && !result.value().isNull())
        unexpectedAnswer(QStringLiteral("getCapability"));
    // Reached on an error, a missing implementation or a null answer, all of which give the
    // desktop default.
    co_return SpeechSttCapability::desktopDefault();
}

QCoro::Task<WavCaptureCapability> MethodChannelSpeechBridge::getWavCaptureCapability()
{
    const MethodResult result = co_await invoke(QStringLiteral("getWavCaptureCapability"));
    // An error means capture is unavailable, while a missing implementation or a null answer falls
    // through to assumed available.
    if (result.isError())
        co_return WavCaptureCapability::unavailable();
    if (result.isSuccess() && result.value().isMap())
        co_return WavCaptureCapability::fromMap(hostValueOf(result.value()));
    if (result.isSuccess() && !result.value().isNull())
        unexpectedAnswer(QStringLiteral("getWavCaptureCapability"));
    co_return WavCaptureCapability::assumedAvailable();
}

QCoro::Task<bool> MethodChannelSpeechBridge::requestMicrophonePermission()
{
    const MethodResult result = co_await invoke(QStringLiteral("requestPermission"));
    if (result.isError())
        co_return false;
    // A host without a permission step counts as granted. The not-implemented test comes first, so
    // the value is read only from a success.
    if (result.isNotImplemented() || result.value().isNull())
        co_return true;
    if (!result.value().isBool())
        unexpectedAnswer(QStringLiteral("requestPermission"));
    co_return result.value().toBool();
}

// Shared by both start requests: true or false is the host's own answer, null counts as not
// started, and a refusal becomes a Failure carrying the host's message or the fallback.
QCoro::Task<bool> MethodChannelSpeechBridge::startCall(QString method, EncodableValue arguments, QString notImplemented,
                                                       QString fallbackMessage)
{
    // The method name is copied, not moved, because unexpectedAnswer needs it below.
    const MethodResult result = co_await invoke(method, std::move(arguments));
    if (result.isNotImplemented())
        throw Failure(FailureCode::unsupportedCapability, notImplemented);
    if (result.isError()) {
        const FailureCode code = result.errorCode() == QLatin1String("PERMISSION_DENIED")
            ? FailureCode::permissionDenied
            : FailureCode::unsupportedCapability;
        throw Failure(code, hostMessageOr(result, fallbackMessage));
    }
    if (result.value().isNull())
        co_return false;
    if (!result.value().isBool())
        unexpectedAnswer(method);
    co_return result.value().toBool();
}

QCoro::Task<bool> MethodChannelSpeechBridge::startListening(QString locale)
{
    EncodableValue arguments(
        embedding::EncodableMap{{EncodableValue(QStringLiteral("locale")), EncodableValue(locale)}});
    co_return co_await startCall(QStringLiteral("startListening"), std::move(arguments),
                                 QStringLiteral("当前平台未接入端侧语音识别，请在识别设置中配置自定义语音接口"),
                                 QStringLiteral("无法启动系统语音识别，请检查麦克风权限"));
}

QCoro::Task<bool> MethodChannelSpeechBridge::startWavRecording()
{
    co_return co_await startCall(QStringLiteral("startWavRecording"), EncodableValue(),
                                 QStringLiteral("当前环境不支持麦克风录音，请改用文本输入"),
                                 QStringLiteral("无法启动麦克风录音，请检查系统录音权限或音频设备"));
}

// Accepts the recording as a byte array or as a list of integers. An empty array or list is
// returned as empty bytes, not as a failure.
QCoro::Task<QByteArray> MethodChannelSpeechBridge::stopWavRecording()
{
    const MethodResult result = co_await invoke(QStringLiteral("stopWavRecording"));
    if (result.isNotImplemented())
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("当前环境不支持麦克风录音"));
    if (result.isError())
        throwValidation(hostMessageOr(result, QStringLiteral("结束录音未完成，请重试")));
    const EncodableValue& value = result.value();
    if (value.isBytes())
        co_return value.toBytes();
    if (value.isList()) {
        QByteArray bytes;
        bytes.reserve(qsizetype(value.toList().size()));
        bool allBytes = true;
        for (const EncodableValue& element : value.toList()) {
            // One element outside 0 to 255 rejects the whole list: [82, 73] gives two bytes, [82,
            // 256] gives none and ends in the validation failure below.
            if (!element.isInt() || element.toInt() < 0 || element.toInt() > 255) {
                allBytes = false;
                break;
            }
            bytes.append(char(element.toInt()));
        }
        if (allBytes)
            co_return bytes;
    }
    throwValidation(QStringLiteral("未采集到有效录音数据，请按住说话稍长一些"));
}

// The host's answer is dropped, so an error or not-implemented result goes unreported.
QCoro::Task<> MethodChannelSpeechBridge::ignoringCall(QString method)
{
    // Cleaning up after a failed recording or recognition must not fail.
    co_await invoke(std::move(method));
}

QCoro::Task<> MethodChannelSpeechBridge::stopListening() { co_await ignoringCall(QStringLiteral("stopListening")); }

QCoro::Task<> MethodChannelSpeechBridge::cancelListening() { co_await ignoringCall(QStringLiteral("cancelListening")); }

QCoro::Task<> MethodChannelSpeechBridge::cancelWavRecording()
{
    co_await ignoringCall(QStringLiteral("cancelWavRecording"));
}

// May be called repeatedly. Clearing m_handlerInstalled stops the destructor from removing the
// handler again, and the closed gates keep handleNativeCall from emitting.
QCoro::Task<> MethodChannelSpeechBridge::dispose()
{
    if (m_handlerInstalled) {
        m_channel.setMethodCallHandler({});
        m_handlerInstalled = false;
    }
    m_partialOpen = false;
    m_finalOpen = false;
    m_errorOpen = false;
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

std::shared_ptr<SpeechBridge> createSpeechBridge(embedding::Messenger* messenger)
{
    return std::make_shared<MethodChannelSpeechBridge>(
        embedding::MethodChannel(messenger, embedding::speechChannelName()));
}

} // namespace zm::recognition
