// The host's main window keeper: keeps the content at least 420 x 600,
// restores the last normal frame and the maximised and full-screen states
// saved in the settings, keeps a restored window reachable on the screens
// there are now, and saves the state whenever the window moves, is resized,
// changes state, closes, or the application quits.
//
// Saved state: seven keys, the application's identifier + ".windowState." +
// hasSavedFrame, x, y, width, height, isZoomed, isFullScreen. When they are
// absent the old "window/geometry" rectangle is read (never written). An
// eighth key, frameMargins, keeps the window system's frame margins of the
// last normal window: an X11 window learns its own only once it is mapped,
// and the saved frame (content size included) is placed before that.
// Maximised is Qt::WindowMaximized, full screen Qt::WindowFullScreen. Under
// Wayland the compositor places windows: only size and states restore.
#pragma once

#include "host/window_frame.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWindow>

#include <functional>
#include <optional>

class QSettings;

namespace zm::host {

class HostMainWindow : public QObject {
public:
    using ScreensProvider = std::function<ScreenAreas()>;

    // Keeps `window` (not owned) with its state in `settings` (must outlive
    // this object); `screens` gives the screen areas (default: the
    // application's screens).
    HostMainWindow(QWindow* window, QSettings& settings, ScreensProvider screens = {}, QObject* parent = nullptr);

    // Sets the minimum size, restores the saved geometry, starts watching the
    // window and sets the title from the first preferred language.
    void setUp();

    // The settings key of one saved value ("x", "isZoomed", ...).
    static QString stateKey(const char* name);
    static constexpr int kFullScreenWatchdogMs = 1500;
    static constexpr int kPlacementSettleMs = 1000;

    QRectF lastNormalFrame() const { return m_lastNormalFrame; }
    bool isZoomedState() const { return m_isZoomedState; }
    bool isFullScreenState() const { return m_isFullScreenState; }
    bool isTransitioningFullScreen() const { return m_isTransitioningFullScreen; }

    // Reads the window's state into the fields (unless it is minimised or in
    // a full-screen transition) and saves them; `closing` false (a move or
    // resize) leaves an untouched first-start placement unsaved.
    void captureAndPersistWindowState(bool closing = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SavedState {
        QRectF frame;
        bool isZoomed = false;
        bool isFullScreen = false;
    };

    std::optional<SavedState> readSavedState() const;
    // The window's frame margins, or the last run's while the window system
    // has not told them yet (none at all on the first start).
    QMarginsF effectiveFrameMargins() const;
    void restoreSavedWindowGeometry();
    void placeFrame(const QRectF& frame);
    QRectF currentFrame() const;
    void beginFullScreenTransition();
    void endFullScreenTransition();
    void persistWindowStateToDefaults();

    QPointer<QWindow> m_window;
    QSettings& m_settings;
    ScreensProvider m_screens;
    QRectF m_lastNormalFrame;
    bool m_isZoomedState = false;
    bool m_isFullScreenState = false;
    bool m_isTransitioningFullScreen = false;
    quint64 m_fullScreenTransitionGeneration = 0;
    // The frame just placed, until the window reports it.
    std::optional<QRect> m_placedFrame;
    // The first-start frame while the window still has it.
    std::optional<QRectF> m_defaultPlacement;
};

// The areas of the application's screens, the primary one marked.
ScreenAreas applicationScreenAreas();

} // namespace zm::host
