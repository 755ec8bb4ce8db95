/*
 * Keeps one seed, one colour scheme and one set of control sizes, and hands QML values derived
 * from them. The dark flag has no field of its own: it lives in the scheme, so each regeneration
 * has to carry it over. Setters return early on an unchanged value; otherwise they update the
 * state first and emit the shared changed() last, so that bindings re-read finished values.
 */
#include "ui/kit/theme.h"

#include "ui/kit/tonal_palette.h"
#include "ui/kit/ui_scope.h"

#include <QQmlEngine>

namespace zm::ui {

const QStringList& cjkFontFallback()
{
    static const QStringList list{QStringLiteral("PingFang SC"),      QStringLiteral("Hiragino Sans GB"),
                                  QStringLiteral("Microsoft YaHei"),  QStringLiteral("Microsoft YaHei UI"),
                                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                  QStringLiteral("sans-serif")};
    return list;
}

ControlMetrics controlMetrics(bool desktop)
{
    if (!desktop)
        return ControlMetrics{};
    // Every field gets a desktop value here; one left out would keep its base default. Buttons
    // shrink from 42 to 40 while segments grow from 36 to 38.
    ControlMetrics m;
    m.buttonMinHeight = 40;
    m.segmentedMinHeight = 38;
    m.segmentedHorizontalPadding = 10;
    m.segmentedVerticalPadding = 6;
    m.chipHorizontalPadding = 10;
    m.chipVerticalPadding = 4;
    m.inputVerticalPadding = 8;
    return m;
}

StateColors chipColors(const ColorScheme& scheme, bool enabled, bool selected)
{
    if (!enabled)
        return {withOpacity(scheme.onSurface, 0.06), withOpacity(scheme.onSurface, 0.38),
                withOpacity(scheme.onSurface, 0.38)};
    if (selected)
        return {softButtonFillOf(scheme), scheme.onSecondaryContainer, scheme.onPrimaryContainer};
    return {nestedSurfaceColorOf(scheme), scheme.onSurfaceVariant, scheme.onSurfaceVariant};
}

StateColors segmentColors(const ColorScheme& scheme, bool enabled, bool selected)
{
    if (!enabled)
        return {withOpacity(scheme.onSurface, 0.05), withOpacity(scheme.onSurface, 0.38),
                withOpacity(scheme.onSurface, 0.38)};
    // Unlike a selected chip, the text takes onPrimaryContainer, and the icon switches to primary
    // on a light scheme.
    if (selected)
        return {softButtonFillOf(scheme), scheme.onPrimaryContainer,
                scheme.dark ? scheme.onPrimaryContainer : scheme.primary};
    return {nestedSurfaceColorOf(scheme), scheme.onSurfaceVariant, scheme.onSurfaceVariant};
}

namespace {

QVariantMap styleMap(const StateColors& c)
{
    return {{QStringLiteral("background"), c.background},
            {QStringLiteral("foreground"), c.foreground},
            {QStringLiteral("icon"), c.icon}};
}

} // namespace

// The scope is still being constructed when it passes itself in, so it is not touched here. The
// default dark flag of m_scheme decides the first scheme.
Theme::Theme(UiScope&, QObject* parent) : QObject(parent), m_seed(0x13, 0x8E, 0xAA) { rebuild(); }

Theme* Theme::create(QQmlEngine* engine, QJSEngine*)
{
    UiScope* scope = UiScope::ofEngine(engine);
    if (!scope)
        return nullptr;
    // The theme is a member of the scope; without CppOwnership the engine could delete it as its
    // own singleton.
    QQmlEngine::setObjectOwnership(scope->theme(), QQmlEngine::CppOwnership);
    return scope->theme();
}

void Theme::setDark(bool dark)
{
    if (dark == m_scheme.dark)
        return;
    // rebuild() would reuse the old flag from m_scheme, so the new one is passed directly.
    m_scheme = ColorScheme::fromSeed(m_seed, dark);
    emit changed();
}

void Theme::setSeed(const QColor& seed)
{
    // rgb() leaves out alpha, so a seed differing only in opacity changes nothing.
    if (!seed.isValid() || seed.rgb() == m_seed.rgb())
        return;
    m_seed = QColor(seed.rgb());
    rebuild();
    emit changed();
}

void Theme::rebuild() { m_scheme = ColorScheme::fromSeed(m_seed, m_scheme.dark); }

void Theme::setDesktop(bool desktop)
{
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    m_metrics = controlMetrics(desktop);
    emit changed();
}

QVariantMap Theme::chipStyle(bool enabled, bool selected) const
{
    return styleMap(chipColors(m_scheme, enabled, selected));
}

QVariantMap Theme::segmentStyle(bool enabled, bool selected) const
{
    return styleMap(segmentColors(m_scheme, enabled, selected));
}

QStringList Theme::fontFamilies() const
{
    if (!m_desktop)
        return {}; // the platform's default family
    QStringList families = cjkFontFallback();
    // Index 6 of seven entries, just ahead of the closing sans-serif. The insertion goes into a
    // copy, leaving the shared static list alone.
    families.insert(families.size() - 1, QStringLiteral("WenQuanYi Micro Hei"));
    return families;
}

QFont Theme::font() const
{
    QFont f;
    if (const QStringList families = fontFamilies(); !families.isEmpty())
        f.setFamilies(families);
    f.setPixelSize(14);
    return f;
}

QColor Theme::mix(const QColor& a, const QColor& b, double t) const { return mixColors(a, b, t); }

QColor Theme::alpha(const QColor& c, double opacity) const { return withOpacity(c, opacity); }

} // namespace zm::ui
