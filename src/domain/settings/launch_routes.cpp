/*
 * Lets an outside route through only if it matches a closed list. sanitizeExternalLaunchRoute
 * trims the text, applies the length, prefix and character limits, then tries the fixed routes,
 * the four id patterns, the capture pattern and the record pattern in that order. The first match
 * returns the trimmed route unchanged, and a route that matches none gives no value.
 */
#include "domain/settings/launch_routes.h"

namespace zm::settings {

// An id is one digit from 1 to 9 and up to 17 more, so at most 18 digits, which fits a signed
// 64-bit integer.
ZM_ECMA_REGEX(reminderAssetRoutePattern, uR"(^/assets/([1-9]\d{0,17})$)")
ZM_ECMA_REGEX(reminderDebtRoutePattern, uR"(^/debts/([1-9]\d{0,17})$)")
ZM_ECMA_REGEX(reminderDepositRoutePattern, uR"(^/deposits\?assetId=([1-9]\d{0,17})$)")
ZM_ECMA_REGEX(externalAutoBillDraftRoutePattern, uR"(^/automation/auto-bill\?draftId=([1-9]\d{0,17})$)")
ZM_ECMA_REGEX(externalAutoBillCaptureRoutePattern, uR"(^/automation/auto-bill\?captureId=([A-Za-z0-9._:%-]{1,128})$)")
ZM_ECMA_REGEX(externalRecordRoutePattern, uR"(^/record/([A-Za-z0-9_-]{1,128})(/edit)?$)")

namespace {

bool plainText(const QString& text)
{
    for (const QChar c : text) {
        // Codes from 128 up pass this test; the fixed texts and patterns decide about them.
        if (c.unicode() < 33 || c.unicode() == 127)
            return false;
    }
    return true;
}

// True when `pattern` matches the whole route with a captured id above 0
// (the pattern admits no leading zero, so any match is positive).
bool matchesPositiveId(const EcmaRegex& pattern, const QString& route)
{
    const QRegularExpressionMatch m = pattern.match(route);
    return m.hasMatch() && m.captured(1).toULongLong() > 0;
}

} // namespace

std::optional<QString> sanitizeExternalLaunchRoute(const std::optional<QString>& route)
{
    if (!route)
        return std::nullopt;
    const QString r = route->trimmed();
    if (r.isEmpty() || r.size() > 256 || !r.startsWith(u'/') || r.startsWith(QLatin1String("//")) || !plainText(r))
        return std::nullopt;

    static const QString fixed[] = {
        QStringLiteral("/"),
        QStringLiteral("/calendar"),
        QStringLiteral("/record/new"),
        QStringLiteral("/reminders"),
        QStringLiteral("/periodic"),
        QStringLiteral("/automation/auto-bill"),
        QStringLiteral("/automation/auto-bill?tab=drafts"),
        QStringLiteral("/automation/smart-bill"),
        QStringLiteral("/automation/ocr"),
    };
    for (const QString& f : fixed) {
        if (r == f)
            return r;
    }

    for (const EcmaRegex* p : {&reminderAssetRoutePattern(), &reminderDebtRoutePattern(),
                               &reminderDepositRoutePattern(), &externalAutoBillDraftRoutePattern()}) {
        if (matchesPositiveId(*p, r))
            return r;
    }
    if (externalAutoBillCaptureRoutePattern().matchesIn(r))
        return r;
    const QRegularExpressionMatch m = externalRecordRoutePattern().match(r);
    // "/record/new" has already returned from the fixed list, so this refuses "/record/new/edit",
    // where the captured id is "new".
    if (m.hasMatch() && m.captured(1) != QLatin1String("new"))
        return r;
    return std::nullopt;
}

} // namespace zm::settings
