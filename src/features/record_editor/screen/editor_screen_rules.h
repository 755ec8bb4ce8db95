// The record editor screen's layout and presentation rules: how the height
// is split between the middle zone and the dock, the keypad's key heights,
// the category grid's columns, the type chips and the sideways swipe between
// them, the date pill, the summary and converted lines and the budget hint
// text. Pure functions; the QML screen reads them through `EditorScreen`.
#pragma once

#include "core/decimal.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zm::editor {

// Returns clamp((available − 25) / 4, minimum, maximum): four key rows share
// what is left after three 5-pixel gaps and 5 pixels of padding above and
// below.
double resolveDesktopKeyHeight(double available, double maximum, double minimum);

// Inputs of the desktop height split below the type chips.
struct DesktopDockInputs {
    double height = 0; // H
    double width = 0; // W
    double textScale = 1; // T before clamping to 1..2
    bool pendingOperator = false;
    bool convertedLine = false;
    bool budgetHintRow = false;
    bool savedBanner = false;
    QString errorMessage; // empty when none
    bool remarksChip = false;
    int pillCount = 2;
    bool attachmentStrip = false;
    bool keypadPanelOpen = false;
    bool remarksPanelOpen = false; // and the record is no transfer
};

struct DesktopDockLayout {
    double middleReserve = 0; // R
    double dockMaximum = 0; // D
    double keyHeight = 0; // 0 unless the keypad panel is open
    double panelHeight = 0; // the bottom panel slot (keypad or remarks)
};

// Returns the desktop split: the middle reserve, the dock maximum and, from
// an estimate of the dock's fixed rows, the key height and panel height.
DesktopDockLayout desktopDockLayout(const DesktopDockInputs& in);

struct NarrowDockLayout {
    double middleReserve = 0; // R
    double bottomMaximum = 0; // B
    double slotHeight = 0; // Q
    double keypadHeight = 0; // P
    double filler = 0; // F
};

// Returns the narrow split for an available height H, an on-screen keyboard
// of height K and a bottom safe-area inset S.
NarrowDockLayout narrowDockLayout(double height, double keyboard, double safeBottom);

// The category grid: ⌈W / 90⌉ columns sharing W less the 6-pixel gaps.
int categoryGridColumns(double width);
double categoryTileWidth(double width);

// The six switchable record types in chip and swipe order.
int switchableTypeCount();
int switchableTypeAt(int position);
// Position of `type`, or −1 for a type the editor does not offer.
int switchablePosition(int type);
// The type one step to the left (−1) or right (+1), or nothing at the ends
// and for types the editor does not offer.
std::optional<int> steppedType(int type, int step);

// A finished sideways gesture over the middle zone: the distance dx, dy and
// the time it took (µs; 0 when unknown). Returns −1 (previous type), +1
// (next type) or 0 (no step): a distance swipe is |dx| > 48, a fling |dx| >
// 24 at over 360 px/s, horizontal speed above 1.5 × the vertical one and in
// the direction of dx; nothing when |dx| ≤ 1.5·|dy| or the gesture began on
// a sideways-scrolling strip.
int judgeTypeSwipe(double dx, double dy, qint64 elapsedUs, bool startedOnShield);
// The same judgement at a drag's end with the recogniser's velocities.
int judgeTypeDrag(double dx, double dy, double vx, double vy, bool startedOnShield);

// The date pill: "今天 hh:mm", "MM-dd hh:mm" in the current year, else
// "yyyy-MM-dd hh:mm".
QString datePillLabel(const QDateTime& time, const QDateTime& now);

// The summary of the chosen category: "parent · child" when the category
// has a different parent that was found, else its own name.
QString categorySummary(const QString& name, const std::optional<QString>& parentName);

// The label after the converted amount: "转入" + target account name (or
// the target currency) for a transfer; "入账" + account name; or "折算" +
// the settlement currency's name ("人民币" for CNY when not listed, else
// the code).
QString convertedLineLabel(bool transfer, const std::optional<QString>& accountName, const QString& settlementCode,
                           const std::optional<QString>& settlementName);

// The budget hint bar's text and tone for one resolved budget usage.
struct BudgetHintView {
    QString text;
    QString tone; // "teal", "red" or "green"
    bool warning = false;
};
BudgetHintView budgetHintView(bool yearly, int budgetType, const BigInt& amountMinor, const BigInt& usedMinor,
                              double percent);

} // namespace zm::editor
