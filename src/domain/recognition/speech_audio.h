#pragma once

// The audio side of the speech transcription: 16-bit mono PCM at 16 kHz
// wrapped as a WAV file, the silent probe of the connection test, and the
// reading of the transcript out of the endpoint's JSON reply. Pure.

#include "core/json_text.h"

#include <QByteArray>
#include <QString>

namespace zm::recognition {

// The 44-byte RIFF/WAVE header (PCM, one channel, 16,000 Hz, 16 bits)
// followed by the bytes unchanged.
QByteArray wrapPcm16MonoAsWav(const QByteArray& pcm);

// 0.2 s of silence (6,400 zero bytes) wrapped: 6,444 bytes.
QByteArray buildSilentMono16kWavBytes();

// The transcript of a decoded reply, possibly empty: the first non-null of
// "text", "result", "transcript", "results" when the object has any of them,
// else of "text", "result", "transcript" inside its "data" object; a value
// that is not a string is written as its compact JSON. Throws the error
// envelope's failure ("语音接口"), Failure(validation) "语音接口响应格式不受支持"
// for a reply that is not an object, and
// "语音接口响应缺少识别文本字段（text / result），请检查接口地址与鉴权配置" when no
// transcript field is there.
QString validateSpeechJsonEnvelope(const Json& value);

} // namespace zm::recognition
