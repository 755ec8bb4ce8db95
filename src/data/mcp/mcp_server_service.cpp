/*
 * Keeps one HTTP listener in step with a stored configuration document, whose access token is
 * moved into the credential store while the row keeps a reference to it. The setters read the
 * current configuration, copy it with one field changed and pass it to saveConfig; that queues the
 * work of binding a listener, writing the row and installing the result. Actions that start,
 * replace or stop the listener take turns on one lifecycle lock, whereas configuration reads are
 * shared among concurrent callers instead. Requests reach the service through a shared environment
 * holding a weak pointer, so a request may outlive the service. Configuration changes are
 * announced by setCached and status changes by emitStatus.
 */
#include "data/mcp/mcp_server_service.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "core/sha256.h"
#include "data/command/command_journal.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "data/mcp/mcp_request_handler.h"
#include "data/mcp/mcp_tool_dispatcher.h"
#include "platform/credential_store.h"
#include "domain/mcp/mcp_lan.h"

#include <QCoreApplication>
#include <QUuid>

#include <coroutine>

namespace zm::mcp {

namespace {

// This prefix is what tells a stored reference from a token held in the row itself: newReference
// writes it and isReference looks for it. With another prefix, existing rows would be taken for
// documents that contain their token.
const QString kReferencePrefix = QStringLiteral("zorvelmoor-mcp-");
// A save's journal result names the document it wrote.
const QString& saveResult() { return db::prefs::mcpServerConfig.name(); }

// The address a listener for this configuration has to be bound to: all IPv4 interfaces in LAN
// mode, loopback otherwise. mayKeep compares it with the running listener, so switching LAN mode
// forces a new bind even on the same port.
QString desiredHost(const McpServerConfig& config)
{
    return config.bindLan() ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1");
}

// The last error of a listener that was closed or broken before it was installed.
const QString kListenerInterrupted = QStringLiteral("本地监听服务已中断");

// A new UUID each time gives a changed token its own entry, so the entry the row still names is
// not overwritten before the row is rewritten.
QString newReference() { return kReferencePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The stored document with the reference in place of the token.
QString encodeDocument(const McpServerConfig& config, const QString& reference)
{
    // toJson carries the real token; it is replaced here before the text is produced, so the
    // encoded document contains the reference alone.
    Json json = config.toJson();
    json["auth_token"] = jsontext::toStd(reference);
    return jsontext::dump(json);
}

// The "auth_token" (else "authToken") text of a stored document, if any.
std::optional<QString> storedTokenText(const std::optional<Json>& document)
{
    // No row, text that did not parse and JSON that is not an object all count as having no token
    // text.
    if (!document || !document->is_object())
        return std::nullopt;
    // The first key present decides, even when its value is not a string: {"auth_token": 5,
    // "authToken": "x"} gives nothing rather than "x".
    for (const char* key : {"auth_token", "authToken"})
        if (const Json* value = jsontext::presentMember(*document, key))
            return value->is_string() ? std::optional(jsontext::stringOf(*value)) : std::nullopt;
    return std::nullopt;
}

// Surrounding blanks are tolerated here, so whoever uses the text as a key has to trim it too, as
// loadAndEnsurePersisted does.
bool isReference(const std::optional<QString>& text) { return text && text->trimmed().startsWith(kReferencePrefix); }

// A Failure brings its own message for the user; for any other exception the caller's fallback is
// shown.
QString bindMessage(const std::exception_ptr& error, const QString& fallback)
{
    const std::optional<Failure> failure = errorAs<Failure>(error);
    return failure ? failure->message() : fallback;
}

// Throws `error` when it is a Failure, else remoteUnavailable with `message`.
[[noreturn]] void rethrowAsFailure(const std::exception_ptr& error, const QString& message)
{
    // A Failure goes on unchanged, so its code survives; only other exceptions are turned into
    // remoteUnavailable.
    if (errorAs<Failure>(error))
        std::rethrow_exception(error);
    throw Failure(FailureCode::remoteUnavailable, message);
}

} // namespace

// One configuration read that later callers share while it runs.
struct McpServerService::SharedRead {
    // Set once the outcome is in `value` or `error` and before the waiters are resumed. A caller
    // that awaits afterwards does not suspend at all.
    bool done = false;
    std::optional<McpServerConfig> value;
    std::exception_ptr error;
    // Callers suspended on this read, resumed by the getConfig call that started it. The list has
    // no lock, so joining and finishing must happen on one thread.
    std::vector<std::coroutine_handle<>> waiters;

    struct Awaiter {
        // A share of the read, not a bare pointer: the waiter resumes later from the event loop,
        // when the starting call and the service may already be gone.
        std::shared_ptr<SharedRead> read;
        bool await_ready() const noexcept { return read->done; }
        void await_suspend(std::coroutine_handle<> h) { read->waiters.push_back(h); }
        McpServerConfig await_resume() const
        {
            // Each waiter gets the same exception, or its own copy of the value; nothing is moved
            // out, since others may still have to read it.
            if (read->error)
                std::rethrow_exception(read->error);
            return *read->value;
        }
    };
};

// Only wires up the parts; no listener is bound here. That happens through syncWithStoredConfig or
// a save.
McpServerService::McpServerService(std::shared_ptr<db::AppDatabase> database,
                                   std::shared_ptr<platform::CredentialStore> credentials, McpAppLockCheck appLockCheck,
                                   McpHttpTimings timings)
    : m_database(std::move(database)), m_credentials(std::move(credentials)), m_appLockCheck(std::move(appLockCheck)),
      m_binding(timings), m_dispatcher(std::make_unique<McpToolDispatcher>(m_database)),
      m_environment(std::make_shared<McpRequestEnvironment>()), m_lifecycle(this)
{
    // Request handlers hold the environment by shared pointer and can run after the service is
    // destroyed. The QPointer turns null then, which each callback below checks before touching a
    // member.
    QPointer<McpServerService> self(this);
    m_environment->config = [self]() -> QCoro::Task<McpServerConfig> {
        if (!self)
            throw Failure(FailureCode::validation, QStringLiteral("MCP 服务已销毁"));
        // Requests normally answer from the cached configuration, so a saved change of token or
        // tier applies to a running listener without a rebind. The stored document is read only
        // while nothing is cached.
        if (self->m_cached) {
            McpServerConfig cached = *self->m_cached; // a local: co_return moves a member
            co_return cached;
        }
        co_return co_await self->getConfig();
    };
    m_environment->isAppLocked = [self]() -> QCoro::Task<bool> {
        if (!self || !self->m_appLockCheck)
            co_return true;
        co_return co_await self->m_appLockCheck();
    };
    McpToolDispatcher* dispatcher = m_dispatcher.get();
    m_environment->dispatch = [self, dispatcher](QString body,
                                                 McpPermissionTier tier) -> QCoro::Task<std::optional<Json>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await dispatcher->dispatchRawJson(std::move(body), tier);
    };
    m_environment->countRequest = [self] {
        if (!self)
            return;
        // The status is copied, changed and handed back through emitStatus, so the counter and its
        // time are published in one signal.
        McpRuntimeStatus status = self->m_status;
        ++status.requestCount;
        status.lastRequestAtMs = self->m_database->clock();
        self->emitStatus(std::move(status));
    };
}

McpServerService::~McpServerService()
{
    // Set before closing, so that neither emitStatus nor the disconnect hook announces anything
    // from a service being destroyed.
    m_disposed = true;
    closeCurrent();
}

// Gives 0 when there is no listener or it has been closed.
quint16 McpServerService::listeningPort() const { return m_current && !m_current->isClosed() ? m_current->port() : 0; }

// Runs one action at a time in the lifecycle queue. The turn is given back only after the action
// has finished, so an action must not await enqueue itself: it would wait for the turn it is
// holding.
template <typename T>
QCoro::Task<T> McpServerService::enqueue(std::function<QCoro::Task<T>()> action)
{
    co_await m_lifecycle.acquire(std::nullopt);
    std::optional<T> value;
    // The exception is caught as a value so that the release below runs on failure as well;
    // otherwise one failed action would block those queued behind it.
    const std::exception_ptr error = co_await db::awaitedErrorOf(action(), value);
    m_lifecycle.release();
    if (error)
        std::rethrow_exception(error);
    T out = std::move(*value);
    co_return out;
}

// The same sequence for actions without a result, where there is no value to carry past the
// release.
template <>
QCoro::Task<> McpServerService::enqueue<void>(std::function<QCoro::Task<>()> action)
{
    co_await m_lifecycle.acquire(std::nullopt);
    const std::exception_ptr error = co_await db::awaitedErrorOf(action());
    m_lifecycle.release();
    if (error)
        std::rethrow_exception(error);
}

void McpServerService::setCached(const McpServerConfig& config)
{
    // Stored before the signal, so a slot that causes a new read already meets the new
    // configuration.
    m_cached = config;
    emit configChanged(config);
}

void McpServerService::emitStatus(McpRuntimeStatus status)
{
    // The status is kept up to date even after disposal; only the signal is held back.
    m_status = std::move(status);
    if (!m_disposed)
        emit runtimeStatusChanged(m_status);
}

QStringList McpServerService::listLanIps() const
{
    return rankAndSortLanInterfaces(McpHttpBinding::listLocalIpv4Addresses());
}

QCoro::Task<McpServerConfig> McpServerService::getConfig()
{
    // The local pointer keeps the running read alive while this caller waits, although the
    // starting call clears the member when it finishes.
    if (std::shared_ptr<SharedRead> running = m_inFlightRead)
        co_return co_await SharedRead::Awaiter{running};
    auto read = std::make_shared<SharedRead>();
    m_inFlightRead = read;
    QPointer<McpServerService> self(this);
    // An exception is kept in the shared read rather than thrown at once, because the waiters have
    // to be resumed and told about it first.
    read->error = co_await db::awaitedErrorOf(loadAndEnsurePersisted(), read->value);
    read->done = true;
    // The service may have been destroyed during the read, and the member is cleared only if it
    // still refers to this read. From here on, a new caller starts a fresh one.
    if (self && self->m_inFlightRead == read)
        self->m_inFlightRead.reset();
    // Waiters are resumed from the event loop, not from inside this coroutine, so their code
    // cannot run before this call has reached its own end. The exchange empties the list, so no
    // handle is resumed twice.
    for (std::coroutine_handle<> waiter : std::exchange(read->waiters, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    if (read->error)
        std::rethrow_exception(read->error);
    McpServerConfig value = *read->value;
    co_return value;
}

// Returns the reference only after the store has completed the write, so a caller that receives
// one may name it in the row. A missing store or a refusal arrives as an exception, before the row
// is touched.
QCoro::Task<QString> McpServerService::storeNewToken(QString token)
{
    if (!m_credentials)
        throw Failure(FailureCode::storageUnavailable, platform::kCredentialStoreUnavailable);
    const QString reference = newReference();
    co_await m_credentials->storeSecret(reference, token);
    co_return reference;
}

// Three cases: the row names a reference, whose token is looked up; the decoder asks for a
// document to be written; or the row still holds its token, which is moved out. Each successful
// path ends in setCached, so reading also announces the configuration.
QCoro::Task<McpServerConfig> McpServerService::loadAndEnsurePersisted()
{
    auto select = [](db::Connection& c) { return db::readPreference(c, db::prefs::mcpServerConfig); };
    const std::optional<QString> text = co_await m_database->read(std::move(select));
    const std::optional<Json> document = text ? jsontext::tryParse(*text) : std::nullopt;
    const std::optional<QString> tokenText = storedTokenText(document);

    if (isReference(tokenText)) {
        // The document names the token: read it once, or give the reference a
        // fresh one when it reads empty (the store must take it).
        const QString reference = tokenText->trimmed();
        // The token already resolved for this same reference spares a trip to the credential
        // store; another reference in the row forces a lookup.
        QString token = reference == m_reference ? m_resolvedToken : QString();
        if (token.isEmpty() && m_credentials)
            token = co_await m_credentials->readSecret(reference);
        // An unusable token is replaced under the same reference, so the row stays correct without
        // being rewritten. If the store fails here the whole read fails, and no token is cached
        // that the store does not hold.
        if (!isValidMcpStoredToken(token)) {
            token = generateMcpAuthToken();
            if (!m_credentials)
                throw Failure(FailureCode::storageUnavailable, platform::kCredentialStoreUnavailable);
            co_await m_credentials->storeSecret(reference, token);
        }
        m_reference = reference;
        m_resolvedToken = token.trimmed();
        // The real token is put into a copy for decoding. The alternative key is dropped so that
        // the decoder finds a single token; the stored row itself is not changed.
        Json resolved = *document;
        resolved.erase("authToken");
        resolved["auth_token"] = jsontext::toStd(m_resolvedToken);
        const McpServerConfig config = McpServerConfig::fromJson(resolved);
        setCached(config);
        co_return config;
    }

    auto [config, needsPersist] = decodeMcpConfigWithPersistenceCheck(text);
    if (needsPersist) {
        // A fresh token goes into the store before the document names it.
        const QString reference = co_await storeNewToken(config.authToken());
        const QString encoded = encodeDocument(config, reference);
        auto upsert = [encoded](db::Connection& c) { db::writePreference(c, db::prefs::mcpServerConfig, encoded); };
        co_await m_database->write(std::move(upsert));
        m_reference = reference;
        m_resolvedToken = config.authToken();
    } else {
        // An older document holds the token itself: move it into the store and
        // rewrite the row unless it changed meanwhile. A store that refuses it
        // leaves the row as it is; the token is used from memory.
        try {
            const QString reference = co_await storeNewToken(config.authToken());
            // The exact text read earlier is passed along as the expected content, which is how a
            // row changed in the meantime is recognised.
            const QString before = text.value_or(QString());
            const QString encoded = encodeDocument(config, reference);
            // The row held the token in clear: its old bytes leave the file
            // and the write-ahead log.
            auto rewrite = [before, encoded](db::Connection& c) {
                db::replacePreferenceWithoutTraceIn(c, db::prefs::mcpServerConfig, before, encoded);
            };
            co_await m_database->run(std::move(rewrite));
            m_reference = reference;
            m_resolvedToken = config.authToken();
        } catch (const Failure&) {
            // An empty reference records that the store does not hold this token. The next persist
            // then treats the token as new and tries the store again, even if its text is the
            // same.
            m_reference.clear();
            m_resolvedToken.clear();
        }
    }
    setCached(config);
    co_return config;
}

// Brings the listener in line with the row. The row is read directly first, because getConfig may
// write a document where there is none, and an absent row is to end in a stopped listener with
// default host and port.
QCoro::Task<> McpServerService::syncWithStoredConfig()
{
    if (m_disposed)
        co_return;
    auto select = [](db::Connection& c) { return db::readPreference(c, db::prefs::mcpServerConfig); };
    const std::optional<QString> row = co_await m_database->read(std::move(select));
    if (!row) {
        co_await enqueue<void>([this]() -> QCoro::Task<> {
            closeCurrent();
            McpRuntimeStatus status = m_status;
            status.isRunning = false;
            status.boundHost = QStringLiteral("127.0.0.1");
            status.port = kDefaultMcpPort;
            status.lanIps.clear();
            status.lastError.reset();
            emitStatus(std::move(status));
            co_return;
        });
        co_return;
    }
    // Read before queueing: the read has its own sharing, and the queue is occupied only while the
    // listener is being changed.
    const McpServerConfig config = co_await getConfig();
    co_await enqueue<void>([this, config]() { return applyConfigToServer(config); });
}

bool McpServerService::mayKeep(const McpServerConfig& config)
{
    return m_current && !m_current->isClosed() && !m_current->isDisconnected()
        && m_current->host() == desiredHost(config) && qint64(m_current->port()) == config.port();
}

QCoro::Task<bool> McpServerService::mayKeepAfterProbe(McpServerConfig config)
{
    if (!mayKeep(config))
        co_return false;
    // The probe suspends, and the listener may break or be closed meanwhile. The conditions are
    // therefore checked again, so that a true result describes the state after the probe.
    const bool alive = co_await m_current->probeAlive();
    co_return alive&& mayKeep(config);
}

void McpServerService::closeCurrent()
{
    // The member is emptied before close runs. Should closing trigger the disconnect hook, the
    // hook no longer finds this listener as the current one and leaves the status alone.
    if (std::unique_ptr<BoundMcpHttpServer> current = std::move(m_current))
        current->close();
}

// Binds a listener without making it current; the caller passes it to install or closes it. A bind
// failure leaves as an exception.
std::unique_ptr<BoundMcpHttpServer> McpServerService::bindWithDisconnectHook(const QString& host, qint64 port)
{
    QPointer<McpServerService> self(this);
    // The hook is created before the listener exists, so it learns the address through this shared
    // cell, filled after bind returns. A hook that runs earlier sees null and does nothing.
    std::shared_ptr<BoundMcpHttpServer*> bound = std::make_shared<BoundMcpHttpServer*>(nullptr);
    const std::shared_ptr<McpRequestEnvironment> environment = m_environment;
    std::unique_ptr<BoundMcpHttpServer> listener = m_binding.bind(
        host, quint16(port),
        [environment](McpHttpRequestContext request) { return handleMcpHttpRequest(std::move(request), environment); },
        [self, bound](const QString& reason) {
            McpServerService* service = self.data();
            // Only the end of the current listener is reported here. One that was replaced, closed
            // by the service or not yet installed is ignored, so it cannot mark its successor as
            // stopped.
            if (!service || service->m_disposed || !*bound || service->m_current.get() != *bound)
                return;
            // The listener is running this hook: it leaves the service now
            // and is deleted once control is back in the event loop.
            service->m_current.release()->deleteLater();
            McpRuntimeStatus status = service->m_status;
            status.isRunning = false;
            status.lastError = reason;
            service->emitStatus(std::move(status));
        });
    *bound = listener.get();
    return listener;
}

// Makes a bound listener the current one and fills in the status, which the caller still has to
// emit. The callers close or move out the previous listener first, since the assignment would
// otherwise destroy it.
void McpServerService::install(std::unique_ptr<BoundMcpHttpServer> listener, qint64 askedPort, McpRuntimeStatus& status)
{
    status.boundHost = listener->host();
    if (listener->isClosed() || listener->isDisconnected()) {
        // Its end came before it was the current listener, so nobody was told.
        listener->close();
        status.isRunning = false;
        // A listener that has already ended is reported with the port that was asked for, while a
        // live one reports the port it actually has.
        status.port = askedPort;
        status.lastError = kListenerInterrupted;
        return;
    }
    m_current = std::move(listener);
    status.isRunning = true;
    status.port = m_current->port();
}

// Starts, keeps or stops the listener for a configuration that is already stored. Unlike a save,
// it reports a failed bind through the status and returns normally.
QCoro::Task<> McpServerService::applyConfigToServer(McpServerConfig config)
{
    if (m_disposed)
        co_return;
    const QStringList lanIps = config.enabled() || config.bindLan() ? listLanIps() : QStringList();
    // Starting from the current status keeps the request counter and the last request time across
    // the change.
    McpRuntimeStatus status = m_status;
    status.lanIps = lanIps;
    status.lastError.reset();
    if (!config.enabled()) {
        closeCurrent();
        status.isRunning = false;
        status.boundHost = desiredHost(config);
        status.port = config.port();
        emitStatus(std::move(status));
        co_return;
    }
    if (co_await mayKeepAfterProbe(config)) {
        status.isRunning = true;
        // Nothing suspends between the successful check and these lines, so the current listener
        // is still there.
        status.boundHost = m_current->host();
        status.port = m_current->port();
        emitStatus(std::move(status));
        co_return;
    }
    // Closed before the new bind because both may want the same port, for example when only the
    // LAN setting differs.
    closeCurrent();
    // A listener that cannot be bound is not dropped: its failure becomes
    // the status's last error.
    std::unique_ptr<BoundMcpHttpServer> next;
    if (const std::exception_ptr error =
            errorThrownBy([&] { next = bindWithDisconnectHook(desiredHost(config), config.port()); })) {
        status.isRunning = false;
        status.boundHost = desiredHost(config);
        status.port = config.port();
        status.lastError = bindMessage(error, QStringLiteral("端口 %1 启动失败，请尝试更换端口").arg(config.port()));
    } else {
        install(std::move(next), config.port(), status);
    }
    emitStatus(std::move(status));
}

QCoro::Task<McpServerConfig> McpServerService::saveConfig(McpServerConfig config, QString commandId)
{
    // Checks come before the queue, so a bad configuration or a command identifier that is empty
    // or longer than 128 characters is refused without touching the listener or the store.
    config.validate();
    const McpServerConfig normalised = config.copyWith({});
    if (commandId.isEmpty() || commandId.size() > 128)
        throwValidation(QStringLiteral("提交标识无效"));
    // The hash covers the whole configuration, so reusing a command identifier with a different
    // port is reported as a conflict, while an identical repeat counts as a replay.
    const QByteArray payload = jsontext::dump(Json::array({"mcp-save-cfg-v1", normalised.toJson()})).toUtf8();
    const QString hash = QString::fromLatin1(crypto::sha256(payload).toHex());
    co_return co_await enqueue<McpServerConfig>(
        [this, normalised, commandId, hash]() { return saveQueued(normalised, commandId, hash); });
}

QCoro::Task<> McpServerService::persist(McpServerConfig config, QString commandId, QString hash)
{
    // A changed token goes into the store under a new reference first; the
    // document names it only once the row is written.
    QString reference = m_reference;
    // True for a changed token, and also when there is no reference yet, as after the credential
    // store refused the token.
    const bool newToken = reference.isEmpty() || config.authToken() != m_resolvedToken;
    if (newToken)
        reference = co_await storeNewToken(config.authToken());
    const QString encoded = encodeDocument(config, reference);
    const qint64 now = m_database->clock();
    auto write = [commandId, hash, encoded, now](db::Connection& c) {
        // Looked up again inside the write, because the check in saveQueued was a separate read
        // and the journal may have changed since.
        if (const std::optional<db::WriteCommand> row = findWriteCommand(c, commandId)) {
            if (row->payloadHash != hash)
                throw Failure(FailureCode::conflict, QStringLiteral("同一提交标识的内容发生变化"));
            return;
        }
        // The journal entry and the document go through the same write call, the entry carrying
        // the hash that later replays are compared with.
        insertWriteCommand(c, commandId, hash, saveResult(), now);
        db::writePreference(c, db::prefs::mcpServerConfig, encoded);
    };
    if (const std::exception_ptr error = co_await db::awaitedErrorOf(m_database->write(std::move(write)))) {
        if (newToken && m_credentials)
            (void)m_credentials->deleteSecret(reference); // best effort; the old reference stays named
        std::rethrow_exception(error);
    }
    // The members change only after the row is written, so a failed write leaves them matching the
    // old row. The old secret goes last, once the row no longer names it; with an unchanged token
    // it is still in use and stays.
    const QString old = m_reference;
    m_reference = reference;
    m_resolvedToken = config.authToken();
    if (newToken && !old.isEmpty() && old != reference && m_credentials)
        (void)m_credentials->deleteSecret(old);
}

// Used when a save fails after the old listener was closed. It tries to bind the previous host and
// port again and publishes the result; `previous` is empty if nothing was running.
void McpServerService::restorePreviousOrStop(const std::optional<std::pair<QString, qint64>>& previous,
                                             const McpServerConfig& config, const QStringList& lanIps,
                                             const QString& message)
{
    McpRuntimeStatus status = m_status;
    status.lanIps = lanIps;
    status.lastError = message;
    // Stopped is the starting point. install turns it to running if the old listener comes back,
    // and the save's error message then stays visible beside a running server.
    status.isRunning = false;
    if (previous && !m_disposed) {
        // The previous listener that cannot be bound again leaves the
        // status stopped with the first error (`message`).
        std::unique_ptr<BoundMcpHttpServer> again;
        if (errorThrownBy([&] { again = bindWithDisconnectHook(previous->first, previous->second); })) {
            status.boundHost = previous->first;
            status.port = previous->second;
        } else {
            install(std::move(again), previous->second, status);
        }
    } else {
        status.boundHost = desiredHost(config);
        status.port = config.port();
    }
    emitStatus(std::move(status));
}

// Runs inside the queue and picks one of five routes: a replay, a disabled server, a listener that
// can stay, a new port bound beside the old one, or closing first and restoring on failure. The
// last two bind before they store, so a port that cannot be used never reaches the row.
QCoro::Task<McpServerConfig> McpServerService::saveQueued(McpServerConfig config, QString commandId, QString hash)
{
    // A replay answers from what was saved.
    auto lookup = [commandId](db::Connection& c) { return findWriteCommand(c, commandId); };
    if (const std::optional<db::WriteCommand> row = co_await m_database->read(std::move(lookup))) {
        if (row->payloadHash != hash)
            throw Failure(FailureCode::conflict, QStringLiteral("同一提交标识的内容发生变化"));
        if (m_cached) {
            McpServerConfig cached = *m_cached;
            co_return cached;
        }
        co_return co_await getConfig();
    }
    if (m_disposed)
        throwValidation(QStringLiteral("MCP 服务已销毁"));
    // With the server disabled and LAN off, the addresses already known are kept instead of being
    // looked up again.
    const QStringList lanIps = config.enabled() || config.bindLan() ? listLanIps() : m_status.lanIps;
    McpRuntimeStatus status = m_status;
    status.lanIps = lanIps;
    status.lastError.reset();

    if (!config.enabled()) {
        closeCurrent();
        co_await persist(config, commandId, hash);
        setCached(config);
        status.isRunning = false;
        status.boundHost = desiredHost(config);
        status.port = config.port();
        emitStatus(std::move(status));
        co_return config;
    }

    if (co_await mayKeepAfterProbe(config)) {
        co_await persist(config, commandId, hash);
        setCached(config);
        status.isRunning = true;
        status.boundHost = m_current->host();
        status.port = m_current->port();
        emitStatus(std::move(status));
        co_return config;
    }

    // A different port is what allows two listeners at once. Running on 9000 and saving 9001 goes
    // this way; saving 9000 with another host does not, as the port has to be freed first.
    const bool healthyOnOtherPort = m_current && !m_current->isClosed() && !m_current->isDisconnected()
        && qint64(m_current->port()) != config.port();
    if (healthyOnOtherPort) {
        // The old listener serves on until the new one is bound and stored.
        const QString oldHost = m_current->host();
        const qint64 oldPort = m_current->port();
        std::unique_ptr<BoundMcpHttpServer> next;
        if (const std::exception_ptr error =
                errorThrownBy([&] { next = bindWithDisconnectHook(desiredHost(config), config.port()); })) {
            const QString message = bindMessage(
                error, QStringLiteral("端口 %1 启动失败，已保留原端口 %2 运行").arg(config.port()).arg(oldPort));
            // Nothing has been stored yet and the old listener was not touched, so the status
            // stays running on the old port, and the message reaches both the status and the
            // caller.
            status.isRunning = true;
            status.boundHost = oldHost;
            status.port = oldPort;
            status.lastError = message;
            emitStatus(std::move(status));
            rethrowAsFailure(error, message);
        }
        if (const std::exception_ptr error = co_await db::awaitedErrorOf(persist(config, commandId, hash))) {
            // The new listener was never installed, so closing it is enough; the old one is still
            // current and the status needs no change.
            next->close();
            std::rethrow_exception(error);
        }
        // The old listener is moved out so that install does not destroy it, and it is closed only
        // after its successor is current. Its disconnect hook is then ignored.
        std::unique_ptr<BoundMcpHttpServer> old = std::move(m_current);
        install(std::move(next), config.port(), status);
        setCached(config);
        old->close();
        emitStatus(std::move(status));
        co_return config;
    }

    // Reached without a listener, with a broken one, or with one on the same port that has the
    // wrong host or failed the probe. Its address is noted before closing, for a possible restore.
    std::optional<std::pair<QString, qint64>> previous;
    if (m_current)
        previous = std::pair(m_current->host(), qint64(m_current->port()));
    closeCurrent();
    std::unique_ptr<BoundMcpHttpServer> next;
    if (const std::exception_ptr error =
            errorThrownBy([&] { next = bindWithDisconnectHook(desiredHost(config), config.port()); })) {
        const QString message =
            bindMessage(error, QStringLiteral("端口 %1 启动失败，请尝试更换端口").arg(config.port()));
        restorePreviousOrStop(previous, config, lanIps, message);
        rethrowAsFailure(error, message);
    }
    // dispose sets the flag immediately, without waiting for its turn, so a save already under way
    // can find it set here. The listener just bound must then be closed and not installed.
    if (m_disposed) {
        next->close();
        throwValidation(QStringLiteral("MCP 服务已销毁"));
    }
    if (const std::exception_ptr error = co_await db::awaitedErrorOf(persist(config, commandId, hash))) {
        next->close();
        restorePreviousOrStop(previous, config, lanIps, bindMessage(error, QStringLiteral("保存 MCP 服务配置失败")));
        std::rethrow_exception(error);
    }
    // The status is taken afresh because persist suspended; the copy from the start may lack
    // changes made in the meantime.
    status = m_status;
    status.lanIps = lanIps;
    status.lastError.reset();
    install(std::move(next), config.port(), status);
    setCached(config);
    emitStatus(std::move(status));
    co_return config;
}

QCoro::Task<McpServerConfig> McpServerService::setEnabled(bool enabled, QString commandId)
{
    const McpServerConfig config = co_await getConfig();
    co_return co_await saveConfig(config.copyWith({.enabled = enabled}), std::move(commandId));
}

QCoro::Task<McpServerConfig> McpServerService::setPort(qint64 port, QString commandId)
{
    // An invalid port is refused before the configuration is read.
    validateMcpPort(port);
    const McpServerConfig config = co_await getConfig();
    co_return co_await saveConfig(config.copyWith({.port = port}), std::move(commandId));
}

QCoro::Task<McpServerConfig> McpServerService::setBindLan(bool bindLan, QString commandId)
{
    const McpServerConfig config = co_await getConfig();
    co_return co_await saveConfig(config.copyWith({.bindLan = bindLan}), std::move(commandId));
}

QCoro::Task<McpServerConfig> McpServerService::setRequireAuth(bool requireAuth, QString commandId)
{
    const McpServerConfig config = co_await getConfig();
    // LAN mode requires the token, so authentication cannot be switched off while it is on; LAN
    // access has to be turned off first.
    if (!requireAuth && config.bindLan())
        throwValidation(QStringLiteral("开启局域网接入时必须启用访问令牌鉴权"));
    co_return co_await saveConfig(config.copyWith({.requireAuth = requireAuth}), std::move(commandId));
}

QCoro::Task<McpServerConfig> McpServerService::setPermissionTier(McpPermissionTier tier, QString commandId)
{
    const McpServerConfig config = co_await getConfig();
    co_return co_await saveConfig(config.copyWith({.permissionTier = tier}), std::move(commandId));
}

// Goes through the ordinary save: persist sees a token different from the resolved one, stores it
// under a new reference and then drops the old entry.
QCoro::Task<McpServerConfig> McpServerService::regenerateAuthToken(QString commandId)
{
    const McpServerConfig config = co_await getConfig();
    co_return co_await saveConfig(config.copyWith({.authToken = generateMcpAuthToken()}), std::move(commandId));
}

// Updates only the addresses in the status; it needs no turn in the queue because the listener is
// not touched.
QCoro::Task<QStringList> McpServerService::refreshLanIps()
{
    const QStringList lanIps = listLanIps();
    McpRuntimeStatus status = m_status;
    status.lanIps = lanIps;
    emitStatus(std::move(status));
    co_return lanIps;
}

// Closes the listener but leaves the stored configuration alone, so a later syncWithStoredConfig
// starts it again if the configuration is enabled.
QCoro::Task<> McpServerService::stop()
{
    co_await enqueue<void>([this]() -> QCoro::Task<> {
        closeCurrent();
        McpRuntimeStatus status = m_status;
        status.isRunning = false;
        // Without a cached configuration the last reported host and port remain.
        if (m_cached) {
            status.boundHost = desiredHost(*m_cached);
            status.port = m_cached->port();
        }
        emitStatus(std::move(status));
        co_return;
    });
}

QCoro::Task<> McpServerService::dispose()
{
    if (m_disposed)
        co_return;
    // Set before queueing, so that actions ahead in the queue can notice it and end early. The
    // close then waits for its turn, so it cannot cut into a running change; a second call returns
    // at once.
    m_disposed = true;
    co_await enqueue<void>([this]() -> QCoro::Task<> {
        closeCurrent();
        co_return;
    });
}

} // namespace zm::mcp
