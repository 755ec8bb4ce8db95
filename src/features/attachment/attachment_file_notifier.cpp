/*
 * Turns the bytes provider of one attachment name into a file state and an image URL. A new name
 * and a changed input both end in show(), which emits only the signals whose values moved. Without
 * a name or container, heldState() yields nothing and a default FileState is shown.
 */
#include "features/attachment/attachment_file_notifier.h"

#include "features/framework/database_replace_refresh.h"
#include "features/framework/provider_container.h"

#include <QUrl>

namespace zm::attachment {

namespace {
const QString kFileMember = QStringLiteral("attachmentFile");
}

AttachmentFileNotifier::AttachmentFileNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void AttachmentFileNotifier::setFileName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    // Before there is a container only the name is kept; followInputs() follows it later.
    if (container())
        inputs().followMember(kFileMember, attachmentBytesProvider(m_name));
    emit fileNameChanged();
    show(heldState().value_or(FileState{}));
}

std::optional<AttachmentFileNotifier::FileState> AttachmentFileNotifier::heldState() const
{
    if (m_name.isEmpty() || !container())
        return std::nullopt;
    const fw::ProviderSnapshot s = container()->snapshot(attachmentBytesProvider(m_name), false);
    FileState state;
    // An error wins over a value still held: the state is failed, yet keeps that value's status.
    state.failed = s.status == fw::ProviderStatus::error;
    state.loading = !state.failed && !s.hasValue;
    if (state.loading)
        return std::nullopt;
    state.status = s.hasValue ? s.value.value<AttachmentFileStatus>() : AttachmentFileStatus::missing;
    return state;
}

void AttachmentFileNotifier::show(const FileState& next)
{
    const FileState was = m_state;
    // State and source are both stored before the first signal, so a slot never reads a mix of old
    // and new.
    m_state = next;
    QString source;
    if (next.status == AttachmentFileStatus::image && !next.loading && !next.failed)
        source = QStringLiteral("image://attachment/") + QString::number(fw::attachmentImageGeneration())
            + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(m_name));
    const bool sourceMoved = source != m_source;
    m_source = source;
    if (was.loading != next.loading)
        emit loadingChanged();
    if (was.failed != next.failed)
        emit failedChanged();
    if (was.status != next.status)
        emit statusChanged();
    if (sourceMoved)
        emit sourceChanged();
}

void AttachmentFileNotifier::followInputs()
{
    if (!m_name.isEmpty())
        inputs().followMember(kFileMember, attachmentBytesProvider(m_name));
}

void AttachmentFileNotifier::inputsChanged()
{
    if (m_name.isEmpty() || !container())
        return;
    show(heldState().value_or(FileState{}));
}

} // namespace zm::attachment
