// The fixed-deposit editor's state: a new deposit, an active one to edit or
// the remark of a settled one. The form keeps its maturity and expected
// income derived from the deposit date, term, principal and rate (both can
// be overridden by hand), offers the eligible host accounts, the source
// accounts and the currencies, and saves a FixedDepositDraft under an id of
// its own CommandIds (the same form twice gives the same id).
#pragma once

#include "features/deposit/deposit_form.h"
#include "features/deposit/deposit_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zm::deposit {

class FixedDepositEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Each group announces itself only when one of its values changed:
    // progress (parameters, loading, saving, title, error), the form's
    // fields and the options.
    // Parameters, set before the object completes: the deposit to edit
    // (both ≥ 0) and the host preselected for a new one (-1: none).
    Q_PROPERTY(int editHostId READ editHostId WRITE setEditHostId NOTIFY progressChanged)
    Q_PROPERTY(int editIndex READ editIndex WRITE setEditIndex NOTIFY progressChanged)
    Q_PROPERTY(int preselectedHostId READ preselectedHostId WRITE setPreselectedHostId NOTIFY progressChanged)

    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(bool settled READ settled NOTIFY progressChanged)
    Q_PROPERTY(bool formEnabled READ formEnabled NOTIFY progressChanged)
    Q_PROPERTY(QString title READ title NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)

    Q_PROPERTY(int hostId READ hostId WRITE setHostId NOTIFY formChanged)
    Q_PROPERTY(int sourceId READ sourceId WRITE setSourceId NOTIFY formChanged)
    Q_PROPERTY(bool addToBalance READ addToBalance WRITE setAddToBalance NOTIFY formChanged)
    Q_PROPERTY(bool recordAdjust READ recordAdjust WRITE setRecordAdjust NOTIFY formChanged)
    Q_PROPERTY(int periodUnit READ periodUnit WRITE setPeriodUnit NOTIFY formChanged)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY formChanged)
    Q_PROPERTY(QString principalText READ principalText WRITE setPrincipalText NOTIFY formChanged)
    Q_PROPERTY(QString rateText READ rateText WRITE setRateText NOTIFY formChanged)
    Q_PROPERTY(QString countText READ countText WRITE setCountText NOTIFY formChanged)
    Q_PROPERTY(QString incomeText READ incomeText WRITE setIncomeText NOTIFY formChanged)
    Q_PROPERTY(QString remarkText READ remarkText WRITE setRemarkText NOTIFY formChanged)
    // Epoch ms, or -1 when none.
    Q_PROPERTY(double depositDate READ depositDate NOTIFY formChanged)
    Q_PROPERTY(double dueDate READ dueDate NOTIFY formChanged)
    Q_PROPERTY(QString depositDateText READ depositDateText NOTIFY formChanged)
    Q_PROPERTY(QString dueDateText READ dueDateText NOTIFY formChanged)

    // The options of the fields (optionsChanged).
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> hostOptions READ hostOptions NOTIFY optionsChanged)
    Q_PROPERTY(QString hostPlaceholder READ hostPlaceholder NOTIFY optionsChanged)
    Q_PROPERTY(bool hostSelectable READ hostSelectable NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> sourceOptions READ sourceOptions NOTIFY optionsChanged)
    // The source the field shows (-1: none); the switches show only for -1.
    Q_PROPERTY(int shownSourceId READ shownSourceId NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> currencyOptions READ currencyOptions NOTIFY optionsChanged)

public:
    explicit FixedDepositEditorNotifier(QObject* parent = nullptr);
    ~FixedDepositEditorNotifier() override;

    int editHostId() const { return int(m_editHost); }
    void setEditHostId(int id) { m_editHost = id; }
    int editIndex() const { return int(m_editIndex); }
    void setEditIndex(int index) { m_editIndex = index; }
    int preselectedHostId() const { return int(m_preselected); }
    void setPreselectedHostId(int id) { m_preselected = id; }

    bool editing() const { return m_editHost >= 0 && m_editIndex >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    bool settled() const { return m_settled; }
    bool formEnabled() const { return !saving() && !m_settled; }
    QString title() const;
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }

    int hostId() const { return int(m_hostId); }
    void setHostId(int id);
    int sourceId() const { return int(m_sourceId); }
    void setSourceId(int id);
    bool addToBalance() const { return m_addToBalance; }
    void setAddToBalance(bool on);
    bool recordAdjust() const { return m_recordAdjust; }
    void setRecordAdjust(bool on);
    int periodUnit() const { return int(m_unit); }
    void setPeriodUnit(int unit);
    QString currency() const { return m_currency; }
    void setCurrency(const QString& code);
    QString principalText() const { return m_principal; }
    void setPrincipalText(const QString& text);
    QString rateText() const { return m_rate; }
    void setRateText(const QString& text);
    QString countText() const { return m_count; }
    void setCountText(const QString& text);
    QString incomeText() const { return m_income; }
    void setIncomeText(const QString& text);
    QString remarkText() const { return m_remark; }
    void setRemarkText(const QString& text);
    double depositDate() const { return m_depositDate ? double(*m_depositDate) : -1; }
    double dueDate() const { return m_dueDate ? double(*m_dueDate) : -1; }
    QString depositDateText() const;
    QString dueDateText() const;

    QList<ui::AccountPickerEntry> hostOptions() const { return m_hostOptions; }
    QString hostPlaceholder() const;
    bool hostSelectable() const { return !editing() && formEnabled() && !m_eligible.empty(); }
    QList<ui::OptionValue> sourceOptions() const;
    int shownSourceId() const;
    QList<ui::OptionValue> currencyOptions() const;

    // The day picked for the deposit date (month 1..12): the time of day of
    // the current deposit date, else of the moment the form was loaded.
    Q_INVOKABLE void pickDepositDay(int year, int month, int day);
    // The day picked for the maturity, at the deposit's time of day; the
    // expected income stays.
    Q_INVOKABLE void pickDueDay(int year, int month, int day);
    // The picker's initial day: the due date, else the deposit date, else today.
    Q_INVOKABLE double dueDatePickerInitial() const;
    Q_INVOKABLE double depositDatePickerInitial() const;
    // Saves; `saved()` on success, else `error` is set and the form stays.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();

    // The id of the last write sent (tests).
    QString lastCommandId() const { return m_lastCommandId; }

    // The input filters: the rate takes digits, one point and at most eight
    // decimals; amounts two decimals; the term count digits only.
    static bool acceptsRateText(const QString& text);
    static bool acceptsAmountText(const QString& text);
    static bool acceptsCountText(const QString& text);

signals:
    void progressChanged();
    void formChanged();
    void optionsChanged();
    void saved();

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> load();
    void fillFrom(const FixedDepositItem& item);
    void recalculateDerived();
    void coreFieldChanged();
    DepositForm form() const;
    // The draft of the form; a refusal of draftOf is thrown as its Failure.
    FixedDepositDraft buildDraft() const;
    qint64 effectiveHost() const;
    const std::vector<db::Asset>& eligible() const;
    // The groups as QML last saw them; announce() emits the signal of each
    // group whose values differ.
    struct Shown {
        QStringList progress, form, option;
        QList<ui::AccountPickerEntry> hosts;
        QList<ui::OptionValue> sources, currencies;
    };
    Shown shownNow() const;
    void announce();

    qint64 m_editHost = -1, m_editIndex = -1, m_preselected = -1;
    bool m_loading = true, m_loadStarted = false, m_settled = false, m_populating = false;
    QString m_loadError;
    qint64 m_hostId = -1, m_sourceId = -1;
    bool m_addToBalance = false, m_recordAdjust = true;
    qint64 m_unit = depositPeriodUnitCode(DepositPeriodUnit::years);
    QString m_currency, m_principal, m_rate = QStringLiteral("2.4"), m_count = QStringLiteral("1"),
                                     m_income = QStringLiteral("0.00"), m_remark;
    std::optional<qint64> m_depositDate, m_dueDate;
    qint64 m_today = 0;
    std::vector<db::Asset> m_loadedEligible, m_eligible;
    std::vector<db::Currency> m_loadedCurrencies, m_currencies;
    std::optional<db::Asset> m_storedSource;
    QList<ui::AccountPickerEntry> m_hostOptions;
    QString m_lastCommandId;
    fw::CommandIds m_commandIds;
    std::optional<Shown> m_shown;
    fw::AsyncAction m_action{[this] { announce(); }};
};

} // namespace zm::deposit
