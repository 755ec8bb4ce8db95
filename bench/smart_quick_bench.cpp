// The smart quick entry in the running application at 1280 x 800 on the
// generated 100,000-record ledger, with categories added up to 300 and
// accounts up to 100, each pair in one run:
//
// - candidatesFirstFrame: from putting a list of 100 recognised bills into
//   the candidate list model of a shown, empty candidate section (the
//   section's header and one MultiCandidateCard per row in a ListView) to
//   the first frame that shows its cards, against the same with 10 bills
//   (target 1.5x: only the cards in sight are built, and the model derives
//   each card's values once, not per role read). The small list is measured
//   first.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/command/command.h"
#include "data/catalog/catalog_service.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/account_commands.h"
#include "features/automation/smart_candidate_model.h"
#include "features/framework/app_providers.h"

#include <QQmlComponent>

namespace {

using namespace zm;

constexpr int kCategories = 300;
constexpr int kAccounts = 100;
constexpr int kManyCandidates = 100;
constexpr int kFewCandidates = 10;

bench::BenchApp* g_app = nullptr;
automation::SmartCandidateListModel* g_model = nullptr;
QQuickItem* g_scene = nullptr;

DatabasePtr database() { return bench::block(g_app->container().read(databaseProvider)); }

// Categories of the first book and accounts added through their commands
// until the book holds `kCategories` and the ledger `kAccounts`.
void seedCatalog()
{
    const DatabasePtr db = database();
    bench::block(db->write([](db::Connection& c) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 categories = 0;
        for (const db::RecordCategory& r : c.selectRows(db::RecordCategoriesTable()))
            categories += r.accountBookId == ledger::kDefaultBookId ? 1 : 0;
        for (qint64 i = categories; i < kCategories; ++i)
            runCommandIn(
                c, now, QStringLiteral("bench-smart-category-%1").arg(i),
                catalog::CatalogService::createCategoryCommand(
                    ledger::kDefaultBookId,
                    catalog::CategoryDraft{.name = QStringLiteral("分类%1").arg(i), .type = i % 3 == 0 ? 1 : 0}));
        const qint64 accounts = qint64(c.selectRows(db::AssetsTable()).size());
        for (qint64 i = accounts; i < kAccounts; ++i) {
            ledger::NewAsset a;
            a.fields.name = QStringLiteral("账户%1").arg(i);
            a.openingBalance = Money::minor(100000 + i);
            runCommandIn(c, now, QStringLiteral("bench-smart-account-%1").arg(i), ledger::createAssetCommand(a));
        }
        return 0;
    }));
}

// The model over the book's categories and the accounts, and the section
// shown over the whole window.
std::optional<const char*> showSection()
{
    const DatabasePtr db = database();
    const auto categories = bench::block(db->read([](db::Connection& c) {
        std::vector<db::RecordCategory> out;
        for (const db::RecordCategory& r : c.selectRows(db::RecordCategoriesTable()))
            if (r.accountBookId == ledger::kDefaultBookId)
                out.push_back(r);
        return out;
    }));
    const auto accounts = bench::block(db->read([](db::Connection& c) { return c.selectRows(db::AssetsTable()); }));
    if (int(categories.size()) < kCategories || int(accounts.size()) < kAccounts)
        return "the book's categories or the accounts were not added";
    g_model = new automation::SmartCandidateListModel(g_app->window());
    g_model->setCategories(categories);
    g_model->setAccounts(accounts);

    QQmlComponent component(qmlEngine(g_app->window()->contentItem()));
    component.setData(R"(
import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui
Rectangle {
    id: scene
    property SmartCandidateListModel candidateModel
    color: Theme.surface
    z: 1000000
    ListView {
        objectName: "bench_candidate_list"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        model: scene.candidateModel
        header: MultiCandidateSectionHeader {
            width: ListView.view.width
            candidateModel: scene.candidateModel
        }
        delegate: MultiCandidateCard {
            required property int index
            required property var model
            width: ListView.view.width
            candidateModel: scene.candidateModel
            row: index
            candidateIndex: model.candidateIndex
            selected: model.selected
            isIncome: model.isIncome
            typeText: model.typeText
            remark: model.remark
            amountText: model.amountText
            shownCategoryId: model.shownCategoryId
            shownAssetId: model.shownAssetId
            cardKey: model.cardKey
            checkKey: model.checkKey
            editKey: model.editKey
            fillKey: model.fillKey
            candidate: model.candidate
        }
    }
}
)",
                      QUrl(QStringLiteral("qrc:/bench/SmartCandidateScene.qml")));
    QObject* made =
        component.createWithInitialProperties({{QStringLiteral("candidateModel"), QVariant::fromValue(g_model)}});
    g_scene = qobject_cast<QQuickItem*>(made);
    if (!g_scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return "the candidate section did not load";
    }
    g_scene->setParent(g_app->window());
    g_scene->setParentItem(g_app->window()->contentItem());
    g_scene->setSize(g_app->window()->size());
    return std::nullopt;
}

QList<recognition::OcrBillCandidate> candidatesOf(int count)
{
    QList<recognition::OcrBillCandidate> out;
    for (int i = 0; i < count; ++i) {
        recognition::OcrBillCandidate c;
        c.index = i;
        c.type = i % 4 == 3 ? 1 : 0;
        c.money = Money::minor(1000 + 37 * i);
        c.remark = QStringLiteral("识别账单 %1").arg(i);
        c.title = c.remark;
        c.recordTime = QDateTime::currentMSecsSinceEpoch() - i * 60000;
        if (i % 5 == 0)
            c.currency = QStringLiteral("USD");
        out.append(c);
    }
    return out;
}

// The first card of the section is on screen.
bool cardsShown(int count)
{
    QQuickItem* list = g_app->item(QStringLiteral("bench_candidate_list"));
    QQuickItem* first = g_app->item(QStringLiteral("smart_quick_candidate_0"));
    return list && list->property("count").toInt() == count && first && first->isVisible();
}

void candidatesFirstFrame(benchmark::State& state, int count)
{
    const QList<recognition::OcrBillCandidate> candidates = candidatesOf(count);
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            g_model->replaceCandidates({});
            if (!g_app->waitForFrameAfter([] { return !g_app->item(QStringLiteral("smart_quick_candidate_0")); })) {
                state.SkipWithError("the emptied section drew no frame");
                return;
            }
            g_app->armFrameProbe([count] { return cardsShown(count); });
            const qint64 start = g_app->nowNs();
            g_model->replaceCandidates(candidates);
            const qint64 swapped = g_app->waitForArmedFrame();
            if (swapped < 0) {
                state.SkipWithError("the section drew no frame with its cards");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
}

void candidatesFirstFrameFew(benchmark::State& state) { candidatesFirstFrame(state, kFewCandidates); }
void candidatesFirstFrameMany(benchmark::State& state) { candidatesFirstFrame(state, kManyCandidates); }

} // namespace

BENCHMARK(candidatesFirstFrameFew)
    ->Name("candidatesFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(candidatesFirstFrameMany)
    ->Name("candidatesFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        seedCatalog();
        return showSection();
    });
}
