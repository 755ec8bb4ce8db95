#pragma once

// The user's own extraction rules for payment texts the built-in readers do
// not read: a pattern whose capture groups deliver the amount and,
// optionally, discount, merchant, accounts, time and currency, with a fixed
// or automatic direction and an optional source-app filter. They live in the
// capture settings document under "customRegexRules", are tried before the
// built-in readers in list order (the first that yields wins), and the rule
// editor runs one on a sample through testCustomRegexRule.
//
// The user's pattern is the one place where text from users becomes a
// pattern: it must pass inspectCustomRegexSafetyAndDialect first
// (regex_inspection.h), then compiles through core/ecma_regex in multi-line
// mode, case-sensitive, under PCRE2's match limit as Qt sets it (a pattern
// that backtracks past it simply finds no match). Compiled patterns are
// shared by one process-wide cache of 128 entries, least recently used out;
// everything else here is pure. Lengths are UTF-16 code units.

#include "core/ecma_regex.h"
#include "core/json_text.h"
#include "core/money.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/payment_amount.h"
#include "domain/auto_bill/payment_notification.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace zm::auto_bill {

// This application's own package identifier, never inspected for payments.
inline const QString kOwnAppPackageId = QStringLiteral("app.zorvelmoor");
// At most this many rules are kept.
inline constexpr int kMaxCustomRegexRules = 50;
// Custom patterns run on at most this many code points of a text.
inline constexpr int kCustomRegexTextLimit = 2000;

// One user rule; the JSON keys are the field names.
struct CustomRegexExtractRule {
    QString id; // trimmed; 1 to 80
    QString name; // trimmed; 1 to 60
    bool enabled = true;
    QString sourceFilter; // trimmed; at most 120; empty: no filter
    QString pattern; // trimmed; 1 to 500
    QString fixedRecordType = QStringLiteral("auto"); // "auto", "expense", "income" or "transfer"
    QString defaultCurrency = QStringLiteral("CNY"); // three capital letters
    // Capture group numbers, 1 to 99 when present.
    std::optional<int> amountGroup;
    std::optional<int> discountGroup;
    std::optional<int> merchantGroup;
    std::optional<int> accountGroup;
    std::optional<int> toAccountGroup;
    std::optional<int> timeGroup;
    std::optional<int> currencyGroup;

    // Reads a JSON object leniently (never fails): texts trimmed (a number
    // as its decimal text), "enabled" false only for false or 0, the record
    // type, currency and group numbers in normal form.
    static CustomRegexExtractRule fromJson(const Json& map);
    // The keys in order: id, name, enabled, sourceFilter (only when not
    // blank), pattern, fixedRecordType, defaultCurrency, then each group
    // number that is present and positive.
    Json toJson() const;

    bool operator==(const CustomRegexExtractRule&) const = default;
    // Over all fourteen fields, in order.
    friend size_t qHash(const CustomRegexExtractRule& rule, size_t seed = 0) { return hashOf(rule, seed); }

private:
    static size_t hashOf(const CustomRegexExtractRule& rule, size_t seed);
};

// An item of a rule list as handed over: nothing, a rule value, or JSON.
using CustomRegexRuleItem = std::variant<std::monostate, CustomRegexExtractRule, Json>;

// The rules of a capture settings document: the normalised (lenient) list
// under "customRegexRules"; empty for blank or broken text, a non-object or
// a non-list. Never fails.
QList<CustomRegexExtractRule> parseCustomRegexRulesFromSettingsJson(const QString& settingsJsonText);

// At most 50 validated rules in order, repeated ids dropped silently (the
// first kept). A missing id becomes "regex_<n>" (n counts the items that
// lacked one); lenient mode names a nameless rule "自定义规则 <k>" (k the
// rules accepted so far plus one) and skips items that are not rules or do
// not validate; strict mode fails on them with Failure(validation):
// "自定义正则规则格式无效" or the validation's message.
QList<CustomRegexExtractRule> normalizeCustomRegexExtractRules(const QList<CustomRegexRuleItem>& items,
                                                               bool strict = false);
// The same over the elements of a JSON array (a non-array gives nothing).
QList<CustomRegexExtractRule> normalizeCustomRegexExtractRules(const Json& items, bool strict = false);

// The rule trimmed and in normal form, or Failure(validation) with the
// first problem: id, name, pattern empty or too long, the inspection's
// message, "正则表达式语法无效：…", a pattern matching the empty text, or a
// source filter over 120.
CustomRegexExtractRule validateCustomRegexExtractRule(const CustomRegexExtractRule& rule);

// A pattern PCRE2 refused; `description` is the engine's own wording.
struct CustomRegexSyntaxError {
    QString description;
};

// The compiled form of a user pattern from the process-wide cache (128
// entries, least recently used out; safe across threads). Throws
// CustomRegexSyntaxError and caches nothing for a pattern that does not
// compile. Callers inspect the pattern first.
std::shared_ptr<const EcmaRegex> getOrCompileCustomRegex(const QString& pattern);
// How many patterns the cache has compiled in this process.
qint64 customRegexCompileCount();

// The text custom rules see: cut to its first 2000 code points when longer,
// full-width digits folded to ASCII digits.
QString truncateForCustomRegex(const QString& text);

// Whether a rule's source filter admits the capture: an empty filter
// always; else some token (split at commas, bars, semicolons and white
// space) is held by the package, the package's display name, the source
// app, or (not for 短信, 微信, 支付宝) the first line of a sender not known
// by package.
bool matchesCustomRegexSourceFilter(const QString& filter, const QString& sourceApp,
                                    const std::optional<QString>& firstLine,
                                    const std::optional<QString>& packageOrApp);

// The payment one rule reads from a prepared text, or the reason it gives
// none (exactly one of the two is set). A loop over rules may pass
// `wellFormedText`, the text as EcmaRegex::wellFormed gives it, once.
struct CustomRegexEvaluation {
    std::optional<ParsedPaymentNotification> parsed;
    std::optional<QString> reason;
};
CustomRegexEvaluation evaluateSingleCustomRegexRule(const CustomRegexExtractRule& rule, const QString& sourceApp,
                                                    bool enforceSourceFilter, qint64 referenceTimeMs,
                                                    const QStringList& lines,
                                                    const std::optional<QString>& packageOrApp, const QString& text,
                                                    const QString* wellFormedText = nullptr);

// The trimmed text of the group named `name` when the pattern has one and it
// took part, else of group `number` (1 to the group count), else with
// `firstGroupAllowed` and neither name nor number, group 1; none when
// empty.
std::optional<QString> readRegexGroup(const QRegularExpressionMatch& match, const QString& name,
                                      std::optional<int> number, bool firstGroupAllowed = false);

// A captured amount: its positive CNY value with the "-" or "+" next to it,
// or none.
std::optional<CapturedAmount> parseCustomCapturedMoney(const QString& capture);

// The currency code of a capture: what it names explicitly, else three
// Latin letters upper-cased, else `defaultCurrency` in normal form.
QString normalizeCapturedCurrency(const QString& capture, const QString& defaultCurrency);

// Epoch ms of a captured time (local): twelve or fourteen digits (parts
// rolled over as the calendar does), a date with or without a clock time
// that the built-in reader recognises (extractDateTimeMs: a date alone is
// that day at 12:00), or "H:MM[:SS]" on the reference's day; else the
// reference.
qint64 extractCustomTimeMs(const QString& capture, qint64 referenceTimeMs);

// Whether custom rules may read a capture from a package capture does not
// monitor: never for a blank, system, launcher, input method, known or our
// own package; yes when an enabled rule has no filter, a package token
// (holding a dot) the package holds, or a name token other than 微信 and
// 支付宝.
bool canCustomRegexInspectUnlistedPackage(const QString& packageId, const QList<CustomRegexExtractRule>& rules);

// What the rule editor shows after a test run.
struct CustomRegexTestResult {
    bool matched = false;
    std::optional<ParsedPaymentNotification> parsed;
    QString message; // the reason when not matched
    bool sourceFilterMatched = false;
    std::optional<QString> currency; // the parsed payment's currency
};

// Runs one rule on a sample as the capture would, at `nowMs`, with the
// gates that run before custom rules; every refusal has its message.
CustomRegexTestResult testCustomRegexRule(const CustomRegexExtractRule& rule, const QString& sampleText,
                                          const QStringList& excludedKeywords,
                                          const std::optional<QString>& packageOrApp,
                                          AutoBillCaptureStrictness strictness, qint64 nowMs);

// The reason the gates before custom rules refuse a text, or none.
std::optional<QString> checkPreCustomAntiNoiseGateReason(const QString& text, const QStringList& excludedKeywords,
                                                         AutoBillCaptureStrictness strictness);

} // namespace zm::auto_bill
