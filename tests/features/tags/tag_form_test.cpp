// The tag form's rules and state: the title of each use (and while the group
// box is ticked), which swatch a stored colour selects, "默认", the check
// mark's shade, and the values a submit hands back (nothing validated).
#include "features/tags/tag_form.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::tags;
namespace {

TEST(TagFormTest, TheTitleFollowsTheUseAndTheGroupBox)
{
    // A configured title wins over everything else: the last row has the group box ticked and
    // still shows "编辑标签“出差”". Without one, a parent id gives the sub-tag title, and only a form
    // with neither follows the box.
    struct Case {
        QString configured;
        QString parent;
        bool asGroup;
        QString title;
    };
    const std::vector<Case> cases{
        {QString(), QString(), false, QStringLiteral("新建标签")},
        {QString(), QString(), true, QStringLiteral("新建标签组")},
        {QString(), QStringLiteral("g1"), false, QStringLiteral("新建二级标签")},
        {QStringLiteral("编辑标签“出差”"), QString(), true, QStringLiteral("编辑标签“出差”")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagFormTitle(c.configured, c.parent, c.asGroup), c.title) << c.title.toStdString();

    // Ticking the box retitles the top-level form; without the option it cannot be ticked.
    TagFormState form;
    // The option has to be set before the box is ticked. The second form, `sub`, never gets it, so
    // its setAsGroup(true) has no effect and the result stays a plain tag.
    form.setGroupOption(true);
    form.setAsGroup(true);
    EXPECT_EQ(form.title(), QStringLiteral("新建标签组"));
    EXPECT_TRUE(form.resultFor(QStringLiteral("项目")).isGroup);
    form.setAsGroup(false);
    EXPECT_EQ(form.title(), QStringLiteral("新建标签"));
    TagFormState sub;
    sub.setParentTagId(QStringLiteral("g1"));
    sub.setAsGroup(true);
    EXPECT_FALSE(sub.resultFor(QStringLiteral("装修")).isGroup);
}

TEST(TagFormTest, AStoredColourSelectsItsSwatchTrimmedAndUpperCased)
{
    // `stored` goes in as the initial colour and `savedBack` is what a submit returns.
    // Upper-casing serves the swatch match only: " #43a047 " selects swatch 3 but comes back as
    // "#43a047", trimmed and still lower case. "#123456" matches no swatch, yet it is kept and is
    // not the default.
    struct Case {
        QString stored;
        int selectedIndex; // -1: none
        bool defaultSelected;
        bool hasColor;
        QString savedBack;
    };
    const std::vector<Case> cases{
        {QStringLiteral(" #43a047 "), 3, false, true, QStringLiteral("#43a047")},
        {QStringLiteral("#E53935"), 0, false, true, QStringLiteral("#E53935")},
        {QStringLiteral("#123456"), -1, false, true, QStringLiteral("#123456")},
        {QStringLiteral("   "), -1, true, false, QString()},
        {QString(), -1, true, false, QString()},
    };
    for (const Case& c : cases) {
        TagFormState form;
        form.setInitialColor(c.stored);
        const QList<TagSwatch> swatches = form.swatches();
        // The loop checks every swatch, so a selectedIndex of -1 equals no `i` and demands that
        // none is selected.
        ASSERT_EQ(swatches.size(), 10);
        for (int i = 0; i < swatches.size(); ++i)
            EXPECT_EQ(swatches[i].selected, i == c.selectedIndex) << c.stored.toStdString() << " " << i;
        EXPECT_EQ(form.defaultSelected(), c.defaultSelected) << c.stored.toStdString();
        const TagFormResult result = form.resultFor(QStringLiteral("x"));
        EXPECT_EQ(result.hasColor, c.hasColor) << c.stored.toStdString();
        EXPECT_EQ(result.color, c.savedBack) << c.stored.toStdString();
    }
}

TEST(TagFormTest, PicksAndDefaultAndBlankNamesGoBackUnchecked)
{
    TagFormState form;
    form.setInitialColor(QStringLiteral("#123456"));
    // The pick replaces the off-palette "#123456", which had no swatch to unselect.
    form.pickColor(QStringLiteral("#43A047"));
    EXPECT_TRUE(form.swatches()[3].selected);
    EXPECT_EQ(form.resultFor(QStringLiteral(" 装修 ")),
              (TagFormResult{QStringLiteral("装修"), false, true, QStringLiteral("#43A047")}));
    form.clearColor();
    EXPECT_TRUE(form.defaultSelected());
    // A blank name comes back as an empty string instead of being refused; refusing it is left to
    // whoever receives the result.
    EXPECT_EQ(form.resultFor(QStringLiteral("   ")), (TagFormResult{QString(), false, false, QString()}));
    EXPECT_EQ(tagPalette().size(), 10);
    // The check mark is dark on the light yellow and not on the deep indigo.
    EXPECT_TRUE(darkCheckOn(QStringLiteral("#F9A825")));
    EXPECT_FALSE(darkCheckOn(QStringLiteral("#3949AB")));
}

} // namespace
} // namespace zm::test
