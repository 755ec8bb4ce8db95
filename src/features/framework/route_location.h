// Route locations: a path with an optional query, as the screens, the
// sidebar, shortcuts and outside launch routes write them.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zm::fw {

// A parsed location. `segments` are the non-empty path parts, each
// percent-decoded after splitting at "/"; `query` is form-decoded ("+" is a
// space, the last duplicate key wins). A fragment is dropped.
struct RouteLocation {
    QString text; // the location as given (trimmed)
    QString path; // "/" + segments joined, still encoded as given
    QStringList segments;
    QVariantMap query; // key -> QString

    // Never fails: anything that is not a path becomes the path "/" + text.
    static RouteLocation parse(const QString& location);
};

// A decimal integer with an optional sign, surrounding white space ignored;
// none for anything else (also outside the 64-bit range).
std::optional<qint64> parseRouteInteger(const QString& text);

// "/workspace?target=" + the route encoded as a URI component.
QString encodeQueryValue(const QString& value);

// How a route is presented.
enum class PageKind {
    branch, // one of the five shell branches
    plain, // full page
    form, // centred modal where centred modals are used, else page
    wideModal, // the same, 860 x 740
    recordDetail, // modal only on expanded windows, else page
    recordEditor, // the record dialog where centred modals are used, else page
    notFound,
};

// When a route shows as a centred modal.
enum class ModalRule { never, centeredModal, expandedDesktop };

// One entry of the route table.
struct RouteDef {
    QString pattern; // "/assets/:id/edit"; ":" starts a parameter
    PageKind kind = PageKind::plain;
    QString page; // QML page URL
    QString title; // the screen's Chinese name
    QString screen; // the screen's type name
    QStringList intParams; // path parameters that must be integers
    int branch = -1; // shell branch index for branch routes
    QSize maxSize; // modal frame bound; also the dialog's when opened by Router::openDialog
    bool barrierDismissible = false; // opened as a dialog, a click on the barrier closes it

    ModalRule modalRule() const;
};

// The outcome of matching a location against the table.
struct RouteMatch {
    int index = -1; // into the table; -1 = not found
    QVariantMap params; // path parameters (integers as qint64, else text)
    QVariantMap args; // params overlaid by the query
    RouteLocation location;
    bool found() const { return index >= 0; }
};

// Matches `location` against `table` in order; the first pattern that fits
// the whole path and whose integer parameters parse wins. No fit: index -1.
RouteMatch matchRoute(const QList<RouteDef>& table, const QString& location);

} // namespace zm::fw
