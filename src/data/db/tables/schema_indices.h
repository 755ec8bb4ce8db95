// The schema's indices, read by the creation step only (schema.cpp).
#pragma once

#include "data/db/tables/auto_map_table.h"

namespace zm::db {

// One index: its member name, its SQL name and its exact creation statement.
struct IndexDefinition {
    const char* member;
    const char* name;
    const char* createStatement;
};

// The schema's indices in creation order; they are created after all tables.
// X(member, "index_name", "CREATE INDEX ...") for each index. An index added
// here later is built when an older file of the same version opens, and one
// whose statement changed is built again. The statements are stored schema
// text, so record types appear as their codes (record_fee_transfer: 12 is
// RecordType::fee, checked in ledger_records.cpp). record_book_time carries
// the type and the id so that a book's counts and its tag links by time read
// the index alone. The three auto_map indices serve the repeat check of a
// capture, which looks up the few drafts that may repeat it rather than
// reading every draft (the keys are in auto_map_table.h).
#define ZM_SCHEMA_INDICES(X)                                                                                \
    X(indexBudgetRecordCatId, "index_budget_record_cat_id",                                                 \
      "CREATE INDEX index_budget_record_cat_id ON budget (record_cat_id)")                                  \
    X(indexRecordAccountBookId, "index_record_account_book_id",                                             \
      "CREATE INDEX index_record_account_book_id ON record (account_book_id)")                              \
    X(recordBookTime, "record_book_time",                                                                   \
      "CREATE INDEX record_book_time ON record (account_book_id, record_time DESC, type, record_id)")       \
    X(recordAsset, "record_asset", "CREATE INDEX record_asset ON record (asset_id)")                        \
    X(recordFromAsset, "record_from_asset", "CREATE INDEX record_from_asset ON record (from_asset_id)")     \
    X(recordToAsset, "record_to_asset", "CREATE INDEX record_to_asset ON record (to_asset_id)")             \
    X(recordCategoryBookParent, "record_category_book_parent",                                              \
      "CREATE INDEX record_category_book_parent ON record_category (account_book_id, parent_cat_id, sort)") \
    X(indexTagRecordRecordId, "index_tag_record_record_id",                                                 \
      "CREATE INDEX index_tag_record_record_id ON tag_record (record_id)")                                  \
    X(recordFeeTransfer, "record_fee_transfer",                                                             \
      "CREATE INDEX record_fee_transfer ON record (CASE WHEN json_valid(rel_info) THEN "                    \
      "json_extract(rel_info, '$.ltfeei.tfobid') END) WHERE type = 12")                                     \
    X(recordAdvanceOrigin, "record_advance_origin",                                                         \
      "CREATE INDEX record_advance_origin ON record (CASE WHEN json_valid(extra_info) THEN "                \
      "json_extract(extra_info, '$.adbi_origin_id') END)")                                                  \
    X(recordInstallment, "record_installment",                                                              \
      "CREATE INDEX record_installment ON record (installment) WHERE installment IS NOT NULL")              \
    X(savingsDepositPlan, "money_save_plan_record_plan",                                                    \
      "CREATE INDEX money_save_plan_record_plan ON money_save_plan_record (plan_id)")                       \
    X(recordPlatform, "record_platform", "CREATE INDEX record_platform ON record (platform_id)")            \
    X(autoMapDraftFingerprint, "auto_map_draft_fingerprint",                                                \
      "CREATE INDEX auto_map_draft_fingerprint ON auto_map (" ZM_AUTO_MAP_DRAFT_FINGERPRINT_KEY ")")        \
    X(autoMapDraftCapturedAt, "auto_map_draft_captured_at",                                                 \
      "CREATE INDEX auto_map_draft_captured_at ON auto_map (" ZM_AUTO_MAP_DRAFT_CAPTURED_AT_KEY ")")        \
    X(autoMapDraftDate, "auto_map_draft_date",                                                              \
      "CREATE INDEX auto_map_draft_date ON auto_map (" ZM_AUTO_MAP_DRAFT_DATE_KEY ")")

} // namespace zm::db
