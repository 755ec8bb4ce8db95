/*
 * Builds the JSON answers for the agent's overview, catalogue and create tools, and for the books
 * and assets resources. The readers load the rows of a chosen book, decide what the privacy
 * settings hide, and send money through putMcpAmount, which writes either the figure or a mask.
 * Creation checks the arguments and looks for an existing item of the same name before it runs a
 * catalogue command, so a refused or repeated request writes nothing here. The table at the end
 * ties each tool's description to its function.
 */
#include "data/mcp/mcp_overview_tools.h"

#include "core/failure.h"
#include "core/money.h"
#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_tool.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/automation/entity_refs.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/billing_period.h"
#include "domain/ledger/income_expense.h"
#include "domain/mcp/mcp_arguments.h"

#include <algorithm>

namespace zm::mcp {

namespace {

std::string jsonText(const QString& value) { return jsontext::toStd(value); }
// Amounts leave as strings of digits, so a value beyond the range of a JSON reader's numbers keeps
// every digit.
std::string bigText(const BigInt& value) { return value.str(); }

// A currency code that cannot be normalised counts as CNY. The result both labels the account and
// scales its decimal amounts, so the two agree.
QString assetCurrency(const db::Asset& asset)
{
    return ledger::normalizeCurrency(asset.currency).value_or(QStringLiteral("CNY"));
}

// is_active marks the app's current book, which need not be the book a request selected.
Json bookEntry(const db::AccountBook& book, qint64 currentId)
{
    Json entry = Json::object();
    entry["id"] = book.id;
    entry["name"] = jsonText(book.name);
    entry["start_day"] = book.startDay;
    entry["is_active"] = book.id == currentId;
    return entry;
}

Json selectedBook(const db::AccountBook& book)
{
    Json entry = Json::object();
    entry["id"] = book.id;
    entry["name"] = jsonText(book.name);
    entry["start_day"] = book.startDay;
    return entry;
}

std::vector<db::AssetBook> allBindings(db::Connection& c) { return c.selectRows(db::AssetBooksTable()); }

// Only rows with status 0 are read, so settled and hidden accounts stay out of both the account
// list and the totals. The book filter runs in memory over all bindings and receives the rows
// already sorted.
std::vector<db::Asset> openBookAssets(db::Connection& c, qint64 bookId)
{
    const std::vector<db::Asset> open =
        c.selectRows(db::AssetsTable(), QStringLiteral("WHERE status = 0 ORDER BY sort ASC, id ASC"));
    return ledger::bookAssetsOf(open, allBindings(c), bookId);
}

std::vector<account::OverviewAccount> overviewRows(const std::vector<db::Asset>& assets)
{
    std::vector<account::OverviewAccount> out;
    out.reserve(assets.size());
    for (const db::Asset& asset : assets)
        out.push_back(ledger::overviewAccountOf(asset));
    return out;
}

// The overview of the accounts and whether its summary is masked.
struct OverviewFigures {
    // Stays default-constructed when overviewOf was told not to compute, so callers must not
    // serialise it in that case.
    account::AssetOverview overview;
    bool masked = false;
};

// The mask is decided even when `compute` is false, since mcpGetOverview reports money_hidden
// without showing a summary. Only the sums and the loading of exchange rates are skipped.
OverviewFigures overviewOf(db::Connection& c, const std::vector<db::Asset>& assets, const McpPrivacySettings& privacy,
                           bool compute)
{
    OverviewFigures out;
    const std::vector<account::OverviewAccount> rows = overviewRows(assets);
    // Takes the individually hidden accounts into account as well as the global switches, because
    // a total could otherwise give away a hidden balance.
    out.masked = account::shouldMaskAssetOverviewSummary(rows, privacy.mask.hiddenAccountIds, privacy.hideAssetMoney,
                                                         privacy.displayPrefs.hideOverviewHeader());
    if (compute)
        out.overview = account::computeAssetOverview(rows, ledger::loadRates(c));
    return out;
}

// Sums the income and expense of the billing period that contains `nowMs`, with the book's start
// day setting where periods begin. The records are turned into statistics entries first, so the
// totals follow the ledger's own aggregation.
Json periodJson(db::Connection& c, qint64 bookId, int startDay, qint64 nowMs)
{
    const ledger::BillingPeriod period = ledger::BillingPeriod::containing(nowMs, startDay);
    const std::vector<db::LedgerRecord> records =
        ledger::bookRecordWindow(c, bookId, period.startMs(), period.endMs(), false);
    std::vector<ledger::LedgerEntry> entries;
    entries.reserve(records.size());
    for (const db::LedgerRecord& record : records)
        entries.push_back(ledger::statEntryOf(record));
    const ledger::IncomeExpense totals = ledger::aggregateIncomeExpense(entries);
    Json out = Json::object();
    out["section"] = jsonText(period.monthlySection());
    out["start_date"] = jsonText(formatMcpDate(period.start()));
    out["end_date"] = jsonText(formatMcpDate(period.end()));
    out["start_ms"] = period.startMs();
    out["end_ms"] = period.endMs();
    // The last argument is false: account privacy does not reach these totals, which are written
    // in full and in CNY.
    putMcpAmount(out, "income_minor", "income_decimal", totals.incomeSumMinor, QStringLiteral("CNY"), false);
    putMcpAmount(out, "expense_minor", "expense_decimal", totals.expenseSumMinor, QStringLiteral("CNY"), false);
    putMcpAmount(out, "balance_minor", "balance_decimal", totals.balance(), QStringLiteral("CNY"), false);
    out["income_count"] = totals.incomeRecordCount;
    out["expense_count"] = totals.expenseRecordCount;
    return out;
}

// Counts drafts over all books, as the query has no book condition. COUNT(*) yields one row even
// without a match, so the result is then 0.
qint64 pendingDraftCount(db::Connection& c)
{
    qint64 count = 0;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM auto_map WHERE key = ?1"),
                 {QString::fromLatin1(auto_bill::kAutoMapDraftKey)},
                 [&count](const db::RowCursor& row) { count = row.integer(0); });
    return count;
}

// ---- list_catalog -----------------------------------------------------------------------------

Json categoryTree(const std::vector<db::RecordCategory>& categories, qint64 type, bool includeHidden)
{
    // Builds two levels by scanning the list once for parents and again for each parent's
    // children, so both levels keep the order of the input.
    Json tree = Json::array();
    for (const db::RecordCategory& parent : categories) {
        // A parent id of -1 marks a top-level category.
        if (parent.parentCatId != -1 || parent.type != type)
            continue;
        Json children = Json::array();
        for (const db::RecordCategory& child : categories) {
            // A child must share its parent's type, so one stored with the other direction appears
            // in neither tree.
            if (child.parentCatId != parent.id || child.type != type || (child.isHide && !includeHidden))
                continue;
            Json node = Json::object();
            node["id"] = child.id;
            node["name"] = jsonText(child.name);
            // Joins the names as "parent>child"; the create tool's description forbids ">" in
            // category names, which keeps the separator unambiguous.
            node["path"] = jsonText(parent.name + u'>' + child.name);
            node["type"] = child.type;
            node["parent_id"] = parent.id;
            node["is_hide"] = child.isHide;
            children.push_back(std::move(node));
        }
        // A hidden parent is dropped only when no child is left to show. With one visible child it
        // stays, marked is_hide, so that the child keeps its place in the tree.
        if (!includeHidden && parent.isHide && children.empty())
            continue;
        Json node = Json::object();
        node["id"] = parent.id;
        node["name"] = jsonText(parent.name);
        node["type"] = parent.type;
        node["is_hide"] = parent.isHide;
        node["children"] = std::move(children);
        tree.push_back(std::move(node));
    }
    return tree;
}

// Stored tags express "no parent" in three ways: null, an empty string and "-1". Code that
// compares or prints a parent must treat them alike.
bool blankTagParent(const std::optional<QString>& parent)
{
    return !parent || parent->isEmpty() || *parent == QLatin1String("-1");
}

Json tagEntry(const db::Tag& tag)
{
    Json entry = Json::object();
    entry["tag_id"] = jsonText(tag.tagId);
    entry["name"] = jsonText(tag.name);
    // `parent` is a flag that says the tag is itself a group; the group it belongs to is in
    // parentTagId.
    entry["is_group"] = tag.parent == 1;
    // blankTagParent is true for null, so the dereference is reached only with a value.
    entry["parent_tag_id"] = blankTagParent(tag.parentTagId) ? Json(nullptr) : Json(jsonText(*tag.parentTagId));
    entry["hidden"] = tag.hidden;
    entry["color"] = tag.color ? Json(jsonText(*tag.color)) : Json(nullptr);
    return entry;
}

Json currencyEntry(const db::Currency& currency)
{
    Json entry = Json::object();
    entry["code"] = jsonText(currency.code);
    entry["name"] = jsonText(currency.name);
    entry["symbol"] = jsonText(currency.symbol);
    // The rate is passed on as the stored text, without a detour through floating point.
    entry["rate_to_anchor"] = jsonText(currency.rateToAnchor);
    entry["anchor_code"] = jsonText(currency.anchorCode);
    entry["enable"] = currency.enable;
    return entry;
}

// ---- create_category_or_tag -------------------------------------------------------------------

qint64 categoryTypeOf(const std::optional<QString>& given)
{
    // An absent argument means expense, but an empty string that gets this far is refused. Case
    // does not matter: "Income", "收入" and "1" all give 1.
    const QString value = given.value_or(QString()).toLower();
    if (!given || value == QLatin1String("expense") || value == QStringLiteral("支出") || value == QLatin1String("0"))
        return 0;
    if (value == QLatin1String("income") || value == QStringLiteral("收入") || value == QLatin1String("1"))
        return 1;
    throwValidation(QStringLiteral("无效的分类方向参数：") + value);
}

// `answer` marked as that of an item that existed already (nothing written).
Json existedAnswer(Json answer)
{
    answer["already_existed"] = true;
    return answer;
}

Json createCategory(db::Connection& c, const Json& arguments, const QString& rawName,
                    const std::optional<QString>& color, const QString& commandId, qint64 nowMs)
{
    // The checks run from name to book to direction to parent, as the parent search needs both the
    // book's categories and the direction.
    const QString name = validateMcpCategoryName(rawName);
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const qint64 type = categoryTypeOf(
        mcpOptTextStr(mcpArgumentOf(arguments, "category_type"), QStringLiteral("category_type"), false, 32));
    const std::vector<db::RecordCategory> categories = ledger::bookCategories(c, book.selected.id);
    // -1 is the stored mark for a top-level category and stays when no parent, or an empty one, is
    // given.
    qint64 parentId = -1;
    if (const std::optional<QString> parent =
            mcpOptRefStr(mcpArgumentOf(arguments, "parent_category"), QStringLiteral("parent_category"));
        parent && !parent->isEmpty()) {
        // Only top-level categories of the requested direction are candidates, so a new category
        // can never become a third level or hang under a parent of the other direction.
        QList<catalog::CategoryRef> tops;
        for (const db::RecordCategory& category : categories) {
            if (category.parentCatId == -1 && category.type == type)
                tops.push_back({category.id, category.name, category.type, category.parentCatId, category.isHide});
        }
        const std::optional<catalog::CategoryRef> match = automation::matchCategoryByRef(tops, *parent, true);
        // An unknown parent stops the request; falling through would create the category at the
        // top level instead.
        if (!match)
            throwValidation(QStringLiteral("找不到一级父分类：") + *parent);
        parentId = match->id;
    }
    // The answer for the category `id` named `shown`, existing or new.
    const auto answer = [&](qint64 id, const QString& shown) {
        Json out = Json::object();
        out["kind"] = "category";
        out["id"] = id;
        out["book_id"] = book.selected.id;
        out["name"] = jsonText(shown);
        out["category_type"] = type;
        // The internal -1 is not shown to the agent; a top-level category has a null parent_id.
        out["parent_id"] = parentId == -1 ? Json(nullptr) : Json(parentId);
        return out;
    };
    // Names are compared without case, and stored names also without outer spaces. If "Food"
    // exists under expense, asking for "food" there returns the existing id and the spelling
    // "Food", while the same request under income creates a new category.
    const QString lowered = name.toLower();
    for (const db::RecordCategory& category : categories) {
        // Hidden categories are not skipped, so a request may be answered with one that
        // list_catalog leaves out by default.
        if (category.type == type && category.parentCatId == parentId && category.name.trimmed().toLower() == lowered)
            return existedAnswer(answer(category.id, category.name));
    }
    const catalog::CategoryDraft draft{.name = name, .type = type, .parentId = parentId, .color = color};
    // The command returns the new id as text, and category ids are numbers in the answer.
    return answer(
        runCommandIn(c, nowMs, commandId, catalog::CatalogService::createCategoryCommand(book.selected.id, draft))
            .toLongLong(),
        name);
}

// Tags are global, so no book is chosen and a "book" argument has no effect here. Otherwise the
// steps match createCategory: resolve the parent, look for a namesake, then run the command.
Json createTag(db::Connection& c, const Json& arguments, const QString& rawName, const std::optional<QString>& color,
               const QString& commandId, qint64 nowMs)
{
    const QString name = validateMcpTagName(rawName);
    const bool isGroup = mcpOptBool(mcpArgumentOf(arguments, "is_group"), QStringLiteral("is_group")).value_or(false);
    const std::vector<db::Tag> tags = c.selectRows(db::TagsTable(), QStringLiteral("ORDER BY sort ASC, tag_id ASC"));
    // Stays empty for a tag without a parent. For a group it is always empty, since a parent_tag
    // given together with is_group is ignored.
    std::optional<QString> parentId;
    if (const std::optional<QString> parent =
            mcpOptRefStr(mcpArgumentOf(arguments, "parent_tag"), QStringLiteral("parent_tag"));
        parent && !parent->isEmpty() && !isGroup) {
        const QString lowered = parent->toLower();
        // Ids are tried over the whole list before any name, so a tag whose name happens to equal
        // another tag's id cannot take its place.
        for (const db::Tag& tag : tags) {
            if (tag.tagId == *parent) {
                parentId = tag.tagId;
                break;
            }
        }
        // Runs to effect only when no id matched. Names are compared among groups without case,
        // and if several share a name the first in sort order wins.
        for (const db::Tag& tag : tags) {
            if (parentId)
                break;
            if (tag.parent == 1 && tag.name.trimmed().toLower() == lowered)
                parentId = tag.tagId;
        }
        // As with categories, an unknown parent is an error and not a request for a top-level tag.
        if (!parentId)
            throwValidation(QStringLiteral("找不到父标签组：") + *parent);
    }
    // The answer for the tag `id` named `shown`, existing or new.
    const auto answer = [&](const QString& id, const QString& shown) {
        Json out = Json::object();
        out["kind"] = "tag";
        out["tag_id"] = jsonText(id);
        out["name"] = jsonText(shown);
        out["is_group"] = isGroup;
        out["parent_tag_id"] = parentId ? Json(jsonText(*parentId)) : Json(nullptr);
        return out;
    };
    const QString lowered = name.toLower();
    for (const db::Tag& tag : tags) {
        // Equates the three stored forms of "no parent" with an empty parentId. A stored "-1"
        // compared directly would never equal it, and a second tag of the same name would be
        // created.
        const bool sameParent = blankTagParent(tag.parentTagId) ? !parentId : tag.parentTagId == parentId;
        // A group and a plain tag may share a name, and so may tags in different groups; only the
        // same kind under the same parent counts as existing.
        if ((tag.parent == 1) == isGroup && sameParent && tag.name.trimmed().toLower() == lowered)
            return existedAnswer(answer(tag.tagId, tag.name));
    }
    const catalog::TagDraft draft{.name = name, .isGroup = isGroup, .parentGroupId = parentId, .color = color};
    // Unlike a category id, a tag id is text and goes into the answer unconverted.
    return answer(runCommandIn(c, nowMs, commandId, catalog::CatalogService::createTagCommand(draft)), name);
}

} // namespace

// Gives a null value for a missing key and for arguments that are not an object, so the argument
// readers see an absent key and an explicit null alike. The result is a reference into `object` or
// to a shared static, so it must not outlive `object`.
const Json& mcpArgumentOf(const Json& object, const char* key)
{
    static const Json absent;
    if (!object.is_object())
        return absent;
    const auto it = object.find(key);
    return it != object.end() ? *it : absent;
}

// Writes both keys in either case, so the shape of an answer does not depend on privacy. Masked
// amounts become null and "***"; otherwise a minor amount of 123456 becomes the string "123456"
// beside its decimal form, scaled by `currency`. New money fields should go through here so that
// the mask applies to them.
void putMcpAmount(Json& out, const char* minorKey, const char* decimalKey, const BigInt& minor, const QString& currency,
                  bool masked)
{
    if (masked) {
        out[minorKey] = nullptr;
        out[decimalKey] = "***";
        return;
    }
    out[minorKey] = bigText(minor);
    out[decimalKey] = jsonText(Money::minor(minor, currency).decimal());
}

// Reads the books in display order and resolves the "book" argument against them, with the current
// id for requests that name none. The full list and the current id are returned too, which spares
// mcpGetOverview a second query.
McpBookChoice chooseMcpBook(db::Connection& c, const Json& arguments)
{
    McpBookChoice out;
    out.books = c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    out.currentId = ledger::currentBookId(c);
    QList<McpBookRef> refs;
    for (const db::AccountBook& book : out.books)
        refs.push_back({book.id, book.name});
    const McpBookRef picked =
        resolveMcpBook(refs, out.currentId, mcpOptRefStr(mcpArgumentOf(arguments, "book"), QStringLiteral("book")));
    // The resolver works on ids and names only, so the full row, with the start day that
    // periodJson needs, is looked up again by id.
    for (const db::AccountBook& book : out.books) {
        if (book.id == picked.id)
            out.selected = book;
    }
    return out;
}

// Takes the calendar day in the zone `local` already carries, without conversion. Month and day
// are padded: 5 March 2024 gives "2024-03-05".
QString formatMcpDate(const QDateTime& local)
{
    const QDate date = local.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Only money is affected by `amountsHidden`; name, kind, status, group and remark are written
// either way.
Json serializeMcpAsset(const db::Asset& asset, bool amountsHidden)
{
    const QString currency = assetCurrency(asset);
    Json out = Json::object();
    out["id"] = asset.id;
    out["name"] = jsonText(asset.name);
    if (asset.type == ledger::kCreditAccountType)
        out["kind"] = "credit";
    else if (asset.type == ledger::kLoanAccountType)
        out["kind"] = asset.subType == 100 ? "debt_borrow" : "debt_lend";
    else
        out["kind"] = "funding";
    out["type"] = asset.type;
    out["sub_type"] = asset.subType;
    // Any status other than hidden or settled is reported as active.
    out["status"] = asset.status == ledger::kAccountHidden ? "hidden"
        : asset.status == ledger::kAccountSettled          ? "settled"
                                                           : "active";
    out["currency"] = jsonText(currency);
    // The flag is present only when amounts are hidden; otherwise the key is absent, not false.
    if (amountsHidden)
        out["money_hidden"] = true;
    putMcpAmount(out, "balance_minor", "decimal", asset.balanceMinor, currency, amountsHidden);
    // The balance's decimal form appears under two keys. Copying it after the mask was applied
    // makes both "***" for a hidden account.
    out["balance_decimal"] = out["decimal"];
    if (asset.type == ledger::kCreditAccountType) {
        // For a credit account initMoneyMinor holds the credit limit, so it is reported under that
        // name and only for this type.
        putMcpAmount(out, "credit_limit_minor", "credit_limit_decimal", asset.initMoneyMinor, currency, amountsHidden);
        putMcpAmount(out, "uncredited_installment_minor", "uncredited_installment_decimal",
                     account::uncreditedInstallment(asset.creditInfo), currency, amountsHidden);
    }
    // The flag has opposite senses: a loan counts when isEffectiveAsset is 0, any other account
    // when it is 1. A loan with 1 is therefore left out, while a funding account with 1 is
    // included.
    out["counted_in_net_worth"] =
        asset.type == ledger::kLoanAccountType ? asset.isEffectiveAsset == 0 : asset.isEffectiveAsset == 1;
    out["group_name"] = asset.groupName ? Json(jsonText(*asset.groupName)) : Json(nullptr);
    out["remark"] = asset.remark ? Json(jsonText(*asset.remark)) : Json(nullptr);
    return out;
}

// Every figure is in CNY and shares one mask, because showing assets and liabilities beside a
// masked net worth would reveal it.
Json serializeMcpAssetOverview(const account::AssetOverview& overview, bool masked)
{
    const QString cny = QStringLiteral("CNY");
    Json out = Json::object();
    out["currency"] = "CNY";
    if (masked)
        out["money_hidden"] = true;
    putMcpAmount(out, "net_worth_minor", "net_worth_decimal", overview.netAsset(), cny, masked);
    putMcpAmount(out, "total_assets_minor", "total_assets_decimal", overview.assetSumMinor, cny, masked);
    putMcpAmount(out, "total_liabilities_minor", "total_liabilities_decimal", overview.liabilitySumMinor, cny, masked);
    putMcpAmount(out, "uncredited_installment_minor", "uncredited_installment_decimal",
                 overview.uncreditedInstallmentSumMinor, cny, masked);
    // Sorted on a copy, so equal data gives equal output. The codes name currencies that lacked a
    // rate and are listed even when the amounts are masked.
    QStringList missing = overview.missingRateCurrencies;
    std::sort(missing.begin(), missing.end());
    Json codes = Json::array();
    for (const QString& code : missing)
        codes.push_back(jsonText(code));
    out["missing_rates"] = std::move(codes);
    return out;
}

// Needs no selected book, so it queries the list directly, in the same order that chooseMcpBook
// uses.
Json readMcpBooksResource(db::Connection& c)
{
    const qint64 current = ledger::currentBookId(c);
    Json books = Json::array();
    for (const db::AccountBook& book :
         c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC")))
        books.push_back(bookEntry(book, current));
    Json out = Json::object();
    out["active_book_id"] = current;
    out["books"] = std::move(books);
    return out;
}

Json readMcpAssetsResource(db::Connection& c)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    // A resource takes no arguments; the empty object makes the choice the same as that of a tool
    // call that names no book.
    const McpBookChoice book = chooseMcpBook(c, Json::object());
    const std::vector<db::Asset> assets = openBookAssets(c, book.selected.id);
    const OverviewFigures figures = overviewOf(c, assets, privacy, true);
    Json out = Json::object();
    out["book_id"] = book.selected.id;
    out["book_name"] = jsonText(book.selected.name);
    out["base_currency"] = "CNY";
    out["money_hidden"] = figures.masked;
    // A summary that is switched off is null and flagged by asset_summary_hidden, which lets a
    // client tell it from one that is present but masked.
    out["overview"] =
        privacy.showAssetSummaryBanner ? serializeMcpAssetOverview(figures.overview, figures.masked) : Json(nullptr);
    if (!privacy.showAssetSummaryBanner)
        out["asset_summary_hidden"] = true;
    Json accounts = Json::array();
    // Each account has its own mask, independent of the summary's: one may show its balance while
    // the summary is hidden.
    for (const db::Asset& asset : assets)
        accounts.push_back(serializeMcpAsset(asset, privacy.isAssetAmountHidden(asset.id)));
    out["accounts"] = std::move(accounts);
    return out;
}

// active_book_id and the is_active marks describe the current book, while the accounts and the
// period belong to the selected one. The two differ when the request names another book.
Json mcpGetOverview(db::Connection& c, const Json& arguments, qint64 nowMs)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const std::vector<db::Asset> assets = openBookAssets(c, book.selected.id);
    // Sums and rates are needed only when the summary is shown; the mask comes back in either
    // case.
    const OverviewFigures figures = overviewOf(c, assets, privacy, privacy.showAssetSummaryBanner);
    Json books = Json::array();
    for (const db::AccountBook& entry : book.books)
        books.push_back(bookEntry(entry, book.currentId));
    Json out = Json::object();
    out["active_book_id"] = book.currentId;
    out["selected_book"] = selectedBook(book.selected);
    out["books"] = std::move(books);
    out["asset_overview"] =
        privacy.showAssetSummaryBanner ? serializeMcpAssetOverview(figures.overview, figures.masked) : Json(nullptr);
    if (!privacy.showAssetSummaryBanner)
        out["asset_summary_hidden"] = true;
    // Written even when the summary itself is null, and left out when nothing in it is masked.
    if (figures.masked)
        out["money_hidden"] = true;
    // The period follows the selected book's start day, not that of the active book.
    out["current_period"] = periodJson(c, book.selected.id, int(book.selected.startDay), nowMs);
    out["pending_draft_count"] = pendingDraftCount(c);
    return out;
}

Json mcpListCatalog(db::Connection& c, const Json& arguments, McpPermissionTier tier)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const bool includeHidden =
        mcpOptBool(mcpArgumentOf(arguments, "include_hidden"), QStringLiteral("include_hidden")).value_or(false);
    // A read-only client gets an error instead of a silently shortened list, and gets it before
    // categories or accounts are read.
    if (includeHidden && tier == McpPermissionTier::readOnly)
        throwValidation(QStringLiteral("当前仅只读权限档位不允许开启 include_hidden 读取已隐藏或已结清目录项"));
    const std::vector<db::RecordCategory> categories = ledger::bookCategories(c, book.selected.id);
    // By default only status 0 is listed. include_hidden widens this to everything but status 1,
    // which adds settled accounts, while hidden ones stay out as the tool's description promises.
    std::vector<db::Asset> assets =
        c.selectRows(db::AssetsTable(),
                     includeHidden ? QStringLiteral("WHERE status <> 1 ORDER BY sort ASC, id ASC")
                                   : QStringLiteral("WHERE status = 0 ORDER BY sort ASC, id ASC"));
    assets = ledger::bookAssetsOf(assets, allBindings(c), book.selected.id);
    // Starts from the global switch and turns true once any listed account has its amount hidden,
    // so one hidden account among ten is enough.
    bool moneyHidden = privacy.hideAssetMoney;
    Json accounts = Json::array();
    for (const db::Asset& asset : assets) {
        const bool hidden = privacy.isAssetAmountHidden(asset.id);
        moneyHidden = moneyHidden || hidden;
        accounts.push_back(serializeMcpAsset(asset, hidden));
    }
    Json tags = Json::array();
    // Tags and currencies are global and do not depend on the chosen book.
    for (const db::Tag& tag : c.selectRows(db::TagsTable(), QStringLiteral("ORDER BY sort ASC, tag_id ASC"))) {
        if (!tag.hidden || includeHidden)
            tags.push_back(tagEntry(tag));
    }
    Json currencies = Json::array();
    // Disabled currencies are listed too; the enable field tells them apart.
    for (const db::Currency& currency : c.selectRows(db::CurrenciesTable()))
        currencies.push_back(currencyEntry(currency));
    Json tree = Json::object();
    // Types 0 and 1 are the values categoryTypeOf gives for expense and income.
    tree["expense"] = categoryTree(categories, 0, includeHidden);
    tree["income"] = categoryTree(categories, 1, includeHidden);
    Json out = Json::object();
    out["book"] = selectedBook(book.selected);
    out["money_hidden"] = moneyHidden;
    out["categories"] = std::move(tree);
    out["accounts"] = std::move(accounts);
    out["tags"] = std::move(tags);
    out["currencies"] = std::move(currencies);
    return out;
}

// Works on the caller's connection and hands `innerCommandId` to the command it runs. Every
// validation error in this family is thrown before that command starts.
Json mcpCreateCategoryOrTagInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const QString kind = mcpReqTextStr(mcpArgumentOf(arguments, "kind"), QStringLiteral("kind"), false, 32).toLower();
    // The name is taken raw because categories and tags have different naming rules;
    // createCategory and createTag each apply their own.
    const QString name = mcpReqRawString(mcpArgumentOf(arguments, "name"), QStringLiteral("name"));
    const std::optional<QString> color =
        validateMcpHexColor(mcpOptTextStr(mcpArgumentOf(arguments, "color"), QStringLiteral("color"), false, 16));
    if (kind == QLatin1String("category"))
        return createCategory(c, arguments, name, color, innerCommandId, nowMs);
    if (kind == QLatin1String("tag"))
        return createTag(c, arguments, name, color, innerCommandId, nowMs);
    throwValidation(QStringLiteral("kind 参数须为 \"category\" 或 \"tag\"，收到：") + kind);
}

namespace {

// The catalogue rows of this family: what tools/list shows.
// clang-format off
const McpToolArgument kGetOverviewArguments[] = {
    {"book", "string", "可选账本 ID 或名称；省略时使用当前激活账本。", nullptr},
};
const McpToolCatalogueRow kGetOverviewRow = {"get_overview", McpToolTier::read, "获取账本与资产收支总览", "读取当前激活账本、全部账本列表、实时净资产/总资产/总负债（遵循应用内隐私显隐偏好）及当前账期收支概览。", true, false, true, kGetOverviewArguments, nullptr};
// The include_hidden text states the tier rule that mcpListCatalog enforces, so a change to one
// needs a change to the other.
const McpToolArgument kListCatalogArguments[] = {
    {"book", "string", "可选账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"include_hidden", "boolean", "是否包含已隐藏分类/标签及已结清账户（默认 false；仅 read_append 与 full_access 允许开启，且永不返回已隐藏账户）。", nullptr},
};
const McpToolCatalogueRow kListCatalogRow = {"list_catalog", McpToolTier::read, "读取分类、账户、标签与币种目录", "读取指定账本下的一二级收支分类树、可见活跃账户（始终排除已隐藏账户并遵循金额显隐设置）、标签及币种汇率表。", true, false, true, kListCatalogArguments, nullptr};
const McpToolArgument kCreateCategoryOrTagArguments[] = {
    {"kind", "string", "创建类型：\"category\"（分类）或 \"tag\"（标签）。", "category,tag"},
    {"name", "string", "分类或标签名称（1..32 字符，分类禁含 >/／-，标签禁含逗号）。", nullptr},
    {"book", "string", "创建分类时的目标账本 ID 或名称（默认当前账本）。", nullptr},
    {"category_type", "string", "创建分类时的收支方向：expense(支出,默认) 或 income(收入)。", nullptr},
    {"parent_category", "string", "创建二级子分类时的一级父分类 ID 或名称。", nullptr},
    {"is_group", "boolean", "创建标签时是否为父级标签组（默认 false）。", nullptr},
    {"parent_tag", "string", "创建子标签时的父标签组 ID 或名称。", nullptr},
    {"color", "string", "可选十六进制颜色（如 \"#1E88E5\"）。", nullptr},
    {"command_id", "string", "可选幂等提交标识。", nullptr},
};
// The closing string names kind and name, the two arguments that mcpCreateCategoryOrTagInTx reads
// with the required readers.
const McpToolCatalogueRow kCreateCategoryOrTagRow = {"create_category_or_tag", McpToolTier::append, "新建分类或标签", "在指定账本下新建一/二级收支分类，或新建全局标签/标签组（同名项自动幂等返回）。", false, false, true, kCreateCategoryOrTagArguments, "kind,name"};
// clang-format on

} // namespace

// The span refers to a function-local static array, so it stays valid after the call and every
// call returns the same rows.
std::span<const McpTool> mcpOverviewTools()
{
    static const McpTool tools[] = {
        {.listed = 1,
         .catalogue = kGetOverviewRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext& context) { return mcpGetOverview(c, arguments, context.nowMs); }},
        {.listed = 2,
         .catalogue = kListCatalogRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext& context) { return mcpListCatalog(c, arguments, context.tier); }},
        {.listed = 12,
         .catalogue = kCreateCategoryOrTagRow,
         .refreshesWidgets = true,
         .run = mcpCreateCategoryOrTagInTx,
         .live =
             [](db::Connection& c, const Json& stored, bool) {
                 // Checks whether the item described by a stored answer still exists. It relies on
                 // the keys kind, id and tag_id as createCategory and createTag write them, so
                 // renaming one there must be matched here.
                 const QString kind = mcpStoredText(stored, "kind");
                 if (kind == QLatin1String("category")) {
                     const Json& id = mcpStoredMember(stored, "id");
                     // A stored id that is missing or not an integer counts as gone, and the type
                     // test comes first so that get is not called on another type.
                     return id.is_number_integer()
                         && mcpRowExists(c, QStringLiteral("SELECT 1 FROM record_category WHERE id = ?1"),
                                         {id.get<qint64>()});
                 }
                 // Tags are looked up by their text id, and an empty one counts as gone without a
                 // query.
                 if (kind == QLatin1String("tag")) {
                     const QString id = mcpStoredText(stored, "tag_id");
                     return !id.isEmpty()
                         && mcpRowExists(c, QStringLiteral("SELECT 1 FROM tag WHERE tag_id = ?1"), {id});
                 }
                 // An answer of any other kind has no row to look for and is accepted as it
                 // stands.
                 return true;
             },
         .repeat = McpAnonymousRepeat::none},
    };
    return tools;
}

} // namespace zm::mcp
