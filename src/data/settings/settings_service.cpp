/*
 * Each change of a settings document is built as a Command: a payload fixed up front, and an
 * action that re-reads the stored document on the transaction's connection, merges the caller's
 * changes into it and returns the text it wrote. The coroutine methods hand that command to
 * awaitCommand and decode the returned text, so the caller gets the merged document and not the
 * one it sent. Reads, watches and actions go through the same static functions on a connection.
 * The current book and the trend mode bypass commands and are written directly in a write unit.
 */
#include "data/settings/settings_service.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/preferences.h"

namespace zm::settings {

namespace {

using db::Connection;

// The stored settings; the defaults when the text cannot be read.
AppSettings settingsOrDefaults(const std::optional<QString>& text)
{
    try {
        // Parsing is the one step guarded here: a Failure from it turns into the defaults, while
        // any other exception still reaches the caller.
        return AppSettings::parse(text);
    } catch (const Failure&) {
        return AppSettings::defaults();
    }
}

// Writes `settings` (validated) as the stored settings; returns the text.
QString writeSettings(Connection& c, const AppSettings& settings)
{
    // The merged document is validated again although the caller's was checked, because stored
    // fields and changed fields together form a combination that nobody has checked yet.
    // Validation runs before the write, so a Failure leaves the row as it was.
    const QString text = settings.validated().encode();
    db::writePreference(c, db::prefs::appSettings, text);
    return text;
}

Json pinsJson(const QStringList& routes)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null, which
    // sidebarPinsCommand uses for "no pins given".
    Json out = Json::array();
    for (const QString& route : routes)
        out.push_back(jsontext::toStd(route));
    return out;
}

// The command "save-diy-toolbar-v1" over `next`, writing `changes` only.
Command entryCommand(const entry::DiyToolbarConfig& next, entry::DiyToolbarChanges changes)
{
    // The payload names the whole document while the action writes only the changes. Two calls
    // with the same `next` but different bases therefore have equal payloads even though their
    // actions may replace different parts.
    Json payload = Json::array({kSaveDiyToolbarCommand, next.toJson()});
    // The changes move into the closure because the action runs later, inside the transaction,
    // when this function's parameters no longer exist.
    auto action = [changes = std::move(changes)](Connection& c, qint64) {
        return SettingsService::applyEntryPreferenceChanges(c, changes).encode();
    };
    return Command{std::move(payload), std::move(action)};
}

} // namespace

// ---- on a connection -------------------------------------------------------------

entry::DiyToolbarConfig SettingsService::readEntryPreferences(Connection& c)
{
    return entry::DiyToolbarConfig::decode(db::readPreference(c, db::prefs::entryPreferences));
}

std::optional<QString> SettingsService::readSettingsText(Connection& c)
{
    return db::readPreference(c, db::prefs::appSettings);
}

entry::DiyToolbarConfig SettingsService::applyEntryPreferenceChanges(Connection& c,
                                                                     const entry::DiyToolbarChanges& changes)
{
    // The merge starts from what is stored at this moment, on the connection that also does the
    // write. A copy read before the transaction would bring back old values for parts that someone
    // else has changed since.
    const entry::DiyToolbarConfig written = readEntryPreferences(c).copyWith(changes);
    db::writePreference(c, db::prefs::entryPreferences, written.encode());
    return written;
}

Command SettingsService::entryPreferencesCommand(const entry::DiyToolbarConfig& base,
                                                 const entry::DiyToolbarConfig& next)
{
    // `base` serves only to find the difference and is not compared with the stored document. If a
    // part is 1 in both `base` and `next` but 2 in the database, it counts as unchanged and stays
    // 2.
    return entryCommand(next, entry::DiyToolbarChanges::between(base, next));
}

Command SettingsService::settingsCommand(const AppSettings& base, const AppSettings& next)
{
    // Validation comes before the payload and the difference, so both use the validated form, and
    // invalid settings throw here before a command exists.
    const AppSettings valid = next.validated();
    Json payload = Json::array({kSaveAppSettingsCommand, valid.toJson()});
    auto action = [changes = AppSettingsChanges::between(base, valid)](Connection& c, qint64) {
        // An unreadable document reads as the defaults everywhere, so the
        // caller's base was the defaults: start from them.
        return writeSettings(c, settingsOrDefaults(readSettingsText(c)).copyWith(changes));
    };
    return Command{std::move(payload), std::move(action)};
}

Command SettingsService::sidebarPinsCommand(const std::optional<QStringList>& pins)
{
    // The flag and the list keep three cases apart: no pins give false and null, an empty list
    // gives true and [], and a filled list gives true and its routes. Since the routes are
    // normalised first, lists that normalise alike have the same payload and do not look like
    // changed content under a repeated id.
    Json payload = Json::array({kAppSettingsSaveCommand, "sidebar-pins", pins.has_value(),
                                pins ? pinsJson(normalizeSidebarPinnedRoutes(*pins)) : Json()});
    // An unset field in the changes means "keep what is stored", so removing the pins needs the
    // separate clear flag. An empty list is still a value and takes the first branch.
    AppSettingsChanges changes;
    if (pins)
        changes.sidebarPinnedRoutes = *pins;
    else
        changes.clearSidebarPinnedRoutes = true;
    auto action = [changes](Connection& c, qint64) {
        AppSettings stored;
        try {
            stored = AppSettings::parse(readSettingsText(c));
        } catch (const Failure&) {
            // Saving now would replace every unreadable setting with its
            // default; refuse and leave the document as it is.
            throw Failure(FailureCode::corruptData, kPinsSettingsUnreadableMessage);
        }
        return writeSettings(c, stored.copyWith(changes));
    };
    return Command{std::move(payload), std::move(action)};
}

// ---- record-entry preferences ---------------------------------------------------

QCoro::Task<entry::DiyToolbarConfig> SettingsService::getEntryPreferences()
{
    auto body = [](Connection& c) { return readEntryPreferences(c); };
    entry::DiyToolbarConfig config = co_await m_db->read(std::move(body));
    co_return config;
}

std::unique_ptr<db::Subscription>
SettingsService::watchEntryPreferences(std::function<void(entry::DiyToolbarConfig)> onResult, OnError onError)
{
    return m_db->watch([](Connection& c) { return readEntryPreferences(c); }, std::move(onResult), std::move(onError));
}

// The parameters are taken by value so that the coroutine frame owns them; references could dangle
// once the caller goes on while the command is awaited.
QCoro::Task<entry::DiyToolbarConfig>
SettingsService::changeEntryPreferences(QString commandId, entry::DiyToolbarConfig base, entry::DiyToolbarConfig next)
{
    Command command = entryPreferencesCommand(base, next);
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    entry::DiyToolbarConfig config = entry::DiyToolbarConfig::decode(stored);
    co_return config;
}

QCoro::Task<entry::DiyToolbarConfig> SettingsService::saveEntryPreferences(QString commandId,
                                                                           entry::DiyToolbarConfig config)
{
    // allOf marks every part as changed, so the merge in applyEntryPreferenceChanges keeps nothing
    // of the stored document. This is the variant without a base to compare against.
    Command command = entryCommand(config, entry::DiyToolbarChanges::allOf(config));
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    entry::DiyToolbarConfig out = entry::DiyToolbarConfig::decode(stored);
    co_return out;
}

QCoro::Task<entry::DiyToolbarConfig>
SettingsService::savePickerStyles(std::function<QString(const entry::DiyToolbarConfig&)> commandIdFor,
                                  entry::RecordPickerStyles styles, entry::DiyToolbarConfig fallback)
{
    // Two awaits follow, and the service may be destroyed during the first. The local pointer
    // keeps the database alive, and nothing below touches a member of the service.
    const std::shared_ptr<db::AppDatabase> database = m_db;
    // Preset to the fallback, so a failed read needs no assignment in the handler.
    entry::DiyToolbarConfig stored = fallback;
    try {
        auto body = [](Connection& c) { return readEntryPreferences(c); };
        stored = co_await database->read(std::move(body));
    } catch (const Failure&) {
        // The payload is then built from the fallback; the write itself still
        // changes nothing but the styles.
        countDropped(DropReason::damagedData);
    }
    // This document feeds only the command id and the payload. The read above and the write below
    // are separate units, so another change may land between them; it survives because `changes`
    // names nothing but the picker styles.
    const entry::DiyToolbarConfig next = stored.copyWithStyles(styles.date, styles.time);
    const QString commandId = commandIdFor(next);
    entry::DiyToolbarChanges changes;
    changes.pickerStyles = styles;
    Command command = entryCommand(next, std::move(changes));
    const QString text = co_await awaitCommand(database, commandId, std::move(command));
    entry::DiyToolbarConfig out = entry::DiyToolbarConfig::decode(text);
    co_return out;
}

// ---- application settings -----------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsService::getSettingsText()
{
    auto body = [](Connection& c) { return readSettingsText(c); };
    std::optional<QString> text = co_await m_db->read(std::move(body));
    co_return text;
}

QCoro::Task<AppSettings> SettingsService::getSettings()
{
    // Storage errors leave through this await; the fallback to defaults on the next line covers
    // unreadable text alone.
    const std::optional<QString> text = co_await getSettingsText();
    AppSettings settings = settingsOrDefaults(text);
    co_return settings;
}

std::unique_ptr<db::Subscription> SettingsService::watchSettings(std::function<void(AppSettings)> onResult,
                                                                 OnError onError)
{
    // The query delivers the raw text and the callback parses it, so an unreadable document
    // reaches onResult as the defaults instead of ending up in onError.
    return m_db->watch(
        [](Connection& c) { return readSettingsText(c); },
        [onResult = std::move(onResult)](std::optional<QString> text) { onResult(settingsOrDefaults(text)); },
        std::move(onError));
}

QCoro::Task<AppSettings> SettingsService::changeSettings(QString commandId, AppSettings base, AppSettings next)
{
    Command command = settingsCommand(base, next);
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    // On a replay this is the text journalled by the first run, which can be older than the row
    // now in the table.
    AppSettings settings = settingsOrDefaults(stored);
    co_return settings;
}

QCoro::Task<AppSettings> SettingsService::saveSidebarPins(QString commandId, std::optional<QStringList> pins)
{
    Command command = sidebarPinsCommand(pins);
    const QString stored = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    AppSettings settings = settingsOrDefaults(stored);
    co_return settings;
}

// ---- small state -----------------------------------------------------------------

QCoro::Task<> SettingsService::setCurrentBookId(qint64 bookId)
{
    // The id is stored as decimal text, 7 as "7", because preferences hold strings.
    auto store = [bookId](Connection& c) { db::writePreference(c, db::prefs::currentBookId, QString::number(bookId)); };
    co_await m_db->write(std::move(store));
}

QCoro::Task<> SettingsService::setExistingCurrentBookId(qint64 bookId)
{
    auto store = [bookId](Connection& c) {
        // The check shares the write unit with the store, so the book cannot be deleted between
        // the two. Throwing here leaves the lambda before writePreference is reached.
        if (c.select(QStringLiteral("SELECT 1 AS x FROM account_book WHERE id = ?1"), {bookId}).empty())
            throwValidation(QStringLiteral("账本不存在"));
        db::writePreference(c, db::prefs::currentBookId, QString::number(bookId));
    };
    co_await m_db->write(std::move(store));
}

QCoro::Task<> SettingsService::setAssetTrendMode(QString mode)
{
    auto store = [mode](Connection& c) { db::writePreference(c, db::prefs::assetTrendMode, mode); };
    co_await m_db->write(std::move(store));
}

} // namespace zm::settings
