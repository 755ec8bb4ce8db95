#!/usr/bin/env python3
"""The canonical sync data digest computed independently of the application.

  sync_digest_reference.py <database.json> [<archive path>=<sha256> ...]

Re-serialises database.json (22 tables in sync order) with the attachment
checksums given as arguments (paths sorted by UTF-16 code units) and prints
the SHA-256 of the canonical text."""
import hashlib
import json
import sys

NAMES = ("account_book record asset record_category budget tag tag_record installment record_period "
         "reminder_event record_template bank_card wish remark money_save_plan money_save_plan_record "
         "asset_book stat_story auto_map import_platform note currency").split()

with open(sys.argv[1], encoding="utf-8") as f:
    document = json.load(f)
tables = {name: document.get(name, []) for name in NAMES}
attachments = {}
for argument in sys.argv[2:]:
    path, digest = argument.rsplit("=", 1)
    attachments[path if path.startswith("attachments/") else "attachments/" + path] = digest.strip().lower()
attachments = dict(sorted(attachments.items(), key=lambda item: item[0].encode("utf-16-be")))
text = json.dumps({"tables": tables, "attachments": attachments}, ensure_ascii=False, separators=(",", ":"))
print(hashlib.sha256(text.encode("utf-8")).hexdigest())
