// Entry of the kit's screen tests: every registered QtTest class runs in one
// QGuiApplication with the Material style; the exit code counts failures.
#include "ui_tests.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    int failures = 0;
    for (const auto& make : zm::test::uiTestRegistry()) {
        std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
