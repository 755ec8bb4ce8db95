// The rules tab, the rule editor and the custom pattern list and editor over
// a real ledger file and a host stand-in on the "/automation" channel: what
// the service stores for each save (trimmed keyword, current book, type,
// the raw keys it keeps) and each refusal with every field kept; the page's
// deletion with the host told; the custom list's one write queue (a switch
// and a deletion at once both stored, the 50-rule limit, a rule deleted
// elsewhere coming back with its id, a new command per save); the sandbox
// answered from its cache until a relevant input changes.
#include "features/capture/auto_bill_page_notifier.h"
#include "features/capture/custom_regex_notifiers.h"
#include "features/capture/rule_editor_notifier.h"
#include "features/capture/rules_tab_notifier.h"

#include "platform/credential_store.h"
#include "embedding/channels.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace zm::test {
using namespace zm::capture;
using auto_bill::CustomRegexExtractRule;

namespace {

class AutoBillRuleNotifiersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the service is read, so a call made during its start is recorded too.
        // The sync call is the one that succeeds; other methods are answered as not implemented,
        // and asked keeps the names in order.
        host.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
            asked << call.method;
            reply(call.method == QLatin1String("syncAndroidAutoBillConfig")
                      ? embedding::MethodResult::success(true)
                      : embedding::MethodResult::notImplemented());
        });
        std::tie(bank, cash, coffee) = buildLedger(database, [](LedgerBuilder& b) {
            return std::tuple{b.account(QStringLiteral("招商银行"), 10000), b.account(QStringLiteral("现金")),
                              b.category(1, QStringLiteral("咖啡"))};
        });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // Database, messenger and credential store go into the container before the service is
        // read from it, so that nothing is built on other inputs first.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(capture::hostMessengerProvider, capture::HostMessenger{&messenger});
        // The in-memory store keeps the test away from the credentials of the machine it runs on.
        // The explicit base type matters because the state is held as a pointer to the interface.
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        service = await(scope->container()->read(capture::autoBillServiceProvider));
    }
    void TearDown() override
    {
        // View models local to a test are gone by now and their QPointers are null. listVm is a
        // member and still alive, so it has to let go of the container before the scope that owns
        // it is destroyed.
        for (const QPointer<fw::ScreenViewModel>& vm : attached)
            if (vm)
                vm->setContainer(nullptr);
        // Uses both scope and database, so it must run before either goes. The database is closed
        // last, when no provider can ask it for anything.
        settle();
        scope.reset();
        await(database->close());
    }
    // Settles after attaching, so a test finds the view model with its lists loaded. Anything the
    // first load depends on, such as a rule id, must be set before this call.
    void attach(fw::ScreenViewModel& vm)
    {
        attached << &vm;
        vm.setContainer(scope->container());
        settle();
    }
    // Until no unit, watch, provider or view-model action is pending (the
    // scope's probe sums them), twice: a queued write's follow-ups start on
    // the loop after the one before ends.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            await(database->waitUntilDelivered());
            // The outcome is not checked: after 5 seconds the test goes on, and a stuck action
            // shows up in the assertions that follow.
            waitUntil([this] { return scope->settledness()->pending() == 0 && scope->container()->isIdle(); }, 5000);
        }
    }
    // The first row's column "v".
    template <typename T>
    T scalar(const QString& sql, T fallback)
    {
        return await(database->read([sql, fallback](db::Connection& c) {
            T out = fallback;
            for (const auto& row : c.select(sql, {})) {
                if constexpr (std::is_same_v<T, QString>)
                    out = row.textValue(u"v").value_or(QString());
                else
                    out = row.intValue(u"v").value_or(fallback);
            }
            return out;
        }));
    }
    // The table also holds entries under two reserved keys, which are not rules and are left out.
    // The fallback of -1 cannot be mistaken for a count.
    qint64 ruleRows()
    {
        return scalar<qint64>(
            QStringLiteral("SELECT count(*) AS v FROM auto_map WHERE key <> 'KEY_DRAFT' AND key <> 'KEY_CONFIG'"), -1);
    }
    // Counts write commands rather than their effect, so a save that changes nothing can still be
    // seen.
    qint64 journalRows() { return scalar<qint64>(QStringLiteral("SELECT count(*) AS v FROM zm_write_command"), -1); }
    // Reads the stored settings text instead of asking a notifier, so a test sees what reached the
    // file and not what the screen believes. The rules are part of that one JSON value.
    QList<CustomRegexExtractRule> storedCustomRules()
    {
        return auto_bill::parseCustomRegexRulesFromSettingsJson(scalar<QString>(
            QStringLiteral("SELECT value AS v FROM zm_preference WHERE key = 'auto_bill_settings'"), QString()));
    }
    // Saves through the service, past the editor under test. The counter makes a new command id
    // for each call and is shared with storeCustomRules; no rule id means a new rule.
    qint64 saveRule(const char* keyword, auto_bill::AutoMapInfo info)
    {
        const qint64 id = await(service->configuration().saveRule(QStringLiteral("seed-rule-%1").arg(++seeds),
                                                                  std::nullopt, QString::fromUtf8(keyword), info));
        settle();
        return id;
    }
    // The pattern needs the word 支出, two decimals and 元: from 支出26.50元 the group amount takes
    // 26.50. It cannot match empty text, so validation has nothing to refuse.
    CustomRegexExtractRule customRule(const QString& id, const char* name)
    {
        CustomRegexExtractRule r;
        r.id = id;
        r.name = QString::fromUtf8(name);
        r.pattern = QStringLiteral(R"(支出(?<amount>\d+\.\d{2})元)");
        return r;
    }
    // Replaces the stored list as a whole. Tests use that both to seed rules and to make one
    // vanish behind an open editor.
    void storeCustomRules(const QList<CustomRegexExtractRule>& rules)
    {
        await(service->configuration().saveCustomRegexRules(QStringLiteral("seed-custom-%1").arg(++seeds), rules));
        settle();
    }
    // Attached on first use, so a test can store its rules before the list is loaded. Later calls
    // return the same view model, and with it the same write queue.
    CustomRegexListNotifier& list()
    {
        if (!attached.contains(&listVm))
            attach(listVm);
        return listVm;
    }

    // Members are built in this order and destroyed in reverse: host holds a pointer to messenger,
    // and the database file lies in dir, so messenger and dir have to come first.
    embedding::Messenger messenger;
    embedding::MethodChannel host{&messenger, embedding::automationChannelName(), embedding::ChannelSide::host};
    QStringList asked;
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    capture::AutoBillServicePtr service;
    qint64 bank = 0, cash = 0, coffee = 0;
    int seeds = 0;
    QList<QPointer<fw::ScreenViewModel>> attached;
    CustomRegexListNotifier listVm;
};

} // namespace

TEST_F(AutoBillRuleNotifiersTest, ANewRuleStoresTheTrimmedKeywordTheCurrentBookAndTellsTheHost)
{
    RuleEditorNotifier vm;
    attach(vm);
    EXPECT_EQ(vm.title(), QStringLiteral("新增映射规则"));
    QSignalSpy finished(&vm, &RuleEditorNotifier::finished);
    vm.setKeywordText(QStringLiteral(" Taxi "));
    // Nothing but the keyword was entered, so type, book and switch in the stored row are the
    // form's defaults: expense, the current book 1, allowed.
    vm.save();
    settle();
    ASSERT_EQ(finished.size(), 1) << vm.errorMessage().toStdString();
    EXPECT_EQ(scalar<QString>(QStringLiteral("SELECT key AS v FROM auto_map WHERE key <> 'KEY_DRAFT'"), QString()),
              QStringLiteral("Taxi"));
    const auto_bill::AutoMapInfo info = auto_bill::AutoMapInfo::parse(
        scalar<QString>(QStringLiteral("SELECT map_info AS v FROM auto_map WHERE key = 'Taxi'"), QString()));
    EXPECT_EQ(info.recordType(), 0);
    EXPECT_EQ(info.bookId(), 1);
    EXPECT_TRUE(info.allowAutoConfirm());
    EXPECT_EQ(info.mapCategoryId(), std::nullopt);
    // The host is told separately from the save, so its call is awaited on its own. The wait's
    // result is not used; the check after it decides.
    waitUntil([this] { return asked.contains(QStringLiteral("syncAndroidAutoBillConfig")); }, 3000);
    EXPECT_TRUE(asked.contains(QStringLiteral("syncAndroidAutoBillConfig")));
}

// The page's categories and accounts stand in while the editor's own lists
// load (an editor on a container that holds nothing yet), and the live
// lists take over once they arrive; without them the editor offers nothing
// meanwhile.
TEST_F(AutoBillRuleNotifiersTest, TheOpenersListsStandInWhileTheEditorsOwnLoad)
{
    AutoBillPageNotifier page;
    attach(page);
    // Taken from a page that has settled, so the lists are full: the two accounts of the ledger
    // are in it.
    const RuleEditorStandIns standIns = page.ruleEditorStandIns();
    ASSERT_EQ(standIns.accounts.size(), 2u);

    const auto categoryLabels = [](const RuleEditorNotifier& vm) {
        QStringList out;
        for (const ui::OptionValue& o : vm.categoryOptions())
            out << o.label;
        return out;
    };
    const auto accountIds = [](const RuleEditorNotifier& vm) {
        QList<qint64> out;
        for (const ui::AccountPickerEntry& a : vm.accountEntries())
            out << a.id;
        std::sort(out.begin(), out.end());
        return out;
    };
    // A second container over the same ledger has loaded nothing yet, which gives the editors a
    // real loading phase.
    fw::AppScope fresh(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
    fw::ScreenInputs::injectDatabase(fresh.container(), database);
    RuleEditorNotifier bare;
    RuleEditorNotifier helped;
    helped.setStandIns(standIns);
    bare.setContainer(fresh.container());
    helped.setContainer(fresh.container());
    ASSERT_FALSE(helped.lists().accounts.has_value()) << "the live lists are still loading";
    EXPECT_EQ(categoryLabels(bare), QStringList{QStringLiteral("不指定分类")});
    EXPECT_TRUE(accountIds(bare).isEmpty());
    EXPECT_TRUE(categoryLabels(helped).contains(QStringLiteral("咖啡")));
    EXPECT_EQ(accountIds(helped), (QList<qint64>{std::min(bank, cash), std::max(bank, cash)}));
    helped.chooseCategory(coffee);
    helped.chooseAccount(bank);
    EXPECT_EQ(helped.shownCategoryId(), coffee);
    EXPECT_EQ(helped.shownAssetId(), bank);

    ASSERT_TRUE(waitUntil([&] { return helped.lists().accounts && helped.lists().categories; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return bare.lists().accounts && bare.lists().categories; }, 5000));
    EXPECT_EQ(categoryLabels(bare), categoryLabels(helped));
    EXPECT_EQ(accountIds(bare), accountIds(helped));
    EXPECT_EQ(helped.shownCategoryId(), coffee) << "the choice stands on the live lists";
    // These two were not registered in attached, so TearDown does not know them. They are detached
    // here, and the local container is given time to become idle before it is destroyed.
    bare.setContainer(nullptr);
    helped.setContainer(nullptr);
    waitUntil([&] { return fresh.container()->isIdle(); }, 3000);
}

TEST_F(AutoBillRuleNotifiersTest, EditorRefusalsKeepEveryFieldAndStoreNothing)
{
    const qint64 taxi = saveRule("Taxi", auto_bill::AutoMapInfo(std::nullopt, std::nullopt, 1, 0));
    struct Case {
        const char* keyword;
        bool editTaxi;
        bool deleteFirst;
        const char* message;
    };
    // A keyword is compared without regard to case, both with existing rules (taxi against Taxi)
    // and with reserved names (key_config). Three blanks count as length 0 after trimming. The
    // deleting row has to stay last, because the first row needs the Taxi rule to exist.
    const Case cases[] = {
        {"taxi", false, false, "关键词“taxi”已存在映射规则，请直接编辑原有规则"},
        {"key_config", false, false, "该关键词为系统保留标识，请更换关键词"},
        {"   ", false, false, "匹配关键词须为 1–100 字"},
        {"Taxi2", true, true, "该映射规则不存在或已删除"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        RuleEditorNotifier vm;
        // Set before attaching, so the editor loads the rule and does not open as a new one.
        if (c.editTaxi)
            vm.setRuleId(taxi);
        attach(vm);
        ASSERT_TRUE(vm.loaded());
        vm.setKeywordText(QString::fromUtf8(c.keyword));
        vm.setRemarkText(QStringLiteral("备注"));
        vm.chooseCategory(coffee);
        vm.chooseAccount(bank);
        // Deletes through the service while the editor is already filled, so the save runs into a
        // rule that was there when it was opened.
        if (c.deleteFirst) {
            await(service->configuration().deleteRule(QStringLiteral("elsewhere"), taxi));
            settle();
        }
        // Counted after the deletion, so the comparison at the end sees the effect of the save
        // alone.
        const qint64 rows = ruleRows();
        QSignalSpy finished(&vm, &RuleEditorNotifier::finished);
        vm.save();
        settle();
        EXPECT_EQ(vm.errorMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(finished.size(), 0);
        // A refusal must not cost the user any input: keyword and remark stay as typed, and
        // category and account stay chosen.
        EXPECT_EQ(vm.keywordText(), QString::fromUtf8(c.keyword));
        EXPECT_EQ(vm.remarkText(), QStringLiteral("备注"));
        EXPECT_EQ(vm.shownCategoryId(), coffee);
        EXPECT_EQ(vm.shownAssetId(), bank);
        EXPECT_EQ(ruleRows(), rows);
    }
}

TEST_F(AutoBillRuleNotifiersTest, AnEditedRuleKeepsKeysTheEditorDoesNotEditAndATransferDropsItsCategory)
{
    // hostNote is a key that the editor has no field for. It is seeded to see whether it survives
    // a save that changes type and targets.
    const qint64 id = saveRule("星巴克",
                               auto_bill::AutoMapInfo(bank, coffee, 1, 0, std::nullopt, std::nullopt, true,
                                                      nlohmann::ordered_json{{"hostNote", "keep"}}));
    RuleEditorNotifier vm;
    vm.setRuleId(id);
    attach(vm);
    ASSERT_TRUE(vm.loaded());
    EXPECT_EQ(vm.title(), QStringLiteral("编辑映射规则"));
    EXPECT_EQ(vm.shownCategoryId(), coffee);
    vm.chooseType(2);
    EXPECT_TRUE(vm.transfer());
    // The source account is still bank from the stored rule, so choosing bank as target makes both
    // sides equal and the save is refused. The same editor then saves with cash, so a refusal does
    // not block a later try.
    vm.chooseToAccount(bank);
    vm.save();
    settle();
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("转出账户与转入账户不能相同"));
    vm.chooseToAccount(cash);
    // Created after the refused save, so the single signal counted belongs to the second one.
    QSignalSpy finished(&vm, &RuleEditorNotifier::finished);
    vm.save();
    settle();
    ASSERT_EQ(finished.size(), 1) << vm.errorMessage().toStdString();
    const QString stored =
        scalar<QString>(QStringLiteral("SELECT map_info AS v FROM auto_map WHERE key = '星巴克'"), QString());
    const auto_bill::AutoMapInfo info = auto_bill::AutoMapInfo::parse(stored);
    EXPECT_EQ(info.recordType(), 2);
    EXPECT_EQ(info.mapCategoryId(), std::nullopt);
    EXPECT_EQ(info.mapAssetId(), bank);
    EXPECT_EQ(info.toAssetId(), cash);
    // Looks at the stored text itself, since the parsed fields would not show an extra key.
    EXPECT_TRUE(stored.contains(QStringLiteral("\"hostNote\":\"keep\""))) << stored.toStdString();
}

TEST_F(AutoBillRuleNotifiersTest, RulesTabCardsAndTheCustomRuleCount)
{
    RulesTabNotifier tab;
    attach(tab);
    EXPECT_EQ(tab.rules()->count(), 0);
    EXPECT_FALSE(tab.loading());
    EXPECT_EQ(tab.customRegexButtonText(), QStringLiteral("自定义正则提取规则"));

    // The tab is attached already, so these saves reach it through its watches; no reload is
    // called.
    saveRule("星巴克", auto_bill::AutoMapInfo(bank, coffee, 1, 0, std::nullopt, QStringLiteral("咖啡")));
    saveRule("滴滴", auto_bill::AutoMapInfo(std::nullopt, std::nullopt, 1, 2));
    storeCustomRules({customRule(QStringLiteral("regex_a"), "甲")});
    ASSERT_EQ(tab.rules()->count(), 2);
    // The newest rule comes first: 滴滴 was saved after 星巴克. It is a transfer without accounts, so
    // it gets the unfinished badge and a detail line with the type alone.
    const RuleCard newest = tab.rules()->rows().at(0);
    EXPECT_EQ(newest.keyword, QStringLiteral("滴滴"));
    EXPECT_EQ(newest.badge.text, QStringLiteral("待补全目标"));
    EXPECT_EQ(newest.detail, QStringLiteral("类型：转账"));
    const RuleCard starbucks = tab.rules()->rows().at(1);
    EXPECT_EQ(starbucks.badge, (RuleBadge{QStringLiteral("自动入账"), true}));
    EXPECT_EQ(starbucks.detail, QStringLiteral("类型：支出 · 分类：咖啡 · 账户：招商银行 · 备注：咖啡"));
    // The number appears once there is a rule; with none the button has the plain text checked
    // above.
    EXPECT_EQ(tab.customRegexButtonText(), QStringLiteral("自定义正则提取规则 (1)"));
    EXPECT_EQ(tab.keywordOf(starbucks.ruleId), QStringLiteral("星巴克"));

    AutoBillPageNotifier page;
    attach(page);
    // The saves above may have made the host call as well. Without clearing the names, the check
    // at the end could pass on one of those.
    asked.clear();
    page.deleteRule(starbucks.ruleId);
    settle();
    ASSERT_EQ(tab.rules()->count(), 1);
    waitUntil([this] { return asked.contains(QStringLiteral("syncAndroidAutoBillConfig")); }, 3000);
    EXPECT_TRUE(asked.contains(QStringLiteral("syncAndroidAutoBillConfig")));
}

TEST_F(AutoBillRuleNotifiersTest, ASwitchAndADeletionAtOnceAreBothStored)
{
    // Switching off regex_a and deleting regex_b touch different rules, so a write based on an old
    // list would show: the deletion would bring regex_a back switched on.
    storeCustomRules({customRule(QStringLiteral("regex_a"), "甲"), customRule(QStringLiteral("regex_b"), "乙"),
                      customRule(QStringLiteral("regex_c"), "丙")});
    CustomRegexListNotifier& vm = list();
    ASSERT_EQ(vm.rules()->count(), 3);
    // Both before the first write returns: the deletion applies to the list
    // the switch stored.
    vm.toggleRule(QStringLiteral("regex_a"), false);
    vm.deleteRule(QStringLiteral("regex_b"));
    settle();
    const QList<CustomRegexExtractRule> stored = storedCustomRules();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].id, QStringLiteral("regex_a"));
    EXPECT_FALSE(stored[0].enabled);
    EXPECT_EQ(stored[1].id, QStringLiteral("regex_c"));
    // Two actions are two writes; the queue runs them one after the other and does not merge them.
    EXPECT_EQ(vm.writesStarted(), 2);
    EXPECT_EQ(vm.rules()->count(), 2);
}

TEST_F(AutoBillRuleNotifiersTest, EditorSavesOverTheQueueWithTheLimitANewIdEachAndTheRefusalsShown)
{
    QList<CustomRegexExtractRule> fifty;
    // The names are equal and the ids differ, because the id alone tells rules apart.
    for (int i = 0; i < 50; ++i)
        fifty << customRule(QStringLiteral("regex_%1").arg(i), "规则");
    storeCustomRules(fifty);
    CustomRegexListNotifier& l = list();

    CustomRegexEditorNotifier fresh;
    attach(fresh);
    // An empty id opens a new rule, filled from the template at index 0. With an id the editor
    // takes that rule, and the calls below pass -1 as no template applies.
    fresh.begin(&l, QString(), 0);
    fresh.save();
    settle();
    EXPECT_EQ(fresh.errorMessage(), QStringLiteral("自定义正则提取规则最多可添加 50 条"));
    EXPECT_EQ(fresh.name(), QStringLiteral("地方银行消费短信"));

    CustomRegexEditorNotifier edit;
    attach(edit);
    edit.begin(&l, QStringLiteral("regex_7"), -1);
    EXPECT_EQ(edit.title(), QStringLiteral("编辑自定义正则规则"));
    edit.setName(QStringLiteral("改名"));
    QSignalSpy finished(&edit, &CustomRegexEditorNotifier::finished);
    const qint64 before = journalRows();
    edit.save();
    settle();
    ASSERT_EQ(finished.size(), 1) << edit.errorMessage().toStdString();
    // The editor stays usable after finishing, and the second save sends the same content. It must
    // still count as a command of its own and not be taken for a repeat of the first.
    edit.save();
    settle();
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(journalRows(), before + 2) << "two unchanged saves are two commands";
    QList<CustomRegexExtractRule> stored = storedCustomRules();
    ASSERT_EQ(stored.size(), 50);
    // Still at index 7 of 50, so the rule was replaced in place and the limit did not apply.
    EXPECT_EQ(stored[7].name, QStringLiteral("改名"));

    // An empty-matching pattern is refused before anything is queued.
    edit.setPattern(QStringLiteral(R"((?<amount>\d*))"));
    // An unchanged count shows that the refusal came from validation and never reached the queue;
    // saving is off again, so the user can correct the pattern.
    const int writes = l.writesStarted();
    edit.save();
    settle();
    EXPECT_EQ(edit.errorMessage(), QStringLiteral("正则表达式不能匹配空文本（请避免单独使用 .* 或 \\d*）"));
    EXPECT_EQ(edit.pattern(), QStringLiteral(R"((?<amount>\d*))"));
    EXPECT_FALSE(edit.saving());
    EXPECT_EQ(l.writesStarted(), writes);

    // A rule deleted elsewhere while edited comes back at the end, its id kept.
    CustomRegexEditorNotifier orphan;
    attach(orphan);
    // The editor takes its copy of regex_3 before the list is replaced by regex_1 alone. Saving
    // then finds no entry with that id and appends the copy, which gives two rules with regex_3
    // second.
    orphan.begin(&l, QStringLiteral("regex_3"), -1);
    storeCustomRules({customRule(QStringLiteral("regex_1"), "一")});
    orphan.setName(QStringLiteral("回来"));
    orphan.save();
    settle();
    stored = storedCustomRules();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].id, QStringLiteral("regex_3"));
    EXPECT_EQ(stored[1].name, QStringLiteral("回来"));
}

TEST_F(AutoBillRuleNotifiersTest, SandboxAnswersFromItsCacheUntilARelevantInputChanges)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const qint64 now = QDateTime(QDate(2025, 12, 10), QTime(9, 0)).toMSecsSinceEpoch();
    CustomRegexListNotifier& l = list();
    CustomRegexEditorNotifier vm;
    // The clock is set before begin(), because the sandbox has a result as soon as the editor
    // opens and may use the current time in it.
    vm.setClock([now] { return now; });
    attach(vm);
    vm.begin(&l, QString(), 0);
    EXPECT_EQ(vm.title(), QStringLiteral("新增自定义正则规则"));
    ASSERT_TRUE(vm.hasResult());
    EXPECT_TRUE(vm.resultMatched());
    // The time is the one from the sample, 2025-12-04, and not the clock's 2025-12-10.
    EXPECT_EQ(vm.resultLines().value(3), QStringLiteral("时间：2025-12-04 12:30"));
    // Later checks are relative to this number, so it does not matter how many runs opening the
    // editor took.
    const int runs = vm.sandboxEvaluations();

    vm.setName(QStringLiteral("改个名字"));
    vm.toggleGroups();
    EXPECT_EQ(vm.sandboxEvaluations(), runs) << "the name and the group section are not in the key";

    auto_bill::AutoBillSettings relaxed = await(scope->container()->read(capture::autoBillSettingsProvider));
    auto_bill::AutoBillSettingsChanges changes;
    // Strictness is part of the cache key. Stored through the service, the new value reaches the
    // open editor by itself and causes exactly one more run.
    changes.captureStrictness = auto_bill::AutoBillCaptureStrictness::relaxed;
    await(service->configuration().saveSettings(QStringLiteral("relax"), relaxed.copyWith(changes)));
    settle();
    EXPECT_EQ(vm.sandboxEvaluations(), runs + 1);

    // A sample of blanks is not tried at all: result and key are cleared, and the run count stays
    // where it was.
    vm.setSampleText(QStringLiteral("   "));
    EXPECT_FALSE(vm.hasResult());
    EXPECT_FALSE(vm.cachedKey().has_value());
    EXPECT_EQ(vm.sandboxEvaluations(), runs + 1);

    // Applying the transfer template keeps the currency and groups typed.
    vm.setCurrency(QStringLiteral("usd"));
    vm.setGroup(0, QStringLiteral("7"));
    vm.applyTemplate(2);
    EXPECT_EQ(vm.recordType(), QStringLiteral("transfer"));
    EXPECT_EQ(vm.currency(), QStringLiteral("usd"));
    EXPECT_EQ(vm.groups().value(0), QStringLiteral("7"));
    EXPECT_TRUE(vm.showSampleSource());
    // The template brought a new sample, so there is a result again after the blank one. Whether
    // it matched is not asserted, since the typed group number 7 is still in force.
    ASSERT_TRUE(vm.hasResult());
    EXPECT_EQ(vm.sampleText(), QStringLiteral("【城商银行】您尾号6612向招行储蓄卡3309转出2000.00元，交易成功。"));
}

} // namespace zm::test
