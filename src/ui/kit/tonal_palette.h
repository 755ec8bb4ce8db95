// Tonal colours derived from a seed colour in CIELAB LCh: a tone is the
// lightness L* (0 black … 100 white), the hue comes from the seed, and the
// chroma is fixed per palette. Colours outside sRGB lose chroma until they fit.
#pragma once

#include <QColor>

namespace zm::ui {

struct Lch {
    double l = 0;
    double c = 0;
    double h = 0; // degrees, 0 ≤ h < 360
};

// The LCh coordinates (D65) of an sRGB colour; alpha is ignored.
Lch lchOf(const QColor& color);

// The opaque sRGB colour of lightness `tone` (clamped to 0–100) at `hue`
// with the largest chroma up to `chroma` that stays inside sRGB (found by
// binary search, so the lightness is kept).
QColor colorAt(double tone, double chroma, double hue);

// A palette of one hue and chroma; tone(t) gives its colour at lightness t.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    QColor tone(double t) const { return colorAt(t, m_chroma, m_hue); }
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

// Linear interpolation of the four channels from `a` (t = 0) to `b` (t = 1).
QColor mixColors(const QColor& a, const QColor& b, double t);
// `c` with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor& c, double opacity);

} // namespace zm::ui
