// The picture the voice overlay's backdrop draws: the content laid over the
// window's colour and darkened as a black layer at the dim's opacity would
// darken it, one table of pixels; the picture is opaque and keeps the
// content's size and device pixel ratio.
#include "features/quick_entry/voice_dim_backdrop.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zm::test {
using namespace zm::quick_entry;

namespace {

// The expected channels follow (content + under * (1 - alpha)) * (1 - dim). For half-transparent
// red over white, red is (64 + 127) * 0.68, about 130, and green is 127 * 0.68, about 86.
struct DimCase {
    const char* what;
    QRgb content; // premultiplied
    QColor under;
    qreal dim;
    int red, green, blue; // what the translucent layer would show, +-1
};

class DimmedPictureTest : public ::testing::TestWithParam<DimCase> {};

TEST_P(DimmedPictureTest, DarkensTheContentOverTheWindowColourAsTheTranslucentLayerWould)
{
    const DimCase& c = GetParam();
    // Several columns and rows, so a picture filled only in part would fail the loop below.
    QImage content(3, 2, QImage::Format_ARGB32_Premultiplied);
    // Filling with a number stores it in the image as it is, so the table's colours have to be
    // premultiplied already.
    content.fill(c.content);
    const QImage picture = dimmedOpaquePicture(content, c.under, c.dim);
    ASSERT_FALSE(picture.isNull()) << c.what;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // One step of tolerance absorbs rounding: blending and darkening may each round
            // differently from the hand-computed value.
            EXPECT_LE(std::abs(qRed(p) - c.red), 1) << c.what;
            EXPECT_LE(std::abs(qGreen(p) - c.green), 1) << c.what;
            EXPECT_LE(std::abs(qBlue(p) - c.blue), 1) << c.what;
        }
}

// Besides the blend, the rows fix the edges: the dim is clamped to 0..1, and an under colour with
// zero alpha still counts as solid, so (100, 200, 50) at 0.5 gives (50, 100, 25). The suffix is
// the row's index because test names do not allow the spaces in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Pixels, DimmedPictureTest,
    ::testing::Values(
        DimCase{"an opaque colour, darkened", qRgba(255, 0, 0, 255), QColor(255, 255, 255), 0.32, 173, 0, 0},
        DimCase{"a transparent pixel shows the window's colour, darkened", qRgba(0, 0, 0, 0), QColor(250, 248, 255),
                0.32, 170, 169, 173},
        DimCase{"half-transparent red over white", qRgba(64, 0, 0, 128), QColor(255, 255, 255), 0.32, 130, 86, 86},
        DimCase{"no dim leaves the content over the colour", qRgba(64, 0, 0, 128), QColor(255, 255, 255), 0.0, 191, 127,
                127},
        DimCase{"a full dim is black", qRgba(255, 255, 255, 255), QColor(255, 255, 255), 1.0, 0, 0, 0},
        DimCase{"a dim above 1 counts as 1", qRgba(255, 255, 255, 255), QColor(255, 255, 255), 1.5, 0, 0, 0},
        DimCase{"a dim below 0 counts as 0", qRgba(0, 0, 255, 255), QColor(255, 255, 255), -0.2, 0, 0, 255},
        DimCase{"the window's colour counts as opaque", qRgba(0, 0, 0, 0), QColor(100, 200, 50, 0), 0.5, 50, 100, 25}),
    [](const ::testing::TestParamInfo<DimCase>& info) { return "case" + std::to_string(info.index); });

TEST(DimmedPicture, IsOpaqueOfTheContentsSizeAndPixelRatio)
{
    // 40 x 30 is the size in device pixels; at a ratio of 2 that is 20 x 15 logical units. Losing
    // the ratio would draw the picture twice as large.
    QImage content(40, 30, QImage::Format_ARGB32);
    content.fill(Qt::transparent);
    content.setDevicePixelRatio(2.0);
    const QImage picture = dimmedOpaquePicture(content, QColor(Qt::white), 0.32);
    EXPECT_EQ(picture.size(), QSize(40, 30));
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_FALSE(picture.hasAlphaChannel());
    // A null content gives a null picture, so the caller has to be ready for one.
    EXPECT_TRUE(dimmedOpaquePicture(QImage(), QColor(Qt::white), 0.32).isNull());
}

} // namespace
} // namespace zm::test
