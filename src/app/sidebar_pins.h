// The sidebar pins: the editor state behind the "管理常用功能" sheet, which
// saves every pin change into the settings (SettingsService::saveSidebarPins),
// and the move of the current location when the module on screen was pinned
// or unpinned.
#pragma once

#include "features/framework/app_providers.h"
#include "data/settings/settings_service.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <deque>
#include <optional>

namespace zm::fw {
class AppScope;
class Router;
}

namespace zm {

// A pin save failed for another reason than its own Failure (which is shown
// as it is, e.g. kPinsSettingsUnreadableMessage of the settings service).
inline const QString kPinsSaveFailedMessage = QStringLiteral("操作未完成，请重试。");

// Moves the location after the pins changed to `pins`: on "/workspace"
// whose module is no longer pinned, to the "more" branch's section (expanded
// windows) or the first pin's workspace ("/me" when none); on "/me?section="
// of a module that is now pinned, to its workspace. Nothing on narrow
// windows (`sideNavigation` false) or elsewhere.
void syncActiveRouteForPinnedChange(fw::Router* router, const QStringList& pins, bool sideNavigation, bool expanded);

class SidebarPinsNotifier : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY changed)
    Q_PROPERTY(QStringList pinned READ pinned NOTIFY changed)
    // One map per pin: route, title, icon.
    Q_PROPERTY(QVariantList pinnedRows READ pinnedRows NOTIFY changed)
    // One map per group: name, items (route, title, icon, pinned).
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(int pendingSaves READ pendingSaves NOTIFY savesChanged)

public:
    explicit SidebarPinsNotifier(QObject* parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;
    // For tests: attach to a scope without a QML engine.
    void attach(fw::AppScope* scope);

    bool isTablet() const { return m_isTablet; }
    void setIsTablet(bool tablet);
    QStringList pinned() const { return m_pinned; }
    QVariantList pinnedRows() const;
    QVariantList groups() const;
    bool dirty() const { return m_dirty; }
    int pendingSaves() const { return int(m_queue.size()) + (m_saving ? 1 : 0); }

    // Appends (when not yet pinned) or removes a route, then saves.
    Q_INVOKABLE void toggleRoute(const QString& route, bool pinned);
    // Moves the pin at `from` to `to`; out-of-range or equal positions do
    // nothing.
    Q_INVOKABLE void reorderPinned(int from, int to);
    // The default pins; the stored field is removed.
    Q_INVOKABLE void resetToDefault();
    // Called when the sheet closes: moves the location when anything changed.
    Q_INVOKABLE void finish(bool sideNavigation, bool expanded);

signals:
    void changed();
    void savesChanged();
    // A save failed; the message is the failure's own or the generic one.
    void saveFailed(const QString& message);

private:
    struct PendingSave {
        QString commandId;
        std::optional<QStringList> pins; // none: back to the defaults
    };
    void enqueueSave(std::optional<QStringList> pins);
    QCoro::Task<> drain();
    // Writes one save; answers its failure message ("" when it was stored).
    QCoro::Task<QString> saveOne(PendingSave save);
    void load();

    QPointer<fw::AppScope> m_scope;
    fw::CommandIds m_commandIds;
    QStringList m_pinned;
    bool m_isTablet = false;
    bool m_loaded = false;
    bool m_dirty = false;
    int m_saveSeq = 0;
    std::deque<PendingSave> m_queue;
    bool m_saving = false;
    fw::AsyncAction m_action; // last: goes first, so a save ending late touches nothing
};

} // namespace zm
