/*
 * Implements the disk and event-loop helpers of the tests; the header's `await` drives its
 * coroutines through `waitUntil`, which keeps the calling thread's events running instead of
 * blocking it.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace zm::test {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/zm-test-XXXXXX")) {}

QByteArray fileSha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // Tested after `done`, so a condition already true passes even with a timeout of 0.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace zm::test
