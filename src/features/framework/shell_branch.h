// The shell's five branches, in the order the navigation shows them; a
// branch route's index in the route table and the router's current branch.
// QML compares against the `ShellBranches` singleton
// (`Router.currentBranch === ShellBranches.stats`).
#pragma once

#include "ui/kit/qml_codes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {

namespace shellcodes {
Q_NAMESPACE
QML_NAMED_ELEMENT(ShellBranchCodes)
enum class ShellBranch : int { home = 0, stats = 1, assets = 2, more = 3, workspace = 4 };
Q_ENUM_NS(ShellBranch)
} // namespace shellcodes
using shellcodes::ShellBranch;

class ShellBranches : public QObject {
    Q_OBJECT
    ZM_QML_CODES(ShellBranches)
    ZM_QML_CODE(home, ShellBranch::home)
    ZM_QML_CODE(stats, ShellBranch::stats)
    ZM_QML_CODE(assets, ShellBranch::assets)
    ZM_QML_CODE(more, ShellBranch::more)
    ZM_QML_CODE(workspace, ShellBranch::workspace)
};

} // namespace zm::fw
