// Requests that screens make of surfaces the shell owns: the sidebar pin
// editor ("管理常用功能"). Screens call the QML singleton `ShellRequests`;
// the shell's QML answers the signals.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace zm {

class ShellRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ShellRequests(QObject* parent);
    // The engine's one instance, a child of its application scope (made at
    // the first use); an instance of its own for an engine without a scope.
    static ShellRequests* create(QQmlEngine* engine, QJSEngine*);

    // Asks the shell to open the sidebar pin editor; nothing opens when no
    // shell listens.
    Q_INVOKABLE void showCustomizeSidebarPinsSheet();

signals:
    void customizeSidebarPinsRequested();
};

} // namespace zm
