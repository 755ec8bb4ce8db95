/*
 * Stores backup archives and sync objects on a WebDAV server through a shared WebDavClient. An
 * operation typically checks the configuration, validates its path or name, then hands a closure
 * to withClient, which runs it on the bound session or on one opened for that call. Unconditional
 * object and archive writes go to a ".tmp" name and are moved into place; writes with an expected
 * ETag go straight to the target. ETags and the set of known directories live in the client, so
 * targets bound by runSession share them. Listings are decoded and parsed in the background.
 */
#include "data/sync/webdav/webdav_backup_target.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"

#include "core/failure.h"
#include "core/sha256.h"
#include "data/db/background_work.h"
#include "domain/sync/webdav_listing.h"

#include <QCoro/QCoroTimer>

#include <QStringDecoder>

namespace zm::sync {
namespace {

// Asks for four properties by name, which keeps the answer small; the listing calls hand the
// returned XML to the parsers of webdav_listing.h, so a parser that needs another property needs
// it requested here first.
const QByteArray kPropfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:displayname/>"
    "<d:getcontentlength/><d:getlastmodified/><d:resourcetype/></d:prop></d:propfind>";
// The name is fixed, so a probe left behind by an interrupted connection test is overwritten and
// deleted by the next one.
const QString kProbeName = QStringLiteral(".zorvelmoor_write_probe.tmp");

// Depth "0" asks about the directory itself and is used for existence checks; "1" adds its direct
// children and is used for listings.
QHash<QByteArray, QByteArray> propfindHeaders(const char* depth)
{
    QHash<QByteArray, QByteArray> h;
    h.insert("Depth", depth);
    h.insert("Content-Type", "application/xml; charset=utf-8");
    return h;
}

// The code is remoteUnavailable whatever the status, so a status that needs another code (412 as a
// conflict, 404 as a missing object) has to be handled before a caller gets here.
Failure statusFailure(const QString& prefix, int status)
{
    return Failure(FailureCode::remoteUnavailable, prefix + QStringLiteral("（状态码 %1）").arg(status));
}

// An absent header and one that is no whole number both give nullopt, so "abc" reads as an unknown
// length and not as 0. The length checks below then skip the comparison instead of failing a good
// transfer.
std::optional<qint64> integerHeader(const HttpAnswer& r, const char* name)
{
    const std::optional<QString> text = r.header(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The largest directory listing read: thousands of entries, far less than
// a server that answers without end would send.
constexpr qint64 kListingBodyLimit = qint64(16) << 20;

// The key of a directory in the client's known collections: {"a", "b"} gives "/a/b" and an empty
// chain gives "/".
QString keyOf(const QStringList& chain) { return QStringLiteral("/") + chain.join(QLatin1Char('/')); }

// The body as UTF-8 text; anything else fails the operation.
QString utf8Body(const QByteArray& body)
{
    // The error is a plain runtime_error on purpose: withClient turns it into the
    // remoteUnavailable failure, so a garbled listing is handled like any other failed request.
    // hasError is asked after decode because the decoder records bad sequences while it works.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("listing body is not UTF-8");
    return text;
}

} // namespace

// A target made this way has no session of its own; until runSession binds one, each operation
// opens and closes its own.
WebDavBackupTarget::WebDavBackupTarget(WebDavConfig config, HttpClientFactory factory, Clock clock)
    : m_client(std::make_shared<WebDavClient>(std::move(config), std::move(factory), std::move(clock)))
{}

// Used by runSession. Sharing the client keeps the known collections and the last ETag common to
// the outer and the bound target; sharing the session lets the operations of one run reuse it.
WebDavBackupTarget::WebDavBackupTarget(std::shared_ptr<WebDavClient> client, Session session)
    : m_client(std::move(client)), m_session(std::move(session))
{}

void WebDavBackupTarget::requireConfigured() const
{
    if (!m_client->config().isConfigured())
        throwValidation(QStringLiteral("WebDAV 未配置"));
}

// Runs one action on the bound session, or on a fresh one that is closed afterwards. The action is
// taken by value because a coroutine lambda keeps its captures in the closure and not in its own
// frame: the closure has to stay alive in this frame until the awaited task ends. Being a template
// defined in a source file, it can be instantiated just from here.
template <typename T>
QCoro::Task<T> WebDavBackupTarget::withClient(std::function<QCoro::Task<T>(Session)> action)
{
    Session session = m_session ? m_session : m_client->openSession();
    // A bound session belongs to runSession, which closes it after the whole body; closing it here
    // would break the next operation of the same run.
    const bool oneShot = !m_session;
    std::exception_ptr error;
    // optional<void> is not a legal type, so a void action gets an int slot that stays empty.
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> value;
    try {
        if constexpr (std::is_void_v<T>)
            co_await action(session);
        else
            value.emplace(co_await action(session));
    } catch (const Failure&) {
        // The exception is kept and not rethrown at once, so the one-shot session is closed first.
        // This handler comes before the general one so that a Failure keeps its own code, such as
        // conflict, and is not flattened to remoteUnavailable.
        error = std::current_exception();
    } catch (const std::logic_error&) {
        throw; // a programming error is never taken for the store's failure
    } catch (const std::exception&) {
        // Whatever else ended the transfer (a listing that is no UTF-8, a
        // reply torn down) reaches the run as the store's one failure, so its
        // retry and backoff rules see a remote failure, not a crash.
        error =
            std::make_exception_ptr(Failure(FailureCode::remoteUnavailable, QStringLiteral("WebDAV 远端请求未完成")));
    }
    if (oneShot)
        session->forceClose();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) {
        // The value is set at this point: an action that threw has already left through the
        // rethrow above.
        T out = std::move(*value);
        co_return out;
    }
}

// Gives the body a target whose operations share one session. A target that is already bound runs
// the body on itself, so nested calls stay on the outer session and leave its closing to the
// outermost one.
QCoro::Task<> WebDavBackupTarget::runSession(SessionBody body)
{
    if (m_session) {
        co_await body(*this);
        co_return;
    }
    Session session = m_client->openSession();
    m_client->registerSession(session);
    // Lives in this coroutine's frame and ends with it, so the body must finish its work before
    // its task completes and must not keep the reference.
    WebDavBackupTarget bound(m_client, session);
    std::exception_ptr error;
    // The body's exception is collected as a value so that the session is unregistered and closed
    // on failure as well as on success, and rethrown after that. The lambda is a temporary of this
    // full expression and therefore outlives the await that runs it.
    error = co_await db::awaitedErrorOf([&]() -> QCoro::Task<> { co_await body(bound); }());
    m_client->unregisterSession(session);
    session->forceClose();
    if (error)
        std::rethrow_exception(error);
}

// ---- directory chain ----------------------------------------------------------

QCoro::Task<int> WebDavBackupTarget::propfindDepth0Status(Session s, QUrl directory)
{
    // Returns the status without judging it: the callers read 200 and 207 as "exists" and decide
    // themselves what a 404 or 409 means. Statuses that checkAuthAndStorageStatus rejects leave as
    // exceptions.
    const HttpAnswer r = co_await m_client->send(s, "PROPFIND", directory, propfindHeaders("0"), kPropfindBody);
    m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("检查远端目录"), r.header("retry-after"));
    co_return r.status;
}

// Makes sure the store's folder plus the extra segments exists. One PROPFIND on the deepest
// directory settles the usual case; the chain is created step by step when that one is not there.
// The results are remembered in the client, so later writes to the same directory cost no request
// unless forceCheck is set.
QCoro::Task<> WebDavBackupTarget::ensureCollections(Session s, QStringList extra, bool forceCheck)
{
    const QStringList chain = m_client->remoteDirSegments() + extra;
    QSet<QString>& known = m_client->knownCollections();
    if (!forceCheck && known.contains(keyOf(chain)))
        co_return;
    const int status = co_await propfindDepth0Status(s, m_client->directoryUri(chain));
    if (status == 200 || status == 207) {
        // A directory that exists proves its parents too. For the chain {"a", "b", "c"} the keys
        // "/a", "/a/b" and "/a/b/c" are all added, and a later write into "/a/b" skips its check.
        for (qsizetype i = 1; i <= chain.size(); ++i)
            known.insert(keyOf(chain.mid(0, i)));
        if (chain.isEmpty())
            known.insert(QStringLiteral("/"));
        co_return;
    }
    // 405 is let through with 404 because a server may refuse PROPFIND on a path that does not
    // exist; the MKCOL loop then finds out. Other statuses end the operation before anything is
    // created.
    if (status != 404 && status != 405)
        throw statusFailure(QStringLiteral("检查 WebDAV 远端目录失败"), status);
    // Parents come first, since MKCOL does not create missing ancestors and answers 409 when one
    // is absent.
    for (qsizetype i = 1; i <= chain.size(); ++i) {
        const QStringList part = chain.mid(0, i);
        const QString key = keyOf(part);
        if (!forceCheck && known.contains(key))
            continue;
        const QUrl address = m_client->directoryUri(part);
        const HttpAnswer r = co_await m_client->send(s, "MKCOL", address);
        m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("创建远端目录"), r.header("retry-after"));
        // 405 counts as success because MKCOL on an existing collection is answered that way, for
        // instance when another device created it a moment earlier.
        bool exists = r.status == 200 || r.status == 201 || r.status == 204 || r.status == 405;
        // A 409 is not taken at its word: the directory is probed again, and if it turns out to be
        // there the loop goes on. Otherwise the failure below reports the MKCOL status, 409, and
        // not that of the probe.
        if (r.status == 409) {
            const int again = co_await propfindDepth0Status(s, address);
            exists = again == 200 || again == 207;
        }
        if (!exists)
            throw statusFailure(QStringLiteral("创建 WebDAV 远端目录失败"), r.status);
        // Recorded step by step, so when a deeper level fails the levels already confirmed need no
        // new MKCOL on the next unforced call.
        known.insert(key);
    }
}

// ---- writes -------------------------------------------------------------------

QCoro::Task<> WebDavBackupTarget::putBytes(Session s, QUrl url, QByteArray bytes, QString contentType, QString ifMatch,
                                           TransferProgress onProgress, QStringList parentExtra,
                                           bool retryMissingParent)
{
    // Sends one PUT and sorts out its answer. parentExtra names the directories below the store's
    // folder that hold the file; it is needed just for recreating them after a 409.
    QHash<QByteArray, QByteArray> headers;
    headers.insert("Content-Type", contentType.toUtf8());
    if (!ifMatch.isEmpty())
        headers.insert("If-Match", ifMatch.toUtf8());
    const int transferMs = WebDavClient::timeouts().transferMs;
    const HttpAnswer r = co_await m_client->send(s, "PUT", url, headers, bytes, onProgress, transferMs);
    const std::optional<QString> etag = r.header("etag");
    // Set from each PUT answer, and cleared when the header is absent or empty, so the slot never
    // keeps the ETag of an earlier write. A retry below overwrites it with its own answer.
    m_client->lastEtag() = etag && !etag->isEmpty() ? etag : std::nullopt;
    if (!ifMatch.isEmpty()) {
        // Tested ahead of the general status handling, because the caller has to see a conflict,
        // meaning that the remote file changed since its ETag was read, and not an unavailable
        // server.
        if (r.status == 412)
            throw Failure(FailureCode::conflict,
                          QStringLiteral("远端同步元数据已被其他设备并发修改（412 Precondition Failed）"));
        if (r.status == 400 || r.status == 501) {
            co_await putBytes(s, url, bytes, contentType, QString(), onProgress, parentExtra, retryMissingParent);
            co_return;
        }
    }
    // A 409 on PUT means that the parent collection is missing, so the cached directories no
    // longer match the server. The whole cache is dropped, the chain is checked again by force and
    // the upload repeated with the same condition. The retry passes false, so a second 409 becomes
    // a failure and not an endless loop.
    if (r.status == 409 && retryMissingParent) {
        m_client->knownCollections().clear();
        co_await ensureCollections(s, parentExtra, true);
        co_await putBytes(s, url, bytes, contentType, ifMatch, onProgress, parentExtra, false);
        co_return;
    }
    m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("上传备份文件"), r.header("retry-after"));
    if (r.status < 200 || r.status > 299)
        throw statusFailure(QStringLiteral("上传 WebDAV 文件失败"), r.status);
}

// Uploads to the temporary name and then renames, so a transfer that breaks off leaves the
// previous final file untouched. When the server will not do the MOVE, the bytes are sent again
// straight to the final name.
QCoro::Task<> WebDavBackupTarget::atomicPut(Session s, QByteArray bytes, QUrl finalUrl, TransferProgress onProgress,
                                            QUrl tempUrl, QString contentType, QStringList parentExtra)
{
    co_await putBytes(s, tempUrl, bytes, contentType, QString(), onProgress, parentExtra, true);
    QHash<QByteArray, QByteArray> headers;
    headers.insert("Destination", finalUrl.toEncoded());
    // Replacing an existing file is intended: object paths are rewritten in place, and without the
    // overwrite such a MOVE would be refused.
    headers.insert("Overwrite", "T");
    const HttpAnswer move = co_await m_client->send(s, "MOVE", tempUrl, headers);
    const std::optional<QString> etag = move.header("etag");
    // Replaces the ETag left by the PUT of the temporary file, which says nothing reliable about
    // the final one. If the MOVE answer carries none, the caller gets none.
    m_client->lastEtag() = etag && !etag->isEmpty() ? etag : std::nullopt;
    const int status = move.status;
    if (status == 200 || status == 201 || status == 204)
        co_return;
    // Best effort: the temporary file goes, whatever that delete says.
    try {
        // Done before the fallback and before any failure is thrown, so that a refused MOVE does
        // not leave the ".tmp" file lying in the folder. A Failure of this delete must not hide
        // the outcome of the write itself.
        co_await deleteUri(s, tempUrl);
    } catch (const Failure&) {
        countDropped(DropReason::backgroundChore);
    }
    // These answers are taken as "this server cannot do this MOVE", and a direct upload is tried.
    // That one is no longer protected by the rename, so its length is verified afterwards. Other
    // statuses, such as 500, fail the write without a second upload.
    if (status == 400 || status == 405 || status == 409 || status == 412 || status == 501 || status == 502) {
        co_await putBytes(s, finalUrl, bytes, contentType, QString(), onProgress, parentExtra, true);
        co_await verifyHeadContentLength(s, finalUrl, bytes);
        co_return;
    }
    m_client->checkAuthAndStorageStatus(status, QStringLiteral("原子重命名远端文件"), move.header("retry-after"));
    throw statusFailure(QStringLiteral("WebDAV 两阶段提交 MOVE 失败"), status);
}

// Returns the length and a flag that the length cannot be learned by HEAD. {nullopt, true} means
// that the server refuses HEAD or encodes the content; {nullopt, false} means that HEAD worked but
// gave no usable Content-Length; {1000, false} is a real length.
QCoro::Task<std::pair<std::optional<qint64>, bool>> WebDavBackupTarget::probeHeadLength(Session s, QUrl url,
                                                                                        bool noCache)
{
    QHash<QByteArray, QByteArray> headers;
    headers.insert("Accept-Encoding", "identity");
    if (noCache) {
        headers.insert("Cache-Control", "no-cache");
        headers.insert("Pragma", "no-cache");
    }
    const HttpAnswer r = co_await m_client->send(s, "HEAD", url, headers);
    std::pair<std::optional<qint64>, bool> result{std::nullopt, true};
    if (r.status == 405 || r.status == 501)
        co_return result;
    m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("校验远端备份长度"), r.header("retry-after"));
    if (r.status < 200 || r.status > 299)
        throw statusFailure(QStringLiteral("WebDAV HEAD 校验失败"), r.status);
    // With gzip or the like, Content-Length counts the encoded bytes and would differ from the
    // uploaded size although the file is intact, so such an answer is reported as unknown. The
    // identity request header makes this case rare but does not rule it out.
    const QString encoding = r.header("content-encoding").value_or(QString()).trimmed().toLower();
    if (!encoding.isEmpty() && encoding != QLatin1String("identity"))
        co_return result;
    result = {integerHeader(r, "content-length"), false};
    co_return result;
}

// Reads the file back and compares it with what was sent. A missing file gives false and not an
// exception, so verifyHeadContentLength reports it as an unconfirmed upload. The sizes are
// compared first, which spares both hashes when they already differ.
QCoro::Task<bool> WebDavBackupTarget::verifySmallPayload(Session s, QUrl url, QByteArray bytes)
{
    QHash<QByteArray, QByteArray> headers;
    headers.insert("Accept-Encoding", "identity");
    headers.insert("Cache-Control", "no-cache");
    headers.insert("Pragma", "no-cache");
    const int transferMs = WebDavClient::timeouts().transferMs;
    const HttpAnswer r = co_await m_client->send(s, "GET", url, headers, std::nullopt, TransferProgress(), transferMs);
    if (r.status == 404 || r.status == 410)
        co_return false;
    m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("回读校验远端文件"), r.header("retry-after"));
    if (r.status != 200)
        throw statusFailure(QStringLiteral("下载 WebDAV 文件失败"), r.status);
    co_return r.body.size() == bytes.size() && crypto::sha256(r.body) == crypto::sha256(bytes);
}

// Confirms an upload by its remote length. A mismatch is not believed at once, since a server or
// cache may still report the old size: after a pause it is checked a second time, and the upload
// is rejected if that check does not confirm it.
QCoro::Task<> WebDavBackupTarget::verifyHeadContentLength(Session s, QUrl url, QByteArray bytes)
{
    const qint64 n = bytes.size();
    const auto first = co_await probeHeadLength(s, url, false);
    // An unknown length passes: a server without HEAD or without Content-Length must stay usable.
    // For 1,000 bytes sent, a reported 1,000 or no length ends here, while a reported 0 goes on to
    // the second check.
    if (first.second || !first.first || *first.first == n)
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(WebDavClient::timeouts().verifyPauseMs));
    bool confirmed = false;
    // Large files get a second HEAD that asks caches to step aside, because reading them back
    // would cost a whole download; files up to the limit are downloaded and compared by hash.
    if (n > WebDavClient::kReadBackLimit) {
        const auto second = co_await probeHeadLength(s, url, true);
        if (second.second)
            co_return;
        // Stricter than the first round: an absent length compares unequal to n and leaves the
        // upload unconfirmed.
        confirmed = second.first == n;
    } else {
        confirmed = co_await verifySmallPayload(s, url, bytes);
    }
    if (!confirmed)
        throw Failure(FailureCode::remoteUnavailable,
                      QStringLiteral("WebDAV 远端文件 Content-Length 校验不一致，已拒绝确认上传"));
}

// The common write path of the sync objects: parent directories first, then one of two ways to
// write. For "sync/head.json" the parent is {"sync"} and the temporary name "sync/head.json.tmp".
QCoro::Task<> WebDavBackupTarget::putRelativeFile(Session s, QString path, QByteArray bytes, QString contentType,
                                                  TransferProgress onProgress, QString ifMatch)
{
    const QStringList segments = validateCloudRelativeSegments(path);
    const QStringList parent = segments.mid(0, segments.size() - 1);
    co_await ensureCollections(s, parent, false);
    const QUrl finalUrl = m_client->relativePathUri(segments);
    const QString condition = ifMatch.trimmed();
    // If-Match speaks about the file at the request's own address, so a conditional write cannot
    // take the detour over a temporary name, whose ETag is a different one. A blank ETag counts as
    // no condition and takes the temporary file and MOVE.
    if (!condition.isEmpty()) {
        co_await putBytes(s, finalUrl, bytes, contentType, condition, onProgress, parent, true);
        co_await verifyHeadContentLength(s, finalUrl, bytes);
        co_return;
    }
    QStringList temp = parent;
    temp << segments.last() + QStringLiteral(".tmp");
    const QUrl tempUrl = m_client->relativePathUri(temp);
    co_await atomicPut(s, bytes, finalUrl, onProgress, tempUrl, contentType, parent);
}

QCoro::Task<> WebDavBackupTarget::putObject(QString path, QByteArray bytes, QString contentType,
                                            TransferProgress onProgress)
{
    requireConfigured();
    // The result is not used here; the call makes a bad path fail before a session is opened.
    // putRelativeFile splits the path again for its own use.
    validateCloudRelativeSegments(path);
    std::function<QCoro::Task<>(Session)> action = [this, path, bytes, contentType,
                                                    onProgress](Session s) -> QCoro::Task<> {
        co_await putRelativeFile(s, path, bytes, contentType, onProgress, QString());
    };
    co_await withClient<void>(std::move(action));
}

QCoro::Task<std::optional<QString>> WebDavBackupTarget::putObjectReturningEtag(QString path, QByteArray bytes,
                                                                               QString expectedEtag)
{
    requireConfigured();
    validateCloudRelativeSegments(path);
    // Cleared first, so that the value read after the write can come from this write and not from
    // an earlier one. The slot belongs to the client and is shared, so it has to be read before
    // another put runs on the same client.
    m_client->lastEtag().reset();
    std::function<QCoro::Task<>(Session)> action = [this, path, bytes, expectedEtag](Session s) -> QCoro::Task<> {
        co_await putRelativeFile(s, path, bytes, kJsonContentType, TransferProgress(), expectedEtag);
    };
    co_await withClient<void>(std::move(action));
    std::optional<QString> etag = m_client->lastEtag();
    co_return etag;
}

// ---- reads ----------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> WebDavBackupTarget::getUriBytesOrNull(Session s, QUrl url,
                                                                             TransferProgress onProgress)
{
    // Identity encoding keeps Content-Length comparable with the bytes received; a compressed body
    // unpacked on the way would fail the length test below.
    QHash<QByteArray, QByteArray> headers;
    headers.insert("Accept-Encoding", "identity");
    headers.insert("Cache-Control", "no-cache");
    const int transferMs = WebDavClient::timeouts().transferMs;
    // The empty progress argument is the upload's slot, the one putBytes fills; the download's
    // progress goes last.
    const HttpAnswer r =
        co_await m_client->send(s, "GET", url, headers, std::nullopt, TransferProgress(), transferMs, onProgress);
    if (r.status == 404 || r.status == 410)
        co_return std::nullopt;
    m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("下载远端文件"), r.header("retry-after"));
    // Just 200 is accepted: a 206 would carry a part of the file and must not be handed on as the
    // whole.
    if (r.status != 200)
        throw statusFailure(QStringLiteral("下载 WebDAV 文件失败"), r.status);
    // Catches a connection that ended early: a header of 500 with 320 bytes received is a failure,
    // not a short file. Without a usable header the body is taken as it came.
    const std::optional<qint64> expected = integerHeader(r, "content-length");
    if (expected && *expected != r.body.size())
        throw Failure(FailureCode::remoteUnavailable, QStringLiteral("下载中断：远端字节长度与响应头不一致"));
    std::optional<QByteArray> bytes = r.body;
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> WebDavBackupTarget::getObjectOrNull(QString path)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(path);
    std::function<QCoro::Task<std::optional<QByteArray>>(Session)> action =
        [this, segments](Session s) -> QCoro::Task<std::optional<QByteArray>> {
        const QUrl url = m_client->relativePathUri(segments);
        std::optional<QByteArray> bytes = co_await getUriBytesOrNull(s, url, TransferProgress());
        co_return bytes;
    };
    std::optional<QByteArray> bytes = co_await withClient<std::optional<QByteArray>>(std::move(action));
    co_return bytes;
}

// Like getObjectOrNull, but a missing object is a failure here. It is thrown with
// storageUnavailable, so callers can tell it from the remoteUnavailable of a failed transfer.
QCoro::Task<QByteArray> WebDavBackupTarget::getObject(QString path, TransferProgress onProgress)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(path);
    std::function<QCoro::Task<std::optional<QByteArray>>(Session)> action =
        [this, segments, onProgress](Session s) -> QCoro::Task<std::optional<QByteArray>> {
        const QUrl url = m_client->relativePathUri(segments);
        std::optional<QByteArray> bytes = co_await getUriBytesOrNull(s, url, onProgress);
        co_return bytes;
    };
    const std::optional<QByteArray> bytes = co_await withClient<std::optional<QByteArray>>(std::move(action));
    if (!bytes)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("远端同步对象不存在：") + path);
    QByteArray out = *bytes;
    co_return out;
}

// Three outcomes come back in one result: notModified set for a 304, bytes set for a 200, and
// neither for a missing object. Callers have to look at notModified before they read absent bytes
// as "not there".
QCoro::Task<ConditionalGetResult> WebDavBackupTarget::getObjectConditional(QString path, QString ifNoneMatch)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(path);
    std::function<QCoro::Task<ConditionalGetResult>(Session)> action =
        [this, segments, ifNoneMatch](Session s) -> QCoro::Task<ConditionalGetResult> {
        QHash<QByteArray, QByteArray> headers;
        headers.insert("Accept-Encoding", "identity");
        headers.insert("Cache-Control", "no-cache");
        if (!ifNoneMatch.trimmed().isEmpty())
            headers.insert("If-None-Match", ifNoneMatch.trimmed().toUtf8());
        const QUrl url = m_client->relativePathUri(segments);
        const int transferMs = WebDavClient::timeouts().transferMs;
        const HttpAnswer r =
            co_await m_client->send(s, "GET", url, headers, std::nullopt, TransferProgress(), transferMs);
        ConditionalGetResult result;
        const std::optional<QString> etag = r.header("etag");
        // Handled before the status checks, where anything but 200 would be thrown as a failure. A
        // 304 without an ETag header confirms the one that was asked about, so that one is
        // returned and the caller does not lose it.
        if (r.status == 304) {
            result.notModified = true;
            result.etag = etag && !etag->isEmpty() ? etag : std::optional<QString>(ifNoneMatch);
            co_return result;
        }
        if (r.status == 404 || r.status == 410)
            co_return result;
        m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("下载远端文件"), r.header("retry-after"));
        if (r.status != 200)
            throw statusFailure(QStringLiteral("下载 WebDAV 文件失败"), r.status);
        const std::optional<qint64> expected = integerHeader(r, "content-length");
        if (expected && *expected != r.body.size())
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("下载中断：远端字节长度与响应头不一致"));
        result.bytes = r.body;
        result.etag = etag && !etag->isEmpty() ? etag : std::nullopt;
        co_return result;
    };
    ConditionalGetResult result = co_await withClient<ConditionalGetResult>(std::move(action));
    co_return result;
}

QCoro::Task<std::optional<CloudSyncObjectHead>> WebDavBackupTarget::headObject(QString path)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(path);
    // The raw status travels out with the head because the fallback for servers without HEAD is a
    // listing, which runs its own withClient after this action has ended.
    std::function<QCoro::Task<std::pair<int, CloudSyncObjectHead>>(Session)> action =
        [this, segments](Session s) -> QCoro::Task<std::pair<int, CloudSyncObjectHead>> {
        QHash<QByteArray, QByteArray> headers;
        headers.insert("Accept-Encoding", "identity");
        headers.insert("Cache-Control", "no-cache");
        const QUrl url = m_client->relativePathUri(segments);
        const HttpAnswer r = co_await m_client->send(s, "HEAD", url, headers);
        std::pair<int, CloudSyncObjectHead> out{r.status, {}};
        if (r.status == 404 || r.status == 410 || r.status == 405 || r.status == 501)
            co_return out;
        m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("检查远端同步对象"), r.header("retry-after"));
        if (r.status < 200 || r.status > 299)
            throw statusFailure(QStringLiteral("WebDAV HEAD 校验失败"), r.status);
        out.second.contentLength = integerHeader(r, "content-length");
        const std::optional<QString> etag = r.header("etag");
        out.second.etag = etag && !etag->isEmpty() ? etag : std::nullopt;
        co_return out;
    };
    const auto [status, head] = co_await withClient<std::pair<int, CloudSyncObjectHead>>(std::move(action));
    if (status == 404 || status == 410)
        co_return std::nullopt;
    // For "a/b.json" the directory "a" is listed and "b.json" looked up. A hit returns a head with
    // neither length nor ETag: the object exists, but nothing more is known, so callers must not
    // read the absent length as 0.
    if (status == 405 || status == 501) {
        // The server refuses HEAD: the parent's listing, outside the action.
        const QSet<QString> names = co_await listRelativeFileNames(segments.mid(0, segments.size() - 1).join('/'));
        if (names.contains(segments.last()))
            co_return CloudSyncObjectHead{};
        co_return std::nullopt;
    }
    std::optional<CloudSyncObjectHead> out = head;
    co_return out;
}

// ---- deletes --------------------------------------------------------------------

QCoro::Task<> WebDavBackupTarget::deleteUri(Session s, QUrl url)
{
    // A file that is already gone counts as deleted, which lets cleanups and prunings be repeated.
    // 202 is accepted as well, so on return the server may have merely agreed to the delete.
    const HttpAnswer r = co_await m_client->send(s, "DELETE", url);
    if (r.status == 404 || r.status == 410)
        co_return;
    m_client->checkAuthAndStorageStatus(r.status, QStringLiteral("删除远端文件"), r.header("retry-after"));
    if (r.status != 200 && r.status != 202 && r.status != 204)
        throw statusFailure(QStringLiteral("删除 WebDAV 文件失败"), r.status);
}

QCoro::Task<> WebDavBackupTarget::deleteObject(QString path)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(path);
    std::function<QCoro::Task<>(Session)> action = [this, segments](Session s) -> QCoro::Task<> {
        co_await deleteUri(s, m_client->relativePathUri(segments));
    };
    co_await withClient<void>(std::move(action));
}

// ---- listings -------------------------------------------------------------------

QCoro::Task<HttpAnswer> WebDavBackupTarget::propfindDepth1(Session s, QUrl directory, QString label)
{
    // Fetches a directory with its direct children, the body capped at 16 << 20 = 16,777,216
    // bytes. The first nullopt leaves the transfer timeout unset; the limit for the body comes
    // last.
    const HttpAnswer r =
        co_await m_client->send(s, "PROPFIND", directory, propfindHeaders("1"), kPropfindBody, TransferProgress(),
                                std::nullopt, TransferProgress(), kListingBodyLimit);
    // Read before the status is looked at; a long listing is decoded and
    // parsed off the UI loop.
    co_await runInBackground([body = r.body] { (void)utf8Body(body); });
    // 404 is left to the callers, which turn it into an empty list: a folder that was never
    // created simply holds nothing yet.
    if (r.status != 404)
        m_client->checkAuthAndStorageStatus(r.status, label, r.header("retry-after"));
    co_return r;
}

QCoro::Task<QSet<QString>> WebDavBackupTarget::listRelativeFileNames(QString directory)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(directory, true);
    std::function<QCoro::Task<QSet<QString>>(Session)> action = [this,
                                                                 segments](Session s) -> QCoro::Task<QSet<QString>> {
        const QUrl url = m_client->directoryUri(m_client->remoteDirSegments() + segments);
        const HttpAnswer r = co_await propfindDepth1(s, url, QStringLiteral("列举远端同步目录"));
        if (r.status == 404)
            co_return QSet<QString>();
        if (r.status != 207 && r.status != 200)
            throw statusFailure(QStringLiteral("列举 WebDAV 目录失败"), r.status);
        // The directory's own encoded path goes along because a Depth 1 answer also contains the
        // directory itself. The lambda takes copies, so the background work does not depend on
        // this coroutine's locals.
        QSet<QString> names = co_await runInBackground([body = r.body, path = url.path(QUrl::FullyEncoded)] {
            return parsePropfindFileNames(utf8Body(body), path);
        });
        co_return names;
    };
    QSet<QString> names = co_await withClient<QSet<QString>>(std::move(action));
    co_return names;
}

// The optional is always filled here: a missing directory gives an empty vector, and failures
// leave as exceptions. An absent value is never this store's answer.
QCoro::Task<std::optional<std::vector<RemoteEntryMetadata>>>
WebDavBackupTarget::listRelativeEntriesWithMetadataOrNull(QString directory)
{
    requireConfigured();
    const QStringList segments = validateCloudRelativeSegments(directory, true);
    using Entries = std::vector<RemoteEntryMetadata>;
    std::function<QCoro::Task<Entries>(Session)> action = [this, segments](Session s) -> QCoro::Task<Entries> {
        const QUrl url = m_client->directoryUri(m_client->remoteDirSegments() + segments);
        const HttpAnswer r = co_await propfindDepth1(s, url, QStringLiteral("列举远端同步目录"));
        if (r.status == 404)
            co_return Entries();
        if (r.status != 207 && r.status != 200)
            throw statusFailure(QStringLiteral("列举 WebDAV 目录失败"), r.status);
        Entries entries = co_await runInBackground([body = r.body, path = url.path(QUrl::FullyEncoded)] {
            return parsePropfindEntriesWithMetadata(utf8Body(body), path);
        });
        co_return entries;
    };
    std::optional<Entries> entries = co_await withClient<Entries>(std::move(action));
    co_return entries;
}

// ---- backup archives --------------------------------------------------------------

QCoro::Task<std::vector<backup::BackupFileMetadata>> WebDavBackupTarget::listBackups()
{
    requireConfigured();
    using List = std::vector<backup::BackupFileMetadata>;
    std::function<QCoro::Task<List>(Session)> action = [this](Session s) -> QCoro::Task<List> {
        // Archives lie directly in the store's folder and the sync objects in directories below
        // it, so a Depth 1 listing of the folder does not descend into those.
        const QUrl url = m_client->directoryUri(m_client->remoteDirSegments());
        const HttpAnswer r = co_await propfindDepth1(s, url, QStringLiteral("获取远端备份列表"));
        if (r.status == 404)
            co_return List();
        if (r.status != 207 && r.status != 200)
            throw statusFailure(QStringLiteral("获取 WebDAV 备份列表失败"), r.status);
        const std::vector<RemoteBackupEntry> entries =
            co_await runInBackground([body = r.body, path = url.path(QUrl::FullyEncoded)] {
                return parsePropfindBackups(utf8Body(body), path);
            });
        List list;
        for (const RemoteBackupEntry& entry : entries) {
            backup::BackupFileMetadata item;
            item.fileName = entry.fileName;
            item.sizeBytes = entry.sizeBytes;
            item.modifiedAtMs = entry.modifiedAtMs;
            list.push_back(std::move(item));
        }
        co_return list;
    };
    List list = co_await withClient<List>(std::move(action));
    co_return list;
}

// Uploads an archive through a temporary name, then prunes old ones. The returned entry is built
// locally without asking the server: the size is that of the bytes sent, and the time is read from
// the file name or, failing that, is the client's current time.
QCoro::Task<backup::BackupFileMetadata> WebDavBackupTarget::writeBackup(QString fileName, QByteArray bytes,
                                                                        TransferProgress onProgress)
{
    requireConfigured();
    const QString name = validateSafeRemoteFileName(fileName);
    std::function<QCoro::Task<>(Session)> upload = [this, name, bytes, onProgress](Session s) -> QCoro::Task<> {
        co_await ensureCollections(s, QStringList(), false);
        const QUrl finalUrl = m_client->fileUri(name);
        const QUrl tempUrl = m_client->fileUri(name + QStringLiteral(".tmp"));
        co_await atomicPut(s, bytes, finalUrl, onProgress, tempUrl, kOctetStream, QStringList());
    };
    co_await withClient<void>(std::move(upload));
    backup::BackupFileMetadata item;

    item.fileName = name;
    item.sizeBytes = bytes.size();
    item.modifiedAtMs = parseTimestampFromFileName(name).value_or(m_client->nowMs());
    // A conflict archive does not trigger the pruning. The pruning comes after the upload, so a
    // failed upload never costs an older archive.
    if (!backup::isConflictBackupFileName(name)) {
        // Best effort: the archive is on the server; a failed pruning is
        // retried by the next write.
        try {
            co_await pruneOldBackups();
        } catch (const Failure&) {
            countDropped(DropReason::backgroundChore);
        }
    }
    co_return item;
}

// Deletes the archives beyond the configured count and returns their names. The deletes run one
// after another; the first that fails ends the loop with an exception, and the remaining archives
// wait for the next pruning.
QCoro::Task<QStringList> WebDavBackupTarget::pruneOldBackups()
{
    requireConfigured();
    const qint64 keep = m_client->config().keepCount;
    // A count below 1 switches pruning off; it does not mean "keep none".
    if (keep < 1)
        co_return QStringList();
    const std::vector<backup::BackupFileMetadata> list = co_await listBackups();
    std::vector<backup::BackupRetentionItem> items;
    for (const auto& item : list)
        items.push_back(item.toRetentionItem());
    // Clamped before the narrowing to int: a count of 3,000,000,000 becomes 2,147,483,647 instead
    // of wrapping to a negative number.
    const QStringList doomed = backup::selectNonConflictBackupsToPrune(items, int(std::min<qint64>(keep, INT_MAX)));
    for (const QString& name : doomed) {
        std::function<QCoro::Task<>(Session)> action = [this, name](Session s) -> QCoro::Task<> {
            co_await deleteUri(s, m_client->fileUri(name));
        };
        co_await withClient<void>(std::move(action));
    }
    co_return doomed;
}

QCoro::Task<QByteArray> WebDavBackupTarget::readBackup(QString fileName, TransferProgress onProgress)
{
    requireConfigured();
    const QString name = validateSafeRemoteFileName(fileName);
    std::function<QCoro::Task<std::optional<QByteArray>>(Session)> action =
        [this, name, onProgress](Session s) -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<QByteArray> bytes = co_await getUriBytesOrNull(s, m_client->fileUri(name), onProgress);
        co_return bytes;
    };
    const std::optional<QByteArray> bytes = co_await withClient<std::optional<QByteArray>>(std::move(action));
    if (!bytes)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("远端备份文件不存在"));
    QByteArray out = *bytes;
    co_return out;
}

QCoro::Task<> WebDavBackupTarget::deleteBackup(QString fileName)
{
    requireConfigured();
    const QString name = validateSafeRemoteFileName(fileName);
    std::function<QCoro::Task<>(Session)> action = [this, name](Session s) -> QCoro::Task<> {
        co_await deleteUri(s, m_client->fileUri(name));
    };
    co_await withClient<void>(std::move(action));
}

// Tests what a backup needs in practice, not just the login: the folder exists or can be created,
// a small file can be written, and it can be deleted again. Any step that fails throws, and
// returning normally is the success.
QCoro::Task<> WebDavBackupTarget::testConnection()
{
    requireConfigured();
    std::function<QCoro::Task<>(Session)> action = [this](Session s) -> QCoro::Task<> {
        co_await ensureCollections(s, QStringList(), false);
        const QUrl probe = m_client->fileUri(kProbeName);
        co_await putBytes(s, probe, QByteArray("zorvelmoor-webdav-probe"), kOctetStream, QString(), TransferProgress(),
                          QStringList(), true);
        co_await deleteUri(s, probe);
    };
    co_await withClient<void>(std::move(action));
}

// Hands out the WebDAV constructors as functions, so code that holds the factories can create or
// test a store without including this class.
CloudStoreFactories webDavStoreFactories()
{
    CloudStoreFactories factories;
    factories.webDavTarget = [](const WebDavConfig& config, HttpClientFactory http, Clock clock) {
        return std::make_shared<WebDavBackupTarget>(config, std::move(http), std::move(clock));
    };
    // The arguments are taken by value and the target is a local of the coroutine, so both stay
    // alive across the await. The lambda captures nothing, and its task therefore does not depend
    // on the factories object.
    factories.testWebDavConnection = [](WebDavConfig config, HttpClientFactory http, Clock clock) -> QCoro::Task<> {
        WebDavBackupTarget probe(std::move(config), std::move(http), std::move(clock));
        co_await probe.testConnection();
    };
    return factories;
}

} // namespace zm::sync
