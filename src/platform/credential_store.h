// The place secrets live: the WebDAV password and the S3 secret key are
// stored, read and deleted under a reference that the settings documents
// keep. Secrets never reach the database, the journal, preferences or logs.
// The application's store is the desktop keyring (platform/secrets/); tests
// use the in-memory one. Used by backup, sync, capture, recognition, the MCP
// server and the screens that keep secrets.
#pragma once

#include <QCoro/QCoroTask>

#include <QHash>
#include <QString>

namespace zm::platform {

// The message of a store that cannot be reached.
inline const QString kCredentialStoreUnavailable = QStringLiteral("系统凭据存储不可用，无法安全保存密码");

// A fresh reference for a secret of `kind` ("webdav", "ai-key", ...):
// "zorvelmoor-<kind>-<uuid>".
QString newCredentialReference(const QString& kind);

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Stores the secret under the reference, replacing an earlier one; fails
    // with storageUnavailable when the store cannot be reached.
    virtual QCoro::Task<> storeSecret(QString reference, QString secret) = 0;
    // The secret, or "" when none is stored or the store cannot be reached
    // (the configuration that needs it is then incomplete). Never fails.
    virtual QCoro::Task<QString> readSecret(QString reference) = 0;
    // Removes the secret; a missing one is no error. Fails with
    // storageUnavailable when the store cannot be reached.
    virtual QCoro::Task<> deleteSecret(QString reference) = 0;
};

class InMemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<> storeSecret(QString reference, QString secret) override;
    QCoro::Task<QString> readSecret(QString reference) override;
    QCoro::Task<> deleteSecret(QString reference) override;

    // While false, the store behaves as an unreachable one.
    bool available = true;
    const QHash<QString, QString>& secrets() const { return m_secrets; }

private:
    QHash<QString, QString> m_secrets;
};

} // namespace zm::platform
