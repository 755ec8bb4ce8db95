/*
 * Turns an agent's JSON arguments into ledger writes: creating, editing and deleting records,
 * adding refunds and reimbursements, and saving drafts that await confirmation. Each path settles
 * book and accounts first, because the paying or original account decides the currency in which
 * the amount texts are parsed. Requests that break a rule end in throwValidation; what is left
 * becomes one command run through runCommandIn on the caller's connection, and no transaction is
 * opened here. An edit gathers its state in a StoredRecord and an EditPlan, whose fields are
 * filled step by step, so the helpers must run in the order mcpUpdateRecordInTx calls them.
 */
#include "data/mcp/mcp_record_writes.h"

#include "core/failure.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/command/command.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_children.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_save.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_write_resolution.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/record_types.h"
#include "domain/mcp/mcp_arguments.h"

#include <algorithm>
#include <functional>

namespace zm::mcp {

namespace {
using ledger::RecordType;
using ledger::recordTypeOf;

// Fallback wherever no account is involved or a stored currency code does not normalise. A draft
// or transfer entirely in it also needs no exchange rates.
const QString kWriteCny = QStringLiteral("CNY");
// Ceiling in minor units. The checks compare with `>`, so an amount equal to it still passes.
constexpr qint64 kMaxWriteAmountMinor = ledger::kMaxStrictBillAmountMinor;

// An argument sent as null counts as not given here, whereas isPresent further down looks at the
// key alone. Choosing the wrong one of the two changes what a null means in an edit.
bool isGiven(const Json& arguments, const char* key) { return !mcpArgumentOf(arguments, key).is_null(); }

// Accepts null for "no account" and then answers CNY, so callers can pass an unmatched or absent
// account without a check of their own.
QString accountCurrencyOf(const db::Asset* asset)
{
    return asset ? ledger::normalizeCurrency(asset->currency).value_or(kWriteCny) : kWriteCny;
}

// An optional amount argument in `currency`; none when absent.
std::optional<Money> optionalMoney(const Json& arguments, const char* key, const QString& currency)
{
    // The value is brought to text first and then wrapped in Json again, because the strict parser
    // takes a Json. The parser needs the currency too, so the account must be settled before this
    // is called.
    const std::optional<QString> text = mcpOptMoneyInputStr(mcpArgumentOf(arguments, key), QString::fromLatin1(key));
    if (!text)
        return std::nullopt;
    return Money::minor(mcpParseStrictMoney(Json(jsontext::toStd(*text)), QString::fromLatin1(key), currency),
                        currency);
}

// The result points into `assets`: it holds only while that vector lives and is not changed. Null
// means that no account has the id.
const db::Asset* assetIn(const std::vector<db::Asset>& assets, qint64 id)
{
    for (const db::Asset& asset : assets) {
        if (asset.id == id)
            return &asset;
    }
    return nullptr;
}

QString recordTypeName(int type) { return ledger::recordTypeLabel(ledger::RecordType(type)); }

// A snapshot that fails isValid is reported as none, so callers treat a damaged snapshot like a
// record that was saved without one.
std::optional<ledger::CurrencySnapshot> storedSnapshot(const db::LedgerRecord& record)
{
    std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(record.extraInfo).currency();
    if (snapshot && !snapshot->isValid())
        return std::nullopt;
    return snapshot;
}

// ---- create_record -------------------------------------------------------------------------------

struct CreateAccounts {
    // Both pointers lead into the account vector passed to matchCreateAccounts, which therefore
    // has to outlive this struct.
    const db::Asset* paying = nullptr; // the record's account, or a transfer's paying one
    const db::Asset* receiving = nullptr; // a transfer's receiving account
};

// `asset` and `from_asset` stand in for each other, with the preference depending on the type:
// `asset` wins for a bill, `from_asset` for a transfer. A bill may go without an account and
// leaves both pointers null, while a transfer is refused unless both ends are named.
CreateAccounts matchCreateAccounts(const Json& arguments, int type, const std::vector<db::Asset>& assets,
                                   const std::vector<db::AssetBook>& bindings, qint64 bookId)
{
    // The chosen key is passed on as the argument's name as well, so that it is read and reported
    // under the key the agent used. With neither given, the second key is read and yields no
    // reference.
    const auto reference = [&](const char* first, const char* second) {
        const char* key = isGiven(arguments, first) ? first : second;
        return mcpOptRefStr(mcpArgumentOf(arguments, key), QString::fromLatin1(key), 256);
    };
    // The match is reduced to its id and looked up again, so that the stored pointer leads into
    // the caller's vector whatever the matcher returned.
    const auto match = [&](const QString& label, const QString& ref) {
        return assetIn(assets, matchMcpRequiredAsset(assets, bookId, label, bindings, ref).id);
    };
    CreateAccounts out;
    if (recordTypeOf(type) != RecordType::transfer) {
        if (const std::optional<QString> ref = reference("asset", "from_asset"))
            out.paying = match(QStringLiteral("账户"), *ref);
        return out;
    }
    const std::optional<QString> from = reference("from_asset", "asset");
    const std::optional<QString> to =
        mcpOptRefStr(mcpArgumentOf(arguments, "to_asset"), QStringLiteral("to_asset"), 256);
    if (!from || !to)
        throwValidation(QStringLiteral("转账必须提供有效的转出账户与转入账户"));
    out.paying = match(QStringLiteral("转出账户"), *from);
    out.receiving = match(QStringLiteral("转入账户"), *to);
    // Compared by id after matching, so two different references to one account are caught as
    // well.
    if (out.paying->id == out.receiving->id)
        throwValidation(QStringLiteral("转出和转入账户不能相同"));
    return out;
}

// Amounts come from the row as it was saved, not from the arguments, while type and currency are
// the ones the caller settled before writing. Masking applies to the account balance only; the
// record's own amounts are put with masking off.
Json createResult(db::Connection& c, const db::LedgerRecord& record, const db::AccountBook& book, int type,
                  const QString& currency, const McpPrivacySettings& privacy)
{
    Json out = Json::object();
    out["record_id"] = jsontext::toStd(record.recordId);
    out["book_id"] = book.id;
    out["book_name"] = jsontext::toStd(book.name);
    out["type"] = type;
    out["type_name"] = jsontext::toStd(recordTypeName(type));
    putMcpAmount(out, "money_minor", "money_decimal", record.moneyMinor, currency, false);
    if (record.discountMinor)
        putMcpAmount(out, "discount_minor", "discount_decimal", *record.discountMinor, currency, false);
    out["currency"] = jsontext::toStd(currency);
    if (recordTypeOf(type) == RecordType::transfer) {
        const std::optional<ledger::CurrencySnapshot> snapshot = storedSnapshot(record);
        // For a transfer the snapshot's account currency is that of the receiving side. Without a
        // usable snapshot the receiving account's present currency is taken, and failing that the
        // paying currency.
        std::optional<QString> target = snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
        if (!target) {
            if (const std::optional<db::Asset> to = ledger::findAsset(c, record.toAssetId))
                target = ledger::normalizeCurrency(to->currency);
        }
        const QString targetCurrency = target.value_or(currency);
        // Without a converted amount in the snapshot, the receiving side gets the net amount plus
        // the discount. With 9000 saved and a discount of 1000 the target is 10000, which differs
        // from 9000, so the target fields are written below. Without a discount both are 9000 and,
        // in one currency, the fields are left out.
        BigInt targetMinor = record.moneyMinor;
        if (snapshot && snapshot->accountMinor)
            targetMinor = *snapshot->accountMinor;
        else if (record.discountMinor && *record.discountMinor > 0)
            targetMinor += *record.discountMinor;
        if (targetCurrency != currency || targetMinor != record.moneyMinor) {
            out["target_currency"] = jsontext::toStd(targetCurrency);
            putMcpAmount(out, "target_money_minor", "target_money_decimal", targetMinor, targetCurrency, false);
        }
    }
    // Transfers and reimbursable expenses keep their paying account in fromAssetId, the other
    // bills in assetId. -1 means no account, in which case the answer has no asset fields.
    const qint64 accountId = record.fromAssetId != -1 ? record.fromAssetId : record.assetId;
    if (accountId != -1) {
        if (const std::optional<db::Asset> account = ledger::findAsset(c, accountId)) {
            const bool masked = privacy.isAssetAmountHidden(account->id);
            out["asset_id"] = account->id;
            out["asset_name"] = jsontext::toStd(account->name);
            putMcpAmount(out, "asset_balance_minor", "asset_balance_decimal", account->balanceMinor,
                         accountCurrencyOf(&*account), masked);
            if (masked)
                out["money_hidden"] = true;
        }
    }
    return out;
}

// ---- refunds and reimbursements ----------------------------------------------------------------

// What a refund or a reimbursement differs in.
struct ChildKind {
    // The texts are UTF-8 and go through QString::fromUtf8 at use. currencyMessage and
    // ceilingMessage are left open on purpose: addChild appends the currency or the remaining sum
    // and then the closing bracket.
    const char* missingMessage;
    const char* action;
    const char* accountLabel;
    const char* currencyMessage; // before the receiving account's currency
    const char* amountMessage;
    const char* ceilingMessage;
    // Key under which the answer carries the new child's id, since the two kinds report it under
    // different names.
    const char* idKey;
    // Selects both the check on the original record and the ledger command, so it has to agree
    // with the texts beside it.
    bool refund;
};

// The values are matched to ChildKind by position, and seven neighbouring members share one type.
// Reordering the struct without reordering both constants would still compile but mix up the
// messages.
const ChildKind kRefund{"找不到原账单：",   "添加退款",
                        "退款账户",         "退款账户币种（",
                        "退款金额须大于 0", "累计退款与报销金额不能超过原账单实付金额（当前剩余可退额度：",
                        "refund_record_id", true};
const ChildKind kReimbursement{"找不到原报销账单：", "登记报销",
                               "报销收款账户",       "报销入账账户币种（",
                               "报销金额须大于 0",   "累计报销与退款金额不能超过原报销单金额（当前剩余待报额度：",
                               "receipt_record_id",  false};

// Shared path of refunds and reimbursements. The original record supplies the default account, the
// currency and the ceiling; `kind` supplies the wording, one type check and the command. The
// child's amount has to be in the original's account currency, as it is added to sums in that
// currency without conversion.
Json addChild(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs,
              const ChildKind& kind)
{
    const QString originId =
        mcpReqTextStr(mcpArgumentOf(arguments, "origin_id"), QStringLiteral("origin_id"), false, 128);
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, originId);
    if (!found)
        throwValidation(QString::fromUtf8(kind.missingMessage) + originId);
    const db::LedgerRecord& origin = *found;
    // Zero is refused along with negative amounts, as nothing was paid that could flow back.
    if (kind.refund && origin.moneyMinor <= 0)
        throwValidation(QStringLiteral("负额冲减账单不支持添加退款"));
    if (!kind.refund && recordTypeOf(origin.type) != RecordType::reimbursableExpense)
        throwValidation(QStringLiteral("只有报销账单可以登记报销收款"));
    const QString action = QString::fromUtf8(kind.action);
    // The lock check and the hidden-account check below come before any message that quotes a
    // currency or a remaining sum, so a record refused by them reveals neither.
    ensureMcpRecordNotPlanLocked(c, origin, action);
    const std::vector<db::Asset> assets = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const McpAssetMap assetMap = mcpAssetMap(assets);
    const std::vector<db::AssetBook> bindings = c.selectRows(db::AssetBooksTable());
    ensureMcpNoHiddenAssetReferenced({origin.assetId, origin.fromAssetId, origin.toAssetId}, assetMap, action);

    // A reimbursable expense has its account in fromAssetId, with assetId as the fallback when
    // that is -1. The other types use assetId directly.
    const qint64 originAccount =
        recordTypeOf(origin.type) == RecordType::reimbursableExpense && origin.fromAssetId != -1 ? origin.fromAssetId
                                                                                                 : origin.assetId;
    // Unless another account is named, the money returns to the one it left. This can be -1 when
    // the original had no account; the child then has none either.
    qint64 receiving = originAccount;
    if (const std::optional<QString> ref =
            mcpOptRefStr(mcpArgumentOf(arguments, "asset"), QStringLiteral("asset"), 256))
        receiving =
            matchMcpRequiredAsset(assets, origin.accountBookId, QString::fromUtf8(kind.accountLabel), bindings, *ref)
                .id;
    const std::optional<ledger::CurrencySnapshot> snapshot = storedSnapshot(origin);
    // The currency recorded with the bill outranks the account's present one, so a later change of
    // the account does not reinterpret the old amount. The snapshot's source currency is a last
    // resort before CNY.
    std::optional<QString> currency = snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
    if (!currency && assetMap.contains(originAccount))
        currency = ledger::normalizeCurrency(assetMap.value(originAccount).currency);
    if (!currency && snapshot)
        currency = ledger::normalizeCurrency(snapshot->sourceCurrency);
    const QString accountCurrency = currency.value_or(kWriteCny);
    // An id that is no longer among the accounts skips the comparison, as there is no currency to
    // compare with.
    if (receiving != -1 && assetMap.contains(receiving)) {
        const QString receivingCurrency = accountCurrencyOf(&*assetMap.constFind(receiving));
        if (receivingCurrency != accountCurrency)
            throwValidation(QString::fromUtf8(kind.currencyMessage) + receivingCurrency
                            + QStringLiteral("）须与原账单账户币种（") + accountCurrency + QStringLiteral("）一致"));
    }
    const qint64 amount =
        mcpParseStrictMoney(mcpArgumentOf(arguments, "amount"), QStringLiteral("amount"), accountCurrency);
    if (amount <= 0)
        throwValidation(QString::fromUtf8(kind.amountMessage));
    // The ceiling is what the account was charged, not the price in the source currency: a bill
    // priced in USD and booked to a CNY account is limited by its CNY amount. Without a converted
    // amount the stored amount is already in the account currency.
    const BigInt paid = absOf(snapshot && snapshot->accountMinor ? *snapshot->accountMinor : origin.moneyMinor);
    const BigInt sofar = mcpExistingCumulativeRefundAndReimburseMinor(c, origin, accountCurrency);
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    // One flag for the error text and the answer, so that neither shows a sum the other hides. A
    // hidden receiving account is enough to mask.
    const bool masked = isMcpRecordMoneyMasked(origin, privacy) || privacy.isAssetAmountHidden(receiving);
    // Reaching the ceiling exactly is allowed. With 10000 paid and 3000 already returned, 7000
    // passes, while 8000 makes 11000 and is refused with 7000 named as the remainder. If the
    // earlier total already exceeds what was paid, the remainder is shown as 0 instead of a
    // negative number.
    if (sofar + amount > paid) {
        const BigInt remaining = paid - sofar > 0 ? paid - sofar : BigInt(0);
        throwValidation(QString::fromUtf8(kind.ceilingMessage)
                        + (masked ? QStringLiteral("***") : Money::minor(remaining, accountCurrency).decimal())
                        + QStringLiteral("）"));
    }
    const qint64 time =
        mcpParseTimestampOrNow(mcpArgumentOf(arguments, "record_time"), QStringLiteral("record_time"), nowMs);
    const QString remark =
        mcpOptTextStr(mcpArgumentOf(arguments, "remark"), QStringLiteral("remark"), true, 2000).value_or(QString());
    const ledger::ChildRecordDraft draft{Money::minor(amount, accountCurrency), receiving, time, remark};
    // The command checks nothing in this function's wording, so the refusals above must come
    // first. Its result is the id of the new child record.
    const QString childId = runCommandIn(c, nowMs, innerCommandId,
                                         kind.refund ? ledger::addRefundCommand(originId, draft)
                                                     : ledger::addReimbursementCommand(originId, draft));
    Json out = Json::object();
    out[kind.idKey] = jsontext::toStd(childId);
    out["origin_id"] = jsontext::toStd(originId);
    out["currency"] = jsontext::toStd(accountCurrency);
    putMcpAmount(out, "amount_minor", "amount_decimal", BigInt(amount), accountCurrency, masked);
    if (masked)
        out["money_hidden"] = true;
    // A missing account is answered as null, so that the internal -1 does not reach the agent as
    // if it were an id.
    out["asset_id"] = receiving == -1 ? Json(nullptr) : Json(receiving);
    return out;
}

// ---- update_record -------------------------------------------------------------------------------

// What an edit starts from: the stored record and what its currencies were.
struct StoredRecord {
    // A copy of the row taken before the edit, with which the helpers compare the new values.
    db::LedgerRecord row;
    // Present only when valid. A non-empty result of the two snapshot currency helpers therefore
    // implies that it may be dereferenced.
    std::optional<ledger::CurrencySnapshot> snapshot;
    // Currency the stored amount is in. requireExplicitAmounts compares the new account's currency
    // with it to decide whether the old figure may be reused.
    QString oldPrimary;
    BigInt storedDiscount; // 0 when absent or not above 0
    // Loaded after the accounts are chosen and before refuseAccountMoves, which checks the fee's
    // account, and editFee, which may carry the fee over.
    std::optional<db::LedgerRecord> fee; // of an old transfer
};

// The accounts, currencies and cases the edit works with.
struct EditPlan {
    // Filled in three stages: the entry point sets type, book and the flags for sent arguments,
    // chooseEditAccounts sets the three ids, and decideCurrencies sets the currencies and the case
    // flags. A helper must not read a field before its stage has run.
    int newType = 0;
    db::AccountBook book;
    bool bookChanged = false;
    // -1 means no account. Which ids are in use depends on newType: a transfer uses from and to, a
    // reimbursable expense only from, the other types only assetId. The unused ones are reset to
    // -1.
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    QString accountCurrency;
    // Meaningful for a transfer only; for other types it keeps this default.
    QString targetCurrency = kWriteCny;
    // Describes the stored record, not the edited one: a bill, not a transfer, whose snapshot
    // names two different currencies.
    bool crossCurrencyBill = false;
    // The stored amount stands as it is: editAmount returns it unchanged and checkEditLimits does
    // not test it.
    bool keptAmount = false;
    // The account currency changes under a cross-currency bill and no amounts were sent. The price
    // in the source currency then stays fixed and the account amount is worked out anew from it.
    bool reanchored = false;
    // A null amount counts as not given, so it keeps the stored one. The discount flag below is
    // set by the key alone, so a null discount clears the stored one.
    bool amountGiven = false;
    bool discountPresent = false;
    bool targetGiven = false;
    // The account that pays or receives the record's own amount, and thereby the one that decides
    // its currency. It reads newType and the ids, so it is usable only after chooseEditAccounts.
    qint64 newPrimaryAccount() const
    {
        return recordTypeOf(newType) == RecordType::transfer || recordTypeOf(newType) == RecordType::reimbursableExpense
            ? fromAssetId
            : assetId;
    }
};

// True for a key sent as null too, which lets an edit tell clearing from leaving alone: a null
// remark empties the stored remark, a missing one keeps it.
bool isPresent(const Json& arguments, const char* key) { return arguments.is_object() && arguments.contains(key); }

// Empty when there is no snapshot or its code does not normalise. Test for that before reading a
// difference between two results as a change of currency.
QString snapshotAccountCurrency(const StoredRecord& stored)
{
    return stored.snapshot ? ledger::normalizeCurrency(stored.snapshot->accountCurrency).value_or(QString())
                           : QString();
}

QString snapshotSourceCurrency(const StoredRecord& stored)
{
    return stored.snapshot ? ledger::normalizeCurrency(stored.snapshot->sourceCurrency).value_or(QString()) : QString();
}

// Unlike accountCurrencyOf, an unknown id gives an empty string instead of CNY, so that callers
// can try other sources before they fall back.
QString currencyOfAccount(const McpAssetMap& assets, qint64 id)
{
    const auto it = assets.constFind(id);
    return it == assets.constEnd() ? QString() : ledger::normalizeCurrency(it->currency).value_or(QString());
}

// Error texts can concern accounts that no longer exist, for which the bare id is shown.
QString nameOrId(const McpAssetMap& assets, qint64 id)
{
    const auto it = assets.constFind(id);
    return it == assets.constEnd() ? QString::number(id) : it->name;
}

// The agent's wording of the ledger's refusal to save over `record`.
QString uneditableMessage(ledger::RecordLock lock, const db::LedgerRecord& record)
{
    using ledger::RecordLock;
    // These locks get wording that tells the agent what to do instead; the remaining ones go on to
    // the plan wording and then to the ledger's own message.
    switch (lock) {
    case RecordLock::unsupportedType:
        return recordTypeName(int(record.type)) + QStringLiteral("记录不支持通过普通改单修改");
    case RecordLock::linkedChild:
        return QStringLiteral("退款或报销关联子单不支持通过普通改单修改，请删除后在原账单重新登记");
    case RecordLock::negativeAmount: return QStringLiteral("导入的负额冲减账单不支持编辑，请删除后重记");
    default: break;
    }
    // Gives none for a lock that has nothing to do with plans, and then the ledger's text for
    // saving applies.
    const std::optional<QString> planned = mcpPlanLockMessage(lock, QStringLiteral("修改"));
    return planned ? *planned : ledger::lockMessage(lock, ledger::RecordAction::save).value_or(QString());
}

// The refusals of records an edit must not touch: the ledger's locks on
// saving over a record, then the hidden accounts of its tree.
void refuseUneditable(db::Connection& c, const db::LedgerRecord& record, const McpAssetMap& assets)
{
    if (const std::optional<ledger::RecordLock> lock =
            ledger::refusingLock(ledger::readRecordFacts(c, record), ledger::RecordAction::save))
        throwValidation(uneditableMessage(*lock, record));
    ensureMcpRecordTreeNoHiddenAssets(c, record, assets, QStringLiteral("修改"));
}

// An edit stays in the record's own book unless another is named. Should that book's row be gone,
// the choice is made as if no book had been named at all.
db::AccountBook chooseEditBook(db::Connection& c, const Json& arguments, const db::LedgerRecord& record)
{
    // Read only to learn whether a book was named; chooseMcpBook reads the argument again by
    // itself.
    const std::optional<QString> reference =
        mcpOptRefStr(mcpArgumentOf(arguments, "book"), QStringLiteral("book"), 256);
    if (reference)
        return chooseMcpBook(c, arguments).selected;
    const std::vector<db::AccountBook> own =
        c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {record.accountBookId});
    if (!own.empty())
        return own.front();
    return chooseMcpBook(c, Json::object()).selected;
}

// The new accounts by new type; stored accounts carry over without a
// reference.
void chooseEditAccounts(const Json& arguments, const db::LedgerRecord& old, const std::vector<db::Asset>& assets,
                        const std::vector<db::AssetBook>& bindings, EditPlan& plan)
{
    // Same aliasing as on creation, with the preferred key first.
    const auto reference = [&](const char* first, const char* second) {
        const char* key = isGiven(arguments, first) ? first : second;
        return mcpOptRefStr(mcpArgumentOf(arguments, key), QString::fromLatin1(key), 256);
    };
    const auto match = [&](const char* label, const QString& ref) {
        return matchMcpRequiredAsset(assets, plan.book.id, QString::fromUtf8(label), bindings, ref).id;
    };
    // Account an old reimbursable expense was paid from, drawn from its two account fields. It is
    // the carried-over account when such a record keeps or changes its type.
    const qint64 effective = ledger::effectiveReimburseAssetId(old.fromAssetId, old.assetId);
    const RecordType oldType = recordTypeOf(old.type);
    // A transfer has two accounts and a bill has one, so the paying side is carried over, or the
    // receiving side if there is no paying one. A transfer from account 3 to account 8 that
    // becomes an expense is booked to 3.
    const qint64 oldTransferSide = old.fromAssetId != -1 ? old.fromAssetId : old.toAssetId;
    if (recordTypeOf(plan.newType) == RecordType::transfer) {
        const std::optional<QString> from = reference("from_asset", "asset");
        // A reference wins; otherwise the stored account is taken from whichever field the old
        // type kept it in.
        plan.fromAssetId = from                          ? match("转出账户", *from)
            : oldType == RecordType::transfer            ? old.fromAssetId
            : oldType != RecordType::reimbursableExpense ? old.assetId
                                                         : effective;
        const std::optional<QString> to =
            mcpOptRefStr(mcpArgumentOf(arguments, "to_asset"), QStringLiteral("to_asset"), 256);
        plan.toAssetId = to ? match("转入账户", *to) : old.toAssetId;
        plan.assetId = -1;
    } else if (recordTypeOf(plan.newType) == RecordType::reimbursableExpense) {
        const std::optional<QString> from = reference("from_asset", "asset");
        plan.fromAssetId = from                          ? match("垫付账户", *from)
            : oldType == RecordType::transfer            ? oldTransferSide
            : oldType == RecordType::reimbursableExpense ? effective
                                                         : (old.assetId != -1 ? old.assetId : old.fromAssetId);
        // Cleared so that a type change leaves no account behind in a field the new type does not
        // use. The ids are later compared with the old ones and checked one by one, where a
        // leftover would count.
        plan.assetId = -1;
        plan.toAssetId = -1;
    } else {
        const std::optional<QString> ref = reference("asset", "from_asset");
        // The same order of sources, ending in assetId, which is where the account belongs for
        // these types.
        plan.assetId = ref                               ? match("账户", *ref)
            : oldType == RecordType::transfer            ? oldTransferSide
            : oldType == RecordType::reimbursableExpense ? (effective != -1 ? effective : old.assetId)
                                                         : old.assetId;
        plan.fromAssetId = -1;
        plan.toAssetId = -1;
    }
}

// The settled-account, book-binding and linked-children refusals.
void refuseAccountMoves(db::Connection& c, const Json& arguments, const StoredRecord& stored, const EditPlan& plan,
                        const McpAssetMap& assets, const std::vector<db::Asset>& usable)
{
    const db::LedgerRecord& old = stored.row;
    // The presence of the key counts, not its value, so even a null or unchanged amount subjects
    // the edit to the checks below.
    const bool moneyArgument = isPresent(arguments, "amount") || isPresent(arguments, "target_amount")
        || isPresent(arguments, "discount") || isPresent(arguments, "fee") || isPresent(arguments, "fee_from_target");
    const bool typeChanged = plan.newType != old.type;
    const bool accountsChanged =
        plan.assetId != old.assetId || plan.fromAssetId != old.fromAssetId || plan.toAssetId != old.toAssetId;
    // A settled account must keep its balance, so only edits that could move money are checked; a
    // changed remark, category or time passes. Old and new accounts are both tested, since moving
    // a bill away from an account alters it as much as moving one onto it.
    if (moneyArgument || typeChanged || accountsChanged) {
        QList<qint64> ids{old.assetId, old.fromAssetId, old.toAssetId};
        if (stored.fee)
            ids << stored.fee->assetId;
        ids << plan.assetId << plan.fromAssetId << plan.toAssetId;
        for (const qint64 id : ids) {
            // No account and accounts that no longer exist both map to the end iterator and are
            // skipped.
            const auto it = id == -1 ? assets.constEnd() : assets.constFind(id);
            if (it != assets.constEnd() && it->status == ledger::kAccountSettled)
                throwValidation(QStringLiteral("已结清账户“") + it->name
                                + QStringLiteral("”的历史账单禁止修改金额、优惠、手续费、类型或换绑账户"));
        }
    }
    const auto isUsable = [&usable](qint64 id) {
        return std::any_of(usable.begin(), usable.end(), [id](const db::Asset& asset) { return asset.id == id; });
    };
    // A mere change of accounts needs no test here, because chooseEditAccounts matched the named
    // ones within the chosen book. The test is for accounts that were carried over and may not be
    // bound to that book.
    if (moneyArgument || typeChanged || plan.bookChanged) {
        for (const qint64 id : {plan.assetId, plan.fromAssetId, plan.toAssetId}) {
            if (id != -1 && !isUsable(id))
                throwValidation(QStringLiteral("账户“") + nameOrId(assets, id) + QStringLiteral("”未绑定到账本“")
                                + plan.book.name + QStringLiteral("”，禁止跨账本扣减或入账"));
        }
    }
    if (!plan.bookChanged)
        return;
    // When the bill changes book, the accounts of its refunds and reimbursements must be bound to
    // the new book as well, or parent and child would end up across two books. Blank child ids and
    // children that no longer exist are skipped.
    const ledger::RecordRelations relations = ledger::RecordRelations::parse(old.relInfo);
    for (const std::optional<ledger::BillLinks>& links : {relations.refunds(), relations.reimbursements()}) {
        if (!links)
            continue;
        for (const ledger::LinkedBill& link : links->links) {
            if (link.childId.trimmed().isEmpty())
                continue;
            const std::optional<db::LedgerRecord> child = ledger::findRecord(c, link.childId.trimmed());
            if (!child)
                continue;
            for (const qint64 id : {child->assetId, child->fromAssetId, child->toAssetId}) {
                if (id != -1 && !isUsable(id))
                    throwValidation(QStringLiteral("关联退款或报销子单使用的账户“") + nameOrId(assets, id)
                                    + QStringLiteral("”未绑定到账本“") + plan.book.name
                                    + QStringLiteral("”，禁止跨账本移动"));
            }
        }
    }
}

// The currencies and cases of the edit.
void decideCurrencies(const StoredRecord& stored, const McpAssetMap& assets, EditPlan& plan)
{
    // Runs after the accounts are chosen, as the primary account decides the currency and the
    // flags compare old accounts with new ones.
    const db::LedgerRecord& old = stored.row;
    const RecordType oldType = recordTypeOf(old.type);
    const RecordType newType = recordTypeOf(plan.newType);
    const qint64 primary = plan.newPrimaryAccount();
    if (primary != -1 && assets.contains(primary)) {
        plan.accountCurrency = currencyOfAccount(assets, primary);
        if (plan.accountCurrency.isEmpty())
            plan.accountCurrency = kWriteCny;
    } else if (oldType == RecordType::transfer || !stored.snapshot) {
        // For an old transfer the snapshot's account currency belongs to the receiving side, so it
        // says nothing about the paying one and is not consulted.
        plan.accountCurrency = kWriteCny;
    } else {
        // Only reached without a usable primary account. What the amount was booked in comes
        // first, then the currency it was priced in.
        plan.accountCurrency = !snapshotAccountCurrency(stored).isEmpty() ? snapshotAccountCurrency(stored)
            : !snapshotSourceCurrency(stored).isEmpty()                   ? snapshotSourceCurrency(stored)
                                                                          : kWriteCny;
    }
    if (newType == RecordType::transfer) {
        plan.targetCurrency = currencyOfAccount(assets, plan.toAssetId);
        if (plan.targetCurrency.isEmpty())
            plan.targetCurrency = kWriteCny;
    }
    const QString sc = snapshotSourceCurrency(stored);
    const QString ac = snapshotAccountCurrency(stored);
    // Transfers are left out because their snapshot names the currencies of two accounts, not a
    // price and the account charged for it.
    plan.crossCurrencyBill = oldType != RecordType::transfer && !sc.isEmpty() && !ac.isEmpty() && sc != ac;
    // Old and new primary accounts are worked out by the rules of their own types, so that turning
    // an expense into a reimbursable one on the same account still counts as the same account.
    const qint64 oldPrimaryAccount = oldType == RecordType::reimbursableExpense
        ? ledger::effectiveReimburseAssetId(old.fromAssetId, old.assetId)
        : old.assetId;
    const qint64 newPrimaryForKept = newType == RecordType::reimbursableExpense ? plan.fromAssetId : plan.assetId;
    // A stored amount cannot simply stand when a transfer is involved, when there is no snapshot,
    // or when amount or discount was sent. A new type without discounts rules it out too if there
    // is a discount, because that part of the bill falls away.
    const bool excluded = newType == RecordType::transfer || oldType == RecordType::transfer || !stored.snapshot
        || plan.amountGiven || plan.discountPresent
        || (!ledger::isExpenseOrIncome(newType) && stored.storedDiscount > 0);
    // Same account, or for a cross-currency bill an account in the same currency. A USD bill
    // booked to one CNY account and moved to another CNY account keeps both amounts and its
    // snapshot, untouched by today's rates.
    plan.keptAmount =
        !excluded && (oldPrimaryAccount == newPrimaryForKept || (plan.crossCurrencyBill && plan.accountCurrency == ac));
    // If that USD bill moves to an HKD account instead, the CNY amount is of no use, so the HKD
    // amount is computed from the USD price.
    plan.reanchored = plan.crossCurrencyBill && newType != RecordType::transfer && !plan.amountGiven
        && !plan.discountPresent && plan.accountCurrency != ac;
}

QString quoted(const QString& text) { return u'"' + text + u'"'; }

// The refusals that ask for explicit amounts after a currency changed.
void requireExplicitAmounts(const StoredRecord& stored, const McpAssetMap& assets, const EditPlan& plan)
{
    // Keeps a stored figure from being read in another currency. Without these refusals 10000
    // minor units of CNY would be booked as 10000 minor units of USD. It must run before
    // editAmount and keptDiscount, which reuse stored figures on the strength of it.
    const db::LedgerRecord& old = stored.row;
    const QString& acc = plan.accountCurrency;
    const QString ac = snapshotAccountCurrency(stored);
    const auto changed = [](const char* what, const QString& from, const QString& to) {
        return QStringLiteral("INVALID_ARGUMENT: ") + QString::fromUtf8(what) + QStringLiteral("币种已由 ") + from
            + QStringLiteral(" 变更为 ") + to;
    };
    if (recordTypeOf(plan.newType) == RecordType::transfer) {
        if (acc != stored.oldPrimary && !plan.amountGiven)
            throwValidation(changed("转出账户", stored.oldPrimary, acc)
                            + QStringLiteral("，请显式传入新币种下的 amount（及 currency: ") + quoted(acc)
                            + QStringLiteral("）"));
        // A new amount does not settle the discount: the old one is still in the old currency and
        // has to be restated or cleared separately.
        if (acc != stored.oldPrimary && stored.storedDiscount > 0 && !plan.discountPresent)
            throwValidation(changed("转出账户", stored.oldPrimary, acc)
                            + QStringLiteral(" 且原账单含优惠金额，请显式传入新币种下的 discount（或传 ")
                            + quoted(QStringLiteral("0")) + QStringLiteral(" 清空）"));
        // For a bill that becomes a transfer, the bill's own currency serves as the old target, so
        // a receiving account in that currency needs no confirmation.
        QString oldTarget = stored.oldPrimary;
        if (recordTypeOf(old.type) == RecordType::transfer) {
            oldTarget = !ac.isEmpty() ? ac : currencyOfAccount(assets, old.toAssetId);
            if (oldTarget.isEmpty())
                oldTarget = stored.oldPrimary;
        }
        // Either figure is enough: the amount can be converted for the receiving side, and an
        // explicit target states it outright.
        if (plan.targetCurrency != oldTarget && !plan.amountGiven && !plan.targetGiven)
            throwValidation(changed("转入账户", oldTarget, plan.targetCurrency)
                            + QStringLiteral("，请显式传入 amount 或 target_amount 以确认跨币种转账金额"));
        return;
    }
    // A cross-currency bill may change its account currency without new amounts, because it can be
    // recomputed from its source price. Only combinations with a discount that would leave the
    // amounts unclear are refused here.
    if (plan.crossCurrencyBill && acc != ac) {
        if (plan.amountGiven)
            return;
        // A discount alone would be in the new currency while the amount it belongs to has not
        // been restated.
        if (plan.discountPresent)
            throwValidation(QStringLiteral("INVALID_ARGUMENT: 跨币种账单更换账户币种（") + ac + QStringLiteral(" -> ")
                            + acc + QStringLiteral("）并同时修改优惠金额时，请显式传入新币种下的 amount"));
        if (stored.storedDiscount > 0 && !ledger::isExpenseOrIncome(recordTypeOf(plan.newType)))
            throwValidation(QStringLiteral("INVALID_ARGUMENT: 含优惠金额的跨币种账单更换账户币种（") + ac
                            + QStringLiteral(" -> ") + acc
                            + QStringLiteral("）并切换账单类型时，请显式传入新币种下的 amount"));
        return;
    }
    // From here on it is a bill without a second currency to recompute from, so a changed currency
    // needs explicit figures.
    if (acc == stored.oldPrimary)
        return;
    if (!plan.amountGiven)
        throwValidation(changed("账户", stored.oldPrimary, acc)
                        + QStringLiteral("，请显式传入新币种下的 amount（及 currency: ") + quoted(acc)
                        + QStringLiteral("）"));
    if (ledger::isExpenseOrIncome(recordTypeOf(plan.newType)) && stored.storedDiscount > 0 && !plan.discountPresent)
        throwValidation(changed("账户", stored.oldPrimary, acc)
                        + QStringLiteral(" 且原账单含优惠金额，请显式传入新币种下的 discount（或传 ")
                        + quoted(QStringLiteral("0")) + QStringLiteral(" 清空）"));
}

// Equal currencies and a zero amount come back unchanged before any rate is tested, so a missing
// rate cannot refuse them. The ceiling is applied to the converted amount, since a rate can lift
// an acceptable amount above it.
BigInt convertWithin(const ledger::RateTable& rates, const BigInt& minor, const QString& from, const QString& to)
{
    if (from == to || minor == 0)
        return minor;
    rates.requireValidRate(from);
    rates.requireValidRate(to);
    const BigInt out = rates.convertStrict(minor, from, to);
    if (out > kMaxWriteAmountMinor)
        throwValidation(QStringLiteral("折算后金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    return out;
}

// The new amount in the account currency.
Money editAmount(const Json& arguments, const StoredRecord& stored, const EditPlan& plan,
                 const std::function<const ledger::RateTable&()>& rates)
{
    const QString& acc = plan.accountCurrency;
    if (plan.amountGiven)
        return Money::minor(mcpParseStrictMoney(mcpArgumentOf(arguments, "amount"), QStringLiteral("amount"), acc),
                            acc);
    // For a plain bill or a transfer the stored figure is merely labelled with the account
    // currency. That is sound because requireExplicitAmounts has refused a changed currency
    // without an amount.
    if (plan.keptAmount || !plan.crossCurrencyBill)
        return Money::minor(stored.row.moneyMinor, acc);
    // Past the check above the record is a cross-currency bill, which requires both snapshot
    // currencies, so the snapshot exists.
    const ledger::CurrencySnapshot& snapshot = *stored.snapshot;
    if (plan.reanchored) {
        // The source amount is the price before the discount, while a record's amount is net. A
        // price of 5000 with a discount of 500 therefore converts 4500; a discount larger than the
        // price gives 0 instead of a negative amount.
        BigInt base = snapshot.sourceMinor;
        if (ledger::isExpenseOrIncome(recordTypeOf(plan.newType)) && stored.storedDiscount > 0)
            base -= stored.storedDiscount;
        if (base < 0)
            base = 0;
        return Money::minor(convertWithin(rates(), base, snapshotSourceCurrency(stored), acc), acc);
    }
    // Reached, for instance, when only the discount changes or the bill becomes a transfer. In the
    // same currency the conversion hands the amount back unchanged.
    const BigInt accountMinor = snapshot.accountMinor.value_or(stored.row.moneyMinor);
    return Money::minor(convertWithin(rates(), accountMinor, snapshotAccountCurrency(stored), acc), acc);
}

// The discount when the call sends none.
std::optional<Money> keptDiscount(const StoredRecord& stored, const EditPlan& plan,
                                  const std::function<const ledger::RateTable&()>& rates)
{
    // A new type that allows no discounts drops the stored one silently, as no discount was sent.
    if (!ledger::allowsDiscount(recordTypeOf(plan.newType)) || stored.storedDiscount <= 0)
        return std::nullopt;
    const QString& acc = plan.accountCurrency;
    const QString sc = snapshotSourceCurrency(stored);
    // In both cases the price in the source currency stands, and the stored discount is expressed
    // in that currency too, so it keeps the source label.
    if (plan.keptAmount || plan.reanchored)
        return Money::minor(stored.storedDiscount, sc.isEmpty() ? acc : sc);
    if (plan.crossCurrencyBill) {
        if (sc == acc)
            return Money::minor(stored.storedDiscount, acc);
        // The discount as it was converted when the bill was saved is preferred to a conversion at
        // today's rates, which could give a different figure.
        if (acc == snapshotAccountCurrency(stored) && stored.snapshot->discountAccountMinor
            && *stored.snapshot->discountAccountMinor > 0)
            return Money::minor(*stored.snapshot->discountAccountMinor, acc);
        // A discount so small that it converts to 0 is left out altogether, in line with the rule
        // that no discount and a zero discount are the same.
        const BigInt converted = rates().convertStrict(stored.storedDiscount, sc, acc, false);
        return converted > 0 ? std::optional<Money>(Money::minor(converted, acc)) : std::nullopt;
    }
    return Money::minor(stored.storedDiscount, acc);
}

void checkEditLimits(const StoredRecord& stored, const EditPlan& plan, const Money& amount,
                     const std::optional<Money>& discount)
{
    // Types outside the basic ones are tested on the net amount only; the gross rule below is for
    // types where a discount may cover part of the price.
    if (!ledger::isBasicRecordType(recordTypeOf(plan.newType))) {
        if (amount.units() <= 0)
            throwValidation(QStringLiteral("金额须大于 0"));
        return;
    }
    if (plan.keptAmount)
        return;
    // Two figures are tested here: the fixed source price must be above 0, and both it and the
    // newly converted amount must stay within the ceiling. The net amount itself may come out as 0
    // when the discount covers the price.
    if (plan.reanchored) {
        if (stored.snapshot->sourceMinor <= 0)
            throwValidation(QStringLiteral("金额须大于 0"));
        if (stored.snapshot->sourceMinor > kMaxWriteAmountMinor || amount.units() > kMaxWriteAmountMinor)
            throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
        return;
    }
    // The limits apply to the price before the discount. A net amount of 0 with a discount of 500
    // is valid, and without the discount it is refused.
    const BigInt gross = amount.units() + (discount ? discount->units() : BigInt(0));
    if (gross <= 0)
        throwValidation(QStringLiteral("金额须大于 0"));
    if (gross > kMaxWriteAmountMinor)
        throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
}

// The fee and who bears it.
struct EditFee {
    // None stands for both "no fee" and a fee that was sent as zero.
    std::optional<Money> fee;
    bool fromTarget = false;
    // Currency of the account that bears the fee. It is left unset for anything but a transfer.
    QString currency;
};

EditFee editFee(const Json& arguments, const StoredRecord& stored, const EditPlan& plan, const McpAssetMap& assets)
{
    const db::LedgerRecord& old = stored.row;
    // An old fee matters only while the record remains a transfer; after a type change it is
    // ignored here.
    const std::optional<db::LedgerRecord> feeRecord =
        recordTypeOf(plan.newType) == RecordType::transfer ? stored.fee : std::nullopt;
    const std::optional<ledger::TransferFeeLink> link = ledger::RecordRelations::parse(old.relInfo).transferFee();
    const bool storedFlag = link && link->feeFromTarget;
    QString oldFeeCurrency;
    if (stored.fee) {
        oldFeeCurrency = resolveMcpRecordPrimaryCurrency(*stored.fee, assets);
    } else {
        const qint64 id = storedFlag ? old.toAssetId : old.fromAssetId;
        oldFeeCurrency = id == -1 ? stored.oldPrimary : currencyOfAccount(assets, id);
        if (oldFeeCurrency.isEmpty())
            oldFeeCurrency = kWriteCny;
    }
    EditFee out;
    // Without the argument the stored bearer stays. The choice comes before the fee is parsed,
    // because it decides the fee's currency.
    out.fromTarget =
        mcpOptBool(mcpArgumentOf(arguments, "fee_from_target"), QStringLiteral("fee_from_target")).value_or(storedFlag);
    out.currency = out.fromTarget ? plan.targetCurrency : plan.accountCurrency;
    const bool feePresent = isPresent(arguments, "fee");
    // A fee of zero or null is tolerated on other types, so an agent that fills in each field is
    // not refused.
    if (recordTypeOf(plan.newType) != RecordType::transfer) {
        if (feePresent) {
            const std::optional<Money> fee = optionalMoney(arguments, "fee", plan.accountCurrency);
            if (fee && !fee->isZero())
                throwValidation(QStringLiteral("仅转账账单支持设置手续费"));
        }
        return out;
    }
    // The bearer can change without a change of accounts: on a transfer from CNY to USD, setting
    // fee_from_target moves a 200 fee from CNY to USD, where the same 200 would be a different
    // sum. Sending the key, even to clear the fee, lifts the refusal.
    if (feeRecord && feeRecord->moneyMinor > 0 && out.currency != oldFeeCurrency && !feePresent)
        throwValidation(QStringLiteral("INVALID_ARGUMENT: 手续费承担账户币种已由 ") + oldFeeCurrency
                        + QStringLiteral(" 变更为 ") + out.currency
                        + QStringLiteral("，请显式传入新币种下的 fee（或传 ") + quoted(QStringLiteral("0"))
                        + QStringLiteral(" 清空）"));
    if (feePresent) {
        out.fee = optionalMoney(arguments, "fee", out.currency);
        if (out.fee && out.fee->isZero())
            out.fee.reset();
    } else if (feeRecord) {
        out.fee = Money::minor(feeRecord->moneyMinor, out.currency);
    }
    return out;
}

// Sources in order: none for a transfer, the named category, then the stored one as far as it
// still fits book and type, and last the resolver's own choice. The book test precedes the type
// test because a category id belongs to one book.
qint64 editCategory(db::Connection& c, const Json& arguments, const StoredRecord& stored, const EditPlan& plan)
{
    const db::LedgerRecord& old = stored.row;
    if (recordTypeOf(plan.newType) == RecordType::transfer)
        return -1;
    const std::optional<QString> reference =
        mcpOptRefStr(mcpArgumentOf(arguments, "category"), QStringLiteral("category"), 256);
    if (reference)
        return resolveMcpCategoryForWrite(c, plan.book, reference, plan.newType);
    // The stored id is of no use in another book, so a category is sought there by the stored
    // one's name.
    if (plan.bookChanged && old.recordCatId != -1)
        return resolveMcpCrossBookCategoryByName(c, old.recordCatId, plan.newType, plan.book);
    if (old.recordCatId != -1 && plan.newType == old.type)
        return old.recordCatId;
    if (old.recordCatId != -1) {
        const std::vector<db::RecordCategory> found =
            c.selectRows(db::RecordCategoriesTable(), QStringLiteral("WHERE id = ?1"), {old.recordCatId});
        // Category kinds are 1 for income and 0 otherwise. After a type change the stored category
        // stays only if its kind and book still match, as from an expense to a reimbursable
        // expense.
        const qint64 kind = ledger::takesIncomeCategory(recordTypeOf(plan.newType)) ? 1 : 0;
        if (!found.empty() && found.front().accountBookId == plan.book.id && found.front().type == kind)
            return old.recordCatId;
    }
    // Passing no reference leaves the choice to the resolver, just as when a record is created
    // without a category.
    return resolveMcpCategoryForWrite(c, plan.book, std::nullopt, plan.newType);
}

// The update's draft carries a full tag list, so an edit that sends no tags has to pass the stored
// ones along.
QStringList storedTagIds(db::Connection& c, const QString& recordId)
{
    QStringList out;
    c.forEachRow(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1"), {recordId},
                 [&out](const db::RowCursor& row) { out << row.text(0); });
    return out;
}

// The side data: the stored keys with "curr" kept, rebuilt or removed.
ledger::RecordExtra editSideData(const StoredRecord& stored, const EditPlan& plan, const Money& amount,
                                 const std::optional<Money>& discount, const EditFee& fee,
                                 const std::optional<Money>& explicitTarget, const std::vector<db::Asset>& assets,
                                 const std::function<const ledger::RateTable&()>& rates)
{
    // Starts from the stored data instead of an empty object, so that keys unrelated to currency
    // survive the edit.
    const db::LedgerRecord& old = stored.row;
    ledger::RecordExtra extra = ledger::RecordExtra::parse(old.extraInfo);
    const BigInt discountMinor = discount && discount->units() > 0 ? discount->units() : BigInt(0);
    McpWriteCurrencyInput input;
    input.discount = discount;
    input.fallbackCurrency = plan.accountCurrency;
    input.paying = assetIn(assets, plan.newPrimaryAccount());
    input.type = plan.newType;
    if (recordTypeOf(plan.newType) == RecordType::transfer) {
        // A plain CNY transfer without discount or explicit target has nothing for a snapshot to
        // say, so one left from before is removed.
        if (plan.accountCurrency == kWriteCny && plan.targetCurrency == kWriteCny && discountMinor == 0
            && !explicitTarget) {
            extra.setCurrency(std::nullopt);
            return extra;
        }
        // Compares whatever the snapshot's main figures rest on. If nothing differs, the stored
        // snapshot stays and the transfer is not converted again at today's rates.
        const bool rebuild = explicitTarget || recordTypeOf(old.type) != RecordType::transfer
            || plan.fromAssetId != old.fromAssetId || plan.toAssetId != old.toAssetId
            || amount.units() != old.moneyMinor || discountMinor != stored.storedDiscount || !stored.snapshot
            || snapshotSourceCurrency(stored) != plan.accountCurrency
            || snapshotAccountCurrency(stored) != plan.targetCurrency;
        if (rebuild) {
            input.receiving = assetIn(assets, plan.toAssetId);
            input.explicitTargetMoney = explicitTarget;
            input.fee = fee.fee;
            input.feeCurrency = fee.currency;
            extra.setCurrency(buildMcpWriteCurrencyExtra(amount, input, rates()).currency());
        }
        return extra;
    }
    // Built around the unchanged source currency and price, with the newly computed account amount
    // beside them. The general builder below would start from the account amount instead and lose
    // the original price.
    if (plan.reanchored) {
        extra.setCurrency(ledger::billSnapshot(
            plan.accountCurrency, amount.units(), rates(), snapshotSourceCurrency(stored), stored.snapshot->sourceMinor,
            discountMinor > 0 ? std::optional<BigInt>(discountMinor) : std::nullopt, true));
        return extra;
    }
    // When the amount is kept, so is its snapshot. Otherwise the figures changed and a new one is
    // built from the new amount in the account currency.
    if (!plan.keptAmount)
        extra.setCurrency(buildMcpWriteCurrencyExtra(amount, input, rates()).currency());
    return extra;
}

// The ledger's refusal of an edit of a record with refunds or
// reimbursements, in the agent's words (the linked total masked as the
// record is).
void guardLinkedTotals(db::Connection& c, const db::LedgerRecord& old, const ledger::RecordDraft& draft,
                       const McpAssetMap& assets)
{
    // Asked ahead of the update command, so that the agent gets these texts. No refusal means that
    // there are no links or that the edit respects them.
    const std::optional<ledger::LinkedParentCheck> refusal = ledger::linkedParentRefusalOf(c, draft, old);
    if (!refusal)
        return;
    switch (refusal->code) {
    case ledger::LinkedParentRefusal::typeChanged:
        throwValidation(QStringLiteral("已关联退款或报销的账单不能修改类型"));
    case ledger::LinkedParentRefusal::currencyChanged:
        throwValidation(QStringLiteral("已关联退款或报销的账单不能切换币种（当前为 ") + refusal->accountCurrency
                        + QStringLiteral("）"));
    case ledger::LinkedParentRefusal::belowLinkedTotal: {
        // The linked total would betray the size of a masked record, so it is replaced in the
        // message as well.
        const bool masked = isMcpRecordMoneyMasked(old, loadMcpPrivacySettings(c), &assets);
        throwValidation(
            QStringLiteral("账单金额不能小于累计已退款与已报销金额（")
            + (masked ? QStringLiteral("***") : Money::minor(refusal->floorMinor, refusal->accountCurrency).decimal())
            + QStringLiteral("）"));
    }
    }
}

// ---- create_record_draft -------------------------------------------------------------------------

// The hints of a draft and the accounts they name, if any.
struct DraftAccounts {
    // The text is kept even when no account matches; it goes into the draft, so the agent's
    // wording is not lost.
    std::optional<QString> payingHint;
    std::optional<QString> receivingHint;
    // Null when unmatched, which is no error for a draft. Both pointers lead into the account
    // vector given to matchDraftAccounts.
    const db::Asset* paying = nullptr;
    const db::Asset* receiving = nullptr;
};

// The category a draft's reference names among the book's categories of the
// type's kind (hidden ones too); none for a transfer or without a match.
std::optional<qint64> matchDraftCategory(db::Connection& c, qint64 bookId, int type,
                                         const std::optional<QString>& reference)
{
    if (recordTypeOf(type) == RecordType::transfer || !reference)
        return std::nullopt;
    QList<catalog::CategoryRef> candidates;
    for (const db::RecordCategory& category : ledger::bookCategories(c, bookId)) {
        // The record type is compared with the category kind directly. That is sound for the types
        // that get here: the caller admits basic types only, and transfers have already returned.
        if (category.type == type)
            candidates.push_back({category.id, category.name, category.type, category.parentCatId, category.isHide});
    }
    const std::optional<catalog::CategoryRef> match = automation::matchCategoryByRef(candidates, *reference);
    return match ? std::optional<qint64>(match->id) : std::nullopt;
}

// Reads both hints, refuses those that name a forbidden account exactly and
// matches them loosely (the receiving one for a transfer only).
DraftAccounts matchDraftAccounts(const Json& arguments, int type, const std::vector<db::Asset>& assets,
                                 const std::vector<db::AssetBook>& bindings, qint64 bookId)
{
    DraftAccounts out;
    // `asset` is preferred for transfers as well, unlike in matchCreateAccounts.
    const char* payingKey = isGiven(arguments, "asset") ? "asset" : "from_asset";
    out.payingHint = mcpOptRefStr(mcpArgumentOf(arguments, payingKey), QString::fromLatin1(payingKey), 100);
    out.receivingHint = mcpOptRefStr(mcpArgumentOf(arguments, "to_asset"), QStringLiteral("to_asset"), 100);
    if (out.payingHint)
        rejectMcpExactForbiddenAsset(assets, bookId,
                                     recordTypeOf(type) == RecordType::transfer ? QStringLiteral("转出账户")
                                                                                : QStringLiteral("账户"),
                                     bindings, *out.payingHint);
    // Tested for a bill too: a receiving hint is then not matched to an account but is still
    // stored with the draft.
    if (out.receivingHint)
        rejectMcpExactForbiddenAsset(assets, bookId, QStringLiteral("转入账户"), bindings, *out.receivingHint);
    const McpAssetRefs refs = mcpAssetRefs(assets, bindings);
    const auto match = [&](const std::optional<QString>& hint) -> const db::Asset* {
        if (!hint)
            return nullptr;
        // The stricter reference match comes first, so a loose hint match cannot override an
        // account that was named properly.
        std::optional<automation::FundingAssetRef> found =
            automation::matchFundingAssetByRef(refs.accounts, bookId, refs.links, *hint);
        if (!found)
            found = automation::matchFundingAssetByHint(refs.accounts, bookId, refs.links, hint);
        return found ? assetIn(assets, found->id) : nullptr;
    };
    out.paying = match(out.payingHint);
    if (recordTypeOf(type) == RecordType::transfer)
        out.receiving = match(out.receivingHint);
    // Can only be judged when both hints matched; with one of them unmatched the draft is accepted
    // as it is.
    if (out.paying && out.receiving && out.paying->id == out.receiving->id)
        throwValidation(QStringLiteral("转出和转入账户不能相同"));
    return out;
}

// The rate checks of a draft in foreign currency: every amount must convert
// (to CNY for a bill, to the receiving currency for a transfer).
void checkDraftConversions(db::Connection& c, int type, const QString& currency, const QString& targetCurrency,
                           qint64 amount, const BigInt& gross)
{
    // Entirely in CNY there is nothing to convert, so the rates are not even loaded.
    if (currency == kWriteCny && (recordTypeOf(type) != RecordType::transfer || targetCurrency == kWriteCny))
        return;
    const ledger::RateTable rates = ledger::loadRates(c);
    if (currency != kWriteCny)
        rates.requireValidRate(currency);
    if (recordTypeOf(type) != RecordType::transfer) {
        // The results are dropped: the calls serve only to refuse amounts that cannot be
        // converted. Net and gross are tested separately, as a net amount of 0 beside a discount
        // is valid and is skipped.
        if (amount > 0)
            rates.convertStrict(BigInt(amount), currency, kWriteCny);
        if (gross > 0)
            rates.convertStrict(gross, currency, kWriteCny);
        return;
    }
    if (targetCurrency != kWriteCny)
        rates.requireValidRate(targetCurrency);
    // Two accounts in one foreign currency need no conversion, though the rate of that currency
    // was still required above.
    if (targetCurrency == currency || gross <= 0)
        return;
    // A small amount can round to 0 in the receiving currency, which would credit nothing, so it
    // is refused while the agent can still correct it.
    const BigInt converted = rates.convertStrict(gross, currency, targetCurrency, false);
    if (converted <= 0)
        throwValidation(QStringLiteral("跨币种折算后入账金额过小（0.00），请调整金额或汇率"));
    if (converted > kMaxWriteAmountMinor)
        throwValidation(QStringLiteral("折算后目标金额超出上限"));
}

} // namespace

// Settles type and book, then accounts, then currency, and only then parses the amounts. What does
// not fit is refused before the command runs, and the answer is built from the row read back
// afterwards.
Json mcpCreateRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const int type = parseMcpCreateRecordType(mcpArgumentOf(arguments, "type"));
    const McpBookChoice book = chooseMcpBook(c, arguments);
    // The accounts are read only when a reference may name one.
    const bool referenced =
        recordTypeOf(type) == RecordType::transfer || isGiven(arguments, "asset") || isGiven(arguments, "from_asset");
    const std::vector<db::Asset> assets = referenced
        ? c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"))
        : std::vector<db::Asset>();
    const std::vector<db::AssetBook> bindings =
        referenced ? c.selectRows(db::AssetBooksTable()) : std::vector<db::AssetBook>();
    const CreateAccounts accounts = matchCreateAccounts(arguments, type, assets, bindings, book.selected.id);
    // Follows the paying account; a record without an account is taken to be in CNY.
    const QString currency = accountCurrencyOf(accounts.paying);

    const qint64 amount = mcpParseStrictMoney(mcpArgumentOf(arguments, "amount"), QStringLiteral("amount"), currency);
    std::optional<Money> discount = optionalMoney(arguments, "discount", currency);
    // A zero discount is treated as none before the type check, so sending 0 with a type that
    // allows no discounts is accepted.
    if (discount && discount->isZero())
        discount.reset();
    if (discount && !ledger::allowsDiscount(recordTypeOf(type)))
        throwValidation(QStringLiteral("仅支出、收入或转账账单支持设置优惠金额"));
    // `amount` is what was paid after the discount. With 8000 and a discount of 2000 the limits
    // are applied to 10000, and a net amount of 0 is accepted as long as the discount makes the
    // sum positive.
    const BigInt gross = BigInt(amount) + (discount ? discount->units() : BigInt(0));
    if (ledger::isBasicRecordType(recordTypeOf(type))) {
        if (gross <= 0)
            throwValidation(QStringLiteral("金额须大于 0"));
        if (gross > kMaxWriteAmountMinor)
            throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    } else if (amount <= 0) {
        throwValidation(QStringLiteral("金额须大于 0"));
    }
    const bool feeFromTarget =
        mcpOptBool(mcpArgumentOf(arguments, "fee_from_target"), QStringLiteral("fee_from_target")).value_or(false);
    // Must be known before the fee is parsed: when the receiving side bears the fee, it is in that
    // account's currency, which can differ from that of the amount.
    const QString feeCurrency = feeFromTarget ? accountCurrencyOf(accounts.receiving) : currency;
    std::optional<Money> fee = optionalMoney(arguments, "fee", feeCurrency);
    if (fee && !fee->isZero() && recordTypeOf(type) != RecordType::transfer)
        throwValidation(QStringLiteral("仅转账账单支持设置手续费"));
    if (fee && (fee->isZero() || recordTypeOf(type) != RecordType::transfer))
        fee.reset();
    const qint64 categoryId = resolveMcpCategoryForWrite(
        c, book.selected, mcpOptRefStr(mcpArgumentOf(arguments, "category"), QStringLiteral("category"), 256), type);
    const QStringList tagIds = resolveMcpTagRefs(c, mcpArgumentOf(arguments, "tags"));
    const QString remark =
        mcpOptTextStr(mcpArgumentOf(arguments, "remark"), QStringLiteral("remark"), true, 2000).value_or(QString());
    const qint64 time =
        mcpParseTimestampOrNow(mcpArgumentOf(arguments, "record_time"), QStringLiteral("record_time"), nowMs);

    const Money money = Money::minor(amount, currency);
    McpWriteCurrencyInput currencyInput;
    currencyInput.discount = discount;
    currencyInput.fallbackCurrency = currency;
    currencyInput.paying = accounts.paying;
    currencyInput.type = type;
    currencyInput.receiving = accounts.receiving;
    currencyInput.fee = fee;
    currencyInput.feeCurrency = feeCurrency;
    ledger::RecordDraft draft;
    // Uses the rates as they are now; the resulting snapshot preserves the amounts for later
    // edits, refunds and answers.
    draft.extra = buildMcpWriteCurrencyExtra(money, currencyInput, ledger::loadRates(c));
    draft.type = recordTypeOf(type);
    draft.bookId = book.selected.id;
    draft.categoryId = categoryId;
    draft.money = money;
    draft.recordTime = time;
    draft.remark = remark;
    const qint64 paying = accounts.paying ? accounts.paying->id : -1;
    // The account goes into the field that the type uses, and the other fields stay -1.
    // chooseEditAccounts and addChild later look for it by the same division, so the two must stay
    // in step.
    draft.assetId = recordTypeOf(type) == RecordType::expense || recordTypeOf(type) == RecordType::income
            || recordTypeOf(type) == RecordType::advanceIncome || recordTypeOf(type) == RecordType::advanceExpense
        ? paying
        : -1;
    draft.fromAssetId =
        recordTypeOf(type) == RecordType::transfer || recordTypeOf(type) == RecordType::reimbursableExpense ? paying
                                                                                                            : -1;
    draft.toAssetId = recordTypeOf(type) == RecordType::transfer && accounts.receiving ? accounts.receiving->id : -1;
    draft.excludeBudget =
        mcpOptBool(mcpArgumentOf(arguments, "exclude_budget"), QStringLiteral("exclude_budget")).value_or(false);
    draft.excludeExIn =
        mcpOptBool(mcpArgumentOf(arguments, "exclude_ex_in"), QStringLiteral("exclude_ex_in")).value_or(false);
    draft.discount = discount;
    draft.fee = fee;
    draft.feeFromTarget = feeFromTarget;
    draft.tagIds = tagIds;

    const QString recordId = runCommandIn(c, nowMs, innerCommandId, ledger::LedgerService::createRecordCommand(draft));
    // Read back so that the answer reports what was stored. A missing row is reported as a
    // conflict to be retried, not as an error in the arguments.
    const std::optional<db::LedgerRecord> saved = ledger::findRecord(c, recordId);
    if (!saved)
        throw Failure(FailureCode::conflict, QStringLiteral("账单写入失败，请重试"));
    return createResult(c, *saved, book.selected, type, currency, privacy);
}

// More lenient than creating a record: an account or category that cannot be matched is not
// refused but kept as a hint, since the draft still awaits confirmation. The currency and the
// amount limits are settled here all the same.
Json mcpCreateRecordDraftInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const int type = parseMcpCreateRecordType(mcpArgumentOf(arguments, "type"));
    if (!ledger::isBasicRecordType(recordTypeOf(type)))
        throwValidation(QStringLiteral("待确认账单仅支持支出(expense)、收入(income)或转账(transfer)"));
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const std::optional<QString> categoryHint =
        mcpOptRefStr(mcpArgumentOf(arguments, "category"), QStringLiteral("category"), 100);
    const std::optional<qint64> categoryId = matchDraftCategory(c, book.selected.id, type, categoryHint);
    const std::vector<db::Asset> assets = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const std::vector<db::AssetBook> bindings = c.selectRows(db::AssetBooksTable());
    const DraftAccounts accounts = matchDraftAccounts(arguments, type, assets, bindings, book.selected.id);
    // With the paying hint unmatched this is CNY, and the amount is parsed and stored as CNY.
    const QString currency = accountCurrencyOf(accounts.paying);
    const QString targetCurrency = accountCurrencyOf(accounts.receiving);

    const qint64 amount = mcpParseStrictMoney(mcpArgumentOf(arguments, "amount"), QStringLiteral("amount"), currency);
    std::optional<Money> discount = optionalMoney(arguments, "discount", currency);
    // Tested before a zero discount is dropped: a net amount of 0 needs a discount above 0 beside
    // it.
    if (amount == 0 && !(discount && discount->units() > 0))
        throwValidation(QStringLiteral("待确认账单金额须大于 0"));
    if (discount && discount->isZero())
        discount.reset();
    const BigInt gross = BigInt(amount) + (discount ? discount->units() : BigInt(0));
    if (gross <= 0)
        throwValidation(QStringLiteral("待确认账单金额须大于 0"));
    if (gross > kMaxWriteAmountMinor)
        throwValidation(QStringLiteral("待确认账单金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    // Needs the gross amount, and runs before saving so that a draft which could not be converted
    // is not stored.
    checkDraftConversions(c, type, currency, targetCurrency, amount, gross);

    const std::optional<QString> remark =
        mcpOptTextStr(mcpArgumentOf(arguments, "remark"), QStringLiteral("remark"), true, 500);
    const QString sourceApp =
        mcpOptTextStr(mcpArgumentOf(arguments, "source_app"), QStringLiteral("source_app"), false, 64)
            .value_or(QStringLiteral("MCP AI"));
    const qint64 time =
        mcpParseTimestampOrNow(mcpArgumentOf(arguments, "record_time"), QStringLiteral("record_time"), nowMs);

    // The draft keeps minor units; "sourceCurrency" says which currency they
    // are in, so that confirming a foreign account's draft books them as
    // they were given.
    auto_bill::AutoBillDraft draft;
    draft.raw["sourceCurrency"] = jsontext::toStd(currency);
    if (accounts.paying)
        draft.assetId = accounts.paying->id;
    draft.bookId = book.selected.id;
    draft.categoryId = categoryId;
    if (discount)
        draft.discount = Money::minor(discount->units());
    // The draft stores the price before the discount, where a created record takes the net amount.
    // An amount of 9000 with a discount of 1000 is stored as 10000 and 1000, and the answer
    // reports 10000 as money and 9000 as net.
    draft.money = Money::minor(gross);
    draft.date = time;
    draft.billType = type;
    if (remark)
        draft.remark = QStringList{*remark};
    draft.app = sourceApp;
    if (accounts.receiving)
        draft.toAssetId = accounts.receiving->id;
    // Stored whether or not they were matched, beside the ids found for them.
    draft.accountHint1 = accounts.payingHint;
    draft.accountHint2 = accounts.receivingHint;
    draft.categoryHint = categoryHint;
    const QString draftId = runCommandIn(c, nowMs, innerCommandId, auto_bill::DraftCommands::saveDraftCommand(draft));

    Json out = Json::object();
    out["draft_id"] = jsontext::toStd(draftId);
    out["status"] = "pending_confirmation";
    out["book_id"] = book.selected.id;
    out["type"] = type;
    out["currency"] = jsontext::toStd(currency);
    putMcpAmount(out, "money_minor", "money_decimal", gross, currency, false);
    putMcpAmount(out, "net_money_minor", "net_money_decimal", BigInt(amount), currency, false);
    out["remark"] = jsontext::toStd(remark.value_or(QString()));
    return out;
}

// The refusals come first and the single delete command last. The record's whole tree is checked
// for hidden accounts, not just the record itself.
Json mcpDeleteRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const QString recordId =
        mcpReqTextStr(mcpArgumentOf(arguments, "record_id"), QStringLiteral("record_id"), false, 128);
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, recordId);
    if (!found)
        throwValidation(QStringLiteral("找不到待删除的账单：") + recordId);
    const db::LedgerRecord& record = *found;
    ensureMcpRecordNotPlanLocked(c, record, QStringLiteral("删除"), true);
    // These records belong to a loan, so they are managed from the loan and not deleted one at a
    // time.
    if (ledger::isDebtMovement(recordTypeOf(record.type)) || recordTypeOf(record.type) == RecordType::loanInterest)
        throwValidation(QStringLiteral("借贷关联账单不支持通过 MCP 直接删除，请前往借贷详情管理"));
    // A fee that names its transfer is a part of that transfer and goes with it. A fee record with
    // no link, or with a blank one, may be deleted like any other.
    if (recordTypeOf(record.type) == RecordType::fee) {
        const std::optional<ledger::TransferFeeLink> link =
            ledger::RecordRelations::parse(record.relInfo).transferFee();
        if (link && !link->tfobid.trimmed().isEmpty())
            throwValidation(QStringLiteral("转账关联手续费子单不支持单独删除，请编辑或删除原转账单"));
    }
    const McpAssetMap assets =
        mcpAssetMap(c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC")));
    ensureMcpRecordTreeNoHiddenAssets(c, record, assets, QStringLiteral("删除"));
    runCommandIn(c, nowMs, innerCommandId, ledger::LedgerService::deleteRecordCommand(recordId));
    Json out = Json::object();
    out["record_id"] = jsontext::toStd(recordId);
    out["deleted"] = true;
    return out;
}

Json mcpRecordRefundInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    return addChild(c, arguments, innerCommandId, nowMs, kRefund);
}

Json mcpRecordReimbursementInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    return addChild(c, arguments, innerCommandId, nowMs, kReimbursement);
}

// The order of the steps is binding: load and refuse, choose book and accounts, check account
// moves, decide currencies, demand missing amounts, compute the figures, then fill the draft and
// run the command. Arguments that were not sent fall back to stored values, so the draft describes
// the complete new record.
Json mcpUpdateRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const QString recordId =
        mcpReqTextStr(mcpArgumentOf(arguments, "record_id"), QStringLiteral("record_id"), false, 128);
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, recordId);
    if (!found)
        throwValidation(QStringLiteral("找不到待编辑的账单：") + recordId);
    const std::vector<db::Asset> assetList =
        c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const McpAssetMap assets = mcpAssetMap(assetList);
    const std::vector<db::AssetBook> bindings = c.selectRows(db::AssetBooksTable());
    refuseUneditable(c, *found, assets);

    StoredRecord stored;
    stored.row = *found;
    stored.snapshot = storedSnapshot(*found);
    stored.oldPrimary = resolveMcpRecordPrimaryCurrency(*found, assets);
    // Reduced to 0 unless positive, so the helpers need only one comparison to ask whether there
    // is a discount.
    stored.storedDiscount = found->discountMinor && *found->discountMinor > 0 ? *found->discountMinor : BigInt(0);
    const db::LedgerRecord& old = stored.row;

    EditPlan plan;
    plan.newType = isGiven(arguments, "type") ? parseMcpCreateRecordType(arguments["type"]) : int(old.type);
    plan.book = chooseEditBook(c, arguments, old);
    plan.bookChanged = plan.book.id != old.accountBookId;
    plan.amountGiven = isGiven(arguments, "amount");
    // Presence here but isGiven for the amounts beside it: a null discount is an instruction to
    // clear, a null amount is not.
    plan.discountPresent = isPresent(arguments, "discount");
    plan.targetGiven = isGiven(arguments, "target_amount");
    chooseEditAccounts(arguments, old, assetList, bindings, plan);
    // Only a transfer has a fee child, and the account checks just below need it.
    if (recordTypeOf(old.type) == RecordType::transfer)
        stored.fee = ledger::feeChild(c, old.recordId);
    refuseAccountMoves(c, arguments, stored, plan, assets, ledger::bookAssetsOf(assetList, bindings, plan.book.id));
    decideCurrencies(stored, assets, plan);

    // The currency argument converts nothing. It is a cross-check that the agent and the account
    // agree, so it can only be made once decideCurrencies has run.
    if (isGiven(arguments, "currency")) {
        const QString text = mcpReqRawString(arguments["currency"], QStringLiteral("currency"));
        const std::optional<QString> code = ledger::normalizeCurrency(text);
        if (!code)
            throwValidation(QStringLiteral("INVALID_ARGUMENT: 无效的币种代码：") + text);
        if (*code != plan.accountCurrency)
            throwValidation(QStringLiteral("INVALID_ARGUMENT: 参数 currency (") + *code
                            + QStringLiteral(") 与目标账户币种 (") + plan.accountCurrency + QStringLiteral(") 不一致"));
    }
    std::optional<Money> explicitTarget;
    if (plan.targetGiven) {
        if (recordTypeOf(plan.newType) != RecordType::transfer)
            throwValidation(QStringLiteral("INVALID_ARGUMENT: 参数 target_amount 仅适用于转账账单"));
        // Parsed in the receiving account's currency, which may differ from the currency of
        // `amount`.
        explicitTarget = Money::minor(
            mcpParseStrictMoney(arguments["target_amount"], QStringLiteral("target_amount"), plan.targetCurrency),
            plan.targetCurrency);
    }
    requireExplicitAmounts(stored, assets, plan);

    std::optional<Money> sentDiscount;
    if (plan.discountPresent) {
        // Null and a plain zero mean clearing and leave sentDiscount empty, even for a type that
        // allows no discounts. Other spellings of zero are parsed and end up the same.
        const std::optional<QString> text = mcpOptMoneyInputStr(arguments["discount"], QStringLiteral("discount"));
        if (text && *text != QLatin1String("0") && *text != QLatin1String("0.00")) {
            sentDiscount = optionalMoney(arguments, "discount", plan.accountCurrency);
            if (sentDiscount && !sentDiscount->isZero() && !ledger::allowsDiscount(recordTypeOf(plan.newType)))
                throwValidation(QStringLiteral("仅支出、收入或转账账单支持设置优惠金额"));
            if (sentDiscount && sentDiscount->isZero())
                sentDiscount.reset();
        }
    }
    std::optional<ledger::RateTable> rateTable;
    // Loads the rates on first use and then shares one table, so the amount, the discount and the
    // snapshot of an edit are converted at the same rates. An edit that converts nothing does not
    // read them.
    const std::function<const ledger::RateTable&()> rates = [&]() -> const ledger::RateTable& {
        if (!rateTable)
            rateTable = ledger::loadRates(c);
        return *rateTable;
    };
    const Money amount = editAmount(arguments, stored, plan, rates);
    // A sent discount decides alone, even when it is empty; falling back to the stored one would
    // make clearing impossible.
    const std::optional<Money> discount = plan.discountPresent ? sentDiscount : keptDiscount(stored, plan, rates);
    checkEditLimits(stored, plan, amount, discount);
    const EditFee fee = editFee(arguments, stored, plan, assets);
    const qint64 categoryId = editCategory(c, arguments, stored, plan);
    const QStringList tagIds =
        isPresent(arguments, "tags") ? resolveMcpTagRefs(c, arguments["tags"]) : storedTagIds(c, old.recordId);
    const qint64 time = isGiven(arguments, "record_time")
        ? mcpParseTimestampOrNow(arguments["record_time"], QStringLiteral("record_time"), nowMs)
        : old.recordTime;
    // Missing keeps the stored remark, null empties it, and any other value must be a string that
    // passes the text check.
    QString remark = old.remark;
    if (isPresent(arguments, "remark"))
        remark = arguments["remark"].is_null()
            ? QString()
            : validateMcpSafeText(mcpReqRawString(arguments["remark"], QStringLiteral("remark")),
                                  QStringLiteral("remark"), true, true, 2000);
    ledger::RecordDraft draft;
    draft.type = recordTypeOf(plan.newType);
    draft.subType = int(old.subType);
    draft.money = amount;
    draft.bookId = plan.book.id;
    draft.recordTime = time;
    draft.categoryId = categoryId;
    draft.assetId = plan.assetId;
    draft.fromAssetId = plan.fromAssetId;
    draft.toAssetId = plan.toAssetId;
    draft.remark = remark;
    draft.extra = editSideData(stored, plan, amount, discount, fee, explicitTarget, assetList, rates);
    // Needs the amount, accounts and side data to be in the draft already, and has to run before
    // the command for its wording to reach the agent.
    guardLinkedTotals(c, old, draft, assets);
    draft.excludeBudget = mcpOptBool(mcpArgumentOf(arguments, "exclude_budget"), QStringLiteral("exclude_budget"))
                              .value_or(old.excludeBudget);
    draft.excludeExIn = mcpOptBool(mcpArgumentOf(arguments, "exclude_ex_in"), QStringLiteral("exclude_ex_in"))
                            .value_or(old.excludeExIn);
    draft.discount = discount;
    // Carried over from the old row, so that the links to refunds, reimbursements and a fee are
    // not dropped from the draft.
    draft.relations = ledger::RecordRelations::parse(old.relInfo);
    draft.fee = fee.fee;
    draft.feeFromTarget = fee.fromTarget;
    draft.tagIds = tagIds;
    runCommandIn(c, nowMs, innerCommandId, ledger::LedgerService::updateRecordCommand(recordId, draft));

    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const std::optional<db::LedgerRecord> saved = ledger::findRecord(c, recordId);
    // Judged on the saved row, because the edit may have moved the record to an account with other
    // privacy settings. Links to masked records count too, and the global setting masks the amount
    // even if the row cannot be read back.
    const bool masked = privacy.hideAssetMoney
        || (saved && isMcpRecordMoneyMasked(*saved, privacy, nullptr, mcpMaskedLinkedRecordIds(c, privacy)));
    // If the row cannot be read back, the answer falls back to the planned currency, amount and
    // remark instead of failing.
    const QString currency = saved ? resolveMcpRecordPrimaryCurrency(*saved, assets) : plan.accountCurrency;
    Json out = Json::object();
    out["record_id"] = jsontext::toStd(recordId);
    out["updated"] = true;
    out["currency"] = jsontext::toStd(currency);
    putMcpAmount(out, "money_minor", "money_decimal", saved ? saved->moneyMinor : amount.units(), currency, masked);
    if (masked)
        out["money_hidden"] = true;
    out["remark"] = jsontext::toStd(saved ? saved->remark : remark);
    return out;
}

} // namespace zm::mcp
