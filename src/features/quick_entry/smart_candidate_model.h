// The smart quick entry's candidate list as the panel shows it: one row per
// recognised bill with what its card derives (the eligible and shown
// category, the shown account, the currency and symbol the booking will
// use, the element keys), the card's changes as copies of the candidate,
// the edit panel's result, the fill action of prefill mode and the batch
// booking. The model holds the list; the panel (SmartQuickNotifier) puts a
// parse's list in, gives it the book's categories and the candidate
// accounts, and shows the banners a booking answers.
//
// A card books what it shows: the category and account a row shows are the
// ones a change sends back, and the currency on the card is the one the
// booking takes (the candidate's, else the one its remark names, else its
// account's or the batch default's, else "CNY").
#pragma once

#include "data/catalog/catalog_queries.h"
#include "domain/catalog/category_tree_rules.h"
#include "domain/entry/smart_quick_prefill.h"
#include "features/quick_entry/smart_candidate_batch.h"
#include "features/quick_entry/smart_quick_rules.h"
#include "features/framework/async_action.h"
#include "features/quick_entry/edited_candidate.h"
#include "features/quick_entry/quick_entry_public.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zm::quick_entry {

// What one card shows of its candidate.
struct CandidateCardView {
    // The categories the card offers: the visible ones of the candidate's
    // direction (income, else expense), in the book's order.
    QList<qint64> eligibleCategoryIds;
    // The candidate's category when eligible, else the first eligible one.
    std::optional<qint64> shownCategoryId;
    // The candidate's account when it is a candidate account, else none.
    std::optional<qint64> shownAssetId;
    QString currency; // the code the booking takes
    QString symbol; // candidateCurrencySymbol(currency)
    QString amountText; // symbol + the amount's decimal
    QString typeText; // "收入" for an income, else "支出"
    QString cardKey; // prefix + "_candidate_" + index
    QString checkKey; // prefix + "_candidate_check_" + index
    QString editKey; // prefix + "_candidate_edit_" + index
    QString fillKey; // prefix + "_candidate_fill_" + index
};

// The changes a card sends, each a copy of `candidate`:
// the tick (an unset value counts as false).
recognition::OcrBillCandidate candidateTicked(const recognition::OcrBillCandidate& candidate, bool selected);
// The type chip: an income becomes an expense, anything else an income,
// with the first visible category of the new type, or none.
recognition::OcrBillCandidate candidateTypeSwitched(const recognition::OcrBillCandidate& candidate,
                                                    const QList<catalog::CategoryRef>& categories);
// A category chosen.
recognition::OcrBillCandidate candidateCategoryChosen(const recognition::OcrBillCandidate& candidate,
                                                      qint64 categoryId);
// An account chosen (none: "跟随默认"): the shown category is stored with it.
recognition::OcrBillCandidate candidateAccountChosen(const recognition::OcrBillCandidate& candidate,
                                                     std::optional<qint64> assetId,
                                                     const QList<catalog::CategoryRef>& categories);
// The edit panel's result applied to `current`: its amount and remark
// only; selection, type, category, account and the rest stay.
recognition::OcrBillCandidate candidateEdited(const recognition::OcrBillCandidate& current,
                                              const recognition::OcrBillCandidate& edited);

// The bill the fill action hands to the record editor: the candidate's
// type, amount, discount, remark and time, its currency (else the one its
// remark names, else none: the account's), the category it shows
// (its own when visible and of its type, else the first such, else none),
// its account or else the stored batch default (unchecked, as stored), no
// receiving account.
entry::SmartQuickPrefillResult candidateFillResult(const recognition::OcrBillCandidate& candidate,
                                                   const QList<catalog::CategoryRef>& categories,
                                                   std::optional<qint64> storedBatchDefault);

// The book's category rows as the candidate rules read them.
QList<catalog::CategoryRef> candidateCategoryRefsOf(const std::vector<db::RecordCategory>& categories);

// How a batch booking ended, for the panel's banners.
struct SmartBatchOutcome {
    bool callCompleted = false; // the host's onCompleted is to be called
    bool clearInput = false; // the list was emptied: the input is cleared
    std::optional<QString> error; // the refusal or failure; the list stays
    std::optional<QString> info; // the notice, without onCompleted
};

class SmartCandidateListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SmartQuickNotifier")
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(int tickedCount READ tickedCount NOTIFY listChanged)
    // "多笔账单核对（已选 n / m 笔）".
    Q_PROPERTY(QString headerText READ headerText NOTIFY listChanged)
    // "批量入账 (n)", "入账中…" while booking.
    Q_PROPERTY(QString batchButtonText READ batchButtonText NOTIFY listChanged)
    // Off while booking or while nothing is ticked.
    Q_PROPERTY(bool batchEnabled READ batchEnabled NOTIFY listChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY listChanged)
    // The number of list replacements: an edit panel opened on one list
    // applies its result only to that list.
    Q_PROPERTY(int generation READ generation NOTIFY listChanged)
    // The default-account field's value: the stored default while it is a
    // candidate account, else -1.
    Q_PROPERTY(qint64 batchDefaultAssetId READ shownBatchDefault NOTIFY optionsChanged)
    // The picker's marked default (the entry toolbar's account, -1 none).
    Q_PROPERTY(qint64 markedDefaultAssetId READ markedDefaultAssetId NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accountEntries READ accountEntries NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> expenseCategoryOptions READ expenseCategoryOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> incomeCategoryOptions READ incomeCategoryOptions NOTIFY optionsChanged)
    // Whether the cards show "填入" (the panel's prefill mode).
    Q_PROPERTY(bool prefillMode READ prefillMode NOTIFY optionsChanged)

public:
    enum Role {
        CandidateIndexRole = Qt::UserRole + 1,
        SelectedRole,
        IsIncomeRole,
        TypeTextRole,
        RemarkRole,
        AmountTextRole,
        CurrencyRole,
        ShownCategoryIdRole, // -1 for none
        ShownAssetIdRole, // -1 for none
        CardKeyRole,
        CheckKeyRole,
        EditKeyRole,
        FillKeyRole,
        // The OcrCandidateValue the edit panel opens on: the candidate with
        // the card's currency, so the panel's amount label names it.
        CandidateRole
    };

    explicit SmartCandidateListModel(QObject* parent = nullptr);
    ~SmartCandidateListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_state.list.items.size()); }
    int tickedCount() const { return m_state.list.tickedCount(); }
    QString headerText() const;
    QString batchButtonText() const;
    bool batchEnabled() const { return !m_state.submitting && tickedCount() > 0; }
    bool submitting() const { return m_state.submitting; }
    int generation() const { return int(m_state.list.generation); }
    qint64 shownBatchDefault() const { return usableDefault().value_or(-1); }
    qint64 markedDefaultAssetId() const { return m_markedDefault; }
    const QList<ui::AccountPickerEntry>& accountEntries() const { return m_accountEntries; }
    const QList<ui::OptionValue>& expenseCategoryOptions() const { return m_expenseOptions; }
    const QList<ui::OptionValue>& incomeCategoryOptions() const { return m_incomeOptions; }
    bool prefillMode() const { return m_prefillMode; }

    // The list as it is now, with its generation.
    const SmartCandidateList& candidates() const { return m_state.list; }
    // The default account as stored (the fill action hands it on as it is).
    std::optional<qint64> storedBatchDefault() const { return m_batchDefault; }
    // The default account a booking uses: the stored one while it is a
    // candidate account, else none.
    std::optional<qint64> usableDefault() const;

    // A new list (a parse, an image recognition): the generation moves on;
    // an empty list ends the section.
    void replaceCandidates(QList<recognition::OcrBillCandidate> candidates);
    // Every candidate of `index` replaced by `candidate`, in one change.
    void updateMultiCandidate(int index, const recognition::OcrBillCandidate& candidate);
    // The book's categories (hidden ones included; empty while loading)
    // and the candidate accounts: every card's derived values follow. The
    // rows already held change nothing (the panel passes them on every
    // rebuild).
    void setCategories(const std::vector<db::RecordCategory>& categories);
    void setAccounts(const std::vector<db::Asset>& candidateAccounts);
    void setPrefillMode(bool on);
    void setMarkedDefaultAssetId(qint64 assetId);

    // The card's actions, by row. Out-of-range rows do nothing.
    Q_INVOKABLE void setSelected(int row, bool selected);
    Q_INVOKABLE void switchType(int row);
    Q_INVOKABLE void chooseCategory(int row, qint64 categoryId);
    // -1: the none choice "跟随默认".
    Q_INVOKABLE void chooseAccount(int row, qint64 assetId);
    // The default-account field: -1 clears it.
    Q_INVOKABLE void setBatchDefaultAssetId(qint64 assetId);
    // The edit panel's result for a panel opened while the list had
    // `openedGeneration`: the candidate of the edited one's index takes its
    // amount and remark. Answers false (nothing changes) when the list was
    // replaced meanwhile or holds no such candidate.
    Q_INVOKABLE bool editMultiCandidate(const zm::quick_entry::OcrCandidateValue& edited, int openedGeneration);
    // "填入": in prefill mode emits `fillRequested` with the row's bill
    // (candidateFillResult); otherwise, or outside the list, nothing.
    Q_INVOKABLE void fill(int row);

    // Books the ticked candidates (confirmSmartBatch) with the usable
    // default account, under a new command id per press; the rows follow
    // what the booking left. Answers the banners to show; nothing while a
    // booking runs (an empty outcome). Never throws: a Failure's message is
    // the outcome's error, anything else "操作未完成，请重试。", and the
    // list stays. When the model went meanwhile, or the context's `isShown`
    // turned false, it answers an empty outcome without touching anything.
    QCoro::Task<SmartBatchOutcome> confirmBatch(qint64 bookId, bool hasOnCompleted, SmartBatchContext context);

signals:
    void listChanged();
    void optionsChanged();
    void fillRequested(const zm::quick_entry::SmartQuickPrefillValue& result);

private:
    // A row as the views know it: the candidate and its card.
    struct ShownRow {
        recognition::OcrBillCandidate candidate;
        CandidateCardView view;
    };
    ShownRow shownRowOf(const recognition::OcrBillCandidate& candidate) const;
    // Every row's card computed again (categories, accounts or the default
    // changed).
    void refreshAllRows();
    // The rows brought to the list as it is now: rows that left are
    // removed, changed rows announced, anything else a reset.
    void followList();

    QList<ShownRow> m_rows;
    std::optional<std::vector<db::RecordCategory>> m_categoryRows; // as last set
    std::optional<std::vector<db::Asset>> m_accountRows;
    QList<CandidateAccount> m_accounts;
    QList<catalog::CategoryRef> m_categories;
    QList<catalog::CategoryRef> m_expenseEligible;
    QList<catalog::CategoryRef> m_incomeEligible;
    QList<ui::AccountPickerEntry> m_accountEntries;
    QList<ui::OptionValue> m_expenseOptions;
    QList<ui::OptionValue> m_incomeOptions;
    SmartBatchState m_state;
    std::optional<qint64> m_batchDefault;
    qint64 m_markedDefault = -1;
    bool m_prefillMode = false;
    fw::AsyncAction m_action; // last: its liveness ends before the members go
};

} // namespace zm::quick_entry
