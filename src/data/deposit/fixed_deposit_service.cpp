#include "data/deposit/fixed_deposit_service.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "data/deposit/deposit_record_owner.h"
#include "domain/ledger/amount_limit.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "core/text_limit.h"
#include "data/command/tool_commands.h"
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_edit.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/record_text_limits.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_extra.h"

namespace zm::deposit {

namespace {

using db::Connection;

constexpr qint64 kMaxMinor = ledger::kMaxStrictBillAmountMinor;
const QString kMaxMessage = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);
const QString kConvertedMaxMessage = QStringLiteral("折算金额不能超过 " ZM_MAX_AMOUNT_TEXT);
const QString kBookMissingMessage = QStringLiteral("账本不存在");
constexpr qint64 kUnitMonths = 1;
constexpr qint64 kUnitYears = 2;
constexpr qint64 kDepositActive = 0;
constexpr qint64 kDepositSettled = 1;
// 1000 % a year, as a fraction.
const DecimalValue kRateMax{10, 0};
// The maturity field offers days up to 2150; a deposit made on its first
// day (2000-01-01) reaches that with a term of 150 years.
constexpr qint64 kTermMaxYears = 150;
constexpr int kLastMaturityYear = 2150;

// Splits a stored remark that the deposit rules built around the user's
// remark into the label they added and the user's trimmed text.
void setLabelledRemark(ledger::NewRecord& record, const QString& stored, const QString& userRemark)
{
    const QString trimmed = userRemark.trimmed();
    record.remark = trimmed;
    record.remarkLabel = stored.left(stored.size() - trimmed.size());
}

void checkDepositRemark(const QString& remark)
{
    if (remark.size() > ledger::kRecordRemarkLimit)
        throwValidation(ledger::kRemarkTooLongMessage);
    ledger::requireStorableRemark(remark);
}

bool isHostKind(qint64 type) { return type != ledger::kCreditAccountType && type != ledger::kLoanAccountType; }

// The account after the host checks: missing "账户不存在", a credit or loan
// account "信用账户与借贷账户不支持定期存款", not active "隐藏或已归档账户不支持此操作".
db::Asset eligibleActiveAsset(Connection& c, qint64 id)
{
    db::Asset asset = ledger::requireAsset(c, id);
    if (!isHostKind(asset.type))
        throwValidation(QStringLiteral("信用账户与借贷账户不支持定期存款"));
    if (asset.status != ledger::kAccountActive)
        throwValidation(kDepositHostHiddenMessage);
    return asset;
}

// The host columns a deposit's preparation needs, in one narrow read: kind,
// status, currency and the list as its stored UTF-8 bytes (none for NULL).
// The list can be long: it is neither decoded nor turned into UTF-16 here.
struct DepositHostRow {
    qint64 id = -1;
    qint64 type = 0;
    qint64 status = 0;
    std::optional<QString> currency;
    std::optional<QByteArray> listUtf8;
};

// The host after the checks of eligibleActiveAsset, with its messages.
DepositHostRow eligibleActiveHost(Connection& c, qint64 id)
{
    std::optional<DepositHostRow> found;
    c.forEachRow(QStringLiteral("SELECT type, status, currency, fixed_deposit_info FROM asset WHERE id = ?1"), {id},
                 [&found, id](const db::RowCursor& row) {
                     DepositHostRow host;
                     host.id = id;
                     host.type = row.integer(0);
                     host.status = row.integer(1);
                     if (!row.isNull(2))
                         host.currency = row.text(2);
                     if (!row.isNull(3))
                         host.listUtf8 = row.utf8(3).toByteArray();
                     found = std::move(host);
                 });
    if (!found)
        throwValidation(ledger::kAccountMissingMessage);
    if (!isHostKind(found->type))
        throwValidation(QStringLiteral("信用账户与借贷账户不支持定期存款"));
    if (found->status != ledger::kAccountActive)
        throwValidation(kDepositHostHiddenMessage);
    return std::move(*found);
}

bool bookExists(Connection& c, qint64 id)
{
    return !c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {id}).empty();
}

// The book of a deposit's records: the given one (it must exist), else the
// current book when the host is bound to it or to no book, else the host's
// first existing bound book, else the first book by sort then id. Fails with
// "账本不存在" when none is found.
qint64 resolveBookId(Connection& c, std::optional<qint64> bookId, qint64 hostId)
{
    if (bookId) {
        if (!bookExists(c, *bookId))
            throwValidation(kBookMissingMessage);
        return *bookId;
    }
    std::optional<qint64> current;
    if (const auto text = db::readPreference(c, db::prefs::currentBookId)) {
        bool ok = false;
        const qint64 value = text->trimmed().toLongLong(&ok);
        if (ok)
            current = value;
    }
    QList<qint64> linked;
    c.forEachRow(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1 ORDER BY rowid"), {hostId},
                 [&](const db::RowCursor& row) { linked << row.integer(0); });
    if (!linked.isEmpty()) {
        if (current && linked.contains(*current) && bookExists(c, *current))
            return *current;
        for (qint64 id : linked) {
            if (bookExists(c, id))
                return id;
        }
    }
    if (current && bookExists(c, *current))
        return *current;
    const auto first = c.select(QStringLiteral("SELECT id FROM account_book ORDER BY sort ASC, id ASC LIMIT 1"));
    if (first.empty())
        throwValidation(kBookMissingMessage);
    return first.front().intValue(u"id").value_or(0);
}

QString hostCurrencyOf(const std::optional<QString>& currency, const ledger::RateTable& rates)
{
    return ledger::normalizeCurrency(currency).value_or(rates.anchor());
}

// ---- preparing a draft -------------------------------------------------------

// A draft after its checks and conversions.
struct PreparedDeposit {
    qint64 hostId = -1;
    std::optional<QByteArray> hostList; // the host's list (UTF-8) as the preparation read it
    qint64 bookId = 0;
    FixedDepositDraft draft;
    qint64 dueDate = 0;
    BigInt expectedIncomeMinor;
    QString depositCurrency;
    QString hostCurrency;
    BigInt hostAmountMinor;
    QString baseCurrency;
    BigInt baseAmountMinor;
    std::optional<ModeATransferPlan> plan;
};

BigInt checkedPrincipal(const FixedDepositDraft& draft)
{
    if (draft.principal.units() <= 0)
        throwValidation(QStringLiteral("定存本金须大于 0"));
    BigInt principal = draft.principal.storageMinor();
    if (principal > kMaxMinor)
        throwValidation(kMaxMessage);
    return principal;
}

// The rate, the term and the remark in their order: a rate above
// kRateMax, or a term longer than the maturity field can reach from
// the first deposit day, is no deposit any bank offers.
void checkTerms(const FixedDepositDraft& draft)
{
    if (draft.annualRate.sign() < 0)
        throwValidation(QStringLiteral("年化利率不能为负数"));
    if (draft.annualRate.units() > kRateMax.unitsAt(draft.annualRate.scale()))
        throwValidation(QStringLiteral("年化利率不能超过 1000%"));
    if (draft.periodUnit != kUnitMonths && draft.periodUnit != kUnitYears)
        throwValidation(QStringLiteral("存期单位无效"));
    if (draft.periodCount < 1)
        throwValidation(QStringLiteral("存期须至少为 1"));
    if (draft.periodCount > (draft.periodUnit == kUnitMonths ? kTermMaxYears * 12 : kTermMaxYears))
        throwValidation(QStringLiteral("存期不能超过 150 年"));
    checkDepositRemark(draft.remark);
}

void checkConvertedMax(const BigInt& amount)
{
    if (amount > kMaxMinor)
        throwValidation(kConvertedMaxMessage);
}

// The source account's part of the preparation: its checks and the plan.
void prepareTransfer(Connection& c, const ledger::RateTable& rates, const BigInt& principal, PreparedDeposit& p)
{
    const FixedDepositDraft& d = p.draft;
    if (d.fromAssetId == p.hostId)
        throwValidation(QStringLiteral("转出账户不能与定存账户相同"));
    const db::Asset source = eligibleActiveAsset(c, d.fromAssetId);
    if (!ledger::isAssetVisibleInBook(c, source.id, p.bookId))
        throwValidation(QStringLiteral("转出账户未绑定到目标账本"));
    ModeATransferPlan plan =
        buildModeATransferPlan(d.currency, source.currency, principal, rates, std::optional(p.hostCurrency));
    checkConvertedMax(plan.fromAmountMinor);
    checkConvertedMax(plan.toAmountMinor);
    p.depositCurrency = plan.depositCurrency;
    p.hostCurrency = plan.hostCurrency;
    p.hostAmountMinor = plan.toAmountMinor;
    p.baseCurrency = plan.baseCurrency;
    p.baseAmountMinor = plan.baseAmountMinor;
    p.plan = std::move(plan);
}

// The draft checked in order and converted; fails with the first refusal.
PreparedDeposit prepareDraft(Connection& c, const FixedDepositDraft& draft, const ledger::RateTable& rates)
{
    const BigInt principal = checkedPrincipal(draft);
    checkTerms(draft);
    DepositHostRow host = eligibleActiveHost(c, draft.hostAssetId);
    PreparedDeposit p;
    p.hostId = host.id;
    p.hostList = std::move(host.listUtf8);
    p.draft = draft;
    p.bookId = resolveBookId(c, draft.bookId, host.id);
    if (draft.bookId && !ledger::isAssetVisibleInBook(c, host.id, p.bookId))
        throwValidation(QStringLiteral("定存账户未绑定到指定账本"));
    requirePickerDay(draft.depositDate, QStringLiteral("存入日期"));
    p.dueDate =
        draft.dueDate ? *draft.dueDate : calculateDueDate(draft.depositDate, draft.periodCount, draft.periodUnit);
    if (!isWithinLocalYears(p.dueDate, kFirstPickerYear, kLastMaturityYear))
        throwValidation(QStringLiteral("到期日期须在 2000-01-01 至 2150-12-31 之间"));
    if (draft.expectedIncomeMinor < 0)
        throwValidation(QStringLiteral("预期收益不能为负数"));
    // The settlement books the income as a record: it must fit an amount.
    if (draft.expectedIncomeMinor > kMaxMinor)
        throwValidation(QStringLiteral("预期收益不能超过 " ZM_MAX_AMOUNT_TEXT));
    p.expectedIncomeMinor = draft.expectedIncomeMinor;
    p.baseCurrency = rates.anchor();
    p.hostCurrency = hostCurrencyOf(host.currency, rates);
    p.depositCurrency = ledger::normalizeCurrency(draft.currency).value_or(p.hostCurrency);
    if (draft.fromAssetId == ledger::kNoAccount) {
        p.hostAmountMinor = strictConvertMinor(principal, p.depositCurrency, p.hostCurrency, rates);
        checkConvertedMax(p.hostAmountMinor);
        p.baseAmountMinor = strictConvertMinor(principal, p.depositCurrency, p.baseCurrency, rates);
    } else {
        prepareTransfer(c, rates, principal, p);
    }
    return p;
}

// ---- booking the principal ---------------------------------------------------

ledger::NewRecord adjustmentRow(const PreparedDeposit& p, qint64 nowMs)
{
    std::optional<QString> extra;
    if (p.hostCurrency != p.baseCurrency) {
        ledger::CurrencySnapshot s;
        s.sourceCurrency = p.hostCurrency;
        s.sourceMinor = p.hostAmountMinor;
        s.accountCurrency = p.hostCurrency;
        s.accountMinor = p.hostAmountMinor;
        s.baseCurrency = p.baseCurrency;
        s.baseMinor = p.baseAmountMinor;
        ledger::RecordExtra recordExtra;
        recordExtra.setCurrency(s);
        extra = recordExtra.encode();
    }
    ledger::NewRecord record;
    record.recordId = ledger::newRecordId();
    record.type = ledger::RecordType::balanceAdjustment;
    record.moneyMinor = p.hostAmountMinor;
    setLabelledRemark(record, depositAdjustRemark(p.draft.remark), p.draft.remark);
    record.recordTime = p.draft.depositDate;
    record.fromAssetId = p.hostId;
    record.bookId = p.bookId;
    record.extraInfo = extra;
    record.createDate = nowMs;
    record.countsUse = false;
    return record;
}

ledger::NewRecord transferRow(const PreparedDeposit& p, qint64 nowMs)
{
    std::optional<QString> extra;
    if (p.plan->snapshot) {
        ledger::RecordExtra recordExtra;
        recordExtra.setCurrency(*p.plan->snapshot);
        extra = recordExtra.encode();
    }
    ledger::NewRecord record;
    record.recordId = ledger::newRecordId();
    record.type = ledger::RecordType::transfer;
    record.subType = 0;
    record.moneyMinor = p.plan->fromAmountMinor;
    record.remark = p.draft.remark;
    record.recordTime = p.draft.depositDate;
    record.fromAssetId = p.draft.fromAssetId;
    record.toAssetId = p.hostId;
    record.bookId = p.bookId;
    record.extraInfo = extra;
    record.createDate = nowMs;
    return record;
}

FixedDepositItem itemOf(const PreparedDeposit& p)
{
    const FixedDepositDraft& d = p.draft;
    FixedDepositItem item;
    item.moneyMinor = d.principal.units();
    item.fromAssetId = d.fromAssetId;
    item.updateAssetBalance = d.fromAssetId == ledger::kNoAccount && d.updateAssetBalance;
    item.annualRate = d.annualRate;
    item.periodUnit = d.periodUnit;
    item.periodCount = d.periodCount;
    item.depositDate = d.depositDate;
    item.dueDate = p.dueDate;
    item.expectedIncomeMinor = p.expectedIncomeMinor;
    item.currency = p.depositCurrency;
    item.assetCurrency = p.hostCurrency;
    item.assetMoneyMinor = p.hostAmountMinor;
    item.baseCurrency = p.baseCurrency;
    item.baseMoneyMinor = p.baseAmountMinor;
    item.remark = d.remark;
    item.status = kDepositActive;
    return item;
}

void writeDepositList(Connection& c, qint64 hostId, const QList<FixedDepositItem>& items)
{
    c.update(db::AssetsTable(), db::AssetsCompanion{.fixedDepositInfo = encodeFixedDepositList(items)},
             QStringLiteral("id = ?"), {hostId});
}

// Appends `item` to `stored`, the host's list (UTF-8) as read in this
// transaction, writes the column and returns the item's index. A text the
// memo knows as the codec's own is extended as text; any other is decoded
// (failing with corruptData when it does not) and written whole. Either way
// the column holds what encodeFixedDepositList writes for the list plus the
// item.
qint64 appendToHostList(Connection& c, qint64 hostId, const std::optional<QByteArray>& stored,
                        const FixedDepositItem& item, DepositListMemo* memo)
{
    QByteArray text;
    qsizetype count = 0;
    std::optional<qsizetype> known;
    if (!stored || stored->trimmed().isEmpty()) {
        text = appendToEncodedFixedDepositList(QByteArrayView(), item);
        count = 1;
    } else if (memo && (known = memo->countOf(hostId, *stored))) {
        text = appendToEncodedFixedDepositList(*stored, item);
        count = *known + 1;
    } else {
        QList<FixedDepositItem> items = decodeFixedDepositList(QString::fromUtf8(*stored));
        items.push_back(item);
        text = encodeFixedDepositList(items).value_or(QString()).toUtf8();
        count = items.size();
    }
    // Bound as UTF-8 bytes and cast to text (the database's encoding): a
    // long list bound as UTF-16 would be converted back by SQLite.
    c.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = CAST(?1 AS TEXT) WHERE id = ?2"), {text, hostId});
    // A fact about the text alone: it holds even if the transaction rolls back.
    if (memo)
        memo->remember(hostId, std::move(text), count);
    return count - 1;
}

// Books the principal as the draft asks, appends the item to the host's
// list and returns its index. `hostList` points to the host's list as this
// transaction holds it; null reads it again.
qint64 applyAndAppendPrepared(Connection& c, qint64 nowMs, const PreparedDeposit& p,
                              const std::optional<QByteArray>* hostList = nullptr, DepositListMemo* memo = nullptr)
{
    FixedDepositItem item = itemOf(p);
    const FixedDepositDraft& d = p.draft;
    if (d.fromAssetId != ledger::kNoAccount) {
        const ledger::NewRecord row = transferRow(p, nowMs);
        ledger::postRecords(c, std::span(&row, 1));
        item.transferRecordId = row.recordId;
    } else if (d.updateAssetBalance && d.recordAdjust) {
        const ledger::NewRecord row = adjustmentRow(p, nowMs);
        ledger::postRecords(c, std::span(&row, 1));
        item.adjustRecordId = row.recordId;
    } else if (d.updateAssetBalance) {
        ledger::moveUnrecordedBalance(c, p.hostId, p.hostAmountMinor);
    }
    // Booking the principal writes the balance and usage columns only, so a
    // list read earlier in this transaction is still the stored one.
    if (hostList)
        return appendToHostList(c, p.hostId, *hostList, item, memo);
    const std::optional<QString> list = ledger::requireAsset(c, p.hostId).fixedDepositInfo;
    return appendToHostList(c, p.hostId, list ? std::optional(list->toUtf8()) : std::nullopt, item, memo);
}

// ---- removing ----------------------------------------------------------------

std::optional<db::LedgerRecord> liveRecordOrNull(Connection& c, const std::optional<QString>& id)
{
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return ledger::findRecord(c, *id);
}

// Reverses the record's balance effects (a transfer's fee record with it)
// and deletes the rows with their tag links.
void deleteLiveRecordAndReverse(Connection& c, const db::LedgerRecord& record)
{
    std::vector<db::LedgerRecord> rows{record};
    if (ledger::recordTypeOf(record.type) == ledger::RecordType::transfer) {
        if (auto fee = ledger::feeChild(c, record.recordId))
            rows.push_back(std::move(*fee));
    }
    ledger::removeRecords(c, rows, ledger::MissingAccount::refuse, ledger::RecordWriter{kDepositRecordOwner});
}

void checkIndex(const QList<FixedDepositItem>& items, qint64 index)
{
    if (index < 0 || index >= items.size())
        throwValidation(kDepositMissingMessage);
}

// Undoes the deposit's principal and interest and removes it from the list.
void removeDepositInternal(Connection& c, qint64 hostId, qint64 index)
{
    const db::Asset host = ledger::requireAsset(c, hostId);
    if (!isHostKind(host.type))
        throwValidation(QStringLiteral("该账户不支持定期存款"));
    QList<FixedDepositItem> items = decodeFixedDepositList(host.fixedDepositInfo);
    checkIndex(items, index);
    const FixedDepositItem item = items[index];
    if (item.transferRecordId) {
        if (auto record = liveRecordOrNull(c, item.transferRecordId))
            deleteLiveRecordAndReverse(c, *record);
    } else if (item.adjustRecordId) {
        if (auto record = liveRecordOrNull(c, item.adjustRecordId))
            deleteLiveRecordAndReverse(c, *record);
    } else if (item.fromAssetId == ledger::kNoAccount && item.updateAssetBalance) {
        ledger::moveUnrecordedBalance(c, hostId, -item.resolvedAssetMoneyMinor());
    }
    if (auto record = liveRecordOrNull(c, item.incomeRecordId))
        deleteLiveRecordAndReverse(c, *record);
    items.removeAt(index);
    writeDepositList(c, hostId, items);
}

// ---- remarks -----------------------------------------------------------------

// Adds the remark edit of the deposit's record `id` (when it still exists)
// to `edits`: the stored remark is `stored`, which ends with the user's
// text `userText`.
void addRemarkEdit(Connection& c, std::vector<ledger::EditedRecord>& edits, const std::optional<QString>& id,
                   const QString& stored, const QString& userText)
{
    auto record = liveRecordOrNull(c, id);
    if (!record)
        return;
    ledger::RecordEdit change;
    change.remark = userText;
    change.remarkLabel = stored.left(stored.size() - userText.size());
    // The deposit edits its own records: no lock of theirs applies.
    edits.push_back(ledger::EditedRecord{std::move(*record), std::move(change), std::nullopt});
}

void updateRemarkInternal(Connection& c, qint64 nowMs, qint64 hostId, qint64 index, QList<FixedDepositItem> items,
                          const QString& remark)
{
    const FixedDepositItem item = items[index].copyWith(FixedDepositItemChanges{.remark = remark});
    items[index] = item;
    writeDepositList(c, hostId, items);
    std::vector<ledger::EditedRecord> edits;
    addRemarkEdit(c, edits, item.transferRecordId, remark, remark);
    addRemarkEdit(c, edits, item.adjustRecordId, depositAdjustRemark(remark), remark.trimmed());
    addRemarkEdit(c, edits, item.incomeRecordId, depositIncomeRemark(remark), remark.trimmed());
    ledger::editRecords(c, edits, ledger::RecordEditOptions{ledger::RecordWriter{kDepositRecordOwner, nowMs}});
}

// Whether the draft leaves every stored field of a settled deposit as it is
// (currency, adjustment switch, book and remark are not compared).
bool sameSettledFields(qint64 hostId, const FixedDepositItem& item, const FixedDepositDraft& d)
{
    if (d.hostAssetId != hostId || d.principal.units() != item.moneyMinor)
        return false;
    if (formatDecimalValue(d.annualRate, true) != formatDecimalValue(item.annualRate, true))
        return false;
    if (d.periodUnit != item.periodUnit || d.periodCount != item.periodCount || d.depositDate != item.depositDate)
        return false;
    if (d.dueDate && *d.dueDate != item.dueDate)
        return false;
    if (d.expectedIncomeMinor != item.expectedIncomeMinor || d.fromAssetId != item.fromAssetId)
        return false;
    return d.fromAssetId != ledger::kNoAccount || d.updateAssetBalance == item.updateAssetBalance;
}

QString hostIndexText(qint64 hostId, qint64 index) { return QStringLiteral("%1:%2").arg(hostId).arg(index); }

// ---- actions -----------------------------------------------------------------

qint64 createDepositAction(Connection& c, qint64 nowMs, const FixedDepositDraft& draft, DepositListMemo* memo)
{
    const ledger::RateTable rates = ledger::loadRates(c);
    const PreparedDeposit prepared = prepareDraft(c, draft, rates);
    return applyAndAppendPrepared(c, nowMs, prepared, &prepared.hostList, memo);
}

qint64 updateDepositAction(Connection& c, qint64 nowMs, qint64 hostId, const FixedDepositDraft& draft, qint64 index)
{
    const db::Asset host = eligibleActiveAsset(c, hostId);
    const QList<FixedDepositItem> items = decodeFixedDepositList(host.fixedDepositInfo);
    checkIndex(items, index);
    const FixedDepositItem& item = items[index];
    if (item.status == kDepositSettled) {
        if (!sameSettledFields(hostId, item, draft))
            throwValidation(kDepositSettledRemarkOnlyMessage);
        checkDepositRemark(draft.remark);
        updateRemarkInternal(c, nowMs, hostId, index, items, draft.remark);
        return index;
    }
    const ledger::RateTable rates = ledger::loadRates(c);
    const PreparedDeposit prepared = prepareDraft(c, draft, rates);
    removeDepositInternal(c, hostId, index);
    return applyAndAppendPrepared(c, nowMs, prepared);
}

void updateDepositRemarkAction(Connection& c, qint64 nowMs, qint64 hostId, qint64 index, const QString& remark)
{
    checkDepositRemark(remark);
    const db::Asset host = eligibleActiveAsset(c, hostId);
    const QList<FixedDepositItem> items = decodeFixedDepositList(host.fixedDepositInfo);
    checkIndex(items, index);
    updateRemarkInternal(c, nowMs, hostId, index, items, remark);
}

Json draftPayload(const char* name, const Json& prefix, const FixedDepositDraft& draft)
{
    Json payload = Json::array({name});
    for (const Json& value : prefix)
        payload.push_back(value);
    for (const Json& value : draft.payload())
        payload.push_back(value);
    return payload;
}

// ---- settlement --------------------------------------------------------------

// What the walk of one host's list did: how many deposits it settled, how
// many of those moved the balance, and the deposits that could not be booked.
struct HostSettlement {
    int settled = 0;
    qint64 postings = 0;
    std::vector<DepositSettleFailure> failed;
};

bool isDue(const FixedDepositItem& item, qint64 nowMs)
{
    const bool hasIncome = item.incomeRecordId && !item.incomeRecordId->trimmed().isEmpty();
    return item.status == kDepositActive && !hasIncome && nowMs >= item.dueDate;
}

std::optional<QString> interestExtra(const QString& depositCurrency, const QString& hostCurrency, const QString& base,
                                     const BigInt& income, const BigInt& inHost, const BigInt& inBase)
{
    if (depositCurrency == base && hostCurrency == base)
        return std::nullopt;
    ledger::CurrencySnapshot s;
    s.sourceCurrency = depositCurrency;
    s.sourceMinor = income;
    s.accountCurrency = hostCurrency;
    s.accountMinor = inHost;
    s.baseCurrency = base;
    s.baseMinor = inBase;
    ledger::RecordExtra extra;
    extra.setCurrency(s);
    return extra.encode();
}

// Books one deposit's interest row and its balance change inside a
// savepoint of its own; true when booked. A deposit that cannot be booked
// (an income beyond what a balance or a record can hold, a storage error)
// is rolled back alone and listed in `out.failed` with its reason.
bool bookDepositInterest(Connection& c, const db::Asset& host, qsizetype index, const ledger::NewRecord& row,
                         HostSettlement& out)
{
    const std::exception_ptr error =
        errorThrownBy([&] { c.transaction([&] { ledger::postRecords(c, std::span(&row, 1)); }); });
    if (error)
        out.failed.push_back(DepositSettleFailure{host.id, host.name, qint64(index), failureMessageOf(error)});
    return !error;
}

// Walks one host's list: each due deposit whose income converts gets its
// interest record and balance change (each in its own savepoint) and is
// marked settled in `items`; one that cannot be booked stays active.
HostSettlement settleHost(Connection& c, qint64 nowMs, const db::Asset& host, const ledger::RateTable& rates,
                          QList<FixedDepositItem>& items)
{
    HostSettlement out;
    const QString base = rates.anchor();
    const QString hostCurrency = ledger::normalizeCurrency(host.currency).value_or(base);
    std::optional<qint64> bookId;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FixedDepositItem& item = items[i];
        if (!isDue(item, nowMs))
            continue;
        const QString depositCurrency = ledger::normalizeCurrency(item.currency).value_or(hostCurrency);
        BigInt inHost = 0;
        BigInt inBase = 0;
        if (item.expectedIncomeMinor > 0) {
            const auto hostAmount = tryConvertMinor(item.expectedIncomeMinor, depositCurrency, hostCurrency, rates);
            const auto baseAmount = tryConvertMinor(item.expectedIncomeMinor, depositCurrency, base, rates);
            if (!hostAmount || !baseAmount)
                continue; // stays active until a rate exists
            inHost = *hostAmount;
            inBase = *baseAmount;
        }
        if (!bookId)
            bookId = resolveBookId(c, std::nullopt, host.id);
        ledger::NewRecord row;
        row.recordId = ledger::newRecordId();
        row.type = ledger::RecordType::depositInterest;
        row.subType = ledger::RecordSubType::incoming;
        row.moneyMinor = inHost;
        setLabelledRemark(row, depositIncomeRemark(item.remark), item.remark);
        row.recordTime = item.dueDate;
        row.assetId = host.id;
        row.bookId = *bookId;
        row.extraInfo = interestExtra(depositCurrency, hostCurrency, base, item.expectedIncomeMinor, inHost, inBase);
        row.createDate = nowMs;
        row.movesBalance = inHost > 0;
        row.countsUse = false;
        if (!bookDepositInterest(c, host, i, row, out))
            continue;
        if (inHost > 0)
            ++out.postings;
        items[i] = item.copyWith(
            FixedDepositItemChanges{.status = kDepositSettled, .incomeRecordId = std::optional(row.recordId)});
        ++out.settled;
    }
    return out;
}

// Writes the host's list with its settled elements and counts its postings.
void commitHostSettlement(Connection& c, qint64 hostId, const HostSettlement& s, const QList<FixedDepositItem>& items)
{
    const db::Asset host = ledger::requireAsset(c, hostId);
    db::AssetsCompanion changes{.fixedDepositInfo = encodeFixedDepositList(items)};
    if (s.postings > 0)
        changes.usedTimes = host.usedTimes + s.postings;
    c.update(db::AssetsTable(), changes, QStringLiteral("id = ?"), {hostId});
}

// The earliest maturity among the deposits still waiting for interest.
std::optional<qint64> firstWaitingDue(const QList<FixedDepositItem>& items)
{
    std::optional<qint64> first;
    for (const FixedDepositItem& item : items) {
        const bool hasIncome = item.incomeRecordId && !item.incomeRecordId->trimmed().isEmpty();
        if (item.status == kDepositActive && !hasIncome && (!first || item.dueDate < *first))
            first = item.dueDate;
    }
    return first;
}

// The active eligible hosts (only `assetId` when given) whose list may hold
// a due deposit, in settlement order (sort, then id): every host with a list
// but those the memo knows to hold nothing due at `nowMs`.
std::vector<qint64> settlementCandidates(Connection& c, qint64 nowMs, std::optional<qint64> assetId,
                                         const DepositDueMemo* memo)
{
    QString sql = QStringLiteral("SELECT id, fixed_deposit_info FROM asset "
                                 "WHERE status = ?1 AND type NOT IN (?2, ?3) AND fixed_deposit_info IS NOT NULL");
    db::SqlArgs args{ledger::kAccountActive, ledger::kCreditAccountType, ledger::kLoanAccountType};
    if (assetId) {
        sql += QStringLiteral(" AND id = ?4");
        args.push_back(*assetId);
    }
    sql += QStringLiteral(" ORDER BY sort ASC, id ASC");
    std::vector<qint64> ids;
    c.forEachRow(sql, args, [&](const db::RowCursor& row) {
        const qint64 id = row.integer(0);
        if (memo) {
            const auto known = memo->firstDueOf(id, row.utf8(1));
            if (known && (!*known || **known > nowMs))
                return;
        }
        ids.push_back(id);
    });
    return ids;
}

QString settleLockName() { return QStringLiteral("zm_deposit_settle_lock"); }

class SettleLockHolder : public QObject {
public:
    explicit SettleLockHolder(QObject* parent)
        : QObject(parent), lock(parent), memo(std::make_shared<DepositDueMemo>()),
          lists(std::make_shared<DepositListMemo>())
    {
        setObjectName(settleLockName());
    }
    db::ExclusiveLock lock;
    std::shared_ptr<DepositDueMemo> memo;
    std::shared_ptr<DepositListMemo> lists; // the creates' memo, kept with the database's other deposit state
};

SettleLockHolder& settleHolder(db::AppDatabase& database)
{
    for (QObject* child : database.children()) {
        if (child->objectName() == settleLockName())
            return *static_cast<SettleLockHolder*>(child);
    }
    return *new SettleLockHolder(&database);
}

} // namespace

std::optional<std::optional<qint64>> DepositDueMemo::firstDueOf(qint64 hostId, QByteArrayView text) const
{
    const std::lock_guard guard(m_mutex);
    const auto it = m_entries.constFind(hostId);
    if (it == m_entries.constEnd() || QByteArrayView(it->text) != text)
        return std::nullopt;
    return it->firstDue;
}

void DepositDueMemo::remember(qint64 hostId, QByteArray text, std::optional<qint64> firstDue)
{
    const std::lock_guard guard(m_mutex);
    m_entries.insert(hostId, Entry{std::move(text), firstDue});
}

std::optional<qsizetype> DepositListMemo::countOf(qint64 hostId, QByteArrayView text) const
{
    const std::lock_guard guard(m_mutex);
    const auto it = m_entries.constFind(hostId);
    if (it == m_entries.constEnd() || QByteArrayView(it->text) != text)
        return std::nullopt;
    return it->count;
}

void DepositListMemo::remember(qint64 hostId, QByteArray text, qsizetype count)
{
    const std::lock_guard guard(m_mutex);
    m_entries.insert(hostId, Entry{std::move(text), count});
}

std::shared_ptr<DepositListMemo> depositListMemo(db::AppDatabase& database) { return settleHolder(database).lists; }

std::shared_ptr<DepositDueMemo> depositDueMemo(db::AppDatabase& database) { return settleHolder(database).memo; }

db::ExclusiveLock& depositSettleLock(db::AppDatabase& database) { return settleHolder(database).lock; }

// ---- commands ------------------------------------------------------------------

Command FixedDepositService::createDepositCommand(const FixedDepositDraft& draft, std::shared_ptr<DepositListMemo> memo)
{
    Command command;
    command.payload = draftPayload(kDepositCreateCommand, Json::array(), draft);
    command.action = [draft, memo = std::move(memo)](Connection& c, qint64 nowMs) {
        return QString::number(createDepositAction(c, nowMs, draft, memo.get()));
    };
    return command;
}

Command FixedDepositService::updateDepositCommand(qint64 hostAssetId, const FixedDepositDraft& draft, qint64 index)
{
    Command command;
    command.payload = draftPayload(kDepositUpdateCommand, Json::array({hostAssetId, index}), draft);
    command.action = [hostAssetId, draft, index](Connection& c, qint64 nowMs) {
        return QString::number(updateDepositAction(c, nowMs, hostAssetId, draft, index));
    };
    return command;
}

Command FixedDepositService::updateDepositRemarkCommand(qint64 hostAssetId, qint64 index, const QString& remark)
{
    Command command;
    command.payload = Json::array({kDepositUpdateRemarkCommand, hostAssetId, index, jsontext::toStd(remark)});
    command.action = [hostAssetId, index, remark](Connection& c, qint64 nowMs) {
        updateDepositRemarkAction(c, nowMs, hostAssetId, index, remark);
        return hostIndexText(hostAssetId, index);
    };
    return command;
}

Command FixedDepositService::deleteDepositCommand(qint64 hostAssetId, qint64 index)
{
    Command command;
    command.payload = Json::array({kDepositDeleteCommand, hostAssetId, index});
    command.action = [hostAssetId, index](Connection& c, qint64) {
        removeDepositInternal(c, hostAssetId, index);
        return hostIndexText(hostAssetId, index);
    };
    return command;
}

QString depositSettleFailureNotice(const DepositSettlement& settlement)
{
    if (settlement.failed.empty())
        return {};
    const DepositSettleFailure& first = settlement.failed.front();
    QString text = QStringLiteral("定期存款未能到期结算（%1 第 %2 笔）").arg(first.hostName).arg(first.index + 1);
    if (settlement.failed.size() > 1)
        text += QStringLiteral("等 %1 笔").arg(settlement.failed.size());
    return text + QStringLiteral("：") + first.message;
}

DepositSettlement FixedDepositService::settleDueDepositsIn(Connection& c, qint64 nowMs, std::optional<qint64> assetId,
                                                           DepositDueMemo* memo)
{
    DepositSettlement result;
    const std::vector<qint64> candidates = settlementCandidates(c, nowMs, assetId, memo);
    if (candidates.empty())
        return result;
    const ledger::RateTable rates = ledger::loadRates(c);
    for (qint64 id : candidates) {
        const db::Asset host = ledger::requireAsset(c, id);
        if (!host.fixedDepositInfo || host.fixedDepositInfo->trimmed().isEmpty())
            continue;
        QList<FixedDepositItem> items = decodeFixedDepositList(host.fixedDepositInfo);
        if (items.isEmpty())
            continue;
        HostSettlement s = settleHost(c, nowMs, host, rates, items);
        std::move(s.failed.begin(), s.failed.end(), std::back_inserter(result.failed));
        if (s.settled == 0) {
            if (memo)
                memo->remember(host.id, host.fixedDepositInfo->toUtf8(), firstWaitingDue(items));
            continue;
        }
        commitHostSettlement(c, host.id, s, items);
        result.settled += s.settled;
    }
    return result;
}

// ---- awaited forms ---------------------------------------------------------------

QCoro::Task<qint64> FixedDepositService::createDeposit(QString commandId, FixedDepositDraft draft)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), createDepositCommand(draft, depositListMemo(*m_db)));
    co_return resultAsId(result);
}

QCoro::Task<qint64> FixedDepositService::updateDeposit(qint64 hostAssetId, QString commandId, FixedDepositDraft draft,
                                                       qint64 index)
{
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), updateDepositCommand(hostAssetId, draft, index));
    co_return resultAsId(result);
}

QCoro::Task<> FixedDepositService::updateDepositRemark(qint64 hostAssetId, QString commandId, qint64 index,
                                                       QString remark)
{
    co_await awaitCommand(m_db, std::move(commandId), updateDepositRemarkCommand(hostAssetId, index, remark));
}

QCoro::Task<> FixedDepositService::deleteDeposit(qint64 hostAssetId, QString commandId, qint64 index)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteDepositCommand(hostAssetId, index));
}

QCoro::Task<DepositSettlement> FixedDepositService::settleDueDeposits(std::optional<qint64> assetId)
{
    const std::shared_ptr<db::AppDatabase> database = m_db;
    db::ExclusiveLock& lock = depositSettleLock(*database);
    co_await lock.acquire(std::nullopt);
    std::optional<DepositSettlement> written;
    const qint64 nowMs = database->clock();
    std::shared_ptr<DepositDueMemo> memo = depositDueMemo(*database);
    const std::exception_ptr error = co_await db::awaitedErrorOf(database->write([nowMs, assetId, memo](Connection& c) {
        return settleDueDepositsIn(c, nowMs, assetId, memo.get());
    }),
                                                                 written);
    lock.release();
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*written);
}

} // namespace zm::deposit
