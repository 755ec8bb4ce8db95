// The engine settings page's codes for QML, one singleton per enum: each
// constant property is named as the enumerator and holds its code, so QML
// compares `vm.form.ocrMode === OcrModes.customHttp` instead of a bare number.
#pragma once

#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/recognition/engine_settings.h"
#include "ui/kit/qml_codes.h"

namespace zm::integrations {

// The enums' own namespaces for QML: properties typed with them keep their
// type in the module's type description (see ui/kit/qml_codes.h).
namespace recognitioncodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::recognition::recognitioncodes)
QML_NAMED_ELEMENT(RecognitionCodes)
} // namespace recognitioncodes_qml

namespace aicodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::auto_bill::aicodes)
QML_NAMED_ELEMENT(AiCodes)
} // namespace aicodes_qml

class OcrModes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(OcrModes)
    ZM_QML_CODE(nativeOffline, recognition::OcrModePreference::nativeOffline)
    ZM_QML_CODE(customHttp, recognition::OcrModePreference::customHttp)
    ZM_QML_CODE(aiVision, recognition::OcrModePreference::aiVision)
};

class OcrPayloadFormats : public QObject {
    Q_OBJECT
    ZM_QML_CODES(OcrPayloadFormats)
    ZM_QML_CODE(base64Json, recognition::OcrHttpPayloadFormat::base64Json)
    ZM_QML_CODE(multipartForm, recognition::OcrHttpPayloadFormat::multipartForm)
};

class SpeechModes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(SpeechModes)
    ZM_QML_CODE(nativeOffline, recognition::SpeechEngineMode::nativeOffline)
    ZM_QML_CODE(customHttp, recognition::SpeechEngineMode::customHttp)
};

class AiProtocols : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AiProtocols)
    ZM_QML_CODE(openaiCompatible, auto_bill::AiApiProtocol::openaiCompatible)
    ZM_QML_CODE(anthropicMessages, auto_bill::AiApiProtocol::anthropicMessages)
    ZM_QML_CODE(geminiGenerateContent, auto_bill::AiApiProtocol::geminiGenerateContent)
    ZM_QML_CODE(ollamaChat, auto_bill::AiApiProtocol::ollamaChat)
};

} // namespace zm::integrations
