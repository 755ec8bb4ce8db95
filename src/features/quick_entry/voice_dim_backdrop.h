// The dimmed window under the inline voice overlay, drawn as one opaque
// picture (QML `VoiceDimBackdrop`).
//
// The overlay's pulse redraws the window every frame. Under a translucent
// dim layer that means the whole window and then the layer blended over all
// of it, every frame. The backdrop instead grabs the item under the overlay
// once it shows, lays it over the window's colour, darkens it as the dim
// layer does (black at `dim`) and draws that one opaque picture in the
// source's place: while the picture shows, the source is not drawn (its
// opacity is 0; it keeps its pointer and key input, so the press on the add
// button goes on), and a pulse frame draws only the picture and the
// overlay's own items. The picture is taken when the backdrop shows and
// again after a change of size, of the source or of the colours; the
// content under a hold is not expected to change while the finger is down.
// Until a picture of the current size is ready (a grab takes a frame)
// `ready` is false, the source is drawn and the overlay keeps its
// translucent layer. The source's opacity is given back whenever the
// picture goes: on a change, when the backdrop hides and when it goes.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSharedPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItemGrabResult;

namespace zm::quick_entry {

// Returns `content` (any format; read as premultiplied colour) laid over the
// opaque colour `under` and darkened by black at opacity `dim` (clamped to
// 0..1), as an opaque RGB32 image of the same size and device pixel ratio.
// A null `content` gives a null image.
QImage dimmedOpaquePicture(const QImage& content, const QColor& under, qreal dim);

class VoiceDimBackdrop : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The item under the overlay, covering the same area as the backdrop.
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // The colour under the source's transparent parts (the window's).
    Q_PROPERTY(QColor underColor READ underColor WRITE setUnderColor NOTIFY underColorChanged)
    // The opacity of the black dim layer the picture stands for.
    Q_PROPERTY(qreal dim READ dim WRITE setDim NOTIFY dimChanged)
    // Whether the picture drawn is of the current source, size and colours.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit VoiceDimBackdrop(QQuickItem* parent = nullptr);
    ~VoiceDimBackdrop() override;

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    QColor underColor() const { return m_underColor; }
    void setUnderColor(const QColor& color);
    qreal dim() const { return m_dim; }
    void setDim(qreal dim);
    bool ready() const { return m_ready; }

signals:
    void sourceChanged();
    void underColorChanged();
    void dimChanged();
    void readyChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    // The picture no longer matches: it is dropped (the translucent layer
    // shows again) and a new grab is asked for in the next turn of the loop.
    void invalidate();
    // Grabs the source when it can be grabbed now: in a window, shown, of the
    // backdrop's size. Otherwise nothing (a later change asks again).
    void grab();
    // The picture from the grab numbered `generation`, unless a newer one
    // was asked for; an empty grab leaves the translucent layer.
    void takeGrab(int generation);
    void setReady(bool ready);
    // The source drawn again, with the opacity it had, if the picture stood
    // in for it.
    void showSource();

    QPointer<QQuickItem> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    // The source's opacity while the picture stands in for it.
    std::optional<qreal> m_hiddenSourceOpacity;
    QColor m_underColor = Qt::white;
    qreal m_dim = 0.32;
    bool m_ready = false;
    bool m_grabQueued = false;
    // Numbers the grabs: an answer to an older one is dropped.
    int m_generation = 0;
    QSharedPointer<QQuickItemGrabResult> m_pending;
    // Set on the GUI thread, consumed by updatePaintNode (the GUI thread
    // waits meanwhile).
    QImage m_picture;
    bool m_pictureChanged = false;
};

} // namespace zm::quick_entry
