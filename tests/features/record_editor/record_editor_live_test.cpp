/*
 * Writes to the database under an open editor and checks how the form follows. A write made
 * through changeAndSettle is noticed by the editor, which reloads and corrects its category,
 * accounts, tags or book. A write made through execBehind goes unnoticed until a save, which
 * checks the stored state again, applies the differences and stops so that the user can look.
 * Where signals are counted, one outside write has to arrive as a single change, so observers do
 * not see a half-updated form.
 */
#include "features/record_editor/editor_fixture.h"

#include "domain/entry/entry_preferences.h"

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordEditorNotifier;
using editor::RecordEditorParams;

class EditorLive : public EditorFixture {
protected:
    // Counts the model's state changes while `write` lands.
    int changesDuring(RecordEditorNotifier& m, const std::function<void()>& write)
    {
        // The count starts before the write and ends once the model has settled, so every
        // intermediate signal is included. A result of 1 means that all fields were updated
        // together.
        int changes = 0;
        auto c = QObject::connect(&m, &RecordEditorNotifier::changed, [&] { ++changes; });
        changeAndSettle(m, write);
        // The lambda refers to the local counter, so it must not stay connected after this
        // function returns.
        QObject::disconnect(c);
        return changes;
    }
    // This also turns on the automatic first category, as the first argument of setEntryConfig
    // does.
    void setDefaultAccount(qint64 id) { setEntryConfig(true, id); }
};

TEST_F(EditorLive, ACategoryDeletedElsewhereFallsBackToTheFirstOneInOneChange)
{
    // The flag in the category's extra data excludes its records from the budget, which shows as
    // soon as the category is selected.
    const qint64 drinks = addCategory(0, 1, -1, QStringLiteral(R"({"nib":true})"), QStringLiteral("饮料"));
    setEntryConfig(true);
    // The lowest sort value makes food the first category, so both the opening choice and the
    // fallback are predictable.
    exec(QStringLiteral("UPDATE record_category SET sort = -1 WHERE id = ?1"), {food});
    auto m = open();
    EXPECT_EQ(m->categoryId(), food); // the first top-level category, chosen automatically
    m->selectCategory(drinks);
    EXPECT_TRUE(m->excludeBudget());
    const int changes =
        changesDuring(*m, [&] { exec(QStringLiteral("DELETE FROM record_category WHERE id = ?1"), {drinks}); });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m->categoryId(), food);
    // For a top-level category this returns the category's own id and not "none".
    EXPECT_EQ(m->parentCategoryIdOrNone(), food);
    // The fallback was the editor's choice and not the user's, and the budget flag taken from the
    // deleted category must go with it.
    EXPECT_FALSE(m->categoryChosen());
    EXPECT_FALSE(m->excludeBudget());

    // A hidden category still matches and stays.
    qint64 snacks = -1;
    // The category is added while the editor is open and has to be settled in before it can be
    // selected.
    changeAndSettle(*m, [&] { snacks = addCategory(0, 1, food, std::nullopt, QStringLiteral("零食")); });
    m->selectCategory(snacks);
    changeAndSettle(*m,
                    [&] { exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = ?1"), {snacks}); });
    EXPECT_EQ(m->categoryId(), snacks);
    EXPECT_EQ(m->parentCategoryIdOrNone(), food);
}

TEST_F(EditorLive, SwitchingTheCurrentBookRechoosesTheCategoryAndChecksTheAccounts)
{
    const qint64 book2 = addBook();
    const qint64 rent = addCategory(0, book2, -1, std::nullopt, QStringLiteral("房租"));
    const qint64 onlyBook1 = addAccount(QStringLiteral("账本一专用"));
    // An account bound to one book cannot be used in another, which is what the switch below has
    // to notice.
    bindAccountToBook(onlyBook1, 1);
    setEntryConfig(true);
    auto m = open();
    m->selectAccount(onlyBook1);
    m->selectCategory(food);
    const int changes =
        changesDuring(*m, [&] { setPreference(QStringLiteral("current_book_id"), QString::number(book2)); });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m->bookId(), book2);
    // Food belongs to book 1. Rent is the category added to the new book, and it is taken even
    // though the user had picked food.
    EXPECT_EQ(m->categoryId(), rent);
    EXPECT_FALSE(m->categoryChosen());
    EXPECT_EQ(m->assetId(), -1); // bound to book 1 only
    type(*m, {"9"});
    ASSERT_FALSE(save(*m).isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(records()[0].accountBookId, book2);
}

TEST_F(EditorLive, TheDefaultAccountArchivedElsewhereLeavesTheForm)
{
    const qint64 card = addAccount(QStringLiteral("银行卡"));
    // Set before opening, so the editor starts with this account by default and not by the user's
    // choice.
    setDefaultAccount(card);
    auto m = open();
    EXPECT_EQ(m->assetId(), card);
    EXPECT_EQ(m->defaultAccountId(), card);
    const int changes =
        changesDuring(*m, [&] { exec(QStringLiteral("UPDATE asset SET status = 2 WHERE id = ?1"), {card}); });
    EXPECT_EQ(changes, 1);
    // Both the field and the remembered default fall back to -1, the value for no account.
    EXPECT_EQ(m->assetId(), -1);
    EXPECT_EQ(m->defaultAccountId(), -1);

    // A new default follows into a field that held the old one.
    const qint64 other = addAccount(QStringLiteral("支付宝"));
    changeAndSettle(*m, [&] { setDefaultAccount(other); });
    // The field was empty just like the old default, so it counts as untouched and takes the new
    // default.
    EXPECT_EQ(m->assetId(), other);
}

TEST_F(EditorLive, TheEditedRecordDeletedElsewhereBlocksTheSave)
{
    insertRecord("r1", 0, 500, cash, food);
    RecordEditorParams p;
    p.recordId = QStringLiteral("r1");
    auto m = open(p);
    // Makes sure the form could be saved before the deletion, so the refusal below is caused by
    // it.
    ASSERT_TRUE(m->canSubmitNow());
    const int changes = changesDuring(*m, [&] { exec(QStringLiteral("DELETE FROM record WHERE record_id = 'r1'")); });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m->errorMessage(), QStringLiteral("账单不存在或已删除"));
    EXPECT_FALSE(m->canSubmitNow());
}

TEST_F(EditorLive, ARecordCategoryChangedElsewhereIsTakenOverUnlessTheUserPicked)
{
    const qint64 other = addCategory(0, 1, -1, std::nullopt, QStringLiteral("交通"));
    insertRecord("r2", 0, 500, cash, food);
    RecordEditorParams p;
    p.recordId = QStringLiteral("r2");
    auto m = open(p);
    changeAndSettle(
        *m, [&] { exec(QStringLiteral("UPDATE record SET record_cat_id = ?1 WHERE record_id = 'r2'"), {other}); });
    // The category in the form was the one loaded from the record, so the record's new category
    // replaces it.
    EXPECT_EQ(m->categoryId(), other);

    // Moved to another book whose categories do not hold the category: the
    // save refuses and clears it.
    const qint64 book2 = addBook();
    // Food is now picked by hand, and the record is then moved unnoticed to a book that has no
    // categories.
    m->selectCategory(food);
    execBehind(QStringLiteral("UPDATE record SET account_book_id = ?1 WHERE record_id = 'r2'"), {book2});
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("账单所属账本已变更，请重新选择新账本下的分类"));
    // No category stays selected, because food does not exist in the new book; the user has to
    // choose again.
    EXPECT_FALSE(m->categoryId().has_value());
}

TEST_F(EditorLive, TagsDeletedOrTurnedIntoGroupsLeaveTheForm)
{
    addTag(QStringLiteral("a"));
    addTag(QStringLiteral("b"));
    addTag(QStringLiteral("c"));
    auto m = open();
    m->setTagIds({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // All three writes land before the check. Tag a is gone and b has become a group, which cannot
    // be assigned; c is merely hidden and stays.
    changeAndSettle(*m, [&] {
        exec(QStringLiteral("DELETE FROM tag WHERE tag_id = 'a'"));
        exec(QStringLiteral("UPDATE tag SET parent = 1 WHERE tag_id = 'b'"));
        exec(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = 'c'"));
    });
    EXPECT_EQ(m->tagIdList(), QStringList{QStringLiteral("c")});
}

TEST_F(EditorLive, ASaveThatFindsTheAccountsChangedAppliesThemAndStops)
{
    const qint64 card = addAccount(QStringLiteral("银行卡"));
    auto m = open();
    m->selectCategory(food);
    type(*m, {"5"});
    // The account picked by default is archived behind the editor's back.
    changeAndSettle(*m, [&] { setDefaultAccount(card); });
    // The account came in as the new default, not by a pick, which is the state the test needs
    // before archiving it.
    ASSERT_EQ(m->assetId(), card);
    execBehind(QStringLiteral("UPDATE asset SET status = 2 WHERE id = ?1"), {card});
    // The editor learns of the archived account only here. It clears the field and stops, so that
    // no record is written with an account other than the one shown.
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("所选账户已失效或不属于当前账本，已重新选择账户，请确认后再保存"));
    EXPECT_EQ(m->assetId(), -1);
    EXPECT_TRUE(records().empty());
    // The user has seen the change; the next save goes through.
    EXPECT_FALSE(save(*m).isEmpty());
    EXPECT_EQ(records()[0].assetId, -1);
}

TEST_F(EditorLive, ARecordMovedToAnotherBookElsewhereTakesItsCategoryThereInOneChange)
{
    const qint64 book2 = addBook();
    const qint64 home = addCategory(0, book2, -1, std::nullopt, QStringLiteral("居家"));
    const qint64 repairs = addCategory(0, book2, home, std::nullopt, QStringLiteral("维修"));
    // A category of type 1, while the record below has type 0.
    const qint64 bonus = addCategory(1, 1, -1, std::nullopt, QStringLiteral("奖金"));
    insertRecord("r3", 0, 500, cash, food);
    RecordEditorParams p;
    p.recordId = QStringLiteral("r3");
    auto m = open(p);

    // Same book, a category of the other kind: not taken over.
    changeAndSettle(
        *m, [&] { exec(QStringLiteral("UPDATE record SET record_cat_id = ?1 WHERE record_id = 'r3'"), {bonus}); });
    // The old category is not put back either: the record no longer has it, and the new one does
    // not fit the record's type.
    EXPECT_FALSE(m->categoryId().has_value());

    // Moved with a subcategory of the new book: the form follows, parent included.
    const int changes = changesDuring(*m, [&] {
        // Book and category change in one statement, so the editor cannot load the new book
        // together with the old category.
        exec(QStringLiteral("UPDATE record SET account_book_id = ?1, record_cat_id = ?2 WHERE record_id = 'r3'"),
             {book2, repairs});
    });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m->bookId(), book2);
    EXPECT_EQ(m->categoryId(), repairs);
    EXPECT_EQ(m->parentCategoryIdOrNone(), home);
    EXPECT_FALSE(m->categoryChosen());
    // The list now holds the new book's categories, home and its subcategory repairs.
    EXPECT_EQ(m->categoryList().size(), 2);
    ASSERT_EQ(save(*m), QStringLiteral("r3")) << m->errorMessage().toStdString();
    EXPECT_EQ(records()[0].recordCatId, repairs);
    EXPECT_EQ(records()[0].accountBookId, book2);
}

TEST_F(EditorLive, TurningOnAutomaticFirstCategoryFillsAnEmptyCategoryAtOnce)
{
    setEntryConfig(false);
    exec(QStringLiteral("UPDATE record_category SET sort = -1 WHERE id = ?1"), {food});
    RecordEditorParams p;
    p.initialCategoryId = 9999; // gone: the form opens without a category
    auto m = open(p);
    EXPECT_FALSE(m->categoryId().has_value());
    // Set so that the reset which comes with a newly filled category can be seen at the end.
    m->setShowAllRemarks(true);
    changeAndSettle(*m, [&] { setEntryConfig(true); });
    // The setting takes effect in the open editor because its category was empty.
    EXPECT_EQ(m->categoryId(), food);
    EXPECT_FALSE(m->categoryChosen());
    EXPECT_FALSE(m->showAllRemarks());
}

} // namespace
} // namespace zm::test
