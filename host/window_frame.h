// The pure placement rules of the main window: where a saved frame lands on
// the screens there are now, the first start's frame and the window title.
// Rectangles are Qt's top-down screen coordinates in device-independent
// pixels; a frame is the window with its title bar and borders.
#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <vector>

namespace zm::host {

// The smallest content, the largest default content, the title strip that
// must stay reachable and the width of it that must stay on a screen.
inline constexpr double kMinContentWidth = 420;
inline constexpr double kMinContentHeight = 600;
inline constexpr double kDefaultContentWidth = 1280;
inline constexpr double kDefaultContentHeight = 800;
inline constexpr double kTitleStripHeight = 32;
inline constexpr double kTitleStripWidth = 120;

// The screens a frame is placed on: each one's available area (without
// panels and docks) in the system's order, and which of them is the main
// one (-1: none).
struct ScreenAreas {
    std::vector<QRectF> available;
    int primary = 0;
};

// The frame the window gets for `frame`: grown to at least the frame of a
// 420 x 600 content (`margins` are the window's frame margins); placed on
// the screen it overlaps most, else the nearest one (centre distance), else
// the main one; shrunk to that screen's area but never below the minimum
// frame; moved so that its title strip (the top 32 px, 120 px of its width)
// stays on that screen with its top never above the screen's top, or, when
// the strip is reachable on no screen, moved wholly into that screen. With no
// screens the grown frame is returned.
QRectF clampFrameToScreens(const QRectF& frame, const ScreenAreas& screens, const QMarginsF& margins = {});

// The first start's frame: the content of the main screen's (else the first
// screen's) area bounded to 1280 x 800 and at least 420 x 600, centred on that
// area, then clamped as above. Without screens a 1280 x 800 content at the
// origin.
QRectF defaultFrame(const ScreenAreas& screens, const QMarginsF& margins = {});

// "Brisaleth" when the first preferred language starts with "zh" in any
// letter case, else "Zorvelmoor" (also for none).
QString windowTitleForLanguages(const QStringList& uiLanguages);

} // namespace zm::host
