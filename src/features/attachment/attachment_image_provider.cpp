#include "features/attachment/attachment_image_provider.h"

#include "features/attachment/attachment_providers.h"
#include "core/failure.h"
#include "features/framework/provider_container.h"

#include <QCache>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <memory>
#include <stdexcept>

namespace zm::attachment {

namespace {

constexpr qint64 kDecodedCacheBytes = 96LL * 1024 * 1024;
// The nice value of the decoding threads.
[[maybe_unused]] constexpr int kDecodeNice = 10;

// The decoded pictures (costs in KiB, so that the bound fits QCache's int)
// and the pool the pictures decode on: one of their own, a core short of
// all of them. Qt's raster engine splits its fills over the global pool and
// waits for them on the UI thread, so decodes queued there held every frame
// drawn meanwhile until they had run. At exit the pool is emptied and
// drained before the cache goes, so no decode touches a destroyed cache.
struct DecodeWorks {
    QMutex cacheMutex;
    QCache<QString, QImage> cache{int(kDecodedCacheBytes / 1024)};
    QThreadPool pool;

    DecodeWorks() { pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
    ~DecodeWorks()
    {
        pool.clear();
        pool.waitForDone();
    }
};

// Lowers the calling pool thread below the UI thread, once per thread
// (Linux: the thread's own nice value; elsewhere nothing): decodes then take
// the cores the UI loop leaves, never the loop's own turns. Never fails; a
// refused change leaves the thread as it was.
void yieldToTheUiLoop()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kDecodeNice);
    }
#endif
}

DecodeWorks& decodeWorks()
{
    static DecodeWorks works;
    return works;
}

// The darkening of a tile's amount band.
const QColor kFootShade(0, 0, 0, 0x8A);

QString cacheKeyOf(const QString& path, const QSize& size, AttachmentPictureCut cut)
{
    return path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height())
        + QLatin1Char('r') + QString::number(cut.radius) + QLatin1Char('f') + QString::number(cut.footShade);
}

// `image` scaled to cover `size`, centred, cut to a rounded rectangle of
// the cut's radius with transparent corners, its lowest `footShade` rows
// darkened: a box of that size shows it with rounded corners whatever lies
// under it, and a band laid on its foot needs no shade of its own.
QImage roundedCover(const QImage& image, const QSize& size, AttachmentPictureCut cut)
{
    const int radius = cut.radius;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    const QRectF dest((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled.width(),
                      scaled.height());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipPath(shape);
    painter.drawImage(dest, image);
    if (cut.footShade > 0) {
        const int foot = std::min(cut.footShade, size.height());
        painter.fillRect(QRect(0, size.height() - foot, size.width(), foot), kFootShade);
    }
    return out;
}

// The picture at `path` decoded at `requested` (keeping its aspect within
// the box); a null image with the reader's error when it cannot be.
QImage decodeAt(const QString& path, const QSize& requested, QString* error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (requested.isValid() && !requested.isEmpty() && full.isValid()) {
        const QSize scaled = full.scaled(requested.expandedTo(QSize(1, 1)), Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < full.width())
            reader.setScaledSize(scaled);
    } else if (requested.width() > 0 && full.isValid() && requested.width() < full.width()) {
        reader.setScaledSize(full.scaled(requested.width(), full.height(), Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

class AttachmentImageResponse;

// What a decode shares with its response. The engine may delete a response
// it cancelled before the decode has ended: the response's destructor
// clears `response` under the mutex, and the result goes only to a response
// that still exists.
struct DecodeTicket {
    QMutex mutex;
    AttachmentImageResponse* response = nullptr;
    std::atomic<bool> cancelled{false};
};

class AttachmentImageResponse : public QQuickImageResponse {
public:
    AttachmentImageResponse() : m_ticket(std::make_shared<DecodeTicket>()) { m_ticket->response = this; }
    ~AttachmentImageResponse() override
    {
        QMutexLocker lock(&m_ticket->mutex);
        m_ticket->response = nullptr;
    }
    std::shared_ptr<DecodeTicket> ticket() const { return m_ticket; }

    QQuickTextureFactory* textureFactory() const override
    {
        QMutexLocker lock(&m_mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_error;
    }
    // The engine no longer wants the picture: a decode not yet begun is
    // skipped (the response still finishes).
    void cancel() override { m_ticket->cancelled = true; }
    void finish(QImage image, QString error)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_image = std::move(image);
            m_error = std::move(error);
        }
        emit finished();
    }

private:
    std::shared_ptr<DecodeTicket> m_ticket;
    mutable QMutex m_mutex;
    QImage m_image;
    QString m_error;
};

// Hands the result to the ticket's response when it still exists.
void deliver(const std::shared_ptr<DecodeTicket>& ticket, QImage image, QString error)
{
    QMutexLocker lock(&ticket->mutex);
    if (ticket->response)
        ticket->response->finish(std::move(image), std::move(error));
}

// Decodes on the pool, through the cache.
void decodeOnPool(std::shared_ptr<DecodeTicket> ticket, QString path, QSize size, AttachmentPictureCut cut)
{
    decodeWorks().pool.start([ticket, path, size, cut] {
        yieldToTheUiLoop();
        if (ticket->cancelled) {
            deliver(ticket, QImage(), QStringLiteral("已取消"));
            return;
        }
        DecodeWorks& works = decodeWorks();
        const QString key = cacheKeyOf(path, size, cut);
        QImage image;
        {
            QMutexLocker lock(&works.cacheMutex);
            if (const QImage* hit = works.cache.object(key))
                image = *hit;
        }
        QString error;
        if (image.isNull()) {
            image = decodeAttachmentPicture(path, size, cut, &error);
            if (!image.isNull()) {
                QMutexLocker lock(&works.cacheMutex);
                works.cache.insert(key, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
            }
        }
        // The message first: the image is moved into the call.
        if (image.isNull() && error.isEmpty())
            error = QStringLiteral("无法解码图片");
        if (!image.isNull())
            error.clear();
        deliver(ticket, std::move(image), std::move(error));
    });
}

// On the UI loop: the path through the service's validation, then the pool.
QCoro::Task<> resolveAndDecode(QPointer<fw::ProviderContainer> container, std::shared_ptr<DecodeTicket> ticket,
                               QString name, QSize size, AttachmentPictureCut cut)
{
    QString path;
    QString error;
    try {
        if (!container)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
        std::shared_ptr<BillAttachmentService> service = co_await container->read(billAttachmentServiceProvider);
        path = service->resolveAttachmentFile(name);
    } catch (const Failure& f) {
        error = f.message();
    } catch (const fw::ContainerDisposed&) {
        error = QStringLiteral("无法读取本地图片附件");
    }
    if (path.isEmpty()) {
        deliver(ticket, QImage(), error);
        co_return;
    }
    decodeOnPool(std::move(ticket), path, size, cut);
}

} // namespace

QImage decodeAttachmentPicture(const QString& path, const QSize& requested, AttachmentPictureCut cut, QString* error)
{
    QImage image = decodeAt(path, requested, error);
    if (!image.isNull() && cut.radius > 0 && requested.isValid() && !requested.isEmpty())
        image = roundedCover(image, requested, cut);
    return image;
}

QString attachmentNameOfImageId(const QString& id)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    return QUrl::fromPercentEncoding((slash < 0 ? id : id.mid(slash + 1)).toUtf8());
}

AttachmentPictureCut attachmentPictureCutOfImageId(const QString& id)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 3 || !parts.at(1).startsWith(QLatin1Char('r')))
        return {};
    const QString part = parts.at(1).mid(1);
    const qsizetype f = part.indexOf(QLatin1Char('f'));
    bool radiusOk = false;
    const int radius = part.left(f).toInt(&radiusOk);
    if (!radiusOk)
        return {};
    AttachmentPictureCut cut{std::clamp(radius, 0, 64), 0};
    if (f >= 0) {
        bool footOk = false;
        const int foot = part.mid(f + 1).toInt(&footOk);
        if (!footOk)
            return {};
        cut.footShade = std::clamp(foot, 0, 128);
    }
    return cut;
}

AttachmentImageProvider::AttachmentImageProvider(fw::ProviderContainer* container) : m_container(container) {}

QQuickImageResponse* AttachmentImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new AttachmentImageResponse;
    QPointer<fw::ProviderContainer> container = m_container;
    const QString name = attachmentNameOfImageId(id);
    const AttachmentPictureCut cut = attachmentPictureCutOfImageId(id);
    QObject* loop = container ? static_cast<QObject*>(container.data()) : nullptr;
    if (!loop) {
        response->finish(QImage(), QStringLiteral("无法读取本地图片附件"));
        return response;
    }
    QMetaObject::invokeMethod(
        loop,
        [container, ticket = response->ticket(), name, requestedSize, cut] {
            resolveAndDecode(container, ticket, name, requestedSize, cut);
        },
        Qt::QueuedConnection);
    return response;
}

qint64 AttachmentImageProvider::cachedBytes()
{
    DecodeWorks& works = decodeWorks();
    QMutexLocker lock(&works.cacheMutex);
    return qint64(works.cache.totalCost()) * 1024;
}

} // namespace zm::attachment
