/*
 * Resolves a tag's stored colour text to a QColor, with parseTagColorArgb doing the reading. The
 * QML methods first turn their variant into optional text and then differ in what they answer when
 * no colour comes out: an undefined value, the caller's fallback or a palette colour.
 */
#include "features/stats/tag_color.h"

#include "domain/stats/tag_stats.h"

#include <array>

namespace zm::stats {

namespace {

std::optional<QString> tagColorTextOf(const QVariant& v)
{
    // Null and undefined become absent here; toString() alone would give an empty string.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

constexpr std::array<QRgb, 8> kTagSlicePalette{0xFF1E88E5, 0xFFE53935, 0xFF43A047, 0xFF8E24AA,
                                               0xFFFB8C00, 0xFF00ACC1, 0xFF5E35B1, 0xFF6D4C41};

} // namespace

std::optional<QColor> parseTagColor(const std::optional<QString>& text)
{
    const std::optional<quint32> argb = parseTagColorArgb(text);
    if (!argb)
        return std::nullopt;
    return QColor::fromRgba(QRgb(*argb));
}

QColor tagSlicePaletteColor(int index)
{
    // The second modulo keeps negative indexes in range: with 8 colours, -1 gives 7 and 9 gives 1.
    const int n = int(kTagSlicePalette.size());
    return QColor::fromRgba(kTagSlicePalette[size_t(((index % n) + n) % n)]);
}

QVariant TagColor::parseTagColor(const QVariant& text) const
{
    const std::optional<QColor> c = zm::stats::parseTagColor(tagColorTextOf(text));
    return c ? QVariant::fromValue(*c) : QVariant();
}

QColor TagColor::colorOr(const QVariant& text, const QColor& fallback) const
{
    return zm::stats::parseTagColor(tagColorTextOf(text)).value_or(fallback);
}

QColor TagColor::sliceColor(const QVariant& text, int index) const
{
    return zm::stats::parseTagColor(tagColorTextOf(text)).value_or(tagSlicePaletteColor(index));
}

} // namespace zm::stats
