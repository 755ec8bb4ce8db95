// The loan screens on a copy of the generated 100,000-record ledger with 200
// more loans and one loan of 2,000 records, all written through the debt
// service's command bodies. Each against its bare SQL, in the same run:
// - repayment: recordRepayment on one of the 200 loans, end to end through
//   the writer; baseline: the statements that same command executed (taken
//   from SQLite's statement trace of one run) on a raw handle in one
//   transaction, with new record ids of the command's kind (random version 4
//   UUIDs, made before the timing). Target ≤ 2×, ≤ 5 ms.
//   repayment/baselineSequentialIds: the same statements with sequential
//   record ids (appended at the end of the record id index), reported beside
//   it. repaymentLargeLoan: the same on the 2,000-record loan (its balance is
//   recomputed from all its records).
// - repaymentEditLargeLoan: a new amount for the newest repayment of the
//   2,000-record loan, as the loan record command, awaited on the writer.
//   ours: DebtService::updateDebtRecordCommand (the edit through the ledger's
//   edit door, then the loan recomputed); baseline: the same command with
//   the body it ran before record edits went through the door (the same
//   reads, the balance moved by applyNet, the record's columns written by
//   one update, the same recompute), checked once to write the same record,
//   balances and loan as ours. Target ≤ 1.1 (the door costs the edit no more
//   than a tenth).
// - detailProviderAfterWrite: debtDetailViewProvider of the large loan, from
//   a repayment on it until the view with the new record is on the UI loop;
//   baseline: the same repayment, then the loan's record query stepped and
//   decoded on a raw handle. Target ≤ 1.5×, ≤ 50 ms.
//   detailProviderWith50Closed: the same provider figure after 50 other
//   loans' details were opened and closed, against none opened (within noise).
// - debtListAfterWrite / debtDetailAfterWrite: the list (every loan of book
//   1) and the large loan's detail view models, from a repayment until their
//   new state is on the UI loop; baseline: the same repayment, then the bare
//   queries of the same rows. Target ≤ 2×, ≤ 100 ms each.
// After a write the raw handle's page cache is cold, as the reader's is.
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "ledger_copies.h"
#include "raw_records.h"

#include "core/failure.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/tables/record_table.h"
#include "data/debt/debt_service.h"
#include "data/debt/loan_balance.h"
#include "data/ledger/ledger_records.h"
#include "domain/ledger/record_extra.h"
#include "features/debt/debt_detail_notifier.h"
#include "features/debt/debt_list_notifier.h"
#include "features/debt/debt_providers.h"
#include "features/framework/screen_inputs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace {

using namespace zm;

constexpr int kLoans = 200;
constexpr int kLargeLoanRecords = 2000;
constexpr qint64 kFixtureNow = 1767225600000; // 2026-01-01
constexpr qint64 kDayMs = 86400000;
constexpr qint64 kLoanStartMs = kFixtureNow - 400 * kDayMs;

struct DebtFixture {
    QString path;
    qint64 fundingId = -1;
    qint64 largeLoan = 0;
    qint64 smallLoan = 0; // one of the 200
    std::vector<qint64> otherLoans; // the 200
    int listedLoans = 0; // loans of book 1 (the generator's too)
    int largeLoanRecords = 0;
};

// An open CNY account of book 1 (bound to it or to no book).
qint64 readFundingAccount(const std::shared_ptr<db::AppDatabase>& database)
{
    return bench::block(database->read([](db::Connection& c) {
        qint64 id = -1;
        c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE status = 0 AND type = 0 AND (currency IS NULL OR "
                                    "currency = '' OR currency = 'CNY') AND (id IN (SELECT asset_id FROM asset_book "
                                    "WHERE book_id = 1) OR id NOT IN (SELECT asset_id FROM asset_book)) "
                                    "ORDER BY id LIMIT 1"),
                     {}, [&id](const db::RowCursor& row) { id = row.integer(0); });
        return id;
    }));
}

debt::DebtDraft loanDraft(int serial, qint64 subType, qint64 principalMinor, qint64 fundingId)
{
    debt::DebtDraft d;
    d.subType = subType;
    d.name = QStringLiteral("借贷对象 %1").arg(serial);
    d.principal = Money::minor(principalMinor);
    d.bookId = 1;
    d.bookIds = {1};
    d.startDateMs = kLoanStartMs + serial * 3600000LL;
    d.fundingAccountId = fundingId;
    return d;
}

debt::DebtRepayment repaymentOf(qint64 loan, qint64 fundingId, qint64 timeMs, qint64 principalMinor)
{
    debt::DebtRepayment r;
    r.debtId = loan;
    r.bookId = 1;
    r.principal = Money::minor(principalMinor);
    r.fundingAccountId = fundingId;
    r.recordTimeMs = timeMs;
    return r;
}

// The 200 loans (lent and borrowed in turn, each with a repayment), then
// the large borrowed loan: its principal record, then added principal and
// repayments in turn up to 2,000 records. One transaction, each command
// under a savepoint as the service would run it inside another's.
std::vector<qint64> writeLoansIn(db::Connection& c, qint64 funding)
{
    std::vector<qint64> loans;
    int command = 0;
    auto run = [&c, &command](const Command& cmd) {
        return runCommandIn(c, kFixtureNow, QStringLiteral("bench-debt-%1").arg(command++), cmd);
    };
    for (int i = 0; i < kLoans; ++i) {
        const qint64 subType = i % 2 == 0 ? ledger::kLoanSubTypeLent : ledger::kLoanSubTypeBorrowed;
        const qint64 loan =
            run(debt::DebtService::createDebtCommand(loanDraft(i, subType, 10000000 + i * 100, funding))).toLongLong();
        run(debt::DebtService::recordRepaymentCommand(
            repaymentOf(loan, funding, kLoanStartMs + (i + 10) * kDayMs / 10, 1000)));
        loans.push_back(loan);
    }
    const qint64 large =
        run(debt::DebtService::createDebtCommand(loanDraft(kLoans, ledger::kLoanSubTypeBorrowed, 1000000000, funding)))
            .toLongLong();
    for (int i = 1; i < kLargeLoanRecords; ++i) {
        const qint64 time = kLoanStartMs + kDayMs + qint64(i) * 600000;
        if (i % 2 == 0) {
            debt::DebtPrincipalAddition add;
            add.debtId = large;
            add.amount = Money::minor(500);
            add.fundingAccountId = funding;
            add.recordTimeMs = time;
            run(debt::DebtService::addPrincipalCommand(add));
        } else {
            run(debt::DebtService::recordRepaymentCommand(repaymentOf(large, funding, time, 300)));
        }
    }
    loans.push_back(large);
    return loans;
}

// Runs writeLoansIn on the writer; a refusal ends the run.
void writeLoans(const std::shared_ptr<db::AppDatabase>& database, DebtFixture& f)
{
    const qint64 funding = f.fundingId;
    const auto ids = bench::block(database->write([funding](db::Connection& c) {
        try {
            return writeLoansIn(c, funding);
        } catch (...) {
            std::fprintf(stderr, "fixture refused: %s\n", qPrintable(failureMessageOf(std::current_exception())));
            return std::vector<qint64>();
        }
    }));
    if (ids.empty())
        std::exit(1);
    f.largeLoan = ids.back();
    f.otherLoans.assign(ids.begin(), ids.end() - 1);
    f.smallLoan = f.otherLoans[kLoans / 2];
}

const DebtFixture& fixture()
{
    static const DebtFixture f = [] {
        DebtFixture out;
        out.path = bench::generatedLedgerCopy(QStringLiteral("debt_template.sqlite"));
        auto database = db::openDatabaseFile(out.path);
        out.fundingId = readFundingAccount(database);
        writeLoans(database, out);
        const qint64 large = out.largeLoan;
        const auto counts = bench::block(database->read([large](db::Connection& c) {
            int loans = 0, records = 0;
            c.forEachRow(
                QStringLiteral("SELECT COUNT(*) FROM asset WHERE type = 4 AND (id IN (SELECT asset_id FROM "
                               "asset_book WHERE book_id = 1) OR id NOT IN (SELECT asset_id FROM asset_book))"),
                {}, [&loans](const db::RowCursor& row) { loans = int(row.integer(0)); });
            c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record WHERE (from_asset_id = ?1 OR to_asset_id = ?1 OR "
                                        "asset_id = ?1) AND type IN (5, 6, 7, 8, 10)"),
                         {large}, [&records](const db::RowCursor& row) { records = int(row.integer(0)); });
            return std::pair<int, int>(loans, records);
        }));
        out.listedLoans = counts.first;
        out.largeLoanRecords = counts.second;
        bench::closeAndFoldWal(database, out.path);
        return out;
    }();
    return f;
}

void addFixtureCounters(benchmark::State& state)
{
    state.counters["listedLoans"] = fixture().listedLoans;
    state.counters["largeLoanRecords"] = fixture().largeLoanRecords;
}

// A writable copy of the fixture per benchmark.
struct LedgerCopy : bench::LedgerCopy {
    LedgerCopy() : bench::LedgerCopy(fixture().path, QStringLiteral("debt.sqlite")) {}
};

std::shared_ptr<db::AppDatabase> openCopy(const LedgerCopy& copy) { return bench::openWarm(copy.path); }

int g_serial = 0;

// The repayment's record id, or "!" and the failure's message.
QCoro::Task<QString> repaymentOrFailure(std::shared_ptr<db::AppDatabase> database, QString commandId,
                                        debt::DebtRepayment repayment)
{
    debt::DebtService service(database);
    try {
        QString id = co_await service.recordRepayment(std::move(commandId), std::move(repayment));
        co_return id;
    } catch (...) {
        QString failure = QStringLiteral("!") + failureMessageOf(std::current_exception());
        co_return failure;
    }
}

// One repayment of 0.01 on `loan` through the service (thousands of passes
// leave every loan open); returns the record id. A refusal ends the run.
QString repayOnce(const std::shared_ptr<db::AppDatabase>& database, qint64 loan, int serial)
{
    const qint64 time = kFixtureNow - 10 * kDayMs + serial * 1000LL;
    const QString result = bench::block(repaymentOrFailure(database, QStringLiteral("bench-repay-%1").arg(serial),
                                                           repaymentOf(loan, fixture().fundingId, time, 1)));
    if (result.startsWith(QLatin1Char('!'))) {
        std::fprintf(stderr, "repayment refused: %s\n", qPrintable(result.mid(1)));
        std::exit(1);
    }
    return result;
}

using bench::RawHandle;

// Steps `st` to its end reading every column into a value, resets; returns
// the rows (the bare read of rows that are not records).
size_t stepAllColumns(sqlite3_stmt* st)
{
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: benchmark::DoNotOptimize(bench::rawText(st, i)); break;
            default: break;
            }
        }
    }
    sqlite3_reset(st);
    return rows;
}

const std::string& loanRecordsSql()
{
    static const std::string sql = std::string("SELECT ") + bench::kRawRecordColumns
        + " FROM record WHERE (from_asset_id = ?1 OR to_asset_id = ?1 OR asset_id = ?1) AND type IN (5, 6, 7, 8, 10) "
          "ORDER BY record_time DESC, create_date DESC, record_id DESC";
    return sql;
}

size_t readLoanRecords(sqlite3_stmt* st, qint64 loan)
{
    sqlite3_bind_int64(st, 1, loan);
    return bench::stepRawRecords(st).size();
}

// ---- the repayment command --------------------------------------------------------

// The statements one command ran on the writer, in order, as SQLite expanded
// them (bound values written in); transaction control and trigger lines left
// out.
struct TracedStatements {
    std::mutex mutex;
    std::vector<QString> sql;
};

int traceStatement(unsigned, void* context, void* statement, void* text)
{
    const char* unexpanded = static_cast<const char*>(text);
    if (unexpanded && std::strncmp(unexpanded, "--", 2) == 0)
        return 0;
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    const QString sql = QString::fromUtf8(expanded ? expanded : unexpanded).trimmed();
    sqlite3_free(expanded);
    static const QStringList control{QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),  QStringLiteral("ROLLBACK"),
                                     QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("END")};
    for (const QString& word : control) {
        if (sql.startsWith(word, Qt::CaseInsensitive))
            return 0;
    }
    auto* traced = static_cast<TracedStatements*>(context);
    const std::lock_guard<std::mutex> lock(traced->mutex);
    traced->sql.push_back(sql);
    return 0;
}

// The statements of one repayment on `loan`, with the command id and the new
// record id replaced by "@@command@@" and "@@record@@".
std::vector<QString> traceRepayment(qint64 loan)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    auto traced = std::make_shared<TracedStatements>();
    bench::block(database->run([traced](db::Connection& c) {
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &traceStatement, traced.get());
        return 0;
    }));
    const QString command = QStringLiteral("bench-repay-%1").arg(++g_serial);
    const QString record = repayOnce(database, loan, g_serial);
    bench::block(database->run([](db::Connection& c) {
        sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
        return 0;
    }));
    bench::blockVoid(database->close());
    std::vector<QString> out;
    const std::lock_guard<std::mutex> lock(traced->mutex);
    for (QString sql : traced->sql) {
        sql.replace(command, QStringLiteral("@@command@@"));
        sql.replace(record, QStringLiteral("@@record@@"));
        out.push_back(sql);
    }
    return out;
}

void repaymentOurs(benchmark::State& state, qint64 loan)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    bench::timeBestOf(
        state,
        [&] {
            repayOnce(database, loan, ++g_serial);
            return size_t(1);
        },
        1);
    addFixtureCounters(state);
    bench::blockVoid(database->close());
}

// How the baseline names the new rows: random version 4 UUIDs, as the
// command does (made before the timing), or sequential texts.
enum class BaselineIds { random, sequential };

// `count` record ids of the command's own kind, made before the timing.
std::vector<QString> randomRecordIds(size_t count)
{
    std::vector<QString> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return ids;
}

void repaymentBaseline(benchmark::State& state, qint64 loan, BaselineIds kind)
{
    const std::vector<QString> traced = traceRepayment(loan);
    LedgerCopy copy;
    RawHandle h(copy.path, false);
    // Statements without the new ids are prepared once, as the database
    // layer keeps its statements; the others each time with the new ids.
    std::vector<sqlite3_stmt*> fixed(traced.size(), nullptr);
    for (size_t i = 0; i < traced.size(); ++i) {
        if (!traced[i].contains(QLatin1String("@@")))
            fixed[i] = h.prepare(traced[i].toUtf8().constData());
    }
    sqlite3_stmt* begin = h.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt* commit = h.prepare("COMMIT");
    auto run = [](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {}
        sqlite3_reset(st);
    };
    // Every pass writes one record: three passes per iteration.
    const std::vector<QString> randomIds =
        kind == BaselineIds::random ? randomRecordIds(size_t(state.max_iterations) * 3 + 3) : std::vector<QString>();
    int pass = 0;
    bench::timeBestOf(
        state,
        [&] {
            const QString command = QStringLiteral("raw-command-%1").arg(++pass);
            const QString record = kind == BaselineIds::random ? randomIds[size_t(pass - 1) % randomIds.size()]
                                                               : QStringLiteral("raw-record-%1").arg(pass);
            run(begin);
            for (size_t i = 0; i < traced.size(); ++i) {
                if (fixed[i]) {
                    run(fixed[i]);
                    continue;
                }
                QString sql = traced[i];
                sql.replace(QStringLiteral("@@command@@"), command).replace(QStringLiteral("@@record@@"), record);
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(h.raw, sql.toUtf8().constData(), -1, &st, nullptr);
                run(st);
                sqlite3_finalize(st);
            }
            run(commit);
            return size_t(1);
        },
        1);
    state.counters["statements"] = double(traced.size());
    addFixtureCounters(state);
}

void repaymentSmallOurs(benchmark::State& state) { repaymentOurs(state, fixture().smallLoan); }
void repaymentSmallBaseline(benchmark::State& state)
{
    repaymentBaseline(state, fixture().smallLoan, BaselineIds::random);
}
void repaymentSmallSequentialBaseline(benchmark::State& state)
{
    repaymentBaseline(state, fixture().smallLoan, BaselineIds::sequential);
}
void repaymentLargeOurs(benchmark::State& state) { repaymentOurs(state, fixture().largeLoan); }
void repaymentLargeBaseline(benchmark::State& state)
{
    repaymentBaseline(state, fixture().largeLoan, BaselineIds::random);
}

// ---- an edit of a repayment on the large loan ---------------------------------------

// The newest repayment of `loan` (a borrowed loan: its record's target).
QString newestRepaymentOf(const std::shared_ptr<db::AppDatabase>& database, qint64 loan)
{
    return bench::block(database->read([loan](db::Connection& c) {
        QString id;
        c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE type = ?1 AND to_asset_id = ?2 "
                                    "ORDER BY record_time DESC, record_id DESC LIMIT 1"),
                     {qint64(ledger::RecordType::repayment), loan},
                     [&id](const db::RowCursor& row) { id = row.text(0); });
        return id;
    }));
}

// The loan record edit as the debt service ran it before record edits went
// through the ledger's door, for what this benchmark edits: a repayment of a
// borrowed CNY loan from a CNY account that stays its funding account, with
// no discount and no remark. The same reads (the record, the loan among its
// accounts, the record's book, the currency rows, the funding account), then
// the balance moved by applyNet, the record's columns by one update, and the
// loan recomputed from its records. Returns the record id; a record that is
// not such a repayment fails with validation.
QString formerRepaymentEditIn(db::Connection& c, qint64 nowMs, const debt::DebtRecordEdit& e)
{
    const BigInt amount = e.amount.units();
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, e.recordId);
    if (!found || ledger::recordTypeOf(found->type) != ledger::RecordType::repayment)
        throwValidation(QStringLiteral("not a repayment"));
    const db::LedgerRecord& record = *found;
    std::optional<db::Asset> loan;
    for (qint64 id : {record.fromAssetId, record.toAssetId}) {
        if (auto asset = ledger::findAsset(c, id); asset && asset->type == ledger::kLoanAccountType) {
            loan = std::move(asset);
            break;
        }
    }
    if (!loan || loan->subType != ledger::kLoanSubTypeBorrowed)
        throwValidation(QStringLiteral("not a borrowed loan's record"));
    if (c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {record.accountBookId}).empty())
        throwValidation(QStringLiteral("no book"));
    std::vector<ledger::RateRow> rateRows;
    for (const db::Currency& row : c.selectRows(db::CurrenciesTable()))
        rateRows.push_back(ledger::RateRow{row.code, row.rateToAnchor});
    benchmark::DoNotOptimize(ledger::RateTable::usable(rateRows));
    if (!ledger::findAsset(c, e.fundingAccountId) || record.fromAssetId != e.fundingAccountId)
        throwValidation(QStringLiteral("another funding account"));

    ledger::RecordExtra extra = ledger::RecordExtra::parse(record.extraInfo);
    extra.setCurrency(std::nullopt);
    db::LedgerRecord after = record;
    after.moneyMinor = amount;
    after.discountMinor = std::nullopt;
    after.remark = e.remark;
    after.fromAssetId = e.fundingAccountId;
    after.toAssetId = loan->id;
    after.extraInfo = extra.encode();
    ledger::applyNet(c, ledger::netEffects({ledger::factsOf(record)}, {ledger::factsOf(after)}));
    c.update(db::RecordsTable(),
             db::RecordsCompanion{.moneyMinor = after.moneyMinor,
                                  .remark = after.remark,
                                  .fromAssetId = after.fromAssetId,
                                  .toAssetId = after.toAssetId,
                                  .excludeBudget = after.excludeBudget,
                                  .discountMinor = after.discountMinor,
                                  .extraInfo = after.extraInfo,
                                  .createDate = std::optional<qint64>(record.createDate.value_or(nowMs))},
             QStringLiteral("record_id = ?"), {record.recordId});
    const std::optional<db::Asset> stored = ledger::findAsset(c, loan->id);
    debt::saveLoanRecompute(c, *stored, ledger::loadRates(c), nowMs, false);
    return record.recordId;
}

debt::DebtRecordEdit repaymentEditOf(const QString& recordId, qint64 amountMinor)
{
    debt::DebtRecordEdit e;
    e.recordId = recordId;
    e.amount = Money::minor(amountMinor);
    e.fundingAccountId = fixture().fundingId;
    return e;
}

// The loan record command of `edit`: through the door, or with its former
// body under the same payload.
Command repaymentEditCommand(const debt::DebtRecordEdit& edit, bool throughDoor)
{
    Command command = debt::DebtService::updateDebtRecordCommand(edit);
    if (!throughDoor)
        command.action = [edit](db::Connection& c, qint64 nowMs) { return formerRepaymentEditIn(c, nowMs, edit); };
    return command;
}

// Runs the command on the writer; returns its result, or "!" and the
// failure's message.
QString runRepaymentEdit(const std::shared_ptr<db::AppDatabase>& database, const debt::DebtRecordEdit& edit,
                         bool throughDoor)
{
    try {
        return bench::block(awaitCommand(database, QStringLiteral("bench-edit-%1").arg(++g_serial),
                                         repaymentEditCommand(edit, throughDoor)));
    } catch (...) {
        return QStringLiteral("!") + failureMessageOf(std::current_exception());
    }
}

// What an edit leaves of the record, the funding account and the loan.
QStringList editOutcome(const std::shared_ptr<db::AppDatabase>& database, const QString& recordId)
{
    const qint64 funding = fixture().fundingId;
    const qint64 loan = fixture().largeLoan;
    return bench::block(database->read([recordId, funding, loan](db::Connection& c) {
        QStringList out;
        c.forEachRow(QStringLiteral("SELECT money_minor, from_asset_id, to_asset_id, remark, exclude_budget, "
                                    "discount_minor, extra_info FROM record WHERE record_id = ?1"),
                     {recordId}, [&out](const db::RowCursor& row) {
                         for (int i = 0; i < 7; ++i)
                             out << row.text(i);
                     });
        c.forEachRow(QStringLiteral("SELECT id, balance_minor, status FROM asset WHERE id IN (?1, ?2) ORDER BY id"),
                     {funding, loan}, [&out](const db::RowCursor& row) {
                         for (int i = 0; i < 3; ++i)
                             out << row.text(i);
                     });
        return out;
    }));
}

// True when the former body and the door leave the same record, balances
// and loan after the same edit, each on a fresh copy.
bool formerEditWritesTheSame()
{
    QStringList outcomes[2];
    for (const bool door : {true, false}) {
        LedgerCopy copy;
        auto database = openCopy(copy);
        const QString record = newestRepaymentOf(database, fixture().largeLoan);
        const QString result = runRepaymentEdit(database, repaymentEditOf(record, 777), door);
        outcomes[door ? 0 : 1] = result == record ? editOutcome(database, record) : QStringList{result};
        bench::blockVoid(database->close());
    }
    if (outcomes[0] != outcomes[1])
        std::fprintf(stderr, "door: %s\nformer: %s\n", qPrintable(outcomes[0].join(u'|')),
                     qPrintable(outcomes[1].join(u'|')));
    return outcomes[0] == outcomes[1] && !outcomes[0].isEmpty();
}

void repaymentEdit(benchmark::State& state, bool throughDoor)
{
    if (!throughDoor && !formerEditWritesTheSame()) {
        state.SkipWithError("the former body writes another record, balance or loan than the door");
        return;
    }
    LedgerCopy copy;
    auto database = openCopy(copy);
    const QString record = newestRepaymentOf(database, fixture().largeLoan);
    qint64 amount = 300;
    bench::timeBestOf(
        state,
        [&] {
            const QString result = runRepaymentEdit(database, repaymentEditOf(record, ++amount), throughDoor);
            if (result.startsWith(u'!'))
                std::fprintf(stderr, "edit refused: %s\n", qPrintable(result.mid(1)));
            return size_t(result == record ? 1 : 0);
        },
        1);
    addFixtureCounters(state);
    bench::blockVoid(database->close());
}

void repaymentEditOurs(benchmark::State& state) { repaymentEdit(state, true); }
void repaymentEditBaseline(benchmark::State& state) { repaymentEdit(state, false); }

// ---- the detail provider after a repayment ------------------------------------------

size_t detailRecords(fw::ProviderContainer& container, const std::shared_ptr<const fw::ProviderDef>& def)
{
    const fw::ProviderSnapshot s = container.snapshotOf(def, false);
    if (s.status != fw::ProviderStatus::data)
        return 0;
    const auto view = fw::detail::fromVariant<std::optional<debt::DebtDetailView>>(s.value);
    return view ? view->records.size() : 0;
}

// Opens the detail views of `loans` one after another, each until it has
// its value, and closes them again.
void openAndCloseDetails(fw::ProviderContainer& container, const std::vector<qint64>& loans)
{
    for (qint64 loan : loans) {
        const auto def = debt::debtDetailViewProvider(loan).def;
        bool loaded = false;
        const quint64 handle = container.listen(def, [&] { loaded = detailRecords(container, def) > 0; });
        loaded = detailRecords(container, def) > 0;
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        container.unlisten(handle);
    }
    while (!container.isIdle())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void detailProviderAfterWrite(benchmark::State& state, int openedBefore)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    const std::vector<qint64>& others = fixture().otherLoans;
    openAndCloseDetails(container, std::vector<qint64>(others.begin(), others.begin() + openedBefore));
    const qint64 loan = fixture().largeLoan;
    const auto def = debt::debtDetailViewProvider(loan).def;
    size_t records = 0;
    const quint64 handle = container.listen(def, [&] { records = std::max(records, detailRecords(container, def)); });
    records = detailRecords(container, def);
    while (records == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::timeBestOf(
        state,
        [&] {
            const size_t before = records;
            repayOnce(database, loan, ++g_serial);
            while (records == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(records - before);
        },
        1);
    addFixtureCounters(state);
    container.unlisten(handle);
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void detailProviderOurs(benchmark::State& state) { detailProviderAfterWrite(state, 0); }
void detailProviderWith50Closed(benchmark::State& state) { detailProviderAfterWrite(state, 50); }

// The repayment, then `read` on a raw reader of the same copy.
template <typename Read>
void afterRepaymentBaseline(benchmark::State& state, Read read)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    RawHandle h(copy.path, true);
    auto reads = read(h);
    bench::timeBestOf(
        state,
        [&] {
            repayOnce(database, fixture().largeLoan, ++g_serial);
            benchmark::DoNotOptimize(reads());
            return size_t(1);
        },
        1);
    addFixtureCounters(state);
    bench::blockVoid(database->close());
}

void detailProviderBaseline(benchmark::State& state)
{
    afterRepaymentBaseline(state, [](RawHandle& h) {
        sqlite3_stmt* records = h.prepare(loanRecordsSql().c_str());
        return [records] { return readLoanRecords(records, fixture().largeLoan); };
    });
}

// ---- the view models after a repayment ------------------------------------------------

void debtListAfterWriteOurs(benchmark::State& state)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    auto list = std::make_unique<debt::DebtListNotifier>();
    QList<debt::DebtListCard> shown;
    QStringList shownTotals;
    int updates = 0;
    const auto note = [&] {
        if (list->loading())
            return;
        QList<debt::DebtListCard> now = list->activeItems() + list->settledItems();
        const QStringList totals{list->receivableText(), list->payableText(), list->netText()};
        if (now != shown || totals != shownTotals) {
            shown = std::move(now);
            shownTotals = totals;
            ++updates;
        }
    };
    QObject::connect(list.get(), &debt::DebtListNotifier::itemsChanged, list.get(), note);
    QObject::connect(list.get(), &debt::DebtListNotifier::totalsChanged, list.get(), note);
    list->setContainer(&container);
    while (updates == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const size_t expected = size_t(shown.size());
    bench::timeBestOf(
        state,
        [&] {
            const int before = updates;
            repayOnce(database, fixture().largeLoan, ++g_serial);
            while (updates == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(shown.size());
        },
        expected);
    addFixtureCounters(state);
    list.reset();
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void debtListAfterWriteBaseline(benchmark::State& state)
{
    afterRepaymentBaseline(state, [](RawHandle& h) {
        sqlite3_stmt* loans = h.prepare(
            "SELECT * FROM asset WHERE type = 4 AND (id IN (SELECT asset_id FROM asset_book WHERE book_id = 1) OR id "
            "NOT IN (SELECT asset_id FROM asset_book)) ORDER BY sort ASC, create_date DESC, id DESC");
        return [loans] { return stepAllColumns(loans); };
    });
}

void debtDetailAfterWriteOurs(benchmark::State& state)
{
    LedgerCopy copy;
    auto database = openCopy(copy);
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    auto detail = std::make_unique<debt::DebtDetailNotifier>();
    detail->setDebtId(int(fixture().largeLoan));
    detail->setContainer(&container);
    while (detail->loading() || detail->records().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::timeBestOf(
        state,
        [&] {
            const qsizetype before = detail->records().size();
            repayOnce(database, fixture().largeLoan, ++g_serial);
            while (detail->records().size() == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return size_t(detail->records().size() - before);
        },
        1);
    addFixtureCounters(state);
    detail.reset();
    while (!container.isIdle())
        QCoreApplication::processEvents();
    bench::blockVoid(database->close());
}

void debtDetailAfterWriteBaseline(benchmark::State& state)
{
    afterRepaymentBaseline(state, [](RawHandle& h) {
        sqlite3_stmt* loan = h.prepare("SELECT * FROM asset WHERE id = ?1 AND type = 4");
        sqlite3_stmt* records = h.prepare(loanRecordsSql().c_str());
        sqlite3_stmt* books = h.prepare("SELECT book_id FROM asset_book WHERE asset_id = ?1 ORDER BY book_id ASC");
        return [loan, records, books] {
            const qint64 id = fixture().largeLoan;
            sqlite3_bind_int64(loan, 1, id);
            sqlite3_bind_int64(books, 1, id);
            return stepAllColumns(loan) + readLoanRecords(records, id) + stepAllColumns(books);
        };
    });
}

} // namespace

// A fixed number of passes: every repayment adds a record the next one
// recomputes the loan over, so the small loan stays small.
BENCHMARK(repaymentSmallOurs)->Name("repayment/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(repaymentSmallBaseline)
    ->Name("repayment/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(repaymentSmallSequentialBaseline)
    ->Name("repayment/baselineSequentialIds")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(repaymentLargeOurs)
    ->Name("repaymentLargeLoan/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(repaymentLargeBaseline)
    ->Name("repaymentLargeLoan/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(repaymentEditOurs)
    ->Name("repaymentEditLargeLoan/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(repaymentEditBaseline)
    ->Name("repaymentEditLargeLoan/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(detailProviderOurs)->Name("detailProviderAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(detailProviderBaseline)
    ->Name("detailProviderAfterWrite/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(detailProviderWith50Closed)
    ->Name("detailProviderWith50Closed/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(detailProviderOurs)
    ->Name("detailProviderWith50Closed/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(debtListAfterWriteOurs)->Name("debtListAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(debtListAfterWriteBaseline)
    ->Name("debtListAfterWrite/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(debtDetailAfterWriteOurs)->Name("debtDetailAfterWrite/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(debtDetailAfterWriteBaseline)
    ->Name("debtDetailAfterWrite/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

ZM_BENCH_MAIN()
