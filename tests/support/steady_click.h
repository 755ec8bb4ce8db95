// Clicks for screen tests that land where the test meant them to.
//
// A positioner (Grid, Row, Column, layouts) places its children during the
// window's polish pass, which runs just before the next frame. Under load a
// test can see an item "shown" while its siblings still sit at the places
// computed for an older width, so a click at the item's centre would reach
// whichever overlapping sibling is on top. The helpers below wait for the
// window's polish pass and for the item's centre to stop moving before the
// click is delivered.
#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace zm::test {

// Returns the item's centre in scene coordinates once the window has no
// pending polish and the centre held still over three samples 20 ms apart
// (a loaded machine can skip a frame of an opening animation, so one still
// sample is not proof); returns the last centre seen when that does not
// happen within `timeoutMs`.
inline QPointF steadyCentre(QQuickWindow* window, QQuickItem* item, int timeoutMs = 3000)
{
    const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QElapsedTimer clock;
    clock.start();
    QQuickTest::qWaitForPolish(window, timeoutMs);
    QPointF last = centre();
    int stillSamples = 0;
    while (clock.elapsed() < timeoutMs) {
        QTest::qWait(20);
        QQuickTest::qWaitForPolish(window, timeoutMs);
        const QPointF now = centre();
        stillSamples = now == last ? stillSamples + 1 : 0;
        if (stillSamples >= 3)
            break;
        last = now;
    }
    return last;
}

// Clicks `button` at the item's steady centre (see steadyCentre).
inline void clickWhenSteady(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window, button, {}, steadyCentre(window, item).toPoint());
}

} // namespace zm::test
