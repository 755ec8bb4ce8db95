// The loan list screen's state: the scoped list view with its three totals
// (masked while any loan in progress hides its amounts, or the settings hide
// them), the loan cards of both tabs, the status tab and the book scope.
// Nothing is written here.
#pragma once

#include "features/debt/debt_providers.h"
#include "features/framework/screen_inputs.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

class DebtListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString receivableText READ receivableText NOTIFY changed)
    Q_PROPERTY(QString payableText READ payableText NOTIFY changed)
    Q_PROPERTY(QString netText READ netText NOTIFY changed)
    Q_PROPERTY(QVariantList activeItems READ activeItems NOTIFY changed)
    Q_PROPERTY(QVariantList settledItems READ settledItems NOTIFY changed)
    Q_PROPERTY(int statusTab READ statusTab NOTIFY changed)
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY changed)

public:
    explicit DebtListNotifier(QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString receivableText() const { return m_receivable; }
    QString payableText() const { return m_payable; }
    QString netText() const { return m_net; }
    QVariantList activeItems() const { return m_active; }
    QVariantList settledItems() const { return m_settled; }
    // 2 for the settled tab, else 0.
    int statusTab() const { return m_statusTab == 2 ? 2 : 0; }
    bool allBooks() const { return m_allBooks; }
    QString scopeLabel() const { return m_scopeLabel; }

    Q_INVOKABLE void setStatusTab(int status);
    Q_INVOKABLE void toggleScope();

    // One card's texts: id, name, borrowed, balance, detail (the " · "
    // joined parts), progress, hidden.
    static QVariantMap itemMap(const DebtListItem& item, bool hidden);

signals:
    void changed();

private:
    void followInputs() override;
    void inputsChanged() override;

    bool m_loading = true;
    QString m_error;
    QString m_receivable, m_payable, m_net;
    QVariantList m_active, m_settled;
    qint64 m_statusTab = 0;
    bool m_allBooks = false;
    QString m_scopeLabel;
};

} // namespace zm::debt
