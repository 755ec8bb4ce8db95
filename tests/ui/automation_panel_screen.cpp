// Screen tests of the automation panels' frame and presenter: the action
// row and the body's bottom space, the close button by form, the dialog's
// height clamp and a tall body that scrolls under a fixed title and actions.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QQuickItem>
#include <QTest>

using zm::test::UiHarness;
using zm::test::isShown;

// Each test gets a fresh harness from init, loads a page through loadWith, opens the panel with
// the page's show() and reads the outcome back through eval. Every settled panel adds one entry to
// the window's answers array, in order of closing: the value given to host.close, or the string
// "dismissed" when the promise resolves with undefined.
class AutomationPanelScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;

    // Fills a QML template: %1 becomes the row count and %2 the action list. The two arg calls
    // must keep this order, as each one replaces the lowest marker still left. Without actions %2
    // becomes an empty string, so the panel's actions property is not set at all.
    void loadWith(int lines, bool actions, int width = 1280, int height = 800)
    {
        const QString actionList = actions ? QStringLiteral(R"(
                        actions: [
                            ZorvelTextButton { objectName: "panel-cancel"; text: "取消"; onClicked: host.close(false) },
                            ZorvelFilledButton { objectName: "panel-ok"; text: "确认"; onClicked: host.close(true) }
                        ])")
                                           : QString();
        QVERIFY(ui->load(QStringLiteral(R"(
            property var answers: []
            property alias presenter: presenter
            AutomationSheetOrDialog {
                id: presenter
                key: "automation_test_panel"
                content: Component {
                    AutomationAdaptivePanel {
                        title: "核对并确认入账"
                        Repeater {
                            model: %1
                            Label { objectName: "panel-line-" + index; text: "第 " + index + " 行"; height: 40 }
                        }
                        %2
                    }
                }
            }
            function show() { presenter.show({}).then(r => window.answers = window.answers.concat([r === undefined ? "dismissed" : r])) }
        )")
                             .arg(lines)
                             .arg(actionList),
                         width, height));
    }
    QQuickItem* panel() const
    {
        // Null while the presenter has no content object, or one that is not an item, so the tests
        // poll it inside QTRY_VERIFY before they read its properties.
        return qobject_cast<QQuickItem*>(ui->eval(QStringLiteral("presenter.contentObject")).value<QObject*>());
    }

private slots:
    void init() { ui = std::make_unique<UiHarness>(); }
    void cleanup() { ui.reset(); }

    void theActionRowAndTheBodysBottomSpaceFollowTheActions()
    {
        for (const bool actions : {false, true}) {
            loadWith(3, actions);
            ui->eval(QStringLiteral("show()"));
            QTRY_VERIFY(panel() && isShown(ui->find(QStringLiteral("panel-line-0"))));
            QCOMPARE(isShown(ui->find(QStringLiteral("automation-panel-actions"))), actions);
            QCOMPARE(panel()->property("bodyBottomPadding").toReal(), actions ? 12.0 : 20.0);
            ui->key(Qt::Key_Escape);
            QTRY_COMPARE(ui->eval(QStringLiteral("window.answers.length")).toInt(), 1);
            // The next pass loads another page and expects its own answer to bring the length to
            // 1, so it needs a window with an empty array. Cleanup drops the harness made after
            // the last pass.
            ui = std::make_unique<UiHarness>();
        }
    }

    void theCloseButtonClosesADialogAndASheetHasNone()
    {
        loadWith(3, true);
        ui->eval(QStringLiteral("show()"));
        QTRY_VERIFY(ui->find(QStringLiteral("automation-panel-close"))
                    && isShown(ui->find(QStringLiteral("automation-panel-close"))));
        QVERIFY(ui->find(QStringLiteral("automation_test_panel")));
        QVERIFY(ui->click(QStringLiteral("automation-panel-close")));
        QTRY_VERIFY(!ui->eval(QStringLiteral("presenter.isOpen")).toBool());
        QCOMPARE(ui->eval(QStringLiteral("window.answers[0]")).toString(), QStringLiteral("dismissed"));

        // The same presenter now opens as a sheet. The window keeps its answers, so the second
        // result lands at index 1, after the earlier "dismissed".
        ui->adaptive().setDesktopOverride(false);
        ui->resize(400, 800);
        QVERIFY(!ui->adaptive().useCenteredModalDialog());
        ui->eval(QStringLiteral("show()"));
        QTRY_VERIFY(ui->find(QStringLiteral("panel-ok")) && isShown(ui->find(QStringLiteral("panel-ok"))));
        QVERIFY(!isShown(ui->find(QStringLiteral("automation-panel-close"))));
        QVERIFY(ui->click(QStringLiteral("panel-ok")));
        QTRY_COMPARE(ui->eval(QStringLiteral("window.answers.length")).toInt(), 2);
        QCOMPARE(ui->eval(QStringLiteral("window.answers[1]")).toBool(), true);
    }

    void theDialogHeightIsClampedAndATallBodyScrolls()
    {
        // Sixty rows of 40 px make 2400 px of body, more than either window, so the limits and not
        // the content decide the height. The 200 px window gives 240, taller than the window
        // itself; the 1000 px one gives 720. The scroll checks after the loop use the panel that
        // the last case leaves open.
        const std::pair<int, qreal> cases[] = {{200, 240.0}, {1000, 720.0}};
        for (const auto& [height, expected] : cases) {
            ui = std::make_unique<UiHarness>();
            loadWith(60, true, 1280, height);
            ui->eval(QStringLiteral("show()"));
            QTRY_VERIFY(panel() && isShown(ui->find(QStringLiteral("panel-ok"))));
            QTRY_COMPARE(ui->eval(QStringLiteral("presenter.popup.height")).toReal(), expected);
            QVERIFY(ui->eval(QStringLiteral("presenter.popup.width")).toReal() <= 520);
        }
        // The body scrolls; the title and the actions stay where they are.
        QQuickItem* title = ui->find(QStringLiteral("automation-panel-title"));
        QQuickItem* ok = ui->find(QStringLiteral("panel-ok"));
        const QPointF titleAt = title->mapToScene(QPointF());
        const QPointF okAt = ok->mapToScene(QPointF());
        QObject* body = ui->eval(QStringLiteral("presenter.contentObject.bodyFlickable")).value<QObject*>();
        // The body must overflow first, or the unmoved title and actions would prove nothing about
        // scrolling.
        QVERIFY(body->property("contentHeight").toReal() > body->property("height").toReal());
        // 400 px is the height of ten rows, enough to carry row 0 up past the body's top.
        body->setProperty("contentY", 400);
        ui->settle();
        QCOMPARE(title->mapToScene(QPointF()), titleAt);
        QCOMPARE(ok->mapToScene(QPointF()), okAt);
        QVERIFY(!isShown(ui->find(QStringLiteral("panel-line-0")))
                || ui->find(QStringLiteral("panel-line-0"))->mapToScene(QPointF()).y() < titleAt.y() + 40);
    }
};

ZM_UI_TEST(AutomationPanelScreen);

#include "automation_panel_screen.moc"
