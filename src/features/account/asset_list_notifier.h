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
#include "features/framework/optimistic_order.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::account {

// The row inputs of one account as the list and its sheets read them.
AccountListRow accountListRowOf(const db::Asset& asset);

// The list's header figures: texts empty while the overview loads, "***"
// when masked.
class AssetsHeader {
    Q_GADGET
    QML_VALUE_TYPE(assetsHeader)
    Q_PROPERTY(QString net MEMBER net CONSTANT)
    Q_PROPERTY(QString assets MEMBER assets CONSTANT)
    Q_PROPERTY(QString liabilities MEMBER liabilities CONSTANT)
    Q_PROPERTY(bool masked MEMBER masked CONSTANT)
    // "缺少汇率：…（暂按 1:1 计算）", empty when every rate is known.
    Q_PROPERTY(QString missingRates MEMBER missingRates CONSTANT)

public:
    QString net, assets, liabilities;
    bool masked = false;
    QString missingRates;

    friend bool operator==(const AssetsHeader&, const AssetsHeader&) = default;
};

// One shown account of a group.
class AssetsRow {
    Q_GADGET
    QML_VALUE_TYPE(assetsRow)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    // A card's leading due piece, and the subtitle after it.
    Q_PROPERTY(QString dueText MEMBER dueText CONSTANT)
    Q_PROPERTY(bool dueOverdue MEMBER dueOverdue CONSTANT)
    Q_PROPERTY(QString subtitleRest MEMBER subtitleRest CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(QString pending MEMBER pending CONSTANT)
    Q_PROPERTY(bool pendingAlert MEMBER pendingAlert CONSTANT)
    Q_PROPERTY(bool quiet MEMBER quiet CONSTANT)
    Q_PROPERTY(bool loan MEMBER loan CONSTANT)
    // Hidden by the display preferences (the row menu's toggle).
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)
    Q_PROPERTY(bool creditBadge MEMBER creditBadge CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)

public:
    int id = 0;
    QString name;
    int type = 0;
    int subType = -1;
    QString icon, color, subtitle, dueText;
    bool dueOverdue = false;
    QString subtitleRest, amount, pending;
    bool pendingAlert = false, quiet = false, loan = false, hidden = false, creditBadge = false, selected = false;

    friend bool operator==(const AssetsRow&, const AssetsRow&) = default;
};

struct AssetsRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AssetsRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AssetsRow)
};

// One group as a card: "normal", "credit", "debts"; in manager mode
// "spendable" and "debts".
class AssetsSection {
    Q_GADGET
    QML_VALUE_TYPE(assetsSection)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(bool collapsible MEMBER collapsible CONSTANT)
    Q_PROPERTY(bool collapsed MEMBER collapsed CONSTANT)
    // Accounts in the group, folded ones included.
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString subtotal MEMBER subtotal CONSTANT)
    Q_PROPERTY(QList<zm::account::AssetsRow> rows MEMBER rows CONSTANT)
    // The ids of `rows`, in their order.
    Q_PROPERTY(QList<int> rowIds MEMBER rowIds CONSTANT)
    // "已折叠 N 个零额账户" / "收起零额账户", empty when nothing folds.
    Q_PROPERTY(QString foldText MEMBER foldText CONSTANT)

public:
    QString key, title, subtitle;
    bool collapsible = false, collapsed = false;
    int count = 0;
    QString subtotal;
    QList<AssetsRow> rows;
    QList<int> rowIds;
    QString foldText;

    friend bool operator==(const AssetsSection&, const AssetsSection&) = default;
};

struct AssetsSectionList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AssetsSection>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AssetsSection)
};

// One card of the group-order mode.
class AssetsGroupCard {
    Q_GADGET
    QML_VALUE_TYPE(assetsGroupCard)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(QString subtotal MEMBER subtotal CONSTANT)

public:
    QString key, title;
    int count = 0;
    QString subtotal;

    friend bool operator==(const AssetsGroupCard&, const AssetsGroupCard&) = default;
};

struct AssetsGroupCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AssetsGroupCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AssetsGroupCard)
};

class AssetListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The page's mode, set by QML.
    Q_PROPERTY(bool managerMode READ managerMode WRITE setManagerMode NOTIFY managerModeChanged)
    Q_PROPERTY(bool twoPane READ twoPane WRITE setTwoPane NOTIFY twoPaneChanged)
    // Loading and the load error.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    // The header and the mask it shows.
    Q_PROPERTY(bool hideAll READ hideAll NOTIFY headerChanged)
    Q_PROPERTY(zm::account::AssetsHeader header READ header NOTIFY headerChanged)
    // The groups and their counts.
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY listChanged)
    Q_PROPERTY(QList<zm::account::AssetsSection> sections READ sections NOTIFY listChanged)
    Q_PROPERTY(QStringList sectionKeys READ sectionKeys NOTIFY listChanged)
    Q_PROPERTY(bool groupReorderMode READ groupReorderMode NOTIFY listChanged)
    Q_PROPERTY(QList<zm::account::AssetsGroupCard> groupCards READ groupCards NOTIFY listChanged)
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY listChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY listChanged)
    // The account of the right-hand pane.
    Q_PROPERTY(int selectedId READ selectedId NOTIFY selectionChanged)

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
    AssetsHeader header() const { return m_header; }
    bool listEmpty() const { return m_listEmpty; }
    // The shown groups in their order.
    QList<AssetsSection> sections() const { return m_sections; }
    // The keys of `sections`: the delegates are keyed by them (and rows by
    // their ids), so a change of figures never rebuilds a row being dragged.
    QStringList sectionKeys() const;
    bool groupReorderMode() const { return m_groupReorderShown; }
    QList<AssetsGroupCard> groupCards() const { return m_groupCards; }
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
    void managerModeChanged();
    void twoPaneChanged();
    void statusChanged();
    void headerChanged();
    void listChanged();
    void selectionChanged();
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
    // The groups of the book's active accounts, each in its stored order or,
    // with `optimistic`, in the order of a drop not yet stored.
    std::vector<Group> buildGroups(bool optimistic = true) const;
    std::vector<db::Asset> withOptimisticOrder(const QString& key, std::vector<db::Asset> accounts) const;
    AssetsHeader buildHeader(const AssetListDisplayPrefs& prefs) const;
    AssetsSection buildSection(const Group& group, const AssetListDisplayPrefs& prefs, bool collapsible,
                               bool debtSection, bool creditBadge, const QString& subtitle);
    AssetsRow rowOf(const db::Asset& asset, const AssetListDisplayPrefs& prefs, bool debtSection, bool creditBadge,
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
    // A group's account order after a drop, by group key, until the book's
    // accounts come in that order.
    fw::OptimisticOrder<qint64> m_order;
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
    AssetsHeader m_header;
    bool m_headerHideAll = false;
    bool m_listEmpty = true;
    QList<AssetsSection> m_sections;
    QList<AssetsGroupCard> m_groupCards;
    int m_archivedCount = 0;
    int m_activeCount = 0;
    QString m_lastFailure;
    fw::AsyncAction m_action;
};

} // namespace zm::account
