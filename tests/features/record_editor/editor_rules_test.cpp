/*
 * Checks the rule functions behind the record editor: keypad editing, in-place evaluation, amount
 * parsing, budget defaults, account choice and desktop key mapping. They take and return plain
 * values, so the tests are tables or single calls with no database or window. Key mapping and
 * keypad editing meet in their tokens: mapDesktopKeyToKeypadToken yields × and ⌫, which
 * applyCustomKeypadValue takes as keys. Bad input shows up either as a validation failure or, from
 * inPlaceEvaluationError, as a returned message.
 */
#include "features/record_editor/editor_rules.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <Qt>

namespace zm::editor {
namespace {

// An end of -2 stands for "same as start". at("1234", 2) is a bare cursor after "12", while
// at("1234", 1, 3) selects "23".
KeypadValue at(const QString& text, int start, int end = -2) { return {text, start, end == -2 ? start : end}; }

// With cursor -1 the text column is not read; the whole value, selection included, must come back
// as it was.
struct KeyCase {
    KeypadValue before;
    QString key;
    QString text;
    int cursor; // -1: unchanged value expected
};

// A digit replaces the selection: 9 over "23" in "1234" gives "194" with the cursor at 2. An
// operator leaves the selected digits alone and goes to the end, giving "1234+". Deleting the
// operator in "12+34" joins the operands into "1234", and deleting at position 0 does nothing.
TEST(EditorKeypad, KeysEditTheExpressionAtTheCursorAndRefuseInvalidOperands)
{
    const QString times = QStringLiteral("×");
    // A key is refused when the operand it forms would be invalid: 5 inside "1.23" would make
    // three decimals, and 1 after "88888888888.0" would pass the limit. Other keys repair the text
    // instead. An operator after an operator replaces it ("12+" then × gives "12×"), a trailing
    // dot is dropped before an operator, a lone 0 gives way to 7, and a dot or operator on empty
    // text first gets a 0.
    const std::vector<KeyCase> cases = {
        {KeypadValue::atEnd(""), ".", "0.", 2},
        {KeypadValue::atEnd(""), "+", "0+", 2},
        {KeypadValue::atEnd(""), "7", "7", 1},
        {KeypadValue::atEnd(""), "BACKSPACE", "", 0},
        {KeypadValue::atEnd("12"), "CLEAR", "", 0},
        {KeypadValue::atEnd("0"), "0", "0", 1},
        {KeypadValue::atEnd("0"), "7", "7", 1},
        {KeypadValue::atEnd("1.2"), "3", "1.23", 4},
        {KeypadValue::atEnd("1.23"), "4", "1.23", -1},
        {KeypadValue::atEnd("1.2"), ".", "1.2", 3},
        {KeypadValue::atEnd("12+"), times, "12×", 3},
        {KeypadValue::atEnd("12."), "+", "12+", 3},
        {KeypadValue::atEnd("12+"), "⌫", "12", 2},
        {KeypadValue::atEnd("88888888888"), "9", "88888888888", -1},
        {KeypadValue::atEnd("88888888888.0"), "1", "88888888888.0", -1},
        {KeypadValue::atEnd("5"), "00", "500", 3},
        {at("1234", 2), "+", "12+34", 3},
        {at("1.23", 2), "5", "1.23", -1},
        {at("1234", 1, 3), "9", "194", 2},
        {at("1234", 1, 3), "+", "1234+", 5},
        {at("12+34", 3), "⌫", "1234", 2},
        {at("12+34", 0), "⌫", "12+34", -1},
        {at("1234", 1, 3), "BACKSPACE", "14", 1},
        {KeypadValue::atEnd("3"), "*", "3×", 2},
    };
    for (const KeyCase& c : cases) {
        const KeypadValue out = applyCustomKeypadValue(c.before, c.key);
        if (c.cursor == -1) {
            EXPECT_EQ(out, c.before) << c.before.text.toStdString() << " + " << c.key.toStdString();
            continue;
        }
        EXPECT_EQ(out.text, c.text) << c.before.text.toStdString() << " + " << c.key.toStdString();
        EXPECT_EQ(out.selectionStart, c.cursor) << c.before.text.toStdString() << " + " << c.key.toStdString();
        EXPECT_EQ(out.selectionEnd, c.cursor);
    }
    // A letter x is not the multiplication sign. Unlike a refused digit, an unknown key is an
    // error and does not quietly return the old value.
    EXPECT_FAILURE(applyCustomKeypadValue(KeypadValue::atEnd("1"), QStringLiteral("x")), validation,
                   "不支持的键盘按键：x");
}

TEST(EditorKeypad, InPlaceEvaluationMessagesAndPastedText)
{
    // 5-8 is a well-formed sum, so it gets the below-zero message; division by zero and malformed
    // text such as "1..2" share another one. An empty result means the expression can be
    // evaluated.
    EXPECT_EQ(inPlaceEvaluationError(QStringLiteral("5-8")), QStringLiteral("计算结果不能小于 0"));
    EXPECT_EQ(inPlaceEvaluationError(QStringLiteral("5÷0+3")), QStringLiteral("算式无效或除数不能为 0"));
    EXPECT_EQ(inPlaceEvaluationError(QStringLiteral("88888888888+1")), QStringLiteral("金额不能超过 88888888888.00"));
    EXPECT_EQ(inPlaceEvaluationError(QStringLiteral("1..2")), QStringLiteral("算式无效或除数不能为 0"));
    EXPECT_EQ(inPlaceEvaluationError(QStringLiteral("1+2×3")), std::nullopt);

    // Pasted * and / become × and ÷ one for one, so a cursor at 5 still fits the text. One foreign
    // character rejects the whole edit.
    const auto pasted = filterAmountFieldEdit({QStringLiteral("3*4/2"), 5, 5});
    // Stops the test on an empty result, because the next line dereferences it.
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->text, QStringLiteral("3×4÷2"));
    EXPECT_FALSE(filterAmountFieldEdit({QStringLiteral("3a"), 2, 2}));
}

TEST(EditorAmounts, ParseAmountBoundsAndShapes)
{
    EXPECT_EQ(parseAmount(QString()).decimal(), QStringLiteral("0.00"));
    EXPECT_EQ(parseAmount(QStringLiteral(".5")).decimal(), QStringLiteral("0.50"));
    EXPECT_EQ(parseAmount(QStringLiteral("12.")).decimal(), QStringLiteral("12.00"));
    // The limit itself is allowed; one hundredth more fails.
    EXPECT_EQ(parseAmount(QStringLiteral("88888888888.00")).decimal(), QStringLiteral("88888888888.00"));
    EXPECT_FAILURE(parseAmount(QStringLiteral("88888888888.01")), validation, "金额不能超过 88888888888.00");
    // Negative amounts pass the parser. The rule against going below 0 belongs to the evaluation
    // check above.
    EXPECT_EQ(parseAmount(QStringLiteral("-3")).decimal(), QStringLiteral("-3.00"));
}

TEST(EditorCategories, NibDefaultsFollowTheCategoryThenItsParent)
{
    // parseNib has three outcomes: true, false and no answer. Strings are matched without regard
    // to case or outer spaces, and the number 2 counts as true. An empty optional never equals
    // false, so the 0 case proves a stated false and not a missing one.
    EXPECT_EQ(parseNib(QStringLiteral(R"({"nib":" TRUE "})")), true);
    EXPECT_EQ(parseNib(QStringLiteral(R"({"nib":2})")), true);
    EXPECT_EQ(parseNib(QStringLiteral(R"({"nib":0})")), false);
    EXPECT_EQ(parseNib(QStringLiteral(R"({"nib":"yes"})")), std::nullopt);
    EXPECT_EQ(parseNib(QStringLiteral("{bad")), std::nullopt);
    EXPECT_EQ(parseNib(QStringLiteral(" ")), std::nullopt);
    // "x" gives no answer, so the parent's true decides. In the next case the category's own false
    // wins over the parent, and with neither the default is false.
    EXPECT_TRUE(categoryDefaultsExcludeBudget(QStringLiteral(R"({"nib":"x"})"), QStringLiteral(R"({"nib":true})")));
    EXPECT_FALSE(categoryDefaultsExcludeBudget(QStringLiteral(R"({"nib":false})"), QStringLiteral(R"({"nib":true})")));
    EXPECT_FALSE(categoryDefaultsExcludeBudget(std::nullopt));
}

class EditorAccountRules : public ::testing::Test {
protected:
    static EditorAccount account(qint64 id, qint64 status, qint64 type)
    {
        EditorAccount a;
        a.id = id;
        a.status = status;
        a.type = type;
        a.currency = QStringLiteral("CNY");
        return a;
    }
    // Accounts 1, 2 and 5 are ordinary; 3 is refused for its type and 4 for its status.
    std::vector<EditorAccount> accounts{account(1, 0, 0), account(2, 0, 0), account(3, 0, 4), account(4, 2, 0),
                                        account(5, 0, 0)};
    // Account 5 is limited to books 1 and 2. An account with no entry, such as 1, is not held back
    // by bindings.
    AccountBindings bindings{{5, {1, 2}}};
    std::function<bool(qint64)> inBook(qint64 book)
    {
        // Captures this and reads the lists at call time, so the function must not outlive the
        // fixture.
        return [this, book](qint64 id) { return isSelectableBookAsset(id, bindings, accounts, book); };
    }
};

TEST_F(EditorAccountRules, SelectableAccountsAndDefaults)
{
    EXPECT_TRUE(isSelectableBookAsset(1, bindings, accounts, 1));
    EXPECT_FALSE(isSelectableBookAsset(3, bindings, accounts, 1));
    EXPECT_FALSE(isSelectableBookAsset(4, bindings, accounts, 1));
    EXPECT_FALSE(isSelectableBookAsset(-1, bindings, accounts, 1));
    EXPECT_TRUE(isSelectableBookAsset(5, bindings, accounts, 2));
    EXPECT_FALSE(isSelectableBookAsset(5, bindings, accounts, 3));

    const entry::DiyToolbarConfig on = entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(true, 3);
    EXPECT_EQ(effectiveDefaultAccountId(bindings, accounts, 1, on), -1); // a loan account gives no default
    EXPECT_EQ(effectiveDefaultAccountId(bindings, accounts, 1, on.copyWithDefaultAccount(true, 2)), 2);
    // Account 5 is a usable account but not in book 3, so the default depends on the book as well.
    // The next line shows that a switched-off default ignores its id.
    EXPECT_EQ(effectiveDefaultAccountId(bindings, accounts, 3, on.copyWithDefaultAccount(true, 5)), -1);
    EXPECT_EQ(effectiveDefaultAccountId(bindings, accounts, 1, on.copyWithDefaultAccount(false, 2)), -1);
}

// The arguments are the form's accounts (single, source, target), the record type, whether the
// account was given explicitly, the new default, the old default and the usability check.
TEST_F(EditorAccountRules, ReconciliationDropsUnusableAccountsAndFollowsTheDefault)
{
    // An empty account takes the default; an account still equal to the old
    // default follows the new one; a picked account stays.
    EXPECT_EQ(reconcileCreateModeAccounts({-1, -1, -1}, 0, false, 2, std::nullopt, inBook(1)).accounts.assetId, 2);
    // Account 1 equals the old default 1, so it moves to 2. The next call has no old default, so
    // the same account counts as picked and stays.
    EXPECT_EQ(reconcileCreateModeAccounts({1, -1, -1}, 0, false, 2, 1, inBook(1)).accounts.assetId, 2);
    EXPECT_EQ(reconcileCreateModeAccounts({1, -1, -1}, 0, false, 2, std::nullopt, inBook(1)).accounts.assetId, 1);
    // An account given explicitly that disappears leaves the field empty.
    EXPECT_EQ(reconcileCreateModeAccounts({4, -1, -1}, 0, true, 2, std::nullopt, inBook(1)).accounts.assetId, -1);
    // Account 4 is unusable by status; as it was not given explicitly, the default 2 takes its
    // place.
    EXPECT_EQ(reconcileCreateModeAccounts({4, -1, -1}, 0, false, 2, std::nullopt, inBook(1)).accounts.assetId, 2);
    // A transfer whose default equals the target gets no source.
    const auto t = reconcileCreateModeAccounts({-1, -1, 2}, 2, false, 2, std::nullopt, inBook(1));
    EXPECT_EQ(t.accounts, (FormAccounts{-1, -1, 2}));
    // The result equals the input, so nothing is reported as changed, although a default was on
    // offer.
    EXPECT_FALSE(t.changed);
    // Book 3 drops the account bound to books 1 and 2.
    const auto moved = reconcileCreateModeAccounts({5, -1, -1}, 0, false, -1, std::nullopt, inBook(3));
    EXPECT_EQ(moved.accounts.assetId, -1);
    EXPECT_TRUE(moved.changed);
}

TEST(EditorKeyMap, KeysMapToKeypadTokens)
{
    using Q = Qt::KeyboardModifier;
    // mods holds Qt modifier flags as an int, and an empty token means the key is not for the
    // keypad.
    struct Row {
        int key;
        int mods;
        QString text;
        KeyPhase phase;
        std::optional<QString> token;
    };
    // Symbols are recognised by the typed text and not by the key alone: Shift+8 arrives as "*"
    // and gives ×, while Shift+5 is "%" and must not enter a 5. Held digits and backspace repeat,
    // but CLEAR and = act only on the first press. Control or Meta keeps a digit out of the
    // amount, and key release gives nothing.
    const std::vector<Row> rows = {
        {Qt::Key_8, Q::ShiftModifier, "*", KeyPhase::down, QStringLiteral("×")},
        {Qt::Key_Equal, Q::ShiftModifier, "+", KeyPhase::down, QStringLiteral("+")},
        {Qt::Key_5, Q::ShiftModifier, "%", KeyPhase::down, std::nullopt},
        {Qt::Key_7, Q::KeypadModifier, "7", KeyPhase::repeat, QStringLiteral("7")},
        {Qt::Key_Period, Q::NoModifier, ".", KeyPhase::down, QStringLiteral(".")},
        {Qt::Key_Slash, Q::KeypadModifier, "/", KeyPhase::down, QStringLiteral("/")},
        {Qt::Key_Backspace, Q::NoModifier, "", KeyPhase::repeat, QStringLiteral("⌫")},
        {Qt::Key_Delete, Q::NoModifier, "", KeyPhase::down, QStringLiteral("CLEAR")},
        {Qt::Key_Delete, Q::NoModifier, "", KeyPhase::repeat, std::nullopt},
        {Qt::Key_Equal, Q::NoModifier, "=", KeyPhase::down, QStringLiteral("=")},
        {Qt::Key_Equal, Q::NoModifier, "=", KeyPhase::repeat, std::nullopt},
        {Qt::Key_1, Q::ControlModifier, "1", KeyPhase::down, std::nullopt},
        {Qt::Key_1, Q::MetaModifier, "1", KeyPhase::down, std::nullopt},
        {Qt::Key_unknown, Q::NoModifier, QString(QChar(0x2212)), KeyPhase::down, QStringLiteral("-")},
        {Qt::Key_A, Q::NoModifier, "a", KeyPhase::down, std::nullopt},
        {Qt::Key_Return, Q::NoModifier, "\r", KeyPhase::down, std::nullopt},
        {Qt::Key_1, Q::NoModifier, "1", KeyPhase::up, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mapDesktopKeyToKeypadToken(r.key, r.mods, r.text, r.phase), r.token) << r.key;

    // With false, Control counts only without Meta or Alt beside it. With true, Meta or Control
    // alone is enough.
    EXPECT_TRUE(isPrimarySubmitModifierPressed(Qt::ControlModifier, false));
    EXPECT_FALSE(isPrimarySubmitModifierPressed(Qt::ControlModifier | Qt::MetaModifier, false));
    EXPECT_FALSE(isPrimarySubmitModifierPressed(Qt::ControlModifier | Qt::AltModifier, false));
    EXPECT_TRUE(isPrimarySubmitModifierPressed(Qt::MetaModifier, true));
    EXPECT_TRUE(isPrimarySubmitModifierPressed(Qt::ControlModifier, true));
}

} // namespace
} // namespace zm::editor
