/*
 * Checks which pills toolbarPills puts on the editor toolbar, in what order, and with what label,
 * icon and active state. Each test takes the inputs from baseInputs, where the optional items are
 * switched off, changes some fields and compares the result. Whole lists are compared by key, so
 * order counts there, while single pills are looked up by key. The same inputs object is changed
 * step by step within a test, so a later expectation also depends on the fields set before it.
 */
#include "features/record_editor/screen/toolbar_pills.h"

#include <gtest/gtest.h>

namespace zm::editor {
namespace {

// Takes the actions from allDiyToolbarActions instead of listing them, so an action added there
// enters these tests and may need its key in the expected lists.
QList<entry::DiyToolbarItem> allPills(bool enabled)
{
    QList<entry::DiyToolbarItem> items;
    for (entry::DiyToolbarAction action : entry::allDiyToolbarActions())
        items.append(entry::DiyToolbarItem{action, enabled});
    return items;
}

// A quiet starting state: one currency, with the amount and the account both in CNY, so no value
// calls for an optional pill. Both times are fixed, which keeps the date label independent of the
// day the tests run.
ToolbarPillInputs baseInputs()
{
    ToolbarPillInputs in;
    in.type = 0;
    in.items = allPills(false);
    in.recordTime = QDateTime(QDate(2026, 3, 3), QTime(18, 30));
    in.now = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
    in.currencyCount = 1;
    in.amountCurrency = QStringLiteral("CNY");
    in.accountCurrency = QStringLiteral("CNY");
    in.amountCurrencySymbol = QStringLiteral("¥");
    return in;
}

QStringList keys(const std::vector<ToolbarPill>& pills)
{
    QStringList out;
    for (const ToolbarPill& p : pills)
        out << p.key;
    return out;
}

// The pill with that key, copied out of the list.
std::optional<ToolbarPill> find(const std::vector<ToolbarPill>& pills, const QString& key)
{
    // A copy is needed because callers pass the temporary result of toolbarPills, and a pointer
    // into it would dangle after the call. With a repeated key the first pill wins.
    for (const ToolbarPill& p : pills)
        if (p.key == key)
            return p;
    return std::nullopt;
}

TEST(ToolbarPills, DisabledItemsLeaveAccountAndDate)
{
    ToolbarPillInputs in = baseInputs();
    const auto pills = toolbarPills(in);
    // The parentheses around the braced list keep the macro from splitting it at its commas.
    EXPECT_EQ(keys(pills), (QStringList{QStringLiteral("asset"), QStringLiteral("editor-date-pill")}));
    // No account name is set, so the pill shows a placeholder and is inactive.
    EXPECT_EQ(pills[0].label, QStringLiteral("不选账户"));
    EXPECT_FALSE(pills[0].active);
    EXPECT_EQ(pills[1].label, QStringLiteral("03-03 18:30"));

    in.type = 2; // a transfer: the date pill only, even with every item on
    // Three currencies and a USD amount on a CNY account would show the currency pill for type 0.
    // For type 2 the expected list has no account, currency or exclusion pill, while tags, images,
    // discount and location follow the date.
    in.items = allPills(true);
    in.currencyCount = 3;
    in.amountCurrency = QStringLiteral("USD");
    EXPECT_EQ(keys(toolbarPills(in)),
              (QStringList{QStringLiteral("editor-date-pill"), QStringLiteral("editor-tags-pill"),
                           QStringLiteral("editor-images-pill"), QStringLiteral("editor-discount-pill"),
                           QStringLiteral("record-location-tile")}));
}

TEST(ToolbarPills, FollowTheStoredOrder)
{
    ToolbarPillInputs in = baseInputs();
    in.currencyCount = 2;
    // Account and date lead whatever the stored order is. After them come the enabled items in
    // list order; images, discount and location are off and hold no value, so they are missing.
    // Templates and frequent remarks are on but give no pill.
    in.items = {{entry::DiyToolbarAction::currency, true},       {entry::DiyToolbarAction::excludeExIn, true},
                {entry::DiyToolbarAction::tags, true},           {entry::DiyToolbarAction::images, false},
                {entry::DiyToolbarAction::discount, false},      {entry::DiyToolbarAction::location, false},
                {entry::DiyToolbarAction::excludeBudget, true},  {entry::DiyToolbarAction::templates, true},
                {entry::DiyToolbarAction::frequentRemarks, true}};
    EXPECT_EQ(keys(toolbarPills(in)),
              (QStringList{QStringLiteral("asset"), QStringLiteral("editor-date-pill"),
                           QStringLiteral("editor-currency-pill"), QStringLiteral("editor-exclude-exin-pill"),
                           QStringLiteral("editor-tags-pill"), QStringLiteral("editor-exclude-budget-pill")}));
}

TEST(ToolbarPills, ValuesKeepDisabledPillsAndShapeTheLabels)
{
    // The items are all off here, so each optional pill below appears only because its value is
    // set.
    ToolbarPillInputs in = baseInputs();
    in.accountName = QStringLiteral("现金");
    in.hasTagIds = true;
    in.chosenTagNames = {QStringLiteral("旅行"), QStringLiteral("出差")};
    in.imageCount = 2;
    in.discountText = QStringLiteral(" 3.5 ");
    in.locationLabel = QStringLiteral("人民广场");
    in.excludeBudget = true;
    in.excludeExIn = true;
    in.amountCurrency = QStringLiteral("USD");
    in.amountCurrencySymbol = QStringLiteral("$");
    const auto pills = toolbarPills(in);
    // Account and date, plus seven optional pills: tags, images, discount, location, the two
    // exclusions and currency.
    EXPECT_EQ(pills.size(), 9u);
    EXPECT_EQ(find(pills, QStringLiteral("asset"))->label, QStringLiteral("现金"));
    // The first name and the number of further ones: two tags give "+1".
    EXPECT_EQ(find(pills, QStringLiteral("editor-tags-pill"))->label, QStringLiteral("旅行 +1"));
    EXPECT_EQ(find(pills, QStringLiteral("editor-images-pill"))->label, QStringLiteral("图片(2)"));
    // The typed " 3.5 " is trimmed, parsed and written with two decimals behind the symbol of the
    // amount's currency.
    EXPECT_EQ(find(pills, QStringLiteral("editor-discount-pill"))->label, QStringLiteral("优惠 $3.50"));
    EXPECT_EQ(find(pills, QStringLiteral("record-location-tile"))->label, QStringLiteral("人民广场"));
    EXPECT_EQ(find(pills, QStringLiteral("editor-exclude-budget-pill"))->icon,
              QStringLiteral("do_not_disturb_on_rounded"));
    const std::optional<ToolbarPill> currency = find(pills, QStringLiteral("editor-currency-pill"));
    // Stops the test here if the pill is missing, since the next lines dereference the optional.
    ASSERT_TRUE(currency);
    EXPECT_EQ(currency->label, QStringLiteral("USD"));
    EXPECT_TRUE(currency->active);
    // The date pill is exempt in either state; the others all hold a value and so must be active.
    for (const ToolbarPill& p : pills)
        EXPECT_TRUE(p.active || p.key == QStringLiteral("editor-date-pill")) << p.key.toStdString();

    // A chosen tag that is no longer listed keeps the pill active with "标签".
    in.chosenTagNames.clear();
    // hasTagIds is still true, and that alone keeps the pill once the names are gone.
    EXPECT_EQ(find(toolbarPills(in), QStringLiteral("editor-tags-pill"))->label, QStringLiteral("标签"));
    // A discount that does not parse is shown as typed.
    in.discountText = QStringLiteral("3..5");
    EXPECT_EQ(find(toolbarPills(in), QStringLiteral("editor-discount-pill"))->label, QStringLiteral("优惠 $3..5"));
    // Discounts exist for expense, income and transfer only.
    in.type = 3;
    // The discount text is still set, so the pill disappears because of the type and not for lack
    // of a value.
    EXPECT_FALSE(find(toolbarPills(in), QStringLiteral("editor-discount-pill")));
}

TEST(ToolbarPills, CurrencyPillNeedsChoiceOrAForeignBillCurrency)
{
    ToolbarPillInputs in = baseInputs();
    in.items = allPills(true);
    // Being enabled is not enough: with one currency, and the amount in the account's own, there
    // is nothing to choose.
    EXPECT_FALSE(find(toolbarPills(in), QStringLiteral("editor-currency-pill")));
    in.currencyCount = 2;
    const std::optional<ToolbarPill> shown = find(toolbarPills(in), QStringLiteral("editor-currency-pill"));
    ASSERT_TRUE(shown);
    // A second currency makes the pill visible, but it stays inactive while amount and account are
    // both CNY.
    EXPECT_FALSE(shown->active);
    in.currencyCount = 1;
    in.amountCurrency = QStringLiteral("JPY");
    // JPY against a CNY account shows the pill as active even though only one currency is counted.
    EXPECT_TRUE(find(toolbarPills(in), QStringLiteral("editor-currency-pill"))->active);
}

} // namespace
} // namespace zm::editor
