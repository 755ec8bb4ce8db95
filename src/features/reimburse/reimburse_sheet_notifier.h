// One reimbursement form's state: the bills it books against (one for the
// single form, several of one currency for the batch form), taken from the
// view when the form opens and kept while it is open; the accounts it offers
// and the one it proposes; the preview of a typed amount; and the submission
// through LedgerService with this form's own command ids (an unchanged retry
// reuses its id). A refusal stays on the form as its error text.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/reimburse/reimburse_form.h"
#include "features/reimburse/reimburse_providers.h"
#include "ui/kit/account_picker_entry.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::reimburse {

// What the form shows of its bills.
class ReimburseSheetSetup {
    Q_GADGET
    QML_VALUE_TYPE(reimburseSheetSetup)
    Q_PROPERTY(bool ready MEMBER ready CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // Single: "<title> · 待报 ¥60.00（原垫付 ¥100.00）"; batch: the total line.
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString initialAmount MEMBER initialAmount CONSTANT)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accounts MEMBER accounts CONSTANT)
    Q_PROPERTY(qint64 proposedAssetId MEMBER proposedAssetId CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
public:
    bool ready = false;
    QString title, summary, symbol, initialAmount;
    QList<ui::AccountPickerEntry> accounts;
    qint64 proposedAssetId = -1;
    int count = 0;
    friend bool operator==(const ReimburseSheetSetup&, const ReimburseSheetSetup&) = default;
};

// The line under the amount field.
class ReimbursePreviewLine {
    Q_GADGET
    QML_VALUE_TYPE(reimbursePreviewLine)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool full MEMBER full CONSTANT)
    Q_PROPERTY(bool overage MEMBER overage CONSTANT)
public:
    QString text;
    bool full = false;
    bool overage = false;
};

class ReimburseSheetNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The bills, set once before the form shows; `batch` picks the form.
    Q_PROPERTY(QStringList billIds READ billIds WRITE setBillIds NOTIFY setupChanged)
    Q_PROPERTY(bool batch READ batch WRITE setBatch NOTIFY setupChanged)
    Q_PROPERTY(zm::reimburse::ReimburseSheetSetup setup READ setup NOTIFY setupChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY actionChanged)
    Q_PROPERTY(QString error READ error NOTIFY actionChanged)

public:
    explicit ReimburseSheetNotifier(QObject* parent = nullptr);

    QStringList billIds() const { return m_billIds; }
    void setBillIds(const QStringList& ids);
    bool batch() const { return m_batch; }
    void setBatch(bool batch);
    ReimburseSheetSetup setup() const { return m_setup; }
    bool busy() const { return m_action.busy(); }
    QString error() const { return m_action.errorMessage(); }

    // The preview of `amountText` against the single form's bill; empty
    // text for an amount that does not parse.
    Q_INVOKABLE zm::reimburse::ReimbursePreviewLine preview(const QString& amountText) const;
    // Clears the error text (every edit of the amount does).
    Q_INVOKABLE void clearError() { m_action.clearError(); }
    // Books the form; `submitted(message)` with the snack text on success.
    Q_INVOKABLE void submit(const QString& amountText, qint64 assetId, const QDateTime& date, const QString& remark);

    // The clock of the receipt time (tests pin it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    void setupChanged();
    void actionChanged();
    void submitted(const QString& message);

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> submitAsync(QString amountText, qint64 assetId, QDateTime date, QString remark);

    QStringList m_billIds;
    bool m_batch = false;
    std::vector<ReimburseBillRowView> m_rows; // fixed once the setup is ready
    ReimburseSheetSetup m_setup;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action;
};

} // namespace zm::reimburse
