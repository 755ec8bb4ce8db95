// The notes search on 1,000 active notes of 20,000 characters each (written
// through the note service's command bodies):
//
// - noteSearch: from one typed character (the search text set as the notes
//   tab sets it) until the tab's list model holds the filtered rows, against
//   a bare loop of QString::contains over lower-cased copies of the same
//   texts made beforehand (target 1.5x, and 30 ms). Each pass switches
//   between two queries that pick different notes, so every pass filters
//   afresh.
//
// - hubFirstFrame: in the running application at 1280 x 800 on the
//   generated ledger, from pushing "/notes" to the first frame that shows
//   the hub with its notes, with 1,000 notes and 500 wishes, against the
//   same with 10 notes and 5 wishes (target 1.5x: only the rows on screen are
//   built). The small set is measured first; the rest is then written
//   through the services' command bodies.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/command/command.h"
#include "data/notebook/note_service.h"
#include "data/notebook/wish_service.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/notebook_providers.h"
#include "features/notebook/notes_body_notifier.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using namespace zm;

constexpr int kNotes = 1000;
constexpr int kNoteLength = 20000;

// Note i holds "tag<i % 7>" once, somewhere in its text: the query "tag3"
// picks every seventh note, "tag4" another seventh.
QString noteText(int i, QRandomGenerator& random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrsuvwxyz ABCDEFG 记账备忘");
    QString text;
    text.reserve(kNoteLength);
    const QString tag = QStringLiteral(" tag%1 ").arg(i % 7);
    const int at = int(random.bounded(kNoteLength - tag.size()));
    while (text.size() < at)
        text += letters.at(int(random.bounded(letters.size())));
    text += tag;
    while (text.size() < kNoteLength)
        text += letters.at(int(random.bounded(letters.size())));
    return text;
}

struct NoteFixture {
    QTemporaryDir dir{bench::benchDirBase()};
    std::shared_ptr<db::AppDatabase> database;
    QList<QString> texts;

    NoteFixture()
    {
        database = db::openDatabaseFile(dir.filePath(QStringLiteral("notes.sqlite")));
        QRandomGenerator random(86);
        for (int i = 0; i < kNotes; ++i)
            texts << noteText(i, random);
        const QList<QString> all = texts;
        bench::block(database->write([all](db::Connection& c) {
            qint64 n = 0;
            for (const QString& text : all) {
                ++n;
                runCommandIn(c, 1767225600000 + n - 1, QStringLiteral("seed-%1").arg(n),
                             notebook::NoteService::createNoteCommand(text, std::nullopt));
            }
            return n;
        }));
    }
    ~NoteFixture() { bench::blockVoid(database->close()); }
};

int expectedMatches(const QString& query)
{
    const int tag = query.right(1).toInt();
    int n = 0;
    for (int i = 0; i < kNotes; ++i)
        n += i % 7 == tag ? 1 : 0;
    return n;
}

void noteSearchOurs(benchmark::State& state)
{
    NoteFixture fixture;
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, fixture.database);
    notebook::NotesBodyNotifier vm;
    vm.setContainer(&container);
    while (vm.loading() || vm.notes()->count() != kNotes)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const QString query = (++serial % 2) ? QStringLiteral("tag3") : QStringLiteral("tag4");
            const int expected = expectedMatches(query);
            // The field already holds "tag"; one more character is typed.
            vm.setSearchText(query);
            while (vm.notes()->count() != expected || !container.isIdle())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(expected);
        },
        size_t(expectedMatches(QStringLiteral("tag3"))));
    while (!container.isIdle())
        QCoreApplication::processEvents();
}

void noteSearchBaseline(benchmark::State& state)
{
    NoteFixture fixture;
    QList<QString> lowered;
    for (const QString& t : fixture.texts)
        lowered << t.toLower();
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const QString query = (++serial % 2) ? QStringLiteral("tag3") : QStringLiteral("tag4");
            size_t n = 0;
            for (const QString& t : lowered)
                n += t.contains(query) ? 1 : 0;
            benchmark::DoNotOptimize(n);
            return n;
        },
        size_t(expectedMatches(QStringLiteral("tag3"))));
}

// ---- the hub's first frame --------------------------------------------------------

bench::BenchApp* g_app = nullptr;
int g_seededNotes = 0;
int g_seededWishes = 0;

// Writes notes and wishes into the running application's database until it
// holds `notes` and `wishes`.
void seedTo(int notes, int wishes)
{
    const DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    const int fromNote = g_seededNotes, fromWish = g_seededWishes;
    bench::block(database->write([=](db::Connection& c) {
        for (int i = fromNote; i < notes; ++i)
            runCommandIn(c, 1767225600000 + i, QStringLiteral("hub-note-%1").arg(i),
                         notebook::NoteService::createNoteCommand(QStringLiteral("便签正文 %1 ").arg(i).repeated(20),
                                                                  QStringLiteral("便签 %1").arg(i)));
        for (int i = fromWish; i < wishes; ++i) {
            notebook::WishDraft d;
            d.content = QStringLiteral("心愿 %1").arg(i);
            d.value = Money::minor(100 * (i + 1));
            runCommandIn(c, 1767225600000 + i, QStringLiteral("hub-wish-%1").arg(i),
                         notebook::WishService::createWishCommand(d));
        }
        return notes;
    }));
    g_seededNotes = notes;
    g_seededWishes = wishes;
}

void hubFirstFrame(benchmark::State& state, int notes, int wishes)
{
    seedTo(notes, wishes);
    bench::spinUntil([] { return g_app->container().isIdle(); });
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            auto shown = [] {
                QQuickItem* list = g_app->item(QStringLiteral("notes_list"));
                return list && list->isVisible() && list->property("count").toInt() > 0;
            };
            g_app->armFrameProbe(shown);
            const qint64 start = g_app->nowNs();
            g_app->router().push(QStringLiteral("/notes"));
            const qint64 swapped = g_app->waitForArmedFrame();
            if (swapped < 0) {
                state.SkipWithError("the hub drew no frame with its notes");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            g_app->pop(QStringLiteral("notes_wishes_hub_page"));
            bench::spinUntil([] { return g_app->container().isIdle(); });
        }
        state.SetIterationTime(best);
    }
}

void hubFirstFrameSmall(benchmark::State& state) { hubFirstFrame(state, 10, 5); }
void hubFirstFrameLarge(benchmark::State& state) { hubFirstFrame(state, kNotes, 500); }

} // namespace

BENCHMARK(noteSearchOurs)->Name("noteSearch/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(noteSearchBaseline)->Name("noteSearch/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(hubFirstFrameSmall)
    ->Name("hubFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(hubFirstFrameLarge)
    ->Name("hubFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> { return std::nullopt; });
}
