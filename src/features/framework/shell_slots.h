// The places where one screen shows a piece that belongs to another area: the home's budget card, the book switcher
// of the home and the statistics, the me page's quick sync card, the savings tab of the savings and deposits hub.
// A screen asks for its slot by name and shows what it answers in a Loader; the shell fills the table
// (ZM_SHELL_SLOTS, src/app/shell_slots.cpp), so no area names another area's QML type (tools/feature_includes.py).
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace zm::fw {

// QML singleton `ShellSlots`.
class ShellSlots : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ShellSlots(QObject* parent = nullptr);

    // The QML file the shell shows in `slot`; an empty URL, with a warning,
    // for a slot the shell does not fill.
    Q_INVOKABLE QUrl url(const QString& slot) const;

    // Makes `table` (slot name → QML file) the shell's; the application does
    // it when its library loads.
    static void setTable(QHash<QString, QUrl> table);
    // The slots the shell fills, sorted (tests).
    static QStringList slotNames();
};

} // namespace zm::fw
