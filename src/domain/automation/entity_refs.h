// References to categories and accounts as people write them in links,
// captured texts, spoken bills and agent calls: an id, a name, a path of
// parent and child name ("餐饮>午餐"), or a loose hint such as a bank's name.
// Pure: the caller passes the rows (the categories of one book; all accounts
// with their book bindings) ordered by sort, then id, so "the first" is the
// first in that order and the same data always gives the same answer.
//
// Names compare trimmed and lower-cased (Latin and other cased letters;
// Chinese compares exactly). Hidden categories and unusable accounts (loan
// accounts, hidden or settled ones, ones bound to other books) lose to
// visible ones or never match, as each function says.
#pragma once

#include "domain/catalog/category_tree_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::automation {

// One account as the references read it, from its row.
struct FundingAssetRef {
    qint64 id = 0;
    QString name;
    qint64 type = 0; // stored asset.type; 4 is a loan account
    qint64 status = 0; // 0 active, 1 hidden, 2 settled
};

// One asset-book binding: an account with no binding is visible in every
// book, one with bindings only in the books bound.
struct AssetBookLink {
    qint64 assetId = 0;
    qint64 bookId = 0;
};

// The categories, in input order, that are not hidden, have `type` when one
// is given, and are top level (parent id 0 or less) or have a parent in the
// list that is not hidden and (when given) of `type`.
QList<catalog::CategoryRef> filterVisibleCategories(const QList<catalog::CategoryRef>& categories,
                                                    std::optional<qint64> type = std::nullopt);
// The same, as positions into `categories` (for callers with richer rows).
QList<qsizetype> visibleCategoryPositions(const QList<catalog::CategoryRef>& categories,
                                          std::optional<qint64> type = std::nullopt);

// The category a reference names, or none: an integer text (as
// backup::parseLenientInteger reads it) is an id (among
// all categories when `includeHidden`, else the visible ones); then a path
// "parent>child" (also "/", "／" or "-", white space around it allowed)
// under a top-level parent, visible categories first; then the whole text
// as a name, visible categories first. Hidden ones are tried only when
// `includeHidden`. A blank reference gives none.
std::optional<catalog::CategoryRef> matchCategoryByRef(const QList<catalog::CategoryRef>& categories,
                                                       const QString& reference, bool includeHidden = true);

// The account a text names among the usable accounts of `bookId` (not a
// loan account, active, visible in the book), or none: with `byId` a
// positive decimal id; then an exact name; with `byHint` the loosely
// matching names (one contains the other), the longest stored name first,
// but none when several match and the text carries a four-digit card tail.
std::optional<FundingAssetRef> matchAssetInternal(bool byId, bool byHint, const QList<FundingAssetRef>& accounts,
                                                  qint64 bookId, const QList<AssetBookLink>& links,
                                                  const QString& text);

// A reference the user gave explicitly: a positive id, else an exact name.
std::optional<FundingAssetRef> matchFundingAssetByRef(const QList<FundingAssetRef>& accounts, qint64 bookId,
                                                      const QList<AssetBookLink>& links, const QString& reference);

// A loose hint from free text: an exact name, else the longest loosely
// matching one; none for a missing or blank hint.
std::optional<FundingAssetRef> matchFundingAssetByHint(const QList<FundingAssetRef>& accounts, qint64 bookId,
                                                       const QList<AssetBookLink>& links,
                                                       const std::optional<QString>& hint);

} // namespace zm::automation
