// The instalment list screen's state: the ongoing and finished plans of the
// chosen scope as cards, each tab's summary in the base currency (masked as
// the asset list masks amounts), the book scope, and the catch-up the screen
// runs quietly when it opens and loudly from its button.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/installment/installment_providers.h"

#include <QHash>
#include <QList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// "¥" for CNY (or none), else the code and a blank.
QString installmentCurrencySymbol(const std::optional<QString>& currency);
// The signed amount with its symbol: "USD 12.00", "-USD 3.00", "¥0.00";
// "***" when masked.
QString formatInstallmentAmount(const BigInt& minor, const QString& symbol, bool masked = false);

// One plan's card.
class InstallmentListCard {
    Q_GADGET
    QML_VALUE_TYPE(installmentListCard)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    // "3/12期" or "已提前结清".
    Q_PROPERTY(QString badge MEMBER badge CONSTANT)
    Q_PROPERTY(bool finished MEMBER finished CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    // Periods credited and left.
    Q_PROPERTY(int done MEMBER done CONSTANT)
    Q_PROPERTY(int remaining MEMBER remaining CONSTANT)
    // "待还 …" ongoing, "总本金 …" finished.
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    // "下期: yyyy-MM-dd" ongoing, "" finished.
    Q_PROPERTY(QString nextText MEMBER nextText CONSTANT)

public:
    int id = 0;
    QString name, badge;
    bool finished = false;
    QString subtitle;
    int done = 0, remaining = 0;
    QString amountText, nextText;

    friend bool operator==(const InstallmentListCard&, const InstallmentListCard&) = default;
};

struct InstallmentListCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::installment::InstallmentListCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::installment::InstallmentListCard)
};

// A tab's summary in the base currency.
class InstallmentTabSummary {
    Q_GADGET
    QML_VALUE_TYPE(installmentTabSummary)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)
    Q_PROPERTY(QString main MEMBER main CONSTANT)
    Q_PROPERTY(QString first MEMBER first CONSTANT)
    Q_PROPERTY(QString second MEMBER second CONSTANT)

public:
    QString heading, main, first, second;

    friend bool operator==(const InstallmentTabSummary&, const InstallmentTabSummary&) = default;
};

// A card as last built, with what it was built from: the plan's row, the
// currency symbol, whether amounts are masked and the subtitle.
struct InstallmentKeptCard {
    db::Installment row;
    QString symbol;
    bool hidden = false;
    QString subtitle;
    InstallmentListCard card;
};

class InstallmentListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Loading and each tab's load error.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString activeError READ activeError NOTIFY statusChanged)
    Q_PROPERTY(QString finishedError READ finishedError NOTIFY statusChanged)
    // The cards and summaries of both tabs.
    Q_PROPERTY(QList<zm::installment::InstallmentListCard> activeItems READ activeItems NOTIFY itemsChanged)
    Q_PROPERTY(QList<zm::installment::InstallmentListCard> finishedItems READ finishedItems NOTIFY itemsChanged)
    Q_PROPERTY(zm::installment::InstallmentTabSummary activeSummary READ activeSummary NOTIFY itemsChanged)
    Q_PROPERTY(zm::installment::InstallmentTabSummary finishedSummary READ finishedSummary NOTIFY itemsChanged)
    // The book scope.
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY scopeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit InstallmentListNotifier(QObject* parent = nullptr);
    ~InstallmentListNotifier() override;

    bool loading() const { return m_loading; }
    QString activeError() const { return m_activeError; }
    QString finishedError() const { return m_finishedError; }
    QList<InstallmentListCard> activeItems() const { return m_active; }
    QList<InstallmentListCard> finishedItems() const { return m_finished; }
    InstallmentTabSummary activeSummary() const { return m_activeSummary; }
    InstallmentTabSummary finishedSummary() const { return m_finishedSummary; }
    bool allBooks() const { return m_allBooks; }
    QString scopeLabel() const { return m_scopeLabel; }
    bool busy() const { return m_catchUp.busy(); }

    Q_INVOKABLE void toggleScope();
    // Posts every due period. Silent: tells only when something was posted
    // and drops a failure; otherwise `message` always says what happened.
    // Does nothing while a run of this screen is going.
    Q_INVOKABLE void runCatchUp(bool silent);

signals:
    void statusChanged();
    void itemsChanged();
    void scopeChanged();
    void busyChanged();
    void message(const QString& text);

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> catchUpAsync(bool silent);

    bool m_loading = true;
    QString m_activeError, m_finishedError;
    QList<InstallmentListCard> m_active, m_finished;
    InstallmentTabSummary m_activeSummary, m_finishedSummary;
    QHash<qint64, InstallmentKeptCard> m_keptCards; // by plan id, both tabs
    bool m_allBooks = false;
    QString m_scopeLabel;
    bool m_quietRunPending = false; // asked for before the container was attached
    fw::AsyncAction m_catchUp{[this] { emit busyChanged(); }};
};

} // namespace zm::installment
