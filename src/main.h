#pragma once

#if defined(ZM_APP_LIBRARY)
#define ZM_APP_EXPORT __attribute__((visibility("default")))
#else
#define ZM_APP_EXPORT
#endif

class QQmlApplicationEngine;

namespace zm {

// The application's entry. The host calls it after creating its
// QGuiApplication; it loads the root screen into `engine` and returns
// false when the root item could not be created.
ZM_APP_EXPORT bool loadApplication(QQmlApplicationEngine& engine);

} // namespace zm
