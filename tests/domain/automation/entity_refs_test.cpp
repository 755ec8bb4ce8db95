/*
 * Checks how text is turned into a category or an account. A category reference can be an id, a
 * parent and child path or a whole name; an id wins over a name, and a failed path falls back to
 * the whole name. Account references have a strict form, by id or exact name, and a hint form that
 * also accepts partial names. Small helpers reduce a match to its id, so that most cases are a
 * single comparison.
 */
#include "domain/automation/entity_refs.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::automation;

namespace {

catalog::CategoryRef cat(qint64 id, const char* name, qint64 parent = 0, bool hidden = false, qint64 type = 0)
{
    return {id, QString::fromUtf8(name), type, parent, hidden};
}

// No match becomes -1, an id that none of the test data uses, so a missing result cannot be
// mistaken for a hit.
qint64 idOf(const std::optional<catalog::CategoryRef>& c) { return c ? c->id : -1; }

qint64 idOf(const std::optional<FundingAssetRef>& a) { return a ? a->id : -1; }

FundingAssetRef acc(qint64 id, const char* name, qint64 type = 1, qint64 status = 0)
{
    return {id, QString::fromUtf8(name), type, status};
}

QString er(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(EntityRefsTest, PathsAndNamesPreferTheChildAndTheFirstInOrder)
{
    const QList<catalog::CategoryRef> cats{cat(1, "餐饮"), cat(2, "午餐", 1), cat(3, "午餐"), cat(4, "Wi-Fi")};
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("午餐"))), 2);
    for (const char* ref : {"餐饮>午餐", "餐饮/午餐", "餐饮／午餐", "餐饮 - 午餐", " 餐饮 >午餐 "})
        EXPECT_EQ(idOf(matchCategoryByRef(cats, er(ref))), 2) << ref;
    // A name holding a separator is found whole once the path fails.
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("wi-fi"))), 4);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("  "))), -1);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("交通"))), -1);
}

TEST(EntityRefsTest, APathWhoseParentIsAChildFallsBackToTheWholeName)
{
    const QList<catalog::CategoryRef> cats{cat(1, "餐饮"), cat(2, "午餐", 1), cat(3, "饮料", 2), cat(4, "午餐>饮料")};
    // Category 2 is itself a child, so it cannot head a path; "午餐>饮料" is then compared whole and
    // equals the name of 4. With "/" the whole text equals no name, because separators are not
    // unified for that comparison.
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("午餐>饮料"))), 4);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("午餐/饮料"))), -1);
}

TEST(EntityRefsTest, HiddenCategoriesAreFoundOnlyWhenAskedForAndLoseToVisibleOnes)
{
    // 10 hidden; 11 a visible child of the hidden 10, which counts hidden.
    const QList<catalog::CategoryRef> cats{cat(10, "旅行", 0, true), cat(11, "机票", 10), cat(12, "机票", 0, true),
                                           cat(13, "机票"), cat(14, "住宿", 0, true)};
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("住宿"), false)), -1);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("住宿"), true)), 14);
    // The visible 13 wins over the earlier hidden-by-parent 11 and hidden 12.
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("机票"))), 13);
    // Without hidden ones the path has no parent and the whole text no name.
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("旅行>机票"), false)), -1);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("旅行>机票"), true)), 11);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("11"), false)), -1);
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("11"), true)), 11);
    // The result holds list positions, not ids: index 3 is category 13, the one entry that is
    // neither hidden itself nor under a hidden parent.
    EXPECT_EQ((QList<qsizetype>{3}), visibleCategoryPositions(cats));
}

TEST(EntityRefsTest, AnIdWinsOverACategoryOfThatName)
{
    const QList<catalog::CategoryRef> cats{cat(5, "12"), cat(12, "书籍")};
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("12"))), 12);
    // Hexadecimal 0xc is 12, so the text is read as a number before names are compared.
    EXPECT_EQ(idOf(matchCategoryByRef(cats, er("0xc"))), 12);
    // No category 99: the name is compared.
    const QList<catalog::CategoryRef> named{cat(5, "99")};
    EXPECT_EQ(idOf(matchCategoryByRef(named, er("99"))), 5);
}

TEST(EntityRefsTest, VisibilityByTypeNeedsTheParentOfTheTypeToo)
{
    // Category 2 is an expense under an income parent, so it drops out when type 0 is asked for
    // and returns when no type is given. Category 5 names a parent 77 that is not in the list and
    // is left out both times.
    const QList<catalog::CategoryRef> cats{cat(1, "工资", 0, false, 1), cat(2, "奖金", 1, false, 0),
                                           cat(3, "餐饮", 0, false, 0), cat(4, "早餐", 3, false, 0),
                                           cat(5, "孤儿", 77, false, 0)};
    QList<qint64> ids;
    for (const auto& c : filterVisibleCategories(cats, 0))
        ids << c.id;
    EXPECT_EQ(ids, (QList<qint64>{3, 4}));
    ids.clear();
    for (const auto& c : filterVisibleCategories(cats))
        ids << c.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 4}));
}

TEST(EntityRefsTest, HintsTakeTheExactThenTheLongestLooseName)
{
    const QList<FundingAssetRef> accounts{acc(1, "招商银行"), acc(2, "招商银行信用卡")};
    EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, {}, er("招商银行信用卡"))), 2);
    EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, {}, er("招商银行信用卡还款"))), 2);
    EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, {}, er("招商银行"))), 1);
    EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, {}, std::nullopt)), -1);
    EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, {}, er("  "))), -1);

    const QList<FundingAssetRef> short_{acc(1, "招商"), acc(2, "招商银行")};
    // The hint contains both names and a card tail. In that case the longest-name rule is not
    // applied and the result is none.
    EXPECT_EQ(idOf(matchFundingAssetByHint(short_, 1, {}, er("招商银行尾号1234"))), -1);
    // One loose candidate with a tail still matches.
    const QList<FundingAssetRef> one{acc(2, "招商银行")};
    EXPECT_EQ(idOf(matchFundingAssetByHint(one, 1, {}, er("招商银行尾号1234"))), 2);
    // Equal lengths keep the input order.
    const QList<FundingAssetRef> equal{acc(7, "工行卡A"), acc(8, "工行卡B")};
    EXPECT_EQ(idOf(matchFundingAssetByHint(equal, 1, {}, er("工行"))), 7);
}

TEST(EntityRefsTest, UnusableAccountsNeverMatchNotEvenById)
{
    // Accounts 1 to 4 fail for one reason each: type 4, status 1, status 2, and a link to book 2
    // alone. Their ids must run from 1 in list order, because the loop uses id - 1 as the index.
    const QList<FundingAssetRef> accounts{acc(1, "借给小王", 4), acc(2, "旧卡", 1, 1), acc(3, "销户卡", 1, 2),
                                          acc(4, "家庭卡"), acc(5, "通用卡")};
    const QList<AssetBookLink> links{{4, 2}};
    for (qint64 id : {1, 2, 3, 4}) {
        EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, links, QString::number(id))), -1) << id;
        EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, links, accounts[id - 1].name)), -1) << id;
        EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, links, accounts[id - 1].name)), -1) << id;
    }
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 2, links, er("4"))), 4);
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, links, er("5"))), 5);
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, links, er(" 通用卡 "))), 5);
    // Explicit references never match loosely.
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, links, er("通用"))), -1);
}

TEST(EntityRefsTest, ZeroOrPaddedIdsAreComparedAsNames)
{
    // A padded number is not read as an id here: "007" gives account 8 by its name, not account 7.
    const QList<FundingAssetRef> accounts{acc(7, "零号"), acc(8, "007"), acc(9, "0")};
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, {}, er("007"))), 8);
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, {}, er("0"))), 9);
    EXPECT_EQ(idOf(matchFundingAssetByRef({acc(7, "现金")}, 1, {}, er("007"))), -1);
    EXPECT_EQ(idOf(matchFundingAssetByRef(accounts, 1, {}, er("7"))), 7);
}

TEST(EntityRefsTest, ABlankAccountNameNeverMatchesLoosely)
{
    // Every text contains the empty string, so a blank name, once trimmed, would fit any hint.
    // Such names have to be passed over before the containment check.
    const QList<FundingAssetRef> accounts{acc(1, "   "), acc(2, "微信")};
    EXPECT_EQ(idOf(matchFundingAssetByHint(accounts, 1, {}, er("用微信付的"))), 2);
    EXPECT_EQ(idOf(matchFundingAssetByHint({acc(1, "  ")}, 1, {}, er("随便"))), -1);
}
