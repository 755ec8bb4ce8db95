/*
 * Computes the main window's frame from a saved or default rectangle and the current screens, and
 * picks the window title. defaultFrame builds a centred frame and passes it through
 * clampFrameToScreens, so both kinds of frame obey the same rules. The clamp grows the frame,
 * chooses a target screen, shrinks the frame to it and then moves it, working in mirrored
 * coordinates until the final return. The functions keep no state, so the same input gives the
 * same result.
 */
#include "host/window_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zm::host {

namespace {

// The rules are stated bottom-up (y growing upwards, a rectangle's top is its
// maxY); the rectangles are mirrored at y = 0 into that form and back.
QRectF mirrored(const QRectF& r) { return QRectF(r.x(), -(r.y() + r.height()), r.width(), r.height()); }

// In mirrored form this is the top edge: a frame at y = 100 with height 700 becomes y = -800, and
// its maxY is -100.
double maxY(const QRectF& r) { return r.y() + r.height(); }
double maxX(const QRectF& r) { return r.x() + r.width(); }

// The intersection of two rectangles, or none when they do not overlap.
std::optional<QRectF> overlap(const QRectF& a, const QRectF& b)
{
    const double left = std::max(a.x(), b.x());
    const double right = std::min(maxX(a), maxX(b));
    const double bottom = std::max(a.y(), b.y());
    const double top = std::min(maxY(a), maxY(b));
    // Rectangles that only touch pass this test and give a result of zero width or height, so
    // callers that need a real area check for it.
    if (right < left || top < bottom)
        return std::nullopt;
    return QRectF(left, bottom, right - left, top - bottom);
}

// Left squared, since the distances are only compared with one another.
double squaredCentreDistance(const QRectF& a, const QRectF& b)
{
    const double dx = a.center().x() - b.center().x();
    const double dy = a.center().y() - b.center().y();
    return dx * dx + dy * dy;
}

// The shrunk side: the screen's side when the frame is longer, but never
// below the minimum.
double fittedSide(double side, double screenSide, double minimum)
{
    // With a minimum of 420, a side of 1300 becomes 1280 on a 1280 screen but 420 on a 400 screen.
    // A screen side of 0 leaves the frame's side as it is.
    if (screenSide > 0 && side > screenSide)
        return screenSide >= minimum ? screenSide : minimum;
    return side;
}

QSizeF minimumFrame(const QMarginsF& margins)
{
    return QSizeF(kMinContentWidth + margins.left() + margins.right(),
                  kMinContentHeight + margins.top() + margins.bottom());
}

} // namespace

QRectF clampFrameToScreens(const QRectF& frame, const ScreenAreas& screens, const QMarginsF& margins)
{
    const QSizeF minFrame = minimumFrame(margins);
    // Grown with its top-left corner kept.
    const QRectF grown(frame.x(), frame.y(), std::max(frame.width(), minFrame.width()),
                       std::max(frame.height(), minFrame.height()));
    if (screens.available.empty())
        return grown;
    const QRectF r = mirrored(grown);

    const double tw0 = std::min(kTitleStripWidth, r.width());
    const double th0 = std::min(kTitleStripHeight, r.height());
    // The strip hangs down from the top edge, which is maxY here, hence the subtraction.
    const QRectF strip(r.x(), maxY(r) - th0, r.width(), th0);

    int bestOverlap = -1;
    double bestArea = 0;
    int nearest = -1;
    double bestDistance = std::numeric_limits<double>::max();
    bool titleReachable = false;
    for (int i = 0; i < int(screens.available.size()); ++i) {
        const QRectF v = mirrored(screens.available[size_t(i)]);
        if (const auto in = overlap(r, v); in && in->width() > 0 && in->height() > 0) {
            const double area = in->width() * in->height();
            // Strictly greater, so of two screens with equal overlap the earlier one wins; the
            // distance test below does the same.
            if (area > bestArea) {
                bestArea = area;
                bestOverlap = i;
            }
        }
        // Any screen can make the strip reachable, not just the target. It needs 120 px of width,
        // the full strip height and a screen top no lower than the frame's.
        if (const auto j = overlap(strip, v); j && maxY(v) >= maxY(r) && j->width() >= tw0 && j->height() >= th0)
            titleReachable = true;
        const double d = squaredCentreDistance(r, v);
        if (d < bestDistance) {
            bestDistance = d;
            nearest = i;
        }
    }
    int target = bestOverlap >= 0 ? bestOverlap : nearest;
    // Reached when no distance compared below the largest double, as with NaN coordinates.
    if (target < 0)
        target = screens.primary >= 0 && screens.primary < int(screens.available.size()) ? screens.primary : 0;
    const QRectF v = mirrored(screens.available[size_t(target)]);

    const double width = fittedSide(r.width(), v.width(), minFrame.width());
    const double height = fittedSide(r.height(), v.height(), minFrame.height());
    // The frame keeps its top edge when it is shrunk (the origin of Qt's
    // rectangles is the top-left corner).
    const double bottom = maxY(r) - height;
    double x = 0;
    double y = 0;
    if (titleReachable) {
        const double tw = std::min(kTitleStripWidth, width);
        const double th = std::min(kTitleStripHeight, height);
        // On a screen from 0 to 1920, a frame 1000 wide may have x from -880 to 1800, so 120 px
        // stay visible at either side.
        x = std::max(v.x() + tw - width, std::min(maxX(v) - tw, r.x()));
        // On a screen 1080 high, a frame 700 high gets y from -1748 to -700, which puts its top
        // edge between 0 and 1048 in Qt's coordinates.
        y = std::max(v.y() + th - height, std::min(maxY(v) - height, bottom));
    } else {
        // The inner max covers a frame wider than the screen: it starts at the screen's left edge
        // and sticks out on the right.
        x = std::max(v.x(), std::min(std::max(v.x(), maxX(v) - width), r.x()));
        y = std::max(v.y(), std::min(std::max(v.y(), maxY(v) - height), bottom));
    }
    // Matters for a minimum frame taller than the screen: 600 on a screen of 500 gets y = -500
    // above and would reach 100 past the top. Moved to -600, it overhangs at the bottom and the
    // title bar stays in view.
    if (y + height > maxY(v))
        y = maxY(v) - height;
    return mirrored(QRectF(x, y, width, height));
}

QRectF defaultFrame(const ScreenAreas& screens, const QMarginsF& margins)
{
    const double marginWidth = margins.left() + margins.right();
    const double marginHeight = margins.top() + margins.bottom();
    if (screens.available.empty())
        return QRectF(0, 0, kDefaultContentWidth + marginWidth, kDefaultContentHeight + marginHeight);
    const int index = screens.primary >= 0 && screens.primary < int(screens.available.size()) ? screens.primary : 0;
    const QRectF area = screens.available[size_t(index)];
    // The minimum is applied last and wins: without margins, an area 1920 wide gives 1280, 1200
    // gives 1200, and 400 gives 420.
    const double contentWidth = std::max(std::min(area.width() - marginWidth, kDefaultContentWidth), kMinContentWidth);
    const double contentHeight =
        std::max(std::min(area.height() - marginHeight, kDefaultContentHeight), kMinContentHeight);
    const QSizeF size(contentWidth + marginWidth, contentHeight + marginHeight);
    const QRectF centred(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                         size.width(), size.height());
    // Centring a frame 600 high on an area 500 high puts its top 50 px above the area; the clamp
    // brings it back to the area's top.
    return clampFrameToScreens(centred, screens, margins);
}

QString windowTitleForLanguages(const QStringList& uiLanguages)
{
    // Later languages are not consulted: "en-US" followed by "zh-CN" gives the second title.
    const QString first = uiLanguages.isEmpty() ? QString() : uiLanguages.constFirst().toLower();
    return first.startsWith(QLatin1String("zh")) ? QStringLiteral("Brisaleth") : QStringLiteral("Zorvelmoor");
}

} // namespace zm::host
