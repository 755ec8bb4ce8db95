#include "features/backup/connection_form_notifiers.h"

#include "core/failure.h"
#include "features/backup/backup_providers.h"

namespace zm::backup {

namespace {

const QString kWebDavTested = QStringLiteral("连接成功，远端目录读写权限验证通过");
const QString kS3Tested = QStringLiteral("连接成功，S3 签名认证与对象读写删除验证通过");
const QString kWebDavSaved = QStringLiteral("WebDAV 配置已更新");
const QString kS3Saved = QStringLiteral("S3 对象存储配置已更新");
const QString kWebDavCleared = QStringLiteral("WebDAV 配置已清除");
const QString kS3Cleared = QStringLiteral("S3 对象存储配置已清除");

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
    for (const QString& id : {configId, backup_state_ids::cloudSyncSettings, backup_provider_ids::cloudSyncCursor,
                              backupsId, backup_provider_ids::activeCloudBackups})
        c->invalidate(id);
}

QCoro::Task<BackupServicePtr> serviceOf(fw::ProviderContainer* c)
{
    if (!c)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("操作未完成，请重试。"));
    BackupServicePtr service = co_await c->read(zorvelBackupServiceProvider);
    co_return service;
}

} // namespace

// ---- WebDAV ----

WebDavConfigFormNotifier::WebDavConfigFormNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

WebDavConfigFormNotifier::~WebDavConfigFormNotifier() { m_action.ownerGone(); }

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

void WebDavConfigFormNotifier::applyIfUntouched(const sync::WebDavConfig& config)
{
    if (m_touched || busy())
        return;
    if (config == m_base)
        return;
    m_base = config;
    m_fields = webDavFieldsOf(config);
    emit formChanged();
}

void WebDavConfigFormNotifier::editServerUrl(const QString& text)
{
    m_touched = true;
    m_fields.serverUrl = text;
}
void WebDavConfigFormNotifier::editUsername(const QString& text)
{
    m_touched = true;
    m_fields.username = text;
}
void WebDavConfigFormNotifier::editPassword(const QString& text)
{
    m_touched = true;
    m_fields.password = text;
}
void WebDavConfigFormNotifier::editRemoteDirectory(const QString& text)
{
    m_touched = true;
    m_fields.remoteDirectory = text;
}

void WebDavConfigFormNotifier::save()
{
    if (busy())
        return;
    const sync::WebDavConfig draft = webDavDraftOf(m_base, m_fields);
    if (!draft.isConfigured()) {
        emit message(kWebDavIncompleteMessage);
        return;
    }
    if (sendsInClearOverNetwork(draft.serverUrl)) {
        emit insecureSaveRequested();
        return;
    }
    runSave(draft);
}

void WebDavConfigFormNotifier::confirmInsecureSave()
{
    if (busy())
        return;
    const sync::WebDavConfig draft = webDavDraftOf(m_base, m_fields);
    if (!draft.isConfigured()) {
        emit message(kWebDavIncompleteMessage);
        return;
    }
    runSave(draft);
}

void WebDavConfigFormNotifier::runSave(sync::WebDavConfig draft)
{
    std::function<QCoro::Task<>()> body = [this, draft]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(serviceOf(container()));
        co_await m_action.step(service->saveWebDavConfig(draft));
        invalidateAfterConfigChange(container(), backup_state_ids::webDavConfig, backup_provider_ids::webDavBackups);
        if (m_embedded) {
            emit configChanged(false);
            emit message(kWebDavSaved);
        } else if (m_canClose) {
            m_closeWhenDone = true;
        } else {
            m_base = draft;
            m_fields.password.clear();
            emit formChanged();
            emit message(kWebDavSaved);
        }
    };
    m_closeWhenDone = false;
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b, WebDavConfigFormNotifier* self) -> QCoro::Task<> {
        fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
            emit self->message(failureMessageOf(e));
        };
        const bool done = co_await action->run(std::move(b), std::move(failed));
        // Once the form is idle again, so that the page may be left.
        if (done && self->m_closeWhenDone)
            emit self->closeRequested();
    }(&m_action, std::move(body), this);
}

void WebDavConfigFormNotifier::testConnection()
{
    if (busy())
        return;
    const sync::WebDavConfig draft = webDavDraftOf(m_base, m_fields);
    m_test = {};
    emit testResultChanged();
    std::function<QCoro::Task<>()> body = [this, draft]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(serviceOf(container()));
        co_await m_action.step(service->testWebDavConnection(draft));
        m_test = {kWebDavTested, true};
        emit testResultChanged();
    };
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b, WebDavConfigFormNotifier* self) -> QCoro::Task<> {
        fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
            self->m_test = {failureMessageOf(e), false};
            emit self->testResultChanged();
        };
        co_await action->run(std::move(b), std::move(failed));
    }(&m_action, std::move(body), this);
}

void WebDavConfigFormNotifier::clear()
{
    if (busy())
        return;
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(serviceOf(container()));
        co_await m_action.step(service->clearWebDavConfig());
        invalidateAfterConfigChange(container(), backup_state_ids::webDavConfig, backup_provider_ids::webDavBackups);
        if (m_embedded) {
            emit configChanged(true);
            emit message(kWebDavCleared);
        } else if (m_canClose) {
            m_closeWhenDone = true;
        } else {
            resetAfterClear();
            emit message(kWebDavCleared);
        }
    };
    m_closeWhenDone = false;
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b, WebDavConfigFormNotifier* self) -> QCoro::Task<> {
        fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
            emit self->message(failureMessageOf(e));
        };
        const bool done = co_await action->run(std::move(b), std::move(failed));
        // Once the form is idle again, so that the page may be left.
        if (done && self->m_closeWhenDone)
            emit self->closeRequested();
    }(&m_action, std::move(body), this);
}

void WebDavConfigFormNotifier::resetAfterClear()
{
    sync::WebDavConfig reset = sync::WebDavConfig::unconfigured();
    reset.keepCount = m_base.keepCount;
    reset.includeAttachments = m_base.includeAttachments;
    m_base = reset;
    m_fields = webDavFieldsOf(reset);
    emit formChanged();
}

// ---- S3 ----

S3ConfigFormNotifier::S3ConfigFormNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

S3ConfigFormNotifier::~S3ConfigFormNotifier() { m_action.ownerGone(); }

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

void S3ConfigFormNotifier::applyIfUntouched(const sync::S3Config& config)
{
    if (m_touched || busy())
        return;
    if (config == m_base)
        return;
    m_base = config;
    m_fields = s3FieldsOf(config);
    emit formChanged();
}

void S3ConfigFormNotifier::editEndpoint(const QString& text)
{
    m_touched = true;
    m_fields.endpoint = text;
}
void S3ConfigFormNotifier::editRegion(const QString& text)
{
    m_touched = true;
    m_fields.region = text;
}
void S3ConfigFormNotifier::editBucket(const QString& text)
{
    m_touched = true;
    m_fields.bucket = text;
}
void S3ConfigFormNotifier::editAccessKeyId(const QString& text)
{
    m_touched = true;
    m_fields.accessKeyId = text;
}
void S3ConfigFormNotifier::editSecretAccessKey(const QString& text)
{
    m_touched = true;
    m_fields.secretAccessKey = text;
}
void S3ConfigFormNotifier::editRemotePrefix(const QString& text)
{
    m_touched = true;
    m_fields.remotePrefix = text;
}
void S3ConfigFormNotifier::setForcePathStyle(bool on)
{
    if (busy())
        return;
    m_touched = true;
    if (m_fields.forcePathStyle == on)
        return;
    m_fields.forcePathStyle = on;
    emit formChanged();
}

void S3ConfigFormNotifier::save()
{
    if (busy())
        return;
    const sync::S3Config draft = s3DraftOf(m_base, m_fields);
    if (!draft.isConfigured()) {
        emit message(kS3IncompleteMessage);
        return;
    }
    if (sendsInClearOverNetwork(draft.endpoint)) {
        emit insecureSaveRequested();
        return;
    }
    runSave(draft);
}

void S3ConfigFormNotifier::confirmInsecureSave()
{
    if (busy())
        return;
    const sync::S3Config draft = s3DraftOf(m_base, m_fields);
    if (!draft.isConfigured()) {
        emit message(kS3IncompleteMessage);
        return;
    }
    runSave(draft);
}

void S3ConfigFormNotifier::runSave(sync::S3Config draft)
{
    std::function<QCoro::Task<>()> body = [this, draft]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(serviceOf(container()));
        co_await m_action.step(service->saveS3Config(draft));
        invalidateAfterConfigChange(container(), backup_state_ids::s3Config, backup_provider_ids::s3Backups);
        if (m_embedded) {
            emit configChanged(false);
            emit message(kS3Saved);
        } else if (m_canClose) {
            m_closeWhenDone = true;
        } else {
            m_base = draft;
            m_fields.secretAccessKey.clear();
            emit formChanged();
            emit message(kS3Saved);
        }
    };
    m_closeWhenDone = false;
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b, S3ConfigFormNotifier* self) -> QCoro::Task<> {
        fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
            emit self->message(failureMessageOf(e));
        };
        const bool done = co_await action->run(std::move(b), std::move(failed));
        // Once the form is idle again, so that the page may be left.
        if (done && self->m_closeWhenDone)
            emit self->closeRequested();
    }(&m_action, std::move(body), this);
}

void S3ConfigFormNotifier::testConnection()
{
    if (busy())
        return;
    const sync::S3Config draft = s3DraftOf(m_base, m_fields);
    m_test = {};
    emit testResultChanged();
    std::function<QCoro::Task<>()> body = [this, draft]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(serviceOf(container()));
        co_await m_action.step(service->testS3Connection(draft));
        m_test = {kS3Tested, true};
        emit testResultChanged();
    };
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b, S3ConfigFormNotifier* self) -> QCoro::Task<> {
        fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
            self->m_test = {failureMessageOf(e), false};
            emit self->testResultChanged();
        };
        co_await action->run(std::move(b), std::move(failed));
    }(&m_action, std::move(body), this);
}

void S3ConfigFormNotifier::clear()
{
    if (busy())
        return;
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        BackupServicePtr service = co_await m_action.step(serviceOf(container()));
        co_await m_action.step(service->clearS3Config());
        invalidateAfterConfigChange(container(), backup_state_ids::s3Config, backup_provider_ids::s3Backups);
        if (m_embedded) {
            emit configChanged(true);
            emit message(kS3Cleared);
        } else if (m_canClose) {
            m_closeWhenDone = true;
        } else {
            resetAfterClear();
            emit message(kS3Cleared);
        }
    };
    m_closeWhenDone = false;
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b, S3ConfigFormNotifier* self) -> QCoro::Task<> {
        fw::AsyncAction::FailureHandler failed = [self](std::exception_ptr e) {
            emit self->message(failureMessageOf(e));
        };
        const bool done = co_await action->run(std::move(b), std::move(failed));
        // Once the form is idle again, so that the page may be left.
        if (done && self->m_closeWhenDone)
            emit self->closeRequested();
    }(&m_action, std::move(body), this);
}

void S3ConfigFormNotifier::resetAfterClear()
{
    sync::S3Config reset = sync::S3Config::unconfigured();
    reset.keepCount = m_base.keepCount;
    reset.includeAttachments = m_base.includeAttachments;
    reset.forcePathStyle = m_fields.forcePathStyle;
    m_base = reset;
    m_fields = s3FieldsOf(reset);
    emit formChanged();
}

} // namespace zm::backup
