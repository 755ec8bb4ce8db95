// The state one AttachmentImageBox shows (QML `AttachmentFileNotifier`):
// loading, the read failed, the file is missing, it holds no picture Qt can
// decode, or a picture, whose source is image://attachment/<generation>/<name>
// (the generation moves after a database replacement).
#pragma once

#include "features/attachment/attachment_codes_qml.h"
#include "features/attachment/attachment_providers.h"
#include "features/framework/screen_inputs.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::attachment {

class AttachmentFileNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // One signal per property: a box taking another file re-evaluates only
    // the bindings that read what changed (a scrolled gallery changes the
    // files of a dozen boxes in a frame).
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(zm::attachment::attachmentcodes::AttachmentFileStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)

public:
    explicit AttachmentFileNotifier(QObject* parent = nullptr);

    QString fileName() const { return m_name; }
    // Follows the file's state; a state the container already holds (another
    // box shows the file) shows at once, without a loading state between.
    void setFileName(const QString& name);
    bool loading() const { return m_state.loading; }
    bool failed() const { return m_state.failed; }
    AttachmentFileStatus status() const { return m_state.status; }
    // The picture's URL; empty unless the file holds a picture and its state
    // is known.
    QString source() const { return m_source; }

signals:
    void fileNameChanged();
    void loadingChanged();
    void failedChanged();
    void statusChanged();
    void sourceChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    struct FileState {
        bool loading = true;
        bool failed = false;
        AttachmentFileStatus status = AttachmentFileStatus::missing;
    };
    // The state the container holds for the file now, or none while it has
    // neither a value nor an error (the read still runs, or nothing follows
    // the file yet).
    std::optional<FileState> heldState() const;
    // Takes `next` and tells QML what changed, property by property (the
    // source also moves with the file name and the image generation).
    void show(const FileState& next);

    QString m_name;
    FileState m_state;
    QString m_source;
};
} // namespace zm::attachment
