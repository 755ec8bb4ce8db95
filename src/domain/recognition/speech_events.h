#pragma once

// What the host's speech channel reports, read as pure rules: the system
// recogniser's and the WAV recorder's capability, the text of a partial or
// final recognition event and a recognition error. The channel layer hands
// its values over as `HostValue` (speech_bridge.h converts them).

#include <QHash>
#include <QString>

namespace zm::recognition {

// A value the host sent: nothing (null or absent), a map (the text form of
// each non-null entry by its text key, and which entries are truth values),
// or another value with its text form.
struct HostValue {
    enum class Kind { none, map, other };
    Kind kind = Kind::none;
    QString text;
    QHash<QString, QString> texts;
    QHash<QString, bool> flags;

    // The entry is exactly the truth value `value`.
    bool is(const QString& key, bool value) const
    {
        const auto it = flags.constFind(key);
        return it != flags.constEnd() && *it == value;
    }
    // The entry's text form trimmed, "" when absent.
    QString trimmed(const QString& key) const { return texts.value(key).trimmed(); }
};

// The system recogniser's capability.
struct SpeechSttCapability {
    bool supported = false;
    bool permissionGranted = false;
    bool offlineAvailable = false;
    QString statusLabel;

    // "supported" exactly true: permission when exactly true, offline unless
    // exactly false, the label or "系统语音识别就绪" / "需要授予麦克风与语音权限";
    // else all false with the label or "当前平台支持配置自定义语音接口".
    static SpeechSttCapability fromMap(const HostValue& map);
    // The desktop's default: nothing supported, "当前平台支持配置自定义语音接口".
    static SpeechSttCapability desktopDefault();
    bool operator==(const SpeechSttCapability&) const = default;
};

// The WAV recorder's capability.
struct WavCaptureCapability {
    bool supported = false;
    bool permissionGranted = false;
    QString statusLabel;

    // "supported" exactly true: permission when exactly true, the label or
    // "麦克风录音就绪" / "需要授予麦克风权限"; else both false with the label
    // or "当前环境未检测到可用录音工具".
    static WavCaptureCapability fromMap(const HostValue& map);
    // The host gave no answer or lacks the method: supported, "支持麦克风录音".
    static WavCaptureCapability assumedAvailable();
    // The host answered with an error: "当前环境未检测到可用录音工具".
    static WavCaptureCapability unavailable();
    bool operator==(const WavCaptureCapability&) const = default;
};

// A recognition error the host reported.
struct SpeechErrorEvent {
    QString code;
    QString message;

    // A map: "code" trimmed or "SPEECH_ERROR", "message" trimmed or
    // "语音识别未完成，请重试"; another value: "SPEECH_ERROR" and its text form
    // trimmed (or the default message).
    static SpeechErrorEvent fromPayload(const HostValue& payload);
    bool operator==(const SpeechErrorEvent&) const = default;
};

// The text of a recognition event: a map's "text" trimmed ("" when absent),
// nothing gives "", another value its text form trimmed.
QString extractSpeechText(const HostValue& payload);

} // namespace zm::recognition
