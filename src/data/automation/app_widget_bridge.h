// The desktop-widget host. Desktops have no system widgets: the bridge made
// here keeps what it is handed in memory, for the live previews of the
// desktop-widget settings page, and answers an unsupported capability.
#pragma once

#include "domain/automation/widget_snapshot.h"
#include "domain/settings/capability.h"

#include <memory>
#include <vector>

namespace zm::automation {

class AppWidgetBridge {
public:
    virtual ~AppWidgetBridge() = default;
    virtual settings::Capability capability() const = 0;
    // Hands the payload to the host; returns how many widgets of each kind
    // are placed.
    virtual WidgetCounts updateSnapshot(const WidgetSnapshotPayload& payload) = 0;
    virtual WidgetCounts getActiveWidgetCounts() const = 0;
    // Asks the host to place a widget; returns whether it accepted.
    virtual bool requestPinWidget(DesktopWidgetKind kind) = 0;
};

class InMemoryAppWidgetBridge : public AppWidgetBridge {
public:
    explicit InMemoryAppWidgetBridge(
        settings::Capability capability = settings::Capability::available(QStringLiteral("内存桌面组件桥接器")));

    settings::Capability capability() const override { return m_capability; }
    // Keeps the payload; returns the counts (all four kinds at 0).
    WidgetCounts updateSnapshot(const WidgetSnapshotPayload& payload) override;
    WidgetCounts getActiveWidgetCounts() const override { return m_counts; }
    // Keeps the kind; never accepted.
    bool requestPinWidget(DesktopWidgetKind kind) override;

    const std::vector<WidgetSnapshotPayload>& pushedPayloads() const { return m_payloads; }

private:
    settings::Capability m_capability;
    WidgetCounts m_counts;
    std::vector<WidgetSnapshotPayload> m_payloads;
    std::vector<DesktopWidgetKind> m_pins;
};

inline const QString kDesktopWidgetsUnsupportedMessage =
    QStringLiteral("桌面小组件仅在 Android 系统桌面与 HarmonyOS 服务卡片生效，当前平台仅提供实时预览");

// This platform's bridge: in memory, capability unsupported.
std::shared_ptr<AppWidgetBridge> createAppWidgetBridge();

} // namespace zm::automation
