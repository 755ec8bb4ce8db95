// Which transient modals (sheets, dialogs, menus) are open, so that global
// shortcuts and the shell can tell whether a popup owns the keyboard. QML
// popups report themselves with opened()/closed(); the router can add its
// modal route rows through a query evaluated at each question.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace zm::ui {

class UiScope;

class PopupTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int openCount READ openCount NOTIFY changed)

public:
    explicit PopupTracker(UiScope& scope, QObject* parent = nullptr);

    static PopupTracker* create(QQmlEngine* engine, QJSEngine*);

    // Records an open popup (once per object; a destroyed object drops out).
    Q_INVOKABLE void opened(QObject* popup);
    // Forgets a popup; unknown objects are ignored.
    Q_INVOKABLE void closed(QObject* popup);
    // True while a tracked popup is alive and open, or the route query says
    // a modal route is shown; evaluated at call time.
    Q_INVOKABLE bool hasActivePopup() const;
    // Number of tracked popups still alive.
    int openCount() const;

    // Installed by the router: whether a route is shown as a modal now.
    void setRouteModalQuery(std::function<bool()> query) { m_routeQuery = std::move(query); }

signals:
    void changed();

private:
    void prune() const;

    mutable QList<QPointer<QObject>> m_popups;
    std::function<bool()> m_routeQuery;
};

} // namespace zm::ui
