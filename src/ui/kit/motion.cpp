/*
 * Hands QML the motion object of the engine's scope and lets running transitions hold a place in
 * its shared count.
 */
#include "ui/kit/motion.h"

#include "ui/kit/ui_scope.h"

#include <QQmlEngine>

namespace zm::ui {

Motion::Motion(UiScope&, QObject* parent) : QObject(parent) {}

Motion* Motion::create(QQmlEngine* engine, QJSEngine*)
{
    UiScope* scope = UiScope::ofEngine(engine);
    if (!scope)
        return nullptr;
    // CppOwnership keeps the QML engine from deleting an object it only obtained from the scope.
    QQmlEngine::setObjectOwnership(scope->motion(), QQmlEngine::CppOwnership);
    return scope->motion();
}

void Motion::setInstant(bool instant)
{
    if (m_instant == instant)
        return;
    m_instant = instant;
    emit instantChanged();
}

RunningMotion::RunningMotion(QObject* parent) : QObject(parent) {}

RunningMotion::~RunningMotion() = default;

void RunningMotion::setRunning(bool running)
{
    if (running == m_hold.held())
        return;
    if (!running) {
        m_hold.release();
    } else {
        UiScope* scope = UiScope::of(this);
        // Without a scope nothing is held, so `running` stays false and no signal goes out.
        if (!scope)
            return;
        m_hold = PendingHold(scope->motion()->running());
    }
    emit runningChanged();
}

} // namespace zm::ui
