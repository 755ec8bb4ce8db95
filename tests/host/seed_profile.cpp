// Seeds the private profile of an end-to-end run with the accounts and
// records its script needs, written through the ledger builder (the
// commands of the application's services, with their journal rows) into the
// database file the application opens on its first start, before it starts.
//
//   seed_profile <kind> [arguments of the kind]
//
// HOME / XDG_DATA_HOME decide where the profile lives. Each kind is one row
// of kSeedKinds below; what a script needs to know back (ids, folders) is
// printed as "key=value" lines. Exits 0 once the kind is written, 1 with the
// failure's message (nothing written then), 2 on an unknown kind or a wrong
// number of arguments.
#include "data/attachment/bill_attachment_service.h"
#include "support/ledger_builder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

using zm::test::LedgerBuilder;

void print(const QString& key, const QString& value)
{
    std::printf("%s=%s\n", key.toUtf8().constData(), value.toUtf8().constData());
}

// Start of today (local) plus `minutes`: times of this month before now,
// unless the run starts in the first minutes after midnight.
qint64 todayAt(int minutes)
{
    return QDateTime(QDate::currentDate(), QTime(0, 0)).addSecs(minutes * 60).toMSecsSinceEpoch();
}

// 现金 at 1000.00, the card 招行信用卡 (bill day 25, repayment 20 days
// after it) and three reimbursable expenses of this month from 现金.
void seedReimburse(LedgerBuilder& b, const QStringList&)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 100000);
    const qint64 card =
        b.creditCard(QStringLiteral("招行信用卡"), {.billDay = 25, .repaymentDay = 20, .repaymentAfterBillDay = true});
    b.reimbursable(cash, 3050, todayAt(1), {.remark = QStringLiteral("快递费")});
    b.reimbursable(cash, 20000, todayAt(2), {.remark = QStringLiteral("客户晚餐")});
    b.reimbursable(cash, 10000, todayAt(3), {.remark = QStringLiteral("出差打车")});
    print(QStringLiteral("cash"), QString::number(cash));
    print(QStringLiteral("card"), QString::number(card));
}

// 现金, record "A" on 5 March 2024 with the pictures p1 and p2, record "B"
// on 2 April 2024 with p1, the files stored in the attachments directory.
//   seed_profile images_cards P1 P2
void seedImagesCards(LedgerBuilder& b, const QStringList& args)
{
    const QString directory = zm::attachment::BillAttachmentService::defaultAttachmentsDirectory();
    QStringList names;
    for (const QString& path : args) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        names << zm::attachment::BillAttachmentService::saveImageBytesIn(directory, file.readAll(),
                                                                         QFileInfo(path).fileName());
    }
    const qint64 cash = b.account(QStringLiteral("现金"), 100000);
    const auto at = [](int m, int d) { return QDateTime(QDate(2024, m, d), QTime(12, 0)).toMSecsSinceEpoch(); };
    b.expense(cash, 3580, at(3, 5), {.remark = QStringLiteral("午餐"), .id = QStringLiteral("A")});
    b.expense(cash, 2000, at(4, 2), {.remark = QStringLiteral("打车"), .id = QStringLiteral("B")});
    const auto setImages = [&b](const QString& id, const QStringList& images) {
        zm::runCommandIn(b.connection(), b.now(), QStringLiteral("seed-images-") + id,
                         zm::attachment::BillAttachmentService::setRecordImagesCommand(id, images));
    };
    setImages(QStringLiteral("A"), names);
    setImages(QStringLiteral("B"), {names.at(0)});
    print(QStringLiteral("attachments"), directory);
    print(QStringLiteral("p1"), names.at(0));
    print(QStringLiteral("p2"), names.at(1));
}

// 现金 at 0.00 and nothing else: the templates run makes its template, its
// records and its remark through the screens.
void seedTemplates(LedgerBuilder& b, const QStringList&)
{
    print(QStringLiteral("cash"), QString::number(b.account(QStringLiteral("现金"))));
}

struct SeedKind {
    const char* name;
    int argumentCount;
    const char* usage;
    void (*seed)(LedgerBuilder&, const QStringList&);
};

const SeedKind kSeedKinds[] = {
    {"reimburse", 0, "", seedReimburse},
    {"images_cards", 2, " P1.png P2.png", seedImagesCards},
    {"templates", 0, "", seedTemplates},
};

void printUsage()
{
    std::fprintf(stderr, "usage: seed_profile <kind> [arguments]; kinds:\n");
    for (const SeedKind& kind : kSeedKinds)
        std::fprintf(stderr, "  %s%s\n", kind.name, kind.usage);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelmoor"));
    const QStringList args = QCoreApplication::arguments();
    const SeedKind* kind = nullptr;
    for (const SeedKind& k : kSeedKinds)
        if (args.size() >= 2 && args.at(1) == QLatin1String(k.name))
            kind = &k;
    if (!kind || args.size() != 2 + kind->argumentCount) {
        printUsage();
        return 2;
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(base).mkpath(QStringLiteral("data"));
    try {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        std::unique_ptr<zm::db::Connection> conn =
            zm::test::openLedgerFile(base + QStringLiteral("/data/zorvelmoor.sqlite"), now);
        conn->transaction([&] {
            LedgerBuilder builder(*conn, now);
            kind->seed(builder, args.mid(2));
        });
    } catch (const zm::Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.message().toUtf8().constData());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
