/*
 * Reads a subset of SVG into a flat list of coloured painter paths and draws that list scaled into
 * a box. Parsing first refuses sources with disallowed constructs, then walks the tags with
 * regular expressions, carrying inherited style on a stack, and turns each drawable element into
 * one shape. Path data, point lists and viewBox values share one character scanner. Structural
 * failures throw SvgFormatError, while damaged path data keeps the segments read before the
 * damage. Painting changes nothing in the document, so one parsed document can be drawn repeatedly
 * at different sizes and tints.
 */
#include "ui/icons/svg_vector.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zm::icons {

namespace {

// Both arguments go into one arg() call, which substitutes in a single pass, so a label that
// itself contains "%1" is left as it is.
QString withLabel(const char* reason, const QString& label)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(reason), label);
}

// ---- path data scanner --------------------------------------------------

bool isSeparator(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u','; }

// ASCII digits only. QChar::isDigit would also accept other Unicode digits, which the scanner must
// not count as part of a number.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads numbers, arc flags and command letters from path data, `points`
// lists and viewBox values.
class PathScanner {
public:
    // Keeps a reference, not a copy: the string must outlive the scanner, so pass a named variable
    // and not a temporary.
    explicit PathScanner(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSeparators()
    {
        while (m_pos < m_text.size() && isSeparator(m_text[m_pos]))
            ++m_pos;
    }

    // The next number, or none with the position unchanged when no digit
    // is found. A sign or a second decimal point starts a new number.
    std::optional<double> readNumber()
    {
        skipSeparators();
        // The start is taken after the separators, so a failed read still leaves the scanner past
        // them. Packed data such as "10-5.5.5" reads as 10, -5.5 and .5, because the scan stops at
        // a sign or a second point.
        const qsizetype start = m_pos;
        qsizetype i = m_pos;
        const qsizetype n = m_text.size();
        if (i < n && (m_text[i] == u'+' || m_text[i] == u'-'))
            ++i;
        int digits = 0;
        while (i < n && isDigit(m_text[i])) {
            ++i;
            ++digits;
        }
        if (i < n && m_text[i] == u'.') {
            qsizetype j = i + 1;
            int fraction = 0;
            while (j < n && isDigit(m_text[j])) {
                ++j;
                ++fraction;
            }
            // Accepts both ".5" and "5.", but a lone point has no digits on either side and is not
            // a number.
            if (fraction > 0 || digits > 0) {
                i = j;
                digits += fraction;
            }
        }
        if (digits == 0) {
            m_pos = start;
            return std::nullopt;
        }
        if (i < n && (m_text[i] == u'e' || m_text[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < n && (m_text[j] == u'+' || m_text[j] == u'-'))
                ++j;
            qsizetype k = j;
            while (k < n && isDigit(m_text[k]))
                ++k;
            // The exponent is taken only if digits follow it; in "1e" the number is 1 and the
            // scanner stops in front of the "e".
            if (k > j)
                i = k;
        }
        bool ok = false;
        const double value = QStringView(m_text).mid(start, i - start).toDouble(&ok);
        // A value too large for a double, such as 1e999, counts as no number, so infinities never
        // reach the path geometry.
        if (!ok || !std::isfinite(value)) {
            m_pos = start;
            return std::nullopt;
        }
        m_pos = i;
        return value;
    }

    // A single "0" or "1" after separators; none (position unchanged) otherwise.
    std::optional<bool> readArcFlag()
    {
        // Flags may be packed without separators: in "00.5" two calls give false and false and
        // leave ".5" for the next number. readNumber would take the whole text as one value.
        skipSeparators();
        if (m_pos < m_text.size() && (m_text[m_pos] == u'0' || m_text[m_pos] == u'1'))
            return m_text[m_pos++] == u'1';
        return std::nullopt;
    }

    // The command letter at the position, if the next character is one.
    std::optional<QChar> peekCommand() const
    {
        // Does not skip separators itself; the caller must have done so, or a blank before the
        // letter hides the command.
        if (m_pos >= m_text.size())
            return std::nullopt;
        const QChar c = m_text[m_pos];
        static const QString kCommands = QStringLiteral("ACHLMQSTVZachlmqstvz");
        if (kCommands.contains(c))
            return c;
        return std::nullopt;
    }

    // Has no bounds check, so call it only after peekCommand has returned a letter.
    void step() { ++m_pos; }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

// Appends an SVG elliptical arc from `from` to `to` as cubic curves, after
// converting the endpoint form to the centre form (SVG implementation notes
// F.6.5/F.6.6). Radii too small to reach the end point are scaled up.
void appendArc(QPainterPath& path, QPointF from, double rx, double ry, double rotationDeg, bool largeArc, bool sweep,
               QPointF to)
{
    // Coinciding end points draw nothing, and without a chord there would be no direction from
    // which to find a centre. Both radii must be non-zero here because they are used as divisors;
    // parseSvgPathData draws a line for a zero radius instead.
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = rotationDeg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);

    const double dx2 = (from.x() - to.x()) / 2.0;
    const double dy2 = (from.y() - to.y()) / 2.0;
    // Half the chord from end to start, rotated into the ellipse's own axes, so that the rest of
    // the centre calculation can ignore the rotation.
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;

    // Above 1 means the chord is too long for the radii. From (0,0) to (10,0) with both radii 4,
    // lambda is 25/16, the factor is 1.25 and the radii grow to 5, which just spans the chord.
    double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1.0) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    double num = rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p;
    const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
    // When the radii only just reach, rounding can push this slightly below zero, and the square
    // root would then give NaN.
    if (num < 0)
        num = 0;
    double coef = den > 0 ? std::sqrt(num / den) : 0.0;
    // Two ellipses pass through both points, and the flags choose between their centres. For a
    // unit circle from (1,0) to (0,1), sweep without largeArc gives centre (0,0); with both flags
    // set the sign flips and the centre is (1,1).
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * (rx * y1p / ry);
    const double cyp = coef * -(ry * x1p / rx);
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2.0;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2.0;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    const double theta1 = angle(1.0, 0.0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    // atan2 gives the shorter turn, so a full turn is added or taken away until the sign agrees
    // with the sweep flag: +90 degrees with sweep off becomes -270.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // Split into pieces of at most a quarter turn; each becomes one cubic.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // Control point distance for a cubic that approximates an arc of this step. A quarter turn
    // gives about 0.5523. It takes its sign from step, so the tangents also point the right way on
    // arcs with a negative turn.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    auto pointAt = [&](double t) {
        const double ex = rx * std::cos(t);
        const double ey = ry * std::sin(t);
        return QPointF(cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey);
    };
    auto derivAt = [&](double t) {
        const double ex = -rx * std::sin(t);
        const double ey = ry * std::cos(t);
        return QPointF(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const QPointF p1 = pointAt(t);
        // The last piece ends exactly on the requested point instead of the computed one, so
        // rounding leaves no gap before the next segment.
        const QPointF p2 = i + 1 == segments ? to : pointAt(t2);
        const QPointF c1 = p1 + k * derivAt(t);
        const QPointF c2 = pointAt(t2) - k * derivAt(t2);
        path.cubicTo(c1, c2, p2);
        t = t2;
    }
}

// ---- attributes and styles ----------------------------------------------

using Attrs = QHash<QString, QString>;

// Collects attributes quoted either way. Namespace prefixes are dropped, so "xlink:href" is stored
// as "href", and a repeated name keeps its last value. Case is kept, so lookups such as "viewBox"
// must match exactly.
Attrs parseAttrs(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(R"re(([A-Za-z_:][A-Za-z0-9_:.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    Attrs attrs;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString name = m.captured(1);
        const qsizetype colon = name.indexOf(u':');
        if (colon >= 0)
            name = name.mid(colon + 1);
        // A group that took no part in the match has start -1, which tells which quote style was
        // used even when the value is empty.
        const QString value = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
        attrs.insert(name, value.trimmed());
    }
    return attrs;
}

// A number attribute; none when absent or unreadable. "px" is allowed.
std::optional<double> parseDouble(const Attrs& attrs, const QString& name)
{
    const auto it = attrs.constFind(name);
    if (it == attrs.constEnd())
        return std::nullopt;
    // "24px" gives 24, while other units such as "2em" or "50%" fail the conversion and count as
    // absent, so the caller's default applies.
    QString value = *it;
    if (value.endsWith(QLatin1String("px")))
        value = value.chopped(2).trimmed();
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Out-of-range values are clamped, so 1.5 becomes 1. An absent value stays none, which lets
// callers pick the default themselves.
std::optional<double> parseUnitDouble(const Attrs& attrs, const QString& name)
{
    const auto d = parseDouble(attrs, name);
    if (!d)
        return std::nullopt;
    return std::clamp(*d, 0.0, 1.0);
}

// The drawing style an element hands to its children. An unset fill differs from the text "none":
// buildShapeOp paints the first black and leaves the second unfilled. Colours stay as text until a
// shape is built.
struct StyleContext {
    std::optional<QString> fill;
    std::optional<QString> stroke;
    double strokeWidth = 1.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double opacity = 1.0;
    Qt::FillRule fillRule = Qt::WindingFill;

    // Returns a changed copy and leaves the parent's style alone, so siblings all start from the
    // same values. A keyword that is absent or not recognised keeps the inherited setting.
    StyleContext merge(const Attrs& attrs) const
    {
        StyleContext c = *this;
        // Opacity multiplies down the tree where the other settings replace: a shape at 0.5 inside
        // a group at 0.5 ends up at 0.25.
        c.opacity = opacity * parseUnitDouble(attrs, QStringLiteral("opacity")).value_or(1.0);
        if (auto it = attrs.constFind(QStringLiteral("fill")); it != attrs.constEnd())
            c.fill = *it;
        if (auto it = attrs.constFind(QStringLiteral("stroke")); it != attrs.constEnd())
            c.stroke = *it;
        if (auto w = parseDouble(attrs, QStringLiteral("stroke-width")))
            c.strokeWidth = *w;
        const QString cap = attrs.value(QStringLiteral("stroke-linecap"));
        if (cap == QLatin1String("round"))
            c.cap = Qt::RoundCap;
        else if (cap == QLatin1String("square"))
            c.cap = Qt::SquareCap;
        else if (cap == QLatin1String("butt"))
            c.cap = Qt::FlatCap;
        const QString join = attrs.value(QStringLiteral("stroke-linejoin"));
        if (join == QLatin1String("round"))
            c.join = Qt::RoundJoin;
        else if (join == QLatin1String("bevel"))
            c.join = Qt::BevelJoin;
        else if (join == QLatin1String("miter"))
            c.join = Qt::MiterJoin;
        const QString rule = attrs.value(QStringLiteral("fill-rule"));
        if (rule == QLatin1String("evenodd"))
            c.fillRule = Qt::OddEvenFill;
        else if (rule == QLatin1String("nonzero"))
            c.fillRule = Qt::WindingFill;
        return c;
    }
};

// Scales the alpha the colour already has, so "#00000080" with factor 0.5 ends near 0.25. No
// colour stays no colour.
std::optional<QColor> withAlpha(std::optional<QColor> colour, double factor)
{
    if (!colour)
        return std::nullopt;
    colour->setAlphaF(float(std::clamp(colour->alphaF() * factor, 0.0, 1.0)));
    return colour;
}

// The shape of one element, or none for an element that draws nothing.
std::optional<SvgShapeOp> buildShapeOp(const QString& name, const Attrs& attrs, const StyleContext& ctx)
{
    // Missing or unreadable coordinates count as 0. For sizes and radii that makes the shape draw
    // nothing, as the checks below require them to be positive.
    auto num = [&](const char* key) { return parseDouble(attrs, QLatin1String(key)).value_or(0.0); };
    QPainterPath path;
    bool fillable = true;
    if (name == QLatin1String("path")) {
        const QString d = attrs.value(QStringLiteral("d")).trimmed();
        if (d.isEmpty())
            return std::nullopt;
        path = parseSvgPathData(d);
    } else if (name == QLatin1String("rect")) {
        const double x = num("x"), y = num("y"), w = num("width"), h = num("height");
        if (w <= 0 || h <= 0)
            return std::nullopt;
        const auto rxAttr = parseDouble(attrs, QStringLiteral("rx"));
        const auto ryAttr = parseDouble(attrs, QStringLiteral("ry"));
        // A radius given on one axis also serves the other, and each is then limited to half its
        // side. With width 10, height 4 and only rx 3, the corners are 3 by 2.
        double rx = rxAttr ? *rxAttr : ryAttr.value_or(0.0);
        double ry = ryAttr ? *ryAttr : rxAttr.value_or(0.0);
        rx = std::clamp(rx, 0.0, w / 2);
        ry = std::clamp(ry, 0.0, h / 2);
        if (rx > 0 || ry > 0)
            path.addRoundedRect(QRectF(x, y, w, h), rx, ry);
        else
            path.addRect(QRectF(x, y, w, h));
    } else if (name == QLatin1String("circle")) {
        const double r = num("r");
        if (r <= 0)
            return std::nullopt;
        path.addEllipse(QPointF(num("cx"), num("cy")), r, r);
    } else if (name == QLatin1String("ellipse")) {
        const double rx = num("rx"), ry = num("ry");
        if (rx <= 0 || ry <= 0)
            return std::nullopt;
        path.addEllipse(QPointF(num("cx"), num("cy")), rx, ry);
    } else if (name == QLatin1String("line")) {
        path.moveTo(num("x1"), num("y1"));
        path.lineTo(num("x2"), num("y2"));
        // A line encloses no area, so it never takes the default black fill; without a stroke it
        // yields no shape.
        fillable = false;
    } else if (name == QLatin1String("polygon") || name == QLatin1String("polyline")) {
        const QString points = attrs.value(QStringLiteral("points"));
        PathScanner scanner(points);
        QList<QPointF> list;
        while (true) {
            const auto x = scanner.readNumber();
            if (!x)
                break;
            // An x without a y ends the list, so an odd trailing number is dropped and the
            // complete pairs are kept.
            const auto y = scanner.readNumber();
            if (!y)
                break;
            list.append(QPointF(*x, *y));
        }
        if (list.size() < 2)
            return std::nullopt;
        path.moveTo(list.first());
        for (qsizetype i = 1; i < list.size(); ++i)
            path.lineTo(list[i]);
        if (name == QLatin1String("polygon"))
            path.closeSubpath();
    } else {
        return std::nullopt;
    }
    path.setFillRule(ctx.fillRule);

    std::optional<QColor> fill;
    if (fillable) {
        // parseSvgColor returns none for "none" and for colours it can't read, so both leave the
        // shape unfilled. Only a fill set nowhere up the tree becomes black.
        fill = withAlpha(parseSvgColor(ctx.fill.value_or(QStringLiteral("#000000"))),
                         ctx.opacity * parseUnitDouble(attrs, QStringLiteral("fill-opacity")).value_or(1.0));
    }
    std::optional<QColor> stroke;
    // Unlike the fill, a stroke has no default: it is drawn only when the element or an ancestor
    // names a colour.
    if (ctx.stroke) {
        stroke = withAlpha(parseSvgColor(*ctx.stroke),
                           ctx.opacity * parseUnitDouble(attrs, QStringLiteral("stroke-opacity")).value_or(1.0));
    }
    if (!fill && !stroke)
        return std::nullopt;
    return SvgShapeOp{path, fill, stroke, ctx.strokeWidth, ctx.cap, ctx.join};
}

// A complete viewBox with positive size wins. Otherwise width and height give a box at the origin,
// so width "24px" and height "24px" become 0 0 24 24. With neither there is no box, and parseXml
// throws for the root.
std::optional<QRectF> parseViewBox(const Attrs& attrs)
{
    const QString viewBox = attrs.value(QStringLiteral("viewBox"));
    if (!viewBox.isEmpty()) {
        PathScanner scanner(viewBox);
        const auto x = scanner.readNumber();
        const auto y = scanner.readNumber();
        const auto w = scanner.readNumber();
        const auto h = scanner.readNumber();
        if (x && y && w && h && *w > 0 && *h > 0)
            return QRectF(*x, *y, *w, *h);
    }
    const auto w = parseDouble(attrs, QStringLiteral("width"));
    const auto h = parseDouble(attrs, QStringLiteral("height"));
    if (w && h && *w > 0 && *h > 0)
        return QRectF(0, 0, *w, *h);
    return std::nullopt;
}

// Walks the tags of a checked source and collects the shapes.
SvgVectorDocument parseXml(const QString& source, const QString& label)
{
    static const QRegularExpression commentsRe(QStringLiteral(R"re(<!--[\s\S]*?-->|<\?[\s\S]*?\?>)re"));
    static const QRegularExpression tagRe(QStringLiteral(R"re(<(/?)([A-Za-z_][A-Za-z0-9_:.-]*)([^>]*?)(/?)>)re"));
    QString text = source;
    // Comments and processing instructions go first, since the tag pattern would otherwise pick up
    // elements written inside them.
    text.remove(commentsRe);

    QList<StyleContext> contexts;
    QList<QString> names;
    QList<SvgShapeOp> ops;
    // Number of open elements inside a skipped subtree; zero means shapes are being collected.
    // While it is above zero the style stack must stay untouched.
    int skipDepth = 0;
    bool rootSeen = false;
    std::optional<QRectF> viewBox;
    const StyleContext rootContext;

    auto it = tagRe.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool endTag = !m.capturedView(1).isEmpty();
        const bool selfClosing = !m.capturedView(4).isEmpty();
        QString name = m.captured(2);
        const qsizetype colon = name.indexOf(u':');
        if (colon >= 0)
            name = name.mid(colon + 1);
        // Names are compared without prefix and in lower case, so "svg:Path" is handled as "path".
        name = name.toLower();

        if (endTag) {
            // An end tag undoes whatever its start tag did: it leaves a skipped level or drops a
            // style. Doing both would remove the style of an element that is still open.
            if (skipDepth > 0) {
                --skipDepth;
            } else if (!contexts.isEmpty()) {
                contexts.removeLast();
                names.removeLast();
            }
            continue;
        }
        if (skipDepth > 0 || name == QLatin1String("title") || name == QLatin1String("desc")
            || name == QLatin1String("metadata") || name == QLatin1String("defs")) {
            // Every open tag below a skipped element counts too. In a defs holding one g, the
            // depth goes 1, 2, 1, 0, so the closing g does not end the skipping early.
            // Self-closing tags have no end tag and are not counted.
            if (!selfClosing)
                ++skipDepth;
            continue;
        }
        const Attrs attrs = parseAttrs(m.captured(3));
        const StyleContext merged = (contexts.isEmpty() ? rootContext : contexts.last()).merge(attrs);
        if (name == QLatin1String("svg")) {
            // The first svg element alone sets the viewBox. A nested one contributes just its
            // style, and shapes before the root are ignored.
            if (!rootSeen) {
                viewBox = parseViewBox(attrs);
                rootSeen = true;
            }
        } else if (rootSeen) {
            if (auto op = buildShapeOp(name, attrs, merged))
                ops.append(std::move(*op));
        }
        // Only elements that will be closed push their style; a self-closing one would leave an
        // entry that no end tag removes.
        if (!selfClosing) {
            contexts.append(merged);
            names.append(name);
        }
    }
    if (!rootSeen || !viewBox)
        throw SvgFormatError(withLabel("Invalid SVG root or missing viewBox", label));
    return SvgVectorDocument(*viewBox, std::move(ops));
}

} // namespace

// The message is kept as UTF-8, so what() can carry labels with non-ASCII characters.
SvgFormatError::SvgFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}

SvgVectorDocument::SvgVectorDocument(QRectF viewBox, QList<SvgShapeOp> ops) : m_viewBox(viewBox), m_ops(std::move(ops))
{}

// The check runs on the raw source before any tag is read. Both steps report failure by throwing
// SvgFormatError, so no partial document is returned.
SvgVectorDocument SvgVectorDocument::parse(const QString& source, const QString& sourceLabel)
{
    validateSvgSourceSecurity(source, sourceLabel);
    return parseXml(source, sourceLabel);
}

void SvgVectorDocument::paint(QPainter& painter, QSizeF box, std::optional<QColor> tint) const
{
    if (box.width() <= 0 || box.height() <= 0 || m_viewBox.width() <= 0 || m_viewBox.height() <= 0 || m_ops.isEmpty())
        return;
    // One scale for both axes keeps the proportions, and the smaller ratio makes the whole viewBox
    // fit. A 24 by 24 viewBox in a 48 by 96 box is scaled by 2 and moved down by 24 to centre it.
    const double s = std::min(box.width() / m_viewBox.width(), box.height() / m_viewBox.height());
    painter.save();
    // The offset is in box units, so it has to be set before the scale; after it, the offset would
    // be multiplied by s again.
    painter.translate((box.width() - m_viewBox.width() * s) / 2 - m_viewBox.left() * s,
                      (box.height() - m_viewBox.height() * s) / 2 - m_viewBox.top() * s);
    painter.scale(s, s);
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto tinted = [&](QColor c) {
        if (!tint)
            return c;
        // A tint replaces the colour but keeps the shape's transparency: alpha 0.5 under a tint of
        // alpha 0.5 paints at 0.25.
        QColor t = *tint;
        t.setAlphaF(c.alphaF() * tint->alphaF());
        return t;
    };
    QPen pen;
    // Shapes are painted in document order, so later ones cover earlier ones, and each stroke lies
    // over its own fill.
    for (const SvgShapeOp& op : m_ops) {
        if (op.fill && op.fill->alpha() > 0)
            painter.fillPath(op.path, tinted(*op.fill));
        // A width of 0 must be skipped explicitly, because Qt draws a zero-width pen as a
        // one-pixel line.
        if (op.stroke && op.stroke->alpha() > 0 && op.strokeWidth > 0) {
            pen.setColor(tinted(*op.stroke));
            pen.setWidthF(op.strokeWidth);
            pen.setCapStyle(op.cap);
            pen.setJoinStyle(op.join);
            painter.strokePath(op.path, pen);
        }
    }
    painter.restore();
}

// Returns silently when nothing matches and throws at the first match. It searches the plain text,
// so a listed word inside a comment is refused as well.
void validateSvgSourceSecurity(const QString& source, const QString& sourceLabel)
{
    const QString lower = source.toLower();
    for (const char* word : {"<script", "foreignobject", "javascript:", "<!doctype", "<!entity"}) {
        if (lower.contains(QLatin1String(word)))
            throw SvgFormatError(withLabel("Disallowed active or DTD construct in SVG", sourceLabel));
    }
    // The word boundary keeps names that merely end in "on" out: "onclick=" matches, "icon=" does
    // not.
    static const QRegularExpression eventRe(QStringLiteral(R"re(\bon[a-z]+\s*=)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (eventRe.match(source).hasMatch())
        throw SvgFormatError(withLabel("Disallowed event handler attribute in SVG", sourceLabel));
    static const QRegularExpression hrefRe(QStringLiteral(R"re((?:xlink:)?href\s*=\s*["']\s*(?:https?:|data:|//))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression urlRe(QStringLiteral(R"re(url\(\s*["']?\s*(?:https?:|//))re"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (hrefRe.match(source).hasMatch() || urlRe.match(source).hasMatch())
        throw SvgFormatError(withLabel("Disallowed external resource reference in SVG", sourceLabel));
}

// Keeps the current point, the subpath start and the last control points while reading commands.
// Unreadable or incomplete input ends the loop, and the segments before it are returned; nothing
// is thrown.
QPainterPath parseSvgPathData(const QString& data)
{
    QPainterPath path;
    PathScanner scanner(data);
    QPointF current(0, 0);
    QPointF subpathStart(0, 0);
    QPointF lastCubic(0, 0);
    QPointF lastQuad(0, 0);
    std::optional<QChar> previous;
    bool closedSinceMove = false;

    // A segment after Z starts a new subpath at the subpath start.
    auto ensureStart = [&] {
        if (closedSinceMove) {
            path.moveTo(current);
            closedSinceMove = false;
        }
    };

    while (true) {
        scanner.skipSeparators();
        if (scanner.atEnd())
            break;
        QChar command;
        if (auto c = scanner.peekCommand()) {
            command = *c;
            scanner.step();
        } else {
            // Numbers without a letter repeat the previous command, except that pairs after a move
            // become lines: "M0 0 10 10" moves and then draws to (10,10). Data that starts with a
            // number, or has one straight after Z, ends the reading.
            if (!previous || previous->toUpper() == u'Z')
                break;
            command = *previous == u'M' ? QChar(u'L') : *previous == u'm' ? QChar(u'l') : *previous;
        }
        const bool relative = command.isLower();
        const QChar upper = command.toUpper();
        const QPointF base = relative ? current : QPointF(0, 0);
        // The stored control points are not cleared by other commands, so the S and T branches
        // check this before reflecting one; otherwise a stale point would bend the curve.
        const QChar prevUpper = previous ? previous->toUpper() : QChar();

        if (upper == u'Z') {
            path.closeSubpath();
            current = subpathStart;
            closedSinceMove = true;
            previous = command;
            continue;
        }
        if (upper == u'M' || upper == u'L' || upper == u'T') {
            const auto x = scanner.readNumber();
            const auto y = x ? scanner.readNumber() : std::nullopt;
            if (!x || !y)
                break;
            const QPointF p(base.x() + *x, base.y() + *y);
            if (upper == u'M') {
                path.moveTo(p);
                subpathStart = p;
                closedSinceMove = false;
            } else if (upper == u'L') {
                ensureStart();
                path.lineTo(p);
            } else {
                ensureStart();
                // T mirrors the last control point through the current point: from (10,0) with
                // control (5,5) it becomes (15,-5). Storing the result lets a chain of T commands
                // keep reflecting.
                const QPointF control = (prevUpper == u'Q' || prevUpper == u'T') ? 2 * current - lastQuad : current;
                path.quadTo(control, p);
                lastQuad = control;
            }
            current = p;
        } else if (upper == u'H' || upper == u'V') {
            const auto v = scanner.readNumber();
            if (!v)
                break;
            ensureStart();
            const QPointF p = upper == u'H' ? QPointF((relative ? current.x() : 0) + *v, current.y())
                                            : QPointF(current.x(), (relative ? current.y() : 0) + *v);
            path.lineTo(p);
            current = p;
        } else if (upper == u'C' || upper == u'S' || upper == u'Q') {
            const int count = upper == u'C' ? 6 : 4;
            double values[6];
            bool complete = true;
            for (int i = 0; i < count; ++i) {
                const auto v = scanner.readNumber();
                if (!v) {
                    complete = false;
                    break;
                }
                values[i] = *v;
            }
            // All numbers are read before anything is drawn, so a truncated curve adds nothing to
            // the path.
            if (!complete)
                break;
            ensureStart();
            if (upper == u'C') {
                const QPointF c1 = base + QPointF(values[0], values[1]);
                const QPointF c2 = base + QPointF(values[2], values[3]);
                const QPointF p = base + QPointF(values[4], values[5]);
                path.cubicTo(c1, c2, p);
                lastCubic = c2;
                current = p;
            } else if (upper == u'S') {
                const QPointF c1 = (prevUpper == u'C' || prevUpper == u'S') ? 2 * current - lastCubic : current;
                const QPointF c2 = base + QPointF(values[0], values[1]);
                const QPointF p = base + QPointF(values[2], values[3]);
                path.cubicTo(c1, c2, p);
                lastCubic = c2;
                current = p;
            } else {
                const QPointF c = base + QPointF(values[0], values[1]);
                const QPointF p = base + QPointF(values[2], values[3]);
                path.quadTo(c, p);
                lastQuad = c;
                current = p;
            }
        } else if (upper == u'A') {
            const auto rx = scanner.readNumber();
            const auto ry = rx ? scanner.readNumber() : std::nullopt;
            const auto rotation = ry ? scanner.readNumber() : std::nullopt;
            const auto large = rotation ? scanner.readArcFlag() : std::nullopt;
            const auto sweep = large ? scanner.readArcFlag() : std::nullopt;
            const auto x = sweep ? scanner.readNumber() : std::nullopt;
            const auto y = x ? scanner.readNumber() : std::nullopt;
            // Each read depends on the one before, so a present y proves that the other six values
            // are present too.
            if (!y)
                break;
            ensureStart();
            const QPointF p(base.x() + *x, base.y() + *y);
            if (*rx == 0 || *ry == 0)
                path.lineTo(p);
            else
                appendArc(path, current, *rx, *ry, *rotation, *large, *sweep, p);
            current = p;
        }
        // Stores the command actually carried out, so after an implied line the next bare pair is
        // again a line.
        previous = command;
    }
    return path;
}

// None means "draw nothing" and covers both the explicit keywords and unreadable text.
// currentColor is read as black, with no lookup of an inherited colour.
std::optional<QColor> parseSvgColor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString lower = t.toLower();
    if (lower == QLatin1String("none") || lower == QLatin1String("transparent"))
        return std::nullopt;
    if (lower == QLatin1String("white"))
        return QColor(255, 255, 255);
    if (lower == QLatin1String("black") || lower == QLatin1String("currentcolor"))
        return QColor(0, 0, 0);
    if (!t.startsWith(u'#'))
        return std::nullopt;
    const QString hex = t.mid(1);
    // toUInt alone would accept a sign, so "#+ff" would pass as three digits. A bare "#" passes
    // this test but fails the conversion.
    const bool allHex = std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
        return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!allHex || !ok)
        return std::nullopt;
    switch (hex.size()) {
    // Multiplying by 17 doubles a hex digit, so "#f80" becomes 255, 136, 0.
    case 3: return QColor(((value >> 8) & 0xF) * 17, ((value >> 4) & 0xF) * 17, (value & 0xF) * 17);
    case 6: return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    // Alpha comes last here, so "#ff000080" is red at alpha 128; QColor's own text format puts
    // alpha first.
    case 8: return QColor((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    default: return std::nullopt;
    }
}

} // namespace zm::icons
