// Voice bookkeeping, in one run.
//
// The transcript's evaluation on a book of 300 categories, 100 accounts, 30
// bank cards and 200 learned rules, without the AI reader and without
// booking ("午饭35 微信" becomes a draft for review): the whole evaluation
// over an app-wide container (evaluateTranscriptAndMaybeAutoBook) against
// the bare reads of its inputs (the settings, the one-snapshot read of
// rules, categories, accounts and cards, the custom pattern rules) and the
// two readers called alone (the payment-text reader, then the offline
// colloquial reader), on the same database object (targets: at most 1.5x,
// and under 100 ms).
//
// The inline overlay in the running application (1280 x 800, the
// generated ledger; run it under xvfb-run with QT_QPA_PLATFORM=xcb for the
// GL renderer; the window in the foreground, a host stand-in that records,
// the custom speech engine on a loopback peer): two seconds of the overlay
// listening over the sidebar's 记一笔, its pulse drawing every frame, against two seconds of the same
// window without it, drawn frame after frame as fast (the clear colour
// nudged before each). Each frame's cost runs from the start of its
// synchronisation to its swap; the figure is the median frame (target: at
// most 1.2x). A 1 ms timer probe records the longest the event loop kept
// events waiting while the overlay listened (counter longestLoopWaitMs,
// target: no wait above 20 ms).
#include "bench_app.h"
#include "bench_async.h"
#include "bench_support.h"

#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/bank_card_table.h"
#include "data/db/tables/record_category_table.h"
#include "platform/credential_store.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/payment_parser.h"
#include "domain/automation/entity_refs.h"
#include "features/quick_entry/voice_evaluation.h"
#include "features/quick_entry/voice_hold_session.h"
#include "features/quick_entry/voice_opener.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/shell_messages.h"

#include <QDir>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>
#include <vector>

// Under callgrind (--instr-atstart=no), each evaluation benchmark's timed
// passes are counted alone (from zeroed counters) and dumped under its name:
// the instruction counts of both sides, whatever the load.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZM_VOICE_COUNT_BEGIN()           \
    do {                                 \
        CALLGRIND_START_INSTRUMENTATION; \
        CALLGRIND_ZERO_STATS;            \
    } while (false)
#define ZM_VOICE_COUNT_END(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define ZM_VOICE_COUNT_BEGIN() static_cast<void>(0)
#define ZM_VOICE_COUNT_END(name) static_cast<void>(0)
#endif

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
    capture::AutoBillServicePtr service;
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
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        out.service = bench::block(out.scope->container()->read(capture::autoBillServiceProvider));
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
    ZM_VOICE_COUNT_BEGIN();
    bench::timeBestOf(
        state,
        [&] {
            quick_entry::VoiceEvaluationHooks hooks;
            hooks.nextSequence = [&sequence] { return sequence++; };
            const std::optional<quick_entry::VoicePromotedOutcome> o =
                bench::block(quick_entry::evaluateTranscriptAndMaybeAutoBook(false, nullptr, f.ids, hooks, kTranscript,
                                                                             f.scope->container()));
            return o && o->kind == quick_entry::VoicePromotedKind::parsedDraft ? size_t(1) : size_t(0);
        },
        1);
    ZM_VOICE_COUNT_END("evaluation-ours");
}

void BM_Evaluation_Baseline(benchmark::State& state)
{
    Fixture& f = fixture();
    ZM_VOICE_COUNT_BEGIN();
    bench::timeBestOf(
        state,
        [&] {
            const auto_bill::AutoBillSettings settings = bench::block(f.service->configuration().getSettings());
            const auto_bill::QuickEntryReads rows = bench::block(auto_bill::readQuickEntryInputs(f.database, 1));
            const QList<auto_bill::CustomRegexExtractRule> custom =
                bench::block(f.service->configuration().getCustomRegexRules());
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
    ZM_VOICE_COUNT_END("evaluation-baseline");
}

// ---- the overlay's frames ----

zm::bench::BenchApp* g_app = nullptr;

// A host that records at once and is never asked for its audio: the
// overlay only listens here.
class ListeningHost final : public recognition::SpeechBridge {
public:
    QCoro::Task<recognition::SpeechSttCapability> getCapability() override
    {
        co_return recognition::SpeechSttCapability{false, false, false,
                                                   QStringLiteral("当前平台支持配置自定义语音接口")};
    }
    QCoro::Task<recognition::WavCaptureCapability> getWavCaptureCapability() override
    {
        co_return recognition::WavCaptureCapability{true, true, QStringLiteral("麦克风录音就绪")};
    }
    QCoro::Task<bool> requestMicrophonePermission() override { co_return true; }
    QCoro::Task<bool> startListening(QString) override { co_return false; }
    QCoro::Task<> stopListening() override { co_return; }
    QCoro::Task<> cancelListening() override { co_return; }
    QCoro::Task<bool> startWavRecording() override { co_return true; }
    QCoro::Task<QByteArray> stopWavRecording() override { co_return QByteArray(); }
    QCoro::Task<> cancelWavRecording() override { co_return; }
    QCoro::Task<> dispose() override { co_return; }
};

// The cost of every frame swapped while it records: from the window's
// beforeSynchronizing to its frameSwapped, on whichever thread renders.
class FrameCosts {
public:
    explicit FrameCosts(QQuickWindow* window)
    {
        m_clock.start();
        m_sync = QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                const QMutexLocker lock(&m_mutex);
                m_started = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        m_swap = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const QMutexLocker lock(&m_mutex);
                if (m_started >= 0)
                    m_costs.push_back(m_clock.nsecsElapsed() - m_started);
                m_started = -1;
            },
            Qt::DirectConnection);
    }
    ~FrameCosts()
    {
        QObject::disconnect(m_sync);
        QObject::disconnect(m_swap);
    }
    // The frames recorded so far and their median cost (0 without frames).
    std::pair<size_t, qint64> median()
    {
        const QMutexLocker lock(&m_mutex);
        std::vector<qint64> sorted = m_costs;
        if (sorted.empty())
            return {0, 0};
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        return {sorted.size(), sorted[sorted.size() / 2]};
    }

private:
    QMutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_started = -1;
    std::vector<qint64> m_costs;
    QMetaObject::Connection m_sync;
    QMetaObject::Connection m_swap;
};

// The custom speech engine on 127.0.0.1: every complete request is
// answered with the transcription of a spoken bill.
class TranscriptionPeer {
public:
    TranscriptionPeer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answerWhenComplete(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    // The engine's base address; empty when the peer could not listen.
    QString baseUrl() const
    {
        return m_server.isListening() ? QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort()) : QString();
    }

private:
    // Answers once the head and the body its length names have arrived.
    static void answerWhenComplete(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const qsizetype at = request.toLower().indexOf("content-length:");
        const qint64 length =
            at < 0 ? 0 : request.mid(at + 15, request.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (request.size() < end + 4 + length)
            return;
        socket->setProperty("request", QByteArray());
        const QByteArray body = QByteArrayLiteral(R"({"text":"午饭35"})");
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer m_server;
};

constexpr int kWindowMs = 2000;
constexpr qint64 kMaxLoopWaitNs = 20'000'000;

// Runs the event loop for `ms`, sleeping between events.
void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_OverlayFrames_Ours(benchmark::State& state)
{
    quick_entry::VoiceEntryOpener* opener = quick_entry::VoiceEntryOpener::of(g_app->scope());
    QQuickItem* add = g_app->item(QStringLiteral("add-record"));
    if (!add) {
        state.SkipWithError("the sidebar's add button is missing");
        return;
    }
    qint64 longest = 0;
    size_t frames = 0;
    for (auto _ : state) {
        const QRectF anchor(add->mapToGlobal(QPointF(0, 0)), add->size());
        quick_entry::VoiceHoldSessionController* hold = opener->beginHold(anchor);
        if (!bench::spinUntil([opener] { return opener->overlay() && opener->overlay()->listening(); }, 10000)) {
            state.SkipWithError("the overlay did not start listening");
            return;
        }
        runLoopFor(300); // the overlay's first frames drawn
        FrameCosts costs(g_app->window());
        bench::LoopProbe probe;
        probe.start();
        runLoopFor(kWindowMs);
        longest = std::max(longest, probe.stop());
        const auto [count, median] = costs.median();
        frames = count;
        hold->cancelHold();
        bench::spinUntil([opener] { return !opener->active(); }, 10000);
        if (count == 0) {
            state.SkipWithError("the overlay drew no frame");
            return;
        }
        state.SetIterationTime(double(median) / 1e9);
    }
    state.counters["frames"] = double(frames);
    state.counters["longestLoopWaitMs"] = double(longest) / 1e6;
    if (longest > kMaxLoopWaitNs)
        std::fprintf(stderr, "the event loop waited %.1f ms while the overlay listened\n", double(longest) / 1e6);
}

void BM_OverlayFrames_Baseline(benchmark::State& state)
{
    QQuickWindow* window = g_app->window();
    size_t frames = 0;
    for (auto _ : state) {
        const QColor original = window->color();
        // Frame after frame: each swap asks for the next, with a change. A
        // call already queued when the run ends may still come.
        const auto nudged = std::make_shared<bool>(false);
        const auto running = std::make_shared<bool>(true);
        const QMetaObject::Connection next = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, original, nudged, running] {
                if (!*running)
                    return;
                *nudged = !*nudged;
                window->setColor(*nudged ? original.lighter(101) : original);
                window->requestUpdate();
            },
            Qt::QueuedConnection);
        window->setColor(original.lighter(101));
        window->requestUpdate();
        runLoopFor(300);
        FrameCosts costs(window);
        runLoopFor(kWindowMs);
        *running = false;
        QObject::disconnect(next);
        window->setColor(original);
        window->requestUpdate();
        const auto [count, median] = costs.median();
        frames = count;
        runLoopFor(100);
        if (count == 0) {
            state.SkipWithError("the window drew no frame");
            return;
        }
        state.SetIterationTime(double(median) / 1e9);
    }
    state.counters["frames"] = double(frames);
}

// The app-wide state the overlay needs: the stand-in host, the custom
// engine on the loopback peer (not called while the overlay only listens),
// the long press and the window in the foreground, where a capture starts.
std::optional<const char*> prepareOverlay()
{
    static TranscriptionPeer* peer = [] {
        auto* p = new TranscriptionPeer;
        bench::atClose([p] { delete p; });
        return p;
    }();
    if (peer->baseUrl().isEmpty())
        return "the speech engine's peer could not listen";
    try {
        fw::ProviderContainer& c = g_app->container();
        c.setState(capture::speechBridgeProvider, capture::SpeechBridgePtr(std::make_shared<ListeningHost>()));
        const capture::OcrServicePtr ocr = bench::block(c.read(capture::ocrServiceProvider));
        recognition::SpeechEngineConfig engine;
        engine.mode = recognition::SpeechEngineMode::customHttp;
        engine.endpointUrl = peer->baseUrl();
        engine.model = QStringLiteral("whisper-1");
        bench::block(ocr->saveSpeechConfig(QStringLiteral("bench-speech"), engine));
        const capture::AutoBillServicePtr service = bench::block(c.read(capture::autoBillServiceProvider));
        auto_bill::AutoBillSettingsChanges changes;
        changes.voiceLongPressQuickRecord = true;
        changes.voiceAutoConfirmWhenComplete = false;
        bench::block(service->configuration().saveSettings(QStringLiteral("bench-settings"),
                                                           auto_bill::AutoBillSettings().copyWith(changes)));
    } catch (const Failure&) {
        return "the voice settings could not be stored";
    }
    g_app->window()->requestActivate();
    if (!bench::spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000))
        return "the window did not become active";
    quick_entry::VoiceEntryOpener* opener = quick_entry::VoiceEntryOpener::of(g_app->scope());
    if (!bench::spinUntil([opener] { return opener->speechInputAvailable() && opener->longPressQuickRecord(); }))
        return "speech input did not become available";
    bench::settle(300);
    return std::nullopt;
}

} // namespace

BENCHMARK(BM_Evaluation_Ours)->Name("evaluation/ours")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluation_Baseline)
    ->Name("evaluation/baseline")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayFrames_Ours)
    ->Name("overlayFrame/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayFrames_Baseline)
    ->Name("overlayFrame/baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return zm::bench::runInApplication(argc, argv, g_app, prepareOverlay); }
