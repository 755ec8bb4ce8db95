// Small pieces the tool services' commands share: payload values and the
// decoding of stored results.
#pragma once

#include "core/failure.h"
#include "core/json_text.h"
#include "data/command/write_command.h"

#include <QList>

namespace zm {

// The ids as one JSON array.
inline Json idArray(const QList<qint64>& ids)
{
    Json out = Json::array();
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

// A stored decimal id; corruptData "提交结果格式损坏" for anything else.
inline qint64 resultAsId(const QString& result)
{
    bool ok = false;
    const qint64 id = result.trimmed().toLongLong(&ok);
    if (!ok)
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    return id;
}

} // namespace zm
