// The limit of an instalment plan's name, declared once: the instalment rules
// and service refuse past it and the plan editor's input filter uses it.
#pragma once

#include <QString>

namespace zm::installment {

// A plan's trimmed name holds 1 to this many UTF-16 units.
inline constexpr int kInstallmentNameLimit = 50;
inline const QString kInstallmentNameLengthMessage = QStringLiteral("分期名称须为 1–50 字");

} // namespace zm::installment
