/*
 * Turns an icon name into a resource path by splitting off its style suffix and testing whether
 * the matching SVG is compiled into the Qt resources. The functions keep no state.
 */
#include "ui/icons/material_icons.h"

#include <QFile>

namespace zm::icons {

namespace {

// The probe uses the ":/" resource prefix, but the returned path leaves it out.
QString existing(const QString& style, const QString& base)
{
    const QString path = QStringLiteral("assets/material/") + style + u'/' + base + QStringLiteral(".svg");
    return QFile::exists(QStringLiteral(":/") + path) ? path : QString();
}

// Names the screens use whose glyph the package ships under another name.
QString packageBaseName(const QString& base)
{
    if (base == QLatin1String("now_widgets"))
        return QStringLiteral("widgets");
    return base;
}

} // namespace

QString materialIconAssetPath(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    static const std::pair<const char*, const char*> suffixes[] = {
        {"_rounded", "round"}, {"_outlined", "outlined"}, {"_sharp", "sharp"}};
    for (const auto& [suffix, style] : suffixes) {
        // A matching suffix decides the result at once: "tune_rounded" tests only round/tune.svg
        // and gives an empty path when that is absent, with no fallback to filled.
        if (n.endsWith(QLatin1String(suffix)))
            return existing(QLatin1String(style), packageBaseName(n.chopped(int(qstrlen(suffix)))));
    }
    if (QString filled = existing(QStringLiteral("filled"), n); !filled.isEmpty())
        return filled;
    if (n.endsWith(QLatin1String("_outline")))
        return existing(QStringLiteral("outlined"), n.chopped(8));
    return {};
}

} // namespace zm::icons
