/*
 * Runs each keyring operation as a job object that the calling coroutine owns, and awaits it
 * through one shared helper. The helper returns the job's error code; each method decides whether
 * that becomes an exception or an empty result.
 */
#include "platform/secrets/keyring_credential_store.h"

#include "core/failure.h"

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace zm::platform {
namespace {

// Runs the job to its end; gives its error code. The job is deleted by the
// caller's owner.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job& job)
{
    // The callers hold the job in a unique_ptr; self-deletion would free it twice, and possibly
    // before textData is read.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&done] { done = true; });
    job.start();
    // A job that finished inside start() has already emitted its signal, and awaiting it then
    // would never resume.
    if (!done)
        co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error();
}

[[noreturn]] void throwUnavailable()
{
    throw Failure(FailureCode::storageUnavailable, platform::kCredentialStoreUnavailable);
}

} // namespace

KeyringCredentialStore::KeyringCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<> KeyringCredentialStore::storeSecret(QString reference, QString secret)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(reference);
    job->setTextData(secret);
    if (co_await runJob(*job) != QKeychain::NoError)
        throwUnavailable();
}

QCoro::Task<QString> KeyringCredentialStore::readSecret(QString reference)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(reference);
    // A missing entry and an unreachable keyring both end here.
    if (co_await runJob(*job) != QKeychain::NoError)
        co_return QString();
    co_return job->textData();
}

QCoro::Task<> KeyringCredentialStore::deleteSecret(QString reference)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(reference);
    const QKeychain::Error error = co_await runJob(*job);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throwUnavailable();
}

} // namespace zm::platform
