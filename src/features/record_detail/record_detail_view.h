// What the record detail screen shows for one record: the header, the field
// rows (accounts by type, time, advance state, tags, currency and discount
// rows, remark, place), the links card, the related-record buttons and the
// actions the record's state allows. Built from the record row, the catalog
// rows and the link state; the screen renders the result.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "features/record_detail/link_state.h"

#include "ui/kit/option_value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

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

// A tag chip of the tags row.
class DetailTagChip {
    Q_GADGET
    QML_VALUE_TYPE(detailTagChip)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT) // "" for none

public:
    QString id;
    QString name;
    QString color;

    friend bool operator==(const DetailTagChip&, const DetailTagChip&) = default;
};

struct DetailTagChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::record_detail::DetailTagChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::record_detail::DetailTagChip)
};

// One row of the fields or links card. `kind` is "text", "account",
// "category", "tags" or "images"; what a kind does not use stays empty.
class DetailRow {
    Q_GADGET
    QML_VALUE_TYPE(recordDetailRow)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT) // the row's object name, "" for none
    Q_PROPERTY(QString secondLine MEMBER secondLine CONSTANT) // a links row's second line
    // An account row: whether the account exists, and its look.
    Q_PROPERTY(bool found MEMBER found CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(int accountType MEMBER accountType CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QStringList images MEMBER images CONSTANT)
    Q_PROPERTY(QList<zm::record_detail::DetailTagChip> tags MEMBER tags CONSTANT)

public:
    QString kind;
    QString label;
    QString value;
    QString key;
    QString secondLine;
    bool found = false;
    QString icon;
    QString color;
    int accountType = 0;
    int subType = -1;
    QStringList images;
    QList<DetailTagChip> tags;

    friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

struct DetailRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::record_detail::DetailRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::record_detail::DetailRow)
};

// The header: type, amount, title and the category's avatar.
class DetailHeader {
    Q_GADGET
    QML_VALUE_TYPE(recordDetailHeader)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString typeName MEMBER typeName CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString categoryLabel MEMBER categoryLabel CONSTANT)
    Q_PROPERTY(QString categoryIcon MEMBER categoryIcon CONSTANT)
    Q_PROPERTY(QString parentIcon MEMBER parentIcon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    // A negative expense or income shown as a refund.
    Q_PROPERTY(bool refundLook MEMBER refundLook CONSTANT)

public:
    int type = 0;
    int subType = 0;
    QString typeName;
    QString amountText;
    QString title;
    QString categoryLabel;
    QString categoryIcon;
    QString parentIcon;
    QString color;
    bool refundLook = false;

    friend bool operator==(const DetailHeader&, const DetailHeader&) = default;
};

// One "查看…" button.
class DetailViewButton {
    Q_GADGET
    QML_VALUE_TYPE(detailViewButton)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString route MEMBER route CONSTANT)

public:
    QString text;
    QString key;
    QString recordId; // open this record, or
    QString route; // push this route

    friend bool operator==(const DetailViewButton&, const DetailViewButton&) = default;
};

struct DetailViewButtonList {
    Q_GADGET
    QML_FOREIGN(QList<zm::record_detail::DetailViewButton>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::record_detail::DetailViewButton)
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

    friend bool operator==(const DetailActions&, const DetailActions&) = default;
};

// The whole screen as QML reads it (`view`); the totals and the dialogs'
// facts below the properties are for the view model.
class RecordDetailView {
    Q_GADGET
    QML_VALUE_TYPE(recordDetailView)
    // Before the record's first read.
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(bool missing MEMBER missing CONSTANT)
    Q_PROPERTY(QString sideDataError MEMBER sideDataError CONSTANT)
    Q_PROPERTY(zm::record_detail::DetailHeader header MEMBER header CONSTANT)
    Q_PROPERTY(QList<zm::record_detail::DetailRow> rows MEMBER rows CONSTANT)
    Q_PROPERTY(bool linksShown MEMBER linksShown CONSTANT)
    Q_PROPERTY(QList<zm::record_detail::DetailRow> linkRows MEMBER linkRows CONSTANT)
    Q_PROPERTY(QList<zm::record_detail::DetailViewButton> viewButtons MEMBER viewButtons CONSTANT)
    Q_PROPERTY(QString feeParentId READ feeParentId CONSTANT)
    Q_PROPERTY(bool canSettle READ canSettle CONSTANT)
    Q_PROPERTY(bool canRefund READ canRefund CONSTANT)
    Q_PROPERTY(bool canReimburse READ canReimburse CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
    Q_PROPERTY(bool canCopy READ canCopy CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(bool advanceIncome MEMBER advanceIncome CONSTANT)

public:
    bool loading = false;
    bool missing = true;
    // The message of damaged side data: the record is shown in part, with
    // view, delete and receipt only.
    QString sideDataError;
    DetailHeader header;
    QList<DetailRow> rows;
    bool linksShown = false;
    QList<DetailRow> linkRows; // label, value, key, secondLine
    QList<DetailViewButton> viewButtons;
    DetailActions actions;
    QString originCurrency;
    BigInt refundedTotal;
    BigInt reimbursedTotal;
    BigInt pendingReimbursement;
    qint64 linkPreselectedAssetId = -1; // a refund's own account
    bool advanceIncome = false;

    QString feeParentId() const { return actions.feeParentId; }
    bool canSettle() const { return actions.settle; }
    bool canRefund() const { return actions.refund; }
    bool canReimburse() const { return actions.reimburse; }
    bool canEdit() const { return actions.edit; }
    bool canCopy() const { return actions.copy; }
    bool canDelete() const { return actions.remove; }

    friend bool operator==(const RecordDetailView&, const RecordDetailView&) = default;
};

// The inputs of the refund, reimbursement or settlement dialog.
class DetailChildDialogSetup {
    Q_GADGET
    QML_VALUE_TYPE(detailChildDialogSetup)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // The accounts the child may go to.
    Q_PROPERTY(QList<zm::ui::OptionValue> accounts MEMBER accounts CONSTANT)
    // The account field's options: "不选账户" (-1), then `accounts`.
    Q_PROPERTY(QList<zm::ui::OptionValue> accountOptions MEMBER accountOptions CONSTANT)
    Q_PROPERTY(qint64 preselectedId MEMBER preselectedId CONSTANT) // -1: none
    // The currency symbol of the record's origin currency.
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    // A settlement: of an advance income, and the amount it starts from.
    Q_PROPERTY(bool advanceIncome MEMBER advanceIncome CONSTANT)
    Q_PROPERTY(QString initialAmount MEMBER initialAmount CONSTANT)

public:
    QString title;
    QList<ui::OptionValue> accounts;
    QList<ui::OptionValue> accountOptions;
    qint64 preselectedId = -1;
    QString symbol;
    bool advanceIncome = false;
    QString initialAmount;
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
