/*
 * Pins the layout and wording rules behind the kit's controls, mostly as plain calls with exact
 * results. Window size, platform and an optional desktop flag decide the size class, navigation
 * and dialogs; a seed colour and a brightness give a whole colour scheme. The remaining tests
 * cover option search, summaries, picker and field sizes, account lines, app bar actions and the
 * category tree. Many inputs sit on a limit or one step to either side, so moving a threshold
 * shows up here.
 */
#include "ui/kit/adaptive.h"
#include "ui/kit/color_scheme.h"
#include "ui/kit/kit_rules.h"
#include "ui/kit/tonal_palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zm::ui {
namespace {

// Defaults to Android with no scope flag, so a test that passes only a size asks about a phone or
// tablet.
DesktopAdaptive window(double w, double h, TargetPlatform p = TargetPlatform::Android,
                       std::optional<bool> scope = std::nullopt)
{
    return DesktopAdaptive{scope, p, w, h};
}

// Each limit belongs to the larger class: 719 is compact and 720 medium, 1079 is medium and 1080
// expanded.
TEST(DesktopAdaptive, SizeClassBoundaries)
{
    EXPECT_EQ(window(719, 900).sizeClass(), DesktopWindowSizeClass::compact);
    EXPECT_EQ(window(720, 900).sizeClass(), DesktopWindowSizeClass::medium);
    EXPECT_EQ(window(1079, 900).sizeClass(), DesktopWindowSizeClass::medium);
    EXPECT_EQ(window(1080, 900).sizeClass(), DesktopWindowSizeClass::expanded);
    // Every comparison with NaN is false, so an unknown width has to end in the smallest class and
    // not slip through to expanded.
    EXPECT_EQ(window(std::numeric_limits<double>::quiet_NaN(), 900).sizeClass(), DesktopWindowSizeClass::compact);
    EXPECT_EQ(sizeClassText(DesktopWindowSizeClass::medium), QStringLiteral("DesktopWindowSizeClass.medium"));
}

TEST(DesktopAdaptive, TabletNeedsAShortestSideAboveSixHundred)
{
    // The shorter side decides and 600 itself is not enough: 600 by 1000 is a phone, 600.5 by 1000
    // a tablet.
    EXPECT_FALSE(window(600, 1000).isTablet());
    EXPECT_TRUE(window(600.5, 1000).isTablet());
    // Being a tablet and having a wide window are separate questions. At 700 this one gets the
    // adaptive workspace but is still compact, so it has neither side navigation nor centred
    // dialogs; at 800 the dialogs are centred.
    const DesktopAdaptive tablet = window(700, 1000);
    EXPECT_TRUE(tablet.isTablet());
    EXPECT_EQ(tablet.sizeClass(), DesktopWindowSizeClass::compact);
    EXPECT_TRUE(tablet.useAdaptiveWorkspace());
    EXPECT_FALSE(tablet.useSideNavigation());
    EXPECT_FALSE(tablet.useCenteredModalDialog());
    EXPECT_TRUE(window(800, 1000).useCenteredModalDialog());
    EXPECT_FALSE(window(400, 800).useCenteredModalDialog()); // phone
}

TEST(DesktopAdaptive, DesktopUsesDialogsAtAnySizeButNeedsWidthForPanes)
{
    // Dialogs and the adaptive workspace hold down to a width of 320, while side navigation starts
    // at 720 and the expanded layouts at 1080. A desktop is never a tablet, even at 1600 wide.
    for (double w : {320.0, 719.0, 720.0, 1080.0, 1600.0}) {
        const DesktopAdaptive d = window(w, 500, TargetPlatform::Linux);
        EXPECT_TRUE(d.isDesktop());
        EXPECT_FALSE(d.isTablet());
        EXPECT_TRUE(d.useCenteredModalDialog());
        EXPECT_TRUE(d.useAdaptiveWorkspace());
        EXPECT_EQ(d.useSideNavigation(), w >= 720);
        EXPECT_EQ(d.isExpandedWorkspace(), w >= 1080);
        EXPECT_EQ(d.isExpandedDesktop(), w >= 1080);
    }
}

TEST(DesktopAdaptive, ScopeFlagWinsButPlatformQuestionsFollowThePlatform)
{
    // The flag set to false overrules isDesktop(), yet the modifier labels still come from the
    // platform: a Mac keyboard has the same keys in either layout.
    const DesktopAdaptive mac = window(1200, 800, TargetPlatform::MacOS, false);
    EXPECT_FALSE(mac.isDesktop());
    EXPECT_TRUE(mac.isMacOS());
    EXPECT_EQ(mac.primaryModifierLabel(), QStringLiteral("⌘"));
    EXPECT_EQ(mac.altModifierLabel(), QStringLiteral("⌥"));
    EXPECT_TRUE(window(300, 500, TargetPlatform::Android, true).isDesktop());
    // Without a scope the platform rule decides.
    EXPECT_TRUE(window(300, 500, TargetPlatform::Windows).isDesktop());
    EXPECT_FALSE(window(300, 500, TargetPlatform::IOS).isDesktop());
    EXPECT_EQ(window(300, 500, TargetPlatform::Linux).primaryModifierLabel(), QStringLiteral("Ctrl"));
}

TEST(DesktopAdaptive, HomeWidgetsOnlyOnAndroidAndOhosPhones)
{
    for (TargetPlatform p : {TargetPlatform::Linux, TargetPlatform::Windows, TargetPlatform::MacOS})
        EXPECT_FALSE(window(400, 800, p).supportsMobileHomeWidgets());
    EXPECT_FALSE(window(400, 800, TargetPlatform::IOS).supportsMobileHomeWidgets());
    EXPECT_TRUE(window(400, 800, TargetPlatform::Android).supportsMobileHomeWidgets());
    EXPECT_TRUE(window(400, 800, TargetPlatform::Ohos).supportsMobileHomeWidgets());
    // Forcing desktop styling takes the home widgets away, even on a platform that has them.
    EXPECT_FALSE(window(400, 800, TargetPlatform::Android, true).supportsMobileHomeWidgets());
    EXPECT_TRUE(window(400, 800, TargetPlatform::Ohos).isOhos());
    EXPECT_EQ(platformFromName(QStringLiteral("ohos")), TargetPlatform::Ohos);
}

TEST(ColorScheme, TonesKeepTheirLightnessAndTheSeedHue)
{
    const QColor seed(0x13, 0x8E, 0xAA);
    const Lch seedLch = lchOf(seed);
    for (bool dark : {false, true}) {
        const ColorScheme s = ColorScheme::fromSeed(seed, dark);
        // Each role has a fixed lightness per brightness, and text roles sit far from their
        // background: onSurface is 10 on a surface of 98 in light, and 90 on 6 in dark. That
        // distance keeps text readable whatever the seed.
        const std::pair<QColor, double> tones[] = {
            {s.primary, dark ? 80 : 40}, {s.onPrimary, dark ? 20 : 100}, {s.primaryContainer, dark ? 30 : 90},
            {s.surface, dark ? 6 : 98},  {s.onSurface, dark ? 90 : 10},  {s.surfaceContainerHighest, dark ? 22 : 90},
            {s.error, dark ? 80 : 40}};
        for (const auto& [color, tone] : tones)
            EXPECT_NEAR(lchOf(color).l, tone, 1.0) << color.name().toStdString();
        const Lch primary = lchOf(s.primary);
        // A plain difference is enough here because this seed's hue lies far from the point where
        // the hue circle wraps round.
        EXPECT_NEAR(primary.h, seedLch.h, 3.0);
        // Primary has to stay clearly coloured while the surface stays close to grey, though both
        // come from the same seed.
        EXPECT_GT(primary.c, 20.0);
        EXPECT_LT(lchOf(s.surface).c, 6.0);
    }
    // A saturated seed that is out of gamut at tone 90 still gives a colour.
    const ColorScheme vivid = ColorScheme::fromSeed(QColor(0, 0, 255), false);
    // Only lightness is checked: so light a tone cannot hold the full strength of pure blue, so
    // chroma has to give way while the tone stays at 90.
    EXPECT_NEAR(lchOf(vivid.primaryContainer).l, 90, 1.0);
}

TEST(ColorScheme, SurfaceHelpersFollowTheSchemeBrightness)
{
    const ColorScheme light = ColorScheme::fromSeed(QColor(0x13, 0x8E, 0xAA), false);
    const ColorScheme dark = ColorScheme::fromSeed(QColor(0x13, 0x8E, 0xAA), true);
    EXPECT_EQ(cardColorOf(dark), dark.surfaceContainerLow);
    // The nested surface is see-through, so its look depends on what lies beneath; dark needs more
    // cover, 0.65 against 0.45.
    EXPECT_NEAR(nestedSurfaceColorOf(dark).alphaF(), 0.65, 0.01);
    EXPECT_NEAR(nestedSurfaceColorOf(light).alphaF(), 0.45, 0.01);
    EXPECT_EQ(modalSurfaceOf(light), light.surface);
    EXPECT_EQ(modalSurfaceOf(dark), dark.surfaceContainer);
    const QColor fill = softButtonFillOf(light);
    const QColor expected = mixColors(light.surfaceContainerLowest, light.primaryContainer, 0.55);
    // rgb() reports full opacity whatever the alpha, so only the colour channels are compared.
    EXPECT_EQ(fill.rgb(), expected.rgb());
}

TEST(KitRules, OptionSearchTrimsAndLowerCases)
{
    EXPECT_TRUE(optionMatchesQuery(QStringLiteral("Alipay 余额"), {}, {}, QStringLiteral("  ALI ")));
    // The label does not contain the query; the match comes from the search text, so typing a
    // parent category finds its children.
    EXPECT_TRUE(optionMatchesQuery(QStringLiteral("早餐"), {}, QStringLiteral("餐饮 早餐"), QStringLiteral("餐饮")));
    EXPECT_TRUE(optionMatchesQuery(QStringLiteral("x"), QStringLiteral("Sub"), {}, QStringLiteral("sub")));
    EXPECT_FALSE(optionMatchesQuery(QStringLiteral("早餐"), {}, {}, QStringLiteral("午")));
    // A query of spaces is trimmed to nothing and matches every option.
    EXPECT_TRUE(optionMatchesQuery(QStringLiteral("早餐"), {}, {}, QStringLiteral("   ")));
}

TEST(KitRules, MultiSelectSummary)
{
    const QString ph = QStringLiteral("不选标签");
    // With no names the count decides: 0 gives the placeholder, 2 gives a count text. Up to three
    // names are spelled out; beyond that their number is shown, and it is the number of names (4),
    // not the count passed in (5).
    EXPECT_EQ(multiSelectSummary({}, 0, ph), ph);
    EXPECT_EQ(multiSelectSummary({}, 2, ph), QStringLiteral("已选 2 项"));
    EXPECT_EQ(multiSelectSummary({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 3, ph),
              QStringLiteral("a、b、c"));
    EXPECT_EQ(
        multiSelectSummary({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, 5, ph),
        QStringLiteral("已选 4 项"));
}

TEST(KitRules, PickerGeometry)
{
    // Seven cells of 52 with six gaps of 6 fill the 400. The end cell's 226 equals four cells and
    // three gaps: 4 * 52 + 3 * 6.
    EXPECT_DOUBLE_EQ(monthDayCellWidth(400), 52);
    EXPECT_DOUBLE_EQ(monthDayEndCellWidth(400), 226);
    // The gaps alone need more than 30, so the width stops at 0 and does not go negative.
    EXPECT_DOUBLE_EQ(monthDayCellWidth(30), 0);
    EXPECT_DOUBLE_EQ(yearGridScrollOffset(2000), 0);
    EXPECT_DOUBLE_EQ(yearGridScrollOffset(2030), 459);
    // Years before the start of the grid do not give a negative offset.
    EXPECT_DOUBLE_EQ(yearGridScrollOffset(1990), 0);
    // The share is 35% of the width, or 26% with the flag set: 70 and 52 of 200. The result is
    // kept between 36 and 156, which the widths 50 and 1000 run into.
    EXPECT_DOUBLE_EQ(valueTextWidthLimit(200, false), 70);
    EXPECT_DOUBLE_EQ(valueTextWidthLimit(200, true), 52);
    EXPECT_DOUBLE_EQ(valueTextWidthLimit(1000, false), 156);
    EXPECT_DOUBLE_EQ(valueTextWidthLimit(50, false), 36);
}

TEST(KitRules, FieldShellHeights)
{
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(true, false, false), 54);
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(true, false, true), 56);
    // The last argument shifts the height, but only down to a floor: 56 - 8 gives 48, while 56 -
    // 16 would be 40 and comes out as 44.
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(true, false, false, -8), 46);
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(true, false, true, -8), 48);
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(true, false, true, -16), 44);
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(false, false, true), 40);
    EXPECT_DOUBLE_EQ(fieldShellMinHeight(false, true, false), 36);
    EXPECT_DOUBLE_EQ(fieldShellVerticalPadding(true, true, true), 4);
    EXPECT_DOUBLE_EQ(fieldShellVerticalPadding(false, false, false), 7);
}

TEST(KitRules, AccountLines)
{
    EXPECT_EQ(accountSubtitle(6, QStringLiteral("CNY"), BigInt(-1234), false),
              QStringLiteral("信用账户 · CNY · -12.34"));
    // A missing currency reads as CNY, and a type without a label leaves no empty part or stray
    // separator. The next line shows the code being upper-cased.
    EXPECT_EQ(accountSubtitle(1, QString(), BigInt(500), false), QStringLiteral("CNY · 5.00"));
    EXPECT_EQ(accountSubtitle(1, QStringLiteral("usd"), BigInt(500), true), QStringLiteral("USD · ***"));
    // Matching ids are needed but not enough: -1 against -1 gives no badge, nor does a third
    // argument of 1 or a last one of 4.
    EXPECT_TRUE(showsDefaultBadge(3, 3, 0, 1));
    EXPECT_FALSE(showsDefaultBadge(3, 3, 1, 1));
    EXPECT_FALSE(showsDefaultBadge(3, 3, 0, 4));
    EXPECT_FALSE(showsDefaultBadge(-1, -1, 0, 1));
    // This one wording is replaced; other placeholders pass through unchanged.
    EXPECT_EQ(accountFieldPlaceholder(QStringLiteral("不指定账户")), QStringLiteral("请选择账户"));
    EXPECT_EQ(accountFieldPlaceholder(QStringLiteral("不选账户")), QStringLiteral("不选账户"));
    // The target is the index after the item has been taken out, so moving 0 to 2 puts it last.
    // Index 3 is outside the list and leaves the order as it was.
    EXPECT_EQ(movedIds({1, 2, 3}, 0, 2), (std::vector<qint64>{2, 3, 1}));
    EXPECT_EQ(movedIds({1, 2, 3}, 0, 3), (std::vector<qint64>{1, 2, 3}));
}

TEST(KitRules, ModalAppBarActionsByFormAndActionCount)
{
    using S = AppBarSlot;
    struct Case {
        int actions;
        bool modal;
        std::optional<std::vector<AppBarSlot>> expected;
    };
    // The gap only separates actions from the close button, so close on its own has none. A
    // negative count is treated as no actions.
    const Case cases[] = {
        {0, false, std::nullopt}, // a full page without actions has no action area
        {2, false, std::vector<S>{S::action, S::action}},
        {0, true, std::vector<S>{S::close}},
        {1, true, std::vector<S>{S::action, S::gap, S::close}},
        {3, true, std::vector<S>{S::action, S::action, S::action, S::gap, S::close}},
        {-1, true, std::vector<S>{S::close}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildModalAppBarActions(c.actions, c.modal), c.expected) << c.actions << " " << c.modal;
}

TEST(KitRules, CategoryOptionsInTreeOrder)
{
    // The rows are out of order on purpose: child 11 comes before its parent 10. Parent ids 0 and
    // -1 both mean top level. Rows 20 and 12 are flagged and left out; 21 goes with its parent 20,
    // and 13 is left out because its parent 11 is itself a child. That leaves 10, 11 and 30, with
    // the child right after its parent.
    const std::vector<CategoryRow> rows = {
        {11, QStringLiteral("早餐"), QStringLiteral("breakfast"), 0, 10, QString(), false},
        {10, QStringLiteral("餐饮"), QStringLiteral("food"), 0, -1, QStringLiteral("#FF0000"), false},
        {20, QStringLiteral("交通"), QStringLiteral("car"), 0, 0, QStringLiteral("#00FF00"), true},
        {21, QStringLiteral("地铁"), QStringLiteral("metro"), 0, 20, QString(), false},
        {12, QStringLiteral("午餐"), QStringLiteral("lunch"), 0, 10, QStringLiteral("#0000FF"), true},
        {13, QStringLiteral("夜宵"), QStringLiteral("snack"), 0, 11, QString(), false},
        {30, QStringLiteral("购物"), QStringLiteral("bag"), 0, -1, QString(), false},
    };
    const auto options = buildCategoryOptions(rows);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].label, QStringLiteral("餐饮"));
    // Parent name and own name are joined by a space, so a top-level option starts with one.
    EXPECT_EQ(options[0].searchText, QStringLiteral(" 餐饮"));
    EXPECT_EQ(options[1].label, QStringLiteral("餐饮 · 早餐"));
    EXPECT_EQ(options[1].searchText, QStringLiteral("餐饮 早餐"));
    // The child has no colour of its own and takes its parent's.
    EXPECT_EQ(options[1].color, QStringLiteral("#FF0000"));
    EXPECT_EQ(options[1].parentIconKey, QStringLiteral("food"));
    EXPECT_EQ(options[2].label, QStringLiteral("购物"));
    EXPECT_TRUE(buildCategoryOptions({}).empty());
}

} // namespace
} // namespace zm::ui
