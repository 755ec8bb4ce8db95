/*
 * Checks and normalises bank-card fields before storage and builds the texts shown or copied for a
 * card. The normalize functions return the cleaned text or throw a validation failure with a
 * message for the user. The card number functions share stripCardSeparators, so they agree on
 * which characters are mere spacing. The colour and icon functions are the throwing counterparts
 * of the lenient ones in bank_card_visual_meta and use the same basic checks.
 */
#include "domain/bank_card/bank_card_rules.h"
#include "domain/bank_card/bank_card_visual_meta.h"

#include "core/failure.h"

#include <QStringList>

namespace zm::bank_card {

namespace {

// Turns the "none" of checkedCardColor into a validation failure; "ff0000" comes back as
// "#FF0000".
QString checkColor(const QString& text)
{
    const auto colour = checkedCardColor(text);
    if (!colour)
        throw validationFailure(QStringLiteral("卡片颜色格式无效"));
    return *colour;
}

} // namespace

QString bankCardTypeLabel(qint64 type)
{
    // The parameter is the raw stored code rather than the enum, so an unknown code reaches the
    // default label.
    switch (type) {
    case qint64(BankCardType::debit): return QStringLiteral("储蓄卡");
    case qint64(BankCardType::credit): return QStringLiteral("信用卡");
    default: return QStringLiteral("银行卡");
    }
}

QString stripCardSeparators(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Only the ASCII hyphen is dropped. Other dashes stay in the text and make
        // normalizeBankCardNumber refuse it.
        if (!c.isSpace() && c != QLatin1Char('-'))
            out += c;
    }
    return out;
}

QString normalizeBankCardNumber(const QString& text)
{
    const QString digits = stripCardSeparators(text);
    // Tested after stripping, so input such as "- -" asks for a number instead of failing on its
    // length.
    if (digits.isEmpty())
        throw validationFailure(QStringLiteral("请输入银行卡号"));
    for (QChar c : digits) {
        // An explicit range is used because QChar::isDigit would also accept digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw validationFailure(QStringLiteral("卡号只能包含数字、空格或连字符"));
    }
    // Separators no longer count here: "6222 0212" has exactly the minimum of 8 digits.
    if (digits.size() < 8 || digits.size() > 30)
        throw validationFailure(QStringLiteral("卡号长度须为 8–30 位数字"));
    return digits;
}

QString normalizeBankCardName(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty() || name.size() > 50)
        throw validationFailure(QStringLiteral("卡片名称须为 1–50 字"));
    return name;
}

QString normalizeBankCardOwner(const QString& text)
{
    const QString owner = text.trimmed();
    // An empty owner is allowed, unlike an empty card name; the same holds for the remark.
    if (owner.size() > 50)
        throw validationFailure(QStringLiteral("持卡人姓名不能超过 50 字"));
    return owner;
}

QString normalizeBankCardRemark(const QString& text)
{
    const QString remark = text.trimmed();
    if (remark.size() > 200)
        throw validationFailure(QStringLiteral("卡片备注不能超过 200 字"));
    return remark;
}

BankCardVisualMeta parseBankCardVisualMeta(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return {};
    const QString t = text->trimmed();
    // The split is at the first separator. A second one ends up in the key part, whose "|" then
    // fails the key check.
    const qsizetype at = t.indexOf(kBankCardIconSeparator);
    if (at < 0)
        return {checkColor(t), std::nullopt};
    const QString colourPart = t.left(at).trimmed();
    const QString keyPart = t.mid(at + kBankCardIconSeparator.size()).trimmed();
    BankCardVisualMeta meta;
    if (!colourPart.isEmpty())
        meta.colorHex = checkColor(colourPart);
    // Once the separator is present a key is required, so "#FF0000|icon:" fails, while "|icon:abc"
    // is valid without a colour.
    if (!isStrictBankCardIconKey(keyPart))
        throw validationFailure(QStringLiteral("卡片图标标识无效"));
    meta.iconKey = keyPart;
    return meta;
}

std::optional<QString> normalizeCardColorHex(const std::optional<QString>& text)
{
    const BankCardVisualMeta meta = parseBankCardVisualMeta(text);
    if (!meta.iconKey)
        return meta.colorHex;
    // With a key but no colour the text starts with the separator, a form parseBankCardVisualMeta
    // reads back.
    return meta.colorHex.value_or(QString()) + kBankCardIconSeparator + *meta.iconKey;
}

std::optional<QString> encodeBankCardVisualMeta(const std::optional<QString>& colorHex,
                                                const std::optional<QString>& iconKey)
{
    std::optional<QString> colour;
    if (colorHex && !colorHex->trimmed().isEmpty())
        colour = checkColor(colorHex->trimmed());
    // An unusable key is dropped without a failure and the colour is written alone; a bad colour
    // has already thrown above.
    const std::optional<QString> key = sanitizeBankCardIconKey(iconKey);
    if (!key)
        return colour;
    return colour.value_or(QString()) + kBankCardIconSeparator + *key;
}

QString formatCardNumberGrouped(const QString& text)
{
    const QString digits = stripCardSeparators(text);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // The index test avoids a leading space: "62220212345" becomes "6222 0212 345".
        if (i > 0 && i % 4 == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

QString formatCardNumberMasked(const QString& text)
{
    const QString digits = stripCardSeparators(text);
    if (digits.isEmpty())
        return QStringLiteral("****");
    return QStringLiteral("**** ") + digits.right(4);
}

QString formatBankCardFullInfo(const QString& cardName, const QString& cardNo, const QString& cardOwner,
                               qint64 cardType, const std::optional<QString>& linkedAccountName, const QString& remark)
{
    QStringList lines;
    lines << cardName + QStringLiteral("（") + bankCardTypeLabel(cardType) + QStringLiteral("）");
    // The copied text carries the full number, grouped but not masked. This line and the name line
    // are present even when their values are empty.
    lines << QStringLiteral("卡号：") + formatCardNumberGrouped(cardNo);
    if (!cardOwner.trimmed().isEmpty())
        lines << QStringLiteral("持卡人：") + cardOwner.trimmed();
    if (linkedAccountName && !linkedAccountName->trimmed().isEmpty())
        lines << QStringLiteral("关联账户：") + linkedAccountName->trimmed();
    if (!remark.trimmed().isEmpty())
        lines << QStringLiteral("备注：") + remark.trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace zm::bank_card
