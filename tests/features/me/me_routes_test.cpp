/*
 * Checks how a route text becomes a module target and then a location again, which hub sections
 * remain once pins are taken out, and what a section query makes the notifier do. The route
 * functions work on plain values, so their tests pass pins and sections in by hand. The notifier
 * tests apply a section, read the returned action and location, and then read the target the
 * notifier holds. An empty action or location means there is nowhere to navigate, which is not the
 * same as nothing having changed.
 */
#include "features/me/me_notifier.h"
#include "features/me/me_routes.h"

#include <gtest/gtest.h>

namespace zm::me {
namespace {

// Query values are normalised along with the path. A tab past the end comes out as the last one
// here, 7 as 2 for /import/csv and 9 as 1 for /templates, and a category id that is not a number
// is dropped.
TEST(MeRoutes, ResolvesAliasesTabsAndIds)
{
    struct Case {
        const char* text;
        const char* location; // moduleTargetLocation of the result; "" for none
    } cases[] = {
        {"/export/csv", "/import/csv?tab=1"},
        {"/import/batches", "/import/csv?tab=2"},
        {"/import/csv?tab=7", "/import/csv?tab=2"},
        {"templates?tab=9&categoryId=12", "/templates?tab=1&categoryId=12"},
        {"/remarks?categoryId=x", "/templates?tab=1"},
        {"/deposits?assetId=4", "/savings?tab=1&assetId=4"},
        {"/wishes", "/notes?tab=1"},
        {"/automation/ocr", "/automation/auto-bill?tab=smart"},
        {"/automation/auto-bill?tab=drafts&draftId=3&captureId=c%201",
         "/automation/auto-bill?tab=drafts&draftId=3&captureId=c%201"},
        {"/automation/mcp", "/automation/url-scheme?tab=1"},
        {"/automation/widgets", "/automation/url-scheme"},
        {"/automation/url-scheme?tab=2", "/automation/url-scheme?tab=1"},
        {"/settings", "/settings/diy-toolbar"},
        {"  /books?tab=3 ", "/books"},
        {"/records/batch", "/records/batch"},
        {"/nowhere", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        const auto t = resolveModuleTarget(QString::fromUtf8(c.text), false);
        // A text without a target gives a null QString, which Qt compares equal to an empty one,
        // so the "" rows match it.
        EXPECT_EQ(t ? moduleTargetLocation(*t) : QString(), QString::fromUtf8(c.location)) << c.text;
    }
    EXPECT_EQ(resolveModuleTarget(QStringLiteral("/automation/widgets"), true)->integrationTab, 2);
}

TEST(MeRoutes, PinsLeaveEntriesOutAndTheShownTargetFallsBack)
{
    EXPECT_EQ(allMeSections(0).size(), 5);
    // The pinned routes leave their sections, and a section emptied that way goes too, so five
    // become four. The 3 passed first comes back as the badge checked below.
    const auto pinned = visibleMeSections(3,
                                          {QStringLiteral("/budget"), QStringLiteral("/backup"),
                                           QStringLiteral("/import/csv"), QStringLiteral("/settings/data-health")});
    ASSERT_EQ(pinned.size(), 4); // "数据与备份" is gone
    EXPECT_EQ(pinned.at(1).entries.first().route, QStringLiteral("/reimburse"));
    EXPECT_EQ(pinned.last().entries.first().badge, 3);

    ModuleTarget budget;
    budget.route = QStringLiteral("/budget");
    // A target missing from the sections falls back to /books, or to /about when there are no
    // sections. The app lock is kept even though no section lists it.
    EXPECT_EQ(shownHubTarget(budget, pinned).route, QStringLiteral("/books"));
    EXPECT_EQ(shownHubTarget(budget, {}).route, QStringLiteral("/about"));
    ModuleTarget lock;
    lock.route = QStringLiteral("/security/app-lock");
    EXPECT_EQ(shownHubTarget(lock, {}).route, QStringLiteral("/security/app-lock"));
}

TEST(MeRoutes, WorkspaceFallsBackToPinsThenBudget)
{
    const QStringList pins{QStringLiteral("/debts"), QStringLiteral("/budget")};
    EXPECT_EQ(workspaceTarget(QStringLiteral("/export/csv"), pins, false).importTab, 1);
    // An unknown route goes to /budget although /debts is the first pin; the empty text below is
    // what takes the first pin.
    EXPECT_EQ(workspaceTarget(QStringLiteral("/nowhere"), pins, false).route, QStringLiteral("/budget"));
    EXPECT_EQ(workspaceTarget(QString(), pins, false).route, QStringLiteral("/debts"));
    EXPECT_EQ(workspaceTarget(QString(), {}, false).route, QStringLiteral("/budget"));
}

TEST(MeNotifier, SectionQueryPushesTheNormalisedTarget)
{
    MeNotifier vm;
    // Narrow window: a section opens the module as its own page, once, with
    // its normalised query rather than the raw text.
    SectionStep step = vm.applySection(QStringLiteral("templates?tab=9&categoryId=12"), QStringLiteral("/me"), false);
    EXPECT_EQ(step.action, QStringLiteral("push"));
    EXPECT_EQ(step.location, QStringLiteral("/templates?tab=1&categoryId=12"));
    EXPECT_EQ(vm.currentTarget().route, QStringLiteral("/templates"));
    step = vm.applySection(QStringLiteral("templates?tab=9&categoryId=12"), QStringLiteral("/me"), false);
    EXPECT_EQ(step.action, QString());

    // Side navigation with the route pinned: the workspace branch opens it.
    MeNotifier side;
    side.setSideNavigation(true);
    step = side.applySection(QStringLiteral("/budget"), QStringLiteral("/me"), false);
    EXPECT_EQ(step.action, QStringLiteral("workspace"));
    // The slash of the target is percent-encoded, so the whole route is one query value.
    EXPECT_EQ(step.location, QStringLiteral("/workspace?target=%2Fbudget"));

    // Expanded: the section only changes the shown module.
    MeNotifier wide;
    step = wide.applySection(QStringLiteral("/export/csv"), QStringLiteral("/me"), true);
    EXPECT_EQ(step.action, QString());
    EXPECT_EQ(wide.shownTarget().importTab, 1);
}

TEST(MeNotifier, SelectionFollowsIntoTheSectionOnlyWhenOnePresent)
{
    MeNotifier vm;
    EXPECT_EQ(vm.select(QStringLiteral("/tags"), QVariant()), QString());
    EXPECT_EQ(vm.currentTarget().route, QStringLiteral("/tags"));
    // A location comes back when a section is present and differs from the selection. Without a
    // section just the target changes, and a repeated or unknown route gives an empty text.
    EXPECT_EQ(vm.select(QStringLiteral("/debts"), QStringLiteral("/books")), QStringLiteral("/me?section=%2Fdebts"));
    EXPECT_EQ(vm.select(QStringLiteral("/debts"), QStringLiteral("/debts")), QString());
    EXPECT_EQ(vm.select(QStringLiteral("/nowhere"), QStringLiteral("/books")), QString());
}

} // namespace
} // namespace zm::me
