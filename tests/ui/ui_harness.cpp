/*
 * Wraps a QML snippet in a window, then lets a test look up objects in it, send it input and run
 * JavaScript against it. load() must succeed before the input, eval() and resize() calls, since
 * they use the window without checking it. Lookups walk the live object tree on each call, so they
 * see items created since the last one. Input and script calls end in settle(), which runs the
 * event loop so the next lookup sees their effects.
 */
#include "ui_harness.h"

#include "ui/kit/ui_module.h"
#include "support/steady_click.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

namespace zm::test {
namespace {

// Follows both visual children and QObject children, because an item's visual parent and its owner
// can differ. The same node can be reached by both routes; seen keeps it from being listed twice.
void collect(QObject* node, const QString& name, std::vector<QQuickItem*>& out, QSet<QObject*>& seen)
{
    if (!node || seen.contains(node))
        return;
    seen.insert(node);
    if (auto* item = qobject_cast<QQuickItem*>(node)) {
        if (item->objectName() == name)
            out.push_back(item);
        for (QQuickItem* child : item->childItems())
            collect(child, name, out, seen);
    }
    for (QObject* child : node->children())
        collect(child, name, out, seen);
}

// Unlike collect(), this also matches non-items and stops at the first match, with no regard to
// visibility.
void collectObjects(QObject* node, const QString& name, QObject*& found, QSet<QObject*>& seen)
{
    if (!node || found || seen.contains(node))
        return;
    seen.insert(node);
    if (node->objectName() == name) {
        found = node;
        return;
    }
    if (auto* item = qobject_cast<QQuickItem*>(node)) {
        for (QQuickItem* child : item->childItems())
            collectObjects(child, name, found, seen);
    }
    for (QObject* child : node->children())
        collectObjects(child, name, found, seen);
}

} // namespace

bool isShown(const QQuickItem* item)
{
    // Opacity is checked at each level: an item at 1.0 inside a parent at 0.0 is not shown. A null
    // item skips the loop and yields false.
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (!p->isVisible() || p->opacity() <= 0.0)
            return false;
    }
    return item != nullptr;
}

UiHarness::UiHarness() : m_scope(std::make_unique<ui::UiScope>()), m_engine(std::make_unique<QQmlEngine>())
{
    ui::useUiModule(*m_engine);
    ui::UiScope::install(m_engine.get(), m_scope.get());
}

UiHarness::~UiHarness()
{
    // The QPointer does not own the window, so it is deleted here, while the engine its QML
    // objects depend on still exists. The scope goes last because it was installed into the
    // engine.
    delete m_window.data();
    m_engine.reset();
    m_scope.reset();
}

bool UiHarness::load(const QString& body, int width, int height)
{
    // The two Bindings feed the window size to Adaptive, which resize() relies on. The body is
    // substituted last, so a "%1" inside it stays as written.
    const QString source =
        QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Zorvelmoor.Ui\n"
                       "ApplicationWindow {\n"
                       "    id: window\n"
                       "    width: %1; height: %2\n"
                       "    visible: true\n"
                       "    font: Theme.font\n"
                       "    color: Theme.surface\n"
                       "    Binding { target: Adaptive; property: \"windowWidth\"; value: window.width }\n"
                       "    Binding { target: Adaptive; property: \"windowHeight\"; value: window.height }\n"
                       "%3\n"
                       "}\n")
            .arg(width)
            .arg(height)
            .arg(body);
    QQmlComponent component(m_engine.get());
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/ui-test/Screen.qml")));
    QObject* root = component.create();
    if (!root) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    m_window = qobject_cast<QQuickWindow*>(root);
    if (!m_window) {
        delete root;
        return false;
    }
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    settle();
    return true;
}

std::vector<QQuickItem*> UiHarness::findAll(const QString& objectName) const
{
    std::vector<QQuickItem*> out;
    if (!m_window)
        return out;
    QSet<QObject*> seen;
    // Both walks share seen, so the second adds only what the first did not reach.
    collect(m_window->contentItem()->parentItem() ? m_window->contentItem()->parentItem() : m_window->contentItem(),
            objectName, out, seen);
    collect(m_window, objectName, out, seen);
    return out;
}

QQuickItem* UiHarness::find(const QString& objectName) const
{
    // With a hidden match followed by a shown one, the second is returned; if both are hidden, the
    // first is.
    const auto all = findAll(objectName);
    for (QQuickItem* item : all) {
        if (isShown(item))
            return item;
    }
    return all.empty() ? nullptr : all.front();
}

QObject* UiHarness::object(const QString& objectName) const
{
    QObject* found = nullptr;
    QSet<QObject*> seen;
    collectObjects(m_window, objectName, found, seen);
    return found;
}

bool UiHarness::click(QQuickItem* item)
{
    // find() may fall back to a hidden item, so visibility is checked again here.
    if (!item || !isShown(item))
        return false;
    clickWhenSteady(m_window, item);
    settle();
    return true;
}

void UiHarness::key(int key)
{
    QTest::keyClick(m_window, Qt::Key(key));
    settle();
}

void UiHarness::type(const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(ch), {});
    settle();
}

QVariant UiHarness::call(QObject* target, const char* method, const QVariantList& args)
{
    QVariant ret;
    QGenericArgument a[4];
    // At most four arguments are passed on; unused slots stay empty, which invokeMethod takes as
    // absent.
    for (int i = 0; i < args.size() && i < 4; ++i)
        a[i] = Q_ARG(QVariant, args[i]);
    QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, ret), a[0], a[1], a[2], a[3]);
    settle();
    return ret;
}

QVariant UiHarness::eval(const QString& expression)
{
    QQmlExpression expr(m_engine->contextForObject(m_window), m_window, expression);
    const QVariant v = expr.evaluate();
    if (expr.hasError())
        qWarning().noquote() << expr.error().toString();
    settle();
    return v;
}

void UiHarness::resize(int width, int height)
{
    m_window->resize(width, height);
    // On timeout QTRY_COMPARE records a test failure and returns from this function only, so the
    // caller carries on.
    QTRY_COMPARE(m_window->contentItem()->width(), qreal(width));
    QTRY_COMPARE(adaptive().windowWidth(), double(width));
    settle(60);
}

void UiHarness::settle(int ms) { QTest::qWait(ms); }

} // namespace zm::test
