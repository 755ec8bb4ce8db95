// S3Client: the HTTP client of one S3-compatible bucket, a request builder over the one HTTP client
// (platform/net/http_client.h). Every attempt is
// addressed and signed afresh (domain/sync/s3_signing.h); redirects are
// never followed; the bucket's region is learned from answers
// (x-amz-bucket-region, a <Region> in an error body) and one retry signed
// for it is made per operation (and per listing page); the server's clock
// comes from every Date header. Statuses, store error codes and transport
// errors become Failure values in one place (throwForErrorStatus and the
// per-operation wrapper). Bodies go out in 32 KiB slices; downloads are
// checked against Content-Length; a listing is every ListObjectsV2 page
// (tokens never repeated, at most 1,000 pages) or a failure, never a part.
// A session shares one net::HttpSession (its connections kept open between
// requests) between its operations and can be force-closed from outside
// (abortActiveSessions).
#pragma once

#include "data/sync/cloud_store.h"
#include "platform/net/http_client.h"
#include "domain/sync/s3_config.h"
#include "domain/sync/s3_signing.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace zm::sync {

using HttpAnswer = net::HttpOutcome;
using net::HttpSession;

// The phase time-outs; tests scale them down.
struct S3Timeouts {
    // Opening a request; the answer of HEAD, DELETE and listings; error
    // bodies and drains.
    int requestMs = 25000;
    // The answer of PUT and GET; each body slice; the gap between two
    // received chunks.
    int transferMs = 90000;
};

// How many pages a listing may take before it is refused; tests scale it
// down.
struct S3ListLimits {
    int maxPages = 1000;
};

// One `Contents` entry of a listing page.
struct S3ListedObject {
    QString key;
    qint64 size = 0;
    qint64 lastModifiedMs = 0;
    std::optional<QString> etag;
    bool operator==(const S3ListedObject&) const = default;
};

struct S3ListObjectsPage {
    std::vector<S3ListedObject> objects;
    bool isTruncated = false;
    std::optional<QString> nextContinuationToken; // never empty
};

// An object of a listing relative to the prefix.
struct S3ObjectMetadata {
    QString relativeName;
    qint64 size = 0;
    qint64 lastModifiedMs = 0;
    std::optional<QString> etag;
    bool operator==(const S3ObjectMetadata&) const = default;
};

// The text of the first element `name` (any case, optional namespace
// prefix, any attributes) up to its nearest closing tag, trimmed; a whole
// CDATA section is returned as it stands, otherwise CDATA sections are
// unwrapped and character references decoded. None when there is none.
std::optional<QString> extractS3XmlTag(QStringView xml, QStringView name);
// One ListObjectsV2 page read with these patterns: objects without a key
// are skipped, a bad size reads 0, a bad time 0, quotation marks leave the
// ETag (empty: none).
S3ListObjectsPage parseS3ListObjectsV2Xml(QStringView xml);

class S3Client {
public:
    using Session = std::shared_ptr<HttpSession>;
    static constexpr qint64 kSliceBytes = 32768;
    static constexpr int kListPageKeys = 1000;

    S3Client(S3Config config, HttpClientFactory factory, Clock clock);

    const S3Config& config() const { return m_config; }
    static S3Timeouts& timeouts();
    static S3ListLimits& listLimits();
    qint64 nowMs() const;

    // ---- state learned from answers ----
    std::optional<qint64> lastServerTimeMs() const { return m_lastServerTimeMs; }
    std::optional<QString> regionOverride() const { return m_regionOverride; }
    std::optional<QString>& lastEtag() { return m_lastEtag; }
    // The override when known, else the configuration's effective region.
    QString signingRegion() const;

    // ---- sessions ----
    // Runs the action with a fresh client that every operation given the
    // session uses; it is force-closed when the action ends. The action's
    // failure passes unchanged.
    QCoro::Task<> runSession(std::function<QCoro::Task<>(Session)> action);
    // Force-closes every session opened so far (those of runSession and
    // the one-shot ones) and every one opened later: their requests fail at
    // once. The client is done with (the exit uses it).
    void abortActiveSessions();

    // ---- object operations (paths relative to the prefix) ----
    // A null session makes a one-shot client for the operation. Every
    // operation fails with validation "S3 对象存储未配置" for an incomplete
    // configuration, with the prefix and path rules' failures, and with the
    // transport and status failures of the client.
    QCoro::Task<> putObject(Session session, QString path, QByteArray bytes, TransferProgress onProgress = {},
                            QString contentType = kOctetStream, QString ifMatch = QString());
    // The bytes, none for a missing object (a missing bucket fails).
    QCoro::Task<std::optional<QByteArray>> getObjectOrNull(Session session, QString path,
                                                           TransferProgress onProgress = {});
    // getObjectOrNull; a missing object fails with storageUnavailable "S3
    // 远端对象不存在：" + path.
    QCoro::Task<QByteArray> getObject(Session session, QString path, TransferProgress onProgress = {});
    QCoro::Task<ConditionalGetResult> getObjectConditional(Session session, QString path, QString ifNoneMatch);
    // The length and ETag, none for a missing object; a store without HEAD
    // (405/501) is asked through the parent's listing.
    QCoro::Task<std::optional<CloudSyncObjectHead>> headObjectOrNull(Session session, QString path);
    // A missing object counts as deleted.
    QCoro::Task<> deleteObject(Session session, QString path);
    // Every object directly under the relative prefix, in page order.
    QCoro::Task<std::vector<S3ObjectMetadata>> listObjects(Session session, QString relativePrefix = QString());
    // Writes, reads back and deletes ".zorvelmoor_s3_probe.tmp" with one
    // client; fails with "S3 读写探针内容校验不一致，请检查网关或存储桶权限"
    // when the bytes read back differ (the probe is still deleted).
    QCoro::Task<> testConnection();

    // Fails with validation "S3 对象存储未配置" unless the configuration is
    // complete, and with the prefix rule's failures.
    void requireConfigured() const;
    // The mapped failure of an error status (see the .cpp for the order).
    [[noreturn]] void throwForErrorStatus(int status, const QString& body, const QString& label,
                                          const std::optional<QString>& retryAfter) const;

private:
    // One request to sign and send.
    struct Attempt {
        QByteArray method;
        QString objectKey;
        S3QueryParameters query;
        QList<QPair<QString, QString>> signedExtra;
        QHash<QByteArray, QByteArray> unsignedHeaders;
        std::optional<QByteArray> body;
        TransferProgress onUpload;
        int responseTimeoutMs = 25000;
        TransferProgress onDownload;
        // A 200 whose body differs from its Content-Length fails.
        bool checkLength = false;
    };

    template <typename T>
    QCoro::Task<T> withClient(Session session, std::function<QCoro::Task<T>(Session)> action);
    Session openSession();

    // Signs and sends one attempt; records the answer (Date, region). Reads
    // the whole body unless the method is HEAD.
    QCoro::Task<HttpAnswer> send(Session session, Attempt attempt);
    void record(const HttpAnswer& response);
    // Whether a region was found (header, else body) that differs from the
    // failed attempt's: it becomes the override and the caller tries again.
    bool applyRegionCorrection(const HttpAnswer& response, const QString& body);

    QCoro::Task<std::optional<QByteArray>> getOrNullIn(Session s, QString path, TransferProgress onProgress);
    QCoro::Task<std::vector<S3ObjectMetadata>> listIn(Session s, QString relativePrefix);
    QCoro::Task<> putIn(Session s, QString path, QByteArray bytes, TransferProgress onProgress, QString contentType,
                        QString ifMatch);
    QCoro::Task<> deleteIn(Session s, QString path);

    S3Config m_config;
    HttpClientFactory m_factory;
    Clock m_clock;
    std::set<Session> m_activeSessions;
    std::vector<std::weak_ptr<HttpSession>> m_openedSessions;
    bool m_aborted = false;
    std::optional<QString> m_lastEtag;
    std::optional<qint64> m_lastServerTimeMs;
    std::optional<QString> m_regionOverride;
    std::optional<QString> m_lastSigningRegion;
};

} // namespace zm::sync
