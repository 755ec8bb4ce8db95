// The host side of the speech channel. The desktop has no speech recogniser
// of its own: recognition is reported unsupported, and the bridge records
// the microphone into a short WAV file (16 kHz, mono, signed 16-bit, at most
// 60 s) whose bytes the application sends to the transcription service the
// user configured. A capture is one press: start, then stop (the bytes come
// back) or cancel (nothing comes back).
//
// Linux asks no microphone permission: a default input device counts as
// authorised. A start answers on a later loop turn and only while its session
// generation is current: a later start, a cancel and a stop each take a new
// one, so a quick press and release never leaves the microphone recording.
// The file ("zorvelmoor_macos_speech_" + upper-case UUID + ".wav" in the
// temporary directory) is created exclusively, owner-only, and deleted after
// stop, cancel and quit.
#pragma once

#include "embedding/channels.h"

#include <QAudioDevice>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAudioSource;

namespace zm::host {

// Whether a WAV file holds at least 0.1 s of 16 kHz mono 16-bit audio: a
// RIFF/WAVE header and a "data" chunk (walked over other chunks, odd sizes
// padded) of at least 3200 bytes, counting only the bytes present.
bool hasMeaningfulWavPcmData(const QByteArray& bytes);

class WavFileSink;

class SpeechBridge : public QObject {
public:
    // The default input device, or a null device when there is none.
    using DeviceProvider = std::function<QAudioDevice()>;

    explicit SpeechBridge(DeviceProvider device = {}, QObject* parent = nullptr);
    ~SpeechBridge() override;

    static constexpr int kSampleRate = 16000;
    static constexpr int kBytesPerSecond = kSampleRate * 2;
    static constexpr int kMaxSeconds = 60;

    // Connects the speech channel on `messenger` (a capture in progress stays).
    void attach(embedding::Messenger* messenger);
    // Removes the channel's handler and drops the channel.
    void detach();
    void handleMethodCall(const embedding::MethodCall& call, const embedding::MethodReply& reply);

    void startWavRecording(embedding::MethodReply reply);
    void stopWavRecording(const embedding::MethodReply& reply);
    // Stops a capture and deletes its file; with `bumpGen` a waiting start
    // answers false.
    void cancelWavRecording(bool bumpGen);

    // The longest capture in bytes of audio (tests shorten it).
    void setMaxAudioBytes(qint64 bytes) { m_maxAudioBytes = bytes; }
    // The file of the capture in progress, or none.
    std::optional<QString> currentWavPath() const;
    bool isCapturing() const { return m_sink != nullptr; }

private:
    std::optional<embedding::MethodChannel> m_channel;
    DeviceProvider m_device;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<WavFileSink> m_sink;
    quint64 m_sessionGen = 0;
    qint64 m_maxAudioBytes = qint64(kBytesPerSecond) * kMaxSeconds;
};

} // namespace zm::host
