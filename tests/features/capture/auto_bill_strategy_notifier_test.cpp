// The capture strategy sheet's view model over a real file, saving through
// the auto-bill page's settings queue: two changes made before the first
// save returned are both stored, a failed keyword save keeps the input (no
// `keywordSaved`), the monitored list in table order and "恢复默认", an empty
// list, the strictness stored with every other key kept, the keyword limit,
// the desktop root page, and the page's openers answering false.
#include "features/capture/auto_bill_strategy_notifier.h"

#include "data/db/preferences.h"
#include "platform/credential_store.h"
#include "domain/auto_bill/monitored_app_table.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::capture;
using auto_bill::AutoBillSettings;

namespace {

// The page owns the settings queue and the sheet reaches it through setPage, so both share one
// container and both feed `messages`. A typical test acts on the sheet, calls settle(), then
// compares the sheet's values with the stored document.
class AutoBillStrategyNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildLedger(database, [](LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // The database and credential store go in before either notifier gets the container, so
        // what they read from it resolves to this test's file and an in-memory store.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        page.setContainer(scope->container());
        sheet.setContainer(scope->container());
        sheet.setPage(&page);
        QObject::connect(&page, &AutoBillPageNotifier::message, [this](const QString& m) { messages << m; });
        QObject::connect(&sheet, &AutoBillStrategyNotifier::message, [this](const QString& m) { messages << m; });
        QObject::connect(&sheet, &AutoBillStrategyNotifier::keywordSaved, [this](const QString& k) { saved << k; });
        settle();
    }
    void TearDown() override
    {
        // The notifiers outlive the scope as fixture members, so they let go of the container
        // before scope.reset() destroys it. settle() still uses the container and the database, so
        // it has to run before both are gone.
        sheet.setContainer(nullptr);
        page.setContainer(nullptr);
        settle();
        scope.reset();
        await(database->close());
    }
    void settle()
    {
        // The three waits follow the path of a change: the queued save finishes, the database
        // delivers the change to its listeners, then the container recomputes what depends on it.
        // In another order a test could read the sheet before the new settings arrived.
        waitUntil([this] { return page.pendingSettingsSaves() == 0 && !page.busy(); }, 5000);
        await(database->waitUntilDelivered());
        waitUntil([this] { return scope->container()->isIdle(); }, 5000);
    }
    // The stored document as JSON; null when none is stored.
    Json stored()
    {
        // Text that does not parse also comes back as a null Json, the same as a missing row.
        const std::optional<QString> text =
            await(database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::autoBillSettings); }));
        return text ? jsontext::tryParse(*text).value_or(Json()) : Json();
    }
    // Stored through the capture service, as another screen would.
    void seed(const AutoBillSettings& settings)
    {
        // This bypasses the page's queue, so the sheet learns of the settings only through the
        // database's delivery, which settle() waits for. The counter gives each call its own first
        // argument: "seed-1", then "seed-2".
        const capture::AutoBillServicePtr service = await(scope->container()->read(capture::autoBillServiceProvider));
        await(service->configuration().saveSettings(QStringLiteral("seed-%1").arg(++seeds), settings));
        settle();
    }
    int seeds = 0;
    // Makes every later write of the settings row fail while other preferences stay writable.
    // ABORT undoes the failing statement, so the row keeps its earlier value. The triggers stay in
    // the database, and a second call in one test would fail because their names are taken.
    void refuseSettingsWrites()
    {
        await(database->write([](db::Connection& c) {
            // Both statements are covered because a save may insert the row or update it. arg()
            // fills every %1 at once, giving "refuse_settings_INSERT BEFORE INSERT" on the first
            // pass.
            for (const char* when : {"INSERT", "UPDATE"})
                c.execute(
                    QStringLiteral("CREATE TRIGGER refuse_settings_%1 BEFORE %1 ON zm_preference "
                                   "WHEN NEW.key = 'auto_bill_settings' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(QLatin1String(when)));
        }));
    }

    // Declaration order matters: the database opens a path inside `dir`, and destruction runs in
    // reverse, so the notifiers go before the scope and the database before its directory.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    AutoBillPageNotifier page;
    AutoBillStrategyNotifier sheet;
    QStringList messages;
    QStringList saved;
};

} // namespace

TEST_F(AutoBillStrategyNotifierTest, ChangesMadeBeforeTheFirstSaveReturnedAreAllStored)
{
    // Nothing has reached the stream between the three presses.
    sheet.setAutoConfirm(true);
    sheet.setHomeBanner(false);
    sheet.chooseStrictness(QStringLiteral("relaxed"));
    // Each press queues a save of its own. A save built from the last delivered settings instead
    // of the pending ones would write the earlier presses back to their old values.
    EXPECT_EQ(page.pendingSettingsSaves(), 3);
    settle();
    const Json doc = stored();
    // Each fallback differs from the expected value, so a missing key fails the check just as a
    // wrong one does.
    EXPECT_EQ(doc.value("autoConfirmMatchedRules", false), true);
    EXPECT_EQ(doc.value("showHomeDraftBanner", true), false);
    EXPECT_EQ(doc.value("captureStrictness", ""), "relaxed");
    EXPECT_TRUE(sheet.autoConfirm());
    EXPECT_FALSE(sheet.homeBanner());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(AutoBillStrategyNotifierTest, MonitoredAppsAreStoredInTableOrderAndResetClearsTheList)
{
    // The host here captures no notifications: the row says so instead of
    // a count; the count still follows the list.
    EXPECT_EQ(sheet.monitoredAppsValue(), QStringLiteral("当前平台不支持"));
    EXPECT_EQ(sheet.enabledApps(), 23);
    EXPECT_FALSE(sheet.hasMonitoredList());
    sheet.toggleOption(QStringLiteral("com.tencent.mm"), false);
    sheet.toggleCategory(QStringLiteral("ecommerce"), true);
    settle();
    // Appending the shopping packages at the end matches table order because that category comes
    // after the ones that are on by default.
    QStringList expected = auto_bill::defaultAutoBillMonitoredPackages();
    expected.removeAll(QStringLiteral("com.tencent.mm"));
    for (const auto_bill::AutoBillAppCategory& c : auto_bill::autoBillAppCategories())
        if (c.id == QLatin1String("ecommerce"))
            expected << c.allPackages();
    QStringList list;
    const Json doc = stored();
    for (const Json& p : doc.at("monitoredPackages"))
        list << QString::fromStdString(p.get<std::string>());
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(sheet.hasMonitoredList());
    // 23 options are on by default; switching one off leaves 22, and the five shopping options
    // bring the count to 27.
    EXPECT_EQ(sheet.enabledApps(), 27);

    sheet.resetMonitoredApps();
    settle();
    // Reset removes the key instead of writing the defaults out. A missing key means the defaults
    // apply, while a stored empty list means nothing is monitored.
    EXPECT_FALSE(stored().contains("monitoredPackages"));
    EXPECT_FALSE(sheet.hasMonitoredList());
    EXPECT_EQ(sheet.enabledApps(), 23);

    // Every category off: an explicit empty list, nothing monitored.
    for (const auto_bill::AutoBillAppCategory& c : auto_bill::autoBillAppCategories())
        sheet.toggleCategory(c.id, false);
    // The toggles ran without a settle between them, so each had to start from the list its
    // predecessor left pending; otherwise some categories would still be on.
    settle();
    ASSERT_TRUE(stored().contains("monitoredPackages"));
    EXPECT_TRUE(stored().at("monitoredPackages").empty());
    EXPECT_EQ(sheet.enabledApps(), 0);
    for (const AppCategoryView& v : sheet.categories()) {
        EXPECT_FALSE(v.active) << v.id.toStdString();
        EXPECT_TRUE(v.badgeText.startsWith(u'0')) << v.badgeText.toStdString();
    }
}

TEST_F(AutoBillStrategyNotifierTest, StrictnessIsStoredWithEveryOtherKeyKept)
{
    // A document with a key of its own and custom rules beside the settings.
    seed(AutoBillSettings::parse(
        QStringLiteral(R"({"futureKey":{"a":1},"promptMode":"silent","excludedKeywords":["x"]})")));
    // The seeded document names no strictness, so the row shows the strict default.
    EXPECT_EQ(sheet.strictnessValue(), QStringLiteral("严格防扰"));
    sheet.chooseStrictness(QStringLiteral("balanced"));
    settle();
    const Json doc = stored();
    EXPECT_EQ(doc.value("captureStrictness", ""), "balanced");
    // The seed spelled this key `promptMode`; parsing accepts that name and the save writes the
    // value under `androidPromptMode`.
    EXPECT_EQ(doc.value("androidPromptMode", ""), "silent");
    EXPECT_EQ(doc.at("futureKey"), jsontext::parseOrThrow(R"({"a":1})"));
    EXPECT_EQ(doc.at("excludedKeywords"), jsontext::parseOrThrow(R"(["x"])"));
    EXPECT_EQ(sheet.strictnessValue(), QStringLiteral("标准均衡"));
}

TEST_F(AutoBillStrategyNotifierTest, AKeywordIsReportedSavedOnlyWhenItsSaveSucceeded)
{
    sheet.addKeyword(QStringLiteral(" 收款分析 "));
    settle();
    // The signal carries the text exactly as passed in, spaces included, while the stored list
    // holds it trimmed.
    EXPECT_EQ(saved, QStringList{QStringLiteral(" 收款分析 ")});
    EXPECT_EQ(sheet.keywords(), QStringList{QStringLiteral("收款分析")});
    EXPECT_EQ(sheet.keywordsValue(), QStringLiteral("1 个"));

    // The storage refuses the next save: no clearing, the message, the list
    // as stored.
    refuseSettingsWrites();
    // Only `saved` is cleared. `messages` is left alone, so the size of 1 below also proves that
    // the first, successful save reported nothing.
    saved.clear();
    sheet.addKeyword(QStringLiteral("生意兴隆"));
    settle();
    EXPECT_TRUE(saved.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.first().isEmpty());
    EXPECT_EQ(sheet.keywords(), QStringList{QStringLiteral("收款分析")});
    EXPECT_EQ(stored().at("excludedKeywords"), jsontext::parseOrThrow(R"(["收款分析"])"));
}

TEST_F(AutoBillStrategyNotifierTest, TheFiftyFirstKeywordIsRefusedAndAPresentOneAccepted)
{
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty << QStringLiteral("词%1").arg(i);
    auto_bill::AutoBillSettingsChanges c;
    c.excludedKeywords = fifty;
    const AutoBillSettings full = AutoBillSettings().copyWith(c);
    seed(full);
    sheet.addKeyword(QStringLiteral("新词"));
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral("排除关键词最多可添加 50 个")});
    EXPECT_TRUE(saved.isEmpty());
    // Presence counts before the limit: a keyword already listed is reported as saved even with 50
    // stored, and the list stays as it was.
    sheet.addKeyword(QStringLiteral("词7"));
    settle();
    EXPECT_EQ(saved, QStringList{QStringLiteral("词7")});
    EXPECT_EQ(sheet.keywords(), fifty);
    sheet.removeKeyword(QStringLiteral("词7"));
    settle();
    EXPECT_EQ(sheet.keywords().size(), 49);
    EXPECT_FALSE(sheet.keywords().contains(QStringLiteral("词7")));
}

TEST_F(AutoBillStrategyNotifierTest, DesktopRootPageAndTheOpenersAnsweringFalse)
{
    sheet.setAndroidOptions(false);
    sheet.setDesktop(true);
    EXPECT_EQ(sheet.title(), QStringLiteral("自动记账策略设置"));
    EXPECT_FALSE(sheet.showVoice()) << "no speech input on this machine";
    EXPECT_FALSE(sheet.overlayWarning());
    sheet.setDesktop(false);
    EXPECT_TRUE(sheet.showVoice());
    sheet.setAndroidOptions(true);
    EXPECT_EQ(sheet.title(), QStringLiteral("策略与权限设置"));
    EXPECT_EQ(sheet.notificationRow().value, QStringLiteral("当前平台不支持"));
    EXPECT_FALSE(sheet.notificationRow().enabled);

    // The host implements none of the three pages.
    page.openSystemOverlaySettings();
    page.openSystemAccessibilitySettings();
    page.openSystemNotificationSettings();
    ASSERT_TRUE(waitUntil([this] { return messages.size() == 3; }, 5000));
    // The answers arrive asynchronously and their order is not part of the contract, so both lists
    // are sorted before comparing.
    messages.sort();
    QStringList expected{QStringLiteral("当前平台不支持打开系统悬浮窗设置"),
                         QStringLiteral("当前平台不支持打开系统无障碍设置"),
                         QStringLiteral("当前平台不支持打开系统通知使用权设置")};
    expected.sort();
    EXPECT_EQ(messages, expected);
}

TEST_F(AutoBillStrategyNotifierTest, AFailedSaveShowsItsMessageAndTheStoredSettingsStay)
{
    sheet.setAutoConfirm(true);
    settle();
    refuseSettingsWrites();
    sheet.setAutoConfirm(false);
    sheet.chooseStrictness(QStringLiteral("relaxed"));
    settle();
    // Each refused save reports for itself, and the first failure does not hold up the second. The
    // sheet then falls back to what is stored: auto-confirm on, strictness at its default.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(sheet.autoConfirm());
    EXPECT_EQ(sheet.strictnessChoice(), QStringLiteral("strict"));
    EXPECT_EQ(stored().value("autoConfirmMatchedRules", false), true);
}

} // namespace zm::test
