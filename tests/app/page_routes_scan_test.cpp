// Pages are opened by their route: no QML file of the application names a
// page's file ("qrc:/…/XPage.qml", Qt.resolvedUrl("XPage.qml") or a bare
// "XPage.qml" handed to a push), so the route table is the one place that
// maps a screen to its file and the replacement's eviction sees every open
// page. A Loader that shows a page inside another as a pane (`source:`,
// `setSource(`) is not an opening and is allowed. Nor does QML give the
// frame of a page it opens (`Router.pushDesktopModal(location, w, h)`): the
// route table holds each page's dialog size (`Router.openDialog`).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// "file:line: text" for every line of the QML files under `root` that names
// a page file outside a Loader's source or gives an opened page its size.
QStringList pageFileNamings(const QString& root)
{
    static const QRegularExpression pageFile(QStringLiteral(R"re(["'][^"']*Page\.qml["'])re"));
    static const QRegularExpression paneLoad(QStringLiteral(R"re(\b(source\s*:|setSource\s*\())re"));
    static const QRegularExpression sizedOpen(QStringLiteral(R"re(\bpushDesktopModal\s*\()re"));
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << path + QStringLiteral(": unreadable");
            continue;
        }
        QTextStream in(&file);
        int number = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++number;
            if ((line.contains(pageFile) && !line.contains(paneLoad)) || line.contains(sizedOpen))
                found << QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(line.trimmed());
        }
    }
    found.sort();
    return found;
}

} // namespace

TEST(PageRoutesScan, NoQmlFileOpensAPageByItsFile)
{
    const QString source = qEnvironmentVariable("ZM_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "ZM_SOURCE_DIR is not set";
    ASSERT_TRUE(QDir(source + QStringLiteral("/src")).exists()) << source.toStdString();
    const QStringList found = pageFileNamings(source + QStringLiteral("/src"));
    EXPECT_TRUE(found.isEmpty()) << "open these pages by their route (Router.push / Router.openDialog), sized by "
                                    "the route table:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

TEST(PageRoutesScan, FindsEachPageFileNamedOrSizedInQmlWithItsLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("a/qml"));
    QFile file(dir.filePath(QStringLiteral("a/qml/SomePage.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("Item {\n"
               "    function a() { Router.pushPage(\"qrc:/Zorvelmoor/Features/RecordDetailPage.qml\", {}) }\n"
               "    function b() { Router.pushPage(Qt.resolvedUrl('DebtPage.qml')) }\n"
               "    function c() { open(\"/debts\", \"DebtEditorPage.qml\") }\n"
               "    function d() { Router.openDialog(\"/debts/new\") }\n"
               "    Loader { source: \"AssetDetailPage.qml\" }\n"
               "    Loader { Component.onCompleted: setSource(\"RecordDetailPage.qml\", { embedded: true }) }\n"
               "    Image { source: \"icon.png\" }\n"
               "    function e() { Router.pushDesktopModal(\"/tags\", 780, 700) }\n"
               "}\n");
    file.close();
    const QStringList found = pageFileNamings(dir.path());
    ASSERT_EQ(found.size(), 4) << found.join(QLatin1Char('\n')).toStdString();
    const QString prefix = file.fileName() + QLatin1Char(':');
    EXPECT_TRUE(found[0].startsWith(prefix + QStringLiteral("2: "))) << found[0].toStdString();
    EXPECT_TRUE(found[1].startsWith(prefix + QStringLiteral("3: "))) << found[1].toStdString();
    EXPECT_TRUE(found[2].startsWith(prefix + QStringLiteral("4: "))) << found[2].toStdString();
    EXPECT_TRUE(found[3].startsWith(prefix + QStringLiteral("9: "))) << found[3].toStdString();
}
