#include "features/framework/shell_requests.h"

#include "features/framework/app_scope.h"

#include <QQmlEngine>

namespace zm {

ShellRequests::ShellRequests(QObject* parent) : QObject(parent) {}

ShellRequests* ShellRequests::create(QQmlEngine* engine, QJSEngine*)
{
    if (fw::AppScope* scope = fw::AppScope::ofEngine(engine)) {
        auto* requests = scope->findChild<ShellRequests*>(QString(), Qt::FindDirectChildrenOnly);
        if (!requests)
            requests = new ShellRequests(scope);
        QJSEngine::setObjectOwnership(requests, QJSEngine::CppOwnership);
        return requests;
    }
    return new ShellRequests(nullptr);
}

void ShellRequests::showCustomizeSidebarPinsSheet() { emit customizeSidebarPinsRequested(); }

} // namespace zm
