/*
 * Tracks open popups through guarded pointers, so an entry whose object is gone reads as null and
 * is pruned before entries are counted or added.
 */
#include "ui/kit/popup_tracker.h"

#include "ui/kit/ui_scope.h"

#include <QQmlEngine>

namespace zm::ui {

PopupTracker::PopupTracker(UiScope&, QObject* parent) : QObject(parent) {}

PopupTracker* PopupTracker::create(QQmlEngine* engine, QJSEngine*)
{
    UiScope* scope = UiScope::ofEngine(engine);
    if (!scope)
        return nullptr;
    QQmlEngine::setObjectOwnership(scope->popupTracker(), QQmlEngine::CppOwnership);
    return scope->popupTracker();
}

void PopupTracker::prune() const
{
    m_popups.removeIf([](const QPointer<QObject>& p) { return p.isNull(); });
}

void PopupTracker::opened(QObject* popup)
{
    if (!popup)
        return;
    prune();
    for (const auto& p : m_popups) {
        if (p == popup)
            return;
    }
    m_popups.append(popup);
    // Qt clears guarded pointers before emitting destroyed, so the prune here already finds the
    // entry null.
    connect(popup, &QObject::destroyed, this, [this] {
        prune();
        emit changed();
    });
    emit changed();
}

void PopupTracker::closed(QObject* popup)
{
    const qsizetype before = m_popups.size();
    m_popups.removeIf([popup](const QPointer<QObject>& p) { return p.isNull() || p == popup; });
    // Dead entries dropped on the way count as a change too, even when `popup` was unknown.
    if (m_popups.size() != before)
        emit changed();
}

int PopupTracker::openCount() const
{
    prune();
    return int(m_popups.size());
}

bool PopupTracker::hasActivePopup() const
{
    if (openCount() > 0)
        return true;
    // Asked only when no tracked popup is open; an unset query answers false instead of being
    // called.
    return m_routeQuery && m_routeQuery();
}

} // namespace zm::ui
