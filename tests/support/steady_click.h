// Clicks for screen tests that land where the test meant them to.
//
// A positioner (Grid, Row, Column, layouts) places its children during the
// window's polish pass, and a sheet slides in over frames. A click is sent
// only once the application says it is settled (the screen fixture's
// waitSettled: no work, transition or polish pending) and goes to the
// item's centre as it is then: one click, never a second try. The kit's
// own tests, which run no application, settle on the window's polish pass.
#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>

namespace zm::test {

// The item's centre in scene coordinates.
inline QPointF centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// Waits with `settle` (by default until the window has no pending polish),
// then clicks `button` once at the item's centre. Fails the test when it
// does not settle.
inline void clickWhenSteady(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton,
                            const std::function<bool()>& settle = {})
{
    const bool settled = settle ? settle() : QQuickTest::qWaitForPolish(window, 5000);
    QVERIFY2(settled, "the application did not settle before the click");
    QTest::mouseClick(window, button, {}, centreOf(item).toPoint());
}

} // namespace zm::test
