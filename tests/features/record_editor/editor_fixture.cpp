/*
 * Builds a SQLite database in a temporary directory, fills it with rows and drives a record editor
 * opened on it. The row helpers wrap their statements in a lambda, pass it to database->write and
 * await the result, so a row is in place when the helper returns; count and records do the same
 * through database->read. execBehind alone goes round that path with a second connection. The
 * editor helpers expect a model from open, whose waits give changeAndSettle a sound starting
 * count.
 */
#include "features/record_editor/editor_fixture.h"

#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/tag_table.h"
#include "domain/entry/entry_preferences.h"

namespace zm::test {
using namespace zm::editor;

namespace {
// Milliseconds since the epoch, used both as the database clock and as the date on inserted rows,
// so results do not depend on the day of the run.
constexpr qint64 kEditorNow = 1767225600000; // 2026-01-01 08:00 in Shanghai
}

EditorFixture::EditorFixture()
{
    db::DatabaseOptions options;
    options.clock = [] { return kEditorNow; };
    database = db::openDatabaseFile(dir.file(QStringLiteral("editor.sqlite")), options);
    // The seed rows need the open database, so they come last. The categories go into book 1,
    // which no code here creates: opening the database has to provide it.
    cash = addAccount(QStringLiteral("现金"));
    food = addCategory(0, 1, -1, std::nullopt, QStringLiteral("餐饮"));
    salary = addCategory(1, 1, -1, std::nullopt, QStringLiteral("工资"));
}

// Waits for the close to finish while dir still exists. Members are destroyed in reverse order, so
// the directory holding the file goes after the database handle.
EditorFixture::~EditorFixture() { await(database->close()); }

qint64 EditorFixture::addAccount(const QString& name, std::optional<QString> currency, qint64 type, qint64 status)
{
    // Captures by copy, so the body owns its values whenever write runs it. Balance and opening
    // amount start at 0, which leaves later balances to the test's own writes.
    auto body = [=](db::Connection& c) {
        return c.insert(db::AssetsTable(),
                        db::AssetsCompanion{.name = name,
                                            .balanceMinor = BigInt(0),
                                            .type = type,
                                            .createDate = kEditorNow,
                                            .initMoneyMinor = BigInt(0),
                                            .status = status,
                                            .currency = currency});
    };
    return await(database->write(body));
}

qint64 EditorFixture::addCategory(qint64 type, qint64 bookId, qint64 parent, std::optional<QString> extra,
                                  const QString& name)
{
    auto body = [=](db::Connection& c) {
        return c.insert(
            db::RecordCategoriesTable(),
            db::RecordCategoriesCompanion{
                .name = name, .type = type, .parentCatId = parent, .accountBookId = bookId, .extraInfo = extra});
    };
    return await(database->write(body));
}

qint64 EditorFixture::addBook()
{
    auto body = [](db::Connection& c) {
        // Takes the next free id, for example 2 when the highest is 1. The table must already hold
        // a book: MAX over no rows is NULL, and value() would throw.
        const qint64 id =
            c.select(QStringLiteral("SELECT MAX(id) + 1 AS n FROM account_book")).front().intValue(u"n").value();
        // ?1 is bound once and used twice, so the new book's sort position equals its id.
        c.execute(
            QStringLiteral("INSERT INTO account_book (id, name, sort, create_date) VALUES (?1, '副账本', ?1, ?2)"),
            {id, kEditorNow});
        return id;
    };
    return await(database->write(body));
}

void EditorFixture::addTag(const QString& id, bool group)
{
    auto body = [=](db::Connection& c) {
        // The id doubles as the name, and the parent column holds 1 for a group and 0 for a plain
        // tag.
        c.insert(db::TagsTable(), db::TagsCompanion{.tagId = id, .name = id, .parent = qint64(group ? 1 : 0)});
        return 0;
    };
    await(database->write(body));
}

void EditorFixture::addCurrency(const QString& code, const QString& rateToAnchor)
{
    auto body = [=](db::Connection& c) {
        // An upsert, so a code that already has a row gets the new values instead of failing as a
        // duplicate. Rates are tied to CNY as the anchor.
        c.upsert(db::CurrenciesTable(),
                 db::CurrenciesCompanion{.code = code,
                                         .name = code,
                                         .symbol = code == QLatin1String("USD") ? QStringLiteral("$") : code,
                                         .rateToAnchor = rateToAnchor,
                                         .anchorCode = QStringLiteral("CNY")});
        return 0;
    };
    await(database->write(body));
}

void EditorFixture::bindAccountToBook(qint64 assetId, qint64 bookId)
{
    auto body = [=](db::Connection& c) {
        c.insert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = assetId, .bookId = bookId});
        return 0;
    };
    await(database->write(body));
}

void EditorFixture::setPreference(const QString& key, const QString& value)
{
    auto body = [=](db::Connection& c) {
        db::writePreference(c, db::PreferenceKey::unregistered(key), value);
        return 0;
    };
    await(database->write(body));
}

void EditorFixture::setEntryConfig(bool autoFirstCategory, qint64 defaultAccount)
{
    // Starts from the defaults, so settings a test does not mention keep their usual values. The
    // default account is switched on only for an id above 0; -1 and 0 both switch it off.
    const entry::DiyToolbarConfig config =
        entry::DiyToolbarConfig::defaults()
            .setEnabled(entry::DiyToolbarAction::autoSelectFirstCategory, autoFirstCategory)
            .copyWithDefaultAccount(defaultAccount > 0, defaultAccount);
    setPreference(QStringLiteral("record_diy_toolbar"), config.encode());
}

void EditorFixture::exec(const QString& sql, const db::SqlArgs& args)
{
    auto body = [=](db::Connection& c) { return c.execute(sql, args); };
    await(database->write(body));
}

void EditorFixture::insertRecord(const QString& id, qint64 type, qint64 money, qint64 asset, qint64 category,
                                 std::optional<QString> extra, std::optional<QString> rel,
                                 std::optional<QString> installment, qint64 book)
{
    // Writes the record row and nothing else: this helper adjusts no account balance and creates
    // no linked rows, so a test that needs them must add them itself.
    auto body = [=](db::Connection& c) {
        c.insert(db::RecordsTable(),
                 db::RecordsCompanion{.recordId = id,
                                      .type = type,
                                      .moneyMinor = BigInt(money),
                                      .recordTime = kEditorNow,
                                      .recordCatId = category,
                                      .assetId = asset,
                                      .accountBookId = book,
                                      .installment = installment,
                                      .relInfo = rel,
                                      .extraInfo = extra,
                                      .createDate = std::optional<qint64>(kEditorNow)});
        return 0;
    };
    await(database->write(body));
}

void EditorFixture::execBehind(const QString& sql, const db::SqlArgs& args)
{
    // The file name must be the one the constructor opened, or the write would land in another
    // database.
    db::Connection other(dir.file(QStringLiteral("editor.sqlite")), nullptr, nullptr);
    other.ensureOpen();
    other.execute(sql, args);
}

int EditorFixture::count(const QString& sql)
{
    // The query must return at least one row, since front() on an empty result is undefined, and
    // must name its column n, as in SELECT COUNT(*) AS n. NULL counts as 0.
    auto body = [=](db::Connection& c) { return int(c.select(sql).front().intValue(u"n").value_or(0)); };
    return await(database->read(body));
}

std::vector<db::LedgerRecord> EditorFixture::records()
{
    // Rows from insertRecord share one create date, so among them record_id decides the order, not
    // the order of insertion.
    auto body = [](db::Connection& c) {
        return c.selectRows(db::RecordsTable(), QStringLiteral("ORDER BY create_date, record_id"));
    };
    return await(database->read(body));
}

std::unique_ptr<editor::RecordEditorNotifier> EditorFixture::open(editor::RecordEditorParams params)
{
    auto m = std::make_unique<editor::RecordEditorNotifier>();
    // loaded and the first live run are separate events. If open returned before that run,
    // changeAndSettle could count from 0 and take it for the one its write caused.
    m->start(database, std::move(params));
    await(m->loaded());
    // The live catalog's first run lands before the test goes on.
    EXPECT_TRUE(waitUntil([&] { return m->liveRuns() > 0; }));
    return m;
}

void EditorFixture::type(editor::RecordEditorNotifier& m, const QStringList& keys)
{
    for (const QString& k : keys)
        m.pressKey(k);
}

QString EditorFixture::save(editor::RecordEditorNotifier& m, bool again)
{
    QString id;
    bool done = false;
    // Connected before the save starts, so a save that ends at once is still seen. The lambda
    // refers to locals, hence the disconnect before returning; EXPECT lets that happen even after
    // a timeout.
    auto c = QObject::connect(&m, &editor::RecordEditorNotifier::saveFinished, [&](const QString& saved) {
        id = saved;
        done = true;
    });
    again ? m.saveAndAgain() : m.save();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    QObject::disconnect(c);
    return id;
}

void EditorFixture::changeAndSettle(editor::RecordEditorNotifier& m, const std::function<void()>& write)
{
    // Read before the write: a run that landed before the count was taken would be included in it,
    // and the wait would look for one more. The closing wait has a condition that never holds, so
    // it lasts its full limit.
    const int before = m.liveRuns();
    write();
    EXPECT_TRUE(waitUntil([&] { return m.liveRuns() > before; }));
    // Further runs queued by the same write land as well.
    waitUntil([] { return false; }, 50);
}

} // namespace zm::test
