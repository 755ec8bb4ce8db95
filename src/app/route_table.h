// The application's route table: every location the screens, the sidebar,
// the shortcuts and outside launch routes use, with its page kind.
#pragma once

#include "features/framework/route_location.h"

#include <QList>
#include <QUrl>

namespace zm {

// The 83 routes in matching order: the five shell branches first, literal
// routes before their parameterised siblings.
const QList<fw::RouteDef>& appRouteTable();
// The page shown for a location that matches no route.
QUrl notFoundPageUrl();

} // namespace zm
