// Screen test of the kit's check box: a click anywhere on the row or Space
// toggles it and reports the change, a disabled one ignores both, a long
// text wraps inside a given width, and nothing in it is an image (the
// style's check box draws images whose textures outlive the window).
#include "ui_harness.h"
#include "ui_tests.h"

#include <QQuickItem>
#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

namespace {

// Every item below `root`, itself included.
void collectCheckBoxItems(QQuickItem* root, QList<QQuickItem*>& out)
{
    // Parents come before their children. The list is not cleared, so callers pass an empty one,
    // and root must not be null. childItems follows the visual tree and includes hidden items, so
    // a control's background and indicator are reached as well as its content.
    out.append(root);
    for (QQuickItem* child : root->childItems())
        collectCheckBoxItems(child, out);
}

} // namespace

// Each test starts from the page that init loads: one checked box, one disabled box and one held
// to 160 px. The first two boxes append to the window's log array when toggled, so a test can
// check both the state of a box and how often it reported a change.
class CheckBoxScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;
    QVariant ev(const QString& js) { return ui->eval(js); }

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        QVERIFY(ui->load(QStringLiteral(R"(
            property var log: []
            Column {
                x: 20
                y: 20
                spacing: 8
                ZorvelCheckBox {
                    objectName: "finish"
                    text: "结清本笔预收/预支"
                    subtitle: "取消勾选则按部分结算保留剩余待结金额"
                    checked: true
                    onToggled: window.log = window.log.concat(["finish:" + checked])
                }
                ZorvelCheckBox {
                    objectName: "off"
                    text: "不可用"
                    enabled: false
                    onToggled: window.log = window.log.concat(["off"])
                }
                ZorvelCheckBox {
                    objectName: "narrow"
                    width: 160
                    text: "一段很长很长的说明文字，会在窄的宽度里换行显示"
                }
            }
        )")));
    }

    void cleanup() { ui.reset(); }

    void clickAndSpaceToggleAndReport()
    {
        QQuickItem* box = ui->find(QStringLiteral("finish"));
        QVERIFY(box);
        QVERIFY(isShown(box));
        QVERIFY(box->property("checked").toBool());
        QVERIFY(isShown(ui->find(QStringLiteral("finish-box"))));

        QVERIFY(ui->click(box));
        // The box goes from checked to unchecked here, back to checked by the click on the text,
        // and to unchecked again by Space. The handler reads the state after the change, which
        // gives the log false, true, false.
        QTRY_VERIFY(!box->property("checked").toBool());
        // The text side of the row takes the click too.
        const QPointF onText = box->mapToScene(QPointF(box->width() - 8, box->height() / 2));
        QTest::mouseClick(ui->window(), Qt::LeftButton, {}, onText.toPoint());
        QTRY_VERIFY(box->property("checked").toBool());

        // Space reaches only the item with active focus, so the key waits until the focus has
        // arrived.
        box->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasActiveFocus());
        ui->key(Qt::Key_Space);
        QTRY_VERIFY(!box->property("checked").toBool());
        QCOMPARE(ev(QStringLiteral("log.join(',')")).toString(),
                 QStringLiteral("finish:false,finish:true,finish:false"));
    }

    void disabledBoxIgnoresClicks()
    {
        QQuickItem* off = ui->find(QStringLiteral("off"));
        QVERIFY(off);
        ui->click(off);
        // Gives a late toggle the time to show up; without it the two checks below could pass too
        // early.
        ui->settle();
        QVERIFY(!off->property("checked").toBool());
        QCOMPARE(ev(QStringLiteral("log.length")).toInt(), 0);
    }

    void longTextWrapsInsideTheGivenWidth()
    {
        QQuickItem* narrow = ui->find(QStringLiteral("narrow"));
        // The short text of this box stays on one line, so its height is the measure for the
        // wrapped one.
        QQuickItem* oneLine = ui->find(QStringLiteral("off"));
        QVERIFY(narrow && oneLine);
        QCOMPARE(narrow->width(), 160.0);
        QVERIFY(narrow->height() > oneLine->height());
        QQuickItem* content = qvariant_cast<QQuickItem*>(narrow->property("contentItem"));
        QVERIFY(content);
        QList<QQuickItem*> items;
        collectCheckBoxItems(content, items);
        int labels = 0;
        for (QQuickItem* item : items) {
            // Matching by class name needs no private Qt header, and a Label passes too because
            // its class derives from QQuickText.
            if (!item->inherits("QQuickText"))
                continue;
            ++labels;
            // The label's right edge is mapped into the box's coordinates, where it may reach 160
            // at most.
            QVERIFY(item->mapToItem(narrow, QPointF(item->width(), 0)).x() <= narrow->width());
        }
        // With no label found the loop above would check nothing and still pass.
        QVERIFY(labels > 0);
    }

    void nothingInTheBoxIsAnImage()
    {
        for (const char* name : {"finish", "off", "narrow"}) {
            QQuickItem* box = ui->find(QString::fromLatin1(name));
            QVERIFY(box);
            QList<QQuickItem*> items;
            collectCheckBoxItems(box, items);
            // Image and BorderImage both derive from this base class, so one name covers them. The
            // walk starts at the box itself, not at its contentItem, and a failure prints the
            // class of the item found.
            for (QQuickItem* item : items)
                QVERIFY2(!item->inherits("QQuickImageBase"), item->metaObject()->className());
        }
    }
};

ZM_UI_TEST(CheckBoxScreen);
#include "check_box_screen.moc"
