// What the account detail shows, as plain values: the header card with its
// facts, a card's pending banner, the body section (card statements, fund
// months or a loan's month groups) with its cards, metrics and record rows,
// the account menu's entries and the balance adjustment's setup. The view
// model (account_detail_notifier.h) makes them; amounts read "***" while
// the account's amounts are hidden.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// One line under the header's figures.
class AccountFact {
    Q_GADGET
    QML_VALUE_TYPE(accountFact)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    // Shown in the error colour.
    Q_PROPERTY(bool error MEMBER error CONSTANT)

public:
    QString text;
    bool error = false;

    friend bool operator==(const AccountFact&, const AccountFact&) = default;
};

struct AccountFactList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AccountFact>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AccountFact)
};

// The header card. A card fills the left and right figures and
// `interestFree`; a fund account or loan `balance`, and a fund account this
// month's `inflow`/`outflow` ("+…", "-…").
class AccountDetailHeader {
    Q_GADGET
    QML_VALUE_TYPE(accountDetailHeader)
    Q_PROPERTY(bool valid MEMBER valid CONSTANT) // false before the account loads
    Q_PROPERTY(QString kindLabel MEMBER kindLabel CONSTANT)
    Q_PROPERTY(QString currency MEMBER currency CONSTANT)
    Q_PROPERTY(QString statusText MEMBER statusText CONSTANT) // "已隐藏", "已结清" or ""
    Q_PROPERTY(bool notCounted MEMBER notCounted CONSTANT)
    Q_PROPERTY(bool isDefault MEMBER isDefault CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(bool masked MEMBER masked CONSTANT)
    Q_PROPERTY(QString interestFree MEMBER interestFree CONSTANT)
    Q_PROPERTY(QString leftLabel MEMBER leftLabel CONSTANT)
    Q_PROPERTY(QString leftValue MEMBER leftValue CONSTANT)
    Q_PROPERTY(QString rightLabel MEMBER rightLabel CONSTANT)
    Q_PROPERTY(QString rightValue MEMBER rightValue CONSTANT)
    Q_PROPERTY(QString balance MEMBER balance CONSTANT)
    Q_PROPERTY(QString inflow MEMBER inflow CONSTANT)
    Q_PROPERTY(QString outflow MEMBER outflow CONSTANT)
    Q_PROPERTY(QList<zm::account::AccountFact> facts MEMBER facts CONSTANT)

public:
    bool valid = false;
    QString kindLabel, currency, statusText;
    bool notCounted = false, isDefault = false;
    QString icon, color;
    int type = 0, subType = -1;
    bool masked = false;
    QString interestFree, leftLabel, leftValue, rightLabel, rightValue, balance, inflow, outflow;
    QList<AccountFact> facts;

    friend bool operator==(const AccountDetailHeader&, const AccountDetailHeader&) = default;
};

// A card's oldest issued statement still to be repaid; not `shown` without one.
class AccountPendingBanner {
    Q_GADGET
    QML_VALUE_TYPE(accountPendingBanner)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT) // "第 N 期账单待还 …"
    Q_PROPERTY(bool overdue MEMBER overdue CONSTANT)
    Q_PROPERTY(QString overdueText MEMBER overdueText CONSTANT)
    // The remaining amount in minor units as text, "0" while masked.
    Q_PROPERTY(QString repayAmount MEMBER repayAmount CONSTANT)

public:
    bool shown = false;
    QString text;
    bool overdue = false;
    QString overdueText, repayAmount;

    friend bool operator==(const AccountPendingBanner&, const AccountPendingBanner&) = default;
};

// One figure of an open statement card. `tone`: "", "positive", "error",
// "muted".
class AccountMetric {
    Q_GADGET
    QML_VALUE_TYPE(accountMetric)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(bool emphasized MEMBER emphasized CONSTANT)
    Q_PROPERTY(QString tone MEMBER tone CONSTANT)
    Q_PROPERTY(QString note MEMBER note CONSTANT)

public:
    QString label, value;
    bool emphasized = false;
    QString tone, note;

    friend bool operator==(const AccountMetric&, const AccountMetric&) = default;
};

struct AccountMetricList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AccountMetric>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AccountMetric)
};

// One record of the account's flow.
class AccountRecordRow {
    Q_GADGET
    QML_VALUE_TYPE(accountRecordRow)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    // The avatar: the category ("父 · 子"), its icon, the parent's icon and
    // the colour (the parent's where the category has none).
    Q_PROPERTY(QString category MEMBER category CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString parentIcon MEMBER parentIcon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    // An expense or income below 0 (a refund-like entry).
    Q_PROPERTY(bool negative MEMBER negative CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(bool positive MEMBER positive CONSTANT)
    // The running balance in reconciliation mode, else "".
    Q_PROPERTY(QString balance MEMBER balance CONSTANT)

public:
    QString id;
    int type = 0, subType = 0;
    QString title, subtitle, category, icon, parentIcon, color;
    bool negative = false;
    QString amount;
    bool positive = false;
    QString balance;

    friend bool operator==(const AccountRecordRow&, const AccountRecordRow&) = default;
};

struct AccountRecordRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AccountRecordRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AccountRecordRow)
};

// One card of the body: a fund month (year, month, current, count, chip,
// chipTone), a card's statement period (year, month, issued, pendingDot,
// paidOff, pending, repayAmount, amount, amountMuted, detail) or a loan's
// month group (key, summary). An open card carries its metrics, records and
// the text shown without records.
class AccountStatementCard {
    Q_GADGET
    QML_VALUE_TYPE(accountStatementCard)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(bool current MEMBER current CONSTANT)
    Q_PROPERTY(QString count MEMBER count CONSTANT)
    Q_PROPERTY(QString chip MEMBER chip CONSTANT)
    Q_PROPERTY(QString chipTone MEMBER chipTone CONSTANT) // "neutral", "positive", "normal", "muted"
    Q_PROPERTY(bool issued MEMBER issued CONSTANT)
    Q_PROPERTY(bool pendingDot MEMBER pendingDot CONSTANT)
    Q_PROPERTY(bool paidOff MEMBER paidOff CONSTANT)
    Q_PROPERTY(bool pending MEMBER pending CONSTANT)
    Q_PROPERTY(QString repayAmount MEMBER repayAmount CONSTANT) // minor units text, "0" while masked
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(bool amountMuted MEMBER amountMuted CONSTANT)
    Q_PROPERTY(bool open MEMBER open CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QList<zm::account::AccountMetric> metrics MEMBER metrics CONSTANT)
    Q_PROPERTY(QList<zm::account::AccountRecordRow> records MEMBER records CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)

public:
    QString key;
    int year = 0, month = 0;
    QString title, summary;
    bool current = false;
    QString count, chip, chipTone;
    bool issued = false, pendingDot = false, paidOff = false, pending = false;
    QString repayAmount, amount;
    bool amountMuted = false, open = false;
    QString detail;
    QList<AccountMetric> metrics;
    QList<AccountRecordRow> records;
    QString emptyText;

    friend bool operator==(const AccountStatementCard&, const AccountStatementCard&) = default;
};

struct AccountStatementCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AccountStatementCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AccountStatementCard)
};

// The body below the control bar. `kind`: "credit" (statement periods),
// "fund" (months; also a card without a bill day, with `hint`) or "flow" (a
// loan's month groups).
class AccountDetailSection {
    Q_GADGET
    QML_VALUE_TYPE(accountDetailSection)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint CONSTANT)
    // The show-all button's text, "" without hidden months.
    Q_PROPERTY(QString toggleText MEMBER toggleText CONSTANT)
    Q_PROPERTY(QList<zm::account::AccountStatementCard> cards MEMBER cards CONSTANT)

public:
    QString kind;
    bool loading = false;
    QString error, emptyText, hint, toggleText;
    QList<AccountStatementCard> cards;

    friend bool operator==(const AccountDetailSection&, const AccountDetailSection&) = default;
};

// One entry of the body as one flat list, for a list view that makes the
// entries in sight only. `part`: "top" (the first entry: what stands above
// the cards), "card" (a card's head: its toggle row and, open, its detail,
// metrics and empty text), "record" (one record
// of an open card, `record`) or "end" (the foot of an open card). `cardKind`
// is the section's kind, the look of its cards.
class AccountSectionEntry {
    Q_GADGET
    QML_VALUE_TYPE(accountSectionEntry)
    Q_PROPERTY(QString part MEMBER part CONSTANT)
    Q_PROPERTY(QString cardKind MEMBER cardKind CONSTANT)
    Q_PROPERTY(zm::account::AccountStatementCard card MEMBER card CONSTANT)
    Q_PROPERTY(zm::account::AccountRecordRow record MEMBER record CONSTANT)

public:
    QString part, cardKind;
    AccountStatementCard card;
    AccountRecordRow record;

    friend bool operator==(const AccountSectionEntry&, const AccountSectionEntry&) = default;
};

// The entries of `section` in order: "top", then per card its head and, when
// it is open, its records and its foot.
QList<AccountSectionEntry> accountSectionEntriesOf(const AccountDetailSection& section);
// The entry's key in the list (unique within one section's entries).
QString accountSectionEntryKey(const AccountSectionEntry& entry);

// One entry of the account menu: `action` names it ("trend", "edit",
// "customizeIcon", "adjust", "hide", "unhide", "settle", "unsettle",
// "delete"), `label` is its text.
class AccountMenuEntry {
    Q_GADGET
    QML_VALUE_TYPE(accountMenuEntry)
    Q_PROPERTY(QString action MEMBER action CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    QString action, label;

    friend bool operator==(const AccountMenuEntry&, const AccountMenuEntry&) = default;
};

struct AccountMenuEntryList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AccountMenuEntry>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AccountMenuEntry)
};

// The balance adjustment dialog's setup.
class AccountAdjustSetup {
    Q_GADGET
    QML_VALUE_TYPE(accountAdjustSetup)
    Q_PROPERTY(QString title MEMBER title CONSTANT) // "调整“…”余额" / "…欠款"
    Q_PROPERTY(QString initialText MEMBER initialText CONSTANT)
    Q_PROPERTY(QString helper MEMBER helper CONSTANT)
    Q_PROPERTY(bool credit MEMBER credit CONSTANT)

public:
    QString title, initialText, helper;
    bool credit = false;
};

} // namespace zm::account
