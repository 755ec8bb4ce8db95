/*
 * Turns the editor's form into what a save sends and what the avatar shows while typing. A save
 * runs from form to draft to JSON payload, and a refused colour or key throws before a draft
 * exists. The preview takes the same two inputs but drops or repairs bad parts instead of
 * throwing. Both routes share one character test and one length limit, so a key cleaned for
 * preview also passes the strict checks made here.
 */
#include "features/bank_card/bank_card_form.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/bank_card/bank_card_rules.h"
#include "ui/icons/visual_resolution.h"

#include <algorithm>

namespace zm::bank_card {

namespace {

constexpr qsizetype kIconKeyLimit = 96;

bool isUnusableKeyChar(QChar ch) { return ch == QLatin1Char('|') || ch.isSpace() || ch.unicode() < 32; }

} // namespace

std::optional<QString> strictCardColorMeta(const std::optional<QString>& colorHex,
                                           const std::optional<QString>& iconKey)
{
    // Trimming comes first, so outer spaces neither fail the check nor count towards the limit,
    // and a blank key is treated like an absent one.
    const QString key = iconKey.value_or(QString()).trimmed();
    if (!key.isEmpty()) {
        const bool bad = key.size() > kIconKeyLimit || std::any_of(key.cbegin(), key.cend(), isUnusableKeyChar);
        if (bad)
            throw Failure(FailureCode::validation, QStringLiteral("卡片图标标识无效"));
    }
    return encodeBankCardVisualMeta(colorHex, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
}

BankCardDraft draftOf(const BankCardForm& form)
{
    BankCardDraft draft;
    draft.cardType = form.cardType;
    draft.cardName = form.name;
    draft.cardNo = form.number;
    draft.cardOwner = form.owner;
    draft.remark = form.remark;
    draft.cardColor = strictCardColorMeta(form.colorHex, form.iconKey);
    draft.cardAssetId = form.linkedAccountId;
    return draft;
}

Json bankCardSavePayload(std::optional<qint64> id, const BankCardDraft& draft)
{
    // A missing id still takes the first slot as null, so the draft's values start at index 1
    // either way: [7, ...] for an edit, [null, ...] for a new memo.
    Json payload = Json::array({id ? Json(*id) : Json()});
    for (const Json& value : draft.payload())
        payload.push_back(value);
    return payload;
}

std::optional<QString> sanitizeIconKeyForPreview(const std::optional<QString>& iconKey)
{
    if (!iconKey)
        return std::nullopt;
    QString key;
    for (QChar ch : *iconKey) {
        if (!isUnusableKeyChar(ch))
            key += ch;
    }
    key = key.trimmed();
    // Compared after cleaning, so " text: " is dropped as well.
    if (key.isEmpty() || key == QStringLiteral("text:"))
        return std::nullopt;
    if (key.size() > kIconKeyLimit)
        key.truncate(kIconKeyLimit);
    return key;
}

std::optional<QString> previewCardColorMeta(const std::optional<QString>& colorHex,
                                            const std::optional<QString>& iconKey)
{
    std::optional<QString> colour;
    if (colorHex && !colorHex->trimmed().isEmpty()) {
        try {
            // The colour is tried without the key, so that a colour the encoder refuses does not
            // cost the preview its icon.
            colour = encodeBankCardVisualMeta(colorHex, std::nullopt);
        } catch (const Failure&) {
            colour.reset();
        }
    }
    const std::optional<QString> key = sanitizeIconKeyForPreview(iconKey);
    if (!key)
        return colour;
    try {
        // Uses the result of the first call, not the raw colour; if the key is refused, the colour
        // alone remains.
        return encodeBankCardVisualMeta(colour, key);
    } catch (const Failure&) {
        return colour;
    }
}

QString filterCardNumberInput(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        // Compares with the ASCII digits because QChar::isDigit would also let through digits of
        // other scripts, such as full-width ones.
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch.isSpace() || ch == QLatin1Char('-'))
            out += ch;
    }
    return out;
}

QString bankCardLogoSubtitle(const std::optional<QString>& previewMeta, const QString& trimmedName, qint64 cardType)
{
    const icons::BankCardVisual v = icons::resolveBankCardVisual(previewMeta, trimmedName, int(cardType));
    if (v.recognized)
        return v.visual.label + QStringLiteral("（已按名称自动关联）");
    const QString& label = v.visual.label;
    if (!v.storedIconKey && (label == QStringLiteral("银行卡") || label == QStringLiteral("信用卡")))
        return QString();
    return label;
}

} // namespace zm::bank_card
