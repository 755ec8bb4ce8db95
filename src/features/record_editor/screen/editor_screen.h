// The record editor screen's layout and presentation rules for QML, as the
// stateless singleton `EditorScreen` (every function forwards to
// editor_screen_rules.h).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace zm::editor {

class EditorScreen : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(EditorScreen)
    QML_SINGLETON

public:
    explicit EditorScreen(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE double resolveDesktopKeyHeight(double available, double maximum, double minimum) const;
    // `inputs` carries the fields of DesktopDockInputs by name; returns
    // {middleReserve, dockMaximum, keyHeight, panelHeight}.
    Q_INVOKABLE QVariantMap desktopDockLayout(const QVariantMap& inputs) const;
    // Returns {middleReserve, bottomMaximum, slotHeight, keypadHeight, filler}.
    Q_INVOKABLE QVariantMap narrowDockLayout(double height, double keyboard, double safeBottom) const;
    Q_INVOKABLE int categoryGridColumns(double width) const;
    Q_INVOKABLE double categoryTileWidth(double width) const;
    // The switchable types in chip order: [{code, label, primary}].
    Q_INVOKABLE QVariantList typeChips() const;
    // The neighbouring type for a swipe step, or −1.
    Q_INVOKABLE int steppedType(int type, int step) const;
    Q_INVOKABLE int judgeTypeSwipe(double dx, double dy, double elapsedMs, bool startedOnShield) const;
    Q_INVOKABLE int judgeTypeDrag(double dx, double dy, double vx, double vy, bool startedOnShield) const;
    Q_INVOKABLE QString datePillLabel(const QDateTime& time) const;
    Q_INVOKABLE QString categorySummary(const QString& name, const QVariant& parentName) const;
    Q_INVOKABLE QString convertedLineLabel(bool transfer, const QVariant& accountName, const QString& settlementCode,
                                           const QVariant& settlementName) const;
    // {text, tone, warning} of the budget hint for a usage given as minor
    // units (integers or decimal text).
    // The pill toolbar: `inputs` carries the fields of ToolbarPillInputs by
    // name (`items` as maps {key, enabled}, `recordTime` and `now` as dates);
    // returns [{key, label, icon, active}] in display order.
    Q_INVOKABLE QVariantList toolbarPills(const QVariantMap& inputs) const;
    Q_INVOKABLE QVariantMap budgetHintView(bool yearly, int budgetType, const QVariant& amountMinor,
                                           const QVariant& usedMinor, double percent) const;
};

} // namespace zm::editor
