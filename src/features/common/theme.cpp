/*
 * Holds one colour scheme computed from the seed and the dark flag. The dark flag lives only
 * inside that scheme, so every recomputation has to pass it on. Both setters recompute before they
 * emit changed, so bindings woken by the signal read the new colours.
 */
#include "features/common/theme.h"

#include "features/common/tonal_palette.h"
#include "features/common/ui_scope.h"

#include <QQmlEngine>

namespace zm::ui {

const QStringList& cjkFontFallback()
{
    static const QStringList list{
        QStringLiteral("PingFang SC"),      QStringLiteral("Hiragino Sans GB"),
        QStringLiteral("Microsoft YaHei"),  QStringLiteral("Microsoft YaHei UI"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
        QStringLiteral("sans-serif")};
    return list;
}

Theme::Theme(UiScope&, QObject* parent)
    : QObject(parent), m_seed(0x13, 0x8E, 0xAA)
{
    rebuild();
}

Theme* Theme::create(QQmlEngine* engine, QJSEngine*)
{
    UiScope* scope = UiScope::ofEngine(engine);
    if (!scope)
        return nullptr;
    // The engine would otherwise take ownership of the object returned here and delete a theme
    // that belongs to the scope.
    QQmlEngine::setObjectOwnership(scope->theme(), QQmlEngine::CppOwnership);
    return scope->theme();
}

void Theme::setDark(bool dark)
{
    if (dark == m_scheme.dark)
        return;
    m_scheme = ColorScheme::fromSeed(m_seed, dark);
    emit changed();
}

void Theme::setSeed(const QColor& seed)
{
    if (!seed.isValid() || seed.rgb() == m_seed.rgb())
        return;
    // Built from rgb(), so alpha is dropped, and a seed differing only in alpha counts as
    // unchanged above.
    m_seed = QColor(seed.rgb());
    rebuild();
    emit changed();
}

void Theme::rebuild()
{
    m_scheme = ColorScheme::fromSeed(m_seed, m_scheme.dark);
}

QStringList Theme::fontFamilies() const
{
    QStringList families = cjkFontFallback();
    // Inserts before the last entry: of seven names, sans-serif moves from index 6 to 7.
    families.insert(families.size() - 1, QStringLiteral("WenQuanYi Micro Hei"));
    return families;
}

QFont Theme::font() const
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(14);
    return f;
}

QColor Theme::mix(const QColor& a, const QColor& b, double t) const
{
    return mixColors(a, b, t);
}

QColor Theme::alpha(const QColor& c, double opacity) const
{
    return withOpacity(c, opacity);
}

} // namespace zm::ui
