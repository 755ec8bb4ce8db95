// The schema's registry: every table declaration, and the lists of tables
// and indices (schema_list.h). Adding a table means one include here and one
// line in ZM_SCHEMA_TABLES; see docs/architecture.md, "Add a table".
#pragma once

#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/bank_card_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/import_platform_table.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/note_table.h"
#include "data/db/tables/preference_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/record_template_table.h"
#include "data/db/tables/remark_table.h"
#include "data/db/tables/reminder_event_table.h"
#include "data/db/tables/stat_story_table.h"
#include "data/db/tables/tag_table.h"
#include "data/db/tables/wish_table.h"
#include "data/db/tables/write_command_table.h"

#include "data/db/tables/schema_list.h"
