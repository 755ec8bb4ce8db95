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
    m_loading = true;
    if (container())
        inputs().followMember(kFileMember, attachmentBytesProvider(m_name));
    emit stateChanged();
}

QString AttachmentFileNotifier::source() const
{
    if (m_status != AttachmentFileStatus::image || m_loading || m_failed)
        return QString();
    return QStringLiteral("image://attachment/") + QString::number(fw::attachmentImageGeneration()) + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(m_name));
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
    const fw::ProviderSnapshot s = container()->snapshot(attachmentBytesProvider(m_name), false);
    const bool failed = s.status == fw::ProviderStatus::error;
    const bool loading = !failed && !s.hasValue;
    const AttachmentFileStatus status =
        s.hasValue ? s.value.value<AttachmentFileStatus>() : AttachmentFileStatus::missing;
    const qint64 generation = fw::attachmentImageGeneration();
    if (failed == m_failed && loading == m_loading && status == m_status && generation == m_generation)
        return;
    m_generation = generation;
    m_failed = failed;
    m_loading = loading;
    m_status = status;
    emit stateChanged();
}

} // namespace zm::attachment
