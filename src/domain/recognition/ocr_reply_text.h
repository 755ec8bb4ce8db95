#pragma once

// Reading the recognised text out of an HTTP OCR endpoint's JSON reply: along
// the user's response path (a small path language: "data.lines[].text",
// "result[0][1]", "[0].text"; keys without ".", "[" or "]", indices from 0,
// "[]" for every element) or by a generic walk over the result keys of common
// OCR services; and the check of the endpoint test's reply. Pure rules.
//
// Every walk is bounded: a node more than kMaxOcrReplyDepth levels below the
// root contributes nothing, so a deeply nested reply cannot exhaust the stack.

#include "core/json_text.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::recognition {

inline constexpr int kMaxOcrReplyDepth = 256;

// One segment of a response path: a key (possibly empty) and its bracket
// indices (none for "[]", every element).
struct OcrPathSegment {
    QString key;
    QList<std::optional<qint64>> indices;
    bool operator==(const OcrPathSegment&) const = default;
};

// The segments of a path; none for an invalid one (no segment, a piece that
// is not key-then-brackets, an index beyond 64 bits).
std::optional<QList<OcrPathSegment>> parseOcrJsonPath(const QString& path);

// The texts the generic walk finds under `node`, trimmed and non-empty, in
// document order.
QStringList collectOcrTexts(const Json& node);

// The texts along the path joined by line feeds and trimmed; "" for nothing
// found, an invalid path or a null value. Never fails.
QString extractTextByJsonPath(const Json& json, const QString& path);

// The recognised text of a reply. Throws Failure(validation)
// "OCR 接口返回了空响应", "OCR 接口返回的不是有效 JSON", the envelope's
// failure (throwIfHttpApiBusinessError, "OCR 接口"),
// "按指定响应路径未提取到可识别文本" (a path was given),
// "OCR 接口响应格式不受支持" or "OCR 接口响应未包含可识别文本".
QString extractTextFromOcrJsonResponse(const QString& reply, const QString& path);

// Whether the value holds the path's first segment: a list for an empty key,
// else an object with the key (any value). False for an invalid path.
bool jsonPathContainerExists(const Json& json, const QString& path);

// Accepts the endpoint test's reply when it looks like an OCR answer. Throws
// the envelope's failure, Failure(validation) "OCR 接口响应格式不受支持",
// "OCR 接口响应未包含指定路径字段「<path>」" or
// "OCR 接口虽返回 JSON，但未包含已知识别结果字段（请检查接口地址或配置响应文本路径）".
void validateOcrProbeJsonResponse(const Json& json, const QString& path);

} // namespace zm::recognition
