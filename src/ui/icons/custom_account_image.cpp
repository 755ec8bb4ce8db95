/*
 * Turns picked picture bytes into a self-contained data URI text and back, and cuts account names
 * into short monograms by grapheme cluster. Encoder and decoder share one process-wide cache keyed
 * by the trimmed text, so a freshly encoded picture is a cache hit on its first decode. Decoding
 * tests the prefix, then the cache, then Base64 and the image signature, and stores only bytes
 * that passed. The cache has no lock, so the calls that touch it have to stay on one thread.
 */
#include "ui/icons/custom_account_image.h"

#include "core/failure.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zm::icons {

namespace {

// Both members hold the same keys, each once in `order`. Eviction walks `order` alone, so a key
// kept only in `bytes` would never be dropped.
struct DecodedCache {
    QHash<QString, QByteArray> bytes;
    QList<QString> order; // least recently used first
};

DecodedCache& decodedCache()
{
    static DecodedCache cache;
    return cache;
}

void cacheDecodedImage(const QString& key, const QByteArray& bytes)
{
    DecodedCache& c = decodedCache();
    // A key that is already cached leaves `order` first; appending it again would otherwise list
    // it twice.
    if (c.bytes.remove(key))
        c.order.removeOne(key);
    // Makes room before the insert: at capacity 128 the loop stops at 127 entries, and the new one
    // brings the count back to 128.
    while (c.order.size() > kDecodedImageCacheCapacity - 1)
        c.bytes.remove(c.order.takeFirst());
    c.bytes.insert(key, bytes);
    c.order.append(key);
}

Failure imageFailure(const char* message) { return Failure(FailureCode::validation, QString::fromUtf8(message)); }

// The first `count` grapheme clusters of a text.
QString firstGraphemes(const QString& text, int count)
{
    // Works on boundaries, not on QChar counts: for "💳A" and count 2 they lie at 2 and 3, so all
    // three UTF-16 units are returned and no surrogate pair is split. A text with fewer clusters
    // comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++seen;
    }
    return text.left(end);
}

QString lastGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    int seen = 0;
    // Starts at the end, so an empty text or a count of 0 gives an empty result rather than the
    // whole text.
    qsizetype start = text.size();
    while (seen < count) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        start = previous;
        ++seen;
    }
    return text.mid(start);
}

} // namespace

bool isCustomAssetImageDataUri(const QString& text)
{
    // Anchored at the start and blind to what follows the comma: a match says nothing about the
    // payload.
    static const QRegularExpression prefix(QStringLiteral("^data:image/[a-zA-Z0-9.+-]+;base64,"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    return !t.isEmpty() && prefix.match(t).hasMatch();
}

std::optional<QByteArray> decodeCustomAssetIconBytes(const QString& text)
{
    // The trimmed text is the cache key, so padded and unpadded copies share one entry.
    const QString key = text.trimmed();
    if (!isCustomAssetImageDataUri(key))
        return std::nullopt;
    DecodedCache& c = decodedCache();
    if (auto it = c.bytes.constFind(key); it != c.bytes.constEnd()) {
        const QByteArray hit = *it;
        // Moves the key to the recently used end; without this, eviction would go by age of
        // insertion instead of by last use.
        c.order.removeOne(key);
        c.order.append(key);
        return hit;
    }
    const qsizetype comma = key.indexOf(u',');
    // Catches a prefix without payload: in "data:image/png;base64," the comma is at 21 and the
    // size is 22, so 21 + 1 >= 22 returns none.
    if (comma < 0 || comma + 1 >= key.size())
        return std::nullopt;
    QString payload = key.mid(comma + 1);
    // Line-wrapped Base64 is accepted by dropping its white space first, because the strict
    // decoding below aborts on such characters.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    payload.remove(blanks);
    if (payload.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Rejected texts are not cached, so each further call with the same bad text decodes it again.
    if (!decoded || decoded.decoded.isEmpty() || !hasValidImageSignature(decoded.decoded))
        return std::nullopt;
    cacheDecodedImage(key, decoded.decoded);
    return decoded.decoded;
}

QString encodeCustomAssetIconImageNow(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw imageFailure("图片文件内容为空，请选择有效的图片");
    // Checked on the raw file size before any decoding; exactly 15 MiB still passes.
    if (bytes.size() > kCustomImageMaxBytes)
        throw imageFailure("图片文件过大，请选择 15MB 以内的图片");

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before read() moves the reader on; it serves only to choose the message when reading
    // fails.
    const QSize size = reader.size();
    QImage frame = reader.read();
    if (frame.isNull()) {
        // QSize::isValid() accepts 0, so together these tests single out a picture that reports a
        // side of exactly 0.
        if (reader.canRead() && size.isValid() && (size.width() <= 0 || size.height() <= 0))
            throw imageFailure("无法识别的图片尺寸");
        throw imageFailure("无法解析所选图片，请选择有效的 PNG/JPG/WebP 图片");
    }
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0)
        throw imageFailure("无法识别的图片尺寸");

    // The largest centred square: 400 x 300 gives side 300 at (50, 0), cutting 50 columns left and
    // right. Pictures smaller than the target are enlarged.
    const int side = std::min(width, height);
    const QRect square((width - side) / 2, (height - side) / 2, side, side);
    QImage canvas(kCustomImageSide, kCustomImageSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and transparent parts of the source would let them show
    // through.
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is saved.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(0, 0, kCustomImageSide, kCustomImageSide), frame, square);
    }
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        canvas.save(&out, "PNG");
    }
    if (png.isEmpty()) {
        // When encoding yields nothing, the picked file itself is kept if it is already a PNG of
        // at most 96 x 96; it is then stored uncropped at its own size.
        if (!(isPngSignature(bytes) && width <= kCustomImageSide && height <= kCustomImageSide))
            throw imageFailure("处理图片失败，请更换其他图片重试");
        png = bytes;
    }
    const QString text = QLatin1String(kCustomImagePrefix) + QString::fromLatin1(png.toBase64());
    cacheDecodedImage(text, png);
    return text;
}

QCoro::Task<QString> encodeCustomAssetIconImage(QByteArray bytes)
{
    // There is no co_await here, so the encoding runs on the calling thread; a Failure reaches
    // whoever awaits the task. `bytes` is taken by value so that the coroutine owns it.
    QString text = encodeCustomAssetIconImageNow(bytes);
    co_return text;
}

bool isPngSignature(const QByteArray& bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return bytes.size() >= 8 && bytes.startsWith(signature);
}

// Looks only at leading bytes, so a damaged picture can pass and still fail to decode later. The
// length tests come first to keep the indexing in range.
bool hasValidImageSignature(const QByteArray& b)
{
    if (isPngSignature(b))
        return true;
    // The casts matter where char is signed: 0xFF would otherwise compare as -1 and never match.
    if (b.size() >= 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF)
        return true;
    // Bytes 4 to 7 hold the RIFF chunk length, which differs per file, and are left out of the
    // test.
    if (b.size() >= 12 && b.mid(0, 4) == "RIFF" && b.mid(8, 4) == "WEBP")
        return true;
    if (b.size() >= 6 && b.startsWith("GIF8"))
        return true;
    return b.size() >= 2 && b.startsWith("BM");
}

QString normalizeAssetCustomText(const QString& text)
{
    static const QRegularExpression dropped(QStringLiteral("[|\\s\\x{0000}-\\x{001F}]"));
    QString t = text;
    // Removal comes before the cut, so blanks and bars take up neither of the two places: "招 | 行
    // A" becomes "招行A" and then "招行".
    t.remove(dropped);
    t = t.trimmed();
    if (t.isEmpty())
        return {};
    return firstGraphemes(t, 2);
}

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringList buildMonogramSuggestions(const QString& previewName)
{
    QStringList out;
    auto add = [&](const QString& monogram) {
        if (!monogram.isEmpty() && !out.contains(monogram))
            out.append(monogram);
    };
    const QString name = previewName.trimmed();
    static const QStringList previewTitles{QStringLiteral("账户预览"), QStringLiteral("信用账户预览"),
                                           QStringLiteral("储蓄卡预览"), QStringLiteral("信用卡预览")};
    // Placeholder titles and names of a single cluster add nothing of their own; they get just the
    // fixed suggestions.
    if (!name.isEmpty() && !previewTitles.contains(name) && graphemeCount(name) > 1) {
        add(normalizeAssetCustomText(firstGraphemes(name, 2)));
        // Removes one trailing word: "招商银行储蓄卡" leaves "招商银行", giving "招商" and "银行". For "工资账户"
        // both cuts give "工资", which add() keeps once.
        static const QRegularExpression suffix(QStringLiteral("(储蓄卡|信用卡|借记卡|银行卡|账户|钱包|银行)$"));
        QString stem = name;
        stem.remove(suffix);
        stem = stem.trimmed();
        if (graphemeCount(stem) > 1)
            add(normalizeAssetCustomText(lastGraphemes(stem, 2)));
    }
    for (const char* fixed : {"招行", "工行", "建行", "农行", "中行", "交行", "邮储", "中信", "浦发", "兴业", "平安",
                              "广发", "美团", "京东", "工资", "💳", "🏦", "💰", "🧧"})
        add(QString::fromUtf8(fixed));
    return out;
}

int decodedImageCacheSize() { return int(decodedCache().bytes.size()); }

void clearDecodedImageCache()
{
    // Both containers are emptied together to keep their keys in step.
    decodedCache().bytes.clear();
    decodedCache().order.clear();
}

} // namespace zm::icons
