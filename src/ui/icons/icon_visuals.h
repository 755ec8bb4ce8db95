// The icon rules as QML sees them: the visual resolution of categories,
// accounts, bank cards and record types as maps, monograms, the palette and
// the avatar colours. Stateless; one instance per engine.
#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace zm::icons {

class IconVisuals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList palette READ palette CONSTANT)

public:
    explicit IconVisuals(QObject* parent = nullptr);

    QStringList palette() const;

    // Each visual is a map with key, label, glyph, color, colorHex; asset
    // visuals add vectorAssetPath, insetFraction, monogram and imageSource
    // (the data text of a decodable picture, else empty). Optional texts
    // and numbers may be passed as null or undefined.
    Q_INVOKABLE QVariantMap category(const QVariant& colorText, const QVariant& iconKey, const QString& name,
                                     int categoryType, const QVariant& parentIconKey = {}) const;
    Q_INVOKABLE QVariantMap asset(int accountType, const QString& name, const QVariant& colorHex = {},
                                  const QVariant& iconKey = {}, const QVariant& subType = {}) const;
    Q_INVOKABLE QVariantMap bankCard(const QVariant& metaText, const QString& bankName, int cardKind) const;
    Q_INVOKABLE QVariantMap recordType(const QVariant& colorText, const QVariant& categoryIconKey,
                                       const QVariant& categoryName, bool refund, const QVariant& parentIconKey,
                                       int recordType, int recordSubType) const;

    Q_INVOKABLE QString normalizeMonogram(const QString& text) const;
    Q_INVOKABLE int graphemeCount(const QString& text) const;
    Q_INVOKABLE QStringList monogramSuggestions(const QString& previewName) const;
    Q_INVOKABLE bool isCustomImage(const QString& iconKey) const;

    Q_INVOKABLE QColor selectedForeground(const QColor& color) const;
    Q_INVOKABLE QColor unselectedColor(const QColor& color, bool darkTheme) const;
    // A colour text read by the catalogue rules; transparent when unreadable.
    Q_INVOKABLE QColor parseColor(const QString& text) const;
    // A bank-card visual meta text from a colour and an icon key; empty when
    // neither is usable.
    Q_INVOKABLE QString encodeBankCardMeta(const QString& colorHex, const QString& iconKey) const;

    // The picker's icon library: a list of {title, tiles: [{iconKey,
    // testKey, label, colorHex}]}; filter is "all", "banks", "accounts" or
    // "general".
    Q_INVOKABLE QVariantList presetSections(const QString& query, const QString& filter, int accountType) const;
    // The category catalogue as [{label, entries: [{key, label, glyph,
    // colorHex}]}].
    Q_INVOKABLE QVariantList categoryGroups() const;
    // Reads a picked picture file and turns it into the stored image text:
    // {text} on success, {message} with the failure's text otherwise.
    Q_INVOKABLE QVariantMap encodeImageFile(const QUrl& file) const;
};

} // namespace zm::icons
