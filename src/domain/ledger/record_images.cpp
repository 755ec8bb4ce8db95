/*
 * Reads, checks and writes a record's image list and its bill location. Image texts are split into
 * raw names, by a quick scan, the JSON parser or at commas, and parsing and encoding both finish
 * in validatedDistinct, so they share one set of rules. Collecting referenced names is
 * deliberately laxer and keeps pieces that fail those rules. Locations pass from JSON through the
 * BillLocationInfo constructor, which enforces their limits, and the read and write functions at
 * the end tie them to the "loc" key.
 */
#include "domain/ledger/record_images.h"

#include "core/failure.h"
#include "core/json_text.h"

#include <QSet>

#include <cmath>

namespace zm::ledger {

using Json = nlohmann::ordered_json;

namespace {

const QString kLocationCorrupt = QStringLiteral("账单位置信息格式损坏");

// For values of the wrong JSON type; values of a readable type that break a rule go through
// throwValidation instead.
[[noreturn]] void locationCorrupt() { throw Failure(FailureCode::corruptData, kLocationCorrupt); }

// Validates and de-duplicates raw names, keeping the first occurrence.
QStringList validatedDistinct(const QStringList& raw)
{
    QStringList names;
    QSet<QString> seen;
    for (const auto& name : raw) {
        // Duplicates are compared in trimmed form, so " a.png" and "a.png" count as one name.
        const QString valid = validateAttachmentFileName(name);
        if (seen.contains(valid))
            continue;
        seen.insert(valid);
        names << valid;
    }
    // Checked after duplicates are dropped: ten entries with one repeat leave nine names and pass.
    if (names.size() > kMaxRecordImages)
        throwValidation(QStringLiteral("单笔账单最多添加 9 张图片"));
    return names;
}

// Empty pieces vanish, so "a.png, ,b.png," gives a.png and b.png.
QStringList nonBlankCommaPieces(const QString& text)
{
    QStringList pieces;
    for (const auto& piece : text.split(u',')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    return pieces;
}

// The first of `keys` whose value is present and not null, or null.
const Json* firstPresent(const Json& obj, std::initializer_list<const char*> keys)
{
    // The order of the keys is their priority. A null value lets the next alias be tried, but an
    // empty string counts as present: {"name":"","address":"x"} gives "" for the name.
    for (const char* key : keys) {
        auto it = obj.find(key);
        if (it != obj.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

QString readLocationText(const Json& obj, std::initializer_list<const char*> keys)
{
    const Json* value = firstPresent(obj, keys);
    if (!value)
        return QString();
    if (!value->is_string())
        locationCorrupt();
    return jsontext::stringOf(*value);
}

// Takes a JSON number or a numeric text. Absent, null and blank text mean no coordinate; text that
// is not a number fails validation, and any other JSON type is corrupt data.
std::optional<double> readCoordinate(const Json& obj, std::initializer_list<const char*> keys, const QString& label,
                                     double bound)
{
    const Json* value = firstPresent(obj, keys);
    if (!value)
        return std::nullopt;
    double number = 0;
    if (value->is_number()) {
        number = value->get<double>();
    } else if (value->is_string()) {
        const QString text = jsontext::stringOf(*value).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok)
            throwValidation(label + QStringLiteral("格式无效"));
    } else {
        locationCorrupt();
    }
    // NaN compares false with both bounds, so it needs the finite test. The bounds themselves are
    // allowed.
    if (!std::isfinite(number) || number < -bound || number > bound) {
        throwValidation(label + QStringLiteral("超出有效范围（") + QString::number(-bound, 'f', 1)
                        + QStringLiteral("..") + QString::number(bound, 'f', 1) + QStringLiteral("）"));
    }
    return number;
}

} // namespace

// Callers must go on with the returned name, since the rules are checked on the trimmed text and
// not on the argument.
QString validateAttachmentFileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throwValidation(QStringLiteral("图片附件文件名不能为空"));
    if (trimmed.size() > kMaxAttachmentFileNameLength)
        throwValidation(QStringLiteral("图片附件文件名过长"));
    // These tests keep a name from leading out of its folder or naming a drive or hidden file.
    // ".." is refused anywhere, so "a..b.png" fails too.
    if (trimmed.contains(u'/') || trimmed.contains(u'\\') || trimmed.contains(QStringLiteral(".."))
        || trimmed.contains(u':') || trimmed.startsWith(u'.'))
        throwValidation(QStringLiteral("非法的图片附件路径：") + trimmed);
    if (trimmed.endsWith(QStringLiteral(".tmp"), Qt::CaseInsensitive))
        throwValidation(QStringLiteral("临时文件不能作为正式图片附件：") + trimmed);
    // Trimming has already removed tabs and line breaks at the ends; this catches those inside the
    // name.
    for (QChar c : trimmed) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throwValidation(QStringLiteral("图片附件文件名包含非法控制字符"));
    }
    return trimmed;
}

// A single forward scan with `at` as the cursor. Whatever it does not fully recognise gives none,
// which means "ask the parser" and not "invalid". For ["a.png", " "] it returns just a.png.
std::optional<QStringList> plainJsonImageNames(const QString& text)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    auto skipSpace = [&] {
        while (at < size) {
            const char16_t c = text.at(at).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++at;
        }
    };
    // Moves the cursor only on a match, so a failed test can be followed by another at the same
    // position.
    auto takes = [&](char16_t c) {
        if (at >= size || text.at(at).unicode() != c)
            return false;
        ++at;
        return true;
    };
    QStringList names;
    skipSpace();
    if (!takes(u'['))
        return std::nullopt;
    skipSpace();
    // An array with no elements gives an empty list, which is distinct from none.
    if (!takes(u']')) {
        for (;;) {
            if (!takes(u'"'))
                return std::nullopt; // null, an object, a number or no JSON at all
            const qsizetype start = at;
            for (;; ++at) {
                if (at >= size)
                    return std::nullopt;
                const QChar c = text.at(at);
                if (c == u'"')
                    break;
                // Escapes, control characters (invalid in JSON) and
                // surrogates (which the parser reads as UTF-8) are left to
                // the parser.
                if (c == u'\\' || c.unicode() < 0x20 || c.isSurrogate())
                    return std::nullopt;
            }
            const QString name = text.sliced(start, at - start).trimmed();
            ++at;
            if (!name.isEmpty())
                names << name;
            skipSpace();
            if (takes(u']'))
                break;
            if (!takes(u','))
                return std::nullopt;
            // The loop now demands a quote, so a trailing comma as in ["a.png",] ends in none.
            skipSpace();
        }
    }
    skipSpace();
    // Text after the closing bracket means this is not one plain array.
    if (at != size)
        return std::nullopt;
    return names;
}

QStringList parseRecordImages(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return {};
    QStringList raw;
    if (trimmed.startsWith(u'[')) {
        // Tests whether the scan succeeded, not whether it found names: "[]" returns here with an
        // empty list.
        if (std::optional<QStringList> plain = plainJsonImageNames(trimmed))
            return validatedDistinct(*plain);
        const auto decoded = jsontext::tryParse(trimmed);
        if (!decoded)
            throwValidation(QStringLiteral("账单图片字段 JSON 格式损坏"));
        if (!decoded->is_array())
            throwValidation(QStringLiteral("账单图片字段必须为列表"));
        for (const auto& element : *decoded) {
            // Null elements and blank strings are skipped, whereas an object without a usable file
            // name makes the whole value fail.
            if (element.is_null())
                continue;
            if (element.is_string()) {
                const QString name = jsontext::stringOf(element).trimmed();
                if (!name.isEmpty())
                    raw << name;
            } else if (element.is_object()) {
                // Only the first alias that is not null is considered: {"fname":"","name":"a.png"}
                // fails and does not go on to "name".
                const Json* chosen = firstPresent(element, {"fname", "fileName", "name"});
                if (!chosen || !chosen->is_string() || jsontext::stringOf(*chosen).trimmed().isEmpty())
                    throwValidation(QStringLiteral("账单图片对象缺少有效文件名"));
                raw << jsontext::stringOf(*chosen).trimmed();
            } else {
                throwValidation(QStringLiteral("账单图片条目类型无效"));
            }
        }
    } else {
        raw = nonBlankCommaPieces(trimmed);
    }
    return validatedDistinct(raw);
}

std::optional<QString> encodeRecordImages(const QStringList& names)
{
    const QStringList valid = validatedDistinct(names);
    // An empty list is stored as no value, which parseRecordImages reads back as an empty list.
    if (valid.isEmpty())
        return std::nullopt;
    return valid.join(u',');
}

// One `seen` set spans all the texts, so a name used by several records is listed once, at its
// first place.
QStringList collectReferencedAttachmentNames(const QList<std::optional<QString>>& texts)
{
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    for (const auto& text : texts) {
        if (jsontext::isBlank(text))
            continue;
        if (!text->trimmed().startsWith(u'[')) {
            // The comma form: whether its names pass validation or not, the
            // value references exactly its pieces.
            for (const auto& piece : nonBlankCommaPieces(*text))
                add(piece);
            continue;
        }
        try {
            for (const auto& name : parseRecordImages(text))
                add(name);
        } catch (const Failure&) {
            // A comma list may itself start with a bracket: "[a].png,b.png" is not valid JSON, and
            // its two pieces are still kept as references.
            for (const auto& piece : nonBlankCommaPieces(*text))
                add(piece);
        }
    }
    return names;
}

// Both names are trimmed in the initialiser list, so the length limits below count the trimmed
// text.
BillLocationInfo::BillLocationInfo(const QString& name, const QString& simpleName, std::optional<double> latitude,
                                   std::optional<double> longitude)
    : m_name(name.trimmed()), m_simpleName(simpleName.trimmed()), m_latitude(latitude), m_longitude(longitude)
{
    if (m_name.size() > 200 || m_simpleName.size() > 100)
        throwValidation(QStringLiteral("地点名称过长"));
    // Comes before the range checks, so a lone coordinate is reported as incomplete even when it
    // is also out of range.
    if (m_latitude.has_value() != m_longitude.has_value())
        throwValidation(QStringLiteral("经纬度必须同时填写或同时留空"));
    if (m_latitude && (!std::isfinite(*m_latitude) || *m_latitude < -90 || *m_latitude > 90))
        throwValidation(QStringLiteral("纬度须在 -90 到 90 之间"));
    if (m_longitude && (!std::isfinite(*m_longitude) || *m_longitude < -180 || *m_longitude > 180))
        throwValidation(QStringLiteral("经度须在 -180 到 180 之间"));
}

std::optional<BillLocationInfo> BillLocationInfo::fromJson(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        locationCorrupt();
    const QString name = readLocationText(value, {"name", "address"});
    const QString simpleName = readLocationText(value, {"simpleName", "simple_name"});
    const auto latitude = readCoordinate(value, {"latitude", "lat"}, QStringLiteral("纬度"), 90.0);
    const auto longitude = readCoordinate(value, {"longitude", "lng", "lon"}, QStringLiteral("经度"), 180.0);
    // True when both coordinates are there or both are missing. A lone one is dropped in stored
    // data, because the constructor would throw for it: {"name":"Cafe","lat":31.2} keeps just the
    // name. It has still passed the range check, so a lone latitude of 95 fails.
    if (latitude.has_value() == longitude.has_value()) {
        BillLocationInfo location(name, simpleName, latitude, longitude);
        if (location.isEmpty())
            return std::nullopt;
        return location;
    }
    if (name.trimmed().isEmpty() && simpleName.trimmed().isEmpty())
        return std::nullopt;
    return BillLocationInfo(name, simpleName);
}

Json BillLocationInfo::toJson() const
{
    // Both name keys are written even when empty; coordinates appear only when set.
    Json obj = Json::object();
    obj["name"] = m_name.toStdString();
    obj["simpleName"] = m_simpleName.toStdString();
    if (m_latitude)
        obj["latitude"] = *m_latitude;
    if (m_longitude)
        obj["longitude"] = *m_longitude;
    return obj;
}

bool BillLocationInfo::isEmpty() const
{
    return m_name.isEmpty() && m_simpleName.isEmpty() && !m_latitude && !m_longitude;
}

QString BillLocationInfo::displayLabel() const
{
    if (!m_simpleName.isEmpty())
        return m_simpleName;
    if (!m_name.isEmpty())
        return m_name;
    // For example, 31.23041 and 121.4737 give "31.2304, 121.4737".
    if (m_latitude && m_longitude)
        return QString::number(*m_latitude, 'f', 4) + QStringLiteral(", ") + QString::number(*m_longitude, 'f', 4);
    return QString();
}

std::optional<QString> BillLocationInfo::detailAddress() const
{
    // displayLabel() shows simpleName in this case, so the full name adds something; when the two
    // are equal it would only repeat the label.
    if (!m_simpleName.isEmpty() && !m_name.isEmpty() && m_simpleName != m_name)
        return m_name;
    return std::nullopt;
}

std::optional<BillLocationInfo> readBillLocation(const Json& extraObject)
{
    // Side data that is not an object counts as having no location, but a "loc" that is neither
    // null nor an object fails in fromJson.
    if (!extraObject.is_object())
        return std::nullopt;
    auto it = extraObject.find("loc");
    if (it == extraObject.end())
        return std::nullopt;
    return BillLocationInfo::fromJson(*it);
}

void writeBillLocation(Json& extraObject, const std::optional<BillLocationInfo>& location)
{
    // With nothing to store, a value that is not an object is left as it is.
    if (!location || location->isEmpty()) {
        if (extraObject.is_object())
            extraObject.erase("loc");
        return;
    }
    // A value that is not an object cannot hold "loc", so it is replaced by a new object first.
    if (!extraObject.is_object())
        extraObject = Json::object();
    extraObject["loc"] = location->toJson();
}

std::optional<BillLocationInfo> recordExtraLocation(const RecordExtra& extra) { return readBillLocation(extra.raw()); }

void setRecordExtraLocation(RecordExtra& extra, const std::optional<BillLocationInfo>& location)
{
    // Changes the wrapper's own JSON, so its other keys stay.
    writeBillLocation(extra.raw(), location);
}

} // namespace zm::ledger
