// The "more" hub's view model (QML `MeNotifier`): the visible sections for
// the pins, the current module target of the desktop workspace, and what a
// "section" query asks the router to do.
#pragma once

#include "domain/settings/app_settings.h"
#include "features/framework/screen_inputs.h"
#include "features/me/me_routes.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zm::me {

class MeNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Set by the page from the kit's layout decisions.
    Q_PROPERTY(bool sideNavigation READ sideNavigation WRITE setSideNavigation NOTIFY changed)
    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY changed)
    Q_PROPERTY(bool supportsWidgets READ supportsWidgets WRITE setSupportsWidgets NOTIFY changed)

    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QStringList pinnedRoutes READ pinnedRoutes NOTIFY changed)
    Q_PROPERTY(QVariantMap currentTarget READ currentTarget NOTIFY changed)
    Q_PROPERTY(QVariantMap shownTarget READ shownTarget NOTIFY changed)

public:
    explicit MeNotifier(QObject* parent = nullptr);

    bool sideNavigation() const { return m_sideNavigation; }
    void setSideNavigation(bool v);
    bool isTablet() const { return m_isTablet; }
    void setIsTablet(bool v);
    bool supportsWidgets() const { return m_supportsWidgets; }
    void setSupportsWidgets(bool v);

    QVariantList sections() const;
    QStringList pinnedRoutes() const;
    QVariantMap currentTarget() const { return m_current.toMap(); }
    QVariantMap shownTarget() const;

    // Makes the route's target current. Returns the location the hub moves
    // to ("/me?section=<normalised route>") when `hubLocationSection` (the
    // page's own "section" query, null when absent) differs from the
    // normalised route; otherwise an empty text. Nothing happens for a route
    // that does not resolve.
    Q_INVOKABLE QString select(const QString& route, const QVariant& hubLocationSection);

    // What a "section" query asks for on this rebuild: {"action": "" |
    // "workspace" | "push", "location": …}. "workspace": go to "/me", then to
    // the location ("/workspace?target=…"); "push": go to "/me", then push
    // the location (the normalised target with its query).
    Q_INVOKABLE QVariantMap applySection(const QVariant& section, const QString& topPath, bool expanded);

    // The target of the "/workspace" branch for its "target" text.
    Q_INVOKABLE QVariantMap workspaceTargetFor(const QString& targetText) const;
    // The normalised target of a route, or an empty map.
    Q_INVOKABLE QVariantMap resolve(const QString& route) const;

signals:
    void changed();

protected:
    void inputsChanged() override { emit changed(); }

private:
    std::optional<settings::AppSettings> settings() const;
    QStringList effectivePins() const;

    bool m_sideNavigation = false;
    bool m_isTablet = false;
    bool m_supportsWidgets = false;
    ModuleTarget m_current;
    std::optional<QString> m_lastSeenSection;
    std::optional<QString> m_lastOpenedSection;
};

} // namespace zm::me
