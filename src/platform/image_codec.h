#pragma once

// QtImageCodec: the image codec of the recognition clients' preparation
// (domain/recognition/image_payload.h) over Qt's image plugins. The first
// frame is decoded at the requested size by the reader itself
// (QImageReader::setScaledSize, so JPEG decodes scaled), and written as PNG
// at zlib level 4.
// Qt's allocation limit stays as Qt sets it: an image it refuses to decode
// gives none, and the preparation sends the bytes unchanged. Debian's Qt 6.4
// with its image-format plugins reads JPEG, PNG, GIF, BMP, WebP and TIFF; it
// has no HEIC, HEIF or AVIF decoder, so those give none. Safe on any thread.

#include "domain/recognition/image_payload.h"

namespace zm::platform {

class QtImageCodec final : public recognition::ImageCodec {
public:
    std::optional<QByteArray> firstFrameAsPng(const QByteArray& bytes, std::optional<int> width,
                                              std::optional<int> height) const override;
};

} // namespace zm::platform
