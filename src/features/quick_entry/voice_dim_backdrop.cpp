/*
 * Replaces a live item by a dimmed, opaque still picture of it. Changes to source, size, colour,
 * dim, scene or visibility go through invalidate(), which shows the source again, drops the old
 * picture and queues one grab. The grab arrives asynchronously, is flattened and darkened, and the
 * source is then hidden by setting its opacity to 0. The scene graph turns the picture into a
 * texture node on the next paint. A generation number ties each grab to the state it was requested
 * for, so late answers are ignored.
 */
#include "features/quick_entry/voice_dim_backdrop.h"

#include <QPainter>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTimer>
#include <QtMath>

#include <algorithm>

namespace zm::quick_entry {

// Flattens `content` onto `under` and lays black over it. With `dim` 0.4 the black has alpha 102,
// so a white pixel of 255 becomes 153. `dim` is clamped to 0..1, and a null picture gives a null
// result.
QImage dimmedOpaquePicture(const QImage& content, const QColor& under, qreal dim)
{
    if (content.isNull())
        return {};
    // Painted in device pixels; the ratio is put back at the end.
    QImage source = content.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 2 the painter would draw the image at half its pixel size and leave the rest
    // of `out` bare.
    source.setDevicePixelRatio(1.0);
    QImage out(source.size(), QImage::Format_RGB32);
    QColor base = under;
    // A translucent base would not give the opaque ground that the transparent parts of the
    // content need.
    base.setAlpha(255);
    out.fill(base);
    {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, source);
        painter.fillRect(out.rect(), QColor(0, 0, 0, qRound(std::clamp(dim, 0.0, 1.0) * 255)));
    }
    out.setDevicePixelRatio(content.devicePixelRatio());
    return out;
}

VoiceDimBackdrop::VoiceDimBackdrop(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

// Gives the source its opacity back; otherwise it would stay invisible after the backdrop is gone.
VoiceDimBackdrop::~VoiceDimBackdrop() { showSource(); }

void VoiceDimBackdrop::setSource(QQuickItem* source)
{
    if (m_source == source)
        return;
    // Must come before `m_source` changes, because the saved opacity belongs to the old source.
    showSource();
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_source = source;
    if (source) {
        m_sourceConnections.append(connect(source, &QQuickItem::widthChanged, this, &VoiceDimBackdrop::invalidate));
        m_sourceConnections.append(connect(source, &QQuickItem::heightChanged, this, &VoiceDimBackdrop::invalidate));
        m_sourceConnections.append(connect(source, &QQuickItem::visibleChanged, this, &VoiceDimBackdrop::invalidate));
    }
    emit sourceChanged();
    invalidate();
}

void VoiceDimBackdrop::setUnderColor(const QColor& color)
{
    if (m_underColor == color)
        return;
    m_underColor = color;
    emit underColorChanged();
    invalidate();
}

void VoiceDimBackdrop::setDim(qreal dim)
{
    if (qFuzzyCompare(m_dim, dim))
        return;
    m_dim = dim;
    emit dimChanged();
    invalidate();
}

void VoiceDimBackdrop::componentComplete()
{
    QQuickItem::componentComplete();
    invalidate();
}

void VoiceDimBackdrop::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        invalidate();
}

void VoiceDimBackdrop::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        invalidate();
}

// Safe to call repeatedly: several changes in one turn of the loop share a single queued grab,
// which then sees the final values. Before the component is complete nothing is queued, and
// componentComplete() calls this again.
void VoiceDimBackdrop::invalidate()
{
    ++m_generation;
    m_pending.reset();
    showSource();
    // `m_ready` is tested too because updatePaintNode empties `m_picture` once it has been
    // uploaded, while the node may still show it.
    if (!m_picture.isNull() || m_ready) {
        m_picture = QImage();
        m_pictureChanged = true;
        update();
    }
    setReady(false);
    if (!isComponentComplete() || m_grabQueued)
        return;
    m_grabQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_grabQueued = false;
        grab();
    });
}

// Gives up silently when a condition is not met; the next invalidate() tries again. Until then the
// source itself stays visible.
void VoiceDimBackdrop::grab()
{
    QQuickWindow* win = window();
    if (!win || !isVisible() || !m_source || m_source->window() != win || !m_source->isVisible())
        return;
    const QSizeF size = this->size();
    // The picture is stretched over this item, so the sizes must agree to within half a unit: 360
    // against 360.4 passes, 360 against 361 does not.
    if (size.isEmpty() || qAbs(m_source->width() - size.width()) > 0.5
        || qAbs(m_source->height() - size.height()) > 0.5)
        return;
    const qreal ratio = win->effectiveDevicePixelRatio();
    // Rounded up so that a fractional edge is covered: a width of 360.5 at ratio 1.5 is 540.75 and
    // gives 541 pixels.
    const QSize target(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    const QSharedPointer<QQuickItemGrabResult> result = m_source->grabToImage(target);
    if (!result)
        return;
    m_pending = result;
    const int generation = m_generation;
    // The answer is read through m_pending: a copy of the shared pointer in
    // the connection would keep the result alive for good.
    connect(result.data(), &QQuickItemGrabResult::ready, this, [this, generation] { takeGrab(generation); });
}

void VoiceDimBackdrop::takeGrab(int generation)
{
    // An invalidate() since the request has raised the generation, so this picture would show an
    // outdated state.
    if (generation != m_generation || !m_pending)
        return;
    QImage content = m_pending->image();
    // Not deleted while it emits: dropped in the next turn, unless a newer
    // grab replaced it meanwhile.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            m_pending.reset();
    });
    // A failed grab leaves the source visible and `m_ready` false.
    if (content.isNull())
        return;
    if (QQuickWindow* win = window())
        content.setDevicePixelRatio(win->effectiveDevicePixelRatio());
    m_picture = dimmedOpaquePicture(content, m_underColor, m_dim);
    m_pictureChanged = true;
    update();
    // The picture and the hidden source reach the screen in the same frame.
    if (m_source && !m_hiddenSourceOpacity) {
        // Saved once per hiding: a second save would record 0 and showSource() could not bring the
        // source back.
        m_hiddenSourceOpacity = m_source->opacity();
        m_source->setOpacity(0);
    }
    setReady(true);
}

// Does nothing unless the source is hidden, so callers need not check. Clearing the saved value
// lets the next grab record the opacity anew.
void VoiceDimBackdrop::showSource()
{
    if (!m_hiddenSourceOpacity)
        return;
    if (m_source)
        m_source->setOpacity(*m_hiddenSourceOpacity);
    m_hiddenSourceOpacity.reset();
}

void VoiceDimBackdrop::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

// Called by the scene graph during synchronisation, while the GUI thread is blocked, which is why
// it may read and change the members. Without a change the existing node is kept and just fitted
// to the current bounds.
QSGNode* VoiceDimBackdrop::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    if (m_pictureChanged) {
        m_pictureChanged = false;
        // The old node is removed even when no new picture follows, which is how an invalidated
        // backdrop disappears from the screen.
        delete node;
        node = nullptr;
        QQuickWindow* win = window();
        if (!m_picture.isNull() && win) {
            // An image without an alpha channel: the node is drawn opaque.
            QSGTexture* texture = win->createTextureFromImage(m_picture);
            // The pixels are no longer needed here once the texture has been made from them.
            m_picture = QImage();
            if (texture) {
                QSGImageNode* image = win->createImageNode();
                image->setTexture(texture);
                // Ties the texture's life to the node, so deleting the node above frees both.
                image->setOwnsTexture(true);
                // The picture was grabbed in device pixels, so no smoothing is wanted that could
                // blur it.
                image->setFiltering(QSGTexture::Nearest);
                image->setRect(boundingRect());
                node = image;
            }
        }
        return node;
    }
    if (node)
        static_cast<QSGImageNode*>(node)->setRect(boundingRect());
    return node;
}

} // namespace zm::quick_entry
