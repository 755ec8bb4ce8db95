/*
 * Feeds key events to the editor's handleKeyEvent and checks both their effect and the returned
 * flag: true means the editor consumed the key, false leaves it to the focused control or the
 * platform. The outcome depends on the key's text, the modifiers, whether the key is repeating,
 * the focused field and whether an input method is composing. Layout matters as well, since a
 * narrow window handles keys only as a centred dialog, and there just Escape is shown to work.
 * Saves started by a key finish later, so tests wait for a signal or a state change.
 */
#include "features/record_editor/editor_fixture.h"

#include <Qt>

namespace zm::test {
using namespace zm::editor;
namespace {

using editor::EditorField;
using editor::RecordEditorNotifier;
using editor::RecordEditorParams;

// Phase values as handleKeyEvent takes them: a first press, and a repeat while the key is held
// down.
constexpr int kDown = 0;
constexpr int kRepeat = 1;

class EditorKeyboard : public EditorFixture {
protected:
    // The defaults describe a first press in the amount field with no modifier and no composition.
    // The last parameter of handleKeyEvent is left at its own default.
    static bool key(RecordEditorNotifier& m, int k, const QString& text = QString(), int mods = Qt::NoModifier,
                    EditorField field = EditorField::amount, int phase = kDown, bool composing = false)
    {
        return m.handleKeyEvent(k, mods, text, phase, int(field), composing);
    }
};

TEST_F(EditorKeyboard, KeysTypeTheAmountAndEnterEvaluatesBeforeItSaves)
{
    auto m = open();
    m->selectCategory(food);
    EXPECT_TRUE(key(*m, Qt::Key_1, "1"));
    EXPECT_TRUE(key(*m, Qt::Key_2, "2", Qt::KeypadModifier));
    // The typed text decides and not the key code: Shift+8 arrives as Key_8 with "*" and enters ×,
    // not 8.
    EXPECT_TRUE(key(*m, Qt::Key_8, "*", Qt::ShiftModifier));
    EXPECT_TRUE(key(*m, Qt::Key_3, "3"));
    EXPECT_FALSE(key(*m, Qt::Key_1, "1", Qt::ControlModifier)); // Ctrl+1 types nothing
    // The text "%" is no amount key, so it is left unconsumed and the expression stays at 12×3.
    EXPECT_FALSE(key(*m, Qt::Key_5, "%", Qt::ShiftModifier));
    EXPECT_EQ(m->amountText(), QStringLiteral("12×3"));
    EXPECT_EQ(m->amountPreview(), QStringLiteral("= 36.00"));

    // Holding Backspace deletes repeatedly; holding Delete clears once.
    EXPECT_TRUE(key(*m, Qt::Key_Backspace, QString(), Qt::NoModifier, EditorField::amount, kRepeat));
    EXPECT_EQ(m->amountText(), QStringLiteral("12×"));
    // The repeated Delete is not consumed and leaves 12× in place; otherwise the 3 typed next
    // could not lead to 36.00.
    EXPECT_FALSE(key(*m, Qt::Key_Delete, QString(), Qt::NoModifier, EditorField::amount, kRepeat));
    EXPECT_TRUE(key(*m, Qt::Key_3, "3"));

    QVariant closed = QStringLiteral("open");
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) { closed = r; });
    // With an expression in the field, Enter only replaces it by its result, 12 × 3 = 36.00.
    // Nothing is saved yet.
    EXPECT_TRUE(key(*m, Qt::Key_Return, "\r"));
    EXPECT_EQ(m->amountText(), QStringLiteral("36.00"));
    EXPECT_TRUE(records().empty());
    // The field now holds a plain amount, so the next Enter saves; the keypad's Enter counts the
    // same as Return.
    EXPECT_TRUE(key(*m, Qt::Key_Enter, "\r", Qt::KeypadModifier));
    // The key event returns before the save is done, so the test waits until the close signal has
    // replaced the starting text.
    ASSERT_TRUE(waitUntil([&] { return closed.toString() != QLatin1String("open"); }));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].moneyMinor, 3600);
    EXPECT_EQ(closed.toString(), records()[0].recordId);
}

TEST_F(EditorKeyboard, PrimaryEnterSavesAndStaysOtherModifiersDoNothing)
{
    auto m = open();
    m->selectCategory(food);
    type(*m, {"7"});
    // Control counts only when it is the sole modifier; with Meta added the key is left alone.
    EXPECT_FALSE(key(*m, Qt::Key_Return, "\r", Qt::ControlModifier | Qt::MetaModifier));
    EXPECT_FALSE(key(*m, Qt::Key_Return, "\r", Qt::ShiftModifier));
    EXPECT_FALSE(key(*m, Qt::Key_Return, "\r", Qt::AltModifier));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(key(*m, Qt::Key_Return, "\r", Qt::ControlModifier));
    // The banner marks a save that keeps the editor open; by then the amount is cleared for the
    // next record.
    ASSERT_TRUE(waitUntil([&] { return m->savedAgainBanner(); }));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_TRUE(m->amountText().isEmpty());
}

TEST_F(EditorKeyboard, TextFieldsTypeNormallyAndTabCyclesTheFields)
{
    RecordEditorParams p;
    // A transfer has a fee field, which makes the Tab cycle one field longer than for type 0
    // below.
    p.initialType = 2;
    auto m = open(p);
    std::vector<int> focus;
    QObject::connect(m.get(), &RecordEditorNotifier::focusFieldRequested, [&](int f) { focus.push_back(f); });
    EXPECT_FALSE(key(*m, Qt::Key_5, "5", Qt::NoModifier, EditorField::remark)); // goes into the remark
    EXPECT_TRUE(m->amountText().isEmpty());
    EXPECT_TRUE(key(*m, Qt::Key_Tab, "\t", Qt::NoModifier, EditorField::remark));
    EXPECT_TRUE(key(*m, Qt::Key_Backtab, QString(), Qt::ShiftModifier, EditorField::remark));
    EXPECT_TRUE(key(*m, Qt::Key_Tab, "\t", Qt::NoModifier, EditorField::amount));
    // The cycle is amount, fee, remark: Tab from the remark wraps to the amount, Shift+Tab from
    // the remark steps back to the fee, and Tab from the amount goes on to the fee.
    EXPECT_EQ(focus, (std::vector<int>{int(EditorField::amount), int(EditorField::fee), int(EditorField::fee)}));
    m->switchType(0);
    focus.clear();
    EXPECT_TRUE(key(*m, Qt::Key_Backtab, QString(), Qt::ShiftModifier, EditorField::remark));
    // Type 0 leaves the fee out, so stepping back from the remark reaches the amount directly.
    EXPECT_EQ(focus, std::vector<int>{int(EditorField::amount)});

    // While an input method composes, Escape, Tab and Enter belong to it.
    QVariant closed = QStringLiteral("open");
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) { closed = r; });
    for (int k : {int(Qt::Key_Escape), int(Qt::Key_Tab), int(Qt::Key_Return)})
        EXPECT_FALSE(key(*m, k, QString(), Qt::NoModifier, EditorField::remark, kDown, true)) << k;
    EXPECT_EQ(closed.toString(), QStringLiteral("open"));
    // Escape on the changed form (its type was switched) asks before it
    // closes; discarding then closes it.
    int asked = 0;
    QObject::connect(m.get(), &RecordEditorNotifier::discardConfirmationRequested, [&] { ++asked; });
    EXPECT_TRUE(key(*m, Qt::Key_Escape, QString(), Qt::NoModifier, EditorField::remark));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closed.toString(), QStringLiteral("open"));
    m->discardAndClose();
    EXPECT_TRUE(closed.isNull());
}

TEST_F(EditorKeyboard, EscapeDuringASaveIsConsumedAndNarrowWindowsOnlyCloseInADialog)
{
    auto m = open();
    m->selectCategory(food);
    type(*m, {"1"});
    int closes = 0;
    QObject::connect(m.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant& r) {
        // A close after a save carries the record's id. Counting null results alone leaves that
        // close out, so the counter shows only closes caused by Escape.
        if (r.isNull())
            ++closes;
    });
    // The save is started without waiting, so Escape arrives while it is still running.
    m->save();
    ASSERT_TRUE(m->saving());
    // Escape is consumed so that nothing else acts on it, but it must not close the editor under a
    // running save.
    EXPECT_TRUE(key(*m, Qt::Key_Escape, QString(), Qt::NoModifier, EditorField::none));
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(waitUntil([&] { return !m->saving(); }));

    auto narrow = open();
    narrow->setDesktop(false);
    QObject::connect(narrow.get(), &RecordEditorNotifier::closeRequested, [&](const QVariant&) { ++closes; });
    EXPECT_FALSE(key(*narrow, Qt::Key_1, "1", Qt::NoModifier, EditorField::none));
    EXPECT_FALSE(key(*narrow, Qt::Key_Escape, QString(), Qt::NoModifier, EditorField::none));
    // As a dialog the narrow editor handles Escape, while Tab is still left to the platform.
    narrow->setCenteredModal(true);
    EXPECT_FALSE(key(*narrow, Qt::Key_Tab, "\t", Qt::NoModifier, EditorField::none));
    EXPECT_TRUE(key(*narrow, Qt::Key_Escape, QString(), Qt::NoModifier, EditorField::none));
    // This form was never changed, so Escape closes it at once without asking. The one close
    // counted comes from here, none from the editor above.
    EXPECT_EQ(closes, 1);
    // With the last flag set to false, even the dialog leaves Escape unhandled.
    EXPECT_FALSE(narrow->handleKeyEvent(Qt::Key_Escape, 0, QString(), kDown, int(EditorField::none), false, false));
}

} // namespace
} // namespace zm::test
