/*
 * Turns sizes, gesture figures and record data into numbers and label text, with no state kept
 * between calls. The desktop and narrow layouts both set aside a middle reserve first, then fit
 * the dock or keyboard slot into the rest. Swipe and drag judgements share one helper, whose −1, 0
 * or +1 is a step that steppedType turns into a record type. The label functions pick wording from
 * what is present, most specific case first.
 */
#include "features/record_editor/screen/editor_screen_rules.h"

#include "core/money.h"
#include "ui/kit/display_format.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zm::editor {
namespace {

// The index is the chip position and the value is the record type, so the order here is also the
// swipe order. The literal bounds 0 and 5 used by the lookups below must change together with this
// list.
constexpr std::array<int, 6> kTypes = {0, 1, 2, 3, 16, 9};

// When lo is above hi the result is lo, a case std::clamp leaves undefined; a negative height in
// narrowDockLayout produces such bounds.
double clamp(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// Velocities are in pixels per second. The sign is turned round: dragging left reveals the next
// type, so dx = −60 with dy = 10 gives +1.
int stepFor(double dx, double dy, double vx, double vy, bool shield)
{
    // The comparison includes equality, so 30 across and 20 down gives no step, and neither does a
    // gesture that did not move.
    if (shield || std::abs(dx) <= 1.5 * std::abs(dy))
        return 0;
    const bool distance = std::abs(dx) > 48;
    // A fling must still be heading the way it travelled, so a short drag flicked back at the end
    // does not count. Past 48 pixels the distance alone decides and velocity is not consulted.
    const bool fling =
        std::abs(dx) > 24 && std::abs(vx) > 360 && std::abs(vx) > 1.5 * std::abs(vy) && ((vx > 0) == (dx > 0));
    if (!distance && !fling)
        return 0;
    return dx >= 0 ? -1 : 1;
}

} // namespace

double resolveDesktopKeyHeight(double available, double maximum, double minimum)
{
    // With 193 available, (193 − 25) / 4 gives keys of 42 before the limits apply.
    return clamp((available - 15 - 10) / 4, minimum, maximum);
}

DesktopDockLayout desktopDockLayout(const DesktopDockInputs& in)
{
    const double H = in.height;
    const double W = in.width;
    const double T = clamp(in.textScale, 1.0, 2.0);
    // E is the part of the text scale above 1, so terms with E vanish at normal size and leave the
    // plain pixel constants.
    const double E = T - 1;
    const bool enlarged = E > 0.02;
    const bool compact = H < 580;
    DesktopDockLayout out;

    // Very short windows give a share of their height, compact ones a fixed reserve, and taller
    // ones 26 percent within limits: H = 200 gives 90, H = 700 gives 182.
    out.middleReserve = H < 260 ? clamp(0.45 * H, 0, 120)
        : compact               ? (E > 0.05 ? 124 : 132)
                                : clamp(0.26 * H, 146, 186);
    out.dockMaximum = std::max(H - out.middleReserve, 0.0);

    // From here rows adds up the estimated height of everything in the dock except the pills, the
    // attachment strip and the panel. A row missing from this sum makes the keys too tall for the
    // dock.
    double rows = 28 * E + 43;
    if (in.pendingOperator)
        rows += 15 * T + 2;
    if (in.convertedLine)
        rows += 17 * T + 2;
    if (in.budgetHintRow)
        rows += 18 * T + 12;
    // An error message takes precedence over the saved banner, so the two are not both counted.
    if (in.savedBanner && in.errorMessage.isEmpty())
        rows += 16 * E + 26;
    if (!in.errorMessage.isEmpty()) {
        // Counting code points keeps a character stored as a surrogate pair from counting twice.
        const double chars = in.errorMessage.toUcs4().size();
        // Wrapping is estimated at 12.5 pixels per character. At W = 400 and scale 1 the limit is
        // 265.6, so 21 characters (262.5) fit on one line and 22 (275) take two.
        const bool twoLines = in.errorMessage.contains(u'\n') || chars * 12.5 * T > 0.8 * std::max(W - 68, 120.0);
        rows += twoLines ? 36 * T + 14 : 18 * T + 12;
    }
    rows += (enlarged ? std::ceil(18 * T + 20) : 38) + 6;
    const double A = enlarged ? std::max(std::ceil(19 * T + 14), 34.0) : 34;
    // Estimated width of the action bar; if it does not fit, the next statement counts two rows.
    // At scale 1 with the remarks chip and W = 350 it is 317 against 306.4 of room, so 89 pixels
    // are added instead of 49.
    const double barWidth =
        39 * T + 41 + (in.remarksChip ? 52 * T + 47 : 0) + 8 + (W >= 550 * T ? 220 * T + 60 : 70 * T + 60);
    rows += 0.94 * std::max(W - 24, 120.0) < barWidth ? 2 * A + 21 : A + 15;
    const double allowance = enlarged ? 4 * E : 0;
    const double rest = out.dockMaximum - (rows + allowance);

    const int n = in.pillCount;
    // Pills are taken as 78 pixels wide at scale 1: eight of them at W = 400 need 624 of 376
    // pixels, hence two rows.
    const int pillRows = n <= 1 ? 1 : int(clamp(std::ceil(78 * T * n / std::max(W - 24, 200.0)), 1, 4));
    const double rowHeight = enlarged ? std::max(std::ceil(17.5 * T + 7), 24.0) : 24;
    // L is the room left when all estimated pill rows and the attachment strip stay visible. C
    // below assumes a single pill row and no strip, so C is at least L.
    double L = std::max(rest - (pillRows * rowHeight + (pillRows - 1) * 4 + 6 + (in.attachmentStrip ? 72 : 0)), 0.0);
    const double C = std::max(rest - std::max(rowHeight + 6, 30.0), 0.0);

    if (in.keypadPanelOpen) {
        double lower = 34;
        // Four 34-pixel keys need 4 × 34 + 25 = 161 pixels. Below that the minimum drops to
        // between 18 and 22, depending on C.
        if (L < 161) {
            lower = clamp((C - 25) / 4, 18, 22);
            // With no room beside the full pill rows, the keys are sized from the larger space C.
            if (L <= 0)
                L = C;
        }
        out.keyHeight = resolveDesktopKeyHeight(L, compact ? 40 : 42, lower);
        // The cap takes effect when C is under 97, the height of four 18-pixel keys; keyHeight
        // itself is not reduced by it.
        out.panelHeight = std::min(4 * out.keyHeight + 25, C);
    } else if (in.remarksPanelOpen) {
        out.panelHeight = std::min(compact ? 156.0 : 184.0, C);
    }
    return out;
}

// The slot is as tall as the keyboard or the keypad, whichever is taller, so switching between
// them need not move the rest. H = 600, K = 300, S = 0 gives a reserve of 132, a slot of 300, a
// keypad of 254 and a filler of 46.
NarrowDockLayout narrowDockLayout(double H, double K, double S)
{
    NarrowDockLayout out;
    const double P0 = 254 + S;
    double Q = std::max(K, P0);
    double R;
    if (H >= 240) {
        R = clamp(0.22 * H, 84, 132);
        // An open keyboard may shrink the reserve down to 84. With H = 500 and K = 300 it falls
        // from 110 to 88, which leaves exactly 300 for the slot after the 112 held back below.
        if (K > 0)
            R = std::min(R, std::max(84.0, H - K - 112));
    } else {
        // The 48-pixel floor yields to the 45 percent ceiling, so H = 100 reserves 45.
        R = clamp(std::max(0.3 * H, 48.0), 0, 0.45 * H);
    }
    const double B = std::max(H - R, 0.0);
    // Up to 112 pixels of the bottom area, or 48 percent if that is less, stay out of the slot's
    // reach.
    const double M = std::max(B - std::min(0.48 * B, 112.0), 0.0);
    Q = std::min(Q, M);
    out.middleReserve = R;
    out.bottomMaximum = B;
    out.slotHeight = Q;
    out.keypadHeight = std::min(P0, Q);
    out.filler = std::max(Q - out.keypadHeight, 0.0);
    return out;
}

// At least one column, even for width 0, which also keeps categoryTileWidth from dividing by zero.
int categoryGridColumns(double width) { return std::max(1, int(std::ceil(width / 90.0))); }

double categoryTileWidth(double width)
{
    // Width 360 gives 4 columns and three gaps, so each tile is (360 − 18) / 4 = 85.5.
    const int cols = categoryGridColumns(width);
    return (width - (cols - 1) * 6.0) / cols;
}

int switchableTypeCount() { return int(kTypes.size()); }
// A position out of range gives the nearest end: −1 returns type 0 and 9 returns type 9.
int switchableTypeAt(int position) { return kTypes.at(std::clamp(position, 0, 5)); }

int switchablePosition(int type)
{
    const auto it = std::find(kTypes.begin(), kTypes.end(), type);
    return it == kTypes.end() ? -1 : int(it - kTypes.begin());
}

std::optional<int> steppedType(int type, int step)
{
    const int pos = switchablePosition(type);
    if (pos < 0)
        return std::nullopt;
    // Steps move through positions, not type numbers: type 16 with +1 gives 9. At an end the clamp
    // leaves the position unchanged, which the next check reports as no step.
    const int next = std::clamp(pos + step, 0, 5);
    if (next == pos)
        return std::nullopt;
    return kTypes[next];
}

int judgeTypeSwipe(double dx, double dy, qint64 elapsedUs, bool startedOnShield)
{
    // An unknown duration gives zero velocity, so the fling test fails and distance alone can
    // cause a step. 30 pixels in 60000 µs is 500 px/s.
    const double vx = elapsedUs < 1 ? 0 : dx * 1'000'000.0 / double(elapsedUs);
    const double vy = elapsedUs < 1 ? 0 : dy * 1'000'000.0 / double(elapsedUs);
    return stepFor(dx, dy, vx, vy, startedOnShield);
}

int judgeTypeDrag(double dx, double dy, double vx, double vy, bool startedOnShield)
{
    return stepFor(dx, dy, vx, vy, startedOnShield);
}

// Each date is read in its own QDateTime's time zone, so both arguments should use the same one.
QString datePillLabel(const QDateTime& time, const QDateTime& now)
{
    const QString hm = time.toString(QStringLiteral("HH:mm"));
    if (time.date() == now.date())
        return QStringLiteral("今天 ") + hm;
    if (time.date().year() == now.date().year())
        return time.toString(QStringLiteral("MM-dd ")) + hm;
    return QStringLiteral("%1-%2 %3").arg(time.date().year()).arg(time.toString(QStringLiteral("MM-dd")), hm);
}

QString categorySummary(const QString& name, const std::optional<QString>& parentName)
{
    // A parent with the same name as the category is left out, so the name does not appear twice.
    if (parentName && *parentName != name)
        return *parentName + QStringLiteral(" · ") + name;
    return name;
}

QString convertedLineLabel(bool transfer, const std::optional<QString>& accountName, const QString& settlementCode,
                           const std::optional<QString>& settlementName)
{
    if (transfer)
        return QStringLiteral("转入") + accountName.value_or(settlementCode);
    if (accountName)
        return QStringLiteral("入账") + *accountName;
    if (settlementName)
        return QStringLiteral("折算") + *settlementName;
    return QStringLiteral("折算") + (settlementCode == u"CNY" ? QStringLiteral("人民币") : settlementCode);
}

BudgetHintView budgetHintView(bool yearly, int budgetType, const BigInt& amountMinor, const BigInt& usedMinor,
                              double percent)
{
    const QString label = (yearly ? QStringLiteral("年") : QStringLiteral("月"))
        + (budgetType == 0       ? QStringLiteral("总预算")
               : budgetType == 2 ? QStringLiteral("储蓄目标")
                                 : QStringLiteral("分类预算"));
    // Negative usage counts as zero, so the remaining amount cannot exceed the budget.
    const BigInt displayUsed = usedMinor < 0 ? BigInt(0) : usedMinor;
    const BigInt remaining = amountMinor - displayUsed;
    const bool overspent = usedMinor > amountMinor;
    const QString pct = QString::number(percent, 'f', 1);
    BudgetHintView v;
    // For a savings goal the used amount is what has been saved: a target of 50000 with 20000
    // saved leaves 30000 to go. The percentage is not shown here.
    if (budgetType == 2) {
        const QString status = remaining < 0 ? QStringLiteral("超额 ") + ui::formatCurrencyMinor(-remaining)
            : remaining == 0                 ? QStringLiteral("已达成目标")
                                             : QStringLiteral("待存 ") + ui::formatCurrencyMinor(remaining);
        v.text = label + QStringLiteral(": 目标 ") + ui::formatCurrencyMinor(amountMinor) + QStringLiteral("，已存 ")
            + ui::formatCurrencyMinor(displayUsed) + QStringLiteral("，") + status;
        v.tone = QStringLiteral("teal");
        v.warning = remaining < 0;
        return v;
    }
    // Spending exactly the budget is not overspent; it shows zero remaining in green.
    if (overspent) {
        v.text = label + QStringLiteral(": 已超支 ¥") + ui::formatMinor(-remaining) + QStringLiteral(" (") + pct
            + QStringLiteral("%)");
        v.tone = QStringLiteral("red");
        v.warning = true;
    } else {
        v.text = label + QStringLiteral(": 剩余 ¥") + ui::formatMinor(remaining) + QStringLiteral(" (") + pct
            + QStringLiteral("%)");
        v.tone = QStringLiteral("green");
    }
    return v;
}

} // namespace zm::editor
