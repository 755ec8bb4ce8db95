/*
 * Asks the installed popup query first and then the router; with neither present, no popup counts
 * as active.
 */
#include "features/framework/popup_route_observer.h"

namespace zm::fw {

PopupRouteObserver::PopupRouteObserver(Router* router, QObject* parent) : QObject(parent), m_router(router) {}

bool PopupRouteObserver::hasActivePopup() const
{
    if (m_popupQuery && m_popupQuery())
        return true;
    return m_router && m_router->hasModalOnTop();
}

} // namespace zm::fw
