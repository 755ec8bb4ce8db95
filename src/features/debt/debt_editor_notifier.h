// The loan editor's state: the books, currencies and funding accounts it
// offers (live), the form of an existing loan read once, and the save of a
// new loan (createDebt) or of an existing one's descriptive data
// (updateDebt). A funding amount is booked only while its field is shown:
// a funding account is chosen and its currency differs from the loan's.
#pragma once

#include "domain/debt/debt_text_limits.h"
#include "features/debt/debt_dialog_forms.h"
#include "features/debt/debt_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace zm::debt {

class DebtEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The longest counterpart name (the name field's input filter).
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    Q_PROPERTY(int debtId READ debtId WRITE setDebtId NOTIFY debtIdChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY debtIdChanged)
    // Loading, saving and the error shown.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    // The choices: books, the currencies other than CNY, the funding accounts.
    Q_PROPERTY(QList<zm::ui::OptionValue> books READ books NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> currencies READ currencies NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> fundingAccounts READ fundingAccounts NOTIFY optionsChanged)
    Q_PROPERTY(qint64 currentBookId READ currentBookId NOTIFY optionsChanged)
    // The stored loan as form values (editing), once read.
    Q_PROPERTY(zm::debt::DebtEditorFormValue initial READ initial NOTIFY initialChanged)

public:
    int nameLimit() const { return kDebtNameLimit; }
    explicit DebtEditorNotifier(QObject* parent = nullptr);
    ~DebtEditorNotifier() override;

    int debtId() const { return int(m_debtId); }
    void setDebtId(int id);
    bool editing() const { return m_debtId >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }
    QList<ui::OptionValue> books() const { return m_books; }
    QList<ui::OptionValue> currencies() const { return m_currencies; }
    QList<ui::OptionValue> fundingAccounts() const { return m_funding; }
    qint64 currentBookId() const { return m_currentBook; }
    DebtEditorFormValue initial() const { return m_initial; }

    // The normalised currency of a funding account ("CNY" for -1 or blank).
    Q_INVOKABLE QString fundingCurrencyOf(int fundingId) const;
    // A blank form for the page to fill in.
    Q_INVOKABLE zm::debt::DebtEditorFormValue newForm() const { return {}; }
    // Saves the form; `saved()` on success, else `error` is set.
    Q_INVOKABLE void save(const zm::debt::DebtEditorFormValue& form);
    QCoro::Task<bool> saveAsync(DebtEditorFormValue form);

signals:
    void debtIdChanged();
    void statusChanged();
    void optionsChanged();
    void initialChanged();
    void saved();

private:
    void followInputs() override;
    void inputsChanged() override;

    qint64 m_debtId = -1;
    bool m_loading = true;
    QString m_loadError;
    QList<ui::OptionValue> m_books, m_currencies, m_funding;
    std::vector<db::Asset> m_fundingRows;
    qint64 m_currentBook = ledger::kDefaultBookId;
    DebtEditorFormValue m_initial;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit statusChanged(); }};
};

} // namespace zm::debt
