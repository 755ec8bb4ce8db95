// Reading a few columns of a table into a small struct of the caller's: the
// read path of the heavy queries (trend, statistics, reports), which need a
// handful of columns of every record and no text they do not use.
//
//   struct TrendRow { qint64 recordTime = 0; qint64 type = 0; qint64 moneyMinor = 0; };
//   using TrendRead = ColumnSubset<RecordsTable, TrendRow,
//                                  Pick<RecordsTable::k_recordTime, &TrendRow::recordTime>,
//                                  Pick<RecordsTable::k_type, &TrendRow::type>,
//                                  Pick<RecordsTable::k_moneyMinor, &TrendRow::moneyMinor>>;
//   std::vector<TrendRow> rows = TrendRead::select(c, "WHERE account_book_id = ?1", {bookId});
//
// Each member must have the column's field type (std::optional<T> for a
// nullable column); a money column may also go into a qint64 (the layer
// never stores a wider value). Anything else needs a conversion:
// PickAs<column, member, Convert> stores Convert{}(field). Both are checked
// at compile time.
#pragma once

#include "data/db/connection.h"
#include "data/db/table.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace zm::db {

// Column `Column` of the table into member `Member` of the light struct.
template <int Column, auto Member>
struct Pick {
    static constexpr int column = Column;
    static constexpr auto member = Member;
    using Convert = void;
};

// Column `Column` into member `Member` through `ConvertFn`, a default-
// constructible callable taking the column's field type.
template <int Column, auto Member, typename ConvertFn>
struct PickAs {
    static constexpr int column = Column;
    static constexpr auto member = Member;
    using Convert = ConvertFn;
};

namespace detail {

template <typename Light, auto Member>
using MemberType = std::remove_cvref_t<decltype(std::declval<Light&>().*Member)>;

// The type a column is read into without a conversion: its field type, or
// qint64 for a money column whose member is a qint64.
template <typename Table, typename Light, typename P>
struct PickRead {
    static constexpr ColumnSpec spec = Table::kSpec.columns[P::column];
    using Field = std::conditional_t<spec.nullable, std::optional<typename StorageCpp<spec.type>::type>,
                                     typename StorageCpp<spec.type>::type>;
    using Member = MemberType<Light, P::member>;
    using Money64 = std::conditional_t<spec.nullable, std::optional<qint64>, qint64>;
    static constexpr bool money64 = spec.type == StorageType::money && std::is_same_v<Member, Money64>;
    using Read = std::conditional_t<money64, Money64, Field>;

    static constexpr bool valid()
    {
        if constexpr (std::is_void_v<typename P::Convert>)
            return std::is_same_v<Member, Field> || money64;
        else
            return std::is_default_constructible_v<
                       typename P::
                           Convert> && std::is_invocable_v<const typename P::Convert&, Field&&> && std::is_assignable_v<Member&, std::invoke_result_t<const typename P::Convert&, Field&&>>;
    }
};

} // namespace detail

template <typename Table, typename Light, typename... Picks>
class ColumnSubset {
    static_assert(sizeof...(Picks) > 0, "a subset reads at least one column");
    static_assert(((Picks::column >= 0 && Picks::column < Table::kSpec.columnCount) && ...),
                  "a picked column is not a column of the table");
    static_assert((detail::PickRead<Table, Light, Picks>::valid() && ...),
                  "a picked member does not have the column's field type (std::optional for a nullable column, "
                  "qint64 allowed for money); use PickAs with a conversion");

public:
    // SELECT "a", "b", ... FROM "table": the picked columns in pick order.
    static const QString& selectText()
    {
        static const QString text = [] {
            const TableInfo& t = Table::Row::tableInfo();
            QStringList names;
            (names << ... << t.columns()[static_cast<size_t>(Picks::column)].quotedName);
            return QStringLiteral("SELECT ") + names.join(QLatin1String(", ")) + QStringLiteral(" FROM ")
                + t.quotedName();
        }();
        return text;
    }

    // The same with more result columns after the picked ones (e.g.
    // "rowid"): SELECT "a", "b", ..., <extraColumns> FROM "table". Read the
    // extra columns by position from columnCount() on.
    static QString selectTextWith(const QString& extraColumns)
    {
        const TableInfo& t = Table::Row::tableInfo();
        QString text = selectText();
        text.chop(t.quotedName().size() + 6); // " FROM " and the table
        return text + QStringLiteral(", ") + extraColumns + QStringLiteral(" FROM ") + t.quotedName();
    }
    static constexpr int columnCount() { return static_cast<int>(sizeof...(Picks)); }

    // Fills `out` from the current row of a statement that selects the
    // picked columns in pick order. Throws InvalidDataError for NULL in a
    // NOT NULL column; otherwise what a conversion throws.
    static void read(const RowCursor& row, Light& out)
    {
        const TableInfo& t = Table::Row::tableInfo(); // once per row: it is out of line
        int position = 0;
        (readOne<Picks>(row, position++, out, t), ...);
    }

    // The picked columns of the rows `tailSql` selects (WHERE / ORDER BY /
    // LIMIT over the table, addressed by its own name), in result order.
    // Fails like Connection::forEachRow and read().
    static std::vector<Light> select(Connection& c, const QString& tailSql = QString(), const SqlArgs& args = {})
    {
        std::vector<Light> out;
        c.forEachRow(tailSql.isEmpty() ? selectText() : selectText() + QLatin1Char(' ') + tailSql, args,
                     [&out](const RowCursor& row) { read(row, out.emplace_back()); });
        return out;
    }

private:
    template <typename P>
    static void readOne(const RowCursor& row, int position, Light& out, const TableInfo& t)
    {
        using Read = detail::PickRead<Table, Light, P>;
        if constexpr (std::is_void_v<typename P::Convert>) {
            detail::readField(row, position, out.*(P::member), t, P::column);
        } else {
            typename Read::Field field{};
            detail::readField(row, position, field, t, P::column);
            out.*(P::member) = typename P::Convert{}(std::move(field));
        }
    }
};

} // namespace zm::db
