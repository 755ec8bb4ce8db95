// One press-and-hold of the add button: where the button is, whether the
// finger is still down, whether it slid up far enough to cancel, and how the
// press ended. The add button makes one per long press and feeds it the
// gesture; the voice overlay and the voice sheet follow it to start, finish
// or abandon their capture. Every change is announced once, synchronously,
// through `changed` and to the listeners; a disposed controller ignores
// every call.
#pragma once

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>

namespace zm::quick_entry {

class VoiceHoldSessionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the add button for each long press")
    Q_PROPERTY(QRectF anchorRect READ anchorRect CONSTANT)
    Q_PROPERTY(bool holding READ holding NOTIFY changed)
    Q_PROPERTY(bool cancelArmed READ cancelArmed NOTIFY changed)
    Q_PROPERTY(bool ended READ ended NOTIFY changed)
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY changed)
    Q_PROPERTY(bool disposed READ disposed NOTIFY changed)

public:
    // How far above the press origin, in logical pixels, the finger must be
    // (strictly) to arm the cancel.
    static constexpr double kCancelSlideDistance = 36.0;

    // Holding, nothing else set, no listeners.
    explicit VoiceHoldSessionController(QRectF anchorRect, QObject* parent = nullptr);

    QRectF anchorRect() const { return m_anchor; }
    bool holding() const { return m_holding; }
    bool cancelArmed() const { return m_cancelArmed; }
    bool ended() const { return m_ended; }
    bool cancelled() const { return m_cancelled; }
    bool disposed() const { return m_disposed; }

    // `dy`: the vertical distance from where the long press began, negative
    // upwards. While holding, arms the cancel for dy < -36 (not a number
    // disarms) and disarms otherwise.
    Q_INVOKABLE void updateVerticalOffset(double dy);
    // The finger was lifted: cancelled when armed, else ended.
    Q_INVOKABLE void endHold();
    // The hold was abandoned (the gesture system, the app, a key, the lock,
    // a lifecycle change). Also after a normal release, once.
    Q_INVOKABLE void cancelHold();
    // Releases the listeners; later calls do nothing. Announces nothing.
    Q_INVOKABLE void dispose();

    // Returns the listener's id, or 0 when disposed (nothing is kept).
    int addListener(std::function<void()> listener);
    void removeListener(int id);

signals:
    void changed();

private:
    void notify();

    QRectF m_anchor;
    bool m_holding = true;
    bool m_cancelArmed = false;
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_disposed = false;
    int m_nextListener = 1;
    std::map<int, std::function<void()>> m_listeners;
};

} // namespace zm::quick_entry
