// The instalment list screen's state: the ongoing and finished plans of the
// chosen scope as cards, each tab's summary in the base currency (masked as
// the asset list masks amounts), the book scope, and the catch-up the screen
// runs quietly when it opens and loudly from its button.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/installment/installment_providers.h"

#include <QHash>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// "¥" for CNY (or none), else the code and a blank.
QString installmentCurrencySymbol(const std::optional<QString>& currency);
// The signed amount with its symbol: "USD 12.00", "-USD 3.00", "¥0.00";
// "***" when masked.
QString formatInstallmentAmount(const BigInt& minor, const QString& symbol, bool masked = false);

// A card as last built, with what it was built from: the plan's row, the
// currency symbol, whether amounts are masked and the subtitle.
struct InstallmentKeptCard {
    db::Installment row;
    QString symbol;
    bool hidden = false;
    QString subtitle;
    QVariantMap card;
};

class InstallmentListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString activeError READ activeError NOTIFY changed)
    Q_PROPERTY(QString finishedError READ finishedError NOTIFY changed)
    Q_PROPERTY(QVariantList activeItems READ activeItems NOTIFY changed)
    Q_PROPERTY(QVariantList finishedItems READ finishedItems NOTIFY changed)
    Q_PROPERTY(QVariantMap activeSummary READ activeSummary NOTIFY changed)
    Q_PROPERTY(QVariantMap finishedSummary READ finishedSummary NOTIFY changed)
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit InstallmentListNotifier(QObject* parent = nullptr);
    ~InstallmentListNotifier() override;

    bool loading() const { return m_loading; }
    QString activeError() const { return m_activeError; }
    QString finishedError() const { return m_finishedError; }
    QVariantList activeItems() const { return m_active; }
    QVariantList finishedItems() const { return m_finished; }
    QVariantMap activeSummary() const { return m_activeSummary; }
    QVariantMap finishedSummary() const { return m_finishedSummary; }
    bool allBooks() const { return m_allBooks; }
    QString scopeLabel() const { return m_scopeLabel; }
    bool busy() const { return m_catchUp.busy(); }

    Q_INVOKABLE void toggleScope();
    // Posts every due period. Silent: tells only when something was posted
    // and drops a failure; otherwise `message` always says what happened.
    // Does nothing while a run of this screen is going.
    Q_INVOKABLE void runCatchUp(bool silent);

signals:
    void changed();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> catchUpAsync(bool silent);

    bool m_loading = true;
    QString m_activeError, m_finishedError;
    QVariantList m_active, m_finished;
    QVariantMap m_activeSummary, m_finishedSummary;
    QHash<qint64, InstallmentKeptCard> m_keptCards; // by plan id, both tabs
    bool m_allBooks = false;
    QString m_scopeLabel;
    bool m_quietRunPending = false; // asked for before the container was attached
    fw::AsyncAction m_catchUp{[this] { emit changed(); }};
};

} // namespace zm::installment
