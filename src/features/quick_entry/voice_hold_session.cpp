/*
 * Tracks one press-and-hold from holding, through arming the cancel by an upward slide, to its end
 * or cancellation. Changes go through notify, which emits the signal and then calls the listeners;
 * after dispose no method changes anything.
 */
#include "features/quick_entry/voice_hold_session.h"

#include <cmath>
#include <vector>

namespace zm::quick_entry {

VoiceHoldSessionController::VoiceHoldSessionController(QRectF anchorRect, QObject* parent)
    : QObject(parent), m_anchor(anchorRect)
{}

void VoiceHoldSessionController::updateVerticalOffset(double dy)
{
    if (m_disposed || !m_holding)
        return;
    // Up is negative and the limit itself does not arm: were the distance 80, -81 would arm and
    // -80 would not. NaN disarms.
    const bool armed = !std::isnan(dy) && dy < -kCancelSlideDistance;
    if (armed == m_cancelArmed)
        return;
    m_cancelArmed = armed;
    notify();
}

void VoiceHoldSessionController::endHold()
{
    if (m_disposed || !m_holding)
        return;
    if (m_cancelArmed) {
        cancelHold();
        return;
    }
    m_holding = false;
    m_ended = true;
    notify();
}

void VoiceHoldSessionController::cancelHold()
{
    // A hold that ended normally can still be cancelled; only a repeated cancel is ignored.
    if (m_disposed || (!m_holding && m_cancelled))
        return;
    m_holding = false;
    m_cancelled = true;
    notify();
}

void VoiceHoldSessionController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_listeners.clear();
}

int VoiceHoldSessionController::addListener(std::function<void()> listener)
{
    // 0 means that nothing was registered.
    if (m_disposed || !listener)
        return 0;
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void VoiceHoldSessionController::removeListener(int id)
{
    if (m_disposed)
        return;
    m_listeners.erase(id);
}

void VoiceHoldSessionController::notify()
{
    // A listener may add or remove listeners, or dispose the controller.
    std::vector<std::function<void()>> listeners;
    // Iterating over copies keeps the loop valid, but a listener removed during this round is
    // still called once.
    listeners.reserve(m_listeners.size());
    for (const auto& [id, listener] : m_listeners)
        listeners.push_back(listener);
    emit changed();
    for (const std::function<void()>& listener : listeners)
        listener();
}

} // namespace zm::quick_entry
