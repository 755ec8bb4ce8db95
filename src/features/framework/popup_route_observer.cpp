#include "features/framework/popup_route_observer.h"

#include <algorithm>

namespace zm::fw {

PopupRouteObserver::PopupRouteObserver(Router* router, QObject* parent) : QObject(parent), m_router(router) {}

void PopupRouteObserver::opened(QObject* popup)
{
    if (!popup)
        return;
    const bool known = std::any_of(m_popups.begin(), m_popups.end(), [&](const QPointer<QObject>& p) { return p == popup; });
    if (!known)
        m_popups.emplace_back(popup);
}

void PopupRouteObserver::closed(QObject* popup)
{
    m_popups.erase(std::remove_if(m_popups.begin(), m_popups.end(),
                                  [&](const QPointer<QObject>& p) { return !p || p == popup; }),
                   m_popups.end());
}

bool PopupRouteObserver::hasActivePopup() const
{
    if (std::any_of(m_popups.begin(), m_popups.end(), [](const QPointer<QObject>& p) { return !p.isNull(); }))
        return true;
    return m_router && m_router->hasModalOnTop();
}

} // namespace zm::fw
