// Path data of the SVG renderer: command letters, implicit repetition,
// relative coordinates, reflected control points, arcs, and the rule that
// reading stops at the first unreadable token.
#include "ui/icons/svg_vector.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

struct El {
    QPainterPath::ElementType type;
    double x;
    double y;
};

std::vector<El> elementsOf(const QPainterPath& path)
{
    std::vector<El> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

void expectElements(const QString& data, const std::vector<El>& expected)
{
    const auto actual = elementsOf(parseSvgPathData(data));
    ASSERT_EQ(actual.size(), expected.size()) << data.toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << data.toStdString() << " element " << i;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << data.toStdString() << " element " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << data.toStdString() << " element " << i;
    }
}

constexpr auto M = QPainterPath::MoveToElement;
constexpr auto L = QPainterPath::LineToElement;
constexpr auto C = QPainterPath::CurveToElement;
constexpr auto D = QPainterPath::CurveToDataElement;

TEST(SvgPathData, MoveLineAndImplicitRepetition)
{
    expectElements(QStringLiteral("M 10,10 20,20 30,10"), {{M, 10, 10}, {L, 20, 20}, {L, 30, 10}});
    expectElements(QStringLiteral("m 10 10 5 0"), {{M, 10, 10}, {L, 15, 10}});
    expectElements(QStringLiteral("M0 0H10V5h-4v2"), {{M, 0, 0}, {L, 10, 0}, {L, 10, 5}, {L, 6, 5}, {L, 6, 7}});
}

TEST(SvgPathData, CloseEndsAtSubpathStartAndStopsOnNumbers)
{
    // The trailing "5 5" after Z is not a command and ends parsing.
    expectElements(QStringLiteral("M0 0 L10 0 L10 10 Z 5 5"), {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 0}});
    // A segment after Z starts from the subpath start.
    expectElements(QStringLiteral("M5 5 L10 5 Z l 0 3"), {{M, 5, 5}, {L, 10, 5}, {L, 5, 5}, {M, 5, 5}, {L, 5, 8}});
}

TEST(SvgPathData, NumberSyntax)
{
    // "1.5.5" is 1.5 and .5; "10-5" is 10 and -5; exponents need digits.
    expectElements(QStringLiteral("M1.5.5L10-5"), {{M, 1.5, 0.5}, {L, 10, -5}});
    expectElements(QStringLiteral("M1e1 2E-1"), {{M, 10, 0.2}});
    expectElements(QStringLiteral("M+3,-.5"), {{M, 3, -0.5}});
}

TEST(SvgPathData, BrokenDataKeepsWhatWasRead)
{
    EXPECT_TRUE(parseSvgPathData(QStringLiteral("10 10 L 20 20")).isEmpty()); // begins with a number
    expectElements(QStringLiteral("M0 0 L10 10 L20"), {{M, 0, 0}, {L, 10, 10}});
    expectElements(QStringLiteral("M0 0 L10 10 X 5 5"), {{M, 0, 0}, {L, 10, 10}});
    expectElements(QStringLiteral("M0 0 C1 1 2 2"), {{M, 0, 0}});
}

TEST(SvgPathData, SmoothCubicReflectsOnlyAfterACubic)
{
    expectElements(QStringLiteral("M0 0 C 0 10 10 10 10 0 S 20 -10 20 0"),
                   {{M, 0, 0}, {C, 0, 10}, {D, 10, 10}, {D, 10, 0}, {C, 10, -10}, {D, 20, -10}, {D, 20, 0}});
    // After a line the first control point is the current point.
    expectElements(QStringLiteral("M0 0 L10 0 S 20 10 30 0"),
                   {{M, 0, 0}, {L, 10, 0}, {C, 10, 0}, {D, 20, 10}, {D, 30, 0}});
}

TEST(SvgPathData, SmoothQuadraticReflectsAfterQuadratics)
{
    // Qt stores quadratics as cubics; the control points show the reflection
    // of (5, 10) about (10, 0) to (15, -10).
    const QPainterPath path = parseSvgPathData(QStringLiteral("M0 0 Q5 10 10 0 T20 0"));
    ASSERT_EQ(path.elementCount(), 7);
    const auto second = path.elementAt(4);
    EXPECT_NEAR(second.x, 10 + 2.0 / 3.0 * 5, 1e-9);
    EXPECT_NEAR(second.y, 2.0 / 3.0 * -10, 1e-9);
    EXPECT_EQ(path.currentPosition(), QPointF(20, 0));
}

TEST(SvgPathData, ArcFlagsNeedNoSeparators)
{
    // "a5 5 0 1010 10": flags 1 and 0, end point (10, 10) relative.
    const QPainterPath path = parseSvgPathData(QStringLiteral("M0 0 a5 5 0 1010 10"));
    EXPECT_GT(path.elementCount(), 1);
    EXPECT_NEAR(path.currentPosition().x(), 10, 1e-9);
    EXPECT_NEAR(path.currentPosition().y(), 10, 1e-9);
    // Too small radii are scaled up: the arc passes through the half-circle
    // of diameter |(0,0)-(10,10)| around (5,5).
    const QRectF bounds = path.boundingRect();
    const double r = std::sqrt(50.0);
    EXPECT_NEAR(bounds.width(), 5 + r, 1e-3); // cubic pieces stay within 3e-4 of the arc
}

TEST(SvgPathData, ArcWithZeroRadiusIsALine)
{
    expectElements(QStringLiteral("M0 0 A0 5 0 0 1 10 0"), {{M, 0, 0}, {L, 10, 0}});
}

TEST(SvgPathData, ArcHalfCircleGoesTheSweepWay)
{
    // From (0,0) to (20,0) with radius 10: sweep 1 (clockwise on a y-down
    // canvas) bulges upwards (negative y), sweep 0 downwards.
    const QRectF up = parseSvgPathData(QStringLiteral("M0 0 A10 10 0 0 1 20 0")).boundingRect();
    const QRectF down = parseSvgPathData(QStringLiteral("M0 0 A10 10 0 0 0 20 0")).boundingRect();
    EXPECT_NEAR(up.top(), -10, 1e-6);
    EXPECT_NEAR(up.bottom(), 0, 1e-6);
    EXPECT_NEAR(down.bottom(), 10, 1e-6);
    // A rotated ellipse keeps its end point.
    const QPainterPath rotated = parseSvgPathData(QStringLiteral("M0 0 A20 10 30 1 1 15 5"));
    EXPECT_NEAR(rotated.currentPosition().x(), 15, 1e-9);
    EXPECT_NEAR(rotated.currentPosition().y(), 5, 1e-9);
}

} // namespace
} // namespace zm::icons
