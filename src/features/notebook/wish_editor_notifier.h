// The wish editor's state: a new wish (wishId "") or one to edit, loaded
// once; content, amount text, target date and icon key as the user left
// them; the save under an id of the editor's own CommandIds (an unchanged
// form after a failure sends the same id) and the delete under a fresh one.
// `closed` asks the page to close after a successful write; failures become
// `error` and the values stay.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/notebook/wish_form.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace zm::notebook {

// One chip of the icon picker.
class WishIconChoice {
    Q_GADGET
    QML_VALUE_TYPE(wishIconChoice)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString iconName MEMBER iconName CONSTANT)

public:
    QString key, label, iconName;
    friend bool operator==(const WishIconChoice&, const WishIconChoice&) = default;
};

struct WishIconChoiceList {
    Q_GADGET
    QML_FOREIGN(QList<zm::notebook::WishIconChoice>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::notebook::WishIconChoice)
};

class WishEditorNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // Set before the object completes: the wish to edit, "" for a new one.
    Q_PROPERTY(QString wishId READ wishId WRITE setWishId NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY formChanged)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY formChanged)
    // formatDate of the target date, "" without one.
    Q_PROPERTY(QString targetDateText READ targetDateText NOTIFY formChanged)
    Q_PROPERTY(QString iconKey READ iconKey NOTIFY formChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY formChanged)
    Q_PROPERTY(QString iconLabel READ iconLabel NOTIFY formChanged)
    Q_PROPERTY(QList<zm::notebook::WishIconChoice> iconChoices READ iconChoices CONSTANT)
    Q_PROPERTY(int contentLimit READ contentLimit CONSTANT)

public:
    explicit WishEditorNotifier(QObject* parent = nullptr);
    ~WishEditorNotifier() override;

    QString wishId() const { return m_form.wishId.value_or(QString()); }
    void setWishId(const QString& id);
    bool editing() const { return m_form.wishId.has_value(); }
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    QString error() const { return m_action.hasError() ? m_action.errorMessage() : m_loadError; }
    QString content() const { return m_form.content; }
    void setContent(const QString& text);
    QString amountText() const { return m_form.amountText; }
    void setAmountText(const QString& text);
    QString targetDateText() const;
    QString iconKey() const { return m_form.iconKey.value_or(QString()); }
    QString iconName() const;
    QString iconLabel() const { return selectedWishIconLabel(m_form.iconKey); }
    QList<WishIconChoice> iconChoices() const;
    int contentLimit() const { return 100; }

    const WishForm& form() const { return m_form; }
    QString lastCommandId() const { return m_lastCommandId; }

    // The picked target day (month 1..12) and its removal.
    Q_INVOKABLE void pickTargetDay(int year, int month, int day);
    Q_INVOKABLE void clearTargetDate();
    // The date picker's first day: the target date, else today (local
    // midnight in epoch ms).
    Q_INVOKABLE double targetPickerInitial() const;
    Q_INVOKABLE void pickIcon(const QString& key);
    // Saves (a call while a write runs does nothing); `closed` on success.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveAsync();
    // Deletes the edited wish (after the page's question); `closed` on success.
    Q_INVOKABLE void deleteCurrent();
    QCoro::Task<bool> deleteCurrentAsync();

signals:
    void stateChanged();
    void formChanged();
    void closed();

private:
    void inputsChanged() override;
    QCoro::Task<> load();

    WishForm m_form;
    bool m_loading = true, m_loadStarted = false;
    QString m_loadError;
    QString m_lastCommandId;
    fw::CommandIds m_commandIds;
    fw::AsyncAction m_action{[this] { emit stateChanged(); }};
};

} // namespace zm::notebook
