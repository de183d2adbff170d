/*
 * SetDefaults writes one fixed value into every named field of RenderParams: noise and its
 * cropping, lines and their cropping, the noise and line gradients, the per-layer multipliers and
 * inversions, the line alpha noise, the randomize amounts and the seed. It reads nothing from p,
 * so it gives the same result on a fresh RenderParams or one reused from an earlier render, and
 * any field it does not name keeps its value.
 */
#include "tests/render/default_render_params.h"

namespace render_test {

void SetDefaults(RenderParams& p) {
    p.NoiseType = 1;
    p.NoiseContrast = 100;
    p.NoiseBrightness = 0;
    p.Evolution = 30;
    p.LoopEvolution = false;
    p.Complexity = 4;
    p.Speed = 10;
    // A chained assignment, so Scale, ScaleX and ScaleY all become 100.
    p.Scale = p.ScaleX = p.ScaleY = 100;
    p.LinesCount = 4;
    p.LineWidth = 5;
    p.LinesVisible = 0.0;
    p.NoiseVisible = 1.0;
    p.ColorizeMode = 1;
    p.ReflectionScale = 1.4;
    p.NoiseBottomCroppingEnabled = true;
    p.NoiseBottomCroppingThreshold = -1;
    p.NoiseBottomCroppingFeather = 0;
    p.NoiseTopCroppingEnabled = false;
    p.NoiseTopCroppingThreshold = 99;
    p.NoiseTopCroppingFeather = 0;
    p.AlphaTreshold = 5;
    p.NoiseGradientOffset = 0;
    p.NoiseGradientScale = 100;
    p.NoiseGradientScaleBase = 0;
    p.NoiseGradientLoop = 0;
    p.GradientRandomizeAmplitude = 0;
    p.GradientRandomizeFrequency = 100;
    p.Layer1Mult = p.Layer2Mult = 1;
    p.Layer1LightnessInvert = p.Layer2LightnessInvert = 0.0;
    p.Layer1AlphaInvert = p.Layer2AlphaInvert = 0.0;
    p.LinesBlendMode = 1;
    p.OffsetX = p.OffsetY = 0;
    p.LinesLoop = 0;
    p.LinesOffset = 0;
    p.LinesBottomCroppingEnabled = false;
    p.LinesBottomCroppingThreshold = -1;
    p.LinesBottomCroppingFeather = 0;
    p.LinesTopCroppingEnabled = false;
    p.LinesTopCroppingThreshold = 99;
    p.LinesTopCroppingFeather = 0;
    p.LinesGradientOffset = 0;
    p.LinesGradientScale = 100;
    p.LinesGradientScaleBase = 0;
    p.LinesGradientLoop = 0;
    p.LinesAlpha = 100;
    p.LinesAlphaNoiseType = 1;
    p.LinesAlphaThreshold = 0;
    p.LinesAlphaNoiseOffsetX = p.LinesAlphaNoiseOffsetY = 0;
    p.LinesAlphaNoiseEvolution = 0;
    p.LinesAlphaNoiseLoopEvolution = false;
    p.LinesAlphaNoiseComplexity = 4;
    p.LinesAlphaNoiseSpeed = 10;
    // The line alpha noise gets the same complexity, speed and scales as the main noise above.
    p.LinesAlphaNoiseScale = p.LinesAlphaNoiseScaleX = p.LinesAlphaNoiseScaleY = 100;
    // All four randomize amounts are set to 0 together.
    p.LinesRandomize = p.WidthRandomize = p.GradientRandomize = p.AlphaRandomize = 0;
    p.Seed = 0;
}

}  // namespace render_test
