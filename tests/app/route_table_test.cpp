// The application's route table: literal routes before parameterised ones,
// integer path parameters checked, page kinds as the screens need them; the
// workspace embeds every hub module whose page is built.
#include "app/route_table.h"
#include "features/me/me_routes.h"
#include "features/me/workspace_pages.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::fw;

namespace {

// Checks the route table from several sides: its order, the row a location resolves to, the frames
// of its dialogs, and its agreement with the QML pages in the resources and with the hub's
// modules. Sample locations go through matched(), which returns the row in the table itself, or
// null when nothing matches; rules that hold for the whole table are checked by a loop over its
// rows. The tests that skip rows count what they did compare, so that they cannot pass by
// comparing nothing.
const RouteDef* matched(const QString& location)
{
    const RouteMatch m = matchRoute(appRouteTable(), location);
    return m.found() ? &appRouteTable()[m.index] : nullptr;
}

} // namespace

TEST(AppRouteTable, HoldsTheFiveBranchesFirstAndEveryRouteOnce)
{
    const QList<RouteDef>& table = appRouteTable();
    // Adding or removing a route means changing this number. It is an ASSERT because the loop
    // below indexes the first five rows.
    ASSERT_EQ(table.size(), 83);
    // A branch's number is its row in the table, 0 to 4.
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(table[b].kind, PageKind::branch);
        EXPECT_EQ(table[b].branch, b);
    }
    // The comma expression records a pattern only after it was found to be new, so the second of
    // two equal patterns fails and is named.
    QSet<QString> patterns;
    for (const RouteDef& d : table)
        EXPECT_TRUE(!patterns.contains(d.pattern) && (patterns.insert(d.pattern), true)) << d.pattern.toStdString();
}

TEST(AppRouteTable, MatchesLocationsToTheirScreens)
{
    struct Case {
        const char* location;
        const char* pattern; // nullptr: not found
        PageKind kind;
    };
    // The pairs show where matching could go wrong. "/assets/new" must not be taken for an asset
    // with the id "new", and a query plays no part in the match. Asset, debt and category ids are
    // integers, -1 included, so "/debts/x" finds nothing, and neither does "/deposits/3/x/edit"
    // with its non-numeric index. Record and wish ids are text, so "abc" and "w-1" match.
    const Case cases[] = {
        {"/assets/new?type=3", "/assets/new", PageKind::form},
        {"/assets/manage", "/assets/manage", PageKind::wideModal},
        {"/assets/12", "/assets/:id", PageKind::plain},
        {"/assets/12/edit", "/assets/:id/edit", PageKind::form},
        {"/debts/new?subType=99", "/debts/new", PageKind::form},
        {"/debts/x", nullptr, PageKind::notFound},
        {"/stats/category/-1", "/stats/category/:id", PageKind::plain},
        {"/stats/category", "/stats/category", PageKind::plain},
        {"/record/abc", "/record/:id", PageKind::recordDetail},
        {"/record/new?type=1", "/record/new", PageKind::recordEditor},
        {"/record/12/edit", "/record/:id/edit", PageKind::recordEditor},
        {"/deposits/3/0/edit", "/deposits/:assetId/:index/edit", PageKind::form},
        {"/deposits/3/x/edit", nullptr, PageKind::notFound},
        {"/wishes/w-1/edit", "/wishes/:id/edit", PageKind::form},
        {"/import/batches/7", "/import/batches/:id", PageKind::plain},
        {"/me?section=%2Fbackup", "/me", PageKind::branch},
        {"/workspace?target=%2Fbudget", "/workspace", PageKind::branch},
        {"/nowhere", nullptr, PageKind::notFound},
    };
    for (const Case& c : cases) {
        const RouteDef* d = matched(QString::fromUtf8(c.location));
        // Without a pattern there is no row, so the kind listed in such a case is not compared.
        if (!c.pattern) {
            EXPECT_EQ(d, nullptr) << c.location;
            continue;
        }
        ASSERT_NE(d, nullptr) << c.location;
        EXPECT_EQ(d->pattern, QString::fromUtf8(c.pattern)) << c.location;
        EXPECT_EQ(d->kind, c.kind) << c.location;
    }
}

TEST(AppRouteTable, ModalRoutesCarryTheirFrameBounds)
{
    EXPECT_EQ(matched(QStringLiteral("/assets/new"))->maxSize, QSize(560, 700));
    EXPECT_EQ(matched(QStringLiteral("/assets/manage"))->maxSize, QSize(860, 740));
    EXPECT_EQ(matched(QStringLiteral("/record/1"))->maxSize, QSize(560, 740));
    // A record's detail is a modal on an expanded desktop only, while search is a page everywhere.
    EXPECT_EQ(matched(QStringLiteral("/record/1"))->modalRule(), ModalRule::expandedDesktop);
    EXPECT_EQ(matched(QStringLiteral("/search"))->modalRule(), ModalRule::never);

    // Opened as a dialog over another screen: the frame and whether a click
    // on the barrier closes it (details do, editors and lists do not).
    struct Case {
        const char* location;
        QSize size;
        bool dismissible;
    };
    // The flag belongs to the single row and cannot be read off the path: "/debts/3" closes on a
    // barrier click and "/assets/3" does not, "/stats/tags" does and "/tags" does not.
    const Case cases[] = {
        {"/record/r1", {560, 740}, true},
        {"/record/new?asset=3", {600, 760}, false},
        {"/assets/3", {680, 740}, false},
        {"/assets/3/edit", {560, 700}, false},
        {"/debts", {860, 740}, false},
        {"/debts/3", {680, 760}, true},
        {"/debts/new", {560, 700}, false},
        {"/installments/3", {720, 780}, true},
        {"/installments/3/edit", {600, 760}, false},
        {"/savings/3/edit", {560, 720}, false},
        {"/deposits", {860, 740}, false},
        {"/periodic/3/history", {680, 760}, true},
        {"/periodic/new", {560, 700}, false},
        {"/stats/category/3", {860, 720}, true},
        {"/stats/tag/t1", {860, 720}, true},
        {"/stats/trend?assetId=3", {860, 740}, false},
        {"/budget/drilldown", {680, 720}, true},
        {"/stats/tags", {860, 720}, true},
        {"/tags", {780, 700}, false},
        {"/savings/new", {560, 720}, false},
        {"/deposits/new?assetId=3", {560, 700}, false},
        {"/deposits/3/0/edit", {560, 700}, false},
        {"/templates", {820, 720}, false},
        {"/categories", {820, 720}, false},
        {"/settings/diy-toolbar", {760, 700}, false},
    };
    for (const Case& c : cases) {
        const RouteDef* d = matched(QString::fromUtf8(c.location));
        // Stops the test before the null row would be dereferenced below.
        ASSERT_NE(d, nullptr) << c.location;
        EXPECT_EQ(d->maxSize, c.size) << c.location;
        EXPECT_EQ(d->barrierDismissible, c.dismissible) << c.location;
    }
}

TEST(AppRouteTable, EveryScreenWithABuiltPageOpensItNotThePlaceholder)
{
    const QString placeholder = QStringLiteral("qrc:/Zorvelmoor/PlaceholderPage.qml");
    for (const RouteDef& d : appRouteTable()) {
        // QFile reads resources under ":/", while the table holds "qrc:/" URLs; the path here is
        // built from the screen's name.
        const QString built = QStringLiteral(":/Zorvelmoor/Features/") + d.screen + QStringLiteral(".qml");
        // Checked both ways: a row on the placeholder fails as soon as its screen's page is among
        // the resources, and a row with a page of its own fails when that file is missing.
        if (d.page == placeholder)
            EXPECT_FALSE(QFile::exists(built))
                << d.pattern.toStdString() << " shows the placeholder over " << d.screen.toStdString();
        else
            EXPECT_TRUE(QFile::exists(QLatin1Char(':') + QUrl(d.page).path())) << d.pattern.toStdString();
    }
    EXPECT_EQ(matched(QStringLiteral("/settings"))->page,
              QStringLiteral("qrc:/Zorvelmoor/Features/DiyToolbarSettingsPage.qml"));
}

// A module of the hub opens its built page in the workspace too (the wide
// "更多" page and a pinned module): the workspace table holds the page the
// route table opens, and a module still on the placeholder has no row.
TEST(AppRouteTable, TheWorkspaceEmbedsEveryHubModuleWhosePageIsBuilt)
{
    const QString placeholder = QStringLiteral("qrc:/Zorvelmoor/PlaceholderPage.qml");
    // Counts the modules really compared; were they all on the placeholder, the loop would pass
    // without having checked a page.
    int built = 0;
    for (const zm::me::MeSection& section : me::allMeSections(0)) {
        for (const zm::me::MeMenuEntry& entry : section.entries) {
            const std::string name = entry.route.toStdString();
            // A hub entry's route is resolved first, since the page to show is that of the target
            // and not necessarily of the entry's own route.
            const std::optional<me::ModuleTarget> target = me::resolveModuleTarget(entry.route, false);
            ASSERT_TRUE(target) << name;
            const RouteDef* route = matched(target->route);
            ASSERT_TRUE(route) << name;
            // An empty URL means that the workspace has no row for the module, which is right only
            // while the route table shows the placeholder.
            const QUrl embedded = me::workspacePageUrl(target->route);
            if (route->page == placeholder) {
                EXPECT_TRUE(embedded.isEmpty()) << name << " embeds a page the route table does not open";
                continue;
            }
            ++built;
            EXPECT_EQ(embedded.toString(), route->page) << name << " shows the placeholder in the workspace";
        }
    }
    // The module behind "/settings" is the record-entry preference page.
    const std::optional<me::ModuleTarget> settings = me::resolveModuleTarget(QStringLiteral("/settings"), false);
    ASSERT_TRUE(settings);
    EXPECT_EQ(me::workspacePageUrl(settings->route),
              QUrl(QStringLiteral("qrc:/Zorvelmoor/Features/DiyToolbarSettingsPage.qml")));
    // A lower bound, so that building further pages does not break the test.
    EXPECT_GE(built, 8);
}

// A recognition dialog's route is titled as its page shows itself in its
// header (the frame, the window title and the page name the screen once).
TEST(AppRouteTable, ARecognitionDialogRouteIsTitledAsItsPageShowsItself)
{
    // Takes only titles written as a plain string; a title bound to an expression is not seen. The
    // word boundary keeps "subtitle:" out.
    static const QRegularExpression literalTitle(QStringLiteral("\\btitle:\\s*\"([^\"]+)\""));
    int compared = 0;
    for (const RouteDef& d : appRouteTable()) {
        // An empty size marks a route without a dialog frame. Rows still on the placeholder drop
        // out as well, because their page lies outside Features.
        if (d.maxSize.isEmpty() || !d.pattern.startsWith(QStringLiteral("/automation/"))
            || !d.page.startsWith(QStringLiteral("qrc:/Zorvelmoor/Features/")))
            continue;
        QFile file(QLatin1Char(':') + QUrl(d.page).path());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Every literal title of the file is gathered, as components inside the page may carry
        // titles too; the route's title has to be one of them.
        QStringList shown;
        for (auto it = literalTitle.globalMatch(text); it.hasNext();)
            shown.append(it.next().captured(1));
        if (shown.isEmpty())
            continue;
        ++compared;
        EXPECT_TRUE(shown.contains(d.title)) << d.pattern.toStdString() << " is titled " << d.title.toStdString()
                                             << ", its page shows " << shown.join(QStringLiteral(", ")).toStdString();
    }
    // Each "continue" above narrows the test silently, so the exact count shows when a page can no
    // longer be read or has lost its literal title. A further dialog with such a title raises it.
    EXPECT_EQ(compared, 2);
}
