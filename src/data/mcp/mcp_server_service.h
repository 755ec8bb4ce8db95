// The one owner of the local agent server: keeps its configuration document
// ("mcp_server_config", the token in the credential store under a
// "zorvelmoor-mcp-<uuid>" reference), starts, stops and rebinds the
// listener to match it one change at a time (a first-in, first-out
// lifecycle queue), publishes the runtime status and hands every request to
// the request handler. Everything runs on the owner thread's event loop.
#pragma once

#include "data/db/exclusive_lock.h"
#include "data/mcp/mcp_http_binding.h"
#include "domain/mcp/mcp_config.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zm::db {
class AppDatabase;
}
namespace zm::platform {
class CredentialStore;
}

namespace zm::mcp {

class McpToolDispatcher;
struct McpRequestEnvironment;

struct McpRuntimeStatus {
    bool isRunning = false;
    QString boundHost = QStringLiteral("127.0.0.1"); // bound, or asked for while not running
    qint64 port = kDefaultMcpPort;
    QStringList lanIps;
    qint64 requestCount = 0;
    std::optional<qint64> lastRequestAtMs;
    std::optional<QString> lastError;

    bool operator==(const McpRuntimeStatus&) const = default;
};

// Whether the app lock is in force now; a throwing probe counts as locked.
using McpAppLockCheck = std::function<QCoro::Task<bool>()>;

class McpServerService : public QObject {
    Q_OBJECT
public:
    McpServerService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<platform::CredentialStore> credentials,
                     McpAppLockCheck appLockCheck, McpHttpTimings timings = {});
    ~McpServerService() override;

    // Brings the listener in line with the stored document; with no document
    // it stops and writes nothing. Never fails on a bind problem (the status
    // tells it).
    QCoro::Task<> syncWithStoredConfig();
    // The stored configuration with its token, repaired and rewritten when
    // needed (a fresh token, an older clear-text token moved into the
    // credential store). Throws storageUnavailable when a new token cannot be
    // stored.
    QCoro::Task<McpServerConfig> getConfig();
    // Validates, stores and applies `config` as one idempotent command.
    // Throws validation "提交标识无效" for an empty id or one over 128 units,
    // conflict "同一提交标识的内容发生变化" for a reused id with other content,
    // and the bind failure when the new port cannot be bound (the old
    // listener then keeps serving and nothing is stored).
    QCoro::Task<McpServerConfig> saveConfig(McpServerConfig config, QString commandId);
    QCoro::Task<McpServerConfig> setEnabled(bool enabled, QString commandId);
    QCoro::Task<McpServerConfig> setPort(qint64 port, QString commandId);
    QCoro::Task<McpServerConfig> setBindLan(bool bindLan, QString commandId);
    // Throws validation "开启局域网接入时必须启用访问令牌鉴权" for false under LAN binding.
    QCoro::Task<McpServerConfig> setRequireAuth(bool requireAuth, QString commandId);
    QCoro::Task<McpServerConfig> setPermissionTier(McpPermissionTier tier, QString commandId);
    QCoro::Task<McpServerConfig> regenerateAuthToken(QString commandId);
    // Lists and publishes the ranked LAN addresses.
    QCoro::Task<QStringList> refreshLanIps();
    // Closes the listener (queued); the status keeps its last error.
    QCoro::Task<> stop();
    // Closes the listener and ends publishing; later calls do nothing.
    QCoro::Task<> dispose();

    const McpRuntimeStatus& status() const { return m_status; }
    const std::optional<McpServerConfig>& cachedConfig() const { return m_cached; }
    // The port the running listener holds, 0 when none.
    quint16 listeningPort() const;

signals:
    void runtimeStatusChanged(const zm::mcp::McpRuntimeStatus& status);
    void configChanged(const zm::mcp::McpServerConfig& config);

private:
    template <typename T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> action);
    QCoro::Task<McpServerConfig> loadAndEnsurePersisted();
    QCoro::Task<> applyConfigToServer(McpServerConfig config);
    QCoro::Task<McpServerConfig> saveQueued(McpServerConfig config, QString commandId, QString hash);
    QCoro::Task<> persist(McpServerConfig config, QString commandId, QString hash);
    QCoro::Task<QString> storeNewToken(QString token);
    std::unique_ptr<BoundMcpHttpServer> bindWithDisconnectHook(const QString& host, qint64 port);
    // Makes `listener` the current one and sets `status` to running on its
    // host and port; one that was closed or broken by then is dropped and
    // `status` tells "本地监听服务已中断" (not running, `askedPort`).
    void install(std::unique_ptr<BoundMcpHttpServer> listener, qint64 askedPort, McpRuntimeStatus& status);
    void closeCurrent();
    void restorePreviousOrStop(const std::optional<std::pair<QString, qint64>>& previous, const McpServerConfig& config,
                               const QStringList& lanIps, const QString& message);
    bool mayKeep(const McpServerConfig& config);
    QCoro::Task<bool> mayKeepAfterProbe(McpServerConfig config);
    void setCached(const McpServerConfig& config);
    void emitStatus(McpRuntimeStatus status);
    QStringList listLanIps() const;

    std::shared_ptr<db::AppDatabase> m_database;
    std::shared_ptr<platform::CredentialStore> m_credentials;
    McpAppLockCheck m_appLockCheck;
    McpHttpBinding m_binding;
    std::unique_ptr<McpToolDispatcher> m_dispatcher;
    std::shared_ptr<McpRequestEnvironment> m_environment;
    std::unique_ptr<BoundMcpHttpServer> m_current;
    db::ExclusiveLock m_lifecycle;
    McpRuntimeStatus m_status;
    std::optional<McpServerConfig> m_cached;
    // The credential reference the document holds and the token it resolved
    // to (each reference is read once); empty while the token lives only in
    // an older document's row.
    QString m_reference;
    QString m_resolvedToken;
    struct SharedRead;
    std::shared_ptr<SharedRead> m_inFlightRead;
    bool m_disposed = false;
};

} // namespace zm::mcp
