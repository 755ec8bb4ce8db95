// Screens reach the database only through ScreenInputs and the queries of
// the data layer: no file under src/features or src/ui includes the table
// layer's tables nor the connection.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The header an #include line names, or an empty text.
QString includedHeader(const QString& line)
{
    // The anchor at the line start lets only blanks stand before the #, so an include behind //
    // gives no match. The capture stops at the closing quote or bracket: "  #  include
    // <data/db/connection.h>" yields data/db/connection.h.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*["<]([^">]+)[">])"));
    const QRegularExpressionMatch m = include.match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isStorageHeader(const QString& header)
{
    // The tables are matched by folder prefix and the connection by its whole name, so
    // data/db/database.h, in the same folder as the connection, stays allowed.
    return header.startsWith(QLatin1String("data/db/tables/")) || header == QLatin1String("data/db/connection.h");
}

// "path:line: text" for every include of a storage header under `folder`.
QStringList storageIncludesUnder(const QString& root, const QString& folder)
{
    QStringList found;
    QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file counts as a finding. Skipping it silently would let the test pass
            // without having looked at it.
            found << path + QStringLiteral(": cannot be read");
            continue;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The reported path drops the root and the slash after it: with root "/w",
            // "/w/src/ui/a.cpp" becomes "src/ui/a.cpp". Line numbers count from 1, hence i + 1.
            if (isStorageHeader(includedHeader(lines[i])))
                found << QStringLiteral("%1:%2: %3").arg(path.mid(root.size() + 1)).arg(i + 1).arg(lines[i].trimmed());
        }
    }
    return found;
}

} // namespace

// Checks the matcher by itself, because the scan in the next test expects an empty result and
// would also pass if the matcher recognised nothing.
TEST(FeatureIncludes, TheIncludeMatcherFindsStorageHeadersOnly)
{
    struct Case {
        const char* line;
        bool storage;
    };
    const Case cases[] = {
        {"#include \"data/db/tables/record_table.h\"", true},
        {"  #  include <data/db/connection.h>", true},
        {"#include \"data/db/database.h\"", false},
        {"#include \"data/ledger/ledger_queries.h\"", false},
        {"// #include \"data/db/tables/record_table.h\" is a comment", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isStorageHeader(includedHeader(QString::fromUtf8(c.line))), c.storage) << c.line;
}

TEST(FeatureIncludes, ScreensAndTheKitIncludeNeitherTablesNorTheConnection)
{
    const QString root = qEnvironmentVariable("ZM_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "ZM_SOURCE_DIR is set by CTest";
    // A missing folder gives the iterator nothing to visit, and the empty list would read as
    // success.
    ASSERT_TRUE(QDir(root + QStringLiteral("/src/features")).exists());
    for (const char* folder : {"src/features", "src/ui"}) {
        const QStringList found = storageIncludesUnder(root, QString::fromUtf8(folder));
        EXPECT_TRUE(found.isEmpty()) << "read through a data-layer query instead:\n"
                                     << found.join(QLatin1Char('\n')).toStdString();
    }
}
