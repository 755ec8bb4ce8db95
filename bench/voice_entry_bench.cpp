// The voice transcript's evaluation on a book of 300 categories, 100
// accounts, 30 bank cards and 200 learned rules, without the AI reader and
// without booking ("午饭35 微信" becomes a draft for review): the whole
// evaluation over the app-wide container (evaluateTranscriptAndMaybeAutoBook)
// against the bare reads of its inputs (the settings, the one-snapshot read
// of rules, categories, accounts and cards, the custom pattern rules) and
// the two readers called alone (the payment-text reader, then the offline
// colloquial reader), in one run on the same database object (targets: at
// most 1.5x, and under 100 ms).
#include "bench_async.h"
#include "bench_support.h"

#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/bank_card_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/sync/credential_store.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/payment_parser.h"
#include "domain/automation/entity_refs.h"
#include "features/automation/voice_evaluation.h"
#include "features/framework/app_scope.h"
#include "features/framework/automation_providers.h"
#include "features/framework/backup_sync.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/shell_messages.h"

#include <QDir>

namespace {

using namespace zm;

constexpr int kCategories = 300;
constexpr int kAccounts = 100;
constexpr int kCards = 30;
constexpr int kRules = 200;
const QString kTranscript = QStringLiteral("午饭35 微信");

struct Fixture {
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<fw::AppScope> scope;
    fw::AutoBillServicePtr service;
    std::shared_ptr<fw::CommandIds> ids = std::make_shared<fw::CommandIds>();
};

// A fresh file with the book's rows written through the table layer in one
// unit, and the app-wide container over it.
Fixture& fixture()
{
    static Fixture f = [] {
        Fixture out;
        const QString dir = bench::benchDirBase() + QStringLiteral("/voice-entry");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        out.database = db::openDatabaseFile(dir + QStringLiteral("/voice.sqlite"));
        bench::block(out.database->write([](db::Connection& c) {
            for (int i = 0; i < kCategories; ++i)
                c.insert(db::RecordCategoriesTable(),
                         db::RecordCategoriesCompanion{.name = i == 0 ? QStringLiteral("餐饮")
                                                                      : QStringLiteral("分类%1").arg(i),
                                                       .type = qint64(i % 2),
                                                       .accountBookId = 1});
            for (int i = 0; i < kAccounts; ++i)
                c.execute(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, init_money_minor) "
                                         "VALUES (?1, 0, 0, 0, 0)"),
                          {i == 0 ? QStringLiteral("微信") : QStringLiteral("账户%1").arg(i)});
            QList<qint64> accounts;
            for (const auto& row : c.select(QStringLiteral("SELECT id FROM asset ORDER BY id")))
                accounts.append(row.intValue(u"id").value_or(0));
            const qint64 meals = c.select(QStringLiteral("SELECT id FROM record_category WHERE name = '餐饮'"))
                                     .front()
                                     .intValue(u"id")
                                     .value_or(0);
            for (int i = 0; i < kCards; ++i)
                c.insert(db::BankCardsTable(),
                         db::BankCardsCompanion{.cardType = qint64(i % 2),
                                                .cardName = QStringLiteral("银行卡%1").arg(i),
                                                .cardNo = QStringLiteral("6222 0000 0000 %1").arg(1000 + i),
                                                .cardOwner = QStringLiteral("我"),
                                                .createDate = 0,
                                                .cardAssetId = accounts[i % accounts.size()]});
            for (int i = 0; i < kRules; ++i)
                c.insert(db::AutoMapsTable(),
                         db::AutoMapsCompanion{
                             .key = i == 0 ? QStringLiteral("午饭") : QStringLiteral("商户关键词%1").arg(i),
                             .mapInfo = std::optional<QString>(
                                 auto_bill::AutoMapInfo(accounts[i % accounts.size()], meals).encode())});
            return 0;
        }));
        out.scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/none.qml")));
        fw::ScreenInputs::injectDatabase(out.scope->container(), out.database);
        out.scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<sync::CredentialStore>(std::make_shared<sync::InMemoryCredentialStore>()));
        out.service = bench::block(out.scope->container()->read(fw::autoBillServiceProvider));
        bench::atClose([] {
            fixture().service.reset();
            fixture().scope.reset();
            bench::block(fixture().database->close());
        });
        return out;
    }();
    return f;
}

void BM_Evaluation_Ours(benchmark::State& state)
{
    Fixture& f = fixture();
    qint64 sequence = 0;
    bench::timeBestOf(
        state,
        [&] {
            automation::VoiceEvaluationHooks hooks;
            hooks.nextSequence = [&sequence] { return sequence++; };
            const std::optional<automation::VoicePromotedOutcome> o =
                bench::block(automation::evaluateTranscriptAndMaybeAutoBook(false, nullptr, f.ids, hooks, kTranscript,
                                                                            f.scope->container()));
            return o && o->kind == automation::VoicePromotedKind::parsedDraft ? size_t(1) : size_t(0);
        },
        1);
}

void BM_Evaluation_Baseline(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::timeBestOf(
        state,
        [&] {
            const auto_bill::AutoBillSettings settings = bench::block(f.service->getSettings());
            const auto_bill::QuickEntryReads rows = bench::block(auto_bill::readQuickEntryInputs(f.database, 1));
            const QList<auto_bill::CustomRegexExtractRule> custom = bench::block(f.service->getCustomRegexRules());
            const QStringList excluded = auto_bill::normalizeAutoBillExcludedKeywords(settings.excludedKeywords());
            QStringList categories;
            for (const catalog::CategoryRef& c : automation::filterVisibleCategories(rows.categories))
                categories.append(c.name);
            QStringList accounts;
            for (const automation::FundingAssetRef& a : rows.accounts.refs)
                accounts.append(a.name);
            const auto payment =
                auto_bill::parsePaymentText(kTranscript, custom, excluded, rows.nowMs, settings.captureStrictness());
            const auto spoken = auto_bill::parseNaturalLanguageBill(kTranscript, rows.nowMs, accounts, categories);
            return !payment && spoken ? size_t(1) : size_t(0);
        },
        1);
}

} // namespace

BENCHMARK(BM_Evaluation_Ours)->Name("evaluation/ours")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluation_Baseline)
    ->Name("evaluation/baseline")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

ZM_BENCH_MAIN()
