#include "domain/auto_bill/capture_settings.h"

#include "domain/auto_bill/auto_map_rules.h"

#include <QSet>

#include <algorithm>

namespace zm::auto_bill {

namespace {

constexpr const char* kRecognisedSettingsKeys[] = {
    "v",
    "enableNotificationCapture",
    "enableAccessibilityCapture",
    "androidPromptMode",
    "promptMode",
    "captureStrictness",
    "autoConfirmMatchedRules",
    "showHomeDraftBanner",
    "excludedKeywords",
    "monitoredPackages",
    "voiceLongPressQuickRecord",
    "voiceLongPressMode",
    "voiceAutoConfirmWhenComplete",
    "voiceKeepRawTranscriptRemark",
};

bool isRecognisedSettingsKey(const std::string& key)
{
    return std::any_of(std::begin(kRecognisedSettingsKeys), std::end(kRecognisedSettingsKeys),
                       [&](const char* k) { return key == k; });
}

// The lenient flag rule: a boolean as it is; "true"/"1" and "false"/"0"
// (trimmed, any case); a non-zero integer; anything else the default.
bool lenientFlag(const Json& map, const char* key, bool fallback)
{
    const auto it = map.find(key);
    if (it == map.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_string()) {
        const QString t = jsontext::stringOf(*it).trimmed().toLower();
        if (t == u"true" || t == u"1")
            return true;
        if (t == u"false" || t == u"0")
            return false;
        return fallback;
    }
    if (it->is_number_unsigned())
        return it->get<quint64>() != 0;
    if (it->is_number_integer())
        return it->get<qint64>() != 0;
    return fallback;
}

std::optional<QString> wireText(const Json* value)
{
    if (!value)
        return std::nullopt;
    return jsontext::textForm(*value).trimmed().toLower();
}

// The elements of a JSON array as texts, null elements left out.
QStringList textElements(const Json& list)
{
    QStringList out;
    if (!list.is_array())
        return out;
    for (const auto& e : list) {
        if (!e.is_null())
            out << jsontext::textForm(e);
    }
    return out;
}

QString firstCodePoints(const QString& text, int count)
{
    qsizetype i = 0;
    int taken = 0;
    while (i < text.size() && taken < count) {
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        ++taken;
    }
    return text.left(i);
}

Json jsonList(const QStringList& list)
{
    Json out = Json::array();
    for (const auto& s : list)
        out.push_back(jsontext::toStd(s));
    return out;
}

} // namespace

namespace {

// The texts of one member of an enumeration, in declaration order.
template <typename E>
struct MemberTexts {
    E member;
    const char* wireKey;
    const char16_t* label;
    const char16_t* description = nullptr;
};

constexpr MemberTexts<AutoBillPromptMode> kPromptModeTexts[] = {
    {AutoBillPromptMode::notification, "notification", u"顶部快捷通知"},
    {AutoBillPromptMode::overlay, "overlay", u"底部悬浮记账窗"},
    {AutoBillPromptMode::silent, "silent", u"纯静默（仅明细提醒）"},
};
constexpr MemberTexts<AutoBillCaptureStrictness> kStrictnessTexts[] = {
    {AutoBillCaptureStrictness::strict, "strict", u"严格防扰",
     u"仅识别有明确成交动作的动账消息，拦截优惠抽奖、借贷广告、出账及周期汇总提醒；措辞非标的冷门通知可能跳过"},
    {AutoBillCaptureStrictness::balanced, "balanced", u"标准均衡",
     u"过滤优惠抽奖、满减领券、借贷广告、未成交及周期经营汇总，兼容带交易或账户线索的金额通知"},
    {AutoBillCaptureStrictness::relaxed, "relaxed", u"宽松防漏",
     u"除验证码外尽可能收入所有含金额通知，不易遗漏非标渠道消息，但促销活动或广告可能混入待确认账单"},
};
constexpr MemberTexts<VoiceLongPressMode> kVoiceModeTexts[] = {
    {VoiceLongPressMode::holdToTalk, "holdToTalk", u"按住直接录音"},
    {VoiceLongPressMode::openSheetFirst, "openSheetFirst", u"弹出面板再录"},
};

// The texts of `member`; the first row (the default member) for a value
// outside the table.
template <typename E, size_t N>
const MemberTexts<E>& memberTextsOf(const MemberTexts<E> (&table)[N], E member)
{
    for (const auto& row : table) {
        if (row.member == member)
            return row;
    }
    return table[0];
}

// The first member whose key equals the lower-cased stored text, else the
// default (first) member.
template <typename E, size_t N>
E memberOfWireText(const MemberTexts<E> (&table)[N], const std::optional<QString>& text)
{
    for (const auto& row : table) {
        if (text && *text == QString::fromLatin1(row.wireKey).toLower())
            return row.member;
    }
    return table[0].member;
}

} // namespace

QString wireKey(AutoBillPromptMode mode) { return QString::fromLatin1(memberTextsOf(kPromptModeTexts, mode).wireKey); }
QString wireKey(AutoBillCaptureStrictness strictness)
{
    return QString::fromLatin1(memberTextsOf(kStrictnessTexts, strictness).wireKey);
}
QString wireKey(VoiceLongPressMode mode) { return QString::fromLatin1(memberTextsOf(kVoiceModeTexts, mode).wireKey); }

QString label(AutoBillPromptMode mode) { return QString::fromUtf16(memberTextsOf(kPromptModeTexts, mode).label); }
QString label(AutoBillCaptureStrictness strictness)
{
    return QString::fromUtf16(memberTextsOf(kStrictnessTexts, strictness).label);
}
QString label(VoiceLongPressMode mode) { return QString::fromUtf16(memberTextsOf(kVoiceModeTexts, mode).label); }

QString description(AutoBillCaptureStrictness strictness)
{
    return QString::fromUtf16(memberTextsOf(kStrictnessTexts, strictness).description);
}

template <>
AutoBillPromptMode fromWireKey<AutoBillPromptMode>(const Json* value)
{
    return memberOfWireText(kPromptModeTexts, wireText(value));
}

template <>
AutoBillCaptureStrictness fromWireKey<AutoBillCaptureStrictness>(const Json* value)
{
    return memberOfWireText(kStrictnessTexts, wireText(value));
}

template <>
VoiceLongPressMode fromWireKey<VoiceLongPressMode>(const Json* value)
{
    const auto t = wireText(value);
    if (t && *t == u"open_sheet_first")
        return VoiceLongPressMode::openSheetFirst;
    return memberOfWireText(kVoiceModeTexts, t);
}

std::optional<QStringList> normalizeAutoBillMonitoredPackages(const std::optional<QStringList>& packages)
{
    if (!packages)
        return std::nullopt;
    static const QSet<QString> known = [] {
        QSet<QString> set;
        for (const auto& p : autoBillKnownPackages())
            set.insert(p.package);
        return set;
    }();
    QStringList out;
    for (const auto& raw : *packages) {
        const QString p = raw.trimmed();
        if (p.isEmpty() || !known.contains(p) || out.contains(p))
            continue;
        out << p;
    }
    return out;
}

QStringList normalizeAutoBillMonitoredPackages(const Json& packages)
{
    return *normalizeAutoBillMonitoredPackages(std::optional<QStringList>(textElements(packages)));
}

QStringList normalizeAutoBillExcludedKeywords(const QStringList& keywords)
{
    constexpr int kMaxKeywords = 50;
    constexpr int kMaxKeywordCodePoints = 40;
    QStringList out;
    QSet<QString> taken;
    for (const auto& raw : keywords) {
        QString k = raw.trimmed();
        if (k.isEmpty())
            continue;
        k = firstCodePoints(k, kMaxKeywordCodePoints).trimmed();
        if (k.isEmpty())
            continue;
        const QString lower = k.toLower();
        if (taken.contains(lower))
            continue;
        taken.insert(lower);
        out << k;
        if (out.size() == kMaxKeywords)
            break;
    }
    return out;
}

QStringList normalizeAutoBillExcludedKeywords(const Json& keywords)
{
    return normalizeAutoBillExcludedKeywords(textElements(keywords));
}

AutoBillSettings AutoBillSettings::parse(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        return {};
    return fromJson(*decoded);
}

AutoBillSettings AutoBillSettings::fromJson(const Json& map)
{
    AutoBillSettings s;
    if (!map.is_object())
        return s;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!isRecognisedSettingsKey(it.key()))
            s.m_extra[it.key()] = it.value();
    }
    s.m_enableNotificationCapture = lenientFlag(map, "enableNotificationCapture", true);
    s.m_enableAccessibilityCapture = lenientFlag(map, "enableAccessibilityCapture", true);
    s.m_autoConfirmMatchedRules = lenientFlag(map, "autoConfirmMatchedRules", false);
    s.m_showHomeDraftBanner = lenientFlag(map, "showHomeDraftBanner", true);
    s.m_voiceLongPressQuickRecord = lenientFlag(map, "voiceLongPressQuickRecord", false);
    s.m_voiceAutoConfirmWhenComplete = lenientFlag(map, "voiceAutoConfirmWhenComplete", false);
    s.m_voiceKeepRawTranscriptRemark = lenientFlag(map, "voiceKeepRawTranscriptRemark", false);

    const Json* prompt = jsontext::presentMember(map, "androidPromptMode");
    if (!prompt)
        prompt = jsontext::presentMember(map, "promptMode");
    s.m_promptMode = fromWireKey<AutoBillPromptMode>(prompt);
    const auto member = [&](const char* key) -> const Json* {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &*it;
    };
    s.m_captureStrictness = fromWireKey<AutoBillCaptureStrictness>(member("captureStrictness"));
    s.m_voiceLongPressMode = fromWireKey<VoiceLongPressMode>(member("voiceLongPressMode"));

    if (const Json* k = member("excludedKeywords"); k && k->is_array())
        s.m_excludedKeywords = normalizeAutoBillExcludedKeywords(*k);
    if (const Json* p = member("monitoredPackages"); p && p->is_array())
        s.m_monitoredPackages = normalizeAutoBillMonitoredPackages(*p);
    return s;
}

Json AutoBillSettings::toJson() const
{
    Json out = Json::object();
    for (auto it = m_extra.begin(); it != m_extra.end(); ++it) {
        if (!isRecognisedSettingsKey(it.key()))
            out[it.key()] = it.value();
    }
    out["v"] = 1;
    out["enableNotificationCapture"] = m_enableNotificationCapture;
    out["enableAccessibilityCapture"] = m_enableAccessibilityCapture;
    out["androidPromptMode"] = jsontext::toStd(wireKey(m_promptMode));
    out["captureStrictness"] = jsontext::toStd(wireKey(m_captureStrictness));
    out["autoConfirmMatchedRules"] = m_autoConfirmMatchedRules;
    out["showHomeDraftBanner"] = m_showHomeDraftBanner;
    out["excludedKeywords"] = jsonList(normalizeAutoBillExcludedKeywords(m_excludedKeywords));
    if (m_monitoredPackages)
        out["monitoredPackages"] = jsonList(*normalizeAutoBillMonitoredPackages(m_monitoredPackages));
    out["voiceLongPressQuickRecord"] = m_voiceLongPressQuickRecord;
    out["voiceLongPressMode"] = jsontext::toStd(wireKey(m_voiceLongPressMode));
    out["voiceAutoConfirmWhenComplete"] = m_voiceAutoConfirmWhenComplete;
    out["voiceKeepRawTranscriptRemark"] = m_voiceKeepRawTranscriptRemark;
    return out;
}

QString AutoBillSettings::encode() const { return jsontext::dump(toJson()); }

AutoBillSettings AutoBillSettings::copyWith(const AutoBillSettingsChanges& c) const
{
    AutoBillSettings s = *this;
    if (c.autoConfirmMatchedRules)
        s.m_autoConfirmMatchedRules = *c.autoConfirmMatchedRules;
    if (c.captureStrictness)
        s.m_captureStrictness = *c.captureStrictness;
    if (c.excludedKeywords)
        s.m_excludedKeywords = normalizeAutoBillExcludedKeywords(*c.excludedKeywords);
    if (c.resetMonitoredPackages)
        s.m_monitoredPackages.reset();
    else if (c.monitoredPackages)
        s.m_monitoredPackages = normalizeAutoBillMonitoredPackages(c.monitoredPackages);
    if (c.promptMode)
        s.m_promptMode = *c.promptMode;
    if (c.showHomeDraftBanner)
        s.m_showHomeDraftBanner = *c.showHomeDraftBanner;
    if (c.voiceAutoConfirmWhenComplete)
        s.m_voiceAutoConfirmWhenComplete = *c.voiceAutoConfirmWhenComplete;
    if (c.voiceKeepRawTranscriptRemark)
        s.m_voiceKeepRawTranscriptRemark = *c.voiceKeepRawTranscriptRemark;
    if (c.voiceLongPressMode)
        s.m_voiceLongPressMode = *c.voiceLongPressMode;
    if (c.voiceLongPressQuickRecord)
        s.m_voiceLongPressQuickRecord = *c.voiceLongPressQuickRecord;
    return s;
}

QStringList AutoBillSettings::effectiveMonitoredPackages() const
{
    return m_monitoredPackages ? *m_monitoredPackages : defaultAutoBillMonitoredPackages();
}

bool AutoBillSettings::isPackageMonitored(const QString& packageName) const
{
    const QString name = packageName.trimmed();
    return !name.isEmpty() && effectiveMonitoredPackages().contains(name);
}

QString AutoBillSettings::canonicalExtraJson() const
{
    QList<QString> keys;
    for (auto it = m_extra.begin(); it != m_extra.end(); ++it) {
        if (!isRecognisedSettingsKey(it.key()))
            keys << jsontext::fromStd(it.key());
    }
    if (keys.isEmpty())
        return {};
    std::sort(keys.begin(), keys.end());
    Json sorted = Json::object();
    for (const auto& k : keys)
        sorted[jsontext::toStd(k)] = m_extra[jsontext::toStd(k)];
    return jsontext::dump(sorted);
}

bool AutoBillSettings::operator==(const AutoBillSettings& o) const
{
    return m_enableNotificationCapture == o.m_enableNotificationCapture
        && m_enableAccessibilityCapture == o.m_enableAccessibilityCapture && m_promptMode == o.m_promptMode
        && m_captureStrictness == o.m_captureStrictness && m_autoConfirmMatchedRules == o.m_autoConfirmMatchedRules
        && m_showHomeDraftBanner == o.m_showHomeDraftBanner && m_excludedKeywords == o.m_excludedKeywords
        && m_monitoredPackages == o.m_monitoredPackages && m_voiceLongPressQuickRecord == o.m_voiceLongPressQuickRecord
        && m_voiceLongPressMode == o.m_voiceLongPressMode
        && m_voiceAutoConfirmWhenComplete == o.m_voiceAutoConfirmWhenComplete
        && m_voiceKeepRawTranscriptRemark == o.m_voiceKeepRawTranscriptRemark
        && canonicalExtraJson() == o.canonicalExtraJson();
}

size_t AutoBillSettings::hash() const
{
    QtPrivate::QHashCombine combine;
    size_t h = 0;
    h = combine(h, m_enableNotificationCapture);
    h = combine(h, m_enableAccessibilityCapture);
    h = combine(h, int(m_promptMode));
    h = combine(h, int(m_captureStrictness));
    h = combine(h, m_autoConfirmMatchedRules);
    h = combine(h, m_showHomeDraftBanner);
    h = combine(h, qHashRange(m_excludedKeywords.begin(), m_excludedKeywords.end()));
    h = combine(h, m_monitoredPackages ? qHashRange(m_monitoredPackages->begin(), m_monitoredPackages->end()) + 1 : 0);
    h = combine(h, m_voiceLongPressQuickRecord);
    h = combine(h, int(m_voiceLongPressMode));
    h = combine(h, m_voiceAutoConfirmWhenComplete);
    h = combine(h, m_voiceKeepRawTranscriptRemark);
    h = combine(h, canonicalExtraJson());
    return h;
}

} // namespace zm::auto_bill
