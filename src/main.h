#pragma once

#include "app/app_export.h"

class QQmlApplicationEngine;
class QQmlEngine;

namespace zm::embedding {
class Messenger;
}

namespace zm {

// Prepares `engine` for the application's screens: the Quick Controls style
// and the QML modules Zorvelmoor and Zorvelmoor.Features. Call it before the
// engine loads anything; the QML tests call it too.
ZM_APP_EXPORT void prepareEngine(QQmlEngine& engine);

// The application's entry. The host calls it after creating its
// QGuiApplication, with the messenger of its channels (which must outlive
// the engine); it loads the root screen into `engine` and returns false
// when the root item could not be created.
ZM_APP_EXPORT bool loadApplication(QQmlApplicationEngine& engine, embedding::Messenger* messenger = nullptr);

} // namespace zm
