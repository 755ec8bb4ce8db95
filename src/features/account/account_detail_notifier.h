// The account detail screen's state ("/assets/:id", the list's right-hand
// pane, a desktop modal): the account, its header card figures, the pending
// banner of a card, the control bar (record count, selected year,
// reconciliation switch), the body section by kind (card statements, fund
// months, or a loan's month groups) with its fold state, and the account
// menu's writes (balance adjustment, hide, settle, delete) through
// LedgerService, or DebtService for a loan. Writes report through
// `message` / `failed`, a delete through `deleted`; navigation stays with
// the QML page. The account list embeds the same page and passes
// `embeddedInPane`; `onDeleted` is its hook.
#pragma once

#include "domain/ledger/record_labels.h"
#include "features/account/account_detail_values.h"
#include "features/account/account_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/keyed_rows_model.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// "/record/new?type=2&to=<card>[&from=<repay>][&amount=…&toAmount=…]&remark=信用账户还款":
// the location of a card repayment; the amount only when above 0.
QString accountRepayRoute(qint64 cardId, std::optional<qint64> repayAssetId, const BigInt& amountMinor);

// The fold state of one statement section: which cards are open and
// whether empty (or future) months are shown, reset when the account or
// the year changes.
struct StatementFoldState {
    bool showAll = false;
    bool touched = false;
    QSet<int> expanded;
    std::optional<qint64> syncedAccount;
    std::optional<int> syncedYear;

    // Resets when (account, year) differs from the last one.
    void sync(qint64 accountId, int year);
    // Flips `month` starting from the effective set.
    void toggle(int month, const QSet<int>& effective);
};

// The months open by default in a fund section (see the header).
QSet<int> defaultFundExpansion(const StatementFoldState& state, int year,
                               const std::vector<FundMonthlyStatementItem>& statements, const QDateTime& now);
// The periods open by default in a credit section.
QSet<int> defaultCreditExpansion(const StatementFoldState& state, const ledger::CreditInfo& info, int year,
                                 const std::vector<installment::CreditStatementItem>& statements,
                                 const std::vector<installment::CreditStatementItem>& visible, qint64 nowMs);

// The body's entries as QML reads them (AccountSectionEntry under `row`).
class AccountSectionModel : public zm::fw::KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by AccountDetailNotifier")

public:
    using KeyedRowsModel::KeyedRowsModel;
};

class AccountDetailNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int accountId READ accountId WRITE setAccountId NOTIFY accountIdChanged)
    // The account: its load state, kind, title, collapsed pill and menu.
    Q_PROPERTY(bool loading READ loading NOTIFY accountChanged)
    Q_PROPERTY(bool missing READ missing NOTIFY accountChanged)
    Q_PROPERTY(QString error READ error NOTIFY accountChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY accountChanged)
    Q_PROPERTY(QString title READ title NOTIFY accountChanged)
    Q_PROPERTY(QString collapsedPill READ collapsedPill NOTIFY accountChanged)
    Q_PROPERTY(QList<zm::account::AccountMenuEntry> menuEntries READ menuEntries NOTIFY accountChanged)
    Q_PROPERTY(zm::account::AccountDetailHeader header READ header NOTIFY headerChanged)
    Q_PROPERTY(zm::account::AccountPendingBanner banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(zm::account::AccountDetailSection section READ section NOTIFY sectionChanged)
    // The section as one flat list (accountSectionEntriesOf), updated in place.
    Q_PROPERTY(zm::account::AccountSectionModel* entries READ entries CONSTANT)
    // The control bar.
    Q_PROPERTY(int recordCount READ recordCount NOTIFY controlsChanged)
    Q_PROPERTY(int selectedYear READ selectedYear WRITE setSelectedYear NOTIFY controlsChanged)
    Q_PROPERTY(bool reconciliationMode READ reconciliationMode WRITE setReconciliationMode NOTIFY controlsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit AccountDetailNotifier(QObject* parent = nullptr);
    ~AccountDetailNotifier() override;

    int accountId() const { return int(m_accountId); }
    // A new id resets the switch, both fold states and both years.
    void setAccountId(int id);
    bool loading() const { return m_loading; }
    bool missing() const { return !m_loading && m_error.isEmpty() && !m_account; }
    QString error() const { return m_error; }
    QString kind() const;
    QString title() const { return m_account ? m_account->name : QStringLiteral("账户详情"); }
    QString collapsedPill() const;
    AccountDetailHeader header() const { return m_header; }
    AccountPendingBanner banner() const { return m_banner; }
    AccountDetailSection section() const { return m_section; }
    AccountSectionModel* entries() { return &m_entries; }
    int recordCount() const { return m_recordCount; }
    int selectedYear() const;
    void setSelectedYear(int year);
    bool reconciliationMode() const { return m_reconciliationMode; }
    void setReconciliationMode(bool on);
    QList<AccountMenuEntry> menuEntries() const;
    bool busy() const { return m_action.busy(); }

    // The section's cards and buttons.
    Q_INVOKABLE void toggleCard(int month);
    Q_INVOKABLE void toggleShowAll();
    // The repayment location of this card with `amountText` (minor units as
    // text, "0": no amount).
    Q_INVOKABLE QString repayRoute(const QString& amountMinorText) const;
    // The amount the header's "还款" passes (minor units text).
    Q_INVOKABLE QString headerRepayAmount() const;
    Q_INVOKABLE zm::account::AccountAdjustSetup adjustSetup() const;
    // Books the difference to the typed balance; `message("")` on success
    // (nothing written for an unchanged balance), `failed(text)` otherwise.
    Q_INVOKABLE void submitAdjust(const QString& text);
    // The menu's writes: the account's status (a loan settles and reopens
    // through DebtService), and its deletion (`deleted()` after it).
    Q_INVOKABLE void hideAccount();
    Q_INVOKABLE void unhideAccount();
    Q_INVOKABLE void settleAccount();
    Q_INVOKABLE void unsettleAccount();
    Q_INVOKABLE void deleteAccount();

    enum class Action { hide, unhide, settle, unsettle, remove };
    QCoro::Task<bool> submitAdjustAsync(QString text);
    QCoro::Task<bool> runActionAsync(Action action);

signals:
    void accountIdChanged();
    void accountChanged();
    void headerChanged();
    void bannerChanged();
    void sectionChanged();
    void controlsChanged();
    void busyChanged();
    void message(const QString& text);
    void failed(const QString& text);
    void deleted();
    // The account changed under the screen: scroll back to the top.
    void accountSwitched();

private:
    void followInputs() override;
    // Stops following the per-account members of account `id` (switching away).
    void unfollowAccount(qint64 id);
    void inputsChanged() override;
    void rebuild();
    bool masked() const;
    bool limitMasked() const;
    AccountDetailHeader buildHeader() const;
    AccountPendingBanner buildBanner() const;
    AccountDetailSection buildCreditSection();
    AccountDetailSection buildFundSection(int year, bool asCreditFallback);
    AccountDetailSection buildLoanSection() const;
    AccountRecordRow recordRow(const db::LedgerRecord& r, const ReconciliationBalances& balances) const;
    QList<AccountRecordRow> recordRows(const std::vector<qsizetype>& indices) const;
    // What the account group and the control bar show, to tell which changed.
    struct Shown {
        bool loading = true, missing = false;
        QString error, kind, title, pill;
        QList<AccountMenuEntry> menu;
        bool operator==(const Shown&) const = default;
    };
    struct Controls {
        int recordCount = 0, year = 0;
        bool reconciliation = false;
        bool operator==(const Controls&) const = default;
    };
    Shown shown() const;
    Controls controls() const;
    void buildLabelContext();

    qint64 m_accountId = -1;
    bool m_loading = true;
    QString m_error;
    std::optional<db::Asset> m_account;
    AccountFlowRecords m_records;
    int m_recordCount = 0;
    bool m_reconciliationMode = false;
    AccountDetailHeader m_header;
    AccountPendingBanner m_banner;
    AccountDetailSection m_section;
    AccountSectionModel m_entries;
    Shown m_shown;
    Controls m_controls;
    StatementFoldState m_fold;
    bool m_creditYearPending = false; // the card's year follows today's cycle once loaded
    QSet<int> m_effective;
    std::vector<stats::CategoryMeta> m_categoryMetas;
    QHash<qint64, db::RecordCategory> m_categories;
    std::vector<ledger::LabelAccount> m_labelAccounts;
    fw::CommandIds m_commandIds;
    qint64 m_opSeq = 0;
    fw::AsyncAction m_action{[this] { emit busyChanged(); }};
};

} // namespace zm::account
