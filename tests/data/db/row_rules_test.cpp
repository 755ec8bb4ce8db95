/*
 * Checks the rules that give stored column values their meaning, by calling each function directly
 * with literal inputs and no database. Where a rule has many inputs, a test loops over them and
 * adds the input to the failure message, so that the failing one can be told apart. Several tests
 * also pair functions that must agree, such as reading a value and producing it. The reminder
 * tests alone change process state: they set the time zone before each run and put it back
 * afterwards, because instants are read in local time.
 */
#include "data/db/tables/row_rules.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace zm {
namespace {

// Tokens are trimmed, empty ones are skipped, and a repeat is dropped in favour of its first
// place. "  a , b,a ,  c " splits into a, b, a, c and gives a, b, c.
TEST(TemplateTags, SameIdsFromEveryAcceptedForm)
{
    const QStringList expected{"a", "b", "c"};
    struct Case {
        const char* name;
        std::optional<QString> value;
    };
    // The fourth case starts with a blank before the bracket and must still be taken as JSON. Its
    // null and "" add no tag.
    const Case cases[] = {
        {"blanks and repeat", QString("  a , b,a ,  c ")},
        {"plain join", QString("a,b,c")},
        {"json array of texts", QString(R"(["a","b","a","c"])")},
        {"json array with blanks and nulls", QString(R"( [" a ", null, "", "b", "c"] )")},
        {"empty tokens", QString(",a,,b,,c,")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readTemplateTags(c.value), expected) << c.name;
}

TEST(TemplateTags, NothingBlankAndBrokenJson)
{
    // A missing value, a null string, blanks and an empty JSON array all end in the same empty
    // list.
    EXPECT_TRUE(readTemplateTags(std::nullopt).isEmpty());
    EXPECT_TRUE(readTemplateTags(QString()).isEmpty());
    EXPECT_TRUE(readTemplateTags(QString("   ")).isEmpty());
    EXPECT_TRUE(readTemplateTags(QString("[]")).isEmpty());
    // Square brackets around text that is not JSON: split at ",".
    EXPECT_EQ(readTemplateTags(QString("[a,b]")), (QStringList{"[a", "b]"}));
    // A JSON object in brackets' place is not an array: split as text.
    EXPECT_EQ(readTemplateTags(QString(R"({"a":1})")), (QStringList{R"({"a":1})"}));
    // Non-text elements are taken as their JSON text.
    EXPECT_EQ(readTemplateTags(QString(R"([1, "x", true])")), (QStringList{"1", "x", "true"}));
}

// A namespace of its own: the fixture carries the suite name, and in a unity
// batch it would make zm::ReminderTime ambiguous for the files after this one.
namespace reminder_zones {

// Runs its tests once for each zone name given as the parameter, with TZ set to that name.
class ReminderTime : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // The value is copied because the pointer from getenv may no longer hold after setenv. An
        // empty optional records that TZ was not set at all.
        m_oldTz = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TZ", GetParam(), 1);
        // Makes the C library read TZ again; changing the variable alone need not reach its local
        // time functions.
        tzset();
    }
    void TearDown() override
    {
        // An unset TZ is restored by removing it, since an empty TZ does not mean the same as
        // none.
        if (m_oldTz)
            setenv("TZ", m_oldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> m_oldTz;
};

TEST_P(ReminderTime, MinutesOfTheDayAndEpochMilliseconds)
{
    EXPECT_EQ(readReminderTime(0), (ReminderClock{0, 0}));
    // 450 minutes are 7 * 60 + 30. The next value, 1439 = 23 * 60 + 59, is the last one read as
    // minutes.
    EXPECT_EQ(readReminderTime(450), (ReminderClock{7, 30}));
    EXPECT_EQ(readReminderTime(1439), (ReminderClock{23, 59}));

    // 1440 and above are instants: read in local time.
    const QDateTime local(QDate(2026, 3, 29), QTime(21, 5), Qt::LocalTime);
    // The instant is built and read back in the same zone, so 21:05 is expected in each zone
    // although the milliseconds differ.
    EXPECT_EQ(readReminderTime(local.toMSecsSinceEpoch()), (ReminderClock{21, 5}));
    // On this date Berlin is two hours ahead of UTC and not one as in winter, so the offset must
    // be that of the date itself.
    const QDateTime summer(QDate(2026, 7, 1), QTime(6, 45), Qt::LocalTime);
    EXPECT_EQ(readReminderTime(summer.toMSecsSinceEpoch()), (ReminderClock{6, 45}));
    // The first value past the minutes is 1.44 seconds after the epoch. In Shanghai that is 8:00,
    // so the expected clock is computed for the zone and not written down.
    const auto at1440 = readReminderTime(1440);
    const QTime expected = QDateTime::fromMSecsSinceEpoch(1440, Qt::LocalTime).time();
    ASSERT_TRUE(at1440.has_value());
    EXPECT_EQ(*at1440, (ReminderClock{expected.hour(), expected.minute()}));
    // A negative value is an instant before the epoch, not minutes.
    EXPECT_TRUE(readReminderTime(-60000).has_value());
}

// Covers zones on both sides of UTC, with and without daylight saving time.
INSTANTIATE_TEST_SUITE_P(Zones, ReminderTime, ::testing::Values("Asia/Shanghai", "Europe/Berlin", "America/New_York"));

} // namespace reminder_zones

TEST(ReminderTimeExtremes, UnrepresentableInstantGivesNothingWithoutCrashing)
{
    // Either a clock or nothing; never an out-of-range hour.
    for (qint64 v : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        const auto clock = readReminderTime(v);
        if (clock) {
            EXPECT_GE(clock->hour, 0);
            EXPECT_LE(clock->hour, 23);
        }
    }
}

TEST(NoteTrash, ActiveAndTrashAreSplitAtZero)
{
    EXPECT_TRUE(isNoteActive(0));
    EXPECT_FALSE(isNoteInTrash(0));
    EXPECT_TRUE(isNoteActive(-5));
    EXPECT_FALSE(isNoteActive(1));
    EXPECT_TRUE(isNoteInTrash(1));

    // The first argument is the stored trash time, the second the moment of the move. The new time
    // is taken only when the note was not in the trash yet.
    EXPECT_EQ(noteTrashTimeAfterMove(0, 1700000000000), 1700000000000);
    EXPECT_EQ(noteTrashTimeAfterMove(1600000000000, 1700000000000), 1600000000000); // keeps first time
    // Storing 0 would leave the note active by the split above, so a move at time 0 has to give 1.
    EXPECT_EQ(noteTrashTimeAfterMove(0, 0), 1); // at least 1 while trashed
}

TEST(AssetEffective, LoanAccountsHaveTheReversedSense)
{
    struct Case {
        qint64 type;
        qint64 value;
        bool counts;
    };
    // For type 4 a stored 0 means that the account counts; for the other types here a stored 1
    // does.
    const Case cases[] = {
        {0, 1, true}, {0, 0, false}, {6, 1, true}, {6, 0, false}, // ordinary, credit
        {4, 0, true}, {4, 1, false}, // loan: reversed
        {3, 1, true}, // unknown kind = ordinary
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assetCountsInTotals(c.type, c.value), c.counts) << c.type << "/" << c.value;
        // The round trip: the value produced for a wish must read back as that wish. Type 4 with
        // false gives 1, which reads as not counted.
        EXPECT_EQ(assetCountsInTotals(c.type, assetEffectiveValue(c.type, c.counts)), c.counts);
    }
    EXPECT_EQ(assetEffectiveValue(4, true), 0);
    EXPECT_EQ(assetEffectiveValue(0, true), 1);
}

TEST(AssetCurrency, NullAndCnyAreBothTheAnchor)
{
    // A missing and a blank currency give the same code as a stored CNY, so all three compare
    // equal.
    EXPECT_EQ(assetCurrencyCode(std::nullopt), "CNY");
    EXPECT_EQ(assetCurrencyCode(QString("CNY")), "CNY");
    EXPECT_EQ(assetCurrencyCode(QString(" ")), "CNY");
    EXPECT_EQ(assetCurrencyCode(QString("USD")), "USD");
}

TEST(RecordInstallment, OnlyNonBlankKeysMarkGeneratedRecords)
{
    EXPECT_FALSE(isInstallmentGenerated(std::nullopt));
    EXPECT_FALSE(isInstallmentGenerated(QString("")));
    // Blanks alone count as no key, just like a missing or empty one.
    EXPECT_FALSE(isInstallmentGenerated(QString("   ")));
    EXPECT_TRUE(isInstallmentGenerated(QString("7-1")));
}

TEST(CategoryNib, AcceptedValuesAndParentFallback)
{
    struct Case {
        const char* json;
        std::optional<bool> expected;
    };
    // There are three outcomes: true, false, or no answer. Whole numbers count as true unless 0,
    // and texts are compared trimmed and in any case. Anything else, such as "yes", 1.5 or an
    // array, gives no answer and not false.
    const Case cases[] = {
        {R"({"nib":true})", true},
        {R"({"nib":false})", false},
        {R"({"nib":1})", true},
        {R"({"nib":0})", false},
        {R"({"nib":-3})", true},
        {R"({"nib":" TRUE "})", true},
        {R"({"nib":"1"})", true},
        {R"({"nib":"False"})", false},
        {R"({"nib":"0"})", false},
        {R"({"nib":"yes"})", std::nullopt},
        {R"({"nib":null})", std::nullopt},
        {R"({"nib":1.5})", std::nullopt},
        {R"({"other":true})", std::nullopt},
        {"not json", std::nullopt},
        {R"([true])", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(categoryNibOption(QString(c.json)), c.expected) << c.json;
    EXPECT_EQ(categoryNibOption(std::nullopt), std::nullopt);

    const QString parentOn = R"({"nib":"true"})";
    // "yes" gives no answer of its own, so the parent decides. A stored 0 is an answer and
    // therefore stops the fallback.
    EXPECT_TRUE(categoryStartsExcludedFromBudget(QString(R"({"nib":"yes"})"), parentOn));
    EXPECT_TRUE(categoryStartsExcludedFromBudget(QString("not json"), parentOn));
    EXPECT_FALSE(categoryStartsExcludedFromBudget(QString(R"({"nib":0})"), parentOn)); // own value wins
    EXPECT_FALSE(categoryStartsExcludedFromBudget(std::nullopt, std::nullopt));
}

TEST(AutoMapKeys, ReservedKeysInAnyCaseAreNotRules)
{
    // Keys are compared trimmed and in any case, so " Key_Config " is reserved too, and a blank
    // key is never a rule.
    for (const char* key : {"KEY_DRAFT", "key_draft", " Key_Config ", "KEY_CONFIG", "", "   "})
        EXPECT_FALSE(auto_bill::isAutoMapRuleKey(QString(key))) << key;
    // Only the whole key is reserved: one more letter, or a blank in place of the underscore,
    // makes it an ordinary rule.
    for (const char* key : {"星巴克", "KEY_DRAFTS", "key draft", "美团"})
        EXPECT_TRUE(auto_bill::isAutoMapRuleKey(QString(key))) << key;

    EXPECT_FALSE(auto_bill::isValidAutoMapKeyword(" key_config"));
    EXPECT_FALSE(auto_bill::isValidAutoMapKeyword("  "));
    // The limit of 100 counts characters and not bytes; this text would take 300 bytes in UTF-8.
    EXPECT_TRUE(auto_bill::isValidAutoMapKeyword(QString(100, u'字')));
    EXPECT_FALSE(auto_bill::isValidAutoMapKeyword(QString(101, u'字')));
    EXPECT_TRUE(auto_bill::isValidAutoMapKeyword("  " + QString(100, u'a') + "  ")); // measured trimmed
}

} // namespace
} // namespace zm
