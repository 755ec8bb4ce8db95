// The account books page ("/books", QML `BooksNotifier`): every book by sort
// then id with the current one marked, and the page's writes through
// CatalogService (create, rename with its start day, delete, make current,
// reorder), each with a command id of the page's own. A drop shows its new
// order at once (the optimistic order, features/framework/optimistic_order.h)
// until the books provider shows it, delivers another list or the write
// fails.
//
// Making a book current carries a counter that moves after each success, so
// a tap on a book after another screen (the sidebar's switcher) made another
// book current writes again instead of replaying the journal.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/optimistic_order.h"
#include "features/framework/screen_inputs.h"

#include <QList>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::books {

// The start day the editor's text stands for: empty gives 1, one or two
// digits their number, anything else 0 (the service refuses it with
// "月起始日须在 1 到 28 之间"; nothing is turned into 1 silently).
int bookStartDayOf(const QString& text);

// One row of the list.
class BookRow {
    Q_GADGET
    QML_VALUE_TYPE(bookRow)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int startDay MEMBER startDay CONSTANT)
    // "每月 " + start day + " 日起始"
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(bool current MEMBER current CONSTANT)

public:
    int id = 0;
    QString name;
    int startDay = 1;
    QString subtitle;
    bool current = false;

    friend bool operator==(const BookRow&, const BookRow&) = default;
};

struct BookRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::books::BookRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::books::BookRow)
};

class BooksNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::books::BookRow> rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY rowsChanged)
    Q_PROPERTY(int currentBookId READ currentBookId NOTIFY rowsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit BooksNotifier(QObject* parent = nullptr);
    ~BooksNotifier() override;

    // The books in the order shown (the optimistic order after a drop).
    QList<BookRow> rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    // The provider's latest current id (kept while it reloads), else 1.
    int currentBookId() const { return int(m_currentId); }
    bool busy() const { return m_action.busy(); }

    // Creates a book (payload ["add-book", name, startDay]); the service
    // trims and checks. Refusals come through message().
    Q_INVOKABLE void addBook(const QString& name, const QString& startDayText);
    // Renames the book and sets its start day (["update-book", id, name, day]).
    Q_INVOKABLE void editBook(qint64 bookId, const QString& name, const QString& startDayText);
    // Deletes the book (["delete-book", id]); says "账本“…”已删除" after it.
    Q_INVOKABLE void deleteBook(qint64 bookId);
    // Makes the book current (["set-current-book", id, n]); the current
    // book's row does nothing.
    Q_INVOKABLE void setCurrentBook(qint64 bookId);
    // A drop: the row at `from` lands at `to` (counted without it); every
    // book gets its new position as sort (["reorder-books", ids]).
    Q_INVOKABLE void moveBook(int from, int to);
    // "确定删除账本“…”吗？若该账本下已有账单，将无法删除。"
    Q_INVOKABLE QString deleteQuestion(qint64 bookId) const;
    // The error view's retry: opens the database again.
    Q_INVOKABLE void retry();

signals:
    void rowsChanged();
    void busyChanged();
    // A brief message at the bottom of the page (refusals and results).
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void rebuild();
    QList<qint64> providerIds() const;
    QString nameOf(qint64 bookId) const;
    // Runs `write` with the catalog service; a failure becomes message().
    void runWrite(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                  std::function<void()> done = {});
    QCoro::Task<> runWriteAsync(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                std::function<void()> done);
    QCoro::Task<> reorderAsync(QList<qint64> ids);

    std::vector<db::AccountBook> m_books;
    qint64 m_currentId = 1;
    QList<BookRow> m_rows;
    bool m_loading = true;
    QString m_error;
    fw::OptimisticOrder<qint64> m_order;
    qint64 m_switchCount = 0;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::books
