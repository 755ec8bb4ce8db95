/*
 * Paints vector logos, tinted glyphs and round pictures as Qt Quick items. The setters drop
 * unchanged values, then store, signal and request a repaint. A logo comes from the shared SVG
 * cache if it is there; otherwise a coroutine loads it while paint() shows the fallback glyph.
 * Glyphs are looked up during painting, whereas an avatar is decoded once in its setter.
 */
#include "ui/icons/icon_items.h"

#include "ui/icons/custom_account_image.h"
#include "ui/icons/material_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zm::icons {

bool paintMaterialGlyph(QPainter& painter, const QRectF& box, const QString& name, const QColor& color)
{
    // Also returns false when the name has a path but its document can't be loaded. Both exits
    // come before save(), so the painter's state stack stays balanced.
    const QString path = materialIconAssetPath(name);
    if (path.isEmpty())
        return false;
    const SvgDocumentPtr glyph = SvgVectorCache::loadNow(path);
    if (!glyph)
        return false;
    painter.save();
    // The document is given only a size, so the origin is moved to the box; restore() hands the
    // caller's transform back.
    painter.translate(box.topLeft());
    glyph->paint(painter, box.size(), color);
    painter.restore();
    return true;
}

// ---- SvgVectorIcon --------------------------------------------------------

SvgVectorIcon::SvgVectorIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

void SvgVectorIcon::setAssetPath(const QString& path)
{
    if (path == m_assetPath)
        return;
    m_assetPath = path;
    // Clears an earlier failure so that the new path gets its own attempt.
    m_failed = false;
    // Replaces the old document even when the result is null, so the previous logo is never shown
    // under the new path.
    m_document = SvgVectorCache::peek(path);
    emit assetPathChanged();
    emit documentChanged();
    // While QML is still creating the item, the load is left to componentComplete().
    if (isComponentComplete())
        ensureDocument();
    update();
}

void SvgVectorIcon::setSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    // Only the implicit size follows; an explicit width or height wins, and paint() goes by the
    // actual item size.
    setImplicitSize(size, size);
    emit sizeChanged();
    update();
}

void SvgVectorIcon::setFallbackIcon(const QString& name)
{
    if (name == m_fallbackIcon)
        return;
    m_fallbackIcon = name;
    emit fallbackChanged();
    update();
}

void SvgVectorIcon::setFallbackColor(const QColor& color)
{
    if (color == m_fallbackColor)
        return;
    m_fallbackColor = color;
    emit fallbackChanged();
    update();
}

void SvgVectorIcon::componentComplete()
{
    // The base class has to finish its own completion first; ensureDocument() then handles a path
    // set during creation.
    QQuickPaintedItem::componentComplete();
    ensureDocument();
}

void SvgVectorIcon::ensureDocument()
{
    // A failed path is not tried again until setAssetPath() brings a different one.
    if (m_document || m_failed || m_assetPath.isEmpty())
        return;
    // Another item may have loaded the same path since setAssetPath() looked.
    if (SvgDocumentPtr cached = SvgVectorCache::peek(m_assetPath)) {
        m_document = cached;
        emit documentChanged();
        update();
        return;
    }
    // The returned task is dropped on purpose: the coroutine goes on by itself and reports through
    // documentChanged().
    loadDocument(m_assetPath);
}

QCoro::Task<> SvgVectorIcon::loadDocument(QString path)
{
    // The item may be destroyed during the wait; QPointer then turns null, while a plain `this`
    // would dangle. `path` is a copy for the same reason, and because m_assetPath may change
    // meanwhile.
    QPointer<SvgVectorIcon> self = this;
    SvgDocumentPtr document = co_await SvgVectorCache::load(path);
    // A load that outlived the item, or finished after a switch to another
    // path, still filled the cache but leaves the item alone.
    if (!self || self->m_assetPath != path)
        co_return;
    self->m_document = document;
    self->m_failed = document == nullptr;
    emit self->documentChanged();
    self->update();
}

void SvgVectorIcon::paint(QPainter* painter)
{
    // Picks up a document that another item has cached, even before this item's own load ends.
    const SvgDocumentPtr document = m_document ? m_document : SvgVectorCache::peek(m_assetPath);
    if (document) {
        document->paint(*painter, QSizeF(width(), height()));
        return;
    }
    // The fallback fills 78 % of the shorter side, centred: a 24 x 24 item gets an 18.72 square
    // with a 2.64 margin.
    const qreal side = std::min(width(), height()) * 0.78;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    paintMaterialGlyph(*painter, box, m_fallbackIcon, m_fallbackColor);
}

// ---- ZorvelIcon -------------------------------------------------------------

ZorvelIcon::ZorvelIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void ZorvelIcon::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void ZorvelIcon::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

// Depends on the name alone, which is why nameChanged can notify it; it doesn't prove that the
// file loads.
bool ZorvelIcon::valid() const { return !materialIconAssetPath(m_name).isEmpty(); }

void ZorvelIcon::paint(QPainter* painter)
{
    paintMaterialGlyph(*painter, QRectF(0, 0, width(), height()), m_name, m_color);
}

// ---- AvatarImage ------------------------------------------------------------

AvatarImage::AvatarImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void AvatarImage::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    const auto bytes = decodeCustomAssetIconBytes(source);
    // Bytes with a good signature can still be undecodable; fromData() then gives a null image,
    // valid() turns false and nothing is painted.
    m_image = bytes ? QImage::fromData(*bytes) : QImage();
    emit sourceChanged();
    update();
}

void AvatarImage::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Scaled to cover the circle, centred, clipped to it.
    const QSizeF target(width(), height());
    // A 200 x 100 picture in a 40 x 40 item scales to 80 x 40 and is drawn from x = -20, so 20
    // units are clipped on each side.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(target, Qt::KeepAspectRatioByExpanding);
    const QRectF dest((target.width() - scaled.width()) / 2, (target.height() - scaled.height()) / 2, scaled.width(),
                      scaled.height());
    QPainterPath circle;
    // Follows the item's own width and height, so it is a true circle only in a square item.
    circle.addEllipse(QRectF(QPointF(0, 0), target));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setClipPath(circle);
    painter->drawImage(dest, m_image);
}

} // namespace zm::icons
