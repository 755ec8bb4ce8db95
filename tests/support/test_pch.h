// The headers nearly every GoogleTest file of ours includes, precompiled once
// for all test executables (zm_precompiled_header): each unity batch of the
// tests then loads them instead of parsing them. Only headers of the
// standard library, Qt Core, QCoro, Boost's big integers, nlohmann JSON and
// GoogleTest belong here:
// nothing of ours, which changes too often.
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <QCoro/QCoroTask>
#include <boost/multiprecision/cpp_int.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
