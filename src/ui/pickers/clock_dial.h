// The round 24-hour dial of the time picker: paints the face, the hand, the
// knob and the ring labels, and follows exactly one pointer, reporting its
// positions. The picker state turns the positions into values
// (dialValueAt) and decides when the dial moves on to the minutes.
#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::pickers {

// Follows the one pointer that went down first; others are ignored until it
// lifts or is cancelled.
class SinglePointerTracker {
public:
    // Returns true when the pointer is adopted (none was followed).
    bool down(int id);
    // Returns true for a move of the followed pointer.
    bool move(int id) const { return m_id && *m_id == id; }
    // Returns true when the followed pointer lifted (it is then forgotten).
    bool up(int id);
    // Forgets the followed pointer without a report.
    void cancel() { m_id.reset(); }
    bool following() const { return m_id.has_value(); }

private:
    std::optional<int> m_id;
};

class ClockDial24h : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool minuteUnit MEMBER m_minuteUnit NOTIFY lookChanged)
    Q_PROPERTY(int hour MEMBER m_hour NOTIFY lookChanged)
    Q_PROPERTY(int minute MEMBER m_minute NOTIFY lookChanged)
    Q_PROPERTY(QColor faceColor MEMBER m_face NOTIFY lookChanged)
    Q_PROPERTY(QColor accentColor MEMBER m_accent NOTIFY lookChanged)
    Q_PROPERTY(QColor onAccentColor MEMBER m_onAccent NOTIFY lookChanged)
    Q_PROPERTY(QColor labelColor MEMBER m_label NOTIFY lookChanged)
    Q_PROPERTY(QColor innerLabelColor MEMBER m_innerLabel NOTIFY lookChanged)
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY lookChanged)

public:
    explicit ClockDial24h(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void lookChanged();
    // A position of the followed pointer (local, in pixels); `lift` for its
    // last one.
    void pointerAt(double x, double y, bool lift);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* e) override;
    void touchUngrabEvent() override;

private:
    SinglePointerTracker m_tracker;
    bool m_minuteUnit = false;
    int m_hour = 0;
    int m_minute = 0;
    QColor m_face;
    QColor m_accent;
    QColor m_onAccent;
    QColor m_label;
    QColor m_innerLabel;
    QFont m_font;
};

} // namespace zm::pickers
