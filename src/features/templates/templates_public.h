// The template and remark reads that the record editor and the templates
// screens share: the template and remark service over the one database, the
// live template lists (by book and type, or by book alone), the live remark
// lists (all, one category, or one category with the generic remarks), the
// categories of every book by id, and the templates page's type filter.
// None of them is released when no screen watches it: the type filter lives
// as long as the application (leaving the page keeps it, a restart forgets
// it). After a database replacement the refresh sets the type filter back to
// all and recomputes every list.
#pragma once

#include "data/account/account_queries.h"
#include "data/template/template_remark_service.h"
#include "features/framework/provider_container.h"

#include <QHash>

#include <optional>
#include <vector>

namespace zm::templates {

// A template list's restriction: none means every book, every type.
struct TemplatesQueryKey {
    std::optional<qint64> bookId;
    std::optional<int> type;

    friend bool operator==(const TemplatesQueryKey&, const TemplatesQueryKey&) = default;
    // "b<id or *>,t<type or *>": equal keys name one member.
    friend QString keyText(const TemplatesQueryKey& key)
    {
        return QStringLiteral("b%1,t%2").arg(key.bookId ? QString::number(*key.bookId) : QStringLiteral("*"),
                                             key.type ? QString::number(*key.type) : QStringLiteral("*"));
    }
};

// A remark list's category: none means every remark, -1 the generic ones.
struct RemarkCategoryKey {
    std::optional<qint64> categoryId;

    friend bool operator==(const RemarkCategoryKey&, const RemarkCategoryKey&) = default;
    friend QString keyText(const RemarkCategoryKey& key)
    {
        return key.categoryId ? QString::number(*key.categoryId) : QStringLiteral("*");
    }
};

using CategoryMap = QHash<qint64, db::RecordCategory>;

extern const fw::Provider<std::shared_ptr<templates::TemplateRemarkService>> templateRemarkServiceProvider;
// TemplateRemarkService::watchTemplates: sort ascending, then id ascending.
extern const fw::StreamFamily<TemplatesQueryKey, std::vector<db::RecordTemplate>> templatesQueryProvider;
// The templates of one book, every type, in the same order.
extern const fw::StreamFamily<qint64, std::vector<db::RecordTemplate>> templatesByBookProvider;
// TemplateRemarkService::watchAllRemarks: most used first, ties newest first.
extern const fw::StreamFamily<RemarkCategoryKey, std::vector<db::Remark>> allRemarksProvider;
// The remarks of a category together with the generic ones, in that order.
extern const fw::StreamFamily<qint64, std::vector<db::Remark>> remarksForCategoryProvider;
// The categories of every book by id, rebuilt on every change of the table.
extern const fw::Provider<CategoryMap> allBookCategoriesMapProvider;

// The templates page's type filter: kAllTemplateTypes for none.
inline constexpr qint64 kAllTemplateTypes = -1;
extern const fw::Provider<qint64> templateTypeFilterProvider;
struct TemplateTypeFilterNotifier {
    // None until a type is chosen.
    static std::optional<int> value(fw::ProviderContainer& c);
    static void set(fw::ProviderContainer& c, std::optional<int> type);
};

// After a replacement of the database (features/framework/after_replace.h):
// the type filter back to all (the choice); every list and the category map
// recomputed (the values).
void resetTemplateChoicesAfterReplace(fw::ProviderContainer& c);
void resetTemplateReadsAfterReplace(fw::ProviderContainer& c);

} // namespace zm::templates

Q_DECLARE_METATYPE(zm::templates::CategoryMap)
