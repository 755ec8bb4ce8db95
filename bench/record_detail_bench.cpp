// The receipt PNG (a ticket of about 720 × 1500 pixels painted and encoded)
// against encoding a blank image of the same size, and the detail's link
// state after a write with 50 details opened and closed earlier against the
// same write with none opened before.
#include "bench_async.h"
#include "bench_support.h"

#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "features/record_detail/link_state.h"
#include "features/record_detail/receipt_painter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace zm;

namespace {

// Fills the optional inputs as well as the basic ones, since tags, a remark, relations and a place
// give the painter more to lay out. Both receipt benchmarks build from this one function, so a
// change here alters the timed ticket and the blank's size together.
ledger::ReceiptViewModel tallReceipt()
{
    ledger::ReceiptInputs in;
    in.type = ledger::RecordType::expense;
    in.money = 3580;
    in.currency = QStringLiteral("CNY");
    in.bookName = QStringLiteral("日常账本");
    in.categoryName = QStringLiteral("餐饮 · 午餐");
    in.accountLabel = QStringLiteral("招商银行信用卡");
    in.recordId = QStringLiteral("a1b2-c3d4-e5f6");
    in.recordTime = 1709600000000;
    in.remark = QStringLiteral("和同事在公司楼下的餐厅吃午饭，点了三个菜和两份米饭，饮料另算。").repeated(3);
    for (int i = 0; i < 12; ++i)
        in.tagNames << QStringLiteral("标签%1").arg(i);
    in.imageCount = 3;
    in.excludeBudget = true;
    in.excludeExIn = true;
    in.relations =
        ledger::RecordRelations::parse(QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"r1","lbm":"500"}]}})"));
    in.extra = ledger::RecordExtra::parse(
        QStringLiteral(R"({"loc":{"name":"北京市朝阳区建国路 1 号国贸商城北区地下一层","simpleName":"国贸商城"}})"));
    // The fourteen extra lines are pushed after the build, so they reach the painter exactly as
    // written here. They are numbered 1 to 14.
    ledger::ReceiptViewModel vm = ledger::buildReceiptViewModel(in);
    for (int i = 0; i < 14; ++i)
        vm.lines.push_back({QStringLiteral("明细%1").arg(i + 1), QStringLiteral("菜品 %1 × 1，单价 12.00").arg(i + 1)});
    return vm;
}

void receiptOurs(benchmark::State& state)
{
    // Built before the loop, so only painting and encoding are timed.
    const ledger::ReceiptViewModel vm = tallReceipt();
    const QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    QSize size;
    for (auto _ : state) {
        // 360 logical units at scale 2.0 give the 720 pixels of width; the height follows from the
        // content.
        const QImage image = record_detail::renderReceiptImage(vm, 360, font, 2.0);
        size = image.size();
        benchmark::DoNotOptimize(record_detail::encodeReceiptPng(image));
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

void receiptBaseline(benchmark::State& state)
{
    // Painted once outside the loop, only for its size. Any change in ticket height, from the
    // content or a substituted font, therefore carries over to the blank.
    const QImage sized =
        record_detail::renderReceiptImage(tallReceipt(), 360, QFont(QStringLiteral("WenQuanYi Micro Hei")), 2.0);
    for (auto _ : state) {
        // A new QImage holds uninitialised pixels, so the fill is needed for the same input each
        // time. Allocation and fill are timed too.
        QImage blank(sized.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(QColor(0xFA, 0xF8, 0xF2));
        benchmark::DoNotOptimize(record_detail::encodeReceiptPng(blank));
    }
}

// One database with one record; `openedBefore` details were opened and
// closed before the measured writes.
void linkStateAfterWrite(benchmark::State& state, int openedBefore)
{
    // Declared first and so destroyed last, after the objects that use the database file inside
    // it.
    QTemporaryDir dir(bench::benchDirBase());
    auto database = db::openDatabaseFile(dir.filePath(QStringLiteral("b.sqlite")));
    ledger::LedgerService service(database);
    ledger::RecordDraft draft;
    draft.money = Money::minor(100);
    draft.bookId = 1;
    draft.recordTime = 1709600000000;
    draft.categoryId = 1;
    const QString shown = bench::block(service.createRecord(QStringLiteral("s0"), draft));
    record_detail::RecordLinkStateHub hub(database);
    // Each pass adds a record that stays in the database: with 50 opened before, the measured
    // writes run beside 51 records, with 0 beside one.
    for (int i = 0; i < openedBefore; ++i) {
        const QString id = bench::block(service.createRecord(QStringLiteral("o%1").arg(i), draft));
        int seen = 0;
        auto hold = hub.watch(id, [&](const ledger::RecordDetailLinkState&) { ++seen; });
        // processEvents can return after an unrelated event, so the counter decides when the first
        // state has arrived. Without a delivery this loop would not end.
        while (seen == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    int deliveries = 0;
    auto hold = hub.watch(shown, [&](const ledger::RecordDetailLinkState&) { ++deliveries; });
    // The first state must arrive before timing starts, or it would be taken for the answer to the
    // first write.
    while (deliveries == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int n = 0;
    for (auto _ : state) {
        // Taken before the write, so a delivery that comes while the write is awaited still
        // counts. With one delivery so far, the wait ends at two.
        const int before = deliveries;
        // A new remark each time ("1", "2", ...) makes every update change the record.
        draft.remark = QString::number(++n);
        bench::block(service.updateRecord(QStringLiteral("w%1").arg(n), shown, draft));
        while (deliveries == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Read while `hold` is still held, so the count is taken with the shown record being watched.
    state.counters["streams"] = hub.streamCount();
    hold.reset();
    bench::blockVoid(database->close());
}

void linkStateOurs(benchmark::State& state) { linkStateAfterWrite(state, 50); }
void linkStateBaseline(benchmark::State& state) { linkStateAfterWrite(state, 0); }

} // namespace

BENCHMARK(receiptOurs)->Name("receiptPng/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(receiptBaseline)->Name("receiptPng/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is used because the thread sleeps while it waits for events, and CPU time would leave
// that out.
BENCHMARK(linkStateOurs)->Name("linkStateAfterWriteWith50Closed/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(linkStateBaseline)
    ->Name("linkStateAfterWriteWith50Closed/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // Must run before QGuiApplication is constructed, which picks the platform plugin. A non-empty
    // value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text painting needs the GUI font database
    ::benchmark::Initialize(&argc, argv);
    zm::bench::RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    return 0;
}
