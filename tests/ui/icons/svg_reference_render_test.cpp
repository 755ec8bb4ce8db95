// Renders shipped SVG assets with the application's renderer and with
// librsvg (rsvg-convert) at the same size and compares them pixel by pixel:
// the mean absolute difference over all channels of the images composited
// on white must stay below kMaxMeanDifference (in 0..255 units).
#include "ui/icons/svg_vector.h"
#include "ui/icons/svg_vector_cache.h"

#include "support/test_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Anti-aliasing of edges differs between the two rasterisers; shapes in the
// wrong place, a wrong arc or a missing paint give differences far above it.
constexpr double kMaxMeanDifference = 2.0;

QImage onWhite(const QImage& source)
{
    QImage out(source.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, source);
    return out;
}

QImage renderOurs(const QString& assetPath, int side)
{
    const auto text = SvgVectorCache::readResourceAsset(assetPath);
    EXPECT_TRUE(text.has_value()) << assetPath.toStdString();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!text)
        return image;
    QPainter painter(&image);
    SvgVectorDocument::parse(*text, assetPath).paint(painter, QSizeF(side, side));
    return image;
}

QImage renderReference(const QString& assetPath, int side, const QString& dir)
{
    const auto text = SvgVectorCache::readResourceAsset(assetPath);
    const QString in = dir + QStringLiteral("/in.svg");
    const QString out = dir + QStringLiteral("/out.png");
    QFile file(in);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.value_or(QString()).toUtf8());
    file.close();
    QFile::remove(out);
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-w"), QString::number(side), QStringLiteral("-h"), QString::number(side),
                QStringLiteral("-o"), out, in});
    EXPECT_TRUE(rsvg.waitForFinished(20000));
    EXPECT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    return QImage(out);
}

double meanAbsoluteDifference(const QImage& a, const QImage& b)
{
    const QImage x = onWhite(a);
    const QImage y = onWhite(b);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (x.width() * x.height() * 3.0);
}

// Every asset folder's files: the 28 extra marks, the reviewed banks, a slice
// of the library banks covering all mark designs, and Material glyphs with
// arcs, circles and even-odd holes.
QStringList sampleAssets()
{
    QStringList paths;
    for (const QString& dir : {QStringLiteral("assets/icons"), QStringLiteral("assets/icons/social"),
                               QStringLiteral("assets/icons/banks")}) {
        for (const QString& name : QDir(QStringLiteral(":/") + dir).entryList({QStringLiteral("*.svg")}, QDir::Files))
            paths.append(dir + u'/' + name);
    }
    const QStringList library =
        QDir(QStringLiteral(":/assets/icons/banks/library")).entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (qsizetype i = 0; i < library.size(); i += 6)
        paths.append(QStringLiteral("assets/icons/banks/library/") + library[i]);
    for (const char* glyph : {"round/pie_chart", "round/savings", "round/schedule", "round/percent", "round/palette",
                              "round/pets", "round/task_alt", "outlined/receipt_long", "filled/pie_chart",
                              "round/sports_basketball", "round/currency_bitcoin", "round/diamond"})
        paths.append(QStringLiteral("assets/material/%1.svg").arg(QLatin1String(glyph)));
    return paths;
}

TEST(SvgReferenceRender, MatchesLibrsvgWithinTheThreshold)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        GTEST_FAIL() << "rsvg-convert is missing: scripts/setup installs librsvg2-bin";
    test::TempDir dir;
    const QStringList assets = sampleAssets();
    ASSERT_GT(assets.size(), 80);
    double worst = 0;
    double sum = 0;
    int count = 0;
    for (const QString& asset : assets) {
        for (int side : {24, 64}) {
            const double diff =
                meanAbsoluteDifference(renderOurs(asset, side), renderReference(asset, side, dir.path()));
            EXPECT_LT(diff, kMaxMeanDifference) << asset.toStdString() << " at " << side;
            worst = std::max(worst, diff);
            sum += diff;
            ++count;
        }
    }
    RecordProperty("worst_mean_abs_difference", QString::number(worst, 'f', 3).toStdString());
    std::printf("[ reference ] %d renders, mean difference %.3f, worst %.3f (limit %.1f of 255)\n", count, sum / count,
                worst, kMaxMeanDifference);
}

} // namespace
} // namespace zm::icons
