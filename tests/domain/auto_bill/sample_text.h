// Sample payment texts as the tests write them: UTF-8, "/" for a line break.
#pragma once

#include <QString>

namespace zm::test {

inline QString sampleText(const char* text) { return QString::fromUtf8(text).replace(u'/', u'\n'); }

} // namespace zm::test
