// Reimbursements on a copy of the generated ledger with 5,000 reimbursable
// bills more, each with one receipt of half its amount (written through the
// ledger's commands):
//
// - receiptToView: from the write of one more receipt until the
//   reimbursement view model shows the new reimbursed total, against the
//   same write followed by the bare statement of the type 3 and 15 rows
//   (the same columns and order) and the bare overview rule over them
//   (target 1.5x);
// - overviewRule: computeReimburseOverview over the 5,000 bills and 5,000
//   receipts alone (target 20 ms), against a plain loop summing the same
//   amounts (the floor of any rule that reads every row).
// - nextMonth: with 20 credit cards, from "下个月" until the new month's
//   page holds its day cells, against the bare read of that month's records
//   after the same change of the month offset (target 1.3x); the counter
//   `repaymentComputations` says how often the cards' repayment days were
//   computed over the passes (once per month and card set);
// - flickFrame: in the running application at 1280 x 800 on the generated
//   ledger, one frame of the calendar with its month pages half way through
//   a flick (two pages in sight, the next one made for it), against a frame
//   of the still page (target 1.2x); each a frame that paints the whole
//   scene (bench_app.h).
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"
#include "generated_ledger.h"

#include "bench_async.h"
#include "data/command/command.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_children.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/asset_extra.h"
#include "domain/reimburse/reimburse_overview.h"
#include "features/calendar/calendar_notifier.h"
#include "features/framework/app_providers.h"
#include "features/framework/screen_inputs.h"
#include "features/reimburse/reimburse_notifier.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

namespace {

using namespace zm;

constexpr int kBills = 5000;
constexpr qint64 kBillMinor = 10000;

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

struct Fixture {
    QTemporaryDir dir{bench::benchDirBase()};
    QString path;
    std::shared_ptr<db::AppDatabase> database;
    qint64 accountId = -1;
    QStringList billIds;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("reimburse.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), path);
        database = db::openDatabaseFile(path);
        const auto seeded = bench::block(database->write([](db::Connection& c) {
            qint64 account = -1, category = -1;
            c.forEachRow(QStringLiteral("SELECT asset_id, record_cat_id FROM record WHERE type = 0 AND asset_id >= 0 "
                                        "AND account_book_id = 1 ORDER BY record_time DESC LIMIT 1"),
                         {}, [&](const db::RowCursor& row) {
                             account = row.integer(0);
                             category = row.integer(1);
                         });
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            QStringList ids;
            for (int i = 0; i < kBills; ++i) {
                ledger::RecordDraft d;
                d.type = ledger::RecordType::reimbursableExpense;
                d.money = Money::minor(kBillMinor);
                d.bookId = 1;
                d.recordTime = now - qint64(i) * 60000;
                d.categoryId = category;
                d.fromAssetId = account;
                const QString id = runCommandIn(c, now, freshId(), ledger::LedgerService::createRecordCommand(d, {}));
                runCommandIn(c, now, freshId(),
                             ledger::addReimbursementCommand(
                                 id, ledger::ChildRecordDraft{Money::minor(kBillMinor / 2), account, now, {}}));
                ids << id;
            }
            for (int card = 0; card < 20; ++card) {
                ledger::CreditInfo info;
                info.setBillDay(1 + card);
                info.setRepaymentDay(10 + card % 10);
                ledger::NewAsset asset;
                asset.fields.name = QStringLiteral("信用卡 %1").arg(card);
                asset.fields.creditInfo = info.encode();
                asset.kind = ledger::kCreditAccountType;
                runCommandIn(c, now, freshId(), ledger::createAssetCommand(asset));
            }
            return std::pair(account, ids);
        }));
        accountId = seeded.first;
        billIds = seeded.second;
    }
    ~Fixture() { bench::blockVoid(database->close()); }

    // One receipt of 0.01 on the bill `serial` picks (each bill once per
    // 5,000 passes, so none is ever settled by these).
    void writeReceipt(int serial)
    {
        const QString bill = billIds.at(serial % billIds.size());
        const qint64 account = accountId;
        bench::block(database->write([bill, account](db::Connection& c) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            return runCommandIn(
                c, now, freshId(),
                ledger::addReimbursementCommand(bill, ledger::ChildRecordDraft{Money::minor(1), account, now, {}}));
        }));
    }
};

// The bare statement of the screen's rows, mapped straight to the rule's
// inputs.
void readInputsBare(sqlite3* raw, std::vector<reimburse::ReimburseBillInput>& bills,
                    reimburse::ReimburseReceiptInputs& receipts)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT record_id, type, money_minor, account_book_id, record_time, create_date, "
                       "record_cat_id, asset_id, from_asset_id, remark, rel_info, extra_info FROM record "
                       "WHERE type IN (3, 15) ORDER BY record_time DESC, create_date DESC, record_id DESC",
                       -1, &stmt, nullptr);
    const auto text = [stmt](int i) -> std::optional<QString> {
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString id = text(0).value_or(QString());
        const BigInt money(sqlite3_column_int64(stmt, 2));
        if (sqlite3_column_int(stmt, 1) == 15) {
            receipts.insert(id, reimburse::ReimburseReceiptInput{id, money, text(10), text(11)});
            continue;
        }
        reimburse::ReimburseBillInput b;
        b.recordId = id;
        b.moneyMinor = money;
        b.accountBookId = sqlite3_column_int64(stmt, 3);
        b.recordTime = sqlite3_column_int64(stmt, 4);
        b.createDate = sqlite3_column_int64(stmt, 5);
        b.recordCatId = sqlite3_column_int64(stmt, 6);
        b.assetId = sqlite3_column_int64(stmt, 7);
        b.fromAssetId = sqlite3_column_int64(stmt, 8);
        b.remark = text(9).value_or(QString());
        b.relInfo = text(10);
        b.extraInfo = text(11);
        bills.push_back(std::move(b));
    }
    sqlite3_finalize(stmt);
}

void receiptToViewOurs(benchmark::State& state)
{
    Fixture fixture;
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, fixture.database);
    reimburse::ReimburseNotifier vm;
    vm.setContainer(&container);
    while (vm.loading() || vm.summary().pendingItems < kBills || !container.isIdle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const size_t pending = size_t(vm.summary().pendingItems);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const QString before = vm.summary().settledTotal;
            fixture.writeReceipt(serial++);
            while (vm.summary().settledTotal == before || !container.isIdle())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(vm.summary().pendingItems);
        },
        pending);
    while (!container.isIdle())
        QCoreApplication::processEvents();
}

void receiptToViewBaseline(benchmark::State& state)
{
    Fixture fixture;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(fixture.path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const ledger::RateTable rates({}, QStringLiteral("CNY"));
    const auto pendingNow = [&] {
        std::vector<reimburse::ReimburseBillInput> bills;
        reimburse::ReimburseReceiptInputs receipts;
        readInputsBare(raw, bills, receipts);
        return reimburse::computeReimburseOverview(bills, receipts, rates).pendingItems.size();
    };
    const size_t pending = pendingNow();
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            fixture.writeReceipt(serial++);
            std::vector<reimburse::ReimburseBillInput> bills;
            reimburse::ReimburseReceiptInputs receipts;
            readInputsBare(raw, bills, receipts);
            const reimburse::ReimburseOverview overview = reimburse::computeReimburseOverview(bills, receipts, rates);
            return overview.pendingItems.size();
        },
        pending);
    sqlite3_close(raw);
}

struct RuleInputs {
    std::vector<reimburse::ReimburseBillInput> bills;
    reimburse::ReimburseReceiptInputs receipts;
};

const RuleInputs& ruleInputs()
{
    static const RuleInputs inputs = [] {
        Fixture fixture;
        RuleInputs in;
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(fixture.path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        readInputsBare(raw, in.bills, in.receipts);
        sqlite3_close(raw);
        return in;
    }();
    return inputs;
}

void overviewRuleOurs(benchmark::State& state)
{
    const RuleInputs& in = ruleInputs();
    const ledger::RateTable rates({}, QStringLiteral("CNY"));
    bench::timeBestOf(
        state,
        [&] {
            benchmark::DoNotOptimize(reimburse::computeReimburseOverview(in.bills, in.receipts, rates));
            return in.bills.size();
        },
        in.bills.size());
}

void overviewRuleBaseline(benchmark::State& state)
{
    const RuleInputs& in = ruleInputs();
    bench::timeBestOf(
        state,
        [&] {
            BigInt paid = 0;
            for (const reimburse::ReimburseReceiptInput& r : in.receipts.inOrder())
                paid += r.moneyMinor;
            BigInt pending = -paid;
            for (const reimburse::ReimburseBillInput& b : in.bills)
                pending += b.moneyMinor;
            benchmark::DoNotOptimize(pending);
            return in.bills.size();
        },
        in.bills.size());
}

// ---- the next month ------------------------------------------------------------------

// Pass p shows the month 2p months before December 2025 (the generated
// ledger's last full month, its newest record on 1 January 2026), coming
// from the month before it: the application keeps every month it has read,
// so no pass may show a month an earlier pass read (15 passes reach back
// 28 months of the ledger's five years).
qint64 offsetOfPass(int pass)
{
    const QDate today = QDate::currentDate();
    return (2025 * 12 + 12) - (today.year() * 12 + today.month()) - 2 * pass;
}

void nextMonthOurs(benchmark::State& state)
{
    Fixture fixture;
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, fixture.database);
    calendar::CalendarNotifier vm;
    vm.setContainer(&container);
    while (!container.isIdle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 computedBefore = calendar::CalendarPageNotifier::repaymentComputations();
    int pass = 0;
    for (auto _ : state) {
        double best = -1;
        for (int round = 0; round < 3; ++round) {
            const qint64 target = offsetOfPass(pass++);
            container.setState(calendarMonthOffsetProvider, target - 1);
            while (!container.isIdle() || vm.monthOffset() != target - 1)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const auto start = std::chrono::steady_clock::now();
            vm.nextMonth();
            calendar::CalendarPageNotifier page;
            page.setOffset(vm.monthOffset());
            page.setContainer(&container);
            const auto hasFigures = [&page] {
                for (const calendar::CalendarCell& cell : page.cells())
                    if (!cell.line.isEmpty())
                        return true;
                return false;
            };
            while (!hasFigures() || !container.isIdle())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double seconds = bench::secondsSince(start);
            best = best < 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
    state.counters["repaymentComputations"] =
        double(calendar::CalendarPageNotifier::repaymentComputations() - computedBefore);
    while (!container.isIdle())
        QCoreApplication::processEvents();
}

void nextMonthBaseline(benchmark::State& state)
{
    Fixture fixture;
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, fixture.database);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(fixture.path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT record_id, type, money_minor, record_time, record_cat_id, asset_id, remark FROM record "
                       "WHERE account_book_id = 1 AND record_time >= ?1 AND record_time < ?2 "
                       "ORDER BY record_time DESC",
                       -1, &stmt, nullptr);
    int pass = 0;
    bench::timeBestOf(
        state,
        [&] {
            const qint64 target = offsetOfPass(pass++);
            container.setState(calendarMonthOffsetProvider, target);
            const QDate today = QDate::currentDate();
            const QDate first = QDate(today.year(), today.month(), 1).addMonths(int(target));
            sqlite3_bind_int64(stmt, 1, QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch());
            sqlite3_bind_int64(stmt, 2, QDateTime(first.addMonths(1), QTime(0, 0)).toMSecsSinceEpoch());
            size_t rows = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows += sqlite3_column_bytes(stmt, 0) > 0 ? 1 : 0;
            sqlite3_reset(stmt);
            if (rows == 0)
                state.SkipWithError("the month holds no records");
            return size_t(1);
        },
        1);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

// ---- a frame of a page flick ------------------------------------------------------------

bench::BenchApp* g_app = nullptr;

// The month pages of "/calendar", opened once; null when they did not show.
QQuickItem* calendarPages()
{
    if (!g_app->item(QStringLiteral("calendar-month-pageview")))
        g_app->push(QStringLiteral("/calendar"), QStringLiteral("calendar-month-pageview"));
    QQuickItem* pages = g_app->item(QStringLiteral("calendar-month-pageview"));
    bench::spinUntil([pages] { return !pages || pages->width() > 0; });
    bench::settle(300);
    return pages;
}

void flickFrame(benchmark::State& state, bool halfWay)
{
    QQuickItem* pages = calendarPages();
    if (!pages) {
        state.SkipWithError("the calendar's month pages did not show");
        return;
    }
    const qreal rest = pages->property("contentX").toReal();
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            pages->setProperty("contentX", halfWay ? rest + pages->width() / 2 : rest);
            bench::settle(20);
            const qint64 ns = g_app->uncoveredFrameNs();
            if (ns < 0) {
                state.SkipWithError("no frame came");
                return;
            }
            best = best < 0 ? double(ns) / 1e9 : std::min(best, double(ns) / 1e9);
            pages->setProperty("contentX", rest);
            bench::settle(20);
        }
        state.SetIterationTime(best);
    }
}

void flickFrameOurs(benchmark::State& state) { flickFrame(state, true); }
void flickFrameBaseline(benchmark::State& state) { flickFrame(state, false); }

} // namespace

BENCHMARK(receiptToViewOurs)->Name("receiptToView/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(receiptToViewBaseline)
    ->Name("receiptToView/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(overviewRuleOurs)->Name("overviewRule/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(overviewRuleBaseline)->Name("overviewRule/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(nextMonthOurs)->Name("nextMonth/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(nextMonthBaseline)->Name("nextMonth/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK(flickFrameBaseline)
    ->Name("flickFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(flickFrameOurs)->Name("flickFrame/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> { return std::nullopt; });
}
