// Texts from the data shown as text: a ledger whose every name, remark, note,
// wish, template, card memo, rule, draft and import batch holds an <img> that
// names a server on 127.0.0.1 and a <b> tag, every route of the route table
// opened over it at 1280 x 800 and at 600 x 900, and the delete questions
// that name a keyword rule, a pattern rule, a book, a category, an account,
// a card and a wish asked. Every label that shows such a text must draw it as
// plain text (the tags shown as written), each kind of text must be shown
// somewhere, and the server must receive no request.
#include "screens/route_locations.h"
#include "screens/screen_app.h"

#include "app/route_table.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/bank_card/bank_card_service.h"
#include "data/catalog/catalog_service.h"
#include "data/import/csv_excel_service.h"
#include "data/notebook/note_service.h"
#include "data/notebook/wish_service.h"
#include "data/template/template_remark_service.h"
#include "features/capture/capture_public.h"

#include <QDateTime>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

using namespace zm;
using zm::screens::findItem;

namespace {

// Counts the connections made to it on 127.0.0.1 and answers each with 404.
class CountingServer : public QObject {
public:
    CountingServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// What each seeded text ends with after the markup, naming the kind of text.
const char* const kKinds[] = {"账本", "账户", "分类",     "标签",   "备注",     "常用备注", "便签",    "心愿",
                              "模板", "卡片", "卡片备注", "关键词", "正则规则", "待确认",   "导入批次"};

// Qt::TextFormat's value for plain text, as QML's textFormat reads it.
constexpr int kPlainText = 0;

} // namespace

class PlainTextWalkScreenTest : public screens::ScreenTest {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_markup = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><b>b</b>").arg(m_server.port());
        screens::clearApplicationData();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        try {
            screens::seedApplicationDatabase([this, now](test::LedgerBuilder& b) { seedBeforeStart(b, now); }, now);
        } catch (...) {
            QFAIL(qPrintable(
                QStringLiteral("seeding %1: %2").arg(m_seeding, screens::describeException(std::current_exception()))));
        }
    }
    void cleanup() { close(); }
    void cleanupTestCase() { screens::clearApplicationData(); }

    void textsFromTheDataShowAsWrittenAndFetchNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x900") << QSize(600, 900);
    }

    void textsFromTheDataShowAsWrittenAndFetchNothing()
    {
        QFETCH(QSize, size);
        m_seen.clear();
        m_reported.clear();
        screens::QmlProblemLog log;
        QVERIFY(start(size.width(), size.height()));
        waitForStartupPass();
        try {
            if (m_ruleId == 0)
                seedAfterStart();
        } catch (...) {
            QFAIL(qPrintable(QStringLiteral("seeding the rules: ")
                             + screens::describeException(std::current_exception())));
        }
        QStringList problems;
        fw::Router* router = m_parts.scope->router();
        for (const fw::RouteDef& route : appRouteTable()) {
            const QString location = screens::walkLocation(route, m_recordId);
            router->go(location);
            QQuickItem* layer = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((layer = topLayer(location)), qPrintable(location), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(layer->property("page").value<QQuickItem*>()
                                          || layer->property("pageFailed").toBool(),
                                      qPrintable(location), 10000);
            // As the route walk: bounded, a busy bar never stops polishing.
            waitSettled(3000);
            checkShownTexts(location, problems);
            if (location == QStringLiteral("/") || location == QStringLiteral("/templates"))
                saveShot(QStringLiteral("plain-text%1-%2x%3")
                             .arg(QString(location).replace(u'/', u'-'))
                             .arg(size.width())
                             .arg(size.height()));
        }
        askAboutTheRules(problems);
        askAboutTheNamedRecords(problems);
        router->go(QStringLiteral("/"));
        QVERIFY(waitSettled());
        checkShownTexts(QStringLiteral("/ (again)"), problems);
        for (const QString& line : log.take()) {
            if (line.contains(QStringLiteral("x.png")))
                problems << QStringLiteral("a label loaded the image: ") + line;
        }
        // A connection of our own, answered after every one made before it.
        const int requests = m_server.connections() - m_probes;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_server.port());
        ++m_probes;
        QTRY_COMPARE_WITH_TIMEOUT(m_server.connections() - m_probes, requests, 10000);

        // One line each: QtTest cuts a long failure message short.
        for (const QString& line : std::as_const(problems))
            qWarning("%s", qPrintable(line));
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("%1 labels may draw markup (listed above); the server "
                                           "received %2 requests")
                                .arg(problems.size())
                                .arg(requests)));
        QStringList unseen;
        for (const char* kind : kKinds) {
            if (!m_seen.contains(QString::fromUtf8(kind)))
                unseen << QString::fromUtf8(kind);
        }
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("never shown: ") + unseen.join(QStringLiteral(", "))));
        QCOMPARE(requests, 0);
    }

private:
    QString text(const char* kind) const { return m_markup + QString::fromUtf8(kind); }
    QString nextId() { return QStringLiteral("markup-seed-%1").arg(++m_seeds); }

    // Writes the texts whose services have bodies on a connection: the
    // book, an account, a category, a tag, a record with its remark, a
    // common remark, a note, a wish, a template, a bank card, a pending
    // draft and an imported batch.
    void seedBeforeStart(test::LedgerBuilder& b, qint64 now)
    {
        db::Connection& c = b.connection();
        runCommandIn(c, now, nextId(),
                     catalog::CatalogService::updateBookCommand(ledger::kDefaultBookId, text("账本"), 1));
        m_seeding = QStringLiteral("the account");
        const qint64 account = b.account(text("账户"), 100000);
        m_accountId = account;
        m_seeding = QStringLiteral("the category");
        const qint64 category = b.category(ledger::kDefaultBookId, text("分类"));
        m_categoryId = category;
        m_seeding = QStringLiteral("the tag");
        const QString tag = b.tag(text("标签"));
        test::LedgerBuilder::RecordOptions options;
        options.categoryId = category;
        options.remark = text("备注");
        options.tagIds = {tag};
        m_seeding = QStringLiteral("the record");
        m_recordId = b.expense(account, 1250, now - 60000, options);
        m_seeding = QStringLiteral("the common remark");
        runCommandIn(c, now, nextId(),
                     templates::TemplateRemarkService::createRemarkCommand(text("常用备注"), category, 3));
        m_seeding = QStringLiteral("the note");
        runCommandIn(c, now, nextId(), notebook::NoteService::createNoteCommand(text("便签"), text("便签")));
        m_seeding = QStringLiteral("the wish");
        notebook::WishDraft wish;
        wish.content = text("心愿");
        wish.targetDate = now + 30LL * 24 * 3600 * 1000;
        wish.value = Money::minor(50000);
        runCommandIn(c, now, nextId(), notebook::WishService::createWishCommand(wish));
        m_seeding = QStringLiteral("the template");
        templates::TemplateDraft draft;
        draft.bookId = ledger::kDefaultBookId;
        draft.name = text("模板");
        draft.money = Money::minor(800);
        draft.categoryId = category;
        draft.assetId = account;
        draft.remark = text("模板");
        runCommandIn(c, now, nextId(), templates::TemplateRemarkService::saveTemplateCommand(std::nullopt, draft));
        m_seeding = QStringLiteral("the card");
        bank_card::BankCardDraft card;
        card.cardName = text("卡片");
        card.cardNo = QStringLiteral("6222020200112233");
        card.cardOwner = QStringLiteral("持卡人");
        card.remark = text("卡片备注");
        runCommandIn(c, now, nextId(), bank_card::BankCardService::saveBankCardCommand(std::nullopt, card));
        m_seeding = QStringLiteral("the draft");
        auto_bill::AutoBillDraft pending;
        pending.money = Money::minor(2300);
        pending.date = now - 120000;
        pending.app = QStringLiteral("com.tencent.mm");
        pending.remark = QStringList{text("待确认")};
        runCommandIn(c, now, nextId(), auto_bill::DraftCommands::saveDraftCommand(pending));
        m_seeding = QStringLiteral("the import");
        const QString csv =
            QStringLiteral("日期,类型,分类,金额,账户,账户2,备注\n%1,支出,%2,3.50,,,%3\n")
                .arg(QDateTime::fromMSecsSinceEpoch(now - 180000).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     text("分类"), text("导入批次"));
        const imports::CsvImportPreview preview = imports::CsvExcelService::previewImportIn(
            c, false, csv.toUtf8(), text("导入批次") + QStringLiteral(".csv"), std::nullopt);
        runCommandIn(c, now, nextId(),
                     imports::CsvExcelService::commitImportCommand(
                         false, preview, true, ledger::kDefaultBookId,
                         attachment::BillAttachmentService::defaultAttachmentsDirectory,
                         std::make_shared<QStringList>()));
    }

    // Writes the texts only the running capture service writes: a keyword
    // rule and a custom pattern rule.
    void seedAfterStart()
    {
        const capture::AutoBillServicePtr capture =
            screens::awaitTask(m_parts.scope->container()->read(capture::autoBillServiceProvider));
        m_ruleId = screens::awaitTask(capture->configuration().saveRule(nextId(), std::nullopt, text("关键词"),
                                                                        auto_bill::AutoMapInfo(m_accountId)));
        auto_bill::CustomRegexExtractRule rule;
        rule.id = QStringLiteral("markup");
        rule.name = text("正则规则");
        rule.pattern = QStringLiteral("消费(?<amount>\\d+\\.\\d{2})元");
        screens::awaitTask(capture->configuration().saveCustomRegexRules(nextId(), {rule}));
        QVERIFY(waitSettled());
    }

    // The questions that name a keyword rule and a pattern rule, each asked
    // and declined, with the lists that show them.
    void askAboutTheRules(QStringList& problems)
    {
        m_parts.scope->router()->go(QStringLiteral("/automation/auto-bill?tab=rules"));
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_page"), 10000);
        const QByteArray deleteRule = QStringLiteral("auto_bill_delete_rule_%1").arg(m_ruleId).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(item(deleteRule.constData()), 10000);
        checkShownTexts(QStringLiteral("the keyword rules"), problems);
        click(deleteRule.constData());
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        QVERIFY(waitSettled());
        checkShownTexts(QStringLiteral("the question deleting a keyword rule"), problems);
        saveShot(QStringLiteral("plain-text-keyword-question-%1").arg(m_window->width()));
        QVERIFY(textOf("zorvel-confirm-message").contains(text("关键词")));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-cancel"));

        click("auto_bill_custom_regex_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("custom_regex_delete_markup"), 5000);
        QVERIFY(waitSettled());
        checkShownTexts(QStringLiteral("the pattern rules"), problems);
        click("custom_regex_delete_markup");
        QTRY_VERIFY_WITH_TIMEOUT(item("zorvel-confirm-cancel"), 5000);
        QVERIFY(waitSettled());
        checkShownTexts(QStringLiteral("the question deleting a pattern rule"), problems);
        QVERIFY(textOf("zorvel-confirm-message").contains(text("正则规则")));
        click("zorvel-confirm-cancel");
        QTRY_VERIFY(!item("zorvel-confirm-cancel"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(waitSettled());
    }

    // The delete questions that name a book, a category, an account, a bank
    // card and a wish: each opened from its page, checked and declined.
    void askAboutTheNamedRecords(QStringList& problems)
    {
        struct Question {
            QString location;
            QStringList clicks; // objectNames, or the start of one with a trailing "*"
            const char* kind;
        };
        const Question questions[] = {
            {QStringLiteral("/books"), {QStringLiteral("book-menu-1"), QStringLiteral("book-delete")}, "账本"},
            {QStringLiteral("/categories"),
             {QStringLiteral("cat-menu-%1").arg(m_categoryId), QStringLiteral("category-delete")},
             "分类"},
            {QStringLiteral("/assets/%1").arg(m_accountId),
             {QStringLiteral("asset-menu"), QStringLiteral("menu-delete")},
             "账户"},
            {QStringLiteral("/bank-cards"), {QStringLiteral("delete_bank_card_*")}, "卡片"},
            {QStringLiteral("/wishes"), {QStringLiteral("delete_wish_*")}, "心愿"},
        };
        for (const Question& q : questions) {
            m_parts.scope->router()->go(q.location);
            QVERIFY(waitSettled());
            for (const QString& name : q.clicks) {
                QQuickItem* target = nullptr;
                QTRY_VERIFY2_WITH_TIMEOUT((target = named(name)), qPrintable(q.location + QStringLiteral(" ") + name),
                                          5000);
                scrollTo(target->objectName().toUtf8().constData());
                clickItem(target);
                QVERIFY(waitSettled());
                saveShot(QStringLiteral("plain-text-question-%1-%2").arg(target->objectName()).arg(m_window->width()));
            }
            const QString where = QStringLiteral("the question of ") + q.location;
            QVERIFY2(showsLabel(text(q.kind)),
                     qPrintable(where + QStringLiteral(" names no ") + QString::fromUtf8(q.kind)));
            checkShownTexts(where, problems);
            if (QQuickItem* cancel = item("zorvel-confirm-cancel"))
                clickItem(cancel);
            else
                QTest::keyClick(m_window, Qt::Key_Escape);
            QVERIFY(waitSettled());
        }
    }

    // The first shown item named `name`, or whose name starts with `name`
    // less its trailing "*"; null when there is none.
    QQuickItem* named(const QString& name)
    {
        if (!name.endsWith(u'*'))
            return findItem(m_window, name, true);
        const QString prefix = name.chopped(1);
        QList<QQuickItem*> all;
        collectShown(m_window->contentItem(), all);
        for (QQuickItem* it : std::as_const(all)) {
            if (it->objectName().startsWith(prefix))
                return it;
        }
        return nullptr;
    }

    static void collectShown(QQuickItem* root, QList<QQuickItem*>& out)
    {
        if (!root->isVisible())
            return;
        out << root;
        for (QQuickItem* child : root->childItems())
            collectShown(child, out);
    }

    // Whether a shown label holds `text` as it is written.
    bool showsLabel(const QString& wanted)
    {
        QList<QQuickItem*> labels;
        collectLabels(m_window, labels);
        return std::any_of(labels.cbegin(), labels.cend(), [&wanted](QQuickItem* label) {
            return label->isVisible() && label->property("textFormat").toInt() == kPlainText
                && label->property("text").toString().contains(wanted);
        });
    }

    // Adds to `problems` each label (shown or not) whose text holds a seeded
    // tag as written and which may draw it as markup, and notes the kinds of seeded text
    // shown as plain text.
    void checkShownTexts(const QString& where, QStringList& problems)
    {
        QList<QQuickItem*> labels;
        collectLabels(m_window, labels);
        for (QQuickItem* label : std::as_const(labels)) {
            const QString shown = label->property("text").toString();
            // A label that draws markup builds it from escaped parts: the
            // seeded tags then never reach it as written.
            if (!shown.contains(QStringLiteral("<img")) && !shown.contains(QStringLiteral("<b>")))
                continue;
            const int format = label->property("textFormat").toInt();
            if (format != kPlainText) {
                const QString line = QStringLiteral("%1: %2 \"%3\" shows «%4» with textFormat %5")
                                         .arg(where, QString::fromLatin1(label->metaObject()->className()),
                                              describe(label), shown.left(120))
                                         .arg(format);
                if (!m_reported.contains(describe(label) + shown)) {
                    m_reported.insert(describe(label) + shown);
                    problems << line;
                }
                continue;
            }
            if (!label->isVisible() || !shown.contains(m_markup))
                continue;
            for (const char* kind : kKinds) {
                if (shown.contains(text(kind)))
                    m_seen.insert(QString::fromUtf8(kind));
            }
        }
    }

    // Every text item (Text, Label, TextEdit) under `root`, through object
    // and visual children.
    static void collectLabels(QObject* root, QList<QQuickItem*>& out)
    {
        auto* item = qobject_cast<QQuickItem*>(root);
        if (item && (root->inherits("QQuickText") || root->inherits("QQuickTextEdit")) && !out.contains(item))
            out << item;
        for (QObject* child : root->children())
            collectLabels(child, out);
        if (item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->parent() != root)
                    collectLabels(child, out);
            }
        }
    }

    // The label's objectName, else its nearest named ancestor's.
    static QString describe(QQuickItem* label)
    {
        for (QQuickItem* p = label; p; p = p->parentItem()) {
            if (!p->objectName().isEmpty())
                return p == label ? p->objectName() : QStringLiteral("in ") + p->objectName();
        }
        return QStringLiteral("(unnamed)");
    }

    QQuickItem* topLayer(const QString& location)
    {
        QQuickItem* layer = findItem(m_window, QStringLiteral("route-layer-") + location, true);
        return layer && layer->property("isTop").toBool() ? layer : nullptr;
    }

    CountingServer m_server;
    QString m_markup;
    QString m_recordId;
    qint64 m_ruleId = 0;
    qint64 m_accountId = 0;
    qint64 m_categoryId = 0;
    int m_seeds = 0;
    int m_probes = 0; // the server's connections made by the test itself
    QString m_seeding; // what the seed writes now, for a failure's report
    QSet<QString> m_seen;
    QSet<QString> m_reported;
};

ZM_SCREEN_TEST_MAIN(PlainTextWalkScreenTest)
#include "plain_text_walk_screen_test.moc"
