// IntegrationHubNotifier: the tab state of the integration hub page (QML
// `IntegrationHubNotifier`). The page hands it the tab its route asks for
// (`requestedTab`) and whether the platform has home-screen widgets; it
// keeps the selected tab: the first count selects the requested tab (fitted
// by hubTabOf), a new request selects it anew, a change of the tab count
// keeps the selected tab while it still exists (else the first), and the
// user's choice is recorded by `selectTab`. `showWidgetSync` holds while the
// widget tab exists and is selected.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::integrations {

class IntegrationHubNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int requestedTab READ requestedTab WRITE setRequestedTab NOTIFY changed)
    Q_PROPERTY(bool supportsWidgets READ supportsWidgets WRITE setSupportsWidgets NOTIFY changed)
    Q_PROPERTY(int tabCount READ tabCount NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(bool showWidgetSync READ showWidgetSync NOTIFY changed)

public:
    explicit IntegrationHubNotifier(QObject* parent = nullptr) : QObject(parent) {}

    int requestedTab() const { return m_requested; }
    void setRequestedTab(int tab);
    bool supportsWidgets() const { return m_supportsWidgets; }
    void setSupportsWidgets(bool value);
    int tabCount() const { return m_count; }
    int currentTab() const { return m_current; }
    bool showWidgetSync() const;

    // The user chose tab `tab`; ignored outside 0..tabCount - 1.
    Q_INVOKABLE void selectTab(int tab);
    // Starts following: the first count selects the requested tab. Called
    // once the page has set both inputs.
    Q_INVOKABLE void start();
    // The tab a route location and its `tab` argument ask for
    // (requestedHubTab over the location's path).
    Q_INVOKABLE int requestedTabOf(const QString& location, const QString& tabArgument) const;

signals:
    void changed();

private:
    void sync(int index, int count);

    int m_requested = 0;
    bool m_supportsWidgets = false;
    bool m_started = false;
    int m_count = 0;
    int m_current = 0;
};

} // namespace zm::integrations
