// The confirm-draft panel ("核对并确认入账", QML `ConfirmDraftNotifier`): one
// pending draft as a ConfirmDraftForm, the category choices, funding
// accounts and selections recomputed over the live lists at every change and
// again on confirm, the labels by currency, and the confirmation through
// AutoBillService::confirmDraft under a command id from the panel's own
// CommandIds (an unchanged payload replays). After a learned rule it starts
// syncNativeConfig without waiting. `finished(true)` closes the panel.
#pragma once

#include "domain/auto_bill/auto_map_rules.h"
#include "features/capture/confirm_draft_form.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zm::capture {

class ConfirmDraftNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The draft the panel shows; set before it completes.
    Q_PROPERTY(qint64 draftId READ draftId WRITE setDraftId NOTIFY formChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY formChanged)
    Q_PROPERTY(QString amountText READ amountText NOTIFY formChanged)
    Q_PROPERTY(QString discountText READ discountText NOTIFY formChanged)
    Q_PROPERTY(QString remarkText READ remarkText NOTIFY formChanged)
    Q_PROPERTY(QString ruleKeywordText READ ruleKeywordText NOTIFY formChanged)
    Q_PROPERTY(int recordType READ recordType NOTIFY formChanged)
    // Whether the form books a transfer (its two account fields).
    Q_PROPERTY(bool transfer READ transfer NOTIFY formChanged)
    Q_PROPERTY(bool learnRule READ learnRule NOTIFY formChanged)
    Q_PROPERTY(bool showDiscount READ showDiscount NOTIFY formChanged)
    Q_PROPERTY(QString amountLabel READ amountLabelText NOTIFY formChanged)
    Q_PROPERTY(QString discountLabel READ discountLabelText NOTIFY formChanged)
    Q_PROPERTY(QString learnTitle READ learnTitle NOTIFY formChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions READ categoryOptions NOTIFY formChanged)
    Q_PROPERTY(qint64 shownCategoryId READ shownCategoryId NOTIFY formChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accountEntries READ accountEntries NOTIFY formChanged)
    Q_PROPERTY(qint64 shownAssetId READ shownAssetId NOTIFY formChanged)
    Q_PROPERTY(qint64 shownToAssetId READ shownToAssetId NOTIFY formChanged)
    Q_PROPERTY(qint64 defaultAccountId READ defaultAccountId NOTIFY formChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ConfirmDraftNotifier(QObject* parent = nullptr);
    ~ConfirmDraftNotifier() override;

    qint64 draftId() const { return m_draftId; }
    void setDraftId(qint64 id);
    bool loaded() const { return m_draft.has_value(); }
    QString amountText() const { return m_form.amountText; }
    QString discountText() const { return m_form.discountText; }
    QString remarkText() const { return m_form.remarkText; }
    QString ruleKeywordText() const { return m_form.ruleKeywordText; }
    int recordType() const { return m_form.recordType; }
    bool transfer() const { return ledger::recordTypeOf(m_form.recordType) == ledger::RecordType::transfer; }
    bool learnRule() const { return m_form.learnRule; }
    bool showDiscount() const;
    QString amountLabelText() const;
    QString discountLabelText() const;
    QString learnTitle() const { return learnRuleTitle(m_form.ruleKeywordText); }
    QList<ui::OptionValue> categoryOptions() const;
    qint64 shownCategoryId() const;
    QList<ui::AccountPickerEntry> accountEntries() const;
    qint64 shownAssetId() const;
    qint64 shownToAssetId() const;
    qint64 defaultAccountId() const;
    QString errorMessage() const { return m_error; }
    bool busy() const { return m_action.busy(); }

    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setDiscountText(const QString& text);
    Q_INVOKABLE void setRemarkText(const QString& text);
    Q_INVOKABLE void setRuleKeywordText(const QString& text);
    Q_INVOKABLE void chooseType(int type);
    Q_INVOKABLE void chooseCategory(qint64 id);
    // -1: no account.
    Q_INVOKABLE void chooseAccount(qint64 id);
    Q_INVOKABLE void chooseToAccount(qint64 id);
    Q_INVOKABLE void setLearn(bool on);
    Q_INVOKABLE void confirm();

    // The lists as they are now (tests).
    ConfirmDraftLists lists() const;
    const ConfirmDraftForm& form() const { return m_form; }

signals:
    void formChanged();
    void busyChanged();
    // The record was booked: the panel closes with true.
    void finished(bool booked);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void followBookCategories();
    QCoro::Task<> confirmAsync();

    qint64 m_draftId = 0;
    std::optional<auto_bill::AutoBillDraft> m_draft;
    ConfirmDraftForm m_form;
    QString m_error;
    // While a confirmation runs, and once it booked, the form is not shown
    // again on every change the write causes; a change during a refused
    // confirmation is shown when it ends.
    bool m_booked = false;
    bool m_formStale = false;
    std::optional<qint64> m_followedBook;
    fw::CommandIds m_commandIds;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::capture
