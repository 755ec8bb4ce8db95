// CloudSettings: the sync settings document, the device identity, the WebDAV
// and S3 configurations with their secrets, the cloud backup options, the
// local policy and the cached targets (see cloud_settings.h).
#include "data/backup/cloud_settings.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "data/command/command_journal.h"
#include "data/db/preferences.h"
#include "domain/sync/s3_signing.h"

#include <QUuid>

namespace zm::backup {
namespace {

using sync::CloudBackendType;
using sync::CloudSyncSettings;
using sync::WebDavConfig;

const QString kInvalidWebDav = QStringLiteral("请填写有效的 http/https 服务器地址、用户名与密码");

// The two rows the effective settings depend on.
struct SettingsRows {
    // Either row may be absent, which is kept as an empty optional and passed on as such to the
    // decoders; absence is not turned into an empty string here.
    std::optional<QString> settings;
    std::optional<QString> webDav;
};

SettingsRows readSettingsRows(db::Connection& c)
{
    // Both rows come from one read callback, so the settings and the WebDAV document that are
    // judged together were also read together.
    return {db::readPreference(c, db::prefs::cloudSyncSettings), db::readPreference(c, db::prefs::backupWebDavConfig)};
}

QString newSecretReference(const QString& kind) { return platform::newCredentialReference(kind); }

// Delivers the mapped results of a watch in order: a result whose mapping
// finishes after a newer one is dropped; nothing after the subscription ends.
template <typename T>
struct OrderedDelivery {
    // Number of the newest result that has arrived. It starts at 0 and each delivery raises it by
    // one before its first suspension, so the first result carries 1.
    quint64 latest = 0;
    // Cleared when the subscription is torn down. A mapping still waiting for the credential store
    // checks it after resuming and then delivers nothing.
    bool alive = true;
    // Called without a check for an empty function, so a watch has to be given a value callback.
    std::function<void(T)> onValue;
    // Optional: the deliver functions test it before the call, and an error without a receiver is
    // dropped.
    std::function<void(std::exception_ptr)> onError;
};

} // namespace

// The store factories are not among the arguments, so the methods that open or test a store check
// the matching factory before they call it. onStoreChanged may be empty as well and is tested
// before each use.
CloudSettings::CloudSettings(std::shared_ptr<db::AppDatabase> database,
                             std::shared_ptr<platform::CredentialStore> credentialStore,
                             net::HttpClientFactory httpClientFactory, std::function<void()> onStoreChanged)
    : m_database(std::move(database)), m_credentialStore(std::move(credentialStore)),
      m_httpClientFactory(std::move(httpClientFactory)), m_onStoreChanged(std::move(onStoreChanged))
{}

// ---- device identity ----------------------------------------------------------

QString CloudSettings::fallbackDeviceId()
{
    // Generated on first use and then kept for the life of this object, so repeated calls give the
    // same id. Nothing is written here; the id reaches the database only when settings are saved.
    if (m_fallbackDeviceId.isEmpty())
        m_fallbackDeviceId = sync::generateSyncDeviceId();
    return m_fallbackDeviceId;
}

QString CloudSettings::fallbackDeviceNameFor(const QString& deviceId)
{
    // The name depends only on the id and the platform constant, without any object state. That
    // lets the watch callback call it without capturing this.
    return sync::defaultSyncDeviceNameForPlatform(deviceId, sync::kSyncPlatformName);
}

// ---- secrets ------------------------------------------------------------------

namespace {

// The stored WebDAV document with its password resolved (see getWebDavConfig).
QCoro::Task<WebDavConfig> resolveWebDavText(std::shared_ptr<platform::CredentialStore> credentials,
                                            std::shared_ptr<db::AppDatabase> database,
                                            std::optional<QString> storedText)
{
    // Decoding gives the configuration, the credential reference and a flag for a password still
    // in clear. The flag picks the path: move the password out of the row, or look it up by its
    // reference.
    sync::WebDavDocument doc = sync::decodeWebDavDocument(storedText);
    if (doc.hasLegacyPassword) {
        // Move the clear-text password into the credential store, then
        // rewrite the row, unless it changed meanwhile. When the store cannot
        // take it the document stays as it is and the password is used from
        // memory.
        if (credentials) {
            // A reference already named by the document is used again, so the store overwrites
            // that entry; a new one is made only when the document has none.
            const QString reference =
                doc.passwordRef.isEmpty() ? newSecretReference(QStringLiteral("webdav")) : doc.passwordRef;
            try {
                // The secret is stored before the row is rewritten. If storing fails, the rewrite
                // is never reached and the row still holds the only copy of the password.
                co_await credentials->storeSecret(reference, doc.config.password);
                const QString rewritten = jsontext::dump(doc.config.toJson(reference));
                const QString before = storedText.value_or(QString());
                auto rewrite = [before, rewritten](db::Connection& c) {
                    // Compares the row with the text decoded above, because a save may have
                    // replaced it while the credential store was working. A row that has vanished
                    // does not match either, so an outdated document is not written back over
                    // newer data.
                    if (db::readPreference(c, db::prefs::backupWebDavConfig) == before)
                        db::writePreference(c, db::prefs::backupWebDavConfig, rewritten);
                };
                co_await database->write(std::move(rewrite));
            } catch (const Failure&) {
                // The failure is counted, not raised, since the password is still in doc.config
                // and the caller gets a usable configuration. If the row keeps its clear text, the
                // next read tries the move again.
                countDropped(DropReason::secretStoreAway);
            }
        }
        WebDavConfig config = doc.config;
        co_return config;
    }
    // The normal path. A failing lookup is not caught here and reaches the caller, unlike a failed
    // move above. Without a credential store the configuration is returned just as it was decoded.
    if (!doc.passwordRef.isEmpty() && credentials)
        doc.config.password = co_await credentials->readSecret(doc.passwordRef);
    WebDavConfig config = doc.config;
    co_return config;
}

// The stored S3 document with its secret resolved; a clear-text secret is
// moved into the credential store and the row rewritten with its reference
// (unless the row changed meanwhile). When the store cannot take it the
// document stays as it is and the secret is used from memory.
QCoro::Task<sync::S3Config> resolveS3Text(std::shared_ptr<platform::CredentialStore> credentials,
                                          std::shared_ptr<db::AppDatabase> database, std::optional<QString> storedText)
{
    // Same course as resolveWebDavText, with the secret access key in place of the password and
    // the S3 row in place of the WebDAV one.
    sync::S3Document doc = sync::decodeS3Document(storedText);
    if (doc.hasLegacySecret) {
        // The move needs both partners: the store to take the secret and the database to replace
        // the clear text with the reference. If one is null, the secret is used straight from the
        // decoded document.
        if (credentials && database) {
            const QString reference =
                doc.secretRef.isEmpty() ? newSecretReference(QStringLiteral("s3")) : doc.secretRef;
            try {
                // Storing comes first here too, so the row loses its clear text only after the
                // credential store has accepted the secret.
                co_await credentials->storeSecret(reference, doc.config.secretAccessKey);
                const QString rewritten = jsontext::dump(doc.config.toJson(reference));
                const QString before = storedText.value_or(QString());
                auto rewrite = [before, rewritten](db::Connection& c) {
                    // The rewrite happens only if the row is still the text this call decoded. The
                    // comparison and the write share one callback, so they act on the same state
                    // of the row.
                    if (db::readPreference(c, db::prefs::backupS3Config) == before)
                        db::writePreference(c, db::prefs::backupS3Config, rewritten);
                };
                co_await database->write(std::move(rewrite));
            } catch (const Failure&) {
                countDropped(DropReason::secretStoreAway);
            }
        }
        sync::S3Config config = doc.config;
        co_return config;
    }
    // A secret that cannot be read raises to the caller, and the watch passes that on through its
    // error callback. An empty reference means there is nothing to look up.
    if (!doc.secretRef.isEmpty() && credentials)
        doc.config.secretAccessKey = co_await credentials->readSecret(doc.secretRef);
    sync::S3Config config = doc.config;
    co_return config;
}

// One result of the S3 configuration watch, mapped and delivered in order.
QCoro::Task<> deliverS3Config(std::shared_ptr<OrderedDelivery<sync::S3Config>> delivery,
                              std::shared_ptr<platform::CredentialStore> credentials,
                              std::shared_ptr<db::AppDatabase> database, std::optional<QString> text)
{
    // The number is taken before any suspension, so it reflects arrival order. Example: result 1
    // waits for the credential store, result 2 arrives and sets latest to 2; when result 1
    // resumes, 1 differs from 2 and its value is dropped.
    const quint64 mine = ++delivery->latest;
    // The inner coroutine captures by reference. That holds because its closure is a temporary
    // that lives until this co_await has finished, and the captured parameters live in the outer
    // coroutine frame.
    const std::exception_ptr error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        const sync::S3Config config = co_await resolveS3Text(credentials, database, std::move(text));
        if (delivery->alive && mine == delivery->latest)
            delivery->onValue(config);
    }());
    // Errors are checked against the end of the subscription only, not against the arrival number,
    // so the failure of an older mapping is still reported.
    if (error && delivery->alive && delivery->onError)
        delivery->onError(error);
}

// One result of the settings watch, mapped and delivered in order.
QCoro::Task<> deliverSettings(std::shared_ptr<OrderedDelivery<CloudSyncSettings>> delivery,
                              std::shared_ptr<platform::CredentialStore> credentials,
                              std::shared_ptr<db::AppDatabase> database, QString id, QString name, SettingsRows rows)
{
    // Taken before the password lookup for the same ordering reason as in deliverS3Config. The
    // lookup can take a different time for each result, so completion order says nothing about
    // age.
    const quint64 mine = ++delivery->latest;
    const std::exception_ptr error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        const WebDavConfig webDav = co_await resolveWebDavText(credentials, database, rows.webDav);
        // The effective settings depend on whether WebDAV is complete, and that includes the
        // password. This is why a settings watch has to resolve a credential before it can deliver
        // anything.
        if (delivery->alive && mine == delivery->latest)
            delivery->onValue(sync::resolveEffectiveCloudSyncSettings(id, name, webDav.isConfigured(), rows.settings));
    }());
    // Covers exceptions from the mapping as well as from the value callback, as both run inside
    // the awaited inner coroutine.
    if (error && delivery->alive && delivery->onError)
        delivery->onError(error);
}

// One result of the WebDAV configuration watch, mapped and delivered in order.
QCoro::Task<> deliverWebDavConfig(std::shared_ptr<OrderedDelivery<WebDavConfig>> delivery,
                                  std::shared_ptr<platform::CredentialStore> credentials,
                                  std::shared_ptr<db::AppDatabase> database, std::optional<QString> text)
{
    // Numbered on arrival, so that a slow credential lookup for an older document cannot overwrite
    // the configuration a newer one has already delivered.
    const quint64 mine = ++delivery->latest;
    const std::exception_ptr error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
        const WebDavConfig config = co_await resolveWebDavText(credentials, database, std::move(text));
        // Both conditions are tested after the suspension, because the subscription may have ended
        // or a newer document arrived while the password was being read.
        if (delivery->alive && mine == delivery->latest)
            delivery->onValue(config);
    }());
    if (error && delivery->alive && delivery->onError)
        delivery->onError(error);
}

} // namespace

// ---- cloud sync settings --------------------------------------------------------

QCoro::Task<CloudSyncSettings> CloudSettings::getCloudSyncSettings()
{
    // The database read ends before the credential store is asked, so no read callback is held
    // open during the lookup.
    const SettingsRows rows = co_await m_database->read(readSettingsRows);
    const WebDavConfig webDav = co_await resolveWebDavText(m_credentialStore, m_database, rows.webDav);
    // The fallback identity is passed along with the stored settings for the resolver to use;
    // calling this method does not save it.
    const QString id = fallbackDeviceId();
    CloudSyncSettings settings =
        sync::resolveEffectiveCloudSyncSettings(id, fallbackDeviceNameFor(id), webDav.isConfigured(), rows.settings);
    co_return settings;
}

QCoro::Task<CloudSettings::CloudSyncSelection> CloudSettings::getCloudSyncSelection()
{
    // Extends the pair of rows with the S3 document, so that the backend choice and both
    // configurations come from a single read.
    struct Rows {
        SettingsRows settings;
        std::optional<QString> s3;
    };
    auto read = [](db::Connection& c) {
        return Rows{readSettingsRows(c), db::readPreference(c, db::prefs::backupS3Config)};
    };
    const Rows rows = co_await m_database->read(std::move(read));
    const WebDavConfig webDav = co_await resolveWebDavText(m_credentialStore, m_database, rows.settings.webDav);
    const QString id = fallbackDeviceId();
    // The S3 part starts empty and is filled in only below, so a caller has to expect nullopt
    // whenever another backend is in effect.
    sync::CloudSyncSelection selection{sync::resolveEffectiveCloudSyncSettings(id, fallbackDeviceNameFor(id),
                                                                               webDav.isConfigured(),
                                                                               rows.settings.settings),
                                       webDav, std::nullopt};
    // The S3 secret is looked up only when S3 is the backend in effect. A failing lookup for an
    // unused S3 configuration therefore cannot break a WebDAV selection.
    if (selection.settings.backend() == sync::CloudBackendType::s3)
        selection.s3 = co_await resolveS3Text(m_credentialStore, m_database, rows.s3);
    co_return selection;
}

std::unique_ptr<db::Subscription>
CloudSettings::watchCloudSyncSettings(std::function<void(CloudSyncSettings)> onSettings,
                                      std::function<void(std::exception_ptr)> onError)
{
    // Shared between the callback, each running delivery and the teardown function, so a delivery
    // that outlasts the subscription can still read the alive flag.
    auto delivery = std::make_shared<OrderedDelivery<CloudSyncSettings>>();
    delivery->onValue = std::move(onSettings);
    // Copied, not moved, because the error callback serves two sources: failures while mapping a
    // result, and failures reported by the database watch, which receives the original below.
    delivery->onError = onError;
    // Fetched before the lambda is built. The lambda then captures the id, the store and the
    // database instead of this, so running deliveries do not depend on the lifetime of the
    // CloudSettings object.
    const QString id = fallbackDeviceId();
    auto map = [delivery, credentials = m_credentialStore, database = m_database, id](SettingsRows rows) {
        // The returned task is not awaited. A QCoro task starts at once and runs on detached,
        // which is why the function takes its arguments by value and owns them in its frame.
        deliverSettings(delivery, credentials, database, id, fallbackDeviceNameFor(id), std::move(rows));
    };
    // Held by a shared pointer so that the teardown lambda below can be copied; capturing a unique
    // pointer would make it move-only.
    std::shared_ptr<db::Subscription> inner = m_database->watch(
        readSettingsRows, [map](SettingsRows rows) { map(std::move(rows)); }, std::move(onError),
        QSet<QString>{QStringLiteral("zm_preference")});
    return std::make_unique<db::Subscription>([inner, delivery]() mutable {
        // The flag goes down before the inner subscription is released, so a mapping that resumes
        // later finds it cleared and stays silent.
        delivery->alive = false;
        inner.reset();
    });
}

QCoro::Task<> CloudSettings::saveCloudSyncSettings(CloudSyncSettings settings)
{
    // Settings are never saved without an identity. The id is settled first because the default
    // name is derived from it; a blank id and a blank name therefore end up as a matching pair.
    QString id = settings.deviceId().trimmed();
    if (id.isEmpty())
        id = fallbackDeviceId();
    QString name = settings.deviceName().trimmed();
    if (name.isEmpty())
        name = fallbackDeviceNameFor(id);
    // Only the trimmed id and name replace what the caller passed; the other settings go into the
    // row as given. The text is built before the write, so the callback has nothing to do but
    // store it.
    const QString text = jsontext::dump(settings.copyWith({.deviceId = id, .deviceName = name}).toJson());
    auto save = [text](db::Connection& c) { db::writePreference(c, db::prefs::cloudSyncSettings, text); };
    co_await m_database->write(std::move(save));
}

QCoro::Task<CloudSyncSettings> CloudSettings::updateCloudSyncTriggers(TriggerChange change)
{
    const CloudSyncSettings current = co_await getCloudSyncSettings();
    // Carries over the trigger fields only. Backend and identity are not set in the change, so
    // next keeps those of the current settings.
    sync::CloudSyncSettingsChange copy;
    copy.idleMinutes = change.idleMinutes;
    copy.scheduleIntervalMinutes = change.scheduleIntervalMinutes;
    copy.syncOnExit = change.syncOnExit;
    copy.syncOnIdle = change.syncOnIdle;
    copy.syncOnSchedule = change.syncOnSchedule;
    copy.syncOnStartup = change.syncOnStartup;
    const CloudSyncSettings next = current.copyWith(copy);
    // True only for a real change from off to on. An argument of true with the trigger already on
    // gives false, and so does an absent argument, so neither calls for a configured backend.
    auto switchedOn = [](const std::optional<bool>& arg, bool now) { return arg.value_or(false) && !now; };
    // Switching a trigger on needs a complete backend, while switching one off or changing the
    // intervals does not. The check precedes the save, so a refusal leaves the stored settings as
    // they were.
    if (switchedOn(change.syncOnStartup, current.syncOnStartup()) || switchedOn(change.syncOnExit, current.syncOnExit())
        || switchedOn(change.syncOnIdle, current.syncOnIdle())
        || switchedOn(change.syncOnSchedule, current.syncOnSchedule()))
        co_await ensureCloudBackendConfigured(next.backend());
    co_await saveCloudSyncSettings(next);
    co_return next;
}

QCoro::Task<CloudSyncSettings> CloudSettings::updateSyncDeviceName(QString name)
{
    const QString trimmed = name.trimmed();
    // The length is counted in code points, not in UTF-16 units. A name of 40 emoji outside the
    // basic plane takes 80 QChars and still passes, while 41 plain letters are refused.
    if (trimmed.isEmpty() || trimmed.toUcs4().size() > 40)
        throwValidation(QStringLiteral("设备标识名称须为 1–40 个字符"));
    const CloudSyncSettings current = co_await getCloudSyncSettings();
    const CloudSyncSettings next = current.copyWith({.deviceName = trimmed});
    // The full settings document is written back, so the name reaches the row together with the
    // current values of the other settings.
    co_await saveCloudSyncSettings(next);
    co_return next;
}

QCoro::Task<> CloudSettings::updateQuickEntryVisibility(std::optional<bool> showHomeQuickEntry,
                                                        std::optional<bool> showMeQuickEntry)
{
    const CloudSyncSettings current = co_await getCloudSyncSettings();
    sync::CloudSyncSettingsChange change;
    // The optionals are handed on as they are: an absent argument leaves its field unset in the
    // change, so one entry can be switched without naming the other.
    change.showHomeQuickEntry = showHomeQuickEntry;
    change.showMeQuickEntry = showMeQuickEntry;
    co_await saveCloudSyncSettings(current.copyWith(change));
}

QCoro::Task<> CloudSettings::setCloudBackend(CloudBackendType backend)
{
    const CloudSyncSettings current = co_await getCloudSyncSettings();
    sync::CloudSyncSettingsChange change;
    change.backend = backend;
    // Records that the backend was picked on purpose. saveWebDavConfig then leaves a chosen none
    // alone, and clearWebDavConfig keeps webdav as the backend instead of falling back to none.
    change.explicitBackend = true;
    // Automatic sync survives a switch between real backends but is turned off with none. Example:
    // on with webdav stays on after choosing s3; after choosing none it is off, and a later choice
    // of s3 does not bring it back.
    change.autoSyncEnabled = backend != CloudBackendType::none && current.autoSyncEnabled();
    co_await saveCloudSyncSettings(current.copyWith(change));
}

QCoro::Task<> CloudSettings::ensureCloudBackendConfigured(CloudBackendType backend)
{
    // Returns normally only for a complete backend. The none case has no break because it leaves
    // by the validation exception.
    switch (backend) {
    case CloudBackendType::none: throwValidation(QStringLiteral("请先选择并配置 WebDAV 或 S3 云存储通道"));
    case CloudBackendType::webdav: {
        // Goes through the credential store, so completeness is judged with the actual password
        // and not just with the reference in the document.
        const WebDavConfig config = co_await getWebDavConfig();
        if (!config.isConfigured())
            throwValidation(QStringLiteral("请先完成 WebDAV 配置再开启自动同步"));
        break;
    }
    case CloudBackendType::s3: {
        const sync::S3Config config = co_await getS3Config();
        if (!config.isConfigured())
            throwValidation(QStringLiteral("请先完成 S3 配置再开启自动同步"));
        break;
    }
    }
}

// ---- the WebDAV configuration ---------------------------------------------------

QCoro::Task<WebDavConfig> CloudSettings::getWebDavConfig()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupWebDavConfig); };
    const std::optional<QString> text = co_await m_database->read(std::move(read));
    // Reading can also write: a document with a clear-text password is migrated on the way, so
    // this getter may change the row and the credential store.
    WebDavConfig config = co_await resolveWebDavText(m_credentialStore, m_database, text);
    co_return config;
}

std::unique_ptr<db::Subscription> CloudSettings::watchWebDavConfig(std::function<void(WebDavConfig)> onConfig,
                                                                   std::function<void(std::exception_ptr)> onError)
{
    // Built like watchCloudSyncSettings: shared delivery state, a callback that does not capture
    // this, and a teardown that silences running deliveries first.
    auto delivery = std::make_shared<OrderedDelivery<WebDavConfig>>();
    delivery->onValue = std::move(onConfig);
    delivery->onError = onError;
    auto map = [delivery, credentials = m_credentialStore, database = m_database](std::optional<QString> text) {
        // Started without awaiting it. Each change of the row gets its own delivery, and the
        // arrival numbers sort out those that overlap.
        deliverWebDavConfig(delivery, credentials, database, std::move(text));
    };
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupWebDavConfig); };
    std::shared_ptr<db::Subscription> inner = m_database->watch(
        read, [map](std::optional<QString> text) { map(std::move(text)); }, std::move(onError),
        QSet<QString>{QStringLiteral("zm_preference")});
    return std::make_unique<db::Subscription>([inner, delivery]() mutable {
        delivery->alive = false;
        inner.reset();
    });
}

// Runs the configuration's write unit; when it fails, a secret stored under
// a reference the document would have named anew is deleted again (best
// effort) and the failure rethrown. On success the cached targets go and the
// manual-reset source fires.
QCoro::Task<> CloudSettings::commitConfigDocument(std::function<void(db::Connection&)> write, QString newReference,
                                                  QString keptReference)
{
    // The journal rows an older version wrote with a secret in clear go
    // with the save that holds credentials (new rows are redacted as they
    // are written).
    auto unit = [write](db::Connection& c) {
        // The document and the journal clean-up share one write unit, so the clean-up runs only
        // after the configuration write has come through without an exception.
        write(c);
        scrubSecretWriteCommandResults(c);
    };
    std::exception_ptr failed;
    // The failure is caught as a value because C++ does not allow co_await inside a catch handler,
    // and the clean-up below has to await the credential store.
    failed = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> { co_await m_database->write(std::move(unit)); }());
    if (failed) {
        // Only a reference made for this save is removed. Example: a first save creates A while
        // the document had none, so A is deleted on failure; a later save uses A again, both
        // arguments are A, and the entry stays because the stored document still names it.
        if (!newReference.isEmpty() && newReference != keptReference) {
            try {
                co_await m_credentialStore->deleteSecret(newReference);
            } catch (const Failure&) {
                countDropped(DropReason::secretStoreAway);
            }
        }
        // Raised after the clean-up, so the caller sees the original database failure even when
        // deleting the secret failed too.
        std::rethrow_exception(failed);
    }
    // Reached only after a successful write. The cached stores were built from the previous
    // configuration, and they are released before the listener is told, so a target it asks for is
    // not one of them.
    dropCloudTargets();
    if (m_onStoreChanged)
        m_onStoreChanged();
}

QCoro::Task<> CloudSettings::saveWebDavConfig(WebDavConfig config)
{
    // A server address with user information would keep a password in
    // clear in the document: refused like any other invalid address.
    const bool anyGiven =
        !config.serverUrl.trimmed().isEmpty() || !config.username.trimmed().isEmpty() || !config.password.isEmpty();
    // A form left entirely blank passes and is saved as an empty configuration. As soon as one
    // field is filled in, all of it must be valid. The password is not trimmed, so one made of
    // spaces counts as given.
    if (anyGiven && (!config.isConfigured() || config.serverUrlHasUserInfo()))
        throwValidation(kInvalidWebDav);
    // Both limits are included: 1 and 200 pass, 0 and 201 are refused. This applies to a blank
    // configuration as well.
    if (config.keepCount < 1 || config.keepCount > 200)
        throwValidation(QStringLiteral("备份保留份数须在 1–200 之间"));

    // The secret first: when the credential store cannot take it, nothing
    // is written.
    auto readDoc = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupWebDavConfig); };
    // The stored document is decoded only for its credential reference, which decides whether an
    // entry is used again, created or removed.
    const sync::WebDavDocument stored = sync::decodeWebDavDocument(co_await m_database->read(std::move(readDoc)));
    QString reference;
    if (!config.password.isEmpty()) {
        // A missing credential store is an error only when there is a password to keep; the
        // alternative would be clear text in the document. A blank configuration can still be
        // saved without a store.
        if (!m_credentialStore)
            throw Failure(FailureCode::storageUnavailable, platform::kCredentialStoreUnavailable);
        // Using the stored reference again keeps one credential entry per configuration however
        // often the password changes.
        reference = stored.passwordRef.isEmpty() ? newSecretReference(QStringLiteral("webdav")) : stored.passwordRef;
        co_await m_credentialStore->storeSecret(reference, config.password);
    } else if (!stored.passwordRef.isEmpty() && m_credentialStore) {
        try {
            co_await m_credentialStore->deleteSecret(stored.passwordRef);
        } catch (const Failure&) {
            countDropped(DropReason::secretStoreAway);
        }
    }

    // The reference is empty when no password was given, so the new document then names no
    // credential entry.
    const QString document = jsontext::dump(config.toJson(reference));
    const bool configured = config.isConfigured();
    const QString id = fallbackDeviceId();
    const QString name = fallbackDeviceNameFor(id);
    auto write = [document, configured, id, name](db::Connection& c) {
        const std::optional<QString> settingsText = db::readPreference(c, db::prefs::cloudSyncSettings);
        // Resolved with the completeness of the configuration being saved, not of the one still in
        // the row, so the backend decision below already reflects the new state.
        const CloudSyncSettings effective = sync::resolveEffectiveCloudSyncSettings(id, name, configured, settingsText);
        db::writePreference(c, db::prefs::backupWebDavConfig, document);
        // WebDAV becomes the backend by itself only if a settings row exists and nobody has chosen
        // none on purpose. The choice is not marked explicit, so clearing the configuration later
        // can take it back to none.
        if (configured && settingsText && effective.backend() == CloudBackendType::none && !effective.explicitBackend())
            db::writePreference(c, db::prefs::cloudSyncSettings,
                                jsontext::dump(effective.copyWith({.backend = CloudBackendType::webdav}).toJson()));
    };
    std::function<void(db::Connection&)> unit = std::move(write);
    co_await commitConfigDocument(std::move(unit), reference, stored.passwordRef);
}

QCoro::Task<> CloudSettings::clearWebDavConfig()
{
    const QString id = fallbackDeviceId();
    const QString name = fallbackDeviceNameFor(id);
    // The rows are read inside the write unit, so the reference handed back is the one the
    // document named at the moment it was replaced.
    auto write = [id, name](db::Connection& c) {
        const std::optional<QString> docText = db::readPreference(c, db::prefs::backupWebDavConfig);
        const std::optional<QString> settingsText = db::readPreference(c, db::prefs::cloudSyncSettings);
        const sync::WebDavDocument stored = sync::decodeWebDavDocument(docText);
        WebDavConfig reset = WebDavConfig::unconfigured();
        // The keep count and the attachment option are preferences, not access data, so they
        // outlive the clearing and are there when WebDAV is set up again.
        reset.keepCount = stored.config.keepCount;
        reset.includeAttachments = stored.config.includeAttachments;
        db::writePreference(c, db::prefs::backupWebDavConfig, jsontext::dump(reset.toJson(QString())));
        // Without stored settings there is no backend choice to correct, and none is created here.
        if (settingsText && !settingsText->isEmpty()) {
            // Passes false for the completeness of WebDAV, because the document has just been
            // reset in this same unit.
            const CloudSyncSettings effective = sync::resolveEffectiveCloudSyncSettings(id, name, false, settingsText);
            if (effective.backend() == CloudBackendType::webdav) {
                sync::CloudSyncSettingsChange change;
                // A backend picked on purpose stays webdav, though unconfigured, while one that
                // was set automatically returns to none. Automatic sync goes off in both cases.
                change.backend = effective.explicitBackend() ? CloudBackendType::webdav : CloudBackendType::none;
                change.autoSyncEnabled = false;
                db::writePreference(c, db::prefs::cloudSyncSettings,
                                    jsontext::dump(effective.copyWith(change).toJson()));
            }
        }
        return stored.passwordRef;
    };
    // The document is replaced before the secret is deleted. If this write fails, the exception
    // leaves the method with the secret still in place for the document that names it.
    const QString reference = co_await m_database->write(std::move(write));
    if (!reference.isEmpty() && m_credentialStore) {
        try {
            co_await m_credentialStore->deleteSecret(reference);
        } catch (const Failure&) {
            // The document names it no more; the keyring entry is orphaned.
            countDropped(DropReason::secretStoreAway);
        }
    }
    dropCloudTargets();
    if (m_onStoreChanged)
        m_onStoreChanged();
}

QCoro::Task<> CloudSettings::testWebDavConnection(WebDavConfig config)
{
    // The test works on the configuration passed in, such as unsaved input, and neither reads nor
    // changes the stored one.
    if (!config.isConfigured())
        throwValidation(QStringLiteral("请完整填写有效的服务器地址、用户名与密码"));
    if (!m_storeFactories.testWebDavConnection)
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("当前版本不支持 WebDAV"));
    std::shared_ptr<db::AppDatabase> database = m_database;
    // The clock captures the shared database pointer instead of this, so the database lives for as
    // long as the clock is held, even beyond this object.
    sync::Clock clock = [database] { return database->clock(); };
    co_await m_storeFactories.testWebDavConnection(std::move(config), m_httpClientFactory, std::move(clock));
}

QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> CloudSettings::getWebDavTarget()
{
    // The configuration is read again on each call. An unchanged one leads to the cached store,
    // and a changed one to a new store, without any explicit invalidation.
    const WebDavConfig config = co_await getWebDavConfig();
    co_return webDavTargetFor(config);
}

std::shared_ptr<sync::CloudBackupStore> CloudSettings::webDavTargetFor(const WebDavConfig& config)
{
    // The comparison covers the whole configuration, password included, so a store holding old
    // credentials is not handed out after a change.
    if (m_webDavTarget && m_webDavTargetConfig == config)
        return m_webDavTarget;
    if (!m_storeFactories.webDavTarget)
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("当前版本不支持 WebDAV"));
    std::shared_ptr<db::AppDatabase> database = m_database;
    std::shared_ptr<sync::CloudBackupStore> target =
        m_storeFactories.webDavTarget(config, m_httpClientFactory, [database] { return database->clock(); });
    // Done before the store is cached or returned, so a store created after the exit has begun is
    // already closed when the caller gets it.
    closeIfExiting(target);
    m_webDavTarget = target;
    m_webDavTargetConfig = config;
    return target;
}

void CloudSettings::dropCloudTargets()
{
    // Gives up only the references held here. Work that still holds a store keeps it and can
    // finish; ending its sessions is the task of abortActiveRemoteSessions.
    m_webDavTarget.reset();
    m_webDavTargetConfig.reset();
    m_s3Target.reset();
    m_s3TargetCanonical.clear();
}

// ---- the S3 configuration ---------------------------------------------------------

namespace {

const QString kIncompleteS3 =
    QStringLiteral("请完整填写有效的 S3 Endpoint、Bucket、Access Key ID 与 Secret Access Key");

} // namespace

QCoro::Task<sync::S3Config> CloudSettings::getS3Config()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupS3Config); };
    const std::optional<QString> text = co_await m_database->read(std::move(read));
    // As with WebDAV, this read may move a clear-text secret into the credential store and rewrite
    // the row.
    sync::S3Config config = co_await resolveS3Text(m_credentialStore, m_database, text);
    co_return config;
}

std::unique_ptr<db::Subscription> CloudSettings::watchS3Config(std::function<void(sync::S3Config)> onConfig,
                                                               std::function<void(std::exception_ptr)> onError)
{
    // Same arrangement as the WebDAV watch, with its own delivery state, so the arrival numbers of
    // different subscriptions do not mix.
    auto delivery = std::make_shared<OrderedDelivery<sync::S3Config>>();
    delivery->onValue = std::move(onConfig);
    delivery->onError = onError;
    auto map = [delivery, credentials = m_credentialStore, database = m_database](std::optional<QString> text) {
        deliverS3Config(delivery, credentials, database, std::move(text));
    };
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupS3Config); };
    std::shared_ptr<db::Subscription> inner = m_database->watch(
        read, [map](std::optional<QString> text) { map(std::move(text)); }, std::move(onError),
        QSet<QString>{QStringLiteral("zm_preference")});
    return std::make_unique<db::Subscription>([inner, delivery]() mutable {
        // First silences the deliveries still waiting for a secret, then ends the database watch.
        delivery->alive = false;
        inner.reset();
    });
}

QCoro::Task<> CloudSettings::saveS3Config(sync::S3Config config)
{
    // The checks, in order: completeness, the prefix, the keep count.
    const bool anyGiven = !config.endpoint.trimmed().isEmpty() || !config.bucket.trimmed().isEmpty()
        || !config.accessKeyId.trimmed().isEmpty() || !config.secretAccessKey.isEmpty();
    // All four access fields may be blank together, which saves an unconfigured document; a partly
    // filled form is refused.
    if (anyGiven && !config.isConfigured())
        throwValidation(kIncompleteS3);
    // Called for its check, since the returned value is not used. The same call stands in
    // testS3Connection, so test and save apply the same rule to the prefix.
    sync::normalizeS3Prefix(config.remotePrefix);
    if (config.keepCount < 1 || config.keepCount > 200)
        throwValidation(QStringLiteral("备份保留份数须在 1–200 之间"));

    // Whether WebDAV is complete decides the effective backend; its
    // password is in the credential store, so it is read before the unit.
    const bool webDavConfigured = (co_await getWebDavConfig()).isConfigured();

    // The secret first: when the credential store cannot take it, nothing
    // is written.
    auto readDoc = [](db::Connection& c) { return db::readPreference(c, db::prefs::backupS3Config); };
    const sync::S3Document stored = sync::decodeS3Document(co_await m_database->read(std::move(readDoc)));
    QString reference;
    // Three cases: a given secret is stored and referenced, a blank one removes the entry the old
    // document named, and with neither a secret nor an old reference the credential store is not
    // touched.
    if (!config.secretAccessKey.isEmpty()) {
        if (!m_credentialStore)
            throw Failure(FailureCode::storageUnavailable, platform::kCredentialStoreUnavailable);
        // The old reference is used again if there is one, and commitConfigDocument relies on
        // that: equal references tell it not to delete the entry when the write fails.
        reference = stored.secretRef.isEmpty() ? newSecretReference(QStringLiteral("s3")) : stored.secretRef;
        co_await m_credentialStore->storeSecret(reference, config.secretAccessKey);
    } else if (!stored.secretRef.isEmpty() && m_credentialStore) {
        try {
            co_await m_credentialStore->deleteSecret(stored.secretRef);
        } catch (const Failure&) {
            countDropped(DropReason::secretStoreAway);
        }
    }

    const QString document = jsontext::dump(config.toJson(reference));
    const bool configured = config.isConfigured();
    const QString id = fallbackDeviceId();
    const QString name = fallbackDeviceNameFor(id);
    auto write = [document, configured, webDavConfigured, id, name](db::Connection& c) {
        const std::optional<QString> settingsText = db::readPreference(c, db::prefs::cloudSyncSettings);
        // Uses the WebDAV state read before the unit, because a write callback cannot await the
        // credential store.
        const CloudSyncSettings effective =
            sync::resolveEffectiveCloudSyncSettings(id, name, webDavConfigured, settingsText);
        db::writePreference(c, db::prefs::backupS3Config, document);
        // More eager than the WebDAV save: no stored settings are required and a none chosen on
        // purpose is replaced too. The result is marked explicit. A backend of webdav is left
        // alone.
        if (configured && effective.backend() == CloudBackendType::none) {
            sync::CloudSyncSettingsChange change;
            change.backend = CloudBackendType::s3;
            change.explicitBackend = true;
            db::writePreference(c, db::prefs::cloudSyncSettings, jsontext::dump(effective.copyWith(change).toJson()));
        }
    };
    std::function<void(db::Connection&)> unit = std::move(write);
    co_await commitConfigDocument(std::move(unit), reference, stored.secretRef);
}

QCoro::Task<> CloudSettings::clearS3Config()
{
    // Needed only to resolve the effective backend below; the WebDAV configuration itself is not
    // changed by clearing S3.
    const bool webDavConfigured = (co_await getWebDavConfig()).isConfigured();
    const QString id = fallbackDeviceId();
    const QString name = fallbackDeviceNameFor(id);
    auto write = [webDavConfigured, id, name](db::Connection& c) {
        const std::optional<QString> docText = db::readPreference(c, db::prefs::backupS3Config);
        const std::optional<QString> settingsText = db::readPreference(c, db::prefs::cloudSyncSettings);
        const sync::S3Document stored = sync::decodeS3Document(docText);
        sync::S3Config reset = sync::S3Config::unconfigured();
        // Keep count, attachment option and path style are carried over, while the rest goes back
        // to the unconfigured defaults.
        reset.keepCount = stored.config.keepCount;
        reset.includeAttachments = stored.config.includeAttachments;
        reset.forcePathStyle = stored.config.forcePathStyle;
        db::writePreference(c, db::prefs::backupS3Config, jsontext::dump(reset.toJson(QString())));
        if (settingsText && !settingsText->isEmpty()) {
            const CloudSyncSettings effective =
                sync::resolveEffectiveCloudSyncSettings(id, name, webDavConfigured, settingsText);
            // Only automatic sync is switched off. The backend stays s3 even though it is no
            // longer configured, unlike an automatically chosen webdav, which falls back to none.
            if (effective.backend() == CloudBackendType::s3) {
                sync::CloudSyncSettingsChange change;
                change.autoSyncEnabled = false;
                db::writePreference(c, db::prefs::cloudSyncSettings,
                                    jsontext::dump(effective.copyWith(change).toJson()));
            }
        }
        return stored.secretRef;
    };
    // The write returns the reference the old document named, and the secret is deleted only after
    // the document without it has been stored.
    const QString reference = co_await m_database->write(std::move(write));
    if (!reference.isEmpty() && m_credentialStore) {
        try {
            co_await m_credentialStore->deleteSecret(reference);
        } catch (const Failure&) {
            // The document names it no more; the keyring entry is orphaned.
            countDropped(DropReason::secretStoreAway);
        }
    }
    dropCloudTargets();
    if (m_onStoreChanged)
        m_onStoreChanged();
}

QCoro::Task<> CloudSettings::testS3Connection(sync::S3Config config)
{
    if (!config.isConfigured())
        throwValidation(kIncompleteS3);
    // Checks the prefix before any connection is attempted, so an unacceptable prefix fails the
    // same way here as on saving.
    sync::normalizeS3Prefix(config.remotePrefix);
    if (!m_storeFactories.testS3Connection)
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("当前版本不支持 S3"));
    std::shared_ptr<db::AppDatabase> database = m_database;
    sync::Clock clock = [database] { return database->clock(); };
    co_await m_storeFactories.testS3Connection(std::move(config), m_httpClientFactory, std::move(clock));
}

QCoro::Task<std::shared_ptr<sync::CloudBackupStore>> CloudSettings::getS3Target()
{
    const sync::S3Config config = co_await getS3Config();
    co_return s3TargetFor(config);
}

std::shared_ptr<sync::CloudBackupStore> CloudSettings::s3TargetFor(const sync::S3Config& config)
{
    // The cache is keyed by the canonical text of the configuration instead of the object. Two
    // configurations with the same canonical form therefore share one store.
    const QString canonical = config.canonicalForm();
    if (m_s3Target && m_s3TargetCanonical == canonical)
        return m_s3Target;
    if (!m_storeFactories.s3Target)
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("当前版本不支持 S3"));
    std::shared_ptr<db::AppDatabase> database = m_database;
    std::shared_ptr<sync::CloudBackupStore> target =
        m_storeFactories.s3Target(config, m_httpClientFactory, [database] { return database->clock(); });
    // After the exit has closed the remote sessions, a newly made store is closed at once, before
    // anyone can use it.
    closeIfExiting(target);
    m_s3Target = target;
    m_s3TargetCanonical = canonical;
    return target;
}

// ---- cloud options ------------------------------------------------------------------------------------------

namespace {

// Rewrites the stored WebDAV document with `change` applied; the credential
// reference stays, and a clear-text password that could not be moved yet
// stays too.
void rewriteWebDavDocument(db::Connection& c, const sync::WebDavConfigChange& change)
{
    // Decodes the current row inside the write unit, so the change is applied to the latest
    // document and not to a copy read earlier.
    const sync::WebDavDocument doc = sync::decodeWebDavDocument(db::readPreference(c, db::prefs::backupWebDavConfig));
    jsontext::Json out = doc.config.copyWith(change).toJson(doc.passwordRef);
    // The document is otherwise written with its reference alone, so a password not yet moved has
    // to be put back explicitly. Without this the rewrite would drop the only copy.
    if (doc.hasLegacyPassword)
        out["password"] = jsontext::toStd(doc.config.password);
    db::writePreference(c, db::prefs::backupWebDavConfig, jsontext::dump(out));
}

void rewriteS3Document(db::Connection& c, const sync::S3ConfigChange& change)
{
    // The S3 counterpart of rewriteWebDavDocument: the reference is kept, and a secret still in
    // clear is put back under its own key.
    const sync::S3Document doc = sync::decodeS3Document(db::readPreference(c, db::prefs::backupS3Config));
    jsontext::Json out = doc.config.copyWith(change).toJson(doc.secretRef);
    if (doc.hasLegacySecret)
        out["secret_access_key"] = jsontext::toStd(doc.config.secretAccessKey);
    db::writePreference(c, db::prefs::backupS3Config, jsontext::dump(out));
}

// Reads both configurations once, so that a clear-text secret still in a
// document is moved to the credential store before the document is
// rewritten. Failures are left to the rewrite, which keeps such a secret.
QCoro::Task<> settleStoredSecrets(CloudSettings* settings)
{
    // The configurations are read for their side effect and the results are discarded. Each has
    // its own try block, so trouble with the WebDAV password does not stop the S3 secret from
    // being moved.
    try {
        co_await settings->getWebDavConfig();
    } catch (const std::exception&) {
        // Dropped: the rewrite keeps the secret where it is.
        countDropped(DropReason::secretStoreAway);
    }
    try {
        co_await settings->getS3Config();
    } catch (const std::exception&) {
        // Dropped, as above.
        countDropped(DropReason::secretStoreAway);
    }
}

} // namespace

QCoro::Task<> CloudSettings::setCloudBackupKeepCount(qint64 keepCount)
{
    if (keepCount < 1)
        throw Failure(FailureCode::validation, QStringLiteral("保留份数须至少为 1 份"));
    // Runs before the write because moving a secret has to await the credential store, which the
    // write callback cannot do.
    co_await settleStoredSecrets(this);
    auto write = [keepCount](db::Connection& c) {
        // Both documents get the same count in one write unit, whichever backend is in use, so the
        // limit still holds after a change of backend.
        rewriteWebDavDocument(c, {.keepCount = keepCount});
        rewriteS3Document(c, {.keepCount = keepCount});
    };
    co_await m_database->write(std::move(write));
}

QCoro::Task<> CloudSettings::setAutoBackupEnabled(bool enabled)
{
    const sync::CloudSyncSettings settings = co_await getCloudSyncSettings();
    co_await settleStoredSecrets(this);
    // The option is stored per document, so the effective backend decides which one changes.
    // Everything other than s3, none included, goes to the WebDAV document.
    if (settings.backend() == sync::CloudBackendType::s3) {
        // Only switching on demands a complete configuration. For switching off, the short-circuit
        // skips the read, so a credential store that cannot be reached does not prevent it.
        if (enabled && !(co_await getS3Config()).isConfigured())
            throw Failure(FailureCode::validation, QStringLiteral("请先配置 S3 对象存储再开启自动云备份"));
        auto write = [enabled](db::Connection& c) { rewriteS3Document(c, {.autoBackupEnabled = enabled}); };
        co_await m_database->write(std::move(write));
        co_return;
    }
    // The same rule for WebDAV. With backend none, switching on is possible only if a complete
    // WebDAV configuration is stored.
    if (enabled && !(co_await getWebDavConfig()).isConfigured())
        throw Failure(FailureCode::validation, QStringLiteral("请先配置 WebDAV 服务器再开启自动云备份"));
    auto write = [enabled](db::Connection& c) { rewriteWebDavDocument(c, {.autoBackupEnabled = enabled}); };
    co_await m_database->write(std::move(write));
}

QCoro::Task<> CloudSettings::setIncludeAttachments(bool include)
{
    co_await settleStoredSecrets(this);
    auto write = [include](db::Connection& c) {
        // Written to both documents, like the keep count, so the choice does not depend on the
        // active backend.
        rewriteWebDavDocument(c, {.includeAttachments = include});
        rewriteS3Document(c, {.includeAttachments = include});
    };
    co_await m_database->write(std::move(write));
}

// ---- the policy ---------------------------------------------------------------------------

QCoro::Task<sync::LocalAutoBackupPolicy> CloudSettings::getLocalAutoBackupPolicy()
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::localAutoBackupPolicy); };
    const std::optional<QString> text = co_await m_database->read(std::move(read));
    // An absent row is passed to the resolver as an empty optional, so it is the resolver that
    // settles the policy when nothing has been saved.
    co_return sync::resolveLocalAutoBackupPolicy(text);
}

std::unique_ptr<db::Subscription>
CloudSettings::watchLocalAutoBackupPolicy(std::function<void(sync::LocalAutoBackupPolicy)> onPolicy,
                                          std::function<void(std::exception_ptr)> onError)
{
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::localAutoBackupPolicy); };
    // No ordered delivery is needed here: the mapping involves no secret and no suspension, so
    // each result is resolved and handed over within the same call. The database subscription can
    // be returned directly.
    return m_database->watch(
        read, [onPolicy](std::optional<QString> text) { onPolicy(sync::resolveLocalAutoBackupPolicy(text)); },
        std::move(onError), QSet<QString>{QStringLiteral("zm_preference")});
}

QCoro::Task<> CloudSettings::saveLocalAutoBackupPolicy(sync::LocalAutoBackupPolicy policy)
{
    // Checked before the text is built, so a policy outside the limits never reaches the row. Both
    // limits themselves are accepted.
    if (policy.keepCount() < sync::LocalAutoBackupPolicy::kMinKeepCount
        || policy.keepCount() > sync::LocalAutoBackupPolicy::kMaxKeepCount)
        throw Failure(FailureCode::validation, QStringLiteral("本地备份保留份数须在 1–200 之间"));
    const QString text = policy.toJsonText();
    auto write = [text](db::Connection& c) { db::writePreference(c, db::prefs::localAutoBackupPolicy, text); };
    co_await m_database->write(std::move(write));
}

namespace {

// Force-closes `target`'s remote sessions. Never fails.
void abortSessionsOf(const std::shared_ptr<sync::CloudBackupStore>& target)
{
    // An empty cache slot is normal, for example when no target has been requested since the last
    // drop, so null simply means nothing to close.
    if (!target)
        return;
    try {
        target->abortActiveSessions();
    } catch (const Failure&) {
        // Dropped: closing a client that is already gone is no error here.
        countDropped(DropReason::teardown);
    }
}

} // namespace

void CloudSettings::closeRemoteSessionsForExit()
{
    // Set before the sessions are aborted and never reset here. From then on, each target built by
    // webDavTargetFor or s3TargetFor is closed on creation.
    m_closedForExit = true;
    abortActiveRemoteSessions();
}

void CloudSettings::closeIfExiting(const std::shared_ptr<sync::CloudBackupStore>& target)
{
    // Does nothing in normal operation, so both target factories can call it without a condition
    // of their own.
    if (m_closedForExit)
        abortSessionsOf(target);
}

void CloudSettings::abortActiveRemoteSessions()
{
    // Only the stores in the cache are reached. They are aborted while the cache still refers to
    // them, so this has to come before dropCloudTargets, which empties it.
    abortSessionsOf(m_webDavTarget);
    abortSessionsOf(m_s3Target);
    // The aborted stores stay closed for the work that holds them; whatever
    // runs later gets stores of its own (closed as well once the exit closed
    // the remote sessions).
    dropCloudTargets();
}

} // namespace zm::backup
