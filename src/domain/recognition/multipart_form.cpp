/*
 * Joins the parts of an upload body as raw bytes, escaping names on the way, and supplies a tiny
 * image for probing. The caller must pick a boundary that occurs in no value nor in the file
 * bytes.
 */
#include "domain/recognition/multipart_form.h"

namespace zm::recognition {

QString escapeMultipartName(const QString& name)
{
    QString out = name;
    out.replace(u'"', QStringLiteral("%22"));
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

QByteArray encodeMultipartFormData(const QString& boundary, const QString& contentType, const QByteArray& fileBytes,
                                   const QString& fieldName, const QString& fileName, const MultipartFields& fields)
{
    static const QByteArray crlf("\r\n");
    // With boundary "abc" each part opens with "--abc", and the body ends with "--abc--".
    const QByteArray dashBoundary = "--" + boundary.toUtf8();
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += dashBoundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + escapeMultipartName(name).toUtf8() + "\"" + crlf;
        body += crlf;
        body += value.toUtf8() + crlf;
    }
    body += dashBoundary + crlf;
    body += "Content-Disposition: form-data; name=\"" + escapeMultipartName(fieldName).toUtf8() + "\"; filename=\""
        + escapeMultipartName(fileName).toUtf8() + "\"" + crlf;
    body += "Content-Type: " + contentType.toUtf8() + crlf;
    body += crlf;
    // Appended untouched, with no text conversion, so binary content including zero bytes keeps
    // its exact length.
    body += fileBytes;
    body += crlf + dashBoundary + "--" + crlf;
    return body;
}

const QByteArray& probeOnePixelPng()
{
    // Decoded once and kept, so the returned reference stays valid between calls.
    static const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f030008fc02fe"
        "78c4b2b00000000049454e44ae426082");
    return png;
}

} // namespace zm::recognition
