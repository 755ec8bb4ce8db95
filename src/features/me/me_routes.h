// The "more" hub's menu and module targets: the five sections with their
// entries, the pins that leave entries out, and the parser that turns any
// hub route with its query into a normalised module target (and back into
// a location). Pure; the hub page and the "/workspace" branch use it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::me {

struct MeMenuEntry {
    QString key; // control key, e.g. "me-books"
    QString icon; // Material icon name
    QString title;
    QString route;
    int badge = 0;
};

struct MeSection {
    QString title;
    QString accentLight; // "#RRGGBB"
    QString accentDark;
    QList<MeMenuEntry> entries;
};

// A module route with the tabs and ids its query selected.
struct ModuleTarget {
    QString route;
    int importTab = 0;
    int templateTab = 0;
    std::optional<qint64> categoryId;
    std::optional<QString> autoBillTab;
    std::optional<qint64> draftId;
    std::optional<QString> captureId;
    int savingsTab = 0;
    std::optional<qint64> depositAssetId;
    int notesTab = 0;
    int integrationTab = 0;

    bool operator==(const ModuleTarget&) const = default;
};

// The five sections in their fixed order, "智能记账" carrying `draftBadge`.
QList<MeSection> allMeSections(int draftBadge);
// The sections without the pinned routes; sections left empty are dropped.
QList<MeSection> visibleMeSections(int draftBadge, const QStringList& pinnedRoutes);

// The target of a hub route text ("/export/csv", "templates?tab=9&categoryId=12"):
// none for blank text, an unparsable reference or a path that is no module.
std::optional<ModuleTarget> resolveModuleTarget(const QString& text, bool supportsWidgets);

// The location that opens `target` as its own page: its route with the query
// keys that select its tab and ids ("/import/csv?tab=1").
QString moduleTargetLocation(const ModuleTarget& target);

// What the expanded hub shows: `current` unless its route is no visible
// entry and neither "/security/app-lock" nor "/about"; then the first entry
// of the first visible section, or "/about" when none is left.
ModuleTarget shownHubTarget(const ModuleTarget& current, const QList<MeSection>& visible);

// The module of the "/workspace" branch for its "target" text: the target,
// else the first pinned route (or "/budget" when the text is not blank or
// no pin is left), else "/budget".
ModuleTarget workspaceTarget(const QString& targetText, const QStringList& effectivePins, bool supportsWidgets);

// The title of a module route ("账本管理"); empty for other routes.
QString moduleTitle(const QString& route);

} // namespace zm::me
