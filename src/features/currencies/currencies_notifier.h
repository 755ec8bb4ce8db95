// The currencies page's view model (QML `CurrenciesNotifier`): the currency
// rows (CNY first, then by code), the online-rate card, and the page's
// writes: deleting a currency, saving the online settings (switches and the
// custom source), the manual synchronisation and the automatic one after
// the first frame. Follows currenciesProvider and onlineRateSettingsProvider;
// writes only through CurrencyService.
//
// Every payload carries the page's write counter as its second element; the
// counter moves after each successful write and each save the currency
// dialog reports, so a repeat after a success is a new command and a retry
// after a failure reuses the old id. The manual synchronisation is
// single-flight (`syncing`). Failures arrive as `message`; the automatic
// synchronisation says nothing, whatever happens.
#pragma once

#include "domain/catalog/online_rate_rules.h"
#include "features/currencies/currency_list_model.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace zm::currencies {

// The list's state: `list` (signal listChanged).
struct CurrenciesListState {
    Q_GADGET
    QML_VALUE_TYPE(currenciesListState)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString errorMessage MEMBER errorMessage CONSTANT)
    // The currency card is shown (at least one row).
    Q_PROPERTY(bool hasRows MEMBER hasRows CONSTANT)
    // The codes of the rows, for the dialog's catalogue.
    Q_PROPERTY(QStringList codes MEMBER codes CONSTANT)

public:
    bool loading = true;
    QString errorMessage;
    bool hasRows = false;
    QStringList codes;

    bool operator==(const CurrenciesListState&) const = default;
};

// The online-rate card: `card` (signal cardChanged).
struct OnlineRateCard {
    Q_GADGET
    QML_VALUE_TYPE(onlineRateCard)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(bool autoSync MEMBER autoSync CONSTANT)
    Q_PROPERTY(QString customEndpointUrl MEMBER customEndpointUrl CONSTANT)
    Q_PROPERTY(QString sourceLine MEMBER sourceLine CONSTANT)
    Q_PROPERTY(QString lastSyncLine MEMBER lastSyncLine CONSTANT)
    Q_PROPERTY(bool syncing MEMBER syncing CONSTANT)

public:
    bool enabled = false;
    bool autoSync = true;
    QString customEndpointUrl;
    QString sourceLine;
    QString lastSyncLine;
    bool syncing = false;

    bool operator==(const OnlineRateCard&) const = default;
};

class CurrenciesNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(zm::currencies::CurrencyListModel* rows READ rows CONSTANT)
    Q_PROPERTY(zm::currencies::CurrenciesListState list READ list NOTIFY listChanged)
    Q_PROPERTY(zm::currencies::OnlineRateCard card READ card NOTIFY cardChanged)
    Q_PROPERTY(int writeCounter READ writeCounter NOTIFY writeCounterChanged)

public:
    explicit CurrenciesNotifier(QObject* parent = nullptr);
    ~CurrenciesNotifier() override;

    CurrencyListModel* rows() { return &m_rows; }
    CurrenciesListState list() const { return m_list; }
    OnlineRateCard card() const { return m_card; }
    int writeCounter() const { return m_counter; }

    // Deletes the currency (after the page's confirmation).
    Q_INVOKABLE void deleteCurrency(const QString& code);
    // The card's switches: the settings as drawn with one field replaced.
    Q_INVOKABLE void setOnlineEnabled(bool enabled);
    Q_INVOKABLE void setAutoSync(bool autoSync);
    // Stores the custom source dialog's result (a checked address, or "" for
    // the public sources) and says which was saved.
    Q_INVOKABLE void saveCustomSource(const QString& url);
    // The manual synchronisation; a second call while it runs does nothing.
    Q_INVOKABLE void syncNow();
    // The currency dialog saved.
    Q_INVOKABLE void dialogSaved();
    // The automatic synchronisation after the first frame: runs at most once
    // per page, silently.
    Q_INVOKABLE void checkAutoSyncOnOpen();

signals:
    void listChanged();
    void cardChanged();
    void writeCounterChanged();
    // A brief message for the bottom of the page.
    void message(const QString& text);
    // The automatic synchronisation ended (tests).
    void autoSyncChecked();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    catalog::OnlineRateSettings drawnSettings() const;
    void redrawCard();
    void countWrite();
    void report(std::exception_ptr failure);
    QCoro::Task<bool> saveSettings(catalog::OnlineRateSettings settings);
    QCoro::Task<> deleteImpl(QString code);
    QCoro::Task<> saveSourceImpl(QString url);
    QCoro::Task<> syncImpl();
    QCoro::Task<> autoSyncImpl();

    CurrencyListModel m_rows;
    // The list the rows were last built from.
    std::optional<std::vector<db::Currency>> m_rowsBuiltFrom;
    CurrenciesListState m_list;
    OnlineRateCard m_card;
    std::optional<catalog::OnlineRateSettings> m_settings;
    fw::CommandIds m_commandIds;
    int m_counter = 0;
    bool m_syncing = false;
    bool m_autoSyncStarted = false;
    // Last member: destroyed first, so no pending write reaches a gone model.
    fw::AsyncAction m_action;
};

} // namespace zm::currencies
