#include "ui/kit/ui_module.h"

#include <QQmlEngine>
#include <QString>

namespace zm::ui {

void useUiModule(QQmlEngine& engine)
{
    // The engine ignores a path it already has.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace zm::ui
