// The settings documents changed field by field: writers that started from
// the same stored copy keep each other's changes, the commands keep their
// payloads, and the two policies for an unreadable settings document.
#include "data/settings/settings_service.h"

#include "data/db/preferences.h"
#include "data/command/command_journal.h"
#include "data/ledger/row_queries_fixture.h"

namespace zm::test {
using namespace zm::settings;
namespace {

// Tests here put a preference in place or read it back straight through the database, past the
// service. That lets them compare what the service answers with what it really left in the row,
// and set up rows the service itself would not write, such as broken text.
class SettingsServiceTest : public RowQueriesFixture {
public:
    SettingsService service{database};

    std::optional<QString> stored(const db::PreferenceKey& key)
    {
        return await(database->read([key](db::Connection& c) { return db::readPreference(c, key); }));
    }
    void store(const db::PreferenceKey& key, const QString& value)
    {
        await(database->write([key, value](db::Connection& c) { db::writePreference(c, key, value); }));
    }
    // An empty string stands for "no journal row with this id", so comparing with QString() proves
    // that a command was never journalled.
    QString payloadHashOf(const QString& commandId)
    {
        const auto row =
            await(database->read([commandId](db::Connection& c) { return findWriteCommand(c, commandId); }));
        return row ? row->payloadHash : QString();
    }
};

// One writer of the record-entry preferences: the part it changes.
struct EntryWriter {
    const char* name;
    std::function<entry::DiyToolbarConfig(const entry::DiyToolbarConfig&)> change;
};

const std::vector<EntryWriter>& entryWriters()
{
    // The one static vector is what makes the comparison of names by pointer work below: both
    // loops walk the same elements, so a writer's name has the same address in each.
    static const std::vector<EntryWriter> writers{
        {"picker styles",
         [](const entry::DiyToolbarConfig& c) {
             return c.copyWithStyles(entry::RecordDatePickerStyle::wheel, entry::RecordTimePickerStyle::dial);
         }},
        {"pill flag",
         [](const entry::DiyToolbarConfig& c) { return c.setEnabled(entry::DiyToolbarAction::images, false); }},
        {"pill order", [](const entry::DiyToolbarConfig& c) { return c.moveSortableItem(0, 5); }},
        {"default account", [](const entry::DiyToolbarConfig& c) { return c.copyWithDefaultAccount(true, 7); }},
    };
    return writers;
}

TEST_F(SettingsServiceTest, InterleavedEntryPreferenceWritersOfDifferentPartsBothSurvive)
{
    // Numbers the command ids, so each pair runs under fresh ones (a0 and b0, then a1 and b1), and
    // counts the pairs that ran. A reused id would be taken for a replay or a conflict.
    int n = 0;
    for (const EntryWriter& first : entryWriters()) {
        for (const EntryWriter& second : entryWriters()) {
            if (first.name == second.name
                || (QByteArray(first.name).startsWith("pill") && QByteArray(second.name).startsWith("pill")))
                continue; // the same part: the later write wins
            SCOPED_TRACE(std::string(first.name) + " then " + std::string(second.name));
            // Each pair starts again from the defaults. Without this the changes of the pair
            // before would already be in the copy that both writers read.
            store(db::prefs::entryPreferences, entry::DiyToolbarConfig::defaults().encode());
            // Both screens read the same stored copy, then both write.
            const entry::DiyToolbarConfig seen = await(service.getEntryPreferences());
            // Both writes are started before either is awaited, and both are given the same old
            // copy. The service has to work out what changed between the copy and the new
            // document; storing the second document whole would undo the first writer's part.
            auto a = service.changeEntryPreferences(QStringLiteral("a%1").arg(n), seen, first.change(seen));
            auto b = service.changeEntryPreferences(QStringLiteral("b%1").arg(n), seen, second.change(seen));
            await(std::move(a));
            const entry::DiyToolbarConfig last = await(std::move(b));
            ++n;
            // Applying one change after the other gives the right answer only because the two
            // writers touch different parts, which the skip above makes sure of.
            const entry::DiyToolbarConfig expected = second.change(first.change(seen));
            EXPECT_EQ(last, expected);
            EXPECT_EQ(entry::DiyToolbarConfig::decode(stored(db::prefs::entryPreferences)), expected);
        }
    }
    // Four writers make 16 ordered pairs. Four of them pair a writer with itself and two pair the
    // pill writers with each other, which leaves 10. The count also guards against a skip
    // condition that grows too wide and quietly drops pairs.
    EXPECT_EQ(n, 10);
}

TEST_F(SettingsServiceTest, PickerStylesAndTheAccountCommandKeepEachOthersChanges)
{
    // The editor's style write starts from a copy read before the account
    // editor made account 7 the default inside its own command.
    const entry::DiyToolbarConfig seen = await(service.getEntryPreferences());
    // The change is applied on the connection of a write that is already running, without a
    // command id of its own, so it can be part of another command's transaction.
    await(database->write([](db::Connection& c) {
        entry::DiyToolbarChanges changes;
        changes.defaultAccount = entry::DiyDefaultAccount{true, 7};
        SettingsService::applyEntryPreferenceChanges(c, changes);
    }));
    // Stays empty unless the service calls idFor, so the check below also shows that the id was
    // asked for.
    std::optional<entry::DiyToolbarConfig> named;
    auto idFor = [&named](const entry::DiyToolbarConfig& document) {
        named = document;
        return QStringLiteral("style-1");
    };
    const entry::RecordPickerStyles styles{entry::RecordDatePickerStyle::wheel, entry::RecordTimePickerStyle::dial};
    // The copy passed here is out of date: it was read before account 7 became the default. The
    // result must hold the new styles and that account.
    const entry::DiyToolbarConfig written = await(service.savePickerStyles(idFor, styles, seen));
    EXPECT_EQ(written, seen.copyWithStyles(styles.date, styles.time).copyWithDefaultAccount(true, 7));
    EXPECT_EQ(entry::DiyToolbarConfig::decode(stored(db::prefs::entryPreferences)), written);
    // The command is named from the stored document read just before.
    ASSERT_TRUE(named);
    // Equality with the written document means that idFor was given the merged one, account 7
    // included, and not the caller's old copy with the styles added.
    EXPECT_EQ(*named, written);
}

TEST_F(SettingsServiceTest, InterleavedSettingsWritersOfDifferentFieldsBothSurvive)
{
    const QStringList pins{QStringLiteral("/notes"), QStringLiteral("/budget")};
    // Order 0: the page's change commits first; order 1: the pins first.
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        // Both rounds share one database, so the second has to drop the pins and page fields that
        // the first one stored.
        store(db::prefs::appSettings, AppSettings::defaults().encode());
        const AppSettings seen = await(service.getSettings());
        AppSettingsChanges changes;
        changes.launchToQuickRecord = true;
        changes.recordBudgetHintMode = RecordBudgetHintMode::yearly;
        // This document still carries the pins as they were when it was read. In order 1 it
        // commits after the new pins and would wipe them out if it were stored whole.
        const AppSettings pageNext = seen.copyWith(changes);
        // The ids differ by round because the journal outlives the reset of the settings row. With
        // the same id, round 1 would be answered as a replay and write nothing.
        const QString pageId = QStringLiteral("page-%1").arg(order);
        const QString pinsId = QStringLiteral("pins-%1").arg(order);
        if (order == 0) {
            auto page = service.changeSettings(pageId, seen, pageNext);
            auto pinned = service.saveSidebarPins(pinsId, pins);
            await(std::move(page));
            await(std::move(pinned));
        } else {
            auto pinned = service.saveSidebarPins(pinsId, pins);
            auto page = service.changeSettings(pageId, seen, pageNext);
            await(std::move(pinned));
            await(std::move(page));
        }
        const AppSettings now = AppSettings::parse(stored(db::prefs::appSettings));
        EXPECT_TRUE(now.launchToQuickRecord());
        EXPECT_EQ(now.recordBudgetHintMode(), RecordBudgetHintMode::yearly);
        EXPECT_EQ(now.sidebarPinnedRoutes(), std::optional<QStringList>(pins));
    }

    // Two pages from one copy, different fields; then the same field: the
    // later write wins for it.
    const AppSettings seen = await(service.getSettings());
    AppSettingsChanges hide;
    hide.hideAssetMoney = true;
    AppSettingsChanges dots;
    dots.showBadgeDots = false;
    // Neither document knows of the other's change, as both are built from the same copy.
    auto one = service.changeSettings(QStringLiteral("hide"), seen, seen.copyWith(hide));
    auto two = service.changeSettings(QStringLiteral("dots"), seen, seen.copyWith(dots));
    await(std::move(one));
    // The second answer shows the first page's hidden amounts too, so the service returns the
    // merged settings and not the document it was handed.
    const AppSettings both = await(std::move(two));
    EXPECT_TRUE(both.hideAssetMoney());
    EXPECT_FALSE(both.showBadgeDots());
    EXPECT_EQ(both.sidebarPinnedRoutes(), std::optional<QStringList>(pins));
    AppSettingsChanges show;
    show.hideAssetMoney = false;
    // The first document is the state the page started from, and only its differences from the
    // second count as changes. Here hideAssetMoney goes from true to false, so it is written.
    await(service.changeSettings(QStringLiteral("show"), seen.copyWith(hide), seen.copyWith(show)));
    EXPECT_FALSE(AppSettings::parse(stored(db::prefs::appSettings)).hideAssetMoney());
}

// The expected payloads are spelled out by hand, so a changed name, field or order shows up here.
// Such a change matters because an id that comes back with another payload hash is refused as a
// conflict.
TEST_F(SettingsServiceTest, CommandsKeepTheirNamesAndPayloads)
{
    const entry::DiyToolbarConfig config = entry::DiyToolbarConfig::defaults();
    const entry::DiyToolbarConfig next = config.setEnabled(entry::DiyToolbarAction::tags, false);
    // Although only one pill changes, the payload is the whole next document, under the same name
    // that the full save below uses.
    await(service.changeEntryPreferences(QStringLiteral("entry"), config, next));
    EXPECT_EQ(payloadHashOf(QStringLiteral("entry")),
              commandPayloadHash(Json::array({"save-diy-toolbar-v1", next.toJson()})));
    await(service.saveEntryPreferences(QStringLiteral("whole"), config));
    EXPECT_EQ(payloadHashOf(QStringLiteral("whole")),
              commandPayloadHash(Json::array({"save-diy-toolbar-v1", config.toJson()})));

    AppSettingsChanges seed;
    seed.themeSeedHex = QStringLiteral("#c62828");
    const AppSettings settings = AppSettings::defaults().copyWith(seed);
    await(service.changeSettings(QStringLiteral("settings"), AppSettings::defaults(), settings));
    // The hash is taken over the validated form of the settings, so that is the form to hash when
    // comparing.
    EXPECT_EQ(payloadHashOf(QStringLiteral("settings")),
              commandPayloadHash(Json::array({"save-app-settings-v1", settings.validated().toJson()})));

    // Both spellings end up as the single route /books, and the payload holds that cleaned list
    // instead of the raw argument.
    await(service.saveSidebarPins(QStringLiteral("pins"),
                                  QStringList{QStringLiteral("books"), QStringLiteral("/books")}));
    EXPECT_EQ(payloadHashOf(QStringLiteral("pins")),
              commandPayloadHash(Json::array({"app-settings-save-v1", "sidebar-pins", true, Json::array({"/books"})})));
    // Taking the pins away is journalled as false with null, which keeps it apart from a list of
    // pins, journalled as true with an array.
    await(service.saveSidebarPins(QStringLiteral("reset"), std::nullopt));
    EXPECT_EQ(payloadHashOf(QStringLiteral("reset")),
              commandPayloadHash(Json::array({"app-settings-save-v1", "sidebar-pins", false, nullptr})));

    // A replay writes nothing and answers the stored document.
    store(db::prefs::entryPreferences, entry::DiyToolbarConfig::defaults().encode());
    // The row was just put back to the defaults behind the service's back. The repeated id still
    // gets next, the result of its first run, and the check after it shows that the row was not
    // written again.
    EXPECT_EQ(await(service.changeEntryPreferences(QStringLiteral("entry"), config, next)), next);
    EXPECT_EQ(entry::DiyToolbarConfig::decode(stored(db::prefs::entryPreferences)),
              entry::DiyToolbarConfig::defaults());
}

// A page sends the settings it showed, so its change can be laid over the defaults. The pins
// command brings only the pins and fails instead of replacing a document it cannot read.
TEST_F(SettingsServiceTest, UnreadableSettingsAreChangedFromTheDefaultsButRefuseThePins)
{
    const QString broken = QStringLiteral("{broken");
    store(db::prefs::appSettings, broken);
    EXPECT_EQ(await(service.getSettings()), AppSettings::defaults());

    expectFailure(
        [&] { await(service.saveSidebarPins(QStringLiteral("pins"), QStringList{QStringLiteral("/budget")})); },
        FailureCode::corruptData, kPinsSettingsUnreadableMessage);
    // The refused command leaves the unreadable text exactly as it was.
    EXPECT_EQ(stored(db::prefs::appSettings), std::optional<QString>(broken));

    // A screen shows the defaults for it and changes one field of them.
    AppSettingsChanges changes;
    changes.launchToQuickRecord = true;
    const AppSettings shown = AppSettings::defaults();
    // This write does replace the broken text: afterwards the row parses again and holds the
    // defaults with one field changed.
    const AppSettings saved = await(service.changeSettings(QStringLiteral("page"), shown, shown.copyWith(changes)));
    EXPECT_EQ(saved, shown.copyWith(changes));
    EXPECT_EQ(AppSettings::parse(stored(db::prefs::appSettings)), saved);

    // Settings that do not validate fail before anything is journalled.
    AppSettingsChanges bad;
    bad.defaultRecordType = 5;
    EXPECT_FAILURE(await(service.changeSettings(QStringLiteral("bad"), saved, saved.copyWith(bad))), validation,
                   "默认记账类型仅支持支出、收入或转账");
    // With no journal row and the settings unchanged, the failed attempt leaves no trace.
    EXPECT_EQ(payloadHashOf(QStringLiteral("bad")), QString());
    EXPECT_EQ(AppSettings::parse(stored(db::prefs::appSettings)), saved);
}

TEST_F(SettingsServiceTest, TheSettingsCommandReplaysRefusesChangedPayloadsAndChecksIds)
{
    const AppSettings base = AppSettings::defaults();
    AppSettingsChanges dark;
    dark.themeMode = AppThemeModePreference::dark;
    AppSettingsChanges light;
    light.themeMode = AppThemeModePreference::light;

    struct Case {
        const char* name;
        QString id;
        AppSettingsChanges changes;
        std::optional<FailureCode> refused;
    };
    // The cases run in order on one database and build on each other: the second and third need
    // the id "one" that the first has journalled with the dark payload. The last three put the id
    // length at its limits, with 128 characters accepted and 129 or none refused.
    const std::vector<Case> cases{
        {"first run", QStringLiteral("one"), dark, std::nullopt},
        {"replay of the same payload", QStringLiteral("one"), dark, std::nullopt},
        {"same id, another payload", QStringLiteral("one"), light, FailureCode::conflict},
        {"id of 128 characters", QString(128, QLatin1Char('a')), light, std::nullopt},
        {"id of 129 characters", QString(129, QLatin1Char('b')), dark, FailureCode::validation},
        {"empty id", QString(), dark, FailureCode::validation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before each case so that a refusal can be shown to leave the stored text
        // untouched.
        const std::optional<QString> before = stored(db::prefs::appSettings);
        try {
            const AppSettings saved = await(service.changeSettings(c.id, base, base.copyWith(c.changes)));
            EXPECT_FALSE(c.refused.has_value());
            EXPECT_EQ(saved.themeMode(), *c.changes.themeMode);
        } catch (const Failure& f) {
            ASSERT_TRUE(c.refused.has_value()) << f.message().toStdString();
            EXPECT_EQ(f.code(), *c.refused);
            EXPECT_EQ(stored(db::prefs::appSettings), before);
        }
    }
    // The last accepted case is the 128-character id with light. Had one of the two dark cases
    // after it been written, the mode would be dark.
    EXPECT_EQ(AppSettings::parse(stored(db::prefs::appSettings)).themeMode(), AppThemeModePreference::light);
}

TEST_F(SettingsServiceTest, PinsAreStoredCanonicalAndAnUnreadableRowIsLeftAsItIs)
{
    // Four routes go in and two are kept, in the order given: /wishes is dropped, and the budget
    // route with a query becomes /budget, which then counts once.
    await(service.saveSidebarPins(QStringLiteral("pins"),
                                  QStringList{QStringLiteral("/wishes"), QStringLiteral("/notes"),
                                              QStringLiteral("/budget?tab=1"), QStringLiteral("/budget")}));
    const AppSettings pinned = AppSettings::parse(stored(db::prefs::appSettings));
    ASSERT_TRUE(pinned.sidebarPinnedRoutes().has_value());
    EXPECT_EQ(*pinned.sidebarPinnedRoutes(), (QStringList{"/notes", "/budget"}));

    const QString broken = QStringLiteral("{\"themeMode\": 7");
    store(db::prefs::appSettings, broken);
    EXPECT_EQ(await(service.getSettings()), AppSettings::defaults());
    // The text read hands out the raw row where the parsed read falls back to the defaults, so a
    // caller can still tell the two apart. Neither read repairs the row.
    EXPECT_EQ(await(service.getSettingsText()), std::optional<QString>(broken));
    EXPECT_EQ(stored(db::prefs::appSettings), std::optional<QString>(broken));
}

} // namespace
} // namespace zm::test
