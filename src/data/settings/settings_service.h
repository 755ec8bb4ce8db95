// SettingsService: the one writer of the settings documents in the
// preferences table: the application settings ("app_settings"), the
// record-entry preferences ("record_diy_toolbar"), the current book and the
// asset trend's span. It also reads them.
//
// A document is changed field by field inside the write unit: the command
// reads the stored document in its own transaction, replaces only the fields
// the caller changed and writes it back. Two screens that change different
// fields of one document from copies they read earlier therefore both keep
// their change; the last write wins only for a field both changed.
//
// The commands keep their names and payloads: the payload still carries the
// whole document the caller had in mind (it is hashed for the journal), the
// body writes only what differs between the caller's base and that document.
// The service holds only the database; any number of instances behave as one.
//
// Callers say what changed as the difference between the copy they started
// from and the one they want (changeEntryPreferences, changeSettings), or
// name the part (savePickerStyles, saveSidebarPins; applyEntryPreferenceChanges
// inside another command). An unreadable "app_settings" counts as the
// defaults for a page's change, but the sidebar pins refuse to save over it
// (kPinsSettingsUnreadableMessage) and leave it as it is.
#pragma once

#include "core/failure.h"
#include "data/db/database.h"
#include "data/command/command.h"
#include "domain/entry/entry_preferences.h"
#include "domain/settings/app_settings.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::settings {

inline const char* const kSaveDiyToolbarCommand = "save-diy-toolbar-v1";
inline const char* const kSaveAppSettingsCommand = "save-app-settings-v1";
inline const char* const kAppSettingsSaveCommand = "app-settings-save-v1";

// The pins are not saved over a stored settings document that cannot be
// read, so that it is never overwritten with defaults.
inline const QString kPinsSettingsUnreadableMessage =
    QStringLiteral("应用设置无法读取，常用功能未保存，请先在数据体检中修复设置");

class SettingsService {
public:
    using OnError = std::function<void(std::exception_ptr)>;

    explicit SettingsService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- record-entry preferences ("record_diy_toolbar") ----

    // The stored document; the defaults when the row is missing, never fails
    // on its text (DiyToolbarConfig::decode). Storage errors as Failures.
    QCoro::Task<entry::DiyToolbarConfig> getEntryPreferences();
    // The stored document now and after every change of it.
    std::unique_ptr<db::Subscription> watchEntryPreferences(std::function<void(entry::DiyToolbarConfig)> onResult,
                                                            OnError onError = nullptr);
    // The command ("save-diy-toolbar-v1", next's JSON): the parts in which
    // `next` differs from `base` (the copy the caller changed) replace those
    // of the stored document; returns the stored document, first run or
    // replay. Fails with the command's Failures and storage errors.
    QCoro::Task<entry::DiyToolbarConfig> changeEntryPreferences(QString commandId, entry::DiyToolbarConfig base,
                                                                entry::DiyToolbarConfig next);
    // The command ("save-diy-toolbar-v1", config's JSON) storing every part of
    // `config`; returns the stored document.
    QCoro::Task<entry::DiyToolbarConfig> saveEntryPreferences(QString commandId, entry::DiyToolbarConfig config);
    // Stores the two picker styles and nothing else. The payload's document
    // is the stored one read just before (or `fallback` when that read fails)
    // with the styles replaced; `commandIdFor` names the command from it.
    // Returns the stored document. Fails with the command's Failures and
    // storage errors of the write.
    QCoro::Task<entry::DiyToolbarConfig>
    savePickerStyles(std::function<QString(const entry::DiyToolbarConfig&)> commandIdFor,
                     entry::RecordPickerStyles styles, entry::DiyToolbarConfig fallback);

    // ---- application settings ("app_settings") ----

    // The stored text unchanged; none when the row is missing.
    QCoro::Task<std::optional<QString>> getSettingsText();
    // The stored settings; the defaults when the row is missing or cannot be
    // read. Storage errors as Failures.
    QCoro::Task<AppSettings> getSettings();
    // The stored settings now and after every change (defaults as above).
    std::unique_ptr<db::Subscription> watchSettings(std::function<void(AppSettings)> onResult,
                                                    OnError onError = nullptr);
    // The command ("save-app-settings-v1", next validated, as JSON): the
    // fields in which `next` differs from `base` replace those of the stored
    // settings (the defaults when the stored text cannot be read, as every
    // reader shows them); returns the stored settings. Fails with the
    // validation Failures of `next` before anything runs, with the command's
    // Failures and storage errors.
    QCoro::Task<AppSettings> changeSettings(QString commandId, AppSettings base, AppSettings next);
    // The command ("app-settings-save-v1", "sidebar-pins", pinned?, the
    // normalised pins or null): stores the pins (none removes the field, so
    // that the defaults apply) and keeps every other setting; returns the
    // stored settings. Fails with
    // corruptData kPinsSettingsUnreadableMessage, writing nothing, when the
    // stored settings cannot be read.
    QCoro::Task<AppSettings> saveSidebarPins(QString commandId, std::optional<QStringList> pins);

    // ---- small state ----

    // Stores the current book's id as it is (no check that the book exists;
    // not journalled). Fails only with storage errors; the old value stays.
    QCoro::Task<> setCurrentBookId(qint64 bookId);
    // Stores the id only when that book exists, checked in the same write
    // unit (the book switcher's choice from a list read earlier; not
    // journalled). Fails with validation "账本不存在", storing nothing.
    QCoro::Task<> setExistingCurrentBookId(qint64 bookId);
    // Stores the asset trend's span text unchecked ("0" one year, "1" all
    // time; not journalled). Fails only with storage errors.
    QCoro::Task<> setAssetTrendMode(QString mode);

    // ---- the same on a connection (composing services, tests) ----

    static entry::DiyToolbarConfig readEntryPreferences(db::Connection& c);
    static std::optional<QString> readSettingsText(db::Connection& c);
    // Applies `changes` to the stored record-entry preferences (the defaults
    // when the row is missing) and writes the result; returns it.
    static entry::DiyToolbarConfig applyEntryPreferenceChanges(db::Connection& c,
                                                               const entry::DiyToolbarChanges& changes);
    // The commands as values (data/command/command.h: awaitCommand, or
    // runCommandIn inside an open transaction); each journals the text it
    // wrote. settingsCommand validates `next` first (validation Failures).
    static Command entryPreferencesCommand(const entry::DiyToolbarConfig& base, const entry::DiyToolbarConfig& next);
    static Command settingsCommand(const AppSettings& base, const AppSettings& next);
    static Command sidebarPinsCommand(const std::optional<QStringList>& pins);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::settings
