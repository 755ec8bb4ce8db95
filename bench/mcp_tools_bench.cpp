// The agent endpoint's record and statistics tools over copies of the shared
// generated ledger (100,000 records), in pairs measured in one run:
// - query_page: query_records with 50 a page through the dispatcher against
//   the bare count, page and tag statements on a raw handle (targets: 1.5x
//   and 40 ms);
// - query_amount: query_records with an amount bound against one bare
//   ordered pass over the same candidates (targets: 2x and 400 ms);
// - query_hidden: query_records on a copy where two accounts holding 20,000
//   records are hidden against the same query on a copy where they are not
//   (target: 2x);
// - statistics_year: get_statistics for the newest whole year against the
//   statistics screen's own aggregation of those records (its entry read
//   and both category aggregations in one read unit) (target: 1.2x);
// - create_record: one create_record POSTed to the running endpoint on a
//   keep-alive connection against the same record command awaited bare plus
//   one ping POSTed the same way (targets: 2x and 5 ms).
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_async.h"
#include "bench_support.h"
#include "generated_ledger.h"
#include "ledger_copies.h"
#include "mcp_http_client.h"

#include "data/command/command.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_service.h"
#include "data/mcp/mcp_server_service.h"
#include "data/mcp/mcp_tool_dispatcher.h"
#include "data/stats/category_stats_queries.h"
#include "domain/ledger/billing_period.h"
#include "domain/stats/category_stats.h"

#include <QUuid>

#include <stdexcept>

namespace zm::bench {
namespace {

// Times the agent's record and statistics tools against raw SQL, the application's own aggregation
// or the same tool on another copy. fixture() builds a plain file and one with 20,000 records
// moved to two accounts, and each Endpoint opens its own copy of one of them. Query and statistics
// passes go through Endpoint::call without HTTP; create_record passes post to a server that
// httpEndpoint() starts over the plain Endpoint's database. Setup precedes the timed passes, and
// each pass returns its seconds as the manual time.
const QString& fixture(bool hideTwo)
{
    static const QString plain = generatedLedgerCopy(QStringLiteral("mcp-tools.sqlite"));
    static const QString hidden = [] {
        const QString path = generatedLedgerCopy(QStringLiteral("mcp-tools-hidden.sqlite"));
        // The two accounts with the most records, 20,000 records between them.
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        // The two selections do not overlap: both order the same rows by rowid, and the first
        // update leaves the columns they filter on alone. Matching rows 1 to 10,000 go to the
        // first account and 10,001 to 20,000 to the second. The accounts are not hidden yet; the
        // Endpoint constructor does that on its copy.
        sqlite3_exec(raw,
                     "UPDATE record SET asset_id = (SELECT id FROM asset WHERE type = 0 ORDER BY id LIMIT 1) "
                     "WHERE rowid IN (SELECT rowid FROM record WHERE type IN (0, 1) AND account_book_id = 1 "
                     "ORDER BY rowid LIMIT 10000);"
                     "UPDATE record SET asset_id = (SELECT id FROM asset WHERE type = 0 ORDER BY id LIMIT 1 OFFSET 1) "
                     "WHERE rowid IN (SELECT rowid FROM record WHERE type IN (0, 1) AND account_book_id = 1 "
                     "ORDER BY rowid LIMIT 10000 OFFSET 10000);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        return path;
    }();
    return hideTwo ? hidden : plain;
}

struct Endpoint {
    explicit Endpoint(bool hideTwo) : copy(fixture(hideTwo), QStringLiteral("run.sqlite"))
    {
        database = openWarm(copy.path);
        // Hides the first two accounts of type 0 by id, the same two the fixture gave the records
        // to. The two selections have to stay alike, or the hidden accounts would no longer be the
        // ones that received the 20,000 records.
        if (hideTwo)
            block(database->write([](db::Connection& c) {
                return c.execute(QStringLiteral("UPDATE asset SET status = 1 WHERE id IN (SELECT id FROM asset WHERE "
                                                "type = 0 ORDER BY id LIMIT 2)"));
            }));
        dispatcher = std::make_unique<mcp::McpToolDispatcher>(database);
    }
    // Wraps the arguments in a JSON-RPC tools/call message, waits for the dispatcher and returns
    // the tool's own result. Throws on any of three failures: no answer, an answer without a
    // result, or a result marked isError, which must be present as a boolean.
    Json call(const QString& tool, const Json& arguments)
    {
        Json message = Json::object();
        message["jsonrpc"] = "2.0";
        message["id"] = 1;
        message["method"] = "tools/call";
        message["params"] = Json::object({{"name", tool.toStdString()}, {"arguments", arguments}});
        const std::optional<Json> answer =
            block(dispatcher->dispatchDecoded(std::move(message), mcp::McpPermissionTier::fullAccess));
        if (!answer || !answer->contains("result") || (*answer)["result"]["isError"].get<bool>())
            throw std::runtime_error("tool call failed: " + (answer ? answer->dump() : std::string("none")));
        // The tool's result arrives as JSON text inside a string, so it is parsed a second time.
        // Callers stop their clock after this, so the parse counts as part of the tool's cost.
        return Json::parse((*answer)["result"]["content"][0]["text"].get<std::string>());
    }

    LedgerCopy copy;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<mcp::McpToolDispatcher> dispatcher;
};

// The first call builds both Endpoints, whichever one it asks for. The benchmarks call it before
// their timed passes, so the copying and opening stay out of the figures.
Endpoint& endpoint(bool hideTwo = false)
{
    static Endpoint plain(false);
    static Endpoint hidden(true);
    return hideTwo ? hidden : plain;
}

// Steps a prepared statement to its end, reading every column of each row;
// returns the rows.
size_t stepAll(sqlite3* raw, const char* sql, std::initializer_list<qint64> args)
{
    // Prepared and finalized in each call, so a baseline pass pays for compiling its SQL too.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
    int i = 1;
    for (const qint64 arg : args)
        sqlite3_bind_int64(st, i++, arg);
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Asking for text makes SQLite decode each column and convert numbers, work that stepping
        // alone would leave out; DoNotOptimize keeps the otherwise unused pointer.
        for (int col = 0; col < sqlite3_column_count(st); ++col)
            benchmark::DoNotOptimize(sqlite3_column_text(st, col));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// ---- query_records -------------------------------------------------------------------------------

void BM_QueryPageOurs(benchmark::State& state)
{
    Endpoint& e = endpoint();
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        // No page size is given, so the tool's default applies; it has to match the LIMIT 50
        // OFFSET 100 of the baseline, which reads rows 101 to 150.
        const Json page = e.call(QStringLiteral("query_records"), Json::object({{"offset", 100}}));
        benchmark::DoNotOptimize(page["total_count"]);
        return secondsSince(start);
    });
}

void BM_QueryPageBaseline(benchmark::State& state)
{
    RawHandle raw(endpoint().copy.path, true);
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        stepAll(raw.raw, "SELECT COUNT(*) FROM record WHERE account_book_id = 1 AND type != 15", {});
        stepAll(raw.raw,
                "SELECT * FROM record WHERE account_book_id = 1 AND type != 15 ORDER BY record_time DESC, "
                "create_date DESC, record_id DESC LIMIT 50 OFFSET 100",
                {});
        // Picks the page again in a subquery, so the ordering is done a second time for the tags.
        stepAll(raw.raw,
                "SELECT record_id, tag_id FROM tag_record WHERE record_id IN (SELECT record_id FROM record WHERE "
                "account_book_id = 1 AND type != 15 ORDER BY record_time DESC, create_date DESC, record_id DESC "
                "LIMIT 50 OFFSET 100)",
                {});
        return secondsSince(start);
    });
}

void BM_QueryAmountOurs(benchmark::State& state)
{
    Endpoint& e = endpoint();
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        const Json page = e.call(QStringLiteral("query_records"), Json::object({{"min_amount", "100"}}));
        benchmark::DoNotOptimize(page["total_count"]);
        return secondsSince(start);
    });
}

void BM_QueryAmountBaseline(benchmark::State& state)
{
    RawHandle raw(endpoint().copy.path, true);
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        // No limit and no amount test: the pass reads the whole candidate set in order, whatever
        // share of it the bound of 100 would keep.
        stepAll(raw.raw,
                "SELECT * FROM record WHERE account_book_id = 1 AND type != 15 ORDER BY record_time DESC, "
                "create_date DESC, record_id DESC",
                {});
        return secondsSince(start);
    });
}

// Both sides of the pair run this same tool call; only the Endpoint differs. The ratio therefore
// shows what hidden accounts add, not what the tool costs over bare SQL.
void queryHidden(benchmark::State& state, bool hideTwo)
{
    Endpoint& e = endpoint(hideTwo);
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        const Json page = e.call(QStringLiteral("query_records"), Json::object({{"all_books", true}}));
        benchmark::DoNotOptimize(page["total_count"]);
        return secondsSince(start);
    });
}

void BM_QueryHiddenOurs(benchmark::State& state) { queryHidden(state, true); }
void BM_QueryHiddenBaseline(benchmark::State& state) { queryHidden(state, false); }

BENCHMARK(BM_QueryPageOurs)->Name("query_page/ours")->UseManualTime()->Iterations(5);
BENCHMARK(BM_QueryPageBaseline)->Name("query_page/baseline")->UseManualTime()->Iterations(5);
BENCHMARK(BM_QueryAmountOurs)->Name("query_amount/ours")->UseManualTime()->Iterations(3);
BENCHMARK(BM_QueryAmountBaseline)->Name("query_amount/baseline")->UseManualTime()->Iterations(3);
BENCHMARK(BM_QueryHiddenOurs)->Name("query_hidden/ours")->UseManualTime()->Iterations(3);
BENCHMARK(BM_QueryHiddenBaseline)->Name("query_hidden/baseline")->UseManualTime()->Iterations(3);

// ---- get_statistics ------------------------------------------------------------------------------

// The newest year the ledger covers whole: the one before its newest
// record's (the generated ledger ends on a year's first day, so that year
// holds a few dozen records against some 20,000 in each whole year).
int lastWholeYear(Endpoint& e)
{
    return block(e.database->read([](db::Connection& c) {
        int year = 2024;
        // record_time is in milliseconds and unixepoch wants seconds, hence the division;
        // localtime makes the year the local one. A newest record in 2025 gives 2025 here and 2024
        // as the result.
        c.forEachRow(QStringLiteral("SELECT strftime('%Y', MAX(record_time) / 1000, 'unixepoch', 'localtime') FROM "
                                    "record WHERE account_book_id = 1"),
                     {}, [&year](const db::RowCursor& row) { year = row.text(0).toInt(); });
        return year - 1;
    }));
}

void BM_StatisticsYearOurs(benchmark::State& state)
{
    Endpoint& e = endpoint();
    const std::string year = std::to_string(lastWholeYear(e));
    const Json arguments = Json::object({{"start_date", year + "-1-1"}, {"end_date", year + "-12-31"}});
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        const Json answer = e.call(QStringLiteral("get_statistics"), arguments);
        benchmark::DoNotOptimize(answer["summary"]);
        return secondsSince(start);
    });
}

void BM_StatisticsYearBaseline(benchmark::State& state)
{
    Endpoint& e = endpoint();
    const int year = lastWholeYear(e);
    const ledger::BillingPeriod period = ledger::BillingPeriod::year(year, 1);
    timeBestOfFresh(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        // The entries and the categories come from one read callback, and both aggregations run
        // inside it over the same entries, so the pass awaits the database only once.
        const size_t rows = block(e.database->read([&period](db::Connection& c) {
            stats::AnalyzeFilter filter;
            filter.bookIds = {1};
            filter.startMs = period.startMs();
            filter.endMs = period.endMs();
            filter.includeExcludeBudget = true;
            filter.rangeKind = stats::StatRangeKind::custom;
            const stats::SharedLedgerEntries entries = stats::CategoryStatsQueries::readStatEntries(c, filter);
            std::map<qint64, stats::CategoryMeta> metas;
            for (const db::RecordCategory& category : ledger::bookCategories(c, 1))
                metas.emplace(category.id, stats::categoryMetaOf(category));
            for (const stats::StatDimension dimension : {stats::StatDimension::expense, stats::StatDimension::income})
                benchmark::DoNotOptimize(
                    stats::aggregateCategoryStats(metas, dimension, entries, true, period, stats::StatRangeKind::custom)
                        .totalMinor);
            return entries.size();
        }));
        benchmark::DoNotOptimize(rows);
        return secondsSince(start);
    });
}

BENCHMARK(BM_StatisticsYearOurs)->Name("statistics_year/ours")->UseManualTime()->Iterations(3);
BENCHMARK(BM_StatisticsYearBaseline)->Name("statistics_year/baseline")->UseManualTime()->Iterations(3);

// ---- create_record -------------------------------------------------------------------------------

// The endpoint running over the plain copy's database, with its token.

RunningMcpEndpoint& httpEndpoint()
{
    // Held by pointer so that the atClose callback can await dispose() before the delete, rather
    // than leaving the service to static destruction.
    static RunningMcpEndpoint* e = [] {
        auto* made = new RunningMcpEndpoint(endpoint().database);
        atClose([made] {
            block(made->service->dispose());
            delete made;
        });
        return made;
    }();
    return *e;
}

// One POST answered on `client`, timed on its thread.
double postOnce(BlockingClient& client, const QByteArray& request)
{
    // The clock is the client's own and starts inside its thread, so starting and joining the
    // thread stay out of the result. The threads use client one after another, since each is
    // joined before runClient returns.
    return runClient([&] {
        if (!client.send(request))
            throw std::runtime_error("the endpoint closed the connection");
        const QByteArray answer = client.answer();
        // A tool can fail under HTTP status 200, so the body is searched for its error mark as
        // well.
        if (!answer.startsWith("HTTP/1.1 200") || answer.contains("\"isError\":true"))
            throw std::runtime_error("the call failed: " + answer.toStdString());
    });
}

void BM_CreateRecordOurs(benchmark::State& state)
{
    RunningMcpEndpoint& e = httpEndpoint();
    BlockingClient client(e.port);
    int i = 0;
    timeBestOfFresh(state, [&] {
        Json message = Json::object();
        message["jsonrpc"] = "2.0";
        // The id and the remark change with each pass, so no two requests are the same. The
        // request is built before postOnce starts its clock.
        message["id"] = ++i;
        message["method"] = "tools/call";
        message["params"] = Json::object(
            {{"name", "create_record"},
             {"arguments", Json::object({{"amount", "12.34"}, {"remark", "bench " + std::to_string(i)}})}});
        return postOnce(client, mcpPostRequest(e.token, QByteArray::fromStdString(message.dump())));
    });
}

void BM_CreateRecordBaseline(benchmark::State& state)
{
    Endpoint& e = endpoint();
    RunningMcpEndpoint& http = httpEndpoint();
    BlockingClient client(http.port);
    const QByteArray ping = mcpPostRequest(http.token, kPingBody);
    const qint64 category = block(e.database->read([](db::Connection& c) {
        qint64 id = -1;
        c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE account_book_id = 1 AND type = 0 AND "
                                    "is_hide = 0 ORDER BY sort, id LIMIT 1"),
                     {}, [&id](const db::RowCursor& row) { id = row.integer(0); });
        return id;
    }));
    int i = 0;
    timeBestOfFresh(state, [&] {
        ledger::RecordDraft draft;
        // 1234 minor units are the 12.34 that the tool is sent, so both sides record the same
        // amount.
        draft.money = Money::minor(1234);
        draft.bookId = 1;
        draft.categoryId = category;
        draft.recordTime = e.database->clock();
        draft.remark = QStringLiteral("baseline %1").arg(++i);
        const auto start = std::chrono::steady_clock::now();
        const QString id = block(awaitCommand(e.database, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                              ledger::LedgerService::createRecordCommand(draft)));
        benchmark::DoNotOptimize(id);
        const double command = secondsSince(start);
        // Two times added: the command as awaited on the calling thread and a ping round trip on
        // the client's. With 1.5 ms and 0.5 ms the baseline is 2 ms, and the tool call, which does
        // both jobs in one request, is held against that.
        return command + postOnce(client, ping);
    });
}

// Each pass of either side adds a record to the plain copy, so the table grows as they run. The
// pair is registered last, and Google Benchmark runs in registration order by default, so the
// query and statistics pairs read the ledger before those records exist.
BENCHMARK(BM_CreateRecordOurs)->Name("create_record/ours")->UseManualTime()->Iterations(20);
BENCHMARK(BM_CreateRecordBaseline)->Name("create_record/baseline")->UseManualTime()->Iterations(20);

} // namespace
} // namespace zm::bench

ZM_BENCH_MAIN()
