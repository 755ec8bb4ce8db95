/*
 * Records payloads and pin requests in memory in place of a real widget host, and answers with
 * counts that stay at the 0 given them on construction.
 */
#include "data/automation/app_widget_bridge.h"

namespace zm::automation {

InMemoryAppWidgetBridge::InMemoryAppWidgetBridge(settings::Capability capability) : m_capability(std::move(capability))
{
    // Enters each kind explicitly, so the returned counts name kinds without widgets too.
    for (DesktopWidgetKind kind : kDesktopWidgetKinds)
        m_counts[kind] = 0;
}

WidgetCounts InMemoryAppWidgetBridge::updateSnapshot(const WidgetSnapshotPayload& payload)
{
    m_payloads.push_back(payload);
    return m_counts;
}

bool InMemoryAppWidgetBridge::requestPinWidget(DesktopWidgetKind kind)
{
    m_pins.push_back(kind);
    return false;
}

std::shared_ptr<AppWidgetBridge> createAppWidgetBridge()
{
    return std::make_shared<InMemoryAppWidgetBridge>(
        settings::Capability::unsupported(kDesktopWidgetsUnsupportedMessage));
}

} // namespace zm::automation
