/*
 * Keeps the book list screen's rows in step with the books, the current book and a locally moved
 * order. Inputs arrive through inputsChanged, which stores them and has rebuild make the rows from
 * m_books and m_order. Writes go the other way: a method derives a command id from its payload and
 * sends the command to the catalog service through m_action. Apart from a move, which is shown at
 * once, a write does not touch the rows itself; they change when the inputs do.
 */
#include "features/books/books_notifier.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/catalog/catalog_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

#include <QRegularExpression>

namespace zm::books {

namespace {

const QString kBooksScope = QStringLiteral("books");

} // namespace

int bookStartDayOf(const QString& text)
{
    // At most two ASCII digits pass: "07" gives 7, "abc" and "123" give 0, and blank text gives 1.
    // The range is not checked, so "99" gives 99.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}\\z"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    if (!digits.match(t).hasMatch())
        return 0;
    return t.toInt();
}

BooksNotifier::BooksNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); }) {}

BooksNotifier::~BooksNotifier() { m_action.ownerGone(); }

void BooksNotifier::followInputs() { inputs().follow(booksProvider); }

void BooksNotifier::inputsChanged()
{
    // The last known id is kept while the input has no value, so the current mark does not vanish
    // in between.
    if (const std::optional<qint64> current = inputs().currentBookId())
        m_currentId = *current;
    const std::optional<std::vector<db::AccountBook>> books = inputs().valueOf(booksProvider);
    // An error counts only while there are no books to read, and loading means neither books nor
    // an error has arrived. The rows already built stay on screen in both cases.
    m_error = books ? QString() : inputs().errorMessage();
    m_loading = !books && m_error.isEmpty();
    if (books) {
        m_books = *books;
        m_order.reconcile(kBooksScope, providerIds());
    }
    rebuild();
}

QList<qint64> BooksNotifier::providerIds() const
{
    QList<qint64> ids;
    ids.reserve(qsizetype(m_books.size()));
    for (const db::AccountBook& b : m_books)
        ids.append(b.id);
    return ids;
}

void BooksNotifier::rebuild()
{
    QHash<qint64, const db::AccountBook*> byId;
    // The pointers lead into m_books, which must not change before the loop below ends. That loop
    // dereferences them unchecked, so it relies on shown returning only ids it was given.
    for (const db::AccountBook& b : m_books)
        byId.insert(b.id, &b);
    QList<BookRow> rows;
    for (qint64 id : m_order.shown(kBooksScope, providerIds())) {
        const db::AccountBook& b = *byId.value(id);
        BookRow row;
        row.id = int(b.id);
        row.name = b.name;
        row.startDay = int(b.startDay);
        row.subtitle = QStringLiteral("每月 %1 日起始").arg(b.startDay);
        row.current = b.id == m_currentId;
        rows.append(row);
    }
    m_rows = rows;
    emit rowsChanged();
}

QString BooksNotifier::nameOf(qint64 bookId) const
{
    for (const db::AccountBook& b : m_books) {
        if (b.id == bookId)
            return b.name;
    }
    return QString();
}

QString BooksNotifier::deleteQuestion(qint64 bookId) const
{
    return QStringLiteral("确定删除账本“%1”吗？若该账本下已有账单，将无法删除。").arg(nameOf(bookId));
}

void BooksNotifier::retry()
{
    // Invalidates the database itself, not just booksProvider, so the retry starts from the
    // database.
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

void BooksNotifier::runWrite(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                             std::function<void()> done)
{
    // One write at a time: a call made while another action runs is dropped without a message.
    if (m_action.busy() || !container())
        return;
    runWriteAsync(std::move(write), std::move(done));
}

QCoro::Task<> BooksNotifier::runWriteAsync(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                           std::function<void()> done)
{
    fw::ProviderContainer* c = container();
    // Both callbacks are captured by value because a coroutine lambda reads its captures from its
    // closure object, which has to live until the write has finished.
    std::function<QCoro::Task<>()> body = [this, c, write, done]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CatalogService> service = co_await m_action.step(c->read(catalogServiceProvider));
        co_await m_action.step(write(service));
        // Reached only when the write succeeded; a failure goes to the handler below instead.
        if (done)
            done();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void BooksNotifier::addBook(const QString& name, const QString& startDayText)
{
    const int day = bookStartDayOf(startDayText);
    // The name is trimmed in the payload as well, so "A" and " A " with the same day make the same
    // payload.
    const QString id = m_ids.forPayload(Json::array({"add-book", jsontext::toStd(name.trimmed()), day}));
    const QString trimmed = name.trimmed();
    runWrite([id, trimmed, day](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
        co_await s->createBook(id, trimmed, day);
    });
}

void BooksNotifier::editBook(qint64 bookId, const QString& name, const QString& startDayText)
{
    const int day = bookStartDayOf(startDayText);
    const QString trimmed = name.trimmed();
    const QString id = m_ids.forPayload(Json::array({"update-book", bookId, jsontext::toStd(trimmed), day}));
    runWrite([id, bookId, trimmed, day](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
        co_await s->updateBook(id, bookId, trimmed, day);
    });
}

void BooksNotifier::deleteBook(qint64 bookId)
{
    // Read before the write, because the book may already be gone from m_books when the message is
    // made.
    const QString name = nameOf(bookId);
    const QString id = m_ids.forPayload(Json::array({"delete-book", bookId}));
    runWrite([id, bookId](
                 std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> { co_await s->deleteBook(id, bookId); },
             [this, name] { emit message(QStringLiteral("账本“%1”已删除").arg(name)); });
}

void BooksNotifier::setCurrentBook(qint64 bookId)
{
    if (bookId == m_currentId)
        return;
    // The counter keeps repeated switches apart. Going to book 2, back to 1 and to 2 again uses
    // the counts 0, 1 and 2, so the two switches to 2 have different payloads. It grows only on
    // success, so a retry after a failure keeps its payload.
    const QString id = m_ids.forPayload(Json::array({"set-current-book", bookId, m_switchCount}));
    runWrite(
        [id, bookId](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
            co_await s->setCurrentBook(id, bookId);
        },
        [this] { ++m_switchCount; });
}

void BooksNotifier::moveBook(int from, int to)
{
    QList<qint64> shown;
    for (const BookRow& r : m_rows)
        shown.append(r.id);
    const std::optional<QList<qint64>> ids = fw::reorderedIds(shown, from, to);
    if (!ids || !container())
        return;
    // The new order is shown before it is stored, so the row does not jump back while the write
    // runs. Unlike runWrite, a move is not turned away while another action is busy.
    m_order.set(kBooksScope, *ids);
    rebuild();
    reorderAsync(*ids);
}

QCoro::Task<> BooksNotifier::reorderAsync(QList<qint64> ids)
{
    fw::ProviderContainer* c = container();
    Json idList = Json::array();
    for (qint64 id : ids)
        idList.push_back(id);
    const QString commandId = m_ids.forPayload(Json::array({"reorder-books", idList}));
    std::function<QCoro::Task<>()> body = [this, c, ids, commandId]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CatalogService> service = co_await m_action.step(c->read(catalogServiceProvider));
        co_await m_action.step(service->reorderBooks(commandId, ids));
    };
    fw::AsyncAction::FailureHandler failed = [this, ids](std::exception_ptr e) {
        // The failed order is named by its ids, and the rows are rebuilt only when dropFailed
        // reports that it dropped something.
        if (m_order.dropFailed(kBooksScope, ids))
            rebuild();
        emit message(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

} // namespace zm::books
