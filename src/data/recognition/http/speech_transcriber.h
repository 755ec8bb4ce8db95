#pragma once

// CustomHttpSpeechTranscriber: a recorded WAV file to text through the
// user's OpenAI-compatible transcription endpoint (zm_net), over the
// recognition clients' bounded exchange. One multipart POST to the settings'
// transcriptionsUri with the text fields "model", "language", "prompt" (only
// when set) and "response_format" "json", then the file part "file"
// ("audio/wav"); the boundary "----ZorvelmoorSpeechBoundary" + the time in
// microseconds. Headers as the OCR upload's (accept, the bearer key, the
// custom headers, then content type and length, which none replaces). The
// reply body is capped at 2 MiB; every failure is a Failure naming
// "语音接口". It holds only the client factory: calls share nothing.

#include "data/recognition/http/bounded_http.h"
#include "domain/recognition/engine_settings.h"

#include <QCoro/QCoroTask>

#include <utility>

namespace zm::recognition {

inline constexpr qint64 kSpeechReplyMaxBytes = 2097152; // 2 MiB

// The speech endpoint's texts.
BoundedHttpTexts speechHttpTexts();

// The request of a transcription of `audio` under `fileName` with the
// validated settings; `boundary` is the multipart boundary.
BoundedHttpRequest speechTranscriptionRequest(const SpeechEngineConfig& validated, const QByteArray& audio,
                                              const QString& fileName, const QString& boundary);

class CustomHttpSpeechTranscriber {
public:
    // `factory` makes each request's client (a default one when it gives
    // none); `timeScale` shortens the time-outs in tests.
    explicit CustomHttpSpeechTranscriber(net::HttpClientFactory factory = {}, double timeScale = 1.0)
        : m_factory(std::move(factory)), m_timeScale(timeScale)
    {}

    // The transcript, trimmed and not empty. Throws
    // Failure(unsupportedCapability) "自定义语音接口未配置：请先填写接口地址与模型名称"
    // and validation "录音数据为空，请按住说话后重试" before any request,
    // validation "未识别到有效语音内容，请靠近麦克风重试" for an empty transcript,
    // and postTranscription's failures.
    QCoro::Task<QString> transcribeWav(QByteArray wav, SpeechEngineConfig config);
    // "语音接口连通正常（<model> · <n>ms）" after the silent probe was
    // transcribed (an empty transcript counts). Throws the validation's
    // failures before any request and postTranscription's.
    QCoro::Task<QString> testConnection(SpeechEngineConfig config);
    // The transcript (possibly empty) and the status. Throws the bounded
    // exchange's failures, validation "语音接口返回了空响应",
    // "语音接口返回的不是有效 JSON" and validateSpeechJsonEnvelope's.
    QCoro::Task<std::pair<QString, int>> postTranscription(SpeechEngineConfig validated, QByteArray audio,
                                                           QString fileName);

private:
    net::HttpClientFactory m_factory;
    double m_timeScale;
};

} // namespace zm::recognition
