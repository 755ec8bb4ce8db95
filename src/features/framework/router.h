// The router: the route table as data, one stack of routes for the root
// navigator and one per shell branch, and the operations the screens use.
//
// Branch routes ("/", "/stats", "/assets", "/me", "/workspace") are reached by
// `go`, which switches the shell's branch; every other route lies on the root
// stack above the shell, so going back returns to the shell with each
// branch's stack intact. A location that matches no route (also a path
// parameter that must be an integer and does not parse) shows the not-found
// page.
//
// A screen opens another screen over itself as a dialog by its route
// (`openDialog`): the table gives the dialog's size and whether a click on
// the barrier closes it. The framework (and its tests) may also push any
// page that is not a route of the table (`pushPageForResult`): it lies on
// the root stack like a form route and leaves the location as it was. QML
// never names another page's file.
//
// Parsing: the path is split at "/" and each segment percent-decoded; the
// query is form-decoded ("+" is a space, the last duplicate wins). go() to a
// branch route clears the root stack and resets that branch; any removal
// completes a pushForResult with null when dismissed. dismissAll() closes
// every route above the shell topmost first; the exit runs it while the
// engine still answers the pages' callbacks.
#pragma once

#include "features/framework/route_location.h"
#include "features/framework/shell_branch.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace zm::fw {

// Answers the window questions that decide whether a route shows as a
// centred modal. Evaluated whenever the router refreshes its rows.
class ModalEnvironment {
public:
    virtual ~ModalEnvironment() = default;
    virtual bool useCenteredModalDialog() const = 0;
    virtual bool isExpandedDesktop() const = 0;
};

// The result of a pushed route; completes once, when the route is removed.
// C++ callers wait as coroutines (`waiters`), QML callers with a callback
// (`callbacks`, from RouteResult::then).
struct RouteResultSlot {
    bool done = false;
    QVariant value;
    std::vector<std::coroutine_handle<>> waiters;
    std::vector<QJSValue> callbacks;
};

class Router;

// What a push answers QML: `Router.push(location).then(result => ...)` calls
// the function with the route's result once the route is removed (null when
// it was dismissed), on the UI loop after the removal, and only while the
// QML engine that runs the screens lives: a callback still waiting when the
// engine goes is dropped, never called.
class RouteResult {
    Q_GADGET
    QML_VALUE_TYPE(routeResult)
    QML_UNCREATABLE("answered by the Router's pushes")

public:
    RouteResult() = default;
    RouteResult(Router* router, std::shared_ptr<RouteResultSlot> slot);

    // Adds `callback` (a function; anything else is ignored with a warning)
    // to the route's waiters; a route already removed calls it on the next
    // loop turn.
    Q_INVOKABLE void then(const QJSValue& callback) const;

private:
    QPointer<Router> m_router;
    std::shared_ptr<RouteResultSlot> m_slot;
};

struct RouteRow {
    int key = 0; // unique per push
    QString location;
    QString path;
    int routeIndex = -1;
    PageKind kind = PageKind::plain;
    QUrl page;
    QString title;
    QString screen;
    QVariantMap args;
    bool modal = false;
    QSize maxSize;
    std::shared_ptr<RouteResultSlot> result;
    bool fromRouter = true; // false: a page pushed outside the table
    bool openedAsDialog = false; // by openDialog or pushed outside the table: a dialog over another screen
    bool barrierDismissible = false; // a click on the barrier closes it while modal
};

// One navigator's stack of routes, bottom first.
class RouteStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the Router")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int topOpaqueRow READ topOpaqueRow NOTIFY topOpaqueRowChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LocationRole,
        PageRole,
        ArgsRole,
        ModalRole,
        MaxWidthRole,
        MaxHeightRole,
        TitleRole,
        ScreenRole,
        FromRouterRole,
        BarrierDismissibleRole,
        OpenedAsDialogRole,
    };

    explicit RouteStackModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<RouteRow>& rows() const { return m_rows; }
    // The highest row shown as a page (not as a modal); -1 when none.
    int topOpaqueRow() const;

    void append(RouteRow row);
    // Removes the rows from `first` to the end; answers them, top first.
    std::vector<RouteRow> takeFrom(int first);
    void setArgs(int row, const QVariantMap& args, const QString& location);
    void setModal(int row, bool modal);

signals:
    void countChanged();
    void topOpaqueRowChanged();

private:
    std::vector<RouteRow> m_rows;
    int m_lastTopOpaque = -1;
    void emitTopOpaque();
};

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zm::fw::shellcodes::ShellBranch currentBranch READ currentBranch NOTIFY currentBranchChanged)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(RouteStackModel* rootStack READ rootStack CONSTANT)

public:
    static constexpr int kBranchCount = 5;
    static constexpr int kMaxDanglingPops = 8;

    // `table` must hold the five branch routes (branch 0..4); `notFoundPage`
    // is shown for locations that match nothing.
    Router(QList<RouteDef> table, QUrl notFoundPage, QObject* parent = nullptr);
    // QML's instance: the router of the engine's application scope.
    static Router* create(QQmlEngine* engine, QJSEngine*);
    // Pending results complete with null: their C++ waiters run here, their
    // QML callbacks are dropped (the engine that would run them is gone or
    // going; `dismissAll` runs them while it still lives, as the
    // application does on its way out).
    ~Router() override;

    // Closes every route above the shell and above each branch's first
    // page, topmost first, as repeated backs would, and runs each closed
    // route's waiters (with a null result) before the next one closes. A
    // waiter that opens a route again is answered in the same way, up to
    // `kMaxDismissRounds` routes in all; returns false when routes remain
    // after that many.
    bool dismissAll();
    static constexpr int kMaxDismissRounds = 256;

    const QList<RouteDef>& table() const { return m_table; }
    RouteMatch match(const QString& location) const { return matchRoute(m_table, location); }

    void setModalEnvironment(const ModalEnvironment* environment);
    // Re-evaluates the modal form of every root row (after a window change).
    Q_INVOKABLE void refreshModal();

    ShellBranch currentBranch() const { return ShellBranch(m_currentBranch); }
    RouteStackModel* rootStack() { return &m_root; }
    Q_INVOKABLE zm::fw::RouteStackModel* branchStack(int index);

    // The location in front: the top root row that came from the table, else
    // the current branch's top (a pushed page changes no location).
    QString location() const;
    // Its path without the query.
    Q_INVOKABLE QString topPath() const;

    // Replaces the location. A branch route clears the root stack (pending
    // results complete with null), resets that branch to its root with the
    // new query and switches to it; any other route clears the root stack and
    // pushes the route above the shell.
    Q_INVOKABLE void go(const QString& location);
    // Pushes a route on the root stack; answers its result (null when it was
    // dismissed). A branch route is a `go`.
    QCoro::Task<QVariant> pushForResult(QString location);
    Q_INVOKABLE zm::fw::RouteResult push(const QString& location);
    // Pushes a route on the root stack shown as a centred dialog of at most
    // maxWidth x maxHeight where centred modals are used, else as a full page
    // (however its table entry shows it elsewhere); answers its result like
    // push. A branch route is a `go`; an unknown location shows not-found.
    // For C++ callers: pages open dialogs with openDialog, in their route's
    // size.
    Q_INVOKABLE zm::fw::RouteResult pushDesktopModal(const QString& location, int maxWidth, int maxHeight);
    // Pushes the route at `location` on the root stack as a dialog over the
    // screen below: centred, of at most the route's `maxSize` (560 x 700
    // where it has none) while centred modals are used, a full page
    // otherwise; a click on the barrier closes it when the route is
    // `barrierDismissible`. Its row is marked `openedAsDialog`. `args`
    // overlay the location's args with values a location cannot carry (a
    // list of record ids). Answers its result like push. A branch route is
    // a `go`; an unknown location shows not-found.
    Q_INVOKABLE zm::fw::RouteResult openDialog(const QString& location, const QVariantMap& args = {});
    // Pushes a route on the current branch's stack.
    Q_INVOKABLE zm::fw::RouteResult pushInBranch(const QString& location);
    // Pushes `page` (the URL of any QML page) on the root stack with `args`
    // as its route's args: a centred dialog of at most `maxSize` while
    // centred modals are used (Adaptive.useCenteredModalDialog, re-evaluated
    // on every window change), a full page otherwise; a click on the barrier
    // closes the dialog when `barrierDismissible`. A size that is not above 0
    // in a dimension takes 560 × 700 there. Answers the result it is popped
    // with, null when dismissed. An empty URL shows the not-found page.
    QCoro::Task<QVariant> pushPageForResult(QUrl page, QVariantMap args, QSize maxSize, bool barrierDismissible);
    // Removes the top route (root stack first, then the current branch above
    // its root) and completes its result; false when nothing can be popped.
    Q_INVOKABLE bool pop(const QVariant& result = QVariant());
    // Pops only when the route with `key` is the top one.
    Q_INVOKABLE bool popKey(int key, const QVariant& result = QVariant());
    // Pops the rows above the route with `key` that show as dialogs (opened
    // as dialogs or shown as centred modals), on the root stack and then, once
    // it is empty, on the current branch's, stopping at that route, at a page
    // row and at a branch's first row; their results complete with null.
    // Answers how many rows went.
    Q_INVOKABLE int popDialogsAbove(int key);
    Q_INVOKABLE bool canPop() const;
    // Switches branch; selecting the current branch resets it to its root.
    Q_INVOKABLE void goBranch(zm::fw::shellcodes::ShellBranch branch);
    // Whether a root row currently shows as a modal.
    bool hasModalOnTop() const;

    // Whether the page around `item` is shown as a centred modal now: inside
    // a route, its current form, but never for a route that cannot go back
    // (the first page of a branch); inside a popup (sheet or dialog), whether
    // centred modals are used; false for none or no item. One-shot: a
    // binding follows the route's `centeredModal` property instead.
    Q_INVOKABLE bool isCenteredModalPopupRoute(QQuickItem* item) const;
    // Whether `item` is inside a popup shown modally now: a route that can be
    // a dialog (a form route or a pushed page) while it is one, or any popup;
    // false for a full-page route, no route or no item.
    Q_INVOKABLE bool isActivePopupModalRoute(QQuickItem* item) const;

    // Where the route layer around `item` lies: its route's key, the branch
    // whose stack shows it (-1 for the root stack) and whether it is the top
    // row of that stack. None when no route layer encloses the item (also
    // inside a popup) or the layer's navigator shows none of the stacks.
    struct RoutePlace {
        int key = 0;
        int branch = -1;
        bool top = false;
    };
    std::optional<RoutePlace> placeOf(const QQuickItem* item) const;

signals:
    void currentBranchChanged();
    void locationChanged();

private:
    RouteRow makeRow(const QString& location) const;
    // The row of a page pushed outside the route table (no key or result yet).
    RouteRow pageRow(QUrl page, QVariantMap args, QSize maxSize, bool barrierDismissible) const;
    // The row of the route layer with `key` and whether it can go back; null
    // when no stack holds it.
    const RouteRow* rowOfKey(int key, bool* canGoBack) const;
    std::shared_ptr<RouteResultSlot> pushRow(RouteStackModel& stack, const QString& location);
    std::shared_ptr<RouteResultSlot> pushRow(RouteStackModel& stack, RouteRow row);
    void completeRows(std::vector<RouteRow> rows);
    void complete(const std::shared_ptr<RouteResultSlot>& slot, const QVariant& value);
    // Queues the waiters and callbacks of a completed slot.
    void schedule(RouteResultSlot& slot);
    // Queues one callback of a slot that completed before it was added.
    void scheduleCallback(const QJSValue& callback, const QVariant& value);
    void postFlush();
    // Resumes the queued C++ waiters and calls the queued QML callbacks
    // whose engine still lives, in the order they were queued.
    void flushResumes();
    // The row pushed at `row` placed on `stack`, as QML's answer.
    RouteResult pushForQml(RouteStackModel& stack, RouteRow row);
    bool evaluateModal(PageKind kind) const;
    void setCurrentBranch(int index);
    QCoro::Task<QVariant> awaitSlot(std::shared_ptr<RouteResultSlot> slot);

    QList<RouteDef> m_table;
    QUrl m_notFoundPage;
    RouteStackModel m_root;
    RouteStackModel m_branches[kBranchCount];
    int m_branchRoute[kBranchCount] = {-1, -1, -1, -1, -1};
    int m_currentBranch = 0;
    int m_nextKey = 1;
    const ModalEnvironment* m_environment = nullptr;
    // One queued answer: a C++ waiter, or a QML callback with its value.
    struct Scheduled {
        std::coroutine_handle<> waiter;
        QJSValue callback;
        QVariant value;
    };
    std::vector<Scheduled> m_scheduled;
    bool m_flushPosted = false;
    friend class RouteResult;
    QString m_lastLocation;
};

} // namespace zm::fw
