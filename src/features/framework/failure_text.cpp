#include "features/framework/failure_text.h"

#include "core/failure.h"

namespace zm::features {

FailureText::FailureText(QObject* parent)
    : QObject(parent)
{
}

QString FailureText::general() const
{
    return kGenericErrorMessage;
}

} // namespace zm::features
