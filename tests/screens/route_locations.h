// The locations a walk over the route table opens.
#pragma once

#include "features/framework/route_location.h"

#include <QString>
#include <QStringList>

namespace zm::screens {

// A location of `route` with valid parameters: `recordId` for a record, 0 for
// an index, 1 for any other parameter (the ledger's first book, account,
// plan or rule).
inline QString walkLocation(const fw::RouteDef& route, const QString& recordId)
{
    QStringList parts = route.pattern.split(QLatin1Char('/'));
    for (QString& part : parts) {
        if (!part.startsWith(QLatin1Char(':')))
            continue;
        if (route.pattern.startsWith(QStringLiteral("/record/")))
            part = recordId;
        else if (part == QStringLiteral(":index"))
            part = QStringLiteral("0");
        else
            part = QStringLiteral("1");
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace zm::screens
