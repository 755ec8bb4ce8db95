#include "features/record_editor/screen/editor_screen.h"

#include "features/record_editor/screen/editor_screen_rules.h"
#include "features/record_editor/screen/editor_toolbar_notifier.h"
#include "features/record_editor/screen/toolbar_pills.h"

namespace zm::editor {
namespace {

std::optional<QString> variantText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

BigInt minorOf(const QVariant& v)
{
    const QString text = v.toString().trimmed();
    bool ok = false;
    const qlonglong small = text.toLongLong(&ok);
    if (ok)
        return BigInt(small);
    try {
        return BigInt(text.toStdString());
    } catch (...) {
        return BigInt(0);
    }
}

} // namespace

double EditorScreen::resolveDesktopKeyHeight(double available, double maximum, double minimum) const
{
    return editor::resolveDesktopKeyHeight(available, maximum, minimum);
}

QVariantMap EditorScreen::desktopDockLayout(const QVariantMap& m) const
{
    DesktopDockInputs in;
    in.height = m.value(QStringLiteral("height")).toDouble();
    in.width = m.value(QStringLiteral("width")).toDouble();
    in.textScale = m.value(QStringLiteral("textScale"), 1.0).toDouble();
    in.pendingOperator = m.value(QStringLiteral("pendingOperator")).toBool();
    in.convertedLine = m.value(QStringLiteral("convertedLine")).toBool();
    in.budgetHintRow = m.value(QStringLiteral("budgetHintRow")).toBool();
    in.savedBanner = m.value(QStringLiteral("savedBanner")).toBool();
    in.errorMessage = m.value(QStringLiteral("errorMessage")).toString();
    in.remarksChip = m.value(QStringLiteral("remarksChip")).toBool();
    in.pillCount = m.value(QStringLiteral("pillCount"), 2).toInt();
    in.attachmentStrip = m.value(QStringLiteral("attachmentStrip")).toBool();
    in.keypadPanelOpen = m.value(QStringLiteral("keypadPanelOpen")).toBool();
    in.remarksPanelOpen = m.value(QStringLiteral("remarksPanelOpen")).toBool();
    const DesktopDockLayout out = editor::desktopDockLayout(in);
    return {{QStringLiteral("middleReserve"), out.middleReserve},
            {QStringLiteral("dockMaximum"), out.dockMaximum},
            {QStringLiteral("keyHeight"), out.keyHeight},
            {QStringLiteral("panelHeight"), out.panelHeight}};
}

QVariantMap EditorScreen::narrowDockLayout(double height, double keyboard, double safeBottom) const
{
    const NarrowDockLayout out = editor::narrowDockLayout(height, keyboard, safeBottom);
    return {{QStringLiteral("middleReserve"), out.middleReserve},
            {QStringLiteral("bottomMaximum"), out.bottomMaximum},
            {QStringLiteral("slotHeight"), out.slotHeight},
            {QStringLiteral("keypadHeight"), out.keypadHeight},
            {QStringLiteral("filler"), out.filler}};
}

int EditorScreen::categoryGridColumns(double width) const { return editor::categoryGridColumns(width); }
double EditorScreen::categoryTileWidth(double width) const { return editor::categoryTileWidth(width); }

QVariantList EditorScreen::typeChips() const
{
    static const char16_t* kLabels[] = {u"支出", u"收入", u"转账", u"报销", u"预支", u"预收"};
    QVariantList out;
    for (int i = 0; i < switchableTypeCount(); ++i)
        out.append(QVariantMap{{QStringLiteral("code"), switchableTypeAt(i)},
                               {QStringLiteral("label"), QString::fromUtf16(kLabels[i])},
                               {QStringLiteral("primary"), i < 3}});
    return out;
}

int EditorScreen::steppedType(int type, int step) const { return editor::steppedType(type, step).value_or(-1); }

int EditorScreen::judgeTypeSwipe(double dx, double dy, double elapsedMs, bool startedOnShield) const
{
    return editor::judgeTypeSwipe(dx, dy, qint64(elapsedMs * 1000), startedOnShield);
}

int EditorScreen::judgeTypeDrag(double dx, double dy, double vx, double vy, bool startedOnShield) const
{
    return editor::judgeTypeDrag(dx, dy, vx, vy, startedOnShield);
}

QString EditorScreen::datePillLabel(const QDateTime& time) const
{
    return editor::datePillLabel(time, QDateTime::currentDateTime());
}

QString EditorScreen::categorySummary(const QString& name, const QVariant& parentName) const
{
    return editor::categorySummary(name, variantText(parentName));
}

QString EditorScreen::convertedLineLabel(bool transfer, const QVariant& accountName, const QString& settlementCode,
                                         const QVariant& settlementName) const
{
    return editor::convertedLineLabel(transfer, variantText(accountName), settlementCode, variantText(settlementName));
}

QVariantList EditorScreen::toolbarPills(const QVariantMap& m) const
{
    ToolbarPillInputs in;
    in.type = m.value(QStringLiteral("type")).toInt();
    // The toolbar notifier's items as it hands them out, or maps {key, enabled}.
    const QVariant items = m.value(QStringLiteral("items"));
    auto add = [&in](const QString& key, bool enabled) {
        if (auto action = entry::diyToolbarActionFromKey(key))
            in.items.append(entry::DiyToolbarItem{*action, enabled});
    };
    if (items.metaType() == QMetaType::fromType<QList<EditorToolbarItem>>()) {
        for (const EditorToolbarItem& item : items.value<QList<EditorToolbarItem>>())
            add(item.key, item.enabled);
    } else {
        for (const QVariant& v : items.toList()) {
            if (v.metaType() == QMetaType::fromType<EditorToolbarItem>()) {
                const auto item = v.value<EditorToolbarItem>();
                add(item.key, item.enabled);
            } else {
                const QVariantMap item = v.toMap();
                add(item.value(QStringLiteral("key")).toString(), item.value(QStringLiteral("enabled")).toBool());
            }
        }
    }
    in.accountName = variantText(m.value(QStringLiteral("accountName")));
    in.recordTime = m.value(QStringLiteral("recordTime")).toDateTime();
    in.now =
        m.contains(QStringLiteral("now")) ? m.value(QStringLiteral("now")).toDateTime() : QDateTime::currentDateTime();
    in.chosenTagNames = m.value(QStringLiteral("chosenTagNames")).toStringList();
    in.hasTagIds = m.value(QStringLiteral("hasTagIds")).toBool();
    in.imageCount = m.value(QStringLiteral("imageCount")).toInt();
    in.showImages = m.value(QStringLiteral("showImages")).toBool();
    in.discountText = m.value(QStringLiteral("discountText")).toString();
    in.amountCurrencySymbol = m.value(QStringLiteral("amountCurrencySymbol")).toString();
    const QString place = m.value(QStringLiteral("locationLabel")).toString();
    if (!place.isEmpty())
        in.locationLabel = place;
    in.excludeBudget = m.value(QStringLiteral("excludeBudget")).toBool();
    in.excludeExIn = m.value(QStringLiteral("excludeExIn")).toBool();
    in.currencyCount = m.value(QStringLiteral("currencyCount")).toInt();
    in.amountCurrency = m.value(QStringLiteral("amountCurrency")).toString();
    in.accountCurrency = m.value(QStringLiteral("accountCurrency")).toString();
    QVariantList out;
    for (const ToolbarPill& pill : editor::toolbarPills(in))
        out.append(QVariantMap{{QStringLiteral("key"), pill.key},
                               {QStringLiteral("label"), pill.label},
                               {QStringLiteral("icon"), pill.icon},
                               {QStringLiteral("active"), pill.active}});
    return out;
}

QVariantMap EditorScreen::budgetHintView(bool yearly, int budgetType, const QVariant& amountMinor,
                                         const QVariant& usedMinor, double percent) const
{
    const BudgetHintView v =
        editor::budgetHintView(yearly, budgetType, minorOf(amountMinor), minorOf(usedMinor), percent);
    return {{QStringLiteral("text"), v.text}, {QStringLiteral("tone"), v.tone}, {QStringLiteral("warning"), v.warning}};
}

} // namespace zm::editor
