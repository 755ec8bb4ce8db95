/*
 * Turns loosely typed host values into filled structs and plain text, without throwing for a
 * missing or oddly typed entry. Both capability readers follow one path: read the label, demand a
 * map whose "supported" flag is exactly true, then derive the other flags and a default label from
 * them. Error and text events branch on the kind of value instead. The functions keep no state
 * between calls.
 */
#include "domain/recognition/speech_events.h"

namespace zm::recognition {
namespace {

// Callers pass trimmed text, so a label of blanks alone also gets the fallback.
QString orDefault(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

} // namespace

SpeechSttCapability SpeechSttCapability::fromMap(const HostValue& map)
{
    SpeechSttCapability c;
    const QString label = map.trimmed(QStringLiteral("statusLabel"));
    // Only entries held as truth values count: a "supported" known just by its text form "true"
    // has no flag and takes the unsupported path.
    if (map.kind == HostValue::Kind::map && map.is(QStringLiteral("supported"), true)) {
        c.supported = true;
        c.permissionGranted = map.is(QStringLiteral("permissionGranted"), true);
        // The negation makes a missing flag count as available, unlike permission, where missing
        // means not granted. A map with only "supported" true gives permission false and offline
        // true.
        c.offlineAvailable = !map.is(QStringLiteral("offlineAvailable"), false);
        c.statusLabel = orDefault(label,
                                  c.permissionGranted ? QStringLiteral("系统语音识别就绪")
                                                      : QStringLiteral("需要授予麦克风与语音权限"));
        return c;
    }
    c.statusLabel = orDefault(label, QStringLiteral("当前平台支持配置自定义语音接口"));
    return c;
}

SpeechSttCapability SpeechSttCapability::desktopDefault()
{
    // Values are positional, in the order the header declares the fields.
    return {false, false, false, QStringLiteral("当前平台支持配置自定义语音接口")};
}

WavCaptureCapability WavCaptureCapability::fromMap(const HostValue& map)
{
    WavCaptureCapability c;
    const QString label = map.trimmed(QStringLiteral("statusLabel"));
    if (map.kind == HostValue::Kind::map && map.is(QStringLiteral("supported"), true)) {
        c.supported = true;
        c.permissionGranted = map.is(QStringLiteral("permissionGranted"), true);
        c.statusLabel = orDefault(
            label, c.permissionGranted ? QStringLiteral("麦克风录音就绪") : QStringLiteral("需要授予麦克风权限"));
        return c;
    }
    c.statusLabel = orDefault(label, QStringLiteral("当前环境未检测到可用录音工具"));
    return c;
}

WavCaptureCapability WavCaptureCapability::assumedAvailable()
{
    // Permission stays false although recording is supported, since no answer has confirmed it.
    return {true, false, QStringLiteral("支持麦克风录音")};
}

WavCaptureCapability WavCaptureCapability::unavailable()
{
    return {false, false, QStringLiteral("当前环境未检测到可用录音工具")};
}

SpeechErrorEvent SpeechErrorEvent::fromPayload(const HostValue& payload)
{
    static const QString kCode = QStringLiteral("SPEECH_ERROR");
    static const QString kMessage = QStringLiteral("语音识别未完成，请重试");
    if (payload.kind == HostValue::Kind::map)
        return {orDefault(payload.trimmed(QStringLiteral("code")), kCode),
                orDefault(payload.trimmed(QStringLiteral("message")), kMessage)};
    // An absent payload is passed on as empty text and so ends up with the default message.
    return {kCode, orDefault(payload.kind == HostValue::Kind::other ? payload.text.trimmed() : QString(), kMessage)};
}

QString extractSpeechText(const HostValue& payload)
{
    switch (payload.kind) {
    case HostValue::Kind::map: return payload.trimmed(QStringLiteral("text"));
    case HostValue::Kind::other: return payload.text.trimmed();
    // Leaves the switch for the empty return below, so an absent payload and blank text look the
    // same to the caller.
    case HostValue::Kind::none: break;
    }
    return {};
}

} // namespace zm::recognition
