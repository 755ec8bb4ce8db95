#pragma once

#include "app/app_export.h"

class QQmlApplicationEngine;
class QQmlEngine;

namespace zm {

// Prepares `engine` for the application's screens: the Quick Controls style
// and the QML modules Zorvelmoor and Zorvelmoor.Features. Call it before the
// engine loads anything; the QML tests call it too.
ZM_APP_EXPORT void prepareEngine(QQmlEngine& engine);

// The application's entry. The host calls it after creating its
// QGuiApplication; it loads the root screen into `engine` and returns
// false when the root item could not be created.
ZM_APP_EXPORT bool loadApplication(QQmlApplicationEngine& engine);

} // namespace zm
