// Render targets and programs: what PrepareRenderTargets makes, keeps and remakes, program
// building, and the frame buffer's completeness check.
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl/program_cache.h"
#include "render/noise_variant.h"
#include "render/quad.h"
#include "render/render_targets.h"
#include "render/shader_program.h"
#include "shaders/shader_sources.h"
#include "tests/render/gl_fixture.h"

using namespace gl33core;
using AESDK_OpenGL::AESDK_OpenGL_Fault;
using AESDK_OpenGL::AttachColorTarget;
using AESDK_OpenGL::PrepareRenderTargets;
using render_test::GlFixture;
using render_test::ReadFloatTexture;
using render_test::TextureSize;

namespace {

// Reads back the first sizeof(QuadVertices) bytes of a vertex buffer, then leaves GL_ARRAY_BUFFER
// bound to 0 rather than to whatever was bound before.
QuadVertices ReadQuad(GLuint buffer) {
    QuadVertices vertices{};
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vertices;
}

// Gives the buffer's allocated size in bytes as GL reports it, so a quad can be checked without
// reading its contents.
GLint BufferSize(GLuint buffer) {
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

// Internal format of mip level 0; the textures checked here are compared against GL_RGBA32F,
// GL_RGBA8 and GL_RGBA16.
GLenum InternalFormat(GLuint texture) {
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return static_cast<GLenum>(format);
}

// Corners in target pixels, in the order (0,0), (w,0), (0,h), (w,h), at z 0 with texture
// coordinates 0 or 1; for a 6x4 target the last corner is (6,4,0,1,1). Whole vertices are compared
// so a failure names the vertex.
void ExpectScreenQuad(GLuint buffer, float w, float h) {
    const QuadVertices quad = ReadQuad(buffer);
    const float expected[4][5] = {
        {0, 0, 0, 0, 0}, {w, 0, 0, 1, 0}, {0, h, 0, 0, 1}, {w, h, 0, 1, 1}};
    for (size_t k = 0; k < 4; ++k) {
        const QuadVertex& v = quad[k];
        EXPECT_EQ((std::array<float, 5>{v.x, v.y, v.z, v.u, v.v}),
                  (std::array<float, 5>{expected[k][0], expected[k][1], expected[k][2],
                                        expected[k][3], expected[k][4]}))
            << "vertex " << k;
    }
}

// Fills the texture with one colour through the render data's frame buffer.
void Fill(AESDK_OpenGL::AESDK_OpenGL_EffectRenderData& data, GLuint texture, float value) {
    // AttachColorTarget throws a fault when the frame buffer is not complete, so a successful Fill
    // also shows the texture is usable as a target.
    AttachColorTarget(data, texture);
    const auto [width, height] = TextureSize(texture);
    glViewport(0, 0, width, height);
    // The same value goes into all four channels, alpha included, so a read-back texel is {v, v,
    // v, v}.
    glClearColor(value, value, value, value);
    glClear(GL_COLOR_BUFFER_BIT);
}

using RenderTargetsTest = GlFixture;

// One call makes every object; the noise texture is twice the target in each direction (6x4 gives
// 12x8), the other two match the target.
TEST_F(RenderTargetsTest, FirstCallMakesEveryObjectForTheSize) {
    PrepareRenderTargets(data_, 6, 4);
    for (const GLuint name :
         {data_.framebuffer, data_.noiseProgram, data_.blurProgram, data_.outputProgram,
          data_.noiseTexture, data_.reducedTexture, data_.outputTexture, data_.screenQuadVao,
          data_.screenQuadVbo, data_.layerQuadVao, data_.layerQuadVbo}) {
        EXPECT_NE(name, 0u);
    }
    EXPECT_EQ(data_.targetWidth, 6);
    EXPECT_EQ(data_.targetHeight, 4);
    EXPECT_EQ(TextureSize(data_.noiseTexture), (std::array<std::int32_t, 2>{12, 8}));
    EXPECT_EQ(TextureSize(data_.reducedTexture), (std::array<std::int32_t, 2>{6, 4}));
    EXPECT_EQ(TextureSize(data_.outputTexture), (std::array<std::int32_t, 2>{6, 4}));
    for (const GLuint texture : {data_.noiseTexture, data_.reducedTexture, data_.outputTexture}) {
        EXPECT_EQ(InternalFormat(texture), GL_RGBA32F);
    }
    ExpectScreenQuad(data_.screenQuadVbo, 6.0f, 4.0f);
    // 80 bytes is four vertices of five floats (x, y, z, u, v) at 4 bytes each.
    EXPECT_EQ(BufferSize(data_.layerQuadVbo), 80);
    // Every program binds Position to location 0 and UVs to 1, so one vertex layout serves all
    // three.
    for (const GLuint program : {data_.noiseProgram, data_.blurProgram, data_.outputProgram}) {
        EXPECT_EQ(glGetAttribLocation(program, "Position"), 0);
        EXPECT_EQ(glGetAttribLocation(program, "UVs"), 1);
    }
}

// A repeat call at the same size must neither rename nor reallocate anything.
TEST_F(RenderTargetsTest, SameSizeKeepsEveryObjectAndItsContents) {
    PrepareRenderTargets(data_, 6, 4);
    Fill(data_, data_.reducedTexture, 0.25f);
    const auto names = [this] {
        return std::array<GLuint, 11>{
            data_.framebuffer,   data_.noiseProgram,   data_.blurProgram,   data_.outputProgram,
            data_.noiseTexture,  data_.reducedTexture, data_.outputTexture, data_.screenQuadVao,
            data_.screenQuadVbo, data_.layerQuadVao,   data_.layerQuadVbo};
    };
    const auto before = names();
    PrepareRenderTargets(data_, 6, 4);
    EXPECT_EQ(names(), before);
    // A remade texture would have lost what was drawn into it.
    EXPECT_EQ(ReadFloatTexture(data_.reducedTexture)[23],
              (render_test::Texel{.25f, .25f, .25f, .25f}));
}

// Textures and the screen quad depend on the size and are remade; programs and the layer quad are
// kept under the same names.
TEST_F(RenderTargetsTest, SizeChangeRemakesOnlySizeDependentObjects) {
    PrepareRenderTargets(data_, 6, 4);
    const GLuint programs[] = {data_.noiseProgram, data_.blurProgram, data_.outputProgram};
    const GLuint layerQuad[] = {data_.layerQuadVao, data_.layerQuadVbo};
    PrepareRenderTargets(data_, 3, 5);
    EXPECT_EQ(data_.targetWidth, 3);
    EXPECT_EQ(data_.targetHeight, 5);
    // 3x5 gives a 6x10 noise texture.
    EXPECT_EQ(TextureSize(data_.noiseTexture), (std::array<std::int32_t, 2>{6, 10}));
    EXPECT_EQ(TextureSize(data_.reducedTexture), (std::array<std::int32_t, 2>{3, 5}));
    EXPECT_EQ(TextureSize(data_.outputTexture), (std::array<std::int32_t, 2>{3, 5}));
    ExpectScreenQuad(data_.screenQuadVbo, 3.0f, 5.0f);
    EXPECT_EQ(data_.noiseProgram, programs[0]);
    EXPECT_EQ(data_.blurProgram, programs[1]);
    EXPECT_EQ(data_.outputProgram, programs[2]);
    EXPECT_EQ(data_.layerQuadVao, layerQuad[0]);
    EXPECT_EQ(data_.layerQuadVbo, layerQuad[1]);
    // Throws if the remade target cannot be attached.
    Fill(data_, data_.reducedTexture, 1.0f);  // the new targets are complete
}

// The first variant of a define set is built and cached in noisePrograms; later calls with the
// same set return the same name, even after a size change.
TEST_F(RenderTargetsTest, EachSwitchCombinationGetsItsNoiseProgramBuiltOnceAndKept) {
    const AESDK_OpenGL::NoiseVariant fluid{{{"NOISE_TYPE", 1}, {"LINES_VISIBLE", 0}}};
    PrepareRenderTargets(data_, 6, 4);
    const GLuint general = data_.noiseProgram;
    PrepareRenderTargets(data_, 6, 4, fluid);
    const GLuint forFluid = data_.noiseProgram;
    EXPECT_NE(forFluid, general);
    EXPECT_EQ(glGetAttribLocation(forFluid, "Position"), 0);
    EXPECT_EQ(glGetAttribLocation(forFluid, "UVs"), 1);
    // Built for the kind: the program no longer reads the kind's uniform.
    EXPECT_EQ(glGetUniformLocation(forFluid, "noiseType"), -1);
    EXPECT_NE(glGetUniformLocation(general, "noiseType"), -1);

    PrepareRenderTargets(data_, 3, 5);
    EXPECT_EQ(data_.noiseProgram, general);
    PrepareRenderTargets(data_, 3, 5, fluid);
    EXPECT_EQ(data_.noiseProgram, forFluid);
    EXPECT_EQ(data_.noisePrograms.Size(), 2u);
    // Switching variants never deletes the other program.
    EXPECT_EQ(glIsProgram(general), GL_TRUE);
}

// A failed build is not cached: each request rebuilds and throws code 6 again.
TEST_F(RenderTargetsTest, ANoiseProgramThatFailsToBuildThrowsFaultSixEachTimeItIsAskedFor) {
    PrepareRenderTargets(data_, 6, 4);
    const GLuint general = data_.noiseProgram;
    // "void 0()": the variant's source does not compile.
    const AESDK_OpenGL::NoiseVariant broken{{{"main", 0}}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            PrepareRenderTargets(data_, 6, 4, broken);
            ADD_FAILURE() << "no fault";
        } catch (const AESDK_OpenGL_Fault& fault) {
            EXPECT_EQ(fault.code, 6);
        }
        // noiseProgram is cleared rather than left at the previous variant.
        EXPECT_EQ(data_.noiseProgram, 0u);  // no other variant's program left to draw with
        // Only the general program is in the cache, so the broken variant never took a slot.
        EXPECT_EQ(data_.noisePrograms.Size(), 1u);
    }
    // The default variant still comes from the cache after the failures.
    PrepareRenderTargets(data_, 6, 4);
    EXPECT_EQ(data_.noiseProgram, general);
}

// The requested size is stored and the quad spans it even though the textures cannot be given
// storage.
TEST_F(RenderTargetsTest, SizesBeyondSixteenBitsAreKept) {
    // Beyond the GPU's texture limit: prepared at full size, the attach then fails.
    PrepareRenderTargets(data_, 70000, 2);
    EXPECT_EQ(data_.targetWidth, 70000);
    EXPECT_EQ(ReadQuad(data_.screenQuadVbo)[3].x, 70000.0f);
    // Targets without storage are left unmade, so that a later call tries them again.
    EXPECT_EQ(data_.noiseTexture, 0u);
    EXPECT_EQ(data_.outputTexture, 0u);
    // Attaching texture 0 to an incomplete frame buffer throws.
    EXPECT_THROW(AttachColorTarget(data_, data_.noiseTexture), AESDK_OpenGL_Fault);
}

// Walks the frame buffer through three states and checks the status text each one gives.
TEST_F(RenderTargetsTest, FramebufferStatusTexts) {
    PrepareRenderTargets(data_, 2, 2);
    glBindFramebuffer(GL_FRAMEBUFFER, data_.framebuffer);
    // Detaching the colour texture leaves no attachment at all.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    EXPECT_STREQ(FramebufferStatusText(), "Framebuffer incomplete, missing attachment!");

    GLuint empty = 0;  // a texture without storage
    glGenTextures(1, &empty);
    glBindTexture(GL_TEXTURE_2D, empty);
    glBindTexture(GL_TEXTURE_2D, 0);
    try {
        AttachColorTarget(data_, empty);
        ADD_FAILURE() << "no fault";
    } catch (const AESDK_OpenGL_Fault& fault) {
        // Code 3 is the fault for an incomplete frame buffer.
        EXPECT_EQ(fault.code, 3);
    }
    EXPECT_STREQ(FramebufferStatusText(), "Framebuffer incomplete, incomplete attachment!");
    glDeleteTextures(1, &empty);

    // A successful attach leaves data_.framebuffer bound.
    AttachColorTarget(data_, data_.outputTexture);
    EXPECT_STREQ(FramebufferStatusText(), "OK");
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), data_.framebuffer);
}

// FitOutputTarget picks storage by read-back type: bytes give RGBA8, shorts RGBA16, floats
// RGBA32F. The name and size stay the same and each format remains attachable.
TEST_F(RenderTargetsTest, OutputTargetStorageFollowsTheReadBackType) {
    PrepareRenderTargets(data_, 4, 2);
    const GLuint name = data_.outputTexture;
    const std::pair<GLenum, GLenum> cases[] = {
        {GL_UNSIGNED_BYTE, GL_RGBA8}, {GL_UNSIGNED_SHORT, GL_RGBA16}, {GL_FLOAT, GL_RGBA32F}};
    for (const auto& [type, storage] : cases) {
        AESDK_OpenGL::FitOutputTarget(data_, type);
        EXPECT_EQ(InternalFormat(data_.outputTexture), storage);
        EXPECT_EQ(TextureSize(data_.outputTexture), (std::array<std::int32_t, 2>{4, 2}));
        EXPECT_EQ(data_.outputTexture, name);
        AttachColorTarget(data_, data_.outputTexture);
    }
}

// Only a GL context, with no render data, for tests of program building and caching on their own.
class ShaderProgramTest : public ::testing::Test {
  protected:
    kavel_test::ScopedGlContext context_;
};

// The cache holds Capacity entries. Find marks an entry as most recently used; Insert past
// Capacity deletes the least recently used program, and the cache's destructor deletes all it
// still holds.
TEST_F(ShaderProgramTest, CacheKeepsTheMostRecentlyUsedProgramsAndDeletesTheRest) {
    using AESDK_OpenGL::ProgramCache;
    const auto build = [] {
        return BuildShaderProgram(quadVertexShader, blurFragmentShader, {AttribKind::Position});
    };
    std::vector<GLuint> programs;
    {
        ProgramCache cache;
        // A miss returns 0.
        EXPECT_EQ(cache.Find("a"), 0u);
        for (size_t k = 0; k < ProgramCache::Capacity; ++k) {
            programs.push_back(build());
            cache.Insert("key " + std::to_string(k), programs.back());
        }
        // After this Find, key 1 is the oldest of the Capacity entries.
        EXPECT_EQ(cache.Find("key 0"), programs[0]);  // now the most recently used
        programs.push_back(build());
        cache.Insert("one more", programs.back());
        EXPECT_EQ(cache.Size(), ProgramCache::Capacity);
        // The least recently used went: key 1, not key 0.
        EXPECT_EQ(cache.Find("key 1"), 0u);
        EXPECT_EQ(glIsProgram(programs[1]), GL_FALSE);
        EXPECT_EQ(cache.Find("key 0"), programs[0]);
        EXPECT_EQ(cache.Find("one more"), programs.back());
        EXPECT_EQ(glIsProgram(programs[0]), GL_TRUE);
    }
    // Every program built, the evicted one included, is gone once the cache is destroyed.
    for (const GLuint program : programs) {
        EXPECT_EQ(glIsProgram(program), GL_FALSE) << program;
    }
}

// An unknown kind (7) is skipped without a throw, and UVs still goes to location 1 even though it
// comes first in the list.
TEST_F(ShaderProgramTest, BindsTheListedAttributesOnly) {
    const GLuint program = BuildShaderProgram(quadVertexShader, blurFragmentShader,
                                              {AttribKind::UVs, static_cast<AttribKind>(7)});
    EXPECT_EQ(glGetAttribLocation(program, "UVs"), 1);
    glDeleteProgram(program);
}

TEST_F(ShaderProgramTest, CompileAndLinkFailuresThrowFaultSix) {
    const char* const brokenFragment = "#version 330\nout vec4 c;\nvoid main() { c = nope; }\n";
    // Compiles, but a program without main does not link.
    const char* const noMain = "#version 330\nout vec4 c;\nvoid helper() { c = vec4(1.0); }\n";
    // Compile failures and link failures both throw fault code 6.
    for (const char* fragment : {brokenFragment, noMain}) {
        try {
            BuildShaderProgram(quadVertexShader, fragment, {AttribKind::Position});
            ADD_FAILURE() << "built: " << fragment;
        } catch (const AESDK_OpenGL_Fault& fault) {
            EXPECT_EQ(fault.code, 6);
        }
    }
    // A vertex shader that fails to compile throws too, even with no attributes listed.
    EXPECT_THROW(BuildShaderProgram("#version 330\nvoid main() { x; }\n", blurFragmentShader, {}),
                 AESDK_OpenGL_Fault);
}

}  // namespace
