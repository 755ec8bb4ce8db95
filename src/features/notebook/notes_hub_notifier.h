// The notes-and-wishes hub's own state: the number of notes in the trash for
// its trash entry (0 while the list loads); everything else is the bodies'.
#pragma once

#include "features/framework/screen_inputs.h"

#include <QtQml/qqmlregistration.h>

namespace zm::notebook {

class NotesHubNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The number of notes in the trash; 0 while it loads.
    Q_PROPERTY(int trashCount READ trashCount NOTIFY trashCountChanged)
    // "回收站", or "回收站 (N)" while the trash holds N notes.
    Q_PROPERTY(QString trashText READ trashText NOTIFY trashCountChanged)

public:
    using fw::ScreenViewModel::ScreenViewModel;

    int trashCount() const { return m_count; }
    QString trashText() const;

signals:
    void trashCountChanged();

private:
    void followInputs() override;
    void inputsChanged() override;

    int m_count = 0;
};

} // namespace zm::notebook
