/*
 * Renders the noise and lines pass. RenderNoisePass clears the reduced and noise targets, draws
 * the layer quad into the noise texture at twice the frame size with the noise program, then draws
 * that texture into the reduced texture at frame size. SetValueUniforms turns the parameters into
 * shader uniforms through Uniforms, mostly scaling percentages by 0.01. LayerQuad and
 * WriteLayerQuad place the input buffer on the whole layer. PassTextures and PassState undo the
 * pass's GL state on any exit, including exceptions.
 */
#include "render/noise_pass.h"

#include <glbinding/gl33core/gl.h>

#include <array>
#include <cstring>

#include "render/draw_helpers.h"
#include "render/noise_variant.h"
#include "render/pass_textures.h"
#include "render/passes.h"
#include "render/quad.h"
#include "render/render_targets.h"

using namespace gl33core;

namespace AESDK_OpenGL {
namespace {

// The textures made for one pass, deleted when the pass ends however it ends.
struct PassTextures {
    // A name of 0 means the texture was not made. Delete skips those names and zeroes the rest, so
    // the destructor after an explicit Delete does nothing.
    GLuint layer[3] = {0, 0, 0};
    GLuint linesGradient = 0;
    GLuint noiseGradient = 0;

    ~PassTextures() { Delete(); }
    void Delete() {
        for (GLuint* name : {&layer[0], &layer[1], &layer[2], &linesGradient, &noiseGradient}) {
            if (*name != 0) {
                glDeleteTextures(1, name);
                *name = 0;
            }
        }
    }
};

// No program in use and blending off when the pass ends, also by an exception.
struct PassState {
    ~PassState() {
        glUseProgram(0);
        glDisable(GL_BLEND);
    }
};

// Each setter looks up the location by name on every call; a name the program lacks gives -1,
// which GL ignores. Doubles are narrowed to float.
class Uniforms {
  public:
    explicit Uniforms(GLuint program) : program_(program) {}
    void Float(const char* name, double value) const {
        glUniform1f(glGetUniformLocation(program_, name), static_cast<float>(value));
    }
    void Int(const char* name, int value) const {
        glUniform1i(glGetUniformLocation(program_, name), value);
    }
    void Vec2(const char* name, double x, double y) const {
        glUniform2f(glGetUniformLocation(program_, name), static_cast<float>(x),
                    static_cast<float>(y));
    }
    void Matrix(const char* name, const Mat4& m) const {
        glUniformMatrix4fv(glGetUniformLocation(program_, name), 1, GL_FALSE, m.data());
    }

  private:
    GLuint program_;
};

// A checkbox stored as a double, as the shader takes it: truncated toward zero.
int Truncated(double value) {
    // For example, 0.9 gives 0, 1.0 gives 1 and -0.5 gives 0.
    return static_cast<int>(value);
}

// The factor is num / den as a float, so a 1/2 scale gives 0.5.
float Factor(PF_RationalScale scale) {
    return static_cast<float>(scale.num) / static_cast<float>(scale.den);
}

void SetValueUniforms(const Uniforms& u, const RenderParams& p, float multiplier16bit, float dsx) {
    u.Float("multiplier16bit", multiplier16bit);
    // Percent parameters are scaled by 0.01, so 50 reaches the shader as 0.5; offsets and speeds
    // are scaled by 0.001.
    u.Float("noiseGradientOffset", p.NoiseGradientOffset * 0.01);
    u.Float("noiseGradientScale", p.NoiseGradientScale * 0.01);
    u.Float("noiseGradientScaleBase", p.NoiseGradientScaleBase * 0.01);
    u.Int("noiseBottomCroppingEnabled", p.NoiseBottomCroppingEnabled ? 1 : 0);
    u.Float("noiseBottomCroppingThreshold", p.NoiseBottomCroppingThreshold * 0.01);
    u.Float("noiseBottomCroppingFeather", p.NoiseBottomCroppingFeather * 0.01);
    u.Int("noiseTopCroppingEnabled", p.NoiseTopCroppingEnabled ? 1 : 0);
    u.Float("noiseTopCroppingThreshold", p.NoiseTopCroppingThreshold * 0.01);
    u.Float("noiseTopCroppingFeather", p.NoiseTopCroppingFeather * 0.01);
    u.Float("alphaThreshold", p.AlphaTreshold * 0.01);
    u.Float("layer1Mult", p.Layer1Mult);
    u.Float("layer2Mult", p.Layer2Mult);
    u.Int("layer1LightnessInvert", Truncated(p.Layer1LightnessInvert));
    u.Int("layer2LightnessInvert", Truncated(p.Layer2LightnessInvert));
    u.Int("layer1AlphaInvert", Truncated(p.Layer1AlphaInvert));
    u.Int("layer2AlphaInvert", Truncated(p.Layer2AlphaInvert));
    u.Float("offsetX", p.OffsetX * 0.001);
    u.Float("offsetY", p.OffsetY * 0.001);
    u.Int("noiseType", p.NoiseType);
    u.Float("noiseContrast", p.NoiseContrast);
    u.Float("noiseBrightness", p.NoiseBrightness);
    u.Float("evolution", p.Evolution);
    u.Int("loopEvolution", p.LoopEvolution ? 1 : 0);
    u.Int("complexity", p.Complexity);
    u.Float("fluidSpeed", p.Speed * 0.001);
    // A larger Scale enlarges the pattern.
    u.Vec2("scale", 10000.0 / (p.Scale * p.ScaleX), 10000.0 / (p.Scale * p.ScaleY));
    u.Int("noiseVisible", NoiseVisibleUniform(p));
    u.Int("colorizeMode", p.ColorizeMode);
    u.Int("linesBlendMode", p.LinesBlendMode);
    u.Int("linesCount", p.LinesCount);
    // Lines keep their width in layer pixels: scaled by the horizontal downsampling only.
    u.Float("linesWidth", static_cast<double>(dsx) * p.LineWidth);
    u.Float("linesVisible", LinesVisibleUniform(p));
    u.Int("noiseGradientLoop", p.NoiseGradientLoop);
    u.Float("gradientRandomizeAmplitude", p.GradientRandomizeAmplitude * 0.01);
    u.Float("gradientRandomizeFrequency", p.GradientRandomizeFrequency * 0.01);
    u.Float("reflectionScale", p.ReflectionScale);
    u.Float("linesOffset", p.LinesOffset * 0.01);
    u.Int("linesLoop", p.LinesLoop);
    u.Int("linesBottomCroppingEnabled", p.LinesBottomCroppingEnabled ? 1 : 0);
    u.Float("linesBottomCroppingThreshold", p.LinesBottomCroppingThreshold * 0.01);
    u.Float("linesBottomCroppingFeather", p.LinesBottomCroppingFeather * 0.01);
    u.Int("linesTopCroppingEnabled", p.LinesTopCroppingEnabled ? 1 : 0);
    u.Float("linesTopCroppingThreshold", p.LinesTopCroppingThreshold * 0.01);
    u.Float("linesTopCroppingFeather", p.LinesTopCroppingFeather * 0.01);
    u.Float("linesGradientOffset", p.LinesGradientOffset * 0.01);
    u.Float("linesGradientScale", p.LinesGradientScale * 0.01);
    u.Float("linesGradientScaleBase", p.LinesGradientScaleBase * 0.01);
    u.Int("linesGradientLoop", p.LinesGradientLoop);
    u.Float("linesAlpha", p.LinesAlpha * 0.01);
    u.Int("linesAlphaNoiseType", p.LinesAlphaNoiseType);
    u.Float("linesAlphaThreshold", p.LinesAlphaThreshold * 0.01);
    u.Vec2("linesAlphaNoiseOffset", p.LinesAlphaNoiseOffsetX * 0.001,
           p.LinesAlphaNoiseOffsetY * 0.001);
    u.Float("linesAlphaNoiseEvolution", p.LinesAlphaNoiseEvolution);
    u.Int("linesAlphaNoiseLoopEvolution", p.LinesAlphaNoiseLoopEvolution ? 1 : 0);
    u.Int("linesAlphaNoiseComplexity", p.LinesAlphaNoiseComplexity);
    u.Float("linesAlphaNoiseSpeed", p.LinesAlphaNoiseSpeed * 0.001);
    // Unlike the main noise's, a larger alpha-noise scale makes the pattern finer.
    u.Vec2("linesAlphaNoiseScale", p.LinesAlphaNoiseScale * p.LinesAlphaNoiseScaleX * 0.0001,
           p.LinesAlphaNoiseScale * p.LinesAlphaNoiseScaleY * 0.0001);
    u.Float("linesRandomize", p.LinesRandomize * 0.01);
    u.Float("widthRandomize", p.WidthRandomize * 0.01);
    // The net factor is 0.1, so 50 gives 5.
    u.Float("gradientRandomize", p.GradientRandomize * 0.01 * 10.0);
    u.Float("alphaRandomize", AlphaRandomizeUniform(p));
    u.Float("randomSeed", static_cast<float>(p.Seed));
}

// The layer quad in layer-normalised coordinates: 0 to 1 spans the whole layer at the current
// downsampling, wherever the input buffer lies on it.
QuadVertices LayerQuad(const PF_InData* in_data, std::int32_t width, std::int32_t height,
                       std::int32_t originX, std::int32_t originY, float dsx, float dsy) {
    // in_data's width and height are the full layer's, so multiplying by the downsampling gives
    // the layer's size at this resolution. For example, a 1920-wide layer at dsx 0.5 is 960 wide,
    // and a 400-wide buffer at originX 100 spans u = 100/960 ≈ 0.104 to 500/960 ≈ 0.521.
    const float layerWidth = static_cast<float>(in_data->width) * dsx;
    const float layerHeight = static_cast<float>(in_data->height) * dsy;
    // The sum is taken in 64 bits so that size plus origin cannot overflow int32 before the
    // conversion.
    const auto sum = [](std::int32_t a, std::int32_t b) {
        return static_cast<float>(static_cast<std::int64_t>(a) + b);
    };
    return FrameQuad(width, height, static_cast<float>(originX) / layerWidth,
                     sum(width, originX) / layerWidth, static_cast<float>(originY) / layerHeight,
                     sum(height, originY) / layerHeight);
}

void WriteLayerQuad(GLuint buffer, const QuadVertices& vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The whole vertex array is written, so the buffer must already hold at least sizeof vertices
    // bytes. The buffer stays bound for the glBufferSubData fallback.
    if (void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY); mapped != nullptr) {
        std::memcpy(mapped, vertices.data(), sizeof vertices);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        // A buffer that cannot be mapped is still written, through a copy.
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices.data());
    }
    // The function ends with no array buffer bound, as DrawQuad does.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

void RenderNoisePass(PF_InData* in_data, const AEGP_SuiteHandler& suites,
                     AESDK_OpenGL_EffectRenderData& data, RenderParams& params, std::int32_t width,
                     std::int32_t height, std::int32_t originX, std::int32_t originY,
                     float multiplier16bit) {
    const float dsx = Factor(in_data->downsample_x);
    const float dsy = Factor(in_data->downsample_y);

    // The reduced texture is cleared first, then the noise texture. glClear ignores the viewport,
    // so each clear covers the whole attachment whatever viewport is set.
    AttachColorTarget(data, data.reducedTexture);
    glClear(GL_COLOR_BUFFER_BIT);
    AttachColorTarget(data, data.noiseTexture);
    // The noise draw covers 2W x 2H texels, twice the frame in each direction.
    glViewport(0, 0, 2 * width, 2 * height);
    glClear(GL_COLOR_BUFFER_BIT);

    // These handles are declared before state and textures, so by C++'s reverse destruction order
    // they stay locked until the textures are deleted and the program is released.
    const LockedHandle noiseGradient(suites, params.Gradient);
    const LockedHandle linesGradient(suites, params.LinesGradient);
    const PassState state;
    PassTextures textures;

    SetBlendMode(BlendModeNormal);
    glUseProgram(data.noiseProgram);
    const Uniforms uniforms(data.noiseProgram);
    // The projection uses W and H, not the doubled viewport. Clip space spans the whole viewport,
    // so the W x H frame fills all 2W x 2H texels.
    uniforms.Matrix("ModelviewProjection", FrameModelviewProjection(width, height));
    SetValueUniforms(uniforms, params, multiplier16bit, dsx);

    // Every texture is made before any sampler is bound: making one binds it.
    const MainParams layers[] = {MainParams::Layer1, MainParams::Layer2, MainParams::Layer3};
    for (size_t i = 0; i < 3; ++i) {
        // A missing layer leaves its texture name at 0, which later sets its useLayer switch to 0.
        if (PF_LayerDef* world = params.LayerWorld(layers[i]); world != nullptr) {
            UploadLayerTexture(in_data, world, &textures.layer[i]);
        }
    }
    // A hidden gradient is not made, and its sampler unit gets texture 0.
    if (params.NoiseVisible != 0.0) {
        textures.noiseGradient = MakeGradientTexture(LockedGradient(noiseGradient));
    }
    if (params.LinesVisible != 0.0) {
        textures.linesGradient = MakeGradientTexture(LockedGradient(linesGradient));
    }

    const GLuint program = data.noiseProgram;
    const char* const layerSamplers[] = {"inputTexture1", "inputTexture2", "inputTexture3"};
    const char* const layerSwitches[] = {"useLayer1", "useLayer2", "useLayer3"};
    // Units 0 to 2 take the layers, unit 3 the lines gradient and unit 4 the noise gradient;
    // binding 0 leaves a unit empty.
    for (std::int32_t i = 0; i < 3; ++i) {
        BindTextureToSampler(program, textures.layer[i], layerSamplers[i], i);
        uniforms.Int(layerSwitches[i], textures.layer[i] != 0 ? 1 : 0);
    }
    BindTextureToSampler(program, textures.linesGradient, "linesGradientTexture", 3);
    BindTextureToSampler(program, textures.noiseGradient, "noiseGradientTexture", 4);

    // The quad is rewritten on every call, because buffer size and origin can change between
    // calls.
    WriteLayerQuad(data.layerQuadVbo,
                   LayerQuad(in_data, width, height, originX, originY, dsx, dsy));
    // DrawQuad needs the quad's vertex array to be bound.
    glBindVertexArray(data.layerQuadVao);
    DrawQuad(data.layerQuadVbo);
    glBindVertexArray(0);

    // Program, blending and textures are released before the reduce draw. PassState and
    // PassTextures repeat this at exit, and PassTextures then finds only zero names.
    glUseProgram(0);
    glDisable(GL_BLEND);
    textures.Delete();

    // The viewport returns to frame size for the reduced texture. The noise texture is drawn into
    // it with BlendModeOff, the mode that SetBlendMode maps to disabled blending.
    glViewport(0, 0, width, height);
    AttachColorTarget(data, data.reducedTexture);
    DrawTexturePass(data, width, height, data.noiseTexture, BlendModeOff);
}

}  // namespace AESDK_OpenGL
