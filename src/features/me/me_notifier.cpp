#include "features/me/me_notifier.h"

#include "features/framework/app_scope.h"

#include <QUrl>

namespace zm::me {

namespace {
QVariantList sectionsList(const QList<MeSection>& sections)
{
    QVariantList out;
    for (const MeSection& s : sections) {
        QVariantList entries;
        for (const MeMenuEntry& e : s.entries) {
            entries.append(QVariantMap{{QStringLiteral("key"), e.key},
                                       {QStringLiteral("icon"), e.icon},
                                       {QStringLiteral("title"), e.title},
                                       {QStringLiteral("route"), e.route},
                                       {QStringLiteral("badge"), e.badge}});
        }
        out.append(QVariantMap{{QStringLiteral("title"), s.title},
                               {QStringLiteral("accentLight"), s.accentLight},
                               {QStringLiteral("accentDark"), s.accentDark},
                               {QStringLiteral("entries"), entries}});
    }
    return out;
}
} // namespace

MeNotifier::MeNotifier(QObject* parent) : fw::ScreenViewModel(parent) { m_current.route = QStringLiteral("/books"); }

void MeNotifier::setSideNavigation(bool v)
{
    if (v != m_sideNavigation) {
        m_sideNavigation = v;
        emit changed();
    }
}

void MeNotifier::setIsTablet(bool v)
{
    if (v != m_isTablet) {
        m_isTablet = v;
        emit changed();
    }
}

void MeNotifier::setSupportsWidgets(bool v)
{
    if (v != m_supportsWidgets) {
        m_supportsWidgets = v;
        emit changed();
    }
}

std::optional<settings::AppSettings> MeNotifier::settings() const { return inputs().settings(); }

QStringList MeNotifier::effectivePins() const
{
    return settings().value_or(settings::AppSettings::defaults()).effectiveSidebarPinnedRoutes(m_isTablet);
}

QStringList MeNotifier::pinnedRoutes() const { return m_sideNavigation ? effectivePins() : QStringList(); }

QVariantList MeNotifier::sections() const
{
    // No source of pending drafts exists yet: the badge stays 0.
    return sectionsList(visibleMeSections(0, pinnedRoutes()));
}

QVariantMap MeNotifier::shownTarget() const
{
    return shownHubTarget(m_current, visibleMeSections(0, pinnedRoutes())).toMap();
}

QString MeNotifier::select(const QString& route, const QVariant& hubLocationSection)
{
    const auto target = resolveModuleTarget(route, m_supportsWidgets);
    if (!target)
        return {};
    if (!(*target == m_current)) {
        m_current = *target;
        emit changed();
    }
    if (hubLocationSection.isNull() || !hubLocationSection.isValid())
        return {};
    if (hubLocationSection.toString() == target->route)
        return {};
    m_lastSeenSection = target->route;
    return QStringLiteral("/me?section=") + QString::fromUtf8(QUrl::toPercentEncoding(target->route));
}

QVariantMap MeNotifier::applySection(const QVariant& sectionValue, const QString& topPath, bool expanded)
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
        if (resolved && !(*resolved == m_current)) {
            m_current = *resolved;
            emit changed();
        }
    } else if (section) {
        resolved = resolveModuleTarget(*section, m_supportsWidgets);
    }
    const QString trimmed = section ? section->trimmed() : QString();
    if (trimmed.isEmpty()) {
        m_lastOpenedSection.reset();
        return {{QStringLiteral("action"), QString()}};
    }
    if (topPath != QLatin1String("/me") || !resolved)
        return {{QStringLiteral("action"), QString()}};
    // The module opens with its normalised target, never with the raw text.
    const QString location = moduleTargetLocation(*resolved);
    if (m_sideNavigation && effectivePins().contains(resolved->route)) {
        return {{QStringLiteral("action"), QStringLiteral("workspace")},
                {QStringLiteral("location"),
                 QStringLiteral("/workspace?target=") + QString::fromUtf8(QUrl::toPercentEncoding(location))}};
    }
    if (!expanded && changedNow && section != m_lastOpenedSection) {
        m_lastOpenedSection = section;
        return {{QStringLiteral("action"), QStringLiteral("push")}, {QStringLiteral("location"), location}};
    }
    return {{QStringLiteral("action"), QString()}};
}

QVariantMap MeNotifier::workspaceTargetFor(const QString& targetText) const
{
    return workspaceTarget(targetText, effectivePins(), m_supportsWidgets).toMap();
}

QVariantMap MeNotifier::resolve(const QString& route) const
{
    const auto t = resolveModuleTarget(route, m_supportsWidgets);
    return t ? t->toMap() : QVariantMap();
}

} // namespace zm::me
