/*
 * Turns a file name and a content digest into one flat object name and takes it apart again.
 * Building checks the digest first, then cleans the base name; cleaning calls the rune-wise cut
 * once the text is over the byte limit. Parsing trusts neither half and checks both again, but
 * returns the base name without cleaning it.
 */
#include "domain/sync/attachment_objects.h"

#include "core/failure.h"

#include <QRegularExpression>

namespace zm::sync {

namespace {

bool isUnusableName(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

int utf8Length(QStringView text) { return static_cast<int>(text.toUtf8().size()); }

} // namespace

bool isHex64LowerOrUpper(const QString& text)
{
    // \z matches at the very end only, while $ would also accept a newline after the 64th digit.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}\\z"));
    return pattern.match(text).hasMatch();
}

QString buildAttachmentObjectName(const QString& basename, const QString& sha256)
{
    const QString digest = sha256.trimmed().toLower();
    if (!isHex64LowerOrUpper(digest))
        throwValidation(QStringLiteral("非法的附件 SHA-256 摘要：") + sha256);
    return digest + QStringLiteral("__") + sanitizeAttachmentBasename(basename);
}

QString sanitizeAttachmentBasename(const QString& name)
{
    QString text = name;
    // Unifying the separators first lets one search cut both path styles: "C:\pics\a.png" gives
    // "a.png". A path ending in a separator leaves an empty name.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text = text.trimmed();
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        text = text.mid(slash + 1);
    // "." and ".." are no names, also before ".." would become "_".
    if (isUnusableName(text))
        return QStringLiteral("attachment.bin");
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    text.replace(QLatin1String(".."), QLatin1String("_"));
    text = text.trimmed();
    if (isUnusableName(text))
        return QStringLiteral("attachment.bin");
    if (utf8Length(text) <= kAttachmentBasenameByteLimit)
        return text;

    QString base = text;
    QString extension;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 starts a hidden-file name, not an extension, and a lone trailing dot is too
    // short to be one.
    if (dot > 0) {
        const QString candidate = text.mid(dot);
        if (candidate.size() >= 2 && utf8Length(candidate) <= 24) {
            extension = candidate;
            base = text.left(dot);
        }
    }
    // The extension's bytes are reserved first. 50 Chinese characters plus ".png" take 154 bytes;
    // the base may use 116, so 38 characters (114 bytes) stay and the result has 118.
    base = truncateUtf8ByRunes(base, kAttachmentBasenameByteLimit - utf8Length(extension));
    if (isUnusableName(base))
        base = QStringLiteral("att");
    const QString joined = base + extension;
    return isUnusableName(joined) ? QStringLiteral("attachment.bin") : joined;
}

QString truncateUtf8ByRunes(const QString& text, int byteBudget)
{
    if (byteBudget < 1 || text.isEmpty())
        return {};
    int total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        qsizetype units = 1;
        int bytes = 0;
        // A surrogate pair is measured and skipped as one step, so the cut cannot split it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            units = 2;
            bytes = 4;
        } else if (c.unicode() < 0x80) {
            bytes = 1;
        } else if (c.unicode() < 0x800) {
            bytes = 2;
        } else {
            bytes = 3;
        }
        if (total + bytes > byteBudget)
            break;
        total += bytes;
        i += units;
    }
    return text.left(i);
}

ParsedAttachmentObjectName parseAttachmentObjectName(const QString& objectName)
{
    const QString text = objectName.trimmed();
    // 67 is 64 digits, two underscores and at least one character of name. Further "__" inside the
    // base name do no harm, since the separator is looked for at index 64 alone.
    if (text.size() < 67 || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))
        || text.contains(QChar(u'\0')) || text.mid(64, 2) != QLatin1String("__"))
        throw Failure(FailureCode::corruptData, QStringLiteral("远端同步附件对象名格式损坏：") + objectName);
    const QString digest = text.left(64).toLower();
    const QString basename = text.mid(66);
    if (!isHex64LowerOrUpper(digest) || isUnusableName(basename))
        throw Failure(FailureCode::corruptData, QStringLiteral("远端同步附件对象名非法：") + objectName);
    return {basename, digest};
}

} // namespace zm::sync
