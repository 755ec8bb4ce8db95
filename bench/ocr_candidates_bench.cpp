// Recognised text to bills on a copy of the generated 100,000-record ledger
// grown to 300 categories, 100 accounts and 200 learned rules:
//   parseRules: the candidate rules over a 2,000-line bill list against one
//     search of each of their compiled patterns over the same lines
//     (targets: 2x, at most 50 ms);
//   parseText: parseTextToCandidates of a 50-line list against its reads
//     stepped bare in one unit plus the rules alone (target: 1.5x);
//   confirm: confirmCandidates of 100 candidates against 100 record
//     commands through runCommandIn inside one command of one unit
//     (targets: 1.5x, at most 1 s).
#include "bench_support.h"
#include "ledger_copies.h"

#include "data/db/tables/auto_map_table.h"
#include "data/ledger/ledger_service.h"
#include "data/recognition/ocr_service.h"
#include "domain/auto_bill/auto_map_rules.h"

#include <QDateTime>

namespace {

using namespace zm;
using namespace zm::recognition;

constexpr int kCategories = 300;
constexpr int kAccounts = 100;
constexpr int kRules = 200;
constexpr int kConfirmed = 100;

// A fixed local noon instead of the clock, so dates do not depend on the day of the run. Its year
// matches the 2026 handed to the parser.
qint64 benchNow() { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch(); }

// An ungrouped count(*) yields exactly one row, so front() has one to read. The table name is
// joined into the SQL text because names cannot be bound as parameters; pass fixed names only.
qint64 countOf(db::Connection& c, const char* table)
{
    return c.select(QStringLiteral("SELECT count(*) AS n FROM ") + QString::fromLatin1(table))
        .front()
        .intValue(u"n")
        .value_or(0);
}

// Grows the ledger once per process and returns its path. The service benchmarks work on copies of
// this file, so their writes do not reach it.
const QString& ocrFixture()
{
    static const QString path = [] {
        const QString p = bench::generatedLedgerCopy(QStringLiteral("ocr.sqlite"));
        auto database = db::openDatabaseFile(p);
        bench::block(database->write([](db::Connection& c) {
            // Starting at the current count adds just the missing rows: with 40 categories present
            // it inserts 260, and with 300 or more none. Types alternate between 0 and 1.
            for (qint64 i = countOf(c, "record_category"); i < kCategories; ++i)
                c.execute(QStringLiteral("INSERT INTO record_category (name, type, sort, account_book_id) "
                                         "VALUES (?1, ?2, ?3, 1)"),
                          {QStringLiteral("分类%1").arg(i), i % 2, 1000 + i});
            for (qint64 i = countOf(c, "asset"); i < kAccounts; ++i)
                c.execute(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) "
                                         "VALUES (?1, 0, 0, 0, 0)"),
                          {QStringLiteral("账户%1").arg(i)});
            // The keys differ but share one mapping. No title made by billList or confirmable
            // contains any of them.
            for (int i = 0; i < kRules; ++i)
                c.insert(db::AutoMapsTable(),
                         db::AutoMapsCompanion{.key = QStringLiteral("商户关键词%1").arg(i),
                                               .mapInfo = std::optional<QString>(auto_bill::AutoMapInfo(1).encode())});
            return 0;
        }));
        // The path is copied as a file later. In WAL mode committed rows can still sit in the side
        // file, which a copy of the main file alone would miss.
        bench::closeAndFoldWal(database, p);
        return p;
    }();
    return path;
}

// A bill list of `bills` entries: title, signed amount, date (three lines
// each; every fifth a salary income).
QString billList(int bills)
{
    // One heading line plus three per bill: 667 bills make 2,002 lines and 17 make 52.
    QStringList lines{QStringLiteral("2026年5月")};
    for (int i = 0; i < bills; ++i) {
        const bool income = i % 5 == 4;
        lines << (income ? QStringLiteral("工资%1").arg(i) : QStringLiteral("美团外卖%1").arg(i));
        // Bill 7 reads -17.07 and bill 4, an income, +14.04. The cents are padded to two digits.
        lines << QStringLiteral("%1%2.%3")
                     .arg(income ? QStringLiteral("+") : QStringLiteral("-"))
                     .arg(10 + i % 90)
                     .arg(i % 100, 2, 10, QLatin1Char('0'));
        // Days stay within 1 to 28 and minutes within 0 to 59, so each date is valid: bill 30
        // reads 05-03 12:30.
        lines << QStringLiteral("05-%1 12:%2")
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
    }
    return lines.join(u'\n');
}

void parseRulesOurs(benchmark::State& state)
{
    const QString text = billList(667);
    // The pass yields 1 only when exactly 667 bills are found, so a parser that drops or invents
    // one does not return the expected 1.
    bench::timeBestOf(
        state, [&] { return size_t(parseOcrBillCandidates(text, 2026, benchNow()).size() == 667); }, 1);
}

void parseRulesBaseline(benchmark::State& state)
{
    const QStringList lines = billList(667).split(u'\n');
    // Fetched outside the timed lambda, so obtaining the patterns is not part of the floor.
    const QList<const EcmaRegex*> patterns = ocrBillPatterns();
    bench::timeBestOf(
        state,
        [&] {
            size_t hits = 0;
            // Each pattern is tried on each line with no early exit; the hit count gives the
            // matches a use.
            for (const EcmaRegex* pattern : patterns)
                for (const QString& line : lines)
                    hits += pattern->match(line).hasMatch();
            return size_t(hits > 0);
        },
        1);
}

// Members are initialised in declaration order: the database opens copy.path and the service takes
// the database. Destruction runs in reverse, so the file copy must stay declared first.
struct ServiceOnCopy {
    bench::LedgerCopy copy;
    std::shared_ptr<db::AppDatabase> database;
    OcrService service;

    explicit ServiceOnCopy(const QString& name)
        : copy(ocrFixture(), name), database(bench::openWarm(copy.path)),
          service(database, std::make_shared<ledger::LedgerService>(database), {}, nullptr, nullptr, nullptr)
    {}
};

void parseTextOurs(benchmark::State& state)
{
    ServiceOnCopy s(QStringLiteral("parse-ours.sqlite"));
    // The text is built before timing starts; 17 bills should come back as 17 candidates.
    const QString text = billList(17);
    bench::timeBestOf(
        state, [&] { return size_t(bench::block(s.service.parseTextToCandidates(text, 1)).size()); }, 17);
}

void parseTextBaseline(benchmark::State& state)
{
    ServiceOnCopy s(QStringLiteral("parse-baseline.sqlite"));
    const QString text = billList(17);
    bench::timeBestOf(
        state,
        [&] {
            // All the selects run inside one read callback, so the floor pays for a single unit of
            // reading.
            const size_t bytes = bench::block(s.database->read([](db::Connection& c) {
                size_t n = 0;
                // Touches every column of every row, so the values are really fetched. The extra 1
                // makes a column count even when its text is empty.
                const auto read = [&](const char* sql) {
                    c.forEachRow(QString::fromLatin1(sql), {}, [&](const db::RowCursor& row) {
                        for (int i = 0; i < row.columnCount(); ++i)
                            n += size_t(row.utf8(i).size()) + 1;
                    });
                };
                read("SELECT * FROM account_book WHERE id = 1");
                read("SELECT * FROM record_category WHERE account_book_id = 1 ORDER BY sort, id");
                read("SELECT * FROM asset ORDER BY sort, id");
                read("SELECT * FROM asset_book");
                read("SELECT * FROM bank_card");
                read("SELECT id, key, map_info FROM auto_map WHERE key <> 'KEY_DRAFT' ORDER BY id");
                return n;
            }));
            // Multiplying ties both halves to the result: no bytes read gives 0, otherwise it is
            // the number of bills parsed, 17 here.
            return size_t(bytes > 0) * size_t(parseOcrBillCandidates(text, 2026, benchNow()).size());
        },
        17);
}

// Makes 80 expenses and 20 incomes, every fifth being an income. Amount, title and time differ for
// each one, with times stepping back a minute from benchNow.
QList<OcrBillCandidate> confirmable()
{
    QList<OcrBillCandidate> out;
    for (int i = 0; i < kConfirmed; ++i) {
        OcrBillCandidate c;
        c.index = i;
        c.type = i % 5 == 4 ? 1 : 0;
        c.money = Money(1000 + i);
        c.recordTime = benchNow() - qint64(i) * 60000;
        c.title = QStringLiteral("账单%1").arg(i);
        c.remark = c.title;
        out.append(c);
    }
    return out;
}

void confirmOurs(benchmark::State& state)
{
    ServiceOnCopy s(QStringLiteral("confirm-ours.sqlite"));
    const QList<OcrBillCandidate> candidates = confirmable();
    int pass = 0;
    bench::timeBestOf(
        state,
        [&] {
            // Each pass gets its own batch id. The copy is not reset between passes, so later ones
            // run on whatever earlier ones wrote.
            const QString id = QStringLiteral("bench-batch-%1").arg(++pass);
            return size_t(bench::block(s.service.confirmCandidates(1, candidates, id, std::nullopt)).size());
        },
        kConfirmed);
}

void confirmBaseline(benchmark::State& state)
{
    ServiceOnCopy s(QStringLiteral("confirm-baseline.sqlite"));
    // Looked up before timing. front() needs a matching row, which the fixture's alternating
    // category types in book 1 provide; value_or covers a null id only.
    const qint64 expense = bench::block(s.database->read([](db::Connection& c) {
        return c
            .select(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 "
                                   "ORDER BY sort, id LIMIT 1"))
            .front()
            .intValue(u"id")
            .value_or(0);
    }));
    const qint64 income = bench::block(s.database->read([](db::Connection& c) {
        return c
            .select(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 1 "
                                   "ORDER BY sort, id LIMIT 1"))
            .front()
            .intValue(u"id")
            .value_or(0);
    }));
    // Drafts mirror the candidates one for one and are built up front, leaving just the commands
    // in the timed part.
    QList<ledger::RecordDraft> drafts;
    for (const OcrBillCandidate& c : confirmable()) {
        ledger::RecordDraft d;
        d.type = c.type == 1 ? ledger::RecordType::income : ledger::RecordType::expense;
        d.money = c.money;
        d.bookId = 1;
        d.recordTime = c.recordTime;
        d.categoryId = c.type == 1 ? income : expense;
        d.remark = c.remark;
        drafts.append(d);
    }
    int pass = 0;
    bench::timeBestOf(
        state,
        [&] {
            const QString id = QStringLiteral("bench-bare-%1").arg(++pass);
            // Captures by value, so the callback holds its own drafts and id.
            return bench::block(s.database->write([drafts, id](db::Connection& c) {
                size_t made = 0;
                // The body captures `made` by reference and the count is returned right after
                // runCommandIn, so the body has to finish within that call.
                Command outer{Json::array({"bench-batch", jsontext::toStd(id)}),
                              [&](db::Connection& inner, qint64 now) {
                                  // Inner ids add the index to the outer id, as in bench-bare-1:0,
                                  // which keeps them distinct from it and from each other. A
                                  // command counts as made when its result is not empty.
                                  for (qsizetype i = 0; i < drafts.size(); ++i)
                                      made += !runCommandIn(inner, now, id + u':' + QString::number(i),
                                                            ledger::LedgerService::createRecordCommand(drafts[i]))
                                                   .isEmpty();
                                  return QStringLiteral("[]");
                              }};
                runCommandIn(c, benchNow(), id, outer);
                return made;
            }));
        },
        kConfirmed);
}

} // namespace

BENCHMARK(parseRulesOurs)->Name("parseRules/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(parseRulesBaseline)
    ->Name("parseRules/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(parseTextOurs)->Name("parseText/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(parseTextBaseline)->Name("parseText/baseline")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Manual time leaves opening the copy out of the result. The fixed iteration count also limits how
// many batches are written to one copy.
BENCHMARK(confirmOurs)->Name("confirm/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(confirmBaseline)->Name("confirm/baseline")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

ZM_BENCH_MAIN()
