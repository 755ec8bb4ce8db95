// The application's credential store: the desktop keyring over the Secret
// Service (QtKeychain). Each secret is one keyring entry of the service
// "Zorvelmoor", keyed by its reference. The clear-text fallback of QtKeychain
// stays off: when no keyring answers on the session bus, a store or delete
// fails with storageUnavailable and nothing is written anywhere, and a read
// gives "". Secrets are never logged; the keyring's own error text is kept
// out of every message. Only the application links this folder.
#pragma once

#include "platform/credential_store.h"

namespace zm::platform {

class KeyringCredentialStore : public platform::CredentialStore {
public:
    // `service` names the keyring entries' service attribute (tests use
    // their own).
    explicit KeyringCredentialStore(QString service = QStringLiteral("Zorvelmoor"));

    // Fails with storageUnavailable (kCredentialStoreUnavailable) when the
    // keyring refuses or cannot be reached.
    QCoro::Task<> storeSecret(QString reference, QString secret) override;
    // The secret; "" when none is stored or the keyring cannot be reached.
    QCoro::Task<QString> readSecret(QString reference) override;
    // A missing entry is no error; an unreachable keyring fails with
    // storageUnavailable.
    QCoro::Task<> deleteSecret(QString reference) override;

private:
    QString m_service;
};

} // namespace zm::platform
