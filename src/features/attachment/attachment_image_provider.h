// The image provider behind "image://attachment/<generation>/<name>",
// "image://attachment/<generation>/r<radius>/<name>" (the picture cut to the
// requested size with rounded, transparent corners of that radius) and
// "image://attachment/<generation>/r<radius>f<foot>/<name>" (the same with
// its lowest <foot> rows shaded, as a tile's amount band lies on it): the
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

#include <QImage>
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

    // What the cache holds now, in bytes (tests, benchmarks).
    static qint64 cachedBytes();

private:
    QPointer<fw::ProviderContainer> m_container;
};

// How a picture is cut for its box: the corner radius and the height of
// the shaded foot, both in pixels (0: none).
struct AttachmentPictureCut {
    int radius = 0;
    int footShade = 0;
    friend bool operator==(const AttachmentPictureCut&, const AttachmentPictureCut&) = default;
};

// The picture at `path` decoded at `requested` (keeping its aspect within
// the box, never larger than the file), cut to `requested` with transparent
// rounded corners when the cut's radius is above 0 and with its lowest
// `footShade` rows darkened (the amount band's shade, #8A000000) when that is
// above 0 too; a null image with the reader's error when it cannot be
// decoded.
QImage decodeAttachmentPicture(const QString& path, const QSize& requested, AttachmentPictureCut cut, QString* error);
inline QImage decodeAttachmentPicture(const QString& path, const QSize& requested, int radius, QString* error)
{
    return decodeAttachmentPicture(path, requested, AttachmentPictureCut{radius, 0}, error);
}

// The id's file name: its last part ("<generation>/<name>",
// "<generation>/r<radius>/<name>", "<generation>/r<radius>f<foot>/<name>").
QString attachmentNameOfImageId(const QString& id);
// The id's cut: the radius (0..64) and the foot (0..128), each 0 when the id
// names none or the part is not "r" + a number, optionally + "f" + a number.
AttachmentPictureCut attachmentPictureCutOfImageId(const QString& id);
// The id's corner radius (0..64): 0 when it names none or not a number.
inline int attachmentCornerRadiusOfImageId(const QString& id) { return attachmentPictureCutOfImageId(id).radius; }

} // namespace zm::attachment
