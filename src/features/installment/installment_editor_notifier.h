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
#include "ui/kit/option_value.h"

#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <set>

namespace zm::installment {

// A plain tag the plan may carry: a select option with whether the tag is
// hidden (offered only while the plan already carries it).
struct InstallmentTagOption {
    Q_GADGET
    QML_VALUE_TYPE(installmentTagOption)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString tileKey MEMBER tileKey CONSTANT)
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)

public:
    QString value;
    QString label;
    QString tileKey;
    bool hidden = false;

    friend bool operator==(const InstallmentTagOption&, const InstallmentTagOption&) = default;
};

struct InstallmentTagOptionList {
    Q_GADGET
    QML_FOREIGN(QList<zm::installment::InstallmentTagOption>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::installment::InstallmentTagOption)
};

// The preview of a schedule: rows "第 1 期", "第 2 期" or "第 2..{n-1} 期",
// "第 {n} 期" (at most three), each with its amount, and the total line; not
// shown for an empty schedule.
InstallmentPreview installmentPreviewOf(const QList<InstallmentPeriodItem>& schedule, const QString& symbol);

class InstallmentEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Progress (progressChanged): the plan, loading, busy and the error.
    Q_PROPERTY(int planId READ planId WRITE setPlanId NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool planLoaded READ planLoaded NOTIFY progressChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY progressChanged)
    // The longest name the plan may have (the name field's input filter).
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)
    // What the fields offer (listsChanged); the categories come from
    // categoryOptions, re-read when these change.
    Q_PROPERTY(QList<zm::ui::OptionValue> books READ books NOTIFY listsChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accounts READ accounts NOTIFY listsChanged)
    Q_PROPERTY(QList<zm::installment::InstallmentTagOption> tags READ tags NOTIFY listsChanged)
    Q_PROPERTY(int currentBookId READ currentBookId NOTIFY listsChanged)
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
    QList<ui::OptionValue> books() const { return m_books; }
    QList<ui::AccountPickerEntry> accounts() const { return m_accounts; }
    QList<InstallmentTagOption> tags() const { return m_tags; }
    int currentBookId() const { return int(m_currentBook); }
    InstallmentFormValue initial() const { return m_initial; }

    // The "不选分类（账单分期）" option and the book's visible expense
    // categories (children after their parent), plus `keepId` when hidden.
    Q_INVOKABLE QList<zm::ui::OptionValue> categoryOptions(int bookId, int keepId);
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
    // Each group's signal comes only when a value of the group changed.
    void progressChanged();
    void listsChanged();
    void initialChanged();
    void saved(int id);

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> saveAsync(InstallmentFormValue form);
    // Emits the signal of each group whose values differ from those shown.
    void announce();
    struct Shown {
        QStringList progress;
        QList<ui::OptionValue> books;
        QList<ui::AccountPickerEntry> accounts;
        QList<InstallmentTagOption> tags;
        qint64 currentBook = 0;
        // The categories read for the books categoryOptions was asked about.
        QStringList categories;
    };
    std::set<int> m_askedBooks;

    qint64 m_planId = -1;
    bool m_loading = true;
    QString m_error, m_loadError;
    std::optional<db::Installment> m_plan;
    QList<ui::OptionValue> m_books;
    QList<InstallmentTagOption> m_tags;
    QList<ui::AccountPickerEntry> m_accounts;
    std::vector<db::Asset> m_assetRows;
    qint64 m_currentBook = ledger::kDefaultBookId;
    InstallmentFormValue m_initial;
    fw::CommandIds m_commandIds;
    std::optional<Shown> m_shown;
    fw::AsyncAction m_action{[this] { announce(); }};
};

} // namespace zm::installment
