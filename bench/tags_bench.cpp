// The tags page's view model on a copy of the generated 100,000-record
// ledger with 500 tags (50 groups of 9 sub-tags) and 120,000 links
// (tag_ledger.h):
//
// - tagWrite: from a hide toggle of the page until its view model shows the
//   tag hidden with its sections and counts rebuilt and every provider
//   settled (ours), against the same write through the catalog service
//   followed by the bare read of the tags and the current book's count
//   query on the reader (baseline). Target ≤ 1.5×, ≤ 150 ms.
// - drop: from a drop of the first group to the end (500 sorts) until the
//   write has committed and its tables are announced on the UI loop (ours),
//   against the same 500 sorts as bare UPDATEs in one write unit (baseline).
//   Target ≤ 1.5×, ≤ 50 ms.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_async.h"
#include "bench_support.h"
#include "tag_ledger.h"

#include "data/catalog/catalog_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/tags/tags_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <functional>

namespace {

using namespace zm;

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::shared_ptr<db::AppDatabase> openLedger()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static int copies = 0;
    const QString path = dir.filePath(QStringLiteral("copy%1.sqlite").arg(++copies));
    QFile::copy(bench::tagLedgerFile(), path);
    auto database = db::openDatabaseFile(path);
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

// Runs the event loop until `done` holds; objects released with deleteLater
// go too, as in the application's loop.
void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The page's view model over `database`, once it shows every group with
// its counts.
struct Page {
    explicit Page(std::shared_ptr<db::AppDatabase> db) : database(std::move(db))
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        vm.setContainer(&container);
        waitUntil([this] {
            return vm.groups().size() == bench::kTagGroups && vm.groups().front().group.count > 0 && container.isIdle();
        });
    }
    ~Page()
    {
        waitUntil([this] { return container.isIdle() && !vm.busy(); });
        bench::blockVoid(database->close());
    }
    const tags::TagRow& lastSubTag() const { return vm.groups().back().children.back(); }

    std::shared_ptr<db::AppDatabase> database;
    fw::ProviderContainer container;
    tags::TagsNotifier vm;
};

void tagWriteOurs(benchmark::State& state)
{
    Page page(openLedger());
    const QString target = page.lastSubTag().id;
    bool hidden = false;
    bench::timeBestOf(
        state,
        [&] {
            hidden = !hidden;
            page.vm.toggleHide(target);
            waitUntil([&] {
                return page.lastSubTag().id == target && page.lastSubTag().hidden == hidden && page.container.isIdle()
                    && !page.vm.busy();
            });
            return size_t(bench::kBenchTags);
        },
        bench::kBenchTags);
}

void tagWriteBaseline(benchmark::State& state)
{
    auto database = openLedger();
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    const qint64 book = bench::block(container.read(currentBookIdProvider));
    auto service = std::make_shared<catalog::CatalogService>(database);
    const QString target = bench::block(database->read([](db::Connection& c) {
        return c.selectRows(db::TagsTable(), QStringLiteral("WHERE parent <> 1 ORDER BY sort DESC LIMIT 1"))
            .front()
            .tagId;
    }));
    bool hidden = false;
    bench::timeBestOf(
        state,
        [&] {
            hidden = !hidden;
            bench::blockVoid(service->setTagHidden(freshId(), target, hidden));
            return bench::block(database->read([book](db::Connection& c) {
                const size_t tags = c.selectRows(db::TagsTable()).size();
                c.select(QStringLiteral("SELECT tag_record.tag_id, COUNT(*) FROM tag_record INNER JOIN record ON "
                                        "record.record_id = tag_record.record_id WHERE record.account_book_id = ?1 "
                                        "GROUP BY tag_record.tag_id"),
                         {book});
                return tags;
            }));
        },
        bench::kBenchTags);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

// Times `pass` (which starts a write and answers once it is timed to its
// end) three times per iteration, each followed by `settle` untimed, and
// reports the fastest.
void bestOfThree(benchmark::State& state, const std::function<void()>& pass, const std::function<void()>& settle)
{
    for (auto _ : state) {
        qint64 best = -1;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            pass();
            const qint64 ns = t.nsecsElapsed();
            best = best < 0 ? ns : std::min(best, ns);
            settle();
        }
        state.SetIterationTime(double(best) / 1e9);
    }
}

void dropOurs(benchmark::State& state)
{
    // Connected before the page's providers, so that the slot runs as the
    // announcement lands, before they start their re-reads: the pass ends
    // there, as the baseline ends when its write unit has come back.
    auto database = openLedger();
    QElapsedTimer clock;
    qint64 announcedNs = -1;
    const QMetaObject::Connection announced =
        QObject::connect(database.get(), &db::AppDatabase::tablesUpdated, database.get(),
                         [&clock, &announcedNs](const QSet<QString>& tables) {
                             if (tables.contains(QStringLiteral("tag")) && announcedNs < 0)
                                 announcedNs = clock.nsecsElapsed();
                         });
    Page page(database);
    database.reset();
    for (auto _ : state) {
        qint64 best = -1;
        for (int i = 0; i < 3; ++i) {
            announcedNs = -1;
            clock.start();
            page.vm.moveGroup(0, bench::kTagGroups - 1);
            waitUntil([&] { return announcedNs >= 0; });
            best = best < 0 ? announcedNs : std::min(best, announcedNs);
            // The tags provider shows the new order (the view model dropped
            // its optimistic one) and the counts are rebuilt, before the next
            // drop. The quiet spell sleeps between events: a loop polling
            // with a time limit never sleeps, and on two cores it takes one
            // from the database threads still finishing the last drop.
            waitUntil([&] { return page.container.isIdle() && !page.vm.busy(); });
            bench::block(page.container.read(tagsProvider));
            QElapsedTimer quiet;
            quiet.start();
            bench::waitUntil([&] { return quiet.elapsed() >= 300 && page.container.isIdle(); });
        }
        state.SetIterationTime(double(best) / 1e9);
    }
    QObject::disconnect(announced);
}

void dropBaseline(benchmark::State& state)
{
    auto database = openLedger();
    QStringList ids = bench::block(database->read([](db::Connection& c) {
        QStringList out;
        for (const db::Tag& t : c.selectRows(db::TagsTable(), QStringLiteral("ORDER BY sort, tag_id")))
            out << t.tagId;
        return out;
    }));
    bestOfThree(
        state,
        [&] {
            std::rotate(ids.begin(), ids.begin() + 1 + bench::kTagsPerGroup, ids.end());
            bench::block(database->write([ids](db::Connection& c) {
                for (qsizetype i = 0; i < ids.size(); ++i)
                    c.execute(QStringLiteral("UPDATE tag SET sort = ?1 WHERE tag_id = ?2"), {qint64(i), ids[i]});
                return 0;
            }));
        },
        [] {});
    bench::blockVoid(database->close());
}

} // namespace

BENCHMARK(tagWriteOurs)->Name("tagWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(tagWriteBaseline)->Name("tagWrite/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(dropOurs)->Name("drop/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(dropBaseline)->Name("drop/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

ZM_BENCH_MAIN()
