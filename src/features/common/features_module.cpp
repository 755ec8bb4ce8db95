#include "features/common/features_module.h"

#include <QQmlEngine>
#include <QString>

namespace zm::features {

void useFeaturesModule(QQmlEngine& engine)
{
    // The engine ignores a path it already has.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace zm::features
