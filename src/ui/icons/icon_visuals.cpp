/*
 * Hands the icon rules to QML: each call turns loosely typed arguments into optionals, asks a free
 * function for the answer and flattens the result into maps and lists. The methods are const and
 * work from their arguments, so a binding has to be evaluated again when an input changes. Missing
 * optional results become empty texts, which QML can test without meeting undefined. The map keys
 * are the contract with QML, and renaming one breaks its readers without a compile error.
 */
#include "ui/icons/icon_visuals.h"

#include "domain/bank_card/bank_card_visual_meta.h"
#include "core/failure.h"
#include "ui/icons/catalog_icons.h"
#include "ui/icons/custom_account_image.h"
#include "ui/icons/visual_picker_catalog.h"
#include "ui/icons/visual_resolution.h"

#include <QFile>

namespace zm::icons {

namespace {

// Undefined and null from QML count as absent, while an empty string stays a present, empty text;
// the resolvers can thus tell the two apart.
std::optional<QString> optionalTextOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<int> optionalIntOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const int v = value.toInt(&ok);
    // Text that is no number counts as absent: "12" gives 12 and "abc" gives none. A plain 0 is a
    // real value and is kept.
    return ok ? std::optional<int>(v) : std::nullopt;
}

QVariantMap toMap(const CategoryVisual& v)
{
    return {{QStringLiteral("key"), v.key},
            {QStringLiteral("label"), v.label},
            {QStringLiteral("glyph"), v.glyph},
            {QStringLiteral("color"), v.color},
            {QStringLiteral("colorHex"), v.colorHex}};
}

// imageSource carries the key text instead of the decoded bytes, because AvatarImage takes its
// source as text and decodes it through the shared cache. It stays empty when the visual has no
// picture, so QML can choose between picture, monogram, vector and glyph by testing for empty
// texts.
QVariantMap toMap(const AssetVisual& v)
{
    return {{QStringLiteral("key"), v.key},
            {QStringLiteral("label"), v.label},
            {QStringLiteral("glyph"), v.glyph},
            {QStringLiteral("color"), v.color},
            {QStringLiteral("colorHex"), v.colorHex},
            {QStringLiteral("vectorAssetPath"), v.vectorAssetPath.value_or(QString())},
            {QStringLiteral("insetFraction"), v.insetFraction},
            {QStringLiteral("monogram"), v.monogram.value_or(QString())},
            {QStringLiteral("imageSource"), v.imageBytes ? v.key : QString()}};
}

} // namespace

IconVisuals::IconVisuals(QObject* parent) : QObject(parent) {}

QStringList IconVisuals::palette() const { return catalogPalette(); }

QVariantMap IconVisuals::category(const QVariant& colorText, const QVariant& iconKey, const QString& name,
                                  int categoryType, const QVariant& parentIconKey) const
{
    return toMap(resolveCategoryVisual(optionalTextOf(colorText), optionalTextOf(iconKey), name, categoryType,
                                       optionalTextOf(parentIconKey)));
}

QVariantMap IconVisuals::asset(int accountType, const QString& name, const QVariant& colorHex, const QVariant& iconKey,
                               const QVariant& subType) const
{
    // colorHex, iconKey and subType may each be undefined in QML; accountType and name must be
    // given.
    return toMap(resolveAssetVisual(accountType, name, optionalTextOf(colorHex), optionalTextOf(iconKey),
                                    optionalIntOf(subType)));
}

QVariantMap IconVisuals::bankCard(const QVariant& metaText, const QString& bankName, int cardKind) const
{
    const BankCardVisual v = resolveBankCardVisual(optionalTextOf(metaText), bankName, cardKind);
    // Begins with the same keys as asset(), so one QML delegate can read both; the two card-only
    // keys are added on top.
    QVariantMap map = toMap(v.visual);
    // An empty text here means that no icon key is stored.
    map.insert(QStringLiteral("storedIconKey"), v.storedIconKey.value_or(QString()));
    map.insert(QStringLiteral("recognized"), v.recognized);
    return map;
}

QVariantMap IconVisuals::recordType(const QVariant& colorText, const QVariant& categoryIconKey,
                                    const QVariant& categoryName, bool refund, const QVariant& parentIconKey,
                                    int recordType, int recordSubType) const
{
    return toMap(resolveRecordTypeVisual(optionalTextOf(colorText), optionalTextOf(categoryIconKey),
                                         optionalTextOf(categoryName), refund, optionalTextOf(parentIconKey),
                                         recordType, recordSubType));
}

QString IconVisuals::normalizeMonogram(const QString& text) const { return normalizeAssetCustomText(text); }

// The qualification is required: inside this method the bare name finds the member itself, and the
// call would recurse without end.
int IconVisuals::graphemeCount(const QString& text) const { return icons::graphemeCount(text); }

QStringList IconVisuals::monogramSuggestions(const QString& previewName) const
{
    return buildMonogramSuggestions(previewName);
}

bool IconVisuals::isCustomImage(const QString& iconKey) const
{
    // Decodes the whole text instead of testing its prefix, so a picture prefix with a broken
    // payload gives false. A good text is cached on the way, and an AvatarImage given the same
    // text then finds it there.
    return decodeCustomAssetIconBytes(iconKey).has_value();
}

QColor IconVisuals::selectedForeground(const QColor& color) const { return selectedForegroundOn(color); }

QColor IconVisuals::unselectedColor(const QColor& color, bool darkTheme) const
{
    return unselectedAvatarColor(color, darkTheme);
}

QColor IconVisuals::parseColor(const QString& text) const
{
    // Text that can't be parsed gives transparent, so a QML colour binding receives a colour in
    // every case.
    return tryParseCatalogColor(text).value_or(QColor(Qt::transparent));
}

QString IconVisuals::encodeBankCardMeta(const QString& colorHex, const QString& iconKey) const
{
    // An empty result means that the pair could not be encoded, so callers have to test for it
    // before they store the text.
    return bank_card::tryEncodeBankCardVisualMeta(colorHex, iconKey).value_or(QString());
}

QVariantList IconVisuals::presetSections(const QString& query, const QString& filter, int accountType) const
{
    // The names are matched exactly and with case; anything else, such as an empty text or
    // "Banks", shows all sections.
    AssetPresetFilter f = AssetPresetFilter::all;
    if (filter == QLatin1String("banks"))
        f = AssetPresetFilter::banks;
    else if (filter == QLatin1String("accounts"))
        f = AssetPresetFilter::accounts;
    else if (filter == QLatin1String("general"))
        f = AssetPresetFilter::general;
    QVariantList out;
    // Sections and tiles keep the order in which visiblePresetSections() returns them, as QML
    // shows the lists by index.
    for (const PickerSection& section : visiblePresetSections(query, f, accountType)) {
        QVariantList tiles;
        for (const PickerTileSpec& t : section.tiles)
            tiles.append(QVariantMap{{QStringLiteral("iconKey"), t.iconKey},
                                     {QStringLiteral("testKey"), t.testKey},
                                     {QStringLiteral("label"), t.label},
                                     {QStringLiteral("colorHex"), t.colorHex}});
        out.append(QVariantMap{{QStringLiteral("title"), section.title}, {QStringLiteral("tiles"), tiles}});
    }
    return out;
}

QVariantList IconVisuals::categoryGroups() const
{
    QVariantList out;
    // Copies the constant table into fresh lists on each call, so QML is better off keeping the
    // result than asking again for every delegate.
    for (const CategoryIconGroup& group : icons::categoryIconGroups()) {
        QVariantList entries;
        for (const CategoryIconSpec& s : group.entries)
            entries.append(QVariantMap{{QStringLiteral("key"), s.key},
                                       {QStringLiteral("label"), s.label},
                                       {QStringLiteral("glyph"), s.glyph},
                                       {QStringLiteral("colorHex"), s.colorHex}});
        out.append(QVariantMap{{QStringLiteral("label"), group.label}, {QStringLiteral("entries"), entries}});
    }
    return out;
}

// The result holds exactly one key: "text" with the storable icon key on success, or "message"
// with a text for the user. QML tells the outcomes apart by which key is there.
QVariantMap IconVisuals::encodeImageFile(const QUrl& fileUrl) const
{
    const QString genericMessage = QStringLiteral("无法读取或解析所选图片，请选择有效的 PNG/JPG/WebP 图片");
    // A URL without the file scheme is tried as a plain path, so "/tmp/a.png" opens just like its
    // file URL.
    QFile file(fileUrl.isLocalFile() ? fileUrl.toLocalFile() : fileUrl.toString());
    if (!file.open(QIODevice::ReadOnly))
        return {{QStringLiteral("message"), genericMessage}};
    // A failed read gives empty bytes and so ends in the encoder's message for an empty file.
    const QByteArray bytes = file.readAll();
    // The encoder reports bad input by throwing; the Failure is turned into a result here because
    // exceptions must not pass into the QML engine.
    try {
        return {{QStringLiteral("text"), encodeCustomAssetIconImageNow(bytes)}};
    } catch (const Failure& f) {
        return {{QStringLiteral("message"), f.message()}};
    }
}

} // namespace zm::icons
