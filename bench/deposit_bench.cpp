// Fixed deposits on a copy of the generated 100,000-record ledger with 50
// more hosts holding 500 deposits (written through the service's bodies):
//
// - settleNothingDue: settleDueDeposits when nothing is due, against the
//   bare SQL it runs then (the eligible hosts' ids and lists) in one write
//   transaction;
// - createDeposit: one deposit created end to end through the awaited
//   command, against its bare SQL (the host read once, the book reads, the
//   list's write with the element the command writes, kept in UTF-8 as the
//   command keeps it, the journal row) in one transaction; both add their
//   deposits to the hosts in turn (each list grows by one per 50 passes).
//   createDeposit/baselineShortElement runs the same statements appending
//   only the principal, so its lists grow far slower in bytes than the
//   command's; it is reported beside the target's baseline;
// - depositList: from a write until the list view model holds the new
//   overview on the UI loop, against the same write followed by the bare
//   overview read.
//
// Every benchmark works on its own copy of the fixture, so no case sees the
// deposits another one added. Each iteration reports the best of three
// passes (the machine is shared).
#include "bench_support.h"
#include "generated_ledger.h"

#include "bench_async.h"
#include "data/deposit/fixed_deposit_service.h"
#include "data/ledger/account_commands.h"
#include "features/deposit/deposit_providers.h"
#include "features/deposit/fixed_deposit_list_notifier.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using namespace zm;

constexpr int kBenchHosts = 50;
constexpr int kDepositsPerHost = 10;

deposit::FixedDepositDraft benchDraft(qint64 host, int serial)
{
    deposit::FixedDepositDraft d;
    d.hostAssetId = host;
    d.principal = Money::minor(100000 + serial);
    d.annualRate = DecimalValue(275, 4);
    d.periodUnit = 2;
    d.periodCount = 5; // matures years after the ledger's end: nothing is due
    d.depositDate = QDateTime::currentMSecsSinceEpoch() - 86400000;
    d.expectedIncomeMinor = 2750;
    d.updateAssetBalance = true;
    d.recordAdjust = (serial % 2) == 0;
    return d;
}

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The generated ledger plus the deposit hosts, built once per process.
const QString& ledgerCopy()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("deposits.sqlite"));
        QFile::copy(bench::generatedLedgerFile(), p);
        auto database = db::openDatabaseFile(p);
        // A failing write would leave block() waiting: report it and stop.
        const QString failure = bench::block(database->write([](db::Connection& c) {
            try {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                for (int h = 0; h < kBenchHosts; ++h) {
                    ledger::NewAsset asset;
                    asset.fields.name = QStringLiteral("定存宿主%1").arg(h);
                    const qint64 host = runCommandIn(c, now, freshId(), ledger::createAssetCommand(asset)).toLongLong();
                    for (int i = 0; i < kDepositsPerHost; ++i)
                        runCommandIn(c, now, freshId(),
                                     deposit::FixedDepositService::createDepositCommand(benchDraft(host, h * 100 + i)));
                }
                return QString();
            } catch (const Failure& f) {
                return f.message();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        }));
        if (!failure.isEmpty())
            qFatal("deposit fixture: %s", qPrintable(failure));
        bench::blockVoid(database->close());
        return p;
    }();
    return path;
}

// A fresh copy of the fixture for one benchmark, opened and warmed.
std::shared_ptr<db::AppDatabase> openLedger()
{
    static QTemporaryDir dir{bench::benchDirBase()};
    static int copies = 0;
    const QString path = dir.filePath(QStringLiteral("copy%1.sqlite").arg(++copies));
    QFile::copy(ledgerCopy(), path);
    auto database = db::openDatabaseFile(path);
    bench::block(database->read([](db::Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
    return database;
}

qint64 firstHost(const std::shared_ptr<db::AppDatabase>& database)
{
    return bench::block(database->read([](db::Connection& c) {
        return c.select(QStringLiteral("SELECT id FROM asset WHERE name = '定存宿主0'"))
            .front()
            .intValue(u"id")
            .value_or(0);
    }));
}

// The deposit hosts in the order they were made.
std::vector<qint64> benchHosts(const std::shared_ptr<db::AppDatabase>& database)
{
    return bench::block(database->read([](db::Connection& c) {
        std::vector<qint64> ids;
        c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE name LIKE '定存宿主%' ORDER BY id"), {},
                     [&ids](const db::RowCursor& row) { ids.push_back(row.integer(0)); });
        return ids;
    }));
}

// ---- settlement with nothing due ------------------------------------------------------

void settleNothingDueOurs(benchmark::State& state)
{
    auto database = openLedger();
    deposit::FixedDepositService service(database);
    bench::timeBestOf(
        state, [&] { return size_t(bench::block(service.settleDueDeposits(std::nullopt)).settled + 1); }, 1);
    bench::blockVoid(database->close());
}

void settleNothingDueBaseline(benchmark::State& state)
{
    auto database = openLedger();
    bench::timeBestOf(
        state,
        [&] {
            const size_t n = bench::block(database->write([](db::Connection& c) {
                size_t bytes = 0;
                c.forEachRow(QStringLiteral("SELECT id, fixed_deposit_info FROM asset WHERE status = ?1 "
                                            "AND type NOT IN (?2, ?3) AND fixed_deposit_info IS NOT NULL "
                                            "ORDER BY sort ASC, id ASC"),
                             {0, 6, 4}, [&bytes](const db::RowCursor& row) { bytes += size_t(row.utf8(1).size()); });
                return bytes;
            }));
            benchmark::DoNotOptimize(n);
            return size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}

// ---- create end to end ---------------------------------------------------------------

void createDepositOurs(benchmark::State& state)
{
    auto database = openLedger();
    const std::vector<qint64> hosts = benchHosts(database);
    deposit::FixedDepositService service(database);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            ++serial;
            deposit::FixedDepositDraft d = benchDraft(hosts[size_t(serial) % hosts.size()], serial);
            d.updateAssetBalance = false;
            bench::block(service.createDeposit(freshId(), d));
            return size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}

// An element as the command stores it for the bench's drafts, its principal
// left as "%1" for the baseline to fill in.
QString fullElementText()
{
    deposit::FixedDepositItem item;
    const deposit::FixedDepositDraft d = benchDraft(1, 0);
    item.annualRate = d.annualRate;
    item.periodUnit = d.periodUnit;
    item.periodCount = d.periodCount;
    item.depositDate = d.depositDate;
    item.dueDate = deposit::calculateDueDate(d.depositDate, d.periodCount, d.periodUnit);
    item.expectedIncomeMinor = d.expectedIncomeMinor;
    item.currency = item.assetCurrency = item.baseCurrency = QStringLiteral("CNY");
    item.assetMoneyMinor = item.baseMoneyMinor = 100000;
    QString text = *deposit::encodeFixedDepositList({item});
    text = text.mid(1, text.size() - 2); // the element alone
    return text.replace(QStringLiteral("\"money_minor\":\"0\""), QStringLiteral("\"money_minor\":\"%1\""));
}

void createDepositBaseline(benchmark::State& state)
{
    auto database = openLedger();
    const std::vector<qint64> hosts = benchHosts(database);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const int n = ++serial;
            const qint64 host = hosts[size_t(n) % hosts.size()];
            bench::block(database->write([host, n](db::Connection& c) {
                c.select(QStringLiteral("SELECT * FROM zm_write_command WHERE command_id = ?1"), {freshId()});
                c.selectRows(db::CurrenciesTable());
                const db::Asset a = c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {host}).front();
                c.select(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'"));
                c.select(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1"), {host});
                c.select(QStringLiteral("SELECT id FROM account_book ORDER BY sort, id LIMIT 1"));
                QString text = a.fixedDepositInfo.value_or(QStringLiteral("[]"));
                text.chop(1);
                text += QStringLiteral(",{\"money_minor\":\"%1\"}]").arg(100000 + n);
                c.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"), {text, host});
                c.execute(
                    QStringLiteral("INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
                                   "VALUES (?1, 'h', '0', 0)"),
                    {freshId()});
                return a.id;
            }));
            return size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}

// The same statements appending the full element, with the list read and
// written as UTF-8 bytes (the text never turned into UTF-16), as the command
// handles it.
void createDepositFullBaseline(benchmark::State& state)
{
    auto database = openLedger();
    const std::vector<qint64> hosts = benchHosts(database);
    const QString pattern = fullElementText();
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const int n = ++serial;
            const qint64 host = hosts[size_t(n) % hosts.size()];
            const QByteArray element = pattern.arg(100000 + n).toUtf8();
            bench::block(database->write([host, &element](db::Connection& c) {
                c.select(QStringLiteral("SELECT * FROM zm_write_command WHERE command_id = ?1"), {freshId()});
                c.selectRows(db::CurrenciesTable());
                QByteArray text;
                c.forEachRow(
                    QStringLiteral("SELECT type, status, currency, fixed_deposit_info FROM asset WHERE id = ?1"),
                    {host}, [&text](const db::RowCursor& row) { text = row.utf8(3).toByteArray(); });
                c.select(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'"));
                c.select(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1"), {host});
                c.select(QStringLiteral("SELECT id FROM account_book ORDER BY sort, id LIMIT 1"));
                text.chop(1);
                text += ',' + element + ']';
                c.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = CAST(?1 AS TEXT) WHERE id = ?2"),
                          {text, host});
                c.execute(
                    QStringLiteral("INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
                                   "VALUES (?1, 'h', '0', 0)"),
                    {freshId()});
                return host;
            }));
            return size_t(1);
        },
        1);
    bench::blockVoid(database->close());
}

// ---- the list after a write --------------------------------------------------------

void remarkWrite(const std::shared_ptr<db::AppDatabase>& database, qint64 host, int serial)
{
    deposit::FixedDepositService service(database);
    bench::blockVoid(service.updateDepositRemark(host, freshId(), 0, QStringLiteral("备注%1").arg(serial)));
}

void depositListOurs(benchmark::State& state)
{
    auto database = openLedger();
    const qint64 host = firstHost(database);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    container.setState(initialStartupSyncPendingProvider, true);
    deposit::FixedDepositListNotifier vm;
    int changes = 0;
    QObject::connect(&vm, &deposit::FixedDepositListNotifier::entriesChanged, [&] { ++changes; });
    vm.setContainer(&container);
    while (vm.entries().size() < kBenchHosts * kDepositsPerHost)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            const QString expected = QStringLiteral("备注：备注%1").arg(++serial);
            remarkWrite(database, host, serial);
            auto shows = [&] {
                for (const deposit::FixedDepositCard& card : vm.entries()) {
                    if (card.hostId == host && card.index == 0)
                        return card.remarkLine == expected;
                }
                return false;
            };
            while (!shows())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(vm.entries().size());
        },
        size_t(kBenchHosts * kDepositsPerHost));
    benchmark::DoNotOptimize(changes);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void depositListBaseline(benchmark::State& state)
{
    auto database = openLedger();
    const qint64 host = firstHost(database);
    int serial = 0;
    bench::timeBestOf(
        state,
        [&] {
            remarkWrite(database, host, ++serial);
            const deposit::FixedDepositOverview overview = bench::block(database->read(
                [](db::Connection& c) { return deposit::FixedDepositQueries::readOverview(c, std::nullopt); }));
            return overview.entries.size();
        },
        size_t(kBenchHosts * kDepositsPerHost));
    bench::blockVoid(database->close());
}

} // namespace

BENCHMARK(settleNothingDueOurs)->Name("settleNothingDue/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(settleNothingDueBaseline)->Name("settleNothingDue/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(createDepositOurs)->Name("createDeposit/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(createDepositBaseline)
    ->Name("createDeposit/baselineShortElement")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(createDepositFullBaseline)->Name("createDeposit/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(depositListOurs)->Name("depositList/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(depositListBaseline)->Name("depositList/baseline")->Unit(benchmark::kMillisecond)->UseManualTime();

ZM_BENCH_MAIN()
