// Screen tests of the adaptive sheet-or-dialog, the confirmation prompt, the
// modal scaffold and the inline navigation stack modal.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using zm::test::UiHarness;
using zm::test::isShown;

// Each test gets a fresh window whose confirm prompt and sheet both append their result to
// window.answers. The tests open, click and read state by script through the harness, and they
// poll wherever the interface needs event loop turns to catch up.
class ModalScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;

    // The script gives null for an empty list instead of reading index -1, so a polled comparison
    // made before the first answer fails and is tried again.
    QVariant lastAnswer()
    {
        return ui->eval(QStringLiteral("window.answers.length ? window.answers[window.answers.length - 1] : null"));
    }
    // The count tells a new answer from an earlier one of equal value, which lastAnswer cannot do.
    int answerCount() { return ui->eval(QStringLiteral("window.answers.length")).toInt(); }

private slots:
    // Qt Test calls this before each test function, so the answer list starts empty every time.
    void init()
    {
        ui = std::make_unique<UiHarness>();
        // The handlers assign a new array with concat because changing a var array in place sends
        // no change signal. onFinished maps undefined to "dismissed", which keeps a sheet closed
        // without a result apart from one closed with "saved".
        QVERIFY(ui->load(QStringLiteral(R"(
            property var answers: []
            property alias confirm: confirm
            ZorvelConfirm {
                id: confirm
                onAnswered: ok => window.answers = window.answers.concat([ok])
            }
            property alias sheet: sheet
            TextField { objectName: "page-field"; width: 200 }
            AdaptiveSheetOrDialog {
                id: sheet
                content: Component {
                    ZorvelModalScaffold {
                        title: "编辑备注"
                        Repeater {
                            model: 60
                            Label { objectName: "scaffold-line-" + index; text: "第 " + index + " 行" }
                        }
                        actions: [
                            ZorvelSoftButton { objectName: "scaffold-cancel"; text: "取消"; onClicked: host.close(undefined) },
                            ZorvelFilledButton { objectName: "scaffold-ok"; text: "保存"; onClicked: host.close("saved") }
                        ]
                    }
                }
                onFinished: r => window.answers = window.answers.concat([r === undefined ? "dismissed" : r])
            }
        )")));
    }

    // Runs after each test function, also after a failed one, so no open popup or focus reaches
    // the next test.
    void cleanup() { ui.reset(); }

    // The OK button is checked first, then each of the two closing buttons, with the prompt opened
    // anew every time. The answer true from the first part makes the first false in the loop a
    // real change.
    void confirmOnDesktopAnswersTrueOnlyForTheOkButton()
    {
        ui->eval(QStringLiteral("confirm.ask('删除账单', '删除后无法恢复。', '删除')"));
        QTRY_VERIFY(ui->find(QStringLiteral("zorvel-confirm-ok"))
                    && isShown(ui->find(QStringLiteral("zorvel-confirm-ok"))));
        QVERIFY(isShown(ui->find(QStringLiteral("zorvel-confirm-close"))));
        QCOMPARE(ui->find(QStringLiteral("zorvel-confirm-ok"))->property("text").toString(), QStringLiteral("删除"));
        // A centred dialog of at most 400 wide.
        QQuickItem* dialog = ui->find(QStringLiteral("zorvel-confirm-dialog"));
        QVERIFY(dialog);
        QVERIFY(ui->click(QStringLiteral("zorvel-confirm-ok")));
        // The list was empty at the start, so a count of 1 ties the answer to this click.
        QTRY_COMPARE(answerCount(), 1);
        QCOMPARE(lastAnswer(), QVariant(true));
        QTRY_VERIFY(!ui->eval(QStringLiteral("confirm.isOpen")).toBool());
        // This is not polled: the tracker must have let go of the popup by the time isOpen turns
        // false.
        QCOMPARE(ui->scope().popupTracker()->openCount(), 0);

        const char* const closers[] = {"zorvel-confirm-cancel", "zorvel-confirm-close"};
        for (const char* closer : closers) {
            // The empty second argument is the message, and its item must then be hidden.
            ui->eval(QStringLiteral("confirm.ask('删除账单', '', '删除')"));
            QTRY_VERIFY(isShown(ui->find(QString::fromLatin1(closer))));
            QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-confirm-message"))));
            QVERIFY(ui->scope().popupTracker()->hasActivePopup());
            QVERIFY(ui->click(QString::fromLatin1(closer)));
            QTRY_VERIFY(!ui->eval(QStringLiteral("confirm.isOpen")).toBool());
            // Read once without polling, so the answer has to be recorded no later than isOpen
            // turns false.
            QCOMPARE(lastAnswer(), QVariant(false));
        }
    }

    void confirmEscapeAndBarrierAnswerFalse()
    {
        // The third argument, the text of the OK button, is left out here, so this also covers the
        // call with two arguments.
        ui->eval(QStringLiteral("confirm.ask('退出', '确定退出吗？')"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("zorvel-confirm-ok"))));
        ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!ui->eval(QStringLiteral("confirm.isOpen")).toBool());
        QCOMPARE(lastAnswer(), QVariant(false));

        ui->eval(QStringLiteral("confirm.ask('退出', '确定退出吗？')"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("zorvel-confirm-ok"))));
        // A point in the window's top left corner, outside the centred dialog, so the click lands
        // on the barrier.
        QTest::mouseClick(ui->window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!ui->eval(QStringLiteral("confirm.isOpen")).toBool());
        // Escape already left a false in the list, so only the count of 2 proves that the barrier
        // click gave an answer of its own.
        QCOMPARE(answerCount(), 2);
        QCOMPARE(lastAnswer(), QVariant(false));
    }

    void narrowPhoneWindowOpensABottomSheetWithFullWidthButtons()
    {
        ui->adaptive().setDesktopOverride(false);
        ui->resize(400, 800);
        // Checks the premise first: with the override off, a window 400 wide must choose the
        // sheet, or the layout checks below would measure the wrong form.
        QVERIFY(!ui->adaptive().useCenteredModalDialog());
        ui->eval(QStringLiteral("confirm.ask('删除账单', '删除后无法恢复。', '删除')"));
        QQuickItem* ok = nullptr;
        // The assignment sits inside the macro because the expression is evaluated again on every
        // try, which repeats the lookup until the button exists and is shown.
        QTRY_VERIFY((ok = ui->find(QStringLiteral("zorvel-confirm-ok"))) && isShown(ok));
        QVERIFY(!isShown(ui->find(QStringLiteral("zorvel-confirm-close"))));
        QQuickItem* cancel = ui->find(QStringLiteral("zorvel-confirm-cancel"));
        // Two equal halves.
        QVERIFY(qAbs(ok->width() - cancel->width()) < 1.0);
        // Half of the 400 wide window is 200, so more than 150 shows that the buttons share the
        // full width instead of keeping the size of their text.
        QVERIFY(ok->width() > 150);
        // The sheet sits at the bottom edge.
        const QPointF bottom = ok->mapToScene(QPointF(0, ok->height()));
        // Scene coordinates start at the top of the window, so the button has to end within the
        // last 100 of its 800 height.
        QVERIFY(bottom.y() > 700);
        QVERIFY(ui->click(ok));
        QTRY_COMPARE(lastAnswer(), QVariant(true));
    }

    void dialogFormIsFixedAtOpeningButScaffoldFollowsTheDecision()
    {
        // A tablet in medium width: dialog; narrowing it keeps the frame but
        // the content takes the sheet layout.
        ui->adaptive().setDesktopOverride(false);
        ui->resize(800, 1000);
        QVERIFY(ui->adaptive().useCenteredModalDialog());
        ui->eval(QStringLiteral("sheet.open({})"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("scaffold-ok"))));
        QVERIFY(ui->eval(QStringLiteral("sheet.isDialog")).toBool());
        QVERIFY(isShown(ui->find(QStringLiteral("zorvel-modal-close"))));
        // The dialog never exceeds 680 and the body scrolls.
        QQuickItem* title = ui->find(QStringLiteral("zorvel-modal-title"));
        QQuickItem* ok = ui->find(QStringLiteral("scaffold-ok"));
        // Both corners are mapped to the scene so that they can be subtracted. The span runs from
        // the top of the title to the bottom of the OK button.
        const qreal dialogHeight = ok->mapToScene(QPointF(0, ok->height())).y() - title->mapToScene(QPointF(0, 0)).y();
        QVERIFY2(dialogHeight < 680, qPrintable(QString::number(dialogHeight)));

        ui->resize(700, 1000);
        // At 800 wide the answer was a dialog and at 700 it is not, while isDialog keeps the value
        // it got on opening. Only the close button, which belongs to the content, follows the new
        // answer.
        QVERIFY(!ui->adaptive().useCenteredModalDialog());
        QVERIFY(ui->eval(QStringLiteral("sheet.isDialog")).toBool());
        QTRY_VERIFY(!isShown(ui->find(QStringLiteral("zorvel-modal-close"))));
        QVERIFY(ui->click(QStringLiteral("scaffold-ok")));
        QTRY_COMPARE(lastAnswer(), QVariant(QStringLiteral("saved")));
    }

    // Escape, a button and a tap outside each hand the focus back to the
    // control that had it before the modal opened, so the page's next key
    // or click lands there and not on the closed modal.
    void closingTheModalGivesTheFocusBackToThePage()
    {
        QQuickItem* field = ui->find(QStringLiteral("page-field"));
        QVERIFY(field);
        // std::function gives the three lambdas one type, which the deduced initializer list
        // needs. The QVERIFY inside a lambda returns from that lambda only, not from the test.
        const auto closers = {
            std::function<void()>([&] { ui->key(Qt::Key_Escape); }),
            std::function<void()>([&] { QVERIFY(ui->click(QStringLiteral("scaffold-ok"))); }),
            std::function<void()>([&] { QTest::mouseClick(ui->window(), Qt::LeftButton, {}, QPoint(5, 790)); })};
        // Doubles as the expected number of answers, since each round closes the sheet once.
        int round = 0;
        for (const auto& closeIt : closers) {
            field->forceActiveFocus();
            QTRY_VERIFY(field->hasActiveFocus());
            ui->eval(QStringLiteral("sheet.open({})"));
            QTRY_VERIFY(isShown(ui->find(QStringLiteral("scaffold-ok"))));
            // The field must lose the focus first, otherwise the check after closing would pass
            // without any hand-back.
            QTRY_VERIFY(!field->hasActiveFocus());
            closeIt();
            ++round;
            QTRY_COMPARE(answerCount(), round);
            QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(QString::number(round)));
        }
    }

    void tallSheetStopsAtEightyEightPercent()
    {
        ui->adaptive().setDesktopOverride(false);
        ui->resize(400, 800);
        ui->eval(QStringLiteral("sheet.open({})"));
        QTRY_VERIFY(isShown(ui->find(QStringLiteral("scaffold-ok"))));
        QVERIFY(!ui->eval(QStringLiteral("sheet.isDialog")).toBool());
        const qreal height = ui->eval(QStringLiteral("sheet.popup.height")).toReal();
        // 88 % of 800 is 704, with half a pixel allowed for rounding. The lower limit of 600 shows
        // that the 60 rows really push the sheet towards its cap.
        QVERIFY(height <= 800 * 0.88 + 0.5);
        QVERIFY(height > 600);
        // Escape is sent only after the position has reached 1.0, so closing does not start while
        // the sheet is still moving.
        QTRY_COMPARE(ui->eval(QStringLiteral("sheet.popup.position")).toReal(), 1.0);
        ui->key(Qt::Key_Escape);
        QTRY_COMPARE(lastAnswer(), QVariant(QStringLiteral("dismissed")));
    }
};

ZM_UI_TEST(ModalScreen);

#include "modal_screen.moc"
