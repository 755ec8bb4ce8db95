// The instalment editor's state: the books, usable accounts, expense
// categories of the chosen book and plain tags it offers, the plan being
// edited (its editable values and the read-only summary of the rest), the
// live schedule preview of a new plan, and the save (create or update).
#pragma once

#include "domain/installment/installment_text_limits.h"

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/installment/installment_editor_values.h"
#include "features/installment/installment_providers.h"
#include "ui/kit/account_picker_entry.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::installment {

// The preview of a schedule: rows "第 1 期", "第 2 期" or "第 2..{n-1} 期",
// "第 {n} 期" (at most three), each with its amount, and the total line; not
// shown for an empty schedule.
InstallmentPreview installmentPreviewOf(const QList<InstallmentPeriodItem>& schedule, const QString& symbol);

class InstallmentEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int planId READ planId WRITE setPlanId NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool planLoaded READ planLoaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The longest name the plan may have (the name field's input filter).
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList books READ books NOTIFY changed)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accounts READ accounts NOTIFY changed)
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)
    Q_PROPERTY(int currentBookId READ currentBookId NOTIFY changed)
    // The stored plan's values (edit), once loaded.
    Q_PROPERTY(zm::installment::InstallmentFormValue initial READ initial NOTIFY initialChanged)

public:
    explicit InstallmentEditorNotifier(QObject* parent = nullptr);
    ~InstallmentEditorNotifier() override;

    int planId() const { return int(m_planId); }
    void setPlanId(int id);
    bool editing() const { return m_planId > 0; }
    bool loading() const { return m_loading; }
    bool planLoaded() const { return m_plan.has_value(); }
    bool busy() const { return m_action.busy(); }
    int nameLimit() const { return kInstallmentNameLimit; }
    QString error() const { return m_error.isEmpty() ? m_loadError : m_error; }
    QVariantList books() const { return m_books; }
    QList<ui::AccountPickerEntry> accounts() const { return m_accounts; }
    QVariantList tags() const { return m_tags; }
    int currentBookId() const { return int(m_currentBook); }
    InstallmentFormValue initial() const { return m_initial; }

    // The "不选分类（账单分期）" option and the book's visible expense
    // categories (children after their parent), plus `keepId` when hidden.
    Q_INVOKABLE QVariantList categoryOptions(int bookId, int keepId);
    // The currency facts of an account (-1 or missing: CNY).
    Q_INVOKABLE zm::installment::InstallmentAccountInfo accountInfo(int accountId) const;
    // The preview of the entered values; not shown when they do not make a
    // schedule (no date, principal not above 0, fee below 0, periods outside
    // 1..360, unreadable amounts).
    Q_INVOKABLE zm::installment::InstallmentPreview preview(const QString& principal, const QString& periods,
                                                            const QString& fee, int feeWay, int rounding, int remainder,
                                                            double startMs, int accountId) const;
    // The read-only lines of an edited plan (empty before it is loaded).
    Q_INVOKABLE zm::installment::InstallmentPlanSummary readonlySummary() const;
    // A blank form for the page to fill in.
    Q_INVOKABLE zm::installment::InstallmentFormValue newForm() const { return {}; }
    // Saves the form: create (every field) or update. `saved(id)` on
    // success; the error card's text on failure.
    Q_INVOKABLE void save(const zm::installment::InstallmentFormValue& form);

signals:
    void changed();
    void initialChanged();
    void saved(int id);

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> saveAsync(InstallmentFormValue form);

    qint64 m_planId = -1;
    bool m_loading = true;
    QString m_error, m_loadError;
    std::optional<db::Installment> m_plan;
    QVariantList m_books, m_tags;
    QList<ui::AccountPickerEntry> m_accounts;
    std::vector<db::Asset> m_assetRows;
    qint64 m_currentBook = ledger::kDefaultBookId;
    InstallmentFormValue m_initial;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::installment
