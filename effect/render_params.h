// The values of every parameter at the frame's time, read for one smart render, and the
// host records checked out to get them.
#pragma once

#include <deque>

#include "effect/param_ids.h"
#include "gradient/gradient.h"
#include "sdk/AE_Effect.h"

// One per smart-render call, on that call's stack. Value fields are named after their
// parameter ids and hold zero until their parameter has been read.
struct RenderParams {
    explicit RenderParams(PF_InData* in_data) : inData(in_data) {}
    // Checks in whatever is still checked out (an exception left the frame early).
    ~RenderParams();
    RenderParams(const RenderParams&) = delete;
    RenderParams& operator=(const RenderParams&) = delete;

    // Checks every valued parameter out at the current time and stores its value. Answers
    // the error of the first checkout that failed, unchanged; nothing after it is read.
    PF_Err ReadRenderParams();

    // The host's world of `layer` (MainParams::Layer1, Layer2 or Layer3) inside its
    // checked-out record; null when no layer is chosen, when the layer was not checked out
    // or after check-in. Valid until CheckinRenderParams.
    PF_LayerDef* LayerWorld(MainParams layer);

    // Checks every record in, in read order, also after a failed one; answers the first
    // error. A second call makes no host call.
    PF_Err CheckinRenderParams(PF_InData* in_data);

    A_long NoiseType = 0;  // popup, 1-based
    double NoiseContrast = 0.0;
    double NoiseBrightness = 0.0;
    double Evolution = 0.0;  // degrees, not wrapped
    bool LoopEvolution = false;
    A_long Complexity = 0;
    double Speed = 0.0;
    double Scale = 0.0;  // percent sliders hold percent: 100.0 for 100 %
    double ScaleX = 0.0;
    double ScaleY = 0.0;
    A_long LinesCount = 0;
    double LineWidth = 0.0;
    GradientHandle Gradient = nullptr;  // host-owned; the "Noise Gradient" value
    double LinesVisible = 0.0;          // 0.0 or 1.0
    double NoiseVisible = 0.0;          // 0.0 or 1.0
    A_long ColorizeMode = 0;            // popup, 1-based
    double ReflectionScale = 0.0;
    bool NoiseBottomCroppingEnabled = false;
    double NoiseBottomCroppingThreshold = 0.0;
    double NoiseBottomCroppingFeather = 0.0;
    bool NoiseTopCroppingEnabled = false;
    double NoiseTopCroppingThreshold = 0.0;
    double NoiseTopCroppingFeather = 0.0;
    double AlphaTreshold = 0.0;
    double NoiseGradientOffset = 0.0;
    double NoiseGradientScale = 0.0;
    double NoiseGradientScaleBase = 0.0;
    A_long NoiseGradientLoop = 0;  // 0 or 1
    double GradientRandomizeAmplitude = 0.0;
    double GradientRandomizeFrequency = 0.0;
    double Layer1Mult = 0.0;
    double Layer2Mult = 0.0;
    double Layer1LightnessInvert = 0.0;  // 0.0 or 1.0
    double Layer2LightnessInvert = 0.0;
    double Layer1AlphaInvert = 0.0;
    double Layer2AlphaInvert = 0.0;
    A_long LinesBlendMode = 0;  // popup, 1-based
    double OffsetX = 0.0;
    double OffsetY = 0.0;
    A_long LinesLoop = 0;  // 0 or 1
    double LinesOffset = 0.0;
    bool LinesBottomCroppingEnabled = false;
    double LinesBottomCroppingThreshold = 0.0;
    double LinesBottomCroppingFeather = 0.0;
    bool LinesTopCroppingEnabled = false;
    double LinesTopCroppingThreshold = 0.0;
    double LinesTopCroppingFeather = 0.0;
    GradientHandle LinesGradient = nullptr;  // host-owned
    double LinesGradientOffset = 0.0;
    double LinesGradientScale = 0.0;
    double LinesGradientScaleBase = 0.0;
    A_long LinesGradientLoop = 0;  // 0 or 1
    double LinesAlpha = 0.0;
    A_long LinesAlphaNoiseType = 0;  // popup, 1-based
    double LinesAlphaThreshold = 0.0;
    double LinesAlphaNoiseOffsetX = 0.0;
    double LinesAlphaNoiseOffsetY = 0.0;
    double LinesAlphaNoiseEvolution = 0.0;  // degrees, not wrapped
    bool LinesAlphaNoiseLoopEvolution = false;
    A_long LinesAlphaNoiseComplexity = 0;
    double LinesAlphaNoiseSpeed = 0.0;
    double LinesAlphaNoiseScale = 0.0;
    double LinesAlphaNoiseScaleX = 0.0;
    double LinesAlphaNoiseScaleY = 0.0;
    double LinesRandomize = 0.0;
    double WidthRandomize = 0.0;
    double GradientRandomize = 0.0;
    double AlphaRandomize = 0.0;
    A_long Seed = 0;

    PF_InData* inData;
    // The records handed to checkout_param, in read order (the last may be that of a failed
    // checkout). A deque: LayerWorld's pointers into it stay valid while it grows.
    std::deque<PF_ParamDef> paramDefs;
    // Positions in paramDefs of the three layers' records, or -1.
    A_long Layer1 = 0;
    A_long Layer2 = 0;
    A_long Layer3 = 0;
};
