// Parsing and painting of SVG documents: the security refusals, the root and
// viewBox rules, the style cascade, shapes, colours and the fitted painting.
#include "ui/icons/svg_vector.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Feeds inline SVG text to SvgVectorDocument::parse and checks the resulting list of operations,
// the text of the refusal or the painted pixels. Most cases go through parse(), which wraps a body
// in an svg root, while refusal() takes a whole source and turns the exception into a string that
// can be compared. Operations are looked up by index, so an element that wrongly draws or wrongly
// vanishes shifts those after it. The painting cases draw into small images and probe single
// pixels. kLabel is the source name handed to the parser, and it comes back in parentheses at the
// end of the expected refusal messages.
const QString kLabel = QStringLiteral("test.svg");

// The root argument replaces the default attributes as a whole, so a case that passes only width
// and height really has no viewBox. The body is pasted in unescaped and must be valid markup
// itself.
SvgVectorDocument parse(const QString& body, const QString& root = QStringLiteral("viewBox=\"0 0 24 24\""))
{
    return SvgVectorDocument::parse(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + root + u'>' + body
                                        + QStringLiteral("</svg>"),
                                    kLabel);
}

// The refusal message of a source, or "accepted".
std::string refusal(const QString& source)
{
    // Only SvgFormatError becomes a string; an exception of another type leaves the helper and
    // fails the test.
    try {
        SvgVectorDocument::parse(source, kLabel);
    } catch (const SvgFormatError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(SvgSecurity, RefusesActiveContentEventsAndOutsideReferences)
{
    const std::string active = "Disallowed active or DTD construct in SVG (test.svg)";
    const std::string event = "Disallowed event handler attribute in SVG (test.svg)";
    const std::string external = "Disallowed external resource reference in SVG (test.svg)";
    // Rows vary the spelling as well as the construct: upper case and spaces around the equals
    // sign in ONCLICK, a leading space before a reference without a scheme, a space and a quote
    // inside url(). A javascript: link counts as active content, not as an outside reference. The
    // last row guards against refusing too much, since a reference within the document stays
    // allowed.
    const struct {
        const char* source;
        std::string expected;
    } cases[] = {
        {"<svg viewBox='0 0 1 1'><script>x()</script></svg>", active},
        {"<svg viewBox='0 0 1 1'><!-- <!DOCTYPE x> --></svg>", active}, // even inside a comment
        {"<!ENTITY a 'b'><svg viewBox='0 0 1 1'/>", active},
        {"<svg viewBox='0 0 1 1'><foreignObject/></svg>", active},
        {"<svg viewBox='0 0 1 1'><a href='javascript:x'/></svg>", active},
        {"<svg viewBox='0 0 1 1' onload='x()'></svg>", event},
        {"<svg viewBox='0 0 1 1'><rect ONCLICK = 'x' width='1' height='1'/></svg>", event},
        {"<svg viewBox='0 0 1 1'><use xlink:href='https://e.x/a.svg#b'/></svg>", external},
        {"<svg viewBox='0 0 1 1'><image href=\"data:image/png;base64,AAAA\"/></svg>", external},
        {"<svg viewBox='0 0 1 1'><use href=' //e.x/a'/></svg>", external},
        {"<svg viewBox='0 0 1 1'><rect fill='url( \"http://e.x/p\")' width='1' height='1'/></svg>", external},
        {"<svg viewBox='0 0 1 1'><rect font-family='x' width='1' height='1'/><use href='#a'/></svg>", "accepted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(QString::fromUtf8(c.source)), c.expected) << c.source;
}

TEST(SvgDocumentParse, RootAndViewBox)
{
    // Commas and spaces may be mixed as separators between the four numbers.
    EXPECT_EQ(parse({}, QStringLiteral("viewBox=\"1,2 30 40\"")).viewBox(), QRectF(1, 2, 30, 40));
    EXPECT_EQ(parse({}, QStringLiteral("width=\"24px\" height=\"24px\"")).viewBox(), QRectF(0, 0, 24, 24));
    // A viewBox of zero width counts as absent, so the size falls back to width and height with
    // the origin at 0,0.
    EXPECT_EQ(parse({}, QStringLiteral("viewBox=\"0 0 0 5\" width=\"8\" height=\"9\"")).viewBox(), QRectF(0, 0, 8, 9));
    EXPECT_EQ(refusal(QStringLiteral("<svg></svg>")), "Invalid SVG root or missing viewBox (test.svg)");
    EXPECT_EQ(refusal(QStringLiteral("<g><rect width='1' height='1'/></g>")),
              "Invalid SVG root or missing viewBox (test.svg)");
    // A percentage gives no usable length, and the height alone is not enough to form a box.
    EXPECT_EQ(refusal(QStringLiteral("<svg width='50%' height='10'/>")),
              "Invalid SVG root or missing viewBox (test.svg)");
}

TEST(SvgDocumentParse, ShapesAndWhatDrawsNothing)
{
    // Blank path data, a zero side or radius, a line without a stroke, a polyline with a single
    // number, text and image must each leave no operation behind. The size is asserted first
    // because the later checks index into the list.
    const SvgVectorDocument doc = parse(QStringLiteral(
        "<path d=\"M0 0L1 1\"/><path d=\"  \"/><rect width=\"0\" height=\"5\"/>"
        "<rect x=\"1\" y=\"2\" width=\"10\" height=\"4\" rx=\"9\"/><circle r=\"0\"/><circle cx=\"5\" cy=\"5\" r=\"2\"/>"
        "<ellipse rx=\"2\" ry=\"0\"/><ellipse cx=\"3\" cy=\"3\" rx=\"2\" ry=\"1\"/><line x2=\"5\" y2=\"5\"/>"
        "<line x2=\"5\" y2=\"5\" stroke=\"#000\"/><polyline points=\"1\"/><polygon points=\"0,0 4,0 4 4 9\"/>"
        "<text>hi</text><image width=\"5\" height=\"5\"/>"));
    // path, rounded rect, circle, ellipse, stroked line, polygon.
    ASSERT_EQ(doc.ops().size(), 6);
    // Only rx is given, so ry takes the same 9 before each is limited to half its side: 10 / 2 and
    // 4 / 2. Unclamped corners could push the outline beyond the rectangle.
    EXPECT_EQ(doc.ops()[1].path.boundingRect(), QRectF(1, 2, 10, 4)); // rx clamped to 5, ry to 2
    EXPECT_EQ(doc.ops()[2].path.boundingRect(), QRectF(3, 3, 4, 4));
    EXPECT_EQ(doc.ops()[3].path.boundingRect(), QRectF(1, 2, 4, 2));
    EXPECT_FALSE(doc.ops()[4].fill.has_value()); // a line is only stroked
    EXPECT_TRUE(doc.ops()[4].stroke.has_value());
    EXPECT_EQ(doc.ops()[5].path.boundingRect(), QRectF(0, 0, 4, 4)); // the incomplete pair is dropped
}

TEST(SvgDocumentParse, SkipsDefsTitleDescMetadataAtAnyDepth)
{
    // The self-closing defs stands right before the last rect on purpose: if skipping did not end
    // with an empty element, the 2 x 2 rect would be lost too. The x prefix is not declared, and
    // that must not make the parse fail.
    const SvgVectorDocument doc = parse(QStringLiteral(
        "<defs><g><rect width=\"1\" height=\"1\"/></g></defs><title>t</title><desc><circle r=\"1\"/></desc>"
        "<metadata><x:y><rect width=\"1\" height=\"1\"/></x:y></metadata><defs/><rect width=\"2\" height=\"2\"/>"));
    ASSERT_EQ(doc.ops().size(), 1);
    EXPECT_EQ(doc.ops()[0].path.boundingRect(), QRectF(0, 0, 2, 2));
}

TEST(SvgDocumentParse, ShapesBeforeTheRootAndCommentsAreIgnored)
{
    // Calls the parser directly, because the helper would put its own root in front of the first
    // rect. The one operation left is the circle of the nested svg.
    const SvgVectorDocument doc = SvgVectorDocument::parse(
        QStringLiteral(
            "<?xml version=\"1.0\"?><rect width=\"3\" height=\"3\"/><svg viewBox=\"0 0 4 4\">"
            "<!-- <rect width=\"9\" height=\"9\"/> --><svg viewBox=\"0 0 99 99\"><circle r=\"1\"/></svg></svg>"),
        kLabel);
    EXPECT_EQ(doc.viewBox(), QRectF(0, 0, 4, 4)); // a nested svg is a plain group
    ASSERT_EQ(doc.ops().size(), 1);
}

TEST(SvgDocumentParse, StyleCascade)
{
    // Of the five rects, the "inherit" and the "none" one draw nothing, which leaves three
    // operations: the plain child, the stroked grandchild and the last rect outside the group.
    const SvgVectorDocument doc = parse(QStringLiteral(
        "<g opacity=\"0.5\" fill=\"#FF0000\" fill-opacity=\"0.2\" stroke-width=\"3px\" stroke-linecap=\"round\""
        " stroke-linejoin=\"Bevel\" fill-rule=\"evenodd\">"
        "  <rect opacity=\"0.5\" width=\"1\" height=\"1\"/>"
        "  <g stroke=\"#00F\"><rect width=\"1\" height=\"1\" stroke-opacity=\"0.5\" fill=\"none\"/></g>"
        "</g><rect width=\"1\" height=\"1\" fill=\"inherit\"/><rect width=\"1\" height=\"1\" fill=\"none\"/>"
        "<rect width=\"1\" height=\"1\" opacity=\"7\"/>"));
    ASSERT_EQ(doc.ops().size(), 3);
    const SvgShapeOp& child = doc.ops()[0];
    ASSERT_TRUE(child.fill.has_value());
    EXPECT_EQ(child.fill->rgb() & 0xFFFFFF, 0xFF0000u);
    // Applying the group's fill-opacity as well would give 0.5 x 0.5 x 0.2 = 0.05.
    EXPECT_NEAR(child.fill->alphaF(), 0.25, 0.01); // 0.5 x 0.5; fill-opacity of the group is not inherited
    EXPECT_FALSE(child.stroke.has_value());
    EXPECT_EQ(child.path.fillRule(), Qt::OddEvenFill);
    const SvgShapeOp& stroked = doc.ops()[1];
    EXPECT_FALSE(stroked.fill.has_value());
    ASSERT_TRUE(stroked.stroke.has_value());
    // Here stroke-opacity sits on the shape itself, so it does count: 0.5 from the outer group
    // times 0.5.
    EXPECT_NEAR(stroked.stroke->alphaF(), 0.25, 0.01);
    // The px suffix is dropped, and the width passes down through two group levels.
    EXPECT_EQ(stroked.strokeWidth, 3.0);
    EXPECT_EQ(stroked.cap, Qt::RoundCap);
    EXPECT_EQ(stroked.join, Qt::MiterJoin); // "Bevel" is not a keyword: inherited default
    // fill "inherit" reads as no colour and draws nothing; opacity 7 clamps to 1.
    EXPECT_EQ(doc.ops()[2].fill, QColor(Qt::black));
}

TEST(SvgColor, Syntax)
{
    EXPECT_EQ(parseSvgColor(QStringLiteral("#abc")), QColor(0xAA, 0xBB, 0xCC));
    // Eight digits are read with the alpha last, whereas QColor's own eight-digit names put it
    // first.
    EXPECT_EQ(parseSvgColor(QStringLiteral(" #336699CC ")), QColor(0x33, 0x66, 0x99, 0xCC));
    EXPECT_EQ(parseSvgColor(QStringLiteral("currentColor")), QColor(Qt::black));
    EXPECT_EQ(parseSvgColor(QStringLiteral("WHITE")), QColor(Qt::white));
    // "#+12" has the length of a short colour, but its sign is not a hex digit; a plain number
    // conversion could let it through. Names such as "red" yield no colour either.
    for (const char* none : {"rgb(0,0,0)", "red", "url(#g)", "none", "transparent", "#12345", "#GG0000", "#+12", ""})
        EXPECT_FALSE(parseSvgColor(QString::fromLatin1(none)).has_value()) << none;
}

// The image must be cleared first: a new QImage holds uninitialised pixels, and the checks rely on
// unpainted ones having alpha 0.
QImage render(const SvgVectorDocument& doc, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    doc.paint(painter, QSizeF(size));
    return image;
}

TEST(SvgDocumentPaint, FitsAndCentresTheViewBox)
{
    const SvgVectorDocument doc = parse(QStringLiteral("<rect width=\"24\" height=\"24\" fill=\"#FF0000\"/>"));
    // A 48 x 24 box draws at scale 1 with 12 pixels free on each side.
    const QImage wide = render(doc, QSize(48, 24));
    // The scale is the smaller of 48 / 24 and 24 / 24, so the square covers columns 12 to 35.
    // Columns 5 and 42 lie outside it, 13 and 34 just inside.
    EXPECT_EQ(qAlpha(wide.pixel(5, 12)), 0);
    EXPECT_EQ(wide.pixel(13, 12), 0xFFFF0000u);
    EXPECT_EQ(wide.pixel(34, 12), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(wide.pixel(42, 12)), 0);
    // A viewBox with an offset is moved into the box.
    const SvgVectorDocument offset =
        parse(QStringLiteral("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" fill=\"#00FF00\"/>"),
              QStringLiteral("viewBox=\"10 10 10 10\""));
    // The scale is 2 and the corner at 10,10 moves to 0,0, so the green fills the whole image.
    // Without the shift it would start at 20,20, outside the image.
    EXPECT_EQ(render(offset, QSize(20, 20)).pixel(1, 18), 0xFF00FF00u);
    // An empty box paints nothing and does not fail.
    QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter painter(&empty);
    doc.paint(painter, QSizeF(0, 0));
    EXPECT_EQ(empty.pixel(0, 0), 0u);
}

TEST(SvgDocumentPaint, TintKeepsAlpha)
{
    const SvgVectorDocument doc =
        parse(QStringLiteral("<rect width=\"24\" height=\"24\" fill=\"#000000\" fill-opacity=\"0.5\"/>"));
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The tint replaces the colour but not the opacity: black at 0.5 becomes pure blue with alpha
    // 0.5 x 255 = 127.5, hence 128 with a tolerance of 1.
    doc.paint(painter, QSizeF(24, 24), QColor(0, 0, 255));
    painter.end();
    const QRgb p = image.pixel(12, 12);
    EXPECT_EQ(qBlue(p), 255);
    EXPECT_NEAR(qAlpha(p), 128, 1);
}

} // namespace
} // namespace zm::icons
