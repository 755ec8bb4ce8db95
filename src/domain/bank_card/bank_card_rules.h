#pragma once

// Pure rules of the bank-card memos: field normalisation before a card is
// stored, the strict read and write of the card_color column (the lenient
// ones used for display are in bank_card_visual_meta.h), the grouped and
// masked card number, the type label and the text the card list copies.

#include "domain/bank_card/bank_card_visual_meta.h"

#include <QObject>
#include <QString>

#include <optional>

namespace zm::bank_card {

// Card types of table bank_card, stored as these codes. `bankcardcodes`
// only gives the enum a meta-object (QML compares against the
// `BankCardTypes` singleton, ui/icons/bank_card_types_qml.h).
namespace bankcardcodes {
Q_NAMESPACE
enum class BankCardType : int { debit = 0, credit = 1 };
Q_ENUM_NS(BankCardType)
} // namespace bankcardcodes
using bankcardcodes::BankCardType;

// "储蓄卡" for 0, "信用卡" for 1, "银行卡" for any other code.
QString bankCardTypeLabel(qint64 type);

// The text without white space and "-".
QString stripCardSeparators(const QString& text);

// The bare digits. Throws Failure(validation) "请输入银行卡号",
// "卡号只能包含数字、空格或连字符" or "卡号长度须为 8–30 位数字".
QString normalizeBankCardNumber(const QString& text);
// Trimmed; "卡片名称须为 1–50 字" for empty or over 50 UTF-16 units.
QString normalizeBankCardName(const QString& text);
// Trimmed; "持卡人姓名不能超过 50 字" over 50.
QString normalizeBankCardOwner(const QString& text);
// Trimmed; "卡片备注不能超过 200 字" over 200.
QString normalizeBankCardRemark(const QString& text);

// Strict read of the column. Throws Failure(validation) "卡片颜色格式无效"
// or "卡片图标标识无效".
BankCardVisualMeta parseBankCardVisualMeta(const std::optional<QString>& text);
// The canonical column text of a strictly read value; none when it holds
// neither colour nor icon.
std::optional<QString> normalizeCardColorHex(const std::optional<QString>& text);
// Writes the column: a present colour must pass the check ("卡片颜色格式无效"),
// the key is cleaned leniently.
std::optional<QString> encodeBankCardVisualMeta(const std::optional<QString>& colorHex,
                                                const std::optional<QString>& iconKey);

// Groups of four separated by single spaces.
QString formatCardNumberGrouped(const QString& text);
// "**** " and the last four characters; "****" when empty.
QString formatCardNumberMasked(const QString& text);

// Name and type, number, and the holder, linked account and remark lines
// that are not empty, joined by line feeds.
QString formatBankCardFullInfo(const QString& cardName, const QString& cardNo, const QString& cardOwner,
                               qint64 cardType, const std::optional<QString>& linkedAccountName, const QString& remark);

} // namespace zm::bank_card
