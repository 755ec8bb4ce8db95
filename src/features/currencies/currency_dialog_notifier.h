// The currency dialog's view model (QML `CurrencyDialogNotifier`): adds a
// currency, from the world catalogue or by code, or changes the name, symbol
// and rate of one; a rate is typed as a price (CNY per unit) or looked up
// online, and a lookup may switch the online rates on when the user asked.
//
// The four fields are the user's: QML reports edits (`edit…`) and copies the
// form's texts back only when the program set them. The fetched rates of
// the first successful fetch are held for the dialog's life; every lookup
// joins the fetch in flight, so a dialog makes one request unless the user
// presses "联网获取" again over the fetched price (a forced fetch). Each
// lookup takes a new generation; an automatic lookup applies its result only
// while its generation is current, the price was not typed by hand and the
// code is unchanged. The save carries the applied quote's exact rate while
// its price is shown unchanged, and, in edit mode, the stored rate while the
// price is still the one the dialog first showed; any other price is stored
// as its reciprocal. Refusals and failures land in `form.errorText`.
#pragma once

#include "domain/catalog/online_rate_rules.h"
#include "features/currencies/currency_list_model.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::currencies {

// One option of the catalogue picker (read by the kit's select field).
struct CurrencyPresetOption {
    Q_GADGET
    QML_VALUE_TYPE(currencyPresetOption)
    Q_PROPERTY(QVariant value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString avatarText MEMBER avatarText CONSTANT)
    Q_PROPERTY(QString searchText MEMBER searchText CONSTANT)
    Q_PROPERTY(QString tileKey MEMBER tileKey CONSTANT)

public:
    QVariant value; // the code
    QString label; // name + "（" + code + "）"
    QString avatarText; // the first character of the symbol (of the code when it has none)
    QString searchText;
    QString tileKey;

    bool operator==(const CurrencyPresetOption&) const = default;
};

struct CurrencyPresetOptionList {
    Q_GADGET
    QML_FOREIGN(QList<zm::currencies::CurrencyPresetOption>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::currencies::CurrencyPresetOption)
};

// What the dialog shows: `form` (signal formChanged).
struct CurrencyDialogForm {
    Q_GADGET
    QML_VALUE_TYPE(currencyDialogForm)
    Q_PROPERTY(bool editMode MEMBER editMode CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString price MEMBER price CONSTANT)
    Q_PROPERTY(QString pricePrefix MEMBER pricePrefix CONSTANT)
    Q_PROPERTY(QString rateLabel MEMBER rateLabel CONSTANT)
    Q_PROPERTY(QString helpText MEMBER helpText CONSTANT)
    Q_PROPERTY(QString errorText MEMBER errorText CONSTANT)
    Q_PROPERTY(bool fetching MEMBER fetching CONSTANT)
    Q_PROPERTY(bool saving MEMBER saving CONSTANT)
    // The picker's value: the code when it is one of the options, else null.
    Q_PROPERTY(QVariant presetValue MEMBER presetValue CONSTANT)

public:
    bool editMode = false;
    QString title;
    QString code;
    QString name;
    QString symbol;
    QString price;
    QString pricePrefix;
    QString rateLabel;
    QString helpText;
    QString errorText;
    bool fetching = false;
    bool saving = false;
    QVariant presetValue;

    bool operator==(const CurrencyDialogForm&) const = default;
};

class CurrencyDialogNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(zm::currencies::CurrencyDialogForm form READ form NOTIFY formChanged)
    Q_PROPERTY(QList<zm::currencies::CurrencyPresetOption> presets READ presets NOTIFY presetsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY formChanged)

public:
    explicit CurrencyDialogNotifier(QObject* parent = nullptr);
    ~CurrencyDialogNotifier() override;

    CurrencyDialogForm form() const { return m_form; }
    QList<CurrencyPresetOption> presets() const { return m_presets; }
    bool busy() const { return m_saving; }

    // Opens the dialog for a new currency; `existingCodes` leave the catalogue.
    Q_INVOKABLE void beginAdd(const QStringList& existingCodes);
    // Opens the dialog on a stored currency.
    Q_INVOKABLE void beginEdit(const zm::currencies::CurrencyEntry& existing, const QStringList& existingCodes);

    // The user's edits of the four fields.
    Q_INVOKABLE void editCode(const QString& text);
    Q_INVOKABLE void editName(const QString& text);
    Q_INVOKABLE void editSymbol(const QString& text);
    Q_INVOKABLE void editPrice(const QString& text);
    // A pick from the catalogue.
    Q_INVOKABLE void pickPreset(const QString& code);
    // "联网获取".
    Q_INVOKABLE void fetchOnline();
    // "保存".
    Q_INVOKABLE void save();
    // The answer to `askOnlineFetch`: true fetches (switching the online
    // rates on) and saves.
    Q_INVOKABLE void answerOnlineFetch(bool fetch);

    // The number of fetches this dialog started (tests).
    int fetchesStarted() const { return m_fetchesStarted; }

    // One network fetch that every lookup started meanwhile joins.
    struct FetchJob;

signals:
    void formChanged();
    void presetsChanged();
    // The save found no price while the online rates are off: ask the user.
    void askOnlineFetch(const QString& question);
    // The currency was stored: the dialog closes with true.
    void saved();
    // A lookup ended (tests).
    void lookupEnded();

private:
    struct AppliedQuote {
        QString code;
        QString rateToAnchor;
        QString displayPrice;
        QString sourceLabel;
    };
    QString normalizedCode() const;
    bool validCode(const QString& code) const;
    void redraw();
    void autoFillPresetMetadata(const QString& code);
    // Looks the code up in the held rates: applies a quote, or sets the
    // status text; answers whether a quote was applied.
    bool applyHeldRate(const QString& code, bool emptyPriceOnMiss);
    void apply(const QString& code, const catalog::FetchedExchangeRates& rates);
    bool lookupStillWanted(bool askedByUser, quint64 generation, const QString& code) const;

    QCoro::Task<> autoFetchIfEnabled(QString code);
    QCoro::Task<std::optional<AppliedQuote>> fetchAndApply(QString code, bool maySwitchOn, bool askedByUser,
                                                           quint64 generation, bool forceRefresh);
    QCoro::Task<catalog::FetchedExchangeRates> ensureRatesFetched(bool maySwitchOn, bool forceRefresh);
    QCoro::Task<catalog::FetchedExchangeRates> doFetch(bool maySwitchOn);
    QCoro::Task<> saveImpl(QString code, QString name, QString symbol);
    QCoro::Task<> fetchThenSave(QString code, QString name, QString symbol, bool maySwitchOn);
    QCoro::Task<> persist(QString code, QString name, QString symbol, QString price, std::optional<QString> rate,
                          std::optional<QString> source);

    CurrencyDialogForm m_form;
    QList<CurrencyPresetOption> m_presets;
    std::optional<CurrencyEntry> m_existing;
    QString m_firstPrice; // the price the dialog first showed (edit mode)
    QString m_code, m_name, m_symbol, m_price;
    fw::CommandIds m_commandIds;
    int m_counter = 0;
    quint64 m_generation = 0;
    std::optional<catalog::FetchedExchangeRates> m_fetched;
    std::shared_ptr<FetchJob> m_inFlight;
    int m_fetchesStarted = 0;
    fw::BusyFlag m_fetching;
    fw::BusyFlag m_saving;
    bool m_nameTyped = false;
    bool m_symbolTyped = false;
    bool m_priceTyped = false;
    std::optional<AppliedQuote> m_applied;
    QString m_status;
    QString m_error;
    std::optional<QString> m_pendingSaveCode;
    // Last member: destroyed first, so no lookup or save reaches a gone dialog.
    fw::AsyncAction m_action;
};

} // namespace zm::currencies
