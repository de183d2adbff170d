/*
 * Builds, at compile time, a dense table of interface texts indexed by slot number from a sparse
 * list, and answers lookups from it. SlotTexts pairs each slot number with its text. BuildTable
 * copies these into fixed-size entries, and AllTextsFit stops the build if any text leaves no room
 * for its NUL. UiString and IsUiStringSlot only read the finished table.
 */
#include "effect/ui_strings.h"

#include <array>

#include "effect/effect_identity.h"

namespace {

struct SlotText {
    A_long number;
    const char* text;
};

// Every slot of the table; the numbers in between are no slots.
constexpr SlotText SlotTexts[] = {
    {1, EffectName},
    {2, "Procedural noise with gradient colouring and contour lines, drawn on the GPU."},
    {11, "Base Noise"},
    {12, "Noise Contrast"},
    {13, "Noise Brightness"},
    {14, "Evolution"},
    {15, "Loop Evolution"},
    {17, "Complexity"},
    {18, "Speed"},
    {19, "Scale"},
    {20, "Scale X"},
    {21, "Scale Y"},
    {22, "Draw Noise"},
    {24, "Lines"},
    {25, "Lines Count"},
    {26, "Line Width"},
    {27, "Draw Lines"},
    {29, "Layer Multiply"},
    {30, "Layer Add"},
    {31, "Layer Gradient"},
    {32, "Layer Multiplier"},
    {33, "Layer Lightness Invert"},
    {35, "Layer Alpha Invert"},
    {37, "Offset X"},
    {38, "Layer Multiplier"},
    {39, "Layer Lightness Invert"},
    {41, "Layer Alpha Invert"},
    {43, "Offset Y"},
    {44, "Colorize Noise"},
    {45, "Colorize Mode"},
    {47, "Noise Gradient"},
    {48, "Noise Cut"},
    {49, "Noise Bottom Cut Enabled"},
    {51, "Noise Bottom Cut Threshold"},
    {52, "Noise Bottom Cut Feather"},
    {53, "Noise Top Cut Enabled"},
    {55, "Noise Top Cut Threshold"},
    {56, "Noise Top Cut Feather"},
    {57, "Alpha Threshold"},
    {58, "Noise Gradient Offset"},
    {59, "Noise Gradient Scale"},
    {60, "Noise Gradient Scale Base"},
    {61, "Noise Type"},
    {63, "Noise Gradient Loop"},
    {65, "Gradient Randomize Amplitude"},
    {66, "Gradient Randomize Frequency"},
    {67, "Reflection Scale"},
    {68, "Lines Blend Mode"},
    {70, "Lines Offset"},
    {71, "Offset loop"},
    {73, "Lines Cut"},
    {74, "Lines Bottom Cut Enabled"},
    {76, "Lines Bottom Cut Threshold"},
    {77, "Lines Bottom Cut Feather"},
    {78, "Lines Top Cut Enabled"},
    {80, "Lines Top Cut Threshold"},
    {81, "Lines Top Cut Feather"},
    {82, "Lines Gradient"},
    {83, "Lines Gradient Offset"},
    {84, "Lines Gradient Scale"},
    {85, "Lines Gradient Scale Base"},
    {86, "Lines Gradient Loop"},
    {88, "Lines Alpha"},
    {89, "Lines Alpha Noise"},
    {90, "Alpha Noise Type"},
    {92, "Lines Alpha Threshold"},
    {93, "Alpha Noise Offset X"},
    {94, "Alpha Noise Offset Y"},
    {95, "Alpha Noise Evolution"},
    {96, "Alpha Noise Loop Evolution"},
    {98, "Alpha Noise Complexity"},
    {99, "Alpha Noise Speed"},
    {100, "Alpha Noise Scale"},
    {101, "Alpha Noise Scale X"},
    {102, "Alpha Noise Scale Y"},
    {103, "Randomize"},
    {104, "Lines Randomize"},
    {105, "Width Randomize"},
    {106, "Gradient Randomize"},
    {107, "Alpha Randomize"},
    {108, "Random Seed"},
    // Popup choice lists, in the order of the popup values.
    {46, "Gradient|Gradient From Layer|Reflection From Layer"},
    {62, "Fluid|Voronoi|Smoke|Worley"},
    {69, "Normal|Add|Multiply"},
    // Checkbox labels: empty, each for the checkbox named in the slot before it.
    {16, ""},
    {23, ""},
    {28, ""},
    {34, ""},
    {36, ""},
    {40, ""},
    {42, ""},
    {50, ""},
    {54, ""},
    {64, ""},
    {72, ""},
    {75, ""},
    {79, ""},
    {87, ""},
    {97, ""},
};

// Must equal the largest number in SlotTexts: the table has LastSlot + 1 entries, and a larger
// number would index past them, which the constant evaluation of UiStringTable rejects at compile
// time.
constexpr A_long LastSlot = 108;

// A constexpr string length, because BuildTable and AllTextsFit run at compile time, where
// std::strlen cannot be called.
constexpr size_t Length(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

// A dense table: the entry at position n holds slot n; positions that are no slot keep
// the number 0 and an empty text.
constexpr std::array<UiStringSlot, LastSlot + 1> BuildTable() {
    // Value-initialised, so every character not written is already NUL: copied texts need no
    // terminator of their own, and positions 0 and 3 to 10 stay empty with number 0.
    std::array<UiStringSlot, LastSlot + 1> table{};
    for (const SlotText& slot : SlotTexts) {
        UiStringSlot& entry = table[static_cast<size_t>(slot.number)];
        entry.number = slot.number;
        const size_t length = Length(slot.text);
        // Stops one short of UiStringMaxLength so the last character stays NUL; while AllTextsFit
        // holds, this bound never shortens a text.
        for (size_t i = 0; i < length && i + 1 < UiStringMaxLength; ++i) {
            entry.text[i] = slot.text[i];
        }
    }
    return table;
}

// Turns an overlong text into a build error instead of a silent cut: a 255-character text fits
// with its NUL in 256 bytes, while a 256-character one fails the assertion.
constexpr bool AllTextsFit() {
    for (const SlotText& slot : SlotTexts) {
        if (Length(slot.text) >= UiStringMaxLength) {
            return false;
        }
    }
    return true;
}
static_assert(AllTextsFit(), "every interface text fits its slot with its NUL");

constexpr std::array<UiStringSlot, LastSlot + 1> UiStringTable = BuildTable();

}  // namespace

// A position that is no slot answers the empty string its entry was zeroed with.
const A_char* UiString(A_long number) {
    return UiStringTable[static_cast<size_t>(number)].text;
}

// The number > 0 test matters because position 0 also holds number 0 and would otherwise match;
// the empty checkbox labels count as slots, since their number is set.
bool IsUiStringSlot(A_long number) {
    return number > 0 && number <= LastSlot &&
           UiStringTable[static_cast<size_t>(number)].number == number;
}
