// The tag screens' view models: `TagRankingsNotifier` ("/stats/tags", the
// ranking of tags for one period and bucket, with its donut) and
// `TagDetailStatsNotifier` ("/stats/tag/:id", one tag's totals, children,
// categories and bills). Both write only the shared tag period (mode and
// offset), the bucket and the roll-up switch; the detail's own choices
// (category bucket, expanded) live as long as the view model.
#pragma once

#include "features/framework/screen_inputs.h"
#include "features/stats/tag_stats_providers.h"

#include <QColor>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::stats {

// The parts of a tag donut: the items above 0 in order, each coloured by
// its tag colour or the palette entry of its position, with its share of
// the ring (the shared basis-point split).
struct TagDonutSlice {
    QString label;
    QColor color;
    int basisPoints = 0;
    QString ratioText;
};
std::vector<TagDonutSlice> tagDonutSlices(const std::vector<TagRankingItem>& items);

// The amount text of a child-tag chip: "-¥" expense and "+¥" income joined
// by a space (a negative amount flips its sign), "¥0.00" when both are 0.
QString tagChildAmountText(const BigInt& expenseMinor, const BigInt& incomeMinor);

// What the tag screens' period pickers open on: the shown period (resolved
// while the view data loads) and today's billing month and year.
class TagPickerSeed {
    Q_GADGET
    QML_VALUE_TYPE(tagPickerSeed)
    Q_PROPERTY(bool loaded MEMBER loaded CONSTANT)
    Q_PROPERTY(int year MEMBER year CONSTANT)
    Q_PROPERTY(int month MEMBER month CONSTANT)
    Q_PROPERTY(int currentYear MEMBER currentYear CONSTANT)
    Q_PROPERTY(int currentMonth MEMBER currentMonth CONSTANT)
    Q_PROPERTY(int currentBillingYear MEMBER currentBillingYear CONSTANT)

public:
    bool loaded = false;
    int year = 0;
    int month = 0;
    int currentYear = 0;
    int currentMonth = 0;
    int currentBillingYear = 0;
};

// The period part both tag screens share: mode, offset, the label and the
// reset text of the resolved period, and the writes of the period bar.
class TagPeriodNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(zm::stats::statcodes::TagStatsPeriodMode mode READ mode NOTIFY changed)
    Q_PROPERTY(int offset READ offset NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(QString resetText READ resetText NOTIFY changed)

public:
    explicit TagPeriodNotifier(QObject* parent = nullptr);

    TagStatsPeriodMode mode() const;
    int offset() const;
    // formatTagStatsPeriodLabel of the loaded period; empty while loading.
    QString periodLabel() const;
    // "回本月" / "回本年"; empty in mode all or at offset 0.
    QString resetText() const;

    // A mode other than the current one: set it and the offset back to 0.
    Q_INVOKABLE void chooseMode(zm::stats::statcodes::TagStatsPeriodMode mode);
    Q_INVOKABLE void previousPeriod();
    Q_INVOKABLE void nextPeriod();
    Q_INVOKABLE void resetPeriod();
    Q_INVOKABLE void pickYear(int year);
    Q_INVOKABLE void pickMonth(int year, int month);
    // The shown period and today's, for the pickers.
    Q_INVOKABLE zm::stats::TagPickerSeed pickerSeed() const;

signals:
    void changed();

protected:
    void followInputs() override;
    // The period of the loaded view data (none in mode all or while loading).
    virtual std::optional<ledger::BillingPeriod> loadedPeriod() const = 0;
    int startDay() const;
    qint64 nowMs() const;
    // Emits `changed` when `shown` differs from what was announced last.
    void announce(const QVariantMap& shown);

private:
    std::optional<QVariantMap> m_shown;
};

class TagRankingsNotifier : public TagPeriodNotifier {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(zm::stats::statcodes::StatBucket bucket READ bucket WRITE setBucket NOTIFY changed)
    Q_PROPERTY(bool rollup READ rollup WRITE setRollup NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

public:
    explicit TagRankingsNotifier(QObject* parent = nullptr);

    StatBucket bucket() const;
    void setBucket(StatBucket bucket);
    bool rollup() const;
    void setRollup(bool on);
    bool loading() const;
    QString error() const;
    // {hasTags, hasGroups, totalLabel, totalText, countText, activeText,
    // rows [{tagId, name, parentName, isGroup, color, amountText, count,
    // ratio, ratioText}], emptyText, donut {slices, legend, centerLabel,
    // centerValue}}; empty without data.
    QVariantMap view() const { return m_view; }

    // After the first frame: a non-zero offset back to 0 (the mode stays).
    Q_INVOKABLE void resetOffsetOnOpen();

protected:
    void followInputs() override;
    void inputsChanged() override;
    std::optional<ledger::BillingPeriod> loadedPeriod() const override;

private:
    std::optional<TagRankingsViewData> m_data;
    QVariantMap m_view;
};

class TagDetailStatsNotifier : public TagPeriodNotifier {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString tagId READ tagId WRITE setTagId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(
        zm::stats::statcodes::StatBucket categoryBucket READ categoryBucket WRITE setCategoryBucket NOTIFY changed)
    Q_PROPERTY(bool categoryExpanded READ categoryExpanded WRITE setCategoryExpanded NOTIFY changed)

public:
    explicit TagDetailStatsNotifier(QObject* parent = nullptr);

    QString tagId() const { return m_tagId; }
    void setTagId(const QString& id);
    bool loading() const;
    QString error() const;
    // {title, color, header {kind: "group"|"parent"|"", text, tagId, color},
    // summary {expenseText, incomeText, netText, countText}, children [...],
    // showCategory, categoryRows, categoryEmptyText, billTitle, billEmptyText,
    // days [{date, bills [...]}]}; empty without data.
    QVariantMap view() const { return m_view; }
    // The shown bucket: the one picked here, else income for income-only
    // data, else expense.
    StatBucket categoryBucket() const;
    void setCategoryBucket(StatBucket bucket);
    bool categoryExpanded() const { return m_expanded; }
    void setCategoryExpanded(bool on);

protected:
    void followInputs() override;
    void inputsChanged() override;
    std::optional<ledger::BillingPeriod> loadedPeriod() const override;

private:
    TagDetailKey key() const;
    void rebuild();
    QVariantList categoryRows(const TagDetailViewData& d, bool income) const;
    QVariantList billDays(const TagDetailViewData& d) const;

    QString m_tagId;
    std::optional<StatBucket> m_pickedBucket;
    bool m_expanded = true;
    std::optional<TagDetailViewData> m_data;
    QString m_error;
    bool m_loading = true;
    QVariantMap m_view;
};

} // namespace zm::stats
