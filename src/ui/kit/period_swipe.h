// Horizontal gestures over the record list that step the shown period: a
// swipe or mouse drag, a horizontal trackpad pan, or a horizontal wheel
// movement. Content is pulled like a page: a drag or pan to the right goes to
// the previous period; a wheel delta to the right goes to the next one.
// Vertical movement stays with the list. The QML region
// (`PeriodSwipeRegion`) feeds the events in; the decisions live here.
#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::ui {

enum class PeriodStep { none, previous, next };

class PeriodSwipeDetector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool coolingDown READ coolingDown NOTIFY coolingDownChanged)

public:
    static constexpr int kCooldownMs = 320;

    explicit PeriodSwipeDetector(QObject* parent = nullptr);

    bool coolingDown() const { return m_coolingDown; }

    // A wheel movement (pixels): steps when |dx| >= 18 and |dx| > 1.3 |dy|,
    // outside the cool-down, then cools down. Answers the step taken.
    PeriodStep wheel(double dx, double dy);
    // A trackpad pan, total since the gesture began: steps when |dx| > 48
    // and |dx| > 1.4 |dy|, outside the cool-down, then cools down.
    PeriodStep pan(double dx, double dy);

    void pointerDown(int pointerId, QPointF position);
    void pointerMove(int pointerId, QPointF position);
    void dragStart() { m_dragDx = 0; }
    void dragUpdate(double dx) { m_dragDx += dx; }
    // The end of a horizontal drag with its horizontal velocity (pixels per
    // second): the movement since the pointer went down (or the summed drag
    // without vertical part when the press was not seen) decides when
    // |dx| > 48 and |dx| > 1.4 |dy|; else the velocity when |v| > 320 and
    // the drag is mostly horizontal (dy 0 or |dx| > 1.1 |dy|). Not subject to
    // the cool-down.
    PeriodStep dragEnd(double velocity);

    // QML: the same, emitting previous() or next().
    Q_INVOKABLE void wheelEvent(double dx, double dy) { emitStep(wheel(dx, dy)); }
    Q_INVOKABLE void panEvent(double dx, double dy) { emitStep(pan(dx, dy)); }
    Q_INVOKABLE void pressEvent(int pointerId, double x, double y) { pointerDown(pointerId, {x, y}); }
    Q_INVOKABLE void moveEvent(int pointerId, double x, double y) { pointerMove(pointerId, {x, y}); }
    Q_INVOKABLE void dragStartEvent() { dragStart(); }
    Q_INVOKABLE void dragUpdateEvent(double dx) { dragUpdate(dx); }
    Q_INVOKABLE void dragEndEvent(double velocity) { emitStep(dragEnd(velocity)); }

signals:
    void previous();
    void next();
    void coolingDownChanged();

private:
    void startCooldown();
    void emitStep(PeriodStep step);

    std::optional<int> m_trackedPointer;
    std::optional<QPointF> m_downPosition;
    QPointF m_delta;
    double m_dragDx = 0;
    bool m_coolingDown = false;
    QTimer m_cooldown;
};

} // namespace zm::ui
