// The bank-card editor's state ("/bank-cards/new", "/bank-cards/:id/edit"):
// the memo to edit (read once), the card type, the four texts as typed, the
// chosen colour and icon key, the linked account among the offered ones
// (every account but loans, "不关联账户" first), the preview meta, grouped
// number and logo subtitle. A save builds the draft with draftOf and sends
// it under an id of the editor's own CommandIds (an unchanged retry replays);
// it sends the account the field shows, so an account deleted while the
// editor is open is sent as -1 rather than refused forever.
#pragma once

#include "domain/bank_card/bank_card_rules.h"
#include "features/bank_card/bank_card_codes_qml.h"
#include "features/bank_card/bank_card_form.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace zm::bank_card {

class BankCardEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // progress: the memo to edit (set before the object completes; -1 for
    // a new memo), loading, saving, the title and the error line.
    Q_PROPERTY(int cardId READ cardId WRITE setCardId NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(QString title READ title NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY progressChanged)
    // form: the fields and what follows from them.
    Q_PROPERTY(zm::bank_card::bankcardcodes::BankCardType cardType READ cardType WRITE setCardType NOTIFY formChanged)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY formChanged)
    // Writing keeps only digits, white space and "-".
    Q_PROPERTY(QString numberText READ numberText WRITE setNumberText NOTIFY formChanged)
    Q_PROPERTY(QString ownerText READ ownerText WRITE setOwnerText NOTIFY formChanged)
    Q_PROPERTY(QString remarkText READ remarkText WRITE setRemarkText NOTIFY formChanged)
    Q_PROPERTY(QString groupedPreview READ groupedPreview NOTIFY formChanged)
    // The avatar's meta text (empty for none) and the logo row's subtitle.
    Q_PROPERTY(QString previewMeta READ previewMeta NOTIFY formChanged)
    Q_PROPERTY(QString logoSubtitle READ logoSubtitle NOTIFY formChanged)
    // options: the account field's choices and the one it shows.
    Q_PROPERTY(QList<zm::ui::OptionValue> accountOptions READ accountOptions NOTIFY optionsChanged)
    Q_PROPERTY(int effectiveAccountId READ effectiveAccountId NOTIFY optionsChanged)

public:
    explicit BankCardEditorNotifier(QObject* parent = nullptr);
    ~BankCardEditorNotifier() override;

    int cardId() const { return int(m_cardId); }
    void setCardId(int id) { m_cardId = id; }
    bool editing() const { return m_cardId >= 0; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    QString title() const { return editing() ? QStringLiteral("编辑银行卡") : QStringLiteral("添加银行卡"); }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }

    BankCardType cardType() const { return BankCardType(m_form.cardType); }
    void setCardType(BankCardType type);
    QString nameText() const { return m_form.name; }
    void setNameText(const QString& t) { setField(m_form.name, t); }
    QString numberText() const { return m_form.number; }
    void setNumberText(const QString& t) { setField(m_form.number, filterCardNumberInput(t)); }
    QString ownerText() const { return m_form.owner; }
    void setOwnerText(const QString& t) { setField(m_form.owner, t); }
    QString remarkText() const { return m_form.remark; }
    void setRemarkText(const QString& t) { setField(m_form.remark, t); }
    QString groupedPreview() const;
    QString previewMeta() const;
    QString logoSubtitle() const;

    QList<ui::OptionValue> accountOptions() const;
    int effectiveAccountId() const;
    Q_INVOKABLE void setLinkedAccountId(int id);

    // The picker's start: the colour when it reads as one (else empty), and
    // the cleaned icon key (else empty).
    Q_INVOKABLE QString pickerColor() const;
    Q_INVOKABLE QString pickerIconKey() const;
    // The picker's answer: colour trimmed and upper-cased, empty for none; an
    // empty key lets the logo follow the name again.
    Q_INVOKABLE void applyPickedVisual(const QString& colorHex, const QString& iconKey);

    // Saves; `saved(id)` on success, else `error` is set and the form stays.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();

    // The form as it would be sent (the account as the field shows it).
    BankCardForm form() const;
    QString lastCommandId() const { return m_lastCommandId; }

signals:
    void progressChanged();
    void formChanged();
    void optionsChanged();
    void saved(int id);

private:
    void followInputs() override;
    void inputsChanged() override;
    QCoro::Task<> load();
    void setField(QString& field, const QString& value);
    struct Shown {
        QStringList progress, form;
        QList<ui::OptionValue> options;
        int account = -1;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;
    void announce();

    qint64 m_cardId = -1;
    bool m_loading = true;
    bool m_loadStarted = false;
    QString m_loadError;
    BankCardForm m_form;
    std::vector<db::Asset> m_accounts;
    bool m_hasAccounts = false;
    QString m_lastCommandId;
    fw::CommandIds m_commandIds;
    std::optional<Shown> m_shown;
    fw::AsyncAction m_action{[this] { announce(); }};
};

} // namespace zm::bank_card
