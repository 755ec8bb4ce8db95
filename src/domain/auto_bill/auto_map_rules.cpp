/*
 * Turns stored JSON texts into pending drafts and learned mapping rules, and writes them back. The
 * ways into a draft form a chain: `parseForBooking` tries a field-only scan and falls back to
 * `parseUtf8`, which falls back to `parse`, and each ends in `draftOfDecodedDocument`. Both types
 * keep their decoded document as a raw value, and `encode` writes the fields over it, so members
 * unknown to this code survive a round trip. Damage is treated differently: a bad draft throws,
 * while a bad rule text gives an empty rule.
 */
#include "domain/auto_bill/auto_map_rules.h"

#include "core/canonical_json.h"
#include "core/failure.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "core/json_text.h"
#include "core/strict_json.h"
#include "domain/ledger/ledger_entry.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace zm::auto_bill {

using Json = nlohmann::ordered_json;

namespace {

// Thrown with `corruptData` when a minor-unit amount is present but is no integer.
const QString kDraftMoneyCorrupt = QStringLiteral("待确认账单金额数据损坏");

// The text form of a JSON value: strings as they are, numbers as decimal
// text, other values as their JSON text.

// A present value's trimmed text form; none when absent or empty.
std::optional<QString> textRule(const Json& obj, const char* key)
{
    // A number counts as text here: an "a1" of 12 gives the hint "12", beside the id that
    // `optionalId` reads from the same member.
    const Json* value = jsontext::presentMember(obj, key);
    if (!value)
        return std::nullopt;
    const QString text = jsontext::textForm(*value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A whole number that fits 64 signed bits, given as a JSON integer or as integer text. Floating
// values, booleans and other kinds give none, so 12.0 is not read as 12.
std::optional<qint64> wholeInteger(const Json& value)
{
    if (value.is_number_integer()) {
        // Has to come before the signed read: an unsigned value above the signed maximum would
        // otherwise turn into a negative one.
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.get<qint64>();
    }
    if (value.is_string()) {
        const auto big = parseBigInt(jsontext::stringOf(value));
        // The range is checked before the conversion, so a text with too many digits gives none
        // and not a cut-off number.
        if (big && fitsStorageMinor(*big))
            return big->convert_to<qint64>();
    }
    return std::nullopt;
}

// Ids start at 1; zero, a negative number and an unreadable value all read as no id.
std::optional<qint64> optionalId(const Json* value)
{
    if (!value)
        return std::nullopt;
    const auto id = wholeInteger(*value);
    if (id && *id > 0)
        return id;
    return std::nullopt;
}

// Narrowing to int is left until the basic record type test has passed, so an unknown type gives
// none.
std::optional<int> recordTypeRule(const Json* value)
{
    if (!value)
        return std::nullopt;
    const auto type = wholeInteger(*value);
    if (type && ledger::isBasicRecordType(ledger::recordTypeOf(*type)))
        return int(*type);
    return std::nullopt;
}

// Minor units at scale 2 of a plain or scientific decimal text.
BigInt decimalOrScientificToMinor(const QString& input)
{
    // Groups: sign, whole digits, fraction digits, exponent. Only a minus is accepted in front,
    // which is why a leading plus is taken off before the match.
    static const QRegularExpression scientific(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?[eE]([+-]?\\d+)\\z"));
    QString text = input.trimmed();
    // Grouping commas go wherever they stand: "1,234.5" becomes "1234.5", that is 123450 minor
    // units.
    text.remove(u',');
    if (text.startsWith(u'+'))
        text = text.mid(1).trimmed();
    const auto m = scientific.match(text);
    if (!m.hasMatch())
        return DecimalValue::parse(text).unitsAt(2, RoundingMode::halfUp);
    const QString fraction = m.captured(3);
    // Whole and fraction digits are joined into one integer, and the scale counts how many of them
    // stand behind the point once the exponent is applied. "1.5e2" gives digits 15 and scale 1 - 2
    // = -1.
    BigInt digits = bigIntFromDigits((m.captured(2) + fraction).toStdString());
    if (m.captured(1) == QLatin1String("-"))
        digits = -digits;
    // Kept as a big integer, since the exponent may have any number of digits; it becomes an int
    // only after the limits below have been checked.
    const BigInt exponent = *parseBigInt(m.captured(4));
    const BigInt scale = BigInt(fraction.size()) - exponent;
    if (scale.sign() <= 0) {
        // No digits are left behind the point, so the result is exact. For "1.5e2" the shift is 2
        // + 1 = 3 and 15 * 1000 = 15000 minor units, which is 150.00.
        const BigInt shift = 2 - scale;
        // Bounds the power of ten, so a short text such as "1e999999999" cannot ask for a huge
        // number.
        if (shift > 30)
            throw Failure(FailureCode::validation, QStringLiteral("金额超出可存储范围"));
        return digits * powerOfTen(shift.convert_to<int>());
    }
    if (scale > 30)
        throw Failure(FailureCode::validation, QStringLiteral("精度须在 0–30 之间"));
    // Only this branch can round: "1.235e0" has digits 1235 at scale 3 and becomes 124 minor
    // units.
    return DecimalValue(digits, scale.convert_to<int>()).unitsAt(2, RoundingMode::halfUp);
}

// An amount read from its minor-unit member first, then from its major-unit member; none when both
// are absent or blank. The sign is dropped, so "-1250" and "1250" give the same money.
std::optional<Money> draftMoney(const Json& obj, const char* majorKey, const char* minorKey)
{
    if (const Json* minor = jsontext::presentMember(obj, minorKey)) {
        const QString text = jsontext::textForm(*minor).trimmed();
        if (!text.isEmpty()) {
            // A filled but unreadable minor amount throws and does not fall through to the major
            // one, so a damaged document cannot quietly yield another amount.
            const auto units = parseBigInt(text);
            if (!units)
                throw Failure(FailureCode::corruptData, kDraftMoneyCorrupt);
            return Money(abs(*units));
        }
    }
    if (const Json* major = jsontext::presentMember(obj, majorKey)) {
        const QString text = jsontext::textForm(*major).trimmed();
        if (!text.isEmpty())
            return Money(abs(decimalOrScientificToMinor(text)));
    }
    return std::nullopt;
}

// No value erases the key. The target starts as a copy of the raw document, where an old value
// would otherwise stay and be read again.
void setOrRemove(Json& obj, const char* key, const std::optional<QString>& value)
{
    if (value)
        obj[key] = value->toStdString();
    else
        obj.erase(key);
}

void setOrRemove(Json& obj, const char* key, const std::optional<qint64>& value)
{
    if (value)
        obj[key] = *value;
    else
        obj.erase(key);
}

// Blank and absent remarks become the same none, so a stored remark always holds some text.
std::optional<QString> trimmedRemark(const std::optional<QString>& remark)
{
    if (!remark)
        return std::nullopt;
    const QString trimmed = remark->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// Gives code outside this file the id rule that the anonymous namespace hides.
std::optional<qint64> readOptionalPositiveId(const Json* value) { return optionalId(value); }

// ---- packages -----------------------------------------------------------

const QList<AutoBillKnownPackage>& autoBillKnownPackages()
{
    // Each row holds the package, the name to show and whether it is monitored by default. Several
    // packages may share a name, but a package should stand once: the name lookup is a hash in
    // which a later row would replace an earlier one. Row order is also the order of the default
    // list.
    static const QList<AutoBillKnownPackage> packages{
        {"com.tencent.mm", "微信", true},
        {"com.eg.android.AlipayGphone", "支付宝", true},
        {"com.unionpay", "云闪付", true},
        {"cn.gov.pbc.dcep", "数字人民币", true},
        {"com.jingdong.app.mall", "京东", false},
        {"com.jd.jrapp", "京东", false},
        {"com.sankuai.meituan", "美团", false},
        {"com.sankuai.meituan.takeoutnew", "美团", false},
        {"com.xunmeng.pinduoduo", "拼多多", false},
        {"com.taobao.taobao", "淘宝", false},
        {"com.ss.android.ugc.aweme", "抖音", false},
        {"com.ss.android.ugc.aweme.lite", "抖音", false},
        {"com.icbc", "工商银行", true},
        {"com.chinamworld.main", "建设银行", true},
        {"com.android.bankabc", "农业银行", true},
        {"com.chinamworld.bocmbci", "中国银行", true},
        {"cmb.pb", "招商银行", true},
        {"com.cmbchina.ccd.pluto.cmbActivity", "招商银行掌上生活", true},
        {"com.bankcomm.Bankcomm", "交通银行", true},
        {"com.bankcomm.maidanba", "交通银行买单吧", true},
        {"com.yitong.mbank.psbc", "邮储银行", true},
        {"com.ecitic.bank.mobile", "中信银行", true},
        {"com.citiccard.mobilebank", "中信银行动卡空间", true},
        {"com.cebbank.mobile.cemb", "光大银行", true},
        {"cn.com.spdb.mobilebank.per", "浦发银行", true},
        {"cn.com.cmbc.newmbank", "民生银行", true},
        {"com.cib.cibmb", "兴业银行", true},
        {"com.pingan.paces.ccms", "平安口袋银行", true},
        {"com.cgbchina.xpt", "广发银行发现精彩", true},
        {"com.zabank.app", "众安银行", true},
        {"com.android.mms", "短信", true},
        {"com.google.android.apps.messaging", "短信", true},
        {"com.samsung.android.messaging", "短信", true},
        {"com.huawei.message", "短信", true},
        {"com.hihonor.mms", "短信", true},
        {"com.oplus.mms", "短信", true},
        {"com.coloros.mms", "短信", true},
        {"com.vivo.message", "短信", true},
        {"com.xiaomi.mms", "短信", true},
        {"com.miui.mms", "短信", true},
    };
    return packages;
}

// Rows without the default flag are left out here but still lend their display name to
// `friendlyAutoBillAppName`.
QStringList defaultAutoBillMonitoredPackages()
{
    QStringList list;
    for (const auto& p : autoBillKnownPackages()) {
        if (p.monitoredByDefault)
            list << p.package;
    }
    return list;
}

QString friendlyAutoBillAppName(const std::optional<QString>& packageOrApp)
{
    // Built once from the package table on the first call.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const auto& p : autoBillKnownPackages())
            map.insert(p.package, p.displayName);
        return map;
    }();
    const QString id = packageOrApp.value_or(QString()).trimmed();
    if (id.isEmpty())
        return QStringLiteral("自动识别");
    // The lower-cased copy serves only the shortcut names. The table lookup uses the id as given,
    // because package names such as "com.eg.android.AlipayGphone" contain capitals and would not
    // be found in lower case.
    const QString lower = id.toLower();
    if (lower == QLatin1String("shortcuts") || lower == QLatin1String("com.apple.shortcuts"))
        return QStringLiteral("快捷指令");
    // An unknown id is its own name.
    return names.value(id, id);
}

// Returns the trimmed keyword with its case kept; upper case is used only for the comparison with
// the reserved keys.
QString validateAutoMapRuleKey(const QString& key)
{
    const QString keyword = key.trimmed();
    // Checked before the reserved keys, because `isAutoMapRuleKey` also refuses an empty key and
    // would lead to the wrong message.
    if (keyword.isEmpty() || keyword.size() > 100)
        throw Failure(FailureCode::validation, QStringLiteral("匹配关键词须为 1–100 字"));
    if (!isAutoMapRuleKey(keyword))
        throw Failure(FailureCode::validation, QStringLiteral("该关键词为系统保留标识，请更换关键词"));
    return keyword;
}

// ---- AutoBillDraft ------------------------------------------------------

namespace {

// The draft a decoded draft document (an object) holds; throws for a bad
// amount as AutoBillDraft::parse does.
AutoBillDraft draftOfDecodedDocument(Json decoded, qint64 fallbackDateMs, std::optional<qint64> rowId);

} // namespace

// Blank text, broken JSON and a document that is no object each have their own refusal. Amount
// errors come later, from `draftOfDecodedDocument`.
AutoBillDraft AutoBillDraft::parse(const std::optional<QString>& text, qint64 fallbackDateMs,
                                   std::optional<qint64> rowId)
{
    if (jsontext::isBlank(text))
        throw Failure(FailureCode::corruptData, QStringLiteral("自动记账待确认账单为空"));
    auto decoded = jsontext::tryParse(*text);
    if (!decoded)
        throw Failure(FailureCode::corruptData, QStringLiteral("自动记账待确认账单 JSON 格式损坏"));
    if (!decoded->is_object())
        throw Failure(FailureCode::corruptData, QStringLiteral("自动记账待确认账单结构无效"));
    return draftOfDecodedDocument(std::move(*decoded), fallbackDateMs, rowId);
}

AutoBillDraft AutoBillDraft::parseUtf8(std::optional<std::string_view> bytes, qint64 fallbackDateMs,
                                       std::optional<qint64> rowId)
{
    // A JSON object in valid UTF-8 reads alike both ways (the decoder takes
    // only valid UTF-8 in strings); anything else takes the text's way, which
    // reads bad bytes as U+FFFD and gives the same refusals.
    if (bytes) {
        // A discarded result is not reported here: the text way below parses again and picks the
        // refusal.
        Json decoded = jsontext::parseOrDiscarded(*bytes);
        if (!decoded.is_discarded() && decoded.is_object())
            return draftOfDecodedDocument(std::move(decoded), fallbackDateMs, rowId);
    }
    return parse(bytes ? std::optional<QString>(jsontext::fromGeneralizedUtf8(bytes->data(), qsizetype(bytes->size())))
                       : std::nullopt,
                 fallbackDateMs, rowId);
}

namespace {

// The members whose values the fields of a draft are read from.
bool isDraftFieldMember(std::string_view key)
{
    // Has to contain every key that `draftOfDecodedDocument` reads. A key missing here would look
    // absent to `parseForBooking` while the other ways still found it.
    static constexpr std::string_view kMembers[] = {
        "bt",      "type",        "money", "moneyMinor", "discf",    "discountMinor", "date",    "remark",
        "app",     "a1",          "a2",    "cate",       "bookId",   "categoryId",    "assetId", "toAssetId",
        "rawText", "fingerprint", "cid",   "captureId",  "isrefund", "sourceCurrency"};
    return std::find(std::begin(kMembers), std::end(kMembers), key) != std::end(kMembers);
}

// The shared strict scanner's events of a draft's JSON text, keeping only
// the members of the draft's fields (a member given twice keeps its first
// place and its last value, as the document would). Refuses what it does not
// read itself: anything but an object, and field members holding objects,
// nested arrays or numbers other than 64-bit integers; the caller then
// parses the whole document.
class DraftFieldEvents : public strictjson::StrictJsonEvents {
public:
    // Complete only after a successful scan; a refused scan may leave part of the members here.
    Json members = Json::object();

    bool key(std::string_view quoted, bool escaped, std::size_t depth)
    {
        // Depth 1 is a member of the document itself. Keys of deeper objects leave the current
        // member unchanged, so a "money" inside a nested object is not taken for the amount.
        if (depth == 1) {
            m_key = escaped ? strictjson::decodedString(quoted) : std::string(quoted.substr(1, quoted.size() - 2));
            m_field = isDraftFieldMember(m_key);
        }
        return true;
    }
    // Returning false ends the scan and sends the caller to the full parse. Depth 0 is the
    // document, 1 a member's value, 2 an element of a member's array.
    bool value(strictjson::JsonKind kind, qsizetype, std::size_t depth)
    {
        using strictjson::JsonKind;
        if (depth == 0)
            return kind == JsonKind::object;
        // Members that are no draft field may hold anything; they are passed over without being
        // built, which is what this way saves.
        if (!m_field || depth > 2)
            return true;
        if (kind == JsonKind::object || (depth == 2 && kind == JsonKind::array))
            return false;
        // A fresh array for each member, so that elements of an earlier one do not stay in it.
        if (kind == JsonKind::array)
            m_value = Json::array();
        return true;
    }
    bool scalar(strictjson::JsonKind kind, std::string_view text, bool, std::size_t depth)
    {
        using strictjson::JsonKind;
        if (!m_field || depth == 0 || depth > 2)
            return true;
        Json value;
        switch (kind) {
        case JsonKind::string: value = strictjson::decodedString(text); break;
        case JsonKind::boolean: value = text == "true"; break;
        case JsonKind::null: break;
        default: {
            // Integers keep their signed or unsigned 64-bit form, which `wholeInteger` tells
            // apart. Any other number, such as a "money" of 12.5, is left to the full parse.
            const strictjson::JsonNumber number = strictjson::numberValue(text);
            if (const auto* u = std::get_if<std::uint64_t>(&number))
                value = *u;
            else if (const auto* i = std::get_if<std::int64_t>(&number))
                value = *i;
            else
                return false;
        }
        }
        // Elements are appended to the array that `value` opened; a scalar at depth 1 is the
        // member's whole value.
        if (depth == 2)
            m_value.push_back(std::move(value));
        else
            m_value = std::move(value);
        return true;
    }
    bool ended(strictjson::JsonKind, qsizetype, std::size_t depth)
    {
        // The member is stored only once its value is complete. Assigning by key gives a repeated
        // member its last value in its first place.
        if (depth == 1 && m_field)
            members[m_key] = std::move(m_value);
        return true;
    }

private:
    std::string m_key;
    bool m_field = false;
    Json m_value;
};

// The draft's field members of `bytes`, or none (see DraftFieldEvents; a NUL
// byte is refused as any other stray byte).
std::optional<Json> draftFieldMembers(std::string_view bytes)
{
    DraftFieldEvents events;
    // Malformed input and a refusal by the events end alike in none; the members collected so far
    // are dropped with `events`.
    if (!strictjson::scanStrictJson(bytes, events, {.nul = strictjson::NulByte::refused}))
        return std::nullopt;
    return std::move(events.members);
}

// Takes the document by value because it ends up in `raw`. Pointers from `presentMember` point
// into it, so nothing may be read from `obj` after the final move.
AutoBillDraft draftOfDecodedDocument(Json decoded, qint64 fallbackDateMs, std::optional<qint64> rowId)
{
    const Json& obj = decoded;

    AutoBillDraft d;
    const Json* bt = jsontext::presentMember(obj, "bt");
    // Presence decides between "bt" and "type", not readability: an unusable "bt" gives type 0
    // even when "type" is good.
    d.billType = recordTypeRule(bt ? bt : jsontext::presentMember(obj, "type")).value_or(0);
    d.money = draftMoney(obj, "money", "moneyMinor").value_or(Money::zero());
    d.discount = draftMoney(obj, "discf", "discountMinor");
    // A zero discount is stored as none, so a discount that is set after reading is above zero.
    if (d.discount && d.discount->isZero())
        d.discount.reset();

    // The fallback stays when the document has no usable date: none at all, a fraction, a number
    // below 1, or text that is no whole number.
    d.date = fallbackDateMs;
    if (const Json* date = jsontext::presentMember(obj, "date")) {
        if (date->is_number_integer()) {
            if (auto v = wholeInteger(*date); v && *v >= 1)
                d.date = *v;
        } else if (date->is_string()) {
            if (auto v = wholeInteger(*date))
                d.date = *v;
        }
    }

    // A remark is either an array of lines or one string. Nulls and blank lines are dropped, so
    // every line kept is trimmed and not empty.
    if (const Json* remark = jsontext::presentMember(obj, "remark")) {
        if (remark->is_array()) {
            for (const auto& line : *remark) {
                if (line.is_null())
                    continue;
                const QString trimmed = jsontext::textForm(line).trimmed();
                if (!trimmed.isEmpty())
                    d.remark << trimmed;
            }
        } else if (remark->is_string()) {
            const QString trimmed = jsontext::stringOf(*remark).trimmed();
            if (!trimmed.isEmpty())
                d.remark << trimmed;
        }
    }

    d.app = textRule(obj, "app").value_or(QString());
    d.accountHint1 = textRule(obj, "a1");
    d.accountHint2 = textRule(obj, "a2");
    d.categoryHint = textRule(obj, "cate");
    d.bookId = optionalId(jsontext::presentMember(obj, "bookId"));
    d.categoryId = optionalId(jsontext::presentMember(obj, "categoryId"));
    // The hint members may hold an id in place of a name. With no usable "categoryId", a "cate" of
    // "12" gives category 12 and also the hint "12", while a name gives the hint alone. "a1" and
    // "a2" work the same way for the two accounts.
    if (!d.categoryId)
        d.categoryId = optionalId(jsontext::presentMember(obj, "cate"));
    d.assetId = optionalId(jsontext::presentMember(obj, "assetId"));
    if (!d.assetId)
        d.assetId = optionalId(jsontext::presentMember(obj, "a1"));
    d.toAssetId = optionalId(jsontext::presentMember(obj, "toAssetId"));
    if (!d.toAssetId)
        d.toAssetId = optionalId(jsontext::presentMember(obj, "a2"));
    d.rawText = textRule(obj, "rawText");
    d.fingerprint = textRule(obj, "fingerprint");
    d.captureId = textRule(obj, "cid");
    // "cid" is the key that `encode` writes; "captureId" is read only when "cid" yields no text.
    if (!d.captureId)
        d.captureId = textRule(obj, "captureId");
    const Json* refund = jsontext::presentMember(obj, "isrefund");
    // Only a JSON true counts; 1 and "true" are read as no refund.
    d.isRefund = refund && refund->is_boolean() && refund->get<bool>();
    d.id = rowId;
    // Every member is read: the document itself becomes the raw value
    // (moved, not copied: the inbox reads every draft).
    d.raw = std::move(decoded);
    return d;
}

} // namespace

// Reads a draft without building members it has no field for. After a successful scan `raw` holds
// only the field members, so `encode` on such a draft would write a document without the others;
// use `parseUtf8` or `parse` where they must survive.
AutoBillDraft AutoBillDraft::parseForBooking(std::optional<std::string_view> bytes, qint64 fallbackDateMs,
                                             std::optional<qint64> rowId)
{
    if (bytes)
        if (std::optional<Json> members = draftFieldMembers(*bytes))
            return draftOfDecodedDocument(std::move(*members), fallbackDateMs, rowId);
    return parseUtf8(bytes, fallbackDateMs, rowId);
}

// Starts from the raw document to keep unknown members, then sets or erases each member this code
// owns.
QString AutoBillDraft::encode() const
{
    Json obj = raw.is_object() ? raw : Json::object();
    obj["v"] = 1;
    obj["bt"] = billType;
    // Amounts are written as integer text in minor units, which `draftMoney` reads back without
    // rounding.
    obj["moneyMinor"] = bigIntStdText(money.storageMinor());
    obj["date"] = date;
    obj["app"] = app.toStdString();
    Json lines = Json::array();
    for (const auto& line : remark)
        lines.push_back(line.toStdString());
    obj["remark"] = std::move(lines);
    // The older spellings must go. A "discf" left behind after the discount was cleared would be
    // read as the discount again, and "captureId" would bring back a removed capture id in the
    // same way.
    obj.erase("money");
    obj.erase("discf");
    obj.erase("captureId");
    if (discount && !discount->isZero())
        obj["discountMinor"] = bigIntStdText(discount->storageMinor());
    else
        obj.erase("discountMinor");
    setOrRemove(obj, "a1", accountHint1);
    setOrRemove(obj, "a2", accountHint2);
    setOrRemove(obj, "cate", categoryHint);
    setOrRemove(obj, "bookId", bookId);
    setOrRemove(obj, "categoryId", categoryId);
    setOrRemove(obj, "assetId", assetId);
    setOrRemove(obj, "toAssetId", toAssetId);
    setOrRemove(obj, "rawText", rawText);
    setOrRemove(obj, "fingerprint", fingerprint);
    setOrRemove(obj, "cid", captureId);
    if (isRefund)
        obj["isrefund"] = true;
    return jsontext::dump(obj);
}

// An unset change keeps the field, so this call can replace an optional value but cannot clear
// one. An empty remark list that is set does replace the lines.
AutoBillDraft AutoBillDraft::copyWith(const AutoBillDraftChanges& c) const
{
    AutoBillDraft d = *this;
    if (c.accountHint1)
        d.accountHint1 = c.accountHint1;
    if (c.accountHint2)
        d.accountHint2 = c.accountHint2;
    if (c.assetId)
        d.assetId = c.assetId;
    if (c.captureId)
        d.captureId = c.captureId;
    if (c.categoryHint)
        d.categoryHint = c.categoryHint;
    if (c.categoryId)
        d.categoryId = c.categoryId;
    if (c.discount)
        d.discount = c.discount;
    if (c.money)
        d.money = *c.money;
    if (c.raw)
        d.raw = *c.raw;
    if (c.remark)
        d.remark = *c.remark;
    if (c.toAssetId)
        d.toAssetId = c.toAssetId;
    return d;
}

// The discount is taken off only for an expense or income in the same currency and only up to the
// amount: 100.00 less 5.00 gives 95.00, while a discount of 120.00 or a transfer leaves 100.00.
Money AutoBillDraft::netMoney() const
{
    if (discount && !discount->isZero() && discount->units() <= money.units()
        && (ledger::recordTypeOf(billType) == ledger::RecordType::expense
            || ledger::recordTypeOf(billType) == ledger::RecordType::income)
        && discount->currency() == money.currency())
        return money - *discount;
    return money;
}

// Trims again because `copyWith` can set lines that no parse has trimmed: " a ", "" and "b" give
// "a · b".
QString AutoBillDraft::primaryRemark() const
{
    QStringList lines;
    for (const auto& line : remark) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(QStringLiteral(" · "));
}

// ---- AutoMapInfo --------------------------------------------------------

AutoMapInfo::AutoMapInfo(std::optional<qint64> mapAssetId, std::optional<qint64> mapCategoryId,
                         std::optional<qint64> bookId, std::optional<int> recordType, std::optional<qint64> toAssetId,
                         const std::optional<QString>& remark, bool allowAutoConfirm, Json raw)
    : m_mapAssetId(mapAssetId), m_mapCategoryId(mapCategoryId), m_bookId(bookId), m_recordType(recordType),
      m_toAssetId(toAssetId), m_remark(trimmedRemark(remark)), m_allowAutoConfirm(allowAutoConfirm),
      m_raw(raw.is_object() ? std::move(raw) : Json::object())
{}

// Never refuses a rule: text that is blank, broken or no object gives a default one, and a member
// that cannot be used counts as not set.
AutoMapInfo AutoMapInfo::parse(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return AutoMapInfo();
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        return AutoMapInfo();
    const Json& obj = *decoded;
    // The alias is asked only when the main key is absent; a main key with an unusable value still
    // hides it.
    auto primaryOr = [&](const char* key, const char* alias) {
        const Json* value = jsontext::presentMember(obj, key);
        return value ? value : jsontext::presentMember(obj, alias);
    };

    std::optional<QString> remark;
    if (const Json* r = jsontext::presentMember(obj, "remark"); r && r->is_string())
        remark = jsontext::stringOf(*r);

    // Automatic confirmation is on unless clearly switched off by false, the number 0, or the
    // texts "false", "0" or "no" in any case. Other kinds and other texts leave it on.
    bool allow = true;
    if (const Json* flag = jsontext::presentMember(obj, "allowAutoConfirm")) {
        if (flag->is_boolean()) {
            allow = flag->get<bool>();
        } else if (flag->is_number_integer()) {
            allow = !(flag->is_number_unsigned() ? flag->get<std::uint64_t>() == 0 : flag->get<qint64>() == 0);
        } else if (flag->is_string()) {
            const QString t = jsontext::stringOf(*flag).trimmed().toLower();
            allow = !(t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"));
        }
    }
    // The whole object goes along as the raw value, so `encode` can return the members not read
    // here.
    return AutoMapInfo(
        optionalId(primaryOr("mapAssetId", "assetId")), optionalId(primaryOr("mapCategoryId", "categoryId")),
        optionalId(jsontext::presentMember(obj, "bookId")), recordTypeRule(primaryOr("recordType", "type")),
        optionalId(primaryOr("toAssetId", "mapAssetId2")), remark, allow, obj);
}

QString AutoMapInfo::encode() const
{
    Json obj = m_raw;
    // `parse` falls back to these aliases, so one left in place would bring back a mapping whose
    // main key was just erased.
    for (const char* alias : {"assetId", "categoryId", "type", "mapAssetId2"})
        obj.erase(alias);
    setOrRemove(obj, "mapAssetId", m_mapAssetId);
    setOrRemove(obj, "mapCategoryId", m_mapCategoryId);
    setOrRemove(obj, "bookId", m_bookId);
    // Widened so that the 64-bit overload writes it.
    setOrRemove(obj, "recordType", m_recordType ? std::optional<qint64>(*m_recordType) : std::nullopt);
    setOrRemove(obj, "toAssetId", m_toAssetId);
    setOrRemove(obj, "remark", m_remark);
    obj["allowAutoConfirm"] = m_allowAutoConfirm;
    return jsontext::dump(obj);
}

// The confirmation flag alone is no mapping: a rule that only sets `allowAutoConfirm` gives false.
bool AutoMapInfo::hasAnyMapping() const
{
    return m_mapAssetId || m_mapCategoryId || m_toAssetId || m_bookId || m_recordType
        || (m_remark && !m_remark->trimmed().isEmpty());
}

} // namespace zm::auto_bill
