#pragma once

// The error envelope that many recognition services put inside a successful
// JSON reply ("error", "Response.Error", "errcode", "success": false,
// "code": 500, ...), shared by the AI, OCR and speech clients. Pure rules.

#include "core/json_text.h"

#include <QString>

namespace zm::recognition {

// Throws the envelope's Failure when the decoded reply is an object that
// holds one: authRequired for an authentication error (isAuthBusinessErrorCode),
// else validation, with the message `label` + "返回错误：" + the service's
// message (or "错误码 <code>", or "接口返回业务错误"). Anything that is not an
// object passes.
void throwIfHttpApiBusinessError(const Json& json, const QString& label);

// True for the codes "401", "403", "100", "110", "111", "3302",
// "invalid_api_key", "unauthorized", "forbidden", "authentication_error",
// "permission_denied" (trimmed, any case), or a lower-case message naming an
// API key, an access token, unauthorized, unauthenticated, 鉴权 or 密钥.
bool isAuthBusinessErrorCode(const Json* code, const QString& lowerMessage);

// The envelope's Failure for the code and message values (either may be
// absent).
[[noreturn]] void failWith(const Json* code, const Json* message, const QString& label);

} // namespace zm::recognition
