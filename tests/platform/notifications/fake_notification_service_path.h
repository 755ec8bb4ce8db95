// Where the fake notification service (fake_notification_service.cpp) is:
// beside the test program, under the file name in ZM_FAKE_NOTIFICATION_SERVICE.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace zm::test {

// Returns the fake service's path beside this program; fails only by naming a
// file that is not there, which QProcess then reports as not started.
inline QString fakeNotificationServicePath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(ZM_FAKE_NOTIFICATION_SERVICE);
}

} // namespace zm::test
