// The limits of the texts a ledger record stores, declared once: the record
// door refuses past them and every editor's input filter uses them.
#pragma once

#include <QString>

namespace zm::ledger {

// A record's remark holds at most this many UTF-16 units of whole characters.
inline constexpr int kRecordRemarkLimit = 2000;
inline const QString kRemarkTooLongMessage = QStringLiteral("备注过长");
inline const QString kRemarkInvalidCharactersMessage = QStringLiteral("备注包含无效字符");

} // namespace zm::ledger
