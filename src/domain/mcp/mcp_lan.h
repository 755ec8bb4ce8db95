// Which of the machine's IPv4 addresses the settings screen offers first for
// LAN access: physical LAN interfaces and private subnets before cellular,
// unknown and virtual or tunnel ones. Pure.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zm::mcp {

struct LanInterfaceAddress {
    QString interfaceName;
    QString ip;
};

// The class score of the interface and address (virtual or tunnel 30,
// cellular 20, physical LAN 0, else 10) plus the subnet rank (192.168. 0,
// 10. 1, 172.16-31. 2, else 3).
int lanCandidateScore(const LanInterfaceAddress& candidate);
// The usable addresses, one per text at its lowest score (the first seen on
// a tie), by score and then by text; loopback, link-local, unspecified and
// malformed addresses dropped.
QStringList rankAndSortLanInterfaces(const QList<LanInterfaceAddress>& candidates);

} // namespace zm::mcp
