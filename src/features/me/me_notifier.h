// The "more" hub's view model (QML `MeNotifier`): the visible sections for
// the pins, the current module target of the desktop workspace, and what a
// "section" query asks the router to do.
#pragma once

#include "domain/settings/app_settings.h"
#include "features/framework/screen_inputs.h"
#include "features/me/me_routes.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::me {

// One entry of a hub section.
class MeEntryValue {
    Q_GADGET
    QML_VALUE_TYPE(meEntry)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString route MEMBER route CONSTANT)
    Q_PROPERTY(int badge MEMBER badge CONSTANT)

public:
    QString key, icon, title, route;
    int badge = 0;

    friend bool operator==(const MeEntryValue&, const MeEntryValue&) = default;
};

struct MeEntryValueList {
    Q_GADGET
    QML_FOREIGN(QList<zm::me::MeEntryValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::me::MeEntryValue)
};

// One visible hub section with its accents ("#RRGGBB") and entries.
class MeSectionValue {
    Q_GADGET
    QML_VALUE_TYPE(meSection)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString accentLight MEMBER accentLight CONSTANT)
    Q_PROPERTY(QString accentDark MEMBER accentDark CONSTANT)
    Q_PROPERTY(QList<zm::me::MeEntryValue> entries MEMBER entries CONSTANT)

public:
    QString title, accentLight, accentDark;
    QList<MeEntryValue> entries;

    friend bool operator==(const MeSectionValue&, const MeSectionValue&) = default;
};

struct MeSectionValueList {
    Q_GADGET
    QML_FOREIGN(QList<zm::me::MeSectionValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::me::MeSectionValue)
};

// A module target as the hub and the module pages read it (their
// `moduleTarget`): the route, its tabs, its title ("账本管理", empty for
// routes without one) and its location; each id or tab the query did not
// name is undefined.
class HubTarget {
    Q_GADGET
    QML_VALUE_TYPE(hubTarget)
    Q_PROPERTY(QString route MEMBER route CONSTANT)
    Q_PROPERTY(int importTab MEMBER importTab CONSTANT)
    Q_PROPERTY(int templateTab MEMBER templateTab CONSTANT)
    Q_PROPERTY(int savingsTab MEMBER savingsTab CONSTANT)
    Q_PROPERTY(int notesTab MEMBER notesTab CONSTANT)
    Q_PROPERTY(int integrationTab MEMBER integrationTab CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)
    Q_PROPERTY(QVariant categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QVariant autoBillTab MEMBER autoBillTab CONSTANT)
    Q_PROPERTY(QVariant draftId MEMBER draftId CONSTANT)
    Q_PROPERTY(QVariant captureId MEMBER captureId CONSTANT)
    Q_PROPERTY(QVariant depositAssetId MEMBER depositAssetId CONSTANT)

public:
    QString route;
    int importTab = 0, templateTab = 0, savingsTab = 0, notesTab = 0, integrationTab = 0;
    QString title, location;
    QVariant categoryId, autoBillTab, draftId, captureId, depositAssetId;

    friend bool operator==(const HubTarget&, const HubTarget&) = default;
};

// The target as QML reads it.
HubTarget hubTargetOf(const ModuleTarget& target);

// What a "section" query asks the hub to do: `action` "" (nothing),
// "workspace" (go to "/me", then to `location`, "/workspace?target=…") or
// "push" (go to "/me", then push `location`, the normalised target with its
// query).
class SectionStep {
    Q_GADGET
    QML_VALUE_TYPE(sectionStep)
    Q_PROPERTY(QString action MEMBER action CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)

public:
    QString action, location;
};

class MeNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Set by the page from the kit's layout decisions.
    Q_PROPERTY(bool sideNavigation READ sideNavigation WRITE setSideNavigation NOTIFY layoutChanged)
    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY layoutChanged)
    Q_PROPERTY(bool supportsWidgets READ supportsWidgets WRITE setSupportsWidgets NOTIFY layoutChanged)

    // The visible sections and the pins: they move with the layout and the
    // settings.
    Q_PROPERTY(QList<zm::me::MeSectionValue> sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QStringList pinnedRoutes READ pinnedRoutes NOTIFY sectionsChanged)
    // The chosen module, and the one the expanded hub shows.
    Q_PROPERTY(zm::me::HubTarget currentTarget READ currentTarget NOTIFY targetChanged)
    Q_PROPERTY(zm::me::HubTarget shownTarget READ shownTarget NOTIFY targetChanged)

public:
    explicit MeNotifier(QObject* parent = nullptr);

    bool sideNavigation() const { return m_sideNavigation; }
    void setSideNavigation(bool v);
    bool isTablet() const { return m_isTablet; }
    void setIsTablet(bool v);
    bool supportsWidgets() const { return m_supportsWidgets; }
    void setSupportsWidgets(bool v);

    QList<MeSectionValue> sections() const { return m_sections; }
    QStringList pinnedRoutes() const { return m_pins; }
    HubTarget currentTarget() const { return hubTargetOf(m_current); }
    HubTarget shownTarget() const { return m_shown; }

    // Makes the route's target current. Returns the location the hub moves
    // to ("/me?section=<normalised route>") when `hubLocationSection` (the
    // page's own "section" query, null when absent) differs from the
    // normalised route; otherwise an empty text. Nothing happens for a route
    // that does not resolve.
    Q_INVOKABLE QString select(const QString& route, const QVariant& hubLocationSection);

    // What a "section" query (null when absent) asks for on this rebuild.
    Q_INVOKABLE zm::me::SectionStep applySection(const QVariant& section, const QString& topPath, bool expanded);

    // The target of the "/workspace" branch for its "target" text.
    Q_INVOKABLE zm::me::HubTarget workspaceTargetFor(const QString& targetText) const;
    // The normalised target of a route; a target with an empty route when
    // it does not resolve.
    Q_INVOKABLE zm::me::HubTarget resolve(const QString& route) const;

signals:
    void layoutChanged();
    void sectionsChanged();
    void targetChanged();

protected:
    void followInputs() override;
    void inputsChanged() override { refresh(); }

private:
    std::optional<settings::AppSettings> settings() const;
    QStringList effectivePins() const;
    // Recomputes the sections, pins and shown target; emits each group's
    // signal when a value of it changed.
    void refresh();
    void setLayoutFlag(bool& flag, bool v);
    void setCurrent(const ModuleTarget& target);

    bool m_sideNavigation = false;
    bool m_isTablet = false;
    bool m_supportsWidgets = false;
    ModuleTarget m_current;
    std::optional<QString> m_lastSeenSection;
    std::optional<QString> m_lastOpenedSection;
    QList<MeSectionValue> m_sections;
    QStringList m_pins;
    HubTarget m_shown;
};

} // namespace zm::me
