#pragma once

// The recognition clients' requests (the AI chat client, the OCR and speech
// uploads) over the one HTTP client (platform/net/http_client.h): one
// HTTP/1.1 connection of its own for each request, closed at its end; the
// injected factory's client gives it its proxy and is released with it. No redirect is followed (a 3xx is a failed status, so a key never
// reaches another host); the time-out T = clamp(timeoutSeconds, 5, 120) s
// bounds the connection, each slice of the request, the wait for the
// answer's head and each wait for more of its body, and 4 × T the whole
// exchange (a body that trickles in ends in the time-out); the reply body is
// refused as soon as it passes its cap, before the status is looked at, and
// the connection closes there: nothing past the cap is read into memory.
//
// Every failure is a Failure with the endpoint's own texts
// (`BoundedHttpTexts`): the cap and the time-out kept apart, connection
// errors, HTTP protocol errors and anything else (TLS included) mapped per
// kind. The socket's or the parser's text is quoted without the user
// information of the address.

#include "domain/auto_bill/ai_bill_parser.h"
#include "platform/net/http_client.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace zm::recognition {

using net::HttpHeaderPairs;
using net::setHttpHeader;
using net::withoutUserInfo;

// The whole exchange ends in time-out after this many times T.
inline constexpr int kBoundedHttpDeadlineFactor = 4;

// The messages of one endpoint. `label` names it ("AI 接口").
struct BoundedHttpTexts {
    QString label;
    QString tooLarge; // validation
    QString timedOut; // remoteUnavailable
    QString connectionPrefix; // + Qt's text; remoteUnavailable
    QString protocolPrefix; // + Qt's text; remoteUnavailable
    QString other; // remoteUnavailable
};

// The AI chat endpoint's texts.
BoundedHttpTexts aiHttpTexts();

// One request.
struct BoundedHttpRequest {
    QUrl url;
    QByteArray method = "POST";
    HttpHeaderPairs headers; // set in order; a later name replaces an earlier one
    QByteArray body;
    int timeoutSeconds = 30; // clamped to 5..120
    qint64 maxBodyBytes = 4194304;
};

// The time-out of the request in milliseconds: the clamped seconds times
// `timeScale` (tests shorten it), at least 1 ms.
int boundedTimeoutMs(int timeoutSeconds, double timeScale);

// A 2xx answer: its status and body.
struct BoundedHttpAnswer {
    int status = 0;
    QByteArray body;
};

// Sends the request once and returns the 2xx answer. Throws as
// exchangeBoundedHttp.
QCoro::Task<BoundedHttpAnswer> exchangeBoundedHttpAnswer(net::HttpClientFactory factory, BoundedHttpRequest request,
                                                         BoundedHttpTexts texts, double timeScale = 1.0);

// Sends the request once and returns the body of a 2xx answer. Throws
// Failure: validation `tooLarge`; authRequired label + "鉴权未通过（HTTP n），请检查 API Key"
// for 401 and 403; remoteUnavailable label + "请求失败（HTTP n）" for any other
// status outside 200..299; the transport's failure texts. The client is
// closed and released before the call returns.
QCoro::Task<QByteArray> exchangeBoundedHttp(net::HttpClientFactory factory, BoundedHttpRequest request,
                                            BoundedHttpTexts texts, double timeScale = 1.0);

// Puts the normalised custom headers on the list: each replaces any entry of
// the same name (compared without case) in place, or is appended.
void applyCustomHeaders(HttpHeaderPairs& headers, const auto_bill::HttpHeaderList& custom);

} // namespace zm::recognition
