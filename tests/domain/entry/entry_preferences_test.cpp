/*
 * Checks the entry toolbar's settings document: decoding arbitrary stored text, encoding it again,
 * reordering pills, choosing the default account and computing partial changes. Decoding has to
 * yield a full configuration whatever the text holds, so these tests feed it broken shapes and
 * compare the result with the defaults. Modifying calls return a new configuration and can be
 * chained. The last test compares two configurations and applies the difference to a third, so
 * that parts changed elsewhere are kept.
 */
#include "domain/entry/entry_preferences.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::entry;
using A = DiyToolbarAction;

namespace {

// Reduces a configuration to its sequence of actions, so order can be compared without the enabled
// flags.
QList<A> order(const DiyToolbarConfig& c)
{
    QList<A> list;
    for (const auto& item : c.items())
        list << item.action;
    return list;
}

} // namespace

TEST(DiyToolbarConfigTest, UnreadableOrShapelessTextGivesDefaults)
{
    const auto defaults = DiyToolbarConfig::defaults();
    // Nothing here may throw. The entry with "items": null loses its "wheel" as well: a present
    // but unusable items value discards the whole document, whereas the next test shows that a
    // document without the key keeps its styles.
    const std::optional<QString> inputs[] = {std::nullopt,
                                             "",
                                             "   ",
                                             "not json",
                                             "[]",
                                             "{}",
                                             "\"x\"",
                                             "42",
                                             "null",
                                             R"({"items": null, "datePickerStyle": "wheel"})",
                                             R"({"other": 1})"};
    for (const auto& text : inputs)
        EXPECT_EQ(DiyToolbarConfig::decode(text), defaults) << text.value_or("<none>").toStdString();

    EXPECT_EQ(order(defaults), allDiyToolbarActions());
    EXPECT_TRUE(defaults.isEnabled(A::tags));
    EXPECT_FALSE(defaults.isEnabled(A::frequentRemarks));
    EXPECT_EQ(defaults.defaultAccountId(), -1);
}

TEST(DiyToolbarConfigTest, SettingsOnlyDocumentAndBareList)
{
    // One known setting is enough for the document to count, and the absent items are taken from
    // the defaults.
    const auto wheel = DiyToolbarConfig::decode(QStringLiteral(R"({"datePickerStyle":"wheel"})"));
    EXPECT_EQ(wheel.datePickerStyle(), RecordDatePickerStyle::wheel);
    EXPECT_EQ(wheel.items(), DiyToolbarConfig::defaults().items());

    const auto bare = DiyToolbarConfig::decode(QStringLiteral(R"(["keypad_mul_div", "tags"])"));
    // Listed keys come first in their given order, then the missing actions follow in default
    // order. Being listed also switches an action on: keypadMultiplyDivide is off by default but
    // on here.
    QList<A> expected{A::keypadMultiplyDivide,   A::tags,        A::images,   A::discount,  A::location,
                      A::excludeBudget,          A::excludeExIn, A::currency, A::templates, A::frequentRemarks,
                      A::autoSelectFirstCategory};
    EXPECT_EQ(order(bare), expected);
    EXPECT_TRUE(bare.isEnabled(A::keypadMultiplyDivide));
    EXPECT_TRUE(bare.isEnabled(A::tags));
    EXPECT_EQ(bare.datePickerStyle(), RecordDatePickerStyle::calendar);
    EXPECT_EQ(bare.timePickerStyle(), RecordTimePickerStyle::wheel);
    EXPECT_EQ(bare.defaultAccountId(), -1);
}

TEST(DiyToolbarConfigTest, ItemsKeepFirstOccurrenceAndSkipUnknownKeys)
{
    // The first "tags" entry wins, so the later true is ignored. A number as key, a bare number
    // and an unknown name are skipped without rejecting the rest of the list.
    const auto c = DiyToolbarConfig::decode(QStringLiteral(
        R"({"items":[{"key":"tags","enabled":false},{"key":"tags","enabled":true},{"key":"TAGS"},{"key":"images","enabled":"no"},
                     {"key":7}, 5, "nope"]})"));
    EXPECT_FALSE(c.isEnabled(A::tags));
    EXPECT_TRUE(c.isEnabled(A::images)); // a non-boolean flag takes the default
    // Actions the document does not mention are filled in, so the list still has one item per
    // action.
    EXPECT_EQ(c.items().size(), kDiyToolbarActionCount);

    // Keys are case-sensitive. This document isolates the rule: if "TAGS" matched, tags would be
    // off.
    const auto capitals = DiyToolbarConfig::decode(QStringLiteral(R"({"items":[{"key":"TAGS","enabled":false}]})"));
    EXPECT_TRUE(capitals.isEnabled(A::tags));
}

TEST(DiyToolbarConfigTest, DefaultAccountIdAndStyles)
{
    struct Case {
        const char* value;
        qint64 expected;
    };
    // Ids below 1 and unusable types become -1, and true does not count as 1. A fraction is cut,
    // so 12.9 gives 12. Text is trimmed and may be hexadecimal: 0x1F is 1 * 16 + 15 = 31.
    const Case cases[] = {{"0", -1},        {"-5", -1},       {"\"abc\"", -1}, {"true", -1}, {"12.9", 12},
                          {"\" 42 \"", 42}, {"\"0x1F\"", 31}, {"7", 7},        {"null", -1}, {"[3]", -1}};
    for (const auto& c : cases) {
        // The value is inserted into the JSON unquoted, so the quotes within each case decide
        // whether it is read as text or as a number.
        const QString doc = QStringLiteral(R"({"defaultAccountId": %1})").arg(QString::fromUtf8(c.value));
        EXPECT_EQ(DiyToolbarConfig::decode(doc).defaultAccountId(), c.expected) << c.value;
    }
    // Each setting falls back by itself: "Wheel" fails on its capital letter and 1 is not a
    // boolean, yet the valid "dial" beside them is still used.
    const auto styles = DiyToolbarConfig::decode(
        QStringLiteral(R"({"datePickerStyle":"Wheel","timePickerStyle":"dial","autoSelectDefaultAccount":1})"));
    EXPECT_EQ(styles.datePickerStyle(), RecordDatePickerStyle::calendar);
    EXPECT_EQ(styles.timePickerStyle(), RecordTimePickerStyle::dial);
    EXPECT_FALSE(styles.autoSelectDefaultAccount());
}

TEST(DiyToolbarConfigTest, EncodeDefaultsAndRoundTrip)
{
    const QString text = DiyToolbarConfig::defaults().encode();
    // Default values are written out too, and the exact text ties down the item order, the key
    // names and the version field.
    EXPECT_EQ(
        text,
        QStringLiteral(
            R"({"version":1,"items":[{"key":"tags","enabled":true},{"key":"images","enabled":true},)"
            R"({"key":"discount","enabled":true},{"key":"location","enabled":true},{"key":"exclude_budget","enabled":true},)"
            R"({"key":"exclude_ex_in","enabled":true},{"key":"currency","enabled":true},{"key":"templates","enabled":true},)"
            R"({"key":"frequent_remarks","enabled":false},{"key":"keypad_mul_div","enabled":false},)"
            R"({"key":"auto_select_first_cat","enabled":false}],"datePickerStyle":"calendar","timePickerStyle":"wheel",)"
            R"("autoSelectDefaultAccount":false,"defaultAccountId":-1})"));
    EXPECT_EQ(DiyToolbarConfig::decode(text), DiyToolbarConfig::defaults());

    // Every part is moved away from its default, so a field lost in encoding or decoding would
    // make the round trip unequal.
    const auto custom = DiyToolbarConfig::defaults()
                            .setEnabled(A::frequentRemarks, true)
                            .moveSortableItem(0, 6)
                            .copyWithStyles(RecordDatePickerStyle::wheel, RecordTimePickerStyle::dial)
                            .copyWithDefaultAccount(true, 9);
    EXPECT_EQ(DiyToolbarConfig::decode(custom.encode()), custom);
    // Equal configurations must hash alike, otherwise lookups in a QSet or QHash would miss them.
    EXPECT_EQ(qHash(DiyToolbarConfig::decode(custom.encode())), qHash(custom));
    EXPECT_EQ(custom.copyWithDefaultAccount(true, 0).defaultAccountId(), -1);
}

TEST(DiyToolbarConfigTest, MovingPills)
{
    // The second index is the final position: tags leaves place 0, the other pills shift forward,
    // and tags ends at place 6.
    const auto moved = DiyToolbarConfig::defaults().moveSortableItem(0, 6);
    EXPECT_EQ(moved.sortableItems().last().action, A::tags);
    EXPECT_EQ(moved.sortableItems().first().action, A::images);
    EXPECT_EQ(DiyToolbarConfig::defaults().moveSortableItem(2, 2), DiyToolbarConfig::defaults());

    // A switch stored between the pills ends up after all of them.
    const auto mixed = DiyToolbarConfig::decode(QStringLiteral(R"(["tags","templates","images"])"));
    // Decoding keeps the switch where it was stored. Only a move regroups the list.
    EXPECT_EQ(order(mixed).at(1), A::templates);
    // Indexes count pills alone. In tags, templates, images the pill at index 1 is images, not
    // templates, so this call puts images before tags.
    const auto after = mixed.moveSortableItem(1, 0);
    QList<A> expected{A::images,
                      A::tags,
                      A::discount,
                      A::location,
                      A::excludeBudget,
                      A::excludeExIn,
                      A::currency,
                      A::templates,
                      A::frequentRemarks,
                      A::keypadMultiplyDivide,
                      A::autoSelectFirstCategory};
    EXPECT_EQ(order(after), expected);

    // There are seven pills, so 0 to 6 are valid. The cases cover a target one past the end, a
    // negative source and a negative target.
    for (auto [from, to] : {std::pair{0, 7}, std::pair{-1, 0}, std::pair{3, -2}}) {
        try {
            DiyToolbarConfig::defaults().moveSortableItem(from, to);
            // Reached only if the move did not throw, so a silently accepted index fails the test.
            ADD_FAILURE();
        } catch (const Failure& f) {
            EXPECT_EQ(f.code(), FailureCode::validation);
            EXPECT_EQ(f.message(), QStringLiteral("工具栏排序位置无效"));
        }
    }
}

TEST(DiyToolbarConfigTest, EffectiveDefaultAccount)
{
    const QList<DiyAccountRef> accounts{{5, 0, 1}, {6, 1, 1}, {7, 0, 4}, {8, 0, 1}};
    // Only account 5 has an entry. An account without one is usable in every book, so a missing
    // entry must not be read as "bound to no book".
    const QHash<qint64, QSet<qint64>> bindings{{5, {2}}};
    auto doc = [](bool on, qint64 id) { return DiyToolbarConfig::defaults().copyWithDefaultAccount(on, id); };
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 2, doc(true, 5)), 5);
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 1, doc(true, 5)), -1); // bound to book 2 only
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 1, doc(true, 8)), 8); // unbound: every book
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 3, doc(true, 8)), 8);
    // Account 8 would qualify, but the automatic choice is switched off, so the stored id is
    // ignored.
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 1, doc(false, 8)), -1);
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 1, doc(true, 6)), -1); // hidden
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 1, doc(true, 7)), -1); // debt
    // An id that matches no account gives -1 as well, which covers an account that no longer
    // exists.
    EXPECT_EQ(resolveEffectiveDefaultAccountId(bindings, accounts, 1, doc(true, 99)), -1);
}

TEST(DiyToolbarConfigTest, ChangesBetweenTwoDocumentsNameOnlyTheDifferingParts)
{
    const DiyToolbarConfig base = DiyToolbarConfig::defaults();
    const DiyToolbarConfig styled = base.copyWithStyles(RecordDatePickerStyle::wheel, RecordTimePickerStyle::dial);
    const DiyToolbarConfig flagged = base.setEnabled(A::images, false);
    const DiyToolbarConfig moved = base.moveSortableItem(0, 6);
    const DiyToolbarConfig account = base.copyWithDefaultAccount(true, 7);

    struct Case {
        const char* name;
        DiyToolbarConfig to;
        bool items, styles, defaultAccount;
    };
    // Flags and order both belong to the items part. In the "all" case only the date style differs
    // from the base, as wheel is already the default time style, and the account switch is still
    // off while its id is 3. One differing value is enough to mark the whole part.
    const std::vector<Case> cases{
        {"nothing", base, false, false, false},
        {"styles", styled, false, true, false},
        {"a flag", flagged, true, false, false},
        {"the order", moved, true, false, false},
        {"the default account", account, false, false, true},
        {"all",
         moved.copyWithStyles(RecordDatePickerStyle::wheel, RecordTimePickerStyle::wheel)
             .copyWithDefaultAccount(false, 3),
         true, true, true},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure message from this iteration.
        SCOPED_TRACE(c.name);
        const DiyToolbarChanges changes = DiyToolbarChanges::between(base, c.to);
        EXPECT_EQ(changes.items.has_value(), c.items);
        EXPECT_EQ(changes.pickerStyles.has_value(), c.styles);
        EXPECT_EQ(changes.defaultAccount.has_value(), c.defaultAccount);
        EXPECT_EQ(changes.isEmpty(), !c.items && !c.styles && !c.defaultAccount);
        // A difference applied to its own starting point must reproduce the target exactly,
        // including when it is empty.
        EXPECT_EQ(base.copyWith(changes), c.to);
        // allOf carries every part, so the result is the same even when starting from a
        // configuration with other styles.
        EXPECT_EQ(styled.copyWith(DiyToolbarChanges::allOf(c.to)), c.to);
    }
    // Parts changed elsewhere stay: styles written over a moved document.
    EXPECT_EQ(moved.copyWith(DiyToolbarChanges::between(base, styled)),
              moved.copyWithStyles(RecordDatePickerStyle::wheel, RecordTimePickerStyle::dial));
    // An account id below 1 is stored as -1, as copyWithDefaultAccount does.
    EXPECT_EQ(base.copyWith({.defaultAccount = DiyDefaultAccount{true, 0}}).defaultAccountId(), -1);
}
