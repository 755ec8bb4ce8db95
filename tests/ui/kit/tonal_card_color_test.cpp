// The tonal card colour: the low container surface in a dark theme, 55 % of
// the way from it to the container surface in a light one, each missing role
// replaced by the surface colour; and the same colour on the Theme object
// for both themes of a seed.
#include "ui/kit/color_scheme.h"
#include "ui/kit/theme.h"
#include "ui/kit/tonal_palette.h"
#include "ui/kit/ui_scope.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zm::ui {
namespace {

// Channels within one step of each other (the mix works in floating point).
::testing::AssertionResult sameRgb(const QColor& actual, const QColor& expected)
{
    const QColor a = actual.toRgb();
    const QColor e = expected.toRgb();
    if (std::abs(a.red() - e.red()) <= 1 && std::abs(a.green() - e.green()) <= 1 && std::abs(a.blue() - e.blue()) <= 1
        && a.alpha() == e.alpha())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.name(QColor::HexArgb).toStdString() << " instead of "
                                         << e.name(QColor::HexArgb).toStdString();
}

TEST(TonalCardColor, BothThemesWithAndWithoutTheContainerRoles)
{
    const QColor surface(20, 40, 60);
    const QColor low(200, 100, 0);
    const QColor container(100, 200, 60);
    struct Case {
        const char* name;
        bool dark;
        QColor low;
        QColor container;
        QColor expected;
    };
    const Case cases[] = {
        {"light", false, low, container, QColor(145, 155, 33)},
        {"light, no low role", false, QColor(), container, QColor(64, 128, 60)},
        {"light, no container role", false, low, QColor(), QColor(101, 67, 33)},
        {"light, neither role", false, QColor(), QColor(), surface},
        {"dark", true, low, container, low},
        {"dark, no container role", true, low, QColor(), low},
        {"dark, no low role", true, QColor(), container, surface},
    };
    for (const Case& c : cases) {
        ColorScheme s;
        s.dark = c.dark;
        s.surface = surface;
        s.surfaceContainerLow = c.low;
        s.surfaceContainer = c.container;
        EXPECT_TRUE(sameRgb(tonalCardColorOf(s), c.expected)) << c.name;
        EXPECT_EQ(cardColorOf(s), tonalCardColorOf(s)) << c.name;
    }
}

TEST(TonalCardColor, ThemePropertyFollowsTheScheme)
{
    UiScope scope;
    Theme& theme = *scope.theme();
    theme.setDark(false);
    EXPECT_TRUE(
        sameRgb(theme.tonalCardColor(), mixColors(theme.surfaceContainerLow(), theme.surfaceContainer(), 0.55)));
    EXPECT_NE(theme.tonalCardColor().rgb(), theme.surfaceContainerLow().rgb());
    theme.setDark(true);
    EXPECT_EQ(theme.tonalCardColor(), theme.surfaceContainerLow());
}

} // namespace
} // namespace zm::ui
