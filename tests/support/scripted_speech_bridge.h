// A stand-in for the host's speech channel in tests: answers as scripted,
// records each call by name, and can hold the permission prompt or the start
// of a capture until the test lets it go. Header-only.
#pragma once

#include "data/recognition/speech_bridge.h"

#include <QCoro/QCoroTimer>
#include <QStringList>

#include <chrono>

namespace zm::test {

// A host stand-in: answers as scripted, records each call, and can hold the
// permission prompt or the start until the test lets it go.
class ScriptedSpeechBridge final : public recognition::SpeechBridge {
public:
    recognition::WavCaptureCapability wav{true, true, QStringLiteral("麦克风录音就绪")};
    // The desktop's answer: no system recogniser.
    recognition::SpeechSttCapability stt{false, false, false, QStringLiteral("当前平台支持配置自定义语音接口")};
    bool permissionAnswer = true;
    bool startAnswer = true;
    bool holdPermission = false;
    bool holdStart = false;
    QByteArray audio = QByteArrayLiteral("RIFF-test-audio");
    QStringList calls;

    int count(const QString& call) const { return int(calls.count(call)); }
    void letGo()
    {
        holdPermission = false;
        holdStart = false;
    }

    QCoro::Task<recognition::SpeechSttCapability> getCapability() override
    {
        calls << QStringLiteral("capability");
        co_return recognition::SpeechSttCapability(stt);
    }
    QCoro::Task<recognition::WavCaptureCapability> getWavCaptureCapability() override
    {
        calls << QStringLiteral("wavCapability");
        co_return recognition::WavCaptureCapability(wav);
    }
    QCoro::Task<bool> requestMicrophonePermission() override
    {
        calls << QStringLiteral("permission");
        while (holdPermission)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return bool(permissionAnswer);
    }
    QCoro::Task<bool> startListening(QString) override
    {
        calls << QStringLiteral("startListening");
        while (holdStart)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return startAnswer;
    }
    QCoro::Task<> stopListening() override
    {
        calls << QStringLiteral("stopListening");
        co_return;
    }
    QCoro::Task<> cancelListening() override
    {
        calls << QStringLiteral("cancelListening");
        co_return;
    }
    QCoro::Task<bool> startWavRecording() override
    {
        calls << QStringLiteral("startWav");
        while (holdStart)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return startAnswer;
    }
    QCoro::Task<QByteArray> stopWavRecording() override
    {
        calls << QStringLiteral("stopWav");
        co_return QByteArray(audio);
    }
    QCoro::Task<> cancelWavRecording() override
    {
        calls << QStringLiteral("cancelWav");
        co_return;
    }
    QCoro::Task<> dispose() override { co_return; }
};

} // namespace zm::test
