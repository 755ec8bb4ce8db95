#include "domain/auto_bill/custom_regex_rules.h"

#include "core/failure.h"
#include "core/local_zone.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_details.h"
#include "domain/auto_bill/regex_inspection.h"

#include <QHash>
#include <QHashFunctions>
#include <QMutex>
#include <QSet>

#include <list>

namespace zm::auto_bill {

namespace {

ZM_ECMA_REGEX(filterSeparatorPattern, uR"([,，|；;\s]+)")
ZM_ECMA_REGEX(threeLetterCodePattern, uR"(^[A-Z]{3}$)")
ZM_ECMA_REGEX(capturedMinusPattern, uR"((?:^|[¥￥$€£\s])-(?=\s*[¥￥$€£\d]))")
ZM_ECMA_REGEX(capturedPlusPattern, uR"((?:^|[¥￥$€£\s])\+(?=\s*[¥￥$€£\d]))")
ZM_ECMA_REGEX(capturedNumberPattern,
              uR"((?<![\d.,])((?:\d{1,3}(?:,\d{3})+|\d{1,4}(?:,\d{4})+|\d+)(?:\.\d{1,4})?)(?![\d.,]))")
ZM_ECMA_REGEX(compactDateTimePattern, uR"(^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})?$)")
ZM_ECMA_REGEX(clockOfDayPattern, uR"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)")

const QString kNoSampleMatch = QStringLiteral("未匹配样本文本");
const QString kPatternEmpty = QStringLiteral("请输入正则表达式");
const QString kPatternTooLong = QStringLiteral("正则表达式长度不能超过 500 个字符");
const QString kSyntaxPrefix = QStringLiteral("正则表达式语法无效：");
const QString kMatchesEmpty = QStringLiteral("正则表达式不能匹配空文本（请避免单独使用 .* 或 \\d*）");

QString jsonText(const Json& map, const char* key)
{
    const Json* value = jsontext::presentMember(map, key);
    return value ? jsontext::textForm(*value).trimmed() : QString();
}

QString normalizeFixedType(const QString& text)
{
    const QString t = text.trimmed().toLower();
    for (const char16_t* known : {u"auto", u"expense", u"income", u"transfer"}) {
        if (t == QStringView(known))
            return t;
    }
    return QStringLiteral("auto");
}

QString normalizeCurrencyCode(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    return threeLetterCodePattern().matchesIn(t) ? t : QStringLiteral("CNY");
}

std::optional<int> normalizeGroupIndex(const Json* value)
{
    const auto n = readOptionalPositiveId(value);
    if (n && *n <= 99)
        return int(*n);
    return std::nullopt;
}

std::optional<int> normalGroup(std::optional<int> n) { return n && *n >= 1 && *n <= 99 ? n : std::nullopt; }

// The filter's tokens, trimmed and lower-cased, empty ones dropped.
QStringList filterTokens(const QString& filter)
{
    QStringList tokens;
    qsizetype from = 0;
    auto take = [&](qsizetype end) {
        const QString t = filter.mid(from, end - from).trimmed().toLower();
        if (!t.isEmpty())
            tokens << t;
    };
    auto it = filterSeparatorPattern().globalMatch(filter);
    while (it.hasNext()) {
        const auto m = it.next();
        take(m.capturedStart());
        from = m.capturedEnd();
    }
    take(filter.size());
    return tokens;
}

const QSet<QString>& knownPackageIds()
{
    static const QSet<QString> ids = [] {
        QSet<QString> set;
        for (const auto& p : autoBillKnownPackages())
            set.insert(p.package);
        return set;
    }();
    return ids;
}

// One compiled user pattern with what the checks found about it.
struct CachedCustomRegex {
    std::shared_ptr<const EcmaRegex> re;
    bool matchesEmpty = false;
    bool inspected = false; // passed the safety check
};

class CompiledPatternCache {
public:
    // The entry of `pattern`, compiled when missing, as the most recently
    // used. Throws CustomRegexSyntaxError (nothing cached) when PCRE2
    // refuses it.
    CachedCustomRegex get(const QString& pattern, bool markInspected = false)
    {
        QMutexLocker lock(&m_mutex);
        CachedCustomRegex entry;
        if (auto found = m_index.find(pattern); found != m_index.end()) {
            entry = found.value()->second;
            m_order.erase(found.value());
            m_index.erase(found);
        } else {
            auto fresh = std::make_shared<const EcmaRegex>(pattern, EcmaRegex::Flag::multiline);
            ++m_compiles;
            if (!fresh->isValid())
                throw CustomRegexSyntaxError{fresh->errorString()};
            entry.matchesEmpty = fresh->matchesIn(QString());
            entry.re = std::move(fresh);
            if (m_order.size() >= 128) {
                m_index.remove(m_order.front().first);
                m_order.pop_front();
            }
        }
        entry.inspected = entry.inspected || markInspected;
        m_order.emplace_back(pattern, entry);
        m_index.insert(pattern, std::prev(m_order.end()));
        return entry;
    }

    // Whether `pattern` is cached and passed the safety check (no change
    // to the order).
    bool knownInspected(const QString& pattern)
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_index.constFind(pattern);
        return found != m_index.cend() && found.value()->second.inspected;
    }

    qint64 compiles()
    {
        QMutexLocker lock(&m_mutex);
        return m_compiles;
    }

private:
    using Entry = std::pair<QString, CachedCustomRegex>;
    QMutex m_mutex;
    std::list<Entry> m_order; // least recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qint64 m_compiles = 0;
};

CompiledPatternCache& compiledCustomRegexCache()
{
    static CompiledPatternCache cache;
    return cache;
}

// The checks shared by validation, evaluation and the test run: length,
// inspection, compilation, the empty text. None when the pattern is usable.
// A pattern the cache holds as inspected skips the scan.
std::optional<QString> patternProblem(const QString& rawPattern, std::shared_ptr<const EcmaRegex>* compiled)
{
    const QString pattern = rawPattern.trimmed();
    if (pattern.isEmpty())
        return kPatternEmpty;
    if (pattern.size() > 500)
        return kPatternTooLong;
    if (!compiledCustomRegexCache().knownInspected(pattern)) {
        if (auto message = inspectCustomRegexSafetyAndDialect(pattern))
            return message;
    }
    CachedCustomRegex entry;
    try {
        entry = compiledCustomRegexCache().get(pattern, true);
    } catch (const CustomRegexSyntaxError& e) {
        return kSyntaxPrefix + e.description;
    }
    if (entry.matchesEmpty)
        return kMatchesEmpty;
    if (compiled)
        *compiled = std::move(entry.re);
    return std::nullopt;
}

ledger::RecordType fixedDirection(const QString& type)
{
    if (type == u"income")
        return ledger::RecordType::income;
    if (type == u"transfer")
        return ledger::RecordType::transfer;
    return ledger::RecordType::expense;
}

} // namespace

// ---- the rule value -----------------------------------------------------

CustomRegexExtractRule CustomRegexExtractRule::fromJson(const Json& map)
{
    CustomRegexExtractRule r;
    if (!map.is_object())
        return r;
    r.id = jsonText(map, "id");
    r.name = jsonText(map, "name");
    r.pattern = jsonText(map, "pattern");
    r.sourceFilter = jsonText(map, "sourceFilter");
    if (const Json* enabled = jsontext::presentMember(map, "enabled")) {
        if (enabled->is_boolean())
            r.enabled = enabled->get<bool>();
        else if (enabled->is_number())
            r.enabled = enabled->get<double>() != 0;
    }
    const Json* type = jsontext::presentMember(map, "fixedRecordType");
    r.fixedRecordType = normalizeFixedType(type ? jsontext::textForm(*type) : QString());
    const Json* currency = jsontext::presentMember(map, "defaultCurrency");
    r.defaultCurrency = normalizeCurrencyCode(currency ? jsontext::textForm(*currency) : QString());
    r.amountGroup = normalizeGroupIndex(jsontext::presentMember(map, "amountGroup"));
    r.discountGroup = normalizeGroupIndex(jsontext::presentMember(map, "discountGroup"));
    r.merchantGroup = normalizeGroupIndex(jsontext::presentMember(map, "merchantGroup"));
    r.accountGroup = normalizeGroupIndex(jsontext::presentMember(map, "accountGroup"));
    r.toAccountGroup = normalizeGroupIndex(jsontext::presentMember(map, "toAccountGroup"));
    r.timeGroup = normalizeGroupIndex(jsontext::presentMember(map, "timeGroup"));
    r.currencyGroup = normalizeGroupIndex(jsontext::presentMember(map, "currencyGroup"));
    return r;
}

Json CustomRegexExtractRule::toJson() const
{
    Json j = Json::object();
    j["id"] = jsontext::toStd(id);
    j["name"] = jsontext::toStd(name);
    j["enabled"] = enabled;
    if (!sourceFilter.trimmed().isEmpty())
        j["sourceFilter"] = jsontext::toStd(sourceFilter.trimmed());
    j["pattern"] = jsontext::toStd(pattern);
    j["fixedRecordType"] = jsontext::toStd(normalizeFixedType(fixedRecordType));
    j["defaultCurrency"] = jsontext::toStd(normalizeCurrencyCode(defaultCurrency));
    const std::pair<const char*, std::optional<int>> groups[] = {
        {"amountGroup", amountGroup},    {"discountGroup", discountGroup},   {"merchantGroup", merchantGroup},
        {"accountGroup", accountGroup},  {"toAccountGroup", toAccountGroup}, {"timeGroup", timeGroup},
        {"currencyGroup", currencyGroup}};
    for (const auto& [key, value] : groups) {
        if (value && *value > 0)
            j[key] = *value;
    }
    return j;
}

size_t CustomRegexExtractRule::hashOf(const CustomRegexExtractRule& r, size_t seed)
{
    return qHashMulti(seed, r.id, r.name, r.enabled, r.sourceFilter, r.pattern, r.fixedRecordType, r.defaultCurrency,
                      r.amountGroup.value_or(0), r.discountGroup.value_or(0), r.merchantGroup.value_or(0),
                      r.accountGroup.value_or(0), r.toAccountGroup.value_or(0), r.timeGroup.value_or(0),
                      r.currencyGroup.value_or(0));
}

// ---- lists and validation -----------------------------------------------

QList<CustomRegexExtractRule> parseCustomRegexRulesFromSettingsJson(const QString& settingsJsonText)
{
    if (settingsJsonText.trimmed().isEmpty())
        return {};
    const auto doc = jsontext::tryParse(settingsJsonText);
    if (!doc || !doc->is_object())
        return {};
    const auto rules = doc->find("customRegexRules");
    if (rules == doc->end() || !rules->is_array())
        return {};
    return normalizeCustomRegexExtractRules(*rules, false);
}

QList<CustomRegexExtractRule> normalizeCustomRegexExtractRules(const Json& items, bool strict)
{
    QList<CustomRegexRuleItem> list;
    if (items.is_array()) {
        for (const Json& item : items) {
            if (item.is_null())
                list.push_back(std::monostate{});
            else
                list.push_back(item);
        }
    }
    return normalizeCustomRegexExtractRules(list, strict);
}

QList<CustomRegexExtractRule> normalizeCustomRegexExtractRules(const QList<CustomRegexRuleItem>& items, bool strict)
{
    int missingIds = 1;
    QList<CustomRegexExtractRule> accepted;
    QSet<QString> seen;
    for (const auto& item : items) {
        if (accepted.size() >= kMaxCustomRegexRules)
            break;
        CustomRegexExtractRule rule;
        if (std::holds_alternative<std::monostate>(item))
            continue;
        if (const auto* value = std::get_if<CustomRegexExtractRule>(&item)) {
            rule = *value;
        } else {
            const Json& json = std::get<Json>(item);
            if (!json.is_object()) {
                if (strict)
                    throw Failure(FailureCode::validation, QStringLiteral("自定义正则规则格式无效"));
                continue;
            }
            rule = CustomRegexExtractRule::fromJson(json);
        }
        if (rule.id.trimmed().isEmpty())
            rule.id = QStringLiteral("regex_") + QString::number(missingIds++);
        if (rule.name.trimmed().isEmpty() && !strict)
            rule.name = QStringLiteral("自定义规则 ") + QString::number(accepted.size() + 1);
        CustomRegexExtractRule valid;
        try {
            valid = validateCustomRegexExtractRule(rule);
        } catch (const Failure&) {
            if (strict)
                throw;
            continue;
        }
        if (seen.contains(valid.id))
            continue;
        seen.insert(valid.id);
        accepted.push_back(valid);
    }
    return accepted;
}

CustomRegexExtractRule validateCustomRegexExtractRule(const CustomRegexExtractRule& rule)
{
    auto fail = [](const QString& message) { throw Failure(FailureCode::validation, message); };
    const QString id = rule.id.trimmed();
    if (id.isEmpty() || id.size() > 80)
        fail(QStringLiteral("正则规则标识无效"));
    const QString name = rule.name.trimmed();
    if (name.isEmpty() || name.size() > 60)
        fail(QStringLiteral("规则名称须为 1–60 字"));
    if (auto problem = patternProblem(rule.pattern, nullptr))
        fail(*problem);
    const QString filter = rule.sourceFilter.trimmed();
    if (filter.size() > 120)
        fail(QStringLiteral("来源应用过滤条件过长（最多 120 字）"));
    CustomRegexExtractRule out = rule;
    out.id = id;
    out.name = name;
    out.sourceFilter = filter;
    out.pattern = rule.pattern.trimmed();
    out.fixedRecordType = normalizeFixedType(rule.fixedRecordType);
    out.defaultCurrency = normalizeCurrencyCode(rule.defaultCurrency);
    out.amountGroup = normalGroup(rule.amountGroup);
    out.discountGroup = normalGroup(rule.discountGroup);
    out.merchantGroup = normalGroup(rule.merchantGroup);
    out.accountGroup = normalGroup(rule.accountGroup);
    out.toAccountGroup = normalGroup(rule.toAccountGroup);
    out.timeGroup = normalGroup(rule.timeGroup);
    out.currencyGroup = normalGroup(rule.currencyGroup);
    return out;
}

std::shared_ptr<const EcmaRegex> getOrCompileCustomRegex(const QString& pattern)
{
    return compiledCustomRegexCache().get(pattern).re;
}

qint64 customRegexCompileCount() { return compiledCustomRegexCache().compiles(); }

// ---- reading a text -----------------------------------------------------

QString truncateForCustomRegex(const QString& text)
{
    QString out = text;
    if (out.size() > kCustomRegexTextLimit) {
        qsizetype units = 0;
        int points = 0;
        while (units < out.size() && points < kCustomRegexTextLimit) {
            units += out[units].isHighSurrogate() && units + 1 < out.size() && out[units + 1].isLowSurrogate() ? 2 : 1;
            ++points;
        }
        if (units < out.size())
            out.truncate(units);
    }
    for (QChar& c : out) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(char16_t(c.unicode() - 0xFEE0));
    }
    return out;
}

bool matchesCustomRegexSourceFilter(const QString& filter, const QString& sourceApp,
                                    const std::optional<QString>& firstLine, const std::optional<QString>& packageOrApp)
{
    if (filter.trimmed().isEmpty())
        return true;
    const QString trimmedPackage = packageOrApp.value_or(QString()).trimmed();
    const QString package = trimmedPackage.toLower();
    const QString display = friendlyAutoBillAppName(packageOrApp).trimmed().toLower();
    const QString source = sourceApp.trimmed().toLower();
    QString header;
    const bool knownApp = !trimmedPackage.isEmpty() && knownPackageIds().contains(trimmedPackage);
    if (!knownApp && firstLine)
        header = firstLine->trimmed().left(40).toLower();
    const QString unknown = QStringLiteral("自动识别");
    for (const QString& token : filterTokens(filter)) {
        if (!package.isEmpty() && package.contains(token))
            return true;
        if (!display.isEmpty() && display != unknown && display.contains(token))
            return true;
        if (!source.isEmpty() && source != unknown && source.contains(token))
            return true;
        if (!header.isEmpty() && token != u"短信" && token != u"微信" && token != u"支付宝" && header.contains(token))
            return true;
    }
    return false;
}

std::optional<QString> readRegexGroup(const QRegularExpressionMatch& match, const QString& name,
                                      std::optional<int> number, bool firstGroupAllowed)
{
    const QStringList names = match.regularExpression().namedCaptureGroups();
    const bool hasNamed = names.indexOf(name) > 0;
    if (hasNamed) {
        const QString text = match.captured(name).trimmed();
        if (!text.isEmpty())
            return text;
    }
    const int groups = match.regularExpression().captureCount();
    if (number && *number > 0 && *number <= groups) {
        const QString text = match.captured(*number).trimmed();
        if (!text.isEmpty())
            return text;
    }
    if (firstGroupAllowed && !hasNamed && !number && groups >= 1) {
        const QString text = match.captured(1).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<CapturedAmount> parseCustomCapturedMoney(const QString& rawCapture)
{
    const QString capture = rawCapture.trimmed();
    if (capture.isEmpty())
        return std::nullopt;
    const bool minus = capturedMinusPattern().matchesIn(capture);
    const bool plus = capturedPlusPattern().matchesIn(capture);
    const auto number = capturedNumberPattern().match(capture);
    if (!number.hasMatch())
        return std::nullopt;
    const auto amount = tryParsePositiveMoney(number.captured(1));
    if (!amount)
        return std::nullopt;
    return CapturedAmount{*amount, minus, plus};
}

QString normalizeCapturedCurrency(const QString& capture, const QString& defaultCurrency)
{
    if (const auto named = detectExplicitPaymentCurrency(capture + QStringLiteral(" 1")))
        return *named;
    const QString letters = capture.trimmed().toUpper();
    if (threeLetterCodePattern().matchesIn(letters))
        return letters;
    return normalizeCurrencyCode(defaultCurrency);
}

qint64 extractCustomTimeMs(const QString& rawCapture, qint64 referenceTimeMs)
{
    const QString capture = rawCapture.trimmed();
    if (const auto m = compactDateTimePattern().match(capture); m.hasMatch()) {
        auto part = [&](int g) { return m.capturedStart(g) >= 0 ? m.captured(g).toInt() : 0; };
        if (const auto ms = rolledLocalDateTimeMs(part(1), part(2), part(3), part(4), part(5), part(6)))
            return *ms;
        return referenceTimeMs;
    }
    if (fullDateTimePattern().matchesIn(capture) || monthDayTimePattern().matchesIn(capture)
        || dayTimePattern().matchesIn(capture) || fullDatePattern().matchesIn(capture)
        || monthDayPattern().matchesIn(capture))
        return extractDateTimeMs(capture, referenceTimeMs);
    if (const auto m = clockOfDayPattern().match(capture); m.hasMatch()) {
        const int hour = m.captured(1).toInt();
        const int minute = m.captured(2).toInt();
        const int second = m.capturedStart(3) >= 0 ? m.captured(3).toInt() : 0;
        if (hour > 23 || minute > 59 || second > 59)
            return referenceTimeMs;
        return localZoneWallMs(localZoneDateOf(referenceTimeMs), QTime(hour, minute, second));
    }
    return referenceTimeMs;
}

CustomRegexEvaluation evaluateSingleCustomRegexRule(const CustomRegexExtractRule& rule, const QString& sourceApp,
                                                    bool enforceSourceFilter, qint64 referenceTimeMs,
                                                    const QStringList& lines,
                                                    const std::optional<QString>& packageOrApp, const QString& text,
                                                    const QString* wellFormedText)
{
    auto refuse = [](const QString& reason) { return CustomRegexEvaluation{std::nullopt, reason}; };
    const QString pattern = rule.pattern.trimmed();
    if (pattern.isEmpty())
        return refuse(kPatternEmpty);
    if (pattern.size() > 500)
        return refuse(kPatternTooLong);
    if (enforceSourceFilter || !jsontext::isBlank(packageOrApp)) {
        const std::optional<QString> firstLine = lines.isEmpty() ? std::nullopt : std::optional(lines.front());
        if (!matchesCustomRegexSourceFilter(rule.sourceFilter, sourceApp, firstLine, packageOrApp))
            return refuse(QStringLiteral("来源应用未匹配过滤条件「%1」").arg(rule.sourceFilter.trimmed()));
    }
    std::shared_ptr<const EcmaRegex> re;
    if (auto problem = patternProblem(pattern, &re))
        return refuse(*problem);

    // The first non-empty match; at most 8 empty ones are passed over.
    std::optional<QRegularExpressionMatch> found;
    int empties = 0;
    const QString subject = wellFormedText ? *wellFormedText : EcmaRegex::wellFormed(text);
    auto it = re->compiled().globalMatch(subject);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength(0) > 0) {
            found = m;
            break;
        }
        if (++empties >= 8)
            break;
    }
    if (!found)
        return refuse(kNoSampleMatch);
    const QRegularExpressionMatch& match = *found;

    const auto amountText = readRegexGroup(match, QStringLiteral("amount"), rule.amountGroup, true);
    const auto captured = amountText ? parseCustomCapturedMoney(*amountText) : std::nullopt;
    if (!captured)
        return refuse(QStringLiteral("正则已命中文本，但未提取到有效正数金额"));

    std::optional<Money> discount;
    if (const auto d = readRegexGroup(match, QStringLiteral("discount"), rule.discountGroup)) {
        if (const auto parsed = parseCustomCapturedMoney(*d))
            discount = parsed->amount;
    }
    ReconciledAmount money{captured->amount, std::nullopt};
    if (!discount) {
        if (const auto found = extractDiscount(text))
            money = reconcileGrossAndDiscount(text, captured->amount, found);
    } else {
        money = reconcileGrossAndDiscount(text, captured->amount, discount);
    }

    const auto merchantCapture = readRegexGroup(match, QStringLiteral("merchant"), rule.merchantGroup);
    const auto accountCapture = readRegexGroup(match, QStringLiteral("account"), rule.accountGroup);
    const auto toAccountCapture = readRegexGroup(match, QStringLiteral("toAccount"), rule.toAccountGroup);
    const auto timeCapture = readRegexGroup(match, QStringLiteral("time"), rule.timeGroup);
    const auto currencyCapture = readRegexGroup(match, QStringLiteral("currency"), rule.currencyGroup);

    QString currency;
    if (!jsontext::isBlank(currencyCapture))
        currency = normalizeCapturedCurrency(*currencyCapture, rule.defaultCurrency);
    else if (const auto fromAmount = detectExplicitPaymentCurrency(amountText))
        currency = *fromAmount;
    else if (const auto fromText = detectExplicitPaymentCurrency(text))
        currency = *fromText;
    else
        currency = normalizeCurrencyCode(rule.defaultCurrency);

    const AccountHints hints = extractAccountHints(text, sourceApp);
    const std::optional<QString> accountHint1 = accountCapture ? accountCapture : hints.accountHint1;

    const QString fixedType = normalizeFixedType(rule.fixedRecordType);
    ledger::RecordType direction;
    if (fixedType != u"auto")
        direction = fixedDirection(fixedType);
    else if (toAccountCapture)
        direction = ledger::RecordType::transfer;
    else
        direction = detectDirection(text, captured->minusSeen, captured->plusSeen);

    QString merchant = merchantCapture.value_or(QString()).trimmed();
    if (merchant.isEmpty())
        merchant = extractMerchant(text, lines, accountHint1, sourceApp);
    if (merchant.size() > 40)
        merchant.truncate(40);

    const qint64 timeMs =
        timeCapture ? extractCustomTimeMs(*timeCapture, referenceTimeMs) : extractDateTimeMs(text, referenceTimeMs);
    auto cardTail = extractFourDigitCardTail(accountHint1);
    if (!cardTail)
        cardTail = extractFourDigitCardTail(text);
    const bool income = direction == ledger::RecordType::income;

    ParsedPaymentNotification p;
    p.direction = direction;
    p.amount = money.amount;
    p.discount = money.discount;
    p.timeMs = timeMs;
    p.sourceApp = sourceApp;
    p.merchant = merchant;
    p.accountHint1 = accountHint1;
    p.accountHint2 = toAccountCapture ? toAccountCapture : hints.accountHint2;
    p.categoryHint = inferCategoryKeyword(merchant, text, income);
    p.rawText = text;
    p.isRefund = income && refundCue().matchesIn(text);
    p.cardTail = cardTail;
    p.sourceCurrency = currency;
    return CustomRegexEvaluation{p, std::nullopt};
}

bool canCustomRegexInspectUnlistedPackage(const QString& packageId, const QList<CustomRegexExtractRule>& rules)
{
    const QString trimmed = packageId.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString lower = trimmed.toLower();
    if (lower == kOwnAppPackageId.toLower() || lower == u"android" || lower == u"com.android.systemui"
        || lower == u"com.android.settings" || lower.contains(u"inputmethod") || lower.contains(u".launcher"))
        return false;
    if (knownPackageIds().contains(trimmed))
        return false;
    for (const auto& rule : rules) {
        if (!rule.enabled)
            continue;
        if (rule.sourceFilter.trimmed().isEmpty())
            return true;
        for (const QString& token : filterTokens(rule.sourceFilter)) {
            if (token.contains(u'.')) {
                if (lower.contains(token))
                    return true;
            } else if (token != u"微信" && token != u"支付宝") {
                return true;
            }
        }
    }
    return false;
}

std::optional<QString> checkPreCustomAntiNoiseGateReason(const QString& text, const QStringList& excludedKeywords,
                                                         AutoBillCaptureStrictness strictness)
{
    if (matchesAutoBillExcludedKeywords(text, excludedKeywords))
        return QStringLiteral("文本包含已配置的屏蔽词，后台将自动忽略");
    if (otpNoisePattern().matchesIn(text))
        return QStringLiteral("命中验证码防误抓门禁，后台将自动忽略该文本");
    const QString body = stripTrailingLoyaltyTail(text);
    const QStringList lines = paymentTextLines(body);
    if (body.isEmpty() || lines.isEmpty())
        return QStringLiteral("未包含有效账务文本");
    if (strictness == AutoBillCaptureStrictness::relaxed)
        return std::nullopt;
    if (nonLedgerTitlePattern().matchesIn(lines.front()))
        return QStringLiteral("命中非账务子模块标题门禁（当前过滤强度拦截）");
    if (unpaidOrFailedPattern().matchesIn(body))
        return QStringLiteral("命中待付款/交易失败防误抓门禁（当前过滤强度拦截）");
    const QString coupon = QStringLiteral("命中卡券/红包/营销防扰门禁（当前过滤强度拦截）");
    if (generalizedCouponOrFundPattern().matchesIn(scrubPaymentText(body)))
        return coupon;
    if (inventoryReminderPattern().matchesIn(body) || marketingOrLoanPromoPattern().matchesIn(body))
        return coupon;
    if (!repaymentCompletedPattern().matchesIn(body)
        && (periodicSummaryDigestPattern().matchesIn(body) || creditBillReminderPattern().matchesIn(body)))
        return QStringLiteral("命中周期汇总/账单提醒防扰门禁（当前过滤强度拦截）");
    return std::nullopt;
}

CustomRegexTestResult testCustomRegexRule(const CustomRegexExtractRule& rule, const QString& sampleText,
                                          const QStringList& excludedKeywords,
                                          const std::optional<QString>& packageOrApp,
                                          AutoBillCaptureStrictness strictness, qint64 nowMs)
{
    CustomRegexTestResult result;
    QString sample = sampleText;
    sample.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    sample = sample.trimmed();
    if (sample.isEmpty()) {
        result.message = QStringLiteral("请输入测试样本文本");
        result.sourceFilterMatched = true;
        return result;
    }
    const QString prepared = truncateForCustomRegex(sample);
    const QStringList lines = paymentTextLines(prepared);
    const QString sourceApp = detectSourceApp(prepared, packageOrApp);
    const std::optional<QString> firstLine = lines.isEmpty() ? std::nullopt : std::optional(lines.front());
    result.sourceFilterMatched = matchesCustomRegexSourceFilter(rule.sourceFilter, sourceApp, firstLine, packageOrApp);

    if (auto problem = patternProblem(rule.pattern, nullptr)) {
        result.message = *problem;
        return result;
    }
    if (auto reason = checkPreCustomAntiNoiseGateReason(sample, excludedKeywords, strictness)) {
        result.message = *reason;
        return result;
    }
    const QString package = packageOrApp.value_or(QString()).trimmed();
    if (strictness != AutoBillCaptureStrictness::relaxed && (package == u"com.tencent.mm" || package == u"微信")
        && !wechatOfficialChannelPattern().matchesIn(stripTrailingLoyaltyTail(sample))
        && rule.sourceFilter.trimmed().isEmpty()) {
        result.message = QStringLiteral("普通微信聊天消息默认拦截（未含官方微信支付凭证）");
        return result;
    }
    const auto evaluation = evaluateSingleCustomRegexRule(rule, sourceApp, false, nowMs, lines, packageOrApp, prepared);
    if (evaluation.parsed) {
        result.matched = true;
        result.parsed = evaluation.parsed;
        result.currency = evaluation.parsed->sourceCurrency;
    } else {
        result.message = evaluation.reason.value_or(kNoSampleMatch);
    }
    return result;
}

} // namespace zm::auto_bill
