// The auto-bill page in the running application at 1280 x 800 on the
// generated 100,000-record ledger, each pair in one run:
//
// - ingest: from a smartbill link in draft mode (the link executor's own
//   command) until the new draft's row is in the inbox's list model on the UI
//   loop (the model itself: the list view takes it in at its next frame),
//   with 1,000 drafts pending, against the same link until the drafts watch's
//   re-run after it has delivered the longer list on the UI loop, with the
//   page closed (target 1.3x).
//
// - draftsFirstFrame: from pushing "/automation/auto-bill?tab=drafts" to the
//   first frame that shows the inbox's list with its cards, with 1,000
//   drafts pending, against the same with 10 (target 1.5x: only the rows on
//   screen are built). The small set is measured first.
//
// - confirm: from the confirm panel's "确认入账" until the draft's row has
//   left the inbox's model, against confirmDraft of another draft until the
//   same re-run has delivered the shorter list, with the page closed (target
//   1.3x). The panel is opened before the clock starts.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/auto_bill/auto_bill_queries.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/automation/url_scheme_service.h"
#include "data/command/command.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"

#include <QAbstractItemModel>
#include <QUrl>

namespace {

using namespace zm;

constexpr int kDrafts = 1000;
constexpr int kFewDrafts = 10;

bench::BenchApp* g_app = nullptr;
int g_seeded = 0;
int g_serial = 0;
bench::ExpenseSource g_source;

DatabasePtr database() { return bench::block(g_app->container().read(databaseProvider)); }

// Writes pending drafts through the capture service's command body until
// `count` were written, on the ledger's newest expense's book, category and
// account.
void seedTo(int count)
{
    const DatabasePtr db = database();
    const int from = g_seeded;
    const bench::ExpenseSource source = g_source;
    const qint64 now = db->clock();
    bench::block(db->write([=](db::Connection& c) {
        for (int i = from; i < count; ++i) {
            auto_bill::AutoBillDraft d;
            d.money = Money::minor(1000 + i);
            d.date = now - i * 1000;
            d.app = QStringLiteral("com.tencent.mm");
            d.remark = QStringList{QStringLiteral("商户 %1").arg(i)};
            d.bookId = source.bookId;
            d.categoryId = source.categoryId;
            d.assetId = source.assetId;
            runCommandIn(c, now, QStringLiteral("bench-draft-%1").arg(i),
                         auto_bill::DraftCommands::saveDraftCommand(d));
        }
        return count;
    }));
    g_seeded = count;
}

QQuickItem* draftsList() { return g_app->item(QStringLiteral("auto_bill_drafts_list")); }
// The rows of the inbox's list model; -1 while the inbox is not shown. The
// model, not the list view: the view takes a model change in at its next
// polish, which waits for a frame of the render loop.
int listed()
{
    QQuickItem* list = draftsList();
    const auto* model = list ? qvariant_cast<QAbstractItemModel*>(list->property("model")) : nullptr;
    return model ? model->rowCount() : -1;
}
bool idle()
{
    return bench::waitUntil([] { return g_app->container().isIdle(); });
}

// The length of the drafts list the app-wide watch delivered last; -1
// before the first.
int watched()
{
    const fw::ProviderSnapshot s = g_app->container().snapshot(capture::autoBillDraftsProvider, false);
    if (!s.hasValue || s.status != fw::ProviderStatus::data)
        return -1;
    return int(s.value.value<QList<auto_bill::AutoBillDraft>>().size());
}
// The page closed: the baselines time the watch alone (it is kept for the
// whole application).
bool closeInbox()
{
    if (g_app->item(QStringLiteral("auto_bill_page")) && !g_app->pop(QStringLiteral("auto_bill_page")))
        return false;
    return idle() && watched() >= 0;
}

QString nextLink()
{
    ++g_serial;
    const QString text = QStringLiteral("瑞幸咖啡%1.%2元微信").arg(20 + g_serial).arg(g_serial % 10);
    return QStringLiteral("zorvelmoor://smartbill?mode=draft&text=") + QString::fromUtf8(QUrl::toPercentEncoding(text));
}

// ---- the drafts tab's first frame ----

void draftsFirstFrame(benchmark::State& state, int drafts)
{
    seedTo(drafts);
    idle();
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            auto shown = [drafts] {
                QQuickItem* list = draftsList();
                return list && list->isVisible() && list->property("count").toInt() == drafts;
            };
            g_app->armFrameProbe(shown);
            const qint64 start = g_app->nowNs();
            g_app->router().push(QStringLiteral("/automation/auto-bill?tab=drafts"));
            const qint64 swapped = g_app->waitForArmedFrame();
            if (swapped < 0) {
                state.SkipWithError("the inbox drew no frame with its drafts");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            g_app->pop(QStringLiteral("auto_bill_page"));
            idle();
        }
        state.SetIterationTime(best);
    }
}

void draftsFirstFrameFew(benchmark::State& state) { draftsFirstFrame(state, kFewDrafts); }
void draftsFirstFrameMany(benchmark::State& state) { draftsFirstFrame(state, kDrafts); }

// ---- the page open on the inbox ----

bool openInbox()
{
    if (g_app->item(QStringLiteral("auto_bill_page")))
        return listed() > 0;
    return g_app->push(QStringLiteral("/automation/auto-bill?tab=drafts"), QStringLiteral("auto_bill_page"))
        && bench::waitUntil([] { return listed() > 0; }) && idle();
}

void ingestOurs(benchmark::State& state)
{
    if (!openInbox()) {
        state.SkipWithError("the inbox did not open");
        return;
    }
    const capture::UrlSchemeServicePtr links = bench::block(g_app->container().read(capture::urlSchemeServiceProvider));
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const int before = listed();
            const QString link = nextLink();
            const QString id = QStringLiteral("bench-link-%1").arg(g_serial);
            QElapsedTimer t;
            t.start();
            bench::block(links->executeUri(link, id));
            if (!bench::waitUntil([before] { return listed() == before + 1; })) {
                state.SkipWithError("the new draft never reached the inbox");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
        }
        state.SetIterationTime(best);
    }
}

void ingestBaseline(benchmark::State& state)
{
    if (!closeInbox()) {
        state.SkipWithError("the inbox did not close");
        return;
    }
    const capture::UrlSchemeServicePtr links = bench::block(g_app->container().read(capture::urlSchemeServiceProvider));
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const int before = watched();
            const QString link = nextLink();
            const QString id = QStringLiteral("bench-link-%1").arg(g_serial);
            QElapsedTimer t;
            t.start();
            bench::block(links->executeUri(link, id));
            if (!bench::waitUntil([before] { return watched() == before + 1; })) {
                state.SkipWithError("the drafts watch never delivered the new draft");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
        }
        state.SetIterationTime(best);
    }
}

// ---- confirming one draft ----

// The newest pending draft shown in the inbox.
qint64 firstListedDraft()
{
    const DatabasePtr db = database();
    const QList<auto_bill::AutoBillDraft> drafts = bench::block(db->read(
        [clock = db.get()](db::Connection& c) { return auto_bill::AutoBillQueries::readDraftsIn(c, clock->clock()); }));
    return drafts.isEmpty() ? 0 : drafts.front().id.value_or(0);
}

void confirmOurs(benchmark::State& state)
{
    if (!openInbox()) {
        state.SkipWithError("the inbox did not open");
        return;
    }
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const qint64 draft = firstListedDraft();
            QQuickItem* page = g_app->item(QStringLiteral("auto_bill_page"));
            QMetaObject::invokeMethod(page, "openDraft", Q_ARG(QVariant, QVariant(draft)));
            QQuickItem* submit = nullptr;
            if (!bench::waitUntil([&submit] {
                    submit = g_app->item(QStringLiteral("confirm_draft_submit_button"));
                    return submit && submit->isVisible() && submit->isEnabled();
                })
                || !idle()) {
                state.SkipWithError("the confirm panel did not open");
                return;
            }
            const int before = listed();
            QElapsedTimer t;
            t.start();
            QMetaObject::invokeMethod(submit, "clicked");
            if (!bench::waitUntil([before] { return listed() == before - 1; })) {
                state.SkipWithError("the confirmed draft never left the inbox");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            bench::waitUntil([] { return !g_app->item(QStringLiteral("confirm_draft_submit_button")); });
            idle();
        }
        state.SetIterationTime(best);
    }
}

void confirmBaseline(benchmark::State& state)
{
    if (!closeInbox()) {
        state.SkipWithError("the inbox did not close");
        return;
    }
    const capture::AutoBillServicePtr capture = bench::block(g_app->container().read(capture::autoBillServiceProvider));
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const qint64 draft = firstListedDraft();
            const int before = watched();
            const QString id = QStringLiteral("bench-confirm-%1").arg(++g_serial);
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(bench::block(capture->drafts().confirmDraft(id, draft)));
            if (!bench::waitUntil([before] { return watched() == before - 1; })) {
                state.SkipWithError("the drafts watch never delivered the shorter list");
                return;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            idle();
        }
        state.SetIterationTime(best);
    }
}

} // namespace

BENCHMARK(draftsFirstFrameFew)
    ->Name("draftsFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(draftsFirstFrameMany)
    ->Name("draftsFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
// The baselines run with the page closed, after the ones that need it.
BENCHMARK(ingestOurs)->Name("ingest/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(confirmOurs)->Name("confirm/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(ingestBaseline)->Name("ingest/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(confirmBaseline)->Name("confirm/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        g_source = bench::newestExpenseSource(database());
        if (g_source.assetId < 0)
            return "the generated ledger has no expense to copy";
        return std::nullopt;
    });
}
