// Screen test of the plain amount input filter on a kit text field: what is
// typed beyond two decimals, a second point, a sign or other characters is
// cut off where the amount stops.
#include "ui_harness.h"
#include "ui_tests.h"

#include <QTest>

using zm::test::UiHarness;

// Types and inserts text into one kit text field that has the validator attached, then reads the
// field's text back. The tests look at what the field keeps, so they cover the validator together
// with the field.
class PlainAmountScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<UiHarness> ui;

private slots:
    void init()
    {
        ui = std::make_unique<UiHarness>();
        QVERIFY(ui->load(QStringLiteral(R"(
            ZorvelTextField {
                objectName: "amount"
                width: 240
                validator: PlainAmountValidator {}
            }
        )")));
    }

    void cleanup() { ui.reset(); }

    void typedTextKeepsTheLeadingAmount()
    {
        QQuickItem* field = ui->find(QStringLiteral("amount"));
        QVERIFY(field);
        QVERIFY(ui->click(field));
        QTRY_VERIFY(field->hasActiveFocus());
        // The third decimal is dropped while typing: 12.345 stays at 12.34.
        ui->type(QStringLiteral("12.345"));
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("12.34"));
        // No character of this run gets in: the point would be a second one and the 9 a third
        // decimal.
        ui->type(QStringLiteral(".9-元"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("12.34"));
        QVERIFY(field->property("acceptableInput").toBool());

        // Three steps back, 12.34 to 12.3 to "12." to 12, so the point is gone and the next digit
        // extends the whole part to 128.
        ui->key(Qt::Key_Backspace);
        ui->key(Qt::Key_Backspace);
        ui->key(Qt::Key_Backspace);
        QCOMPARE(field->property("text").toString(), QStringLiteral("12"));
        ui->type(QStringLiteral("8元"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("128"));
    }

    void insertedTextIsCutWhereTheAmountStops()
    {
        QQuickItem* field = ui->find(QStringLiteral("amount"));
        QVERIFY(field);
        // insert() hands over the whole string in one go, unlike typing, which offers it key by
        // key. The text is cut at the first character that cannot belong to an amount, not refused
        // as a whole.
        QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("8.5元/份")));
        QCOMPARE(field->property("text").toString(), QStringLiteral("8.5"));
    }
};

ZM_UI_TEST(PlainAmountScreen);
#include "plain_amount_screen.moc"
