// The workspace page table: every line names a module route of the hub, once,
// and a page the features module holds; routes outside the table have no
// page.
#include "features/me/me_routes.h"
#include "features/me/workspace_pages.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace zm::me {
namespace {

TEST(WorkspacePages, EveryLineIsAHubModuleWithAPageResource)
{
    ASSERT_FALSE(workspacePages().isEmpty());
    QSet<QString> seen;
    for (const WorkspacePage& p : workspacePages()) {
        const std::string route = p.route.toStdString();
        EXPECT_FALSE(seen.contains(p.route)) << route << " twice";
        seen.insert(p.route);
        // The route is what the hub normalises it to, so the workspace meets it.
        const std::optional<ModuleTarget> target = resolveModuleTarget(p.route, false);
        ASSERT_TRUE(target) << route;
        EXPECT_EQ(target->route, p.route) << route;
        EXPECT_FALSE(moduleTitle(p.route).isEmpty()) << route;
        const QUrl url = workspacePageUrl(p.route);
        EXPECT_EQ(url.scheme(), QStringLiteral("qrc")) << route;
        EXPECT_TRUE(QFile::exists(QStringLiteral(":") + url.path())) << url.toString().toStdString();
    }
}

TEST(WorkspacePages, RoutesOutsideTheTableHaveNoPage)
{
    EXPECT_EQ(workspacePageUrl(QStringLiteral("/records/batch")),
              QUrl(QStringLiteral("qrc:/Zorvelmoor/Features/BatchEditPage.qml")));
    EXPECT_TRUE(workspacePageUrl(QStringLiteral("/automation/mcp")).isEmpty());
    EXPECT_TRUE(workspacePageUrl(QString()).isEmpty());
    EXPECT_TRUE(workspacePageUrl(QStringLiteral("/records/batch?bookId=2")).isEmpty());
}

} // namespace
} // namespace zm::me
