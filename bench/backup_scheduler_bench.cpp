// The scheduler's handling of table changes: the database announces 10,000
// quick writes to "record" (notifyUpdates: the write generation, the
// tablesUpdated signal, the watch re-runs), once without a scheduler (the
// database's own dispatch, the baseline) and once with a started scheduler
// whose local idle job is on. Counters: ratio (ours over the baseline,
// target at most 1.5), idle_jobs (the idle jobs run after the burst, target
// exactly 1) and restarts (idle arms, one per change: the one timer is moved
// on, never made anew).
#include "bench_async.h"
#include "bench_support.h"

#include "data/backup/backup_service.h"
#include "data/backup/backup_sync_scheduler.h"
#include "data/db/database.h"
#include "data/reminder/reminder_scheduler.h"
#include "data/reminder/reminder_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

namespace zm::bench {
namespace {

constexpr int kWrites = 10000;

struct SchedulerBench {
    QTemporaryDir dir{benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backup::ZorvelBackupService> service;
    std::shared_ptr<backup::BackupSyncScheduler> scheduler;
    int idleJobs = 0;

    SchedulerBench()
    {
        database = db::openDatabaseFile(dir.filePath(QStringLiteral("app.sqlite")));
        auto reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        const QString backups = dir.filePath(QStringLiteral("backups"));
        const QString attachments = dir.filePath(QStringLiteral("attachments"));
        service = std::make_shared<backup::ZorvelBackupService>(
            database, reminders, std::make_shared<files::FileAccess>(),
            backup::ZorvelBackupService::HttpClientFactory(),
            [backups]() -> QCoro::Task<QString> { co_return backups; },
            [attachments]() -> QCoro::Task<QString> { co_return attachments; });
        block(service->cloudSettings().saveLocalAutoBackupPolicy(
            sync::LocalAutoBackupPolicy().copyWith({.backupOnIdle = true, .idleMinutes = 1})));
    }
    ~SchedulerBench()
    {
        stopScheduler();
        service.reset();
        block(database->close());
    }

    void startScheduler()
    {
        backup::BackupSyncScheduler::Timing timing;
        timing.minute = std::chrono::milliseconds(20);
        backup::BackupSyncDriver::Callbacks callbacks;
        callbacks.onLocalBackupCreated = [this](backup::BackupFileMetadata) { ++idleJobs; };
        scheduler = backup::BackupSyncScheduler::create(service, callbacks, timing);
        block(scheduler->start());
        settle(30);
    }
    void stopScheduler()
    {
        if (!scheduler)
            return;
        block(scheduler->dispose());
        settle(10);
        scheduler.reset();
    }

    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Nanoseconds for the database's announcement of one burst of writes to
    // "record"; the watch re-runs it posts are run off the clock afterwards.
    qint64 burst()
    {
        const QSet<QString> tables{QStringLiteral("record")};
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWrites; ++i)
            database->notifyUpdates(tables);
        const qint64 ns = t.nsecsElapsed();
        settle(5);
        return ns;
    }
};

void tableChanges(benchmark::State& st)
{
    // A fresh ledger per repetition: the idle backup skips a ledger that did
    // not change since the last one, and the database must close while the
    // application still runs.
    SchedulerBench b;
    for (auto _ : st) {
        b.stopScheduler();
        const qint64 baseline = b.burst();
        b.startScheduler();
        b.idleJobs = 0;
        const int armsBefore = b.scheduler->snapshot().idleArmCount;
        const qint64 ours = b.burst();
        st.SetIterationTime(double(ours) / 1e9);
        SchedulerBench::settle(300); // the idle job runs after the burst
        st.counters["ratio"] = double(ours) / double(baseline);
        st.counters["baseline_ms"] = double(baseline) / 1e6;
        st.counters["idle_jobs"] = double(b.idleJobs);
        st.counters["restarts"] = double(b.scheduler->snapshot().idleArmCount - armsBefore);
    }
}

BENCHMARK(tableChanges)
    ->Name("table_changes")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
