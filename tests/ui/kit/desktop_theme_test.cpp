// The desktop theme: control sizes beside the base theme's, the Chinese
// font list only in desktop styling, tooltip text against the scheme, and
// the chip and segment colours by state.
#include "ui/kit/theme.h"
#include "ui/kit/tonal_palette.h"
#include "ui/kit/ui_scope.h"

#include <gtest/gtest.h>

namespace zm::ui {
namespace {

TEST(DesktopTheme, ControlSizesForDesktopAndTouch)
{
    // The flag picks desktop sizes when true and touch sizes when false. Touch is not simply the
    // larger set: its button is taller (42 against 40), but its segmented control is lower (36
    // against 38).
    const ControlMetrics d = controlMetrics(true);
    const ControlMetrics t = controlMetrics(false);
    EXPECT_EQ(d.buttonMinHeight, 40);
    EXPECT_EQ(t.buttonMinHeight, 42);
    EXPECT_EQ(d.segmentedMinHeight, 38);
    EXPECT_EQ(t.segmentedMinHeight, 36);
    EXPECT_EQ(d.segmentedVerticalPadding, 6);
    EXPECT_EQ(t.segmentedVerticalPadding, 0);
    EXPECT_EQ(d.chipHorizontalPadding, 10);
    EXPECT_EQ(d.chipVerticalPadding, 4);
    EXPECT_EQ(t.chipHorizontalPadding, 8);
    EXPECT_EQ(t.chipVerticalPadding, 2);
    EXPECT_EQ(d.inputVerticalPadding, 8);
    EXPECT_EQ(t.inputVerticalPadding, 7);
}

TEST(DesktopTheme, FontsAndTooltipFollowDesktopAndBrightness)
{
    UiScope scope;
    Theme& theme = *scope.theme();
    // A fresh scope has to start in desktop styling. Otherwise the font list would be empty, and
    // calling first() on an empty list is not allowed, so the test stops here instead.
    ASSERT_TRUE(theme.desktop());
    const QStringList families = theme.fontFamilies();
    EXPECT_EQ(families.first(), QStringLiteral("PingFang SC"));
    EXPECT_EQ(families.last(), QStringLiteral("sans-serif"));
    EXPECT_EQ(theme.tooltipText(), QColor(Qt::white));
    // Dark stays on for the rest of the test, which is why the last check builds its scheme with
    // true.
    theme.setDark(true);
    EXPECT_EQ(theme.tooltipText(), QColor(Qt::black));

    theme.setDesktop(false);
    EXPECT_TRUE(theme.fontFamilies().isEmpty()); // the platform's default
    // The touch height from controlMetrics(false), so the theme has to follow the switch without
    // being rebuilt.
    EXPECT_EQ(theme.buttonMinHeight(), 42);
    // Colours do not depend on desktop styling.
    theme.setDesktop(true);
    EXPECT_EQ(theme.primary(), ColorScheme::fromSeed(theme.seed(), true).primary);
}

TEST(DesktopTheme, ChipAndSegmentColoursByState)
{
    // In the calls below the flags after the scheme are enabled, then selected.
    const ColorScheme light = ColorScheme::fromSeed(QColor(0x13, 0x8E, 0xAA), false);
    const ColorScheme dark = ColorScheme::fromSeed(QColor(0x13, 0x8E, 0xAA), true);

    // Disabled wins over selected.
    EXPECT_EQ(chipColors(light, false, true).background, withOpacity(light.onSurface, 0.06));
    EXPECT_EQ(chipColors(light, true, true).background, softButtonFillOf(light));
    EXPECT_EQ(chipColors(light, true, false).background, nestedSurfaceColorOf(light));
    EXPECT_EQ(chipColors(light, true, true).foreground, light.onSecondaryContainer);
    EXPECT_EQ(chipColors(light, true, false).foreground, light.onSurfaceVariant);

    // A disabled segment is fainter than a disabled chip: 5% of onSurface here against 6% there.
    EXPECT_EQ(segmentColors(light, false, false).background, withOpacity(light.onSurface, 0.05));
    EXPECT_EQ(segmentColors(light, true, true).foreground, light.onPrimaryContainer);
    // The selected icon is the one colour here whose role changes with brightness: primary in the
    // light scheme, onPrimaryContainer in the dark one.
    EXPECT_EQ(segmentColors(light, true, true).icon, light.primary);
    EXPECT_EQ(segmentColors(dark, true, true).icon, dark.onPrimaryContainer);
    EXPECT_EQ(segmentColors(dark, true, false).background, nestedSurfaceColorOf(dark));
}

} // namespace
} // namespace zm::ui
