/*
 * Turns category data into validated two-level trees and back, and plans how such trees enter an
 * existing book. Imported bytes pass through decodeUtf8Bytes to decodeJson, which reads either a
 * nested or a flat list; both end in the CategoryNode constructor, where the name, type and depth
 * rules are enforced. Stored rows take the other way in, through buildCategoryTreeFromSnapshots,
 * which the flat reader also uses. Merging and migrating are only planned or checked here: the
 * functions return values and write nothing. Invalid input is reported by throwing a failure with
 * a message for the user.
 */
#include "domain/catalog/category_transfer_rules.h"

#include "core/failure.h"
#include "core/json_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace zm::catalog {

using Json = nlohmann::ordered_json;

namespace {

const QString kNameLength = QStringLiteral("分类名称须为 1–50 个字符");
const QString kTypeInvalid = QStringLiteral("分类收支类型无效");
const QString kTypeInvalidLong = QStringLiteral("分类收支类型无效（仅支持 0 支出 / 1 收入）");
const QString kChildType = QStringLiteral("二级子分类必须与父分类收支类型一致");
const QString kTwoLevels = QStringLiteral("仅支持两级分类结构");
const QString kEmptyFile = QStringLiteral("分类文件为空");
const QString kNoCategories = QStringLiteral("分类导入文件不包含有效分类");
const QString kNameMissing = QStringLiteral("分类节点缺少有效的 name 字段");
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic
// plane, such as many emoji, takes two of the 50.
constexpr qsizetype kMaxNameLength = 50;

// An explicit null counts as missing. contains() has to come first, because operator[] on a const
// object must not be given a key that is not there.
bool isAbsent(const Json& object, const char* key) { return !object.contains(key) || object[key].is_null(); }

// The value of `key`, else of `alternative` when `key` is absent or null.
const Json* memberOf(const Json& object, const char* key, const char* alternative = nullptr)
{
    // The returned pointer refers into `object` and is good only as long as that object lives
    // unchanged.
    if (!isAbsent(object, key))
        return &object[key];
    if (alternative && !isAbsent(object, alternative))
        return &object[alternative];
    return nullptr;
}

// A decimal integer literal with an optional sign, or "0x" hexadecimal.
std::optional<qint64> parseIntegerText(const QString& raw)
{
    QString text = raw.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    // One sign has been removed already, so a second one, as in "+-5", is refused.
    if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        if (digits.isEmpty())
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else {
        // toLongLong accepts blanks around a number, so without this check "- 5" would pass as -5.
        for (QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        value = text.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    // The number is converted without its sign, so its magnitude itself has to fit qint64. "-0x1F"
    // is converted as 31 and returned as -31.
    return negative ? -value : value;
}

std::optional<qint64> jsonInteger(const Json& v)
{
    if (v.is_number_unsigned()) {
        // A larger value would turn negative in the cast below, so it is reported as no integer.
        if (v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v.get<quint64>());
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    // Floating-point numbers end here even when whole, so 1.0 is not taken as 1.
    return std::nullopt;
}

// The integer rule: absent or null gives the default; an integer as is; a
// string holding an integer literal; anything else fails.
qint64 readInteger(const Json& object, const char* key, qint64 fallback, const char* alternative = nullptr)
{
    const Json* v = memberOf(object, key, alternative);
    if (!v)
        return fallback;
    if (const auto i = jsonInteger(*v))
        return *i;
    // An empty string is not the same as an absent field: it holds no literal, so it fails instead
    // of giving the default.
    if (v->is_string()) {
        if (const auto parsed = parseIntegerText(jsontext::stringOf(*v)))
            return *parsed;
    }
    throw validationFailure(QStringLiteral("分类整数字段格式无效"));
}

bool readHidden(const Json& object)
{
    // A null under the first spelling does not hide a value under the second.
    const Json* v = memberOf(object, "isHide", "is_hide");
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (const auto i = jsonInteger(*v))
        return *i != 0;
    if (v->is_string()) {
        const QString text = jsontext::stringOf(*v).trimmed().toLower();
        if (text == QStringLiteral("true") || text == QStringLiteral("1"))
            return true;
        // A blank string means visible. Other words, such as "yes", reach the failure below, as do
        // floats, arrays and objects.
        if (text == QStringLiteral("false") || text == QStringLiteral("0") || text.isEmpty())
            return false;
    }
    throw validationFailure(QStringLiteral("分类隐藏标志格式无效"));
}

std::optional<QString> readOptionalText(const Json& object, const char* key, const char* alternative)
{
    const Json* v = memberOf(object, key, alternative);
    if (!v)
        return std::nullopt;
    if (v->is_string()) {
        const QString text = jsontext::stringOf(*v).trimmed();
        // Blank text becomes no value, so empty and missing fields look the same afterwards.
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    // An object given directly is turned into its JSON text, so a file may hold this field either
    // as text or as nested JSON.
    if (v->is_object())
        return jsontext::dump(*v);
    throw validationFailure(QStringLiteral("分类扩展文本格式无效"));
}

// Type 0 or 1 given as an integer or a string holding one.
qint64 readType(const Json& v)
{
    std::optional<qint64> type = jsonInteger(v);
    if (!type && v.is_string())
        type = parseIntegerText(jsontext::stringOf(v));
    // There is no default here: a null, a fraction or an integer such as 2 fails.
    if (!type || (*type != 0 && *type != 1))
        throw validationFailure(kTypeInvalidLong);
    return *type;
}

// The extra text when it is a JSON object; anything else is not kept.
std::optional<QString> objectTextOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // The parse serves only as a test; the text itself is returned as given, not re-serialised.
    // Text that fails it is dropped without an error.
    const auto parsed = jsontext::tryParse(*text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return text;
}

// A missing value becomes JSON null instead of leaving the key out; the readers above treat null
// as absent, so it comes back as no value.
Json optionalTextJson(const std::optional<QString>& text) { return text ? Json(jsontext::toStd(*text)) : Json(); }

// Used for the flat form, where an icon that is not a string is kept as its JSON text.
// CategoryNode::fromJson is stricter and takes strings and integers only.
QString iconText(const Json& v)
{
    if (v.is_string())
        return jsontext::stringOf(v);
    return jsontext::dump(v);
}

// One object that names a parent and has no "children" key marks the whole list as flat. An empty
// list is not flat.
bool isFlatList(const Json& list)
{
    return std::any_of(list.begin(), list.end(), [](const Json& e) {
        return e.is_object() && (e.contains("parentCatId") || e.contains("parent_cat_id")) && !e.contains("children");
    });
}

QList<CategoryNode> readFlatList(const Json& list)
{
    QList<ExistingCategorySnapshot> rows;
    qint64 position = 0;
    for (const Json& e : list) {
        ++position;
        if (!e.is_object())
            throw validationFailure(QStringLiteral("分类条目格式无效"));
        if (!e.contains("name") || !e["name"].is_string())
            throw validationFailure(kNameMissing);
        ExistingCategorySnapshot row;
        // A row without an id gets its 1-based position in the list, so the third entry becomes 3.
        row.id = readInteger(e, "id", position);
        const QString name = jsontext::stringOf(e["name"]).trimmed();
        if (name.isEmpty() || name.size() > kMaxNameLength)
            throw validationFailure(kNameLength);
        row.name = name;
        // The key is tested before it is read with operator[]; a null type passes this test and
        // fails inside readType with the same message.
        if (!e.contains("type"))
            throw validationFailure(kTypeInvalidLong);
        row.type = readType(e["type"]);
        row.parentId = readInteger(e, "parentCatId", -1, "parent_cat_id");
        row.sort = readInteger(e, "sort", 0);
        row.icon = isAbsent(e, "icon") ? QString() : iconText(e["icon"]);
        row.colorFill = readOptionalText(e, "colorFill", "color_fill");
        row.isHide = readHidden(e);
        row.extraInfo = readOptionalText(e, "extraInfo", "extra_info");
        rows << row;
    }
    std::map<qint64, ExistingCategorySnapshot> byId;
    // When ids repeat, the later row replaces the earlier one.
    for (const ExistingCategorySnapshot& r : rows)
        byId[r.id] = r;
    // Parents are checked in a second pass, once the rows have been read, so a child may stand
    // before its parent in the file.
    for (const ExistingCategorySnapshot& r : rows) {
        if (r.parentId == -1)
            continue;
        const auto parent = byId.find(r.parentId);
        // Without this failure the tree builder would leave the orphan out silently, since it
        // attaches children only to the tops it finds.
        if (parent == byId.end())
            throw validationFailure(QStringLiteral("平铺分类缺少对应的一级父分类"));
        // This also catches a row that names itself as parent, because its parentId is then not
        // -1.
        if (parent->second.parentId != -1)
            throw validationFailure(kTwoLevels);
        // The tree builder skips a child of another type without a word, so the mismatch has to be
        // reported here.
        if (parent->second.type != r.type)
            throw validationFailure(kChildType);
    }
    QList<ExistingCategorySnapshot> indexed;
    for (const auto& [id, row] : byId)
        indexed << row;
    // Hidden rows are kept; an import carries the flag along instead of filtering by it.
    return buildCategoryTreeFromSnapshots(indexed, true);
}

QList<CategoryNode> readCategoryList(const Json& list)
{
    if (isFlatList(list))
        return readFlatList(list);
    QList<CategoryNode> nodes;
    for (const Json& e : list) {
        if (!e.is_object())
            throw validationFailure(QStringLiteral("分类节点必须为 JSON 对象"));
        nodes << CategoryNode::fromJson(e, true);
    }
    return nodes;
}

// Goes through the checking constructor, so a stored row with an invalid name or type throws here
// too.
CategoryNode nodeOf(const ExistingCategorySnapshot& row, QList<CategoryNode> children = {})
{
    return CategoryNode(row.name, row.type, row.icon, row.colorFill, row.sort, row.isHide, row.extraInfo,
                        std::move(children));
}

// (type, trimmed name) of a top category.
using TopKey = std::pair<qint64, QString>;

} // namespace

// The one place that sets these fields, so a constructed node has a trimmed name of 1 to 50 units,
// a type of 0 or 1, and extra text that is a JSON object or absent.
CategoryNode::CategoryNode(const QString& name, qint64 type, const QString& icon,
                           const std::optional<QString>& colorFill, qint64 sort, bool isHide,
                           const std::optional<QString>& extraInfo, QList<CategoryNode> children)
    : m_name(name.trimmed()), m_type(type), m_icon(icon), m_colorFill(colorFill), m_sort(sort), m_isHide(isHide),
      m_extraInfo(objectTextOrNone(extraInfo)), m_children(std::move(children))
{
    if (m_name.isEmpty() || m_name.size() > kMaxNameLength)
        throw validationFailure(kNameLength);
    if (m_type != 0 && m_type != 1)
        throw validationFailure(kTypeInvalid);
    // The children went through this constructor themselves, so it is enough to check that they
    // share the type and have no children of their own; that limits a tree to two levels.
    for (const CategoryNode& child : m_children) {
        if (child.type() != m_type)
            throw validationFailure(kChildType);
        if (!child.children().isEmpty())
            throw validationFailure(kTwoLevels);
    }
}

bool CategoryNode::operator==(const CategoryNode& other) const
{
    return m_name == other.m_name && m_type == other.m_type && m_icon == other.m_icon
        && m_colorFill == other.m_colorFill && m_sort == other.m_sort && m_isHide == other.m_isHide
        && m_extraInfo == other.m_extraInfo
        && std::equal(m_children.begin(), m_children.end(), other.m_children.begin(), other.m_children.end());
}

Json CategoryNode::toJson(bool includeChildren) const
{
    Json out = Json::object();
    out["name"] = jsontext::toStd(m_name);
    out["type"] = m_type;
    out["icon"] = jsontext::toStd(m_icon);
    out["colorFill"] = optionalTextJson(m_colorFill);
    out["sort"] = m_sort;
    out["isHide"] = m_isHide;
    out["extraInfo"] = optionalTextJson(m_extraInfo);
    if (includeChildren) {
        Json children = Json::array();
        for (const CategoryNode& c : m_children)
            children.push_back(c.toJson(false));
        out["children"] = std::move(children);
    }
    return out;
}

CategoryNode CategoryNode::fromJson(const Json& json, bool allowChildren, std::optional<qint64> inheritedType)
{
    if (!json.contains("name") || !json["name"].is_string())
        throw validationFailure(kNameMissing);
    const QString name = jsontext::stringOf(json["name"]);
    qint64 type = 0;
    // A child may leave its type out and take its parent's. A top node inherits nothing, so for it
    // the type is required.
    if (!isAbsent(json, "type") || !inheritedType) {
        if (isAbsent(json, "type"))
            throw validationFailure(kTypeInvalidLong);
        type = readType(json["type"]);
        // A child that states its type must state the parent's; it cannot override it.
        if (inheritedType && type != *inheritedType)
            throw validationFailure(kChildType);
    } else {
        type = *inheritedType;
    }
    QList<CategoryNode> children;
    if (!isAbsent(json, "children")) {
        const Json& list = json["children"];
        if (!list.is_array())
            throw validationFailure(QStringLiteral("分类 children 字段必须为数组"));
        // An empty "children" array on a second-level node is accepted; only actual grandchildren
        // fail.
        if (!allowChildren && !list.empty())
            throw validationFailure(kTwoLevels);
        for (const Json& c : list) {
            if (!c.is_object())
                throw validationFailure(QStringLiteral("二级子分类节点格式无效"));
            // The type has to be settled before this loop, since it is handed down. Passing false
            // stops a third level.
            children << fromJson(c, false, type);
        }
    }
    QString icon;
    if (!isAbsent(json, "icon")) {
        const Json& v = json["icon"];
        if (v.is_string())
            icon = jsontext::stringOf(v);
        else if (jsonInteger(v))
            icon = jsontext::dump(v);
        else
            throw validationFailure(QStringLiteral("分类 icon 格式无效"));
    }
    const std::optional<QString> colorFill = readOptionalText(json, "colorFill", "color_fill");
    const qint64 sort = readInteger(json, "sort", 0);
    const bool hidden = readHidden(json);
    const std::optional<QString> extra = readOptionalText(json, "extraInfo", "extra_info");
    return CategoryNode(name, type, icon, colorFill, sort, hidden, extra, std::move(children));
}

// A blank book name is replaced by the default one, so m_bookName is never empty.
CategoryPack::CategoryPack(const QString& bookName, QList<CategoryNode> categories, qint64 exportedAtMs, qint64 version)
    : m_version(version), m_bookName(bookName.trimmed().isEmpty() ? QStringLiteral("默认账本") : bookName.trimmed()),
      m_exportedAtMs(exportedAtMs), m_categories(std::move(categories))
{
    if (version < 1)
        throw validationFailure(QStringLiteral("分类方案版本号无效"));
    // Kept apart from the invalid version above through its own failure code, so a caller can tell
    // a newer file from a broken one.
    if (version > 1)
        throw Failure(FailureCode::upgradeRequired, QStringLiteral("分类方案版本较新，请升级Brisaleth后再导入"));
}

bool CategoryPack::operator==(const CategoryPack& other) const
{
    return m_version == other.m_version && m_bookName == other.m_bookName && m_exportedAtMs == other.m_exportedAtMs
        && std::equal(m_categories.begin(), m_categories.end(), other.m_categories.begin(), other.m_categories.end());
}

Json CategoryPack::toJson() const
{
    Json out = Json::object();
    // The marker that decodeJson compares when the file is read again.
    out["format"] = jsontext::toStd(kCategoryPackFormat);
    out["version"] = m_version;
    out["bookName"] = jsontext::toStd(m_bookName);
    out["exportedAtMs"] = m_exportedAtMs;
    Json list = Json::array();
    for (const CategoryNode& n : m_categories)
        list.push_back(n.toJson(true));
    out["categories"] = std::move(list);
    return out;
}

QByteArray CategoryPack::encodeUtf8Bytes() const
{
    const std::string text = jsontext::dumpText(toJson(), 2);
    // The bytes are copied into the QByteArray, so it does not depend on the local string.
    return QByteArray(text.data(), qsizetype(text.size()));
}

qint64 CategoryPack::subCategoryCount() const
{
    qint64 n = 0;
    for (const CategoryNode& top : m_categories)
        n += top.children().size();
    return n;
}

CategoryPack CategoryPack::decodeUtf8Bytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw validationFailure(kEmptyFile);
    // Tested before decoding, so an oversized file is turned away without being converted or
    // parsed.
    if (bytes.size() > kMaxCategoryPackBytes)
        throw validationFailure(QStringLiteral("分类文件过大（不能超过 5 MB）"));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object and the conversion runs when the QString is built. The type
    // must therefore stay spelled out, and hasError() means something only after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Failure(FailureCode::corruptData, QStringLiteral("分类文件不是有效的 UTF-8 编码"));
    return decodeJson(text);
}

CategoryPack CategoryPack::decodeJson(const QString& raw)
{
    QString text = raw;
    // trimmed() does not remove U+FEFF, which is not a space in Unicode. The loop takes off blanks
    // and byte order marks in any mix, such as a newline followed by a mark.
    while (!text.isEmpty() && (text.front().isSpace() || text.front() == QChar(0xFEFF)))
        text.remove(0, 1);
    text = text.trimmed();
    if (text.isEmpty())
        throw validationFailure(kEmptyFile);
    const auto parsed = jsontext::tryParse(text);
    if (!parsed)
        throw Failure(FailureCode::corruptData, QStringLiteral("分类文件 JSON 解析失败"));
    const Json& json = *parsed;
    // A bare array is accepted as a list of categories. It carries no book name or export time, so
    // a fixed name and 0 stand in.
    if (json.is_array()) {
        QList<CategoryNode> nodes = readCategoryList(json);
        if (nodes.isEmpty())
            throw validationFailure(kNoCategories);
        return CategoryPack(kImportedCategoriesBookName, std::move(nodes), 0);
    }
    if (!json.is_object())
        throw Failure(FailureCode::corruptData, QStringLiteral("分类文件顶层 JSON 结构无效"));
    if (json.contains("format") && json["format"].is_string()) {
        const QString format = jsontext::stringOf(json["format"]);
        // Only a non-empty string that differs is refused; a file with a missing, empty or
        // non-string format is still read.
        if (!format.isEmpty() && format != kCategoryPackFormat)
            throw validationFailure(QStringLiteral("不是有效的Brisaleth分类方案文件"));
    }
    // The version is judged before the categories are read, so a newer file asks for an upgrade
    // instead of failing over a layout this code does not know.
    const qint64 version = readInteger(json, "version", 1);
    if (version > 1)
        throw Failure(FailureCode::upgradeRequired, QStringLiteral("分类方案版本较新，请升级Brisaleth后再导入"));
    if (version < 1)
        throw validationFailure(QStringLiteral("分类方案版本号无效"));
    if (!json.contains("categories") || !json["categories"].is_array())
        throw validationFailure(QStringLiteral("分类文件缺少 categories 数组"));
    QList<CategoryNode> nodes = readCategoryList(json["categories"]);
    if (nodes.isEmpty())
        throw validationFailure(kNoCategories);
    // A missing name gives the import name, while a blank one is replaced by the constructor's
    // default.
    const QString bookName = json.contains("bookName") && json["bookName"].is_string()
        ? jsontext::stringOf(json["bookName"])
        : kImportedCategoriesBookName;
    // A negative time is raised to 0.
    const qint64 exportedAt = std::max<qint64>(0, readInteger(json, "exportedAtMs", 0));
    return CategoryPack(bookName, std::move(nodes), exportedAt, version);
}

QList<CategoryNode> buildCategoryTreeFromSnapshots(const QList<ExistingCategorySnapshot>& rows, bool includeHidden)
{
    QList<ExistingCategorySnapshot> tops;
    std::map<qint64, QList<ExistingCategorySnapshot>> subsByParent;
    for (const ExistingCategorySnapshot& r : rows) {
        // When a hidden top is skipped, its visible children are still collected but never
        // attached, so they disappear with it.
        if (r.isHide && !includeHidden)
            continue;
        if (r.parentId == -1)
            tops << r;
        else
            subsByParent[r.parentId] << r;
    }
    std::sort(tops.begin(), tops.end(), [](const auto& a, const auto& b) {
        // The id breaks ties, which matters because std::sort is not stable: with equal type and
        // sort, id 4 comes before id 9.
        return std::tie(a.type, a.sort, a.id) < std::tie(b.type, b.sort, b.id);
    });
    QList<CategoryNode> nodes;
    for (const ExistingCategorySnapshot& top : tops) {
        // operator[] gives an empty list for a top without children.
        QList<ExistingCategorySnapshot> subs = subsByParent[top.id];
        std::sort(subs.begin(), subs.end(),
                  [](const auto& a, const auto& b) { return std::tie(a.sort, a.id) < std::tie(b.sort, b.id); });
        QList<CategoryNode> children;
        for (const ExistingCategorySnapshot& s : subs) {
            // A child of the other type is left out, because the node constructor would throw and
            // stop the whole build.
            if (s.type == top.type)
                children << nodeOf(s);
        }
        nodes << nodeOf(top, std::move(children));
    }
    return nodes;
}

QList<CategoryNode> buildSelectedCategoryTree(bool includeHidden, const std::optional<QSet<qint64>>& selectedIds,
                                              const QList<ExistingCategorySnapshot>& rows)
{
    // No selection means the whole book, while an empty selection is an error.
    if (!selectedIds)
        return buildCategoryTreeFromSnapshots(rows, includeHidden);
    if (selectedIds->isEmpty())
        throw validationFailure(QStringLiteral("请至少选择一个要复制的分类"));
    std::map<qint64, ExistingCategorySnapshot> byId;
    for (const ExistingCategorySnapshot& r : rows)
        byId.emplace(r.id, r);
    QList<qint64> order(selectedIds->begin(), selectedIds->end());
    // A QSet has no fixed order, so sorting makes the walk the same from run to run.
    std::sort(order.begin(), order.end());
    // The ids are checked as a whole before rows are taken, so an unknown id fails even when other
    // ids are valid.
    for (qint64 id : order) {
        if (!byId.count(id))
            throw validationFailure(QStringLiteral("所选源分类不存在"));
    }
    QList<ExistingCategorySnapshot> taken;
    QSet<qint64> takenIds;
    // A row can be reached twice, for example a parent that is selected itself and also brought in
    // by its child; the id set keeps it single.
    auto take = [&](const ExistingCategorySnapshot& r) {
        if (!takenIds.contains(r.id)) {
            takenIds.insert(r.id);
            taken << r;
        }
    };
    for (qint64 id : order) {
        const ExistingCategorySnapshot& row = byId.at(id);
        // A hidden row is passed over quietly even though it was selected by id.
        if (row.isHide && !includeHidden)
            continue;
        take(row);
        if (row.parentId != -1) {
            // A child cannot stand without its parent, so the parent is taken along, even when it
            // is hidden or not selected.
            if (const auto parent = byId.find(row.parentId); parent != byId.end())
                take(parent->second);
            continue;
        }
        QList<ExistingCategorySnapshot> subs;
        QList<ExistingCategorySnapshot> selectedSubs;
        for (const ExistingCategorySnapshot& r : rows) {
            if (r.parentId != row.id || (r.isHide && !includeHidden))
                continue;
            subs << r;
            if (selectedIds->contains(r.id))
                selectedSubs << r;
        }
        // A selected top brings its selected children, or its visible ones if none is selected.
        // For top 1 with children 2 and 3, {1} takes 1, 2 and 3, while {1, 3} takes 1 and 3.
        for (const ExistingCategorySnapshot& s : selectedSubs.isEmpty() ? subs : selectedSubs)
            take(s);
    }
    // Hidden rows were filtered above, so true is passed here; false would drop a hidden parent
    // taken for its child, and the child with it.
    QList<CategoryNode> tree = buildCategoryTreeFromSnapshots(taken, true);
    // Happens, for example, when the selected rows are hidden and hidden ones are not wanted.
    if (tree.isEmpty())
        throw validationFailure(QStringLiteral("没有符合条件的分类可复制"));
    return tree;
}

CategoryPack buildCategoryPackFromRows(const QString& bookName, qint64 exportedAtMs, bool includeHidden,
                                       const QList<ExistingCategorySnapshot>& rows)
{
    return CategoryPack(bookName, buildCategoryTreeFromSnapshots(rows, includeHidden), exportedAtMs, 1);
}

QString formatCategoryPackFileName(const QDateTime& localTime)
{
    // Fixed-width digits from year to second make the names sort by time.
    return QStringLiteral("Zorvelmoor_categories_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss"))
        + QStringLiteral(".json");
}

// Decides what would be added and what already exists, without changing anything. Incoming tops
// are folded first, then the book is indexed, then the two are matched by type and name, so
// repeats within the import are settled before the book is consulted.
CategoryMergePlan planCategoryMerge(const QList<CategoryNode>& incoming,
                                    const QList<ExistingCategorySnapshot>& existing)
{
    CategoryMergePlan plan;

    // Incoming tops folded by (type, trimmed name), children merged by name.
    struct MergedTop {
        // This copy still holds the children of the first occurrence alone; the steps below read
        // the merged `children` list instead.
        CategoryNode node;
        QList<CategoryNode> children;
        QSet<QString> names;
    };
    QList<MergedTop> merged;
    // Holds positions rather than pointers, because the list may move its elements as it grows.
    std::map<TopKey, qsizetype> mergedIndex;
    for (const CategoryNode& top : incoming) {
        const TopKey key{top.type(), top.name().trimmed()};
        auto it = mergedIndex.find(key);
        if (it == mergedIndex.end()) {
            it = mergedIndex.emplace(key, merged.size()).first;
            merged.push_back(MergedTop{top, {}, {}});
        } else {
            // The first occurrence keeps its icon, colour and other fields; later ones add only
            // their new children. Two equal tops with children A, B and B, C give A, B, C and two
            // skipped: one top and one B.
            ++plan.skippedDuplicateCount;
        }
        MergedTop& m = merged[it->second];
        for (const CategoryNode& child : top.children()) {
            const QString name = child.name().trimmed();
            if (m.names.contains(name)) {
                ++plan.skippedDuplicateCount;
                continue;
            }
            m.names.insert(name);
            m.children << child;
        }
    }

    // The book's categories.
    std::map<TopKey, ExistingCategorySnapshot> existingTops;
    std::map<qint64, std::map<QString, ExistingCategorySnapshot>> existingSubs;
    // The next free sort per type, starting at 0 and kept one above the largest seen: existing
    // sorts 0 and 4 give 5.
    std::map<qint64, qint64> nextTopSort{{0, 0}, {1, 0}};
    std::map<qint64, qint64> nextSubSort;
    for (const ExistingCategorySnapshot& r : existing) {
        if (r.parentId == -1) {
            // emplace keeps the first of several tops with the same type and name, while for
            // subcategories the assignment below keeps the last.
            existingTops.emplace(TopKey{r.type, r.name.trimmed()}, r);
            nextTopSort[r.type] = std::max(nextTopSort[r.type], r.sort + 1);
        } else {
            existingSubs[r.parentId][r.name.trimmed()] = r;
            // Looked up with find because operator[] would start at 0 and act as a lower limit;
            // here the first child sets the starting point.
            const auto it = nextSubSort.find(r.parentId);
            nextSubSort[r.parentId] = it == nextSubSort.end() ? r.sort + 1 : std::max(it->second, r.sort + 1);
        }
    }

    for (const MergedTop& m : merged) {
        const auto match = existingTops.find(TopKey{m.node.type(), m.node.name().trimmed()});
        if (match == existingTops.end()) {
            // The incoming sort is not used. New tops go behind the existing ones of their type,
            // and the increment gives several of them consecutive places in import order. The
            // empty id marks a category still to be created.
            PlannedTopCategory top{m.node, nextTopSort[m.node.type()]++, std::nullopt, {}};
            qint64 position = 0;
            for (const CategoryNode& child : m.children)
                top.children << PlannedSubCategory{child, position++, std::nullopt};
            ++plan.addedTopCount;
            plan.addedSubCount += m.children.size();
            plan.tops << top;
            continue;
        }
        const ExistingCategorySnapshot& existingTop = match->second;
        // A match keeps the book's sort and id, and the top enters the plan even if no child is
        // new, so its children have a place to hang from.
        PlannedTopCategory top{m.node, existingTop.sort, existingTop.id, {}};
        ++plan.skippedDuplicateCount;
        const auto& subs = existingSubs[existingTop.id];
        for (const CategoryNode& child : m.children) {
            const auto sub = subs.find(child.name().trimmed());
            if (sub != subs.end()) {
                top.children << PlannedSubCategory{child, sub->second.sort, sub->second.id};
                ++plan.skippedDuplicateCount;
            } else {
                // A reference, so the increment carries over to the next new child. With existing
                // sorts up to 2, two new children get 3 and 4; a top without children starts at 0.
                qint64& next = nextSubSort[existingTop.id];
                top.children << PlannedSubCategory{child, next++, std::nullopt};
                ++plan.addedSubCount;
            }
        }
        plan.tops << top;
    }
    return plan;
}

// Returns the ids whose records would move, the source first and then its children if they are
// included, or throws when the move is not allowed.
QList<qint64> validateIntraBookMigration(const QList<ExistingCategorySnapshot>& bookCategories, bool deleteSource,
                                         bool includeChildren, const ExistingCategorySnapshot& source,
                                         const ExistingCategorySnapshot& target)
{
    if (source.bookId != target.bookId)
        throw validationFailure(QStringLiteral("源分类与目标分类必须属于同一账本"));
    if (source.type != target.type)
        throw validationFailure(QStringLiteral("源分类与目标分类收支类型必须一致"));
    const bool isTop = source.parentId == -1;
    const bool hasChildren = std::any_of(bookCategories.begin(), bookCategories.end(),
                                         [&](const ExistingCategorySnapshot& c) { return c.parentId == source.id; });
    // Deleting a top while its children stay would leave them pointing at a parent that is gone.
    if (deleteSource && !includeChildren && isTop && hasChildren)
        throw validationFailure(QStringLiteral("删除含子分类的一级分类时，须一并勾选包含二级子分类"));
    QList<qint64> ids{source.id};
    // For a second-level source includeChildren has no effect.
    if (includeChildren && isTop) {
        for (const ExistingCategorySnapshot& c : bookCategories) {
            if (c.parentId == source.id)
                ids << c.id;
        }
    }
    // Tested against the final list, so the outcome depends on includeChildren: with source 1 and
    // child 2, moving to 2 fails when children are included and passes when they are not.
    if (ids.contains(target.id))
        throw validationFailure(QStringLiteral("不能迁移到自身或其下属子分类"));
    return ids;
}

} // namespace zm::catalog
