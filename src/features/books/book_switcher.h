// The book switcher's state (QML `BookSwitcherModel`, used by the
// `BookSwitcher` item): reads the books and the current book once when the
// switcher is asked for, stores the chosen book as the current one and
// returns the home and budget periods to their current period. The list is
// shown by the QML side; this object is its caller's child, so a caller
// that went away before the choice was stored resets nothing.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::books {

class BookSwitcherModel : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit BookSwitcherModel(QObject* parent = nullptr);
    ~BookSwitcherModel() override;

    // Whether a switch is under way (from load() until the list closed and
    // the choice, if any, is stored).
    bool busy() const { return m_busy; }

    // Reads the books (by sort, then id) and the current book id, then emits
    // loaded(); does nothing while busy. A failing read emits failed().
    Q_INVOKABLE void load();
    // Stores `bookId` as the current book ("current_book_id"), then resets the
    // home period offset and the budget offset to 0; emits switched() or, when
    // the write fails, failed(): a book deleted since the list was read fails
    // with "账本不存在" and nothing is stored or reset. The current book
    // chosen again is written again.
    Q_INVOKABLE void choose(qint64 bookId);
    // The list closed without a choice (or it was not shown): nothing changes.
    Q_INVOKABLE void dismissed();

signals:
    void busyChanged();
    // Per book {value (id), label (name), tileKey "book-option-<id>"}.
    void loaded(const QVariantList& books, qint64 currentId);
    void switched(qint64 bookId);
    void failed(const QString& message);

private:
    QCoro::Task<> loadAsync();
    QCoro::Task<> chooseAsync(qint64 bookId);
    void setBusy(bool busy);

    bool m_busy = false;
    fw::AsyncAction m_action;
};

} // namespace zm::books
