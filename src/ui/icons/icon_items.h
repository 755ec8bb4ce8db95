// The Qt Quick items that draw icons with the application's SVG renderer:
// SvgVectorIcon (a vector logo with a fallback glyph), ZorvelIcon (a tinted
// Material glyph by name) and AvatarImage (a custom account picture clipped
// to a circle).
#pragma once

#include "ui/icons/svg_vector_cache.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zm::icons {

// Paints the Material glyph `name` tinted with `color`, fitted into `box`.
// Returns false when the name has no shipped file.
bool paintMaterialGlyph(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

// With a path set, the item is ready, failed or still loading (neither flag). ready and failed are
// never true together and share documentChanged, so bindings on both update at once. The fallback
// is drawn in both states without a document.
class SvgVectorIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString assetPath READ assetPath WRITE setAssetPath NOTIFY assetPathChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QString fallbackIcon READ fallbackIcon WRITE setFallbackIcon NOTIFY fallbackChanged)
    Q_PROPERTY(QColor fallbackColor READ fallbackColor WRITE setFallbackColor NOTIFY fallbackChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY documentChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY documentChanged)

public:
    explicit SvgVectorIcon(QQuickItem* parent = nullptr);

    QString assetPath() const { return m_assetPath; }
    void setAssetPath(const QString& path);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    QString fallbackIcon() const { return m_fallbackIcon; }
    void setFallbackIcon(const QString& name);
    QColor fallbackColor() const { return m_fallbackColor; }
    void setFallbackColor(const QColor& color);
    bool ready() const { return m_document != nullptr; }
    bool failed() const { return m_failed; }

    void paint(QPainter* painter) override;
    // Loading begins here at the earliest, once QML has assigned the initial properties.
    void componentComplete() override;

signals:
    void assetPathChanged();
    void sizeChanged();
    void fallbackChanged();
    // Also emitted on every path change, since that may replace or clear the document.
    void documentChanged();

private:
    void ensureDocument();
    // Takes the path by value because the text must outlive the suspension.
    QCoro::Task<> loadDocument(QString path);

    QString m_assetPath;
    // The constructor reads this default for the implicit size, so changing it changes the size of
    // items that set none.
    qreal m_size = 24;
    QString m_fallbackIcon;
    QColor m_fallbackColor = Qt::black;
    SvgDocumentPtr m_document;
    // Set when a load ends without a document; only a change of path clears it.
    bool m_failed = false;
    bool m_loading = false;
};

// Keeps just name and colour, no document: each repaint looks the glyph up again, so a change of
// either needs nothing more than update().
class ZorvelIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY nameChanged)

public:
    explicit ZorvelIcon(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool valid() const;

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    // Black with alpha 0xDD, 221 of 255 or about 87 %. fromRgba() is needed because the QColor
    // constructor taking a QRgb ignores alpha.
    QColor m_color = QColor::fromRgba(0xDD000000u);
};

// Holds the source text and the picture decoded from it. A text that doesn't decode is still kept
// as `source`, but valid is false and the item stays empty.
class AvatarImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY sourceChanged)

public:
    explicit AvatarImage(QQuickItem* parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString& source);
    bool valid() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();

private:
    QString m_source;
    // Kept at its decoded size and scaled in each paint, so resizing the item needs no new
    // decoding.
    QImage m_image;
};

} // namespace zm::icons
