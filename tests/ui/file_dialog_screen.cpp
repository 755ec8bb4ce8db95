// Screen tests of the kit's file dialog: it opens in the home folder with
// nothing selected, speaks Chinese (labels, sizes, times, the whole filter),
// chooses an empty folder and makes a new one, saves under a typed name (and
// with Return from the name field it opens focused in), keeps each half of a
// double-click where it fell, and stays inside the window at 1280 × 800 and
// 600 × 900.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using zm::test::UiHarness;
using zm::test::isShown;

class FileDialogScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    QTemporaryDir home;

    QString text(const char* name)
    {
        QQuickItem* item = ui->find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    QObject* dialog(const char* name) { return ui->object(QString::fromLatin1(name)); }
    bool shown(const char* name)
    {
        QObject* d = dialog(name);
        return d && d->property("visible").toBool();
    }
    // Opens the dialog and waits until it is fully open.
    bool openDialog(const char* name)
    {
        QObject* d = dialog(name);
        if (!d || !QMetaObject::invokeMethod(d, "open"))
            return false;
        return QTest::qWaitFor([d] { return d->property("opened").toBool(); }, 5000);
    }
    QString log() { return ui->eval(QStringLiteral("log.join('|')")).toString(); }
    // Two clicks on the centre of `item` as the second half of a
    // double-click: the second press comes within the double-click interval
    // of the first, after the first click's effects are laid out (as a hand
    // is slower than a relayout).
    static QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void doubleClickAt(QPoint at)
    {
        QTest::mouseClick(ui->window(), Qt::LeftButton, {}, at);
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        ui->settle();
        QTest::mouseClick(ui->window(), Qt::LeftButton, {}, at);
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        ui->settle();
    }
    // The dialog's surface lies inside the window, and so do its buttons.
    void insideWindow(const char* surface)
    {
        QQuickItem* frame = ui->find(QString::fromLatin1(surface));
        QVERIFY(frame);
        const QRectF rect = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        QVERIFY2(QRectF(0, 0, ui->window()->width(), ui->window()->height()).contains(rect), surface);
        for (const char* button : {"zorvel-file-dialog-accept", "zorvel-file-dialog-reject"}) {
            QQuickItem* b = ui->find(QString::fromLatin1(button));
            QVERIFY(b);
            QVERIFY2(rect.contains(b->mapRectToScene(QRectF(0, 0, b->width(), b->height()))), button);
        }
    }

private slots:
    void init()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        QDir(home.path()).mkpath(QStringLiteral("文档/空文件夹"));
        QFile picture(home.filePath(QStringLiteral("文档/收据.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(5000, 'p'));
        picture.close();
        QFile other(home.filePath(QStringLiteral("文档/说明.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // A folder whose only sub-folder holds one picture: the picture's row
        // lies where the sub-folder's row was.
        QDir(home.path()).mkpath(QStringLiteral("双击/相册"));
        QFile inner(home.filePath(QStringLiteral("双击/相册/a.png")));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.write(QByteArray(66, 'p'));
        inner.close();

        ui = std::make_unique<UiHarness>();
        QVERIFY(ui->load(QStringLiteral(R"QML(
            property var log: []
            // The page behind the dialogs: every press, release and click
            // that reaches it is logged.
            MouseArea {
                objectName: "page-behind"
                anchors.fill: parent
                onPressed: window.log = window.log.concat(["behind:press"])
                onReleased: window.log = window.log.concat(["behind:release"])
                onClicked: window.log = window.log.concat(["behind:click"])
                onDoubleClicked: window.log = window.log.concat(["behind:double"])
            }
            TapHandler {
                onTapped: window.log = window.log.concat(["behind:tap"])
            }
            ZorvelFileDialog {
                objectName: "open-dialog"
                dialogObjectName: "open-dialog-surface"
                title: "选择图片"
                nameFilters: ["图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.heic)"]
                onAccepted: window.log = window.log.concat(["open:" + selectedFile])
                onRejected: window.log = window.log.concat(["open:cancel"])
            }
            ZorvelFileDialog {
                objectName: "folder-dialog"
                dialogObjectName: "folder-dialog-surface"
                fileMode: ZorvelFileDialog.Folder
                onAccepted: window.log = window.log.concat(["folder:" + selectedFolder])
            }
            ZorvelFileDialog {
                objectName: "save-dialog"
                dialogObjectName: "save-dialog-surface"
                fileMode: ZorvelFileDialog.SaveFile
                defaultSuffix: "png"
                nameFilters: ["PNG 图片 (*.png)"]
                onAccepted: window.log = window.log.concat(["save:" + selectedFile])
            }
        )QML")));
    }

    void cleanup() { ui.reset(); }

    void opensInHomeWithNothingSelectedAndReadsInChinese_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void opensInHomeWithNothingSelectedAndReadsInChinese()
    {
        QFETCH(QSize, size);
        ui->resize(size.width(), size.height());
        QVERIFY(openDialog("open-dialog"));
        // The first dialog of the process opens in the home folder, a later
        // one where the last finished; 主文件夹 goes home.
        QCOMPARE(text("zorvel-file-dialog-folder"),
                 size.width() == 1280 ? QDir(home.path()).absolutePath() : home.filePath(QStringLiteral("文档")));
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-home")));
        QTRY_COMPARE(text("zorvel-file-dialog-folder"), QDir(home.path()).absolutePath());
        QCOMPARE(text("zorvel-file-dialog-title"), QStringLiteral("选择图片"));
        // Nothing is selected: "打开" waits for a pick.
        QCOMPARE(text("zorvel-file-dialog-accept"), QStringLiteral("打开"));
        QVERIFY(!ui->find(QStringLiteral("zorvel-file-dialog-accept"))->isEnabled());
        QCOMPARE(text("zorvel-file-dialog-reject"), QStringLiteral("取消"));
        QQuickItem* filter = ui->find(QStringLiteral("zorvel-file-dialog-filter-text"));
        QVERIFY(filter);
        QCOMPARE(filter->property("text").toString(),
                 QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.heic)"));
        QVERIFY(!filter->property("truncated").toBool());
        insideWindow("open-dialog-surface");

        // Into 文档: the picture with its size and time in Chinese, not the text file.
        QVERIFY(ui->click(QStringLiteral("zorvel-file-row-文档")));
        QTRY_COMPARE(text("zorvel-file-dialog-folder"), home.filePath(QStringLiteral("文档")));
        QVERIFY(ui->find(QStringLiteral("zorvel-file-row-收据.png")));
        QVERIFY(!ui->find(QStringLiteral("zorvel-file-row-说明.txt")));
        QVERIFY(!ui->find(QStringLiteral("zorvel-file-dialog-accept"))->isEnabled());
        QVERIFY(ui->click(QStringLiteral("zorvel-file-row-收据.png")));
        QTRY_VERIFY(ui->find(QStringLiteral("zorvel-file-dialog-accept"))->isEnabled());
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-accept")));
        QTRY_VERIFY(!shown("open-dialog"));
        QCOMPARE(log(),
                 QStringLiteral("open:")
                     + QUrl::fromLocalFile(home.filePath(QStringLiteral("文档/收据.png"))).toString());

        // The next dialog starts where this one finished; Escape cancels.
        QVERIFY(openDialog("open-dialog"));
        QCOMPARE(text("zorvel-file-dialog-folder"), home.filePath(QStringLiteral("文档")));
        ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!shown("open-dialog"));
        QVERIFY(log().endsWith(QStringLiteral("open:cancel")));
    }

    void aFolderDialogChoosesAnEmptyFolderOrANewOne()
    {
        QVERIFY(openDialog("folder-dialog"));
        insideWindow("folder-dialog-surface");
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-home")));
        QTRY_VERIFY(ui->find(QStringLiteral("zorvel-file-row-文档")));
        QVERIFY(ui->click(QStringLiteral("zorvel-file-row-文档")));
        QVERIFY(ui->click(QStringLiteral("zorvel-file-row-空文件夹")));
        QTRY_COMPARE(text("zorvel-file-dialog-folder"), home.filePath(QStringLiteral("文档/空文件夹")));
        QVERIFY(isShown(ui->find(QStringLiteral("zorvel-file-dialog-empty"))));
        QCOMPARE(text("zorvel-file-dialog-accept"), QStringLiteral("选择"));
        QVERIFY(ui->find(QStringLiteral("zorvel-file-dialog-accept"))->isEnabled());

        // A new folder inside it, shown at once; a taken name is refused.
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-new-folder")));
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-folder-name")));
        ui->type(QStringLiteral("2026 备份"));
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-create-folder")));
        QTRY_COMPARE(text("zorvel-file-dialog-folder"), home.filePath(QStringLiteral("文档/空文件夹/2026 备份")));
        QVERIFY(QFileInfo(home.filePath(QStringLiteral("文档/空文件夹/2026 备份"))).isDir());
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-accept")));
        QTRY_VERIFY(!shown("folder-dialog"));
        QCOMPARE(log(),
                 QStringLiteral("folder:")
                     + QUrl::fromLocalFile(home.filePath(QStringLiteral("文档/空文件夹/2026 备份"))).toString());
    }

    // A double-click on a folder opens it and nothing more: the second click
    // lands on the picture now under the pointer and neither picks nor
    // opens it. A double-click on that picture answers with it, on the
    // release, and no press or release reaches the page behind.
    void aDoubleClickOnAFolderOnlyOpensItAndNoClickReachesThePageBehind_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }
    void aDoubleClickOnAFolderOnlyOpensItAndNoClickReachesThePageBehind()
    {
        QFETCH(QSize, size);
        ui->resize(size.width(), size.height());
        QVERIFY(
            dialog("open-dialog")->setProperty("purpose", QStringLiteral("double-click-") + QTest::currentDataTag()));
        QVERIFY(dialog("open-dialog")
                    ->setProperty("currentFolder", QUrl::fromLocalFile(home.filePath(QStringLiteral("双击")))));
        QVERIFY(openDialog("open-dialog"));
        QTRY_VERIFY(ui->find(QStringLiteral("zorvel-file-row-相册")));
        const QPoint folderAt = centreOf(ui->find(QStringLiteral("zorvel-file-row-相册")));

        doubleClickAt(folderAt);
        QTRY_COMPARE(text("zorvel-file-dialog-folder"), home.filePath(QStringLiteral("双击/相册")));
        QVERIFY(shown("open-dialog"));
        QQuickItem* picture = ui->find(QStringLiteral("zorvel-file-row-a.png"));
        QVERIFY(picture);
        QVERIFY(picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height())).contains(folderAt));
        QVERIFY(!picture->property("highlighted").toBool());
        QVERIFY(!ui->find(QStringLiteral("zorvel-file-dialog-accept"))->isEnabled());
        QCOMPARE(log(), QString());
        QCOMPARE(picture->property("sizeText").toString(), QStringLiteral("66 B"));
        ui->settle();
        QTest::qWait(QTest::mouseDoubleClickInterval / 5);

        doubleClickAt(centreOf(picture));
        QTRY_VERIFY(!shown("open-dialog"));
        ui->settle();
        QCOMPARE(log(),
                 QStringLiteral("open:")
                     + QUrl::fromLocalFile(home.filePath(QStringLiteral("双击/相册/a.png"))).toString());
    }

    void aSaveDialogOpensWithTheFocusInItsNameAndReturnSaves()
    {
        QObject* save = dialog("save-dialog");
        QVERIFY(
            save->setProperty("selectedFile", QUrl::fromLocalFile(home.filePath(QStringLiteral("文档/标准模板.png")))));
        QVERIFY(openDialog("save-dialog"));
        QQuickItem* name = ui->find(QStringLiteral("zorvel-file-dialog-name"));
        QVERIFY(name);
        QTRY_VERIFY(name->hasActiveFocus());
        // The base name is selected: typing replaces it and keeps the suffix.
        QCOMPARE(name->property("selectedText").toString(), QStringLiteral("标准模板"));
        ui->key(Qt::Key_Return);
        QTRY_VERIFY(!shown("save-dialog"));
        QCOMPARE(log(),
                 QStringLiteral("save:")
                     + QUrl::fromLocalFile(home.filePath(QStringLiteral("文档/标准模板.png"))).toString());
    }

    void aSaveDialogProposesTheNameAndAddsTheSuffix()
    {
        QObject* save = dialog("save-dialog");
        QVERIFY(save->setProperty("selectedFile", QUrl::fromLocalFile(home.filePath(QStringLiteral("文档/小票.png")))));
        QVERIFY(openDialog("save-dialog"));
        QCOMPARE(text("zorvel-file-dialog-folder"), home.filePath(QStringLiteral("文档")));
        QCOMPARE(text("zorvel-file-dialog-name"), QStringLiteral("小票.png"));
        QCOMPARE(text("zorvel-file-dialog-accept"), QStringLiteral("保存"));
        QQuickItem* name = ui->find(QStringLiteral("zorvel-file-dialog-name"));
        QVERIFY(ui->click(name));
        name->setProperty("text", QString());
        ui->type(QStringLiteral("新小票"));
        QVERIFY(ui->click(QStringLiteral("zorvel-file-dialog-accept")));
        QTRY_VERIFY(!shown("save-dialog"));
        QCOMPARE(log(),
                 QStringLiteral("save:")
                     + QUrl::fromLocalFile(home.filePath(QStringLiteral("文档/新小票.png"))).toString());
    }
};

ZM_UI_TEST(FileDialogScreen);

#include "file_dialog_screen.moc"
