// The account list's state ("/assets", the "资产" tab; "/assets/manage" with
// `managerMode`): the header figures with their masking, the groups of the
// book's active accounts ("normal", "credit", "debts"; in manager mode
// "spendable" and "debts") with subtotals, folding of idle zero accounts and
// each row's texts, the group-order mode, the selection of the two-pane
// layout and the archived count.
//
// Three values are applied at once and written behind: the global hide flag
// (AppSettings.hideAssetMoney), the display preferences
// ("asset_list_display_prefs") and a group's account order after a drag
// (LedgerService::reorderAssets). Each is dropped once the watched value
// equals it, or when its write fails; a failure is reported through
// `message` and the screen shows the stored state again.
#pragma once

#include "domain/account/account_list_rows.h"
#include "domain/account/account_overview.h"
#include "domain/account/amount_mask.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::account {

// The row inputs of one account as the list and its sheets read them.
AccountListRow accountListRowOf(const db::Asset& asset);

class AssetListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool managerMode READ managerMode WRITE setManagerMode NOTIFY changed)
    Q_PROPERTY(bool twoPane READ twoPane WRITE setTwoPane NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hideAll READ hideAll NOTIFY changed)
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QStringList sectionKeys READ sectionKeys NOTIFY changed)
    Q_PROPERTY(bool groupReorderMode READ groupReorderMode NOTIFY changed)
    Q_PROPERTY(QVariantList groupCards READ groupCards NOTIFY changed)
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY changed)
    Q_PROPERTY(int selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)

public:
    explicit AssetListNotifier(QObject* parent = nullptr);
    ~AssetListNotifier() override;

    bool managerMode() const { return m_managerMode; }
    void setManagerMode(bool on);
    bool twoPane() const { return m_twoPane; }
    void setTwoPane(bool on);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool hideAll() const;
    // {net, assets, liabilities, masked, missingRates}: texts empty while the
    // overview loads; "***" when masked.
    QVariantMap header() const { return m_header; }
    bool listEmpty() const { return m_listEmpty; }
    // One map per section: key, title, subtitle, collapsible, collapsed,
    // count, subtotal, rows (one map per shown row), rowIds, foldText.
    QVariantList sections() const { return m_sections; }
    // The keys of `sections`: the delegates are keyed by them (and rows by
    // their ids), so a change of figures never rebuilds a row being dragged.
    QStringList sectionKeys() const;
    bool groupReorderMode() const { return m_groupReorderShown; }
    QVariantList groupCards() const { return m_groupCards; }
    int archivedCount() const { return m_archivedCount; }
    // The account of the right-hand pane, -1 for none.
    int selectedId() const { return m_shownSelected ? int(*m_shownSelected) : -1; }
    int activeCount() const { return m_activeCount; }

    // The message of the last failed write (empty before any).
    QString lastFailure() const { return m_lastFailure; }
    // The preferences in effect: the one just written, else the stored one.
    AssetListDisplayPrefs displayPrefs() const;

    Q_INVOKABLE void select(int id);
    Q_INVOKABLE void toggleHideAll();
    Q_INVOKABLE void toggleGroupCollapsed(const QString& key);
    Q_INVOKABLE void toggleZeroGroup(const QString& key);
    Q_INVOKABLE void toggleAssetHidden(int id);
    Q_INVOKABLE void enterGroupReorder();
    Q_INVOKABLE void exitGroupReorder();
    // A drag among the shown rows of `key` (final positions).
    Q_INVOKABLE void moveRow(const QString& key, int from, int to);
    // A drag among the visible group cards (final positions).
    Q_INVOKABLE void moveGroup(int from, int to);
    // A new icon and colour, every other field of the account kept.
    Q_INVOKABLE void customizeIcon(int id, const QString& icon, const QString& colorHex);
    // Whether the page refuses to be closed now (group-order mode with
    // accounts outside manager mode); a refusal leaves the mode.
    Q_INVOKABLE bool refuseBack();

    // Applies `prefs` at once and stores them; true when stored. A failure
    // drops the applied value and reports through `message`.
    QCoro::Task<bool> updateDisplayPrefs(AssetListDisplayPrefs prefs);
    QCoro::Task<bool> moveRowAsync(QString key, int from, int to);
    QCoro::Task<bool> toggleHideAllAsync();

signals:
    void changed();
    void message(const QString& text);

private:
    struct Group {
        QString key;
        QString title;
        std::vector<db::Asset> accounts;
    };

    void followInputs() override;
    void inputsChanged() override;
    void rebuild();
    void followCardSummaries();
    std::vector<Group> buildGroups() const;
    std::vector<db::Asset> withOptimisticOrder(const QString& key, std::vector<db::Asset> accounts) const;
    QVariantMap buildHeader(const AssetListDisplayPrefs& prefs) const;
    QVariantMap buildSection(const Group& group, const AssetListDisplayPrefs& prefs, bool collapsible, bool debtSection,
                             bool creditBadge, const QString& subtitle);
    QVariantMap rowMap(const db::Asset& asset, const AssetListDisplayPrefs& prefs, bool debtSection, bool creditBadge,
                       const QSet<qint64>& poolMasked) const;
    QSet<qint64> sharedPoolMaskedIds(const AssetListDisplayPrefs& prefs) const;
    std::optional<CreditCardListSummary> summaryOf(const db::Asset& asset) const;
    bool isFoldedAway(const db::Asset& asset, const AssetListDisplayPrefs& prefs, bool debtSection) const;
    QString subtotalOf(const std::vector<db::Asset>& accounts, const AssetListDisplayPrefs& prefs) const;
    std::optional<qint64> pickSelected(const std::vector<Group>& groups, const AssetListDisplayPrefs& prefs) const;
    QCoro::Task<> saveIcon(db::Asset account, QString icon, QString colorHex);
    void report(std::exception_ptr failure);

    bool m_managerMode = false;
    bool m_twoPane = false;
    bool m_loading = true;
    QString m_error;
    std::vector<db::Asset> m_bookAssets;
    settings::AppSettings m_settings;
    std::optional<AssetListDisplayPrefs> m_storedPrefs;
    // The mask the list shows (the hide-all switch and the display
    // preferences as the user last set them, stored or not); set by rebuild.
    AmountMask m_shownMask;
    std::optional<AssetOverview> m_overview;
    ledger::RateTable m_rates;
    std::optional<bool> m_optimisticHidden;
    std::optional<AssetListDisplayPrefs> m_optimisticPrefs;
    QHash<QString, QList<qint64>> m_optimisticOrders;
    QSet<QString> m_expandedZeroGroups;
    std::optional<qint64> m_selectedId; // the user's choice
    std::optional<qint64> m_shownSelected; // what the pane shows
    bool m_groupReorderMode = false;
    bool m_groupReorderShown = false;
    QSet<qint64> m_followedCards;
    QHash<qint64, CreditCardListSummary> m_summaries;
    std::optional<std::vector<db::Asset>> m_allCards;
    QStringList m_visibleKeys;
    QHash<QString, QList<qint64>> m_shownIds;
    QHash<QString, QList<qint64>> m_groupIds;
    QVariantMap m_header;
    bool m_listEmpty = true;
    QVariantList m_sections;
    QVariantList m_groupCards;
    int m_archivedCount = 0;
    int m_activeCount = 0;
    QString m_lastFailure;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::account
