// The loan list screen's state: the scoped list view with its three totals
// (masked while any loan in progress hides its amounts, or the settings hide
// them), the loan cards of both tabs, the status tab and the book scope.
// Nothing is written here.
#pragma once

#include "features/debt/debt_providers.h"
#include "features/framework/screen_inputs.h"

#include <QList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

// One loan card of the list.
class DebtListCard {
    Q_GADGET
    QML_VALUE_TYPE(debtListCard)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool borrowed MEMBER borrowed CONSTANT)
    Q_PROPERTY(QString balance MEMBER balance CONSTANT)
    // The " · " joined parts: direction, total, currency, "不计入资产", due date.
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString progress MEMBER progress CONSTANT)
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)

public:
    int id = 0;
    QString name;
    bool borrowed = false;
    QString balance, detail, progress;
    bool hidden = false;

    friend bool operator==(const DebtListCard&, const DebtListCard&) = default;
};

struct DebtListCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::debt::DebtListCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::debt::DebtListCard)
};

class DebtListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    // The three totals.
    Q_PROPERTY(QString receivableText READ receivableText NOTIFY totalsChanged)
    Q_PROPERTY(QString payableText READ payableText NOTIFY totalsChanged)
    Q_PROPERTY(QString netText READ netText NOTIFY totalsChanged)
    // The cards of both tabs.
    Q_PROPERTY(QList<zm::debt::DebtListCard> activeItems READ activeItems NOTIFY itemsChanged)
    Q_PROPERTY(QList<zm::debt::DebtListCard> settledItems READ settledItems NOTIFY itemsChanged)
    // The tab and the book scope.
    Q_PROPERTY(int statusTab READ statusTab NOTIFY scopeChanged)
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY scopeChanged)

public:
    explicit DebtListNotifier(QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString receivableText() const { return m_receivable; }
    QString payableText() const { return m_payable; }
    QString netText() const { return m_net; }
    QList<DebtListCard> activeItems() const { return m_active; }
    QList<DebtListCard> settledItems() const { return m_settled; }
    // The AccountStatus code of the tab: settled, else active.
    int statusTab() const;
    bool allBooks() const { return m_allBooks; }
    QString scopeLabel() const { return m_scopeLabel; }

    Q_INVOKABLE void setStatusTab(int status);
    Q_INVOKABLE void toggleScope();

    // One card's texts.
    static DebtListCard cardOf(const DebtListItem& item, bool hidden);

signals:
    void statusChanged();
    void totalsChanged();
    void itemsChanged();
    void scopeChanged();

private:
    void followInputs() override;
    void inputsChanged() override;

    bool m_loading = true;
    QString m_error;
    QString m_receivable, m_payable, m_net;
    QList<DebtListCard> m_active, m_settled;
    qint64 m_statusTab = 0;
    bool m_allBooks = false;
    QString m_scopeLabel;
};

} // namespace zm::debt
