// Counting what a list view has made: the items under a window's content
// whose object name passes a test, shown or not (delegates kept in a list's
// cache count too).
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>

namespace zm::screens {

// The items below `window`'s content item whose object name `counts`.
inline int madeItems(QQuickWindow* window, const std::function<bool(const QString&)>& counts)
{
    int n = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (counts(child->objectName()))
                ++n;
            walk(child);
        }
    };
    walk(window->contentItem());
    return n;
}

} // namespace zm::screens
