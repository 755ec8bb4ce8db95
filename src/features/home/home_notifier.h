// The home screen's view model (QML `HomeNotifier`): the current book and
// period, the period's records as day cards, the summary, the asset summary
// with its masking, the selection of the desktop side pane and the delete
// flow. Follows the app-wide providers and the period's member of
// homeSnapshotProvider (home_providers.h); writes only through the ledger
// service. Properties come in groups, each with its signal: the period
// (`periodChanged`), the list and its totals (`listChanged`), the asset and
// budget cards (`cardsChanged`), the drafts banner, the selection and busy.
//
// Amounts stay masked until the settings and accounts are known. A row whose
// side data cannot be read shows without a snapshot and offers no edit, copy
// or delete. The delete's command id is reused only to retry a failed delete.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/record_day_model.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/period_mark.h"
#include "features/home/home_data.h"
#include "features/home/home_providers.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::home {

class HomeNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(HomeDayModel* days READ days CONSTANT)
    Q_PROPERTY(QString bookTitle READ bookTitle NOTIFY periodChanged)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY periodChanged)
    Q_PROPERTY(int periodOffset READ periodOffset NOTIFY periodChanged)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY periodChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY periodChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY listChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY listChanged)
    Q_PROPERTY(QString expenseText READ expenseText NOTIFY listChanged)
    Q_PROPERTY(QString incomeText READ incomeText NOTIFY listChanged)
    Q_PROPERTY(bool showAssetSummary READ showAssetSummary NOTIFY cardsChanged)
    // The budget card: the setting is on and the current period is shown.
    Q_PROPERTY(bool showBudgetCard READ showBudgetCard NOTIFY cardsChanged)
    Q_PROPERTY(bool assetMasked READ assetMasked NOTIFY cardsChanged)
    Q_PROPERTY(QString netAssetText READ netAssetText NOTIFY cardsChanged)
    Q_PROPERTY(QString totalAssetText READ totalAssetText NOTIFY cardsChanged)
    Q_PROPERTY(QString liabilityText READ liabilityText NOTIFY cardsChanged)
    Q_PROPERTY(int draftCount READ draftCount NOTIFY draftsChanged)
    Q_PROPERTY(bool showDraftBanner READ showDraftBanner NOTIFY draftsChanged)
    Q_PROPERTY(QString selectedRecordId READ selectedRecordId WRITE setSelectedRecordId NOTIFY selectionChanged)
    Q_PROPERTY(bool paneLinked READ paneLinked NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit HomeNotifier(QObject* parent = nullptr);
    ~HomeNotifier() override;

    HomeDayModel* days() { return &m_days; }
    bool loading() const { return !m_snapshot && errorMessage().isEmpty(); }
    // The failure of the app-wide values (a database that cannot be opened)
    // or else of the record query; empty when there is none.
    QString errorMessage() const;
    bool isEmpty() const { return m_snapshot && (*m_snapshot)->records.empty(); }
    int recordCount() const { return m_snapshot ? int((*m_snapshot)->records.size()) : 0; }
    QString bookTitle() const;
    QString periodLabel() const;
    int periodOffset() const;
    int shownYear() const;
    int shownMonth() const;
    QString balanceText() const;
    QString expenseText() const;
    QString incomeText() const;
    bool showAssetSummary() const;
    bool showBudgetCard() const;
    // The budget card's tap: the budget period back to the current one.
    Q_INVOKABLE void resetBudgetOffset();
    // Masked while the settings or the accounts are unknown, and whenever
    // a masking setting or a hidden account asks for it.
    bool assetMasked() const;
    QString netAssetText() const;
    QString totalAssetText() const;
    QString liabilityText() const;
    int draftCount() const { return m_draftCount; }
    bool showDraftBanner() const { return m_draftBannerOn && m_draftCount >= 1; }
    QString selectedRecordId() const { return m_selected; }
    // A selection from the list: it closes once the record leaves the period.
    void setSelectedRecordId(const QString& id);
    // A selection through a link inside the pane (a related record): it
    // stays while the record exists, also outside the shown period.
    Q_INVOKABLE void selectLinkedRecord(const QString& id);
    bool paneLinked() const { return m_paneLinked; }
    bool busy() const { return m_action.busy(); }

    // Period steps; `choosePeriod` sets the offset that shows (year, month).
    Q_INVOKABLE void previousPeriod();
    Q_INVOKABLE void nextPeriod();
    Q_INVOKABLE void resetPeriod();
    Q_INVOKABLE void choosePeriod(int year, int month);
    // Today's period for the picker's current mark.
    Q_INVOKABLE zm::fw::PeriodMark todayPeriod() const;

    // The editor route that copies the record; empty when not listed.
    Q_INVOKABLE QString duplicateRoute(const QString& recordId) const;
    // The question the delete flow asks, empty when the record may not be
    // deleted from here (a transfer's generated fee, an unlisted record).
    Q_INVOKABLE QString deleteQuestion(const QString& recordId) const;
    // Deletes the record (after the screen's confirmation); the outcome is
    // reported by `deleted` or `failed`.
    Q_INVOKABLE void deleteRecord(const QString& recordId);

    // For tests and benchmarks: the last snapshot.
    const HomeSnapshot* snapshot() const { return m_snapshot ? &m_snapshot->get() : nullptr; }

signals:
    void periodChanged();
    void listChanged();
    void cardsChanged();
    void draftsChanged();
    void busyChanged();
    void selectionChanged();
    void deleted(const QString& recordId);
    void failed(const QString& message);
    // A new snapshot arrived (tests and benchmarks).
    void snapshotApplied();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    // Follows the member of the shown book and period and shows its value.
    void followSnapshot();
    const HomeRow* rowOf(const QString& recordId) const;
    std::optional<ledger::BillingPeriod> period() const;
    qint64 shownOffset() const;
    void setPeriodOffset(qint64 offset);
    void applySnapshot(const fw::Shared<HomeSnapshot>& snapshot);
    QCoro::Task<> deleteImpl(QString recordId);
    const db::LedgerRecord* recordOf(const QString& id) const;

    HomeDayModel m_days;
    std::shared_ptr<db::AppDatabase> m_db;
    std::optional<fw::Shared<HomeSnapshot>> m_snapshot;
    QString m_selected;
    bool m_paneLinked = false;
    std::optional<qint64> m_lastBookId;
    std::optional<qint64> m_lastOffset;
    fw::CommandIds m_commandIds;
    int m_draftCount = 0;
    bool m_draftBannerOn = true;
    // Last member: destroyed first, so pending reads and deletes end here.
    fw::AsyncAction m_action{[this]() {
        emit busyChanged();
        emit listChanged();
    }};
};

} // namespace zm::home
