/*
 * Talks to an S3-compatible store over HTTP: public operations go through withClient, which
 * supplies a session and unifies errors, and then through send, which signs and exchanges one
 * request. The operation loops judge the status and send at most twice, the second time with a
 * corrected region or, for a PUT, without its condition. What answers teach is kept on the client
 * and shared by its sessions: the region override, the last signing region, the last ETag and the
 * server's time. Listings are read by a small tag scanner and followed page by page, and an
 * incomplete one is refused with a failure. After abortActiveSessions, newly opened sessions are
 * handed out already closed.
 */
#include "data/sync/s3/s3_client.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "core/failure.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace zm::sync {
namespace {

const QString kS3Unconfigured = QStringLiteral("S3 对象存储未配置");
const QString kS3ConnectFailed = QStringLiteral("无法连接 S3 服务器，请检查网络或 Endpoint 地址");
const QString kS3TlsFailed = QStringLiteral("S3 TLS 证书握手失败，请检查 HTTPS 配置");
const QString kS3ProtocolFailed = QStringLiteral("S3 HTTP 协议响应异常");
const QString kS3TimedOut = QStringLiteral("连接 S3 服务器超时，请稍后重试");
const QString kS3Unfinished = QStringLiteral("S3 远端请求未完成");
const QString kS3ShortBody = QStringLiteral("下载中断：S3 对象字节长度与响应头不一致");
const QString kS3PutLabel = QStringLiteral("上传 S3 对象");
const QString kS3GetLabel = QStringLiteral("读取远端对象");
const QString kS3HeadLabel = QStringLiteral("检查远端对象");
const QString kS3DeleteLabel = QStringLiteral("删除 S3 对象");
const QString kS3ListLabel = QStringLiteral("获取 S3 对象列表");
// The ".tmp" ending keeps a probe object that could not be deleted out of listRelativeFileNames.
const QString kS3ProbeName = QStringLiteral(".zorvelmoor_s3_probe.tmp");
const QByteArray kS3ProbeBody = QByteArrayLiteral("zorvelmoor-s3-probe-v1");
// The idle time-out the default client had when the factory gives none.
constexpr int kDefaultClientIdleMs = 15000;

// The failure of a transport trouble: a time-out, the TLS handshake, a
// broken answer, a connection that failed or closed (before the answer's
// status, or inside its body), a session closed; anything else left the
// request unfinished.
[[noreturn]] void throwS3Transport(const HttpAnswer& answer, bool statusKnown)
{
    using Trouble = HttpAnswer::Trouble;
    // The order of the tests picks the message: a time-out is reported as such even if the TLS
    // flag is set, and a connection trouble with that flag is reported as a TLS failure, not as an
    // unreachable server.
    if (answer.trouble == Trouble::timedOut)
        throw Failure(FailureCode::remoteUnavailable, kS3TimedOut);
    if (answer.tlsFailed)
        throw Failure(FailureCode::remoteUnavailable, kS3TlsFailed);
    if (answer.trouble == Trouble::protocol)
        throw Failure(FailureCode::remoteUnavailable, kS3ProtocolFailed);
    // With the status already received the server was clearly reached, so a lost connection counts
    // as a broken answer and not as a failed connect.
    if (answer.trouble == Trouble::connection)
        throw Failure(FailureCode::remoteUnavailable, statusKnown ? kS3ProtocolFailed : kS3ConnectFailed);
    throw Failure(FailureCode::remoteUnavailable, kS3Unfinished);
}

bool isRegionText(const QString& text)
{
    // `\z` matches at the very end only, whereas `$` would also accept a line feed after the
    // region. The text comes from the server and goes into later signatures.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]+\\z"));
    return pattern.match(text).hasMatch();
}

// The body as UTF-8 text; "" when it does not decode.
QString bodyText(const QByteArray& body)
{
    // Meant for error bodies, which are searched for error codes: an undecodable one merely
    // matches none of them, and the status alone decides.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    return decoder.hasError() ? QString() : text;
}

// ---- the listing's XML patterns ----

bool isPrefixChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'); }

// Where, from `from` on, the tag `<[prefix:]name` followed by `>` or white
// space starts (opening: true) or `</[prefix:]name` followed by optional
// white space and `>` (opening: false); `end` is after its ">".
qsizetype findTag(QStringView xml, QStringView name, qsizetype from, bool opening, qsizetype* end)
{
    const qsizetype n = xml.size();
    // Each candidate "<" is tried in turn; a mismatch goes on to the next "<" after it, so text
    // and other tags between are skipped.
    for (qsizetype at = xml.indexOf(QLatin1Char('<'), from); at >= 0 && at < n;
         at = xml.indexOf(QLatin1Char('<'), at + 1)) {
        qsizetype p = at + 1;
        if (!opening) {
            if (p >= n || xml[p] != QLatin1Char('/'))
                continue;
            ++p;
        }
        // An optional namespace prefix: letters, digits, "_" or "-", then ":".
        qsizetype q = p;
        // With "<ns:Key>" q stops at the colon and p moves behind it to "Key". With "<Key>" q
        // stops at ">", no colon follows, and p stays at the start of the name.
        while (q < n && isPrefixChar(xml[q]))
            ++q;
        if (q < n && xml[q] == QLatin1Char(':') && q > p)
            p = q + 1;
        if (p + name.size() > n || xml.sliced(p, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        p += name.size();
        // The text ends right after the name, so neither a ">" nor another tag can follow.
        if (p >= n)
            return -1;
        if (opening) {
            // The character after the name must end it, or a search for "Key" would also accept
            // "<KeyCount>". The form "<Key/>" is turned down here too, because of its slash.
            if (xml[p] != QLatin1Char('>') && !xml[p].isSpace())
                continue;
            const qsizetype close = xml.indexOf(QLatin1Char('>'), p);
            if (close < 0)
                return -1;
            if (xml[close - 1] == QLatin1Char('/'))
                continue; // an empty element has no text to read
            *end = close + 1;
            return at;
        }
        // A closing tag may have white space before its ">", as in "</Key >", but nothing else.
        while (p < n && xml[p].isSpace())
            ++p;
        if (p < n && xml[p] == QLatin1Char('>')) {
            *end = p + 1;
            return at;
        }
    }
    return -1;
}

// The content of the first element `name` from `from` on, untrimmed; `next`
// is after its closing tag.
std::optional<QStringView> elementContent(QStringView xml, QStringView name, qsizetype from, qsizetype* next)
{
    // The closing tag is sought from the end of the opening one, and the first of that name ends
    // the content; nesting is not counted. The result is a view into `xml` and is valid only as
    // long as that text. `next` is written only on success, so callers must not use it after
    // nullopt.
    qsizetype openEnd = 0;
    if (findTag(xml, name, from, true, &openEnd) < 0)
        return std::nullopt;
    qsizetype closeEnd = 0;
    const qsizetype close = findTag(xml, name, openEnd, false, &closeEnd);
    if (close < 0)
        return std::nullopt;
    *next = closeEnd;
    return xml.sliced(openEnd, close - openEnd);
}

// Numeric and the five named character references decoded; anything else
// stays as written.
QString decodeXmlReferences(QStringView text)
{
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // No semicolon remains, so no further reference can be complete and the rest is copied as
        // it is.
        if (semi < 0) {
            out.append(text.sliced(i));
            break;
        }
        const QStringView entity = text.sliced(i + 1, semi - i - 1);
        bool decoded = false;
        if (entity.startsWith(QLatin1Char('#'))) {
            const bool hex = entity.size() > 1 && (entity[1] == QLatin1Char('x') || entity[1] == QLatin1Char('X'));
            const QStringView digits = entity.sliced(hex ? 2 : 1);
            // `ok` ends up false for no digits ("&#;"), for a character outside the ASCII digits
            // of the base, and for a number too large for the conversion. Each of these leaves the
            // reference as written.
            bool ok = !digits.isEmpty();
            for (QChar d : digits)
                ok = ok && (hex ? isxdigit(d.toLatin1()) != 0 : d.isDigit() && d.unicode() < 128);
            const qulonglong value = ok ? digits.toULongLong(&ok, hex ? 16 : 10) : 0;
            // 0x10FFFF is the last Unicode code point. "&#x41;" and "&#65;" both give 65 and so
            // "A".
            if (ok && value <= 0x10FFFF) {
                const char32_t cp = char32_t(value);
                out.append(QString::fromUcs4(&cp, 1));
                decoded = true;
            }
        } else if (entity == QLatin1String("quot")) {
            out.append(QLatin1Char('"'));
            decoded = true;
        } else if (entity == QLatin1String("apos")) {
            out.append(QLatin1Char('\''));
            decoded = true;
        } else if (entity == QLatin1String("lt")) {
            out.append(QLatin1Char('<'));
            decoded = true;
        } else if (entity == QLatin1String("gt")) {
            out.append(QLatin1Char('>'));
            decoded = true;
        } else if (entity == QLatin1String("amp")) {
            out.append(QLatin1Char('&'));
            decoded = true;
        }
        // Decoded output is not scanned again: "&amp;lt;" becomes "&lt;", not "<". When nothing
        // was decoded only the "&" is copied and the scan goes on right behind it, so in "&x&lt;"
        // the failed entity "x&lt" does not swallow the valid one and the result is "&x<".
        if (decoded) {
            i = semi + 1;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

const QLatin1String kCdataOpen("<![CDATA[");
const QLatin1String kCdataClose("]]>");

QString elementText(QStringView content)
{
    const QStringView trimmed = content.trimmed();
    // A single CDATA section around the whole content is returned literally, without decoding
    // references. The first end marker must also be the last: "<![CDATA[a]]>b<![CDATA[c]]>" starts
    // and ends correctly but holds two sections, and goes to the loop below.
    if (trimmed.startsWith(kCdataOpen) && trimmed.endsWith(kCdataClose)
        && trimmed.size() >= kCdataOpen.size() + kCdataClose.size()
        && trimmed.indexOf(kCdataClose, kCdataOpen.size()) == trimmed.size() - kCdataClose.size())
        return trimmed.sliced(kCdataOpen.size(), trimmed.size() - kCdataOpen.size() - kCdataClose.size()).toString();
    if (!trimmed.contains(kCdataOpen))
        return decodeXmlReferences(trimmed);
    QString unwrapped;
    qsizetype at = 0;
    for (;;) {
        // Pieces outside and inside the sections are joined in order: "a<![CDATA[b]]>c" gives
        // "abc". Each round continues after the end marker just used.
        const qsizetype open = trimmed.indexOf(kCdataOpen, at);
        const qsizetype close = open < 0 ? -1 : trimmed.indexOf(kCdataClose, open + kCdataOpen.size());
        // Either no section is left or the last one is not closed; the remainder is taken as it
        // stands, in the second case with its opening marker.
        if (close < 0) {
            unwrapped += trimmed.sliced(at);
            break;
        }
        unwrapped += trimmed.sliced(at, open - at);
        unwrapped += trimmed.sliced(open + kCdataOpen.size(), close - open - kCdataOpen.size());
        at = close + kCdataClose.size();
    }
    return decodeXmlReferences(unwrapped);
}

// A missing element gives nullopt, while "<Key></Key>" gives an empty string; the parser below
// relies on the difference for dates and tokens.
std::optional<QString> tagIn(QStringView xml, QStringView name)
{
    qsizetype next = 0;
    const std::optional<QStringView> content = elementContent(xml, name, 0, &next);
    if (!content)
        return std::nullopt;
    return elementText(*content);
}

// Listing ETags lose their quotes, so "\"abc\"" becomes "abc"; one that holds nothing but quotes
// or blanks counts as missing.
std::optional<QString> etagWithoutQuotes(const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    QString text = *raw;
    text.remove(QLatin1Char('"'));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- the listing's XML --------------------------------------------------------

std::optional<QString> extractS3XmlTag(QStringView xml, QStringView name) { return tagIn(xml, name); }

S3ListObjectsPage parseS3ListObjectsV2Xml(QStringView xml)
{
    S3ListObjectsPage page;
    // A page without this tag counts as the last one.
    page.isTruncated = tagIn(xml, u"IsTruncated").value_or(QString()).toLower() == QLatin1String("true");
    const std::optional<QString> token = tagIn(xml, u"NextContinuationToken");
    // An empty token is treated as missing, so a truncated page with one is refused by listIn
    // instead of starting over from the first page.
    if (token && !token->isEmpty())
        page.nextContinuationToken = token;
    qsizetype at = 0;
    for (;;) {
        qsizetype next = 0;
        // Fields are read from within the entry's own view, so one without a size can't pick up
        // the size of its neighbour.
        const std::optional<QStringView> entry = elementContent(xml, u"Contents", at, &next);
        if (!entry)
            break;
        // The position advances before any `continue`, so an entry without a key is skipped and
        // the loop still makes progress.
        at = next;
        S3ListedObject object;
        object.key = tagIn(*entry, u"Key").value_or(QString());
        if (object.key.isEmpty())
            continue;
        bool ok = false;
        const qint64 size = tagIn(*entry, u"Size").value_or(QString()).toLongLong(&ok);
        // A missing, unreadable or negative size is stored as 0.
        object.size = ok && size > 0 ? size : 0;
        if (const std::optional<QString> modified = tagIn(*entry, u"LastModified"))
            object.lastModifiedMs = parseIso8601Ms(*modified).value_or(0);
        object.etag = etagWithoutQuotes(tagIn(*entry, u"ETag"));
        page.objects.push_back(std::move(object));
    }
    return page;
}

// ---- answers and sessions -------------------------------------------------------

S3Client::S3Client(S3Config config, HttpClientFactory factory, Clock clock)
    : m_config(std::move(config)), m_factory(std::move(factory)), m_clock(std::move(clock))
{}

// One value for all clients in the process, handed out by mutable reference. Each attempt reads it
// anew, so a change takes effect with the next request and for every client.
S3Timeouts& S3Client::timeouts()
{
    static S3Timeouts value;
    return value;
}

// Shared by all clients like the time-outs, but listIn reads the page limit once at its start; a
// change does not affect a listing under way.
S3ListLimits& S3Client::listLimits()
{
    static S3ListLimits value;
    return value;
}

// Used for signing and for working out retry delays. Without a clock the system time is taken.
qint64 S3Client::nowMs() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

// A region learned from an answer takes precedence over the configured one, so one correction
// serves later requests as well.
QString S3Client::signingRegion() const { return m_regionOverride.value_or(m_config.effectiveRegion()); }

void S3Client::requireConfigured() const
{
    if (!m_config.isConfigured())
        throwValidation(kS3Unconfigured);
    normalizeS3Prefix(m_config.remotePrefix);
}

S3Client::Session S3Client::openSession()
{
    auto session = std::make_shared<HttpSession>(m_factory);
    // After an abort the session is closed before anyone gets it. The caller needs no special
    // case: send refuses a closed session before anything goes out.
    if (m_aborted) {
        session->forceClose();
        return session;
    }
    // Only weak references are kept, so this list does not prolong a session's life. Dropping the
    // expired ones on each opening keeps it from growing with every one-shot call.
    std::erase_if(m_openedSessions, [](const std::weak_ptr<HttpSession>& s) { return s.expired(); });
    m_openedSessions.push_back(session);
    return session;
}

QCoro::Task<> S3Client::runSession(std::function<QCoro::Task<>(Session)> action)
{
    Session session = openSession();
    // The set holds a strong reference for the length of the run, which lets an abort reach the
    // session while the action is suspended.
    m_activeSessions.insert(session);
    std::exception_ptr error;
    // The error is held back so that the session is removed and closed on failure too, and
    // rethrown afterwards. The temporary lambda lasts until this co_await is complete, so its
    // references stay valid.
    error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> { co_await action(session); }());
    m_activeSessions.erase(session);
    session->forceClose();
    if (error)
        std::rethrow_exception(error);
}

void S3Client::abortActiveSessions()
{
    // Set before any session is closed: work that reacts to the closing by opening a new session
    // then gets a closed one.
    m_aborted = true;
    // The loop runs over a copy and the set is emptied first, so closing a session may lead to
    // changes of the set without disturbing the iteration. The opened list is taken out by
    // exchange for the same effect.
    const auto sessions = m_activeSessions;
    m_activeSessions.clear();
    for (const auto& session : sessions)
        session->forceClose();
    const std::vector<std::weak_ptr<HttpSession>> opened = std::exchange(m_openedSessions, {});
    // One-shot sessions are found only in this list, since runSession alone fills the active set.
    for (const std::weak_ptr<HttpSession>& weak : opened)
        if (const Session session = weak.lock())
            session->forceClose();
}

template <typename T>
QCoro::Task<T> S3Client::withClient(Session session, std::function<QCoro::Task<T>(Session)> action)
{
    // An incomplete configuration fails here, before a session exists that would need closing.
    requireConfigured();
    // An empty session means a call on its own: it gets a session that is closed afterwards. A
    // session passed in belongs to the caller and stays open, whether the action succeeds or
    // fails.
    const bool oneShot = !session;
    Session s = oneShot ? openSession() : session;
    std::exception_ptr error;
    // There is no optional<void>, so a bool takes its place for actions without a result.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    // The handlers go from special to general. std::logic_error derives from std::exception, so
    // behind the general handler it would be turned into a remote failure; a Failure is matched
    // first and keeps its own code and message.
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action(s);
            value = true;
        } else {
            value = co_await action(s);
        }
    } catch (const Failure&) {
        error = std::current_exception();
    } catch (const std::logic_error&) {
        throw; // a programming error is never taken for the store's failure
    } catch (const std::exception&) {
        // Whatever else ended the transfer (a session closed under it, a
        // reply torn down) reaches the run as the store's one failure, so its
        // retry and backoff rules see a remote failure, not a crash.
        error = std::make_exception_ptr(Failure(FailureCode::remoteUnavailable, kS3Unfinished));
    }
    if (oneShot)
        s->forceClose();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) {
        T out = std::move(*value);
        co_return out;
    }
}

// Runs for each answer that send accepts, error answers included. A date or region that is missing
// or unreadable leaves the earlier value in place.
void S3Client::record(const HttpAnswer& response)
{
    if (const std::optional<qint64> date = parseHttpDateHeaderMs(response.header("date")))
        m_lastServerTimeMs = date;
    const QString region = response.header("x-amz-bucket-region").value_or(QString()).trimmed();
    if (isRegionText(region))
        m_regionOverride = region;
}

bool S3Client::applyRegionCorrection(const HttpAnswer& response, const QString& body)
{
    // Only these statuses are taken as a sign of a wrong region; with any other, repeating the
    // request in another region is not tried.
    if (response.status != 301 && response.status != 307 && response.status != 308 && response.status != 400)
        return false;
    QString region = response.header("x-amz-bucket-region").value_or(QString()).trimmed();
    // Without the header the region is looked for in the error body. HEAD passes an empty text
    // here, so for it the header alone counts.
    if (region.isEmpty()) {
        static const QRegularExpression pattern(
            QStringLiteral("<(?:Region|BucketRegion)>([A-Za-z0-9-]+)</(?:Region|BucketRegion)>"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(body);
        if (match.hasMatch())
            region = match.captured(1).trimmed();
    }
    // The comparison is with the region the refused request was signed with, not with
    // m_regionOverride, because record has already put this answer's header there and the two
    // would match. Signed for "us-east-1" and answered 301 with "eu-west-1", the regions differ
    // and the retry is signed for "eu-west-1". If they are equal, a retry would only repeat the
    // failure.
    if (region.isEmpty() || !isRegionText(region) || region == m_lastSigningRegion.value_or(QString()))
        return false;
    m_regionOverride = region;
    return true;
}

// Does not return: each path throws. The order of the cases matters, as some look at the body
// whatever the status; HEAD passes an empty body and is judged by status alone.
void S3Client::throwForErrorStatus(int status, const QString& body, const QString& label,
                                   const std::optional<QString>& retryAfter) const
{
    const QString code = QString::number(status);
    // A lambda, so the delay is worked out only for the failures that carry one.
    auto retry = [&] { return parseHttpRetryAfterMs(retryAfter, nowMs()); };
    const QString authFailed =
        QStringLiteral("S3 认证失败（401 / InvalidAccessKeyId / SignatureDoesNotMatch），请检查密钥与 Region 配置");
    // Tested before the general 401 and 403 cases, which would otherwise blame the keys for a
    // wrong local clock.
    if ((status == 401 || status == 403) && body.contains(QLatin1String("RequestTimeTooSkewed")))
        throw Failure(FailureCode::authRequired,
                      QStringLiteral("S3 签名时钟偏差过大（RequestTimeTooSkewed），请校准本机系统时间后重试"), retry());
    if (status == 401)
        throw Failure(FailureCode::authRequired, authFailed);
    // Every remaining 403 ends in this block, so throttling or quota words in its body are not
    // considered.
    if (status == 403) {
        if (body.contains(QLatin1String("InvalidAccessKeyId")) || body.contains(QLatin1String("SignatureDoesNotMatch")))
            throw Failure(FailureCode::authRequired, authFailed);
        throw Failure(FailureCode::authRequired,
                      QStringLiteral("S3 认证失败或无存储桶权限（403），请检查密钥、Region 与 Bucket 配置"));
    }
    const QString throttled = label + QStringLiteral("触发远端限流或繁忙（S3 状态码 ") + code + QStringLiteral("）");
    // Some stores may name the throttling only in the body, so "SlowDown" counts under any status
    // that gets this far, a 400 for example.
    if (status == 429 || status == 503 || body.contains(QLatin1String("SlowDown")))
        throw Failure(FailureCode::remoteUnavailable, throttled, retry());
    // A 404 without this code falls through to the general failure at the end; the operations that
    // accept a missing object handle it before calling here.
    if (status == 404 && body.contains(QLatin1String("NoSuchBucket")))
        throw Failure(FailureCode::storageUnavailable,
                      QStringLiteral("S3 存储桶（Bucket）不存在，请检查名称与 Endpoint"));
    if (status == 507 || body.contains(QLatin1String("QuotaExceeded")))
        throw Failure(FailureCode::storageFull, QStringLiteral("S3 远端存储空间或配额不足"));
    throw Failure(FailureCode::remoteUnavailable,
                  label + QStringLiteral("失败（S3 状态码 ") + code + QStringLiteral("）"), retry());
}

// ---- one attempt ----------------------------------------------------------------

QCoro::Task<HttpAnswer> S3Client::send(Session session, Attempt attempt)
{
    const QByteArray method = attempt.method;
    // These references point into `attempt`, which is a by-value parameter held in the coroutine
    // frame, and so they outlast the suspension below.
    const std::optional<QByteArray>& body = attempt.body;
    const TransferProgress& onUpload = attempt.onUpload;
    const TransferProgress& onDownload = attempt.onDownload;
    const int responseTimeoutMs = attempt.responseTimeoutMs;
    const bool checkLength = attempt.checkLength;
    if (session->isClosed())
        throw Failure(FailureCode::remoteUnavailable, kS3ConnectFailed);
    // Read once, used for the signature and then stored as the last signing region.
    // applyRegionCorrection depends on that being exactly the region this request was signed with.
    const QString region = signingRegion();
    // Resolved and signed anew for each attempt, so a retry picks up the new region and a current
    // time.
    const S3ResolvedTarget target = resolveS3RequestTarget(m_config.bucket, m_config.endpoint, m_config.forcePathStyle,
                                                           attempt.objectKey, attempt.query);
    const SignedS3Request signedRequest =
        signS3Request({.accessKeyId = m_config.accessKeyId,
                       .extraHeaders = attempt.signedExtra,
                       .method = QString::fromLatin1(method),
                       .payload = body,
                       .region = region,
                       .secretAccessKey = m_config.secretAccessKey,
                       .target = target,
                       .time = QDateTime::fromMSecsSinceEpoch(nowMs(), QTimeZone::utc())});
    m_lastSigningRegion = region;

    net::HttpClientRequest request;
    request.method = method;
    request.url = target.uri;
    for (const auto& [name, value] : signedRequest.headers)
        request.headers.append({name.toUtf8(), value.toUtf8()});
    // Added after signing, so the signature does not cover them. The conditions and the cache
    // header take this way, the content type goes with the signed ones.
    for (auto it = attempt.unsignedHeaders.constBegin(); it != attempt.unsignedHeaders.constEnd(); ++it)
        request.headers.append({it.key(), it.value()});
    // PUT and DELETE state a length even when the body is empty or absent, where it is 0.
    request.sendContentLength = method == "PUT" || method == "DELETE" || body;
    request.body = body.value_or(QByteArray());
    request.onUpload = onUpload;
    request.onDownload = onDownload;
    request.uploadSliceBytes = kSliceBytes;
    // No limit on the size of an answer; the whole body is held in memory.
    request.maxBodyBytes = std::numeric_limits<qint64>::max();
    // The slice time-out while the body goes out, the operation's answer
    // time-out until the headers, the chunk gap while the answer's body
    // comes in; an error answer's body within the request time-out, whole.
    // Without a client of the factory's, no phase waits past 15 s.
    const auto bounded = [this](int ms) { return m_factory ? ms : std::min(ms, kDefaultClientIdleMs); };
    request.phaseTimeoutMs = bounded(timeouts().transferMs);
    request.headTimeoutMs = bounded(responseTimeoutMs);
    request.errorBodyTimeoutMs = bounded(timeouts().requestMs);
    HttpAnswer response = co_await net::exchangeHttpOnSession(session, std::move(request));
    using Trouble = HttpAnswer::Trouble;
    // Status 0 means no answer head arrived. These answers leave before record, so a timed-out one
    // changes neither the server time nor the region.
    if (response.trouble == Trouble::timedOut || response.status == 0)
        throwS3Transport(response, false);
    record(response);
    const qint64 expected = response.expectedLength;
    if (response.trouble == Trouble::connection || response.trouble == Trouble::protocol) {
        // The connection ended inside the body.
        if (checkLength && expected >= 0 && response.body.size() != expected)
            throw Failure(FailureCode::remoteUnavailable, kS3ShortBody);
        throwS3Transport(response, true);
    }
    // An exchange without trouble can still be short: 10 bytes announced and 7 received is a
    // failure. Only a 200 is checked here, so an odd length in an error answer does not hide its
    // status. A negative expected length means none was given.
    if (checkLength && response.status == 200 && expected >= 0 && response.body.size() != expected)
        throw Failure(FailureCode::remoteUnavailable, kS3ShortBody);
    co_return response;
}

// ---- PUT ------------------------------------------------------------------------

QCoro::Task<> S3Client::putObject(Session session, QString path, QByteArray bytes, TransferProgress onProgress,
                                  QString contentType, QString ifMatch)
{
    // A plain lambda that hands on putIn's task. putIn takes its arguments by value, so they live
    // in its own frame.
    std::function<QCoro::Task<>(Session)> action = [this, path, bytes, onProgress, contentType, ifMatch](Session s) {
        return putIn(s, path, bytes, onProgress, contentType, ifMatch);
    };
    co_await withClient<void>(session, std::move(action));
}

QCoro::Task<> S3Client::putIn(Session s, QString path, QByteArray bytes, TransferProgress onProgress,
                              QString contentType, QString ifMatch)
{
    validateCloudRelativeSegments(path);
    const QString key = joinS3ObjectKey(m_config.remotePrefix, path);
    // A blank condition means an unconditional write, and no If-Match header is sent.
    QString condition = ifMatch.trimmed();
    // Both `continue` paths below require the first attempt, so there are at most two sends and
    // the second one returns or throws.
    for (int attempt = 1;; ++attempt) {
        // Built anew in each round because the condition may have been dropped since; the other
        // operations reuse one Attempt.
        Attempt put;
        put.method = "PUT";
        put.objectKey = key;
        put.signedExtra.append({QStringLiteral("content-type"), contentType});
        if (!condition.isEmpty())
            put.unsignedHeaders.insert("If-Match", condition.toUtf8());
        put.body = bytes;
        put.onUpload = onProgress;
        put.responseTimeoutMs = timeouts().transferMs;
        const HttpAnswer r = co_await send(s, put);
        const QString etag = r.header("etag").value_or(QString());
        // Written for every answer, refused ones too, so the slot describes the latest PUT and is
        // empty when that one gave no ETag.
        m_lastEtag = etag.isEmpty() ? std::nullopt : std::optional(etag);
        if (r.status >= 200 && r.status <= 299)
            co_return;
        const QString body = bodyText(r.body);
        if (!condition.isEmpty()) {
            // The object no longer matches the ETag the caller knew. This is reported as a
            // conflict and not retried, so the caller can merge first.
            if (r.status == 412)
                throw Failure(FailureCode::conflict,
                              QStringLiteral("远端 S3 同步对象已被其他设备并发修改（412 Precondition Failed）"));
            // A 400 with AuthorizationHeaderMalformed points to the region and not to the
            // condition, so it goes on to the region correction with the condition kept. A 501 or
            // another 400 is repeated once without If-Match; if that fails too, its status is
            // thrown.
            if (attempt == 1
                && (r.status == 501
                    || (r.status == 400 && !body.contains(QLatin1String("AuthorizationHeaderMalformed"))))) {
                // The store does not take conditional writes.
                condition.clear();
                continue;
            }
        }
        // Success means the override now holds another region, and the next send signs with it.
        if (attempt == 1 && applyRegionCorrection(r, body))
            continue;
        throwForErrorStatus(r.status, body, kS3PutLabel, r.header("retry-after"));
    }
}

// ---- GET ------------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> S3Client::getObjectOrNull(Session session, QString path,
                                                                 TransferProgress onProgress)
{
    std::function<QCoro::Task<std::optional<QByteArray>>(Session)> action = [this, path, onProgress](Session s) {
        return getOrNullIn(s, path, onProgress);
    };
    std::optional<QByteArray> bytes = co_await withClient<std::optional<QByteArray>>(session, std::move(action));
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> S3Client::getOrNullIn(Session s, QString path, TransferProgress onProgress)
{
    const QString key = joinS3ObjectKey(m_config.remotePrefix, path);
    Attempt get;
    get.method = "GET";
    get.objectKey = key;
    get.responseTimeoutMs = timeouts().transferMs;
    get.onDownload = onProgress;
    get.checkLength = true;
    for (int attempt = 1;; ++attempt) {
        const HttpAnswer r = co_await send(s, get);
        // Only a 200 yields bytes; any other success status ends in the general failure below.
        if (r.status == 200) {
            std::optional<QByteArray> bytes = r.body;
            co_return bytes;
        }
        const QString body = bodyText(r.body);
        if (r.status == 404) {
            // A missing bucket is a configuration trouble and must not look like a missing object,
            // which callers treat as a normal, empty result.
            if (body.contains(QLatin1String("NoSuchBucket")))
                throwForErrorStatus(404, body, kS3GetLabel, r.header("retry-after"));
            co_return std::nullopt;
        }
        if (attempt == 1 && applyRegionCorrection(r, body))
            continue;
        throwForErrorStatus(r.status, body, kS3GetLabel, r.header("retry-after"));
    }
}

QCoro::Task<QByteArray> S3Client::getObject(Session session, QString path, TransferProgress onProgress)
{
    const std::optional<QByteArray> bytes = co_await getObjectOrNull(session, path, onProgress);
    if (!bytes)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("S3 远端对象不存在：") + path);
    QByteArray out = *bytes;
    co_return out;
}

QCoro::Task<ConditionalGetResult> S3Client::getObjectConditional(Session session, QString path, QString ifNoneMatch)
{
    // A coroutine lambda reads its captures through the closure. That is kept alive by the
    // std::function parameter of withClient, whose frame lasts until the result is there.
    auto action = [this, path, ifNoneMatch](Session s) -> QCoro::Task<ConditionalGetResult> {
        const QString key = joinS3ObjectKey(m_config.remotePrefix, path);
        const QString condition = ifNoneMatch.trimmed();
        Attempt get;
        get.method = "GET";
        get.objectKey = key;
        // Asks caches on the way to check with the store before answering, so that a change made
        // by another device is noticed.
        get.unsignedHeaders.insert("Cache-Control", "no-cache");
        if (!condition.isEmpty())
            get.unsignedHeaders.insert("If-None-Match", condition.toUtf8());
        get.responseTimeoutMs = timeouts().transferMs;
        get.checkLength = true;
        for (int attempt = 1;; ++attempt) {
            const HttpAnswer r = co_await send(s, get);
            const std::optional<QString> etag = r.header("etag");
            if (r.status == 304) {
                ConditionalGetResult result;
                result.notModified = true;
                // If the 304 repeats no ETag, the one the caller sent still describes the object
                // and is given back.
                result.etag = etag ? etag : std::optional(condition);
                co_return result;
            }
            if (r.status == 200) {
                ConditionalGetResult result;
                result.bytes = r.body;
                result.etag = etag;
                co_return result;
            }
            const QString body = bodyText(r.body);
            if (r.status == 404) {
                if (body.contains(QLatin1String("NoSuchBucket")))
                    throwForErrorStatus(404, body, kS3GetLabel, r.header("retry-after"));
                // A missing object comes back as a default result, without bytes and without an
                // ETag, and not as a failure.
                ConditionalGetResult missing;
                co_return missing;
            }
            if (attempt == 1 && applyRegionCorrection(r, body))
                continue;
            throwForErrorStatus(r.status, body, kS3GetLabel, r.header("retry-after"));
        }
    };
    ConditionalGetResult result = co_await withClient<ConditionalGetResult>(session, std::move(action));
    co_return result;
}

// ---- HEAD -----------------------------------------------------------------------

QCoro::Task<std::optional<CloudSyncObjectHead>> S3Client::headObjectOrNull(Session session, QString path)
{
    auto action = [this, path](Session s) -> QCoro::Task<std::optional<CloudSyncObjectHead>> {
        const QStringList segments = validateCloudRelativeSegments(path);
        const QString key = joinS3ObjectKey(m_config.remotePrefix, path);
        Attempt head;
        head.method = "HEAD";
        head.objectKey = key;
        head.responseTimeoutMs = timeouts().requestMs;
        for (int attempt = 1;; ++attempt) {
            const HttpAnswer r = co_await send(s, head);
            // HEAD answers have no body, so a missing bucket can't be told from a missing object
            // here; both give nullopt.
            if (r.status == 404)
                co_return std::nullopt;
            if (attempt == 1 && applyRegionCorrection(r, QString()))
                continue;
            if (r.status == 405 || r.status == 501) {
                // No HEAD here: the parent's listing knows the object.
                const QString parent = segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
                // For "a/b/c.json" the parent "a/b" is listed and the full path is compared, as
                // listIn gives names relative to the prefix and not to the parent. A top-level
                // "c.json" has the parent "". listIn is called directly to stay on this session.
                const std::vector<S3ObjectMetadata> listed = co_await listIn(s, parent);
                const QString wanted = segments.join(QLatin1Char('/'));
                for (const S3ObjectMetadata& entry : listed) {
                    if (entry.relativeName == wanted) {
                        CloudSyncObjectHead head{.contentLength = entry.size, .etag = etagWithoutQuotes(entry.etag)};
                        co_return head;
                    }
                }
                co_return std::nullopt;
            }
            if (r.status < 200 || r.status > 299)
                throwForErrorStatus(r.status, QString(), kS3HeadLabel, r.header("retry-after"));
            CloudSyncObjectHead head;
            bool ok = false;
            const qint64 length = r.header("content-length").value_or(QString()).trimmed().toLongLong(&ok);
            // An unreadable length leaves the field at its default instead of failing the call.
            if (ok)
                head.contentLength = length;
            // Kept as the header gives it, quotes included, unlike the ETag from the listing path
            // above.
            head.etag = r.header("etag");
            co_return head;
        }
    };
    std::optional<CloudSyncObjectHead> head =
        co_await withClient<std::optional<CloudSyncObjectHead>>(session, std::move(action));
    co_return head;
}

// ---- DELETE ---------------------------------------------------------------------

QCoro::Task<> S3Client::deleteObject(Session session, QString path)
{
    std::function<QCoro::Task<>(Session)> action = [this, path](Session s) { return deleteIn(s, path); };
    co_await withClient<void>(session, std::move(action));
}

QCoro::Task<> S3Client::deleteIn(Session s, QString path)
{
    validateCloudRelativeSegments(path);
    const QString key = joinS3ObjectKey(m_config.remotePrefix, path);
    Attempt del;
    del.method = "DELETE";
    del.objectKey = key;
    del.responseTimeoutMs = timeouts().requestMs;
    for (int attempt = 1;; ++attempt) {
        const HttpAnswer r = co_await send(s, del);
        // A 404 counts as done, so deleting an object twice, or one that another device has
        // already removed, succeeds.
        if (r.status == 200 || r.status == 202 || r.status == 204 || r.status == 404)
            co_return;
        const QString body = bodyText(r.body);
        if (attempt == 1 && applyRegionCorrection(r, body))
            continue;
        throwForErrorStatus(r.status, body, kS3DeleteLabel, r.header("retry-after"));
    }
}

// ---- listing --------------------------------------------------------------------

QCoro::Task<std::vector<S3ObjectMetadata>> S3Client::listObjects(Session session, QString relativePrefix)
{
    std::function<QCoro::Task<std::vector<S3ObjectMetadata>>(Session)> action = [this, relativePrefix](Session s) {
        return listIn(s, relativePrefix);
    };
    std::vector<S3ObjectMetadata> out = co_await withClient<std::vector<S3ObjectMetadata>>(session, std::move(action));
    co_return out;
}

QCoro::Task<std::vector<S3ObjectMetadata>> S3Client::listIn(Session s, QString relativePrefix)
{
    // Names are cut relative to the configured prefix, not to the listed directory; callers such
    // as listDirectory take off the rest. The trailing slash keeps a neighbour such as
    // "backups2/x" out of the prefix "backups".
    const QString basePrefix = normalizeS3Prefix(m_config.remotePrefix) + QLatin1Char('/');
    const QString listPrefix = joinS3ObjectKey(m_config.remotePrefix, relativePrefix, true);
    std::vector<S3ObjectMetadata> out;
    QSet<QString> seenTokens;
    std::optional<QString> token;
    const int maxPages = listLimits().maxPages;
    for (int page = 0; page < maxPages; ++page) {
        // With the delimiter, the store groups deeper keys instead of listing them as objects, so
        // one call covers one directory level.
        S3QueryParameters query{{QStringLiteral("list-type"), QStringLiteral("2")},
                                {QStringLiteral("max-keys"), QString::number(kListPageKeys)},
                                {QStringLiteral("prefix"), listPrefix},
                                {QStringLiteral("delimiter"), QStringLiteral("/")}};
        if (token)
            query.insert(QStringLiteral("continuation-token"), *token);
        Attempt list;
        list.method = "GET";
        list.query = query;
        list.responseTimeoutMs = timeouts().requestMs;
        list.checkLength = true;
        QString xml;
        // The attempt count starts over with each page, so every page may have its own region
        // correction.
        for (int attempt = 1;; ++attempt) {
            const HttpAnswer r = co_await send(s, list);
            if (r.status == 200) {
                QStringDecoder decoder(QStringDecoder::Utf8);
                xml = decoder.decode(r.body);
                // bodyText would turn an undecodable page into "", which parses as a complete,
                // empty listing; a failure is thrown instead, so that callers don't take existing
                // objects for missing.
                if (decoder.hasError())
                    throw Failure(FailureCode::remoteUnavailable, kS3ProtocolFailed);
                break;
            }
            const QString body = bodyText(r.body);
            if (attempt == 1 && applyRegionCorrection(r, body))
                continue;
            throwForErrorStatus(r.status, body, kS3ListLabel, r.header("retry-after"));
        }
        const S3ListObjectsPage parsed = parseS3ListObjectsV2Xml(xml);
        for (const S3ListedObject& object : parsed.objects) {
            if (!object.key.startsWith(basePrefix))
                continue;
            const QString name = object.key.mid(basePrefix.size());
            // With the base "backups/", the key "backups/a/b.json" gives "a/b.json". The key
            // "backups/" gives an empty name and "backups/a/" ends in a slash; both are directory
            // markers and not files.
            if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
                continue;
            out.push_back({name, object.size, object.lastModifiedMs, object.etag});
        }
        if (!parsed.isTruncated)
            co_return out;
        // A truncated page needs a token not seen before. Without one the rest can't be fetched,
        // and a repeated one would lead round in a circle, so the partial list is given up.
        if (!parsed.nextContinuationToken || seenTokens.contains(*parsed.nextContinuationToken))
            throw Failure(FailureCode::remoteUnavailable,
                          QStringLiteral("S3 分页游标异常或重复，已拒绝使用不完整列表"));
        seenTokens.insert(*parsed.nextContinuationToken);
        token = parsed.nextContinuationToken;
    }
    // Reached when the last permitted page is still truncated: with a limit of 2, a second page
    // that announces a third ends here. A listing that finishes exactly on the last page has
    // already returned.
    throw Failure(FailureCode::remoteUnavailable,
                  QStringLiteral("S3 目录对象数量超出分页上限，已拒绝基于残缺列表操作"));
}

// ---- the connection probe -------------------------------------------------------

QCoro::Task<> S3Client::testConnection()
{
    auto action = [this](Session s) -> QCoro::Task<> {
        // A failed write leaves at once, without the read and the delete. The inner operations are
        // used directly so that all three steps share one session.
        co_await putIn(s, kS3ProbeName, kS3ProbeBody, TransferProgress(), kOctetStream, QString());
        std::exception_ptr failed;
        // A failed read or a content mismatch is held until the delete has been tried, so the
        // probe object is not left behind just because the test failed.
        failed = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> {
            const std::optional<QByteArray> back = co_await getOrNullIn(s, kS3ProbeName, TransferProgress());
            if (!back || *back != kS3ProbeBody)
                throw Failure(FailureCode::remoteUnavailable,
                              QStringLiteral("S3 读写探针内容校验不一致，请检查网关或存储桶权限"));
        }());
        try {
            co_await deleteIn(s, kS3ProbeName);
        } catch (const Failure&) {
            // Dropped: the probe's clean-up never decides the test.
            countDropped(DropReason::backgroundChore);
        }
        // The read's failure is what the caller sees, whether or not the delete worked.
        if (failed)
            std::rethrow_exception(failed);
    };
    // The empty session makes withClient open one for the test and close it afterwards.
    co_await withClient<void>(Session(), std::move(action));
}

} // namespace zm::sync
