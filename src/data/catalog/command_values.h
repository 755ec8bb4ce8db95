// Small pieces the catalog and currency commands share: the validation
// failure and the payload values of texts.
#pragma once

#include "core/failure.h"
#include "core/json_text.h"

#include <optional>

namespace zm::catalog {

// A validation failure with the given message.
inline Failure invalid(const QString& message) { return Failure(FailureCode::validation, message); }

// A text as a payload value; an absent text is JSON null.
inline nlohmann::ordered_json jsonText(const QString& text) { return nlohmann::ordered_json(jsontext::toStd(text)); }
inline nlohmann::ordered_json jsonOptional(const std::optional<QString>& text)
{
    return text ? jsonText(*text) : nlohmann::ordered_json();
}

} // namespace zm::catalog
