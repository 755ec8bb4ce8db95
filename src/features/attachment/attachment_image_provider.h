// The image provider behind "image://attachment/<generation>/<name>": the
// name goes through the attachment service's path validation on the UI loop
// (a name from a restored or synced database is never joined to a path
// here), then the file is decoded on a pool thread at the requested size by
// Qt's image readers (QImageReader::setScaledSize), never whole for a
// thumbnail. Decoded pictures are kept in one cache bounded by bytes, least
// recently used first out; a miss reads the file again (a name's bytes
// never change). The generation changes after a database replacement, so
// the engine's own cache never answers for a replaced directory. A file that
// cannot be read or decoded answers an error (the image box shows its own
// state for those).
#pragma once

#include <QPointer>
#include <QQuickAsyncImageProvider>

namespace zm::fw {
class ProviderContainer;
}

namespace zm::attachment {

class AttachmentImageProvider : public QQuickAsyncImageProvider {
public:
    explicit AttachmentImageProvider(fw::ProviderContainer* container);
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The cache's bound in bytes, and what it holds now (tests, benchmarks).
    static qint64 cacheLimitBytes();
    static qint64 cachedBytes();

private:
    QPointer<fw::ProviderContainer> m_container;
};

// The id's file name: what follows the generation ("<generation>/<name>").
QString attachmentNameOfImageId(const QString& id);

} // namespace zm::attachment
