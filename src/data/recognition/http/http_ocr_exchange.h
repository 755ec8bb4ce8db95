#pragma once

// The HTTP side of the user's OCR endpoint (zm_net), over the recognition
// clients' bounded exchange: the image upload in both payload formats and
// the endpoint test with the one-pixel probe. Every request makes its own
// client from the factory (a default one when it gives none) and closes it.
//
// Headers: "accept" "application/json", "authorization" "Bearer <key>" when
// a key is set, then the user's custom headers (which may replace those
// two), then "content-type" and "content-length", which no custom header
// replaces. The reply body is capped at 4 MiB before the status is read;
// every failure is a Failure naming "OCR 接口". The key reaches only its
// own request and no message.

#include "data/recognition/http/bounded_http.h"
#include "data/recognition/ocr_providers.h"

namespace zm::recognition {

inline constexpr qint64 kOcrReplyMaxBytes = 4194304; // 4 MiB

// The OCR endpoint's texts.
BoundedHttpTexts ocrHttpTexts();

// The request of an upload (as sendOcrHttpRequest sends it); `boundary` is
// the multipart boundary (unused for Base64 JSON).
BoundedHttpRequest ocrUploadRequest(const OcrEndpointConfig& config, const QByteArray& bytes, const QString& fileName,
                                    const QString& overrideMime, const QString& boundary);

// Uploads the image: multipart under the boundary "----ZorvelmoorOcrBoundary"
// + the time in microseconds, the file name "bill.png" when blank, the type
// `overrideMime` else detectImageMimeType; or Base64 JSON under the trimmed
// `fileFieldName` else "image_base64", then "file_name" when one is given.
// Returns the body decoded as UTF-8 (malformed sequences replaced) and the
// status. Throws the bounded exchange's failures.
QCoro::Task<OcrHttpReply> sendOcrHttpRequest(net::HttpClientFactory factory, OcrEndpointConfig config, QByteArray bytes,
                                             QString fileName, QString overrideMime, double timeScale = 1.0);

// The endpoint test: the settings in mode customHttp, validated (their
// failures before any request), the probe sent as "probe.png" unprepared.
// Returns "接口连通正常（HTTP n · Nms）". Throws the exchange's failures,
// validation "OCR 接口返回了空响应", "OCR 接口返回的不是有效 JSON" and the
// probe check's (validateOcrProbeJsonResponse).
QCoro::Task<QString> testOcrEndpoint(net::HttpClientFactory factory, OcrEndpointConfig config, double timeScale = 1.0);

// The exchange the application hands to OcrService.
class HttpOcrExchange final : public OcrHttpExchange {
public:
    explicit HttpOcrExchange(net::HttpClientFactory factory, double timeScale = 1.0)
        : m_factory(std::move(factory)), m_timeScale(timeScale)
    {}
    QCoro::Task<OcrHttpReply> sendOcrHttpRequest(OcrEndpointConfig config, QByteArray bytes, QString fileName,
                                                 QString overrideMime) override;
    QCoro::Task<QString> testEndpoint(OcrEndpointConfig config) override;

private:
    net::HttpClientFactory m_factory;
    double m_timeScale;
};

} // namespace zm::recognition
