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
#include <QList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::savings {

// One plan's card: name with the automatic-saving badge, kind and cycle with
// the conduct tip, progress and amounts ("***" and an empty bar when
// masked).
class SavingsPlanCardValue {
    Q_GADGET
    QML_VALUE_TYPE(savingsPlanCard)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool autoBadge MEMBER autoBadge CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(int permille MEMBER permille CONSTANT) // 0..1000
    Q_PROPERTY(QString amountLine MEMBER amountLine CONSTANT)
    Q_PROPERTY(QString percentText MEMBER percentText CONSTANT)
    Q_PROPERTY(bool masked MEMBER masked CONSTANT)

public:
    qint64 id = 0;
    QString name;
    bool autoBadge = false;
    QString subtitle;
    int permille = 0;
    QString amountLine;
    QString percentText;
    bool masked = false;

    friend bool operator==(const SavingsPlanCardValue&, const SavingsPlanCardValue&) = default;
};

struct SavingsPlanCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::savings::SavingsPlanCardValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::savings::SavingsPlanCardValue)
};

class SavingsListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The plans with their loading and failure state (plansChanged).
    Q_PROPERTY(bool activeLoading READ activeLoading NOTIFY plansChanged)
    Q_PROPERTY(bool archivedLoading READ archivedLoading NOTIFY plansChanged)
    Q_PROPERTY(QString error READ error NOTIFY plansChanged)
    // One card per plan (see planCard).
    Q_PROPERTY(QList<zm::savings::SavingsPlanCardValue> activePlans READ activePlans NOTIFY plansChanged)
    Q_PROPERTY(QList<zm::savings::SavingsPlanCardValue> archivedPlans READ archivedPlans NOTIFY plansChanged)
    // The total of the active plans (summaryChanged).
    Q_PROPERTY(bool summaryLoading READ summaryLoading NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryError READ summaryError NOTIFY summaryChanged)
    // "¥1,234.00", or "***" when the total is masked.
    Q_PROPERTY(QString totalText READ totalText NOTIFY summaryChanged)
    // "缺少有效汇率（USD、JPY），外币计划未计入折算汇总", or empty.
    Q_PROPERTY(QString missingRateText READ missingRateText NOTIFY summaryChanged)
    // The number of deposits the last automatic saving of this list made.
    Q_PROPERTY(int autoSaved READ autoSaved NOTIFY autoSavedChanged)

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
    QList<SavingsPlanCardValue> activePlans() const { return m_active; }
    QList<SavingsPlanCardValue> archivedPlans() const { return m_archived; }
    int autoSaved() const { return m_autoSaved; }

    // After the first frame: the automatic saving, unless the start-up sync
    // still runs it. Errors are dropped.
    Q_INVOKABLE void openingAutoSave();
    QCoro::Task<> openingAutoSaveAsync();

    // The card of `plan`, its amounts in `symbol`.
    static SavingsPlanCardValue planCard(const db::MoneySavePlan& plan, const QString& symbol, bool masked,
                                         const LocalCalendarDate& today);
    // "递增计划" · "每日" and the like; a free plan has no cycle part.
    static QString kindAndCycle(qint64 planType, qint64 cycleType);

signals:
    void plansChanged();
    void summaryChanged();
    void autoSavedChanged();

private:
    void followInputs() override;
    void inputsChanged() override;
    // Each takes the new values of its group and emits the group's signal
    // when one of them differs.
    void showPlans(const QString& error, bool activeLoading, bool archivedLoading, QList<SavingsPlanCardValue> active,
                   QList<SavingsPlanCardValue> archived);
    void showSummary(bool loading, const QString& error, const QString& total, const QString& missingRate);

    bool m_activeLoading = true;
    bool m_archivedLoading = true;
    bool m_summaryLoading = true;
    QString m_error;
    QString m_summaryError;
    QString m_total;
    QString m_missingRate;
    QList<SavingsPlanCardValue> m_active;
    QList<SavingsPlanCardValue> m_archived;
    int m_autoSaved = 0;
    bool m_autoSaveStarted = false;
    fw::AsyncAction m_action{[] {}};
};

} // namespace zm::savings
