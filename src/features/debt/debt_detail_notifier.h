// The loan detail screen's state: the loan's summary, money buttons and
// records from debtDetailViewProvider, the setups of the repayment,
// added-principal and record dialogs (with the discount preview), and the
// writes of the screen and its dialogs through DebtService. The menu writes
// report through `message` / `failed`, the dialogs through `dialogFinished`;
// navigation stays with the QML page.
#pragma once

#include "features/debt/debt_detail_values.h"
#include "features/debt/debt_dialog_forms.h"
#include "features/debt/debt_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

// The label of a record type on the loan screens: the shared display label
// (recordTypeDisplayLabel: "还款", "利息收入", …), "流水" for an unknown code.
QString debtRecordTypeLabel(qint64 type, qint64 subType);

// The question asked before a repayment (collection) of `principalMinor`
// books more than the `remainingMinor` still owed on the loan: {title,
// message} naming the typed principal, what remains and the excess in the
// loan currency; an empty question when the principal is not above what
// remains.
// The service books such a repayment (the loan settles, its position goes
// negative), so the dialog asks first and books nothing until confirmed.
DebtQuestion debtOverRepaymentQuestion(bool borrowed, const QString& loanCurrency, const BigInt& principalMinor,
                                       const BigInt& remainingMinor);

class DebtDetailNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int debtId READ debtId WRITE setDebtId NOTIFY debtIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool missing READ missing NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(zm::debt::DebtDetailSummary summary READ summary NOTIFY summaryChanged)
    // The rows, and the same rows grouped by record type.
    Q_PROPERTY(QList<zm::debt::DebtRecordRow> records READ records NOTIFY recordsChanged)
    Q_PROPERTY(QList<zm::debt::DebtRecordGroup> groups READ groups NOTIFY recordsChanged)
    Q_PROPERTY(bool grouped READ grouped WRITE setGrouped NOTIFY groupedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit DebtDetailNotifier(QObject* parent = nullptr);
    ~DebtDetailNotifier() override;

    int debtId() const { return int(m_debtId); }
    void setDebtId(int id);
    bool loading() const { return m_loading; }
    bool missing() const { return !m_loading && !m_view; }
    QString error() const { return m_error; }
    DebtDetailSummary summary() const { return m_summary; }
    QList<DebtRecordRow> records() const { return m_records; }
    QList<DebtRecordGroup> groups() const { return m_groups; }
    bool grouped() const { return m_grouped; }
    void setGrouped(bool grouped);
    bool busy() const { return m_action.busy(); }

    // The money dialog's setup (empty before the loan loads).
    Q_INVOKABLE zm::debt::DebtMoneySetup repaySetup(bool interestOnly) const;
    Q_INVOKABLE zm::debt::DebtMoneySetup addPrincipalSetup() const;
    // The record dialog's setup (empty for an unknown record).
    Q_INVOKABLE zm::debt::DebtRecordSetup editRecordSetup(const QString& recordId) const;
    // The funding currency of an account id (-1: the loan currency).
    Q_INVOKABLE QString fundingCurrencyOf(int fundingId) const;
    // The line under the discount; not `shown` without one.
    Q_INVOKABLE zm::debt::DebtDiscountLine discountPreview(const QString& discountText, const QString& principalText,
                                                           int fundingId) const;

    // debtOverRepaymentQuestion for the typed principal against the loan's
    // remaining principal; an empty question when there is nothing to ask
    // (the principal is not above it, or the text does not parse: the save
    // then reports why).
    Q_INVOKABLE zm::debt::DebtQuestion overRepaymentQuestion(const QString& principalText) const;

    // Blank forms of the dialogs, for QML to fill in.
    Q_INVOKABLE zm::debt::DebtRepayForm newRepayForm() const { return {}; }
    Q_INVOKABLE zm::debt::DebtPrincipalForm newPrincipalForm() const { return {}; }
    Q_INVOKABLE zm::debt::DebtRecordEditForm newRecordEditForm() const { return {}; }
    // The dialogs' writes, through the view model's action (`busy` while one
    // runs): each ends with dialogFinished(ok, message).
    Q_INVOKABLE void submitRepay(const zm::debt::DebtRepayForm& form);
    Q_INVOKABLE void submitAddPrincipal(const zm::debt::DebtPrincipalForm& form);
    Q_INVOKABLE void submitEditRecord(const zm::debt::DebtRecordEditForm& form);
    // The screen's writes: `message(text)` after recalibrate, settle and
    // reopen, `deleted()` after deleting the loan, `failed(text)` on refusal.
    Q_INVOKABLE void deleteRecord(const QString& recordId);
    Q_INVOKABLE void recalibrate();
    Q_INVOKABLE void settle();
    Q_INVOKABLE void reopen();
    Q_INVOKABLE void deleteDebt();

    QCoro::Task<bool> submitRepayAsync(DebtRepayForm form);
    QCoro::Task<bool> submitAddPrincipalAsync(DebtPrincipalForm form);
    QCoro::Task<bool> submitEditRecordAsync(DebtRecordEditForm form);
    QCoro::Task<> deleteRecordAsync(QString recordId);
    QCoro::Task<> recalibrateAsync();
    QCoro::Task<> settleAsync();
    QCoro::Task<> reopenAsync();
    QCoro::Task<> deleteDebtAsync();

signals:
    void debtIdChanged();
    void statusChanged();
    void summaryChanged();
    void recordsChanged();
    void groupedChanged();
    void busyChanged();
    void dialogFinished(bool ok, const QString& message);
    void message(const QString& text);
    void failed(const QString& text);
    void deleted();

private:
    void followInputs() override;
    void inputsChanged() override;
    // What a record's row shows besides the record: the loan, its currency,
    // the masked accounts and the names. Rows made under another context
    // are made again.
    struct RowContext {
        qint64 loanId = -1;
        QString loanCurrency;
        account::AmountMask mask;
        QHash<qint64, QString> accountNames;
        QHash<qint64, QString> accountCurrencies;
        QHash<qint64, QString> bookNames;

        bool operator==(const RowContext&) const = default;
    };
    // A record's row as made from that record (held in m_madeFrom).
    struct MadeRow {
        const db::LedgerRecord* record = nullptr;
        DebtRecordRow row;
    };

    void rebuild();
    // Makes the rows of the view's records, reusing those of unchanged
    // records under an unchanged context, and groups them by label.
    void rebuildRecords();
    QString loanCurrency() const;
    RowContext rowContext() const;
    QList<ui::OptionValue> fundingOptions(qint64 keepId) const;
    DebtRecordRow recordRow(const db::LedgerRecord& r, const RowContext& context) const;
    const db::LedgerRecord* findRecord(const QString& id) const;
    QCoro::Task<bool> runDialog(std::function<QCoro::Task<>(std::shared_ptr<DebtService>)> write);
    // A write of the screen (the menu and the record deletion), then the
    // widget snapshot, then `done`; a refusal goes to `failed`.
    using ScreenWrite = std::function<QCoro::Task<>(std::shared_ptr<DebtService>)>;
    QCoro::Task<> runScreenWrite(ScreenWrite write, std::function<void()> done);

    qint64 m_debtId = -1;
    bool m_followed = false;
    bool m_loading = true;
    bool m_grouped = false;
    QString m_error;
    std::optional<DebtDetailView> m_view;
    std::vector<db::Asset> m_funding;
    std::vector<db::AccountBook> m_books;
    DebtDetailSummary m_summary;
    QList<DebtRecordRow> m_records;
    QList<DebtRecordGroup> m_groups;
    RowContext m_rowContext;
    QHash<QString, MadeRow> m_madeRows; // by record id
    DebtRecords m_madeFrom; // the records m_madeRows point to
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit busyChanged(); }};
};

} // namespace zm::debt
