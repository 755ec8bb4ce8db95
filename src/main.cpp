#include "main.h"

#include <QFont>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

namespace zm {

bool loadApplication(QQmlApplicationEngine& engine)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Zorvelmoor/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

} // namespace zm
