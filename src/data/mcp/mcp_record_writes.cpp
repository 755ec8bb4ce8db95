#include "data/mcp/mcp_record_writes.h"

#include "core/failure.h"
#include "data/command/command.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/record_children.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_write_resolution.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_types.h"
#include "domain/mcp/mcp_arguments.h"

namespace zm::mcp {

namespace {

const QString kWriteCny = QStringLiteral("CNY");
constexpr qint64 kMaxWriteAmountMinor = 8888888888800;

bool isGiven(const Json& arguments, const char* key) { return !mcpArgumentOf(arguments, key).is_null(); }

QString accountCurrencyOf(const db::Asset* asset)
{
    return asset ? ledger::normalizeCurrency(asset->currency).value_or(kWriteCny) : kWriteCny;
}

// An optional amount argument in `currency`; none when absent.
std::optional<Money> optionalMoney(const Json& arguments, const char* key, const QString& currency)
{
    const std::optional<QString> text = mcpOptMoneyInputStr(mcpArgumentOf(arguments, key), QString::fromLatin1(key));
    if (!text)
        return std::nullopt;
    return Money::minor(mcpParseStrictMoney(Json(jsontext::toStd(*text)), QString::fromLatin1(key), currency),
                        currency);
}

const db::Asset* assetIn(const std::vector<db::Asset>& assets, qint64 id)
{
    for (const db::Asset& asset : assets) {
        if (asset.id == id)
            return &asset;
    }
    return nullptr;
}

QString recordTypeName(int type) { return ledger::recordTypeLabel(ledger::RecordType(type)); }

std::optional<ledger::CurrencySnapshot> storedSnapshot(const db::LedgerRecord& record)
{
    std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(record.extraInfo).currency();
    if (snapshot && !snapshot->isValid())
        return std::nullopt;
    return snapshot;
}

// ---- create_record -------------------------------------------------------------------------------

struct CreateAccounts {
    const db::Asset* paying = nullptr; // the record's account, or a transfer's paying one
    const db::Asset* receiving = nullptr; // a transfer's receiving account
};

CreateAccounts matchCreateAccounts(const Json& arguments, int type, const std::vector<db::Asset>& assets,
                                   const std::vector<db::AssetBook>& bindings, qint64 bookId)
{
    const auto reference = [&](const char* first, const char* second) {
        const char* key = isGiven(arguments, first) ? first : second;
        return mcpOptRefStr(mcpArgumentOf(arguments, key), QString::fromLatin1(key), 256);
    };
    const auto match = [&](const QString& label, const QString& ref) {
        return assetIn(assets, matchMcpRequiredAsset(assets, bookId, label, bindings, ref).id);
    };
    CreateAccounts out;
    if (type != 2) {
        if (const std::optional<QString> ref = reference("asset", "from_asset"))
            out.paying = match(QStringLiteral("账户"), *ref);
        return out;
    }
    const std::optional<QString> from = reference("from_asset", "asset");
    const std::optional<QString> to = mcpOptRefStr(mcpArgumentOf(arguments, "to_asset"), QStringLiteral("to_asset"), 256);
    if (!from || !to)
        throwValidation(QStringLiteral("转账必须提供有效的转出账户与转入账户"));
    out.paying = match(QStringLiteral("转出账户"), *from);
    out.receiving = match(QStringLiteral("转入账户"), *to);
    if (out.paying->id == out.receiving->id)
        throwValidation(QStringLiteral("转出和转入账户不能相同"));
    return out;
}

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
    if (type == 2) {
        const std::optional<ledger::CurrencySnapshot> snapshot = storedSnapshot(record);
        std::optional<QString> target = snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
        if (!target) {
            if (const std::optional<db::Asset> to = ledger::findAsset(c, record.toAssetId))
                target = ledger::normalizeCurrency(to->currency);
        }
        const QString targetCurrency = target.value_or(currency);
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
    const char* missingMessage;
    const char* action;
    const char* accountLabel;
    const char* currencyMessage; // before the receiving account's currency
    const char* amountMessage;
    const char* ceilingMessage;
    const char* idKey;
    bool refund;
};

const ChildKind kRefund{"找不到原账单：",       "添加退款",
                        "退款账户",             "退款账户币种（",
                        "退款金额须大于 0",     "累计退款与报销金额不能超过原账单实付金额（当前剩余可退额度：",
                        "refund_record_id",     true};
const ChildKind kReimbursement{"找不到原报销账单：",   "登记报销",
                               "报销收款账户",         "报销入账账户币种（",
                               "报销金额须大于 0",     "累计报销与退款金额不能超过原报销单金额（当前剩余待报额度：",
                               "receipt_record_id",    false};

Json addChild(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs,
              const ChildKind& kind)
{
    const QString originId =
        mcpReqTextStr(mcpArgumentOf(arguments, "origin_id"), QStringLiteral("origin_id"), false, 128);
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, originId);
    if (!found)
        throwValidation(QString::fromUtf8(kind.missingMessage) + originId);
    const db::LedgerRecord& origin = *found;
    if (kind.refund && origin.moneyMinor <= 0)
        throwValidation(QStringLiteral("负额冲减账单不支持添加退款"));
    if (!kind.refund && origin.type != 3)
        throwValidation(QStringLiteral("只有报销账单可以登记报销收款"));
    const QString action = QString::fromUtf8(kind.action);
    ensureMcpRecordNotPlanLocked(c, origin, action);
    const std::vector<db::Asset> assets =
        c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const McpAssetMap assetMap = mcpAssetMap(assets);
    const std::vector<db::AssetBook> bindings = c.selectRows(db::AssetBooksTable());
    ensureMcpNoHiddenAssetReferenced({origin.assetId, origin.fromAssetId, origin.toAssetId}, assetMap, action);

    const qint64 originAccount = origin.type == 3 && origin.fromAssetId != -1 ? origin.fromAssetId : origin.assetId;
    qint64 receiving = originAccount;
    if (const std::optional<QString> ref = mcpOptRefStr(mcpArgumentOf(arguments, "asset"), QStringLiteral("asset"), 256))
        receiving = matchMcpRequiredAsset(assets, origin.accountBookId, QString::fromUtf8(kind.accountLabel), bindings,
                                          *ref)
                        .id;
    const std::optional<ledger::CurrencySnapshot> snapshot = storedSnapshot(origin);
    std::optional<QString> currency = snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
    if (!currency && assetMap.contains(originAccount))
        currency = ledger::normalizeCurrency(assetMap.value(originAccount).currency);
    if (!currency && snapshot)
        currency = ledger::normalizeCurrency(snapshot->sourceCurrency);
    const QString accountCurrency = currency.value_or(kWriteCny);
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
    const BigInt paid = absOf(snapshot && snapshot->accountMinor ? *snapshot->accountMinor : origin.moneyMinor);
    const BigInt sofar = mcpExistingCumulativeRefundAndReimburseMinor(c, origin, accountCurrency);
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const bool masked = isMcpRecordMoneyMasked(origin, privacy) || privacy.isAssetAmountHidden(receiving);
    if (sofar + amount > paid) {
        const BigInt remaining = paid - sofar > 0 ? paid - sofar : BigInt(0);
        throwValidation(QString::fromUtf8(kind.ceilingMessage)
                        + (masked ? QStringLiteral("***") : Money::minor(remaining, accountCurrency).decimal())
                        + QStringLiteral("）"));
    }
    const qint64 time = mcpParseTimestampOrNow(mcpArgumentOf(arguments, "record_time"), QStringLiteral("record_time"), nowMs);
    const QString remark =
        mcpOptTextStr(mcpArgumentOf(arguments, "remark"), QStringLiteral("remark"), true, 2000).value_or(QString());
    const ledger::ChildRecordDraft draft{Money::minor(amount, accountCurrency), receiving, time, remark};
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
    out["asset_id"] = receiving == -1 ? Json(nullptr) : Json(receiving);
    return out;
}

} // namespace

Json mcpCreateRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const int type = parseMcpCreateRecordType(mcpArgumentOf(arguments, "type"));
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const std::vector<db::Asset> assets =
        c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const std::vector<db::AssetBook> bindings = c.selectRows(db::AssetBooksTable());
    const CreateAccounts accounts = matchCreateAccounts(arguments, type, assets, bindings, book.selected.id);
    const QString currency = accountCurrencyOf(accounts.paying);

    const qint64 amount = mcpParseStrictMoney(mcpArgumentOf(arguments, "amount"), QStringLiteral("amount"), currency);
    std::optional<Money> discount = optionalMoney(arguments, "discount", currency);
    if (discount && discount->isZero())
        discount.reset();
    if (discount && type != 0 && type != 1 && type != 2)
        throwValidation(QStringLiteral("仅支出、收入或转账账单支持设置优惠金额"));
    const BigInt gross = BigInt(amount) + (discount ? discount->units() : BigInt(0));
    if (type == 0 || type == 1 || type == 2) {
        if (gross <= 0)
            throwValidation(QStringLiteral("金额须大于 0"));
        if (gross > kMaxWriteAmountMinor)
            throwValidation(QStringLiteral("金额不能超过 88888888888.00"));
    } else if (amount <= 0) {
        throwValidation(QStringLiteral("金额须大于 0"));
    }
    const bool feeFromTarget =
        mcpOptBool(mcpArgumentOf(arguments, "fee_from_target"), QStringLiteral("fee_from_target")).value_or(false);
    const QString feeCurrency = feeFromTarget ? accountCurrencyOf(accounts.receiving) : currency;
    std::optional<Money> fee = optionalMoney(arguments, "fee", feeCurrency);
    if (fee && !fee->isZero() && type != 2)
        throwValidation(QStringLiteral("仅转账账单支持设置手续费"));
    if (fee && (fee->isZero() || type != 2))
        fee.reset();
    const qint64 categoryId = resolveMcpCategoryForWrite(
        c, book.selected, mcpOptRefStr(mcpArgumentOf(arguments, "category"), QStringLiteral("category"), 256), type);
    const QStringList tagIds = resolveMcpTagRefs(c, mcpArgumentOf(arguments, "tags"));
    const QString remark =
        mcpOptTextStr(mcpArgumentOf(arguments, "remark"), QStringLiteral("remark"), true, 2000).value_or(QString());
    const qint64 time = mcpParseTimestampOrNow(mcpArgumentOf(arguments, "record_time"), QStringLiteral("record_time"), nowMs);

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
    draft.extra = buildMcpWriteCurrencyExtra(money, currencyInput, ledger::loadRates(c));
    draft.type = ledger::recordTypeOf(type);
    draft.bookId = book.selected.id;
    draft.categoryId = categoryId;
    draft.money = money;
    draft.recordTime = time;
    draft.remark = remark;
    const qint64 paying = accounts.paying ? accounts.paying->id : -1;
    draft.assetId = type == 0 || type == 1 || type == 9 || type == 16 ? paying : -1;
    draft.fromAssetId = type == 2 || type == 3 ? paying : -1;
    draft.toAssetId = type == 2 && accounts.receiving ? accounts.receiving->id : -1;
    draft.excludeBudget =
        mcpOptBool(mcpArgumentOf(arguments, "exclude_budget"), QStringLiteral("exclude_budget")).value_or(false);
    draft.excludeExIn =
        mcpOptBool(mcpArgumentOf(arguments, "exclude_ex_in"), QStringLiteral("exclude_ex_in")).value_or(false);
    draft.discount = discount;
    draft.fee = fee;
    draft.feeFromTarget = feeFromTarget;
    draft.tagIds = tagIds;

    const QString recordId = runCommandIn(c, nowMs, innerCommandId, ledger::LedgerService::createRecordCommand(draft));
    const std::optional<db::LedgerRecord> saved = ledger::findRecord(c, recordId);
    if (!saved)
        throw Failure(FailureCode::conflict, QStringLiteral("账单写入失败，请重试"));
    return createResult(c, *saved, book.selected, type, currency, privacy);
}

Json mcpDeleteRecordInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const QString recordId =
        mcpReqTextStr(mcpArgumentOf(arguments, "record_id"), QStringLiteral("record_id"), false, 128);
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, recordId);
    if (!found)
        throwValidation(QStringLiteral("找不到待删除的账单：") + recordId);
    const db::LedgerRecord& record = *found;
    ensureMcpRecordNotPlanLocked(c, record, QStringLiteral("删除"), true);
    if (record.type == 5 || record.type == 6 || record.type == 7 || record.type == 8 || record.type == 10)
        throwValidation(QStringLiteral("借贷关联账单不支持通过 MCP 直接删除，请前往借贷详情管理"));
    if (record.type == 12) {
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

Json mcpRecordReimbursementInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId,
                                qint64 nowMs)
{
    return addChild(c, arguments, innerCommandId, nowMs, kReimbursement);
}

} // namespace zm::mcp
