#include "domain/import/cell_texts.h"
#include "domain/import/import_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zm::test {
using namespace zm::imports;

TEST(SheetRowsTest, CellStringsBehaveAsTheirOwnStrings)
{
    std::vector<QString> texts;
    std::vector<QString> expected;
    {
        auto table = std::make_unique<SheetRows>();
        table->appendRow();
        // Enough texts to grow the characters many times, and a long one.
        for (int i = 0; i < 20000; ++i) {
            expected.push_back(QStringLiteral("备注%1").arg(i));
            table->appendCell(table->addText(expected.back()));
        }
        expected.push_back(QString(5000, QChar(u'长')));
        table->appendCell(table->addText(expected.back()));
        char16_t* room = table->textRoom(10);
        room[0] = u'a';
        room[1] = u'b';
        expected.push_back(QStringLiteral("ab"));
        table->appendCell(table->commitText(2));
        table->appendCell(table->addText(QStringView()));
        const SheetRowView row = (*table)[0];
        ASSERT_EQ(row.size(), qsizetype(expected.size()) + 1);
        for (qsizetype i = 0; i < row.size(); ++i)
            texts.push_back(row.text(i));
        EXPECT_TRUE(texts.back().isEmpty());
        EXPECT_FALSE(texts.back().isNull());
        texts.pop_back();
        EXPECT_TRUE(row.text(row.size()).isEmpty()); // past the end
    } // the table goes first: its texts live on
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], expected[i]);
        EXPECT_EQ(texts[i].utf16()[texts[i].size()], 0) << i; // terminated
    }
    // An edit changes that text alone, a neighbour keeps its own.
    QString edited = texts[5];
    edited.append(QStringLiteral("改"));
    texts[6].append(QStringLiteral("尾巴"));
    texts[7].replace(0, 1, QStringLiteral("X"));
    EXPECT_EQ(edited, QStringLiteral("备注5改"));
    EXPECT_EQ(texts[5], QStringLiteral("备注5"));
    EXPECT_EQ(texts[6], QStringLiteral("备注6尾巴"));
    EXPECT_EQ(texts[7], QStringLiteral("X注7"));
    EXPECT_EQ(texts[8], QStringLiteral("备注8"));
    // The last text alive may grow in place without harm.
    QString last = texts[100];
    texts.clear();
    last.append(QString(300, QChar(u'x')));
    EXPECT_EQ(last, QStringLiteral("备注100") + QString(300, QChar(u'x')));
}

TEST(SheetRowsTest, RowsKeepTheirOwnLengthsAndCopiesTheirOwnCells)
{
    SheetRows rows{{"a", "", "c"}, {}, {"d"}};
    const SheetText shared = rows.cellAt(0, 0);
    rows.appendRow();
    rows.appendCell(shared);
    rows.appendEmptyCells(2);
    rows.appendCell(rows.addText(u"e"));
    EXPECT_EQ(rows.toLists(), (QList<QStringList>{{"a", "", "c"}, {}, {"d"}, {"a", "", "", "e"}}));
    EXPECT_EQ(rows.cellCount(), 8);
    EXPECT_EQ(rows.lastRowSize(), 4);
    EXPECT_EQ(rows.cellAt(2, 5).size, 0u); // past the row's end
    EXPECT_TRUE(rows[1].isEmpty());
    EXPECT_EQ(rows[0], (QStringList{"a", "", "c"}));
    EXPECT_FALSE(rows[0] == (QStringList{"a", "", "c", ""}));

    // A copy taken while a cell's string is alive, then changed: the
    // original keeps its rows and the string its text.
    const QString held = rows[0].text(2);
    SheetRows copy = rows;
    copy.appendRow();
    copy.appendCell(copy.addText(QString(10000, QChar(u'新'))));
    EXPECT_EQ(rows.size(), 4);
    EXPECT_EQ(copy.size(), 5);
    EXPECT_EQ(copy[4][0].size(), 10000);
    EXPECT_EQ(copy[0], rows[0]);
    EXPECT_EQ(held, QStringLiteral("c"));
    EXPECT_NE(copy, rows);
    copy = rows;
    EXPECT_EQ(copy, rows);
}

TEST(SheetRowsTest, EqualTextsOfAColumnAreShared)
{
    SheetRows table;
    ColumnTexts texts(table);
    const SheetText a = texts.cell(0, u"支出");
    const SheetText b = texts.cell(1, u"支出");
    const SheetText c = texts.cell(0, u"支出");
    EXPECT_EQ(a.offset, c.offset);
    EXPECT_NE(a.offset, b.offset);
    // The last few texts of a column are remembered: many new ones push out the oldest.
    for (int i = 0; i < 40; ++i)
        texts.cell(0, QStringLiteral("类%1").arg(i));
    EXPECT_NE(texts.cell(0, u"支出").offset, a.offset);
    EXPECT_EQ(texts.cell(0, u"类39").offset, texts.cell(0, u"类39").offset);
    // A column of texts that never repeat is written without looking, and
    // still gives texts equal to the cells.
    for (int i = 0; i < 1000; ++i) {
        const QString cell = QStringLiteral("2026-01-01 00:%1").arg(i);
        ASSERT_EQ(table.textOf(texts.cell(2, cell)), cell);
    }
    EXPECT_EQ(table.textOf(texts.cell(2, u"同")), QStringLiteral("同"));
    EXPECT_EQ(texts.cell(0, u"").size, 0u);
    EXPECT_EQ(table.textOf(texts.cell(500, u"远")), QStringLiteral("远"));
}

} // namespace zm::test
