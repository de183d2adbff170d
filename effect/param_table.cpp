/*
 * Defines the effect controls for all 86 parameters as one compile-time array of ParamSpec rows,
 * made with the param_spec helpers that fill type, UiString slots, ranges, default and display.
 * Rows must appear in MainParams order, since ParamSpecOf indexes the array by id; a constexpr
 * check rejects any reordering at compile time. The array is copied into the exported ParamTable
 * that set-up walks to declare the parameters.
 */
#include "effect/param_table.h"

using namespace param_spec;
using enum MainParams;

namespace {

// Short names, so that each row ends in plain or percent.
constexpr ValueDisplay plain = ValueDisplay::plain;
constexpr ValueDisplay percent = ValueDisplay::percent;
// Bound of the widest valid ranges, one million either way; a float slider stores it as a
// single-precision float, which holds it exactly.
constexpr double Million = 1000000;

// Argument order by helper: FloatSlider(id, name slot, valid min, valid max, slider min, slider
// max, default, display); Slider is the same without display; Popup(id, name slot, choice count,
// choice-list slot); Checkbox(id, name slot, default on, label slot); Angle(id, name slot,
// degrees). For example NoiseContrast accepts -1000 to 10000, drags from -100 to 100 and starts at
// 100, and both noise-type popups share choice list 62 with 4 choices. Each group start here is
// closed by a later group end, with the cropping, alpha-noise and randomize groups nested inside
// their parents.
constexpr std::array<ParamSpec, MainParamsCount> Specs = {{
    GroupStart(NoiseGroupBegin, 11),
    Popup(NoiseType, 61, 4, 62),
    FloatSlider(NoiseContrast, 12, -1000, 10000, -100, 100, 100, plain),
    FloatSlider(NoiseBrightness, 13, -1000, 10000, -100, 100, 0, plain),
    FloatSlider(OffsetX, 37, -Million, Million, -100, 100, 0, plain),
    FloatSlider(OffsetY, 43, -Million, Million, -100, 100, 0, plain),
    Angle(Evolution, 14, 0),
    Checkbox(LoopEvolution, 15, false, 16),
    Slider(Complexity, 17, 1, 100, 1, 100, 4),
    FloatSlider(Speed, 18, -Million, Million, -100, 100, 10, plain),
    FloatSlider(Scale, 19, -Million, Million, -100, 100, 100, percent),
    FloatSlider(ScaleX, 20, -Million, Million, -100, 100, 100, percent),
    FloatSlider(ScaleY, 21, -Million, Million, -100, 100, 100, percent),
    FloatSlider(Layer1Mult, 32, -10, 10, 0, 1, 1, plain),
    Layer(Layer1, 29),
    Checkbox(Layer1LightnessInvert, 33, false, 34),
    Checkbox(Layer1AlphaInvert, 35, false, 36),
    FloatSlider(Layer2Mult, 38, -10, 10, 0, 1, 1, plain),
    Layer(Layer2, 30),
    Checkbox(Layer2LightnessInvert, 39, false, 40),
    Checkbox(Layer2AlphaInvert, 41, false, 42),
    GroupEnd(NoiseGroupEnd),
    GroupStart(ColorizeGroupBegin, 44),
    Checkbox(NoiseVisible, 22, true, 23),
    Popup(ColorizeMode, 45, 3, 46),
    GradientData(Gradient, 47),
    GroupStart(NoiseCroppingGroupBegin, 48),
    Checkbox(NoiseBottomCroppingEnabled, 49, true, 50),
    FloatSlider(NoiseBottomCroppingThreshold, 51, -Million, Million, -100, 100, -1, percent),
    FloatSlider(NoiseBottomCroppingFeather, 52, 0, Million, 0, 100, 0, percent),
    Checkbox(NoiseTopCroppingEnabled, 53, false, 54),
    FloatSlider(NoiseTopCroppingThreshold, 55, -Million, Million, 0, 100, 99, percent),
    FloatSlider(NoiseTopCroppingFeather, 56, 0, Million, 0, 100, 0, percent),
    GroupEnd(NoiseCroppingGroupEnd),
    FloatSlider(AlphaTreshold, 57, 0, 100, 0, 100, 5, percent),
    Layer(Layer3, 31),
    FloatSlider(NoiseGradientOffset, 58, -100000, 100000, -100, 100, 0, percent),
    FloatSlider(NoiseGradientScale, 59, -Million, Million, -100, 100, 100, percent),
    FloatSlider(NoiseGradientScaleBase, 60, -Million, Million, -100, 100, 0, percent),
    Checkbox(NoiseGradientLoop, 63, false, 64),
    FloatSlider(GradientRandomizeAmplitude, 65, -Million, Million, 0, 100, 0, percent),
    FloatSlider(GradientRandomizeFrequency, 66, -Million, Million, 0, 100, 100, percent),
    FloatSlider(ReflectionScale, 67, 0, 100000, 0, 1, 1.4, plain),
    GroupEnd(ColorizeGroupEnd),
    GroupStart(LinesGroupBegin, 24),
    Checkbox(LinesVisible, 27, false, 28),
    Popup(LinesBlendMode, 68, 3, 69),
    Slider(LinesCount, 25, 1, 1000, 1, 100, 4),
    FloatSlider(LineWidth, 26, 0, 10000, 0, 100, 5, plain),
    FloatSlider(LinesOffset, 70, -100000, 100000, -100, 100, 0, percent),
    Checkbox(LinesLoop, 71, false, 72),
    GroupStart(LinesCroppingGroupBegin, 73),
    Checkbox(LinesBottomCroppingEnabled, 74, false, 75),
    FloatSlider(LinesBottomCroppingThreshold, 76, -Million, Million, -100, 100, -1, percent),
    FloatSlider(LinesBottomCroppingFeather, 77, 0, Million, 0, 100, 0, percent),
    Checkbox(LinesTopCroppingEnabled, 78, false, 79),
    FloatSlider(LinesTopCroppingThreshold, 80, -Million, Million, 0, 100, 99, percent),
    FloatSlider(LinesTopCroppingFeather, 81, 0, Million, 0, 100, 0, percent),
    GroupEnd(LinesCroppingGroupEnd),
    GradientData(LinesGradient, 82),
    FloatSlider(LinesGradientOffset, 83, -100000, 100000, -100, 100, 0, percent),
    FloatSlider(LinesGradientScale, 84, -Million, Million, -100, 100, 100, percent),
    FloatSlider(LinesGradientScaleBase, 85, -Million, Million, -100, 100, 0, percent),
    Checkbox(LinesGradientLoop, 86, false, 87),
    FloatSlider(LinesAlpha, 88, 0, 100, 0, 100, 100, percent),
    GroupStart(LinesAlphaNoiseGroupBegin, 89),
    Popup(LinesAlphaNoiseType, 90, 4, 62),
    FloatSlider(LinesAlphaThreshold, 92, 0, 100, 0, 100, 0, plain),
    FloatSlider(LinesAlphaNoiseOffsetX, 93, -Million, Million, -100, 100, 0, plain),
    FloatSlider(LinesAlphaNoiseOffsetY, 94, -Million, Million, -100, 100, 0, plain),
    Angle(LinesAlphaNoiseEvolution, 95, 0),
    Checkbox(LinesAlphaNoiseLoopEvolution, 96, false, 97),
    Slider(LinesAlphaNoiseComplexity, 98, 1, 100, 1, 100, 4),
    FloatSlider(LinesAlphaNoiseSpeed, 99, -Million, Million, -100, 100, 10, plain),
    FloatSlider(LinesAlphaNoiseScale, 100, -Million, Million, -100, 100, 100, percent),
    FloatSlider(LinesAlphaNoiseScaleX, 101, -Million, Million, -100, 100, 100, percent),
    FloatSlider(LinesAlphaNoiseScaleY, 102, -Million, Million, -100, 100, 100, percent),
    FloatSlider(AlphaRandomize, 107, -100000, 100000, -100, 100, 0, percent),
    GroupEnd(LinesAlphaNoiseGroupEnd),
    GroupStart(RandomizeGroupBegin, 103),
    FloatSlider(LinesRandomize, 104, -100000, 100000, -100, 100, 0, percent),
    FloatSlider(WidthRandomize, 105, -100000, 100000, -100, 100, 0, percent),
    FloatSlider(GradientRandomize, 106, -100000, 100000, -100, 100, 0, percent),
    Slider(Seed, 108, 0, 100000, 0, 100, 0),
    GroupEnd(RandomizeGroupEnd),
    GroupEnd(LinesGroupEnd),
}};

// Compares each row's id, cast to a position, with the row's position; a row for Speed placed at
// position 8 fails, because Speed is id 9.
constexpr bool InIdOrder(const std::array<ParamSpec, MainParamsCount>& specs) {
    for (size_t i = 0; i < specs.size(); ++i) {
        if (static_cast<size_t>(specs[i].id) != i) {
            return false;
        }
    }
    return true;
}
// Failing here means a row was added, dropped or moved without the matching change to MainParams.
static_assert(InIdOrder(Specs), "the table's rows follow MainParams");

}  // namespace

// The constexpr array stays local to this file; this copy is the one other files reach through the
// extern declaration.
const std::array<ParamSpec, MainParamsCount> ParamTable = Specs;
