// The account screens on screen at 1280 x 800: the account editor creates a
// credit card with the billing card left as it opens, stores amounts as
// typed ("12.", ".5"), refuses one hundredth above the limit and retries with
// the same command id, opens a loan kind route as a fund account, shows the
// default switch blocked for a hidden account and absent for a loan, and
// keeps "保存" disabled when a stored card's side data cannot be read.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb for pictures with backgrounds).
#include "screens/screen_app.h"

#include "app/app_root.h"
#include "data/db/connection.h"
#include "data/ledger/ledger_service.h"
#include "features/framework/app_scope.h"
#include "features/framework/router.h"
#include "main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace zm;
using zm::screens::findItem;

namespace {

struct AccountSeed {
    qint64 cash = 0;
    qint64 hidden = 0;
    qint64 loan = 0;
    qint64 brokenCard = 0;
};

class AccountListScreenTest : public screens::ScreenTest {
    Q_OBJECT

    AccountSeed m_ids;

    qint64 scalar(const QString& sql)
    {
        const QString s = sql;
        return run(database()->read([s](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    QString text(const QString& sql)
    {
        const QString s = sql;
        return run(database()->read([s](db::Connection& c) {
            QString out;
            c.forEachRow(s, {}, [&](const db::RowCursor& row) { out = row.isNull(0) ? QStringLiteral("<null>") : row.text(0); });
            return out;
        }));
    }
    QString textOf(const char* name)
    {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QString();
    }
    void click(const char* name)
    {
        scrollTo(name);
        ScreenTest::click(name);
    }
    void typeInto(const char* name, const QString& value)
    {
        scrollTo(name);
        ScreenTest::typeInto(name, value);
    }
    void replaceText(const char* name, const QString& value)
    {
        click(name);
        QTRY_VERIFY(item(name)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        typeKeys(value);
    }
    QObject* editorVm()
    {
        QQuickItem* page = item("asset_editor_page");
        if (!page)
            return nullptr;
        for (QObject* child : page->children()) {
            if (child->inherits("zm::AssetEditorNotifier"))
                return child;
        }
        return nullptr;
    }
    void openEditor(const QString& location)
    {
        m_parts.scope->router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("asset-name"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(editorVm() && !editorVm()->property("loading").toBool(), 10000);
    }
    void saveAndWaitClosed()
    {
        click("asset-save");
        QTRY_VERIFY_WITH_TIMEOUT(!item("asset-name"), 10000);
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void init()
    {
        screens::clearApplicationData();
        screens::seedApplicationDatabase([this](test::LedgerBuilder& b) {
            m_ids.cash = b.account(QStringLiteral("现金"), 10000);
            m_ids.hidden = b.account(QStringLiteral("旧钱包"), 0);
            m_ids.loan = b.account(QStringLiteral("借给小王"), -2000, {.kind = kLoanAccountType, .countedInTotals = true});
            m_ids.brokenCard = b.account(QStringLiteral("坏卡"), -5000,
                                         {.kind = kCreditAccountType, .limitMinor = 900000,
                                          .creditInfo = QStringLiteral("{")});
        });
        QVERIFY(start(1280, 800));
        waitForStartupPass();
        std::shared_ptr<LedgerService> s = run(m_parts.scope->container()->read(ledgerServiceProvider));
        runVoid(s->setAssetStatus(QStringLiteral("seed-hide"), m_ids.hidden, kAccountHidden));
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void editorCreatesACreditCardWithTheCardAsItOpens()
    {
        openEditor(QStringLiteral("/assets/new?type=6"));
        QCOMPARE(editorVm()->property("title").toString(), QStringLiteral("新建信用账户"));
        QVERIFY(item("bill-day"));
        QVERIFY(item("credit-limit"));
        typeInto("asset-name", QStringLiteral("招行信用卡"));
        typeInto("asset-balance-input", QStringLiteral("100"));
        typeInto("credit-limit", QStringLiteral("20000"));
        saveShot(QStringLiteral("account-editor-credit-1280x800"));
        saveAndWaitClosed();

        const QString where = QStringLiteral(" FROM asset WHERE name = '招行信用卡'");
        QCOMPARE(scalar(QStringLiteral("SELECT type") + where), kCreditAccountType);
        QCOMPARE(scalar(QStringLiteral("SELECT balance_minor") + where), -10000);
        QCOMPARE(scalar(QStringLiteral("SELECT init_money_minor") + where), 2000000);
        QCOMPARE(text(QStringLiteral("SELECT credit_info") + where),
                 QStringLiteral(R"({"bill_day":1,"bill_day_count":true,"repayment_day_after_bd":false,"repayment_day":20})"));
        QCOMPARE(text(QStringLiteral("SELECT extra_info") + where), QStringLiteral("<null>"));
    }

    void editorOpensALoanKindRouteAsAFundAccount()
    {
        openEditor(QStringLiteral("/assets/new?type=4"));
        QCOMPARE(editorVm()->property("title").toString(), QStringLiteral("新建账户"));
        QVERIFY(!item("bill-day"));
        typeInto("asset-name", QStringLiteral("零钱"));
        saveAndWaitClosed();
        QCOMPARE(scalar(QStringLiteral("SELECT type FROM asset WHERE name = '零钱'")), 0);
    }

    void editorReadsAmountsAsTypedAndRetriesWithTheSameId()
    {
        struct Case {
            const char* typed;
            qint64 stored; // -1: refused with the message
            const char* message;
        };
        const Case cases[] = {
            {"88888888888.01", -1, "金额不能超过 88888888888.00"},
            {"12.", 1200, ""},
            {".5", 50, ""},
        };
        int n = 0;
        for (const Case& c : cases) {
            const QString name = QStringLiteral("账户%1").arg(++n);
            openEditor(QStringLiteral("/assets/new"));
            typeInto("asset-name", name);
            typeInto("asset-balance-input", QString::fromUtf8(c.typed));
            if (c.stored < 0) {
                click("asset-save");
                QTRY_COMPARE(textOf("asset-error"), QString::fromUtf8(c.message));
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM asset WHERE name = '%1'").arg(name)), 0);
                m_parts.scope->router()->pop(QVariant());
                QTRY_VERIFY(!item("asset-name"));
                continue;
            }
            saveAndWaitClosed();
            QCOMPARE(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE name = '%1'").arg(name)), c.stored);
        }
    }

    void editorSendsTheSameCommandIdAfterAFailedSave()
    {
        // A name of 51 characters is refused by the service after the
        // command id was made; the unchanged retry carries the same id.
        openEditor(QStringLiteral("/assets/new"));
        typeInto("asset-name", QString(51, QLatin1Char('x')));
        click("asset-save");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("asset-error"), QStringLiteral("账户名称须为 1–50 字"), 10000);
        QObject* vm = editorVm();
        const QString first = vm->property("lastCommandId").toString();
        QVERIFY(!first.isEmpty());
        click("asset-save");
        QTRY_VERIFY_WITH_TIMEOUT(!vm->property("saving").toBool(), 10000);
        QCOMPARE(vm->property("lastCommandId").toString(), first);
    }

    void editorBlocksTheDefaultSwitchOfAHiddenAccountAndHidesItForALoan()
    {
        openEditor(QStringLiteral("/assets/%1/edit").arg(m_ids.hidden));
        QObject* vm = editorVm();
        QVERIFY(vm->property("defaultBlocked").toBool());
        QVERIFY(!vm->property("defaultOn").toBool());
        QCOMPARE(vm->property("defaultSubtitle").toString(),
                 QStringLiteral("该账户当前已隐藏，恢复为正常状态后才可设为默认账户"));
        QVERIFY(item("asset-default-account-switch"));
        m_parts.scope->router()->pop(QVariant());
        QTRY_VERIFY(!item("asset-name"));

        openEditor(QStringLiteral("/assets/%1/edit").arg(m_ids.loan));
        QVERIFY(!item("asset-default-account-switch"));
        // Stored is_effective_asset of a loan is inverted: counted shows off
        // for a loan stored as counted (0 means counted).
        const qint64 stored = scalar(QStringLiteral("SELECT is_effective_asset FROM asset WHERE id = %1").arg(m_ids.loan));
        QCOMPARE(editorVm()->property("counted").toBool(), stored == 0);
    }

    void editorKeepsSaveDisabledWhenTheStoredCardCannotBeRead()
    {
        const QString before = text(QStringLiteral("SELECT credit_info FROM asset WHERE id = %1").arg(m_ids.brokenCard));
        openEditor(QStringLiteral("/assets/%1/edit").arg(m_ids.brokenCard));
        QTRY_COMPARE(textOf("asset-error"), QStringLiteral("账户附加信息格式损坏"));
        QVERIFY(!item("asset-save")->isEnabled());
        QVERIFY(!editorVm()->property("canSave").toBool());
        click("asset-save");
        QTest::qWait(200);
        QCOMPARE(text(QStringLiteral("SELECT credit_info FROM asset WHERE id = %1").arg(m_ids.brokenCard)), before);
        QCOMPARE(scalar(QStringLiteral("SELECT init_money_minor FROM asset WHERE id = %1").arg(m_ids.brokenCard)), 900000);
    }
};

} // namespace

QTEST_MAIN(AccountListScreenTest)
#include "account_list_screen_test.moc"
