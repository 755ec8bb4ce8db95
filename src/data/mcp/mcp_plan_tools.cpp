/*
 * Answers one read tool that pages through reimbursements, debts, installments, periodic rules,
 * savings plans, notes and wishes, and runs the tools that create, update and trash notes and
 * create wishes. The read loads the privacy settings and accounts first, drops rows tied to hidden
 * accounts, then cuts one page per list and masks amounts row by row. One limit and offset pair
 * applies to every list, and one flag gathers whether any returned amount was masked. The writes
 * check their arguments before handing a command to runCommandIn under the caller's inner command
 * id. The table at the end binds each handler to its catalogue row and to the callbacks used on
 * stored answers.
 */
#include "data/mcp/mcp_plan_tools.h"

#include "core/failure.h"
#include "data/command/command.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/note_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/wish_table.h"
#include "data/ledger/ledger_records.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_tool.h"
#include "data/notebook/note_service.h"
#include "data/notebook/wish_service.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_types.h"
#include "domain/mcp/mcp_arguments.h"
#include "domain/reimburse/reimburse_overview.h"
#include "domain/savings/savings_plan.h"

#include <algorithm>

namespace zm::mcp {

namespace {

// Counted in UTF-16 code units, as QString::size() does, so a character outside the basic plane
// uses two of the 500.
constexpr qsizetype kNoteCutUnits = 500;
// A loan account with this sub type is reported as borrowed; any other sub type is reported as
// lent.
constexpr qint64 kBorrowedSubType = 100;

// Falls back to CNY both when the account is not in the map and when its stored currency does not
// normalize, so one bad account code does not make putMcpAmount throw and lose the whole answer.
QString planCurrencyOf(const McpAssetMap& assets, qint64 id)
{
    const auto it = assets.constFind(id);
    if (it == assets.constEnd())
        return QStringLiteral("CNY");
    return ledger::normalizeCurrency(it->currency).value_or(QStringLiteral("CNY"));
}

// An id that is not in the map counts as not hidden. Rows that point at no known account therefore
// stay in the lists.
bool isHiddenAccount(const McpAssetMap& assets, qint64 id)
{
    const auto it = assets.constFind(id);
    return it != assets.constEnd() && it->status == ledger::kAccountHidden;
}

// Scans the pairs in order and takes the first match. The caller chooses the text for an unknown
// code, so a new code in the database still gives a readable row.
QString labelOf(qint64 value, std::initializer_list<std::pair<qint64, const char*>> names, const QString& otherwise)
{
    for (const auto& [code, name] : names) {
        if (code == value)
            return QString::fromUtf8(name);
    }
    return otherwise;
}

// One list's page: what it skips and returns, and whether more follow.
struct Page {
    // This default applies when the caller sends no limit; mcpListPlansAndNotes caps a given one
    // at 100.
    qint64 limit = 50;
    // Must not be negative, because of() turns it into a vector index. mcpListPlansAndNotes
    // refuses negative values before any paging.
    qint64 offset = 0;

    template <typename T>
    std::vector<T> of(const std::vector<T>& all) const
    {
        std::vector<T> out;
        // An offset past the end gives an empty page, not an error. With 120 rows, limit 50 and
        // offset 100, the loop copies rows 100 to 119 and stops at the end of the vector.
        for (qint64 i = offset; i < qint64(all.size()) && qint64(out.size()) < limit; ++i)
            out.push_back(all[size_t(i)]);
        return out;
    }
    // Uses the number of rows really returned, not the limit. For 120 rows at offset 100, 100 + 20
    // < 120 is false, so nothing follows; at offset 50 with 50 rows, 100 < 120 is true.
    bool hasMore(qint64 total, size_t returned) const { return offset + qint64(returned) < total; }
};

// Adds "<name>_total_count", "<name>_has_more" and "<name>" for a list.
void putList(Json& out, const std::string& name, qint64 total, const Page& page, Json rows)
{
    out[name + "_total_count"] = total;
    // Has to come before the next statement, which moves the rows away; their size would no longer
    // be dependable after that.
    out[name + "_has_more"] = page.hasMore(total, rows.size());
    out[name] = std::move(rows);
}

// ---- pending reimbursements ------------------------------------------------------------------------

Json pendingReimbursements(db::Connection& c, std::optional<qint64> bookId, const McpAssetMap& assets,
                           const QSet<QString>& hiddenLinked, const QSet<QString>& maskedLinked,
                           const McpPrivacySettings& privacy, const Page& page)
{
    // Without a book id the records of all books are read. One query fetches bills and receipts
    // together because the overview needs both to work out what is still pending.
    const std::vector<db::LedgerRecord> records = bookId
        ? c.selectRows(db::RecordsTable(), QStringLiteral("WHERE type IN (3, 15) AND account_book_id = ?1"), {*bookId})
        : c.selectRows(db::RecordsTable(), QStringLiteral("WHERE type IN (3, 15)"));
    std::vector<reimburse::ReimburseBillInput> bills;
    reimburse::ReimburseReceiptInputs receipts;
    for (const db::LedgerRecord& r : records) {
        // Tested before the type split, so a record linked to something hidden is left out whether
        // it is a bill or a receipt.
        if (hiddenLinked.contains(r.recordId))
            continue;
        // Receipts are not listed themselves. They go into a lookup by record id for the overview
        // computation, and one booked on a hidden account does not reach it.
        if (ledger::recordTypeOf(r.type) == ledger::RecordType::reimbursementReceipt) {
            if (!isHiddenAccount(assets, r.assetId))
                receipts.insert(r.recordId, {r.recordId, r.moneyMinor, r.relInfo, r.extraInfo});
            continue;
        }
        // A bill carries two account ids, and this call picks the one that counts as paying. The
        // hidden check and the bill's currency both rest on that choice, so they must keep using
        // the same id.
        const qint64 paying = ledger::effectiveReimburseAssetId(r.fromAssetId, r.assetId);
        if (isHiddenAccount(assets, paying))
            continue;
        reimburse::ReimburseBillInput bill;
        bill.recordId = r.recordId;
        bill.accountBookId = r.accountBookId;
        bill.type = int(r.type);
        bill.moneyMinor = r.moneyMinor;
        bill.recordTime = r.recordTime;
        bill.createDate = r.createDate;
        bill.recordCatId = r.recordCatId;
        bill.assetId = r.assetId;
        bill.fromAssetId = r.fromAssetId;
        bill.remark = r.remark;
        bill.relInfo = r.relInfo;
        bill.extraInfo = r.extraInfo;
        // When the paying account is unknown, the bill keeps the default currency of its input
        // struct.
        if (const auto it = assets.constFind(paying); it != assets.constEnd())
            bill.assetCurrency = it->currency;
        bills.push_back(std::move(bill));
    }
    // Computed over all collected bills before any paging, so the pending count and the total
    // describe the whole list while the items below are one page of it.
    const reimburse::ReimburseOverview overview =
        reimburse::computeReimburseOverview(bills, receipts, ledger::loadRates(c));
    // Three independent reasons mask a bill: the global switch, its own account, or a link to a
    // masked record. Items and total share this test so that they cannot disagree.
    const auto masked = [&](const reimburse::ReimburseBillItem& item) {
        return privacy.hideAssetMoney || privacy.isAssetAmountHidden(item.assetId())
            || maskedLinked.contains(item.recordId());
    };
    // One masked item masks the total, even when that item falls on another page. Otherwise the
    // difference would give it away: a total of 300 next to visible items of 100 and 150 reveals a
    // masked 50.
    bool totalMasked = privacy.hideAssetMoney || privacy.displayPrefs.hideOverviewHeader();
    for (const reimburse::ReimburseBillItem& item : overview.pendingItems)
        totalMasked = totalMasked || masked(item);
    Json items = Json::array();
    for (const reimburse::ReimburseBillItem& item : page.of(overview.pendingItems)) {
        const bool hidden = masked(item);
        Json row = Json::object();
        row["record_id"] = jsontext::toStd(item.recordId());
        row["book_id"] = item.accountBookId();
        row["currency"] = jsontext::toStd(item.currencyCode());
        // The three amounts of a bill share one mask decision, since any two of them could be
        // enough to work out the third.
        putMcpAmount(row, "origin_minor", "origin_decimal", item.advanceMinor(), item.currencyCode(), hidden);
        putMcpAmount(row, "reimbursed_minor", "reimbursed_decimal", item.reimbursedMinor(), item.currencyCode(),
                     hidden);
        putMcpAmount(row, "remaining_minor", "remaining_decimal", item.pendingMinor(), item.currencyCode(), hidden);
        if (hidden)
            row["money_hidden"] = true;
        row["remark"] = jsontext::toStd(item.remark());
        row["record_time"] = jsontext::toStd(mcpFormatEpochMs(item.recordTime()));
        items.push_back(std::move(row));
    }
    Json out = Json::object();
    const qint64 total = qint64(overview.pendingItems.size());
    out["pending_count"] = total;
    out["has_more"] = page.hasMore(total, items.size());
    putMcpAmount(out, "pending_total_minor", "pending_total_decimal", overview.pendingTotalMinor, QStringLiteral("CNY"),
                 totalMasked);
    // The member is present only when the total is masked. mcpListPlansAndNotes tests for its
    // presence, not its value, so writing false here would mark the whole answer as masked.
    if (totalMasked)
        out["money_hidden"] = true;
    out["items"] = std::move(items);
    return out;
}

// ---- the plan lists ------------------------------------------------------------------------------

Json debtRows(const std::vector<db::Asset>& debts, const McpPrivacySettings& privacy, bool& anyMasked)
{
    // Receives rows that are already filtered and paged. The flag anyMasked is shared with the
    // other plan lists, so it may only be raised here, never reset.
    Json rows = Json::array();
    for (const db::Asset& asset : debts) {
        const bool masked = privacy.isAssetAmountHidden(asset.id);
        anyMasked = anyMasked || masked;
        const QString currency = ledger::normalizeCurrency(asset.currency).value_or(QStringLiteral("CNY"));
        Json row = Json::object();
        row["id"] = asset.id;
        row["name"] = jsontext::toStd(asset.name);
        // The direction comes from the sub type alone; the sign of the balance plays no part.
        row["direction"] = asset.subType == kBorrowedSubType ? "借入" : "借出";
        row["status"] = asset.status == ledger::kAccountSettled ? "settled" : "active";
        row["currency"] = jsontext::toStd(currency);
        putMcpAmount(row, "balance_minor", "balance_decimal", asset.balanceMinor, currency, masked);
        if (masked)
            row["money_hidden"] = true;
        row["remark"] = jsontext::toStd(asset.remark.value_or(QString()));
        rows.push_back(std::move(row));
    }
    return rows;
}

Json installmentRows(const std::vector<db::Installment>& plans, const McpAssetMap& assets,
                     const McpPrivacySettings& privacy, bool& anyMasked)
{
    Json rows = Json::array();
    for (const db::Installment& plan : plans) {
        // An installment belongs to one account, which decides both the mask and the currency of
        // its principal and charge.
        const bool masked = privacy.isAssetAmountHidden(plan.assetId);
        anyMasked = anyMasked || masked;
        const QString currency = planCurrencyOf(assets, plan.assetId);
        Json row = Json::object();
        row["id"] = plan.id;
        row["name"] = jsontext::toStd(plan.name);
        row["book_id"] = plan.bookId;
        row["asset_id"] = plan.assetId;
        row["currency"] = jsontext::toStd(currency);
        putMcpAmount(row, "principal_minor", "principal_decimal", plan.principalMinor, currency, masked);
        putMcpAmount(row, "charge_minor", "charge_decimal", plan.chargeMinor, currency, masked);
        if (masked)
            row["money_hidden"] = true;
        row["periods"] = plan.periods;
        row["next_period"] = plan.nextPeriod;
        row["next_period_date"] = jsontext::toStd(mcpFormatEpochMs(plan.nextPeriodDate));
        rows.push_back(std::move(row));
    }
    return rows;
}

Json periodicRows(const std::vector<db::RecordPeriod>& rules, const McpAssetMap& assets,
                  const McpPrivacySettings& privacy, bool& anyMasked)
{
    Json rows = Json::array();
    for (const db::RecordPeriod& rule : rules) {
        // A rule can touch two accounts, such as the two ends of a transfer, and masking either
        // one hides the amount. The currency below is taken from the first account only.
        const bool masked = privacy.isAssetAmountHidden(rule.assetId) || privacy.isAssetAmountHidden(rule.assetId2);
        anyMasked = anyMasked || masked;
        const QString currency = planCurrencyOf(assets, rule.assetId);
        Json row = Json::object();
        row["id"] = rule.id;
        row["book_id"] = rule.bookId;
        row["record_type"] = rule.recordType;
        // The label is looked up only for a known type; an unknown one gets the generic word,
        // while record_type still carries the raw number.
        row["record_type_name"] = jsontext::toStd(ledger::isKnownRecordType(ledger::recordTypeOf(rule.recordType))
                                                      ? ledger::recordTypeLabel(ledger::RecordType(rule.recordType))
                                                      : QStringLiteral("账单"));
        row["currency"] = jsontext::toStd(currency);
        putMcpAmount(row, "money_minor", "money_decimal", rule.moneyMinor, currency, masked);
        if (masked)
            row["money_hidden"] = true;
        // An unknown code is shown as its number, so a period type of 7 would read "7". The state
        // below works the same way.
        row["period_type"] = jsontext::toStd(labelOf(
            rule.periodType, {{0, "每日"}, {1, "每周"}, {2, "每月"}, {3, "每年"}}, QString::number(rule.periodType)));
        row["state"] = jsontext::toStd(
            labelOf(rule.state, {{0, "进行中"}, {1, "已结束"}, {2, "已停用"}}, QString::number(rule.state)));
        row["remark"] = jsontext::toStd(rule.remark);
        rows.push_back(std::move(row));
    }
    return rows;
}

Json savingsRows(db::Connection& c, const std::vector<db::MoneySavePlan>& plans, const McpAssetMap& assets,
                 const McpPrivacySettings& privacy, bool& anyMasked)
{
    // A hidden account counts as masked here. The caller already drops plans whose own two
    // accounts are hidden, so this part matters for the accounts found in a plan's deposit
    // records.
    const auto hiddenOrMasked = [&](qint64 id) {
        return privacy.isAssetAmountHidden(id) || isHiddenAccount(assets, id);
    };
    Json rows = Json::array();
    for (const db::MoneySavePlan& plan : plans) {
        bool masked = privacy.hideAssetMoney || hiddenOrMasked(plan.fromAssetId) || hiddenOrMasked(plan.toAssetId);
        // The plan's records may have used other accounts than the plan itself names, and the
        // saved amount would expose them. The query runs once per plan on the page and is skipped
        // when the plan is already masked.
        if (!masked) {
            c.forEachRow(
                QStringLiteral("SELECT from_asset_id, to_asset_id FROM money_save_plan_record WHERE plan_id = ?1"),
                {plan.id}, [&](const db::RowCursor& row) {
                    // Keeps the earlier result, so a later row with visible accounts cannot lift a
                    // mask set by a former one.
                    masked = masked || hiddenOrMasked(row.integer(0)) || hiddenOrMasked(row.integer(1));
                });
        }
        anyMasked = anyMasked || masked;
        std::optional<QString> base;
        // The target account is asked first, then the source. If the target is missing or its
        // currency does not normalize, base stays empty and the source gets its turn; if both
        // fail, CNY is used.
        for (const qint64 id : {plan.toAssetId, plan.fromAssetId}) {
            if (const auto it = assets.constFind(id); !base && it != assets.constEnd())
                base = ledger::normalizeCurrency(it->currency);
        }
        // The account currency is only the base handed to the parser; the currency shown is the
        // one the parsed extra info reports.
        const QString currency =
            savings::SavingsPlanExtra::parse(plan.extraInfo, base.value_or(QStringLiteral("CNY"))).currency();
        Json row = Json::object();
        row["id"] = plan.id;
        row["name"] = jsontext::toStd(plan.name);
        // Unlike the periodic rules, unknown plan and cycle codes get a generic phrase instead of
        // the number. A cycle type of 4, which is not in the list, shows the unknown-cycle text.
        row["plan_type"] = jsontext::toStd(
            labelOf(plan.planType, {{1, "递增计划"}, {2, "定额计划"}, {3, "自由计划"}}, QStringLiteral("存钱计划")));
        row["cycle_type"] =
            jsontext::toStd(labelOf(plan.cycleType, {{1, "每日"}, {2, "每周"}, {3, "每月"}, {5, "每年"}, {-1, "自由"}},
                                    QStringLiteral("未知周期")));
        row["status"] = plan.status == 1 ? "archived" : "active";
        row["currency"] = jsontext::toStd(currency);
        putMcpAmount(row, "plan_money_minor", "plan_money_decimal", plan.planMoneyMinor, currency, masked);
        putMcpAmount(row, "saved_money_minor", "saved_money_decimal", plan.savedMoneyMinor, currency, masked);
        if (masked)
            row["money_hidden"] = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- notes and wishes ------------------------------------------------------------------------------

qint64 countOf(db::Connection& c, const QString& sql)
{
    // Stays 0 if the query yields no row.
    qint64 n = 0;
    c.forEachRow(sql, {}, [&n](const db::RowCursor& row) { n = row.integer(0); });
    return n;
}

Json noteRows(db::Connection& c, qint64 total, const Page& page, bool fullContent)
{
    Json rows = Json::array();
    // A page past the end is answered without a query; putList still reports the true total next
    // to the empty list.
    if (total == 0 || page.offset >= total)
        return rows;
    // The filter must match the COUNT query in mcpListPlansAndNotes, or the total and the has_more
    // flag would disagree with the rows. Ending the order with the id keeps notes with equal times
    // in a fixed order from page to page.
    for (const db::Note& note :
         c.selectRows(db::NotesTable(),
                      QStringLiteral("WHERE trash_time <= 0 ORDER BY update_time DESC, create_time DESC, id DESC "
                                     "LIMIT ?1 OFFSET ?2"),
                      {page.limit, page.offset})) {
        const bool cut = !fullContent && note.content.size() > kNoteCutUnits;
        Json row = Json::object();
        row["id"] = note.id;
        row["title"] = note.title ? Json(jsontext::toStd(*note.title)) : Json(nullptr);
        row["content"] = jsontext::toStd(cut ? cutMcpNoteContent(note.content) : note.content);
        // The length of the stored text, not of the shortened one, so a caller can tell how much
        // is left out. A note of 1200 units reports 1200 although about 500 are shown.
        row["content_length"] = note.content.size();
        if (cut)
            row["content_truncated"] = true;
        row["update_time_ms"] = note.updateTime;
        row["update_time"] = jsontext::toStd(mcpFormatEpochMs(note.updateTime));
        rows.push_back(std::move(row));
    }
    return rows;
}

Json wishRows(db::Connection& c, qint64 total, const Page& page, bool masked)
{
    Json rows = Json::array();
    // Paged in SQL like the notes, so the same shortcut applies to an offset past the end.
    if (total == 0 || page.offset >= total)
        return rows;
    for (const db::Wish& wish :
         c.selectRows(db::WishesTable(),
                      QStringLiteral("ORDER BY is_realized ASC, sort ASC, create_date DESC LIMIT ?1 OFFSET ?2"),
                      {page.limit, page.offset})) {
        Json row = Json::object();
        row["id"] = jsontext::toStd(wish.id);
        row["content"] = jsontext::toStd(wish.content);
        // A wish has no account, so its value is in CNY and the caller passes just the global
        // money switch as the mask.
        putMcpAmount(row, "value_minor", "value_decimal", wish.valueMinor, QStringLiteral("CNY"), masked);
        if (masked)
            row["money_hidden"] = true;
        row["is_realized"] = wish.isRealized;
        // Zero stands for no target date, which is what mcpCreateWishInTx stores when none is
        // given; it becomes null instead of a date in 1970.
        row["target_date_ms"] = wish.targetDate < 1 ? Json(nullptr) : Json(wish.targetDate);
        rows.push_back(std::move(row));
    }
    return rows;
}

struct NoteText {
    QString content;
    std::optional<QString> title;
};

// An empty title is turned into no title, so the note commands and the answers have one form for
// an untitled note.
std::optional<QString> noteTitleOf(const Json& value)
{
    std::optional<QString> title = mcpOptTextStr(value, QStringLiteral("title"), false, 100);
    if (title && title->isEmpty())
        title.reset();
    return title;
}

// Gives nothing both for an unknown id and for a note in the trash, so callers report the two
// cases with one message.
std::optional<db::Note> activeNote(db::Connection& c, qint64 id)
{
    const std::vector<db::Note> rows = c.selectRows(db::NotesTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty() || rows.front().trashTime > 0)
        return std::nullopt;
    return rows.front();
}

} // namespace

QString cutMcpNoteContent(const QString& content)
{
    if (content.size() <= kNoteCutUnits)
        return content;
    // If the last unit kept were the first half of a surrogate pair, the cut would leave a broken
    // character. With an emoji at positions 499 and 500 the cut moves back to 499 units; otherwise
    // it keeps 500. The ellipsis is added on top, so a shortened text can reach 501 units.
    const qsizetype cut = content.at(kNoteCutUnits - 1).isHighSurrogate() ? kNoteCutUnits - 1 : kNoteCutUnits;
    return content.left(cut) + QStringLiteral("…");
}

Json mcpListPlansAndNotes(db::Connection& c, const Json& arguments)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const bool allBooks =
        mcpOptBool(mcpArgumentOf(arguments, "all_books"), QStringLiteral("all_books")).value_or(false);
    // Resolved even when all books are asked for, so an unknown book reference or a missing book
    // still fails the call.
    const McpBookChoice book = chooseMcpBook(c, arguments);
    Page page;
    if (const std::optional<qint64> limit = mcpOptInt(mcpArgumentOf(arguments, "limit"), QStringLiteral("limit"))) {
        if (*limit <= 0)
            throwValidation(QStringLiteral("分页条数 limit 必须大于 0"));
        // A limit above the cap is lowered without an error: 250 becomes 100, and the answer's
        // "limit" member shows the value used. Zero and negative values are refused above.
        page.limit = std::min<qint64>(*limit, 100);
    }
    page.offset = mcpOptInt(mcpArgumentOf(arguments, "offset"), QStringLiteral("offset")).value_or(0);
    if (page.offset < 0)
        throwValidation(QStringLiteral("分页偏移量 offset 不能为负数"));
    const bool fullNotes =
        mcpOptBool(mcpArgumentOf(arguments, "include_full_note_content"), QStringLiteral("include_full_note_content"))
            .value_or(false);
    // An empty value means no book filter, and every query and visibility check below reads it
    // that way.
    const std::optional<qint64> bookId = allBooks ? std::nullopt : std::optional<qint64>(book.selected.id);

    // Loaded without a status filter on purpose of the checks below: isHiddenAccount can recognize
    // a hidden account only if it is in the map.
    const std::vector<db::Asset> accounts =
        c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const McpAssetMap assets = mcpAssetMap(accounts);
    const QSet<QString> hiddenLinked = mcpHiddenLinkedRecordIds(c);
    const QSet<QString> maskedLinked = mcpMaskedLinkedRecordIds(c, privacy);

    // An account may be linked to several books. One without any link yields an empty set below,
    // and isDebtVisibleInBook decides what that means.
    QHash<qint64, QSet<qint64>> linkedBooks;
    for (const db::AssetBook& link : c.selectRows(db::AssetBooksTable()))
        linkedBooks[link.assetId].insert(link.bookId);
    // This list and the three after it are filtered completely before paging. Totals and offsets
    // therefore count visible rows only, and a hidden account leaves no gap in a page.
    std::vector<db::Asset> debts;
    for (const db::Asset& asset : accounts) {
        if (asset.type == ledger::kLoanAccountType && asset.status != ledger::kAccountHidden
            && debt::isDebtVisibleInBook(linkedBooks.value(asset.id), bookId))
            debts.push_back(asset);
    }
    std::vector<db::Installment> installments;
    for (db::Installment& plan : bookId
             ? c.selectRows(db::InstallmentsTable(), QStringLiteral("WHERE book_id = ?1"), {*bookId})
             : c.selectRows(db::InstallmentsTable())) {
        // The rows are moved out of the query's temporary result, which the loop keeps alive until
        // it ends.
        if (!isHiddenAccount(assets, plan.assetId))
            installments.push_back(std::move(plan));
    }
    std::vector<db::RecordPeriod> rules;
    for (db::RecordPeriod& rule : bookId
             ? c.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE book_id = ?1"), {*bookId})
             : c.selectRows(db::RecordPeriodsTable())) {
        // Either account being hidden removes the rule, whereas a merely masked account keeps it
        // with its amounts covered.
        if (!isHiddenAccount(assets, rule.assetId) && !isHiddenAccount(assets, rule.assetId2))
            rules.push_back(std::move(rule));
    }
    std::vector<db::MoneySavePlan> plans;
    // Savings plans are not filtered by book, so the same plans appear whichever book was chosen.
    for (db::MoneySavePlan& plan :
         c.selectRows(db::MoneySavePlansTable(), QStringLiteral("ORDER BY sort ASC, create_date DESC, id DESC"))) {
        if (!isHiddenAccount(assets, plan.fromAssetId) && !isHiddenAccount(assets, plan.toAssetId))
            plans.push_back(std::move(plan));
    }
    // Raised by the four row builders below, which must all have run before "money_hidden" is
    // written. It covers the rows of the returned page, not those on other pages.
    bool anyMasked = false;
    Json pending = pendingReimbursements(c, bookId, assets, hiddenLinked, maskedLinked, privacy, page);
    // Read before pending is moved into the answer. Since any masked bill also masks the total,
    // this one test covers the items too.
    const bool pendingTotalMasked = pending.contains("money_hidden");
    Json debtList = debtRows(page.of(debts), privacy, anyMasked);
    Json installmentList = installmentRows(page.of(installments), assets, privacy, anyMasked);
    Json ruleList = periodicRows(page.of(rules), assets, privacy, anyMasked);
    Json planList = savingsRows(c, page.of(plans), assets, privacy, anyMasked);
    const qint64 noteCount = countOf(c, QStringLiteral("SELECT COUNT(*) AS n FROM note WHERE trash_time <= 0"));
    const qint64 wishCount = countOf(c, QStringLiteral("SELECT COUNT(*) AS n FROM wish"));

    Json out = Json::object();
    out["limit"] = page.limit;
    out["offset"] = page.offset;
    out["money_hidden"] = privacy.hideAssetMoney || pendingTotalMasked || anyMasked;
    out["pending_reimbursements"] = std::move(pending);
    putList(out, "debts", qint64(debts.size()), page, std::move(debtList));
    putList(out, "installments", qint64(installments.size()), page, std::move(installmentList));
    putList(out, "periodic_rules", qint64(rules.size()), page, std::move(ruleList));
    putList(out, "savings_plans", qint64(plans.size()), page, std::move(planList));
    putList(out, "active_notes", noteCount, page, noteRows(c, noteCount, page, fullNotes));
    // Wishes do not report back through anyMasked; their only mask is the global switch, which
    // "money_hidden" already includes.
    putList(out, "wishes", wishCount, page, wishRows(c, wishCount, page, privacy.hideAssetMoney));
    return out;
}

Json mcpCreateNoteInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const QString content = mcpReqTextStr(mcpArgumentOf(arguments, "content"), QStringLiteral("content"), true, 20000);
    const std::optional<QString> title = noteTitleOf(mcpArgumentOf(arguments, "title"));
    // The command returns its result as text, which is turned back into the integer id that the
    // answer and the later live check use.
    const qint64 id =
        runCommandIn(c, nowMs, innerCommandId, notebook::NoteService::createNoteCommand(content, title)).toLongLong();
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title ? Json(jsontext::toStd(*title)) : Json(nullptr);
    out["content"] = jsontext::toStd(content);
    return out;
}

Json mcpUpdateNoteInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const qint64 id = mcpReqInt(mcpArgumentOf(arguments, "id"), QStringLiteral("id"));
    // Presence of the key decides, not its value, so sending an empty title is a change while
    // leaving the key out keeps the old one. Arguments that are not an object count as having
    // neither and are refused.
    const bool hasTitle = arguments.is_object() && arguments.contains("title");
    const bool hasContent = arguments.is_object() && arguments.contains("content");
    if (!hasTitle && !hasContent)
        throwValidation(QStringLiteral("请至少提供 title 或 content 之一进行修改"));
    // The stored note is read first because the update command takes both fields. With only
    // content sent, the title from this row is passed back unchanged.
    const std::optional<db::Note> note = activeNote(c, id);
    if (!note)
        throwValidation(QStringLiteral("便签不存在或不在活跃列表中"));
    const std::optional<QString> title = hasTitle ? noteTitleOf(arguments["title"]) : note->title;
    const QString content =
        hasContent ? mcpReqTextStr(arguments["content"], QStringLiteral("content"), true, 20000) : note->content;
    runCommandIn(c, nowMs, innerCommandId, notebook::NoteService::updateNoteCommand(id, content, title));
    Json out = Json::object();
    out["id"] = id;
    out["updated"] = true;
    return out;
}

Json mcpTrashNoteInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const qint64 id = mcpReqInt(mcpArgumentOf(arguments, "id"), QStringLiteral("id"));
    // Trashing a note a second time fails here instead of running the command again.
    if (!activeNote(c, id))
        throwValidation(QStringLiteral("便签不存在或已移入回收站"));
    runCommandIn(c, nowMs, innerCommandId, notebook::NoteService::moveToTrashCommand(id));
    Json out = Json::object();
    out["id"] = id;
    out["trashed"] = true;
    return out;
}

Json mcpCreateWishInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    notebook::WishDraft draft;
    draft.content = mcpReqTextStr(mcpArgumentOf(arguments, "content"), QStringLiteral("content"), false, 100);
    const qint64 value = mcpParseStrictMoney(mcpArgumentOf(arguments, "value"), QStringLiteral("value"));
    draft.value = Money::minor(value);
    const Json& target = mcpArgumentOf(arguments, "target_date");
    // Null, a missing argument and blank text all mean no target date and give 0; only other
    // values reach the timestamp parser.
    const bool noTarget = target.is_null() || (target.is_string() && jsontext::stringOf(target).trimmed().isEmpty());
    draft.targetDate = noTarget ? 0 : mcpParseTimestampOrNow(target, QStringLiteral("target_date"), nowMs);
    const QString id = runCommandIn(c, nowMs, innerCommandId, notebook::WishService::createWishCommand(draft));
    // The answer obeys the money switch even though the caller has just supplied the value, which
    // keeps it in line with what the list tool shows.
    const bool masked = loadMcpPrivacySettings(c).hideAssetMoney;
    Json out = Json::object();
    out["id"] = jsontext::toStd(id);
    out["content"] = jsontext::toStd(draft.content);
    putMcpAmount(out, "value_minor", "value_decimal", BigInt(value), QStringLiteral("CNY"), masked);
    if (masked)
        out["money_hidden"] = true;
    return out;
}

namespace {

// The catalogue rows of this family: what tools/list shows.
// clang-format off
const McpToolArgument kListPlansAndNotesArguments[] = {
    {"book", "string", "可选账本 ID 或名称；省略且 all_books=false 时按当前激活账本过滤（存钱计划全局可见）。", nullptr},
    {"all_books", "boolean", "是否跨全部账本读取（默认 false）。", nullptr},
    {"limit", "integer", "各分组返回条数上限（1..100，默认 50）。", nullptr},
    {"offset", "integer", "各分组分页偏移量（>= 0，默认 0）。", nullptr},
    {"include_full_note_content", "boolean", "是否返回超过 500 字便签的完整正文（默认 false 返回前 500 字摘要）。", nullptr},
};
// The default, the cap and the cut length quoted in these texts repeat values set in the code
// above, so a change to one needs the other. The last field names the arguments a handler insists
// on; this tool has none.
const McpToolCatalogueRow kListPlansAndNotesRow = {"list_plans_and_notes", McpToolTier::read, "获取待报销、借贷、计划、便签与心愿", "分页汇总读取待报销账单、借入/借出往来、信用卡分期、周期记账规则、全局存钱计划、活跃便签与心愿单（单类默认最多 50 条）。", true, false, true, kListPlansAndNotesArguments, nullptr};
const McpToolArgument kCreateNoteArguments[] = {
    {"title", "string", "可选便签标题（最长 100 字符）。", nullptr},
    {"content", "string", "便签正文内容（最长 20000 字符）。", nullptr},
    {"command_id", "string", "可选幂等提交标识。", nullptr},
};
const McpToolCatalogueRow kCreateNoteRow = {"create_note", McpToolTier::append, "新建便签", "在Brisaleth便签本中创建一条新便签。", false, false, true, kCreateNoteArguments, "content"};
const McpToolArgument kCreateWishArguments[] = {
    {"content", "string", "心愿名称或描述（最长 100 字符）。", nullptr},
    {"value", "string", "心愿预计金额十进制字符串（如 \"2999.00\"）。", nullptr},
    {"target_date", "string", "可选目标实现日期（YYYY-MM-DD 或毫秒时间戳）。", nullptr},
    {"command_id", "string", "可选幂等提交标识。", nullptr},
};
const McpToolCatalogueRow kCreateWishRow = {"create_wish", McpToolTier::append, "新建心愿单目标", "在心愿单中创建一个目标心愿（纯目标跟踪，不扣减账户余额）。", false, false, true, kCreateWishArguments, "content,value"};
const McpToolArgument kUpdateNoteArguments[] = {
    {"id", "integer", "便签整数 ID。", nullptr},
    {"title", "string", nullptr, nullptr},
    {"content", "string", nullptr, nullptr},
    {"command_id", "string", nullptr, nullptr},
};
// Only the id is declared as required. That at least one of title and content must come with it is
// checked in mcpUpdateNoteInTx.
const McpToolCatalogueRow kUpdateNoteRow = {"update_note", McpToolTier::full, "修改便签", "在单事务内更新活跃便签的标题与正文内容。", false, false, true, kUpdateNoteArguments, "id"};
const McpToolArgument kTrashNoteArguments[] = {
    {"id", "integer", "便签整数 ID。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolCatalogueRow kTrashNoteRow = {"trash_note", McpToolTier::full, "将便签移入回收站", "将指定活跃便签软删除移入回收站。", false, true, true, kTrashNoteArguments, "id"};
// clang-format on

} // namespace

std::span<const McpTool> mcpPlanTools()
{
    // Static storage keeps the returned span valid after the call. The read tool fills .read and
    // the writes fill .run, whose handlers take the inner command id and the time as well.
    static const McpTool tools[] = {
        {.listed = 7,
         .catalogue = kListPlansAndNotesRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext&) { return mcpListPlansAndNotes(c, arguments); }},
        {.listed = 10,
         .catalogue = kCreateNoteRow,
         .refreshesWidgets = false,
         .run = mcpCreateNoteInTx,
         .live =
             [](db::Connection& c, const Json& stored, bool) {
                 // A stored answer counts as live only while its note exists outside the trash; a
                 // stored id that is not an integer counts as not live.
                 const Json& id = mcpStoredMember(stored, "id");
                 return id.is_number_integer()
                     && mcpRowExists(c, QStringLiteral("SELECT 1 FROM note WHERE id = ?1 AND trash_time < 1"),
                                     {id.get<qint64>()});
             },
         .repeat = McpAnonymousRepeat::remembered},
        {.listed = 11,
         .catalogue = kCreateWishRow,
         .refreshesWidgets = false,
         .run = mcpCreateWishInTx,
         .live =
             [](db::Connection& c, const Json& stored, bool) {
                 // Wish ids are text, unlike note ids, so an empty one stands for a missing id and
                 // skips the query.
                 const QString id = mcpStoredText(stored, "id");
                 return !id.isEmpty() && mcpRowExists(c, QStringLiteral("SELECT 1 FROM wish WHERE id = ?1"), {id});
             },
         .mask =
             [](db::Connection&, const Json& stored, const McpPrivacySettings& privacy) {
                 // Works on a copy and applies the settings passed in now. An answer built while
                 // amounts were visible is thus covered if the switch has since been turned on.
                 Json out = stored;
                 if (privacy.hideAssetMoney)
                     mcpMaskAmountPair(out, "value_minor", "value_decimal");
                 return out;
             },
         .repeat = McpAnonymousRepeat::remembered},
        {.listed = 17,
         .catalogue = kUpdateNoteRow,
         .refreshesWidgets = false,
         .run = mcpUpdateNoteInTx,
         .repeat = McpAnonymousRepeat::clearsMemory},
        {.listed = 18,
         .catalogue = kTrashNoteRow,
         .refreshesWidgets = false,
         .run = mcpTrashNoteInTx,
         .repeat = McpAnonymousRepeat::clearsMemory},
    };
    return tools;
}

} // namespace zm::mcp
