// What the round avatar of a category, an account, a bank-card memo or a
// record type shows, decided from the text the rows store: catalogue icon,
// vector logo, custom picture or monogram, and the colour. Pure functions.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::icons {

struct CategoryVisual {
    QString key;
    QString label;
    QString glyph;
    QColor color;
    QString colorHex;
};

struct AssetVisual {
    QString key;
    QString label;
    QString glyph; // also the fallback of a vector logo and a picture
    QColor color;
    QString colorHex;
    std::optional<QString> vectorAssetPath;
    double insetFraction = 0.05;
    std::optional<QString> monogram;
    std::optional<QByteArray> imageBytes;
};

struct BankCardVisual {
    AssetVisual visual;
    std::optional<QString> storedIconKey; // the key of the card's visual meta
    bool recognized = false; // a reviewed institution found by name
};

// The 20 colours shared by the resolution and the pickers' colour row.
const QStringList& catalogPalette();

// A colour text: "#"/"0x"/"0X" and 3, 6 or 8 hexadecimal digits (alpha
// first; alpha "00" reads as opaque). None for anything else.
std::optional<QColor> tryParseCatalogColor(const std::optional<QString>& text);
// "#" + six upper-case digits; alpha is never written.
QString formatCatalogColorHex(const QColor& color);
// A palette colour chosen by a hash of the name's UTF-16 code units.
QColor deterministicColorForName(const QString& name);

CategoryVisual resolveCategoryVisual(const std::optional<QString>& colorText, const std::optional<QString>& iconKey,
                                     const QString& name, int categoryType,
                                     const std::optional<QString>& parentIconKey = std::nullopt);

AssetVisual resolveAssetVisual(int accountType, const QString& name,
                               const std::optional<QString>& colorHex = std::nullopt,
                               const std::optional<QString>& iconKey = std::nullopt,
                               std::optional<int> subType = std::nullopt);

// `cardKind` 1 is a credit card, anything else a debit card.
BankCardVisual resolveBankCardVisual(const std::optional<QString>& metaText, const QString& bankName, int cardKind);

CategoryVisual resolveRecordTypeVisual(const std::optional<QString>& colorText,
                                       const std::optional<QString>& categoryIconKey,
                                       const std::optional<QString>& categoryName, bool refund,
                                       const std::optional<QString>& parentIconKey, int recordType, int recordSubType);

// Black at 87 % opacity on light colours, white on dark ones.
QColor selectedForegroundOn(const QColor& color);
// In a dark theme the dark green #2E7D32 becomes #66BB6A; else unchanged.
QColor unselectedAvatarColor(const QColor& color, bool darkTheme);

// Every glyph name the resolution itself introduces (record types, vector
// fallbacks, refund).
QStringList glyphNamesUsedByVisualRules();

} // namespace zm::icons
