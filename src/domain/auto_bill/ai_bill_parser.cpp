/*
 * Keeps the settings of an AI chat service, builds the messages that ask it for bills, and turns
 * its reply into bill results. Settings read from JSON are lenient and fall back to defaults,
 * while validated() and the header text parser throw on bad input. A reply is cut down to its JSON
 * slice, has its bare numbers quoted and is then decoded; each item is read on its own, so one
 * unusable item does not cost the others. Nothing here sends a request: resolveEndpointUri only
 * works out the address.
 */
#include "domain/auto_bill/ai_bill_parser.h"

#include "core/dropped.h"
#include "core/ecma_regex.h"
#include "core/failure.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/automation/url_scheme.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace zm::auto_bill {

namespace {

// The block pattern matches lazily, so an answer standing between two thinking blocks survives
// their removal. The plain and scientific patterns accept no sign, so callers strip it first. The
// JSON number pattern is anchored and refuses leading zeros, as JSON itself does.
ZM_ECMA_REGEX(httpHeaderTokenPattern, uR"re(^[!#$%&'*+\-.^_`|~0-9A-Za-z]{1,64}$)re")
ZM_ECMA_REGEX(aiThinkingBlockPattern,
              uR"re(<(?:think|thinking|thought)\b[^>]*>[\s\S]*?</(?:think|thinking|thought)>)re",
              EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(aiUnclosedLeadingThinkPattern, uR"re(^\s*<(?:think|thinking|thought)\b[^>]*>)re",
              EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(aiClosingThinkPattern, uR"re(</(?:think|thinking|thought)>)re", EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(aiCodeFencePattern, uR"re(```(?:json|JSON)?\s*([\s\S]*?)```)re")
ZM_ECMA_REGEX(
    aiLeadingCurrencyPattern,
    uR"re(^(?:HK\$|US\$|JP¥|CN¥|[¥￥$€£]|人民币|美元|港币|港元|欧元|英镑|日元|CNY|RMB|USD|HKD|EUR|GBP|JPY|CAD|AUD|SGD)\s*)re",
    EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(aiTrailingUnitPattern,
              uR"re(\s*(?:元|圆|人民币|美元|港币|港元|欧元|英镑|日元|CNY|RMB|USD|HKD|EUR|GBP|JPY|CAD|AUD|SGD)$)re",
              EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(plainDecimalPattern, uR"re(^\d+(?:\.\d+)?$)re")
ZM_ECMA_REGEX(scientificPattern, uR"re(^(\d+)(?:\.(\d+))?[eE]([+-]?\d+)$)re")
ZM_ECMA_REGEX(jsonNumberPattern, uR"re(^-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?$)re")
ZM_ECMA_REGEX(threeLettersPattern, uR"re(^[A-Za-z]{3}$)re")

const char* const kDefaultGeminiModel = "gemini-2.0-flash";

// A JSON value as text for the lenient readers; none for absent or null.
std::optional<QString> textOf(const Json* value)
{
    // Absent and null look the same to every reader built on this, so a null field falls back
    // exactly as a missing one does.
    if (!value || value->is_null())
        return std::nullopt;
    return jsontext::textForm(*value);
}

QString trimmedTextOf(const Json& object, const char* key)
{
    // A non-object gives empty text before any member lookup is tried.
    if (!object.is_object())
        return {};
    return textOf(jsontext::presentMember(object, key)).value_or(QString()).trimmed();
}

bool hasCrLfOrNul(const QString& value)
{
    // A line break inside a value would end the header line early in HTTP/1. Callers trim first,
    // so only characters inside the value matter here.
    return value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) || value.contains(QChar(0));
}

// Trims before cutting, so leading blanks do not use up the rune limit. Reading, writing,
// validating, comparing and hashing a config all go through this one form.
QString reducedPrompt(const QString& prompt) { return truncateRunes(prompt.trimmed(), kMaxAiCustomPromptRunes); }

// Keeps the timeout within 5 to 120 seconds: 0 becomes 5 and 300 becomes 120. The clamp runs on 64
// bits, so the narrowing to int cannot lose anything.
int clampTimeout(qint64 seconds) { return int(std::clamp<qint64>(seconds, 5, 120)); }

// The first of `keys` whose value, as trimmed text, is not empty.
std::optional<QString> fieldText(const Json& item, std::initializer_list<const char*> keys)
{
    // Order is priority. A key that is present but blank does not stop the search: with amount ""
    // and money "12", the result is "12".
    for (const char* key : keys) {
        const std::optional<QString> text = textOf(jsontext::presentMember(item, key));
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    return std::nullopt;
}

// Removes one leading "-" (setting `negative`) or "+", then trims.
QString stripSign(QString text, bool& negative)
{
    // `negative` is only ever set, never cleared, so a second call on the same text keeps a minus
    // found by the first.
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        return text.mid(1).trimmed();
    }
    if (text.startsWith(QLatin1Char('+')))
        return text.mid(1).trimmed();
    return text;
}

QString removeFirstMatch(const EcmaRegex& pattern, const QString& text)
{
    // Cuts out the matched span and joins what is left; text without a match comes back unchanged.
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return text;
    return text.left(m.capturedStart()) + text.mid(m.capturedEnd());
}

} // namespace

// ---- Protocol ----

QString wireKey(AiApiProtocol protocol)
{
    switch (protocol) {
    case AiApiProtocol::openaiCompatible: return QStringLiteral("openai");
    case AiApiProtocol::anthropicMessages: return QStringLiteral("anthropic");
    case AiApiProtocol::geminiGenerateContent: return QStringLiteral("gemini");
    case AiApiProtocol::ollamaChat: return QStringLiteral("ollama");
    }
    // Reached only for a value outside the enumerators; it agrees with the default that
    // aiApiProtocolFromWireKey uses for unknown keys.
    return QStringLiteral("openai");
}

QString label(AiApiProtocol protocol)
{
    switch (protocol) {
    case AiApiProtocol::openaiCompatible: return QStringLiteral("OpenAI 兼容");
    case AiApiProtocol::anthropicMessages: return QStringLiteral("Anthropic Claude");
    case AiApiProtocol::geminiGenerateContent: return QStringLiteral("Google Gemini");
    case AiApiProtocol::ollamaChat: return QStringLiteral("本地 Ollama");
    }
    return {};
}

AiApiProtocol aiApiProtocolFromWireKey(const Json* value)
{
    // Matching ignores case and surrounding blanks, and goes through wireKey so that reading and
    // writing share one table. Absent, null or unknown keys select the OpenAI-compatible protocol
    // instead of failing.
    const QString key = textOf(value).value_or(QString()).trimmed().toLower();
    for (AiApiProtocol p : {AiApiProtocol::openaiCompatible, AiApiProtocol::anthropicMessages,
                            AiApiProtocol::geminiGenerateContent, AiApiProtocol::ollamaChat}) {
        if (wireKey(p) == key)
            return p;
    }
    return AiApiProtocol::openaiCompatible;
}

// ---- Headers ----

HttpHeaderList normalizeHttpCustomHeaders(const HttpHeaderList& headers)
{
    HttpHeaderList out;
    for (const auto& [rawName, rawValue] : headers) {
        const QString name = rawName.trimmed();
        const QString value = rawValue.trimmed();
        // Unusable entries are skipped silently, unlike in parseHttpCustomHeadersText, which
        // throws for them. The length limit counts UTF-16 units after trimming.
        if (name.isEmpty() || value.isEmpty() || !httpHeaderTokenPattern().matchesIn(name)
            || value.size() > kMaxHttpHeaderValueLength || hasCrLfOrNul(value))
            continue;
        // Header names are case-insensitive in HTTP, so "X-Tag" followed by "x-tag" leaves one
        // entry: the later spelling and value, moved to the end of the list.
        const QString lower = name.toLower();
        const auto earlier =
            std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first.toLower() == lower; });
        // Replacing an entry frees its place first, so a duplicate is still accepted when the list
        // is full; only a new name is refused at the limit.
        if (earlier != out.end())
            out.erase(earlier);
        else if (out.size() >= kMaxHttpCustomHeaders)
            continue;
        out.append({name, value});
    }
    return out;
}

HttpHeaderList normalizeHttpCustomHeaders(const Json& object)
{
    HttpHeaderList entries;
    if (!object.is_object())
        return entries;
    // Non-text values are taken in their text form. A null value becomes empty text, which the
    // normalization then drops.
    for (auto it = object.begin(); it != object.end(); ++it)
        entries.append({jsontext::fromStd(it.key()), textOf(&it.value()).value_or(QString())});
    return normalizeHttpCustomHeaders(entries);
}

HttpHeaderList parseHttpCustomHeadersText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    HttpHeaderList entries;
    QString unified = text;
    // A lone carriage return is not a line separator here: inside a value it stays put and makes
    // that line fail the check below.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& rawLine : unified.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Refuses both a missing colon (-1) and a line starting with one (0). Only the first colon
        // splits, so "X-Time: 10:30" keeps "10:30" as its value.
        if (colon < 1)
            throwValidation(QStringLiteral("自定义请求头格式有误，请按“Header-Name: 值”每行填写一条"));
        const QString name = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (!httpHeaderTokenPattern().matchesIn(name))
            throwValidation(QStringLiteral("请求头名称“") + name + QStringLiteral("”包含非法字符"));
        if (value.isEmpty() || value.size() > kMaxHttpHeaderValueLength || hasCrLfOrNul(value))
            throwValidation(QStringLiteral("请求头“") + name + QStringLiteral("”的值不能为空或超长"));
        // An exact repeat of a name overwrites the value in place. Names differing only in case
        // pass through here and are merged by the final normalization, which also applies the
        // limit on the number of headers.
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
        if (same != entries.end())
            same->second = value;
        else
            entries.append({name, value});
    }
    return normalizeHttpCustomHeaders(entries);
}

QString formatHttpCustomHeadersText(const HttpHeaderList& headers)
{
    QStringList lines;
    // Writes the "Name: value" lines that parseHttpCustomHeadersText reads, so a normalized list
    // within its limits survives the round trip.
    for (const auto& [name, value] : headers)
        lines.append(name + QStringLiteral(": ") + value);
    return lines.join(QLatin1Char('\n'));
}

size_t httpHeadersHash(const HttpHeaderList& headers)
{
    // Normalizing and sorting by name makes the hash independent of header order, as
    // httpHeadersEqual is; the two must keep treating names alike or equal lists could hash
    // differently.
    HttpHeaderList sorted = normalizeHttpCustomHeaders(headers);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t seed = 0;
    for (const auto& [name, value] : sorted)
        seed = qHashMulti(seed, name, value);
    return seed;
}

bool httpHeadersEqual(const HttpHeaderList& a, const HttpHeaderList& b)
{
    const HttpHeaderList na = normalizeHttpCustomHeaders(a);
    const HttpHeaderList nb = normalizeHttpCustomHeaders(b);
    // Names are unique after normalization, so equal sizes plus a match for each entry of one list
    // are enough to prove equality in both directions. Order is ignored, but the case of names
    // counts.
    if (na.size() != nb.size())
        return false;
    for (const auto& [name, value] : na) {
        const auto it = std::find_if(nb.begin(), nb.end(), [&](const auto& e) { return e.first == name; });
        if (it == nb.end() || it->second != value)
            return false;
    }
    return true;
}

QString truncateRunes(const QString& text, int n)
{
    qsizetype pos = 0;
    int runes = 0;
    while (pos < text.size()) {
        // Tested before the next character is taken, so the cut falls exactly after n characters;
        // text with n or fewer is returned whole.
        if (runes == n)
            return text.left(pos);
        // A valid surrogate pair advances two units but counts as one, so a cut never splits it. A
        // letter, a pair and another letter cut to 2 give three UTF-16 units. An unpaired
        // surrogate counts as one character.
        const bool pair = text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate();
        pos += pair ? 2 : 1;
        ++runes;
    }
    return text;
}

// ---- The settings document ----

AiBillParserConfig AiBillParserConfig::parse(const std::optional<QString>& text)
{
    // Blank text, malformed JSON and JSON that is not an object all give the default config, so
    // damaged stored settings do not raise an error here.
    if (jsontext::isBlank(text))
        return {};
    const std::optional<Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_object())
        return {};
    return fromJson(*json);
}

AiBillParserConfig AiBillParserConfig::fromJson(const Json& object)
{
    AiBillParserConfig c;
    if (!object.is_object())
        return c;
    // Only real JSON booleans count; "true" as text or 1 as a number leaves the fallback in place.
    const auto boolOr = [&](const char* key, bool fallback) {
        const Json* v = jsontext::presentMember(object, key);
        return v && v->is_boolean() ? v->get<bool>() : fallback;
    };
    c.enabled = boolOr("enabled", false);
    c.useForImages = boolOr("useForImages", false);
    // The one switch that defaults to on when its key is missing.
    c.fallbackOnly = boolOr("fallbackOnly", true);
    c.protocol = aiApiProtocolFromWireKey(jsontext::presentMember(object, "protocol"));
    c.baseUrl = trimmedTextOf(object, "baseUrl");
    c.apiKey = trimmedTextOf(object, "apiKey");
    c.model = trimmedTextOf(object, "model");
    const Json* timeout = jsontext::presentMember(object, "timeoutSeconds");
    // Unsigned is tested first because the integer test also accepts unsigned values. Capping at
    // 1000 before the conversion keeps a huge number from turning negative; the clamp then lowers
    // it to 120. A negative number takes the other branch and becomes 5, while fractions and text
    // leave the default.
    if (timeout && timeout->is_number_unsigned())
        c.timeoutSeconds = clampTimeout(qint64(std::min<quint64>(timeout->get<quint64>(), 1000)));
    else if (timeout && timeout->is_number_integer())
        c.timeoutSeconds = clampTimeout(timeout->get<qint64>());
    c.customPrompt = reducedPrompt(trimmedTextOf(object, "customPrompt"));
    if (const Json* headers = jsontext::presentMember(object, "customHeaders"); headers && headers->is_object())
        c.customHeaders = normalizeHttpCustomHeaders(*headers);
    return c;
}

Json AiBillParserConfig::toJson() const
{
    Json out = Json::object();
    out["v"] = 1;
    out["enabled"] = enabled;
    out["protocol"] = jsontext::toStd(wireKey(protocol));
    // Text is trimmed and the timeout clamped again on writing, since the fields may have been set
    // directly without passing through fromJson or validated().
    out["baseUrl"] = jsontext::toStd(baseUrl.trimmed());
    out["apiKey"] = jsontext::toStd(apiKey.trimmed());
    out["model"] = jsontext::toStd(model.trimmed());
    out["useForImages"] = useForImages;
    out["fallbackOnly"] = fallbackOnly;
    out["timeoutSeconds"] = clampTimeout(timeoutSeconds);
    // The prompt and headers are written only when something remains after normalization; fromJson
    // reads a missing key as empty, so nothing is lost.
    const QString prompt = reducedPrompt(customPrompt);
    if (!prompt.isEmpty())
        out["customPrompt"] = jsontext::toStd(prompt);
    const HttpHeaderList headers = normalizeHttpCustomHeaders(customHeaders);
    if (!headers.isEmpty()) {
        Json h = Json::object();
        for (const auto& [name, value] : headers)
            h[jsontext::toStd(name)] = jsontext::toStd(value);
        out["customHeaders"] = std::move(h);
    }
    return out;
}

QString AiBillParserConfig::encode() const { return jsontext::dump(toJson()); }

bool isValidHttpEndpointUrl(const QString& text, QUrl::ParsingMode mode)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QUrl url(trimmed, mode);
    if (!url.isValid() || url.authority().isEmpty() || url.host().trimmed().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool AiBillParserConfig::hasValidBaseUrl() const { return isValidHttpEndpointUrl(baseUrl, QUrl::StrictMode); }

// The non-throwing counterpart of validated(): it needs the switch on, a valid address and a
// model. The API key is not required.
bool AiBillParserConfig::isConfigured() const { return enabled && hasValidBaseUrl() && !model.trimmed().isEmpty(); }

AiBillParserConfig AiBillParserConfig::validated() const
{
    const QString base = baseUrl.trimmed();
    // An address that is filled in must be valid even while the feature is off; a blank address or
    // model is an error only when it is on. A disabled, half-filled config can therefore still be
    // accepted.
    if (!base.isEmpty() && !hasValidBaseUrl())
        throwValidation(QStringLiteral("AI 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP"));
    if (enabled && base.isEmpty())
        throwValidation(QStringLiteral("启用 AI 识账前请填写接口地址"));
    if (enabled && model.trimmed().isEmpty())
        throwValidation(QStringLiteral("启用 AI 识账前请填写模型名称"));
    // The checks leave this object alone; the caller must use the returned copy to get the
    // trimmed, clamped and normalized values.
    AiBillParserConfig c = *this;
    c.baseUrl = base;
    c.apiKey = apiKey.trimmed();
    c.model = model.trimmed();
    c.timeoutSeconds = clampTimeout(timeoutSeconds);
    c.customPrompt = reducedPrompt(customPrompt);
    c.customHeaders = normalizeHttpCustomHeaders(customHeaders);
    return c;
}

QUrl AiBillParserConfig::resolveEndpointUri() const
{
    const QString trimmed = baseUrl.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    // Without a usable authority there is no path to adapt, so the default chat path is appended
    // to the text whatever the protocol. The result is not checked, which is why isConfigured() or
    // validated() should come first.
    if (!url.isValid() || url.authority().isEmpty()) {
        QString base = trimmed;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return QUrl(base + QStringLiteral("/v1/chat/completions"));
    }
    // The path stays percent-encoded here and is set back in tolerant mode below, so existing
    // escapes such as %2F are not decoded into path separators.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A bare "/" counts as no path, so an address with or without a final slash resolves alike.
    if (path == QLatin1String("/"))
        path.clear();
    // The lower-case copy serves only the comparisons; the result is built from the path in its
    // own case. Each branch leaves a path that already names the endpoint as it is.
    const QString lower = path.toLower();
    QString result = path;
    switch (protocol) {
    case AiApiProtocol::openaiCompatible:
        // An empty path gets the /v1 prefix, but an existing one is taken as the API root: ""
        // gives "/v1/chat/completions" and "/api/v3" gives "/api/v3/chat/completions".
        if (!lower.endsWith(QLatin1String("/chat/completions")))
            result =
                path.isEmpty() ? QStringLiteral("/v1/chat/completions") : path + QStringLiteral("/chat/completions");
        break;
    case AiApiProtocol::anthropicMessages:
        if (lower.endsWith(QLatin1String("/messages")))
            break;
        // Avoids a doubled version: "/v1" gives "/v1/messages", while "/proxy" gives
        // "/proxy/v1/messages".
        result = lower.endsWith(QLatin1String("/v1")) ? path + QStringLiteral("/messages")
                                                      : path + QStringLiteral("/v1/messages");
        break;
    case AiApiProtocol::geminiGenerateContent: {
        if (lower.contains(QLatin1String(":generatecontent")))
            break;
        QString name = model.trimmed();
        // The path below adds "models/" itself, so a model name pasted with that prefix must lose
        // it first.
        if (name.startsWith(QLatin1String("models/")))
            name = name.mid(7);
        if (name.isEmpty())
            name = QString::fromLatin1(kDefaultGeminiModel);
        // The name becomes a single path segment, so a slash in it has to be escaped. With no path
        // and model "gemini-2.0-flash" the result is
        // "/v1beta/models/gemini-2.0-flash:generateContent".
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
        const bool versioned = lower.endsWith(QLatin1String("/v1beta")) || lower.endsWith(QLatin1String("/v1"));
        result = path + (versioned ? QStringLiteral("/models/") : QStringLiteral("/v1beta/models/")) + encoded
            + QStringLiteral(":generateContent");
        break;
    }
    case AiApiProtocol::ollamaChat:
        // A path ending in "/chat/completions" is also kept, so the service's OpenAI-style
        // endpoint can be given in full. Otherwise "/api" gains "/chat" and anything else gains
        // "/api/chat".
        if (lower.endsWith(QLatin1String("/api/chat")) || lower.endsWith(QLatin1String("/chat/completions")))
            break;
        result =
            lower.endsWith(QLatin1String("/api")) ? path + QStringLiteral("/chat") : path + QStringLiteral("/api/chat");
        break;
    }
    // Only the path is replaced; scheme, host, port and any query of the base address stay.
    url.setPath(result, QUrl::TolerantMode);
    return url;
}

AiBillParserConfig AiBillParserConfig::copyWith(bool newEnabled) const
{
    AiBillParserConfig c = *this;
    c.enabled = newEnabled;
    return c;
}

bool AiBillParserConfig::operator==(const AiBillParserConfig& o) const
{
    // The prompt and headers are compared in normalized form, the other fields exactly as stored,
    // so an untrimmed address differs from its trimmed form.
    return enabled == o.enabled && protocol == o.protocol && baseUrl == o.baseUrl && apiKey == o.apiKey
        && model == o.model && useForImages == o.useForImages && fallbackOnly == o.fallbackOnly
        && timeoutSeconds == o.timeoutSeconds && reducedPrompt(customPrompt) == reducedPrompt(o.customPrompt)
        && httpHeadersEqual(customHeaders, o.customHeaders);
}

size_t AiBillParserConfig::hash() const
{
    // Uses the same normalized prompt and header hash as operator==, so equal configs hash
    // equally; a field added to one must be added to the other.
    return qHashMulti(0, enabled, int(protocol), baseUrl, apiKey, model, useForImages, fallbackOnly, timeoutSeconds,
                      reducedPrompt(customPrompt), httpHeadersHash(customHeaders));
}

// ---- The stored document ----

AiBillParserDocument decodeAiBillParserDocument(const std::optional<QString>& text)
{
    AiBillParserDocument doc;
    if (jsontext::isBlank(text))
        return doc;
    const std::optional<Json> json = jsontext::tryParse(*text);
    if (!json || !json->is_object())
        return doc;
    doc.config = AiBillParserConfig::fromJson(*json);
    doc.apiKeyRef = trimmedTextOf(*json, "apiKey_ref");
    doc.customHeadersRef = trimmedTextOf(*json, "customHeaders_ref");
    // These flags mean that the key or headers stand in the document itself rather than behind a
    // reference. They are taken after normalization, so a blank key or headers that are all
    // unusable do not set them.
    doc.hasLegacyApiKey = !doc.config.apiKey.isEmpty();
    doc.hasLegacyHeaders = !doc.config.customHeaders.isEmpty();
    return doc;
}

QString encodeAiBillParserDocument(const AiBillParserConfig& config, const QString& apiKeyRef,
                                   const QString& customHeadersRef)
{
    // The key and headers are removed from the output and only their references are written, so
    // the caller has to store the values themselves elsewhere. Empty references are left out and
    // decode back to empty text.
    Json out = config.toJson();
    out.erase("apiKey");
    out.erase("customHeaders");
    if (!apiKeyRef.isEmpty())
        out["apiKey_ref"] = jsontext::toStd(apiKeyRef);
    if (!customHeadersRef.isEmpty())
        out["customHeaders_ref"] = jsontext::toStd(customHeadersRef);
    return jsontext::dump(out);
}

// ---- Messages ----

QList<AiChatMessage> buildAiBillParserMessages(const QString& text, const QStringList& assetNames,
                                               const QStringList& categoryNames, const QString& customPrompt,
                                               qint64 nowMs)
{
    QString system;
    const auto line = [&](const QString& l) { system += l + QLatin1Char('\n'); };
    line(QStringLiteral("你是记账助手。把用户提供的真实已成交支付通知、银行动账短信、小票或口语记账文本解析为 JSON。"));
    line(QStringLiteral("只输出 JSON，不要任何解释。格式："));
    line(QStringLiteral(
        R"({"bills":[{"type":"expense|income|transfer","amount":"18.50","discount":"0.00","time":"YYYY-MM-DD HH:mm","category":"分类名","account":"付款账户","toAccount":"转入账户","remark":"商户或备注"}]})"));
    line(QStringLiteral(
        "严禁将非真实资金变动的消息误判为账单：若内容为卡包/会员/积分/消费圈/农场通知、优惠券/返现券/立减金/红包待领待用或到期失效提醒（如“无门槛5元红包今晚失效”“消费返现券即将到期”）、满减抽奖促销广告、待付款/未成交订单、周期经营汇总、出账还款提醒或普通聊天消息，必须严格输出 {\"bills\":[]}。"));
    line(QStringLiteral("金额必须是带两位小数的字符串，且大于 0；无法确定的字段留空字符串。"));
    // The current time lets the model resolve words such as "yesterday"; it is given in the
    // machine's local zone.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime);
    const QDate d = now.date();
    const QTime t = now.time();
    // Padding to two digits matches the YYYY-MM-DD HH:mm format requested above, for example
    // 2025-03-07 09:05.
    line(QStringLiteral("当前时间：%1-%2-%3 %4:%5")
             .arg(d.year())
             .arg(d.month(), 2, 10, QLatin1Char('0'))
             .arg(d.day(), 2, 10, QLatin1Char('0'))
             .arg(t.hour(), 2, 10, QLatin1Char('0'))
             .arg(t.minute(), 2, 10, QLatin1Char('0')));
    // The lists are capped at the first 80 categories and 40 accounts to bound the prompt, so the
    // caller's order decides which names the model sees.
    if (!categoryNames.isEmpty())
        line(QStringLiteral("可选分类：") + categoryNames.mid(0, 80).join(QStringLiteral("、")));
    if (!assetNames.isEmpty())
        line(QStringLiteral("可选账户：") + assetNames.mid(0, 40).join(QStringLiteral("、")));
    const QString prompt = reducedPrompt(customPrompt);
    if (!prompt.isEmpty()) {
        // The user's own text follows the fixed rules and is introduced as a preference only, so
        // that it does not override the output format or the filtering of non-bills.
        line(QStringLiteral(
            "用户补充记账习惯偏好（仅用于分类、账户选择与备注归类参考，严禁违背上方 JSON 格式与非账单过滤规则）："));
        line(prompt);
    }
    return {{QStringLiteral("system"), system.trimmed()}, {QStringLiteral("user"), text.trimmed()}};
}

// ---- Reading the reply ----

QString quoteJsonNumericLiterals(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    bool inString = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isRunChar = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')
            || c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E');
    };
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    while (i < n) {
        const QChar c = text.at(i);
        if (inString) {
            out += c;
            // An escape is copied as a pair, so an escaped quote does not end the string and
            // digits in the rest of it stay untouched.
            if (c == QLatin1Char('\\') && i + 1 < n) {
                out += text.at(i + 1);
                i += 2;
                continue;
            }
            if (c == QLatin1Char('"'))
                inString = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
            out += c;
            ++i;
            continue;
        }
        // A minus starts a number only when a digit follows; other characters are copied as they
        // are.
        if (isDigit(c) || (c == QLatin1Char('-') && i + 1 < n && isDigit(text.at(i + 1)))) {
            qsizetype end = i;
            while (end < n && isRunChar(text.at(end)))
                ++end;
            const QString run = text.mid(i, end - i);
            // The whole run must be a JSON number to be quoted: {"amount":18.50} becomes
            // {"amount":"18.50"}. For any other run one character is copied and scanning resumes
            // at the next.
            if (jsonNumberPattern().matchesIn(run)) {
                out += QLatin1Char('"') + run + QLatin1Char('"');
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::optional<QString> extractBalancedAiJsonSlice(const QString& input)
{
    // Thinking text goes first because it may contain braces or draft JSON that the scan below
    // would otherwise take for the answer.
    QString text = aiThinkingBlockPattern().replaceAll(input, u"").trimmed();
    if (aiUnclosedLeadingThinkPattern().matchesIn(text)) {
        const QRegularExpressionMatch close = aiClosingThinkPattern().match(text);
        if (close.hasMatch())
            text = text.mid(close.capturedEnd()).trimmed();
    }
    if (const QRegularExpressionMatch fence = aiCodeFencePattern().match(text); fence.hasMatch()) {
        const QString content = fence.captured(1).trimmed();
        // Fenced content replaces the text only when it begins like JSON; for a fence around
        // something else the whole text is searched. Only the first fence is looked at.
        if (content.startsWith(QLatin1Char('{')) || content.startsWith(QLatin1Char('[')))
            text = content;
    }
    const qsizetype n = text.size();
    for (qsizetype start = 0; start < n; ++start) {
        const QChar opener = text.at(start);
        if (opener != QLatin1Char('{') && opener != QLatin1Char('['))
            continue;
        // The stack holds the closers still expected, innermost last. For {"a":[1]} it grows from
        // one closer to two, shrinks at the bracket and empties at the final brace, which ends the
        // slice.
        QList<QChar> stack{opener == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']')};
        bool inString = false;
        for (qsizetype i = start + 1; i < n; ++i) {
            const QChar c = text.at(i);
            if (inString) {
                // Skips the escaped character, so neither an escaped quote nor a brace within a
                // string affects the nesting.
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char('"'))
                    inString = false;
                continue;
            }
            if (c == QLatin1Char('"')) {
                inString = true;
            } else if (c == QLatin1Char('{')) {
                stack.append(QLatin1Char('}'));
            } else if (c == QLatin1Char('[')) {
                stack.append(QLatin1Char(']'));
            } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
                // A wrong closer abandons this start and the search moves to the next opener, so
                // stray brackets in prose before the JSON do not hide it. Running out of text does
                // the same.
                if (c != stack.last())
                    break;
                stack.removeLast();
                if (stack.isEmpty())
                    return text.mid(start, i - start + 1);
            }
        }
    }
    // No opener led to a balanced slice, as with a reply that was cut off before any bracket
    // closed.
    return std::nullopt;
}

std::optional<QString> expandExactDecimalOrScientific(const QString& input)
{
    QString text = input.trimmed();
    // Commas are dropped wherever they stand, so "1,234.50" reads as "1234.50".
    text.remove(QLatin1Char(','));
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (plainDecimalPattern().matchesIn(text))
        return text;
    const QRegularExpressionMatch m = scientificPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int exponent = m.captured(3).toInt(&ok);
    // The limit bounds the number of zeros that can be added; an exponent too large for an int
    // fails the conversion and is refused as well.
    if (!ok || exponent < -20 || exponent > 20)
        return std::nullopt;
    const QString integer = m.captured(1);
    const QString digits = integer + m.captured(2);
    // Position of the decimal point within the joined digits, so the value is shifted as text with
    // no floating-point rounding. For "1.85e1" the digits are "185" and the point is 2, giving
    // "18.5".
    const qsizetype point = exponent + integer.size();
    // The point lies at or before the first digit: "1.85e-3" has point -2 and gives "0.00185".
    if (point < 1)
        return QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    // The point lies at or past the last digit: "1.5e3" has digits "15" and point 4 and gives
    // "1500".
    if (point >= digits.size())
        return digits + QString(point - digits.size(), QLatin1Char('0'));
    return digits.left(point) + QLatin1Char('.') + digits.mid(point);
}

AiMoneyField normalizeAiMoneyField(const QString& input)
{
    AiMoneyField field;
    QString text = input.trimmed();
    if (text.isEmpty())
        return field;
    // Has to run before the symbols are removed, since they are what names the currency.
    field.currency = detectExplicitPaymentCurrency(text);
    // The sign is stripped both before and after the currency, because "-¥18.50" and "¥-18.50"
    // both occur; each ends as digits "18.50" with `negative` set. Digits stay empty when the rest
    // is not a number.
    text = stripSign(text, field.negative);
    text = removeFirstMatch(aiLeadingCurrencyPattern(), text);
    text = removeFirstMatch(aiTrailingUnitPattern(), text).trimmed();
    text = stripSign(text, field.negative);
    field.digits = expandExactDecimalOrScientific(text);
    return field;
}

int aiRecordType(const Json* value)
{
    // Accepts a code, an English word or a Chinese word. Everything else, including a missing
    // type, counts as expense (0).
    const QString text = textOf(value).value_or(QString()).trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("income") || text == QStringLiteral("收入"))
        return 1;
    if (text == QLatin1String("2") || text == QLatin1String("transfer") || text == QStringLiteral("转账"))
        return 2;
    return 0;
}

namespace {

// The bill of one reply item, or none when its amount is unusable.
std::optional<SmartBillParseResult> readAiBillItem(const Json& item, qint64 fallbackTimeMs, const QString& sourceText)
{
    // Without a usable amount there is no bill, so this is settled before any other field. The
    // sign is not consulted: "-18.50" yields the same amount as "18.50", and the direction comes
    // from the type alone.
    const std::optional<QString> amountText = fieldText(item, {"amount", "money", "total", "price"});
    if (!amountText)
        return std::nullopt;
    const AiMoneyField amountField = normalizeAiMoneyField(*amountText);
    if (!amountField.digits)
        return std::nullopt;

    SmartBillParseResult r;
    const Json* type = jsontext::presentMember(item, "type");
    r.type = aiRecordType(type ? type : jsontext::presentMember(item, "recordType"));
    try {
        r.amount = automation::parseUrlMoney(*amountField.digits, QStringLiteral("金额"));
    } catch (const Failure&) {
        // An amount the money parser refuses drops only this item; the caller goes on with the
        // rest.
        return std::nullopt;
    }

    if (const std::optional<QString> discountText = fieldText(item, {"discount"})) {
        const AiMoneyField d = normalizeAiMoneyField(*discountText);
        if (d.digits && !d.negative) {
            try {
                const Money discount = automation::parseUrlMoney(*d.digits, QStringLiteral("优惠"), true);
                // A discount is optional and must lie above zero and not exceed the amount: 20.00
                // on a bill of 18.50 is ignored and the bill stays.
                if (!discount.isZero() && discount.units() <= r.amount.units())
                    r.discount = discount;
            } catch (const Failure&) {
                countDropped(DropReason::unparsedInput);
            }
        }
    }

    if (const std::optional<QString> currencyText = fieldText(item, {"currency", "currencyCode"})) {
        // The appended number gives the detector a currency followed by an amount. If it finds
        // nothing, any three letters are taken as a code, so "thb" becomes "THB"; failing that,
        // the currency found in the amount text is used.
        r.currency = detectExplicitPaymentCurrency(*currencyText + QStringLiteral(" 1"));
        if (!r.currency && threeLettersPattern().matchesIn(*currencyText))
            r.currency = currencyText->toUpper();
    }
    if (!r.currency)
        r.currency = amountField.currency;

    // Set first so that a missing, empty or unreadable time leaves the fallback; an unreadable one
    // is counted as dropped but does not cost the bill.
    r.timeMs = fallbackTimeMs;
    if (const std::optional<QString> timeText = fieldText(item, {"time", "datetime", "date"})) {
        try {
            r.timeMs = automation::parseUrlDateTimeMs(*timeText).value_or(fallbackTimeMs);
        } catch (const Failure&) {
            countDropped(DropReason::unparsedInput);
        }
    }

    r.assetName = fieldText(item, {"account", "asset", "from", "fromAccount"});
    r.toAssetName = fieldText(item, {"toAccount", "toAsset", "to"});
    r.categoryName = fieldText(item, {"category", "cate"});
    r.remark = fieldText(item, {"remark", "note", "merchant"}).value_or(QString());

    const QString source = sourceText.trimmed();
    if (!source.isEmpty()) {
        // Every bill from one source carries the whole source text, not just its own part.
        r.rawText = source;
    } else {
        // With no source text, a readable line is put together from the remark, category, account,
        // and then currency and amount, skipping what is missing.
        QStringList words;
        if (!r.remark.isEmpty())
            words.append(r.remark);
        if (r.categoryName)
            words.append(*r.categoryName);
        if (r.assetName)
            words.append(*r.assetName);
        words.append(r.currency ? *r.currency + QLatin1Char(' ') + r.amount.decimal() : r.amount.decimal());
        r.rawText = words.join(QLatin1Char(' '));
    }
    r.confidence = SmartBillConfidence::high;
    r.source = QStringLiteral("ai");
    r.assetAmbiguous = false;
    r.toAssetAmbiguous = false;
    return r;
}

} // namespace

QList<SmartBillParseResult> parseAiBillJsonResponse(const QString& reply, qint64 fallbackTimeMs,
                                                    const QString& sourceText)
{
    const Failure notJson = validationFailure(QStringLiteral("AI 返回内容不是有效 JSON"));
    const std::optional<QString> slice = extractBalancedAiJsonSlice(reply);
    if (!slice)
        throw notJson;
    // Numbers are quoted before decoding so that amounts reach the money parser with the digits
    // the model wrote, not after a trip through binary floating point.
    const std::optional<Json> decoded = jsontext::tryParse(quoteJsonNumericLiterals(*slice));
    if (!decoded)
        throw notJson;

    Json items = Json::array();
    if (decoded->is_array()) {
        items = *decoded;
    } else if (decoded->is_object()) {
        const Json* member = nullptr;
        for (const char* key : {"bills", "items", "records"}) {
            // The first key found decides, even if its value is not an array.
            if ((member = jsontext::presentMember(*decoded, key)))
                break;
        }
        // An object without a list is read as a single bill, so {"amount":"18.50"} works as well
        // as {"bills":[...]}.
        if (member && member->is_array())
            items = *member;
        else
            items.push_back(*decoded);
    }

    QList<SmartBillParseResult> results;
    for (const Json& item : items) {
        // Array elements that are not objects, such as text or nested arrays, are passed over.
        if (!item.is_object())
            continue;
        if (std::optional<SmartBillParseResult> bill = readAiBillItem(item, fallbackTimeMs, sourceText))
            results.append(std::move(*bill));
    }
    // An empty result is a failure, not an empty list. This includes {"bills":[]}, the answer the
    // prompt asks for when the text is no bill, so callers must expect the exception there.
    if (results.isEmpty())
        throwValidation(QStringLiteral("AI 返回内容中没有可识别的有效账单"));
    return results;
}

} // namespace zm::auto_bill
