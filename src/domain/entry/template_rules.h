#pragma once

// Pure rules of record templates and frequent remarks: supported types and
// labels, the template side column (`exi`) and tag list (`tags`), the amount
// typed on the template editor, and how a template prefills the record editor.

#include "core/money.h"
#include "domain/ledger/amount_limit.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::entry {

// The largest template amount, fee and converted amount (88888888888.00).
inline constexpr qint64 kMaxTemplateAmountMinor = ledger::kMaxStrictBillAmountMinor;

// Types 0, 1, 2, 3, 9 and 16.
bool isSupportedTemplateType(int type);
// The category type a template type needs (0 expense, 1 income), none for a
// transfer. Throws Failure(validation, "不支持的模板账单类型 <n>") otherwise.
std::optional<int> templateCategoryTypeFor(int type);
// The Chinese label of a record type; "类型<n>" for an unknown code.
QString templateTypeLabel(int type);

// The `exi` column of a template. Keeps every key of the object.
class TemplateExtra {
public:
    TemplateExtra() : m_json(nlohmann::ordered_json::object()) {}

    // Blank text gives an empty wrapper; text that is not a JSON object throws
    // Failure(corruptData, "模板附加信息格式损坏").
    static TemplateExtra parse(const std::optional<QString>& text);
    // The JSON text of the whole object, or none for an empty one.
    std::optional<QString> encode() const;
    const nlohmann::ordered_json& json() const { return m_json; }

    // "name": a non-blank string, trimmed.
    std::optional<QString> name() const;
    // Trimmed; empty removes the key; over 50 UTF-16 units throws
    // Failure(validation, "模板名称不能超过 50 字").
    void setName(const std::optional<QString>& name);
    // "sc": trimmed, upper-cased, kept only when it matches ^[A-Z]{3,8}$.
    std::optional<QString> sourceCurrency() const;
    // Trimmed and upper-cased; empty removes the key; an invalid code throws
    // Failure(validation, "币种代码无效").
    void setSourceCurrency(const std::optional<QString>& code);
    // "unbound_asset": 1 or JSON true.
    bool unboundAsset() const;
    // true writes 1, false removes the key.
    void setUnboundAsset(bool unbound);
    // "fee_from": 1 or JSON true means the receiving account bears the fee.
    bool feeFromTarget() const;
    // Writes 1 or 0.
    void setFeeFromTarget(bool fromTarget);
    // Removes "fee_from" (templates that are not transfers carry none).
    void clearFeeFromTarget();

private:
    nlohmann::ordered_json m_json;
};

// Tag ids of a template's `tags` value: a JSON array text ("[...]") gives its
// non-null elements as text, anything else is split at ","; trimmed, empty
// and repeated ids dropped, order kept.
QStringList parseTemplateTagsCsv(const std::optional<QString>& text);
// Ids trimmed (an id holding "," is split into its pieces), empty and repeated
// ones dropped, joined with ","; none when nothing is left.
std::optional<QString> encodeTemplateTagsCsv(const QStringList& ids);

// A CNY amount typed on the template editor ('12.' and '.5' accepted, empty
// gives 0). Throws Failure(validation) "请输入有效金额", "请输入十进制金额",
// "金额不能为负数", "金额不能超过 88888888888.00", or scaleMismatch for more
// than two significant decimals.
Money parseTemplateMoneyText(const QString& text);

// The template row fields that prefill resolution reads.
struct TemplateSnapshot {
    int type = 0;
    BigInt moneyMinor;
    BigInt feeMinor;
    qint64 bookId = 0;
    std::optional<qint64> recordCatId;
    qint64 assetId = -1;
    qint64 assetId2 = -1;
    std::optional<QString> remark;
    bool excludeBudget = false;
    bool excludeExIn = false;
    std::optional<QString> tags;
    std::optional<QString> exi;
};

struct TemplateCategoryRef {
    qint64 id = 0;
    int type = 0; // 0 expense, 1 income
    qint64 accountBookId = 0;
    qint64 parentCatId = -1;
    bool isHide = false;
};

struct TemplateAssetRef {
    qint64 id = 0;
    int type = 0; // 4 is a loan account
    int status = 0; // 0 active, 1 hidden, 2 settled
};

// What a template puts into the record editor.
struct TemplatePrefill {
    std::optional<QString> name;
    int type = 0;
    qint64 bookId = 0;
    bool bookExists = true;
    BigInt amountMinor;
    BigInt feeMinor;
    bool feeFromTarget = false;
    std::optional<qint64> categoryId;
    std::optional<qint64> topCategoryId;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    QString remark;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tagIds;
    std::optional<QString> sourceCurrency;
    QStringList warnings;

    // "" when the amount is 0 or less, else its two-decimal text ("12.34").
    QString amountText() const;
    QString feeText() const;
};

// The prefill of a template, degraded where a book, category, account or tag
// has gone, with one warning per loss. Throws only the side column's
// corruptData failure.
TemplatePrefill resolveTemplatePrefill(const QHash<qint64, TemplateAssetRef>& accounts, bool bookExists,
                                       const QHash<qint64, TemplateCategoryRef>& categories,
                                       const TemplateSnapshot& snapshot, const QSet<QString>& liveTagIds);

// The trimmed remark. Throws Failure(validation) "常用备注不能超过 200 字" for
// more than 200 UTF-16 units and "备注内容不能为空" for an empty remark unless
// `allowEmpty`.
QString normalizeRemarkContent(const QString& text, bool allowEmpty = false);

} // namespace zm::entry
