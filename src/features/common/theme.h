// The application's colour theme: Material 3 tonal roles derived from the
// seed colour for the light or dark scheme, the kit's surface colours and the
// application font with its Chinese fallback list. One per QML engine, reached
// from QML as the singleton `Theme` through the engine's UiScope.
#pragma once

#include "features/common/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zm::ui {

class UiScope;

// The Chinese font families applied to desktop text, in order of preference.
const QStringList& cjkFontFallback();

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
    Q_PROPERTY(QColor nestedSurfaceColor READ nestedSurfaceColor NOTIFY changed)
    Q_PROPERTY(QColor softButtonFill READ softButtonFill NOTIFY changed)
    Q_PROPERTY(QColor modalSurface READ modalSurface NOTIFY changed)
    Q_PROPERTY(QColor barrierColor READ barrierColor CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies CONSTANT)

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
    QColor nestedSurfaceColor() const { return nestedSurfaceColorOf(m_scheme); }
    QColor softButtonFill() const { return softButtonFillOf(m_scheme); }
    QColor modalSurface() const { return modalSurfaceOf(m_scheme); }
    // Black at 54 %, the barrier under modal dialogs.
    QColor barrierColor() const { return QColor(0, 0, 0, 0x8A); }
    // The window font: the Chinese fallback list with WenQuanYi Micro Hei
    // before sans-serif, 14 px.
    QFont font() const;
    QStringList fontFamilies() const;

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
};

} // namespace zm::ui
