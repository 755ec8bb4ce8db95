/*
 * Keeps the hub's chosen module and derives what is displayed from it, the layout flags, the
 * settings and the pending draft count. A setter that changes something goes through refresh,
 * which rebuilds the sections, then the shown target, and signals just the groups whose values
 * moved. Route texts pass through resolveModuleTarget before they become the current target.
 * select and applySection share m_lastSeenSection: select records the section it is about to put
 * in the location, so that a later applySection call does not take it for new navigation.
 */
#include "features/me/me_notifier.h"

#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"

#include <QUrl>

namespace zm::me {

namespace {
QList<MeSectionValue> sectionValues(const QList<MeSection>& sections)
{
    QList<MeSectionValue> out;
    for (const MeSection& s : sections) {
        MeSectionValue v{s.title, s.accentLight, s.accentDark, {}};
        for (const MeMenuEntry& e : s.entries)
            v.entries.append(MeEntryValue{e.key, e.icon, e.title, e.route, e.badge});
        out.append(v);
    }
    return out;
}

// Tests for presence, not for the value, so an id of 0 or an empty tab text still reaches QML; an
// empty optional becomes an invalid QVariant.
template <typename T>
QVariant optionalValue(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}
} // namespace

HubTarget hubTargetOf(const ModuleTarget& t)
{
    HubTarget h;
    h.route = t.route;
    h.importTab = t.importTab;
    h.templateTab = t.templateTab;
    h.savingsTab = t.savingsTab;
    h.notesTab = t.notesTab;
    h.integrationTab = t.integrationTab;
    h.title = moduleTitle(t.route);
    h.location = moduleTargetLocation(t);
    h.categoryId = optionalValue(t.categoryId);
    h.autoBillTab = optionalValue(t.autoBillTab);
    h.draftId = optionalValue(t.draftId);
    h.captureId = optionalValue(t.captureId);
    h.depositAssetId = optionalValue(t.depositAssetId);
    return h;
}

MeNotifier::MeNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    m_current.route = QStringLiteral("/books");
    refresh();
}

void MeNotifier::setLayoutFlag(bool& flag, bool v)
{
    if (v == flag)
        return;
    flag = v;
    emit layoutChanged();
    refresh();
}

void MeNotifier::setSideNavigation(bool v) { setLayoutFlag(m_sideNavigation, v); }

void MeNotifier::setIsTablet(bool v) { setLayoutFlag(m_isTablet, v); }

void MeNotifier::setSupportsWidgets(bool v) { setLayoutFlag(m_supportsWidgets, v); }

void MeNotifier::setCurrent(const ModuleTarget& target)
{
    if (target == m_current)
        return;
    m_current = target;
    // refresh signals targetChanged itself when the shown target moves, so the old value is kept
    // here to signal once per change. Choosing a pinned module can leave the same fallback shown,
    // yet currentTarget still has to notify.
    const HubTarget shown = m_shown;
    refresh();
    // The current target changed even where the shown one stayed.
    if (shown == m_shown)
        emit targetChanged();
}

void MeNotifier::refresh()
{
    const QStringList pins = m_sideNavigation ? effectivePins() : QStringList();
    // The pending drafts while the badge dots are on.
    const bool dots = settings().value_or(settings::AppSettings::defaults()).showBadgeDots();
    const int drafts = dots ? inputs().valueOf(capture::autoBillDraftCountProvider).value_or(0) : 0;
    const QList<MeSection> visible = visibleMeSections(drafts, pins);
    const QList<MeSectionValue> sections = sectionValues(visible);
    // Pins are compared too: reordering them leaves the sections equal but changes pinnedRoutes.
    if (pins != m_pins || sections != m_sections) {
        m_pins = pins;
        m_sections = sections;
        emit sectionsChanged();
    }
    // The fallback never overwrites m_current, so a module hidden by a pin is shown again once its
    // entry returns.
    const HubTarget shown = hubTargetOf(shownHubTarget(m_current, visible));
    if (!(shown == m_shown)) {
        m_shown = shown;
        emit targetChanged();
    }
}

void MeNotifier::followInputs() { inputs().follow(capture::autoBillDraftCountProvider); }

std::optional<settings::AppSettings> MeNotifier::settings() const { return inputs().settings(); }

QStringList MeNotifier::effectivePins() const
{
    return settings().value_or(settings::AppSettings::defaults()).effectiveSidebarPinnedRoutes(m_isTablet);
}

QString MeNotifier::select(const QString& route, const QVariant& hubLocationSection)
{
    const auto target = resolveModuleTarget(route, m_supportsWidgets);
    if (!target)
        return {};
    setCurrent(*target);
    if (hubLocationSection.isNull() || !hubLocationSection.isValid())
        return {};
    if (hubLocationSection.toString() == target->route)
        return {};
    // The location carries the bare route, so applying it would lose the tab: "/savings?tab=1"
    // yields section "/savings", which resolves to tab 0. Recording it here makes applySection see
    // no change and keep tab 1.
    m_lastSeenSection = target->route;
    return QStringLiteral("/me?section=") + QString::fromUtf8(QUrl::toPercentEncoding(target->route));
}

SectionStep MeNotifier::applySection(const QVariant& sectionValue, const QString& topPath, bool expanded)
{
    const std::optional<QString> section = sectionValue.isValid() && !sectionValue.isNull()
        ? std::optional<QString>(sectionValue.toString())
        : std::nullopt;
    bool changedNow = false;
    std::optional<ModuleTarget> resolved;
    if (section != m_lastSeenSection) {
        m_lastSeenSection = section;
        changedNow = true;
        resolved = section ? resolveModuleTarget(*section, m_supportsWidgets) : std::nullopt;
        if (resolved)
            setCurrent(*resolved);
    } else if (section) {
        // An unchanged section is resolved for the steps below but not made current, which would
        // undo a choice made since through select.
        resolved = resolveModuleTarget(*section, m_supportsWidgets);
    }
    const QString trimmed = section ? section->trimmed() : QString();
    if (trimmed.isEmpty()) {
        // Once the query is gone, the same section may be pushed again later.
        m_lastOpenedSection.reset();
        return {};
    }
    if (topPath != QLatin1String("/me") || !resolved)
        return {};
    // The module opens with its normalised target, never with the raw text.
    const QString location = moduleTargetLocation(*resolved);
    if (m_sideNavigation && effectivePins().contains(resolved->route)) {
        // The location is encoded as a whole so that its own query stays inside target:
        // "/import/csv?tab=1" becomes "%2Fimport%2Fcsv%3Ftab%3D1".
        return {QStringLiteral("workspace"),
                QStringLiteral("/workspace?target=") + QString::fromUtf8(QUrl::toPercentEncoding(location))};
    }
    if (!expanded && changedNow && section != m_lastOpenedSection) {
        m_lastOpenedSection = section;
        return {QStringLiteral("push"), location};
    }
    return {};
}

HubTarget MeNotifier::workspaceTargetFor(const QString& targetText) const
{
    // Asks for the pins directly, since m_pins is empty without side navigation.
    return hubTargetOf(workspaceTarget(targetText, effectivePins(), m_supportsWidgets));
}

HubTarget MeNotifier::resolve(const QString& route) const
{
    const auto t = resolveModuleTarget(route, m_supportsWidgets);
    return t ? hubTargetOf(*t) : HubTarget();
}

} // namespace zm::me
