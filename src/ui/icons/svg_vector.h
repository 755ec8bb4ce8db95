// Our own renderer for the SVG subset the icons use: a root `svg` with a
// viewBox or width/height, groups, `path` with the full path grammar, `rect`
// with rx/ry, `circle`, `ellipse`, `line`, `polygon`, `polyline`; fill,
// stroke, opacity cascade, caps, joins and fill rule. No CSS, transforms,
// gradients, `use`, `image` or `text`; unknown elements draw nothing. Arcs
// become cubic pieces of at most 90 degrees. validateSvgSourceSecurity
// refuses scripts, DTD and entity declarations, foreignObject, `javascript:`,
// `on…=` attributes and outside or `data:` references before anything is
// parsed. Paths are built once at parse time; painting fits the viewBox
// uniformly into the box, optionally tinted (glyphs).
#pragma once

// The application's own SVG renderer for icon assets: a safe subset of SVG
// (one root svg with a viewBox, presentation attributes on groups and shapes,
// the basic shapes and full path data), parsed once into painter paths.

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <stdexcept>

class QPainter;

namespace zm::icons {

// A refused or unreadable SVG source. The message names the reason and the
// source label: "Invalid SVG root or missing viewBox (assets/icons/x.svg)".
class SvgFormatError : public std::runtime_error {
public:
    explicit SvgFormatError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// One drawable shape: a path built at parse time (with its fill rule) and
// its paints. An absent colour means the shape is not filled or stroked.
struct SvgShapeOp {
    QPainterPath path;
    std::optional<QColor> fill;
    std::optional<QColor> stroke;
    double strokeWidth = 1.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
};

// The immutable result of a parse: the viewBox and the shapes in drawing order.
class SvgVectorDocument {
public:
    SvgVectorDocument(QRectF viewBox, QList<SvgShapeOp> ops);

    // Checks the source, then parses it. Throws SvgFormatError when the
    // source is refused by validateSvgSourceSecurity or has no svg root
    // with a usable viewBox.
    static SvgVectorDocument parse(const QString& source, const QString& sourceLabel);

    const QRectF& viewBox() const { return m_viewBox; }
    const QList<SvgShapeOp>& ops() const { return m_ops; }

    // Draws the document uniformly scaled and centred into a box of `box`
    // at the painter's origin. Nothing is drawn for an empty box, an empty
    // viewBox or no shapes. With `tint`, every paint takes the tint's colour
    // and keeps its own alpha multiplied by the tint's (used for glyphs).
    void paint(QPainter& painter, QSizeF box, std::optional<QColor> tint = std::nullopt) const;

private:
    QRectF m_viewBox;
    QList<SvgShapeOp> m_ops;
};

// Returns normally when the source may be parsed; throws SvgFormatError when
// it holds script, DTD or foreignObject constructs, event handler
// attributes, or references to outside resources (http(s), protocol-relative
// or data: links). Runs over the whole text, comments included.
void validateSvgSourceSecurity(const QString& source, const QString& sourceLabel);

// Builds a path from SVG path data. Never fails: reading stops at the first
// token that is neither a command letter nor a complete parameter group, and
// the segments read before it are kept.
QPainterPath parseSvgPathData(const QString& data);

// The SVG colour syntax of the renderer: "none"/"transparent" and unreadable
// texts give none; "white", "black", "currentColor" (black), #rgb, #rrggbb
// and #rrggbbaa give a colour.
std::optional<QColor> parseSvgColor(const QString& text);

} // namespace zm::icons
