// Every icon name the screens and the shell use resolves to a shipped
// Material glyph. Runs in the application's test so that the shell's QML
// and the features' QML are both in the resources.
#include "app/shell_state.h"
#include "domain/settings/app_settings.h"
#include "ui/icons/material_icons.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Every icon name a screen writes: suffixed literals anywhere ("x_rounded",
// "x_outlined", "x_sharp") and plain names given to an icon property
// (name, iconName, selectedIconName, icon, selectedIcon, fallbackIcon),
// directly or as either branch of a conditional.
TEST(IconAssets, EveryScreenGlyphIsShipped)
{
    static const QRegularExpression suffixed(QStringLiteral("\"([a-z0-9_]+_(?:rounded|outlined|sharp))\""));
    static const QRegularExpression property(
        QStringLiteral("\\b(?:name|iconName|selectedIconName|icon|selectedIcon|fallbackIcon)\\s*:\\s*([^\\n;]*)"));
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9_]*)\""));
    int files = 0;
    int names = 0;
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        QSet<QString> used;
        for (auto m = suffixed.globalMatch(source); m.hasNext();)
            used.insert(m.next().captured(1));
        for (auto p = property.globalMatch(source); p.hasNext();) {
            const QString value = p.next().captured(1);
            for (auto l = literal.globalMatch(value); l.hasNext();)
                used.insert(l.next().captured(1));
        }
        for (const QString& name : used) {
            ++names;
            EXPECT_FALSE(materialIconAssetPath(name).isEmpty())
                << file.fileName().toStdString() << " names " << name.toStdString() << " which is not shipped";
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_GT(names, 40);
}

// The shell's icon pairs of every pinnable module and of unknown routes.
TEST(IconAssets, EveryShellRouteGlyphIsShipped)
{
    QStringList routes;
    for (const settings::SidebarPinnableItem& item : settings::sidebarPinnableItems())
        routes << item.route;
    routes << QStringLiteral("/somewhere-else");
    for (const QString& route : routes) {
        const auto [icon, selected] = ShellState::iconPairForRoute(route);
        EXPECT_FALSE(materialIconAssetPath(icon).isEmpty()) << route.toStdString() << " " << icon.toStdString();
        EXPECT_FALSE(materialIconAssetPath(selected).isEmpty()) << route.toStdString() << " " << selected.toStdString();
    }
}

} // namespace
} // namespace zm::icons
