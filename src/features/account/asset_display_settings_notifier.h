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
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// The label of the section button: "已隐藏 N 项 · 全部显示" where N counts the
// hidden ids among `activeIds` plus one for a hidden header; "全部显示"
// when N is 0.
QString showAllAmountsLabel(const AssetListDisplayPrefs& prefs, const QList<qint64>& activeIds);

class AssetDisplaySettingsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AssetListNotifier* list READ list WRITE setList NOTIFY changed)
    Q_PROPERTY(bool globalHidden READ globalHidden NOTIFY changed)
    Q_PROPERTY(bool bannerOn READ bannerOn NOTIFY changed)
    Q_PROPERTY(bool collapseZero READ collapseZero NOTIFY changed)
    Q_PROPERTY(bool hideHeader READ hideHeader NOTIFY changed)
    Q_PROPERTY(bool hasAccounts READ hasAccounts NOTIFY changed)
    Q_PROPERTY(bool showReset READ showReset NOTIFY changed)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY changed)
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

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
    QVariantList groups() const { return m_groups; }
    QString error() const { return m_error; }

    Q_INVOKABLE void setBanner(bool on);
    Q_INVOKABLE void setCollapseZero(bool on);
    Q_INVOKABLE void setHideHeader(bool on);
    Q_INVOKABLE void toggleAsset(int id);
    Q_INVOKABLE void showAll();

    QCoro::Task<bool> apply(AssetListDisplayPrefs prefs);
    QCoro::Task<bool> setBannerAsync(bool on);

signals:
    void changed();

private:
    AssetListDisplayPrefs prefs() const;
    void followInputs() override;
    void inputsChanged() override;
    void rebuild();

    QPointer<AssetListNotifier> m_list;
    settings::AppSettings m_settings;
    std::optional<AssetListDisplayPrefs> m_storedPrefs;
    std::optional<AssetListDisplayPrefs> m_optimisticPrefs;
    std::optional<bool> m_optimisticBanner;
    std::vector<db::Asset> m_active;
    QString m_query;
    QVariantList m_groups;
    QString m_error;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::account
