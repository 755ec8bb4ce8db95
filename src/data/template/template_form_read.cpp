/*
 * Runs both readers on one connection inside a single database read and hands their results back
 * as a pair.
 */
#include "data/template/template_form_read.h"

#include "data/template/template_remark_service.h"

namespace zm::templates {

QCoro::Task<std::pair<ledger::FormCatalogRead, std::optional<entry::TemplatePrefill>>>
readFormWithTemplate(std::shared_ptr<db::AppDatabase> database, ledger::FormCatalogQuery query,
                     std::optional<qint64> templateId)
{
    return database->read([query, templateId](db::Connection& c) {
        ledger::FormCatalogRead catalog = ledger::readFormCatalog(c, query);
        std::optional<entry::TemplatePrefill> prefill;
        // Takes the connection already open here, so no second read starts; a missing template
        // throws and the catalog is dropped too.
        if (templateId)
            prefill = TemplateRemarkService::buildTemplatePrefillIn(c, *templateId);
        return std::make_pair(std::move(catalog), std::move(prefill));
    });
}

} // namespace zm::templates
