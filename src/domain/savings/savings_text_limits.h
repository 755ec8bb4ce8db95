// The limit of a savings plan's name, declared once: the savings service
// refuses past it and the plan editor's input filter uses it.
#pragma once

#include <QString>

namespace zm::savings {

// A plan's trimmed name holds 1 to this many UTF-16 units.
inline constexpr int kSavingsNameLimit = 50;
inline const QString kSavingsNameLengthMessage = QStringLiteral("计划名称须为 1–50 字");

} // namespace zm::savings
