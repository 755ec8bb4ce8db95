/*
 * Frames raw PCM samples as a WAV file and reads a transcript out of a decoded JSON reply; the two
 * halves share no state. The header is written field by field in file order through the
 * little-endian helpers, so the order of the appends is the format. A reply passes the
 * error-envelope check first, then a search of its top-level keys, then one of its nested "data"
 * object.
 */
#include "domain/recognition/speech_audio.h"

#include "core/failure.h"
#include "domain/recognition/http_business_error.h"

#include <QtEndian>

namespace zm::recognition {
namespace {

void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// The text of the first non-null value among `keys` of `object`; "" when
// all are null. None when the object has none of the keys.
std::optional<QString> firstTranscript(const Json& object, std::initializer_list<const char*> keys)
{
    // Tells a null field from a missing one: {"text": null} gives "", which ends the caller's
    // search, while an object with none of the keys lets it go on.
    bool present = false;
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it == object.end())
            continue;
        present = true;
        if (it->is_null())
            continue;
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        return QString::fromStdString(it->dump());
    }
    if (present)
        return QString();
    return std::nullopt;
}

} // namespace

QByteArray wrapPcm16MonoAsWav(const QByteArray& pcm)
{
    const quint32 n = quint32(pcm.size());
    QByteArray out;
    out.reserve(44 + pcm.size());
    out.append("RIFF", 4);
    // The RIFF size counts what follows this field: the 44-byte header less its first 8 bytes,
    // plus the samples. For 6,400 sample bytes that is 6,436.
    appendLe32(out, 36 + n);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe32(out, 16);
    appendLe16(out, 1);
    appendLe16(out, 1);
    appendLe32(out, 16000);
    // Bytes per second, 16,000 samples of 2 bytes on one channel; it must change together with the
    // rate, channel count and sample width around it.
    appendLe32(out, 32000);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out.append("data", 4);
    appendLe32(out, n);
    out.append(pcm);
    return out;
}

QByteArray buildSilentMono16kWavBytes() { return wrapPcm16MonoAsWav(QByteArray(6400, '\0')); }

QString validateSpeechJsonEnvelope(const Json& value)
{
    throwIfHttpApiBusinessError(value, QStringLiteral("语音接口"));
    if (!value.is_object())
        throwValidation(QStringLiteral("语音接口响应格式不受支持"));
    if (auto text = firstTranscript(value, {"text", "result", "transcript", "results"}))
        return *text;
    // Reached when the top level has none of the keys, so a null "text" there hides a filled one
    // in "data".
    if (const auto data = value.find("data"); data != value.end() && data->is_object())
        if (auto text = firstTranscript(*data, {"text", "result", "transcript"}))
            return *text;
    throwValidation(QStringLiteral("语音接口响应缺少识别文本字段（text / result），请检查接口地址与鉴权配置"));
}

} // namespace zm::recognition
