/*
 * Uploads an image to the user's OCR endpoint and checks that such an endpoint answers properly.
 * ocrUploadRequest builds the request without any I/O, and the free sendOcrHttpRequest gives it a
 * boundary and sends it through the bounded exchange. testOcrEndpoint sends its probe by the same
 * route, so a passing test has used the real upload code. The HttpOcrExchange methods add their
 * stored factory and time scale and forward to the free functions.
 */
#include "data/recognition/http/http_ocr_exchange.h"

#include "core/failure.h"
#include "domain/recognition/multipart_form.h"
#include "domain/recognition/ocr_reply_text.h"
#include "core/json_text.h"

#include <QElapsedTimer>

#include <chrono>

namespace zm::recognition {

BoundedHttpTexts ocrHttpTexts()
{
    return {QStringLiteral("OCR 接口"),
            QStringLiteral("OCR 接口响应体积超出限制"),
            QStringLiteral("OCR 接口请求超时，请检查网络或服务状态"),
            QStringLiteral("无法连接 OCR 接口："),
            QStringLiteral("OCR 接口通信异常："),
            QStringLiteral("OCR 识别请求未完成，请检查接口配置")};
}

BoundedHttpRequest ocrUploadRequest(const OcrEndpointConfig& config, const QByteArray& bytes, const QString& fileName,
                                    const QString& overrideMime, const QString& boundary)
{
    BoundedHttpRequest request;
    request.url = QUrl(config.endpointUrl.trimmed());
    request.timeoutSeconds = config.timeoutSeconds;
    request.maxBodyBytes = kOcrReplyMaxBytes;
    request.headers = {{"accept", "application/json"}};
    // A key of nothing but spaces counts as no key, and no authorization header is sent for it.
    if (const QString key = config.apiKey.trimmed(); !key.isEmpty())
        request.headers.append({"authorization", "Bearer " + key.toUtf8()});
    applyCustomHeaders(request.headers, config.customHeaders);

    const QString trimmedName = fileName.trimmed();
    if (config.payloadFormat == OcrHttpPayloadFormat::multipartForm) {
        const QString name = trimmedName.isEmpty() ? QStringLiteral("bill.png") : trimmedName;
        const QString type = overrideMime.isEmpty() ? detectImageMimeType(bytes, name) : overrideMime;
        request.body = encodeMultipartFormData(boundary, type, bytes, config.effectiveFileFieldName(), name);
        // Set after the custom headers: the boundary named here has to be the one the body was
        // encoded with, or the server cannot split the parts.
        setHttpHeader(request.headers, "content-type", "multipart/form-data; boundary=" + boundary.toUtf8());
    } else {
        // Reads the raw setting, not effectiveFileFieldName() as above, because a blank field has
        // its own fallback in this format. `overrideMime` and `boundary` play no part here.
        const QString field = config.fileFieldName.trimmed();
        Json body = Json::object();
        body[field.isEmpty() ? std::string("image_base64") : field.toStdString()] = bytes.toBase64().toStdString();
        if (!trimmedName.isEmpty())
            body["file_name"] = trimmedName.toStdString();
        request.body = QByteArray::fromStdString(jsontext::dumpText(body));
        setHttpHeader(request.headers, "content-type", "application/json; charset=utf-8");
    }
    // Comes last, once the body is final. For JSON it counts the Base64 text, which takes 4
    // characters for every 3 image bytes.
    setHttpHeader(request.headers, "content-length", QByteArray::number(request.body.size()));
    return request;
}

QCoro::Task<OcrHttpReply> sendOcrHttpRequest(net::HttpClientFactory factory, OcrEndpointConfig config, QByteArray bytes,
                                             QString fileName, QString overrideMime, double timeScale)
{
    const QString boundary = QStringLiteral("----ZorvelmoorOcrBoundary")
        + QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
    BoundedHttpRequest request = ocrUploadRequest(config, bytes, fileName, overrideMime, boundary);
    auto exchange = exchangeBoundedHttpAnswer(std::move(factory), std::move(request), ocrHttpTexts(), timeScale);
    const BoundedHttpAnswer answer = co_await std::move(exchange);
    co_return OcrHttpReply{QString::fromUtf8(answer.body), answer.status};
}

QCoro::Task<QString> testOcrEndpoint(net::HttpClientFactory factory, OcrEndpointConfig config, double timeScale)
{
    // Forces the mode, so the endpoint can be tested while the settings select another one. The
    // caller's settings are not changed.
    OcrEndpointConfigChange toHttp;
    toHttp.mode = OcrModePreference::customHttp;
    const OcrEndpointConfig validated = config.copyWith(toHttp).validated();
    // Started after the validation and read before the reply is parsed, so the reported time
    // covers building the request and the exchange.
    QElapsedTimer watch;
    watch.start();
    auto send = sendOcrHttpRequest(std::move(factory), validated, probeOnePixelPng(), QStringLiteral("probe.png"),
                                   QString(), timeScale);
    const OcrHttpReply reply = co_await std::move(send);
    const qint64 elapsed = watch.elapsed();
    // Checked before the parsing, so that an empty body gets its own message and not the one about
    // invalid JSON.
    const QString text = reply.text.trimmed();
    if (text.isEmpty())
        throwValidation(QStringLiteral("OCR 接口返回了空响应"));
    const std::optional<Json> json = jsontext::tryParse(text);
    if (!json)
        throwValidation(QStringLiteral("OCR 接口返回的不是有效 JSON"));
    // Valid JSON is not enough: the probe check also gets the user's response text path. It takes
    // the path from the validated settings, the same ones the request was built from.
    validateOcrProbeJsonResponse(*json, validated.responseTextPath);
    co_return QStringLiteral("接口连通正常（HTTP %1 · %2ms）").arg(reply.status).arg(elapsed);
}

QCoro::Task<OcrHttpReply> HttpOcrExchange::sendOcrHttpRequest(OcrEndpointConfig config, QByteArray bytes,
                                                              QString fileName, QString overrideMime)
{
    // The namespace is spelled out because this member has the same name as the free function and
    // would hide it in an unqualified call.
    auto send = recognition::sendOcrHttpRequest(m_factory, std::move(config), std::move(bytes), std::move(fileName),
                                                std::move(overrideMime), m_timeScale);
    OcrHttpReply reply = co_await std::move(send);
    co_return reply;
}

QCoro::Task<QString> HttpOcrExchange::testEndpoint(OcrEndpointConfig config)
{
    auto test = testOcrEndpoint(m_factory, std::move(config), m_timeScale);
    const QString status = co_await std::move(test);
    co_return status;
}

} // namespace zm::recognition
