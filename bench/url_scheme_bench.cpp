// The link executor and the draft inbox on a copy of the generated
// 100,000-record ledger: an addbill link against the ledger's own save of
// the same record (the link's name resolution and its second journal row on
// top); a batch confirmation of 100 drafts against 100 record saves in one
// unit; the list of bills capture booked with 60 log entries against the
// bare reads it makes, stepped in one unit of the same database object.
#include "bench_support.h"
#include "ledger_copies.h"

#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_log.h"
#include "data/automation/url_scheme_service.h"
#include "data/db/preferences.h"
#include "data/db/tables/auto_map_table.h"
#include "data/ledger/ledger_service.h"
#include "platform/credential_store.h"

namespace {

using namespace zm;
using namespace zm::auto_bill;

// Times three operations as ours/baseline pairs. Each benchmark opens its own copy of a ledger
// file, looks up the ids it needs before any timing, and then passes a lambda to a bench helper
// that runs it. The link and list pairs use timeBestOf, which is given the lambda's result count;
// the batch pair uses timeBestOfFresh, whose lambda measures itself and returns seconds. Services
// joins the ledger, capture and link services to one database object, and recentFixture prepares
// the shared source file for the last pair.
constexpr int kBatch = 100;
// recentOurs looks for kRecentAutoConfirmedLimit bills drawn from this log, so the log must hold
// at least that many entries.
constexpr int kLogEntries = 60;

struct Services {
    // The parameter is moved into the first member, so the later initialisers must use the member
    // database and not db, which is empty by then.
    explicit Services(std::shared_ptr<db::AppDatabase> db)
        : database(std::move(db)), ledger(std::make_shared<ledger::LedgerService>(database)),
          bridge(std::make_shared<InMemoryAutoBillBridge>()),
          capture(std::make_shared<AutoBillService>(database, ledger, bridge, nullptr, AutoBillChangeCallback(),
                                                    std::make_shared<platform::InMemoryCredentialStore>())),
          links(database, ledger, bridge, capture)
    {}
    // Members are initialised in declaration order, whatever the initialiser list says: database
    // has to stay first, capture after ledger and bridge, and links last, since each is built from
    // the ones above it. Destruction runs the other way, so links goes first.
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ledger::LedgerService> ledger;
    std::shared_ptr<InMemoryAutoBillBridge> bridge;
    std::shared_ptr<AutoBillService> capture;
    automation::UrlSchemeService links;
};

// Picks the lowest sort value, with the id breaking ties, so both sides of a pair get the same
// account from equal copies. At least one row must match, because front() is taken directly; -1
// stands only for an id without a value.
qint64 firstAccountIn(db::Connection& c)
{
    return c.select(QStringLiteral("SELECT id FROM asset WHERE type <> 4 AND status = 0 ORDER BY sort, id LIMIT 1"))
        .front()
        .intValue(u"id")
        .value_or(-1);
}

// The generated ledger with 60 log entries naming its newest records.
const QString& recentFixture()
{
    // The lambda runs once, on the first call, and later calls return the same path. Both
    // recentBills benchmarks therefore copy one file and see the same log.
    static const QString path = [] {
        const QString p = bench::generatedLedgerCopy(QStringLiteral("recent.sqlite"));
        auto database = db::openDatabaseFile(p);
        bench::block(database->write([](db::Connection& c) {
            RecentCaptureLog log;
            // A plain counter in place of a real time. Rows come newest first, so the newest
            // record gets 1 and the sixtieth gets 60.
            qint64 at = 0;
            for (const auto& row : c.select(QStringLiteral("SELECT record_id, record_time FROM record WHERE type = 0 "
                                                           "ORDER BY record_time DESC LIMIT ?1"),
                                            {kLogEntries})) {
                RecentCaptureEntry e;
                e.recordId = row.textValue(u"record_id");
                // Distinct for each record, while the cross-channel value below is the same for
                // all entries. The id is dereferenced, so record_id must not be null.
                e.fingerprint = QStringLiteral("fp-") + *e.recordId;
                e.crossChannelFingerprint = QStringLiteral("xc");
                e.capturedAtMs = ++at;
                e.sourceApp = QStringLiteral("微信");
                log.add(e);
            }
            db::writePreference(c, db::prefs::autoBillRecentCaptures, log.encode());
            return 0;
        }));
        // SQLite may still hold committed pages in the write-ahead log. Folding them into the main
        // file before the path is handed out lets a copy of that file alone contain the log
        // entries.
        bench::closeAndFoldWal(database, p);
        return p;
    }();
    return path;
}

// ---- addbill ----

void addBillOurs(benchmark::State& state)
{
    bench::LedgerCopy copy(bench::generatedLedgerFile(), QStringLiteral("ours.sqlite"));
    Services s(bench::openWarm(copy.path));
    const qint64 account = bench::block(s.database->read(&firstAccountIn));
    const QString uri = QStringLiteral("zorvelmoor://addbill?money=25.5&remark=bench&asset=%1").arg(account);
    int n = 0;
    bench::timeBestOf(
        state,
        [&] {
            // The counter gives bench-link-1, bench-link-2 and so on, so no pass repeats an
            // earlier id on this copy although the link text stays the same.
            const auto r = bench::block(s.links.executeUri(uri, QStringLiteral("bench-link-%1").arg(++n)));
            return size_t(r.recordId.has_value());
        },
        1);
}

void addBillBaseline(benchmark::State& state)
{
    bench::LedgerCopy copy(bench::generatedLedgerFile(), QStringLiteral("baseline.sqlite"));
    Services s(bench::openWarm(copy.path));
    const qint64 account = bench::block(s.database->read(&firstAccountIn));
    // The link names an account but no category. Here the category is looked up before timing, so
    // the baseline pays nothing for finding it.
    const qint64 category = bench::block(s.database->read([](db::Connection& c) {
        return c
            .select(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                   "AND is_hide = 0 ORDER BY sort, id LIMIT 1"))
            .front()
            .intValue(u"id")
            .value_or(-1);
    }));
    int n = 0;
    bench::timeBestOf(
        state,
        [&] {
            ledger::RecordDraft d;
            // 2550 minor units is the 25.5 of the link in addBillOurs; the two must change
            // together to keep the saves comparable.
            d.money = Money::minor(2550);
            d.bookId = 1;
            d.recordTime = s.database->clock();
            d.categoryId = category;
            d.assetId = account;
            d.remark = QStringLiteral("bench");
            const QString id = bench::block(s.ledger->createRecord(QStringLiteral("bench-save-%1").arg(++n), d));
            return size_t(!id.isEmpty());
        },
        1);
}

// ---- a batch of drafts ----

QList<qint64> insertDrafts(db::Connection& c, qint64 account)
{
    // Ids are kept in insertion order. Draft i differs from the others in amount, date and remark:
    // i = 99 gives 1099 minor units. batchBaseline builds its records from the same formulas, so a
    // change here belongs there too.
    QList<qint64> ids;
    for (int i = 0; i < kBatch; ++i) {
        AutoBillDraft d;
        d.money = Money::minor(1000 + i);
        d.date = 1780000000000 + i;
        d.app = QStringLiteral("短信");
        d.remark = QStringList{QStringLiteral("商户%1").arg(i)};
        d.assetId = account;
        ids.append(c.insert(
            db::AutoMapsTable(),
            db::AutoMapsCompanion{.key = QStringLiteral("KEY_DRAFT"), .draft = std::optional<QString>(d.encode())}));
    }
    return ids;
}

void batchOurs(benchmark::State& state)
{
    bench::LedgerCopy copy(bench::generatedLedgerFile(), QStringLiteral("ours.sqlite"));
    Services s(bench::openWarm(copy.path));
    const qint64 account = bench::block(s.database->read(&firstAccountIn));
    int n = 0;
    bench::timeBestOfFresh(state, [&] {
        // Each pass confirms drafts of its own. block() waits for the write to finish before the
        // clock starts, so inserting them is not part of the measured time.
        const QList<qint64> ids =
            bench::block(s.database->write([account](db::Connection& c) { return insertDrafts(c, account); }));
        const auto start = std::chrono::steady_clock::now();
        const QStringList records =
            bench::block(s.capture->drafts().confirmDraftsBatch(QStringLiteral("batch-%1").arg(++n), ids));
        const double seconds = bench::secondsSince(start);
        // SkipWithError marks the run as failed but does not leave the lambda, so the seconds are
        // still returned.
        if (records.size() != kBatch)
            state.SkipWithError("wrong record count");
        return seconds;
    });
}

void batchBaseline(benchmark::State& state)
{
    bench::LedgerCopy copy(bench::generatedLedgerFile(), QStringLiteral("baseline.sqlite"));
    Services s(bench::openWarm(copy.path));
    const qint64 account = bench::block(s.database->read(&firstAccountIn));
    const qint64 category = bench::block(s.database->read([](db::Connection& c) {
        return c
            .select(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                   "ORDER BY sort, id LIMIT 1"))
            .front()
            .intValue(u"id")
            .value_or(-1);
    }));
    int n = 0;
    bench::timeBestOfFresh(state, [&] {
        // Raised before the write because the inner lambda captures n by value. The ids run
        // base-1-0 to base-1-99 in the first pass and start at base-2-0 in the second.
        ++n;
        const auto start = std::chrono::steady_clock::now();
        const int saved = bench::block(s.database->write([account, category, n](db::Connection& c) {
            int count = 0;
            for (int i = 0; i < kBatch; ++i) {
                ledger::RecordDraft d;
                d.money = Money::minor(1000 + i);
                d.bookId = 1;
                d.recordTime = 1780000000000 + i;
                d.categoryId = category;
                d.assetId = account;
                d.remark = QStringLiteral("商户%1").arg(i);
                // Takes the connection of the surrounding write, which keeps all 100 saves in one
                // unit.
                runCommandIn(c, 1, QStringLiteral("base-%1-%2").arg(n).arg(i),
                             ledger::LedgerService::createRecordCommand(d));
                ++count;
            }
            return count;
        }));
        const double seconds = bench::secondsSince(start);
        if (saved != kBatch)
            state.SkipWithError("wrong record count");
        return seconds;
    });
}

// ---- recently booked bills ----

void recentOurs(benchmark::State& state)
{
    bench::LedgerCopy copy(recentFixture(), QStringLiteral("ours.sqlite"));
    Services s(bench::openWarm(copy.path));
    // The size of the returned list is the pass's result, set against the limit given as the last
    // argument.
    bench::timeBestOf(
        state, [&] { return size_t(bench::block(s.capture->prompts().listRecentAutoConfirmedBills()).size()); },
        size_t(kRecentAutoConfirmedLimit));
}

void recentBaseline(benchmark::State& state)
{
    bench::LedgerCopy copy(recentFixture(), QStringLiteral("baseline.sqlite"));
    auto database = bench::openWarm(copy.path);
    // The ids are read before timing. The timed part reads the stored log again, but only as raw
    // text, without parsing it.
    const QStringList ids = bench::block(database->read([](db::Connection& c) {
        QStringList out;
        // The log outlives the loop (a range over the parsed temporary's
        // entries would read freed memory).
        const RecentCaptureLog log = RecentCaptureLog::parse(db::readPreference(c, db::prefs::autoBillRecentCaptures));
        for (const RecentCaptureEntry& e : log.entries())
            out.append(*e.recordId);
        return out;
    }));
    QString placeholders;
    db::SqlArgs args;
    for (const QString& id : ids) {
        // Builds one placeholder per id, so three ids give "?,?,?". They bind by position, and
        // args is filled in the same loop to keep the order equal.
        placeholders += placeholders.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        args.push_back(id);
    }
    const QString records = QStringLiteral("SELECT * FROM record WHERE record_id IN (%1)").arg(placeholders);
    bench::timeBestOf(
        state,
        [&] {
            // Capturing by reference is sound because block() does not return until the read has
            // finished with records and args.
            const size_t bytes = bench::block(database->read([&](db::Connection& c) {
                size_t total = 0;
                const auto read = [&](const QString& sql, const db::SqlArgs& a = {}) {
                    c.forEachRow(sql, a, [&](const db::RowCursor& row) {
                        // Every column is fetched as text and its size added, so the rows are
                        // really read. The extra 1 makes an empty value count too.
                        for (int i = 0; i < row.columnCount(); ++i)
                            total += size_t(row.utf8(i).size()) + 1;
                    });
                };
                // The key is spelled out here, while recentFixture writes through
                // db::prefs::autoBillRecentCaptures. Both must name the same row for this read to
                // cover the log.
                read(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'auto_bill_recent_captures'"));
                read(records, args);
                read(QStringLiteral("SELECT * FROM asset"));
                read(QStringLiteral("SELECT * FROM record_category"));
                read(QStringLiteral("SELECT * FROM currency"));
                return total;
            }));
            // A byte total cannot be compared with a number of bills, so any data read is reported
            // as the full limit and none as 0.
            return bytes > 0 ? size_t(kRecentAutoConfirmedLimit) : 0;
        },
        size_t(kRecentAutoConfirmedLimit));
}

} // namespace

// Manual time means the reported figure is what the helper sets, not the whole loop. The fixed
// iteration count keeps the library from calling the function repeatedly to find one, which would
// copy and open the ledger again each time.
BENCHMARK(addBillOurs)->Name("addBill/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(addBillBaseline)->Name("addBill/baseline")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(batchOurs)->Name("confirmBatch/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(batchBaseline)->Name("confirmBatch/baseline")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(recentOurs)->Name("recentBills/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(recentBaseline)->Name("recentBills/baseline")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

ZM_BENCH_MAIN()
