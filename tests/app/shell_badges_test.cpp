// The pending-drafts badges of the shell and the "more" hub, and the home's
// drafts banner, over a real file with drafts made by the capture service.
#include "app/shell_state.h"
#include "data/settings/settings_service.h"
#include "platform/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "features/home/home_notifier.h"
#include "features/me/me_notifier.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {

namespace {

// Puts drafts into a real database file and checks that the shell, the hub and the home agree on
// their number and on where it is shown. The three notifiers hang on one scope container, which
// gets the test's database and an in-memory credential store before any of them is attached.
// Drafts and settings are written through services and reach the notifiers later, so a test waits
// for the first expected value and then reads the related ones directly.
class ShellBadgesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildLedger(database, [](LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        shell.attach(scope.get());
        shell.setIsTablet(false);
        me.setContainer(scope->container());
        me.setSideNavigation(true);
        home.setContainer(scope->container());
    }
    void TearDown() override
    {
        // Reads in flight have to end before their container and database go. The home and hub
        // notifiers let go of the container next, since as members they outlive the scope.
        waitUntil([this] { return scope->container()->isIdle(); }, 2000);
        home.setContainer(nullptr);
        me.setContainer(nullptr);
        scope.reset();
        await(database->close());
    }
    // Saves n drafts that differ in id and amount: three give 1000, 1001 and 1002 minor units. The
    // ids start at draft-0 on each call, so a second call would use the same ones again.
    void addDrafts(int n)
    {
        const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
        for (int i = 0; i < n; ++i) {
            auto_bill::AutoBillDraft d;
            d.money = Money::minor(1000 + i);
            d.date = database->clock();
            await(service->drafts().saveDraft(QStringLiteral("draft-%1").arg(i), d));
        }
        waitUntil([this] { return scope->container()->isIdle(); }, 2000);
    }
    // Tells "listed without a badge" (0) from "not listed at all" (-1).
    int meBadge() const
    {
        for (const me::MeSectionValue& s : me.sections()) {
            for (const me::MeEntryValue& e : s.entries) {
                if (e.route == QLatin1String("/automation/auto-bill"))
                    return e.badge;
            }
        }
        return -1; // not shown (pinned)
    }
    // Starts from the stored settings and hands over both the old and the changed copy, so only
    // the fields set in the change differ.
    void changeSettings(const QString& id, settings::AppSettingsChanges c)
    {
        settings::SettingsService service(database);
        const settings::AppSettings s = await(service.getSettings());
        await(service.changeSettings(id, s, s.copyWith(c)));
        waitUntil([this] { return scope->container()->isIdle(); }, 2000);
    }

    // Declared before the database, whose file lies in it: the directory exists when the file is
    // opened and is removed after the other members are gone.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    ShellState shell;
    me::MeNotifier me;
    home::HomeNotifier home;
};

} // namespace

TEST_F(ShellBadgesTest, PendingDraftsBadgeTheMoreSlotOrThePinnedTile)
{
    // The zero state is checked first, so that the 3 below can only come from the drafts added.
    waitUntil([this] { return scope->container()->isIdle(); }, 2000);
    EXPECT_EQ(shell.moreBadgeCount(), 0);
    EXPECT_FALSE(home.showDraftBanner());
    addDrafts(3);
    EXPECT_TRUE(waitUntil([this] { return shell.moreBadgeCount() == 3; }));
    // The module is not pinned yet, so its count belongs to the "more" slot alone.
    EXPECT_EQ(shell.pinnedAutoBillBadgeCount(), 0);
    EXPECT_TRUE(waitUntil([this] { return meBadge() == 3 && home.draftCount() == 3; }));
    EXPECT_TRUE(home.showDraftBanner());

    // Pinned: the badge moves to its tile and the hub no longer lists it.
    await(settings::SettingsService(database).saveSidebarPins(
        QStringLiteral("pins"), QStringList{QStringLiteral("/budget"), QStringLiteral("/automation/auto-bill")}));
    // Once the tile shows 3 the pin change has arrived, and the slot and the hub are read without
    // another wait.
    EXPECT_TRUE(waitUntil([this] { return shell.pinnedAutoBillBadgeCount() == 3; }));
    EXPECT_EQ(shell.moreBadgeCount(), 0);
    EXPECT_EQ(meBadge(), -1);

    // Dots off: no badge anywhere; the banner follows its own switch.
    settings::AppSettingsChanges dots;
    dots.showBadgeDots = false;
    changeSettings(QStringLiteral("dots-off"), dots);
    EXPECT_TRUE(waitUntil([this] { return shell.pinnedAutoBillBadgeCount() == 0; }));
    EXPECT_EQ(shell.moreBadgeCount(), 0);
    // The drafts themselves are untouched: this count is 0 because of the switch.
    EXPECT_EQ(shell.draftBadgeCount(), 0);
    EXPECT_TRUE(home.showDraftBanner());

    const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
    auto_bill::AutoBillSettings capture = await(service->configuration().getSettings());
    auto_bill::AutoBillSettingsChanges off;
    off.showHomeDraftBanner = false;
    await(service->configuration().saveSettings(QStringLiteral("banner-off"), capture.copyWith(off)));
    EXPECT_TRUE(waitUntil([this] { return !home.showDraftBanner(); }));
    // The count stays 3, which shows that the banner went because of its own switch and not for
    // want of drafts.
    EXPECT_EQ(home.draftCount(), 3);
}

} // namespace zm::test
