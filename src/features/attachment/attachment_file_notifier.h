// The state one AttachmentImageBox shows (QML `AttachmentFileNotifier`):
// loading, the read failed, the file is missing, it holds no picture Qt can
// decode, or a picture, whose source is image://attachment/<generation>/<name>
// (the generation moves after a database replacement).
#pragma once

#include "features/attachment/attachment_codes_qml.h"
#include "features/attachment/attachment_providers.h"
#include "features/framework/screen_inputs.h"

#include <QtQml/qqmlregistration.h>

namespace zm::attachment {

class AttachmentFileNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(zm::attachment::attachmentcodes::AttachmentFileStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString source READ source NOTIFY stateChanged)

public:
    explicit AttachmentFileNotifier(QObject* parent = nullptr);

    QString fileName() const { return m_name; }
    void setFileName(const QString& name);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    AttachmentFileStatus status() const { return m_status; }
    QString source() const;

signals:
    void stateChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    QString m_name;
    bool m_loading = true;
    bool m_failed = false;
    AttachmentFileStatus m_status = AttachmentFileStatus::missing;
    qint64 m_generation = -1;
};

} // namespace zm::attachment
