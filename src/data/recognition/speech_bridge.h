#pragma once

// The application side of the host's speech channel (kAppIdentifier +
// "/speech"): the system recogniser's and the WAV recorder's capability,
// microphone access, WAV recording for the HTTP transcriber, the system
// recogniser where a host offers one, and its partial texts, final texts and
// errors as three signals, emitted while the host's call is handled (a
// listener connected at that moment gets it; nothing is buffered).
//
// Every channel answer maps by the outcome table of each call: a host
// without the method, no answer and a host error give the neutral answers
// or the Failures documented below; an answer of an unexpected type throws
// SpeechChannelError. The stop and cancel calls never fail. The bridge
// keeps no state of the recording or recognition: the host holds it.
// `dispose` removes the handler, then closes the partial, final and error
// events in that order; nothing is emitted afterwards.

#include "domain/recognition/speech_events.h"
#include "embedding/channels.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QObject>

#include <memory>
#include <stdexcept>

namespace zm::recognition {

// An answer of a type the call does not expect.
class SpeechChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A channel value as the speech rules read it.
HostValue hostValueOf(const embedding::EncodableValue& value);

class SpeechBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechBridge() override = default;

    // The recogniser's capability; the desktop default when the host gives
    // none, lacks the method or answers an error.
    virtual QCoro::Task<SpeechSttCapability> getCapability() = 0;
    // The recorder's capability: "支持麦克风录音" when the host gives none or
    // lacks the method, "当前环境未检测到可用录音工具" on a host error.
    virtual QCoro::Task<WavCaptureCapability> getWavCaptureCapability() = 0;
    // Access granted; true when the host gives none or lacks the method,
    // false on a host error.
    virtual QCoro::Task<bool> requestMicrophonePermission() = 0;
    // Recognition started (none: false). Throws Failure(unsupportedCapability)
    // "当前平台未接入端侧语音识别，请在识别设置中配置自定义语音接口" without the
    // method; a host error gives permissionDenied ("PERMISSION_DENIED") or
    // unsupportedCapability with the host's message or
    // "无法启动系统语音识别，请检查麦克风权限".
    virtual QCoro::Task<bool> startListening(QString locale) = 0;
    virtual QCoro::Task<> stopListening() = 0;
    virtual QCoro::Task<> cancelListening() = 0;
    // Recording started (none: false). Failures as startListening with
    // "当前环境不支持麦克风录音，请改用文本输入" and
    // "无法启动麦克风录音，请检查系统录音权限或音频设备".
    virtual QCoro::Task<bool> startWavRecording() = 0;
    // The WAV bytes (a byte array, or a list of byte values). Throws
    // Failure(validation) "未采集到有效录音数据，请按住说话稍长一些" for any
    // other answer, unsupportedCapability "当前环境不支持麦克风录音" without the
    // method, validation with the host's message (or "结束录音未完成，请重试")
    // on a host error.
    virtual QCoro::Task<QByteArray> stopWavRecording() = 0;
    virtual QCoro::Task<> cancelWavRecording() = 0;
    virtual QCoro::Task<> dispose() = 0;

Q_SIGNALS:
    void speechPartial(const QString& text);
    void speechFinal(const QString& text);
    void speechError(const zm::recognition::SpeechErrorEvent& event);
};

class MethodChannelSpeechBridge final : public SpeechBridge {
    Q_OBJECT
public:
    // Installs the bridge as the channel's handler of the host's calls (a
    // later bridge replaces an earlier one).
    explicit MethodChannelSpeechBridge(embedding::MethodChannel channel);
    ~MethodChannelSpeechBridge() override;

    QCoro::Task<SpeechSttCapability> getCapability() override;
    QCoro::Task<WavCaptureCapability> getWavCaptureCapability() override;
    QCoro::Task<bool> requestMicrophonePermission() override;
    QCoro::Task<bool> startListening(QString locale) override;
    QCoro::Task<> stopListening() override;
    QCoro::Task<> cancelListening() override;
    QCoro::Task<bool> startWavRecording() override;
    QCoro::Task<QByteArray> stopWavRecording() override;
    QCoro::Task<> cancelWavRecording() override;
    QCoro::Task<> dispose() override;

    // A call from the host: "onSpeechPartial" (a non-empty text),
    // "onSpeechFinal" (also an empty one) and "onSpeechError" are emitted
    // while their source is open and answered true; any other method null.
    embedding::MethodResult handleNativeCall(const embedding::MethodCall& call);

private:
    QCoro::Task<embedding::MethodResult> invoke(QString method, embedding::EncodableValue arguments = {});
    QCoro::Task<bool> startCall(QString method, embedding::EncodableValue arguments, QString notImplemented,
                                QString fallbackMessage);
    QCoro::Task<> ignoringCall(QString method);

    embedding::MethodChannel m_channel;
    bool m_handlerInstalled = false;
    bool m_partialOpen = true;
    bool m_finalOpen = true;
    bool m_errorOpen = true;
};

// The bridge over the messenger's speech channel (a messenger of none: every
// call answers not implemented).
std::shared_ptr<SpeechBridge> createSpeechBridge(embedding::Messenger* messenger);

} // namespace zm::recognition
