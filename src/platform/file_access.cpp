#include "platform/file_access.h"

#include "core/failure.h"

#include <QSaveFile>

namespace zm {

void writeFileAtomically(const QUrl& target, const QByteArray& bytes)
{
    const Failure failed(FailureCode::storageUnavailable, kSaveFailedMessage);
    if (!target.isLocalFile())
        throw failed;
    QSaveFile file(target.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw failed;
}

} // namespace zm
