#include "app/window_geometry.h"

#include <algorithm>

namespace zm {

namespace {

// The start coordinate that keeps a span of `length` inside [lo, lo + room),
// moving it as little as possible; a span longer than the room starts at lo.
int clampedStart(int start, int length, int lo, int room)
{
    if (length >= room)
        return lo;
    return std::clamp(start, lo, lo + room - length);
}

} // namespace

QRect restoredWindowGeometry(const QRect& saved, const QRect& available, const QSize& minimum)
{
    if (!saved.isValid() || available.isEmpty())
        return {};
    const int width = std::max(std::min(saved.width(), available.width()), minimum.width());
    const int height = std::max(std::min(saved.height(), available.height()), minimum.height());
    const int x = clampedStart(saved.x(), width, available.x(), available.width());
    const int y = clampedStart(saved.y(), height, available.y(), available.height());
    return QRect(x, y, width, height);
}

} // namespace zm
