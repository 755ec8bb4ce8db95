// How an S3 request is addressed and signed: object keys from the configured
// prefix and a relative path, the percent-encoding and canonical query of
// Signature Version 4, the request URL and Host header (path style or
// virtual host), the amz date texts and the header form of the signature
// (service "s3", "AWS4-HMAC-SHA256", the payload always hashed). Pure: no
// state, no input or output; the caller gives the time. Every failure is a
// validation Failure thrown before any request is made.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace zm::sync {

inline const QString kDefaultS3Prefix = QStringLiteral("Zorvelmoor");

// Query parameters by name.
using S3QueryParameters = QMap<QString, QString>;

// Where one request goes. `uri` is scheme "://" hostHeader canonicalUri and
// "?" canonicalQueryString when that is non-empty, so what is sent is byte
// for byte what was signed.
struct S3ResolvedTarget {
    QUrl uri;
    QString hostHeader;
    QString canonicalUri;
    QString canonicalQueryString;
};

// The headers to set: the signed ones in ascending name order, then
// "Authorization".
struct SignedS3Request {
    S3ResolvedTarget target;
    QList<QPair<QString, QString>> headers;
    // The value of the header `name` (lower case), or none.
    std::optional<QString> header(const QString& name) const;
};

// What signS3Request takes.
struct S3SigningInput {
    QString accessKeyId = QString();
    QList<QPair<QString, QString>> extraHeaders = {};
    QString method = QString();
    std::optional<QByteArray> payload = std::nullopt;
    QString region = QString();
    QString secretAccessKey = QString();
    S3ResolvedTarget target = {};
    QDateTime time = QDateTime();
};

// The trimmed prefix split at "/" without empty segments, joined with "/";
// "Zorvelmoor" when nothing is left. Fails with "非法的 S3 对象前缀：" +
// prefix for a backslash or NUL and "S3 对象前缀禁止包含相对越界段：" + prefix
// for a "." or ".." segment (the prefix as passed in).
QString normalizeS3Prefix(const QString& prefix);

// The normalised prefix and the segments of the relative path
// (validateCloudRelativeSegments, empty allowed) joined with "/", plus "/"
// when `trailingSlash`. Fails with the failures of either rule.
QString joinS3ObjectKey(const QString& prefix, const QString& path, bool trailingSlash = false);

// UTF-8 bytes with A-Z, a-z, 0-9, "-", ".", "_" and "~" as themselves and
// every other byte (including "/") as "%" and two upper-case hex digits.
QString s3UriEncode(const QString& text);

// Names and values encoded, sorted by name then value, joined as
// name=value with "&"; "" for no parameters.
QString buildCanonicalQueryString(const S3QueryParameters& parameters);

// The trimmed endpoint when it is an absolute http or https URL with a host,
// else none.
std::optional<QUrl> parseS3Endpoint(const QString& endpoint);
// Whether the trimmed bucket is non-empty, holds no "/", "\" or space and is
// not "." or "..".
bool isValidS3BucketName(const QString& bucket);

// The request target. Path style (also for every IPv6 endpoint): base path,
// bucket, key; virtual host: the bucket before the host (unless the host
// already starts with it and a dot), base path, key. Default ports are left
// out of the Host header. Fails with "无效的 S3 Endpoint 地址", "无效的 S3
// Bucket 名称" or "非法的 S3 对象键：" + key.
S3ResolvedTarget resolveS3RequestTarget(const QString& bucket, const QString& endpoint, bool forcePathStyle,
                                        const QString& objectKey,
                                        const S3QueryParameters& queryParameters = S3QueryParameters());

// "20240102T030405Z" of the instant in UTC; fractions dropped.
QString formatAmzDate(const QDateTime& time);
// The first eight characters of formatAmzDate.
QString formatAmzDateStamp(const QDateTime& time);

// Signs the request: host, x-amz-content-sha256, x-amz-date and the extra
// headers (names lower-cased, values with white space runs folded; an extra
// header replaces one of the same name), the region "auto" when blank.
// Fails with "S3 Access Key 与密钥不能为空" for an empty key id or secret.
SignedS3Request signS3Request(const S3SigningInput& input);

// SHA-256 hex of the empty string: the payload hash of a bodiless request.
inline const QString kEmptyPayloadSha256 =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

} // namespace zm::sync
