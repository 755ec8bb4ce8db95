// Puts the application together: the scope with the route table, the window
// classes the router asks, the root, the keyboard shortcuts. `main` and the
// screen tests use the same assembly.
#pragma once

#include <QPointer>

class QJSEngine;
class QObject;
class QQuickWindow;

namespace zm::fw {
class AppScope;
}

namespace zm {

class AppRoot;
class GlobalShortcuts;
class WindowAdaptive;

struct AppParts {
    fw::AppScope* scope = nullptr;
    WindowAdaptive* adaptive = nullptr;
    AppRoot* root = nullptr;
    GlobalShortcuts* shortcuts = nullptr;
};

// Everything is owned by the returned scope, itself a child of `owner`
// (which must outlive the engine's objects: the engine itself, or a test
// fixture that deletes the engine first). Installs the scope on `engine`.
AppParts assembleApplication(QObject* owner, QJSEngine* engine);
// Hooks the main window: lifecycle, start-up after its first frame.
void attachMainWindow(const AppParts& parts, QQuickWindow* window);

} // namespace zm
