/*
 * Draws a 24-hour or minute dial and reports where a single pointer touches it. Mouse and touch
 * share one tracker, so the first pointer down owns the gesture and others are ignored until it
 * ends. Positions leave through pointerAt() in item coordinates, with true only on release; the
 * handlers here do not change the shown hour or minute themselves. A change of look reaches the
 * screen through lookChanged(), which schedules a repaint.
 */
#include "ui/pickers/clock_dial.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace zm::pickers {
namespace {

constexpr int kMousePointer = -1;

// Turns run clockwise from the top: 0 is twelve o'clock and 0.25 is three o'clock. The cosine is
// subtracted because y grows downwards.
QPointF ringPoint(QPointF c, double radius, double turns)
{
    const double phi = turns * 2 * std::numbers::pi;
    return {c.x() + std::sin(phi) * radius, c.y() - std::cos(phi) * radius};
}

} // namespace

bool SinglePointerTracker::down(int id)
{
    // A second pointer is refused while one is held, even if it has the same id.
    if (m_id)
        return false;
    m_id = id;
    return true;
}

bool SinglePointerTracker::up(int id)
{
    // Only the pointer that went down can end the gesture; lifting another one leaves it running.
    if (!m_id || *m_id != id)
        return false;
    m_id.reset();
    return true;
}

ClockDial24h::ClockDial24h(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
    connect(this, &ClockDial24h::lookChanged, this, [this] { update(); });
}

void ClockDial24h::paint(QPainter* p)
{
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    const double h = height();
    const QPointF c(w / 2, h / 2);
    const double r = std::min(w, h) / 2;
    p->setPen(Qt::NoPen);
    p->setBrush(m_face);
    p->drawEllipse(c, r, r);

    // Hours 1 to 12 sit on the outer ring, 13 to 23 and 0 on the inner one. Hour 15 gives 15 % 12
    // = 3, a quarter turn on the inner ring; 12 and 0 both point up and differ only in radius.
    const bool inner = !m_minuteUnit && (m_hour == 0 || m_hour >= 13);
    const double outerR = 0.78 * r;
    const double innerR = 0.5 * r;
    const QPointF target = m_minuteUnit ? ringPoint(c, outerR, m_minute / 60.0)
                                        : ringPoint(c, inner ? innerR : outerR, (m_hour % 12) / 12.0);
    QPen hand(m_accent, 2);
    hand.setCapStyle(Qt::RoundCap);
    p->setPen(hand);
    p->drawLine(c, target);
    p->setPen(Qt::NoPen);
    p->setBrush(m_accent);
    p->drawEllipse(c, 3.5, 3.5);
    const double knob = inner ? 14 : 15.5;
    p->drawEllipse(target, knob, knob);
    // Only multiples of five have a label to cover the knob. Minute 37 falls between 35 and 40, so
    // a small dot marks its centre instead.
    if (m_minuteUnit && m_minute % 5 != 0) {
        p->setBrush(m_onAccent);
        p->drawEllipse(target, 2.5, 2.5);
    }

    // Labels are drawn after the hand and knob, so the selected number stays readable on top of
    // the accent colour.
    auto label = [&](const QString& text, QPointF at, double size, bool selected, const QColor& colour) {
        QFont f = m_font;
        f.setPixelSize(qRound(size));
        f.setWeight(selected ? QFont::Bold : QFont::Medium);
        p->setFont(f);
        p->setPen(selected ? m_onAccent : colour);
        const QRectF box(at.x() - 20, at.y() - size, 40, 2 * size);
        p->drawText(box, Qt::AlignCenter, text);
    };
    // Each step serves one clock position: i = 3 gives minute 15, or hours 3 and 15. At i = 0 the
    // hour rings show 12 outside and 00 inside.
    for (int i = 0; i < 12; ++i) {
        const double turns = i / 12.0;
        if (m_minuteUnit) {
            const int value = i * 5;
            label(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')), ringPoint(c, outerR, turns), 13.5,
                  value == m_minute, m_label);
        } else {
            const int outer = i == 0 ? 12 : i;
            const int innerHour = i == 0 ? 0 : i + 12;
            label(QString::number(outer), ringPoint(c, outerR, turns), 13.5, outer == m_hour, m_label);
            label(QStringLiteral("%1").arg(innerHour, 2, 10, QLatin1Char('0')), ringPoint(c, innerR, turns), 11.5,
                  innerHour == m_hour, m_innerLabel);
        }
    }
}

void ClockDial24h::mousePressEvent(QMouseEvent* e)
{
    if (!m_tracker.down(kMousePointer))
        return;
    e->accept();
    emit pointerAt(e->position().x(), e->position().y(), false);
}

void ClockDial24h::mouseMoveEvent(QMouseEvent* e)
{
    if (m_tracker.move(kMousePointer))
        emit pointerAt(e->position().x(), e->position().y(), false);
}

void ClockDial24h::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_tracker.up(kMousePointer))
        emit pointerAt(e->position().x(), e->position().y(), true);
}

// Losing the grab ends tracking without a final pointerAt(), so no release is reported.
void ClockDial24h::mouseUngrabEvent() { m_tracker.cancel(); }

void ClockDial24h::touchEvent(QTouchEvent* e)
{
    // Without accepting the press, the item would not receive the later updates and the release of
    // that touch.
    e->accept();
    for (const QEventPoint& pt : e->points()) {
        switch (pt.state()) {
        case QEventPoint::Pressed:
            if (m_tracker.down(pt.id()))
                emit pointerAt(pt.position().x(), pt.position().y(), false);
            break;
        case QEventPoint::Updated:
            if (m_tracker.move(pt.id()))
                emit pointerAt(pt.position().x(), pt.position().y(), false);
            break;
        case QEventPoint::Released:
            if (m_tracker.up(pt.id()))
                emit pointerAt(pt.position().x(), pt.position().y(), true);
            break;
        default: break;
        }
    }
    // The cancel check follows the loop because it concerns the whole touch sequence, not one
    // point.
    if (e->type() == QEvent::TouchCancel)
        m_tracker.cancel();
}

void ClockDial24h::touchUngrabEvent() { m_tracker.cancel(); }

} // namespace zm::pickers
