/*
 * Keeps a requested tab, a tab count and a selected tab consistent; inputs are only stored until
 * start(), after which sync() refits the selection and emits the shared changed signal.
 */
#include "features/integrations/integration_hub_notifier.h"

#include "features/integrations/integration_hub_rules.h"

#include <QUrl>

namespace zm::integrations {

void IntegrationHubNotifier::setRequestedTab(int tab)
{
    // Repeating the same request does nothing, so it won't pull the user back from a tab chosen
    // since.
    if (tab == m_requested)
        return;
    m_requested = tab;
    if (m_started)
        sync(tab, m_count);
    else
        emit changed();
}

void IntegrationHubNotifier::setSupportsWidgets(bool value)
{
    if (value == m_supportsWidgets)
        return;
    m_supportsWidgets = value;
    const int count = integrationHubTabCount(value);
    if (m_started && count != m_count)
        sync(m_current, count);
    else
        emit changed();
}

bool IntegrationHubNotifier::showWidgetSync() const
{
    return m_count == 3 && m_current == int(IntegrationHubTab::widgets);
}

void IntegrationHubNotifier::selectTab(int tab)
{
    // Before start() the count is 0, so every choice is rejected here.
    if (tab < 0 || tab >= m_count || tab == m_current)
        return;
    m_current = tab;
    emit changed();
}

void IntegrationHubNotifier::start()
{
    if (m_started)
        return;
    m_started = true;
    // m_started is already set, so later input changes go through sync() themselves.
    sync(m_requested, integrationHubTabCount(m_supportsWidgets));
}

int IntegrationHubNotifier::requestedTabOf(const QString& location, const QString& tabArgument) const
{
    return requestedHubTab(QUrl(location).path(), tabArgument);
}

void IntegrationHubNotifier::sync(int index, int count)
{
    m_count = count;
    m_current = hubTabOf(index, count);
    emit changed();
}

} // namespace zm::integrations
