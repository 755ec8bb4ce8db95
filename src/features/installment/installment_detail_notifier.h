// The instalment detail screen's state: one plan's summary (what is still
// owed by the periods whose records exist, progress, rules, tags, early
// settlement), its period schedule with each period's records, the texts of
// its confirmations and dialogs, and its writes: post a period (the next,
// a later one ahead of time, or again after its records were deleted),
// settle early, delete.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/installment/installment_detail_values.h"
#include "features/installment/installment_providers.h"

#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// The labels of the plan's rule codes (unknown codes read as the default).
QString installmentFeeWayLabel(qint64 code);
QString installmentRoundingLabel(qint64 code);
QString installmentRemainderLabel(qint64 code);

class InstallmentDetailNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int planId READ planId WRITE setPlanId NOTIFY planIdChanged)
    // The plan's load state and title.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool found READ found NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(QString title READ title NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(zm::installment::InstallmentDetailSummary summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QList<zm::installment::InstallmentPeriodRow> periods READ periods NOTIFY periodsChanged)

public:
    explicit InstallmentDetailNotifier(QObject* parent = nullptr);
    ~InstallmentDetailNotifier() override;

    int planId() const { return int(m_planId); }
    void setPlanId(int id);
    bool loading() const { return m_loading; }
    bool found() const { return m_view.has_value(); }
    QString error() const { return m_error; }
    QString title() const;
    bool busy() const { return m_action.busy(); }
    InstallmentDetailSummary summary() const { return m_summary; }
    QList<InstallmentPeriodRow> periods() const { return m_periods; }

    // The post confirmation of period n (empty for a period outside the plan).
    Q_INVOKABLE zm::installment::InstallmentPostSetup postSetup(int period, bool repost) const;
    // The early-settle and delete dialogs (empty before the plan loads).
    Q_INVOKABLE zm::installment::InstallmentSettleSetup settleSetup() const;
    Q_INVOKABLE zm::installment::InstallmentDeleteSetup deleteSetup() const;
    // Whether the settle dialog may confirm the typed fee, or its error text.
    Q_INVOKABLE zm::installment::InstallmentFeeCheck checkSettleFee(const QString& feeText, bool waive) const;

    Q_INVOKABLE void post(int period);
    Q_INVOKABLE void settle(const QString& feeText, bool waive);
    Q_INVOKABLE void deleteInstallment(bool deleteRecords);

signals:
    void planIdChanged();
    void statusChanged();
    void summaryChanged();
    void periodsChanged();
    void busyChanged();
    void message(const QString& text);
    void deleted();

private:
    void followInputs() override;
    void inputsChanged() override;
    void followPlan();
    void rebuild();
    QString currencyCode() const;
    QCoro::Task<> write(QString kind, qint64 period, bool deleteRecords, Money fee);

    qint64 m_planId = 0;
    bool m_loading = true;
    QString m_error;
    std::optional<InstallmentDetailView> m_view;
    EffectiveInstallmentLiability m_liability;
    InstallmentDetailSummary m_summary;
    QList<InstallmentPeriodRow> m_periods;
    QHash<qint64, db::Asset> m_accounts;
    qint64 m_counter = 0;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit busyChanged(); }};
};

} // namespace zm::installment
