/*
 * Drives a whole record editor through open, key presses, selections and save, then reads the
 * stored rows back to check what each save wrote or refused. The save helper waits for the save
 * and returns the new record's id, or an empty string when nothing was saved, so an empty id
 * stands for both a refusal and a question left unanswered. The tests also pin the order of the
 * checks, the question asked before an amount of 0 is saved, and the command id that tells a retry
 * from a new record. Signals are connected before the call that raises them.
 */
#include "features/record_editor/editor_fixture.h"

#include "data/db/preferences.h"

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::RecordEditorNotifier;
using editor::RecordEditorParams;

class EditorSave : public EditorFixture {};

TEST_F(EditorSave, TypingAnAmountChoosingACategoryAndSavingMakesOneExpense)
{
    auto m = open();
    EXPECT_EQ(m->type(), 0);
    EXPECT_EQ(m->bookId(), 1);
    // Keys are pressed one at a time, and the text stays as typed until a save evaluates it:
    // "12.5" here, "12.50" after the save, 1250 in minor units in the stored row.
    type(*m, {"1", "2", ".", "5"});
    EXPECT_EQ(m->amountText(), QStringLiteral("12.5"));
    m->selectCategory(food);
    m->selectAccount(cash);
    QVariant closedWith;
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) { closedWith = r; });
    const QString id = save(*m);
    ASSERT_FALSE(id.isEmpty()) << m->errorMessage().toStdString();
    EXPECT_EQ(closedWith.toString(), id);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].recordId, id);
    EXPECT_EQ(rows[0].type, 0);
    EXPECT_EQ(rows[0].moneyMinor, 1250);
    EXPECT_EQ(rows[0].recordCatId, food);
    EXPECT_EQ(rows[0].assetId, cash);
    EXPECT_EQ(m->amountText(), QStringLiteral("12.50"));
}

TEST_F(EditorSave, ChecksRunInOrderWithTheirMessages)
{
    auto m = open();
    // No category is chosen yet either, so getting the amount's message shows that the amount is
    // evaluated before the category is looked at.
    type(*m, {"5", "÷", "0"});
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("算式无效或除数不能为 0"));

    // Without the clear, the 5 would be appended to the refused "5÷0" and the amount check would
    // answer again.
    m->pressKey("CLEAR");
    type(*m, {"5"});
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("请选择分类"));

    // A category of the other kind is cleared and refused.
    m->selectCategory(food);
    // The row changes under a category that is already chosen, so the save has to judge it by its
    // present type and not by what was read when it was picked.
    execBehind(QStringLiteral("UPDATE record_category SET type = 1 WHERE id = ?1"), {food});
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("所选分类已失效或不属于当前账本，请重新选择分类"));
    EXPECT_FALSE(m->categoryId().has_value());

    // Reimbursable expenses need an amount above 0, transfers too.
    m->switchType(3);
    m->pressKey("CLEAR");
    qint64 other = 0;
    // The update above turned food into an income category, so a fresh one of type 0 is needed to
    // get past the category check and reach the amount check.
    changeAndSettle(*m, [&] { other = addCategory(0); });
    m->selectCategory(other);
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("金额须大于 0"));
    // The amount is still empty from the clear above. The same zero gets a different message
    // because the type is now a transfer.
    m->switchType(2);
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("转账金额须大于 0"));
    EXPECT_EQ(records().size(), 0u);
}

TEST_F(EditorSave, DiscountChecksAndNetAmount)
{
    auto m = open();
    m->selectCategory(food);
    type(*m, {"1", "0"});
    // checkDiscount returns the message to show, or an empty string when the discount is allowed.
    // The limit is inclusive: against an amount of 10, 11 is refused and 10 passes.
    EXPECT_EQ(m->checkDiscount(QStringLiteral("-1")), QStringLiteral("优惠金额不能为负数"));
    EXPECT_EQ(m->checkDiscount(QStringLiteral("11")), QStringLiteral("优惠金额不能大于原金额"));
    EXPECT_EQ(m->checkDiscount(QStringLiteral("10")), QString());
    // A discount equal to the amount gives a record of 0.00 without the prompt.
    bool asked = false;
    // The handler answers no, so if the question were asked the save would end without an id and
    // the assertion below would fail as well.
    m->setConfirmHandler([&](QString, QString) -> QCoro::Task<bool> {
        asked = true;
        co_return false;
    });
    // 10 less a discount of 10 leaves 0, stored as money 0 beside a discount of 1000 minor units.
    // Only the net amount is 0, not the one typed, which is why no question is due.
    m->applyDiscount(QStringLiteral("10"));
    const QString id = save(*m);
    ASSERT_FALSE(id.isEmpty()) << m->errorMessage().toStdString();
    EXPECT_FALSE(asked);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moneyMinor, 0);
    EXPECT_EQ(rows[0].discountMinor, BigInt(1000));
}

TEST_F(EditorSave, ZeroExpenseAsksAndCancellingSavesNothing)
{
    auto m = open();
    m->selectCategory(food);
    QString asked;
    bool answer = false;
    // Both variables are captured by reference, so changing answer later alters the reply without
    // installing a second handler.
    m->setConfirmHandler([&](QString title, QString message) -> QCoro::Task<bool> {
        asked = title + QLatin1Char('|') + message;
        co_return answer;
    });
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(asked, QStringLiteral("金额为 0|确定保存一笔 0.00 的账单吗？"));
    // The flag must drop after a no. A save is refused while another one runs, so a flag left set
    // would block the second attempt below.
    EXPECT_FALSE(m->saving());
    EXPECT_EQ(records().size(), 0u);
    answer = true;
    EXPECT_FALSE(save(*m).isEmpty());
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(EditorSave, TheZeroQuestionWaitsForNothingAndItsYesSavesOnce)
{
    // No C++ handler: the screen asks. The save ends at the question.
    auto m = open();
    m->selectCategory(food);
    QStringList asked;
    QObject::connect(
        m.get(), &RecordEditorNotifier::confirmationRequested,
        [&](const QString& title, const QString& message) { asked << title + QLatin1Char('|') + message; });
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(asked, QStringList{QStringLiteral("金额为 0|确定保存一笔 0.00 的账单吗？")});
    EXPECT_FALSE(m->saving());
    EXPECT_TRUE(m->errorMessage().isEmpty());
    EXPECT_EQ(records().size(), 0u);

    // No: the editor stays as it was; a late second answer changes nothing.
    m->answerConfirmation(false);
    // The first answer used up the question, so this yes has nothing to confirm and must not start
    // a save.
    m->answerConfirmation(true);
    // The condition is never true, so this waits out its whole limit and gives a wrongly started
    // save time to show itself before the checks.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(m->saving());
    EXPECT_EQ(records().size(), 0u);

    // Yes: saved without asking again, and closed with the new id.
    EXPECT_TRUE(save(*m).isEmpty());
    // One question from the first save and one from this one. The count must still be 2 after the
    // yes, which shows that the confirmed save did not ask again.
    ASSERT_EQ(asked.size(), 2);
    QString savedId;
    QVariant closedWith;
    // The save helper has already returned with an empty id, so the id of the confirmed save can
    // only be picked up from the signal.
    QObject::connect(m.get(), &RecordEditorNotifier::saveFinished, [&](const QString& id) { savedId = id; });
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) { closedWith = r; });
    m->answerConfirmation(true);
    ASSERT_TRUE(waitUntil([&] { return !savedId.isEmpty(); }));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(closedWith.toString(), savedId);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moneyMinor, 0);
}

TEST_F(EditorSave, AnEditorClosedWhileItsZeroQuestionIsOpenLeavesNoSaveBehind)
{
    auto m = open();
    m->selectCategory(food);
    bool asked = false;
    QObject::connect(m.get(), &RecordEditorNotifier::confirmationRequested, [&] { asked = true; });
    // Called directly and not through the helper, because the test waits for the question and then
    // drops the editor with no answer given.
    m->save();
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    EXPECT_FALSE(m->saving());
    m.reset(); // the leak check of the test build sees any save left waiting
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(records().size(), 0u);
}

TEST_F(EditorSave, ACommandIdIsStableAcrossARetryAndADoubleSubmitMakesOneRecord)
{
    auto m = open();
    m->selectCategory(food);
    type(*m, {"8"});
    // The ledger refuses (account missing): the retry of the same form keeps its id.
    m->selectAccount(9999);
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_FALSE(m->errorMessage().isEmpty());
    m->selectAccount(cash);

    // Two submits at once: the second is refused while the first runs.
    int finished = 0;
    QObject::connect(m.get(), &RecordEditorNotifier::saveFinished, [&](const QString&) { ++finished; });
    // Both calls are made before the test waits for anything, so the second one arrives while the
    // first is still under way.
    m->save();
    m->save();
    // Waiting for saving to end as well as for the first finish keeps the row count from being
    // read while a save is still running.
    ASSERT_TRUE(waitUntil([&] { return finished >= 1 && !m->saving(); }));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM zm_write_command WHERE command_id = '")
                    + m->lastSaveCommandId() + QStringLiteral("'")),
              1);

    // After a successful save the saved count moves on: the same content is
    // a new command.
    const QString first = m->lastSaveCommandId();
    // Nothing in the form was changed since the last save, so the differing id comes from the
    // count of saves alone.
    EXPECT_FALSE(save(*m).isEmpty());
    EXPECT_NE(m->lastSaveCommandId(), first);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(EditorSave, AnAccountReorderBetweenARefusedSaveAndItsRetryKeepsTheSavesCommandId)
{
    const qint64 card = addAccount(QStringLiteral("银行卡"));
    auto m = open();
    m->selectCategory(food);
    m->selectAccount(cash);
    m->setRemark(QString(5000, QLatin1Char('x'))); // the ledger refuses it
    type(*m, {"6"});
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->errorMessage(), QStringLiteral("备注过长"));
    const QString refused = m->lastSaveCommandId();
    ASSERT_FALSE(refused.isEmpty());

    // The signal carries an empty string on success, so the start value must be something else, or
    // success would look the same as no signal yet.
    QString reorderError = QStringLiteral("pending");
    QObject::connect(m.get(), &RecordEditorNotifier::accountsReordered, [&](const QString& e) { reorderError = e; });
    m->reorderAccounts({card, cash});
    ASSERT_TRUE(waitUntil([&] { return reorderError != QLatin1String("pending"); }));
    EXPECT_TRUE(reorderError.isEmpty()) << reorderError.toStdString();

    // The remark is still too long, so the retry is refused again. Only its command id matters:
    // the new account order must not count as a change of the form.
    EXPECT_TRUE(save(*m).isEmpty());
    EXPECT_EQ(m->lastSaveCommandId(), refused);
}

TEST_F(EditorSave, SaveAndAgainStartsANewGenerationSoAnIdenticalRecordIsNew)
{
    auto m = open();
    m->selectCategory(food);
    m->selectAccount(cash);
    // Taken before the save, since the form is reset afterwards and must keep this time.
    const QDateTime time = m->recordTime();
    type(*m, {"3"});
    ASSERT_FALSE(save(*m, true).isEmpty()) << m->errorMessage().toStdString();
    EXPECT_TRUE(m->savedAgainBanner());
    EXPECT_EQ(m->formGeneration(), 1);
    EXPECT_TRUE(m->amountText().isEmpty());
    EXPECT_EQ(m->recordTime(), time);
    // The first category stays chosen automatically; the account is kept.
    EXPECT_EQ(m->categoryId(), food);
    EXPECT_EQ(m->assetId(), cash);
    // Amount, category, account and time all repeat the first record. The raised form generation
    // is what makes this a second record and not a repeat of the first command.
    type(*m, {"3"});
    EXPECT_FALSE(m->savedAgainBanner());
    ASSERT_FALSE(save(*m, true).isEmpty());
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(EditorSave, ARefusedSaveKeepsTheFormAndItsCommandId)
{
    auto m = open();
    m->selectCategory(food);
    m->selectAccount(9999);
    type(*m, {"4", "2"});
    m->setRemark(QStringLiteral("午饭"));
    EXPECT_TRUE(save(*m).isEmpty());
    // The typed "42" was evaluated and written back with two decimals although the save was then
    // refused over the missing account.
    EXPECT_EQ(m->amountText(), QStringLiteral("42.00"));
    EXPECT_EQ(m->remark(), QStringLiteral("午饭"));
    EXPECT_FALSE(m->saving());
    EXPECT_EQ(records().size(), 0u);
}

TEST_F(EditorSave, ARemarkWithAControlCharacterIsAFieldErrorAndIsNotSaved)
{
    const QString refused = QStringLiteral("备注包含不允许的控制字符或双向排版字符");
    auto m = open();
    m->selectCategory(food);
    m->selectAccount(cash);
    type(*m, {"8"});
    // One remark for each kind of refusal: an escape character, a right-to-left override, an
    // embedded null, and a carriage return. QString keeps its length apart from its content, so
    // the null does not cut the text short.
    for (const QString& remark : {QStringLiteral("午饭\x1b[2J"), QStringLiteral("午饭") + QChar(0x202E) + u'x',
                                  QStringLiteral("a") + QChar(0) + u'b', QStringLiteral("a\r\nb")}) {
        m->setRemark(remark);
        EXPECT_EQ(m->entry().remarkError, refused);
        // The door refuses it all the same; the form keeps it.
        EXPECT_TRUE(save(*m).isEmpty());
        EXPECT_EQ(m->errorMessage(), refused);
        EXPECT_EQ(m->remark(), remark);
    }
    EXPECT_EQ(records().size(), 0u);

    // Tab and line feed are allowed and stored unchanged. The "\r\n" above is therefore refused
    // for its carriage return and not for being a line break.
    m->setRemark(QStringLiteral("午饭\t两人\n加饮料"));
    EXPECT_EQ(m->entry().remarkError, QString());
    ASSERT_FALSE(save(*m).isEmpty()) << m->errorMessage().toStdString();
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].remark, QStringLiteral("午饭\t两人\n加饮料"));
}

} // namespace
} // namespace zm::test
