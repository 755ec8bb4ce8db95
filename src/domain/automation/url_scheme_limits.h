// The limits of the application's own links, apart from the grammar
// (url_scheme.h) so that the host, which hands links to the application,
// accepts the same lengths without reading the grammar.
//
// A link's longest texts are an addbill remark (kUrlRemarkLimit UTF-16
// units) and a smartbill text (kUrlSmartBillTextLimit units). One UTF-16 unit
// takes at most kUrlLinkBytesPerUnit UTF-8 bytes in a link: a character of
// the Basic Multilingual Plane is three UTF-8 bytes, each written "%XX" (a
// pair of surrogates is four bytes, twelve as escapes, six per unit). The
// scheme, the action and the other parameters (amounts, times, flags, book,
// category, account and tag references, the source app) have
// kUrlLinkRestBytes. A link of more than kLongestUrlSchemeLinkBytes UTF-8
// bytes is refused with urlLinkTooLongMessage().
#pragma once

#include <QString>

namespace zm::automation {

inline constexpr qsizetype kUrlRemarkLimit = 2000;
inline constexpr qsizetype kUrlSmartBillTextLimit = 5000;
inline constexpr qsizetype kUrlLinkBytesPerUnit = 9;
inline constexpr qsizetype kUrlLinkRestBytes = 4096;
inline constexpr qsizetype kLongestUrlSchemeLinkBytes =
    (kUrlRemarkLimit > kUrlSmartBillTextLimit ? kUrlRemarkLimit : kUrlSmartBillTextLimit) * kUrlLinkBytesPerUnit
    + kUrlLinkRestBytes;

// "链接过长（最多 <n> 字节），未执行".
inline QString urlLinkTooLongMessage()
{
    return QStringLiteral("链接过长（最多 %1 字节），未执行").arg(kLongestUrlSchemeLinkBytes);
}

} // namespace zm::automation
