// The shell's slots: each names a QML file of the features module, and an
// unknown slot answers no file.
#include "features/framework/shell_slots.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

TEST(ShellSlots, EachSlotNamesAFileOfTheFeaturesModule)
{
    const QStringList names = fw::ShellSlots::slotNames();
    ASSERT_FALSE(names.isEmpty());
    const fw::ShellSlots shellSlots;
    for (const QString& name : names) {
        const QUrl url = shellSlots.url(name);
        EXPECT_EQ(url.scheme(), QStringLiteral("qrc")) << name.toStdString();
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + url.path()))
            << name.toStdString() << " " << url.toString().toStdString();
    }
    EXPECT_TRUE(shellSlots.url(QStringLiteral("no-such-slot")).isEmpty());
}

} // namespace
} // namespace zm::test
