// The bank-card visual meta: the column card_color of bank_card carries the
// card colour and the bank icon as colour, colour + "|icon:" + key, or
// "|icon:" + key. These are the lenient read and write used for display and
// by the bank-card icon picker; they never fail.
#pragma once

#include <QString>

#include <optional>

namespace zm::bank_card {

// What separates the colour from the icon key in card_color.
inline const QString kBankCardIconSeparator = QStringLiteral("|icon:");

struct BankCardVisualMeta {
    std::optional<QString> colorHex; // "#RRGGBB" or "#AARRGGBB", upper-case
    std::optional<QString> iconKey;
    bool operator==(const BankCardVisualMeta&) const = default;
};

// The colour text upper-cased with "#" in front when it is 6 or 8
// hexadecimal digits; none otherwise.
std::optional<QString> checkedCardColor(const QString& text);

// True for a key of 1 to 96 characters without "|", white space or control
// characters (the key as it may be stored).
bool isStrictBankCardIconKey(const QString& key);

// The key with "|", white space and control characters removed (a "text:"
// monogram keeps its prefix); none when nothing usable or over 96 characters
// is left.
std::optional<QString> sanitizeBankCardIconKey(const std::optional<QString>& key);

// Reads the column leniently: a colour part or key part that does not pass
// its check is dropped and the other survives; blank text gives the empty meta.
BankCardVisualMeta tryParseBankCardVisualMeta(const std::optional<QString>& text);

// Writes the column leniently: a colour that fails the check is dropped, the
// key is cleaned of "|", white space and control characters. None when
// neither part remains.
std::optional<QString> tryEncodeBankCardVisualMeta(const std::optional<QString>& colorHex,
                                                   const std::optional<QString>& iconKey);

} // namespace zm::bank_card
