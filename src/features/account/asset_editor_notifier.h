// The account editor's state: the kind, the look, the billing and repayment
// card of a credit account, the currency and default-account switches, the
// form of an existing account read once, and the save through createAsset or
// updateAsset. The text fields (name, balance, limit, remark) live in the
// screen and are handed to save() as an AssetEditorFormValue.
//
// A stored account whose side data cannot be read keeps "保存" disabled with
// the read's message: saving would write the card's defaults over a working
// card.
#pragma once

#include "domain/ledger/account_text_limits.h"
#include "domain/account/credit_card_settings.h"
#include "domain/entry/entry_preferences.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/account/asset_editor_values.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

class AssetEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Progress (progressChanged): the account, its kind, loading, saving,
    // the error and what the stored account shows read-only.
    // The longest name the account may have (the name field's input filter).
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    Q_PROPERTY(int assetId READ assetId WRITE setAssetId NOTIFY progressChanged)
    Q_PROPERTY(int initialType READ initialType WRITE setInitialType NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY progressChanged)
    Q_PROPERTY(QString title READ title NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)
    Q_PROPERTY(QString referenceReason READ referenceReason NOTIFY progressChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY progressChanged)
    Q_PROPERTY(int subType READ subType NOTIFY progressChanged)
    // The id of the last command sent.
    Q_PROPERTY(QString lastCommandId READ lastCommandId NOTIFY progressChanged)
    // Look (lookChanged): the icon key and colour chosen so far ("" = none).
    Q_PROPERTY(QString iconKey READ iconKey NOTIFY lookChanged)
    Q_PROPERTY(QString colorHex READ colorHex NOTIFY lookChanged)
    Q_PROPERTY(bool visualPicked READ visualPicked NOTIFY lookChanged)
    // Preferences (preferencesChanged): currency, totals and the
    // default-account switch.
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY preferencesChanged)
    Q_PROPERTY(bool counted READ counted WRITE setCounted NOTIFY preferencesChanged)
    Q_PROPERTY(bool defaultBlocked READ defaultBlocked NOTIFY preferencesChanged)
    Q_PROPERTY(bool defaultOn READ defaultOn NOTIFY preferencesChanged)
    Q_PROPERTY(QString defaultSubtitle READ defaultSubtitle NOTIFY preferencesChanged)
    // The billing and repayment card (cardChanged).
    Q_PROPERTY(int billDay READ billDay WRITE setBillDay NOTIFY cardChanged)
    Q_PROPERTY(bool billDayCounted READ billDayCounted WRITE setBillDayCounted NOTIFY cardChanged)
    Q_PROPERTY(int repayMode READ repayMode WRITE setRepayMode NOTIFY cardChanged)
    Q_PROPERTY(int repayDay READ repayDay WRITE setRepayDay NOTIFY cardChanged)
    Q_PROPERTY(int repayDayEnd READ repayDayEnd WRITE setRepayDayEnd NOTIFY cardChanged)
    Q_PROPERTY(QString afterBillStart READ afterBillStart WRITE setAfterBillStart NOTIFY cardChanged)
    Q_PROPERTY(QString afterBillEnd READ afterBillEnd WRITE setAfterBillEnd NOTIFY cardChanged)
    Q_PROPERTY(int repayAssetId READ repayAssetId WRITE setRepayAssetId NOTIFY cardChanged)
    Q_PROPERTY(int shownRepayAssetId READ shownRepayAssetId NOTIFY cardChanged)
    Q_PROPERTY(QString billDayLabel READ billDayLabel NOTIFY cardChanged)
    Q_PROPERTY(QString repayDayLabel READ repayDayLabel NOTIFY cardChanged)
    Q_PROPERTY(QString repayDayEndLabel READ repayDayEndLabel NOTIFY cardChanged)
    Q_PROPERTY(QString rangeNote READ rangeNote NOTIFY cardChanged)
    // What the select fields offer (optionsChanged).
    Q_PROPERTY(QList<zm::ui::OptionValue> currencyOptions READ currencyOptions NOTIFY optionsChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> repayModeOptions READ repayModeOptions CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> repayAccountOptions READ repayAccountOptions NOTIFY optionsChanged)

public:
    int nameLimit() const { return ledger::kAccountNameLimit; }
    explicit AssetEditorNotifier(QObject* parent = nullptr);
    ~AssetEditorNotifier() override;

    int assetId() const { return int(m_assetId); }
    void setAssetId(int id);
    int initialType() const { return m_initialType; }
    void setInitialType(int type);
    bool editing() const { return m_assetId >= 0; }
    int type() const { return int(m_type); }
    // Chooses the kind of a new account (0 or 6); an automatic look follows.
    void setType(int type);
    QString title() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    bool canSave() const { return !m_loading && !saving() && !m_loadFailed; }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }
    QString referenceReason() const { return m_referenceReason; }
    QString balanceText() const;
    int subType() const { return m_loaded ? int(m_loaded->subType) : -1; }
    QString iconKey() const { return m_iconKey; }
    QString colorHex() const { return m_colorHex; }
    bool visualPicked() const { return m_visualPicked; }
    QString currency() const { return m_currency; }
    void setCurrency(const QString& code);
    QList<ui::OptionValue> currencyOptions() const { return m_currencyOptions; }
    bool counted() const { return m_counted; }
    void setCounted(bool counted);
    bool defaultBlocked() const;
    bool defaultOn() const { return !defaultBlocked() && m_setAsDefault; }
    QString defaultSubtitle() const;

    int billDay() const { return int(m_card.billDay); }
    void setBillDay(int day);
    bool billDayCounted() const { return m_card.billDayCounted; }
    void setBillDayCounted(bool counted);
    int repayMode() const { return int(m_card.mode); }
    void setRepayMode(int mode);
    int repayDay() const { return int(m_card.repaymentDay); }
    void setRepayDay(int day);
    int repayDayEnd() const { return int(m_card.repaymentDayEnd); }
    void setRepayDayEnd(int day);
    QString afterBillStart() const { return m_card.afterBillStartText; }
    void setAfterBillStart(const QString& text);
    QString afterBillEnd() const { return m_card.afterBillEndText; }
    void setAfterBillEnd(const QString& text);
    int repayAssetId() const { return int(m_card.repayAssetId.value_or(-1)); }
    void setRepayAssetId(int id);
    QList<ui::OptionValue> repayModeOptions() const;
    QList<ui::OptionValue> repayAccountOptions() const { return m_repayOptions; }
    int shownRepayAssetId() const;
    QString billDayLabel() const;
    QString repayDayLabel() const;
    QString repayDayEndLabel() const;
    QString rangeNote() const;

    // The look shown and saved for the name as typed.
    Q_INVOKABLE zm::account::AssetVisualValue currentVisual(const QString& name) const;
    // The colour handed to the look picker (empty: none).
    Q_INVOKABLE QString pickerColor(const QString& name) const;
    // A look chosen in the picker.
    Q_INVOKABLE void pickVisual(const QString& iconKey, const QString& colorHex);
    Q_INVOKABLE void toggleDefault(bool on);

    // An empty form for the page to fill in and hand to save().
    Q_INVOKABLE zm::account::AssetEditorFormValue newForm() const { return {}; }
    // Saves the form's texts as typed; `saved()` on success, else `error` is
    // set.
    Q_INVOKABLE void save(const zm::account::AssetEditorFormValue& values);
    QCoro::Task<bool> saveAsync(AssetEditorFormValue values);
    // The id of the last command sent (tests).
    QString lastCommandId() const { return m_lastCommandId; }

signals:
    // Each group's signal comes when a value of the group may have changed.
    void progressChanged();
    void lookChanged();
    void preferencesChanged();
    void cardChanged();
    void optionsChanged();
    // The stored account as form texts (editing): name, remark and a credit
    // account's limit.
    void loaded(const zm::account::AssetEditorFormValue& form);
    void saved();

private:
    void followInputs() override;
    void inputsChanged() override;
    void restart();
    void loadFrom(const db::Asset& row);
    QCoro::Task<> readReferenceReason(qint64 id);
    std::optional<db::Asset> watchedAsset() const;
    void rebuildOptions();
    void followDefaultFlag();
    void setCard(const CreditCardSettings& card);
    // Every group's signal (a new account or new inputs).
    void announceAll();

    qint64 m_assetId = -1;
    int m_initialType = 0;
    qint64 m_type = 0;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_loadStarted = false;
    QString m_loadError;
    QString m_referenceReason;
    std::optional<db::Asset> m_loaded;
    QString m_iconKey;
    QString m_colorHex;
    bool m_visualPicked = false;
    QString m_currency;
    bool m_counted = true;
    bool m_setAsDefault = false;
    bool m_defaultTouched = false;
    std::optional<entry::DiyToolbarConfig> m_lastConfig;
    CreditCardSettings m_card;
    ledger::CreditInfo m_creditInfo;
    ledger::AssetExtra m_extra;
    QList<ui::OptionValue> m_currencyOptions;
    QList<ui::OptionValue> m_repayOptions;
    QList<qint64> m_repayCandidates;
    QString m_lastCommandId;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit progressChanged(); }};
};

} // namespace zm::account
