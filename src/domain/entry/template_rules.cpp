/*
 * Validates and normalises the data of record templates, and turns a stored template into editor
 * values. TemplateExtra wraps the side column as an ordered JSON object: its getters read an
 * unusable member as absent, while the setters for name and currency refuse bad input, and keys it
 * does not know survive a parse and encode round. resolveTemplatePrefill brings the pieces
 * together, taking the parsed side column, the tag list and the category type and checking them
 * against the lookups it is given, with -1 standing for no account.
 */
#include "domain/entry/template_rules.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "core/json_text.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/record_types.h"

#include <QRegularExpression>

namespace zm::entry {

using Json = nlohmann::ordered_json;

namespace {

const QRegularExpression& currencyPattern()
{
    // Compiled once on the first call. The \z matters because $ would also match before a final
    // line break, so "CNY\n" would pass.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{3,8}\\z"));
    return pattern;
}

bool isOneOrTrue(const Json& obj, const char* key)
{
    // Numbers are compared as doubles, so 1 and 1.0 both count while 2 does not; the string "1"
    // and a missing key give false.
    auto it = obj.find(key);
    if (it == obj.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() == 1.0;
    return false;
}

void appendDistinct(QStringList& list, const QString& raw)
{
    const QString id = raw.trimmed();
    if (!id.isEmpty() && !list.contains(id))
        list << id;
}

} // namespace

bool isSupportedTemplateType(int code)
{
    const ledger::RecordType type = ledger::recordTypeOf(code);
    return type == ledger::RecordType::expense || type == ledger::RecordType::income
        || type == ledger::RecordType::transfer || type == ledger::RecordType::reimbursableExpense
        || type == ledger::RecordType::advanceIncome || type == ledger::RecordType::advanceExpense;
}

// Throws for a type outside isSupportedTemplateType, so a caller that must not fail has to ask
// that function first, as resolveTemplatePrefill does.
std::optional<int> templateCategoryTypeFor(int code)
{
    switch (ledger::recordTypeOf(code)) {
    case ledger::RecordType::expense:
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::advanceExpense: return 0;
    case ledger::RecordType::income:
    case ledger::RecordType::advanceIncome: return 1;
    case ledger::RecordType::transfer: return std::nullopt;
    default: throwValidation(QStringLiteral("不支持的模板账单类型 ") + QString::number(code));
    }
}

QString templateTypeLabel(int type)
{
    const QString label = ledger::recordTypeLabel(ledger::recordTypeOf(type));
    if (!label.isEmpty())
        return label;
    return QStringLiteral("类型") + QString::number(type);
}

// ---- TemplateExtra --------------------------------------------------------

TemplateExtra TemplateExtra::parse(const std::optional<QString>& text)
{
    TemplateExtra extra;
    if (jsontext::isBlank(text))
        return extra;
    auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        throw Failure(FailureCode::corruptData, QStringLiteral("模板附加信息格式损坏"));
    extra.m_json = std::move(*decoded);
    return extra;
}

std::optional<QString> TemplateExtra::encode() const
{
    if (m_json.empty())
        return std::nullopt;
    return jsontext::dump(m_json);
}

std::optional<QString> TemplateExtra::name() const
{
    // A member of another type reads as none but is left in the object, so encode still writes it
    // back.
    auto it = m_json.find("name");
    if (it == m_json.end() || !it->is_string())
        return std::nullopt;
    const QString name = jsontext::stringOf(*it).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void TemplateExtra::setName(const std::optional<QString>& name)
{
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        m_json.erase("name");
        return;
    }
    // The size counts UTF-16 units, so an emoji outside the basic plane takes two of the 50.
    // Testing before the write leaves the old name in place when this throws.
    if (trimmed.size() > 50)
        throwValidation(QStringLiteral("模板名称不能超过 50 字"));
    m_json["name"] = trimmed.toStdString();
}

std::optional<QString> TemplateExtra::sourceCurrency() const
{
    auto it = m_json.find("sc");
    if (it == m_json.end() || !it->is_string())
        return std::nullopt;
    // A stored "usd " is read as "USD", whereas a code such as "US" is treated as absent instead
    // of failing, unlike in the setter.
    const QString code = jsontext::stringOf(*it).trimmed().toUpper();
    if (!currencyPattern().match(code).hasMatch())
        return std::nullopt;
    return code;
}

void TemplateExtra::setSourceCurrency(const std::optional<QString>& code)
{
    const QString normalised = code.value_or(QString()).trimmed().toUpper();
    if (normalised.isEmpty()) {
        m_json.erase("sc");
        return;
    }
    if (!currencyPattern().match(normalised).hasMatch())
        throwValidation(QStringLiteral("币种代码无效"));
    m_json["sc"] = normalised.toStdString();
}

bool TemplateExtra::unboundAsset() const { return isOneOrTrue(m_json, "unbound_asset"); }

void TemplateExtra::setUnboundAsset(bool unbound)
{
    if (unbound)
        m_json["unbound_asset"] = 1;
    else
        m_json.erase("unbound_asset");
}

bool TemplateExtra::feeFromTarget() const { return isOneOrTrue(m_json, "fee_from"); }

// Writing false stores 0 and so keeps the object non-empty, which makes encode return text;
// clearFeeFromTarget is the way to leave no trace of the key.
void TemplateExtra::setFeeFromTarget(bool fromTarget) { m_json["fee_from"] = fromTarget ? 1 : 0; }

void TemplateExtra::clearFeeFromTarget() { m_json.erase("fee_from"); }

// ---- tags ---------------------------------------------------------------

QStringList parseTemplateTagsCsv(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const QString trimmed = text->trimmed();
    QStringList ids;
    // Text in brackets that does not parse as an array falls through to the comma split.
    // Non-string elements are kept as their JSON text, so ["a", 7, null, "a"] gives "a" and "7".
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        const auto decoded = jsontext::tryParse(trimmed);
        if (decoded && decoded->is_array()) {
            for (const auto& element : *decoded) {
                if (element.is_null())
                    continue;
                appendDistinct(ids, element.is_string() ? jsontext::stringOf(element) : jsontext::dump(element));
            }
            return ids;
        }
    }
    for (const auto& piece : trimmed.split(u','))
        appendDistinct(ids, piece);
    return ids;
}

std::optional<QString> encodeTemplateTagsCsv(const QStringList& ids)
{
    QStringList kept;
    for (const auto& id : ids) {
        // The comma is the separator of the stored text, so an id cannot hold one: {"1,2", " 2"}
        // is written as "1,2".
        for (const auto& piece : id.split(u','))
            appendDistinct(kept, piece);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(u',');
}

// ---- amounts ------------------------------------------------------------

Money parseTemplateMoneyText(const QString& text)
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return Money::zero();
    if (value.endsWith(u'.'))
        value.chop(1);
    // A lone "." has become empty by now and is refused here; blank text returned zero earlier.
    // "12." goes on as "12" and ".5" as "0.5".
    if (value.isEmpty() || value == QLatin1String("-"))
        throwValidation(QStringLiteral("请输入有效金额"));
    if (value.startsWith(u'.'))
        value.prepend(u'0');
    const Money money = Money::parse(value, QStringLiteral("CNY"));
    if (money.units().sign() < 0)
        throwValidation(QStringLiteral("金额不能为负数"));
    if (money.units() > kMaxTemplateAmountMinor)
        throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    return money;
}

QString TemplatePrefill::amountText() const
{
    return amountMinor.sign() <= 0 ? QString() : minorDecimalText(amountMinor);
}

QString TemplatePrefill::feeText() const { return feeMinor.sign() <= 0 ? QString() : minorDecimalText(feeMinor); }

// ---- prefill ------------------------------------------------------------

TemplatePrefill resolveTemplatePrefill(const QHash<qint64, TemplateAssetRef>& accounts, bool bookExists,
                                       const QHash<qint64, TemplateCategoryRef>& categories,
                                       const TemplateSnapshot& snapshot, const QSet<QString>& liveTagIds)
{
    const TemplateExtra extra = TemplateExtra::parse(snapshot.exi);
    const bool transfer = ledger::recordTypeOf(snapshot.type) == ledger::RecordType::transfer;

    TemplatePrefill p;
    p.name = extra.name();
    p.type = snapshot.type;
    p.bookId = snapshot.bookId;
    p.bookExists = bookExists;
    p.amountMinor = snapshot.moneyMinor;

    if (!bookExists)
        p.warnings << QStringLiteral("模板关联的账本已不存在");

    if (!transfer && snapshot.recordCatId && *snapshot.recordCatId != -1) {
        const auto it = categories.constFind(*snapshot.recordCatId);
        bool usable = it != categories.constEnd() && !it->isHide && it->accountBookId == snapshot.bookId;
        // templateCategoryTypeFor throws for an unsupported type, so the type comparison is made
        // for supported ones alone. A reimbursable expense, for instance, needs a category of type
        // 0.
        if (usable && isSupportedTemplateType(snapshot.type))
            usable = templateCategoryTypeFor(snapshot.type) == it->type;
        if (usable) {
            p.categoryId = it->id;
            p.topCategoryId = it->parentCatId == -1 ? it->id : it->parentCatId;
        } else {
            p.warnings << QStringLiteral("原分类已删除或不可用，请重新选择分类");
        }
    }

    // Returns the id when the account can still be used, else -1 with a warning; an id of -1 was
    // not set in the template and passes silently. The label names the side of the transfer in the
    // warning text.
    auto resolveAccount = [&](qint64 id, const QString& label) -> qint64 {
        if (id == -1)
            return -1;
        const auto it = accounts.constFind(id);
        if (it == accounts.constEnd()) {
            p.warnings << QStringLiteral("原") + label + QStringLiteral("已删除，已回退为未选账户");
            return -1;
        }
        if (it->type == ledger::kLoanAccountType || it->status == ledger::kAccountSettled) {
            p.warnings << QStringLiteral("原") + label + QStringLiteral("已结清或不可用，已回退为未选账户");
            return -1;
        }
        return id;
    };
    if (transfer) {
        p.fromAssetId = resolveAccount(snapshot.assetId, QStringLiteral("转出账户"));
        p.toAssetId = resolveAccount(snapshot.assetId2, QStringLiteral("转入账户"));
        // Two unset accounts are both -1 and must not count as the same account. On a real match
        // the paying side is kept.
        if (p.fromAssetId != -1 && p.fromAssetId == p.toAssetId) {
            p.toAssetId = -1;
            p.warnings << QStringLiteral("转出与转入账户相同，请重新选择转入账户");
        }
    } else {
        p.assetId = resolveAccount(snapshot.assetId, QStringLiteral("账户"));
    }

    if (extra.unboundAsset() && p.warnings.isEmpty())
        p.warnings << QStringLiteral("原账户已删除，已回退为未选账户");

    for (const auto& id : parseTemplateTagsCsv(snapshot.tags)) {
        if (liveTagIds.contains(id))
            p.tagIds << id;
    }

    p.remark = snapshot.remark.value_or(QString()).trimmed();
    // Fee, fee bearer, budget flags and source currency depend on the kind: values stored for the
    // other kind are replaced by neutral ones, so stale columns do not reach the editor.
    p.feeMinor = transfer ? snapshot.feeMinor : BigInt(0);
    p.feeFromTarget = transfer && extra.feeFromTarget();
    p.excludeBudget = !transfer && snapshot.excludeBudget;
    p.excludeExIn = !transfer && snapshot.excludeExIn;
    if (!transfer)
        p.sourceCurrency = extra.sourceCurrency();
    return p;
}

QString normalizeRemarkContent(const QString& text, bool allowEmpty)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (allowEmpty)
            return QString();
        throwValidation(QStringLiteral("备注内容不能为空"));
    }
    // Length is tested after trimming, in UTF-16 units, so outer blanks do not count.
    if (trimmed.size() > 200)
        throwValidation(QStringLiteral("常用备注不能超过 200 字"));
    return trimmed;
}

} // namespace zm::entry
