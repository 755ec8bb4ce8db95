// The reimbursement screen's state: the view of reimburseViewProvider as
// cards of the pending and the settled tab, the dashboard figures, the
// all-books scope, the current tab, and batch mode with its selection (kept
// to the pending rows after every change of the view). The screen's own
// state (tab, batch mode, selection) lives with the view model; the scope is
// app-wide. Nothing is written here: the sheets write
// (reimburse_sheet_notifier.h).
#pragma once

#include "features/framework/screen_inputs.h"
#include "features/reimburse/reimburse_providers.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::reimburse {

// One bill card.
class ReimburseRowCard {
    Q_GADGET
    QML_VALUE_TYPE(reimburseRowCard)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // Date, category, account and (all books) book, joined by " · "; a
    // settled card adds its receipt count.
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString categoryLabel MEMBER categoryLabel CONSTANT)
    Q_PROPERTY(QString categoryIcon MEMBER categoryIcon CONSTANT)
    Q_PROPERTY(QString parentCategoryIcon MEMBER parentCategoryIcon CONSTANT)
    Q_PROPERTY(QString categoryColor MEMBER categoryColor CONSTANT)
    Q_PROPERTY(QString currencyCode MEMBER currencyCode CONSTANT)
    Q_PROPERTY(bool partial MEMBER partial CONSTANT)
    Q_PROPERTY(QString pendingText MEMBER pendingText CONSTANT) // "待报 ¥60.00"
    Q_PROPERTY(QString advanceText MEMBER advanceText CONSTANT) // "垫付 ¥100.00"
    Q_PROPERTY(QString reimbursedChip MEMBER reimbursedChip CONSTANT) // "已报 ¥40.00"
    Q_PROPERTY(QString reimbursedText MEMBER reimbursedText CONSTANT) // "¥100.00"
    Q_PROPERTY(QString overageChip MEMBER overageChip CONSTANT) // "+¥20.00 差额", empty without
public:
    QString id, title, detail, categoryLabel, categoryIcon, parentCategoryIcon, categoryColor, currencyCode;
    bool partial = false;
    QString pendingText, advanceText, reimbursedChip, reimbursedText, overageChip;
    friend bool operator==(const ReimburseRowCard&, const ReimburseRowCard&) = default;
};

struct ReimburseRowCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::reimburse::ReimburseRowCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::reimburse::ReimburseRowCard)
};

// The dashboard.
class ReimburseSummary {
    Q_GADGET
    QML_VALUE_TYPE(reimburseSummary)
    Q_PROPERTY(QString pendingTotal MEMBER pendingTotal CONSTANT)
    Q_PROPERTY(QString pendingCount MEMBER pendingCount CONSTANT)
    Q_PROPERTY(QString settledTotal MEMBER settledTotal CONSTANT)
    Q_PROPERTY(int pendingItems MEMBER pendingItems CONSTANT)
    Q_PROPERTY(int settledItems MEMBER settledItems CONSTANT)
public:
    QString pendingTotal, pendingCount, settledTotal;
    int pendingItems = 0;
    int settledItems = 0;
    friend bool operator==(const ReimburseSummary&, const ReimburseSummary&) = default;
};

// Batch mode's selection and its bar.
class ReimburseSelection {
    Q_GADGET
    QML_VALUE_TYPE(reimburseSelection)
    Q_PROPERTY(QStringList ids MEMBER ids CONSTANT)
    Q_PROPERTY(QString barText MEMBER barText CONSTANT)
    Q_PROPERTY(bool allSelected MEMBER allSelected CONSTANT)
    Q_PROPERTY(bool canMerge MEMBER canMerge CONSTANT)
public:
    QStringList ids;
    QString barText;
    bool allSelected = false;
    bool canMerge = false;
    friend bool operator==(const ReimburseSelection&, const ReimburseSelection&) = default;
};

class ReimburseNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool allBooks READ allBooks NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY scopeChanged)
    Q_PROPERTY(zm::reimburse::ReimburseSummary summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QList<zm::reimburse::ReimburseRowCard> pendingRows READ pendingRows NOTIFY rowsChanged)
    Q_PROPERTY(QList<zm::reimburse::ReimburseRowCard> settledRows READ settledRows NOTIFY rowsChanged)
    // Whether the settled tab is shown (else the pending one).
    Q_PROPERTY(bool settledTab READ settledTab NOTIFY tabChanged)
    Q_PROPERTY(bool batchMode READ batchMode NOTIFY selectionChanged)
    Q_PROPERTY(zm::reimburse::ReimburseSelection selection READ selection NOTIFY selectionChanged)

public:
    explicit ReimburseNotifier(QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool allBooks() const { return m_allBooks; }
    QString scopeLabel() const { return m_scopeLabel; }
    ReimburseSummary summary() const { return m_summary; }
    QList<ReimburseRowCard> pendingRows() const { return m_pending; }
    QList<ReimburseRowCard> settledRows() const { return m_settled; }
    bool settledTab() const { return m_tab == 1; }
    bool batchMode() const { return m_batchMode; }
    ReimburseSelection selection() const { return m_selection; }

    // Flips the all-books scope and empties the selection.
    Q_INVOKABLE void toggleScope();
    // Shows a tab (0 pending, 1 settled); the settled tab leaves batch mode.
    Q_INVOKABLE void setTab(int tab);
    // Flips batch mode and empties the selection.
    Q_INVOKABLE void toggleBatchMode();
    Q_INVOKABLE void toggleSelectOne(const QString& id);
    // Every pending bill selected: none; otherwise exactly all of them.
    Q_INVOKABLE void toggleSelectAll();
    // After a merged reimbursement: batch mode off, nothing selected.
    Q_INVOKABLE void leaveBatchMode();
    // Opens the database again (the error view's retry).
    Q_INVOKABLE void retry();
    // The refusal of merging the selected bills ("所选账单包含多种币种（CNY /
    // USD），请按单一币种分别合并报销"), empty when they share one currency.
    Q_INVOKABLE QString mergeRefusal() const;

    // The card of a row; `allBooks` adds the book name.
    static ReimburseRowCard cardOf(const ReimburseBillRowView& row, bool allBooks, bool settled);

signals:
    void statusChanged();
    void scopeChanged();
    void summaryChanged();
    void rowsChanged();
    void tabChanged();
    void selectionChanged();

private:
    void followInputs() override;
    void inputsChanged() override;
    // The selection kept to the pending rows, with its bar.
    void updateSelection(QStringList ids);
    // The cards of `rows`, reusing the card of a row shown before unchanged;
    // answers whether the list differs from `shown`.
    bool cardsOf(const std::vector<ReimburseBillRowView>& rows, bool allBooks, bool settled,
                 const QList<ReimburseRowCard>& shown, QList<ReimburseRowCard>& out);
    const std::vector<ReimburseBillRowView>& pendingViews() const { return m_rows->pendingRows; }

    // A card made for a row, kept while the row comes back unchanged.
    struct MadeCard {
        ReimburseBillRowView row;
        bool allBooks = false;
        bool settled = false;
        ReimburseRowCard card;
        quint64 pass = 0; // the last pass that showed it
    };

    bool m_loading = true;
    QString m_error;
    bool m_allBooks = false;
    QString m_scopeLabel;
    ReimburseSummary m_summary;
    QList<ReimburseRowCard> m_pending, m_settled;
    Shared<ReimburseRows> m_rows; // the rows the cards show
    bool m_rowsShown = false;
    QHash<QString, MadeCard> m_madeCards; // by record id, of the rows shown
    quint64 m_cardPass = 0;
    bool m_cardsAllBooks = false;
    QString m_baseSymbol = QStringLiteral("¥");
    int m_tab = 0;
    bool m_batchMode = false;
    ReimburseSelection m_selection;
};

} // namespace zm::reimburse
