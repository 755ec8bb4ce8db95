// The rules of a record list (the home and search screens): what one row
// offers (edit, copy, delete) under the record locks, the route that opens
// the editor with a copy of a record, the category display of a row and the
// period label.
// Pure functions over rows already read; a record whose side data cannot be
// read is reported as damaged and offers nothing instead of failing the list.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "data/ledger/record_facts.h"

#include <QString>

#include <span>

namespace zm {

// The actions a home row offers, decided once when the list is built.
struct HomeRecordActions {
    bool editable = false;
    bool duplicable = false;
    bool deletable = false;
    bool generatedTransferFee = false;
    // The row's relation or side data could not be read: no edit, copy or
    // menu delete, and no snapshot for its label.
    bool damaged = false;
    // The five lock flags of the row.
    bool savings = false;
    bool fixedDeposit = false;
    bool advanceWithChildren = false;
    bool installmentSibling = false;
    bool earlySettled = false;

    bool operator==(const HomeRecordActions&) const = default;
};

// The actions of one record under `locks` (the home list reads the
// fixed-deposit ids from its accounts). Never fails.
HomeRecordActions homeRecordActions(const db::LedgerRecord& record, const ledger::RecordLockSet& locks,
                                    const QSet<QString>& fixedDepositIds);

// The editor route that starts a new record as a copy of `record`:
// "/record/new?copyFrom=…&type=…" with the amount, to-amount, discount,
// source currency, remark and accounts or category the record has, each key
// and value encoded as a URI query component. Side data that cannot be read
// counts as no currency snapshot.
QString buildDuplicateRecordRoute(const db::LedgerRecord& record);

// How a row shows its category: the text ("父 · 子" for a sub-category),
// the icon keys and the colour (its own, else its parent's).
struct RecordCategoryDisplay {
    QString text; // empty without a category
    QString icon;
    QString parentIcon;
    QString color;

    bool operator==(const RecordCategoryDisplay&) const = default;
};
RecordCategoryDisplay recordCategoryDisplay(qint64 categoryId, std::span<const db::RecordCategory> categories);

// True for an expense or income with a negative amount that no instalment
// plan generated (the refund look).
bool isRefundLook(const db::LedgerRecord& record);

// "2024年3月"; empty for a period without a year.
QString homePeriodLabel(int year, int month);

// The period offset that shows (year, month) when today's period is
// (todayYear, todayMonth).
qint64 periodOffsetFor(int year, int month, int todayYear, int todayMonth);

} // namespace zm
