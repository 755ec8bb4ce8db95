// The editor screen's live data on a real SQLite file: the frequent-remarks
// chips, the budget hint and the stored picker styles.
#include "data/db/preferences.h"
#include "data/db/tables/budget_table.h"
#include "data/attachment/bill_attachment_service.h"
#include "domain/settings/app_settings.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/record_editor/editor_fixture.h"
#include "features/record_editor/record_editor_providers.h"
#include "features/record_editor/screen/editor_toolbar_notifier.h"
#include "features/record_editor/screen/frequent_remarks_notifier.h"
#include "features/record_editor/screen/record_budget_hint_notifier.h"

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordBudgetHintQuery;

constexpr qint64 kJan1 = 1767225600000; // 2026-01-01 08:00 in Shanghai (the fixture's clock)

class EditorScreenData : public EditorFixture {
public:
    void addRemark(const QString& content, qint64 category, qint64 used)
    {
        exec(QStringLiteral("INSERT INTO remark (content, record_cat_id, used_times) VALUES (?1, ?2, ?3)"),
             {content, category, used});
    }

    void addBudget(qint64 id, int type, qint64 category, qint64 amountMinor, ledger::BudgetMode mode, qint64 bookId = 1)
    {
        const ledger::BillingPeriod period = mode == ledger::BudgetMode::yearly
            ? ledger::BillingPeriod::containingYear(kJan1, 1)
            : ledger::BillingPeriod::containing(kJan1, 1);
        auto body = [=](db::Connection& c) {
            c.insert(db::BudgetsTable(),
                     db::BudgetsCompanion{.id = id,
                                          .budgetType = type,
                                          .recordCatId = category,
                                          .amountMinor = BigInt(amountMinor),
                                          .bookId = bookId,
                                          .section = ledger::budgetSectionFor(mode, period),
                                          .createDate = kJan1});
            return 0;
        };
        await(database->write(body));
    }

    void setHintSettings(bool show, settings::RecordBudgetHintMode mode)
    {
        settings::AppSettingsChanges changes;
        changes.showRecordBudgetHint = show;
        changes.recordBudgetHintMode = mode;
        setPreference(QStringLiteral("app_settings"), settings::AppSettings::defaults().copyWith(changes).encode());
    }

    std::optional<editor::ResolvedRecordBudgetHint> hint(qint64 category, int incomeSide = 0)
    {
        const RecordBudgetHintQuery q{1, kJan1, category, incomeSide};
        return await(database->read([q](db::Connection& c) { return editor::resolveRecordBudgetHintIn(c, q); }));
    }
};

QStringList chipTexts(const editor::FrequentRemarksNotifier& source)
{
    QStringList out;
    for (const editor::RemarkChip& chip : source.chips())
        out << chip.content;
    return out;
}

TEST_F(EditorScreenData, RemarkChipsFollowTheCategoryAndLiveWrites)
{
    const qint64 lunch = addCategory(0, 1, food, std::nullopt, QStringLiteral("午餐"));
    addRemark(QStringLiteral("午饭"), food, 3);
    addRemark(QStringLiteral(" 午饭 "), lunch, 2);
    addRemark(QStringLiteral("地铁"), -1, 10);
    addRemark(QStringLiteral("工资到账"), salary, 1);

    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    auto owned = std::make_unique<editor::FrequentRemarksNotifier>();
    editor::FrequentRemarksNotifier& source = *owned;
    EXPECT_EQ(source.status(), editor::FrequentRemarksNotifier::Loading);
    source.setCategoryId(lunch);
    source.setContainer(&container);
    // Both live lists arrive: the remarks and the categories of every book.
    ASSERT_TRUE(waitUntil([&] {
        return source.status() == editor::FrequentRemarksNotifier::Ready
            && source.scopeLabel() == QStringLiteral("午餐");
    }));
    // The subcategory sees its parent's remark and the general one; the
    // two spellings of 午饭 are one chip showing the category's own remark.
    EXPECT_EQ(chipTexts(source), (QStringList{QStringLiteral(" 午饭 "), QStringLiteral("地铁")}));
    EXPECT_EQ(source.scopeLabel(), QStringLiteral("午餐"));
    EXPECT_TRUE(source.canSwitchScope());

    source.setShowAll(true);
    EXPECT_EQ(source.scopeLabel(), QStringLiteral("全部"));
    EXPECT_EQ(source.chips().size(), 3);

    // A remark written elsewhere reaches the open panel.
    source.setShowAll(false);
    addRemark(QStringLiteral("加班餐"), lunch, 1);
    ASSERT_TRUE(waitUntil([&] { return source.chips().size() == 3; }));
    // The category's own remarks come first, however often others were used.
    EXPECT_EQ(chipTexts(source),
              (QStringList{QStringLiteral(" 午饭 "), QStringLiteral("加班餐"), QStringLiteral("地铁")}));

    // The categories are released with the last panel that shows them; the
    // shared remark list stays for the templates screens.
    owned.reset();
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    EXPECT_TRUE(waitUntil([&] { return !container.exists(editor::remarkCategoriesProvider.id()); }));
}

TEST_F(EditorScreenData, BudgetHintPicksCategoryParentOrTotal)
{
    const qint64 lunch = addCategory(0, 1, food, std::nullopt, QStringLiteral("午餐"));
    const qint64 transport = addCategory(0, 1, -1, std::nullopt, QStringLiteral("交通"));
    addBudget(1, 0, -1, 300000, ledger::BudgetMode::monthly);
    addBudget(2, 1, food, 100000, ledger::BudgetMode::monthly);
    insertRecord(QStringLiteral("r1"), 0, 40000, cash, lunch);
    insertRecord(QStringLiteral("r2"), 0, 20000, cash, transport);

    // A subcategory falls under its parent's budget.
    auto viaParent = hint(lunch);
    ASSERT_TRUE(viaParent);
    EXPECT_EQ(viaParent->mode, ledger::BudgetMode::monthly);
    EXPECT_EQ(viaParent->usage.budgetType, 1);
    EXPECT_EQ(viaParent->usage.usedMinor, BigInt(40000));
    // A category without its own or its parent's budget, or none: the total.
    for (qint64 category : {transport, qint64(-1)}) {
        auto total = hint(category);
        ASSERT_TRUE(total);
        EXPECT_EQ(total->usage.budgetType, 0);
        EXPECT_EQ(total->usage.usedMinor, BigInt(60000));
    }
    // Income without a category, or in a category without a budget: nothing.
    EXPECT_FALSE(hint(-1, 1));
    EXPECT_FALSE(hint(salary, 1));
    // Switched off in the settings: nothing.
    setHintSettings(false, settings::RecordBudgetHintMode::automatic);
    EXPECT_FALSE(hint(lunch));
}

TEST_F(EditorScreenData, BudgetHintModeChoosesTheYearlyBudget)
{
    addBudget(1, 0, -1, 1200000, ledger::BudgetMode::yearly);
    insertRecord(QStringLiteral("r1"), 0, 12345, cash, food);
    auto automatic = hint(food);
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->mode, ledger::BudgetMode::yearly);
    setHintSettings(true, settings::RecordBudgetHintMode::monthly);
    EXPECT_FALSE(hint(food));
    setHintSettings(true, settings::RecordBudgetHintMode::yearly);
    EXPECT_TRUE(hint(food));
}

TEST_F(EditorScreenData, BudgetHintBarFollowsTheFormAndNewRecords)
{
    addBudget(1, 0, -1, 100000, ledger::BudgetMode::monthly);
    addBudget(2, 2, salary, 200000, ledger::BudgetMode::monthly);
    insertRecord(QStringLiteral("r1"), 0, 60000, cash, food);

    // The bar reads through the app-wide hint provider of a container over the test file.
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    editor::RecordBudgetHintNotifier bar;
    bar.setBookId(1);
    bar.setRecordTime(QDateTime::fromMSecsSinceEpoch(kJan1));
    bar.setCategoryId(food);
    bar.setRecordType(0);
    bar.start(&container);
    ASSERT_TRUE(waitUntil([&] { return bar.shown(); }));
    EXPECT_EQ(bar.text(), QStringLiteral("月总预算: 剩余 ¥400.00 (60.0%)"));
    EXPECT_EQ(bar.tone(), QStringLiteral("green"));

    // A new record overspends the budget while the editor is open.
    insertRecord(QStringLiteral("r2"), 0, 50000, cash, food);
    ASSERT_TRUE(waitUntil([&] { return bar.warning(); }));
    EXPECT_EQ(bar.text(), QStringLiteral("月总预算: 已超支 ¥100.00 (110.0%)"));
    EXPECT_EQ(bar.tone(), QStringLiteral("red"));

    // Excluded from the budget: no bar, whatever the budget.
    bar.setExcludeBudget(true);
    EXPECT_FALSE(bar.shown());
    bar.setExcludeBudget(false);
    ASSERT_TRUE(waitUntil([&] { return bar.shown(); }));

    // An income without a category shows nothing; with the savings target's category, the target.
    bar.setRecordType(1);
    bar.setCategoryId(-1);
    EXPECT_FALSE(bar.shown());
    insertRecord(QStringLiteral("r3"), 1, 200000, cash, salary);
    bar.setCategoryId(salary);
    ASSERT_TRUE(waitUntil([&] { return bar.shown(); }));
    EXPECT_EQ(bar.text(), QStringLiteral("月储蓄目标: 目标 ¥2000.00，已存 ¥2000.00，已达成目标"));
    EXPECT_EQ(bar.tone(), QStringLiteral("teal"));

    // Transfers never show the bar.
    bar.setRecordType(2);
    EXPECT_FALSE(bar.shown());
}

TEST_F(EditorScreenData, PickerStylesAreStoredInOrderAndOpenTheNextEditor)
{
    setPreference(QStringLiteral("record_diy_toolbar"),
                  entry::DiyToolbarConfig::defaults().setEnabled(entry::DiyToolbarAction::tags, false).encode());
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    auto first = std::make_unique<editor::EditorToolbarNotifier>();
    first->setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return first->loaded(); }));
    EXPECT_FALSE(first->dateWheelStyle());
    EXPECT_FALSE(first->timeDialStyle());

    // Two switches in quick succession, then the editor closes at once.
    first->storeStyles(true, false);
    first->storeStyles(true, true);
    EXPECT_TRUE(first->dateWheelStyle());
    EXPECT_TRUE(first->timeDialStyle());
    EXPECT_EQ(first->pendingStyleSaves(), 2);
    first.reset();

    attachment::BillAttachmentService service(database);
    ASSERT_TRUE(waitUntil([&] {
        const entry::DiyToolbarConfig stored = await(service.getDiyToolbarConfig());
        return stored.timePickerStyle() == entry::RecordTimePickerStyle::dial;
    }));
    const entry::DiyToolbarConfig stored = await(service.getDiyToolbarConfig());
    EXPECT_EQ(stored.datePickerStyle(), entry::RecordDatePickerStyle::wheel);
    // The rest of the document survives the style writes.
    EXPECT_FALSE(stored.isEnabled(entry::DiyToolbarAction::tags));
    // Two different writes, two journal entries.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM zm_write_command")), 2);

    {
        editor::EditorToolbarNotifier next;
        next.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return next.loaded() && next.timeDialStyle(); }));
        EXPECT_TRUE(next.dateWheelStyle());
        const QList<editor::EditorToolbarItem> items = next.items();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.front().key, QStringLiteral("tags"));
        EXPECT_FALSE(items.front().enabled);
    }
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    // The document is released with the last editor that read it.
    EXPECT_TRUE(waitUntil([&] { return !container.exists(diyToolbarConfigProvider.id()); }));
}

} // namespace
} // namespace zm::test
