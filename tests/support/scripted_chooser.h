// A file chooser whose open dialog answers the paths queued in `answers`
// one per call (none: the user dismissed it; an empty queue dismisses too)
// and records the type groups it was asked for. The save and directory
// dialogs are always dismissed.
#pragma once

#include "data/files/file_access.h"

#include <QList>

#include <optional>

namespace zm::test {

class ScriptedOpenChooser final : public files::FileChooser {
public:
    QList<std::optional<QString>> answers;
    QList<std::optional<files::FileTypeGroup>> asked;

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup> group) override
    {
        asked.append(group);
        std::optional<QString> out = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        co_return out;
    }
};

} // namespace zm::test
