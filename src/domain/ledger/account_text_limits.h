// The limit of an account's name, declared once: the account commands refuse
// past it and the account editor's input filter uses it.
#pragma once

#include <QString>

namespace zm::ledger {

// An account's trimmed name holds 1 to this many UTF-16 units.
inline constexpr int kAccountNameLimit = 50;
inline const QString kAccountNameLengthMessage = QStringLiteral("账户名称须为 1–50 字");

} // namespace zm::ledger
