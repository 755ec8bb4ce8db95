#pragma once

// The read side of automatic bill capture for the capture screens: the
// learned rules, the pending drafts, the capture settings, the AI reader's
// endpoint (without its secrets: those are read by the service), the bills
// capture booked of late, and which draft a captured notification became.
// Streams run now and again after every committed write to a table they
// read (reader connection, one run at a time, in order) until their
// subscription is destroyed; a failing run reaches the error handler.
// Nothing here writes.

#include "core/money.h"
#include "data/db/database.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::auto_bill {

// One bill capture booked without review that is still in the ledger.
struct RecentAutoConfirmedBill {
    QString recordId;
    int recordType = 0;
    Money money = Money::zero(); // in the account's currency
    QString currencySymbol;
    QString remark; // trimmed
    qint64 recordTime = 0;
    QString sourceApp; // "" when unknown
    std::optional<QString> categoryName;
    std::optional<QString> assetName;
    std::optional<QString> toAssetName;
    bool operator==(const RecentAutoConfirmedBill&) const = default;
};

inline constexpr int kRecentAutoConfirmedLimit = 10;

class AutoBillQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;

    explicit AutoBillQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Every learned rule, newest first.
    QCoro::Task<QList<AutoMapRule>> listRules();
    std::unique_ptr<db::Subscription> watchRules(std::function<void(QList<AutoMapRule>)> onResult,
                                                 OnError onError = nullptr);
    // The pending drafts, newest first; a draft that does not read is left
    // out.
    std::unique_ptr<db::Subscription> watchDrafts(std::function<void(QList<AutoBillDraft>)> onResult,
                                                  OnError onError = nullptr);
    // The capture settings (defaults when absent or damaged).
    std::unique_ptr<db::Subscription> watchSettings(std::function<void(AutoBillSettings)> onResult,
                                                    OnError onError = nullptr);
    // The stored endpoint document as read (its key and headers are
    // references, so the configuration carries neither).
    std::unique_ptr<db::Subscription> watchAiParserConfig(std::function<void(AiBillParserConfig)> onResult,
                                                          OnError onError = nullptr);
    // The custom pattern rules of the "auto_bill_settings" row, read as
    // parseCustomRegexRulesFromSettingsJson reads its text (no row: no
    // text, so no rules).
    std::unique_ptr<db::Subscription> watchCustomRegexRules(std::function<void(QList<CustomRegexExtractRule>)> onResult,
                                                            OnError onError = nullptr);
    // recentCapturesSignature of the "auto_bill_recent_captures" row, after
    // every write to the preferences.
    std::unique_ptr<db::Subscription> watchRecentCapturesSignature(std::function<void(qint64)> onResult,
                                                                   OnError onError = nullptr);
    // A 64-bit FNV-1a hash of the text's UTF-16 units, never 0 for a text;
    // 0 for none.
    static qint64 recentCapturesSignature(const std::optional<QString>& text);
    // The newest ten booked bills of the recent capture log still in the
    // ledger, not undone.
    QCoro::Task<QList<RecentAutoConfirmedBill>> listRecentAutoConfirmedBills();
    std::unique_ptr<db::Subscription>
    watchRecentAutoConfirmedBills(std::function<void(QList<RecentAutoConfirmedBill>)> onResult,
                                  OnError onError = nullptr);
    // The pending draft the trimmed capture id became (its own or merged
    // capture ids, then the capture log); none for a blank id or none found.
    QCoro::Task<std::optional<qint64>> resolveDraftIdForCaptureId(QString captureId);

    // The reads behind them, for a caller holding a connection.
    static QList<AutoMapRule> readRulesIn(db::Connection& c);
    static QList<AutoBillDraft> readDraftsIn(db::Connection& c, qint64 nowMs);
    static QList<RecentAutoConfirmedBill> readRecentAutoConfirmedBillsIn(db::Connection& c);
    static std::optional<qint64> resolveDraftIdForCaptureIdIn(db::Connection& c, qint64 nowMs,
                                                              const QString& captureId);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::auto_bill
