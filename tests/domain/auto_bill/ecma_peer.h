// Runs ECMAScript patterns through Node's V8 (tests/peers/ecma_patterns.mjs)
// and ours, and compares the first match and every group's span.
#pragma once

#include "core/ecma_regex.h"
#include "core/json_text.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace zm::test {

using EcmaSpans = std::vector<std::optional<std::pair<qsizetype, qsizetype>>>;

inline bool hasAstralCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.isHighSurrogate())
            return true;
    }
    return false;
}

inline std::optional<EcmaSpans> ourEcmaSpans(const EcmaRegex& re, const QString& text)
{
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    EcmaSpans spans;
    for (int g = 0; g <= m.lastCapturedIndex(); ++g) {
        if (m.capturedStart(g) < 0)
            spans.push_back(std::nullopt);
        else
            spans.push_back(std::make_pair(m.capturedStart(g), m.capturedEnd(g)));
    }
    return spans;
}

inline std::optional<EcmaSpans> peerEcmaSpans(const Json& v)
{
    if (v.is_null())
        return std::nullopt;
    EcmaSpans spans;
    for (const auto& s : v) {
        if (s.is_null())
            spans.push_back(std::nullopt);
        else
            spans.push_back(std::make_pair(s[0].get<qsizetype>(), s[1].get<qsizetype>()));
    }
    // Trailing groups that took no part: ours reports up to the last one
    // that did.
    while (!spans.empty() && !spans.back())
        spans.pop_back();
    return spans;
}

// The engine's first match of each pattern on each text (a JSON array per
// pattern, null or the spans per text); an empty value after a test failure.
inline Json runEcmaPeer(const QList<const EcmaRegex*>& patterns, const QStringList& texts)
{
    const QString script = qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/peers/ecma_patterns.mjs");
    if (!QFile::exists(script)) {
        ADD_FAILURE() << "missing " << script.toStdString();
        return {};
    }
    Json input = Json::object();
    input["patterns"] = Json::array();
    for (const EcmaRegex* re : patterns) {
        QString flags;
        if (re->flags().testFlag(EcmaRegex::Flag::ignoreCase))
            flags += u'i';
        if (re->flags().testFlag(EcmaRegex::Flag::multiline))
            flags += u'm';
        input["patterns"].push_back(Json{{"source", jsontext::toStd(re->source())}, {"flags", jsontext::toStd(flags)}});
    }
    input["texts"] = Json::array();
    for (const auto& t : texts)
        input["texts"].push_back(jsontext::toStd(t));

    TempDir dir;
    const QString inputPath = dir.path() + QStringLiteral("/input.json");
    {
        QFile f(inputPath);
        if (!f.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write " << inputPath.toStdString();
            return {};
        }
        f.write(QByteArray::fromStdString(input.dump()));
    }
    QProcess node;
    node.start(QStringLiteral("node"), {script, inputPath});
    if (!node.waitForStarted(10000)) {
        ADD_FAILURE() << "node is missing: install Debian's nodejs (scripts/setup does)";
        return {};
    }
    if (!node.waitForFinished(120000) || node.exitCode() != 0) {
        ADD_FAILURE() << node.readAllStandardError().toStdString();
        return {};
    }
    Json results = Json::parse(node.readAllStandardOutput().toStdString());
    EXPECT_EQ(results.size(), size_t(patterns.size()));
    return results;
}

} // namespace zm::test
