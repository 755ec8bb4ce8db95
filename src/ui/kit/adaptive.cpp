/*
 * Derives layout decisions from a window size, a platform and an optional desktop flag, and feeds
 * them to QML. The DesktopAdaptive methods cache nothing: isDesktop is the root, isTablet excludes
 * it, and the dialog, workspace and navigation rules combine those two with the width class. The
 * Adaptive setters write their input into m_rules, refresh the desktop flag where platform or
 * override changed, and then emit the one signal that all the QML properties share.
 */
#include "ui/kit/adaptive.h"

#include "ui/kit/ui_scope.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace zm::ui {

QString sizeClassText(DesktopWindowSizeClass c)
{
    switch (c) {
    case DesktopWindowSizeClass::compact: return QStringLiteral("DesktopWindowSizeClass.compact");
    case DesktopWindowSizeClass::medium: return QStringLiteral("DesktopWindowSizeClass.medium");
    case DesktopWindowSizeClass::expanded: return QStringLiteral("DesktopWindowSizeClass.expanded");
    }
    return {};
}

TargetPlatform hostTargetPlatform()
{
#if defined(Q_OS_MACOS)
    return TargetPlatform::MacOS;
#elif defined(Q_OS_WIN)
    return TargetPlatform::Windows;
#elif defined(Q_OS_ANDROID)
    // Must be tested before Linux, because Qt defines Q_OS_LINUX on Android as well.
    return TargetPlatform::Android;
#elif defined(Q_OS_IOS)
    return TargetPlatform::IOS;
#elif defined(Q_OS_LINUX)
    return TargetPlatform::Linux;
#else
    return TargetPlatform::Other;
#endif
}

QString platformName(TargetPlatform p)
{
    switch (p) {
    case TargetPlatform::Linux: return QStringLiteral("linux");
    case TargetPlatform::Windows: return QStringLiteral("windows");
    case TargetPlatform::MacOS: return QStringLiteral("macos");
    case TargetPlatform::Android: return QStringLiteral("android");
    case TargetPlatform::IOS: return QStringLiteral("ios");
    case TargetPlatform::Ohos: return QStringLiteral("ohos");
    case TargetPlatform::Other: break;
    }
    return QStringLiteral("other");
}

// Searches by comparing with platformName, so the spellings live in one place; " MacOS " is
// trimmed and lowered to "macos" and matches. A new platform has to join this list too, or its
// name reads as Other.
TargetPlatform platformFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    for (TargetPlatform p : {TargetPlatform::Linux, TargetPlatform::Windows, TargetPlatform::MacOS,
                             TargetPlatform::Android, TargetPlatform::IOS, TargetPlatform::Ohos}) {
        if (platformName(p) == n)
            return p;
    }
    return TargetPlatform::Other;
}

bool isOhosTargetPlatform(TargetPlatform p) { return p == TargetPlatform::Ohos; }

bool isMobileHomeWidgetSupportedPlatform(TargetPlatform p)
{
    return p == TargetPlatform::Android || isOhosTargetPlatform(p);
}

bool DesktopAdaptive::isDesktop() const
{
    // A present flag wins even when it is false, so a Linux window can be laid out as a tablet.
    if (scopeIsDesktop)
        return *scopeIsDesktop;
    return platform == TargetPlatform::Linux || platform == TargetPlatform::Windows
        || platform == TargetPlatform::MacOS;
}

// The shorter side decides, so rotating the device changes nothing: 800 by 1100 is a tablet either
// way, 600 by 1000 is not.
bool DesktopAdaptive::isTablet() const { return !isDesktop() && std::min(width, height) > 600.0; }

DesktopWindowSizeClass DesktopAdaptive::sizeClass() const
{
    if (std::isnan(width))
        return DesktopWindowSizeClass::compact;
    // Widest limit first, since a width of 1200 would also pass the medium test. Height plays no
    // part.
    if (width >= 1080.0)
        return DesktopWindowSizeClass::expanded;
    if (width >= 720.0)
        return DesktopWindowSizeClass::medium;
    return DesktopWindowSizeClass::compact;
}

bool DesktopAdaptive::useCenteredModalDialog() const
{
    // A desktop gets the dialog at every width, while a tablet needs at least 720: one of 700 by
    // 900 is compact and gets none.
    return isDesktop() || (isTablet() && sizeClass() != DesktopWindowSizeClass::compact);
}

bool DesktopAdaptive::useAdaptiveWorkspace() const { return isDesktop() || isTablet(); }

bool DesktopAdaptive::useSideNavigation() const
{
    // Unlike the dialog rule, the width limit binds desktops too, so a 700 wide desktop window has
    // no side navigation.
    return useAdaptiveWorkspace() && sizeClass() != DesktopWindowSizeClass::compact;
}

bool DesktopAdaptive::isExpandedWorkspace() const
{
    return useAdaptiveWorkspace() && sizeClass() == DesktopWindowSizeClass::expanded;
}

QString DesktopAdaptive::primaryModifierLabel() const
{
    return isMacOS() ? QStringLiteral("⌘") : QStringLiteral("Ctrl");
}

QString DesktopAdaptive::altModifierLabel() const { return isMacOS() ? QStringLiteral("⌥") : QStringLiteral("Alt"); }

bool DesktopAdaptive::supportsMobileHomeWidgets() const
{
    // The desktop flag counts as well as the platform: Android with the override set to true
    // reports no support.
    return !isDesktop() && isMobileHomeWidgetSupportedPlatform(platform);
}

Adaptive::Adaptive(UiScope&, QObject* parent) : QObject(parent)
{
    // Starting values until the setters are called; 1280 already falls in the expanded class.
    m_rules.platform = hostTargetPlatform();
    m_rules.width = 1280;
    m_rules.height = 800;
    applyScopeFlag();
}

Adaptive* Adaptive::create(QQmlEngine* engine, QJSEngine*)
{
    UiScope* scope = UiScope::ofEngine(engine);
    if (!scope)
        return nullptr;
    // The scope hands out this object, so the QML engine must not delete it as it would a
    // singleton it owns.
    QQmlEngine::setObjectOwnership(scope->adaptive(), QQmlEngine::CppOwnership);
    return scope->adaptive();
}

void Adaptive::setWindowWidth(double w)
{
    if (w == m_rules.width)
        return;
    m_rules.width = w;
    emit changed();
}

void Adaptive::setWindowHeight(double h)
{
    if (h == m_rules.height)
        return;
    m_rules.height = h;
    emit changed();
}

void Adaptive::setPlatform(const QString& name)
{
    const TargetPlatform p = platformFromName(name);
    if (p == m_rules.platform)
        return;
    m_rules.platform = p;
    // Has to run before the signal, or bindings would read the flag of the previous platform.
    applyScopeFlag();
    emit changed();
}

QVariant Adaptive::desktopOverride() const { return m_override ? QVariant(*m_override) : QVariant(); }

void Adaptive::setDesktopOverride(const QVariant& value)
{
    std::optional<bool> next;
    // Only a real bool sets an override; the number 1 or the text "true" clears it.
    if (value.isValid() && !value.isNull() && value.typeId() == QMetaType::Bool)
        next = value.toBool();
    if (next == m_override)
        return;
    m_override = next;
    applyScopeFlag();
    emit changed();
}

void Adaptive::applyScopeFlag()
{
    // A separate object without a flag makes isDesktop fall through to the platform. Asking
    // m_rules itself would return the flag stored last time. The zero size is irrelevant to that
    // test.
    DesktopAdaptive platformRule{std::nullopt, m_rules.platform, 0, 0};
    m_rules.scopeIsDesktop = m_override ? *m_override : platformRule.isDesktop();
}

} // namespace zm::ui
