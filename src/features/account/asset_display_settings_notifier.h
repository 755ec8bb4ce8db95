// The state of the account list's display panel ("资产显示设置"): the home
// banner switch (an app setting), zero folding and the header mask (display
// preferences handed to the list, which applies and stores them), the
// per-account amount masks with the count on "全部显示", and the account
// search shown from 9 active accounts on.
//
// The panel shows what it applied until the write ends. When the write
// fails, the panel drops its applied value as the list does, shows the
// stored state again and keeps the message in `error`, so a failed change
// never looks applied.
#pragma once

#include "domain/account/account_overview.h"
#include "features/account/asset_list_notifier.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// The label of the section button: "已隐藏 N 项 · 全部显示" where N counts the
// hidden ids among `activeIds` plus one for a hidden header; "全部显示"
// when N is 0.
QString showAllAmountsLabel(const AssetListDisplayPrefs& prefs, const QList<qint64>& activeIds);

// One account of the panel's per-account masks.
class AssetMaskRow {
    Q_GADGET
    QML_VALUE_TYPE(assetMaskRow)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)

public:
    int id = 0;
    QString name;
    int type = 0, subType = -1;
    QString icon, color;
    bool hidden = false;

    friend bool operator==(const AssetMaskRow&, const AssetMaskRow&) = default;
};

struct AssetMaskRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AssetMaskRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AssetMaskRow)
};

// A group of the panel's accounts: "资金账户（3）" and its rows.
class AssetMaskGroup {
    Q_GADGET
    QML_VALUE_TYPE(assetMaskGroup)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QList<zm::account::AssetMaskRow> rows MEMBER rows CONSTANT)

public:
    QString key, title;
    QList<AssetMaskRow> rows;

    friend bool operator==(const AssetMaskGroup&, const AssetMaskGroup&) = default;
};

struct AssetMaskGroupList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::AssetMaskGroup>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::AssetMaskGroup)
};

class AssetDisplaySettingsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AssetListNotifier* list READ list WRITE setList NOTIFY listChanged)
    // The switches and the reset button.
    Q_PROPERTY(bool globalHidden READ globalHidden NOTIFY switchesChanged)
    Q_PROPERTY(bool bannerOn READ bannerOn NOTIFY switchesChanged)
    Q_PROPERTY(bool collapseZero READ collapseZero NOTIFY switchesChanged)
    Q_PROPERTY(bool hideHeader READ hideHeader NOTIFY switchesChanged)
    Q_PROPERTY(bool showReset READ showReset NOTIFY switchesChanged)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY switchesChanged)
    // The accounts and their search.
    Q_PROPERTY(bool hasAccounts READ hasAccounts NOTIFY groupsChanged)
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY groupsChanged)
    Q_PROPERTY(QList<zm::account::AssetMaskGroup> groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit AssetDisplaySettingsNotifier(QObject* parent = nullptr);
    ~AssetDisplaySettingsNotifier() override;

    AssetListNotifier* list() const { return m_list; }
    void setList(AssetListNotifier* list);
    bool globalHidden() const { return m_settings.hideAssetMoney(); }
    bool bannerOn() const { return m_optimisticBanner.value_or(m_settings.showHomeAssetSummaryBanner()); }
    bool collapseZero() const { return prefs().collapseZeroBalanceAssets(); }
    bool hideHeader() const { return prefs().hideOverviewHeader(); }
    bool hasAccounts() const { return !m_active.empty(); }
    bool showReset() const { return prefs().hasCustomHiddenAmounts(); }
    QString resetLabel() const;
    bool showSearch() const { return m_active.size() > 8; }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QList<AssetMaskGroup> groups() const { return m_groups; }
    QString error() const { return m_error; }

    Q_INVOKABLE void setBanner(bool on);
    Q_INVOKABLE void setCollapseZero(bool on);
    Q_INVOKABLE void setHideHeader(bool on);
    Q_INVOKABLE void toggleAsset(int id);
    Q_INVOKABLE void showAll();

    QCoro::Task<bool> apply(AssetListDisplayPrefs prefs);
    QCoro::Task<bool> setBannerAsync(bool on);

signals:
    void listChanged();
    void switchesChanged();
    void groupsChanged();
    void queryChanged();
    void errorChanged();

private:
    AssetListDisplayPrefs prefs() const;
    void followInputs() override;
    void inputsChanged() override;
    void rebuild();
    void setError(const QString& error);
    // What the switch group shows, to tell when it changed.
    struct Switches {
        bool globalHidden = false, bannerOn = false, collapseZero = false, hideHeader = false, showReset = false;
        QString resetLabel;
        bool operator==(const Switches&) const = default;
    };
    Switches switches() const;
    void noteSwitches();

    QPointer<AssetListNotifier> m_list;
    settings::AppSettings m_settings;
    std::optional<AssetListDisplayPrefs> m_storedPrefs;
    std::optional<AssetListDisplayPrefs> m_optimisticPrefs;
    std::optional<bool> m_optimisticBanner;
    std::vector<db::Asset> m_active;
    QString m_query;
    QList<AssetMaskGroup> m_groups;
    bool m_shownHasAccounts = false, m_shownSearch = false;
    Switches m_switches;
    QString m_error;
    fw::AsyncAction m_action;
};

} // namespace zm::account
