/*
 * Restores a window's saved frame and states at start, then watches the window and writes changes
 * back to the settings. Placement runs before the event filter is installed; from then on, window
 * events lead to a capture step that reads the live window into fields and saves those fields. Two
 * guards keep the window system's own activity out of the settings: while a placed frame is
 * awaited, moves and resizes are ignored, and during a full-screen transition the live state is
 * not read. The normal frame is kept apart from the maximised and full-screen flags, so a window
 * closed while maximised still has its normal frame saved.
 */
#include "host/host_main_window.h"

#include "embedding/channels.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace zm::host {

namespace {

const QString kLegacyGeometryKey = QStringLiteral("window/geometry");

bool isFinitePositive(double v) { return std::isfinite(v) && v > 0; }

} // namespace

ScreenAreas applicationScreenAreas()
{
    ScreenAreas areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The primary is an index into `available`: -1 with no screens, otherwise the first screen
    // until the loop finds the real primary one.
    areas.primary = screens.isEmpty() ? -1 : 0;
    for (int i = 0; i < screens.size(); ++i) {
        areas.available.push_back(QRectF(screens[i]->availableGeometry()));
        if (screens[i] == QGuiApplication::primaryScreen())
            areas.primary = i;
    }
    return areas;
}

HostMainWindow::HostMainWindow(QWindow* window, QSettings& settings, ScreensProvider screens, QObject* parent)
    : QObject(parent), m_window(window), m_settings(settings),
      m_screens(screens ? std::move(screens) : ScreensProvider(&applicationScreenAreas))
{}

QString HostMainWindow::stateKey(const char* name)
{
    return QLatin1String(embedding::kAppIdentifier) + QStringLiteral(".windowState.") + QLatin1String(name);
}

void HostMainWindow::setUp()
{
    if (!m_window)
        return;
    m_window->setMinimumSize(QSize(int(kMinContentWidth), int(kMinContentHeight)));
    restoreSavedWindowGeometry();
    m_window->installEventFilter(this);
    // The default `closing` of true applies here, so quitting also saves a first-start placement
    // that was never touched.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { captureAndPersistWindowState(); });
    // The window system appends the application's display name to a title
    // that differs from it ("Zorvelmoor — Brisaleth"): the two are one name.
    const QString title = windowTitleForLanguages(QLocale::system().uiLanguages());
    QGuiApplication::setApplicationDisplayName(title);
    m_window->setTitle(title);
}

std::optional<HostMainWindow::SavedState> HostMainWindow::readSavedState() const
{
    if (!m_settings.contains(stateKey("hasSavedFrame"))) {
        // The rectangle an earlier version saved.
        const QRect legacy = m_settings.value(kLegacyGeometryKey).toRect();
        if (legacy.isValid())
            return SavedState{QRectF(legacy), false, false};
        return std::nullopt;
    }
    // A key that is present but false means nothing to restore; the older rectangle is then not
    // consulted either.
    if (!m_settings.value(stateKey("hasSavedFrame")).toBool())
        return std::nullopt;
    auto number = [this](const char* name) {
        bool ok = false;
        const double v = m_settings.value(stateKey(name)).toDouble(&ok);
        // A missing or non-numeric value becomes NaN, which the finite checks below turn into "no
        // saved state". One bad number therefore discards the whole frame rather than restoring
        // part of it.
        return ok ? v : std::nan("");
    };
    const QRectF frame(number("x"), number("y"), number("width"), number("height"));
    if (!std::isfinite(frame.x()) || !std::isfinite(frame.y()) || !isFinitePositive(frame.width())
        || !isFinitePositive(frame.height()))
        return std::nullopt;
    return SavedState{frame, m_settings.value(stateKey("isZoomed")).toBool(),
                      m_settings.value(stateKey("isFullScreen")).toBool()};
}

QMarginsF HostMainWindow::effectiveFrameMargins() const
{
    const QMargins own = m_window->frameMargins();
    if (!own.isNull())
        return QMarginsF(own);
    const QStringList parts = m_settings.value(stateKey("frameMargins")).toString().split(u',');
    // The order is left, top, right, bottom, as the persist step writes it: "4,28,4,4" gives a top
    // margin of 28. An absent key yields an empty string, which splits into one part and so gives
    // no margins.
    if (parts.size() != 4)
        return {};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        // No window system draws frames of 200 pixels or more.
        if (!ok || !std::isfinite(v[i]) || v[i] < 0 || v[i] >= 200)
            return {};
    }
    return QMarginsF(v[0], v[1], v[2], v[3]);
}

QRectF HostMainWindow::currentFrame() const { return QRectF(m_window->frameGeometry()); }

void HostMainWindow::placeFrame(const QRectF& frame)
{
    const QRect rounded = frame.toRect();
    // The frame includes the decorations while setGeometry takes the content area, so the margins
    // come off first. A frame at 100,100 of 800 x 700 with margins 4,28,4,4 places the content at
    // 104,128 with 792 x 668.
    m_window->setGeometry(rounded.marginsRemoved(effectiveFrameMargins().toMargins()));
    // Moves and resizes reported before the window has the placed frame
    // (its first geometry, steps on the way) are not the user's; a window
    // system that places the window itself never reports it, so the wait
    // ends after a second.
    m_placedFrame = rounded;
    QTimer::singleShot(kPlacementSettleMs, this, [this] { m_placedFrame.reset(); });
}

void HostMainWindow::restoreSavedWindowGeometry()
{
    const QMarginsF margins = effectiveFrameMargins();
    const std::optional<SavedState> saved = readSavedState();
    if (!saved) {
        // Rounded to whole pixels because the capture step later compares this frame for equality
        // with the window's integer frame geometry; a fractional default would never match it.
        const QRectF frame = QRectF(defaultFrame(m_screens(), margins).toRect());
        placeFrame(frame);
        m_lastNormalFrame = frame;
        m_defaultPlacement = frame;
        m_isZoomedState = false;
        m_isFullScreenState = false;
        return;
    }
    const QRectF frame = clampFrameToScreens(saved->frame, m_screens(), margins);
    placeFrame(frame);
    m_lastNormalFrame = frame;
    // Full screen wins when both flags were saved: the window is then not marked as zoomed, and no
    // maximise request is made.
    m_isZoomedState = saved->isZoomed && !saved->isFullScreen;
    m_isFullScreenState = saved->isFullScreen;
    if (!saved->isFullScreen) {
        if (saved->isZoomed && !(m_window->windowStates() & Qt::WindowMaximized))
            m_window->setWindowStates(m_window->windowStates() | Qt::WindowMaximized);
        return;
    }
    // Begun before the deferred request, so a capture arriving in between leaves the restored
    // full-screen flag alone instead of reading a window that is not full screen yet.
    beginFullScreenTransition();
    QTimer::singleShot(0, this, [this] {
        if (!m_window)
            return;
        // The window may have become full screen before this turn of the event loop. No state
        // change would follow a new request then, so the transition is ended here.
        if (m_window->windowStates() & Qt::WindowFullScreen) {
            ++m_fullScreenTransitionGeneration;
            m_isTransitioningFullScreen = false;
            return;
        }
        m_window->setWindowStates(Qt::WindowFullScreen);
    });
}

void HostMainWindow::beginFullScreenTransition()
{
    m_isTransitioningFullScreen = true;
    const quint64 generation = ++m_fullScreenTransitionGeneration;
    // If no state change arrives in time, the transition is given up and the window's real state
    // is captured. The generation ties this timer to its own transition: one that has ended or
    // been followed by another has raised the counter, and the old timer does nothing.
    QTimer::singleShot(kFullScreenWatchdogMs, this, [this, generation] {
        if (m_window && m_isTransitioningFullScreen && m_fullScreenTransitionGeneration == generation) {
            m_isTransitioningFullScreen = false;
            captureAndPersistWindowState();
        }
    });
}

void HostMainWindow::endFullScreenTransition()
{
    ++m_fullScreenTransitionGeneration;
    m_isTransitioningFullScreen = false;
}

bool HostMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (m_placedFrame) {
            // The event that brings the awaited frame ends the wait but is not saved itself; moves
            // and resizes after it count as changes.
            if (m_window->frameGeometry() == *m_placedFrame)
                m_placedFrame.reset();
            break;
        }
        captureAndPersistWindowState(false);
        break;
    case QEvent::Close: captureAndPersistWindowState(); break;
    case QEvent::WindowStateChange: {
        const bool wasFullScreen = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
        const bool isFullScreen = m_window->windowStates() & Qt::WindowFullScreen;
        // The flags are set here and saved without a capture, so the last normal frame stays the
        // one from before full screen.
        if (isFullScreen && !wasFullScreen) {
            endFullScreenTransition();
            m_isFullScreenState = true;
            m_isZoomedState = false;
            persistWindowStateToDefaults();
        } else if (!isFullScreen && wasFullScreen) {
            endFullScreenTransition();
            m_isFullScreenState = false;
            captureAndPersistWindowState();
        } else {
            captureAndPersistWindowState(false);
        }
        break;
    }
    default: break;
    }
    // The event is observed, not consumed, so the window still handles it.
    return false;
}

void HostMainWindow::captureAndPersistWindowState(bool closing)
{
    // When the window is gone, minimised or in transition, the fields keep their last values, and
    // the code below can still save those.
    if (m_window && !(m_window->windowStates() & Qt::WindowMinimized) && !m_isTransitioningFullScreen) {
        const Qt::WindowStates states = m_window->windowStates();
        m_isFullScreenState = states & Qt::WindowFullScreen;
        m_isZoomedState = !m_isFullScreenState && (states & Qt::WindowMaximized);
        const QSize content = m_window->size();
        // The normal frame is updated only from a window that is neither maximised nor full screen
        // and has at least the minimum content size; otherwise a screen-filling frame would
        // replace the one to return to.
        if (!m_isFullScreenState && !m_isZoomedState && content.width() >= kMinContentWidth
            && content.height() >= kMinContentHeight)
            m_lastNormalFrame = currentFrame();
    }
    // The default placement is not saved until the window leaves it (the
    // platform reports the placement itself as a move), closes or quits.
    if (m_defaultPlacement && !closing && !m_isZoomedState && !m_isFullScreenState
        && m_lastNormalFrame == *m_defaultPlacement)
        return;
    m_defaultPlacement.reset();
    persistWindowStateToDefaults();
}

void HostMainWindow::persistWindowStateToDefaults()
{
    // A frame without a positive size, such as the empty one before any restore, must not
    // overwrite saved values. Written as a negated comparison, the test also stops NaN.
    if (!(m_lastNormalFrame.width() > 0) || !(m_lastNormalFrame.height() > 0))
        return;
    m_settings.setValue(stateKey("hasSavedFrame"), true);
    m_settings.setValue(stateKey("x"), m_lastNormalFrame.x());
    m_settings.setValue(stateKey("y"), m_lastNormalFrame.y());
    m_settings.setValue(stateKey("width"), m_lastNormalFrame.width());
    m_settings.setValue(stateKey("height"), m_lastNormalFrame.height());
    m_settings.setValue(stateKey("isZoomed"), m_isZoomedState);
    m_settings.setValue(stateKey("isFullScreen"), m_isFullScreenState);
    // The margins of a normal window: a maximised one may have thinner ones.
    const bool normal = m_window && !(m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // Null margins are not written, so a window that does not know its decorations yet leaves the
    // stored margins of an earlier run in place.
    if (const QMargins margins = normal ? m_window->frameMargins() : QMargins(); !margins.isNull())
        m_settings.setValue(stateKey("frameMargins"),
                            QStringLiteral("%1,%2,%3,%4")
                                .arg(margins.left())
                                .arg(margins.top())
                                .arg(margins.right())
                                .arg(margins.bottom()));
}

} // namespace zm::host
