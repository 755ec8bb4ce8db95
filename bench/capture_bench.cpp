// Bill capture on a copy of the generated 100,000-record ledger with 1,000
// pending drafts, 60 log entries, 50 accounts, 30 bank cards and 200 learned
// rules: one payment-text ingest's unit (a screen capture that becomes a new
// draft, so every pass runs) against the bare reads of its inputs (rules,
// drafts, the log, the records within 90 s, accounts, cards, categories)
// stepped bare in one unit of the same database object; a call on the
// reminders channel carrying 64 reminder maps against the codec's encode and
// decode of the same value.
#include "bench_support.h"
#include "ledger_copies.h"

#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_log.h"
#include "data/db/preferences.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/bank_card_table.h"
#include "data/ledger/ledger_service.h"
#include "embedding/channels.h"

#include <QDateTime>

namespace {

using namespace zm;
using namespace zm::auto_bill;

// Target counts for the capture rows. The drafts, log entries, cards and rules are added in full
// on top of whatever the ledger holds, while the account count is a level to fill up to.
constexpr int kDrafts = 1000;
constexpr int kLogEntries = 60;
constexpr int kAccounts = 50;
constexpr int kCards = 30;
constexpr int kRules = 200;

// Noon local time on a fixed day, used as the clock of the whole bench. Drafts, log entries,
// candidates and the baseline's record window are all placed relative to it, so their distances
// stay the same whenever the bench runs.
qint64 benchAt() { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch(); }

// The generated ledger with the capture's own rows, folded into one file.
const QString& captureFixture()
{
    // Built once, on the first call. Both ingest benchmarks then open their own copy of this file,
    // so the drafts one of them writes never reach the other.
    static const QString path = [] {
        const QString p = bench::generatedLedgerCopy(QStringLiteral("capture.sqlite"));
        auto database = db::openDatabaseFile(p);
        bench::block(database->write([](db::Connection& c) {
            // The count is fetched by column name, and an unaliased column is named after its
            // expression, so the SQL text and the lookup key have to be spelled alike.
            const qint64 accounts =
                c.select(QStringLiteral("SELECT count(*) FROM asset")).front().intValue(u"count(*)").value_or(0);
            // Starts at the existing count: a ledger with 12 accounts gets 38 more, one with 50 or
            // more gets none.
            for (qint64 i = accounts; i < kAccounts; ++i)
                c.execute(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) "
                                         "VALUES (?1, 0, 0, 0, 0)"),
                          {QStringLiteral("账户%1").arg(i)});
            // Read back after the top-up, so cards and rules point at accounts that exist even if
            // the ids have gaps. The list cannot be empty here, which the modulo below relies on.
            const QList<qint64> ids = [&] {
                QList<qint64> out;
                for (const auto& row : c.select(QStringLiteral("SELECT id FROM asset ORDER BY id")))
                    out.append(row.intValue(u"id").value_or(0));
                return out;
            }();
            // With at least 50 accounts and 30 cards the modulo never wraps, so each card belongs
            // to a different account.
            for (int i = 0; i < kCards; ++i)
                c.insert(db::BankCardsTable(),
                         db::BankCardsCompanion{.cardType = qint64(i % 2),
                                                .cardName = QStringLiteral("银行卡%1").arg(i),
                                                .cardNo = QStringLiteral("6222 0000 0000 %1").arg(1000 + i),
                                                .cardOwner = QStringLiteral("我"),
                                                .createDate = 0,
                                                .cardAssetId = ids[i % ids.size()]});
            // 200 rules wrap around the accounts; with exactly 50, every account gets four. None
            // of these keys occurs in the text candidateFor builds, so the rules are there to be
            // searched and not to match.
            for (int i = 0; i < kRules; ++i)
                c.insert(db::AutoMapsTable(),
                         db::AutoMapsCompanion{.key = QStringLiteral("商户关键词%1").arg(i),
                                               .mapInfo =
                                                   std::optional<QString>(AutoMapInfo(ids[i % ids.size()]).encode())});
            const qint64 at = benchAt();
            for (int i = 0; i < kDrafts; ++i) {
                AutoBillDraft d;
                d.money = Money::minor(1000 + i);
                // One draft a minute, going back from an hour before benchAt: draft 0 lies at
                // 11:00, draft 999 at 18:21 the evening before. All stay far outside the 90
                // seconds around a candidate.
                d.date = at - 3600000 - qint64(i) * 60000;
                d.app = i % 2 ? QStringLiteral("微信") : QStringLiteral("短信");
                d.remark = QStringList{QStringLiteral("商户%1").arg(i)};
                d.rawText = QStringLiteral("【招商银行】您账户1234于05月31日在商户%1消费人民币%2元，余额1,000.00元。")
                                .arg(i)
                                .arg(d.money.decimal());
                // The index in hexadecimal, padded with zeros to 32 digits, so each draft has its
                // own value: draft 255 ends in ff.
                d.fingerprint = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
                d.captureId = QStringLiteral("cap-%1").arg(i);
                d.raw = Json::object({{"xcfp", "xc1|短信|0|" + std::to_string(1000 + i)},
                                      {"channel", "notification"},
                                      {"capturedAtMs", d.date},
                                      {"parseSource", "payment"}});
                // Drafts share the table with the learned rules and all carry this one key. The
                // baseline separates the two kinds by it, so rules must never use it.
                c.insert(db::AutoMapsTable(),
                         db::AutoMapsCompanion{.key = QStringLiteral("KEY_DRAFT"),
                                               .draft = std::optional<QString>(d.encode())});
            }
            RecentCaptureLog log;
            for (int i = 0; i < kLogEntries; ++i) {
                RecentCaptureEntry e;
                e.fingerprint = QStringLiteral("log%1").arg(i);
                e.crossChannelFingerprint = QStringLiteral("xc1|微信|0|%1").arg(500 + i);
                e.channel = QStringLiteral("notification");
                // The entries sit two hours before benchAt, a millisecond apart, and are added
                // oldest first.
                e.capturedAtMs = at - 7200000 + i;
                e.draftId = i + 1;
                e.sourceApp = QStringLiteral("微信");
                e.recordType = 0;
                // Amounts 500 to 559 overlap neither the drafts' 1000 to 1999 nor the candidates',
                // which start at 777701.
                e.moneyMinor = BigInt(500 + i);
                e.netMinor = BigInt(500 + i);
                e.merchant = QStringLiteral("商户%1").arg(i);
                log.add(e);
            }
            // The log is stored as one encoded preference value, so reading it costs a single row
            // however many entries it has.
            db::writePreference(c, db::prefs::autoBillRecentCaptures, log.encode());
            return 0;
        }));
        // Has to happen before the path is handed out: rows still in the write-ahead log would be
        // absent from a copy of the main file alone.
        bench::closeAndFoldWal(database, p);
        return p;
    }();
    return path;
}

// One screen capture of a payment no draft, record or entry repeats.
IngestCandidate candidateFor(int n)
{
    IngestCandidate c;
    // Amount, time and merchant all depend on n, because a candidate must also differ from those
    // of earlier passes, which are drafts by then. For n = 3 the amount is 777703, three
    // milliseconds past noon, at 测试商户3.
    c.amount = Money::minor(777700 + n);
    c.occurredAtMs = benchAt() + n;
    c.sourceApp = QStringLiteral("支付宝");
    c.merchant = QStringLiteral("测试商户%1").arg(n);
    c.rawText = QStringLiteral("账单详情 付款金额 %1 收款方：测试商户%2").arg(c.amount.decimal()).arg(n);
    c.categoryHint = QStringLiteral("餐饮");
    return c;
}

// Times one ingest as a complete command in a write unit, from building the candidate to decoding
// the outcome. Each pass leaves a new draft in the copy, so the pending list grows slightly during
// the run.
void ingestUnitOurs(benchmark::State& state)
{
    bench::LedgerCopy copy(captureFixture(), QStringLiteral("ours.sqlite"));
    auto database = bench::openWarm(copy.path);
    int n = 0;
    bench::timeBestOf(
        state,
        [&] {
            // The counter lives outside the timed body and is raised before use, so no number
            // returns in a later pass or iteration.
            const IngestCandidate candidate = candidateFor(++n);
            IngestCapture capture;
            // Confirming automatically is permitted, yet the pass is expected to end as a queued
            // draft, which the kind check below tests.
            capture.allowAutoConfirm = true;
            capture.capturedAtMs = candidate.occurredAtMs;
            capture.channel = QStringLiteral("accessibility");
            capture.commandId = QStringLiteral("acc-ev:bench-%1").arg(n);
            // Both the payload and the command id carry n, so no pass repeats an earlier command.
            const Json payload = Json::array({"auto-bill-ingest-v2", jsontext::toStd(candidate.rawText), n});
            const QString result = bench::block(database->write([candidate, capture, payload](db::Connection& c) {
                // The references captured here lead to the copies held by the enclosing closure,
                // which outlive the command since runCommandIn returns its result before that
                // closure ends.
                Command command{payload, [&](db::Connection& inner, qint64 nowMs) {
                                    return ingestCandidateIn(inner, nowMs, candidate, capture).outcome.encode();
                                }};
                return runCommandIn(c, benchAt(), capture.commandId, command);
            }));
            // Yields 1 only for a queued draft, the value timeBestOf is told to expect; any other
            // outcome gives 0.
            return size_t(AutoBillIngestOutcome::decode(result).kind == AutoBillIngestKind::draftQueued);
        },
        1);
}

// Runs in a write unit although it changes nothing, so that both sides pay for the same kind of
// unit and the difference is the ingest's own work.
void ingestUnitBaseline(benchmark::State& state)
{
    bench::LedgerCopy copy(captureFixture(), QStringLiteral("baseline.sqlite"));
    auto database = bench::openWarm(copy.path);
    const qint64 at = benchAt();
    bench::timeBestOf(
        state,
        [&] {
            // The same reads stepped bare in one write unit of the same
            // database object: every column's bytes touched, nothing mapped.
            const size_t n = bench::block(database->write([at](db::Connection& c) {
                size_t bytes = 0;
                const auto read = [&](const char* sql, const db::SqlArgs& args = {}) {
                    c.forEachRow(QString::fromLatin1(sql), args, [&](const db::RowCursor& row) {
                        for (int i = 0; i < row.columnCount(); ++i)
                            bytes += size_t(row.utf8(i).size()) + 1;
                    });
                };
                read("SELECT value FROM zm_preference WHERE key = ?1", {QStringLiteral("auto_bill_settings")});
                read("SELECT id, key, map_info FROM auto_map WHERE key <> 'KEY_DRAFT' ORDER BY id");
                read("SELECT * FROM account_book WHERE id = 1");
                read("SELECT * FROM record_category WHERE account_book_id = 1 AND type = 0 ORDER BY sort, id");
                read("SELECT * FROM asset ORDER BY sort, id");
                read("SELECT * FROM asset_book");
                read("SELECT * FROM bank_card");
                read("SELECT value FROM zm_preference WHERE key = ?1", {QStringLiteral("auto_bill_recent_captures")});
                read("SELECT id, draft FROM auto_map WHERE key = 'KEY_DRAFT' ORDER BY id");
                // BETWEEN includes both ends, so the window runs from 11:58:30 to 12:01:30. It
                // stays centred on benchAt, while the candidates drift from it by only n
                // milliseconds.
                read("SELECT * FROM record WHERE account_book_id IN (SELECT id FROM account_book) AND type = 0 "
                     "AND record_time BETWEEN ?1 AND ?2",
                     {at - 90000, at + 90000});
                return bytes;
            }));
            return size_t(n > 0);
        },
        1);
}

// The reminders a sync hands the host: 64 maps of the channel's shape.
embedding::EncodableValue reminderMaps()
{
    embedding::EncodableList list;
    // Even entries are daily with seven fields; odd ones are one-time and carry four more, 32 of
    // each. Entry 13 is a one-time reminder at 9:13 on day 14.
    for (int i = 0; i < 64; ++i) {
        embedding::EncodableMap m;
        m.emplace_back(embedding::EncodableValue("id"), embedding::EncodableValue(qint64(1000 + i)));
        m.emplace_back(embedding::EncodableValue("kind"), embedding::EncodableValue(i % 2 ? "once" : "daily"));
        m.emplace_back(embedding::EncodableValue("hour"), embedding::EncodableValue(8 + i % 12));
        m.emplace_back(embedding::EncodableValue("minute"), embedding::EncodableValue(i % 60));
        m.emplace_back(embedding::EncodableValue("title"),
                       embedding::EncodableValue(QStringLiteral("记账提醒 %1").arg(i)));
        m.emplace_back(embedding::EncodableValue("body"),
                       embedding::EncodableValue(QStringLiteral("别忘了记下今天的开销")));
        m.emplace_back(embedding::EncodableValue("route"), embedding::EncodableValue("/record/new"));
        if (i % 2) {
            m.emplace_back(embedding::EncodableValue("year"), embedding::EncodableValue(2026));
            m.emplace_back(embedding::EncodableValue("month"), embedding::EncodableValue(6));
            // The modulo keeps the day between 1 and 28, valid in every month.
            m.emplace_back(embedding::EncodableValue("day"), embedding::EncodableValue(1 + i % 28));
            m.emplace_back(embedding::EncodableValue("fireAtEpochMs"), embedding::EncodableValue(benchAt() + i));
        }
        list.push_back(embedding::EncodableValue(std::move(m)));
    }
    embedding::EncodableMap args;
    args.emplace_back(embedding::EncodableValue("reminders"), embedding::EncodableValue(std::move(list)));
    return embedding::EncodableValue(std::move(args));
}

// Host and app ends share one messenger in this process. A pass lasts from the call until its
// reply callback has run, with the argument value built beforehand and left out of the timing.
void channelCallOurs(benchmark::State& state)
{
    embedding::Messenger messenger;
    embedding::MethodChannel host(&messenger, embedding::remindersChannelName(), embedding::ChannelSide::host);
    size_t received = 0;
    host.setMethodCallHandler([&](const embedding::MethodCall& call, embedding::MethodReply reply) {
        // Takes the list out of the decoded arguments as a real handler would, adding 64 per call.
        received += call.arguments.value(QStringLiteral("reminders")).toList().size();
        reply(embedding::MethodResult::success());
    });
    const embedding::MethodChannel app(&messenger, embedding::remindersChannelName());
    const embedding::EncodableValue value = reminderMaps();
    bench::timeBestOf(
        state,
        [&] {
            bool done = false;
            app.invokeMethod(QStringLiteral("syncReminders"), value, [&](embedding::MethodResult) { done = true; });
            // The callback writes to a local variable, so the body must not return before it has
            // run. Polling without waiting for events means the loop cannot fall asleep when the
            // reply posts none.
            while (!done)
                QCoreApplication::processEvents();
            return size_t(received > 0);
        },
        1);
}

// One encode and one decode of the same arguments, without messenger, handler or reply. What the
// other side takes beyond this is the cost of the channel itself.
void channelCallBaseline(benchmark::State& state)
{
    const embedding::EncodableValue value = reminderMaps();
    bench::timeBestOf(
        state,
        [&] {
            const embedding::EncodableValue back = embedding::decodeValue(embedding::encodeValue(value));
            return size_t(back.value(QStringLiteral("reminders")).toList().size() == 64);
        },
        1);
}

} // namespace

// The fixed iteration count also bounds how many drafts the run adds, so the last pass still
// searches about as many as the first. Manual time makes the library report the time the body sets
// instead of its own clock.
BENCHMARK(ingestUnitOurs)->Name("ingestUnit/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ingestUnitBaseline)
    ->Name("ingestUnit/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// No fixed count here: a call stores nothing, so the library may repeat it as often as it needs
// for a steady figure.
BENCHMARK(channelCallOurs)->Name("channelCall/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(channelCallBaseline)->Name("channelCall/baseline")->UseManualTime()->Unit(benchmark::kMicrosecond);

ZM_BENCH_MAIN()
