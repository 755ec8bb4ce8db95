// The integration hub ("外部联动与组件", "/automation/url-scheme",
// "/automation/mcp", "/automation/widgets") and its desktop-widget tab: which
// tab a request opens, and the texts of the widget previews and of the
// widget tab's sync and pin outcomes. Pure.
#pragma once

#include "domain/automation/widget_snapshot.h"

#include <QString>

#include <optional>

namespace zm::integrations {

using automation::DesktopWidgetKind;
using automation::kHiddenWidgetAmount;
using automation::WidgetSnapshotPayload;

// The hub's tabs in their order; the widget tab exists only where the
// platform has home-screen widgets.
enum class IntegrationHubTab : int { urlScheme = 0, mcp = 1, widgets = 2 };

// 3 with home-screen widgets, else 2.
int integrationHubTabCount(bool supportsMobileHomeWidgets);
// The tab a requested index selects: `requested` when it is 0..count - 1,
// else 0.
int hubTabOf(int requested, int count);
// The tab index a route asks for: 1 for "/automation/mcp", 2 for
// "/automation/widgets", else the `tab` argument read as a decimal integer
// (0 when it is missing or no integer). Not yet fitted to the tab count.
int requestedHubTab(const QString& path, const QString& tabArgument);

// What the widget tab shows of one widget kind.
struct DesktopWidgetKindInfo {
    QString id; // "quick_add", …: the suffix of its control keys
    QString title; // "快捷记账", …
    QString sizeLabel; // "1×1", …
    QString description;
};
DesktopWidgetKindInfo desktopWidgetKindInfo(DesktopWidgetKind kind);

// A snapshot amount as the previews show it: "****" stays, a text starting
// with "-" becomes "-¥" and the rest, anything else gets "¥" in front.
QString formatWidgetMoney(const QString& amountText);
// The tail of the month summary's last line: "预算剩余 " and the remaining
// budget when the snapshot has one, else "结余 " and the balance.
QString monthSummaryTail(const WidgetSnapshotPayload& snapshot);
// "无待确认" below 1, else "待确认 " and the count.
QString smartQuickPendingText(qint64 pendingDraftCount);
// Whether the month bar lays its three metrics in one row (at least 360
// wide; a negative width stands for unbounded).
bool monthBarUsesOneRow(double width);

// A platform of service cards: the system is HarmonyOS, or the bridge's
// message names it.
bool isServiceCardPlatform(bool isOhos, const QString& capabilityMessage);
// The notice after a sync.
QString widgetSyncNotice(bool available, bool serviceCardPlatform);
// The notice after a pin request of the widget titled `title`.
QString widgetPinNotice(bool accepted, bool serviceCardPlatform, const QString& title);

} // namespace zm::integrations
