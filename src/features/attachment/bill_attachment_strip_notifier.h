// The strip of one record's bill images (QML `BillAttachmentStripNotifier`,
// under BillAttachmentStrip.qml). It shows either the stored images of
// `recordId` (followed live; a record that is gone or whose list does not
// parse shows none) or, with `delegated` set, the `images` it is given. The
// add tile picks one picture through the shell's file access and stores it;
// a removal drops one name. With `delegated` every new list goes to
// `changeRequested` and nothing is written (the record editor keeps the list
// and writes it with the record); otherwise the list is written at once with
// ["strip-set-images", record id, old list, new list].
//
// With `pinDraft` and `delegated` the shown names are kept pinned as draft
// attachments (each once, whatever the list does meanwhile); every pin of
// the strip is released when it goes.
#pragma once

#include "features/attachment/attachment_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"

#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zm::attachment {

class BillAttachmentStripNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recordId READ recordId WRITE setRecordId NOTIFY configChanged)
    Q_PROPERTY(QStringList images READ images WRITE setImages NOTIFY configChanged)
    Q_PROPERTY(bool delegated READ delegated WRITE setDelegated NOTIFY configChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY configChanged)
    Q_PROPERTY(bool pinDraft READ pinDraft WRITE setPinDraft NOTIFY configChanged)
    Q_PROPERTY(QStringList shownImages READ shownImages NOTIFY shownChanged)
    // "图片附件（N/9）".
    Q_PROPERTY(QString headerText READ headerText NOTIFY shownChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY shownChanged)
    Q_PROPERTY(bool removable READ removable NOTIFY shownChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY shownChanged)

public:
    explicit BillAttachmentStripNotifier(QObject* parent = nullptr);
    ~BillAttachmentStripNotifier() override;

    QString recordId() const { return m_recordId; }
    void setRecordId(const QString& id);
    QStringList images() const { return m_images; }
    void setImages(const QStringList& names);
    bool delegated() const { return m_delegated; }
    void setDelegated(bool on);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    bool pinDraft() const { return m_pinDraft; }
    void setPinDraft(bool on);

    QStringList shownImages() const { return m_shown; }
    QString headerText() const;
    bool canAdd() const;
    bool removable() const { return !m_readOnly && !busy(); }
    bool busy() const { return m_action.busy(); }

    // The add tile: refuses a tenth image, picks, stores and adds one
    // (messages: see message()).
    Q_INVOKABLE void pickAndAdd();
    QCoro::Task<> pickAndAddTask();
    // A thumbnail's remove button.
    Q_INVOKABLE void removeImage(const QString& name);
    // The names this strip holds pinned now (tests).
    QSet<QString> pinnedNames() const { return m_pinned; }

signals:
    void configChanged();
    void shownChanged();
    // The new list, when `delegated`.
    void changeRequested(const QStringList& images);
    // A refusal or failure to show briefly ("单笔账单最多添加 9 张图片",
    // "该图片已在当前账单中", a Failure's own message, "操作未完成，请重试。").
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    bool followsRecord() const { return !m_delegated && !m_recordId.isEmpty(); }
    void followRecord();
    void refreshShown();
    void syncDraftPins();
    void applyUpdatedList(const QStringList& before, const QStringList& after);
    QCoro::Task<> writeList(QStringList before, QStringList after);

    QString m_recordId;
    QStringList m_images;
    bool m_delegated = false;
    bool m_readOnly = false;
    bool m_pinDraft = false;
    QStringList m_stored;
    QStringList m_shown;
    QSet<QString> m_pinned;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::attachment
