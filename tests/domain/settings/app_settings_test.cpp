/*
 * Checks the settings document from JSON text to an AppSettings value and back, and the partial
 * updates made through copyWith. Blank text gives the defaults, some loose values are normalised,
 * and a wrong type or unknown mode makes the whole document corrupt. AppSettingsChanges::between
 * yields the change set that copyWith takes, so a difference between two values can be replayed on
 * a third. An absent list of pinned routes and an empty one are kept apart throughout.
 */
#include "domain/settings/app_settings.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::settings;

namespace {

// Passes when parsing throws a Failure with the corrupt code and the fixed message. Other
// exception types are not caught here and fail the test in the framework.
void expectCorrupt(const std::optional<QString>& text)
{
    try {
        AppSettings::parse(text);
        // Reached when parse returned normally, so the report shows the text that was wrongly
        // accepted.
        ADD_FAILURE() << "parsed: " << text.value_or("<none>").toStdString();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::corruptData) << text->toStdString();
        EXPECT_EQ(f.message(), QStringLiteral("应用设置格式损坏"));
    }
}

} // namespace

TEST(AppSettingsTest, BlankAndEmptyDocumentsGiveDefaults)
{
    for (const std::optional<QString>& text : {std::optional<QString>(), std::optional<QString>(""),
                                               std::optional<QString>("   "), std::optional<QString>("{}")}) {
        const AppSettings s = AppSettings::parse(text);
        EXPECT_EQ(s, AppSettings::defaults());
        // The defaults hold no pin list at all, not an empty one. This decides which routes take
        // effect in the absent-and-empty test below.
        EXPECT_FALSE(s.sidebarPinnedRoutes().has_value());
    }
    const AppSettings& d = AppSettings::defaults();
    EXPECT_FALSE(d.showBalanceChangeRecordOnHome());
    EXPECT_TRUE(d.showHomeAssetSummaryBanner());
    EXPECT_TRUE(d.showRecordBudgetHint());
    EXPECT_EQ(d.themeSeedHex(), QStringLiteral("138EAA"));
    // The six-digit seed gains a fully opaque alpha byte: 138EAA becomes 0xFF138EAA.
    EXPECT_EQ(d.themeSeedArgb32(), 0xFF138EAAu);
}

TEST(AppSettingsTest, EveryUnreadableDocumentIsCorrupt)
{
    // One bad field is enough, it is not quietly replaced by its default. Numbers are strict, so
    // 1.0 is refused although its value is whole, and mode names are case-sensitive, so "Dark"
    // fails. A seed may not have a space inside it, though spaces around it are tolerated in the
    // next test.
    const char* inputs[] = {
        "[]",
        "42",
        "{not json",
        R"({"showBadgeDots": "yes"})",
        R"({"defaultRecordType": 3})",
        R"({"defaultRecordType": 1.5})",
        R"({"defaultRecordType": -1})",
        R"({"defaultRecordType": 1.0})",
        R"({"recordBudgetHintMode": "weekly"})",
        R"({"themeMode": "Dark"})",
        R"({"themeMode": 2})",
        R"({"themeSeedHex": "12345"})",
        R"({"themeSeedHex": "12 3456"})",
        R"({"sidebarPinnedRoutes": "/books"})",
        R"({"hideAssetMoney": 1})",
    };
    for (const char* text : inputs)
        expectCorrupt(QString::fromUtf8(text));
}

TEST(AppSettingsTest, LenientValuesThatStillParse)
{
    // Empty mode names and a null flag fall back to their defaults. The seed is trimmed, loses its
    // "#" and is put in upper case, so "  #c62828 " becomes C62828.
    const AppSettings s = AppSettings::parse(QStringLiteral(
        R"({"recordBudgetHintMode": "", "themeMode": "", "themeSeedHex": "  #c62828 ", "showBadgeDots": null,
            "defaultRecordType": 2, "unknown": {"x": 1}})"));
    EXPECT_EQ(s.recordBudgetHintMode(), RecordBudgetHintMode::automatic);
    EXPECT_EQ(s.themeMode(), AppThemeModePreference::system);
    EXPECT_EQ(s.themeSeedHex(), QStringLiteral("C62828"));
    EXPECT_TRUE(s.showBadgeDots());
    // 2 is the highest record type accepted, while 3 is among the corrupt inputs above.
    EXPECT_EQ(s.defaultRecordType(), 2);
    // Unknown keys are ignored on reading and not carried along, so saving the value drops them.
    EXPECT_FALSE(s.encode().contains(QStringLiteral("unknown")));

    const AppSettings modes =
        AppSettings::parse(QStringLiteral(R"({"recordBudgetHintMode":"yearly","themeMode":"dark"})"));
    EXPECT_EQ(modes.recordBudgetHintMode(), RecordBudgetHintMode::yearly);
    EXPECT_EQ(modes.themeMode(), AppThemeModePreference::dark);
}

TEST(AppSettingsTest, PinsAreCanonicalisedAndDeduplicated)
{
    // Seven entries leave three routes. The number 5 and "/nowhere" are passed over without making
    // the document corrupt, "books" gains its slash and "/deposits#top" comes out as "/savings".
    // What remains keeps the order of the document.
    const AppSettings s = AppSettings::parse(QStringLiteral(
        R"({"sidebarPinnedRoutes": ["books", "/wishes?tab=1", "/notes", 5, "/nowhere", "/BOOKS", "/deposits#top"]})"));
    ASSERT_TRUE(s.sidebarPinnedRoutes().has_value());
    EXPECT_EQ(*s.sidebarPinnedRoutes(), (QStringList{"/books", "/notes", "/savings"}));

    // A trailing slash is not forgiven, unlike the missing leading one above.
    EXPECT_EQ(canonicalizeSidebarPinnedRoute(QStringLiteral("/books/")), std::nullopt);
    EXPECT_EQ(canonicalizeSidebarPinnedRoute(QStringLiteral("  ")), std::nullopt);
    // The canonical route can be a different page from the one asked for, so it is the result, not
    // the input, that identifies an item.
    EXPECT_EQ(canonicalizeSidebarPinnedRoute(QStringLiteral("/settings")), QStringLiteral("/settings/diy-toolbar"));
    // The lookup canonicalises first, so this alias finds the item filed under another route.
    auto item = sidebarPinnableItemForRoute(QStringLiteral("/automation/widgets"));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->route, QStringLiteral("/automation/url-scheme"));
    EXPECT_EQ(item->title, QStringLiteral("外部联动与组件"));
    EXPECT_FALSE(sidebarPinnableItemForRoute(QStringLiteral("/record/new")).has_value());
    // Adding or removing a pinnable item means changing this number as well.
    EXPECT_EQ(sidebarPinnableItems().size(), 24);
}

TEST(AppSettingsTest, EncodeKeepsKeyOrderAndRoundTrips)
{
    // The exact text fixes key order and the stored mode names. There is no sidebarPinnedRoutes
    // key, because the defaults hold no list.
    EXPECT_EQ(
        AppSettings::defaults().encode(),
        QStringLiteral(R"({"showBalanceChangeRecordOnHome":false,"showHomeAssetSummaryBanner":true,)"
                       R"("showHomeBudgetCard":true,"showRecordBudgetHint":true,"recordBudgetHintMode":"auto",)"
                       R"("defaultRecordType":0,"themeMode":"system","themeSeedHex":"138EAA","hideAssetMoney":false,)"
                       R"("showBadgeDots":true,"launchToQuickRecord":false})"));

    // The seed is given with "#" and in lower case to show that copyWith normalises it just as
    // parsing does.
    const AppSettings custom =
        AppSettings::defaults().copyWith({.showBalanceChangeRecordOnHome = true,
                                          .recordBudgetHintMode = RecordBudgetHintMode::monthly,
                                          .defaultRecordType = 1,
                                          .themeMode = AppThemeModePreference::light,
                                          .themeSeedHex = QStringLiteral("#c62828"),
                                          .hideAssetMoney = true,
                                          .sidebarPinnedRoutes = QStringList{"/debts", "/books"}});
    EXPECT_EQ(custom.themeSeedHex(), QStringLiteral("C62828"));
    EXPECT_TRUE(custom.encode().endsWith(QStringLiteral(R"("sidebarPinnedRoutes":["/debts","/books"]})")));
    const AppSettings emptyPins = AppSettings::defaults().copyWith({.sidebarPinnedRoutes = QStringList{}});
    // The three values cover a pin list that is absent, filled and empty. Equal values must also
    // hash alike, or a hash container keyed by settings would fail to find them.
    for (const AppSettings& value : {AppSettings::defaults(), custom, emptyPins}) {
        EXPECT_EQ(AppSettings::parse(value.encode()), value) << value.encode().toStdString();
        EXPECT_EQ(qHash(AppSettings::parse(value.encode())), qHash(value));
    }
    EXPECT_TRUE(emptyPins.encode().endsWith(QStringLiteral(R"("sidebarPinnedRoutes":[]})")));
}

TEST(AppSettingsTest, AbsentAndEmptyPinsDiffer)
{
    const AppSettings absent = AppSettings::defaults();
    const AppSettings empty = absent.copyWith({.sidebarPinnedRoutes = QStringList{}});
    EXPECT_NE(absent, empty);
    // With no list stored, a built-in set takes effect. The flag decides its size: six routes with
    // true, five with false.
    EXPECT_EQ(absent.effectiveSidebarPinnedRoutes(true),
              (QStringList{"/budget", "/reimburse", "/periodic", "/installments", "/debts", "/automation/auto-bill"}));
    EXPECT_EQ(absent.effectiveSidebarPinnedRoutes(false).size(), 5);
    // A stored empty list wins over the built-in set, so a sidebar without pins stays that way.
    EXPECT_TRUE(empty.effectiveSidebarPinnedRoutes(true).isEmpty());

    // Clearing beats a list given in the same call. It needs a flag of its own because an unset
    // list already means "keep".
    const AppSettings cleared =
        absent.copyWith({.sidebarPinnedRoutes = QStringList{"/books"}, .clearSidebarPinnedRoutes = true});
    EXPECT_FALSE(cleared.sidebarPinnedRoutes().has_value());
}

TEST(AppSettingsTest, ValidationFailures)
{
    // The seed has the right length but one wrong digit. copyWith checks it at once and reports a
    // validation failure, since the value does not come from a stored document.
    try {
        AppSettings::defaults().copyWith({.themeSeedHex = QStringLiteral("12345G")});
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("主题色须为 6 位十六进制颜色码（如 138EAA）"));
    }
    // copyWith does not check the record type; validated does.
    const AppSettings bad = AppSettings::defaults().copyWith({.defaultRecordType = 5});
    // bad is built outside the try block, so a throw from copyWith would fail the test instead of
    // passing for the expected one.
    try {
        bad.validated();
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("默认记账类型仅支持支出、收入或转账"));
    }
    EXPECT_EQ(AppSettings::defaults().validated(), AppSettings::defaults());
}

TEST(AppSettingsTest, ChangesBetweenTwoDocumentsNameOnlyTheDifferingFields)
{
    const AppSettings base = AppSettings::defaults();
    const AppSettings pinned = base.copyWith({.sidebarPinnedRoutes = QStringList{"/books"}});
    struct Case {
        const char* name;
        AppSettings from;
        AppSettings to;
    };
    // The last three pairs take the pin list from absent to filled, from filled to empty and from
    // filled to absent. The last one cannot be expressed by an unset list, which would read as no
    // change.
    const std::vector<Case> cases{
        {"nothing", base, base},
        {"one flag", base, base.copyWith({.launchToQuickRecord = true})},
        {"mode and seed", base,
         base.copyWith(
             {.recordBudgetHintMode = RecordBudgetHintMode::yearly, .themeSeedHex = QStringLiteral("C62828")})},
        {"pins added", base, pinned},
        {"pins emptied", pinned, pinned.copyWith({.sidebarPinnedRoutes = QStringList{}})},
        {"pins removed", pinned, base},
    };
    // Someone else changed other fields of the stored document meanwhile.
    const AppSettings stored = pinned.copyWith({.hideAssetMoney = true, .showBadgeDots = false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppSettingsChanges changes = AppSettingsChanges::between(c.from, c.to);
        // Replaying the difference on its own starting value must rebuild the target, and the set
        // must be empty exactly when both are equal.
        EXPECT_EQ(c.from.copyWith(changes), c.to);
        EXPECT_EQ(changes.isEmpty(), c.from == c.to);
        // No case touches these two flags, so the stored values must survive the merge. Writing
        // c.to as a whole would put both back to their defaults.
        const AppSettings merged = stored.copyWith(changes);
        EXPECT_TRUE(merged.hideAssetMoney());
        EXPECT_FALSE(merged.showBadgeDots());
        EXPECT_EQ(merged.launchToQuickRecord(), c.to.launchToQuickRecord());
        EXPECT_EQ(merged.themeSeedHex(), c.to.themeSeedHex());
        // stored has a pin list of its own, so when the list is not part of the change it must
        // stay ["/books"], even in the "one flag" case, where c.to has no list.
        if (c.from.sidebarPinnedRoutes() != c.to.sidebarPinnedRoutes())
            EXPECT_EQ(merged.sidebarPinnedRoutes(), c.to.sidebarPinnedRoutes());
        else
            EXPECT_EQ(merged.sidebarPinnedRoutes(), stored.sidebarPinnedRoutes());
    }
}
