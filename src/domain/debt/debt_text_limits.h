// The limit of a loan's counterpart name, declared once: the debt service
// refuses past it and the loan editor's input filter uses it.
#pragma once

#include <QString>

namespace zm::debt {

// A loan's trimmed counterpart name holds 1 to this many UTF-16 units.
inline constexpr int kDebtNameLimit = 50;
inline const QString kDebtNameLengthMessage = QStringLiteral("借贷对象名称须为 1–50 字");

} // namespace zm::debt
