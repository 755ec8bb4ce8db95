// The smart quick entry's candidate cards in the assembled application at
// 1280×800 and 600×900: a candidate list shown as the panel shows it (the
// section's header over one MultiCandidateCard per row, the real
// recognised-bill edit panel), driven with real clicks and keys: the tick
// and the counts, the type chip, the amount in the booked currency, the
// edit panel refusing a bad amount and then correcting amount and remark,
// the fill button of prefill mode, the fields side by side or stacked, and
// the batch button booking the ticked card through the real OcrService,
// read back from the database file.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "features/quick_entry/smart_candidate_model.h"
#include "features/capture/capture_public.h"
#include "features/framework/shell_messages.h"

#include <QQmlComponent>
#include <QSignalSpy>

#include <algorithm>

using namespace zm;
using zm::screens::shownOnScreen;

namespace {

// The candidate section over the window, as the panel lays it out.
const char kSmartCandidateScene[] = R"(
import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui
Rectangle {
    id: scene
    property SmartCandidateListModel candidateModel
    signal batchRequested()
    color: Theme.surface
    z: 1000
    CandidateEditSheetOrDialog { id: candidateEditor }
    ListView {
        objectName: "smart_quick_list_view"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        model: scene.candidateModel
        header: MultiCandidateSectionHeader {
            width: ListView.view.width
            candidateModel: scene.candidateModel
            onBatchRequested: scene.batchRequested()
        }
        delegate: MultiCandidateCard {
            required property int index
            required property var model
            width: ListView.view.width
            candidateModel: scene.candidateModel
            editPresenter: candidateEditor
            row: index
            candidateIndex: model.candidateIndex
            selected: model.selected
            isIncome: model.isIncome
            typeText: model.typeText
            remark: model.remark
            amountText: model.amountText
            shownCategoryId: model.shownCategoryId
            shownAssetId: model.shownAssetId
            cardKey: model.cardKey
            checkKey: model.checkKey
            editKey: model.editKey
            fillKey: model.fillKey
            candidate: model.candidate
        }
    }
}
)";

class SmartQuickScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    QString lastMessage() { return m_parts.root->messages()->text(); }

    void startAt(int width, int height)
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) {
            b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
            b.account(QStringLiteral("微信"), 100000);
        });
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
        showSection();
    }

    // The model over the first book's categories and the accounts, and the
    // section over the window.
    void showSection()
    {
        const auto categories = run(database()->read([](db::Connection& c) {
            std::vector<db::RecordCategory> out;
            for (const db::RecordCategory& r : c.selectRows(db::RecordCategoriesTable()))
                if (r.accountBookId == 1)
                    out.push_back(r);
            return out;
        }));
        const auto accounts = run(database()->read([](db::Connection& c) { return c.selectRows(db::AssetsTable()); }));
        m_model = new quick_entry::SmartCandidateListModel(m_window);
        m_model->setCategories(categories);
        m_model->setAccounts(accounts);
        for (const db::Asset& a : accounts)
            m_wechat = a.id;

        QQmlComponent component(m_engine);
        component.setData(kSmartCandidateScene, QUrl(QStringLiteral("qrc:/tests/SmartCandidateScene.qml")));
        m_scene = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("candidateModel"), QVariant::fromValue(m_model)}}));
        QVERIFY2(m_scene, qPrintable(component.errorString()));
        m_scene->setParent(m_window);
        m_scene->setParentItem(m_window->contentItem());
        m_scene->setSize(m_window->size());
        m_ocr = run(m_parts.scope->container()->read(capture::ocrServiceProvider));
        connect(m_scene, SIGNAL(batchRequested()), this, SLOT(bookBatch()));
        QVERIFY(waitSettled());
    }

    void dropSection()
    {
        delete m_scene;
        m_scene = nullptr;
        delete m_model;
        m_model = nullptr;
        m_ocr.reset();
    }

    recognition::OcrBillCandidate bill(int index, qint64 units, const char* remark)
    {
        recognition::OcrBillCandidate c;
        c.index = index;
        c.money = Money::minor(units);
        c.remark = QString::fromUtf8(remark);
        c.title = c.remark;
        c.recordTime = QDateTime::currentMSecsSinceEpoch();
        return c;
    }

    QString amountOn(const char* card)
    {
        QQuickItem* c = item(card);
        return c ? c->property("amountText").toString() : QString();
    }

    qint64 records() { return scalar(QStringLiteral("SELECT count(*) FROM record")); }

    // Whether a shown item under `root` reads `text`.
    static bool shownText(QQuickItem* root, const QString& text)
    {
        if (!root || !root->isVisible())
            return false;
        if (root->property("text").toString() == text)
            return true;
        const QList<QQuickItem*> children = root->childItems();
        return std::any_of(children.begin(), children.end(), [&](QQuickItem* c) { return shownText(c, text); });
    }

    // ---- the flows, each at the window's size ----

    void cardsTickEditAndBook()
    {
        m_model->replaceCandidates({bill(0, 2550, "午饭"), bill(1, 1200, "美元午餐")});
        QVERIFY(waitSettled());
        QVERIFY(shownOnScreen(item("smart_quick_multi_section")));
        QVERIFY(shownOnScreen(item("smart_quick_candidate_0")));
        QCOMPARE(amountOn("smart_quick_candidate_0"), QStringLiteral("¥25.50"));
        QCOMPARE(amountOn("smart_quick_candidate_1"), QStringLiteral("$12.00")); // the remark names dollars
        QCOMPARE(textOf("smart_quick_confirm_batch_button"), QStringLiteral("批量入账 (2)"));
        QVERIFY(!item("smart_quick_candidate_fill_0")); // not in prefill mode
        saveShot(QStringLiteral("smart-quick-candidates") + suffix());

        // Unticking the dollar lunch.
        click("smart_quick_candidate_check_1");
        QVERIFY(waitSettled());
        QVERIFY(!m_model->candidates().items[1].selected);
        QCOMPARE(textOf("smart_quick_confirm_batch_button"), QStringLiteral("批量入账 (1)"));

        // The type chip makes the lunch an income and back.
        click("smart_quick_candidate_type_0");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("smart_quick_candidate_type_0"), QStringLiteral("收入"));
        click("smart_quick_candidate_type_0");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("smart_quick_candidate_type_0"), QStringLiteral("支出"));

        // The edit panel: a bad amount is refused in the panel, which stays.
        click("smart_quick_candidate_edit_0");
        QTRY_VERIFY_WITH_TIMEOUT(item("ocr_edit_amount_input"), 5000);
        QVERIFY(waitSettled());
        saveShot(QStringLiteral("smart-quick-candidate-edit") + suffix());
        replaceText("ocr_edit_amount_input", QStringLiteral("abc"));
        click("ocr_edit_save_button");
        QVERIFY(waitSettled());
        QVERIFY(shownOnScreen(item("ocr_edit_error")));
        QVERIFY(!textOf("ocr_edit_error").isEmpty());
        QVERIFY(item("ocr_edit_amount_input"));
        replaceText("ocr_edit_amount_input", QStringLiteral("30"));
        replaceText("ocr_edit_remark_input", QStringLiteral("工作午饭"));
        click("ocr_edit_save_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(!item("ocr_edit_amount_input"));
        QCOMPARE(amountOn("smart_quick_candidate_0"), QStringLiteral("¥30.00"));
        QCOMPARE(m_model->candidates().items[0].remark, QStringLiteral("工作午饭"));
        QVERIFY(m_model->candidates().items[0].selected);

        // Cancelling the panel changes nothing; its amount is labelled in
        // the dollars the card shows.
        click("smart_quick_candidate_edit_1");
        QTRY_VERIFY_WITH_TIMEOUT(item("ocr_edit_amount_input"), 5000);
        QVERIFY(waitSettled());
        QVERIFY(shownText(m_window->contentItem(), QStringLiteral("金额（USD）")));
        replaceText("ocr_edit_amount_input", QStringLiteral("99"));
        click("ocr_edit_cancel_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(!item("ocr_edit_amount_input"));
        QCOMPARE(amountOn("smart_quick_candidate_1"), QStringLiteral("$12.00"));

        // The batch button books the ticked card; the unticked one stays.
        const qint64 before = records();
        click("smart_quick_confirm_batch_button");
        QVERIFY(waitSettled());
        QCOMPARE(records(), before + 1);
        QCOMPARE(scalar(QStringLiteral("SELECT money_minor FROM record WHERE remark = '工作午饭'")), 3000);
        QCOMPARE(lastMessage(), QStringLiteral("已成功批量入账 1 笔账单"));
        QCOMPARE(m_lastOutcome.info, QStringLiteral("已成功批量入账 1 笔账单"));
        QVERIFY(!item("smart_quick_candidate_0"));
        QVERIFY(shownOnScreen(item("smart_quick_candidate_1")));
        QCOMPARE(textOf("smart_quick_confirm_batch_button"), QStringLiteral("批量入账 (0)"));
        QVERIFY(!item("smart_quick_confirm_batch_button")->isEnabled());
    }

    void prefillCardsFillAndLayOut()
    {
        m_model->setPrefillMode(true);
        recognition::OcrBillCandidate own = bill(0, 1800, "打车");
        own.assetId = m_wechat;
        m_model->replaceCandidates({own, bill(1, 900, "咖啡")});
        QVERIFY(waitSettled());
        QVERIFY(shownOnScreen(item("smart_quick_candidate_fill_0")));
        QVERIFY(shownOnScreen(item("smart_quick_candidate_fill_1")));
        QSignalSpy filled(m_model, &quick_entry::SmartCandidateListModel::fillRequested);
        click("smart_quick_candidate_fill_0");
        QVERIFY(waitSettled());
        QCOMPARE(filled.size(), 1);
        const entry::SmartQuickPrefillResult r = filled[0][0].value<quick_entry::SmartQuickPrefillValue>().result();
        QCOMPARE(r.amount(), Money::minor(1800));
        QCOMPARE(r.assetId(), std::optional<qint64>(m_wechat));
        const qint64 before = records();
        QVERIFY(waitSettled());
        QCOMPARE(records(), before); // nothing booked

        // The category and account side by side on a wide card, one above
        // the other under 440 px.
        QQuickItem* category = item("smart_quick_candidate_category_0");
        QQuickItem* account = item("smart_quick_candidate_account_0");
        QVERIFY(category && account);
        const auto sideBySide = [&] {
            const QRectF c = category->mapRectToScene(QRectF(0, 0, category->width(), category->height()));
            const QRectF a = account->mapRectToScene(QRectF(0, 0, account->width(), account->height()));
            return a.left() >= c.right() && a.top() < c.bottom();
        };
        const auto stacked = [&] {
            const QRectF c = category->mapRectToScene(QRectF(0, 0, category->width(), category->height()));
            const QRectF a = account->mapRectToScene(QRectF(0, 0, account->width(), account->height()));
            return a.top() >= c.bottom() && qAbs(a.left() - c.left()) < 1;
        };
        QVERIFY(sideBySide());
        m_scene->setWidth(420);
        QVERIFY(waitSettled());
        QVERIFY(stacked());
        m_scene->setWidth(m_window->width());
        QVERIFY(waitSettled());
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    void cleanup()
    {
        dropSection();
        close();
        screens::clearApplicationData();
    }

    void desktopCards()
    {
        startAt(1280, 800);
        cardsTickEditAndBook();
        prefillCardsFillAndLayOut();
    }
    void narrowCards()
    {
        startAt(600, 900);
        cardsTickEditAndBook();
        prefillCardsFillAndLayOut();
    }

public slots:
    // The header's batch button: the ticked candidates booked through the
    // application's OcrService.
    void bookBatch()
    {
        quick_entry::SmartBatchContext ctx;
        ctx.ocr = m_ocr;
        ctx.commandIds = m_commandIds;
        ctx.nextSequence = [this] { return m_sequence++; };
        ctx.messenger = m_parts.root->messages();
        auto booking = [](quick_entry::SmartCandidateListModel* model, quick_entry::SmartBatchContext c,
                          quick_entry::SmartBatchOutcome* out) -> QCoro::Task<> {
            *out = co_await model->confirmBatch(1, false, std::move(c));
        };
        m_booking = booking(m_model, std::move(ctx), &m_lastOutcome);
    }

private:
    quick_entry::SmartCandidateListModel* m_model = nullptr;
    QQuickItem* m_scene = nullptr;
    std::shared_ptr<recognition::OcrService> m_ocr;
    std::shared_ptr<fw::CommandIds> m_commandIds = std::make_shared<fw::CommandIds>();
    qint64 m_sequence = 0;
    qint64 m_wechat = -1;
    quick_entry::SmartBatchOutcome m_lastOutcome;
    QCoro::Task<> m_booking;
};

} // namespace

ZM_SCREEN_TEST_MAIN(SmartQuickScreenTest)
#include "smart_quick_screen_test.moc"
