// The application's colour theme: Material 3 tonal roles derived from the
// seed colour for the light or dark scheme, the kit's surface colours and the
// application font with its Chinese fallback list. One per QML engine, reached
// from QML as the singleton `Theme` through the engine's UiScope.
#pragma once

#include "ui/kit/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zm::ui {

class UiScope;

// The Chinese font families applied to desktop text, in order of preference.
const QStringList& cjkFontFallback();

// The control sizes of the desktop theme and of the base theme.
struct ControlMetrics {
    int buttonMinHeight = 42; // filled, soft and text buttons
    int segmentedMinHeight = 36;
    int segmentedHorizontalPadding = 0;
    int segmentedVerticalPadding = 0;
    int chipHorizontalPadding = 8;
    int chipVerticalPadding = 2;
    int inputVerticalPadding = 7; // content of text inputs
    bool operator==(const ControlMetrics&) const = default;
};

// The metrics for desktop (true) or touch-sized (false) styling.
ControlMetrics controlMetrics(bool desktop);

// The colours of a chip or a segment by state, tested in the order
// disabled, selected, other.
struct StateColors {
    QColor background;
    QColor foreground;
    QColor icon;
};
StateColors chipColors(const ColorScheme& scheme, bool enabled, bool selected);
StateColors segmentColors(const ColorScheme& scheme, bool enabled, bool selected);

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor seed READ seed WRITE setSeed NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed)
    // The card tint of the budget, statistics, asset-trend and annual-report
    // cards (tonalCardColorOf).
    Q_PROPERTY(QColor tonalCardColor READ tonalCardColor NOTIFY changed)
    Q_PROPERTY(QColor nestedSurfaceColor READ nestedSurfaceColor NOTIFY changed)
    Q_PROPERTY(QColor softButtonFill READ softButtonFill NOTIFY changed)
    Q_PROPERTY(QColor modalSurface READ modalSurface NOTIFY changed)
    Q_PROPERTY(QColor barrierColor READ barrierColor CONSTANT)
    Q_PROPERTY(QFont font READ font NOTIFY changed)
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies NOTIFY changed)
    // Desktop styling: the Chinese fallback list on every text, desktop
    // control sizes. The shell binds it to Adaptive.isDesktop.
    Q_PROPERTY(bool desktop READ desktop WRITE setDesktop NOTIFY changed)
    Q_PROPERTY(int buttonMinHeight READ buttonMinHeight NOTIFY changed)
    Q_PROPERTY(int segmentedMinHeight READ segmentedMinHeight NOTIFY changed)
    Q_PROPERTY(int segmentedHorizontalPadding READ segmentedHorizontalPadding NOTIFY changed)
    Q_PROPERTY(int segmentedVerticalPadding READ segmentedVerticalPadding NOTIFY changed)
    Q_PROPERTY(int chipHorizontalPadding READ chipHorizontalPadding NOTIFY changed)
    Q_PROPERTY(int chipVerticalPadding READ chipVerticalPadding NOTIFY changed)
    Q_PROPERTY(int inputVerticalPadding READ inputVerticalPadding NOTIFY changed)
    // Tooltip text: white on a light theme, black on a dark one.
    Q_PROPERTY(QColor tooltipText READ tooltipText NOTIFY changed)

public:
    // The scope is required so that QML never constructs a second theme.
    explicit Theme(UiScope& scope, QObject* parent = nullptr);

    // The theme of the engine's UiScope (CppOwnership); null without a scope.
    static Theme* create(QQmlEngine* engine, QJSEngine*);

    bool dark() const { return m_scheme.dark; }
    void setDark(bool dark);
    QColor seed() const { return m_seed; }
    // An invalid colour keeps the current seed.
    void setSeed(const QColor& seed);
    const ColorScheme& scheme() const { return m_scheme; }

    QColor primary() const { return m_scheme.primary; }
    QColor onPrimary() const { return m_scheme.onPrimary; }
    QColor primaryContainer() const { return m_scheme.primaryContainer; }
    QColor onPrimaryContainer() const { return m_scheme.onPrimaryContainer; }
    QColor secondary() const { return m_scheme.secondary; }
    QColor onSecondary() const { return m_scheme.onSecondary; }
    QColor secondaryContainer() const { return m_scheme.secondaryContainer; }
    QColor onSecondaryContainer() const { return m_scheme.onSecondaryContainer; }
    QColor tertiary() const { return m_scheme.tertiary; }
    QColor onTertiary() const { return m_scheme.onTertiary; }
    QColor tertiaryContainer() const { return m_scheme.tertiaryContainer; }
    QColor onTertiaryContainer() const { return m_scheme.onTertiaryContainer; }
    QColor error() const { return m_scheme.error; }
    QColor onError() const { return m_scheme.onError; }
    QColor errorContainer() const { return m_scheme.errorContainer; }
    QColor onErrorContainer() const { return m_scheme.onErrorContainer; }
    QColor surface() const { return m_scheme.surface; }
    QColor onSurface() const { return m_scheme.onSurface; }
    QColor onSurfaceVariant() const { return m_scheme.onSurfaceVariant; }
    QColor outline() const { return m_scheme.outline; }
    QColor outlineVariant() const { return m_scheme.outlineVariant; }
    QColor surfaceContainerLowest() const { return m_scheme.surfaceContainerLowest; }
    QColor surfaceContainerLow() const { return m_scheme.surfaceContainerLow; }
    QColor surfaceContainer() const { return m_scheme.surfaceContainer; }
    QColor surfaceContainerHigh() const { return m_scheme.surfaceContainerHigh; }
    QColor surfaceContainerHighest() const { return m_scheme.surfaceContainerHighest; }
    QColor cardColor() const { return cardColorOf(m_scheme); }
    QColor tonalCardColor() const { return tonalCardColorOf(m_scheme); }
    QColor nestedSurfaceColor() const { return nestedSurfaceColorOf(m_scheme); }
    QColor softButtonFill() const { return softButtonFillOf(m_scheme); }
    QColor modalSurface() const { return modalSurfaceOf(m_scheme); }
    // Black at 54 %, the barrier under modal dialogs.
    QColor barrierColor() const { return QColor(0, 0, 0, 0x8A); }
    // The window font, 14 px: on desktop the Chinese fallback list with
    // WenQuanYi Micro Hei (the Linux CJK font) before sans-serif; otherwise
    // the platform's default family.
    QFont font() const;
    QStringList fontFamilies() const;

    bool desktop() const { return m_desktop; }
    void setDesktop(bool desktop);
    const ControlMetrics& metrics() const { return m_metrics; }
    int buttonMinHeight() const { return m_metrics.buttonMinHeight; }
    int segmentedMinHeight() const { return m_metrics.segmentedMinHeight; }
    int segmentedHorizontalPadding() const { return m_metrics.segmentedHorizontalPadding; }
    int segmentedVerticalPadding() const { return m_metrics.segmentedVerticalPadding; }
    int chipHorizontalPadding() const { return m_metrics.chipHorizontalPadding; }
    int chipVerticalPadding() const { return m_metrics.chipVerticalPadding; }
    int inputVerticalPadding() const { return m_metrics.inputVerticalPadding; }
    QColor tooltipText() const { return m_scheme.dark ? QColor(Qt::black) : QColor(Qt::white); }

    // The colours of a chip or a segment in a state (QML: background,
    // foreground, icon).
    Q_INVOKABLE QVariantMap chipStyle(bool enabled, bool selected) const;
    Q_INVOKABLE QVariantMap segmentStyle(bool enabled, bool selected) const;

    // Linear interpolation of two colours, t from 0 (a) to 1 (b).
    Q_INVOKABLE QColor mix(const QColor& a, const QColor& b, double t) const;
    // The colour with its alpha multiplied by `opacity`.
    Q_INVOKABLE QColor alpha(const QColor& c, double opacity) const;

signals:
    void changed();

private:
    void rebuild();

    QColor m_seed;
    ColorScheme m_scheme;
    bool m_desktop = true;
    ControlMetrics m_metrics = controlMetrics(true);
};

} // namespace zm::ui
