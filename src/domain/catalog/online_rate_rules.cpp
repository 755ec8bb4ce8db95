/*
 * Decides when exchange rates are fetched automatically and turns a source's JSON answer into
 * exact rate texts. Settings are read from stored text, checked by the same rules as fresh input,
 * and written back in a fixed key order. For an answer, the status and base claims are checked
 * first, then the object holding the rates is located, and each entry passes through the decimal
 * parser and the conversion to 12 fraction digits. Numbers stay decimal text or big integers on
 * that path, so binary rounding does not enter the arithmetic. A bad entry costs only itself, but
 * a bad frame around the entries fails the whole answer.
 */
#include "domain/catalog/online_rate_rules.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace zm::catalog {

namespace {

using Json = nlohmann::ordered_json;

const QString kSettingsCorrupt = QStringLiteral("在线汇率设置格式损坏");
constexpr int kMaxEndpointLength = 512;
constexpr int kMaxSourceLength = 200;
constexpr qint64 kHourMs = 3600000;

// Callers trim and upper-case before matching. The \z anchor accepts the very end only, where $
// would let a trailing line break through.
const QRegularExpression& currencyCodePattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Z]{3,8}\\z"));
    return re;
}

// Exact power of ten; an n of 0 or less gives 1.
BigInt tenTo(int n)
{
    BigInt v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

// The digits of `digits` as an integer (decimal only).
BigInt digitsValue(const QString& digits) { return parseBigInt(digits).value_or(BigInt(0)); }

} // namespace

// ---- settings ---------------------------------------------------------------

QString validateCustomRateEndpointUrl(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return QString();
    if (trimmed.size() > kMaxEndpointLength)
        throw validationFailure(QStringLiteral("自定义汇率源地址长度不能超过 512 字符"));
    // StrictMode makes QUrl refuse a malformed address; the default mode would try to repair it.
    const QUrl parsed(trimmed, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().trimmed().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw validationFailure(QStringLiteral("自定义汇率源须为有效的 https:// 或 http:// 地址"));
    // Credentials inside the address would be stored in the preferences and
    // shown on the currencies page in clear.
    if (!parsed.userInfo().isEmpty()
        || trimmed.section(QLatin1String("://"), 1).section(QLatin1Char('/'), 0, 0).contains(QLatin1Char('@')))
        throw validationFailure(QStringLiteral("自定义汇率源地址不能包含用户名或密码"));
    // The text as typed is kept, not the form QUrl would write.
    return trimmed;
}

OnlineRateSettings::OnlineRateSettings(bool enabled, bool autoSyncOnLaunch, qint64 syncIntervalHours,
                                       QString customEndpointUrl, qint64 lastSyncedAtMs, QString lastSyncSource)
    : m_enabled(enabled), m_autoSyncOnLaunch(autoSyncOnLaunch), m_syncIntervalHours(syncIntervalHours),
      m_customEndpointUrl(std::move(customEndpointUrl)), m_lastSyncedAtMs(lastSyncedAtMs),
      m_lastSyncSource(std::move(lastSyncSource))
{}

OnlineRateSettings OnlineRateSettings::parse(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return OnlineRateSettings();
    const std::optional<Json> doc = jsontext::tryParse(*text);
    if (!doc || !doc->is_object())
        throw Failure(FailureCode::corruptData, kSettingsCorrupt);
    // A missing key and an explicit null count as the same thing. The pointer leads into `doc` and
    // is valid only while `doc` lives.
    auto present = [&](const char* key) -> const Json* {
        auto it = doc->find(key);
        return it == doc->end() || it->is_null() ? nullptr : &*it;
    };
    auto flag = [&](const char* key, bool fallback) {
        const Json* v = present(key);
        if (!v)
            return fallback;
        if (!v->is_boolean())
            throw Failure(FailureCode::corruptData, kSettingsCorrupt);
        return v->get<bool>();
    };
    auto integer = [&](const char* key, qint64 fallback) {
        const Json* v = present(key);
        if (!v)
            return fallback;
        // The JSON library holds non-negative integers as unsigned. Without this test
        // 9223372036854775808 would turn negative when read as qint64.
        if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw Failure(FailureCode::corruptData, kSettingsCorrupt);
        // Both signed and unsigned integers pass; 24.0 is a float and is refused.
        if (!v->is_number_integer())
            throw Failure(FailureCode::corruptData, kSettingsCorrupt);
        return v->get<qint64>();
    };
    auto text_ = [&](const char* key) {
        const Json* v = present(key);
        if (!v)
            return QString();
        if (!v->is_string())
            throw Failure(FailureCode::corruptData, kSettingsCorrupt);
        return jsontext::stringOf(*v);
    };
    // These fallbacks repeat the member defaults in the class, so that "{}" reads the same as
    // blank text. Change both together.
    const OnlineRateSettings read(flag("enabled", false), flag("autoSyncOnLaunch", true),
                                  integer("syncIntervalHours", 24), text_("customEndpointUrl"),
                                  integer("lastSyncedAtMs", 0), text_("lastSyncSource"));
    // A value out of range in stored text means damaged data, not a user's typing error, so the
    // validation failure is replaced by the corrupt-data one.
    try {
        return read.validated();
    } catch (const Failure&) {
        throw Failure(FailureCode::corruptData, kSettingsCorrupt);
    }
}

Json OnlineRateSettings::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the text.
    Json obj = Json::object();
    obj["enabled"] = m_enabled;
    obj["autoSyncOnLaunch"] = m_autoSyncOnLaunch;
    obj["syncIntervalHours"] = m_syncIntervalHours;
    obj["customEndpointUrl"] = jsontext::toStd(m_customEndpointUrl);
    obj["lastSyncedAtMs"] = m_lastSyncedAtMs;
    obj["lastSyncSource"] = jsontext::toStd(m_lastSyncSource);
    return obj;
}

QString OnlineRateSettings::encode() const { return jsontext::dump(toJson()); }

OnlineRateSettings OnlineRateSettings::validated() const
{
    // 8760 hours are 365 days. The checks run one after another, and the first that fails supplies
    // the message.
    if (m_syncIntervalHours < 1 || m_syncIntervalHours > 8760)
        throw validationFailure(QStringLiteral("自动同步间隔须在 1–8760 小时之间"));
    if (m_lastSyncedAtMs < 0)
        throw validationFailure(QStringLiteral("最近同步时间戳无效"));
    const QString url = validateCustomRateEndpointUrl(m_customEndpointUrl);
    const QString source = m_lastSyncSource.trimmed();
    if (source.size() > kMaxSourceLength)
        throw validationFailure(QStringLiteral("汇率来源标识过长"));
    return OnlineRateSettings(m_enabled, m_autoSyncOnLaunch, m_syncIntervalHours, url, m_lastSyncedAtMs, source);
}

// An argument left out keeps the present value, while an empty text passed in replaces it. The
// interval cannot be changed here, and the copy is not checked until `validated` is called.
OnlineRateSettings OnlineRateSettings::copyWith(std::optional<bool> enabled, std::optional<bool> autoSyncOnLaunch,
                                                std::optional<QString> customEndpointUrl,
                                                std::optional<qint64> lastSyncedAtMs,
                                                std::optional<QString> lastSyncSource) const
{
    return OnlineRateSettings(enabled.value_or(m_enabled), autoSyncOnLaunch.value_or(m_autoSyncOnLaunch),
                              m_syncIntervalHours, customEndpointUrl.value_or(m_customEndpointUrl),
                              lastSyncedAtMs.value_or(m_lastSyncedAtMs), lastSyncSource.value_or(m_lastSyncSource));
}

bool OnlineRateSettings::shouldAutoSync(qint64 nowMs) const
{
    if (!m_enabled || !m_autoSyncOnLaunch)
        return false;
    // Zero is the default and stands for no synchronisation so far.
    if (m_lastSyncedAtMs <= 0)
        return true;
    if (nowMs < m_lastSyncedAtMs)
        return false;
    // The constructor accepts any interval, so an unchecked object may hold 0 or less; without the
    // fallback such a value would make the run due at every call.
    const qint64 hours = m_syncIntervalHours > 0 ? m_syncIntervalHours : 24;
    // The limit itself counts as due: with 24 hours the run starts once 86,400,000 ms have passed.
    return nowMs - m_lastSyncedAtMs >= hours * kHourMs;
}

// ---- quotes -----------------------------------------------------------------

DecimalValue parsePositiveOnlineDecimal(const Json& value)
{
    // Numbers and strings are both brought to text first, so one set of rules judges them and the
    // digits are read as decimal.
    QString text;
    if (value.is_string()) {
        text = jsontext::stringOf(value);
    } else if (value.is_number_float()) {
        // JSON text cannot express these values, but a Json built in code can, and dump would
        // write them as "null".
        const double d = value.get<double>();
        if (std::isnan(d) || std::isinf(d))
            throw validationFailure(QStringLiteral("汇率值不能为 NaN 或无穷大"));
        text = jsontext::dump(value); // shortest round-trip form
    } else if (value.is_number_integer()) {
        text = jsontext::dump(value);
    } else {
        throw validationFailure(QStringLiteral("汇率值须为正十进制数"));
    }
    text = text.trimmed();
    if (text.isEmpty())
        throw validationFailure(QStringLiteral("汇率值不能为空"));
    // Sources may send these words as strings; they get the message for non-finite values instead
    // of the general format one.
    static const QStringList kNotFinite{
        QStringLiteral("nan"), QStringLiteral("infinity"), QStringLiteral("+infinity"), QStringLiteral("-infinity"),
        QStringLiteral("inf"), QStringLiteral("+inf"),     QStringLiteral("-inf")};
    if (kNotFinite.contains(text.toLower()))
        throw validationFailure(QStringLiteral("汇率值不能为 NaN 或无穷大"));

    // The plain form keeps its digits and scale unchanged and has no magnitude limit. A fraction
    // of more than 30 digits falls through to the scientific form below.
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(?:\\.[0-9]{1,30})?\\z"));
    if (plain.match(text).hasMatch()) {
        const DecimalValue d = DecimalValue::parse(text);
        // The pattern admits no sign, so only a zero such as "0.00" is refused here.
        if (d.sign() <= 0)
            throw validationFailure(QStringLiteral("汇率须为正数"));
        return d;
    }
    // Also takes a leading plus and fractions of any length. At most four exponent digits keep the
    // later toInt within range.
    static const QRegularExpression scientific(
        QStringLiteral("^([+-]?)([0-9]+)(?:\\.([0-9]+))?(?:[eE]([+-]?[0-9]{1,4}))?\\z"));
    const QRegularExpressionMatch m = scientific.match(text);
    if (!m.hasMatch())
        throw validationFailure(QStringLiteral("汇率格式无效"));
    // The sign alone decides, so "-0" is refused here too.
    if (m.captured(1) == QLatin1String("-"))
        throw validationFailure(QStringLiteral("汇率须为正数"));
    const QString fraction = m.captured(3);
    const int exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    QString digits = m.captured(2) + fraction;
    qsizetype firstNonZero = 0;
    // The magnitude below counts digits, so leading zeros must go first: "0.0012" gives "00012"
    // and then "12". Nothing left means the value is zero.
    while (firstNonZero < digits.size() && digits.at(firstNonZero) == QLatin1Char('0'))
        ++firstNonZero;
    digits = digits.mid(firstNonZero);
    if (digits.isEmpty())
        throw validationFailure(QStringLiteral("汇率须为正数"));
    // The power of ten of the first significant digit. For "1.25e-3" the digits are "125", so 3 -
    // 3 - 2 - 1 = -3.
    const qint64 magnitude = qint64(digits.size()) + exponent - qint64(fraction.size()) - 1;
    // Both limits are tested before any power of ten is built. Otherwise an exponent such as 9999
    // would produce a huge integer.
    if (magnitude > 12)
        throw validationFailure(QStringLiteral("汇率超出合理上限"));
    if (magnitude < -18)
        throw validationFailure(QStringLiteral("汇率过小，超出精度下限"));
    // The decimal places that `units` carries: "1.25e-3" has 2 + 3 = 5, and 125 at scale 5 is
    // 0.00125.
    const qint64 scale = qint64(fraction.size()) - exponent;
    const BigInt units = digitsValue(digits);
    // The exponent reaches past the fraction, so the value is whole: "1.5e3" has scale 1 - 3 = -2
    // and becomes 15 × 100 = 1500.
    if (scale <= 0)
        return DecimalValue(units * tenTo(int(-scale)), 0);
    // Up to 30 places are kept exactly; a longer value is rounded to 18. At scale 32 the units are
    // divided by 10^14.
    if (scale > 30) {
        const BigInt rounded = divideRounded(units, tenTo(int(scale - 18)), RoundingMode::halfUp);
        if (rounded <= 0)
            throw validationFailure(QStringLiteral("汇率过小，超出精度下限"));
        return DecimalValue(rounded, 18);
    }
    return DecimalValue(units, int(scale));
}

// The quote is the price of `perBaseAmount` units of the base, so the rate for one unit is quote ÷
// amount, held below as an integer count of 10^-12.
QString convertOnlineQuoteToRateToAnchor(const Json& value, const std::optional<DecimalValue>& perBaseAmount)
{
    const DecimalValue quote = parsePositiveOnlineDecimal(value);
    const DecimalValue amount = perBaseAmount.value_or(DecimalValue(1, 0));
    if (amount.sign() <= 0)
        throw validationFailure(QStringLiteral("基准金额须为正数"));
    BigInt units;
    // For an amount of 1 the quote only needs rounding. Otherwise both scales are moved into one
    // integer division, so rounding happens once: 14.05 per 100 is 1405 × 10^12 ÷ (100 × 10^2) =
    // 140,500,000,000 units, which is 0.1405.
    if (amount.units() == 1 && amount.scale() == 0)
        units = quote.unitsAt(12, RoundingMode::halfUp);
    else
        units = divideRounded(quote.units() * tenTo(amount.scale() + 12), amount.units() * tenTo(quote.scale()),
                              RoundingMode::halfUp);
    // A positive quote can still vanish at 12 places: 1e-13 is a tenth of a unit and rounds to 0.
    if (units <= 0)
        throw validationFailure(QStringLiteral("汇率过小，四舍五入后为 0"));
    // The constant counts whole currency units, so it is raised to the same 12 places before
    // comparing. A rate of exactly 1,000,000,000 passes.
    if (units > BigInt(kMaxOnlineRateToAnchorUnits) * tenTo(12))
        throw validationFailure(QStringLiteral("汇率超出合理上限"));
    return formatRateDecimal(units, 12);
}

// ---- payloads ---------------------------------------------------------------

namespace {

// Fails when one of the base-code keys of `object` names another currency.
void verifyOptionalBaseCode(const Json& object, const QString& base)
{
    // Every key is looked at, so one matching claim does not excuse another that differs. An
    // absent, non-text or blank claim is passed over.
    for (const char* key : {"base_code", "base", "baseCurrency", "anchor"}) {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            continue;
        const QString named = jsontext::stringOf(*it).trimmed().toUpper();
        if (named.isEmpty())
            continue;
        if (named != base)
            throw validationFailure(QStringLiteral("汇率源基准币种不匹配：期望 %1，实际为 %2").arg(base, named));
    }
}

// Needed for flat answers, where rates and other fields share one object. Without it "amount": 100
// would be read as a rate for the code "AMOUNT", which fits the code pattern. The comparison uses
// the lower-cased key, so entries must be written in lower case.
bool isMetadataKey(const QString& key)
{
    static const QStringList kMetadata{QStringLiteral("date"),
                                       QStringLiteral("time_last_update_unix"),
                                       QStringLiteral("time_last_update_utc"),
                                       QStringLiteral("time_next_update_unix"),
                                       QStringLiteral("time_next_update_utc"),
                                       QStringLiteral("time_eol_unix"),
                                       QStringLiteral("documentation"),
                                       QStringLiteral("terms_of_use"),
                                       QStringLiteral("provider"),
                                       QStringLiteral("result"),
                                       QStringLiteral("success"),
                                       QStringLiteral("base"),
                                       QStringLiteral("base_code"),
                                       QStringLiteral("basecurrency"),
                                       QStringLiteral("anchor"),
                                       QStringLiteral("amount"),
                                       QStringLiteral("timestamp"),
                                       QStringLiteral("updated_at")};
    return kMetadata.contains(key.toLower());
}

// The object that holds the rates, and whether it is the top-level object.
std::pair<const Json*, bool> extractRatesMap(const Json& root, const QString& base)
{
    // The shapes are tried from the most explicit to the loosest. The returned pointer leads into
    // `root`, which has to outlive it.
    for (const char* key : {"rates", "conversion_rates"}) {
        auto it = root.find(key);
        if (it != root.end() && it->is_object())
            return {&*it, false};
    }
    // Matches an object stored under the base code in any letter case, such as {"cny": {"usd":
    // 0.14}}. A plain number under that key does not count.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.value().is_object() && QString::fromStdString(it.key()).trimmed().toUpper() == base)
            return {&it.value(), false};
    }
    // The caller has checked the base claim of the top level only, so a nested object has its own
    // claim checked before its rates are used.
    if (auto data = root.find("data"); data != root.end() && data->is_object()) {
        verifyOptionalBaseCode(*data, base);
        auto rates = data->find("rates");
        if (rates != data->end() && rates->is_object())
            return {&*rates, false};
        return {&*data, false};
    }
    // No inner object was found, so the codes are taken to lie beside the other fields; the flag
    // tells the caller to skip metadata keys.
    return {&root, true};
}

} // namespace

ParsedOnlineRates parseOnlineRatesPayload(const QString& text, const QString& base)
{
    // A base that cannot be normalised becomes the empty text, which the pattern then refuses.
    const QString baseCode = ledger::normalizeCurrency(base).value_or(QString());
    if (!currencyCodePattern().match(baseCode).hasMatch())
        throw validationFailure(QStringLiteral("目标本位币代码无效"));
    if (text.trimmed().isEmpty())
        throw validationFailure(QStringLiteral("汇率响应内容为空"));
    const std::optional<Json> root = jsontext::tryParse(text);
    if (!root)
        throw validationFailure(QStringLiteral("汇率响应不是合法的 JSON"));
    if (!root->is_object())
        throw validationFailure(QStringLiteral("汇率响应须为 JSON 对象"));
    // Status comes before content, so a refusal by the source is reported as such and not as a
    // lack of rates.
    if (auto it = root->find("result");
        it != root->end() && it->is_string() && jsontext::stringOf(*it).trimmed().toLower() == QLatin1String("error"))
        throw validationFailure(QStringLiteral("汇率源返回错误状态"));
    // Only a boolean false counts as failure; a missing or differently typed field is ignored.
    if (auto it = root->find("success"); it != root->end() && it->is_boolean() && !it->get<bool>())
        throw validationFailure(QStringLiteral("汇率源返回失败状态"));
    verifyOptionalBaseCode(*root, baseCode);

    // Read outside the per-entry handler on purpose of scale: the amount divides every quote, so a
    // bad one fails the whole answer.
    std::optional<DecimalValue> amount;
    if (auto it = root->find("amount"); it != root->end() && !it->is_null())
        amount = parsePositiveOnlineDecimal(*it);

    const auto [rates, isTopLevel] = extractRatesMap(*root, baseCode);
    ParsedOnlineRates out{baseCode, {}};
    for (auto it = rates->begin(); it != rates->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key.trimmed().isEmpty())
            continue;
        if (isTopLevel && isMetadataKey(key))
            continue;
        // The base is left out because its own rate would always be 1 to itself. If "usd" and
        // "USD" both occur, the later entry replaces the earlier one.
        const QString code = key.trimmed().toUpper();
        if (!currencyCodePattern().match(code).hasMatch() || code == baseCode)
            continue;
        // The handler sits inside the loop, so a null or zero quote drops one currency, is
        // counted, and leaves the others intact.
        try {
            out.rates.insert(code, convertOnlineQuoteToRateToAnchor(it.value(), amount));
        } catch (const Failure&) {
            // an unusable quote is left out
            countDropped(DropReason::unparsedInput);
        }
    }
    // An answer with no usable quote fails, so a caller never receives an empty map as a success.
    if (out.rates.isEmpty())
        throw validationFailure(QStringLiteral("未从响应中解析到任何有效外币汇率"));
    return out;
}

// ---- synchronisation result --------------------------------------------------

Json OnlineRateSyncResult::toJson() const
{
    // Starting from an explicit array makes an empty list encode as [], where a default Json value
    // would give null.
    Json updated = Json::array();
    for (const QString& code : updatedCodes)
        updated.push_back(jsontext::toStd(code));
    Json skipped = Json::array();
    for (const QString& code : skippedCodes)
        skipped.push_back(jsontext::toStd(code));
    Json obj = Json::object();
    obj["updatedCount"] = updatedCount;
    obj["updatedCodes"] = std::move(updated);
    obj["skippedCodes"] = std::move(skipped);
    obj["syncedAtMs"] = syncedAtMs;
    obj["sourceLabel"] = jsontext::toStd(sourceLabel);
    return obj;
}

QString OnlineRateSyncResult::encode() const { return jsontext::dump(toJson()); }

OnlineRateSyncResult OnlineRateSyncResult::parse(const QString& text)
{
    // Built once and thrown by each check below, so every kind of damage gives the same message.
    const Failure corrupt(FailureCode::corruptData, QStringLiteral("提交结果格式损坏"));
    const std::optional<Json> doc = jsontext::tryParse(text);
    if (!doc || !doc->is_object())
        throw corrupt;
    auto codes = [&](const char* key) {
        QStringList out;
        auto it = doc->find(key);
        if (it == doc->end() || it->is_null())
            return out;
        if (!it->is_array())
            throw corrupt;
        for (const Json& v : *it)
            if (v.is_string())
                out << jsontext::stringOf(v);
        return out;
    };
    // Returns none instead of a default because the two callers fall back differently.
    auto integer = [&](const char* key) -> std::optional<qint64> {
        auto it = doc->find(key);
        if (it == doc->end() || it->is_null())
            return std::nullopt;
        if (!it->is_number_integer())
            throw corrupt;
        return it->get<qint64>();
    };
    OnlineRateSyncResult out;
    // The lists are read before the count, whose fallback is the size of `updatedCodes`. A count
    // that is present is taken as it stands, without comparing it with the list.
    out.updatedCodes = codes("updatedCodes");
    out.skippedCodes = codes("skippedCodes");
    out.updatedCount = integer("updatedCount").value_or(out.updatedCodes.size());
    out.syncedAtMs = integer("syncedAtMs").value_or(0);
    if (auto it = doc->find("sourceLabel"); it != doc->end() && !it->is_null()) {
        if (!it->is_string())
            throw corrupt;
        out.sourceLabel = jsontext::stringOf(*it);
    }
    return out;
}

} // namespace zm::catalog
