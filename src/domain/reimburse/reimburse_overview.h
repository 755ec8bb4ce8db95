// What is still owed on reimbursable expenses (record type 3): per bill the
// amount advanced (less its refunds), what came back through reimbursement
// receipts (type 15), what is pending or overpaid; the bills sorted into
// pending and settled lists and totalled in one base currency; and the
// preview of booking a typed amount against one bill. Pure: no database, no
// book or scope filter (every type 3 bill given counts, every receipt given
// may count for its bill). The reimbursement screen and the MCP listing of
// plans and notes build the input rows from their own reads.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/rate_table.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstring>
#include <optional>
#include <vector>

namespace zm::reimburse {
Q_NAMESPACE

// One candidate bill, from one record row.
struct ReimburseBillInput {
    QString recordId;
    qint64 accountBookId = -1;
    int type = 3; // only 3 is considered
    BigInt moneyMinor;
    qint64 recordTime = 0;
    std::optional<qint64> createDate;
    qint64 recordCatId = -1;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    QString remark;
    std::optional<QString> relInfo;
    std::optional<QString> extraInfo;
    // Currency of the paying account (fromAssetId, else assetId), if known.
    std::optional<QString> assetCurrency;
};

// One reimbursement receipt (a type 15 record).
struct ReimburseReceiptInput {
    QString recordId;
    BigInt moneyMinor;
    std::optional<QString> relInfo;
    std::optional<QString> extraInfo;
};

// A record id as a hash key, compared code unit for code unit as QString's
// == compares, in line (the overview looks ids up far more often than it
// stores them).
struct RecordIdKey {
    QString id;
    friend bool operator==(const RecordIdKey& a, const RecordIdKey& b) noexcept
    {
        return a.id.size() == b.id.size()
            && std::memcmp(a.id.constData(), b.id.constData(), size_t(a.id.size()) * sizeof(QChar)) == 0;
    }
    friend size_t qHash(const RecordIdKey& key, size_t seed) noexcept { return qHash(key.id, seed); }
};

// Receipts by record id, walked in the order of their first insertion (a
// later insert under the same id replaces the row in its place).
class ReimburseReceiptInputs {
public:
    void insert(const QString& id, ReimburseReceiptInput receipt);
    const ReimburseReceiptInput* find(const QString& id) const;
    const std::vector<ReimburseReceiptInput>& inOrder() const { return m_rows; }
    size_t size() const { return m_rows.size(); }

private:
    std::vector<ReimburseReceiptInput> m_rows;
    QHash<RecordIdKey, size_t> m_index;
};

// The result for one bill; every field is fixed at construction, the
// pending and overage amounts and both flags derived from advance and
// reimbursed.
class ReimburseBillItem {
public:
    struct Fields {
        QString recordId;
        qint64 accountBookId = -1;
        qint64 recordTime = 0;
        std::optional<qint64> createDate;
        qint64 recordCatId = -1;
        qint64 assetId = -1; // the paying account
        QString remark;
        QString currencyCode;
        BigInt advanceMinor;
        BigInt reimbursedMinor;
        QStringList receiptIds; // counted receipts, in counting order
    };
    explicit ReimburseBillItem(Fields fields);

    const QString& recordId() const { return m_f.recordId; }
    qint64 accountBookId() const { return m_f.accountBookId; }
    qint64 recordTime() const { return m_f.recordTime; }
    const std::optional<qint64>& createDate() const { return m_f.createDate; }
    qint64 recordCatId() const { return m_f.recordCatId; }
    qint64 assetId() const { return m_f.assetId; }
    const QString& remark() const { return m_f.remark; }
    const QString& currencyCode() const { return m_f.currencyCode; }
    const BigInt& advanceMinor() const { return m_f.advanceMinor; }
    const BigInt& reimbursedMinor() const { return m_f.reimbursedMinor; }
    const QStringList& receiptIds() const { return m_f.receiptIds; }
    // advance − reimbursed when positive, else 0.
    const BigInt& pendingMinor() const { return m_pending; }
    // reimbursed − advance when positive, else 0.
    const BigInt& overageMinor() const { return m_overage; }
    // reimbursed ≥ advance.
    bool isSettled() const { return m_settled; }
    // 0 < reimbursed < advance.
    bool isPartial() const { return m_partial; }

    bool operator==(const ReimburseBillItem& o) const { return m_f.recordId == o.m_f.recordId && sameFields(o); }

private:
    bool sameFields(const ReimburseBillItem& o) const;

    Fields m_f;
    BigInt m_pending;
    BigInt m_overage;
    bool m_settled = false;
    bool m_partial = false;
};

struct ReimburseOverview {
    std::vector<ReimburseBillItem> pendingItems; // newest first
    std::vector<ReimburseBillItem> settledItems; // newest first
    BigInt pendingTotalMinor; // in the base currency
    BigInt reimbursedTotalMinor; // in the base currency
};

// The overview of `bills` with `receipts`, totals in `baseCurrencyCode`
// ("CNY" when blank) converted through `rates` (an amount whose currency has
// no rate enters unconverted). Relations or side texts that are not JSON
// objects read as empty; a link block that is not an object, or a link
// without a text id or a valid amount, fails with corruptData
// "账单关联信息格式损坏" and no result.
ReimburseOverview computeReimburseOverview(const std::vector<ReimburseBillInput>& bills,
                                           const ReimburseReceiptInputs& receipts, const ledger::RateTable& rates,
                                           const QString& baseCurrencyCode = QStringLiteral("CNY"));

enum class ReimbursePreviewKind { full, partial, overage };
Q_ENUM_NS(ReimbursePreviewKind)

struct ReimburseAmountPreview {
    ReimbursePreviewKind kind = ReimbursePreviewKind::full;
    QString text;
    bool operator==(const ReimburseAmountPreview&) const = default;
};

// What booking `amountMinor` against a bill with `reimbursedMinor` back of
// `advanceMinor` would do: "全额结清", "报销后剩余待报 " + symbol + rest, or
// "超出垫付 +" + symbol + excess.
ReimburseAmountPreview computeReimbursePreview(const BigInt& reimbursedMinor, const QString& symbol,
                                               const BigInt& amountMinor, const BigInt& advanceMinor);

} // namespace zm::reimburse
