/*
 * Pulls the recognised text out of an OCR service's JSON reply and checks the reply to an endpoint
 * probe. With a configured path, the path is parsed into segments and walked to its leaves;
 * without one, a generic walk looks for a fixed set of field names. Both walks append trimmed
 * pieces in document order to a list that is joined with line breaks, and both stop at the same
 * nesting limit. Errors the service reports inside its JSON are raised before any text is looked
 * for.
 */
#include "domain/recognition/ocr_reply_text.h"

#include "core/failure.h"
#include "domain/recognition/http_business_error.h"

#include <QRegularExpression>

namespace zm::recognition {
namespace {

const QString kOcrLabel = QStringLiteral("OCR 接口");

const Json* present(const Json& object, const char* key) { return jsontext::presentMember(object, key); }

// The first present of the keys, or null.
const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const Json* value = present(object, key))
            return value;
    return nullptr;
}

void keepText(const Json& node, QStringList& out)
{
    // Blank pieces are dropped here, so a reply of empty strings gives an empty result, which is
    // then reported as holding no text.
    const QString text = jsontext::stringOf(node).trimmed();
    if (!text.isEmpty())
        out << text;
}

// The generic walk, depth first in document order.
void collect(const Json& node, int depth, QStringList& out)
{
    // Deeper text is left out without an error; the limit bounds the recursion.
    if (depth > kMaxOcrReplyDepth)
        return;
    if (node.is_string())
        return keepText(node, out);
    if (node.is_array()) {
        for (const Json& element : node) {
            if (element.is_string()) {
                collect(element, depth + 1, out);
            } else if (element.is_object()) {
                if (const Json* v = firstPresent(element, {"text", "words", "DetectedText", "content"}))
                    collect(*v, depth + 2, out);
            } else if (element.is_array()) {
                // A line as a box followed by [text, score].
                if (element.size() >= 2 && element[1].is_array() && !element[1].empty() && element[1][0].is_string())
                    collect(element[1][0], depth + 3, out);
                else
                    collect(element, depth + 1, out);
            }
        }
        return;
    }
    if (!node.is_object())
        return;
    // Only the first fitting member is followed. A reply that gives its text twice, such as
    // {"text":"A","lines":["A"]}, yields A once; gathering from all members would double it.
    if (const Json* text = present(node, "text"); text && text->is_string())
        return collect(*text, depth + 1, out);
    for (const char* key : {"lines", "words_result", "TextDetections"})
        if (const Json* v = present(node, key))
            return collect(*v, depth + 1, out);
    if (const Json* response = present(node, "Response"); response && response->is_object())
        return collect(*response, depth + 1, out);
    if (const Json* results = present(node, "results"))
        return collect(*results, depth + 1, out);
    if (const Json* result = present(node, "result");
        result && (result->is_string() || result->is_array() || result->is_object()))
        return collect(*result, depth + 1, out);
    if (const Json* data = present(node, "data"))
        return collect(*data, depth + 1, out);
    const Json* choices = present(node, "choices");
    if (!choices || !choices->is_array() || choices->empty() || !choices->front().is_object())
        return;
    // Only the first choice of a chat-style reply is read, as further ones are alternative answers
    // to the same request. Its own `text` is the fallback when the message holds no string
    // content.
    const Json& first = choices->front();
    if (const Json* message = present(first, "message"); message && message->is_object()) {
        if (const Json* content = present(*message, "content"); content && content->is_string())
            return collect(*content, depth + 3, out);
    }
    if (const Json* text = present(first, "text"); text && text->is_string())
        collect(*text, depth + 2, out);
}

// The end of a path uses this narrower walk: arrays are opened at every level, but an object gives
// just one text member and its containers are not searched, since the path has already chosen the
// place.
void collectLeaf(const Json& node, int depth, QStringList& out)
{
    if (depth > kMaxOcrReplyDepth)
        return;
    if (node.is_string())
        return keepText(node, out);
    if (node.is_array()) {
        for (const Json& element : node)
            collectLeaf(element, depth + 1, out);
        return;
    }
    if (node.is_object())
        if (const Json* v = firstPresent(node, {"text", "words", "DetectedText", "content", "line"}))
            collectLeaf(*v, depth + 1, out);
}

// Both members are references, so the segments and the output list must outlive the walker.
struct PathWalk {
    const QList<OcrPathSegment>& segments;
    QStringList& out;

    void walk(const Json* node, qsizetype i, int depth) const
    {
        if (!node || node->is_null() || depth > kMaxOcrReplyDepth)
            return;
        if (i == segments.size())
            return collectLeaf(*node, depth, out);
        const OcrPathSegment& segment = segments[i];
        if (!segment.key.isEmpty()) {
            // A key met on an array is tried on each element without moving to the next segment,
            // so "words_result.words" reads A and B from
            // {"words_result":[{"words":"A"},{"words":"B"}]} with no brackets written.
            if (node->is_array()) {
                for (const Json& element : *node)
                    walk(&element, i, depth + 1);
                return;
            }
            if (!node->is_object())
                return;
            const auto it = node->find(jsontext::toStd(segment.key));
            if (it == node->end())
                return;
            node = &*it;
            ++depth;
            if (node->is_null())
                return;
        }
        // An empty key skips the look-up, so "[0].text" applies its index straight to the current
        // node. The next segment starts only after all brackets of this one.
        walkBrackets(node, segment.indices, 0, i + 1, depth);
    }

    void walkBrackets(const Json* node, const QList<std::optional<qint64>>& indices, qsizetype j, qsizetype next,
                      int depth) const
    {
        if (!node || node->is_null() || depth > kMaxOcrReplyDepth)
            return;
        if (j == indices.size())
            return walk(node, next, depth);
        if (!node->is_array())
            return;
        // An empty entry stands for "[]" and visits every element, a number just one. On
        // [["A","B"],["C"]] the path "[][0]" gives A and C.
        if (!indices[j]) {
            for (const Json& element : *node)
                walkBrackets(&element, indices, j + 1, next, depth + 1);
            return;
        }
        const qint64 k = *indices[j];
        // An index past the end adds nothing and raises no error, so sibling branches still count.
        if (k >= 0 && quint64(k) < node->size())
            walkBrackets(&(*node)[size_t(k)], indices, j + 1, next, depth + 1);
    }
};

QString joined(const QStringList& texts) { return texts.join(QLatin1Char('\n')).trimmed(); }

} // namespace

std::optional<QList<OcrPathSegment>> parseOcrJsonPath(const QString& path)
{
    // A piece is a key followed by any number of brackets: "lines[0][]" passes, while "a[0]b" or
    // "a[x]" makes the whole path invalid.
    static const QRegularExpression segmentPattern(QStringLiteral(R"(^([^\[\]]*)((?:\[\d*\])*)\z)"));
    static const QRegularExpression bracketPattern(QStringLiteral(R"(\[(\d*)\])"));
    QList<OcrPathSegment> segments;
    for (const QString& raw : path.split(QLatin1Char('.'))) {
        const QString piece = raw.trimmed();
        // Empty pieces are skipped, so "a..b" reads as "a.b".
        if (piece.isEmpty())
            continue;
        const QRegularExpressionMatch match = segmentPattern.match(piece);
        if (!match.hasMatch())
            return std::nullopt;
        OcrPathSegment segment;
        segment.key = match.captured(1);
        const QString brackets = match.captured(2);
        if (segment.key.isEmpty() && brackets.isEmpty())
            return std::nullopt;
        for (auto it = bracketPattern.globalMatch(brackets); it.hasNext();) {
            const QString digits = it.next().captured(1);
            if (digits.isEmpty()) {
                segment.indices.append(std::nullopt);
                continue;
            }
            // An index too large for 64 bits makes the whole path invalid.
            bool ok = false;
            const qint64 index = digits.toLongLong(&ok, 10);
            if (!ok)
                return std::nullopt;
            segment.indices.append(index);
        }
        segments.append(std::move(segment));
    }
    // A path of dots alone leaves no segment. Refusing it here guarantees the first segment that
    // jsonPathContainerExists reads.
    if (segments.isEmpty())
        return std::nullopt;
    return segments;
}

QStringList collectOcrTexts(const Json& node)
{
    QStringList out;
    collect(node, 0, out);
    return out;
}

QString extractTextByJsonPath(const Json& json, const QString& path)
{
    if (json.is_null())
        return {};
    const std::optional<QList<OcrPathSegment>> segments = parseOcrJsonPath(path.trimmed());
    if (!segments)
        return {};
    QStringList out;
    PathWalk{*segments, out}.walk(&json, 0, 0);
    return joined(out);
}

QString extractTextFromOcrJsonResponse(const QString& reply, const QString& path)
{
    const QString trimmed = reply.trimmed();
    if (trimmed.isEmpty())
        throwValidation(QStringLiteral("OCR 接口返回了空响应"));
    const std::optional<Json> json = jsontext::tryParse(trimmed);
    // The dereferences of `json` below depend on throwValidation not returning.
    if (!json)
        throwValidation(QStringLiteral("OCR 接口返回的不是有效 JSON"));
    throwIfHttpApiBusinessError(*json, kOcrLabel);
    // A configured path is final: when it finds nothing, the generic walk is not tried, so a
    // mistyped path shows up as an error instead of being hidden by other text.
    if (!path.trimmed().isEmpty()) {
        const QString text = extractTextByJsonPath(*json, path);
        if (text.isEmpty())
            throwValidation(QStringLiteral("按指定响应路径未提取到可识别文本"));
        return text;
    }
    if (!json->is_object() && !json->is_array())
        throwValidation(QStringLiteral("OCR 接口响应格式不受支持"));
    const QString text = joined(collectOcrTexts(*json));
    if (text.isEmpty())
        throwValidation(QStringLiteral("OCR 接口响应未包含可识别文本"));
    return text;
}

bool jsonPathContainerExists(const Json& json, const QString& path)
{
    const std::optional<QList<OcrPathSegment>> segments = parseOcrJsonPath(path);
    if (!segments)
        return false;
    // Only the first segment's key is looked up: for "data.lines[].text" it is enough that "data"
    // exists. A path that starts with a bracket needs an array at the root.
    const QString& key = segments->front().key;
    if (key.isEmpty())
        return json.is_array();
    return json.is_object() && json.contains(jsontext::toStd(key));
}

// The probe asks for the shape of the reply, not for text, so {"words_result":[]} passes here
// although extractTextFromOcrJsonResponse would refuse it.
void validateOcrProbeJsonResponse(const Json& json, const QString& path)
{
    throwIfHttpApiBusinessError(json, kOcrLabel);
    if (!json.is_object() && !json.is_array())
        throwValidation(QStringLiteral("OCR 接口响应格式不受支持"));
    const QString p = path.trimmed();
    if (!p.isEmpty()) {
        if (jsonPathContainerExists(json, p))
            return;
        throwValidation(QStringLiteral("OCR 接口响应未包含指定路径字段「") + p + QStringLiteral("」"));
    }
    if (json.is_array())
        return;
    // The root is an object from here on, as arrays have returned and other kinds were refused. A
    // present member is enough, whatever it holds.
    for (const char* key : {"text", "words_result", "results", "result", "data", "lines", "TextDetections", "choices",
                            "blocks", "pages", "items", "content", "ocr_lines"})
        if (json.contains(key))
            return;
    if (const auto it = json.find("Response"); it != json.end() && it->is_object())
        if (it->contains("TextDetections") || it->contains("Detections"))
            return;
    throwValidation(
        QStringLiteral("OCR 接口虽返回 JSON，但未包含已知识别结果字段（请检查接口地址或配置响应文本路径）"));
}

} // namespace zm::recognition
