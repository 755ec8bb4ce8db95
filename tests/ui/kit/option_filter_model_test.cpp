/*
 * Exercises the model that narrows a list of options to those matching a query. Options go in
 * through setOptions() and the text through setQuery(), in either order, and the rows then show
 * what matches. Results are compared with optionMatchesQuery() applied directly, and the row
 * signals are replayed into a separate list, since a view knows the model only through them.
 * Options may be plain maps or typed OptionValue objects.
 */
#include "ui/kit/kit_rules.h"
#include "ui/kit/option_filter_model.h"
#include "ui/kit/option_value.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace zm::ui {
namespace {

// The keys are the ones the search reads, and the value repeats the label because these tests only
// look at labels.
QVariantMap option(const QString& label, const QString& subtitle, const QString& searchText)
{
    return {{QStringLiteral("value"), label},
            {QStringLiteral("label"), label},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("searchText"), searchText}};
}

QVariantList currencyOptions()
{
    // The words are spread so that each searched field matters: "dollar" occurs only in search
    // texts and 元 only in labels. The lira has no search text and can be found by label or
    // subtitle alone.
    return {option(QStringLiteral("美元"), QStringLiteral("USD · $"), QStringLiteral("usd dollar")),
            option(QStringLiteral("欧元"), QStringLiteral("EUR · €"), QStringLiteral("eur euro")),
            option(QStringLiteral("英镑"), QStringLiteral("GBP · £"), QStringLiteral("gbp pound")),
            option(QStringLiteral("澳大利亚元"), QStringLiteral("AUD · A$"), QStringLiteral("aud dollar")),
            option(QStringLiteral("日元"), QStringLiteral("JPY · ¥"), QStringLiteral("jpy yen")),
            option(QStringLiteral("土耳其里拉"), QStringLiteral("TRY · ₺"), QString()),
            option(QStringLiteral("加拿大元"), QStringLiteral("CAD · C$"), QStringLiteral("cad dollar"))};
}

// The labels the model shows, as its rows read.
QStringList shownLabels(const OptionFilterModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.data(model.index(r), OptionFilterModel::optionRole)
                   .toMap()
                   .value(QStringLiteral("label"))
                   .toString();
    return out;
}

// The labels the query keeps, filtered in one pass as the list script did.
QStringList expectedLabels(const QVariantList& options, const QString& query)
{
    // Uses the matching rule itself, so a difference from the model points at its row keeping and
    // not at the rule.
    QStringList out;
    for (const QVariant& v : options) {
        const QVariantMap m = v.toMap();
        if (optionMatchesQuery(m.value(QStringLiteral("label")).toString(),
                               m.value(QStringLiteral("subtitle")).toString(),
                               m.value(QStringLiteral("searchText")).toString(), query))
            out << m.value(QStringLiteral("label")).toString();
    }
    return out;
}

TEST(OptionFilterModel, EveryQueryShowsTheMatchingOptionsAndItsSignalsDescribeTheChange)
{
    OptionFilterModel model;
    const QVariantList options = currencyOptions();
    model.setOptions(options);

    // A mirror kept up to date from the row signals alone: it equals the
    // model after every query only when each removal and insertion is
    // reported where it happened.
    QStringList mirror = shownLabels(model);
    // Both ends are included: rows 2 to 4 are three entries, hence the + 1.
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { mirror.remove(first, last - first + 1); });
    // The new rows are read while the signal is being handled, so the model has to hold them at
    // their final place for this step by then. Going upwards keeps each r valid, since every
    // insert shifts the entries behind it.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        for (int r = first; r <= last; ++r)
            mirror.insert(r,
                          model.data(model.index(r), OptionFilterModel::optionRole)
                              .toMap()
                              .value(QStringLiteral("label"))
                              .toString());
    });
    // A reset would tell a view to drop everything, including its scroll position, and would leave
    // the mirror out of date.
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The order moves between very different results: the spaces show all seven options, "zzz"
    // removes them all, and 元 brings five back. Single letters change rows in the middle of the
    // list, where a wrong index would show.
    const QStringList queries = {QStringLiteral("dollar"), QStringLiteral("d"),      QStringLiteral("u"),
                                 QStringLiteral("eur"),    QStringLiteral("  "),     QStringLiteral("zzz"),
                                 QStringLiteral("元"),     QStringLiteral("USD"),    QStringLiteral(""),
                                 QStringLiteral("a"),      QStringLiteral("土耳其"), QStringLiteral("")};
    for (const QString& q : queries) {
        model.setQuery(q);
        const QStringList expected = expectedLabels(options, q);
        EXPECT_EQ(shownLabels(model), expected) << qPrintable(q);
        EXPECT_EQ(mirror, expected) << qPrintable(q);
        EXPECT_EQ(model.count(), expected.size()) << qPrintable(q);
    }
    EXPECT_EQ(resets, 0);
}

TEST(OptionFilterModel, NewOptionsKeepTheQueryAndOutOfRangeRowsAreEmpty)
{
    OptionFilterModel model;
    // The query is set while the model is still empty and has to apply to the options that arrive
    // later.
    model.setQuery(QStringLiteral("dollar"));
    model.setOptions(currencyOptions());
    EXPECT_EQ(shownLabels(model),
              (QStringList{QStringLiteral("美元"), QStringLiteral("澳大利亚元"), QStringLiteral("加拿大元")}));
    // Three rows match, at 0 to 2, so 3 is the first index past the end. It and -1 give an invalid
    // value, not a crash.
    EXPECT_FALSE(model.optionAt(3).isValid());
    EXPECT_FALSE(model.optionAt(-1).isValid());
    model.setOptions({});
    EXPECT_EQ(model.count(), 0);
}

TEST(OptionFilterModel, TypedOptionsAreSearchedByTheirLabelAndSubtitle)
{
    // What a view model's QList<OptionValue> becomes on its way through QML.
    QVariantList options;
    // These carry no separate search text, so label and subtitle are all there is to match.
    for (const auto& [label, subtitle] :
         {std::pair{QStringLiteral("餐饮"), QString()}, std::pair{QStringLiteral("餐饮 · 午餐"), QString()},
          std::pair{QStringLiteral("交通"), QStringLiteral("地铁")}})
        options << QVariant::fromValue(
            OptionValue{.value = label, .label = label, .subtitle = subtitle, .tileKey = {}});
    OptionFilterModel model;
    model.setOptions(options);
    // Reads each row back as an OptionValue: the model has to hand out an option in the type it
    // was given, not turned into a map.
    const auto shown = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r), OptionFilterModel::optionRole).value<OptionValue>().label;
        return out;
    };
    model.setQuery(QStringLiteral("午餐"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("餐饮 · 午餐")}));
    // The word stands only in the subtitle of 交通, so this fails if typed options are searched by
    // label alone.
    model.setQuery(QStringLiteral("地铁"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("交通")}));
    // Found in 餐饮 and in 餐饮 · 午餐, but in neither text of the third option.
    model.setQuery(QStringLiteral("餐"));
    EXPECT_EQ(model.count(), 2);
}

} // namespace
} // namespace zm::ui
