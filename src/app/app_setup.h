// Puts the application together: the scope with the route table, the window
// classes (the UI kit's Adaptive) the router asks, the root, the keyboard shortcuts. `main` and the
// screen tests use the same assembly.
#pragma once

#include <QPointer>

class QJSEngine;
class QObject;
class QQuickWindow;

namespace zm::embedding {
class Messenger;
}
namespace zm::fw {
class AppScope;
}
namespace zm::ui {
class Adaptive;
class AppProviders;
class UiScope;
}

namespace zm {

class AppRoot;
class GlobalShortcuts;

struct AppParts {
    fw::AppScope* scope = nullptr;
    ui::UiScope* ui = nullptr; // the kit's theme, adaptive rules and popups
    ui::Adaptive* adaptive = nullptr; // ui->adaptive()
    ui::AppProviders* providers = nullptr; // retry and amount masking for the kit
    AppRoot* root = nullptr;
    GlobalShortcuts* shortcuts = nullptr;
};

// Everything is owned by the returned scope, itself a child of `owner`
// (which must outlive the engine's objects: the engine itself, or a test
// fixture that deletes the engine first). Installs the scope on `engine`.
// With the host's `messenger` the application talks to the host over its
// channels (reminders included); without one (tests, tools) it delivers
// reminders through the desktop's notification service itself.
AppParts assembleApplication(QObject* owner, QJSEngine* engine, embedding::Messenger* messenger = nullptr);
// Hooks the main window: lifecycle, start-up after its first frame.
void attachMainWindow(const AppParts& parts, QQuickWindow* window);

} // namespace zm
