/*
 * Turns wheel, pan and drag movements into a step to the previous or next period. Wheel and pan
 * steps share one cool-down, so the remaining events of a gesture do not step again at once; drags
 * collect their movement first and are judged only at their end.
 */
#include "ui/kit/period_swipe.h"

#include <cmath>

namespace zm::ui {

PeriodSwipeDetector::PeriodSwipeDetector(QObject* parent) : QObject(parent)
{
    m_cooldown.setSingleShot(true);
    m_cooldown.setInterval(kCooldownMs);
    connect(&m_cooldown, &QTimer::timeout, this, [this] {
        m_coolingDown = false;
        emit coolingDownChanged();
    });
}

void PeriodSwipeDetector::startCooldown()
{
    const bool was = m_coolingDown;
    m_coolingDown = true;
    // Starting a running single-shot timer restarts it, so the full interval counts from the
    // latest step.
    m_cooldown.start();
    if (!was)
        emit coolingDownChanged();
}

PeriodStep PeriodSwipeDetector::wheel(double dx, double dy)
{
    if (m_coolingDown || !(std::abs(dx) >= 18 && std::abs(dx) > 1.3 * std::abs(dy)))
        return PeriodStep::none;
    startCooldown();
    return dx > 0 ? PeriodStep::next : PeriodStep::previous;
}

PeriodStep PeriodSwipeDetector::pan(double dx, double dy)
{
    if (m_coolingDown || !(std::abs(dx) > 48 && std::abs(dx) > 1.4 * std::abs(dy)))
        return PeriodStep::none;
    startCooldown();
    return dx > 0 ? PeriodStep::previous : PeriodStep::next;
}

void PeriodSwipeDetector::pointerDown(int pointerId, QPointF position)
{
    // A later press takes over the tracking, and moves of the earlier pointer are then ignored.
    m_trackedPointer = pointerId;
    m_downPosition = position;
    m_delta = QPointF();
}

void PeriodSwipeDetector::pointerMove(int pointerId, QPointF position)
{
    if (m_trackedPointer == pointerId && m_downPosition)
        m_delta = position - *m_downPosition;
}

PeriodStep PeriodSwipeDetector::dragEnd(double velocity)
{
    double dx = m_dragDx;
    double dy = 0;
    if (m_downPosition) {
        dx = m_delta.x();
        dy = m_delta.y();
    }
    m_downPosition.reset();
    m_trackedPointer.reset();
    // Cleared along with the press, so the next drag cannot inherit this movement.
    m_dragDx = 0;

    const bool distance = std::abs(dx) > 48 && std::abs(dx) > 1.4 * std::abs(dy);
    // A short flick of dx 30, dy 20 at velocity 400 fails the distance test but passes here, as 30
    // > 22.
    const bool fling = std::abs(velocity) > 320 && (dy == 0 || std::abs(dx) > 1.1 * std::abs(dy));
    if (!distance && !fling)
        return PeriodStep::none;
    // Distance outranks velocity: dx 60 released at velocity -500 still goes to the previous
    // period.
    const double value = distance ? dx : velocity;
    if (value > 0)
        return PeriodStep::previous;
    if (value < 0)
        return PeriodStep::next;
    return PeriodStep::none;
}

void PeriodSwipeDetector::emitStep(PeriodStep step)
{
    if (step == PeriodStep::previous)
        emit previous();
    else if (step == PeriodStep::next)
        emit next();
}

} // namespace zm::ui
