// Custom account pictures and monograms, both stored in the account's icon
// key text: "data:image/png;base64," + Base64 of a 96 x 96 PNG, or "text:" +
// a monogram of at most two user-perceived characters.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace zm::icons {

inline constexpr const char* kCustomImagePrefix = "data:image/png;base64,";
inline constexpr const char* kMonogramPrefix = "text:";
inline constexpr int kCustomImageSide = 96;
inline constexpr qsizetype kCustomImageMaxBytes = 15 * 1024 * 1024;
inline constexpr int kDecodedImageCacheCapacity = 128;

// True when the trimmed text starts like "data:image/<type>;base64,"
// (letters in any case).
bool isCustomAssetImageDataUri(const QString& text);

// The picture bytes of a stored image text; none when the text is no image
// text, has no payload, is not Base64 or carries no PNG, JPEG, WebP, GIF or
// BMP signature. Decoded texts are kept in a 128-entry least-recently-used
// cache.
std::optional<QByteArray> decodeCustomAssetIconBytes(const QString& text);

// The stored text of a picked picture: its centred square scaled to 96 x 96
// and encoded as PNG. Throws Failure(validation) with the message for an
// empty file, a file over 15 MiB, an unreadable picture or a failed encoding.
QString encodeCustomAssetIconImageNow(const QByteArray& bytes);
// The same, awaited by screens.
QCoro::Task<QString> encodeCustomAssetIconImage(QByteArray bytes);

bool isPngSignature(const QByteArray& bytes);
bool hasValidImageSignature(const QByteArray& bytes);

// The monogram of a text: "|", white space and control characters removed,
// trimmed, at most its first two grapheme clusters; possibly empty.
QString normalizeAssetCustomText(const QString& text);

// The number of grapheme clusters of a text.
int graphemeCount(const QString& text);

// Monogram suggestions for the picker's preview name: the name's first two
// characters, the last two of the name without a trailing account word, then
// the fixed suggestions; no empties and no repeats.
QStringList buildMonogramSuggestions(const QString& previewName);

// Size of the decoded-image cache; for tests.
int decodedImageCacheSize();
void clearDecodedImageCache();

} // namespace zm::icons
