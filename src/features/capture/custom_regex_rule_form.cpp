#include "features/capture/custom_regex_rule_form.h"

#include "features/capture/auto_bill_cards.h"
#include "features/capture/rule_editor_form.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <array>

namespace zm::capture {

namespace {

const std::array<CustomRegexStarterTemplate, 3>& templates()
{
    static const std::array<CustomRegexStarterTemplate, 3> list{{
        {QStringLiteral("地方银行消费短信"), QStringLiteral("地方银行消费短信"), QStringLiteral("短信"),
         QStringLiteral("expense"),
         QStringLiteral(
             R"(账户(?<account>\d{4})于(?<time>\d{1,2}月\d{1,2}日\d{1,2}:\d{2})在(?<merchant>[^，,。]+)(?:消费|支出)(?:人民币)?(?<amount>\d+(?:\.\d{1,2})?)元)"),
         QStringLiteral("【村镇银行】您的账户8821于12月04日12:30在老乡鸡快餐店消费人民币26.50元，余额1200.00元。")},
        {QStringLiteral("园区餐卡扣款"), QStringLiteral("园区餐卡扣款通知"), QString(), QStringLiteral("expense"),
         QStringLiteral(
             R"((?:商户|档口)[：:\s]*(?<merchant>[^\n，,]+)[\s\S]{0,60}?(?:消费金额|订单金额)[：:\s]*[¥￥]?(?<amount>\d+(?:\.\d{1,2})?)(?:[\s\S]{0,40}?(?:餐补优惠|补贴|优惠)[：:\s]*[¥￥]?(?<discount>\d+(?:\.\d{1,2})?))?)"),
         QStringLiteral("智慧餐卡通知：档口：二楼川湘小炒，消费金额：¥20.00，餐补优惠：¥5.00")},
        {QStringLiteral("跨行转账短信"), QStringLiteral("跨行转账动账短信"), QStringLiteral("短信"),
         QStringLiteral("transfer"),
         QStringLiteral(
             R"(尾号(?<account>\d{4})向(?<toAccount>[^\n，,0-9]*\d{4}|余额宝|零钱通)转出(?<amount>\d+(?:\.\d{1,2})?)元)"),
         QStringLiteral("【城商银行】您尾号6612向招行储蓄卡3309转出2000.00元，交易成功。")},
    }};
    return list;
}

QString groupText(const std::optional<int>& group) { return group ? QString::number(*group) : QString(); }

QString keyPart(const std::optional<int>& group) { return group ? QString::number(*group) : QString(); }

} // namespace

std::span<const CustomRegexStarterTemplate> customRegexStarterTemplates() { return templates(); }

QString customRegexTypeLabel(const QString& fixedRecordType)
{
    if (fixedRecordType == QLatin1String("expense"))
        return QStringLiteral("支出");
    if (fixedRecordType == QLatin1String("income"))
        return QStringLiteral("收入");
    if (fixedRecordType == QLatin1String("transfer"))
        return QStringLiteral("转账");
    return QStringLiteral("自动判定");
}

CustomRegexRuleForm CustomRegexRuleForm::of(const auto_bill::CustomRegexExtractRule& rule)
{
    CustomRegexRuleForm f;
    f.editedId = rule.id;
    f.enabled = rule.enabled;
    f.name = rule.name;
    f.sourceFilter = rule.sourceFilter;
    f.pattern = rule.pattern;
    f.recordType = rule.fixedRecordType;
    f.currency = rule.defaultCurrency;
    f.amountGroup = groupText(rule.amountGroup);
    f.discountGroup = groupText(rule.discountGroup);
    f.merchantGroup = groupText(rule.merchantGroup);
    f.accountGroup = groupText(rule.accountGroup);
    f.toAccountGroup = groupText(rule.toAccountGroup);
    f.timeGroup = groupText(rule.timeGroup);
    f.currencyGroup = groupText(rule.currencyGroup);
    return f;
}

CustomRegexRuleForm CustomRegexRuleForm::fromTemplate(const CustomRegexStarterTemplate& t)
{
    CustomRegexRuleForm f;
    f.applyTemplate(t);
    return f;
}

void CustomRegexRuleForm::applyTemplate(const CustomRegexStarterTemplate& t)
{
    name = t.name;
    sourceFilter = t.sourceFilter;
    recordType = t.recordType;
    pattern = t.pattern;
    sampleSource.clear();
    sampleText = t.sample;
}

bool CustomRegexRuleForm::hasGroups() const
{
    for (const QString* g :
         {&amountGroup, &discountGroup, &merchantGroup, &accountGroup, &toAccountGroup, &timeGroup, &currencyGroup}) {
        if (groupNumberOf(*g))
            return true;
    }
    return false;
}

std::optional<int> groupNumberOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 99)
        return std::nullopt;
    return n;
}

auto_bill::CustomRegexExtractRule draftRuleOf(const CustomRegexRuleForm& form, const std::optional<QString>& id,
                                              int counter, qint64 nowUs)
{
    auto_bill::CustomRegexExtractRule r;
    r.id = id ? *id : QStringLiteral("regex_%1_%2").arg(nowUs).arg(counter);
    r.name = form.name.trimmed();
    r.enabled = form.enabled;
    r.sourceFilter = form.sourceFilter.trimmed();
    r.pattern = form.pattern.trimmed();
    r.fixedRecordType = form.recordType;
    const QString currency = form.currency.trimmed().toUpper();
    r.defaultCurrency = currency.isEmpty() ? QStringLiteral("CNY") : currency;
    r.amountGroup = groupNumberOf(form.amountGroup);
    r.discountGroup = groupNumberOf(form.discountGroup);
    r.merchantGroup = groupNumberOf(form.merchantGroup);
    r.accountGroup = groupNumberOf(form.accountGroup);
    r.toAccountGroup = groupNumberOf(form.toAccountGroup);
    r.timeGroup = groupNumberOf(form.timeGroup);
    r.currencyGroup = groupNumberOf(form.currencyGroup);
    return r;
}

std::variant<QList<auto_bill::CustomRegexExtractRule>, QString>
listWithSavedRule(const QList<auto_bill::CustomRegexExtractRule>& shown, const auto_bill::CustomRegexExtractRule& rule)
{
    QList<auto_bill::CustomRegexExtractRule> out = shown;
    for (auto_bill::CustomRegexExtractRule& r : out) {
        if (r.id == rule.id) {
            r = rule;
            return out;
        }
    }
    if (out.size() >= auto_bill::kMaxCustomRegexRules)
        return QStringLiteral("自定义正则提取规则最多可添加 50 条");
    out.append(rule);
    return out;
}

QList<auto_bill::CustomRegexExtractRule> listWithToggledRule(QList<auto_bill::CustomRegexExtractRule> rules,
                                                             const QString& id, bool enabled)
{
    for (auto_bill::CustomRegexExtractRule& r : rules) {
        if (r.id == id)
            r.enabled = enabled;
    }
    return rules;
}

QList<auto_bill::CustomRegexExtractRule> listWithoutRule(QList<auto_bill::CustomRegexExtractRule> rules,
                                                         const QString& id)
{
    rules.removeIf([&](const auto_bill::CustomRegexExtractRule& r) { return r.id == id; });
    return rules;
}

nlohmann::ordered_json customRegexSavePayload(int counter, const QList<auto_bill::CustomRegexExtractRule>& rules)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto_bill::CustomRegexExtractRule& r : rules)
        list.push_back(r.toJson());
    return nlohmann::ordered_json::array({"save-custom-regex", counter, std::move(list)});
}

QString sandboxCacheKey(const auto_bill::CustomRegexExtractRule& draft, const SandboxSettings& settings,
                        const QString& sampleSource, const QString& sampleText)
{
    const QStringList parts{draft.sourceFilter,
                            draft.pattern,
                            draft.fixedRecordType,
                            draft.defaultCurrency,
                            keyPart(draft.amountGroup),
                            keyPart(draft.discountGroup),
                            keyPart(draft.merchantGroup),
                            keyPart(draft.accountGroup),
                            keyPart(draft.toAccountGroup),
                            keyPart(draft.timeGroup),
                            keyPart(draft.currencyGroup),
                            auto_bill::wireKey(settings.strictness),
                            settings.excludedKeywords.join(QChar(0x0001)),
                            sampleSource.trimmed(),
                            sampleText};
    return parts.join(QChar(0x0000));
}

SandboxBox sandboxBoxOf(const auto_bill::CustomRegexTestResult& result)
{
    SandboxBox box;
    if (!result.matched || !result.parsed) {
        box.lines << (result.message.trimmed().isEmpty() ? QStringLiteral("未匹配样本文本") : result.message);
        return box;
    }
    const auto_bill::ParsedPaymentNotification& p = *result.parsed;
    const QString symbol =
        currencySymbolForDraftCode(result.currency.value_or(p.sourceCurrency.value_or(QStringLiteral("CNY"))));
    const QString discount =
        p.discount && !p.discount->isZero() ? symbol + p.discount->decimal() : QStringLiteral("无");
    const bool transfer = p.direction == ledger::RecordType::transfer;
    const auto text = [](const std::optional<QString>& v, const QString& none) {
        return v && !v->trimmed().isEmpty() ? *v : none;
    };
    const QString account = transfer ? text(p.accountHint1, QStringLiteral("待选转出")) + QStringLiteral(" → ")
            + text(p.accountHint2, QStringLiteral("待选转入"))
                                     : text(p.accountHint1, QStringLiteral("待匹配账户"));
    box.matched = true;
    box.lines << QStringLiteral("试跑匹配成功")
              << QStringLiteral("类型：%1 · 金额：%2%3 · 优惠：%4")
                     .arg(ruleTypeName(int(p.direction)), symbol, p.amount.decimal(), discount)
              << QStringLiteral("商户：%1 · 账户：%2")
                     .arg(p.merchant.trimmed().isEmpty() ? QStringLiteral("未提取") : p.merchant, account)
              << QStringLiteral("时间：") + ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(p.timeMs));
    if (!result.sourceFilterMatched) {
        box.sourceWarning = true;
        box.lines << QStringLiteral("提示：当前样本或模拟来源未命中来源过滤条件，后台仅在来源匹配时采集");
    }
    return box;
}

} // namespace zm::capture
