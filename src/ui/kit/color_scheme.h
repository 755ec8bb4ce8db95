// The colour roles of the application's light and dark schemes, derived from
// the theme seed colour, and the kit's surface colours computed from them.
#pragma once

#include <QColor>

namespace zm::ui {

struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant, outline, outlineVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;

    // Builds the scheme of `seed`: primary chroma max(C, 48), secondary 16,
    // tertiary at the hue turned by 60 degrees with chroma 24, neutral 4, neutral variant 8, error hue 25 chroma 84, at the light or
    // dark tones.
    static ColorScheme fromSeed(const QColor& seed, bool dark);
};

// The tonal card colour of the budget, statistics, asset-trend and
// annual-report cards: dark: surface-container-low; light: the colour 55 % of
// the way from surface-container-low to surface-container (each channel
// interpolated linearly). A role the scheme leaves invalid falls back to the
// surface colour. Never fails.
QColor tonalCardColorOf(const ColorScheme& s);
// The kit's card colour: the same rule as tonalCardColorOf.
QColor cardColorOf(const ColorScheme& s);
// Surface nested in a card: dark: surface-container-high at 65 %; light:
// surface-container-highest at 45 %.
QColor nestedSurfaceColorOf(const ColorScheme& s);
// Soft button fill: dark: surface-container-high 42 % towards
// primary-container; light: surface-container-lowest 55 % towards it.
QColor softButtonFillOf(const ColorScheme& s);
// Surface of a modal (dialog or sheet): surface-container in dark, surface
// in light.
QColor modalSurfaceOf(const ColorScheme& s);

} // namespace zm::ui
