// The budget summary card's state (BudgetSummaryCard.qml): the total budget
// of one period of the current book as a progress view, or the prompt to
// set one, or nothing (the home's hide-when-empty form). While it shows the
// current period it also fills a new, empty period from the one before
// (BudgetService::ensureAutoCarryoverIfNeeded) once per book, mode and
// section, never while the first start-up sync is pending.
#pragma once

#include "features/budget/budget_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zm::budget {

// The figures of one budget's usage as the budget screens write them.
struct BudgetUsageTexts {
    double fraction = 0; // of the bar, 0..1
    bool overspent = false;
    QString percentText; // "150.0%"
    QString usedText; // "已用: ¥150.00"
    QString rightText; // "超支: ¥50.00" / "剩余: ¥50.00"
};
BudgetUsageTexts budgetUsageTexts(const BudgetUsage& usage);
// "2025年3月" or "2025年" (the drill-down's period label).
QString budgetPeriodLabel(ledger::BudgetMode mode, const ledger::BillingPeriod& period);

class BudgetSummaryCardModel : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // null: follow the shared budget offset; a number: that offset.
    Q_PROPERTY(QVariant fixedOffset READ fixedOffset WRITE setFixedOffset NOTIFY changed)
    Q_PROPERTY(bool hideWhenEmpty READ hideWhenEmpty WRITE setHideWhenEmpty NOTIFY changed)
    // "hidden", "loading", "error", "empty" or "progress".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool overspent READ overspent NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString rightText READ rightText NOTIFY changed)

public:
    explicit BudgetSummaryCardModel(QObject* parent = nullptr);
    ~BudgetSummaryCardModel() override;

    QVariant fixedOffset() const { return m_fixedOffset ? QVariant(*m_fixedOffset) : QVariant(); }
    void setFixedOffset(const QVariant& offset);
    bool hideWhenEmpty() const { return m_hideWhenEmpty; }
    void setHideWhenEmpty(bool hide);
    QString state() const { return m_state; }
    QString errorText() const { return m_errorText; }
    QString title() const { return m_title; }
    QString amountText() const { return m_amountText; }
    double fraction() const { return m_texts.fraction; }
    bool overspent() const { return m_texts.overspent; }
    QString usedText() const { return m_texts.usedText; }
    QString percentText() const { return m_texts.percentText; }
    QString rightText() const { return m_texts.rightText; }

    // The offset shown: the fixed one, else the shared budget offset.
    qint64 offset() const;
    // The carry-over keys this card tried ("<book>-<mode>-<section>").
    QSet<QString> triedCarryoverKeys() const { return m_tried; }

signals:
    void changed();

private:
    void followInputs() override;
    void inputsChanged() override;
    void refresh();
    void checkAutoCarryover();
    QCoro::Task<> runCarryover(qint64 bookId, QString commandId, ledger::BillingPeriod period, ledger::BudgetMode mode,
                               int startDay);

    std::optional<qint64> m_fixedOffset;
    bool m_hideWhenEmpty = false;
    QSet<qint64> m_followedOffsets;
    std::optional<BudgetOverview> m_kept;
    std::optional<qint64> m_keptBook;
    QSet<QString> m_tried;
    bool m_syncPending = false;
    QString m_state = QStringLiteral("loading");
    QString m_errorText;
    QString m_title;
    QString m_amountText;
    BudgetUsageTexts m_texts;
    fw::AsyncAction m_action; // last: ends pending work first
};

} // namespace zm::budget
