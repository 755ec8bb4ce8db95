// Layout decisions every screen asks before it lays itself out: desktop or
// not, tablet, window size class, dialog or sheet, side navigation, workspace
// panes, modifier-key labels. `DesktopAdaptive` holds the pure rules;
// `Adaptive` is the per-engine QML singleton that applies them to the window
// size, the target platform and the desktop override.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace zm::ui {

class UiScope;

enum class TargetPlatform { Linux, Windows, MacOS, Android, IOS, Ohos, Other };

enum class DesktopWindowSizeClass { compact, medium, expanded };

// "DesktopWindowSizeClass.compact" and so on.
QString sizeClassText(DesktopWindowSizeClass c);

// The target platform the program was built for.
TargetPlatform hostTargetPlatform();
// "linux", "windows", "macos", "android", "ios", "ohos", or "other".
QString platformName(TargetPlatform p);
// The inverse of platformName (case-insensitive); unknown names give other.
TargetPlatform platformFromName(const QString& name);

bool isOhosTargetPlatform(TargetPlatform p);
bool isMobileHomeWidgetSupportedPlatform(TargetPlatform p);

// The inputs of every decision: the scope's desktop flag when a scope is
// present, the target platform and the window's logical size.
struct DesktopAdaptive {
    std::optional<bool> scopeIsDesktop;
    TargetPlatform platform = TargetPlatform::Linux;
    double width = 0;
    double height = 0;

    // The scope's flag when present, else Linux, Windows or macOS.
    bool isDesktop() const;
    // Not desktop and the shortest side strictly above 600.
    bool isTablet() const;
    // expanded from 1080, medium from 720, compact otherwise (also for NaN).
    DesktopWindowSizeClass sizeClass() const;
    bool useCenteredModalDialog() const;
    bool useAdaptiveWorkspace() const;
    bool useSideNavigation() const;
    bool isExpandedWorkspace() const;
    bool isExpandedDesktop() const { return isExpandedWorkspace(); }
    // Follows the platform only, whatever the scope says.
    bool isMacOS() const { return platform == TargetPlatform::MacOS; }
    QString primaryModifierLabel() const;
    QString altModifierLabel() const;
    bool isOhos() const { return isOhosTargetPlatform(platform); }
    bool supportsMobileHomeWidgets() const;
};

class Adaptive : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    Q_PROPERTY(QString platform READ platform WRITE setPlatform NOTIFY changed)
    Q_PROPERTY(QVariant desktopOverride READ desktopOverride WRITE setDesktopOverride NOTIFY changed)
    Q_PROPERTY(bool isDesktop READ isDesktop NOTIFY changed)
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY changed)
    Q_PROPERTY(SizeClass sizeClass READ sizeClass NOTIFY changed)
    Q_PROPERTY(bool useCenteredModalDialog READ useCenteredModalDialog NOTIFY changed)
    Q_PROPERTY(bool useAdaptiveWorkspace READ useAdaptiveWorkspace NOTIFY changed)
    Q_PROPERTY(bool useSideNavigation READ useSideNavigation NOTIFY changed)
    Q_PROPERTY(bool isExpandedWorkspace READ isExpandedWorkspace NOTIFY changed)
    Q_PROPERTY(bool isExpandedDesktop READ isExpandedWorkspace NOTIFY changed)
    Q_PROPERTY(bool isMacOS READ isMacOS NOTIFY changed)
    Q_PROPERTY(QString primaryModifierLabel READ primaryModifierLabel NOTIFY changed)
    Q_PROPERTY(QString altModifierLabel READ altModifierLabel NOTIFY changed)
    Q_PROPERTY(bool isOhos READ isOhos NOTIFY changed)
    Q_PROPERTY(bool supportsMobileHomeWidgets READ supportsMobileHomeWidgets NOTIFY changed)

public:
    enum SizeClass { Compact, Medium, Expanded };
    Q_ENUM(SizeClass)

    // The scope is required so that QML never constructs a second object.
    explicit Adaptive(UiScope& scope, QObject* parent = nullptr);

    // The engine's UiScope object (CppOwnership); null without a scope.
    static Adaptive* create(QQmlEngine* engine, QJSEngine*);

    double windowWidth() const { return m_rules.width; }
    void setWindowWidth(double w);
    double windowHeight() const { return m_rules.height; }
    void setWindowHeight(double h);
    QString platform() const { return platformName(m_rules.platform); }
    void setPlatform(const QString& name);
    // null (no override), true or false; anything else counts as null.
    QVariant desktopOverride() const;
    void setDesktopOverride(const QVariant& value);

    const DesktopAdaptive& rules() const { return m_rules; }
    bool isDesktop() const { return m_rules.isDesktop(); }
    bool isTablet() const { return m_rules.isTablet(); }
    SizeClass sizeClass() const { return SizeClass(int(m_rules.sizeClass())); }
    bool useCenteredModalDialog() const { return m_rules.useCenteredModalDialog(); }
    bool useAdaptiveWorkspace() const { return m_rules.useAdaptiveWorkspace(); }
    bool useSideNavigation() const { return m_rules.useSideNavigation(); }
    bool isExpandedWorkspace() const { return m_rules.isExpandedWorkspace(); }
    bool isMacOS() const { return m_rules.isMacOS(); }
    QString primaryModifierLabel() const { return m_rules.primaryModifierLabel(); }
    QString altModifierLabel() const { return m_rules.altModifierLabel(); }
    bool isOhos() const { return m_rules.isOhos(); }
    bool supportsMobileHomeWidgets() const { return m_rules.supportsMobileHomeWidgets(); }

signals:
    void changed();

private:
    // Without an override the scope flag is the platform rule, so the
    // decisions always read a scope, as under the application's root.
    void applyScopeFlag();

    std::optional<bool> m_override;
    DesktopAdaptive m_rules;
};

} // namespace zm::ui
