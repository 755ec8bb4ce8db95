/*
 * Turns a WAV recording into text through the user's speech endpoint and tests that endpoint with
 * a silent recording. transcribeWav and testConnection both validate the settings and then go
 * through postTranscription, which builds the request, sends it and checks the reply's JSON
 * envelope. They differ in how they treat an empty transcript: a recording fails on it, the test
 * accepts it.
 */
#include "data/recognition/http/speech_transcriber.h"

#include "core/failure.h"
#include "domain/recognition/multipart_form.h"
#include "domain/recognition/speech_audio.h"

#include <QElapsedTimer>

#include <chrono>

namespace zm::recognition {

BoundedHttpTexts speechHttpTexts()
{
    return {QStringLiteral("语音接口"),
            QStringLiteral("语音接口响应体积超出限制"),
            QStringLiteral("语音接口请求超时，请检查网络或服务状态"),
            QStringLiteral("无法连接语音接口："),
            QStringLiteral("语音接口通信异常："),
            QStringLiteral("语音识别请求未完成，请检查接口配置")};
}

// Expects settings that went through validated(), as it checks nothing itself. It does no I/O, and
// the same arguments give the same request.
BoundedHttpRequest speechTranscriptionRequest(const SpeechEngineConfig& validated, const QByteArray& audio,
                                              const QString& fileName, const QString& boundary)
{
    BoundedHttpRequest request;
    request.url = validated.transcriptionsUri();
    request.timeoutSeconds = validated.timeoutSeconds;
    request.maxBodyBytes = kSpeechReplyMaxBytes;
    request.headers = {{"accept", "application/json"}};
    if (const QString key = validated.apiKey.trimmed(); !key.isEmpty())
        request.headers.append({"authorization", "Bearer " + key.toUtf8()});
    applyCustomHeaders(request.headers, validated.customHeaders);

    // The model and the language are sent even when blank, unlike the prompt, which is added when
    // it has text.
    MultipartFields fields{{QStringLiteral("model"), validated.model.trimmed()},
                           {QStringLiteral("language"), validated.language.trimmed()}};
    if (const QString prompt = validated.prompt.trimmed(); !prompt.isEmpty())
        fields.append({QStringLiteral("prompt"), prompt});
    fields.append({QStringLiteral("response_format"), QStringLiteral("json")});
    request.body =
        encodeMultipartFormData(boundary, QStringLiteral("audio/wav"), audio, QStringLiteral("file"), fileName, fields);
    // These two follow the custom headers, so a custom content type cannot replace the boundary
    // the body was encoded with.
    setHttpHeader(request.headers, "content-type", "multipart/form-data; boundary=" + boundary.toUtf8());
    setHttpHeader(request.headers, "content-length", QByteArray::number(request.body.size()));
    return request;
}

QCoro::Task<std::pair<QString, int>> CustomHttpSpeechTranscriber::postTranscription(SpeechEngineConfig validated,
                                                                                    QByteArray audio, QString fileName)
{
    const QString boundary = QStringLiteral("----ZorvelmoorSpeechBoundary")
        + QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
    BoundedHttpRequest request = speechTranscriptionRequest(validated, audio, fileName, boundary);
    auto exchange = exchangeBoundedHttpAnswer(m_factory, std::move(request), speechHttpTexts(), m_timeScale);
    const BoundedHttpAnswer answer = co_await std::move(exchange);
    // A body of white space alone counts as empty and gets its own message, ahead of the JSON
    // check.
    const QString text = QString::fromUtf8(answer.body).trimmed();
    if (text.isEmpty())
        throwValidation(QStringLiteral("语音接口返回了空响应"));
    const std::optional<Json> json = jsontext::tryParse(text);
    if (!json)
        throwValidation(QStringLiteral("语音接口返回的不是有效 JSON"));
    // The transcript is passed on even when empty; whether that is a failure is left to the
    // caller.
    co_return std::make_pair(validateSpeechJsonEnvelope(*json), answer.status);
}

QCoro::Task<QString> CustomHttpSpeechTranscriber::transcribeWav(QByteArray wav, SpeechEngineConfig config)
{
    // Missing settings are reported before an empty recording, so a user without an endpoint is
    // not asked to record again.
    if (!config.isCustomHttpConfigured())
        throw Failure(FailureCode::unsupportedCapability,
                      QStringLiteral("自定义语音接口未配置：请先填写接口地址与模型名称"));
    if (wav.isEmpty())
        throwValidation(QStringLiteral("录音数据为空，请按住说话后重试"));
    auto post = postTranscription(config.validated(), std::move(wav), QStringLiteral("speech.wav"));
    // Only the transcript is used; the status in the pair is dropped.
    const QString transcript = (co_await std::move(post)).first.trimmed();
    if (transcript.isEmpty())
        throwValidation(QStringLiteral("未识别到有效语音内容，请靠近麦克风重试"));
    co_return transcript;
}

QCoro::Task<QString> CustomHttpSpeechTranscriber::testConnection(SpeechEngineConfig config)
{
    // Switches a copy to the custom endpoint, so the test works whichever mode is selected in the
    // settings.
    SpeechEngineConfigChange toHttp;
    toHttp.mode = SpeechEngineMode::customHttp;
    const SpeechEngineConfig validated = config.copyWith(toHttp).validated();
    QElapsedTimer watch;
    watch.start();
    auto post = postTranscription(validated, buildSilentMono16kWavBytes(), QStringLiteral("probe.wav"));
    // The result is dropped, but the await is needed: it waits for the reply and throws the
    // failures of the exchange and of the reply checks.
    co_await std::move(post);
    const qint64 elapsed = watch.elapsed();
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a model name containing "%2" would be taken for a place to fill.
    co_return QStringLiteral("语音接口连通正常（%1 · %2ms）").arg(validated.model.trimmed(), QString::number(elapsed));
}

} // namespace zm::recognition
