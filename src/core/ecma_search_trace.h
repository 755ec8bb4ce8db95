// A record of the searches EcmaRegex makes on one thread, for benchmarks
// that replay the same searches bare (core/ecma_regex.h).
#pragma once

#include <QString>

#include <vector>

namespace zm {

class EcmaRegex;

struct EcmaSearch {
    const EcmaRegex* pattern;
    QString subject; // as searched (well-formed)
    bool global; // every match (a replacement), else the first from `from`
    qsizetype from = 0;
};

// Searches on the calling thread are appended to `trace` while it is set;
// nullptr stops recording. Nothing is recorded by default.
void setEcmaSearchTrace(std::vector<EcmaSearch>* trace);

} // namespace zm
