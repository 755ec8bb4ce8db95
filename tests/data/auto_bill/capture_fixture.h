// A capture service on a real ledger file: the in-memory bridge, an AI
// client the test scripts, a change counter, the clock fixed at 2026-12-25
// 10:31:30 local; helpers to read drafts, records, the log and the journal.
#pragma once

#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_log.h"
#include "data/db/preferences.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/record_table.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {

// An AI client that answers what the test set, or fails with it.
class ScriptedAiClient : public auto_bill::AiBillParserClient {
public:
    // Stays in force from call to call, so a test that wants a different reading has to replace
    // it.
    QList<auto_bill::SmartBillParseResult> answer;
    // Wins over the answer for as long as it is set; a test must reset it before an answer can get
    // through.
    std::optional<Failure> failure;
    // Counts requests, including those that end in the scripted failure.
    int calls = 0;
    // The names the last request was given.
    QStringList categoryNames;
    QStringList assetNames;

    // The bill text, the configuration and the time are ignored, so the result depends on nothing
    // but what the test has set.
    QCoro::Task<QList<auto_bill::SmartBillParseResult>> parseText(QString, auto_bill::AiBillParserConfig, qint64,
                                                                  QStringList categories, QStringList assets) override
    {
        // The request is counted and its names are kept before the failure is raised, so a test
        // can check them after a refused call too.
        ++calls;
        categoryNames = categories;
        assetNames = assets;
        if (failure)
            throw *failure;
        co_return answer;
    }
    QCoro::Task<QString> transcribeImage(QByteArray, auto_bill::AiBillParserConfig, QString) override
    {
        // The co_return below is never reached, but it makes this function a coroutine: the
        // failure then travels inside the task and surfaces where the task is awaited, instead of
        // escaping from the call itself.
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("not scripted"));
        co_return QString();
    }
    QCoro::Task<QString> testConnection(auto_bill::AiBillParserConfig) override
    {
        throw Failure(FailureCode::unsupportedCapability, QStringLiteral("not scripted"));
        co_return QString();
    }
};

// The order of the members matters. The zone comes first because the clock value below is computed
// in local time; the directory precedes the database file placed in it; the database, bridge, AI
// client and counter precede the service that uses them. Destruction runs the other way, so the
// service goes before what it was given, and the directory goes last but for the zone.
class CaptureTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // A test may move this at any point: the database clock reads the member on each call and does
    // not keep the starting value.
    qint64 now = localMs(2026, 12, 25, 10, 31, 30);
    // Built in a lambda because the options need a clock that captures the fixture.
    std::shared_ptr<db::AppDatabase> database = [this] {
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("ledger.db")), options);
    }();
    // Shared with the service, so a test can fill the event queue and look at the shown prompts
    // while the service is running on the same object.
    std::shared_ptr<auto_bill::InMemoryAutoBillBridge> bridge = std::make_shared<auto_bill::InMemoryAutoBillBridge>();
    std::shared_ptr<ScriptedAiClient> ai = std::make_shared<ScriptedAiClient>();
    // Goes up by one for each run of the callback handed to the service, which lets a test tell a
    // replay that changed nothing from a second ingest.
    int changes = 0;
    auto_bill::AutoBillService service{database,
                                       std::make_shared<ledger::LedgerService>(database),
                                       bridge,
                                       ai,
                                       [this]() -> QCoro::Task<> {
                                           ++changes;
                                           co_return;
                                       },
                                       std::make_shared<platform::InMemoryCredentialStore>()};

    // Hands back what the callback returns, so a test can create accounts inside it and take their
    // ids out, for example as a pair of account and category.
    template <typename F>
    auto build(F fn)
    {
        return buildLedger(database, fn);
    }

    // Stores the text as given, so a test can also write a document that the settings type would
    // not produce itself.
    void writePreference(const db::PreferenceKey& key, const QString& value)
    {
        await(database->write([&](db::Connection& c) { db::writePreference(c, key, value); }));
    }
    std::optional<QString> readPreference(const db::PreferenceKey& key)
    {
        return await(database->read([&](db::Connection& c) { return db::readPreference(c, key); }));
    }
    void settings(const auto_bill::AutoBillSettingsChanges& changes)
    {
        // Starts from the default settings, not from the stored ones: a second call replaces the
        // first document and does not add to it.
        writePreference(db::prefs::autoBillSettings, auto_bill::AutoBillSettings().copyWith(changes).encode());
    }
    // A learned rule row.
    qint64 rule(const QString& keyword, const auto_bill::AutoMapInfo& info)
    {
        // Rules and drafts share this table and are told apart by key, so a keyword must not be
        // KEY_DRAFT, or drafts() would pick the row up.
        return await(database->write([&](db::Connection& c) {
            return c.insert(db::AutoMapsTable(),
                            db::AutoMapsCompanion{.key = keyword, .mapInfo = std::optional<QString>(info.encode())});
        }));
    }
    QList<auto_bill::AutoBillDraft> drafts()
    {
        // Ordered by row id, so tests can address the drafts by index in the order in which they
        // were stored.
        return await(database->read([](db::Connection& c) {
            QList<auto_bill::AutoBillDraft> out;
            for (const db::AutoMap& row :
                 c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE key = 'KEY_DRAFT' ORDER BY id")))
                out.append(auto_bill::AutoBillDraft::parse(row.draft, 0, row.id));
            return out;
        }));
    }
    std::vector<db::LedgerRecord> records()
    {
        // Sorted by the time of the bill, with the id settling ties, so the order need not be that
        // of the booking.
        return await(database->read([](db::Connection& c) {
            return c.selectRows(db::RecordsTable(), QStringLiteral("ORDER BY record_time, record_id"));
        }));
    }
    auto_bill::RecentCaptureLog log()
    {
        // Goes through the parser, which leaves out entries it cannot read; to see the stored text
        // itself, use readPreference.
        return auto_bill::RecentCaptureLog::parse(readPreference(db::prefs::autoBillRecentCaptures));
    }
    QStringList journalIds(const QString& prefix)
    {
        // The prefix becomes a LIKE pattern, so "acc-ev:" searches for "acc-ev:%"; a percent sign
        // or underscore inside the prefix would act as a wildcard.
        return await(database->read([prefix](db::Connection& c) {
            QStringList ids;
            for (const auto& row :
                 c.select(QStringLiteral("SELECT command_id FROM zm_write_command WHERE command_id LIKE ?1 "
                                         "ORDER BY committed_at, command_id"),
                          {prefix + QLatin1Char('%')}))
                ids.append(row.textValue(u"command_id").value_or(QString()));
            return ids;
        }));
    }
    BigInt balanceOf(qint64 accountId)
    {
        // The account must exist, since front() is taken without a check for an empty result. The
        // balance is in minor units: -1250 stands for 12.50 below zero.
        return await(database->read([accountId](db::Connection& c) {
            return c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {accountId}).front().balanceMinor;
        }));
    }
    // One candidate through the ingest's body in one unit, under a
    // journalled command of its own.
    auto_bill::IngestResult ingest(const auto_bill::IngestCandidate& candidate, auto_bill::IngestCapture capture)
    {
        // The capture is a copy, so filling in the id leaves the caller's object alone. The
        // counter gives t-1, t-2 and so on, which keeps two calls without an id from sharing a
        // command; a test that wants them to share one passes the id itself.
        if (capture.commandId.isEmpty())
            capture.commandId = QStringLiteral("t-%1").arg(++m_commands);
        const qint64 at = now;
        return await(database->write([candidate, capture, at](db::Connection& c) {
            return auto_bill::ingestCandidateIn(c, at, candidate, capture);
        }));
    }

private:
    int m_commands = 0;
};

// 10:30:01 on the capture day: the start of a 15-second slot plus 1 s.
inline const qint64 kCaptureAt = localMs(2026, 12, 25, 10, 30, 1);

// A bill as a payment notification gives it.
inline auto_bill::IngestCandidate bill(const QString& app, qint64 minor, qint64 atMs, const QString& merchant = {})
{
    // Fields not set here keep the defaults of the candidate type.
    auto_bill::IngestCandidate c;
    c.sourceApp = app;
    c.amount = Money::minor(minor);
    c.occurredAtMs = atMs;
    c.merchant = merchant;
    // The text carries the app, the amount and the merchant but not the time, so two bills that
    // differ only in their time have identical raw text.
    c.rawText = app + QStringLiteral(" 支付 ") + Money::minor(minor).decimal() + QLatin1Char(' ') + merchant;
    return c;
}

// Sets no command id, so the fixture's ingest() gives each such capture an id of its own.
inline auto_bill::IngestCapture captured(qint64 atMs, const QString& channel = QStringLiteral("notification"),
                                         std::optional<QString> captureId = std::nullopt, bool allowAutoConfirm = true)
{
    auto_bill::IngestCapture c;
    c.allowAutoConfirm = allowAutoConfirm;
    c.capturedAtMs = atMs;
    c.channel = channel;
    c.captureId = std::move(captureId);
    return c;
}

} // namespace zm::test
