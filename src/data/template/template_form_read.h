// The record editor's form catalog read together with a template's prefill,
// in one read unit, so a form opened from a template sees one state of both.
#pragma once

#include "data/db/database.h"
#include "data/ledger/form_catalog.h"
#include "domain/entry/template_rules.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace zm::templates {

// The form catalog of `query` and the prefill of `templateId` (none without
// one); fails with the storage failure or the template's own refusal.
QCoro::Task<std::pair<ledger::FormCatalogRead, std::optional<entry::TemplatePrefill>>>
readFormWithTemplate(std::shared_ptr<db::AppDatabase> database, ledger::FormCatalogQuery query,
                     std::optional<qint64> templateId);

} // namespace zm::templates
