// Screen-test harness for the UI kit: a fresh UiScope and QML engine per
// test function, a 1280 × 800 ApplicationWindow holding the QML under test,
// lookup by objectName across items, popups and repeaters, and input helpers.
#pragma once

#include "ui/kit/ui_scope.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace zm::test {

class UiHarness {
public:
    UiHarness();
    ~UiHarness();

    // Loads `body` (QML object declarations) inside the test window; false
    // with a logged error when it does not compile.
    bool load(const QString& body, int width = 1280, int height = 800);

    ui::UiScope& scope() { return *m_scope; }
    ui::Adaptive& adaptive() { return *m_scope->adaptive(); }
    QQuickWindow* window() const { return m_window; }
    QQmlEngine& engine() { return *m_engine; }

    // The first item with this objectName, preferring visible ones; null
    // when none exists.
    QQuickItem* find(const QString& objectName) const;
    // Every item with this objectName.
    std::vector<QQuickItem*> findAll(const QString& objectName) const;
    // A QML object by id-like objectName among all QObjects (non-items too).
    QObject* object(const QString& objectName) const;

    // Clicks the centre of the item; false when it is missing or not visible.
    bool click(QQuickItem* item);
    bool click(const QString& objectName) { return click(find(objectName)); }
    void key(int key);
    void type(const QString& text);
    // Calls a JavaScript function of a QML object.
    QVariant call(QObject* target, const char* method, const QVariantList& args = {});
    // Evaluates a JavaScript expression in the context of the window root.
    QVariant eval(const QString& expression);
    // Resizes the window and waits until the scene and Adaptive follow.
    void resize(int width, int height);
    // Lets pending animations, polish and bindings settle.
    void settle(int ms = 30);

private:
    std::unique_ptr<ui::UiScope> m_scope;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

// True when the item and all its ancestors are visible and its opacity is
// above zero.
bool isShown(const QQuickItem* item);

} // namespace zm::test
