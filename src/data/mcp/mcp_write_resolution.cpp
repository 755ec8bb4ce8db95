/*
 * Turns stored records and an agent's references into the currencies, ids and side data a write
 * needs. The currency reader walks a table of sources by record type, while the builder derives a
 * new snapshot from the accounts and the rate table. The tag, category and account resolvers load
 * or receive candidates, match the reference and throw when nothing fits. The lock check and the
 * refund sum look at what already hangs on a record. Nothing is shared between calls except
 * constants.
 */
#include "data/mcp/mcp_write_resolution.h"

#include "core/failure.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_facts.h"
#include "domain/automation/entity_refs.h"
#include "domain/batch/batch_edit.h"
#include "domain/ledger/record_relations.h"
#include "domain/mcp/mcp_arguments.h"
#include "core/json_text.h"

#include <optional>

namespace zm::mcp {

namespace {

// Where a candidate currency of a record comes from.
enum class CurrencySource {
    snapshotAccount, // "ac"
    snapshotSource, // "sc"
    asset,
    fromAsset,
    toAsset,
    fromElseAsset, // from_asset_id, or asset_id when that is -1
    loanInterestSide, // the side account of a loan interest record
};

// One order of sources for a group of record types. The lists only view their arrays, so rows
// belong in a table that lives as long as the program.
struct PrimaryCurrencyRow {
    std::initializer_list<int> types;
    std::initializer_list<CurrencySource> order;
};

using S = CurrencySource;
// The types 0 to 17 each stand in exactly one row, and the search stops at the first row that
// holds the type. A type in no row ends at "CNY".
const PrimaryCurrencyRow kPrimaryCurrencyRows[] = {
    {{0, 1, 9, 11, 12, 13, 14, 15, 16, 17}, {S::snapshotAccount, S::asset, S::snapshotSource}},
    {{2}, {S::snapshotSource, S::fromAsset, S::snapshotAccount}},
    {{3}, {S::snapshotAccount, S::fromElseAsset, S::snapshotSource}},
    {{4}, {S::snapshotAccount, S::snapshotSource, S::fromElseAsset}},
    {{5, 8}, {S::snapshotAccount, S::toAsset, S::snapshotSource, S::fromAsset}},
    {{6, 7}, {S::snapshotAccount, S::fromAsset, S::snapshotSource, S::toAsset}},
    {{10}, {S::snapshotAccount, S::snapshotSource, S::loanInterestSide}},
};

std::optional<QString> recordAssetCurrency(const McpAssetMap& assets, qint64 id)
{
    // -1 stands for "no account" in a record's account fields.
    if (id == -1)
        return std::nullopt;
    const auto it = assets.constFind(id);
    if (it == assets.constEnd())
        return std::nullopt;
    return ledger::normalizeCurrency(it->currency);
}

// Sub type 0 prefers the from account, the others the to account, and each falls back to the
// opposite one. With sub type 0, from -1 and to 7 the side is 7; with both at -1 it is the
// record's own account, which may be -1 too and then gives no currency.
qint64 loanInterestSideAccount(const db::LedgerRecord& record)
{
    qint64 side = -1;
    if (record.subType == 0)
        side = record.fromAssetId != -1 ? record.fromAssetId : record.toAssetId;
    else
        side = record.toAssetId != -1 ? record.toAssetId : record.fromAssetId;
    return side != -1 ? side : record.assetId;
}

std::optional<QString> candidate(CurrencySource source, const db::LedgerRecord& record,
                                 const std::optional<ledger::CurrencySnapshot>& snapshot, const McpAssetMap& assets)
{
    switch (source) {
    case S::snapshotAccount: return snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
    case S::snapshotSource: return snapshot ? ledger::normalizeCurrency(snapshot->sourceCurrency) : std::nullopt;
    case S::asset: return recordAssetCurrency(assets, record.assetId);
    case S::fromAsset: return recordAssetCurrency(assets, record.fromAssetId);
    case S::toAsset: return recordAssetCurrency(assets, record.toAssetId);
    case S::fromElseAsset:
        // Only -1 moves on to the record's own account. A from id that is set but not in the map
        // gives none, and the next source in the row is tried.
        return recordAssetCurrency(assets, record.fromAssetId != -1 ? record.fromAssetId : record.assetId);
    case S::loanInterestSide: return recordAssetCurrency(assets, loanInterestSideAccount(record));
    }
    return std::nullopt;
}

const QString kCnyCode = QStringLiteral("CNY");

// The kind of category a record type books on: 1 for income and advance
// income, 0 otherwise.
qint64 categoryKindOf(int type) { return ledger::takesIncomeCategory(ledger::recordTypeOf(type)) ? 1 : 0; }

QList<catalog::CategoryRef> categoryCandidates(db::Connection& c, qint64 bookId, int type)
{
    QList<catalog::CategoryRef> out;
    for (const db::RecordCategory& category : ledger::bookCategories(c, bookId)) {
        // Hidden categories stay in with their flag, since the default choice falls back to them
        // when a book has no visible one. The order of the book's list is kept and decides that
        // default.
        if (category.type == categoryKindOf(type))
            out.push_back({category.id, category.name, category.type, category.parentCatId, category.isHide});
    }
    return out;
}

QString tagReference(const Json& value, qsizetype maxLength)
{
    return validateMcpSafeText(jsontext::stringOf(value), QStringLiteral("tags"), true, false, maxLength);
}

} // namespace

QString resolveMcpRecordPrimaryCurrency(const db::LedgerRecord& record, const McpAssetMap& assets)
{
    std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(record.extraInfo).currency();
    // An invalid snapshot is dropped as a whole, so its account currency is not used either.
    if (snapshot && !snapshot->isValid())
        snapshot.reset();
    for (const PrimaryCurrencyRow& row : kPrimaryCurrencyRows) {
        if (std::find(row.types.begin(), row.types.end(), int(record.type)) == row.types.end())
            continue;
        for (const CurrencySource source : row.order) {
            // A source without a currency is passed over. For type 2 with no snapshot, the first
            // source gives none and the from account's currency is returned.
            if (std::optional<QString> code = candidate(source, record, snapshot, assets))
                return *code;
        }
        break;
    }
    return QStringLiteral("CNY");
}

int parseMcpCreateRecordType(const Json& value)
{
    if (value.is_null() || (value.is_string() && jsontext::stringOf(value).trimmed().isEmpty()))
        return 0;
    const std::optional<int> type = mcpParseQueryRecordType(value);
    // A value the reader gives no type for is booked as type 0, like a blank one; only a
    // recognised type outside the list is refused.
    if (!type)
        return 0;
    static const QList<int> writable{0, 1, 2, 3, 9, 16};
    if (!writable.contains(*type)) {
        // The message shows a text trimmed and any other value as its JSON text.
        const QString given =
            value.is_string() ? jsontext::stringOf(value).trimmed() : QString::fromStdString(jsontext::dumpText(value));
        throwValidation(QStringLiteral("不支持创建或编辑该账单类型：") + given);
    }
    return *type;
}

McpAssetRefs mcpAssetRefs(const std::vector<db::Asset>& assets, const std::vector<db::AssetBook>& bindings)
{
    McpAssetRefs out;
    for (const db::Asset& asset : assets)
        out.accounts.push_back({asset.id, asset.name, asset.type, asset.status});
    for (const db::AssetBook& binding : bindings)
        out.links.push_back({binding.assetId, binding.bookId});
    return out;
}

db::Asset matchMcpRequiredAsset(const std::vector<db::Asset>& assets, qint64 bookId, const QString& label,
                                const std::vector<db::AssetBook>& bindings, const QString& reference)
{
    const McpAssetRefs refs = mcpAssetRefs(assets, bindings);
    if (const std::optional<automation::FundingAssetRef> match =
            automation::matchFundingAssetByRef(refs.accounts, bookId, refs.links, reference)) {
        // The matcher works on reduced references, so the full row is fetched again by its id.
        for (const db::Asset& asset : assets) {
            if (asset.id == match->id)
                return asset;
        }
    }
    // Also ends the function: throwValidation does not return, so no value follows it.
    throwValidation(QStringLiteral("找不到可用") + label + QStringLiteral("：") + reference);
}

// Works in minor units throughout. `amount` is the net sum that leaves the paying account, and a
// discount is added on top of it. The rate checks run before the snapshot is built, so an unusable
// rate refuses the write instead of reaching the record.
ledger::RecordExtra buildMcpWriteCurrencyExtra(const Money& amount, const McpWriteCurrencyInput& input,
                                               const ledger::RateTable& rates)
{
    ledger::RecordExtra extra;
    // The two sides differ in their default: a paying account without a usable currency takes the
    // fallback currency, a receiving one takes CNY.
    const QString source = input.paying
        ? ledger::normalizeCurrency(input.paying->currency).value_or(input.fallbackCurrency)
        : input.fallbackCurrency;
    const QString target =
        input.receiving ? ledger::normalizeCurrency(input.receiving->currency).value_or(kCnyCode) : kCnyCode;
    std::optional<ledger::CurrencySnapshot> snapshot;
    if (ledger::recordTypeOf(input.type) == ledger::RecordType::transfer) {
        // A discount of zero or less counts as none.
        const BigInt discountMinor =
            input.discount && input.discount->units() > 0 ? input.discount->units() : BigInt(0);
        // Net 9500 with a discount of 500 makes a gross of 10000. Within one currency an explicit
        // target must then be exactly 10000.
        const BigInt gross = amount.units() + discountMinor;
        if (input.explicitTargetMoney && source == target && input.explicitTargetMoney->units() != gross)
            throwValidation(QStringLiteral("INVALID_ARGUMENT: 同币种转账 target_amount 须等于转出净额加优惠金额"));
        // A CNY transfer with a discount goes on, because the snapshot is what carries the
        // discount.
        if (source == kCnyCode && target == kCnyCode && discountMinor == 0)
            return extra;
        // Checked even when an explicit target makes the conversion needless, since the snapshot
        // is built from the rates as well.
        if (source != kCnyCode)
            rates.requireValidRate(source);
        if (target != kCnyCode)
            rates.requireValidRate(target);
        // The converted fee is dropped; the call is made for its failure, so a fee that cannot be
        // expressed in CNY refuses the write. Without a currency of its own the fee counts in the
        // source currency.
        if (input.fee && input.fee->units() > 0 && input.feeCurrency.value_or(source) != kCnyCode)
            rates.convertStrict(input.fee->units(), input.feeCurrency.value_or(source), kCnyCode);
        // The explicit target wins, then the gross itself within one currency, then the converted
        // gross. The discount is therefore part of what arrives.
        const BigInt targetMinor = input.explicitTargetMoney ? input.explicitTargetMoney->units()
            : source == target                               ? gross
                                                             : rates.convertStrict(gross, source, target);
        // A small gross can convert to 0 minor units, which would take money from one account and
        // add none to the other. An explicit target of 0 is refused here too, while a gross of 0
        // passes.
        if (gross > 0 && targetMinor <= 0)
            throwValidation(QStringLiteral("跨币种折算后入账金额过小（0.00），请调整金额或汇率"));
        if (targetMinor > ledger::kMaxStrictBillAmountMinor)
            throwValidation(QStringLiteral("折算后目标金额超出上限"));
        // Takes the net amount, not the gross; the discount goes in separately and is left out
        // when it is 0.
        snapshot =
            ledger::transferSnapshot(amount.units(), rates, source, target, targetMinor,
                                     discountMinor > 0 ? std::optional<BigInt>(discountMinor) : std::nullopt, true);
    } else {
        if (source == kCnyCode)
            return extra;
        rates.requireValidRate(source);
        // Run only for its failure, as with the fee above; an amount of 0 needs no conversion.
        if (amount.units() > 0)
            rates.convertStrict(amount.units(), source, kCnyCode);
        // Only expense and income carry a discount here; for the other types it is ignored without
        // a message.
        std::optional<BigInt> discountMinor;
        if ((ledger::recordTypeOf(input.type) == ledger::RecordType::expense
             || ledger::recordTypeOf(input.type) == ledger::RecordType::income)
            && input.discount && input.discount->units() > 0)
            discountMinor = input.discount->units();
        // Net 9500 with a discount of 500 passes 9500 as the amount and 10000 as the sum before
        // discount. Without a discount both are 9500.
        snapshot = ledger::billSnapshot(source, amount.units(), rates, source,
                                        amount.units() + discountMinor.value_or(BigInt(0)), discountMinor, true);
    }
    extra.setCurrency(snapshot);
    return extra;
}

QStringList resolveMcpTagRefs(db::Connection& c, const Json& value)
{
    QStringList references;
    if (value.is_null())
        return {};
    if (value.is_array()) {
        // Counts the raw elements, so nulls, blanks and repeated tags use up the limit as well.
        // The comma-separated form is bounded by its length instead.
        if (value.size() > 50)
            throwValidation(QStringLiteral("单笔账单关联标签数量不能超过 50 个"));
        for (const Json& item : value) {
            if (item.is_null())
                continue;
            if (!item.is_string())
                throwValidation(QStringLiteral("tags 数组元素必须为字符串"));
            // An element is not split at commas: ["a,b"] looks for one tag named "a,b", while the
            // plain text "a,b" looks for two.
            const QString reference = tagReference(item, 64);
            if (!reference.isEmpty())
                references << reference;
        }
    } else if (value.is_string()) {
        // The length limit holds for the whole text before it is split.
        for (const QString& piece : tagReference(value, 512).split(u',')) {
            if (!piece.trimmed().isEmpty())
                references << piece.trimmed();
        }
    } else {
        throwValidation(QStringLiteral("参数 tags 必须为字符串数组"));
    }
    // An empty list, or one of nulls and blanks, ends here before the tag table is read.
    if (references.isEmpty())
        return {};
    const std::vector<db::Tag> tags = c.selectRows(db::TagsTable());
    QStringList out;
    for (const QString& reference : references) {
        const QString lowered = reference.toLower();
        const db::Tag* match = nullptr;
        // Once `match` is set, later rows and later passes leave it alone. The order of the passes
        // is thus the order of precedence, and within a pass the first row wins.
        const auto pass = [&](auto accepts) {
            for (const db::Tag& tag : tags) {
                if (!match && accepts(tag))
                    match = &tag;
            }
        };
        // An id must match exactly, including case; only names are compared in lower case.
        pass([&](const db::Tag& tag) { return tag.tagId == reference; });
        pass([&](const db::Tag& tag) { return !tag.hidden && tag.name.trimmed().toLower() == lowered; });
        pass([&](const db::Tag& tag) { return tag.name.trimmed().toLower() == lowered; });
        if (!match)
            throwValidation(QStringLiteral("找不到标签：") + reference);
        // Groups take part in the passes, so a reference that hits a group is refused rather than
        // tried on the next tag of the same name.
        if (match->parent == 1)
            throwValidation(QStringLiteral("不能直接绑定标签组“") + match->name
                            + QStringLiteral("”，请选择具体子标签"));
        // Compared after the lookup, so a tag given once by id and once by name is returned once.
        if (!out.contains(match->tagId))
            out << match->tagId;
    }
    return out;
}

qint64 resolveMcpCategoryForWrite(db::Connection& c, const db::AccountBook& book,
                                  const std::optional<QString>& reference, int type)
{
    // Decided before the categories are read, so a transfer ignores a reference, even one that
    // names nothing.
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer)
        return -1;
    const QList<catalog::CategoryRef> candidates = categoryCandidates(c, book.id, type);
    if (reference && !reference->trimmed().isEmpty()) {
        // Only categories of the type's kind are candidates: the name of an income category is not
        // found for an expense.
        const std::optional<catalog::CategoryRef> match = automation::matchCategoryByRef(candidates, *reference, true);
        if (!match)
            throwValidation(QStringLiteral("在账本“") + book.name + QStringLiteral("”中找不到分类：") + *reference);
        return match->id;
    }
    for (const catalog::CategoryRef& category : candidates) {
        if (!category.hidden)
            return category.id;
    }
    if (candidates.isEmpty())
        throwValidation(QStringLiteral("账本“") + book.name + QStringLiteral("”下暂无可用分类"));
    // Reached when every candidate is hidden; the first of them is taken so the write still gets a
    // category.
    return candidates.front().id;
}

qint64 resolveMcpCrossBookCategoryByName(db::Connection& c, qint64 categoryId, int type, const db::AccountBook& target)
{
    const std::vector<db::RecordCategory> found =
        c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {categoryId});
    // With the original row gone there is no name to carry over, so the target book's default is
    // used.
    if (found.empty())
        return resolveMcpCategoryForWrite(c, target, std::nullopt, type);
    const db::RecordCategory& category = found.front();
    std::optional<db::RecordCategory> parent;
    if (category.parentCatId != -1) {
        const std::vector<db::RecordCategory> parents =
            c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {category.parentCatId});
        // A parent row that no longer exists is treated like no parent, and the bare name becomes
        // the path.
        if (!parents.empty())
            parent = parents.front();
    }
    const QList<catalog::CategoryRef> candidates = categoryCandidates(c, target.id, type);
    // Lunch below Food is searched as "Food>Lunch" first and then as "Lunch".
    const QString path = parent ? parent->name + u'>' + category.name : category.name;
    std::optional<catalog::CategoryRef> match = automation::matchCategoryByRef(candidates, path, true);
    // Without a parent the path was already the bare name, so a second search would find nothing
    // new.
    if (!match && parent)
        match = automation::matchCategoryByRef(candidates, category.name, true);
    if (!match)
        throwValidation(QStringLiteral("目标账本“") + target.name + QStringLiteral("”中不存在同名分类“") + path
                        + QStringLiteral("”，请显式指定 category 参数"));
    return match->id;
}

std::optional<QString> mcpPlanLockMessage(ledger::RecordLock lock, const QString& action)
{
    using ledger::RecordLock;
    switch (lock) {
    case RecordLock::installment:
        return QStringLiteral("分期生成的账单不支持通过 MCP 直接") + action + QStringLiteral("，请前往分期详情管理");
    case RecordLock::settlementRecord: return QStringLiteral("预收/预支结算生成的子单不支持通过 MCP 直接") + action;
    case RecordLock::settledAdvance:
        return QStringLiteral("已结算或部分结算的预收/预支账单不支持通过 MCP 直接") + action;
    case RecordLock::savingsPlan:
        return QStringLiteral("存钱计划生成的打卡转账单不支持通过 MCP 直接") + action
            + QStringLiteral("，请前往存钱计划管理");
    case RecordLock::fixedDeposit:
    case RecordLock::depositInterest:
        return QStringLiteral("定期存款关联账单不支持通过 MCP 直接") + action + QStringLiteral("，请前往定期存款管理");
    // None tells the caller that a lock has no plan wording; it does not say that the record is
    // free.
    default: return std::nullopt;
    }
}

void ensureMcpRecordNotPlanLocked(db::Connection& c, const db::LedgerRecord& record, const QString& action,
                                  bool allowSettledAdvanceOrigin)
{
    using ledger::RecordLock;
    const ledger::RecordFacts facts = ledger::readRecordFacts(c, record);
    // The first lock held in this order supplies the message when a record holds several. Each one
    // listed needs a case in mcpPlanLockMessage, because its result is dereferenced below without
    // a check.
    for (const RecordLock lock : {RecordLock::installment, RecordLock::settlementRecord, RecordLock::settledAdvance,
                                  RecordLock::savingsPlan, RecordLock::fixedDeposit, RecordLock::depositInterest}) {
        // Lifts only this lock; a record that is also held by another plan is still refused.
        if (lock == RecordLock::settledAdvance && allowSettledAdvanceOrigin)
            continue;
        if (ledger::holdsLock(facts, lock))
            throwValidation(*mcpPlanLockMessage(lock, action));
    }
}

BigInt mcpExistingCumulativeRefundAndReimburseMinor(db::Connection& c, const db::LedgerRecord& record,
                                                    const QString& currency)
{
    const ledger::RecordRelations relations = ledger::RecordRelations::parse(record.relInfo);
    BigInt total = 0;
    for (const std::optional<ledger::BillLinks>& links : {relations.refunds(), relations.reimbursements()}) {
        if (!links)
            continue;
        for (const ledger::LinkedBill& link : links->links) {
            // A link can outlive its record. Skipping it keeps a deleted refund from counting
            // against the original bill.
            if (!ledger::findRecord(c, link.childId))
                continue;
            // Only the link's side is normalised, so `currency` must come in normalised form. A
            // link of 700 with an account amount of 100 in USD adds 100 when asked for "USD" and
            // 700 when asked for "CNY".
            const bool inCurrency = link.accountMinor && ledger::normalizeCurrency(link.accountCurrency) == currency;
            // Made absolute link by link, so opposite signs do not cancel out: -300 and 200 add up
            // to 500.
            total += absOf(inCurrency ? *link.accountMinor : link.amountMinor);
        }
    }
    return total;
}

} // namespace zm::mcp
