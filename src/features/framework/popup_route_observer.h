// Whether a dialog, sheet or menu is open anywhere: the popups that QML
// reports (transient sheets, menus, pickers) plus the root routes that show
// as a centred modal right now. Asked by the keyboard shortcuts and the
// start-up quick record; evaluated at query time, so a window resize that
// turns a modal route into a page changes the answer without notifications.
#pragma once

#include "features/framework/router.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace zm::fw {

class PopupRouteObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PopupRouteObserver(Router* router, QObject* parent = nullptr);
    static PopupRouteObserver* create(QQmlEngine* engine, QJSEngine*);

    // QML popups report themselves; an object is counted once and forgotten
    // when it is destroyed.
    Q_INVOKABLE void opened(QObject* popup);
    Q_INVOKABLE void closed(QObject* popup);

    Q_INVOKABLE bool hasActivePopup() const;

private:
    QPointer<Router> m_router;
    std::vector<QPointer<QObject>> m_popups;
};

} // namespace zm::fw
