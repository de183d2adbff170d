// The identities of the effect's 86 parameters: id, id name, parameter index, disk id.
#pragma once

#include <string>

#include "sdk/AE_Types.h"

// X(id name, disk id), in id order: the order in which the parameters are added to the
// host. Disk ids key the stored values in projects and are never renumbered.
#define KAVEL_MAIN_PARAMS(X)             \
    X(NoiseGroupBegin, 14)               \
    X(NoiseType, 24)                     \
    X(NoiseContrast, 12)                 \
    X(NoiseBrightness, 13)               \
    X(OffsetX, 25)                       \
    X(OffsetY, 28)                       \
    X(Evolution, 62)                     \
    X(LoopEvolution, 63)                 \
    X(Complexity, 4)                     \
    X(Speed, 5)                          \
    X(Scale, 6)                          \
    X(ScaleX, 64)                        \
    X(ScaleY, 65)                        \
    X(Layer1Mult, 20)                    \
    X(Layer1, 21)                        \
    X(Layer1LightnessInvert, 42)         \
    X(Layer1AlphaInvert, 96)             \
    X(Layer2Mult, 22)                    \
    X(Layer2, 23)                        \
    X(Layer2LightnessInvert, 27)         \
    X(Layer2AlphaInvert, 97)             \
    X(NoiseGroupEnd, 15)                 \
    X(ColorizeGroupBegin, 29)            \
    X(NoiseVisible, 61)                  \
    X(ColorizeMode, 50)                  \
    X(Gradient, 49)                      \
    X(NoiseCroppingGroupBegin, 116)      \
    X(NoiseBottomCroppingEnabled, 109)   \
    X(NoiseBottomCroppingThreshold, 106) \
    X(NoiseBottomCroppingFeather, 107)   \
    X(NoiseTopCroppingEnabled, 108)      \
    X(NoiseTopCroppingThreshold, 104)    \
    X(NoiseTopCroppingFeather, 105)      \
    X(NoiseCroppingGroupEnd, 117)        \
    X(AlphaTreshold, 36)                 \
    X(Layer3, 41)                        \
    X(NoiseGradientOffset, 38)           \
    X(NoiseGradientScale, 98)            \
    X(NoiseGradientScaleBase, 99)        \
    X(NoiseGradientLoop, 43)             \
    X(GradientRandomizeAmplitude, 102)   \
    X(GradientRandomizeFrequency, 103)   \
    X(ReflectionScale, 57)               \
    X(ColorizeGroupEnd, 39)              \
    X(LinesGroupBegin, 17)               \
    X(LinesVisible, 18)                  \
    X(LinesBlendMode, 95)                \
    X(LinesCount, 7)                     \
    X(LineWidth, 8)                      \
    X(LinesOffset, 44)                   \
    X(LinesLoop, 45)                     \
    X(LinesCroppingGroupBegin, 118)      \
    X(LinesBottomCroppingEnabled, 110)   \
    X(LinesBottomCroppingThreshold, 111) \
    X(LinesBottomCroppingFeather, 112)   \
    X(LinesTopCroppingEnabled, 113)      \
    X(LinesTopCroppingThreshold, 114)    \
    X(LinesTopCroppingFeather, 115)      \
    X(LinesCroppingGroupEnd, 119)        \
    X(LinesGradient, 58)                 \
    X(LinesGradientOffset, 59)           \
    X(LinesGradientScale, 101)           \
    X(LinesGradientScaleBase, 100)       \
    X(LinesGradientLoop, 60)             \
    X(LinesAlpha, 94)                    \
    X(LinesAlphaNoiseGroupBegin, 82)     \
    X(LinesAlphaNoiseType, 67)           \
    X(LinesAlphaThreshold, 68)           \
    X(LinesAlphaNoiseOffsetX, 83)        \
    X(LinesAlphaNoiseOffsetY, 84)        \
    X(LinesAlphaNoiseEvolution, 85)      \
    X(LinesAlphaNoiseLoopEvolution, 86)  \
    X(LinesAlphaNoiseComplexity, 87)     \
    X(LinesAlphaNoiseSpeed, 88)          \
    X(LinesAlphaNoiseScale, 89)          \
    X(LinesAlphaNoiseScaleX, 90)         \
    X(LinesAlphaNoiseScaleY, 91)         \
    X(AlphaRandomize, 93)                \
    X(LinesAlphaNoiseGroupEnd, 92)       \
    X(RandomizeGroupBegin, 51)           \
    X(LinesRandomize, 47)                \
    X(WidthRandomize, 52)                \
    X(GradientRandomize, 53)             \
    X(Seed, 54)                          \
    X(RandomizeGroupEnd, 55)             \
    X(LinesGroupEnd, 19)

// Scoped: the parameter id `Gradient` is not the value type `Gradient`.
enum class MainParams : A_long {
#define KAVEL_PARAM_ENUMERATOR(name, disk_id) name,
    KAVEL_MAIN_PARAMS(KAVEL_PARAM_ENUMERATOR)
#undef KAVEL_PARAM_ENUMERATOR
};

#define KAVEL_PARAM_COUNT_ONE(name, disk_id) +1
inline constexpr A_long MainParamsCount = 0 KAVEL_MAIN_PARAMS(KAVEL_PARAM_COUNT_ONE);
#undef KAVEL_PARAM_COUNT_ONE
static_assert(MainParamsCount == 86);

constexpr A_long ToId(MainParams id) {
    return static_cast<A_long>(id);
}

// The id name of `id`; throws std::runtime_error for an id outside MainParams.
std::string ParamIdName(A_long id);

// The disk id of an id name; throws std::runtime_error for an unknown name.
A_long ParamDiskId(const std::string& id_name);

// The parameter index of an id name (index 0 is the input layer); throws
// std::runtime_error for an unknown name.
A_long ParamIndex(const std::string& id_name);
