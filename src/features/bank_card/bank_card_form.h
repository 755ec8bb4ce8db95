// The bank-card editor's form as a value and its pure rules: the draft a
// save sends (the strict visual meta refuses an unusable icon key or colour
// before the service is asked), the payload that decides its command id, the
// preview meta the avatar shows while typing (never fails), the number
// field's input filter and the logo row's subtitle.
#pragma once

#include "data/bank_card/bank_card_service.h"

#include <QString>

#include <optional>

namespace zm::bank_card {

struct BankCardForm {
    std::optional<qint64> id; // none for a new memo
    qint64 cardType = 0;
    QString name, number, owner, remark; // as typed
    std::optional<QString> colorHex;
    std::optional<QString> iconKey; // none: the logo follows the name
    qint64 linkedAccountId = -1;
};

// The card_color text a save stores: throws Failure(validation)
// "卡片图标标识无效" for a trimmed key holding "|", white space or a control
// character or longer than 96, and "卡片颜色格式无效" for a colour that is
// not six or eight hexadecimal digits.
std::optional<QString> strictCardColorMeta(const std::optional<QString>& colorHex,
                                           const std::optional<QString>& iconKey);

// The draft of a save: the four texts as typed, the strict meta, the type
// and linked account. Throws what strictCardColorMeta throws.
BankCardDraft draftOf(const BankCardForm& form);

// [id or null] followed by the draft's own payload.
Json bankCardSavePayload(std::optional<qint64> id, const BankCardDraft& draft);

// The key without "|", white space and control characters, trimmed; none
// for none, an empty result or exactly "text:"; at most 96 characters.
std::optional<QString> sanitizeIconKeyForPreview(const std::optional<QString>& iconKey);

// The meta the avatar previews: the colour alone when the encoder takes
// it (else none), with the cleaned key when the encoder takes both.
std::optional<QString> previewCardColorMeta(const std::optional<QString>& colorHex,
                                            const std::optional<QString>& iconKey);

// The typed number with every character but the digits 0 to 9, white space
// and "-" dropped.
QString filterCardNumberInput(const QString& text);

// The logo row's subtitle for a preview meta, trimmed name and type: the
// recognised bank's label + "（已按名称自动关联）"; else the look's label, but
// nothing when the card has no icon of its own and the label is the generic
// "银行卡" or "信用卡".
QString bankCardLogoSubtitle(const std::optional<QString>& previewMeta, const QString& trimmedName, qint64 cardType);

} // namespace zm::bank_card
