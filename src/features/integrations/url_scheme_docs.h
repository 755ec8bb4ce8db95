// The link tab of the integration hub: the documented link templates and
// parameters, the friendly name of a target route, and what the tester's
// result banner shows for a run. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/settings/capability.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::integrations {

struct UrlSchemeTemplate {
    QString title;
    QString description;
    QString link;
};
// The eleven ready-made links in the order shown.
const QList<UrlSchemeTemplate>& urlSchemeTemplates();

struct UrlSchemeParameterDoc {
    QString name;
    QString explanation;
};
// The seventeen documented parameters in the order shown.
const QList<UrlSchemeParameterDoc>& urlSchemeParameterDocs();

// The link the tester starts with (template 4).
QString defaultTestUri();

// The text above the tester: what the host answers about opening
// zorvelmoor:// links here (its capability and its message); before the
// answer the links' use alone.
QString urlSchemeSupportText(const std::optional<settings::Capability>& host);

// The page a target route opens, by its path (the whole text when it does
// not parse as a URI): "应用页面" for none or blank, "账单明细" for "/", …,
// "目标页面" for anything unknown.
QString friendlyTargetRouteLabel(const std::optional<QString>& route);
// Whether the route's path is one of the shell's top-level pages ("/",
// "/stats", "/assets", "/me"), which the router goes to instead of pushing.
bool isShellTopLevelRoute(const QString& route);

inline const QString kDraftsRoute = QStringLiteral("/automation/auto-bill?tab=drafts");

// The result banner of a successful run.
struct UrlRunBanner {
    QString headline;
    QString bookLine; // "所属账本：…", empty when the book is unknown
    bool showOpenButton = false;
    QString openLabel; // "查看待确认账单" / "前往目标页面"
    QString openRoute; // where the button goes
};
// The banner of a run that saved a record, queued a draft or answered a
// route; `bookName` is the name of the result's book when it is among the
// account books.
UrlRunBanner urlRunBannerOf(bool recordSaved, bool draftQueued, const std::optional<QString>& route,
                            const std::optional<QString>& bookName);

// The payload of a run's command id: ["url-test", n, trimmed link].
Json urlTestPayload(qint64 counter, const QString& trimmedLink);

} // namespace zm::integrations
