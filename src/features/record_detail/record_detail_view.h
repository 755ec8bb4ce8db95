// What the record detail screen shows for one record: the header, the field
// rows (accounts by type, time, advance state, tags, currency and discount
// rows, remark, place), the links card, the related-record buttons and the
// actions the record's state allows. Built from the record row, the catalog
// rows and the link state; the screen renders the result.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "features/record_detail/link_state.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace zm::record_detail {

struct RecordDetailInputs {
    std::optional<db::LedgerRecord> record;
    std::vector<db::Asset> assets;
    std::vector<db::RecordCategory> categories; // of the record's book
    std::vector<db::Tag> tags; // of the record, in order
    ledger::RecordDetailLinkState link;
};

// One "查看…" button.
struct DetailViewButton {
    QString text;
    QString key;
    QString recordId; // open this record, or
    QString route; // push this route
    bool operator==(const DetailViewButton&) const = default;
};

// The actions offered below the content.
struct DetailActions {
    QString feeParentId; // generated fee record: only "查看所属转账"
    bool settle = false;
    bool refund = false;
    bool reimburse = false;
    bool edit = false;
    bool copy = false;
    bool remove = false;
};

struct RecordDetailView {
    bool missing = true;
    // The message of damaged side data: the record is shown in part, with
    // view, delete and receipt only.
    QString sideDataError;
    QVariantMap header;
    QVariantList rows; // {kind, label, value, key, ...}
    bool linksShown = false;
    QVariantList linkRows; // {label, value, key, secondLine}
    std::vector<DetailViewButton> viewButtons;
    DetailActions actions;
    QString originCurrency;
    BigInt refundedTotal;
    BigInt reimbursedTotal;
    BigInt pendingReimbursement;
    qint64 linkPreselectedAssetId = -1; // a refund's own account
    bool advanceIncome = false;

    // The form QML reads.
    QVariantMap toVariant() const;
};

// The view of the inputs. Never fails: side data that cannot be read sets
// `sideDataError` and leaves out what depends on it.
RecordDetailView buildRecordDetailView(const RecordDetailInputs& in);

// The currency a record's amounts are entered in: the snapshot's account
// currency, else that of the record's own account, else "CNY".
QString resolveOriginCurrency(const db::LedgerRecord& record, const std::optional<ledger::CurrencySnapshot>& snapshot,
                              const std::vector<db::Asset>& assets);

// A link's amount in the origin currency: its account amount when that is in
// the origin currency, else its plain amount.
BigInt linkAmountInOriginCurrency(const ledger::LinkedBill& link, const QString& originCurrency);

} // namespace zm::record_detail
