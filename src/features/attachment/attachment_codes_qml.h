// The attachment file states for QML as the singleton `AttachmentCodes`, so
// QML compares `status === AttachmentCodes.missing` instead of a number.
#pragma once

#include "features/attachment/attachment_providers.h"
#include "ui/kit/qml_codes.h"

#include <QtQml/qqmlregistration.h>

namespace zm::attachment {

// The enum's own namespace for QML (`AttachmentEnums`): properties typed
// with it keep their type in the module's type description.
namespace attachmentcodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::attachment::attachmentcodes)
QML_NAMED_ELEMENT(AttachmentEnums)
} // namespace attachmentcodes_qml

class AttachmentCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AttachmentCodes)
    ZM_QML_CODE(missing, AttachmentFileStatus::missing)
    ZM_QML_CODE(image, AttachmentFileStatus::image)
    ZM_QML_CODE(undecodable, AttachmentFileStatus::undecodable)
};

} // namespace zm::attachment
