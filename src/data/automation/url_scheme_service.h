#pragma once

// UrlSchemeService runs the application's own links once the grammar
// (domain/automation/url_scheme.h) has parsed them: `addbill` writes a
// record at once, as one idempotent command under the caller's id (journal
// payload ["url-addbill-v1", the trimmed link], result "<book id>:<record
// id>", the record's own save under "url-rec:" + sha256 of the id inside
// the same transaction); `smartbill` hands its text to bill capture; every
// other link returns the route to open, with book, account, category and
// tag names resolved to ids (a navigation link that names an existing book
// makes it the current book; unknown names are dropped, never refused).
// It keeps only what addbill read of tables a link never writes (the
// current book, the first category of a book), for the next link while
// those tables stay as they were; the desktop-widget follower pushes the
// snapshot after the writes.
//
// A link waiting with the host is peeked, run and only then taken: a link
// that failed for a passing reason (a busy database) stays with the host
// for the next pass; one that can never succeed (a validation failure) is
// taken and its failure passed on.

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/db/database.h"
#include "data/db/tables/account_book_table.h"
#include "data/ledger/ledger_service.h"
#include "domain/automation/url_scheme.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::automation {

// What a link did: the route to open, the record written (or booked by
// capture), the book the link named or wrote into, the draft capture made.
struct UrlSchemeExecutionResult {
    std::optional<QString> route;
    std::optional<QString> recordId;
    std::optional<qint64> bookId;
    std::optional<qint64> draftId;
    bool operator==(const UrlSchemeExecutionResult&) const = default;
};

// What addbill read of tables a link never writes, kept for the next link
// on the same connection: the current book (from zm_preference and
// account_book) and the first category of a book and direction (from
// record_category). Each is used again only while the stamps of the tables
// it came from are unchanged (db::TableStamp), so a write of any kind, a
// rollback or another connection's commit makes it read again.
class AddBillReadCache;

class UrlSchemeService {
public:
    UrlSchemeService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ledger::LedgerService> ledger,
                     std::shared_ptr<auto_bill::AutoBillBridge> bridge,
                     std::shared_ptr<auto_bill::AutoBillService> autoBill);

    // Runs the link under `commandId` (1 to 128 characters, checked before
    // the link is read: validation "提交标识无效"). Fails with the grammar's
    // refusals, conflict "同一提交标识的内容发生变化", validation
    // "找不到账本：…", "当前尚无可用账本", "在账本“…”中找不到分类：…",
    // "账本“…”下暂无可用分类", "找不到可用账户：…" (转出账户, 转入账户),
    // "转账 addbill 必须提供有效的转出账户与转入账户", "转出和转入账户不能相同",
    // the currency booking's and the record save's refusals, the capture
    // ingest's, and storage Failures; a failed addbill leaves nothing.
    QCoro::Task<UrlSchemeExecutionResult> executeUri(QString link, QString commandId);

    // Runs the link waiting with the host, under "deeplink:" + 32 hex digits
    // of sha256(clock ms + ":" + link); none when no link waits. The link is
    // taken from the host after success or a validation failure (which then
    // passes on); any other failure passes on and leaves it waiting. When a
    // newer link was taken instead, that one runs the same way.
    QCoro::Task<std::optional<UrlSchemeExecutionResult>> consumeAndExecutePendingDeepLink();

    // The addbill write and the navigation step on a connection the caller
    // holds (the write inside its transaction).
    // The addbill write returns "<book id>:<record id>"; with `cache` it
    // takes the current book and the first category from there.
    static QString addBillIn(db::Connection& c, qint64 nowMs, const QString& commandId, const UrlAddBillParams& params,
                             AddBillReadCache* cache = nullptr);
    static UrlSchemeExecutionResult navigationIn(db::Connection& c, const ParsedUrlSchemeCommand& command);

    // The book a reference names: an id, else a name ignoring case; none
    // for a blank reference or no match.
    static std::optional<db::AccountBook> tryFindBookIn(db::Connection& c, const QString& reference);
    // The named book (validation "找不到账本：…"), else the current book, the
    // lowest id, or validation "当前尚无可用账本".
    static db::AccountBook resolveBookOrThrowIn(db::Connection& c, const std::optional<QString>& reference);
    // The ids of the plain tags the names match (id, visible name, any
    // name; ignoring case), each once, in order; unknown names skipped.
    static QStringList resolveTagsIn(db::Connection& c, const QStringList& names);
    // The editor's route with account, category and tag names made ids.
    static QString resolveNewBillRouteRefsIn(db::Connection& c, const QString& route,
                                             std::optional<db::AccountBook> book);

private:
    QCoro::Task<UrlSchemeExecutionResult> runPendingLink(QString link);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<ledger::LedgerService> m_ledger;
    std::shared_ptr<auto_bill::AutoBillBridge> m_bridge;
    std::shared_ptr<auto_bill::AutoBillService> m_autoBill;
    std::shared_ptr<AddBillReadCache> m_addBillCache;
};

} // namespace zm::automation
