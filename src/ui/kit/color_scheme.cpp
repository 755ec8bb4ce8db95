/*
 * Builds a full set of colour roles from one seed colour, then derives the kit's card, nested,
 * button and modal fills from those roles. fromSeed makes six tonal palettes from the seed's hue
 * and picks a tone per role, with separate tables for light and dark; the functions after it read
 * only the finished scheme.
 */
#include "ui/kit/color_scheme.h"

#include "ui/kit/tonal_palette.h"

#include <algorithm>
#include <cmath>

namespace zm::ui {

ColorScheme ColorScheme::fromSeed(const QColor& seed, bool dark)
{
    const Lch lch = lchOf(seed.isValid() ? seed : QColor(0x13, 0x8E, 0xAA));
    // Chroma is raised to at least 48, so a greyish seed of chroma 5 still gives a coloured
    // primary, while one of 70 keeps its own.
    const TonalPalette p(lch.h, std::max(lch.c, 48.0));
    const TonalPalette s(lch.h, 16.0);
    // The hue wraps round the circle: 330 plus 60 gives 30.
    const TonalPalette t(std::fmod(lch.h + 60.0, 360.0), 24.0);
    const TonalPalette n(lch.h, 4.0);
    const TonalPalette nv(lch.h, 8.0);
    // Fixed hue and chroma, so errors look the same whatever the seed.
    const TonalPalette e(25.0, 84.0);

    ColorScheme c;
    c.dark = dark;
    if (!dark) {
        // Each role and its "on" partner lie far apart in tone to keep text readable, here 40
        // against 100. Change them as a pair.
        c.primary = p.tone(40), c.onPrimary = p.tone(100);
        c.primaryContainer = p.tone(90), c.onPrimaryContainer = p.tone(10);
        c.secondary = s.tone(40), c.onSecondary = s.tone(100);
        c.secondaryContainer = s.tone(90), c.onSecondaryContainer = s.tone(10);
        c.tertiary = t.tone(40), c.onTertiary = t.tone(100);
        c.tertiaryContainer = t.tone(90), c.onTertiaryContainer = t.tone(10);
        c.error = e.tone(40), c.onError = e.tone(100);
        c.errorContainer = e.tone(90), c.onErrorContainer = e.tone(10);
        c.surface = n.tone(98), c.onSurface = n.tone(10), c.onSurfaceVariant = nv.tone(30);
        c.outline = nv.tone(50), c.outlineVariant = nv.tone(80);
        // In light mode the containers darken from 100 to 90 as their level rises; the dark table
        // runs the other way, from 4 to 22.
        c.surfaceContainerLowest = n.tone(100), c.surfaceContainerLow = n.tone(96);
        c.surfaceContainer = n.tone(94), c.surfaceContainerHigh = n.tone(92);
        c.surfaceContainerHighest = n.tone(90);
    } else {
        c.primary = p.tone(80), c.onPrimary = p.tone(20);
        c.primaryContainer = p.tone(30), c.onPrimaryContainer = p.tone(90);
        c.secondary = s.tone(80), c.onSecondary = s.tone(20);
        c.secondaryContainer = s.tone(30), c.onSecondaryContainer = s.tone(90);
        c.tertiary = t.tone(80), c.onTertiary = t.tone(20);
        c.tertiaryContainer = t.tone(30), c.onTertiaryContainer = t.tone(90);
        c.error = e.tone(80), c.onError = e.tone(20);
        c.errorContainer = e.tone(30), c.onErrorContainer = e.tone(90);
        c.surface = n.tone(6), c.onSurface = n.tone(90), c.onSurfaceVariant = nv.tone(80);
        c.outline = nv.tone(60), c.outlineVariant = nv.tone(30);
        c.surfaceContainerLowest = n.tone(4), c.surfaceContainerLow = n.tone(10);
        c.surfaceContainer = n.tone(12), c.surfaceContainerHigh = n.tone(17);
        c.surfaceContainerHighest = n.tone(22);
    }
    return c;
}

QColor tonalCardColorOf(const ColorScheme& s)
{
    // A scheme filled in by hand may lack container roles; an invalid one is replaced by the plain
    // surface.
    const auto orSurface = [&s](const QColor& role) { return role.isValid() ? role : s.surface; };
    const QColor low = orSurface(s.surfaceContainerLow);
    return s.dark ? low : mixColors(low, orSurface(s.surfaceContainer), 0.55);
}

QColor cardColorOf(const ColorScheme& s) { return tonalCardColorOf(s); }

QColor nestedSurfaceColorOf(const ColorScheme& s)
{
    // Translucent, so the nested area takes on some of the colour it is drawn over.
    return s.dark ? withOpacity(s.surfaceContainerHigh, 0.65) : withOpacity(s.surfaceContainerHighest, 0.45);
}

QColor softButtonFillOf(const ColorScheme& s)
{
    return s.dark ? mixColors(s.surfaceContainerHigh, s.primaryContainer, 0.42)
                  : mixColors(s.surfaceContainerLowest, s.primaryContainer, 0.55);
}

QColor modalSurfaceOf(const ColorScheme& s) { return s.dark ? s.surfaceContainer : s.surface; }

} // namespace zm::ui
