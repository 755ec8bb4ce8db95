#!/usr/bin/env bash
# Bill images and bank-card memos end to end: starts the desktop host on a
# private X display with a profile seeded by `seed_profile images_cards`
# (现金, record "A" of 5 March 2024 with the ImageMagick pictures p1 and p2,
# record "B" of 2 April 2024 with p1) plus a 1,024-byte orphan "o.png" and
# an "x.TMP" planted in the attachments folder, drives it with xdotool at
# the positions below (read off this script's own screenshots at
# 1280 x 800) and reads the profile with sqlite3, ls and xclip:
#   1. 更多 → "账单图片库": two sections, one orphan;
#   2. A's tile of p2 → "从账单移除": A keeps p1 alone;
#   3. "清理无用缓存" → "立即清理": p1's file and x.TMP stay;
#   4. Ctrl+N, 5, "餐饮", "图片", the file dialog's path field (Ctrl+L) with
#      red.png, "保存": the record names red.png's content-derived file;
#   5. "银行卡备忘" → "添加银行卡", a memo saved, both copies read back from
#      the clipboard, then deleted.
# Screenshots stay in $IMAGES_CARDS_E2E_SHOTS when it is set.
#   tools_images_cards_e2e.sh HOST_BINARY SEED_PROFILE_BINARY
set -u
host=$1; seeder=$2
here=$(cd "$(dirname "$0")" && pwd)
E2E_SHOTS=${IMAGES_CARDS_E2E_SHOTS:-}
. "$here/e2e_lib.sh"

# Positions at 1280 x 800 (the workspace list scrolled to its end).
MORE="69 696"                # sidebar "更多"
WORKSPACE_LIST="330 500"     # inside the workspace list, for the wheel
GALLERY_MODULE="305 603"     # workspace row "账单图片库"
CARDS_MODULE="305 519"       # workspace row "银行卡备忘"
TILE_A_P2="658 384"          # the March section's second tile (A's p2)
REMOVE_FROM_RECORD="860 668" # entry view: "从账单移除"
CLEANUP="1207 89"            # the scan card's "清理无用缓存"
CLEANUP_CONFIRM="775 455"    # "立即清理"
CATEGORY_FOOD="399 153"      # editor: "餐饮"
IMAGES_PILL="649 674"        # editor: "图片" (runs the strip's add tile)
EDITOR_SAVE="864 746"        # editor: "保存 (Enter)"
ADD_CARD="1206 26"           # "添加银行卡"
CARD_NAME="640 270"          # card editor: name field
CARD_NUMBER="640 452"        # card editor: number field
CARD_OWNER="640 624"         # card editor: holder field (below the preview line)
CARD_SAVE="640 710"          # card editor: "保存"
COPY_NUMBER="533 259"        # the first tile's "复制卡号"
COPY_FULL="657 259"          # the first tile's "复制完整信息"
DELETE_CARD="793 262"        # the first tile's delete button
DELETE_CONFIRM="789 455"     # "删除"
CARD_MASKED_NUMBER="540 192" # the first tile's number line

open_module() {
    click $MORE
    wheel $WORKSPACE_LIST 5 20
    click $1 $2
}
clipboard() { xclip -o -selection clipboard 2>/dev/null; }

convert -size 64x48 xc:'#3366cc' "$profile/p1.png" && convert -size 64x48 xc:'#cc9933' "$profile/p2.png" &&
    convert -size 40x30 xc:red "$profile/red.png" || fail "ImageMagick made no pictures"
"$seeder" images_cards "$profile/p1.png" "$profile/p2.png" >"$profile/seed.txt" || fail "seed_profile images_cards failed"
attachments=$(sed -n 's/^attachments=//p' "$profile/seed.txt")
p1=$(sed -n 's/^p1=//p' "$profile/seed.txt")
head -c 1024 /dev/urandom >"$attachments/o.png"
echo tmp >"$attachments/x.TMP"
start_host

# 1. The gallery: April's one picture, March's two, one orphan.
open_module $GALLERY_MODULE
shot gallery
expect_sql "SELECT count(*) FROM record WHERE images <> ''" "2"

# 2. p2 removed from A.
click $TILE_A_P2
shot entry-view
click $REMOVE_FROM_RECORD
expect_sql "SELECT images FROM record WHERE record_id = 'A'" "$p1"
settled
shot gallery-removed

# 3. The cleanup: o.png and p2's file go, x.TMP and p1's file stay.
click $CLEANUP
shot cleanup-confirm
click $CLEANUP_CONFIRM
wait_for '[ "$(ls "$attachments" | wc -l)" = 2 ]' 50
[ "$(ls "$attachments" | sort | tr '\n' ' ')" = "$p1 x.TMP " ] || fail "attachments left: $(ls "$attachments" | tr '\n' ' ')"
shot cleaned

# 4. A new record with red.png picked through the dialog's path field.
keys ctrl+n
keys 5
click $CATEGORY_FOOD
click $IMAGES_PILL
shot file-dialog
keys ctrl+l
typed "$profile/red.png"
keys Return
shot editor-with-image
click $EDITOR_SAVE
red="img_$(sha256sum "$profile/red.png" | cut -c1-24).png"
expect_sql "SELECT images FROM record WHERE money_minor = 500" "$red"
[ "$(sha256sum <"$attachments/$red")" = "$(sha256sum <"$profile/red.png")" ] || fail "the stored $red differs from red.png"
settled

# 5. A card memo: saved, masked, both copies, deleted.
open_module $CARDS_MODULE
click $ADD_CARD
click $CARD_NAME; typed "招商银行储蓄卡"
click $CARD_NUMBER; typed "6225 8802-1234 5678"
click $CARD_OWNER; typed "张三"
shot card-editor
click $CARD_SAVE
expect_sql "SELECT card_type, card_name, card_no, card_owner, sort, card_asset_id FROM bank_card" \
    "0|招商银行储蓄卡|6225880212345678|张三|-1|-1"
settled
shot cards-masked
click $COPY_NUMBER
[ "$(clipboard)" = 6225880212345678 ] || fail "the clipboard holds '$(clipboard)' after 复制卡号"
click $COPY_FULL
[ "$(clipboard)" = "$(printf '招商银行储蓄卡（储蓄卡）\n卡号：6225 8802 1234 5678\n持卡人：张三')" ] ||
    fail "the clipboard holds '$(clipboard)' after 复制完整信息"
click $DELETE_CARD
click $DELETE_CONFIRM
expect_sql "SELECT count(*) FROM bank_card" "0"
shot cards-empty
stop_host
echo "bill images and bank cards: all steps passed"
