/*
 * Checks a snapshot of the stored ledger for damaged side data, broken references and cached
 * amounts that no longer match their records, and reports issues together with patches for those
 * that can be repaired. HealthPass does the work over const input: lookups come first, then the
 * records, which fill the currency snapshots, the net change per account and the set of tainted
 * accounts, and then the accounts, which compare their cached amounts with those results. An
 * account touched by an unreadable record is still reported, but gets no balance patch. Nothing is
 * stored here; the patches describe the new values.
 */
#include "domain/health/data_health.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "domain/account/account_overview.h"
#include "domain/account/credit_card_settings.h"
#include "domain/debt/loan_rules.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/asset_extra.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_types.h"

#include <QHash>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>

namespace zm::health {

namespace {

// Runs `decode` (the reading of one stored document) and answers whether it
// ended without the document's Failure or a JSON value of the wrong shape,
// the two ways damaged side data shows; the pass reports those. Any other
// error passes on.
template <typename Decode>
bool decodes(Decode&& decode)
{
    // A throw can leave variables captured by reference half assigned, so a caller that fills
    // several of them has to reset them on false, as checkRecord does with its snapshot.
    try {
        std::forward<Decode>(decode)();
        return true;
    } catch (const Failure&) {
        return false;
    } catch (const jsontext::Json::exception&) {
        return false;
    }
}

} // namespace

using ledger::CurrencySnapshot;

QString dataHealthIssueKindName(DataHealthIssueKind kind)
{
    // The enumerator's own name is the text, so renaming one changes the signatures built from it.
    // A value outside the enum has no key and gives an empty name.
    return QString::fromLatin1(QMetaEnum::fromType<DataHealthIssueKind>().valueToKey(static_cast<int>(kind)));
}

QString dataHealthSeverityName(DataHealthSeverity severity)
{
    return QString::fromLatin1(QMetaEnum::fromType<DataHealthSeverity>().valueToKey(static_cast<int>(severity)));
}

QString DataHealthIssue::signature() const
{
    // Five parts in fixed order, with "null" for an absent one: a missing book on record r1 gives
    // "missingBookRef|error|null|r1|null". Title and detail stay out, so the signature does not
    // change when only the amounts in the text do.
    const QString null = QStringLiteral("null");
    return QStringList{dataHealthIssueKindName(kind), dataHealthSeverityName(severity),
                       assetId ? QString::number(*assetId) : null, recordId.value_or(null), tagId.value_or(null)}
        .join(QLatin1Char('|'));
}

namespace {

int countSeverity(const std::vector<DataHealthIssue>& issues, DataHealthSeverity severity)
{
    return static_cast<int>(
        std::count_if(issues.begin(), issues.end(), [&](const DataHealthIssue& i) { return i.severity == severity; }));
}

} // namespace

int DataHealthReport::errorCount() const { return countSeverity(issues, DataHealthSeverity::error); }
int DataHealthReport::warningCount() const { return countSeverity(issues, DataHealthSeverity::warning); }
int DataHealthReport::infoCount() const { return countSeverity(issues, DataHealthSeverity::info); }

// Counts the patches rather than the issues. The checks in HealthPass add a patch wherever they
// set autoRepairable to true, so the two agree for a report they built.
int DataHealthReport::autoRepairableCount() const
{
    return static_cast<int>(ordinaryBalancePatches.size() + debtPrincipalPatches.size() + orphanTagRecordPatches.size()
                            + savingsProgressPatches.size() + creditInstallmentPatches.size())
        + static_cast<int>(orphanAttachmentNames.size());
}

namespace {

// The fields of a repair result with their JSON keys, in order.
constexpr std::pair<const char*, int DataHealthRepairResult::*> kRepairResultFields[] = {
    {"repairedOrdinaryCount", &DataHealthRepairResult::repairedOrdinaryCount},
    {"repairedDebtCount", &DataHealthRepairResult::repairedDebtCount},
    {"removedOrphanTagCount", &DataHealthRepairResult::removedOrphanTagCount},
    {"remainingManualIssueCount", &DataHealthRepairResult::remainingManualIssueCount},
    {"repairedSavingsCount", &DataHealthRepairResult::repairedSavingsCount},
    {"repairedCreditInstallmentCount", &DataHealthRepairResult::repairedCreditInstallmentCount},
    {"removedOrphanAttachmentCount", &DataHealthRepairResult::removedOrphanAttachmentCount},
};

const QString kRepairResultCorrupt = QStringLiteral("数据体检修复结果格式损坏");

} // namespace

int DataHealthRepairResult::totalRepairedCount() const
{
    // remainingManualIssueCount is the one field of the table that is not added, so a new repair
    // counter has to be added here as well as there.
    return repairedOrdinaryCount + repairedDebtCount + removedOrphanTagCount + repairedSavingsCount
        + repairedCreditInstallmentCount + removedOrphanAttachmentCount;
}

Json DataHealthRepairResult::toJson() const
{
    Json out = Json::object();
    for (const auto& [key, field] : kRepairResultFields)
        out[key] = this->*field;
    return out;
}

DataHealthRepairResult DataHealthRepairResult::fromJsonString(const QString& text)
{
    const auto parsed = jsontext::tryParse(text);
    if (!parsed || !parsed->is_object())
        throw Failure(FailureCode::corruptData, kRepairResultCorrupt);
    DataHealthRepairResult result;
    for (const auto& [key, field] : kRepairResultFields) {
        const auto it = parsed->find(key);
        // A missing or null key keeps the field's default, so text written before a counter
        // existed still loads; any other value that is not an integer is refused, 1.0 included.
        if (it == parsed->end() || it->is_null())
            continue;
        if (!it->is_number_integer())
            throw Failure(FailureCode::corruptData, kRepairResultCorrupt);
        // The value is read wide and range-checked before narrowing: 3000000000 fails as corrupt
        // instead of turning into a wrong int.
        const auto value = it->get<std::int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            throw Failure(FailureCode::corruptData, kRepairResultCorrupt);
        result.*field = static_cast<int>(value);
    }
    return result;
}

QString formatHealthMoney(const BigInt& minor, const std::optional<QString>& currency)
{
    // Only an upper-case code of three to eight letters is shown as given; none, or any other
    // text, falls back to "CNY", so callers pass a normalised code.
    static const QRegularExpression codePattern(QStringLiteral("^[A-Z]{3,8}\\z"));
    const QString code = currency && codePattern.match(*currency).hasMatch() ? *currency : QStringLiteral("CNY");
    const bool negative = minor < 0;
    // Splitting the magnitude keeps the sign when the whole part is zero: -5 gives 0 and 5, shown
    // as "CNY -0.05", where a signed division would lose the minus. -1205 gives "CNY -12.05".
    const BigInt magnitude = negative ? BigInt(-minor) : minor;
    const BigInt whole = magnitude / 100;
    const int cents = static_cast<int>(magnitude % 100);
    return code + QLatin1Char(' ') + (negative ? QStringLiteral("-") : QString()) + bigIntText(whole) + QLatin1Char('.')
        + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

namespace {

using Severity = DataHealthSeverity;
using Kind = DataHealthIssueKind;

bool isBlankText(const std::optional<QString>& text) { return jsontext::isBlank(text); }

std::optional<QString> normalizedCode(const std::optional<QString>& code)
{
    // Blank and absent are both none, which lets callers chain a fallback. The form of the code is
    // not checked here.
    if (!code)
        return std::nullopt;
    const QString upper = code->trimmed().toUpper();
    if (upper.isEmpty())
        return std::nullopt;
    return upper;
}

// A side JSON text is valid when blank or a JSON object.
bool isValidSideJson(const std::optional<QString>& text)
{
    if (isBlankText(text))
        return true;
    const auto parsed = jsontext::tryParse(*text);
    return parsed && parsed->is_object();
}

// The working state of one evaluation: lookups, net changes, tainted
// accounts and record snapshots, and the report being filled.
class HealthPass {
public:
    // Both arguments are held by reference, and the lookups keep pointers into the input records,
    // so the caller's data must outlive the pass and stay unchanged during it.
    HealthPass(const DataHealthInput& input, const ledger::RateTable& rates) : m_in(input), m_rates(rates) {}

    DataHealthReport run();

private:
    void buildLookups();
    void checkSideTables();
    void checkRecord(const HealthRecordRow& record);
    std::vector<qint64> recordAccountList(const HealthRecordRow& record, const std::optional<Json>& extra,
                                          const std::optional<ledger::RecordRelations>& relations) const;
    void checkDiscount(const HealthRecordRow& record, const std::vector<qint64>& accounts,
                       const std::optional<CurrencySnapshot>& snapshot);
    void checkRelations(const HealthRecordRow& record, const ledger::RecordRelations& relations);
    void addBalanceEffect(const HealthRecordRow& record, const std::vector<qint64>& accounts,
                          const std::optional<CurrencySnapshot>& snapshot);

    void checkAccount(const HealthAssetRow& asset);
    void checkCreditAccount(const HealthAssetRow& asset, const QString& currency, const BigInt& net);
    void checkCreditInstallments(const HealthAssetRow& asset, const QString& currency);
    void checkLoanAccount(const HealthAssetRow& asset, const QString& currency);
    void checkOrdinaryAccount(const HealthAssetRow& asset, const QString& currency, const BigInt& net);
    void checkTagLinks();
    void checkSavings();
    void checkEarlySettledInstallments();
    void checkOrphanAttachments();

    DataHealthIssue& raise(Kind kind, Severity severity, QString title, QString detail);
    void taint(const HealthRecordRow& record);

    const DataHealthInput& m_in;
    const ledger::RateTable& m_rates;
    DataHealthReport m_report;

    std::vector<HealthAssetRow> m_assets; // by id ascending
    // Points into m_assets, which therefore must not be sorted or resized once buildLookups has
    // filled this.
    QHash<qint64, const HealthAssetRow*> m_assetById;
    QSet<qint64> m_bookIds;
    QSet<qint64> m_categoryIds;
    QSet<QString> m_tagIds;
    // When two records share an id, the later one in the input replaces the earlier here.
    QHash<QString, const HealthRecordRow*> m_recordById;
    // Sum of the balance effects of the records per account, in minor units; an account without an
    // entry had no effects and counts as 0.
    std::map<qint64, BigInt> m_netChange;
    // Accounts of records whose side data or balance effect could not be read. Their recomputed
    // amounts may be incomplete, so loan and ordinary accounts in this set get no patch.
    QSet<qint64> m_tainted;
    // The currency snapshot of each record, by its position in the input.
    std::vector<std::optional<CurrencySnapshot>> m_snapshots;
    // Debt movements by the accounts on their two sides, in input order until checkLoanAccount
    // sorts its own copy.
    QHash<qint64, QList<const HealthRecordRow*>> m_loanGroups;
    QHash<qint64, QSet<qint64>> m_postedPeriods;
};

// The reference points at the last element of a vector, so it is valid until the next raise;
// callers set the ids on it at once.
DataHealthIssue& HealthPass::raise(Kind kind, Severity severity, QString title, QString detail)
{
    DataHealthIssue issue;
    issue.kind = kind;
    issue.severity = severity;
    issue.title = std::move(title);
    issue.detail = std::move(detail);
    m_report.issues.push_back(std::move(issue));
    return m_report.issues.back();
}

void HealthPass::taint(const HealthRecordRow& record)
{
    for (qint64 id : {record.assetId, record.fromAssetId, record.toAssetId})
        if (id != -1)
            m_tainted.insert(id);
}

void HealthPass::buildLookups()
{
    // Sorting a copy by id makes the order of account issues independent of the input. It has to
    // be done before the pointers are taken, because sorting moves the elements.
    m_assets = m_in.assets;
    std::stable_sort(m_assets.begin(), m_assets.end(),
                     [](const HealthAssetRow& a, const HealthAssetRow& b) { return a.id < b.id; });
    for (const auto& asset : m_assets)
        m_assetById.insert(asset.id, &asset);
    for (const auto& book : m_in.books)
        m_bookIds.insert(book.id);
    for (const auto& category : m_in.categories)
        m_categoryIds.insert(category.id);
    for (const auto& tag : m_in.tags)
        m_tagIds.insert(tag.tagId);
    m_recordById.reserve(qsizetype(m_in.records.size()));
    for (const auto& record : m_in.records)
        m_recordById.insert(record.recordId, &record);
    // One slot per record, addressed by position and not by id, so records sharing an id keep
    // separate snapshots.
    m_snapshots.resize(m_in.records.size());

    for (const auto& record : m_in.records) {
        const auto type = ledger::recordTypeOf(record.type);
        if (ledger::isDebtMovement(type)) {
            if (record.fromAssetId != -1)
                m_loanGroups[record.fromAssetId].append(&record);
            // A movement with the same account on both sides is grouped once; listed twice it
            // would enter the principal recomputation two times.
            if (record.toAssetId != -1 && record.toAssetId != record.fromAssetId)
                m_loanGroups[record.toAssetId].append(&record);
        }
        // Recorded for any type of record whose installment text parses as a key; the set makes a
        // period posted twice count once.
        if (const auto key = installment::parseInstallmentRecordKey(record.installment))
            m_postedPeriods[key->installmentId].insert(key->period);
    }
}

// Book, category, tag and auxiliary texts need only be blank or an object; their members are not
// looked at. Records and accounts are not tested here, because their checks decode the texts with
// typed parsers.
void HealthPass::checkSideTables()
{
    for (const auto& book : m_in.books)
        if (!isValidSideJson(book.extraInfo))
            raise(Kind::malformedJson, Severity::error,
                  QStringLiteral("账本「") + book.name + QStringLiteral("」扩展 JSON 损坏"),
                  QStringLiteral("account_book(id=") + QString::number(book.id)
                      + QStringLiteral(").extra_info 不是合法的 JSON 对象。"));
    for (const auto& category : m_in.categories)
        if (!isValidSideJson(category.extraInfo))
            raise(Kind::malformedJson, Severity::error,
                  QStringLiteral("分类「") + category.name + QStringLiteral("」扩展 JSON 损坏"),
                  QStringLiteral("record_category(id=") + QString::number(category.id)
                      + QStringLiteral(").extra_info 不是合法的 JSON 对象。"));
    for (const auto& tag : m_in.tags)
        if (!isValidSideJson(tag.extraInfo))
            raise(Kind::malformedJson, Severity::error,
                  QStringLiteral("标签「") + tag.name + QStringLiteral("」扩展 JSON 损坏"),
                  QStringLiteral("tag(tag_id=") + tag.tagId + QStringLiteral(").extra_info 不是合法的 JSON 对象。"))
                .tagId = tag.tagId;
    for (const auto& row : m_in.auxJsonRows)
        if (!isValidSideJson(row.jsonText))
            raise(Kind::malformedJson, Severity::error, row.tableName + QStringLiteral(" 扩展 JSON 损坏"),
                  row.tableName + QLatin1Char('(') + row.rowLabel + QStringLiteral(").") + row.columnName
                      + QStringLiteral(" 不是合法的 JSON 对象。"));
}

// The linked record ids of a side JSON's top-level advance keys, when texts.
std::optional<QString> textMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return jsontext::stringOf(*it);
}

// Collects the accounts an issue on this record concerns, without -1 or repeats. The record's own
// columns come first and the accounts of linked records after them, and this order matters:
// callers take the front element as the issue's account, and checkDiscount reads its currency.
std::vector<qint64> HealthPass::recordAccountList(const HealthRecordRow& record, const std::optional<Json>& extra,
                                                  const std::optional<ledger::RecordRelations>& relations) const
{
    std::vector<qint64> accounts;
    auto add = [&accounts](qint64 id) {
        if (id != -1 && std::find(accounts.begin(), accounts.end(), id) == accounts.end())
            accounts.push_back(id);
    };
    add(record.assetId);
    add(record.fromAssetId);
    add(record.toAssetId);

    std::vector<std::optional<QString>> linked;
    if (extra) {
        linked.push_back(textMember(*extra, "adbi_origin_id"));
        linked.push_back(textMember(*extra, "adbi_settled_id"));
    }
    if (relations) {
        // The three sections have a try block each, so a damaged one costs its own link and not
        // the others. The damage is merely counted here; checkRelations reads the same sections
        // again and raises the issue.
        try {
            const auto refunds = relations->refunds();
            linked.push_back(refunds ? refunds->originId : std::nullopt);
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
        try {
            const auto reimbursements = relations->reimbursements();
            linked.push_back(reimbursements ? reimbursements->originId : std::nullopt);
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
        try {
            const auto fee = relations->transferFee();
            linked.push_back(fee ? std::optional<QString>(fee->tfobid) : std::nullopt);
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    }
    for (const auto& id : linked) {
        if (isBlankText(id))
            continue;
        const auto* other = m_recordById.value(id->trimmed());
        if (!other)
            continue;
        add(other->assetId);
        add(other->fromAssetId);
        add(other->toAssetId);
    }
    return accounts;
}

// Runs the checks of one record and leaves two results for the account checks: its currency
// snapshot in m_snapshots and its effects in m_netChange. A reference problem does not stop the
// later steps, so one record can raise several issues.
void HealthPass::checkRecord(const HealthRecordRow& record)
{
    const QString& id = record.recordId;
    if (!m_bookIds.contains(record.accountBookId))
        raise(Kind::missingBookRef, Severity::error, QStringLiteral("账单缺失所属账本引用"),
              QStringLiteral("账单 ") + id + QStringLiteral(" 引用的账本 ID (") + QString::number(record.accountBookId)
                  + QStringLiteral(") 在 account_book 表中不存在。"))
            .recordId = id;
    // -1 stands for no category here and for no account below, so it is not a missing reference.
    // The book column above has no such value.
    if (record.recordCatId != -1 && !m_categoryIds.contains(record.recordCatId))
        raise(Kind::missingCategoryRef, Severity::warning, QStringLiteral("账单引用了不存在的分类"),
              QStringLiteral("账单 ") + id + QStringLiteral(" 引用的分类 ID (") + QString::number(record.recordCatId)
                  + QStringLiteral(") 在 record_category 表中不存在。"))
            .recordId = id;
    const std::pair<const char*, qint64> accountColumns[] = {
        {"asset_id", record.assetId}, {"from_asset_id", record.fromAssetId}, {"to_asset_id", record.toAssetId}};
    for (const auto& [column, assetId] : accountColumns) {
        if (assetId == -1 || m_assetById.contains(assetId))
            continue;
        auto& issue =
            raise(Kind::missingAssetRef, Severity::warning, QStringLiteral("账单引用了不存在的账户"),
                  QStringLiteral("账单 ") + id + QStringLiteral(" 的 ") + QLatin1String(column) + QStringLiteral(" (")
                      + QString::number(assetId) + QStringLiteral(") 在 asset 表中不存在。"));
        issue.recordId = id;
        issue.assetId = assetId;
    }

    // Side data: the snapshot and the advance links.
    std::optional<CurrencySnapshot> snapshot;
    std::optional<Json> extraJson;
    if (!isBlankText(record.extraInfo)) {
        if (!decodes([&] {
                // The advance data is read just to bring damage to light. extraJson is set last,
                // so the link checks below run only when the whole document was readable.
                const auto extra = ledger::RecordExtra::parse(record.extraInfo);
                snapshot = extra.currency();
                (void)extra.advance();
                extraJson = extra.raw();
            })) {
            // The snapshot may have been read before advance() failed, so it is dropped. The
            // balance effect is still computed without it, and since that amount may be off, the
            // record's accounts are tainted and get no balance patch.
            snapshot.reset();
            taint(record);
            raise(Kind::malformedJson, Severity::error, QStringLiteral("账单扩展信息 JSON 损坏"),
                  QStringLiteral("账单 ") + id
                      + QStringLiteral(" 的 extra_info 无法解析，已跳过涉及账户的自动余额改写。"))
                .recordId = id;
        }
        if (extraJson) {
            const auto origin = textMember(*extraJson, "adbi_origin_id");
            if (!isBlankText(origin) && !m_recordById.contains(origin->trimmed()))
                raise(Kind::brokenRelationLink, Severity::warning, QStringLiteral("账单关联关系断链（预收/预支原单）"),
                      QStringLiteral("账单 ") + id + QStringLiteral(" 的 adbi_origin_id 指向不存在的原预收/预支账单 ")
                          + origin->trimmed() + QStringLiteral("。"))
                    .recordId = id;
            const auto settled = textMember(*extraJson, "adbi_settled_id");
            if (!isBlankText(settled) && !m_recordById.contains(settled->trimmed()))
                raise(Kind::brokenRelationLink, Severity::warning,
                      QStringLiteral("账单关联关系断链（预收/预支结算子单）"),
                      QStringLiteral("账单 ") + id + QStringLiteral(" 的 adbi_settled_id 指向不存在的结算账单 ")
                          + settled->trimmed() + QStringLiteral("。"))
                    .recordId = id;
        }
    }
    // The position comes from the address, so the argument must be an element of m_in.records and
    // not a copy. The slot is filled even when empty, and checkLoanAccount reads it later.
    m_snapshots[size_t(&record - m_in.records.data())] = snapshot;

    std::optional<ledger::RecordRelations> relations;
    bool relationsBroken = false;
    if (!isBlankText(record.relInfo)) {
        relationsBroken = !decodes([&] { relations = ledger::RecordRelations::parse(record.relInfo); });
    }
    const auto accounts = recordAccountList(record, extraJson, relations);
    checkDiscount(record, accounts, snapshot);

    if (relationsBroken)
        raise(Kind::malformedJson, Severity::error, QStringLiteral("账单关联信息 JSON 损坏"),
              QStringLiteral("账单 ") + id + QStringLiteral(" 的 rel_info 格式损坏无法解析。"))
            .recordId = id;
    else if (relations)
        checkRelations(record, *relations);

    addBalanceEffect(record, accounts, snapshot);
}

// Raises at most one issue per record, the first that applies: a negative discount, a positive one
// on a type that takes none, or a missing snapshot on a transfer or repayment. No discount and 0
// pass at once.
void HealthPass::checkDiscount(const HealthRecordRow& record, const std::vector<qint64>& accounts,
                               const std::optional<CurrencySnapshot>& snapshot)
{
    if (!record.discountMinor || *record.discountMinor == 0)
        return;
    // The currency for the text is the snapshot's source currency, else that of the first listed
    // account, else the anchor. With no snapshot and a "usd" account the amount is shown as USD.
    std::optional<QString> currency = snapshot ? normalizedCode(snapshot->sourceCurrency) : std::nullopt;
    if (!currency && !accounts.empty())
        if (const auto* account = m_assetById.value(accounts.front()))
            currency = normalizedCode(account->currency);
    if (!currency)
        currency = m_rates.anchor();

    auto attach = [&](DataHealthIssue& issue, bool withCurrency) {
        issue.recordId = record.recordId;
        if (!accounts.empty())
            issue.assetId = accounts.front();
        issue.assetIds = accounts;
        if (withCurrency)
            issue.currency = currency;
    };
    const BigInt& discount = *record.discountMinor;
    const QString& id = record.recordId;
    if (discount < 0) {
        attach(raise(Kind::invalidRecord, Severity::error, QStringLiteral("账单优惠金额为负数"),
                     QStringLiteral("账单 ") + id + QStringLiteral(" 的 discount_minor (")
                         + formatHealthMoney(discount, currency) + QStringLiteral(") 小于 0。")),
               true);
        return;
    }
    const auto type = ledger::recordTypeOf(record.type);
    // Repayment is let through beside the types of allowsDiscount because its discount has a check
    // of its own below.
    if (!ledger::allowsDiscount(type) && type != ledger::RecordType::repayment) {
        attach(raise(Kind::invalidRecord, Severity::warning, QStringLiteral("非优惠账单类型携带优惠金额"),
                     QStringLiteral("账单 ") + id + QStringLiteral(" (type=") + QString::number(record.type)
                         + QStringLiteral(") 不支持优惠，但存在正 discount_minor (")
                         + formatHealthMoney(discount, currency) + QStringLiteral(")。")),
               true);
        return;
    }
    const bool blankSource = !snapshot || snapshot->sourceCurrency.trimmed().isEmpty();
    // A transfer needs both a source currency and an account amount, a repayment just the
    // currency. Without a snapshot blankSource is true and ends the test, so accountMinor is not
    // read through an empty optional.
    const bool missing = (type == ledger::RecordType::transfer && (blankSource || !snapshot->accountMinor))
        || (type == ledger::RecordType::repayment && blankSource);
    if (missing)
        attach(raise(Kind::invalidRecord, Severity::warning, QStringLiteral("立减转账/还款账单缺失到账快照"),
                     QStringLiteral("账单 ") + id
                         + QStringLiteral(
                             " 含正立减金额但缺失有效的 extra_info.curr 快照，可能影响转入到账或债务冲抵核对。")),
               false);
}

void HealthPass::checkRelations(const HealthRecordRow& record, const ledger::RecordRelations& relations)
{
    std::vector<std::pair<QString, QString>> links; // (label, id)
    // All links are gathered before the first is looked up. When one section is damaged, the links
    // already gathered are discarded and the record gets one malformed-JSON issue instead of a
    // partial list of broken links.
    if (!decodes([&] {
            const auto refunds = relations.refunds();
            const auto reimbursements = relations.reimbursements();
            const auto fee = relations.transferFee();
            if (refunds && refunds->originId)
                links.emplace_back(QStringLiteral("退款原单"), *refunds->originId);
            if (refunds)
                for (const auto& link : refunds->links)
                    links.emplace_back(QStringLiteral("退款子单"), link.childId);
            if (reimbursements && reimbursements->originId)
                links.emplace_back(QStringLiteral("报销原单"), *reimbursements->originId);
            if (reimbursements)
                for (const auto& link : reimbursements->links)
                    links.emplace_back(QStringLiteral("报销收款子单"), link.childId);
            if (fee)
                links.emplace_back(QStringLiteral("转账手续费父单"), fee->tfobid);
        })) {
        raise(Kind::malformedJson, Severity::error, QStringLiteral("账单关联信息 JSON 损坏"),
              QStringLiteral("账单 ") + record.recordId + QStringLiteral(" 的 rel_info 格式损坏无法解析。"))
            .recordId = record.recordId;
        return;
    }
    for (const auto& [label, linkedId] : links) {
        if (linkedId.trimmed().isEmpty() || m_recordById.contains(linkedId))
            continue;
        raise(Kind::brokenRelationLink, Severity::warning,
              QStringLiteral("账单关联关系断链（") + label + QStringLiteral("）"),
              QStringLiteral("账单 ") + record.recordId + QStringLiteral(" 的 rel_info 指向不存在的关联账单 ")
                  + linkedId + QStringLiteral("。"))
            .recordId = record.recordId;
    }
}

// Turns the row into a ledger entry and adds its effects to m_netChange. The shared balanceEffects
// rule gives the signs and amounts, so the check follows the ledger and keeps no copy of the rule.
void HealthPass::addBalanceEffect(const HealthRecordRow& record, const std::vector<qint64>& accounts,
                                  const std::optional<CurrencySnapshot>& snapshot)
{
    ledger::LedgerEntry entry;
    entry.recordId = record.recordId;
    entry.type = ledger::recordTypeOf(record.type);
    entry.subType = record.subType;
    entry.moneyMinor = record.moneyMinor;
    entry.assetId = record.assetId;
    entry.fromAssetId = record.fromAssetId;
    entry.toAssetId = record.toAssetId;
    entry.curr = snapshot;
    try {
        for (const auto& delta : ledger::balanceEffects(entry))
            m_netChange[delta.assetId] += delta.delta;
    } catch (const Failure& failure) {
        // The effect of this record is absent from the net change, so its accounts would compare
        // against an incomplete sum; tainting them keeps that sum from becoming a patch.
        taint(record);
        auto& issue = raise(Kind::invalidRecord, Severity::error, QStringLiteral("账单余额影响异常"),
                            QStringLiteral("账单 ") + record.recordId + QStringLiteral(" 无法计算余额变动：")
                                + failure.message());
        issue.recordId = record.recordId;
        if (!accounts.empty())
            issue.assetId = accounts.front();
        issue.assetIds = accounts;
    }
}

// Needs the net changes of all records, so it runs after the record loop. Type 6 goes to the
// credit check and type 4 to the loan check, which gets no net change because it recomputes the
// principal from the movements; any other type counts as ordinary.
void HealthPass::checkAccount(const HealthAssetRow& asset)
{
    const QString currency = normalizedCode(asset.currency).value_or(m_rates.anchor());
    const auto net = m_netChange.find(asset.id);
    const BigInt netChange = net == m_netChange.end() ? BigInt(0) : net->second;
    if (asset.type == 6)
        checkCreditAccount(asset, currency, netChange);
    else if (asset.type == 4)
        checkLoanAccount(asset, currency);
    else
        checkOrdinaryAccount(asset, currency, netChange);
}

// A credit limit is not part of the balance, so a difference between balance and net change is not
// treated as drift: it is reported as info and has no patch.
void HealthPass::checkCreditAccount(const HealthAssetRow& asset, const QString& currency, const BigInt& net)
{
    const QString id = QString::number(asset.id);
    auto amounts = [&](DataHealthIssue& issue) {
        issue.assetId = asset.id;
        issue.currency = currency;
    };
    if (asset.initMoneyMinor < 0)
        amounts(raise(Kind::creditNegativeLimit, Severity::error,
                      QStringLiteral("信用账户「") + asset.name + QStringLiteral("」授信额度为负数"),
                      QStringLiteral("信用账户固定授信额度（init_money）不能为负，当前值：")
                          + formatHealthMoney(asset.initMoneyMinor, currency)
                          + QStringLiteral("。请在账户编辑中修正额度。")));
    // Starts false so that text that cannot be parsed and day settings that are not plausible end
    // in the same issue.
    bool settingsValid = false;
    (void)decodes([&] {
        settingsValid = account::hasPlausibleStoredCreditDays(ledger::CreditInfo::parse(asset.creditInfo));
    }); // an unreadable document is not valid (below)
    if (!settingsValid)
        raise(Kind::malformedJson, Severity::error,
              QStringLiteral("信用账户「") + asset.name + QStringLiteral("」配置 JSON 损坏"),
              QStringLiteral("asset(id=") + id + QStringLiteral(").credit_info 存在非法字段类型或语法错误。"))
            .assetId = asset.id;
    // The two getters are called for their failures alone; their results are not used.
    if (!decodes([&] {
            const auto extra = ledger::AssetExtra::parse(asset.extraInfo);
            (void)extra.repayAssetId();
            (void)extra.tempAmounts();
        })) {
        raise(Kind::malformedJson, Severity::error,
              QStringLiteral("信用账户「") + asset.name + QStringLiteral("」扩展 JSON 损坏"),
              QStringLiteral("asset(id=") + id + QStringLiteral(").extra_info 格式损坏无法解析。"))
            .assetId = asset.id;
    }
    // With a net change of -300.00 and a balance of -500.00 the text shows an opening offset of
    // -200.00, balance minus net.
    if (net != asset.balanceMinor)
        amounts(raise(Kind::creditInitialOffsetInfo, Severity::info,
                      QStringLiteral("信用账户「") + asset.name + QStringLiteral("」含建卡期初差额（仅提示）"),
                      QStringLiteral("信用卡授信额度为 ") + formatHealthMoney(asset.initMoneyMinor, currency)
                          + QStringLiteral("（不计入余额）；历史流水净变动为 ") + formatHealthMoney(net, currency)
                          + QStringLiteral("，当前账面余额为 ") + formatHealthMoney(asset.balanceMinor, currency)
                          + QStringLiteral("，期初建卡差额为 ") + formatHealthMoney(asset.balanceMinor - net, currency)
                          + QStringLiteral("。数据体检不会改写信用卡余额，如需校准请使用账户详情「调整余额」。")));
    checkCreditInstallments(asset, currency);
}

// Recomputes what the plans of this card still owe and compares it with the amount cached in
// credit_info. While doing so it rebuilds the document that a repair would store, so the patch
// replaces the whole text and not a single number.
void HealthPass::checkCreditInstallments(const HealthAssetRow& asset, const QString& currency)
{
    BigInt expected = 0;
    std::optional<QString> rebuilt;
    try {
        std::vector<const HealthInstallmentRow*> plans;
        for (const auto& plan : m_in.installments)
            if (plan.assetId == asset.id)
                plans.push_back(&plan);
        auto info = ledger::CreditInfo::parse(asset.creditInfo);
        const auto stored = info.installments();
        // Nothing planned and nothing stored leaves nothing to compare. Stored entries without a
        // plan go on: expected stays 0, and a cached amount other than that is drift.
        if (plans.empty() && (!stored || stored->empty()))
            return;
        // Starting from an empty list removes the entries of plans that no longer exist; the loop
        // then syncs the existing plans into it one by one.
        info.setInstallments({});
        rebuilt = info.encode();
        for (const auto* plan : plans) {
            const auto extra = installment::InstallmentExtra::parse(plan->exi);
            const auto credited = installment::parseCreditedPeriods(plan->credited, plan->periods);
            // The live amount depends on the periods marked as credited and on those that already
            // have a record, taken from m_postedPeriods.
            const auto liability = installment::computeEffectiveLiveInstallmentLiability(
                static_cast<installment::InstallmentRounding>(plan->calWay), plan->chargeMinor,
                static_cast<installment::FeeCharging>(plan->chargeWay), credited, extra,
                m_postedPeriods.value(plan->id), plan->periods, plan->principalMinor,
                static_cast<installment::RemainderPeriod>(plan->remainderIn), plan->startDate);
            // A finished plan owes nothing more and is left out of the sum, but it is still passed
            // to the sync with its finished flag.
            if (!liability.isFinished)
                expected += liability.remainingTotalMinor;
            rebuilt = installment::syncCreditInfoInstallment(
                rebuilt, plan->id, extra.interestCounted(), liability.isFinished, extra.principalCounted(),
                liability.remainingFeeMinor, liability.remainingPrincipalMinor);
        }
    } catch (const Failure&) {
        return; // a plan or a document that cannot be read has no expected amount
    } catch (const jsontext::Json::exception&) {
        return;
    }
    // Cached 300.00 against an expected 200.00 raises the issue. Equal totals end the check, even
    // if the rebuilt text differs from the stored one.
    const BigInt cached = account::uncreditedInstallment(asset.creditInfo);
    if (cached == expected)
        return;
    auto& issue = raise(Kind::creditInstallmentDrift, Severity::warning,
                        QStringLiteral("信用账户「") + asset.name + QStringLiteral("」未入账分期负债不一致"),
                        QStringLiteral("当前缓存未入账分期为 ") + formatHealthMoney(cached, currency)
                            + QStringLiteral("，按分期计划与已入账期次核算出应为 ")
                            + formatHealthMoney(expected, currency) + QStringLiteral("。"));
    issue.autoRepairable = true;
    issue.assetId = asset.id;
    issue.currency = currency;
    m_report.creditInstallmentPatches.push_back({asset.id, rebuilt.value_or(QString())});
}

// Replays the debt movements of the account and compares both the remaining principal and the
// status with the stored ones. The replay needs a valid direction and a readable loan_info, so a
// bad value in either ends the check after its issue.
void HealthPass::checkLoanAccount(const HealthAssetRow& asset, const QString& currency)
{
    const QString id = QString::number(asset.id);
    if (asset.subType != 99 && asset.subType != 100) {
        raise(Kind::malformedJson, Severity::error,
              QStringLiteral("借贷账户「") + asset.name + QStringLiteral("」子类型无效"),
              QStringLiteral("asset(id=") + id + QStringLiteral(").sub_type=") + QString::number(asset.subType)
                  + QStringLiteral("，须为 99（借出）或 100（借入）。"))
            .assetId = asset.id;
        return;
    }
    debt::LoanInfo loan;
    if (!decodes([&] { loan = debt::LoanInfo::parse(asset.loanInfo); })) {
        raise(Kind::malformedJson, Severity::error,
              QStringLiteral("借贷账户「") + asset.name + QStringLiteral("」loan_info 损坏"),
              QStringLiteral("asset(id=") + id + QStringLiteral(").loan_info 格式损坏，无法自动校准本金。"))
            .assetId = asset.id;
        return;
    }
    auto group = m_loanGroups.value(asset.id);
    // The order is fixed down to the id, so the replay does not depend on the input order. At the
    // same record time a missing creation date counts as 0 and sorts before any date above that.
    std::stable_sort(group.begin(), group.end(), [](const HealthRecordRow* a, const HealthRecordRow* b) {
        if (a->recordTime != b->recordTime)
            return a->recordTime < b->recordTime;
        const qint64 ca = a->createDate.value_or(0);
        const qint64 cb = b->createDate.value_or(0);
        if (ca != cb)
            return ca < cb;
        return a->recordId < b->recordId;
    });
    QList<ledger::LedgerEntry> entries;
    for (const auto* record : group) {
        ledger::LedgerEntry entry;
        entry.recordId = record->recordId;
        entry.type = ledger::recordTypeOf(record->type);
        entry.moneyMinor = record->moneyMinor;
        // Of records sharing an id, the last one's snapshot stands for all.
        const HealthRecordRow* last = m_recordById.value(record->recordId);
        // The pointer is never null: the group holds input records, and buildLookups put the id of
        // each into m_recordById.
        entry.curr = m_snapshots[size_t(last - m_in.records.data())];
        entries.append(entry);
    }
    debt::DebtRecomputeResult result;
    try {
        result = debt::recomputeDebtPrincipal(entries, loan, static_cast<int>(asset.status), currency,
                                              static_cast<int>(asset.subType), m_rates, false, m_in.nowMs);
    } catch (const Failure&) {
        return;
    }
    if (asset.balanceMinor == result.remainingMinor && asset.status == result.status)
        return;
    // A tainted account is still reported, but without a patch, since some of its movements may
    // have been replayed without their snapshot.
    const bool repairable = !m_tainted.contains(asset.id);
    auto& issue =
        raise(Kind::debtPrincipalDrift, Severity::warning,
              QStringLiteral("借贷账户「") + asset.name + QStringLiteral("」剩余本金或结清状态不一致"),
              QStringLiteral("当前缓存余额 ") + formatHealthMoney(asset.balanceMinor, currency)
                  + QStringLiteral("（状态 ") + QString::number(asset.status)
                  + QStringLiteral("），按历史本金流水重算应为 ") + formatHealthMoney(result.remainingMinor, currency)
                  + QStringLiteral("（状态 ") + QString::number(result.status) + QStringLiteral("）。"));
    issue.autoRepairable = repairable;
    issue.assetId = asset.id;
    issue.currency = currency;
    if (repairable)
        m_report.debtPrincipalPatches.push_back(
            {asset.id, result.remainingMinor, result.status, result.loanInfo.encode(), currency});
}

// The expected balance is the opening amount plus the net change plus fixed-deposit principal that
// has no record of its own: 100.00 - 30.00 + 50.00 = 120.00.
void HealthPass::checkOrdinaryAccount(const HealthAssetRow& asset, const QString& currency, const BigInt& net)
{
    const QString id = QString::number(asset.id);
    bool jsonUnreadable = false;
    if (!decodes([&] {
            const auto extra = ledger::AssetExtra::parse(asset.extraInfo);
            (void)extra.repayAssetId();
            (void)extra.tempAmounts();
        })) {
        jsonUnreadable = true;
        raise(Kind::malformedJson, Severity::error,
              QStringLiteral("账户「") + asset.name + QStringLiteral("」扩展 JSON 损坏"),
              QStringLiteral("asset(id=") + id + QStringLiteral(").extra_info 格式损坏无法解析。"))
            .assetId = asset.id;
    }
    if (!isBlankText(asset.fixedDepositInfo)) {
        QList<deposit::FixedDepositItem> deposits;
        const bool decoded = decodes([&] { deposits = deposit::decodeFixedDepositList(asset.fixedDepositInfo); });
        if (!decoded) {
            jsonUnreadable = true;
            raise(Kind::malformedJson, Severity::error,
                  QStringLiteral("账户「") + asset.name + QStringLiteral("」定期存款 JSON 损坏"),
                  QStringLiteral("asset(id=") + id + QStringLiteral(").fixed_deposit_info 格式损坏无法解析。"))
                .assetId = asset.id;
        }
        // After a failed decode the list is still empty, so no links are checked.
        for (const auto& item : deposits) {
            const std::pair<QString, const std::optional<QString>*> links[] = {
                {QStringLiteral("转入流水"), &item.transferRecordId},
                {QStringLiteral("平账流水"), &item.adjustRecordId},
                {QStringLiteral("结息流水"), &item.incomeRecordId}};
            // A blank link means that no record was named and is skipped. The issue carries the id
            // of the vanished record, trimmed, and not one that exists.
            for (const auto& [label, linked] : links) {
                if (isBlankText(*linked) || m_recordById.contains((*linked)->trimmed()))
                    continue;
                const QString trimmed = (*linked)->trimmed();
                auto& issue = raise(Kind::brokenRelationLink, Severity::warning,
                                    QStringLiteral("账户「") + asset.name + QStringLiteral("」定期存款") + label
                                        + QStringLiteral("断链"),
                                    QStringLiteral("定期存款记录引用的") + label + QLatin1Char(' ') + trimmed
                                        + QStringLiteral(" 在 record 表中已不存在。"));
                issue.assetId = asset.id;
                issue.recordId = trimmed;
            }
        }
    }
    // The principal is not read from a text that may be damaged. Taking 0 can make the expected
    // balance wrong, which is why jsonUnreadable also rules out the patch below.
    const BigInt depositPrincipal =
        jsonUnreadable ? BigInt(0) : deposit::recordlessFixedDepositPrincipalMinor(asset.fixedDepositInfo);
    const BigInt expected = asset.initMoneyMinor + net + depositPrincipal;
    if (expected == asset.balanceMinor)
        return;
    const bool repairable = !m_tainted.contains(asset.id) && !jsonUnreadable;
    QString detail = QStringLiteral("期初金额 ") + formatHealthMoney(asset.initMoneyMinor, currency)
        + QStringLiteral(" + 流水净变动 ") + formatHealthMoney(net, currency);
    if (depositPrincipal != 0)
        detail += QStringLiteral(" + 定存本金 ") + formatHealthMoney(depositPrincipal, currency);
    detail += QStringLiteral(" = 理论余额 ") + formatHealthMoney(expected, currency)
        + QStringLiteral("；当前缓存余额为 ") + formatHealthMoney(asset.balanceMinor, currency)
        + QStringLiteral("（差额 ") + formatHealthMoney(expected - asset.balanceMinor, currency)
        + QStringLiteral("）。");
    auto& issue = raise(Kind::ordinaryBalanceDrift, Severity::warning,
                        QStringLiteral("账户「") + asset.name + QStringLiteral("」缓存余额漂移"), detail);
    issue.autoRepairable = repairable;
    issue.assetId = asset.id;
    issue.currency = currency;
    if (repairable)
        m_report.ordinaryBalancePatches.push_back({asset.id, expected, currency});
}

void HealthPass::checkTagLinks()
{
    // Works on a sorted copy so that issues and patches come out by record and then tag, whatever
    // the input order. A link with one missing end is as orphaned as one with both; the reason
    // text tells the cases apart.
    auto links = m_in.tagRecords;
    std::stable_sort(links.begin(), links.end(), [](const HealthTagRecordRow& a, const HealthTagRecordRow& b) {
        if (a.recordId != b.recordId)
            return a.recordId < b.recordId;
        return a.tagId < b.tagId;
    });
    for (const auto& link : links) {
        const bool tagMissing = !m_tagIds.contains(link.tagId);
        const bool recordMissing = !m_recordById.contains(link.recordId);
        if (!tagMissing && !recordMissing)
            continue;
        const QString reason = tagMissing && recordMissing ? QStringLiteral("标签与账单均已不存在")
            : tagMissing                                   ? QStringLiteral("关联标签已不存在")
                                                           : QStringLiteral("关联账单已不存在");
        auto& issue = raise(Kind::orphanTagRecord, Severity::warning, QStringLiteral("孤立的标签关联记录"),
                            QStringLiteral("tag_record(tag_id=") + link.tagId + QStringLiteral(", record_id=")
                                + link.recordId + QStringLiteral(")：") + reason + QStringLiteral("。"));
        issue.autoRepairable = true;
        issue.recordId = link.recordId;
        issue.tagId = link.tagId;
        // A link has no id of its own here, so the patch names it by both ends.
        m_report.orphanTagRecordPatches.push_back({link.tagId, link.recordId});
    }
}

// An amount in the money format without the currency code and its space.
QString plainAmount(const BigInt& minor) { return formatHealthMoney(minor, QStringLiteral("CNY")).mid(4); }

void HealthPass::checkSavings()
{
    QHash<qint64, BigInt> sums;
    for (const auto& checkIn : m_in.savingsPlanRecords) {
        // The amount counts even when the linked transfer is gone; the broken link is raised apart
        // from the sum.
        sums[checkIn.planId] += checkIn.recordMoneyMinor;
        if (isBlankText(checkIn.recordId) || m_recordById.contains(checkIn.recordId->trimmed()))
            continue;
        const QString trimmed = checkIn.recordId->trimmed();
        raise(Kind::brokenRelationLink, Severity::warning, QStringLiteral("存钱计划打卡转账流水断链"),
              QStringLiteral("存钱打卡记录(id=") + QString::number(checkIn.id) + QStringLiteral(")引用的转账账单 ")
                  + trimmed + QStringLiteral(" 已不存在。"))
            .recordId = trimmed;
    }
    for (const auto& plan : m_in.savingsPlans) {
        const BigInt sum = sums.value(plan.id, BigInt(0));
        if (sum == plan.savedMoneyMinor)
            continue;
        auto& issue = raise(Kind::savingsProgressDrift, Severity::warning,
                            QStringLiteral("存钱计划「") + plan.name + QStringLiteral("」已存金额漂移"),
                            QStringLiteral("计划缓存已存金额为 ") + plainAmount(plan.savedMoneyMinor)
                                + QStringLiteral("，按打卡明细汇总应为 ") + plainAmount(sum) + QStringLiteral("。"));
        issue.autoRepairable = true;
        issue.savingsPlanId = plan.id;
        m_report.savingsProgressPatches.push_back({plan.id, sum});
    }
}

// An early settlement should be backed by a record for the settled period. Plan 7 settled at
// period 3 needs a record whose key is plan 7, period 3; without it the link is raised as broken
// and no patch is made.
void HealthPass::checkEarlySettledInstallments()
{
    for (const auto& plan : m_in.installments) {
        std::optional<qint64> period;
        try {
            const auto extra = installment::InstallmentExtra::parse(plan.exi);
            if (!extra.settledEarly())
                continue;
            period = extra.settledPeriod();
        } catch (const Failure&) {
            continue;
        }
        if (!period || m_postedPeriods.value(plan.id).contains(*period))
            continue;
        const QString id = QString::number(plan.id);
        auto& issue = raise(Kind::brokenRelationLink, Severity::warning,
                            QStringLiteral("提前结清分期「") + plan.name + QStringLiteral("」结清账单缺失"),
                            QStringLiteral("分期计划(id=") + id + QStringLiteral(") 已标记于第 ")
                                + QString::number(*period) + QStringLiteral(" 期提前结清，但未找到对应的结清入账流水 (")
                                + id + QLatin1Char('-') + QString::number(*period) + QStringLiteral(")。"));
        if (plan.assetId != -1)
            issue.assetId = plan.assetId;
    }
}

void HealthPass::checkOrphanAttachments()
{
    // The caller decides which files are orphans; names arrive ready in the input. Duplicates are
    // removed first so that a file gets one issue and one patch entry, and sorting fixes the order
    // of the report.
    QStringList names = m_in.orphanAttachmentNames;
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        raise(Kind::orphanAttachment, Severity::warning, QStringLiteral("未关联账单的孤儿图片附件"),
              QStringLiteral("本地附件目录中的文件 ") + name
                  + QStringLiteral(" 未被任何账单、周期规则或分期计划引用。"))
            .autoRepairable = true;
        m_report.orphanAttachmentNames.append(name);
    }
}

// The order is binding. The lookups serve the later checks; the record loop must finish before the
// account loop, which reads the net changes, snapshots and tainted accounts. The last four checks
// depend on no other check, so their place decides just the order of the issues.
DataHealthReport HealthPass::run()
{
    buildLookups();
    checkSideTables();
    for (const auto& record : m_in.records)
        checkRecord(record);
    for (const auto& asset : m_assets)
        checkAccount(asset);
    checkTagLinks();
    checkSavings();
    checkEarlySettledInstallments();
    checkOrphanAttachments();
    m_report.checkedAssetCount = static_cast<int>(m_in.assets.size());
    m_report.checkedRecordCount = static_cast<int>(m_in.records.size());
    m_report.checkedTagRecordCount = static_cast<int>(m_in.tagRecords.size());
    // Moving out of a member leaves the pass without its report, so a pass can be run once.
    return std::move(m_report);
}

} // namespace

DataHealthReport evaluateDataHealth(const DataHealthInput& input, const ledger::RateTable& rates)
{
    return HealthPass(input, rates).run();
}

// Gathers separate lists into one input for callers that have no DataHealthInput. The lists are
// moved, not copied, and the local input lives until the pass has returned its report.
DataHealthReport evaluateDataHealth(std::vector<HealthAssetRow> assets, std::vector<HealthAuxJsonRow> auxJsonRows,
                                    std::vector<HealthBookRow> books, std::vector<HealthCategoryRow> categories,
                                    std::vector<HealthInstallmentRow> installments, qint64 nowMs,
                                    const ledger::RateTable& rateTable, std::vector<HealthRecordRow> records,
                                    std::vector<HealthSavingsPlanRecordRow> savingsPlanRecords,
                                    std::vector<HealthSavingsPlanRow> savingsPlans,
                                    std::vector<HealthTagRecordRow> tagRecords, std::vector<HealthTagRow> tags,
                                    QStringList orphanAttachmentNames)
{
    DataHealthInput input;
    input.assets = std::move(assets);
    input.auxJsonRows = std::move(auxJsonRows);
    input.books = std::move(books);
    input.categories = std::move(categories);
    input.installments = std::move(installments);
    input.nowMs = nowMs;
    input.records = std::move(records);
    input.savingsPlanRecords = std::move(savingsPlanRecords);
    input.savingsPlans = std::move(savingsPlans);
    input.tagRecords = std::move(tagRecords);
    input.tags = std::move(tags);
    input.orphanAttachmentNames = std::move(orphanAttachmentNames);
    return evaluateDataHealth(input, rateTable);
}

} // namespace zm::health
