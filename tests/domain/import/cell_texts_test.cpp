#include "domain/import/cell_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zm::test {
using namespace zm::imports;

TEST(CellTextsTest, TextsBehaveAsTheirOwnStrings)
{
    std::vector<QString> texts;
    std::vector<QString> expected;
    {
        auto arena = std::make_unique<CellTextArena>();
        // Enough texts to fill several blocks, and a long one of its own.
        for (int i = 0; i < 20000; ++i) {
            expected.push_back(QStringLiteral("备注%1").arg(i));
            texts.push_back(arena->text(expected.back()));
        }
        expected.push_back(QString(5000, QChar(u'长')));
        texts.push_back(arena->text(expected.back()));
        expected.push_back(QStringLiteral("12.5"));
        texts.push_back(arena->latin1("12.5", 4));
        char16_t* room = arena->room(10);
        room[0] = u'a';
        room[1] = u'b';
        expected.push_back(QStringLiteral("ab"));
        texts.push_back(arena->commit(2));
        EXPECT_TRUE(arena->text(QStringView()).isEmpty());
        EXPECT_FALSE(arena->text(QStringView()).isNull());
    } // the arena goes first: its texts live on
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], expected[i]);
        EXPECT_EQ(texts[i].utf16()[texts[i].size()], 0) << i; // terminated
    }
    // An edit changes that text alone, a neighbour in its block keeps its own.
    QString edited = texts[5];
    edited.append(QStringLiteral("改"));
    texts[6].append(QStringLiteral("尾巴"));
    texts[7].replace(0, 1, QStringLiteral("X"));
    EXPECT_EQ(edited, QStringLiteral("备注5改"));
    EXPECT_EQ(texts[5], QStringLiteral("备注5"));
    EXPECT_EQ(texts[6], QStringLiteral("备注6尾巴"));
    EXPECT_EQ(texts[7], QStringLiteral("X注7"));
    EXPECT_EQ(texts[8], QStringLiteral("备注8"));
    // The last text alive in a block may grow in place without harm.
    QString last = texts[100];
    texts.clear();
    last.append(QString(300, QChar(u'x')));
    EXPECT_EQ(last, QStringLiteral("备注100") + QString(300, QChar(u'x')));
}

TEST(CellTextsTest, EqualTextsOfAColumnAreShared)
{
    CellTexts texts;
    const QString a = texts.cell(0, u"支出");
    const QString b = texts.cell(1, u"支出");
    const QString c = texts.cell(0, u"支出");
    EXPECT_EQ(a.constData(), c.constData());
    EXPECT_NE(a.constData(), b.constData());
    // The last few texts of a column are remembered: many new ones push out the oldest.
    for (int i = 0; i < 40; ++i)
        texts.cell(0, QStringLiteral("类%1").arg(i));
    EXPECT_NE(texts.cell(0, u"支出").constData(), a.constData());
    EXPECT_EQ(texts.cell(0, u"类39").constData(), texts.cell(0, u"类39").constData());
    // A column of texts that never repeat is written without looking, and
    // still gives texts equal to the cells.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(texts.cell(2, QStringLiteral("2026-01-01 00:%1").arg(i)), QStringLiteral("2026-01-01 00:%1").arg(i));
    EXPECT_EQ(texts.cell(2, u"同"), texts.cell(2, u"同"));
    EXPECT_EQ(texts.cell(0, u""), QString());
    EXPECT_EQ(texts.cell(500, u"远"), QStringLiteral("远"));
}

} // namespace zm::test
