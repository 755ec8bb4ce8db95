// The custom pattern rules' list and editor, and the editor's sandbox, as
// pure rules: the three starter templates, the editor's form and the rule it
// stands for (draftRuleOf), the list a save stores, the payload of a list
// write, and the sandbox's cache key and result box.
#pragma once

#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <variant>

namespace zm::capture {

struct CustomRegexStarterTemplate {
    QString label;
    QString name;
    QString sourceFilter;
    QString recordType;
    QString pattern;
    QString sample;
};
// The three templates in their order: 地方银行消费短信, 园区餐卡扣款,
// 跨行转账短信.
std::span<const CustomRegexStarterTemplate> customRegexStarterTemplates();

// The badge of a rule's record type: "支出", "收入", "转账", "自动判定" for
// anything else.
QString customRegexTypeLabel(const QString& fixedRecordType);

// The editor's fields as typed (group numbers and currency as texts).
struct CustomRegexRuleForm {
    std::optional<QString> editedId; // none for a new rule
    bool enabled = true;
    QString name;
    QString sourceFilter;
    QString pattern;
    QString recordType = QStringLiteral("auto");
    QString currency = QStringLiteral("CNY");
    QString amountGroup;
    QString discountGroup;
    QString merchantGroup;
    QString accountGroup;
    QString toAccountGroup;
    QString timeGroup;
    QString currencyGroup;
    // The sandbox's fields.
    QString sampleSource;
    QString sampleText;

    // The form of a stored rule (group fields empty where none).
    static CustomRegexRuleForm of(const auto_bill::CustomRegexExtractRule& rule);
    // A new rule filled from a template (its sample in the sandbox).
    static CustomRegexRuleForm fromTemplate(const CustomRegexStarterTemplate& t);
    // Name, filter, type, pattern and sample from the template, the
    // simulated source cleared; id, switch, currency and groups kept.
    void applyTemplate(const CustomRegexStarterTemplate& t);
    // Whether a group number is set (the group section opens expanded).
    bool hasGroups() const;
};

// A group field's number: its trimmed text as an integer 1 to 99, else none.
std::optional<int> groupNumberOf(const QString& text);

// The rule the form stands for: the edited id, or "regex_" + `nowUs` + "_" +
// `counter` for a new rule; name, filter and pattern trimmed; the currency
// trimmed and upper-cased ("CNY" when empty); the group numbers by
// groupNumberOf. Not validated.
auto_bill::CustomRegexExtractRule draftRuleOf(const CustomRegexRuleForm& form, const std::optional<QString>& id,
                                              int counter, qint64 nowUs);

// The list an editor save stores: `shown` with the rule of the same id
// replaced in place, else `rule` appended; the message "自定义正则提取规则最多可添加
// 50 条" when it would be the 51st.
std::variant<QList<auto_bill::CustomRegexExtractRule>, QString>
listWithSavedRule(const QList<auto_bill::CustomRegexExtractRule>& shown, const auto_bill::CustomRegexExtractRule& rule);
// `rules` with the rule of `id` switched on or off (nothing else changed).
QList<auto_bill::CustomRegexExtractRule> listWithToggledRule(QList<auto_bill::CustomRegexExtractRule> rules,
                                                             const QString& id, bool enabled);
// `rules` without any rule of `id`.
QList<auto_bill::CustomRegexExtractRule> listWithoutRule(QList<auto_bill::CustomRegexExtractRule> rules,
                                                         const QString& id);

// ["save-custom-regex", n, the rules' toJson objects in order].
nlohmann::ordered_json customRegexSavePayload(int counter, const QList<auto_bill::CustomRegexExtractRule>& rules);

// The capture settings the sandbox tests under ("strict" and none while
// they load).
struct SandboxSettings {
    auto_bill::AutoBillCaptureStrictness strictness = auto_bill::AutoBillCaptureStrictness::strict;
    QStringList excludedKeywords;
};

// The sandbox's cache key: the draft's source filter, pattern, record type,
// default currency, the seven group numbers (amount, discount, merchant,
// account, receiving account, time, currency; empty for none), the
// strictness's wire name, the excluded keywords joined by U+0001, the
// trimmed simulated source and the sample as typed, joined by U+0000. The
// id, name and switch are not part of it.
QString sandboxCacheKey(const auto_bill::CustomRegexExtractRule& draft, const SandboxSettings& settings,
                        const QString& sampleSource, const QString& sampleText);

// The result box: a match's four lines (and the source warning as a fifth
// when the filter did not accept the source), or the reason of no match.
struct SandboxBox {
    bool matched = false;
    QStringList lines;
    bool sourceWarning = false;
    bool operator==(const SandboxBox&) const = default;
};
// The time line reads the parsed time in local time ("2025-12-04 12:30").
SandboxBox sandboxBoxOf(const auto_bill::CustomRegexTestResult& result);

} // namespace zm::capture
