/*
 * Converts between sRGB and LCh in both directions and fits colours into sRGB. lchOf() goes from
 * encoded channels through linear light, XYZ and Lab to polar form; linearOfLch() runs the same
 * path backwards but stops at linear light, where out-of-range channels still show that a colour
 * does not fit. colorAt() uses that to search for a chroma, and toColor() clamps and encodes only
 * the final choice.
 */
#include "ui/kit/tonal_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zm::ui {
namespace {

// D65 reference white.
constexpr double kXn = 0.95047;
constexpr double kYn = 1.0;
constexpr double kZn = 1.08883;

double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double fromLinear(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

double labF(double t)
{
    // The branches meet at e, about 0.00886, where both give 6/29. Below it a straight line
    // replaces the cube root, whose slope grows without bound near zero.
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct LinearRgb {
    double r, g, b;
};

LinearRgb linearOfLch(double l, double c, double hDeg)
{
    const double h = hDeg * std::numbers::pi / 180.0;
    const double a = c * std::cos(h);
    const double bb = c * std::sin(h);
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - bb / 200.0;
    const double x = kXn * labFInverse(fx);
    const double y = kYn * labFInverse(fy);
    const double z = kZn * labFInverse(fz);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const LinearRgb& c)
{
    // Rounding in the matrices can push a boundary colour slightly past 0 or 1; the tolerance
    // keeps it from being rejected.
    constexpr double eps = 1e-7;
    return c.r >= -eps && c.r <= 1 + eps && c.g >= -eps && c.g <= 1 + eps && c.b >= -eps && c.b <= 1 + eps;
}

QColor toColor(const LinearRgb& c)
{
    auto channel = [](double v) { return std::clamp(fromLinear(std::clamp(v, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(c.r)), float(channel(c.g)), float(channel(c.b)));
}

} // namespace

Lch lchOf(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const double r = toLinear(rgb.redF());
    const double g = toLinear(rgb.greenF());
    const double b = toLinear(rgb.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kXn);
    const double fy = labF(y / kYn);
    const double fz = labF(z / kZn);
    const double l = 116.0 * fy - 16.0;
    const double a = 500.0 * (fx - fy);
    const double bb = 200.0 * (fy - fz);
    double h = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    // atan2 returns -180 to 180 degrees, so -90 becomes 270.
    if (h < 0)
        h += 360.0;
    return {l, std::hypot(a, bb), h};
}

QColor colorAt(double tone, double chroma, double hue)
{
    const double l = std::clamp(tone, 0.0, 100.0);
    if (l <= 0.0)
        return QColor(0, 0, 0);
    if (l >= 100.0)
        return QColor(255, 255, 255);
    LinearRgb best = linearOfLch(l, chroma, hue);
    if (inGamut(best))
        return toColor(best);
    double lo = 0.0;
    double hi = chroma;
    // Zero chroma is the grey of this lightness, the fallback until a candidate fits. With chroma
    // 48 and a limit near 30, mid 24 fits and raises lo, then 36 fails and lowers hi; 24 halvings
    // leave a gap under 0.00001.
    best = linearOfLch(l, 0.0, hue);
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2.0;
        const LinearRgb candidate = linearOfLch(l, mid, hue);
        if (inGamut(candidate)) {
            lo = mid;
            best = candidate;
        } else {
            hi = mid;
        }
    }
    return toColor(best);
}

QColor mixColors(const QColor& a, const QColor& b, double t)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    // t is not clamped here; 0.2 and 0.6 at t = 0.25 give 0.3.
    auto lerp = [t](float p, float q) { return float(p + (q - p) * t); };
    return QColor::fromRgbF(lerp(x.redF(), y.redF()), lerp(x.greenF(), y.greenF()), lerp(x.blueF(), y.blueF()),
                            lerp(x.alphaF(), y.alphaF()));
}

QColor withOpacity(const QColor& c, double opacity)
{
    QColor out = c.toRgb();
    // An alpha of 0.5 at opacity 0.38 becomes 0.19; products above 1 are capped.
    out.setAlphaF(float(std::clamp(out.alphaF() * opacity, 0.0, 1.0)));
    return out;
}

} // namespace zm::ui
