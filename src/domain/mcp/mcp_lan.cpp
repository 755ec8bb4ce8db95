/*
 * Scores usable interface addresses by the kind of interface and the private subnet, and lists
 * them with the lowest score first. rankAndSortLanInterfaces passes trimmed addresses through
 * isUsable, asks lanCandidateScore for a number and keeps one entry per address text. The name
 * tests compare against lower-case fragments, so they rely on lanCandidateScore lowering the name
 * first.
 */
#include "domain/mcp/mcp_lan.h"

#include "domain/mcp/mcp_request_checks.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace zm::mcp {

namespace {

bool isLikelyVirtualInterfaceName(const QString& name)
{
    static const char* const fragments[] = {
        "vbox",      "virtualbox", "vmware",       "vmnet",   "vethernet", "wsl",      "hyper-v",
        "docker",    "br-",        "veth",         "virbr",   "utun",      "tun",      "tap",
        "tailscale", "zerotier",   "wireguard",    "wg",      "clash",     "mihomo",   "sing-box",
        "surge",     "loon",       "shadowrocket", "hamachi", "radmin",    "loopback", "npcap",
    };
    if (name.isEmpty())
        return false;
    for (const char* fragment : fragments)
        if (name.contains(QLatin1String(fragment)))
            return true;
    // The two prefixes count only with a digit right after them: "zt0" and "ts1" match, a longer
    // word that merely begins with these letters does not.
    static const QRegularExpression zeroTierOrTailscale(QStringLiteral("^(?:zt|ts)\\d"));
    return zeroTierOrTailscale.match(name).hasMatch();
}

bool isVirtualOrTunnelIpv4(const QString& ip)
{
    if (ip.startsWith(QLatin1String("198.18.")) || ip.startsWith(QLatin1String("198.19."))
        || ip.startsWith(QLatin1String("192.168.56.")))
        return true;
    const QStringList parts = ip.split(u'.');
    if (parts.size() != 4 || parts[0] != QLatin1String("100"))
        return false;
    bool ok = false;
    const int second = parts[1].toInt(&ok);
    return ok && second >= 64 && second <= 127;
}

bool isLikelyCellularInterfaceName(const QString& name)
{
    return name.startsWith(QLatin1String("pdp_ip")) || name.startsWith(QLatin1String("rmnet"))
        || name.startsWith(QLatin1String("ccmni")) || name.startsWith(QLatin1String("wwan"));
}

bool isLikelyPhysicalLanInterfaceName(const QString& name)
{
    return name.startsWith(QLatin1String("wlan")) || name.startsWith(QLatin1String("wl"))
        || name.startsWith(QLatin1String("en")) || name.startsWith(QLatin1String("eth"))
        || name.contains(QLatin1String("wi-fi")) || name.contains(QLatin1String("wifi"))
        || name.contains(QLatin1String("ethernet"));
}

int ipv4SubnetRank(const QString& ip)
{
    if (ip.startsWith(QLatin1String("192.168.")))
        return 0;
    if (ip.startsWith(QLatin1String("10.")))
        return 1;
    const QStringList parts = ip.split(u'.');
    if (parts.size() >= 2 && parts[0] == QLatin1String("172")) {
        bool ok = false;
        const int second = parts[1].toInt(&ok);
        if (ok && second >= 16 && second <= 31)
            return 2;
    }
    return 3;
}

bool isUsable(const QString& ip)
{
    return !ip.isEmpty() && ip != QLatin1String("0.0.0.0") && !ip.startsWith(QLatin1String("127."))
        && !ip.startsWith(QLatin1String("169.254.")) && isValidIpv4Literal(ip);
}

} // namespace

int lanCandidateScore(const LanInterfaceAddress& candidate)
{
    const QString name = candidate.interfaceName.trimmed().toLower();
    const QString ip = candidate.ip.trimmed();
    int classScore = 10;
    // The virtual test has to come first: "vethernet" contains "ethernet" and would otherwise land
    // in class 0. Either the name or the address is enough to decide it.
    if (isLikelyVirtualInterfaceName(name) || isVirtualOrTunnelIpv4(ip))
        classScore = 30;
    else if (isLikelyCellularInterfaceName(name))
        classScore = 20;
    else if (isLikelyPhysicalLanInterfaceName(name))
        classScore = 0;
    return classScore + ipv4SubnetRank(ip);
}

QStringList rankAndSortLanInterfaces(const QList<LanInterfaceAddress>& candidates)
{
    struct Ranked {
        QString ip;
        int score;
    };
    QList<Ranked> ranked;
    // Position of an address in ranked. Positions stay valid because the list only grows until the
    // sort, and the map is not read after it.
    QHash<QString, qsizetype> indexOfIp;
    for (const LanInterfaceAddress& candidate : candidates) {
        const QString ip = candidate.ip.trimmed();
        if (!isUsable(ip))
            continue;
        const int score = lanCandidateScore(candidate);
        const auto it = indexOfIp.constFind(ip);
        if (it == indexOfIp.constEnd()) {
            indexOfIp.insert(ip, ranked.size());
            ranked.append({ip, score});
        } else if (score < ranked[*it].score) {
            ranked[*it].score = score;
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.score != b.score ? a.score < b.score : a.ip < b.ip;
    });
    QStringList out;
    for (const Ranked& r : ranked)
        out.append(r.ip);
    return out;
}

} // namespace zm::mcp
