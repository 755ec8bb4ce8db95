// The tag screens' view models: `TagRankingsNotifier` ("/stats/tags", the
// ranking of tags for one period and bucket, with its donut) and
// `TagDetailStatsNotifier` ("/stats/tag/:id", one tag's totals, children,
// categories and bills). Both write only the shared tag period (mode and
// offset), the bucket and the roll-up switch; the detail's own choices
// (category bucket, expanded) live as long as the view model.
#pragma once

#include "features/framework/screen_inputs.h"
#include "features/stats/stats_chart_values.h"
#include "features/stats/stats_codes_qml.h"
#include "features/stats/stats_rows_model.h"
#include "features/stats/tag_stats_providers.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqml.h>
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

// A row of the tag ranking; `color` is the tag's colour text, empty for
// none; `ratio` in basis points.
class TagRankingRow {
    Q_GADGET
    QML_VALUE_TYPE(tagRankingRow)
    Q_PROPERTY(QString tagId MEMBER tagId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString parentName MEMBER parentName CONSTANT)
    Q_PROPERTY(bool isGroup MEMBER isGroup CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)
    Q_PROPERTY(QString ratioText MEMBER ratioText CONSTANT)

public:
    QString tagId, name, parentName;
    bool isGroup = false;
    QString color, amountText;
    int count = 0;
    int ratio = 0;
    QString ratioText;

    friend bool operator==(const TagRankingRow&, const TagRankingRow&) = default;
};

// The ranking's donut: every slice, the first five for the legend, and the
// centre texts.
class TagRankingDonut {
    Q_GADGET
    QML_VALUE_TYPE(tagRankingDonut)
    Q_PROPERTY(QList<zm::stats::StatsDonutSlice> slices MEMBER slices CONSTANT)
    Q_PROPERTY(QList<zm::stats::StatsDonutSlice> legend MEMBER legend CONSTANT)
    Q_PROPERTY(QString centerLabel MEMBER centerLabel CONSTANT)
    Q_PROPERTY(QString centerValue MEMBER centerValue CONSTANT)

public:
    QList<StatsDonutSlice> slices, legend;
    QString centerLabel, centerValue;

    friend bool operator==(const TagRankingDonut&, const TagRankingDonut&) = default;
};

// The ranking's texts; all empty without data (`totalText` empty: nothing
// loaded).
class TagRankingsView {
    Q_GADGET
    QML_VALUE_TYPE(tagRankingsView)
    Q_PROPERTY(bool hasTags MEMBER hasTags CONSTANT)
    Q_PROPERTY(bool hasGroups MEMBER hasGroups CONSTANT)
    Q_PROPERTY(QString totalLabel MEMBER totalLabel CONSTANT)
    Q_PROPERTY(QString totalText MEMBER totalText CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    Q_PROPERTY(QString activeText MEMBER activeText CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(zm::stats::TagRankingDonut donut MEMBER donut CONSTANT)

public:
    bool hasTags = false;
    bool hasGroups = false;
    QString totalLabel, totalText, countText, activeText, emptyText;
    TagRankingDonut donut;

    friend bool operator==(const TagRankingsView&, const TagRankingsView&) = default;
};

// The line above a tag's figures: `kind` group (a group's own view),
// parent (a child tag: its group, `tagId` and `color`) or none.
class TagDetailHeader {
    Q_GADGET
    QML_VALUE_TYPE(tagDetailHeader)
    Q_PROPERTY(zm::stats::statcodes::TagHeaderKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString tagId MEMBER tagId CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)

public:
    TagHeaderKind kind = TagHeaderKind::none;
    QString text, tagId, color;

    friend bool operator==(const TagDetailHeader&, const TagDetailHeader&) = default;
};

class TagDetailSummary {
    Q_GADGET
    QML_VALUE_TYPE(tagDetailSummary)
    Q_PROPERTY(QString expenseText MEMBER expenseText CONSTANT)
    Q_PROPERTY(QString incomeText MEMBER incomeText CONSTANT)
    Q_PROPERTY(QString netText MEMBER netText CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)

public:
    QString expenseText, incomeText, netText, countText;

    friend bool operator==(const TagDetailSummary&, const TagDetailSummary&) = default;
};

// A child tag of a group's view ("#name · n 笔 · amounts"); `isDirect` is
// the group's own bills.
class TagChildChip {
    Q_GADGET
    QML_VALUE_TYPE(tagChildChip)
    Q_PROPERTY(QString tagId MEMBER tagId CONSTANT)
    Q_PROPERTY(bool isDirect MEMBER isDirect CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    QString tagId;
    bool isDirect = false;
    QString color, label;

    friend bool operator==(const TagChildChip&, const TagChildChip&) = default;
};

// A category of a tag's composition: `name` with its count, `plainName`
// without, `colorHex` the stored fill, `color` the resolved one.
class TagCategoryRow {
    Q_GADGET
    QML_VALUE_TYPE(tagCategoryRow)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString plainName MEMBER plainName CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString parentIconKey MEMBER parentIconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(int ratio MEMBER ratio CONSTANT)

public:
    qint64 categoryId = 0;
    QString name, plainName, iconKey, parentIconKey, colorHex;
    QColor color;
    QString amountText;
    int ratio = 0;

    friend bool operator==(const TagCategoryRow&, const TagCategoryRow&) = default;
};

// A bill of the tag; `recordType` and `subType` as stored, `income` for
// the income type, `refund` for an expense or income below zero.
class TagBill {
    Q_GADGET
    QML_VALUE_TYPE(tagBill)
    Q_PROPERTY(QString recordId MEMBER recordId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(bool income MEMBER income CONSTANT)
    Q_PROPERTY(int recordType MEMBER recordType CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString categoryLabel MEMBER categoryLabel CONSTANT)
    Q_PROPERTY(QString iconKey MEMBER iconKey CONSTANT)
    Q_PROPERTY(QString parentIconKey MEMBER parentIconKey CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(bool refund MEMBER refund CONSTANT)

public:
    QString recordId, title, subtitle, amountText;
    bool income = false;
    int recordType = 0;
    int subType = 0;
    QString categoryLabel, iconKey, parentIconKey, colorHex;
    bool refund = false;

    friend bool operator==(const TagBill&, const TagBill&) = default;
};

// The bills of one local day, in list order.
class TagBillDay {
    Q_GADGET
    QML_VALUE_TYPE(tagBillDay)
    Q_PROPERTY(QString date MEMBER date CONSTANT)
    Q_PROPERTY(QList<zm::stats::TagBill> bills MEMBER bills CONSTANT)

public:
    QString date;
    QList<TagBill> bills;

    friend bool operator==(const TagBillDay&, const TagBillDay&) = default;
};

// One entry of the bills as one flat list, for a list view that makes the
// entries in sight only: a day's date line (`isDay`), or one of its bills.
class TagBillEntry {
    Q_GADGET
    QML_VALUE_TYPE(tagBillEntry)
    Q_PROPERTY(bool isDay MEMBER isDay CONSTANT)
    Q_PROPERTY(QString date MEMBER date CONSTANT)
    Q_PROPERTY(zm::stats::TagBill bill MEMBER bill CONSTANT)

public:
    bool isDay = false;
    QString date;
    TagBill bill; // bills only

    friend bool operator==(const TagBillEntry&, const TagBillEntry&) = default;
};

// The days' entries in order: each day's date line, then its bills.
QList<TagBillEntry> tagBillEntriesOf(const QList<TagBillDay>& days);

// One tag's page; empty without data (`title` empty: nothing loaded). Its
// bills by day are the view model's `days`.
class TagDetailView {
    Q_GADGET
    QML_VALUE_TYPE(tagDetailView)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(zm::stats::TagDetailHeader header MEMBER header CONSTANT)
    Q_PROPERTY(zm::stats::TagDetailSummary summary MEMBER summary CONSTANT)
    Q_PROPERTY(QList<zm::stats::TagChildChip> children MEMBER children CONSTANT)
    Q_PROPERTY(bool showCategory MEMBER showCategory CONSTANT)
    Q_PROPERTY(QList<zm::stats::TagCategoryRow> categoryRows MEMBER categoryRows CONSTANT)
    Q_PROPERTY(QString categoryEmptyText MEMBER categoryEmptyText CONSTANT)
    Q_PROPERTY(QString billTitle MEMBER billTitle CONSTANT)
    Q_PROPERTY(QString billEmptyText MEMBER billEmptyText CONSTANT)

public:
    QString title, color;
    TagDetailHeader header;
    TagDetailSummary summary;
    QList<TagChildChip> children;
    bool showCategory = false;
    QList<TagCategoryRow> categoryRows;
    QString categoryEmptyText, billTitle, billEmptyText;

    friend bool operator==(const TagDetailView&, const TagDetailView&) = default;
};

struct TagChildChipList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::TagChildChip>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::TagChildChip)
};
struct TagCategoryRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::TagCategoryRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::TagCategoryRow)
};
struct TagBillList {
    Q_GADGET
    QML_FOREIGN(QList<zm::stats::TagBill>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::stats::TagBill)
};

// The period part both tag screens share: mode, offset, the label and the
// reset text of the resolved period, and the writes of the period bar.
class TagPeriodNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(zm::stats::statcodes::TagStatsPeriodMode mode READ mode NOTIFY periodChanged)
    Q_PROPERTY(int offset READ offset NOTIFY periodChanged)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY periodChanged)
    Q_PROPERTY(QString resetText READ resetText NOTIFY periodChanged)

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
    void periodChanged();

protected:
    // What the period group shows.
    struct ShownPeriod {
        TagStatsPeriodMode mode = TagStatsPeriodMode::all;
        int offset = 0;
        QString label;
        bool operator==(const ShownPeriod&) const = default;
    };
    void followInputs() override;
    // The period of the loaded view data (none in mode all or while loading).
    virtual std::optional<ledger::BillingPeriod> loadedPeriod() const = 0;
    int startDay() const;
    qint64 nowMs() const;
    // Emits `periodChanged` when the period shows otherwise than announced
    // last.
    void announcePeriod();
    // Stores `value` into `shown` and answers whether it differed (always
    // true the first time).
    template <typename T>
    static bool differs(std::optional<T>& shown, T value)
    {
        if (shown && *shown == value)
            return false;
        shown = std::move(value);
        return true;
    }

private:
    std::optional<ShownPeriod> m_shownPeriod;
};

class TagRankingsNotifier : public TagPeriodNotifier {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(zm::stats::statcodes::StatBucket bucket READ bucket WRITE setBucket NOTIFY choicesChanged)
    Q_PROPERTY(bool rollup READ rollup WRITE setRollup NOTIFY choicesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(zm::stats::TagRankingsView view READ view NOTIFY viewChanged)
    // TagRankingRow per ranked tag.
    Q_PROPERTY(zm::stats::StatsRowsModel* rows READ rows CONSTANT)

public:
    explicit TagRankingsNotifier(QObject* parent = nullptr);

    StatBucket bucket() const;
    void setBucket(StatBucket bucket);
    bool rollup() const;
    void setRollup(bool on);
    bool loading() const;
    QString error() const;
    TagRankingsView view() const { return m_view; }
    StatsRowsModel* rows() { return &m_rows; }

    // After the first frame: a non-zero offset back to 0 (the mode stays).
    Q_INVOKABLE void resetOffsetOnOpen();

signals:
    void choicesChanged();
    void statusChanged();
    void viewChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;
    std::optional<ledger::BillingPeriod> loadedPeriod() const override;

private:
    struct ShownStatus {
        bool loading = true;
        QString error;
        bool operator==(const ShownStatus&) const = default;
    };
    std::optional<TagRankingsViewData> m_data;
    TagRankingsView m_view;
    StatsRowsModel m_rows;
    std::optional<std::pair<StatBucket, bool>> m_shownChoices;
    std::optional<ShownStatus> m_shownStatus;
    std::optional<TagRankingsView> m_shownView;
};

class TagDetailStatsNotifier : public TagPeriodNotifier {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString tagId READ tagId WRITE setTagId NOTIFY tagIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(zm::stats::TagDetailView view READ view NOTIFY viewChanged)
    Q_PROPERTY(zm::stats::statcodes::StatBucket categoryBucket READ categoryBucket WRITE setCategoryBucket NOTIFY
                   choicesChanged)
    Q_PROPERTY(bool categoryExpanded READ categoryExpanded WRITE setCategoryExpanded NOTIFY choicesChanged)
    // TagBillDay per local day with bills, newest first; while nothing is
    // loaded the last loaded days stay, as the page keeps the last view.
    Q_PROPERTY(zm::stats::StatsRowsModel* days READ days CONSTANT)
    // The same days as TagBillEntry rows, one per date line and bill.
    Q_PROPERTY(zm::stats::StatsRowsModel* billEntries READ billEntries CONSTANT)

public:
    explicit TagDetailStatsNotifier(QObject* parent = nullptr);

    QString tagId() const { return m_tagId; }
    void setTagId(const QString& id);
    bool loading() const;
    QString error() const;
    TagDetailView view() const { return m_view; }
    // The shown bucket: the one picked here, else income for income-only
    // data, else expense.
    StatBucket categoryBucket() const;
    void setCategoryBucket(StatBucket bucket);
    bool categoryExpanded() const { return m_expanded; }
    void setCategoryExpanded(bool on);
    StatsRowsModel* days() { return &m_days; }
    StatsRowsModel* billEntries() { return &m_billEntries; }

signals:
    void tagIdChanged();
    void choicesChanged();
    void statusChanged();
    void viewChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;
    std::optional<ledger::BillingPeriod> loadedPeriod() const override;

private:
    struct ShownStatus {
        bool loading = true;
        QString error;
        bool operator==(const ShownStatus&) const = default;
    };
    TagDetailKey key() const;
    void rebuild();
    QList<TagCategoryRow> categoryRows(const TagDetailViewData& d, bool income) const;
    QList<TagBillDay> billDays(const TagDetailViewData& d) const;

    QString m_tagId;
    std::optional<StatBucket> m_pickedBucket;
    bool m_expanded = true;
    std::optional<TagDetailViewData> m_data;
    QString m_error;
    bool m_loading = true;
    TagDetailView m_view;
    StatsRowsModel m_days;
    StatsRowsModel m_billEntries;
    std::optional<std::pair<StatBucket, bool>> m_shownChoices;
    std::optional<ShownStatus> m_shownStatus;
    std::optional<TagDetailView> m_shownView;
};

} // namespace zm::stats
