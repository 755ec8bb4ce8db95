/*
 * Holds the basic colour and icon-key checks, and the lenient read and write of the combined
 * column text built on them. A part that fails its check becomes none instead of an error, so one
 * bad half does not lose the other. The throwing functions in bank_card_rules reuse these checks.
 */
#include "domain/bank_card/bank_card_visual_meta.h"

#include <QRegularExpression>

namespace zm::bank_card {

namespace {

// Counted in UTF-16 units and including any "text:" prefix. The strict check and the cleaning
// share it, so a cleaned key also passes the strict check.
constexpr qsizetype kMaxIconKeyLength = 96;

} // namespace

bool isStrictBankCardIconKey(const QString& key)
{
    static const QRegularExpression bad(QStringLiteral("[|\\s\\x{0000}-\\x{001F}]"));
    return !key.isEmpty() && key.size() <= kMaxIconKeyLength && !bad.match(key).hasMatch();
}

// The key with "|", white space and control characters removed; none when
// nothing usable is left.
std::optional<QString> sanitizeBankCardIconKey(const std::optional<QString>& key)
{
    if (!key || key->trimmed().isEmpty())
        return std::nullopt;
    static const QRegularExpression bad(QStringLiteral("[|\\s\\x{0000}-\\x{001F}]"));
    const QString trimmed = key->trimmed();
    static const QString textPrefix = QStringLiteral("text:");
    // The prefix is set aside so that an empty monogram is noticed: "text: |" gives none, where
    // the general path below would keep a bare "text:". "text: A|B" becomes "text:AB".
    if (trimmed.startsWith(textPrefix)) {
        QString rest = trimmed.mid(textPrefix.size());
        rest.remove(bad);
        if (rest.isEmpty())
            return std::nullopt;
        const QString cleaned = textPrefix + rest;
        // A key that is too long is dropped rather than cut, since a shortened key would be a
        // different key.
        if (cleaned.size() > kMaxIconKeyLength)
            return std::nullopt;
        return cleaned;
    }
    QString cleaned = trimmed;
    cleaned.remove(bad);
    if (cleaned.isEmpty() || cleaned.size() > kMaxIconKeyLength)
        return std::nullopt;
    return cleaned;
}

std::optional<QString> checkedCardColor(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})\\z"));
    // The text is not trimmed here, so callers trim first; a space left at either end fails the
    // pattern.
    const QString withHash = text.startsWith(u'#') ? text : QStringLiteral("#") + text;
    if (!pattern.match(withHash).hasMatch())
        return std::nullopt;
    return withHash.toUpper();
}

BankCardVisualMeta tryParseBankCardVisualMeta(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return {};
    const QString t = text->trimmed();
    const qsizetype at = t.indexOf(kBankCardIconSeparator);
    if (at < 0)
        return {checkedCardColor(t), std::nullopt};
    const QString colourPart = t.left(at).trimmed();
    const QString keyPart = t.mid(at + kBankCardIconSeparator.size()).trimmed();
    BankCardVisualMeta meta;
    // "zzz|icon:abc" gives no colour and the key "abc"; the strict parser would throw on the same
    // text.
    if (!colourPart.isEmpty())
        meta.colorHex = checkedCardColor(colourPart);
    if (isStrictBankCardIconKey(keyPart))
        meta.iconKey = keyPart;
    return meta;
}

std::optional<QString> tryEncodeBankCardVisualMeta(const std::optional<QString>& colorHex,
                                                   const std::optional<QString>& iconKey)
{
    std::optional<QString> colour;
    if (colorHex && !colorHex->trimmed().isEmpty())
        colour = checkedCardColor(colorHex->trimmed());
    const std::optional<QString> key = sanitizeBankCardIconKey(iconKey);
    if (!key)
        return colour;
    return colour.value_or(QString()) + kBankCardIconSeparator + *key;
}

} // namespace zm::bank_card
