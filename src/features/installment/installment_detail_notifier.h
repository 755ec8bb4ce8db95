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
#include "features/installment/installment_providers.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// The labels of the plan's rule codes (unknown codes read as the default).
QString installmentFeeWayLabel(qint64 code);
QString installmentRoundingLabel(qint64 code);
QString installmentRemainderLabel(qint64 code);

class InstallmentDetailNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int planId READ planId WRITE setPlanId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList periods READ periods NOTIFY changed)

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
    QVariantMap summary() const { return m_summary; }
    QVariantList periods() const { return m_periods; }

    // The post confirmation of period n: title and body (real amounts even
    // when the screen hides them).
    Q_INVOKABLE QVariantMap postSetup(int period, bool repost) const;
    // The early-settle dialog: text, defaultFee, prefix.
    Q_INVOKABLE QVariantMap settleSetup() const;
    // The delete dialog: text, recordCount, checkboxText.
    Q_INVOKABLE QVariantMap deleteSetup() const;
    // The fee the settle dialog confirms, or its error text: {ok, error}.
    Q_INVOKABLE QVariantMap checkSettleFee(const QString& feeText, bool waive) const;

    Q_INVOKABLE void post(int period);
    Q_INVOKABLE void settle(const QString& feeText, bool waive);
    Q_INVOKABLE void deleteInstallment(bool deleteRecords);

signals:
    void changed();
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
    QVariantMap m_summary;
    QVariantList m_periods;
    QHash<qint64, db::Asset> m_accounts;
    qint64 m_counter = 0;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::installment
