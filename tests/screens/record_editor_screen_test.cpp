// The record editor as a person uses it on a desktop-sized window, driven
// with real key events through the whole application: Ctrl+N opens it as a
// centred dialog; typing "12.5", choosing a category and pressing Enter
// saves one expense of 1250 minor units (read back from the database file);
// Escape closes without saving; Ctrl+Enter saves and stays open with a fresh
// form; Enter while an input method composes in the remark is left to it.
//
// With ZM_SCREENSHOT_DIR set, the test also saves light and dark
// screenshots there (run it under Xvfb with QT_QPA_PLATFORM=xcb).
#include "screens/screen_app.h"
#include "app/app_root.h"
#include "app/app_setup.h"
#include "features/common/theme.h"
#include "features/common/ui_scope.h"
#include "features/framework/app_scope.h"
#include "main.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <sqlite3.h>

using namespace zm;
using zm::screens::findItem;
using zm::screens::shownOnScreen;

namespace {



// One row per record of the database file: (type, money_minor, remark).
struct StoredRecord {
    int type = -1;
    qint64 moneyMinor = 0;
    QString remark;
};

QList<StoredRecord> storedRecords()
{
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("data/zorvelmoor.sqlite"));
    QList<StoredRecord> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, money_minor, remark FROM record ORDER BY record_time", -1, &st, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            StoredRecord r;
            r.type = sqlite3_column_int(st, 0);
            r.moneyMinor = sqlite3_column_int64(st, 1);
            r.remark = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            out.append(r);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

class RecordEditorScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        screens::clearApplicationData();
        m_shots = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    }

    void init()
    {
        m_window = screens::startApplication(m_owner, m_engine, m_parts, [] {});
        QVERIFY(m_window);
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(m_window->contentItem()->width(), 1280.0);
        QTRY_VERIFY(shownOnScreen(item("desktop-sidebar")));
    }

    void cleanup() { screens::closeApplication(m_parts, m_engine, m_owner); }

    void cleanupTestCase() { screens::clearApplicationData(); }

    void ctrlNOpensTheDialogAndEnterSavesTheTypedExpense()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        QQuickItem* frame = item("desktop-modal-dialog-surface");
        QVERIFY(shownOnScreen(frame));
        QCOMPARE(frame->width(), 600.0);
        QCOMPARE(frame->height(), 752.0);
        QCOMPARE(titleOf("editor-title"), QStringLiteral("记一笔"));

        typeKeys({Qt::Key_1, Qt::Key_2, Qt::Key_Period, Qt::Key_5});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("12.5"));
        const QString category = firstCategoryName();
        QVERIFY(!category.isEmpty());
        click(QStringLiteral("cat-") + category);
        QTRY_COMPARE(titleOf("editor-summary").contains(category), true);
        saveShot(QStringLiteral("record-editor-light"));

        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        const StoredRecord saved = storedRecords().constLast();
        QCOMPARE(saved.type, 0);
        QCOMPARE(saved.moneyMinor, qint64(1250));
    }

    void escapeClosesWithoutSaving()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_7});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("7"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
        QTest::qWait(100);
        QCOMPARE(storedRecords().size(), before);
    }

    void primaryEnterSavesAndStaysWithAFreshForm()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_3, Qt::Key_0});
        click(QStringLiteral("cat-") + firstCategoryName());
        QTest::keyClick(m_window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        QCOMPARE(storedRecords().constLast().moneyMinor, qint64(3000));
        QTRY_VERIFY(shownOnScreen(item("save-and-new-banner")));
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);
        QTRY_COMPARE(item("amount")->property("text").toString(), QString());
        // The fresh form takes keys at once.
        typeKeys({Qt::Key_4});
        QTRY_COMPARE(item("amount")->property("text").toString(), QStringLiteral("4"));

        if (!m_shots.isEmpty()) {
            ui::UiScope* kit = ui::UiScope::ofEngine(m_engine);
            if (kit) {
                kit->theme()->setDark(true);
                QTest::qWait(300);
                saveShot(QStringLiteral("record-editor-dark"));
                kit->theme()->setDark(false);
            }
        }
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_parts.scope->router()->rootStack()->rowCount(), 0);
    }

    void enterWhileAnInputMethodComposesIsLeftToIt()
    {
        const qsizetype before = storedRecords().size();
        openEditor();
        typeKeys({Qt::Key_9});
        click(QStringLiteral("cat-") + firstCategoryName());
        QQuickItem* remark = item("remark");
        remark->forceActiveFocus();
        QTRY_VERIFY(remark->hasActiveFocus());
        QInputMethodEvent composing(QStringLiteral("wu"), {});
        QCoreApplication::sendEvent(remark, &composing);
        QTRY_VERIFY(remark->property("inputMethodComposing").toBool());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::qWait(200);
        QCOMPARE(storedRecords().size(), before);
        QCOMPARE(m_parts.scope->router()->rootStack()->rowCount(), 1);

        // The composition ends with its text committed; Enter then saves.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("午饭"));
        QCoreApplication::sendEvent(remark, &commit);
        QTRY_VERIFY(!remark->property("inputMethodComposing").toBool());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(storedRecords().size(), before + 1);
        QCOMPARE(storedRecords().constLast().remark, QStringLiteral("午饭"));
    }

private:
    QQuickItem* item(const char* name) const { return findItem(m_window, QString::fromUtf8(name)); }
    QQuickItem* item(const QString& name) const { return findItem(m_window, name); }

    QString titleOf(const char* name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }

    void openEditor()
    {
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(m_parts.scope->router()->location(), QStringLiteral("/record/new"));
        QTRY_VERIFY(shownOnScreen(item("record-editor-page")));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(item("editor-category-grid")), 10000);
        QTRY_VERIFY(item("amount")->hasActiveFocus());
    }

    QString firstCategoryName() const
    {
        QObject* page = item("record-editor-page");
        auto* model = page ? page->property("editorModel").value<QObject*>() : nullptr;
        if (!model)
            return {};
        for (const QVariant& v : model->property("categories").toList()) {
            const QVariantMap c = v.toMap();
            if (c.value(QStringLiteral("parentCatId")).toLongLong() == -1)
                return c.value(QStringLiteral("name")).toString();
        }
        return {};
    }

    void typeKeys(std::initializer_list<Qt::Key> keys)
    {
        for (Qt::Key k : keys)
            QTest::keyClick(m_window, k);
    }

    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTRY_VERIFY(shownOnScreen(target));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void saveShot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        QTest::qWait(250);
        QDir().mkpath(m_shots);
        m_window->grabWindow().save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
    }

    QObject* m_owner = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    AppParts m_parts;
    QQuickWindow* m_window = nullptr;
    QString m_shots;
};

QTEST_MAIN(RecordEditorScreenTest)
#include "record_editor_screen_test.moc"
