#include "core/background_pool.h"

#include <QCoreApplication>
#include <QGlobalStatic>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zm {

namespace {

// How far a pool thread's nice value sits above the main thread's.
constexpr int kBackgroundPoolNice = 5;

struct BackgroundPoolHolder {
    QThreadPool pool;
    QMutex mutex;
    // The application object whose destructor drains the pool.
    QPointer<QCoreApplication> drainedWith;
};

Q_GLOBAL_STATIC(BackgroundPoolHolder, s_backgroundPool)

// Waits for every queued work: the application object's destructor calls
// it, so no work of ours outlives the application it belongs to (as Qt
// drains its own global pool there).
void drainBackgroundPool()
{
    if (BackgroundPoolHolder* holder = s_backgroundPool())
        holder->pool.waitForDone();
}

// Lowers the calling pool thread below the main thread, once per thread.
// Never fails; a refused change leaves the thread as it was.
void lowerBackgroundThread()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    errno = 0;
    const int main = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    if (errno != 0)
        return;
    const auto tid = id_t(::syscall(SYS_gettid));
    const int now = ::getpriority(PRIO_PROCESS, tid);
    const int wanted = std::min(19, main + kBackgroundPoolNice);
    if (errno == 0 && now < wanted)
        ::setpriority(PRIO_PROCESS, tid, wanted);
#endif
}

} // namespace

QThreadPool* backgroundPool()
{
    BackgroundPoolHolder* holder = s_backgroundPool();
    return holder ? &holder->pool : nullptr;
}

void startInBackground(std::function<void()> work)
{
    BackgroundPoolHolder* holder = s_backgroundPool();
    if (!holder) {
        work();
        return;
    }
    {
        QMutexLocker lock(&holder->mutex);
        QCoreApplication* app = QCoreApplication::instance();
        if (app && holder->drainedWith != app) {
            holder->drainedWith = app;
            qAddPostRoutine(&drainBackgroundPool);
        }
    }
    holder->pool.start([work = std::move(work)] {
        lowerBackgroundThread();
        work();
    });
}

} // namespace zm
