// The savings plan list's state: the active and archived plans as cards
// (their conduct tips counted to localDateProvider's date), the total of the active plans with its missing-rate warning, and the
// masks that hide amounts of plans using hidden accounts (current ones or
// ones their deposits ever used). The list opens with the automatic saving
// unless the start-up sync is doing it; all of it follows the savings
// holders live, so writes elsewhere reach the cards by themselves.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_providers.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::savings {

class SavingsListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool activeLoading READ activeLoading NOTIFY changed)
    Q_PROPERTY(bool archivedLoading READ archivedLoading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool summaryLoading READ summaryLoading NOTIFY changed)
    Q_PROPERTY(QString summaryError READ summaryError NOTIFY changed)
    // "¥1,234.00", or "***" when the total is masked.
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    // "缺少有效汇率（USD、JPY），外币计划未计入折算汇总", or empty.
    Q_PROPERTY(QString missingRateText READ missingRateText NOTIFY changed)
    // One card per plan (see planCard).
    Q_PROPERTY(QVariantList activePlans READ activePlans NOTIFY changed)
    Q_PROPERTY(QVariantList archivedPlans READ archivedPlans NOTIFY changed)
    // The number of deposits the last automatic saving of this list made.
    Q_PROPERTY(int autoSaved READ autoSaved NOTIFY changed)

public:
    explicit SavingsListNotifier(QObject* parent = nullptr);
    ~SavingsListNotifier() override;

    bool activeLoading() const { return m_activeLoading; }
    bool archivedLoading() const { return m_archivedLoading; }
    QString error() const { return m_error; }
    bool summaryLoading() const { return m_summaryLoading; }
    QString summaryError() const { return m_summaryError; }
    QString totalText() const { return m_total; }
    QString missingRateText() const { return m_missingRate; }
    QVariantList activePlans() const { return m_active; }
    QVariantList archivedPlans() const { return m_archived; }
    int autoSaved() const { return m_autoSaved; }

    // After the first frame: the automatic saving, unless the start-up sync
    // still runs it. Errors are dropped.
    Q_INVOKABLE void openingAutoSave();
    QCoro::Task<> openingAutoSaveAsync();

    // One card: id, name, autoBadge, subtitle, permille, amountLine,
    // percentText, masked.
    static QVariantMap planCard(const db::MoneySavePlan& plan, const QString& symbol, bool masked,
                                const LocalCalendarDate& today);
    // "递增计划" · "每日" and the like; a free plan has no cycle part.
    static QString kindAndCycle(qint64 planType, qint64 cycleType);

signals:
    void changed();

private:
    void followInputs() override;
    void inputsChanged() override;

    bool m_activeLoading = true;
    bool m_archivedLoading = true;
    bool m_summaryLoading = true;
    QString m_error;
    QString m_summaryError;
    QString m_total;
    QString m_missingRate;
    QVariantList m_active;
    QVariantList m_archived;
    int m_autoSaved = 0;
    bool m_autoSaveStarted = false;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::savings
