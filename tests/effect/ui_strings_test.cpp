/*
 * Tests the UI string table: the text stored in chosen slots, that equal texts keep separate
 * storage, which slot numbers exist, and the length limits on names and the description.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "effect/ui_strings.h"

namespace {

TEST(UiStrings, SlotsHoldTheirTexts) {
    const struct {
        A_long slot;
        const char* text;
    } cases[] = {
        {1, "Kavel"},
        {11, "Base Noise"},
        {108, "Random Seed"},
        {16, ""},
        {62, "Fluid|Voronoi|Smoke|Worley"},
        {46, "Gradient|Gradient From Layer|Reflection From Layer"},
        {69, "Normal|Add|Multiply"},
        {57, "Alpha Threshold"},
        {66, "Gradient Randomize Frequency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_NE(UiString(c.slot), nullptr);
        EXPECT_STREQ(UiString(c.slot), c.text);
    }
}

TEST(UiStrings, EqualTextsStaySeparateSlots) {
    // STREQ compares the text while NE compares the pointers, so each slot must keep its own copy
    // even when texts match.
    for (const auto& [a, b] : {std::pair{32, 38}, {33, 39}, {35, 41}}) {
        EXPECT_STREQ(UiString(a), UiString(b));
        EXPECT_NE(UiString(a), UiString(b));
    }
}

TEST(UiStrings, EveryNameFitsTheHostsNameFieldAndNumbersAreOnlyTheTablesSlots) {
    int slots = 0;
    for (A_long n = 1; n <= 108; ++n) {
        if (!IsUiStringSlot(n)) {
            continue;
        }
        ++slots;
        // Slots from 11 up must fit 31 characters, except 46, 62 and 69, which hold pipe-separated
        // choice lists.
        if (n >= 11 && n != 46 && n != 62 && n != 69) {
            EXPECT_LE(std::strlen(UiString(n)), 31u) << "slot " << n;
        }
    }
    // Exactly 99 of the numbers 1..108 are slots; 3 and 91, for example, are not.
    EXPECT_EQ(slots, 1 + 1 + 79 + 3 + 15);
    EXPECT_FALSE(IsUiStringSlot(3));
    EXPECT_FALSE(IsUiStringSlot(91));
}

TEST(UiStrings, TheDescriptionFitsTheAboutMessage) {
    // "Kavel v1.1\r" + description + NUL must fit the 256-byte return message.
    EXPECT_LT(std::strlen(UiString(2)) + 12, 256u);
}

}  // namespace
