// The notebook editors' forms as values: the note and wish drafts with their
// payloads, the wish amount refusals, the icon table and labels.
#include "features/notebook/note_form.h"
#include "features/notebook/notebook_providers.h"
#include "features/notebook/wish_form.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::notebook;
namespace {

TEST(NoteFormTest, DraftSendsTheTextsAsTypedWithAPayloadPerMode)
{
    // Nothing is trimmed at this stage: a title of two spaces reaches the draft and the payload as
    // it is. The payload lists mode, id, title and body, with null as the id of a new note.
    const NoteSaveDraft created = draftOf(NoteForm{std::nullopt, QStringLiteral("  "), QStringLiteral(" body ")});
    EXPECT_EQ(created.content, QStringLiteral(" body "));
    EXPECT_EQ(created.title, QStringLiteral("  "));
    EXPECT_EQ(created.payload.dump(), R"(["new",null,"  "," body "])");
    const NoteSaveDraft edited = draftOf(NoteForm{7, QStringLiteral("买菜"), QStringLiteral("x")});
    EXPECT_EQ(edited.noteId, 7);
    EXPECT_EQ(QString::fromStdString(edited.payload.dump()), QStringLiteral(R"(["edit",7,"买菜","x"])"));
}

TEST(WishFormTest, AmountTextsBecomeMinorUnitsOrTheirRefusal)
{
    struct Case {
        const char* text;
        qint64 minor;
        const char* message;
    };
    // Two decimals are kept, so 12.5 is 1250 minor units. 12.340 passes because its third decimal
    // is zero, while 12.345 is refused rather than rounded. Outer spaces are ignored, and a blank
    // text has its own message, apart from the one for a malformed number.
    const Case cases[] = {
        {"0.00", 0, nullptr},
        {"12.5", 1250, nullptr},
        {"12.340", 1234, nullptr},
        {" 7 ", 700, nullptr},
        {"12.345", 0, "金额超出指定小数位，请显式指定舍入"},
        {"-1", 0, "心愿金额不能为负数"},
        {"1,000", 0, "请输入十进制金额"},
        {"", 0, "请输入目标金额"},
        {"   ", 0, "请输入目标金额"},
    };
    for (const Case& c : cases) {
        WishForm form;
        form.content = QStringLiteral("耳机");
        form.amountText = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        // A null message marks a row that must succeed; in the other rows the minor value is not
        // looked at.
        if (c.message) {
            EXPECT_EQ(failureOf([&] { draftOf(form); }).message(), QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(draftOf(form).draft.value.units(), BigInt(c.minor));
        }
    }
}

TEST(WishFormTest, NewAndEditedDraftsCarrySortTargetIconAndPayload)
{
    // The expected target comes from localMs, so the draft and the expectation must be worked out
    // in the same zone.
    ScopedTimeZone zone{"Asia/Shanghai"};
    WishForm fresh;
    fresh.content = QStringLiteral("降噪耳机");
    // An untouched amount is refused, whereas a typed 0 is a valid wish of no value.
    EXPECT_EQ(failureOf([&] { draftOf(fresh); }).message(), QStringLiteral("请输入目标金额"));
    fresh.amountText = QStringLiteral("0");
    const WishSaveDraft untouched = draftOf(fresh);
    EXPECT_EQ(untouched.draft.value.units(), BigInt(0));
    EXPECT_EQ(untouched.draft.icon, QStringLiteral("star"));
    EXPECT_EQ(untouched.draft.targetDate, 0);
    EXPECT_EQ(untouched.draft.sort, 0);
    // The payload has seven entries: the mode comes first, then the id, with the value at 3, the
    // icon at 5 and the sort at 6.
    EXPECT_EQ(untouched.payload.size(), 7u);
    EXPECT_EQ(untouched.payload[0], "new");
    EXPECT_TRUE(untouched.payload[1].is_null());
    EXPECT_EQ(untouched.payload[3], Money::zero().toJson());

    WishForm edited = fresh;
    edited.wishId = QStringLiteral("w-1");
    // An edit has to send back the sort it loaded, or saving would move the wish in its list; the
    // negative value shows that the sign survives.
    edited.loadedSort = -4;
    edited.targetDate = QDate(2026, 3, 8);
    edited.iconKey = std::nullopt;
    const WishSaveDraft d = draftOf(edited);
    EXPECT_EQ(d.draft.sort, -4);
    EXPECT_EQ(d.draft.targetDate, localMs(2026, 3, 8));
    EXPECT_FALSE(d.draft.icon.has_value());
    EXPECT_EQ(d.payload[0], "edit");
    EXPECT_EQ(d.payload[1], "w-1");
    EXPECT_TRUE(d.payload[5].is_null());
    EXPECT_EQ(d.payload[6], -4);
    // A new wish is stored with sort 0 even when a sort was loaded.
    edited.wishId.reset();
    EXPECT_EQ(draftOf(edited).draft.sort, 0);
}

TEST(WishFormTest, TargetIsTheLocalMidnightAlsoOnADstDay)
{
    ScopedTimeZone zone{"America/New_York"};
    WishForm form;
    form.content = QStringLiteral("x");
    form.amountText = QStringLiteral("1");
    // This local day has 23 hours, but its midnight still lies before the change, at 05:00 UTC.
    // Taking the offset in force later that day would give 04:00 UTC, an hour too early.
    form.targetDate = QDate(2026, 3, 8); // clocks go forward at 02:00
    EXPECT_EQ(draftOf(form).draft.targetDate, localMs(2026, 3, 8));
}

TEST(WishIconTest, KeysMapToTheirPictureAndLabel)
{
    // Keys are trimmed before the lookup, so " book " is found. An empty key and an unknown one
    // both get the picture of the star.
    const std::pair<const char*, const char*> pictures[] = {
        {"gift", "card_giftcard"}, {"digital", "devices"},   {"travel", "flight_takeoff"}, {"clothes", "checkroom"},
        {"home", "weekend"},       {" book ", "menu_book"},  {"sport", "fitness_center"},  {"food", "restaurant"},
        {"saving", "savings"},     {"star", "auto_awesome"}, {"", "auto_awesome"},         {"xyz", "auto_awesome"},
    };
    for (const auto& [key, icon] : pictures)
        EXPECT_EQ(wishIconName(QString::fromUtf8(key)), QLatin1String(icon)) << key;

    EXPECT_EQ(wishIconOptions().size(), 10);
    EXPECT_EQ(wishIconOptions().front().key, QStringLiteral("star"));
    // The label separates what the picture does not: no icon or a blank key reads as the star, an
    // unknown key as the default icon.
    EXPECT_EQ(selectedWishIconLabel(std::nullopt), QStringLiteral("星标"));
    EXPECT_EQ(selectedWishIconLabel(QStringLiteral("  ")), QStringLiteral("星标"));
    EXPECT_EQ(selectedWishIconLabel(QStringLiteral(" travel ")), QStringLiteral("旅行"));
    EXPECT_EQ(selectedWishIconLabel(QStringLiteral("xyz")), QStringLiteral("默认图标"));
}

} // namespace
} // namespace zm::test
