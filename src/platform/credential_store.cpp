/*
 * Names secrets and keeps them in a hash in memory. Storing and deleting fail while the store is
 * switched off, but reading then gives an empty string.
 */
#include "platform/credential_store.h"

#include <QUuid>

#include "core/failure.h"

namespace zm::platform {

QString newCredentialReference(const QString& kind)
{
    return QStringLiteral("zorvelmoor-") + kind + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<> InMemoryCredentialStore::storeSecret(QString reference, QString secret)
{
    // The check comes before the insert, so a refused call leaves an earlier secret in place.
    // Thrown inside a coroutine, the failure reaches the caller when it awaits the task.
    if (!available)
        throw Failure(FailureCode::storageUnavailable, kCredentialStoreUnavailable);
    m_secrets.insert(reference, secret);
    co_return;
}

QCoro::Task<QString> InMemoryCredentialStore::readSecret(QString reference)
{
    QString secret = available ? m_secrets.value(reference) : QString();
    co_return secret;
}

QCoro::Task<> InMemoryCredentialStore::deleteSecret(QString reference)
{
    if (!available)
        throw Failure(FailureCode::storageUnavailable, kCredentialStoreUnavailable);
    m_secrets.remove(reference);
    co_return;
}

} // namespace zm::platform
