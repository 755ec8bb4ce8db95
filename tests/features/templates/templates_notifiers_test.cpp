// The templates screens' state over a real database file: the shared reads
// (the type filter kept for the process, the remark orders), the template
// editor (defaults, a stored transfer, choices that clear the category, the
// refusals, one save for two presses, an unknown template), the templates
// page (one record per completed tap, the instant-save switch and its
// counter, a drop among one book's templates), the remarks tab and dialog,
// and the record editor's quick bar.
#include "data/catalog/catalog_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/templates/templates_public.h"
#include "features/record_editor/screen/template_quick_bar_notifier.h"
#include "features/templates/remarks_notifier.h"
#include "features/templates/template_editor_notifier.h"
#include "features/templates/templates_page_notifier.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace zm::test {
using namespace zm::templates;
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own file and
// container and can count rows from zero. Notifiers are locals of the tests, so they are gone
// before the destructor below closes the database.
class TemplatesNotifiersTest : public ::testing::Test {
protected:
    TemplatesNotifiersTest()
    {
        // The container gets its database before any notifier is attached, since the notifiers
        // reach their data through the container.
        fw::ScreenInputs::injectDatabase(&container, database);
        std::tie(food, cash) = buildLedger(database, [](LedgerBuilder& b) {
            return std::pair{b.firstCategory(), b.account(QStringLiteral("现金"))};
        });
    }
    ~TemplatesNotifiersTest() override
    {
        // Work still running in the container uses the database, so it has to finish before the
        // close.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // A new id for every call keeps two writes with the same content apart, so helpers such as
    // addTemplate can be called repeatedly.
    static QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    TemplateRemarkService service() { return TemplateRemarkService(database); }

    // A transfer gets neither category nor account. Other types use the fixture's account, and
    // `food` unless a category is passed; a passed -1 is kept as -1 and does not fall back to
    // `food`. Returns the id of the stored template.
    qint64 addTemplate(const QString& name, qint64 minor, bool autoSave, qint64 bookId = 1, int type = 0,
                       std::optional<qint64> category = std::nullopt)
    {
        TemplateDraft d;
        d.type = type;
        d.money = Money::minor(minor);
        d.bookId = bookId;
        d.name = name;
        d.categoryId = type == 2 ? std::nullopt : std::optional<qint64>(category.value_or(food));
        d.assetId = type == 2 ? -1 : cash;
        d.autoSave = autoSave;
        return await(service().saveTemplate(freshId(), std::nullopt, d));
    }
    qint64 addRemark(const QString& text, qint64 category, qint64 used)
    {
        return await(service().createRemark(freshId(), text, category, used));
    }
    // Runs `sql` as a subquery, so it must yield a single column. A subquery without a row still
    // gives one row holding NULL, which comes back as -998. Neither marker can be mistaken for a
    // count of 0.
    qint64 scalar(const QString& sql)
    {
        return await(database->read([sql](db::Connection& c) {
            const auto rows = c.select(QStringLiteral("SELECT (") + sql + QStringLiteral(") AS v"), {});
            return rows.empty() ? qint64(-999) : rows.front().intValue(u"v").value_or(-998);
        }));
    }
    // A failed ASSERT leaves only this function, not the test that called it. Idle covers the
    // container's own work; tests that need certain rows wait for those rows as well.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    }
    // What decides the first load, such as setTemplateId or setBookId, is set before this call in
    // most of the tests.
    template <typename VM>
    void attach(VM& vm)
    {
        vm.setContainer(&container);
        settle();
    }

    // The order of these members matters: they are destroyed from the bottom up, so the container
    // goes before the database, and the directory with the file goes last.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("tpl.sqlite")));
    fw::ProviderContainer container;
    qint64 food = 0, cash = 0;
};

// A drop is one row move of the card model, down or up, as Qt's model
// tester accepts it; the other cards keep their order.
TEST(TemplateCardModelTest, ADropIsOneRowMoveEitherWay)
{
    const QList<qint64> unmoved{1, 2, 3, 4, 5};
    // `to` is the index the card has after the move: 0 to 3 turns 1,2,3,4,5 into 2,3,4,1,5. The
    // last two rows, a drop on its own place and a target past the end, must change nothing.
    const struct {
        int from, to;
        QList<qint64> order;
    } cases[] = {
        {0, 3, {2, 3, 4, 1, 5}}, {1, 2, {1, 3, 2, 4, 5}}, {4, 1, {1, 5, 2, 3, 4}}, {2, 2, unmoved}, {0, 5, unmoved},
    };
    for (const auto& c : cases) {
        TemplateCardModel model;
        QList<TemplateCard> cards;
        for (const qint64 id : unmoved)
            cards << TemplateCard{.id = id};
        model.setCards(cards);
        // In Fatal mode the tester aborts as soon as the model breaks Qt's rules, such as a move
        // announced with a wrong target row. Tester and spy are created after setCards, so they
        // see the drop alone.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        model.moveCard(c.from, c.to);
        QList<qint64> order;
        for (const TemplateCard& card : model.cards())
            order << card.id;
        EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
        // A drop that changes nothing must not announce a move either.
        EXPECT_EQ(moved.size(), c.order == unmoved ? 0 : 1) << c.from << " to " << c.to;
    }
}

TEST_F(TemplatesNotifiersTest, SharedReadsKeepTheTypeFilterAndOrderRemarks)
{
    {
        // The block destroys the first page before the second is built, so the filter can only
        // have survived in the container.
        TemplatesPageNotifier page;
        attach(page);
        EXPECT_EQ(page.typeFilter(), -1);
        page.chooseType(2);
        settle();
    }
    TemplatesPageNotifier again;
    attach(again);
    EXPECT_EQ(again.typeFilter(), 2); // leaving and reopening keeps it
    fw::ProviderContainer restarted;
    EXPECT_FALSE(templates::TemplateTypeFilterNotifier::value(restarted)); // a new process starts at all

    // Expected for category 3: its own remarks by use, 5 before 2, then the general one. `tie` has
    // the same count as `generic` and was added later, yet comes first. The remark of category 4
    // stays out despite its 9 uses.
    const qint64 generic = addRemark(QStringLiteral("通用"), -1, 2);
    const qint64 own = addRemark(QStringLiteral("午饭"), 3, 5);
    const qint64 tie = addRemark(QStringLiteral("加餐"), 3, 2);
    addRemark(QStringLiteral("别处"), 4, 9);
    auto ids = [](const std::vector<db::Remark>& rows) {
        QList<qint64> out;
        for (const db::Remark& r : rows)
            out << r.id;
        return out;
    };
    EXPECT_EQ(ids(await(container.read(templates::remarksForCategoryProvider(3)))), (QList<qint64>{own, tie, generic}));
    EXPECT_EQ(ids(await(container.read(templates::allRemarksProvider(templates::RemarkCategoryKey{-1})))),
              QList<qint64>{generic});
}

TEST_F(TemplatesNotifiersTest, EditorStartsEmptyAndAChangeOfTypeOrBookClearsTheCategory)
{
    TemplateEditorNotifier vm;
    attach(vm);
    // The form is ready once its book's categories and the accounts have
    // loaded too: a category chosen before is not among the shown ones. The
    // options always hold "不指定分类", so the book's categories have loaded
    // once the chosen one is among them (the container's idleness does not
    // wait for a watch's first rows).
    const auto offersFood = [&] {
        const QList<ui::OptionValue> options = vm.categoryOptions();
        return std::any_of(options.cbegin(), options.cend(),
                           [&](const ui::OptionValue& o) { return o.value.toLongLong() == food; });
    };
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && offersFood() && !vm.accountEntries().isEmpty(); }));
    EXPECT_EQ(vm.title(), QStringLiteral("新建模板"));
    EXPECT_EQ(vm.type(), 0);
    EXPECT_EQ(vm.shownBookId(), 1);
    EXPECT_EQ(vm.shownCategoryId(), -1);
    EXPECT_EQ(vm.shownAssetId(), -1);
    EXPECT_FALSE(vm.autoSave() || vm.excludeBudget() || vm.excludeExIn());
    EXPECT_FALSE(vm.showCurrencySelect()); // one currency only
    EXPECT_EQ(vm.shownCurrency(), QStringLiteral("CNY"));

    vm.chooseCategory(int(food));
    vm.chooseAccount(int(cash));
    vm.setRemarkText(QStringLiteral("楼下"));
    EXPECT_EQ(vm.shownCategoryId(), food);
    // Categories are offered by type, so one chosen for type 0 cannot stay for type 1. The account
    // and the remark do not depend on the type and are kept.
    vm.chooseType(1);
    EXPECT_EQ(vm.shownCategoryId(), -1);
    EXPECT_EQ(vm.shownAssetId(), cash);
    EXPECT_EQ(vm.remarkText(), QStringLiteral("楼下"));
}

TEST_F(TemplatesNotifiersTest, EditorFillsAStoredTransferAndRefusesWhatTheServiceRefuses)
{
    const qint64 bank = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("招行")); });
    // The amount is 0 on purpose: the editor must show an empty field for it, not "0.00".
    TemplateDraft d;
    d.type = 2;
    d.money = Money::minor(0);
    d.bookId = 1;
    d.assetId = cash;
    d.toAssetId = bank;
    const qint64 id = await(service().saveTemplate(freshId(), std::nullopt, d));

    TemplateEditorNotifier vm;
    // The id is set before attaching, so the first load already reads the stored template instead
    // of starting an empty form.
    vm.setTemplateId(int(id));
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_EQ(vm.title(), QStringLiteral("编辑模板"));
    EXPECT_TRUE(vm.transfer());
    EXPECT_EQ(vm.shownFromAssetId(), cash);
    EXPECT_EQ(vm.shownToAssetId(), bank);
    EXPECT_EQ(vm.amountText(), QString());
    EXPECT_TRUE(vm.remarkChips().isEmpty());

    // A hidden account stays offered; saving with it is refused.
    buildLedger(database, [bank](LedgerBuilder& b) { b.accountStatus(bank, 1); });
    // The status was written straight to the database, so the editor learns of it through its
    // watch. Saving before the new status shows would test the old list.
    ASSERT_TRUE(waitUntil([&] {
        for (const ui::AccountPickerEntry& e : vm.toAccountEntries())
            if (e.id == bank && e.status == ledger::AccountStatus::hidden)
                return true;
        return false;
    }));
    EXPECT_EQ(vm.shownToAssetId(), bank);
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.error(), QStringLiteral("模板关联的转入账户已隐藏，请更换账户"));

    // A settled account stays shown as stopped.
    buildLedger(database, [bank](LedgerBuilder& b) { b.accountStatus(bank, 2); });
    // A settled account is no longer offered as such; it is appended at the end with the suffix
    // because this template still uses it.
    EXPECT_TRUE(waitUntil([&] { return vm.toAccountEntries().back().name == QStringLiteral("招行 (已停用)"); }));
    EXPECT_EQ(vm.shownToAssetId(), bank);

    // Nothing was stored under id 99. Loading has to end all the same, with the error in place of
    // the form.
    TemplateEditorNotifier missing;
    missing.setTemplateId(99);
    attach(missing);
    ASSERT_TRUE(waitUntil([&] { return !missing.loading(); }));
    EXPECT_EQ(missing.error(), QStringLiteral("账单模板不存在或已删除"));

    // A type that is not supported still opens, with "不指定分类" as its only category option; the
    // refusal comes with the save.
    TemplateEditorNotifier odd;
    odd.setPresetType(7);
    attach(odd);
    ASSERT_TRUE(waitUntil([&] { return !odd.loading(); }));
    EXPECT_EQ(odd.categoryOptions().size(), 1);
    EXPECT_FALSE(await(odd.saveAsync()));
    EXPECT_EQ(odd.error(), QStringLiteral("不支持的模板类型 7"));
}

// The rest of the form's choices: a change of book clears the category and
// keeps the account; a second currency brings the currency select, which a
// transfer never shows; the remark chip equal to the typed remark is checked;
// an account hidden after it was chosen stays chosen and the save is refused.
TEST_F(TemplatesNotifiersTest, EditorFollowsBookCurrencyAndRemarkAndRefusesAHiddenAccount)
{
    const qint64 travel = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    // Both remarks belong to `food`, so the two chips are expected only after that category is
    // chosen below.
    addRemark(QStringLiteral("早餐"), food, 2);
    addRemark(QStringLiteral("夜宵"), food, 1);
    TemplateEditorNotifier vm;
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    vm.chooseCategory(int(food));
    vm.chooseAccount(int(cash));
    vm.setRemarkText(QStringLiteral(" 早餐 "));
    ASSERT_TRUE(waitUntil([&] { return vm.remarkChips().size() == 2; }));
    // Each chip is compared with the typed text after trimming: " 早餐 " checks "早餐", and "夜宵" must
    // stay unchecked.
    for (const TemplateRemarkChip& chip : vm.remarkChips())
        EXPECT_EQ(chip.checked, chip.text == QStringLiteral("早餐")) << chip.text.toStdString();

    vm.chooseBook(int(travel));
    EXPECT_EQ(vm.shownBookId(), travel);
    EXPECT_EQ(vm.shownCategoryId(), -1);
    EXPECT_EQ(vm.shownAssetId(), cash);
    vm.chooseBook(1);

    // With one currency there is nothing to select, so the second one has to arrive through the
    // watch before the type changes below mean anything.
    buildLedger(database, [](LedgerBuilder& b) { b.currency(QStringLiteral("USD"), QStringLiteral("0.14")); });
    ASSERT_TRUE(waitUntil([&] { return vm.showCurrencySelect(); }));
    vm.chooseType(2);
    EXPECT_FALSE(vm.showCurrencySelect());
    EXPECT_TRUE(vm.remarkChips().isEmpty());
    vm.chooseType(0);
    EXPECT_TRUE(vm.showCurrencySelect());

    // The category is chosen again because the changes of book and type above have cleared it.
    vm.chooseCategory(int(food));
    vm.chooseAccount(int(cash));
    buildLedger(database, [this](LedgerBuilder& b) { b.accountStatus(cash, 1); });
    ASSERT_TRUE(waitUntil([&] {
        for (const ui::AccountPickerEntry& e : vm.accountEntries())
            if (e.id == cash && e.status == ledger::AccountStatus::hidden)
                return true;
        return false;
    }));
    EXPECT_EQ(vm.shownAssetId(), cash);
    EXPECT_FALSE(await(vm.saveAsync()));
    EXPECT_EQ(vm.error(), QStringLiteral("模板关联的账户已隐藏，请更换账户"));
    // The refused save must not leave a row behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record_template")), 0);
}

TEST_F(TemplatesNotifiersTest, EditorSavesOnceForTwoPressesAndRefusesAHiddenCategory)
{
    TemplateEditorNotifier vm;
    attach(vm);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    vm.setNameText(QStringLiteral("早餐"));
    vm.setAmountText(QStringLiteral("12.5"));
    vm.chooseCategory(int(food));
    vm.chooseAccount(int(cash));
    QSignalSpy saved(&vm, &TemplateEditorNotifier::saved);
    // Both calls run before control returns to the event loop, so the second press arrives while
    // the first save is still under way.
    vm.save();
    vm.save();
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }));
    // Waiting on after the first signal gives a second save time to show itself; without this the
    // checks for exactly one could pass too early.
    settle();
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record_template")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT money_minor FROM record_template")), 1250);

    const qint64 id = scalar(QStringLiteral("SELECT id FROM record_template"));
    // The category is hidden after the template was stored with it, a state the editor itself
    // refuses to save.
    buildLedger(database, [this](LedgerBuilder& b) {
        runCommandIn(b.connection(), b.now(), QStringLiteral("hide-food"),
                     catalog::CatalogService::setCategoryHiddenCommand(food, true));
    });
    TemplateEditorNotifier edit;
    edit.setTemplateId(int(id));
    attach(edit);
    ASSERT_TRUE(waitUntil([&] { return !edit.loading(); }));
    // The form keeps showing the hidden category, marked and last in the list, and leaves the
    // refusal to the save, so the stored choice does not vanish silently.
    EXPECT_EQ(edit.shownCategoryId(), food);
    EXPECT_TRUE(edit.categoryOptions().back().label.endsWith(QStringLiteral(" (已隐藏)")));
    EXPECT_FALSE(await(edit.saveAsync()));
    EXPECT_EQ(edit.error(), QStringLiteral("请选择所属账本下的有效分类"));
}

TEST_F(TemplatesNotifiersTest, PagePostsOneRecordPerCompletedTapAndTheSwitchIsACommandEachTime)
{
    const qint64 id = addTemplate(QStringLiteral("早餐"), 1250, true);
    TemplatesPageNotifier page;
    attach(page);
    ASSERT_TRUE(waitUntil([&] { return page.cards().size() == 1; }));
    QSignalSpy messages(&page, &TemplatesPageNotifier::message);
    // Both conditions are needed: `busy` covers the page's own action, and the container covers
    // the reads that follow it. A tap made before this holds could be ignored.
    auto idle = [&] { return waitUntil([&] { return !page.busy() && container.isIdle(); }); };
    page.applyInstant(id);
    page.applyInstant(id); // ignored while the first runs
    ASSERT_TRUE(idle());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record")), 1);
    // The same template tapped again after the first run has ended is a new posting, so the count
    // goes from 1 to 2.
    page.applyInstant(id);
    ASSERT_TRUE(idle());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record")), 2);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("已通过模板生成账单"));

    // Off on the page, on in the editor, off on the page again.
    page.toggleAutoSave(id, false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(scalar(QStringLiteral("SELECT auto_save FROM record_template")), 0);
    // This change comes from outside the page. The page must show the switch as on before it is
    // turned off again; that second "off" equals the first in content but still has to be carried
    // out, which the stored 0 proves.
    await(service().setTemplateAutoSave(freshId(), id, true));
    ASSERT_TRUE(waitUntil([&] { return page.cards().size() == 1 && page.cards().front().autoSave; }));
    page.toggleAutoSave(id, false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(scalar(QStringLiteral("SELECT auto_save FROM record_template")), 0);

    // Instant saving needs a category.
    TemplateDraft bare;
    // Only money and book are set, so the template has no category. The refusal has to show in the
    // message and also in the stored flag, which stays 0.
    bare.money = Money::minor(500);
    bare.bookId = 1;
    const qint64 noCategory = await(service().saveTemplate(freshId(), std::nullopt, bare));
    ASSERT_TRUE(waitUntil([&] { return page.cards().size() == 2; }));
    page.toggleAutoSave(noCategory, true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("模板未绑定分类，无法直接入账"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT auto_save FROM record_template WHERE id = %1").arg(noCategory)), 0);

    page.deleteTemplate(noCategory);
    ASSERT_TRUE(idle());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("已删除账单模板"));
}

TEST_F(TemplatesNotifiersTest, ADropAmongOneBooksTemplatesKeepsTheOthersInTheirSlots)
{
    const qint64 book2 = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    const qint64 cat2 = buildLedger(database, [book2](LedgerBuilder& b) { return b.firstCategory(book2); });
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i) {
        // Templates at odd places go to the second book, so the books alternate: 0, 2, 4 in book 1
        // and 1, 3, 5 in book2. Each gets a category of its own book.
        const bool second = i % 2 == 1;
        ids << addTemplate(QStringLiteral("t%1").arg(i), 100, false, second ? book2 : 1, 0,
                           second ? std::optional<qint64>(cat2) : std::nullopt);
    }
    TemplatesPageNotifier page;
    attach(page);
    // Three filter options are the two books and "全部账本".
    ASSERT_TRUE(waitUntil([&] { return page.cards().size() == 6 && page.bookFilterOptions().size() == 3; }));
    page.chooseBook(int(book2));
    ASSERT_EQ(page.cards().size(), 3);
    EXPECT_EQ(page.bookPillLabel(), QStringLiteral("旅行"));
    // The indexes count within the filtered list, which holds templates 1, 3 and 5; the last of
    // them moves to the front.
    page.moveCard(2, 0);
    EXPECT_EQ(page.cards().front().id, ids[5]); // shown at once
    // Book2's templates hold the slots 1, 3 and 5 of the full list. Their new order 5, 1, 3 is
    // dealt into those same slots, so 0, 2 and 4 stay where they were.
    const QList<qint64> expected{ids[0], ids[5], ids[2], ids[1], ids[4], ids[3]};
    // `sort` counts from 1, so the second slot is 2. The page shows the new order before the
    // write, so only the stored value tells that the write has landed.
    ASSERT_TRUE(waitUntil(
        [&] { return scalar(QStringLiteral("SELECT sort FROM record_template WHERE id = %1").arg(ids[5])) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return container.isIdle() && page.displayedOrder() == expected; }));
    QList<qint64> stored;
    for (qint64 id : ids)
        stored << scalar(QStringLiteral("SELECT sort FROM record_template WHERE id = %1").arg(id));
    // Listed by template, not by slot: template 1 now stands fourth, template 3 sixth and template
    // 5 second.
    EXPECT_EQ(stored, (QList<qint64>{1, 4, 3, 6, 5, 2}));
    EXPECT_EQ(page.displayedOrder(), expected);

    // A failing reorder puts the stored order back and says why.
    await(database->write([](db::Connection& c) {
        // The trigger aborts every update of `sort`, so the next drop fails inside the database
        // after the page has already shown it.
        c.execute(QStringLiteral("CREATE TRIGGER block_sort BEFORE UPDATE OF sort ON record_template "
                                 "BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
        return 0;
    }));
    QSignalSpy messages(&page, &TemplatesPageNotifier::message);
    page.moveCard(0, 2);
    // Read at once, the page shows the dropped order. After the message it must be back at the
    // stored one.
    EXPECT_NE(page.displayedOrder(), expected);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(page.displayedOrder(), expected);

    // A filter on a book deleted meanwhile reads as all books.
    page.chooseBook(999);
    // The book filter falls back on reading: 999 matches no book, so all six cards return.
    EXPECT_EQ(page.effectiveBookFilter(), -1);
    EXPECT_EQ(page.bookPillLabel(), QStringLiteral("全部账本"));
    EXPECT_EQ(page.cards().size(), 6);
    // Every template here has type 0, so the filter on type 1 leaves no card.
    page.chooseType(1);
    EXPECT_TRUE(waitUntil([&] { return page.cards().isEmpty(); }));
    page.chooseType(-1);
    ASSERT_TRUE(waitUntil([&] { return page.cards().size() == 6; }));
    EXPECT_TRUE(page.createLocation().startsWith(QStringLiteral("/templates/new?bookId=1")));
}

TEST_F(TemplatesNotifiersTest, RemarksTabFiltersSearchesAndSwitchesTheFeature)
{
    // The text mixes Latin letters with a Chinese one, so the search for " ZAO " further down
    // tests trimming and ignoring case together.
    const qint64 lunch = addRemark(QStringLiteral("zao饭"), food, 3);
    addRemark(QStringLiteral("公司楼下"), -1, 1);
    RemarksNotifier tab;
    attach(tab);
    EXPECT_EQ(tab.shownFilter(), kAllRemarkCategories);
    // The subtitle needs the category's name as well as the remark, so the wait covers both reads
    // and not just the number of rows.
    ASSERT_TRUE(waitUntil([&] {
        return tab.remarks().size() == 2 && tab.remarks().front().subtitle == QStringLiteral("餐饮 · 使用 3 次");
    }));
    EXPECT_EQ(tab.defaultCategoryId(), -1);
    tab.chooseFilter(-1);
    ASSERT_TRUE(waitUntil([&] { return tab.remarks().size() == 1; }));
    EXPECT_EQ(tab.remarks().front().subtitle, QStringLiteral("通用备注 · 使用 1 次"));
    tab.chooseFilter(int(food));
    // The category preset for a new remark follows the filter: `food` here, and -1 while all are
    // shown.
    EXPECT_EQ(tab.defaultCategoryId(), food);
    tab.chooseFilter(kAllRemarkCategories);
    ASSERT_TRUE(waitUntil([&] { return tab.remarks().size() == 2; }));
    tab.setQuery(QStringLiteral(" ZAO "));
    // There is no wait after setQuery: the search has to take effect at once on the rows already
    // loaded.
    ASSERT_EQ(tab.remarks().size(), 1);
    EXPECT_EQ(tab.remarks().front().id, lunch);
    tab.setQuery(QStringLiteral("无"));
    EXPECT_TRUE(tab.remarks().isEmpty());
    EXPECT_EQ(tab.deleteQuestion(lunch), QStringLiteral("删除后“zao饭”将不再出现在快捷备注联想中。"));

    // Off then on: two commands, the stored flag follows.
    const qint64 journalBefore = scalar(QStringLiteral("SELECT count(*) FROM zm_write_command"));
    tab.toggleFeature(false);
    EXPECT_TRUE(waitUntil([&] { return !tab.busy() && !tab.featureEnabled(); }));
    tab.toggleFeature(true);
    EXPECT_TRUE(waitUntil([&] { return !tab.busy() && tab.featureEnabled(); }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM zm_write_command")) - journalBefore, 2);

    QSignalSpy messages(&tab, &RemarksNotifier::message);
    tab.deleteRemark(lunch);
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("已删除常用备注"));
}

TEST_F(TemplatesNotifiersTest, RemarkDialogRefusesInsideAndKeepsTheUseCount)
{
    const qint64 existing = addRemark(QStringLiteral("公司楼下"), food, 4);
    struct Case {
        QString content;
        const char* message;
    };
    // The duplicate is refused within `food`, where the remark above was stored, and 201
    // characters are one more than the limit.
    const Case refused[] = {{QStringLiteral("   "), "备注内容不能为空"},
                            {QStringLiteral("公司楼下"), "该分类下已存在相同常用备注"},
                            {QString(201, QLatin1Char('a')), "常用备注不能超过 200 字"}};
    for (const Case& c : refused) {
        RemarkEditNotifier dialog;
        attach(dialog);
        dialog.setCategoryId(int(food));
        dialog.setContent(c.content);
        EXPECT_FALSE(await(dialog.saveAsync()));
        EXPECT_EQ(dialog.error(), QString::fromUtf8(c.message));
        // The content has to differ from the refused one for this to count as typing, hence the
        // added character.
        dialog.setContent(c.content + QStringLiteral("晚"));
        EXPECT_EQ(dialog.error(), QString()) << "typing clears " << c.message;
    }
    RemarkEditNotifier created;
    attach(created);
    created.setContent(QStringLiteral("地铁"));
    EXPECT_TRUE(await(created.saveAsync()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT used_times FROM remark WHERE content = '地铁'")), 0);

    RemarkEditNotifier edited;
    attach(edited);
    // The remark id turns the dialog into an edit. The use count is handed over as well, because
    // the dialog saves it along with the text; the stored 4 must come out unchanged.
    edited.setRemarkId(int(existing));
    edited.setUsedTimes(4);
    edited.setCategoryId(int(food));
    edited.setContent(QStringLiteral("公司楼下食堂"));
    EXPECT_TRUE(await(edited.saveAsync()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT used_times FROM remark WHERE id = %1").arg(existing)), 4);
}

TEST_F(TemplatesNotifiersTest, QuickBarPostsInstantTemplatesAndFillsTheOthers)
{
    // One template is set to post directly, the other is not and has no amount. That also decides
    // the labels: 1999 gives "早餐 ¥19.99", while 0 shows the name alone.
    const qint64 instant = addTemplate(QStringLiteral("早餐"), 1999, true);
    const qint64 plain = addTemplate(QStringLiteral("午饭"), 0, false);
    editor::TemplateQuickBarNotifier bar;
    bar.setBookId(1);
    bar.setRecordType(0);
    // A fixed time, so that the posted record can be compared with the editor's time to the
    // millisecond.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000);
    bar.setRecordTime(at);
    attach(bar);
    ASSERT_TRUE(waitUntil([&] { return bar.chips().size() == 2; }));
    EXPECT_EQ(bar.chips()[0].label, QStringLiteral("早餐 ¥19.99"));
    EXPECT_EQ(bar.chips()[1].label, QStringLiteral("午饭"));

    QSignalSpy applied(&bar, &editor::TemplateQuickBarNotifier::applied);
    QSignalSpy prefill(&bar, &editor::TemplateQuickBarNotifier::prefillRequested);
    QSignalSpy messages(&bar, &editor::TemplateQuickBarNotifier::message);
    auto idle = [&] { return waitUntil([&] { return !bar.busy() && container.isIdle(); }); };
    bar.tap(instant, false);
    bar.tap(instant, false); // ignored while the first runs
    ASSERT_TRUE(idle());
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT record_time FROM record")), at.toMSecsSinceEpoch());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("已通过模板生成账单"));

    bar.tap(instant, true); // a long press only fills
    ASSERT_TRUE(idle());
    EXPECT_EQ(prefill.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record")), 1);

    // While the editor is not idle a tap must neither fill nor post, so the prefill count stays at
    // 1.
    bar.setEditorIdle(false);
    bar.tap(plain, false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(prefill.size(), 1); // nothing while the editor saves
    bar.setEditorIdle(true);

    // With the account settled the template can no longer be posted. The tap then falls back to
    // filling the editor and gives the reason: prefill rises to 2 and applied stays at 1.
    buildLedger(database, [this](LedgerBuilder& b) { b.accountStatus(cash, 2); });
    bar.tap(instant, false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(prefill.size(), 2);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("模板关联的账户已结清，请更换账户"));

    // Both templates have type 0, so a bar for type 1 shows no chips.
    editor::TemplateQuickBarNotifier none;
    none.setBookId(1);
    none.setRecordType(1);
    attach(none);
    EXPECT_TRUE(none.chips().isEmpty());
}

// A stored file can hold a template whose book row went without it (deleting
// a book through the catalog takes its templates along): the bar still fills
// the editor from it and says why the book is not taken over.
TEST_F(TemplatesNotifiersTest, QuickBarFillsFromATemplateWhoseBookIsGone)
{
    const qint64 travel = await(database->write([](db::Connection& c) {
        return runCommandIn(c, 1700000000000, QStringLiteral("book"),
                            catalog::CatalogService::createBookCommand(QStringLiteral("旅行"), 1))
            .toLongLong();
    }));
    // The -1 is passed so that the template has no category; left out, it would get `food`, which
    // was not made for this book.
    const qint64 orphan = addTemplate(QStringLiteral("机票"), 120000, false, travel, 0, -1);
    editor::TemplateQuickBarNotifier bar;
    bar.setBookId(travel);
    bar.setRecordType(0);
    bar.setRecordTime(QDateTime::fromMSecsSinceEpoch(1700000000000));
    attach(bar);
    // The chip has to be loaded while the book still exists, because the tap below starts from it.
    ASSERT_TRUE(waitUntil([&] { return bar.chips().size() == 1; }));
    // Plain SQL removes the book row alone, so the template is left pointing at a book that is
    // gone.
    await(database->write([travel](db::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM account_book WHERE id = ?1"), {travel});
        return 0;
    }));

    QSignalSpy prefill(&bar, &editor::TemplateQuickBarNotifier::prefillRequested);
    QSignalSpy messages(&bar, &editor::TemplateQuickBarNotifier::message);
    bar.tap(orphan, false);
    ASSERT_TRUE(waitUntil([&] { return !bar.busy() && container.isIdle(); }));
    // The missing book does not stop the fill: the editor is asked once, with this template's id,
    // and the message comes in addition.
    ASSERT_EQ(prefill.size(), 1);
    EXPECT_EQ(prefill.front().at(0).toLongLong(), orphan);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("模板关联的账本已不存在"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM record")), 0);
}

} // namespace
} // namespace zm::test
