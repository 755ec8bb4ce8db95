// Whether a dialog, sheet or menu is open anywhere: the popups the UI kit
// tracks (transient sheets, menus, pickers; asked through the popup query
// the application installs) plus the root routes that show as a centred
// modal right now. Asked by the keyboard shortcuts and the
// start-up quick record; evaluated at query time, so a window resize that
// turns a modal route into a page changes the answer without notifications.
#pragma once

#include <functional>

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

    // Whether a transient popup is open (the UI kit's popup tracker).
    void setPopupQuery(std::function<bool()> query) { m_popupQuery = std::move(query); }

    Q_INVOKABLE bool hasActivePopup() const;

private:
    QPointer<Router> m_router;
    std::function<bool()> m_popupQuery;
};

} // namespace zm::fw
