// The limits of the texts a ledger record stores, declared once: the record
// door refuses past them and every editor's input filter uses them, and the
// characters a remark may hold, which the door and every writer that keeps a
// remark for later records check alike.
#pragma once

#include "core/failure.h"
#include "core/text_limit.h"

#include <QString>

#include <optional>

namespace zm::ledger {

// A record's remark holds at most this many UTF-16 units of whole characters.
inline constexpr int kRecordRemarkLimit = 2000;
inline const QString kRemarkTooLongMessage = QStringLiteral("备注过长");
inline const QString kRemarkInvalidCharactersMessage = QStringLiteral("备注包含无效字符");
inline const QString kRemarkControlCharactersMessage = QStringLiteral("备注包含不允许的控制字符或双向排版字符");

// The characters of a remark the ledger stores: half of a surrogate pair
// fails with "备注包含无效字符"; a control or bidirectional-formatting
// character (isRefusedTextCodePoint; the tab and the line feed pass) with
// "备注包含不允许的控制字符或双向排版字符". requireStorableRemark throws it;
// remarkCharactersRefusal gives the message, none for a remark that passes.
inline std::optional<QString> remarkCharactersRefusal(const QString& remark)
{
    if (hasLoneSurrogate(remark))
        return kRemarkInvalidCharactersMessage;
    if (holdsRefusedTextCharacter(remark, LineBreaks::lineFeed))
        return kRemarkControlCharactersMessage;
    return std::nullopt;
}

inline void requireStorableRemark(const QString& remark)
{
    if (const std::optional<QString> refusal = remarkCharactersRefusal(remark))
        throwValidation(*refusal);
}

} // namespace zm::ledger
