// The record editor screen's layout and presentation rules for QML, as the
// stateless singleton `EditorScreen` (every function forwards to
// editor_screen_rules.h and toolbar_pills.h), with the values it hands back.
#pragma once

#include "features/record_editor/record_editor_notifier.h"
#include "features/record_editor/screen/editor_toolbar_notifier.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zm::editor {

// The desktop split of the editor (editor_screen_rules.h's DesktopDockLayout).
struct EditorDesktopSplit {
    Q_GADGET
    QML_VALUE_TYPE(editorDesktopSplit)
    Q_PROPERTY(double middleReserve MEMBER middleReserve CONSTANT)
    Q_PROPERTY(double dockMaximum MEMBER dockMaximum CONSTANT)
    Q_PROPERTY(double keyHeight MEMBER keyHeight CONSTANT)
    Q_PROPERTY(double panelHeight MEMBER panelHeight CONSTANT)

public:
    double middleReserve = 0;
    double dockMaximum = 0;
    double keyHeight = 0;
    double panelHeight = 0;
};

// The narrow split (editor_screen_rules.h's NarrowDockLayout).
struct EditorNarrowSplit {
    Q_GADGET
    QML_VALUE_TYPE(editorNarrowSplit)
    Q_PROPERTY(double middleReserve MEMBER middleReserve CONSTANT)
    Q_PROPERTY(double bottomMaximum MEMBER bottomMaximum CONSTANT)
    Q_PROPERTY(double slotHeight MEMBER slotHeight CONSTANT)
    Q_PROPERTY(double keypadHeight MEMBER keypadHeight CONSTANT)
    Q_PROPERTY(double filler MEMBER filler CONSTANT)

public:
    double middleReserve = 0;
    double bottomMaximum = 0;
    double slotHeight = 0;
    double keypadHeight = 0;
    double filler = 0;
};

// A chip of the type switcher: the record type's stored code, its label and
// whether it is one of the three primary types.
struct EditorTypeChip {
    Q_GADGET
    QML_VALUE_TYPE(editorTypeChip)
    Q_PROPERTY(int code MEMBER code CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool primary MEMBER primary CONSTANT)

public:
    int code = 0;
    QString label;
    bool primary = false;
};

// A pill of the editor's toolbar (toolbar_pills.h's ToolbarPill).
struct EditorToolbarPill {
    Q_GADGET
    QML_VALUE_TYPE(editorToolbarPill)
    // The control's identity key (also its object name).
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool active MEMBER active CONSTANT)

public:
    QString key;
    QString label;
    QString icon;
    bool active = false;
};

struct EditorTypeChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::EditorTypeChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::EditorTypeChip)
};
struct EditorToolbarPillList {
    Q_GADGET
    QML_FOREIGN(QList<zm::editor::EditorToolbarPill>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::editor::EditorToolbarPill)
};

class EditorScreen : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(EditorScreen)
    QML_SINGLETON

public:
    explicit EditorScreen(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE double resolveDesktopKeyHeight(double available, double maximum, double minimum) const;
    // The desktop split for the fields of DesktopDockInputs (text scale 1).
    Q_INVOKABLE zm::editor::EditorDesktopSplit desktopDockLayout(double height, double width, bool pendingOperator,
                                                                 bool convertedLine, bool budgetHintRow,
                                                                 bool savedBanner, const QString& errorMessage,
                                                                 bool remarksChip, int pillCount, bool attachmentStrip,
                                                                 bool keypadPanelOpen, bool remarksPanelOpen) const;
    Q_INVOKABLE zm::editor::EditorNarrowSplit narrowDockLayout(double height, double keyboard, double safeBottom) const;
    Q_INVOKABLE int categoryGridColumns(double width) const;
    Q_INVOKABLE double categoryTileWidth(double width) const;
    // The switchable types in chip order.
    Q_INVOKABLE QList<zm::editor::EditorTypeChip> typeChips() const;
    // The neighbouring type for a swipe step, or −1.
    Q_INVOKABLE int steppedType(int type, int step) const;
    Q_INVOKABLE int judgeTypeSwipe(double dx, double dy, double elapsedMs, bool startedOnShield) const;
    Q_INVOKABLE int judgeTypeDrag(double dx, double dy, double vx, double vy, bool startedOnShield) const;
    Q_INVOKABLE QString datePillLabel(const QDateTime& time) const;
    Q_INVOKABLE QString categorySummary(const QString& name, const QVariant& parentName) const;
    Q_INVOKABLE QString convertedLineLabel(bool transfer, const QVariant& accountName, const QString& settlementCode,
                                           const QVariant& settlementName) const;
    // The pill toolbar of `editor`'s form with the preference items `items`
    // (stored order), in display order; none without an editor. The date
    // pill reads the clock now. QML bindings name the editor's groups they
    // follow (entry, amounts, lists).
    Q_INVOKABLE QList<zm::editor::EditorToolbarPill>
    toolbarPills(zm::editor::RecordEditorNotifier* editor, const QList<zm::editor::EditorToolbarItem>& items) const;
};

} // namespace zm::editor
