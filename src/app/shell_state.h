// What the navigation panels show: the current book's name, the pinned
// modules with their titles and icon names, the active pin of the workspace
// branch, and the operations of the panels. Declared in QML by the shell;
// follows the current book and the settings through the providers.
#pragma once

#include "features/backup/backup_formats.h"
#include "features/framework/async_action.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {
class AppScope;
}

namespace zm {

class ShellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString bookTitle READ bookTitle NOTIFY changed)
    Q_PROPERTY(QString bookError READ bookError NOTIFY changed)
    Q_PROPERTY(QVariantList pinnedItems READ pinnedItems NOTIFY changed)
    Q_PROPERTY(QString activePinnedRoute READ activePinnedRoute NOTIFY changed)
    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY changed)
    Q_PROPERTY(QColor themeSeed READ themeSeed NOTIFY changed)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY changed)
    Q_PROPERTY(QString syncShortLabel READ syncShortLabel NOTIFY changed)
    Q_PROPERTY(QString syncTooltip READ syncTooltip NOTIFY changed)
    Q_PROPERTY(QString syncIcon READ syncIcon NOTIFY changed)
    Q_PROPERTY(bool syncHasConflict READ syncHasConflict NOTIFY changed)
    Q_PROPERTY(bool syncCloudActive READ syncCloudActive NOTIFY changed)
    Q_PROPERTY(int moreBadgeCount READ moreBadgeCount NOTIFY changed)
    Q_PROPERTY(int pinnedAutoBillBadgeCount READ pinnedAutoBillBadgeCount NOTIFY changed)
    Q_PROPERTY(int draftBadgeCount READ draftBadgeCount NOTIFY changed)

public:
    explicit ShellState(QObject* parent = nullptr);
    ~ShellState() override;

    void classBegin() override {}
    void componentComplete() override;
    // For tests and C++ hosts: attach to a scope without a QML engine.
    void attach(fw::AppScope* scope);

    QString bookTitle() const;
    // Why the current book cannot be read (the database's failure first, as
    // a start on a file that cannot be opened gives); empty when it can.
    QString bookError() const;
    // One map per pin: route, title, shortLabel, icon, selectedIcon.
    QVariantList pinnedItems() const;
    QString activePinnedRoute() const;
    // The settings' seed colour, and whether the theme mode asks for the
    // dark scheme (the system mode reads as light: Qt 6.4 reports no system
    // colour scheme).
    QColor themeSeed() const;
    bool darkTheme() const;
    bool isTablet() const { return m_isTablet; }
    void setIsTablet(bool tablet);
    // The sync status line, following the cloud sync settings, the sync
    // cursor, a running sync and the back-off (local-offline without a
    // cloud backend).
    QString syncShortLabel() const;
    QString syncTooltip() const;
    QString syncIcon() const;
    bool syncHasConflict() const;
    bool syncCloudActive() const;
    // The pending drafts while the badge dots are on (0 otherwise): on the
    // bottom bar's "更多", on the side panels' "更多" unless
    // "/automation/auto-bill" is pinned, else on that pin's tile.
    int draftBadgeCount() const;
    int moreBadgeCount() const;
    int pinnedAutoBillBadgeCount() const;

    // Replaces the location with "/workspace?target=" + the encoded route.
    Q_INVOKABLE void openPinnedWorkspace(const QString& route);
    // The backup module: pinned workspace, the "more" branch's section on an
    // expanded window, else pushed.
    Q_INVOKABLE void openBackup(bool expandedWorkspace);
    // Opens a new record the one way the shell does.
    Q_INVOKABLE void openNewRecord();
    // The title of a pinnable route (canonicalised), or empty.
    Q_INVOKABLE QString pinnableTitle(const QString& route) const;

    // Icon names (Material set) of a route, unselected and selected.
    static std::pair<QString, QString> iconPairForRoute(const QString& route);

signals:
    void changed();

private:
    void listen();
    backup::SidebarSyncStatus syncStatus() const;

    QPointer<fw::AppScope> m_scope;
    std::vector<quint64> m_handles;
    bool m_isTablet = false;
    // Last member: destroyed first, so no provider change reaches a gone state.
    fw::AsyncAction m_action;
};

} // namespace zm
