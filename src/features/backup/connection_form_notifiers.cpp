/*
 * Runs the WebDAV and S3 connection forms through one shared template, with a small struct per
 * backend supplying the types, texts and service calls. Each notifier keeps two copies: the stored
 * configuration as base and the fields as typed; a draft is built from both for a save or a test.
 * Save, clear and test go through the form's single action and give up at once while it is busy. A
 * successful save or clear first invalidates the dependent providers, then signals its host, asks
 * to close or updates the form in place, according to how the form is hosted.
 */
#include "features/backup/connection_form_notifiers.h"

#include "core/failure.h"
#include "platform/credential_store.h"
#include "features/backup/backup_providers.h"

namespace zm::backup {

namespace {

const QString kWebDavTested = QStringLiteral("连接成功，远端目录读写权限验证通过");
const QString kS3Tested = QStringLiteral("连接成功，S3 签名认证与对象读写删除验证通过");
const QString kWebDavSaved = QStringLiteral("WebDAV 配置已更新");
const QString kS3Saved = QStringLiteral("S3 对象存储配置已更新");
const QString kWebDavCleared = QStringLiteral("WebDAV 配置已清除");
const QString kS3Cleared = QStringLiteral("S3 对象存储配置已清除");
// Follows the credential store's refusal in the form's banner.
const QString kCredentialStoreHint =
    QStringLiteral("。请先启动并解锁桌面的 Secret Service 密钥环（如 GNOME Keyring 或 KWallet），再保存配置");

QString pathStyleSubtitle(bool on)
{
    return on ? QStringLiteral("默认开启（endpoint/bucket/key），广泛兼容 MinIO、R2 与自建服务")
              : QStringLiteral("Virtual-Hosted 虚拟主机模式（bucket.endpoint/key），适用于强制子域名的对象存储");
}

// What depends on a store's configuration, read again after it changed.
void invalidateAfterConfigChange(fw::ProviderContainer* c, const QString& configId, const QString& backupsId)
{
    if (!c)
        return;
    // Two ids belong to the form's own backend; the other three are shared by both, so either form
    // drops them.
    for (const QString& id : {configId, backup_state_ids::cloudSyncSettings, backup_provider_ids::cloudSyncCursor,
                              backupsId, backup_provider_ids::activeCloudBackups})
        c->invalidate(id);
}

// Reads the backup service for one run. A missing container throws inside the coroutine, so it
// surfaces at the caller's co_await and takes the same failure path as a failed save or test.
QCoro::Task<BackupServicePtr> serviceOf(fw::ProviderContainer* c)
{
    if (!c)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
    BackupServicePtr service = co_await c->read(zorvelBackupServiceProvider);
    co_return service;
}

} // namespace

// ---- What both forms do ----

// The steps both forms share, over a backend's traits (below): following the
// stored configuration, save (with the question before an unencrypted one),
// the connection test and clear. A write reports its failure as a snack-bar
// text; the test reports it in the banner.
template <class Backend>
struct ConnectionFormRuns {
    using Notifier = typename Backend::Notifier;
    using Config = typename Backend::Config;

    // A field was typed into: the fields are the user's now, and the banner
    // of an earlier test or save no longer describes them.
    static void markEdited(Notifier* self)
    {
        // From here on applyIfUntouched leaves the fields alone, even if the text typed equals the
        // stored one.
        self->m_touched = true;
        if (self->m_test.message.isEmpty())
            return;
        self->m_test = {};
        emit self->testResultChanged();
    }

    // Takes a stored configuration into the fields unless the user has
    // typed or a write is running.
    static void applyIfUntouched(Notifier* self, const Config& config)
    {
        // The busy check matters because afterWrite invalidates the configuration while the action
        // still runs, and a value arriving then must not replace the fields. An equal value is
        // skipped so the form is not redrawn for nothing.
        if (self->m_touched || self->busy() || config == self->m_base)
            return;
        // Base and fields move together, because a draft is made from both and must not mix two
        // configurations.
        self->m_base = config;
        self->m_fields = Backend::fieldsOf(config);
        emit self->formChanged();
    }

    // Checks the draft and saves it; a plain http address to another machine
    // asks first unless `confirmed`.
    static void save(Notifier* self, bool confirmed)
    {
        if (self->busy())
            return;
        // The base goes in with the fields because it holds values that form() does not show, such
        // as the keep count.
        const Config draft = Backend::draftOf(self->m_base, self->m_fields);
        if (!draft.isConfigured()) {
            emit self->message(Backend::incompleteMessage());
            return;
        }
        // This only asks and ends; the answer comes back through confirmInsecureSave, which runs
        // save again with `confirmed` set and builds the draft anew from the fields as they are by
        // then.
        if (!confirmed && sendsInClearOverNetwork(Backend::address(draft))) {
            emit self->insecureSaveRequested(kInsecureTitle, kInsecureMessage, kInsecureConfirm);
            return;
        }
        // The draft is captured by value, so edits made while the save runs do not alter what is
        // written.
        std::function<QCoro::Task<>()> body = [self, draft]() -> QCoro::Task<> {
            BackupServicePtr service = co_await self->m_action.step(serviceOf(self->container()));
            co_await self->m_action.step(Backend::save(*service, draft));
            // Reached only if the save did not throw, so a configuration that failed to be stored
            // does not become the base here.
            afterWrite(self, false, [self, draft] {
                self->m_base = draft;
                // A secret in the draft stays in m_base but leaves the field, so form() shows the
                // hint in its place.
                Backend::clearSecretField(self->m_fields);
                emit self->formChanged();
            });
        };
        runWrite(self, std::move(body));
    }

    // Clears the stored configuration.
    static void clear(Notifier* self)
    {
        if (self->busy())
            return;
        std::function<QCoro::Task<>()> body = [self]() -> QCoro::Task<> {
            BackupServicePtr service = co_await self->m_action.step(serviceOf(self->container()));
            co_await self->m_action.step(Backend::clear(*service));
            afterWrite(self, true, [self] { self->resetAfterClear(); });
        };
        runWrite(self, std::move(body));
    }

    // Tests the draft against the server; the banner tells the result.
    static void testConnection(Notifier* self)
    {
        if (self->busy())
            return;
        const Config draft = Backend::draftOf(self->m_base, self->m_fields);
        // The old result goes first, so the banner cannot describe an earlier draft while this
        // test runs.
        self->m_test = {};
        emit self->testResultChanged();
        std::function<QCoro::Task<>()> body = [self, draft]() -> QCoro::Task<> {
            BackupServicePtr service = co_await self->m_action.step(serviceOf(self->container()));
            co_await self->m_action.step(Backend::test(*service, draft));
            self->m_test = {Backend::testedMessage(), true};
            emit self->testResultChanged();
        };
        // The outer lambda captures nothing and takes its values as parameters: a coroutine keeps
        // its parameters in its frame, while captures would be lost with the temporary lambda at
        // the end of this statement, possibly before the run is over. runWrite does the same.
        [](Notifier* self, std::function<QCoro::Task<>()> b) -> QCoro::Task<> {
            fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
                self->m_test = {failureMessageOf(e), false};
                emit self->testResultChanged();
            };
            co_await self->m_action.run(std::move(b), std::move(failed));
        }(self, std::move(body));
    }

private:
    // After a save or clear went through: the sheet pops its sub-page, a page
    // that can be left closes once idle, any other page keeps the form
    // (`stay` updates it) and says what happened.
    template <class Stay>
    static void afterWrite(Notifier* self, bool cleared, Stay stay)
    {
        // Done before the signals below, so whoever reads the configuration in response finds it
        // already invalidated.
        invalidateAfterConfigChange(self->container(), Backend::configId(), Backend::backupsId());
        const QString done = cleared ? Backend::clearedMessage() : Backend::savedMessage();
        // Embedding wins over closing: a form with both flags set signals configChanged and does
        // not ask to be closed.
        if (self->m_embedded) {
            emit self->configChanged(cleared);
            emit self->message(done);
        } else if (self->m_canClose) {
            // Only a note for runWrite, because the action is still running here and
            // closeRequested has to wait for its end.
            self->m_closeWhenDone = true;
        } else {
            stay();
            emit self->message(done);
        }
    }

    // Runs a save or clear through the form's one action; a failure is a
    // snack-bar text, and a write that asked to close closes once the form
    // is idle again (so that the page may be left).
    static void runWrite(Notifier* self, std::function<QCoro::Task<>()> body)
    {
        self->m_closeWhenDone = false;
        [](Notifier* self, std::function<QCoro::Task<>()> b) -> QCoro::Task<> {
            fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
                const QString text = failureMessageOf(e);
                // The store's refusal is recognised by its exact text; other failures become a
                // passing message and leave the banner alone.
                if (text != platform::kCredentialStoreUnavailable)
                    return emit self->message(text);
                // Nothing can be saved until the desktop's secret store
                // runs: the form keeps saying so until the user acts.
                self->m_test = {text + kCredentialStoreHint, false};
                emit self->testResultChanged();
            };
            const bool done = co_await self->m_action.run(std::move(b), std::move(failed));
            // A write on a closable page ends here: afterWrite set the flag, the run has finished,
            // and only then does closeRequested go out.
            if (done && self->m_closeWhenDone)
                emit self->closeRequested();
        }(self, std::move(body));
    }
};

namespace {

// Binds the shared steps to WebDAV. The members are static and hold no state, so the template
// needs no instance; address() is what the plain-http question looks at.
struct WebDavBackend {
    using Notifier = WebDavConfigFormNotifier;
    using Config = sync::WebDavConfig;
    static WebDavFormFields fieldsOf(const Config& c) { return webDavFieldsOf(c); }
    static Config draftOf(const Config& base, const WebDavFormFields& f) { return webDavDraftOf(base, f); }
    static QString address(const Config& c) { return c.serverUrl; }
    // Only the password is emptied; address, user name and directory stay visible after a save.
    static void clearSecretField(WebDavFormFields& f) { f.password.clear(); }
    static QCoro::Task<> save(ZorvelBackupService& s, const Config& c) { return s.cloudSettings().saveWebDavConfig(c); }
    static QCoro::Task<> test(ZorvelBackupService& s, const Config& c)
    {
        return s.cloudSettings().testWebDavConnection(c);
    }
    static QCoro::Task<> clear(ZorvelBackupService& s) { return s.cloudSettings().clearWebDavConfig(); }
    static QString configId() { return backup_state_ids::webDavConfig; }
    static QString backupsId() { return backup_provider_ids::webDavBackups; }
    static QString incompleteMessage() { return kWebDavIncompleteMessage; }
    static QString testedMessage() { return kWebDavTested; }
    static QString savedMessage() { return kWebDavSaved; }
    static QString clearedMessage() { return kWebDavCleared; }
};

// The S3 side offers the same names as the WebDAV one, since the template calls them by name; a
// new backend step used there needs a member in both.
struct S3Backend {
    using Notifier = S3ConfigFormNotifier;
    using Config = sync::S3Config;
    static S3FormFields fieldsOf(const Config& c) { return s3FieldsOf(c); }
    static Config draftOf(const Config& base, const S3FormFields& f) { return s3DraftOf(base, f); }
    static QString address(const Config& c) { return c.endpoint; }
    static void clearSecretField(S3FormFields& f) { f.secretAccessKey.clear(); }
    static QCoro::Task<> save(ZorvelBackupService& s, const Config& c) { return s.cloudSettings().saveS3Config(c); }
    static QCoro::Task<> test(ZorvelBackupService& s, const Config& c) { return s.cloudSettings().testS3Connection(c); }
    static QCoro::Task<> clear(ZorvelBackupService& s) { return s.cloudSettings().clearS3Config(); }
    static QString configId() { return backup_state_ids::s3Config; }
    static QString backupsId() { return backup_provider_ids::s3Backups; }
    static QString incompleteMessage() { return kS3IncompleteMessage; }
    static QString testedMessage() { return kS3Tested; }
    static QString savedMessage() { return kS3Saved; }
    static QString clearedMessage() { return kS3Cleared; }
};

using WebDavRuns = ConnectionFormRuns<WebDavBackend>;
using S3Runs = ConnectionFormRuns<S3Backend>;

} // namespace

// ---- Both ----

ConnectionFormNotifier::ConnectionFormNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

ConnectionFormNotifier::~ConnectionFormNotifier() { m_action.ownerGone(); }

// ---- WebDAV ----

WebDavConfigFormNotifier::WebDavConfigFormNotifier(QObject* parent) : ConnectionFormNotifier(parent) {}

// Puts together what the view shows: texts from the unsaved fields, but the hint and configured
// flag from the base, so typing alone changes neither.
WebDavFormState WebDavConfigFormNotifier::form() const
{
    WebDavFormState s;
    s.serverUrl = m_fields.serverUrl;
    s.username = m_fields.username;
    s.password = m_fields.password;
    s.remoteDirectory = m_fields.remoteDirectory;
    s.passwordHint = m_base.password.isEmpty() ? QString() : kStoredSecretHint;
    s.configured = m_base.isConfigured();
    return s;
}

void WebDavConfigFormNotifier::followInputs() { inputs().follow(webDavConfigProvider); }

void WebDavConfigFormNotifier::inputsChanged()
{
    if (const std::optional<sync::WebDavConfig> stored = inputs().valueOf(webDavConfigProvider))
        applyIfUntouched(*stored);
}

// Like the other text edits, this emits no formChanged, as the text came from the view. The edit
// mark is set first, and from then on an arriving configuration cannot overwrite the field.
void WebDavConfigFormNotifier::editServerUrl(const QString& text)
{
    WebDavRuns::markEdited(this);
    m_fields.serverUrl = text;
}
void WebDavConfigFormNotifier::editUsername(const QString& text)
{
    WebDavRuns::markEdited(this);
    m_fields.username = text;
}
void WebDavConfigFormNotifier::editPassword(const QString& text)
{
    WebDavRuns::markEdited(this);
    m_fields.password = text;
}
void WebDavConfigFormNotifier::editRemoteDirectory(const QString& text)
{
    WebDavRuns::markEdited(this);
    m_fields.remoteDirectory = text;
}

void WebDavConfigFormNotifier::applyIfUntouched(const sync::WebDavConfig& config)
{
    WebDavRuns::applyIfUntouched(this, config);
}
void WebDavConfigFormNotifier::save() { WebDavRuns::save(this, false); }
// Skips only the plain-http question; the busy and completeness checks still apply.
void WebDavConfigFormNotifier::confirmInsecureSave() { WebDavRuns::save(this, true); }
void WebDavConfigFormNotifier::testConnection() { WebDavRuns::testConnection(this); }
void WebDavConfigFormNotifier::clear() { WebDavRuns::clear(this); }

void WebDavConfigFormNotifier::resetAfterClear()
{
    sync::WebDavConfig reset = sync::WebDavConfig::unconfigured();
    // Keep count and attachment choice outlive a clear: a count of 20 stays 20 while the
    // connection itself is reset.
    reset.keepCount = m_base.keepCount;
    reset.includeAttachments = m_base.includeAttachments;
    m_base = reset;
    // The fields are rebuilt from the reset base, so unsaved text disappears as well.
    m_fields = webDavFieldsOf(reset);
    emit formChanged();
}

// ---- S3 ----

S3ConfigFormNotifier::S3ConfigFormNotifier(QObject* parent) : ConnectionFormNotifier(parent) {}

S3FormState S3ConfigFormNotifier::form() const
{
    S3FormState s;
    s.endpoint = m_fields.endpoint;
    s.region = m_fields.region;
    s.bucket = m_fields.bucket;
    s.accessKeyId = m_fields.accessKeyId;
    s.secretAccessKey = m_fields.secretAccessKey;
    s.remotePrefix = m_fields.remotePrefix;
    s.forcePathStyle = m_fields.forcePathStyle;
    // The subtitle follows the unsaved switch, so it explains the mode being chosen and not the
    // stored one.
    s.pathStyleSubtitle = pathStyleSubtitle(m_fields.forcePathStyle);
    s.secretHint = m_base.secretAccessKey.isEmpty() ? QString() : kStoredSecretHint;
    s.configured = m_base.isConfigured();
    return s;
}

void S3ConfigFormNotifier::followInputs() { inputs().follow(s3ConfigProvider); }

void S3ConfigFormNotifier::inputsChanged()
{
    if (const std::optional<sync::S3Config> stored = inputs().valueOf(s3ConfigProvider))
        applyIfUntouched(*stored);
}

void S3ConfigFormNotifier::editEndpoint(const QString& text)
{
    S3Runs::markEdited(this);
    m_fields.endpoint = text;
}
void S3ConfigFormNotifier::editRegion(const QString& text)
{
    S3Runs::markEdited(this);
    m_fields.region = text;
}
void S3ConfigFormNotifier::editBucket(const QString& text)
{
    S3Runs::markEdited(this);
    m_fields.bucket = text;
}
void S3ConfigFormNotifier::editAccessKeyId(const QString& text)
{
    S3Runs::markEdited(this);
    m_fields.accessKeyId = text;
}
void S3ConfigFormNotifier::editSecretAccessKey(const QString& text)
{
    S3Runs::markEdited(this);
    m_fields.secretAccessKey = text;
}
void S3ConfigFormNotifier::editRemotePrefix(const QString& text)
{
    S3Runs::markEdited(this);
    m_fields.remotePrefix = text;
}
void S3ConfigFormNotifier::setForcePathStyle(bool on)
{
    // Unlike the text edits, the switch is refused while a run is on.
    if (busy())
        return;
    // Placed before the equality test, so setting the same value again still counts as an edit and
    // drops the banner.
    S3Runs::markEdited(this);
    if (m_fields.forcePathStyle == on)
        return;
    m_fields.forcePathStyle = on;
    // Emitted here, unlike for text, because the subtitle is derived from the switch.
    emit formChanged();
}

void S3ConfigFormNotifier::applyIfUntouched(const sync::S3Config& config) { S3Runs::applyIfUntouched(this, config); }
void S3ConfigFormNotifier::save() { S3Runs::save(this, false); }
void S3ConfigFormNotifier::confirmInsecureSave() { S3Runs::save(this, true); }
void S3ConfigFormNotifier::testConnection() { S3Runs::testConnection(this); }
void S3ConfigFormNotifier::clear() { S3Runs::clear(this); }

void S3ConfigFormNotifier::resetAfterClear()
{
    sync::S3Config reset = sync::S3Config::unconfigured();
    reset.keepCount = m_base.keepCount;
    reset.includeAttachments = m_base.includeAttachments;
    // Taken from the fields and not the base, so a switch flipped but never saved survives the
    // clear.
    reset.forcePathStyle = m_fields.forcePathStyle;
    m_base = reset;
    m_fields = s3FieldsOf(reset);
    emit formChanged();
}

} // namespace zm::backup
