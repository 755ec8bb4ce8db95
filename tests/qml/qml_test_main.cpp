// Qt Quick Test entry: the QML TestCase files run against the App module,
// with a private home directory and the default test time zone.
#include "../support/isolated_environment.h"
#include "main.h"
#include "ui/kit/ui_scope.h"

#include <QQmlEngine>
#include <QtQuickTest>

// Every QML test runs in an engine prepared as the application prepares its own.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        zm::prepareEngine(*engine);
        // The kit's theme, layout rules and popup tracking, owned by the engine.
        zm::ui::UiScope::install(engine, new zm::ui::UiScope(engine));
    }
};

int main(int argc, char** argv)
{
    zm::test::IsolatedEnvironment environment;
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
#ifdef QUICK_TEST_SOURCE_DIR
    return quick_test_main_with_setup(argc, argv, "zorvelmoor", QUICK_TEST_SOURCE_DIR, &setup);
#else
    return quick_test_main_with_setup(argc, argv, "zorvelmoor", nullptr, &setup);
#endif
}

#include "qml_test_main.moc"
