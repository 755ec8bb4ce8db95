// The editors of the plan areas and of accounts as a person closes them: on
// an untouched form Escape closes at once; once the user has typed, Escape
// and the close button ask "放弃本次编辑？" first, "取消" keeps the form with
// what was typed and "放弃" closes it without writing anything. One table of
// editors, at 1280×800 and 600×900 (the periodic rule editor has its own
// case in the periodic screen test). The editors' pickers list each
// account's balance in its currency, masked while amounts are hidden.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/settings/settings_service.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {

class PlanEditorsScreenTest : public screens::ScreenTest {
    Q_OBJECT

public:
    // The forms are taller than the window: every click scrolls first.
    PlanEditorsScreenTest() { m_scrollBeforeClick = true; }

private:
    // The rows these editors write (accounts and loans, instalments, savings
    // plans, deposits, records): a discarded form adds none.
    qint64 editorRows()
    {
        return scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM asset) + (SELECT COUNT(*) FROM installment)"
                                     " + (SELECT COUNT(*) FROM money_save_plan) + (SELECT COUNT(*) FROM record)"
                                     " + (SELECT COALESCE(SUM(json_array_length(fixed_deposit_info)), 0) FROM asset"
                                     " WHERE json_valid(fixed_deposit_info))"));
    }

    // Opens `location` and waits until its field `field` shows.
    void openEditor(const QString& location, const QByteArray& field)
    {
        m_parts.scope->router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item(field.constData()), 10000);
    }

    // Waits until the route opened on the empty stack has closed.
    void waitUntilClosed() { QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0); }

    // Writes the hide-amounts switch through the settings command.
    void setHideAmounts(bool hide)
    {
        settings::SettingsService settings(database());
        const settings::AppSettings before = run(settings.getSettings());
        settings::AppSettingsChanges changes;
        changes.hideAssetMoney = hide;
        run(settings.changeSettings(QStringLiteral("hide-amounts-%1").arg(hide), before, before.copyWith(changes)));
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void cleanup()
    {
        close();
        screens::clearApplicationData();
    }

    void closingAChangedEditorAsksFirst_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QSize>("window");
        const struct {
            const char* location;
            const char* field;
            const char* typed;
        } editors[] = {
            {"/assets/new", "asset-name", "零钱"},
            {"/debts/new", "debt_name_input", "小王"},
            {"/installments/new", "installment_name_input", "手机"},
            {"/deposits/new", "deposit_principal_input", "1000"},
            {"/savings/new", "savings_name_input", "旅行"},
        };
        for (const QSize window : {QSize(1280, 800), QSize(600, 900)}) {
            for (const auto& e : editors) {
                QTest::addRow("%s %dx%d", e.location, window.width(), window.height())
                    << QString::fromUtf8(e.location) << QByteArray(e.field) << QString::fromUtf8(e.typed) << window;
            }
        }
    }
    void closingAChangedEditorAsksFirst()
    {
        QFETCH(QString, location);
        QFETCH(QByteArray, field);
        QFETCH(QString, typed);
        QFETCH(QSize, window);
        QVERIFY(start(window.width(), window.height()));
        waitForStartupPass();
        const qint64 rows = editorRows();

        // Untouched: Escape closes at once.
        openEditor(location, field);
        QTest::keyClick(m_window, Qt::Key_Escape);
        waitUntilClosed();
        QVERIFY(!item("zorvel-confirm-ok"));

        // Changed: Escape asks; "取消" keeps the form with what was typed.
        openEditor(location, field);
        typeInto(field.constData(), typed);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(shownOnScreen(item("zorvel-confirm-ok")));
        QCOMPARE(textOf("zorvel-confirm-title"), QStringLiteral("放弃本次编辑？"));
        saveShot(QStringLiteral("plan-editor-discard%1-%2x%3")
                     .arg(QString(location).replace(QLatin1Char('/'), QLatin1Char('-')))
                     .arg(window.width())
                     .arg(window.height()));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-ok"));
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);
        QCOMPARE(textOf(field.constData()), typed);

        // The close button asks too; "放弃" closes without writing.
        click("zorvel-modal-app-bar-close");
        confirmAsk();
        waitUntilClosed();
        QCOMPARE(editorRows(), rows);
    }

    // The instalment and deposit editors' pickers list each account's
    // balance in its currency; with amounts hidden they show "***".
    void accountPickersShowBalancesMaskedWhenAmountsAreHidden_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("instalment") << QStringLiteral("/installments/new") << QByteArray("installment_asset_dropdown")
                                    << false << QStringLiteral("CNY · 475.00");
        QTest::newRow("deposit") << QStringLiteral("/deposits/new") << QByteArray("deposit_host_asset_dropdown")
                                 << false << QStringLiteral("CNY · 475.00");
        QTest::newRow("deposit, hidden") << QStringLiteral("/deposits/new") << QByteArray("deposit_host_asset_dropdown")
                                         << true << QStringLiteral("CNY · ***");
    }
    void accountPickersShowBalancesMaskedWhenAmountsAreHidden()
    {
        QFETCH(QString, location);
        QFETCH(QByteArray, field);
        QFETCH(bool, hidden);
        QFETCH(QString, subtitle);
        qint64 pocket = 0;
        screens::seedApplicationDatabase(
            [&pocket](test::LedgerBuilder& b) { pocket = b.account(QStringLiteral("零钱"), 47500); });
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        if (hidden)
            setHideAmounts(true);
        openEditor(location, field);
        click(field.constData());
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = item(QStringLiteral("picker-account-row-%1").arg(pocket).toUtf8().constData()))
                                     && shownOnScreen(row),
                                 10000);
        QCOMPARE(row->property("subtitle").toString(), subtitle);
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(PlanEditorsScreenTest)
#include "plan_editors_screen_test.moc"
