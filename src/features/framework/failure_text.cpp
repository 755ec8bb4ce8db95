/*
 * Exposes kGenericErrorMessage to QML without keeping a text of its own.
 */
#include "features/framework/failure_text.h"

#include "core/failure.h"

namespace zm::fw {

FailureText::FailureText(QObject* parent) : QObject(parent) {}

QString FailureText::general() const { return kGenericErrorMessage; }

} // namespace zm::fw
