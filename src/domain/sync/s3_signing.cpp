/*
 * Builds S3 requests signed with AWS Signature Version 4. resolveS3RequestTarget turns endpoint,
 * bucket, key and query into a URL together with the host, path and query strings to be signed;
 * signS3Request hashes those strings with the headers and the payload and adds the Authorization
 * header. Both the URL and the signature come from the same encoded text, so a request must go out
 * with the returned target and headers unchanged. The remaining functions supply the normalising,
 * validating and encoding that these two and the configuration code depend on.
 */
#include "domain/sync/s3_signing.h"

#include "core/failure.h"
#include "domain/sync/cloud_sync_rules.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <algorithm>

namespace zm::sync {
namespace {

QString sha256HexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Qt takes the message first and the key second, the reverse of this signature; swapping them
// would still give a well-formed but wrong signature.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Leading and trailing white space removed, every inner run one space.
QString foldHeaderValue(const QString& value) { return value.simplified(); }

// The host part excludes the port, so a colon can only come from an IPv6 literal.
bool isIpv6Host(const QString& host) { return host.contains(QLatin1Char(':')); }

} // namespace

// The match is case-sensitive: the signed names are stored in lower case, so "host" is found and
// "Host" is not, while "Authorization" keeps its capital.
std::optional<QString> SignedS3Request::header(const QString& name) const
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return std::nullopt;
}

QString normalizeS3Prefix(const QString& prefix)
{
    const QString trimmed = prefix.trimmed();
    if (trimmed.isEmpty())
        return kDefaultS3Prefix;
    if (trimmed.contains(QLatin1Char('\\')) || trimmed.contains(QChar(0)))
        throwValidation(QStringLiteral("非法的 S3 对象前缀：") + prefix);
    // Skipping empty parts drops leading, trailing and doubled slashes, so "/a//b/" becomes "a/b"
    // and "///" falls back to the default. Only whole segments are compared with "..", so "a..b"
    // is accepted.
    const QStringList segments = trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throwValidation(QStringLiteral("S3 对象前缀禁止包含相对越界段：") + prefix);
    return segments.isEmpty() ? kDefaultS3Prefix : segments.join(QLatin1Char('/'));
}

QString joinS3ObjectKey(const QString& prefix, const QString& path, bool trailingSlash)
{
    // A blank prefix becomes the default one, so keys built here lie under a prefix and not at the
    // bucket root.
    QStringList parts{normalizeS3Prefix(prefix)};
    parts += validateCloudRelativeSegments(path, true);
    QString key = parts.join(QLatin1Char('/'));
    if (trailingSlash)
        key += QLatin1Char('/');
    return key;
}

// A "/" is encoded as "%2F" as well, so a path has to be encoded segment by segment and joined
// afterwards.
QString s3UriEncode(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Qt's unreserved set is exactly ALPHA, DIGIT, "-", ".", "_" and "~",
    // and its hex digits are upper case.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString buildCanonicalQueryString(const S3QueryParameters& parameters)
{
    if (parameters.isEmpty())
        return QString();
    QList<QPair<QString, QString>> pairs;
    pairs.reserve(parameters.size());
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        pairs.append({s3UriEncode(it.key()), s3UriEncode(it.value())});
    // Sorting must follow encoding, as the canonical order is that of the encoded names: "é"
    // becomes "%C3%A9" and sorts before "z", though the raw letter sorts after it. Equal names are
    // ordered by value, and an empty value still yields "name=".
    std::sort(pairs.begin(), pairs.end());
    QStringList joined;
    joined.reserve(pairs.size());
    for (const auto& [name, value] : pairs)
        joined.append(name + QLatin1Char('=') + value);
    return joined.join(QLatin1Char('&'));
}

// Text without a scheme is a relative URL and gives nullopt. A path in the endpoint is allowed and
// is later placed in front of the bucket and key.
std::optional<QUrl> parseS3Endpoint(const QString& endpoint)
{
    const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.authority().isEmpty() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool isValidS3BucketName(const QString& bucket)
{
    // Only the trimmed name is judged, so a caller must trim before using the bucket, as
    // resolveS3RequestTarget does.
    const QString b = bucket.trimmed();
    return !b.isEmpty() && !b.contains(QLatin1Char('/')) && !b.contains(QLatin1Char('\\'))
        && !b.contains(QLatin1Char(' ')) && b != QLatin1String(".") && b != QLatin1String("..");
}

S3ResolvedTarget resolveS3RequestTarget(const QString& bucket, const QString& endpoint, bool forcePathStyle,
                                        const QString& objectKey, const S3QueryParameters& queryParameters)
{
    const std::optional<QUrl> url = parseS3Endpoint(endpoint);
    if (!url)
        throwValidation(QStringLiteral("无效的 S3 Endpoint 地址"));
    if (!isValidS3BucketName(bucket))
        throwValidation(QStringLiteral("无效的 S3 Bucket 名称"));
    const QString bucketName = bucket.trimmed();
    const QString scheme = url->scheme().toLower();

    // The path is decoded here because each segment is encoded again below; an already encoded
    // "%20" would otherwise end up as "%2520".
    const QStringList baseSegments = url->path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList keySegments = objectKey.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : keySegments)
        if (segment == QLatin1String(".") || segment == QLatin1String("..") || segment.contains(QChar(0)))
            throwValidation(QStringLiteral("非法的 S3 对象键：") + objectKey);
    // The split loses a closing slash, so it is remembered here and put back after encoding. A
    // lone "/" does not count as one.
    const bool keyTrailingSlash = objectKey.size() > 1 && objectKey.endsWith(QLatin1Char('/'));

    const QString rawHost = url->host(QUrl::FullyEncoded);
    QString host = rawHost;
    // An IPv6 literal needs brackets, or its last group could not be told from a port.
    if (isIpv6Host(host) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');

    QStringList pathSegments = baseSegments;
    // Path style puts the bucket after the endpoint's own path: path "/gw", bucket "b" and key
    // "x/y" give "/gw/b/x/y". IPv6 hosts are forced into it, as an address cannot take a bucket
    // label in front. Otherwise the bucket becomes the first host label, unless the endpoint
    // already starts with it.
    if (forcePathStyle || isIpv6Host(rawHost)) {
        pathSegments.append(bucketName);
    } else if (!host.toLower().startsWith(bucketName.toLower() + QLatin1Char('.'))) {
        host = bucketName + QLatin1Char('.') + host;
    }
    pathSegments += keySegments;

    const int port = url->port();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // port() is -1 when the endpoint names none. The default port is left out because HTTP clients
    // normally omit it from the Host header, which is signed; 443 under http is not the default
    // and stays.
    if (port >= 0 && port != defaultPort)
        host += QLatin1Char(':') + QString::number(port);

    S3ResolvedTarget target;
    target.hostHeader = host;
    QStringList encoded;
    encoded.reserve(pathSegments.size());
    for (const QString& segment : pathSegments)
        encoded.append(s3UriEncode(segment));
    target.canonicalUri = QLatin1Char('/') + encoded.join(QLatin1Char('/'));
    // Without segments the path is already "/", and a second slash would name another resource.
    if (keyTrailingSlash && !pathSegments.isEmpty())
        target.canonicalUri += QLatin1Char('/');
    target.canonicalQueryString = buildCanonicalQueryString(queryParameters);
    // Reusing the canonical path and query keeps the URL identical to what is signed; fromEncoded
    // then takes the percent escapes as they are.
    QString text = scheme + QStringLiteral("://") + host + target.canonicalUri;
    if (!target.canonicalQueryString.isEmpty())
        text += QLatin1Char('?') + target.canonicalQueryString;
    target.uri = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    return target;
}

// Converting to UTC first is required, since the "Z" is only a quoted literal and shifts nothing.
QString formatAmzDate(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }

QString formatAmzDateStamp(const QDateTime& time) { return formatAmzDate(time).left(8); }

SignedS3Request signS3Request(const S3SigningInput& input)
{
    const QString method = input.method.trimmed().toUpper();
    const QString accessKeyId = input.accessKeyId.trimmed();
    const QString region = input.region.trimmed().isEmpty() ? QStringLiteral("auto") : input.region.trimmed();
    if (accessKeyId.isEmpty() || input.secretAccessKey.isEmpty())
        throwValidation(QStringLiteral("S3 Access Key 与密钥不能为空"));

    const QString amzDate = formatAmzDate(input.time);
    // The day is cut from the timestamp already formatted, so the credential scope and x-amz-date
    // cannot name different days.
    const QString dateStamp = amzDate.left(8);
    // A missing payload and an empty one are signed alike, with the constant hash of no bytes.
    const QString payloadHash =
        input.payload && !input.payload->isEmpty() ? sha256HexOf(*input.payload) : kEmptyPayloadSha256;

    // The headers to sign, by name (QMap keeps them in ascending order).
    QMap<QString, QString> signedHeaders;
    signedHeaders.insert(QStringLiteral("host"), foldHeaderValue(input.target.hostHeader));
    signedHeaders.insert(QStringLiteral("x-amz-content-sha256"), payloadHash);
    signedHeaders.insert(QStringLiteral("x-amz-date"), amzDate);
    for (const auto& [name, value] : input.extraHeaders) {
        // Lower-casing comes before the insert because the canonical form sorts lower-case names.
        // Extra names that differ only in case fall together, and the last value wins.
        const QString key = name.trimmed().toLower();
        if (!key.isEmpty())
            signedHeaders.insert(key, foldHeaderValue(value));
    }

    QString canonicalHeaders;
    QStringList names;
    for (auto it = signedHeaders.constBegin(); it != signedHeaders.constEnd(); ++it) {
        canonicalHeaders += it.key() + QLatin1Char(':') + it.value() + QLatin1Char('\n');
        names.append(it.key());
    }
    const QString signedNames = names.join(QLatin1Char(';'));
    // canonicalHeaders already ends with a line feed, so the one added after it makes the blank
    // line the format requires before the signed names.
    const QString canonicalRequest = method + QLatin1Char('\n') + input.target.canonicalUri + QLatin1Char('\n')
        + input.target.canonicalQueryString + QLatin1Char('\n') + canonicalHeaders + QLatin1Char('\n') + signedNames
        + QLatin1Char('\n') + payloadHash;

    // The same scope text goes into the string to sign and into the Credential field; the server
    // rejects the request if they disagree.
    const QString scope = dateStamp + QLatin1Char('/') + region + QStringLiteral("/s3/aws4_request");
    const QString stringToSign = QStringLiteral("AWS4-HMAC-SHA256\n") + amzDate + QLatin1Char('\n') + scope
        + QLatin1Char('\n') + sha256HexOf(canonicalRequest.toUtf8());

    // The signing key is chained through date, region, service and terminator, in that order. Each
    // step passes on the raw digest bytes; only the final signature is written as hex. The secret
    // goes in untrimmed.
    QByteArray key = hmacSha256((QStringLiteral("AWS4") + input.secretAccessKey).toUtf8(), dateStamp.toUtf8());
    key = hmacSha256(key, region.toUtf8());
    key = hmacSha256(key, QByteArrayLiteral("s3"));
    key = hmacSha256(key, QByteArrayLiteral("aws4_request"));
    const QString signature = QString::fromLatin1(hmacSha256(key, stringToSign.toUtf8()).toHex());

    SignedS3Request out;
    out.target = input.target;
    // The folded values that were signed are the ones returned, so sending the caller's original
    // spacing instead is not needed. Authorization comes last and is not among the signed names,
    // as it contains the signature.
    for (auto it = signedHeaders.constBegin(); it != signedHeaders.constEnd(); ++it)
        out.headers.append({it.key(), it.value()});
    out.headers.append({QStringLiteral("Authorization"),
                        QStringLiteral("AWS4-HMAC-SHA256 Credential=") + accessKeyId + QLatin1Char('/') + scope
                            + QStringLiteral(", SignedHeaders=") + signedNames + QStringLiteral(", Signature=")
                            + signature});
    return out;
}

} // namespace zm::sync
