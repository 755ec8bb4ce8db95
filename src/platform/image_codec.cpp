#include "platform/image_codec.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace zm::platform {
namespace {

// The requested size with a missing side following the aspect ratio of
// `own`; none when nothing is requested or `own` is unknown.
std::optional<QSize> requestedSize(const QSize& own, std::optional<int> width, std::optional<int> height)
{
    if (width && height)
        return QSize(*width, *height);
    if (!own.isValid() || own.width() < 1 || own.height() < 1 || (!width && !height))
        return std::nullopt;
    if (width)
        return QSize(*width, std::max(1, int(std::lround(double(own.height()) * *width / own.width()))));
    return QSize(std::max(1, int(std::lround(double(own.width()) * *height / own.height()))), *height);
}

// The PNG writer's quality: Qt maps 50 to zlib level 4. Its default (zlib's
// level 6) spends about two and a half times as long on a decoded receipt
// photo for a file about 1 % smaller; the encode is most of a preparation.
constexpr int kPngWriterQuality = 50;

} // namespace

std::optional<QByteArray> QtImageCodec::firstFrameAsPng(const QByteArray& bytes, std::optional<int> width,
                                                        std::optional<int> height) const
{
    QBuffer input;
    input.setData(bytes);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&input);
    const std::optional<QSize> target = requestedSize(reader.size(), width, height);
    if (target)
        reader.setScaledSize(*target);
    QImage frame = reader.read();
    if (frame.isNull())
        return std::nullopt;
    // A reader that ignores the scaled size still gives the requested one.
    if (target && frame.size() != *target)
        frame = frame.scaled(*target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    writer.setQuality(kPngWriterQuality);
    if (!writer.write(frame))
        return std::nullopt;
    frame = QImage();
    return output.data();
}

} // namespace zm::platform
