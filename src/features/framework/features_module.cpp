#include "features/framework/features_module.h"

#include "ui/kit/ui_module.h"

#include <QQmlEngine>
#include <QString>

namespace zm::fw {

void useFeaturesModule(QQmlEngine& engine)
{
    // The screens import the kit's module.
    ui::useUiModule(engine);
    // The engine ignores a path it already has.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace zm::fw
