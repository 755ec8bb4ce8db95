#pragma once

// The multipart form body that the OCR and speech uploads share, and the
// one-pixel probe image of the OCR endpoint test. Pure.
//
// The body has no preamble: each text field ("--" boundary CRLF, its
// Content-Disposition line, an empty line, the value, CRLF) in the given
// order, then the file part (its Content-Disposition line with the file
// name, its Content-Type line, an empty line, the bytes) and the closing
// CRLF "--" boundary "--" CRLF. Texts are UTF-8; a field or file name has
// every double quote replaced by "%22" and every CR and LF removed, so a
// name cannot end its header line or its quoted string.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace zm::recognition {

using MultipartFields = QList<std::pair<QString, QString>>;

// The name as it stands between the quotes of a part header.
QString escapeMultipartName(const QString& name);

// The body of `fields` and one file part.
QByteArray encodeMultipartFormData(const QString& boundary, const QString& contentType, const QByteArray& fileBytes,
                                   const QString& fieldName, const QString& fileName,
                                   const MultipartFields& fields = {});

// The fixed 70-byte PNG of one transparent pixel (1 × 1, 8-bit RGBA) that
// the endpoint test uploads as "probe.png".
const QByteArray& probeOnePixelPng();

} // namespace zm::recognition
